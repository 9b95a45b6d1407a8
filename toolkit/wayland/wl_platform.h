// Wayland backend: the platform interface on wl_shm buffers and the layer
// shell.
//
// Supports: the window as a layer surface on the overlay layer, anchored
// top-left and placed by margins, exact to the device pixel at whole output
// scales (buffer scale, and the picture's offset inside a surface one
// logical pixel larger) and at fractional ones where the compositor offers
// wp_fractional_scale_v1 and wp_viewporter; the colour key as alpha 0 and an input region of
// the solid pixels; the opacity in the buffer's alpha; keys through
// libxkbcommon as the X11 backend's virtual-key codes, with the
// compositor's repeat; three mouse buttons with double clicks and leave;
// the drag by margins while the left button is held (relative pointer
// deltas where offered); text through fontconfig and FreeType; the message
// box and the tooltip as layer surfaces of their own; cursors from the
// cursor theme; periodic timers on poll().
//
// Private to toolkit/wayland: the one header here that includes Wayland's.
#pragma once

#include "../Placement.h"
#include "../Platform.h"
#include "../PlatformEvents.h"
#include "../x11/x11_input.h"
#include "../x11/x11_timers.h"
#include "wl_geometry.h"
#include "wl_text.h"

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include "fractional-scale-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
// The layer shell's header names a parameter `namespace`, a word of C++.
#define namespace nameSpace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk::wl {

// One shared-memory buffer; the compositor holds it from attach to release.
struct ShmBuffer {
    ShmBuffer(wl_shm* shm, TSize size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    // Every pixel clear: alpha 0.
    void Clear() { std::fill(pixels, pixels + bytes / sizeof *pixels, 0u); }

    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    TSize size;
    std::size_t bytes = 0;
    bool busy = false;
};

// A layer surface with its buffers: the ruler, the message box and the
// tooltip each have one.
struct LayerSurface {
    class WaylandPlatform* platform = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    // Where the compositor offers fractional scales: the buffer is shown
    // at the surface's logical size through the viewport.
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    std::vector<std::unique_ptr<ShmBuffer>> buffers;
    bool configured = false;

    // A buffer of this size the compositor does not hold now.
    ShmBuffer& FreeBuffer(wl_shm* shm, TSize size);
};

struct WlWindow {
    WindowId id{};
    TSize size;
    // The place last asked for, in device pixels from the output's corner.
    TPoint place;
    // The picture as the toolkit painted it, and what is see-through.
    TBitmap picture;
    KeyMask mask;
    std::uint8_t opacity = 255;
    bool shown = false;
    bool inputEnabled = true;
    TCursor cursor = crArrow;
    std::optional<TRect> dirty;
    LayerSurface surface;
    SurfacePlacement placement;
    // Moves the compositor has not confirmed yet, oldest first: each is
    // answered when a sync sent after its commit comes back.
    std::deque<TPoint> movesInFlight;
    // What those answers make of the window's place (the toolkit's one
    // model of it): a place is reported once every move asked is answered.
    Placement answers{"window", {}};
    // Places the compositor took without an answer to give (the window was
    // not shown): reported at the next turn of the loop.
    std::vector<TPoint> placesToReport;
};

struct WlDialog;

// The drag by margins: the pointer's travel since the press, added to the
// window's place when the press began.
struct OwnDrag {
    WindowId window{};
    TPoint start;
    double dx = 0, dy = 0; // device pixels
};

// The receiver of the backend's reports, counted, so that a turn of the
// loop knows whether it reported anything.
class ReportCounter {
  public:
    void Bind(PlatformEvents& events) { events_ = &events; }
    PlatformEvents* operator->() {
        ++count_;
        return events_;
    }
    unsigned Count() const { return count_; }

  private:
    PlatformEvents* events_ = nullptr;
    unsigned count_ = 0;
};

struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    TSize mode;
    int scale = 1;
};

class WaylandPlatform final : public Platform {
  public:
    // Takes the connection; the globals are read before it returns.
    explicit WaylandPlatform(wl_display* display);
    ~WaylandPlatform() override;

    // Whether the compositor offers what the backend needs.
    bool Usable() const { return compositor_ != nullptr && shm_ != nullptr && layerShell_; }

    void Attach(PlatformEvents& events) override;
    // A layer surface has no taskbar entry: the title and icon go nowhere.
    void SetApplicationTitle(std::string_view) override {}
    void SetApplicationIcon(const std::vector<TIconImage>&) override {}
    void ShowApplicationWindow() override {}
    void WaitEvents() override;

    WindowId NewWindow(const WindowSpec& request) override;
    void DisposeWindow(WindowId window) override;
    bool HasLayeredService() const override { return true; }
    void SetColorKey(WindowId window, TColor key, const KeyMask& mask) override;
    void SetOpacity(WindowId window, std::uint8_t opacity) override;
    // The overlay layer is above every window already.
    void SetTopmost(WindowId, bool) override {}
    TSize VirtualScreenSize() const override;
    void MoveWindowTo(WindowId window, TPoint topLeft) override;
    void ShowAndActivate(WindowId window) override;
    void HideWindow(WindowId window) override;
    void ActivateWindow(WindowId window) override;
    void EnableInput(WindowId window, bool enabled) override;
    void Invalidate(WindowId window, TRect rect) override;
    void SetWindowCursor(WindowId window, TCursor cursor) override;
    // The compositor gives every pointer event to the pressed surface until
    // the buttons are up: capture is implicit.
    void SetMouseCapture(WindowId) override {}
    void ReleaseMouseCapture() override {}
    void BeginSystemMove(WindowId window) override;

    TSize TextExtent(const TFont& font, std::string_view text) override;

    void ShowTooltip(std::string_view text, TPoint screenPos) override;
    void HideTooltip() override;

    TimerId StartTimer(unsigned intervalMs) override;
    void StopTimer(TimerId timer) override;

    DialogId NewDialog(const DialogSpec& request) override;
    TSize DialogSize(DialogId dialog) const override;
    ModalOutcome RunDialog(DialogId dialog, TPoint topLeft) override;
    void MoveDialog(DialogId dialog, TPoint topLeft) override;
    void EndDialog(DialogId dialog, TModalResult result) override;
    void DisposeDialog(DialogId dialog) override;

    // --- shared by the backend's files ----------------------------------
    Fonts& Text() { return fonts_; }
    wl_shm* Shm() const { return shm_; }
    // The scale the windows are drawn at: the compositor's preferred one
    // where it tells it (fractional), else the output's whole scale.
    Scale120 OutputScale() const {
        return preferredScale_ != 0 ? preferredScale_ : (output_ ? output_->scale : 1) * kScaleOne;
    }
    // The buffer about to be attached holds the surface's logical size at
    // the scale: by the buffer scale, or through the viewport.
    void SetBufferScale(LayerSurface& s, TSize logical);
    // A layer surface on the overlay layer, anchored top-left, on our output.
    void CreateLayer(LayerSurface& s, const char* nameSpace,
                     zwlr_layer_surface_v1_keyboard_interactivity keyboard);
    void DestroyLayer(LayerSurface& s);
    // Blocks until the compositor has configured the surface.
    void AwaitConfigure(LayerSurface& s);
    void Flush();

    // --- listeners' entry points (wl_platform.cpp, wl_input.cpp) ---------
    void OnGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                  std::uint32_t version);
    void OnGlobalRemove(std::uint32_t name);
    void OnOutputMode(wl_output* output, int width, int height);
    void OnOutputScale(wl_output* output, int scale);
    void OnSeatCapabilities(std::uint32_t caps);
    void OnLayerConfigure(LayerSurface& s, std::uint32_t serial);
    void OnLayerClosed(LayerSurface& s);
    void OnSyncDone(WindowId window);
    void OnPreferredScale(Scale120 scale);
    void OnPointerEnter(std::uint32_t serial, wl_surface* surface, double x, double y);
    void OnPointerLeave(wl_surface* surface);
    void OnPointerMotion(std::uint32_t time, double x, double y);
    void OnPointerButton(std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                         bool pressed);
    void OnRelativeMotion(double dx, double dy);
    void OnKeymap(int fd, std::uint32_t size);
    void OnKeyboardEnter(wl_surface* surface);
    void OnKeyboardLeave();
    void OnKey(std::uint32_t key, bool pressed);
    void OnModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                     std::uint32_t group);
    void OnRepeatInfo(int rate, int delay);

  private:
    // --- windows (wl_window.cpp) ------------------------------------------
    WlWindow* Find(WindowId window);
    WlWindow* FindSurface(wl_surface* surface);
    void Present(WlWindow& w);
    void FillBuffer(const WlWindow& w, ShmBuffer& buffer) const;
    void SetInputRegion(WlWindow& w);
    // Puts the window where it is asked: margins, then a new picture at
    // the new offset, in one commit; the compositor's answer is a sync.
    // A move of ours (the toolkit's or the drag's), and the compositor's
    // answer to one, through the placement model.
    void AskPlace(WlWindow& w, TPoint place);
    void AnswerPlace(WlWindow& w, TPoint place);
    void ApplyPlace(WlWindow& w);
    void PaintDirtyWindows(bool& reported);
    void ReportTakenPlaces(bool& reported);
    // The output's scale changed under the shown windows.
    void PlaceAgainAtScale();

    // --- event loop (wl_loop.cpp) -----------------------------------------
    bool RunOnce(bool block);
    bool FireDueTimers();
    bool FireKeyRepeat();
    void BlockUntilInput();
    // How long the loop may sleep: for ever (none), or until a timer or the
    // held key's repeat is due.
    std::optional<std::chrono::steady_clock::duration> Timeout() const;
    [[noreturn]] void ConnectionLost() const;

    // --- input (wl_input.cpp) ---------------------------------------------
    TShiftState Modifiers() const;
    Word VirtualKeyOf(std::uint32_t key) const;
    void SendKeyDown(std::uint32_t key);
    void ApplyCursor();
    void DragTo(WlWindow& w);
    void EndDrag();
    void SetKeyboardInteractivity(WlWindow& w,
                                  zwlr_layer_surface_v1_keyboard_interactivity keyboard);

    // --- dialogs (wl_dialog.cpp) ------------------------------------------
    WlDialog* FindDialogSurface(wl_surface* surface);
    void DialogPointer(WlDialog& d, std::optional<std::uint32_t> button, bool pressed, double x,
                       double y);
    void DialogKey(WlDialog& d, Word key);

    // --- tooltip (wl_tooltip.cpp) -----------------------------------------
    void PresentTooltip();

    friend struct WlDialog;

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    std::uint32_t layerShellVersion_ = 0;
    zwp_relative_pointer_manager_v1* relativeManager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalManager_ = nullptr;
    Scale120 preferredScale_ = 0;
    zwp_relative_pointer_v1* relativePointer_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    // The output the windows go on: the first the compositor names, which
    // stands for the primary monitor.
    Output* output_ = nullptr;
    ReportCounter events_;
    Fonts fonts_;

    std::map<WindowId, std::unique_ptr<WlWindow>> windows_;
    std::uint32_t nextWindowId_ = 1;
    std::map<DialogId, std::unique_ptr<WlDialog>> dialogs_;
    std::uint32_t nextDialogId_ = 1;
    WlDialog* runningDialog_ = nullptr;

    x11::TimerQueue timers_;
    x11::ClickTracker clicks_;

    // The pointer: the surface it is over, where, and the buttons held.
    wl_surface* pointerSurface_ = nullptr;
    double pointerX_ = 0, pointerY_ = 0;
    std::uint32_t pointerSerial_ = 0;
    TShiftState buttonsHeld_ = 0;
    std::optional<OwnDrag> drag_;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    int cursorThemeScale_ = 0;

    // The keyboard.
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* xkbState_ = nullptr;
    wl_surface* keyboardSurface_ = nullptr;
    bool applicationActive_ = false;
    bool activeChanged_ = false;
    int repeatRate_ = 25, repeatDelay_ = 600;
    std::optional<std::uint32_t> repeatKey_;
    std::chrono::steady_clock::time_point repeatDue_;

    // The tooltip.
    LayerSurface tooltip_;
    std::string tooltipText_;
    TPoint tooltipPlace_;
    bool tooltipShown_ = false;
    bool closeRequested_ = false;
};

} // namespace tk::wl
