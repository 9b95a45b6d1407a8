// The one interface between the toolkit and a window system. Every backend
// (win32, x11, headless) implements all of it. Backends report what happens
// through PlatformEvents only; they never call program handlers themselves.
#pragma once

#include "Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

enum class WindowId : std::uint32_t { None = 0 };
enum class TimerId : std::uint32_t { None = 0 };
enum class DialogId : std::uint32_t { None = 0 };

// What a backend draws with while it paints a window. Coordinates are client
// pixels; the backend clips to the rectangle it asked to have painted.
class Canvas {
  public:
    virtual ~Canvas() = default;
    // Copies every pixel unchanged, fuchsia included: the colour key acts on
    // the window as a whole, not on single pictures.
    virtual void DrawBitmap(const TBitmap& bitmap, TPoint at) = 0;
    // Transparent text: only the glyphs are drawn, never a background box.
    virtual void DrawLabelText(const TFont& font, TPoint at, std::string_view text) = 0;
};

// Which client pixels belong to the window (1) and which are the colour key
// (0), a byte each: it is scanned whole at each change of the key's pixels.
// Row-major, top row first.
struct KeyMask {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Solid;
};

struct WindowSpec {
    std::string Title;
    TSize Size;
    TPoint Position;
};

// The standard message box: caption and icon come from its kind, one OK
// button that is both the default and the cancel button.
struct DialogSpec {
    std::string Caption;
    TMsgDlgType Kind = mtInformation;
    std::string Text;
};

struct ModalOutcome {
    TModalResult Result = mrCancel;
    // Whether the box was the active window when it closed; only then does
    // the window that was active before it get the focus back.
    bool WasActive = true;
};

class PlatformEvents;

class Platform {
  public:
    virtual ~Platform() = default;

    // --- application ---------------------------------------------------
    // Binds the backend to the receiver of its events; called once, first.
    virtual void Attach(PlatformEvents& events) = 0;
    // The hidden top-level window that carries the application's only
    // taskbar entry, with its icon.
    virtual void SetApplicationTitle(std::string_view title) = 0;
    virtual void SetApplicationIcon(const std::vector<TIconImage>& images) = 0;
    virtual void ShowApplicationWindow() = 0;
    // Blocks until at least one event arrived and reports every pending one.
    virtual void WaitEvents() = 0;

    // --- windows ---------------------------------------------------------
    // Hidden, borderless, owned by the application window; WindowId::None
    // when the system cannot make one.
    virtual WindowId NewWindow(const WindowSpec& request) = 0;
    virtual void DisposeWindow(WindowId window) = 0;
    // Whether the window system can key a colour and blend a window, as
    // found at start; without it windows are opaque.
    virtual bool HasLayeredService() const = 0;
    // Pixels of the key colour are neither shown nor hit by the pointer.
    // The mask says which pixels those are now, for window systems that cut
    // the window's shape themselves; one that keys the colour may ignore it.
    // Called again whenever the pictures change which pixels are the key.
    virtual void SetColorKey(WindowId window, TColor key, const KeyMask& mask) = 0;
    // The whole window blended over the screen at opacity/255, at once.
    // Called after SetColorKey when the window is made, and on every change.
    virtual void SetOpacity(WindowId window, std::uint8_t opacity) = 0;
    virtual void SetTopmost(WindowId window, bool topmost) = 0;
    virtual TSize VirtualScreenSize() const = 0;
    // Without resizing, restacking or activating. The place the system
    // chose is reported with PlatformEvents::WindowPlaced, at once or later,
    // once every move asked has been answered.
    virtual void MoveWindowTo(WindowId window, TPoint topLeft) = 0;
    virtual void ShowAndActivate(WindowId window) = 0;
    virtual void HideWindow(WindowId window) = 0;
    virtual void ActivateWindow(WindowId window) = 0;
    virtual void EnableInput(WindowId window, bool enabled) = 0;
    // Asks for a Paint event covering at least this client rectangle.
    virtual void Invalidate(WindowId window, TRect rect) = 0;
    virtual void SetWindowCursor(WindowId window, TCursor cursor) = 0;
    virtual void SetMouseCapture(WindowId window) = 0;
    virtual void ReleaseMouseCapture() = 0;
    // Hands the window to the system's pointer-driven move, from where the
    // pointer is until the left button is released. May return at once or
    // only when the move has ended.
    virtual void BeginSystemMove(WindowId window) = 0;

    // --- text ------------------------------------------------------------
    virtual TSize TextExtent(const TFont& font, std::string_view text) = 0;

    // --- tooltips --------------------------------------------------------
    virtual void ShowTooltip(std::string_view text, TPoint screenPos) = 0;
    virtual void HideTooltip() = 0;

    // --- timers ----------------------------------------------------------
    // Periodic; TimerId::None when the system has no timer to give.
    virtual TimerId StartTimer(unsigned intervalMs) = 0;
    virtual void StopTimer(TimerId timer) = 0;

    // --- modal message box -------------------------------------------------
    // Created hidden and sized to its contents; DialogId::None when the
    // system cannot make one.
    virtual DialogId NewDialog(const DialogSpec& request) = 0;
    virtual TSize DialogSize(DialogId dialog) const = 0;
    // Shows the box at topLeft (screen), activates it and runs a nested loop
    // that keeps reporting events until the box has a result or EndDialog
    // gives it one; then hides it.
    virtual ModalOutcome RunDialog(DialogId dialog, TPoint topLeft) = 0;
    // Puts a box that is up at a new place (its outer size became known).
    virtual void MoveDialog(DialogId dialog, TPoint topLeft) = 0;
    // Ends the box's loop with this result, as if the user had closed it.
    virtual void EndDialog(DialogId dialog, TModalResult result) = 0;
    virtual void DisposeDialog(DialogId dialog) = 0;
};

// The backend chosen at link time (x11 or win32 for the program; on Linux,
// where the Wayland backend is linked too, tk::CreateSessionPlatform picks
// between it and this one at start); the headless backend is created by
// tests directly.
std::unique_ptr<Platform> CreateNativePlatform();

} // namespace tk
