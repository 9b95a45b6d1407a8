// X11 backend: the platform interface on Xlib, SHAPE, Xft and XRandR.
//
// Supports: managed, undecorated, fixed-size top-level windows that carry
// the taskbar entry themselves (name, class, icon, pid); _NET_WM_STATE_ABOVE;
// the colour key as bounding and input shapes (opaque without SHAPE) and,
// in a 32-bit ARGB window, as alpha 0; the opacity in the window's alpha
// while a compositor runs (_NET_WM_CM_Sn, watched with XFixes), else as
// _NET_WM_WINDOW_OPACITY; coordinates measured from the primary monitor;
// keys as virtual-key codes with auto-repeat; three mouse buttons with double
// clicks, leave and capture; _NET_WM_MOVERESIZE with a move loop of our own
// as fallback; double-buffered painting with Xft text; override-redirect
// tooltips; periodic timers on poll(); a transient message box with its own
// nested loop.
//
// Private to toolkit/x11: the one header here that includes Xlib.
#pragma once

#include "../Placement.h"
#include "../Platform.h"
#include "../PlatformEvents.h"
#include "x11_faces.h"
#include "x11_hints.h"
#include "x11_input.h"
#include "x11_timers.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk::x11 {

// The face of the message box's and the tooltip's text.
inline const char* const kBoxFont = "sans-serif:pixelsize=12";

inline XRenderColor ToRenderColor(TColor color) {
    return {static_cast<unsigned short>(((color >> 16) & 0xFF) * 0x101),
            static_cast<unsigned short>(((color >> 8) & 0xFF) * 0x101),
            static_cast<unsigned short>((color & 0xFF) * 0x101), 0xFFFF};
}

class FontCache {
  public:
    // With a store's path, the faces matched are kept there for the next
    // start, and those kept by the last are opened from it (StoredFaces).
    FontCache(Display* display, int screen, std::string storePath = {});
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();
    // The face fontconfig picks for the description (its substitute when the
    // named face is missing); throws when there is no font at all. Before
    // fontconfig has loaded, the face stored at the last start if there is
    // one: CheckStoredFaces tells later whether fontconfig picks the same.
    XftFont* Get(const TFont& font);
    XftFont* Get(const std::string& pattern);
    TSize Extent(XftFont* font, std::string_view text) const;
    // One line of text in one colour, its cell's top-left at topLeft.
    void Draw(XftDraw* draw, XftFont* face, TColor color, TPoint topLeft,
              std::string_view text) const;
    // fontconfig reads its whole configuration (dozens of XML files) before
    // the first match: most of what a start costs beyond the X calls. It is
    // loaded on a thread of its own from here on; the first font waits for
    // it (or loads it, when this was not called). Called once the window's
    // map is asked for, it runs while the server and the window manager map
    // the window. Started with the platform, beside the set-up's requests,
    // it made the server's replies to them late on two cores (the set-up
    // took 4.5 ms instead of 1.0) and the map with them.
    void StartConfiguration();
    // Whether faces are stored from an earlier start: then the first paint
    // needs no configuration, and its load waits until the picture is out.
    bool FacesStored() const { return !stored_.Empty(); }
    // Whether the thread is loading it now; LoadedFd() becomes readable
    // when it is done, for the loop to wait on beside the connection.
    bool Loading() const;
    int LoadedFd() const { return loaded_; }
    // Whether a paint must wait for the load: while no face is open yet.
    bool PaintWaits() const { return fonts_.empty() && Loading(); }
    // Once fontconfig has loaded, matches each font whose face came from the
    // store and takes fontconfig's face where it differs. Whether any did:
    // the text must then be measured and drawn again.
    bool CheckStoredFaces();
    // Keeps the faces matched so far for the next start.
    void SaveFaces() { stored_.Save(); }

  private:
    void WaitForConfiguration();
    XftFont* OpenStored(const std::string& key);
    XftFont* Match(const TFont& font, const std::string& key);

    Display* display_;
    int screen_;
    std::map<std::string, XftFont*> fonts_;
    StoredFaces stored_;
    // The fonts opened from the store and not matched since.
    std::vector<TFont> unchecked_;
    std::future<void> configuration_;
    bool configured_ = false;
    int loaded_ = -1;
};

// Draws into a back pixmap, clipped to the rectangle being painted.
class PixmapCanvas final : public Canvas {
  public:
    PixmapCanvas(class X11Platform& platform, Drawable target, XftDraw* draw, TRect clip);
    void DrawBitmap(const TBitmap& bitmap, TPoint at) override;
    void DrawLabelText(const TFont& font, TPoint at, std::string_view text) override;

  private:
    X11Platform& platform_;
    Drawable target_;
    XftDraw* draw_;
    TRect clip_;
};

// What an ARGB window's alpha plane holds: the solid pixels' alpha, and
// whether the key's pixels are clear.
struct AlphaPlaneState {
    std::uint8_t solid = 255;
    bool keyClear = true;
    friend bool operator==(const AlphaPlaneState&, const AlphaPlaneState&) = default;
};

struct X11Window {
    WindowId id{}; // Xlib's None macro hides WindowId::None here
    Window xid = 0;
    Pixmap back = 0;
    XftDraw* draw = nullptr;
    TSize size;
    // Where the window is, from what the server and the window manager
    // tell, in root coordinates.
    Placement placement{"window", {}};
    std::optional<TRect> dirty;
    // The rectangles of an exposure, until its last arrives.
    std::optional<TRect> exposed;
    bool mapped = false;
    bool viewable = false;
    // The back pixmap holds the window's picture (after its first paint).
    bool painted = false;
    // Asked to map, and the server has not mapped it yet.
    bool awaitingMap = false;
    bool activateOnMap = false;
    bool topmost = false;
    bool inputEnabled = true;
    // The server time of the event on which the window took input again:
    // presses stamped no later were made while it took none.
    Time inputEnabledAt = CurrentTime;
    // The pointer's shape over the window; none until it is first shown or set.
    Cursor cursor = 0;
    // In a 32-bit ARGB window the screen gets the back pixmap's colours
    // times an alpha plane (A8): the key's pixels 0, the others the opacity
    // while a compositor blends by it, else 255 (the server shows an ARGB
    // window's colours as they are). 0 for all of these in a window of the
    // screen's own visual.
    ::Picture backPicture = 0;
    ::Picture windowPicture = 0;
    Pixmap alphaPixmap = 0;
    ::Picture alphaPicture = 0;
    GC alphaGc = 0;
    // What the alpha plane is made of, and whether it must be sent again
    // before the next copy to the screen.
    KeyMask keyMask;
    std::uint8_t opacity = 255;
    bool alphaStale = true;
    // The plane as last sent.
    std::optional<AlphaPlaneState> sentPlane;
};

struct X11Dialog;

// Our own pointer-driven move, for window managers without _NET_WM_MOVERESIZE.
struct OwnMove {
    WindowId window{};
    // The pointer's place inside the window when the move began.
    TPoint grabOffset;
};

class X11Platform final : public Platform {
  public:
    explicit X11Platform(Display* display);
    ~X11Platform() override;

    void Attach(PlatformEvents& events) override;
    void SetApplicationTitle(std::string_view title) override;
    void SetApplicationIcon(const std::vector<TIconImage>& images) override;
    void ShowApplicationWindow() override {}
    void WaitEvents() override;

    WindowId NewWindow(const WindowSpec& request) override;
    void DisposeWindow(WindowId window) override;
    bool HasLayeredService() const override { return true; }
    void SetColorKey(WindowId window, TColor key, const KeyMask& mask) override;
    void SetOpacity(WindowId window, std::uint8_t opacity) override;
    void SetTopmost(WindowId window, bool topmost) override;
    TSize VirtualScreenSize() const override;
    void MoveWindowTo(WindowId window, TPoint topLeft) override;
    void ShowAndActivate(WindowId window) override;
    void HideWindow(WindowId window) override;
    void ActivateWindow(WindowId window) override;
    void EnableInput(WindowId window, bool enabled) override;
    void Invalidate(WindowId window, TRect rect) override;
    void SetWindowCursor(WindowId window, TCursor cursor) override;
    void SetMouseCapture(WindowId window) override;
    void ReleaseMouseCapture() override;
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
    Display* Dpy() const { return display_; }
    const Atoms& Atom_() const { return atoms_; }
    const Hints& Hint() const { return hints_; }
    const std::vector<unsigned long>& IconData() const { return iconData_; }
    FontCache& Fonts() { return *fonts_; }
    GC Gc() const { return gc_; }
    Visual* DefaultVis() const { return DefaultVisual(display_, screen_); }
    Colormap DefaultCmap() const { return DefaultColormap(display_, screen_); }
    int Depth() const { return DefaultDepth(display_, screen_); }
    // Server-side copy of a picture, uploaded on first use.
    Pixmap BitmapPixmap(const TBitmap& bitmap);
    unsigned long Pixel(TColor color) const;
    // Where the server has a window's top-left corner now, in root
    // coordinates (one round trip).
    std::optional<TPoint> ServerPlace(Window xid) const;
    // Tells a placement which window manager runs, if any.
    void TellManager(Placement& placement) const;

  private:
    // --- set-up (x11_platform.cpp) --------------------------------------
    void InternAtoms();
    void ReadWindowManager();
    // Whether a compositing manager holds _NET_WM_CM_Sn; watched with XFixes.
    void WatchCompositor();
    bool DispatchCompositorChange(const XEvent& event);
    void FindArgbVisual();
    void ReadPrimaryOrigin();
    bool WindowManagerSupports(Atom atom) const;
    void RequestActivation(Window xid);

    // --- windows (x11_window.cpp) ---------------------------------------
    X11Window* Find(WindowId window);
    X11Window* FindX(Window xid);
    void PaintDirtyWindows(bool& reported);
    void CopyToScreen(X11Window& w, TRect rect);
    // --- the window's alpha (x11_window.cpp) ----------------------------
    // A 32-bit window with its pictures, when the server has an ARGB visual.
    Window CreateArgbWindow(X11Window& w, TPoint at, XSetWindowAttributes& attributes,
                            unsigned long valueMask);
    void DestroyArgbParts(X11Window& w);
    // From the first picture on, the window has no background to clear.
    void KeepPicturesOnExpose(X11Window& w);
    void FinishStart();
    void CopyExposed(X11Window& w, const XExposeEvent& event);
    // Puts the opacity where the system blends by it now: the window's
    // alpha while a compositor runs, else the opacity property.
    void ShowOpacity(X11Window& w);
    void UploadAlpha(X11Window& w);
    // Whether the window's own alpha carries its opacity.
    bool PixelsCarryOpacity(const X11Window& w) const {
        return compositing_ && w.windowPicture != 0;
    }
    // The opacity in the pixels only where a compositor blends by them:
    // without one the server shows the colours as they are, and they must
    // be the pictures' own, not darkened. The key clear where something
    // cuts or blends it away; on a server without SHAPE and without a
    // compositor it shows as it is, like everything else.
    AlphaPlaneState PlaneState(const X11Window& w) const {
        const bool blended = PixelsCarryOpacity(w);
        return {blended ? w.opacity : std::uint8_t{255}, blended || hasShape_};
    }
    void RunOwnMoveLoop(X11Window& w, TPoint pointerRoot);
    bool DispatchOwnMove(XEvent& event);
    // Acts on what the window's placement decided: asks again, reports.
    bool Apply(X11Window& w, const PlacementDecision& decision);
    bool DispatchConfigure(X11Window& w, const XConfigureEvent& event);
    bool DispatchReparent(X11Window& w, const XReparentEvent& event);
    // The user acts again, so a move by the window manager has ended: take
    // the window's place from the server once, before the input is handled
    // (some window managers tell nothing until later).
    void EndSystemMove(X11Window& w);
    TPoint ToRoot(TPoint p) const { return {p.x + primaryOrigin_.x, p.y + primaryOrigin_.y}; }
    TPoint FromRoot(TPoint p) const { return {p.x - primaryOrigin_.x, p.y - primaryOrigin_.y}; }

    // --- event loop (x11_loop.cpp) --------------------------------------
    // One turn: reports what is pending or due; blocks first when nothing is.
    bool RunOnce(bool block);
    bool DispatchPendingEvents();
    bool FireDueTimers();
    void BlockUntilInput();
    bool Dispatch(XEvent& event);
    bool DispatchToWindow(X11Window& w, XEvent& event);
    bool DispatchButton(X11Window& w, const XButtonEvent& event);
    bool DispatchKey(X11Window& w, XKeyEvent& event);
    bool DispatchKeyRelease(X11Window& w, XKeyEvent& event);
    Word KeyOf(XKeyEvent& event) const;
    bool DispatchRoot(const XEvent& event);
    void AskMapAgain();
    // The window manager's protocols: answers its ping; true when it asks
    // to close the window.
    bool IsCloseRequest(const XClientMessageEvent& event);
    void ReadNumLockMask();
    Cursor CursorFor(TCursor cursor);
    void DefineCursor(X11Window& w, TCursor cursor);
    bool IsOurs(Window xid);
    void CheckActiveChange(bool& reported);
    // The server's time of the newest event read, and the user's last key
    // or button press.
    void NoteTimes(const XEvent& event);
    // The time a request for the focus carries: the user's last input to
    // us, or before any input the server's time of the newest event read.
    Time RequestTime() const;

    // --- tooltip (x11_tooltip.cpp) --------------------------------------
    void DestroyTooltip();
    void PaintTooltip();

    // --- dialogs (x11_dialog.cpp) ---------------------------------------
    X11Dialog* FindDialog(Window xid);
    bool DispatchToDialog(X11Dialog& d, XEvent& event);
    void ActivateDialogWindow(X11Dialog& d);

    Display* display_;
    int screen_;
    Window root_;
    Atoms atoms_{};
    PlatformEvents* events_ = nullptr;
    GC gc_;
    Hints hints_;
    std::unique_ptr<FontCache> fonts_;
    bool hasShape_ = false;
    // A 32-bit TrueColor visual with alpha, and its colormap (a window of
    // another visual than its parent's needs one); null without Render.
    Visual* argbVisual_ = nullptr;
    Colormap argbColormap_ = 0;
    Atom compositorSelection_ = 0;
    int fixesEventBase_ = -1;
    bool compositing_ = false;
    bool moveResizeSupported_ = false;
    bool wmRunning_ = false;
    // The running window manager's name for itself (_NET_WM_NAME).
    std::string wmName_;
    TPoint primaryOrigin_;
    std::string appTitle_;
    std::vector<unsigned long> iconData_;
    std::map<WindowId, std::unique_ptr<X11Window>> windows_;
    std::uint32_t nextWindowId_ = 1;
    std::map<DialogId, std::unique_ptr<X11Dialog>> dialogs_;
    std::uint32_t nextDialogId_ = 1;
    X11Dialog* runningDialog_ = nullptr;
    std::optional<OwnMove> ownMove_;
    // The window handed to the window manager's move, until the user acts
    // on it again.
    std::optional<WindowId> systemMove_;
    unsigned int numLockMask_ = 0;
    // Read once the window shows or at the first key, whichever comes first:
    // the keyboard's maps are two round trips nothing before them needs.
    bool numLockRead_ = false;
    // A window was mapped: what waits until it shows is still to do.
    bool startToFinish_ = false;
    // A timer fired since that map. A window that fades in shows nothing
    // until the fade's first step, a timer's tick.
    bool tickedSinceMap_ = false;
    TimerQueue timers_;
    ClickTracker clicks_;
    Time lastUserTime_ = CurrentTime;
    Time lastServerTime_ = CurrentTime;
    bool focusMayHaveChanged_ = false;
    bool applicationActive_ = false;
    Window tooltip_ = 0;
    XftDraw* tooltipDraw_ = nullptr;
    std::string tooltipText_;
    std::map<const TColor*, Pixmap> bitmaps_;
    // By TCursor, each made when first wanted; crArrow stays 0 (crDefault's).
    Cursor cursors_[4] = {};
};

} // namespace tk::x11
