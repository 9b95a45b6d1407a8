// A small window system in memory for tests: windows with their stacking,
// activation and layered attributes, a software compositor, injected input
// routed by hit-testing, a virtual clock, scripted answers for modal boxes,
// and a record of every platform call. It is as strict as the real ones
// where the program could get it wrong: a window's shape is the last mask
// the program gave, whatever its pixels show now, and the system counts
// from its own corner, not from the primary monitor's.
#pragma once

#include "../Placement.h"
#include "../Platform.h"
#include "../PlatformEvents.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk::headless {

struct Window {
    WindowId id = WindowId::None;
    std::string title;
    // Where the window system has the window, in the system's coordinates.
    TRect rect;
    // What the program is told of it: the same rule as on a real system.
    Placement placement{"window", {}};
    bool visible = false;
    bool enabled = true;
    bool topmost = false;
    // Set once the program keyed a colour or blended the window.
    std::optional<TColor> colorKey;
    // The pixels the window is made of, as the program last said: a shaped
    // window is cut by its mask, not by the colour its pixels have now.
    std::optional<KeyMask> shape;
    std::optional<std::uint8_t> opacity;
    TCursor cursor = crDefault;
    TBitmap pixels;
    TRect dirty;
    // A window of another program: plain colour, counts the presses it gets.
    bool foreign = false;
    int pressesReceived = 0;

    std::uint8_t Opacity() const { return opacity.value_or(255); }
    // Whether the client pixel is part of the window: shown and hit.
    bool Solid(TPoint client) const;
};

// One platform call as the program made it.
enum class Op : std::uint8_t {
    SetApplicationTitle,
    SetApplicationIcon,
    ShowApplicationWindow,
    NewWindow,
    DisposeWindow,
    SetColorKey,
    SetOpacity,
    SetTopmost,
    MoveWindowTo,
    ShowAndActivate,
    HideWindow,
    ActivateWindow,
    EnableInput,
    SetMouseCapture,
    ReleaseMouseCapture,
    BeginSystemMove,
    StartTimer,
    NewDialog,
    RunDialog,
    MoveDialog,
    DisposeDialog,
};

struct Call {
    Call(Op op, WindowId window = WindowId::None) : op(op), window(window) {}
    Call Text(std::string value) const { return With(&Call::text, std::move(value)); }
    Call At(TPoint value) const { return With(&Call::point, value); }
    Call Value(int value) const { return With(&Call::value, value); }
    Call Key(TColor value) const { return With(&Call::key, value); }

    Op op;
    WindowId window = WindowId::None;
    // A window's title or a box's caption.
    std::string text;
    // A place on the screen as the program gave it (from the primary
    // monitor's corner); a new window's size.
    TPoint point;
    // An opacity, a timer's interval, on (1) or off (0), the count of key
    // pixels in a mask, or of images in an icon.
    int value = 0;
    TColor key = 0;
    friend bool operator==(const Call&, const Call&) = default;

  private:
    template <class T> Call With(T Call::*field, T value) const {
        Call call = *this;
        call.*field = std::move(value);
        return call;
    }
};
void PrintTo(const Call& call, std::ostream* os);

struct Dialog {
    DialogId id = DialogId::None;
    DialogSpec request;
    TSize size;
    // In the system's coordinates.
    TPoint position;
    bool visible = false;
    std::optional<TModalResult> result;
};

struct Tooltip {
    bool visible = false;
    std::string text;
    // In the system's coordinates.
    TPoint position;
};

class Desktop {
  public:
    // virtualScreen is measured from the primary monitor's top-left; its
    // left and top are negative when a monitor lies left of or above it.
    // The system's own coordinates start at the virtual screen's top-left,
    // as X's root window does, so the primary monitor's corner lies at
    // PrimaryOrigin() there and the backend translates at its edge. Places
    // a test injects or inspects (rect, ScreenPixel, input, MoveBySystem)
    // are the system's.
    explicit Desktop(TRect virtualScreen = {0, 0, 1920, 1080});

    // --- what the window system can do ---------------------------------------
    bool layeredService = true;
    bool timersAvailable = true;
    // No face can be opened: measuring a text fails, as on X11 when
    // fontconfig finds no font at all.
    bool facesAvailable = true;
    // The next modal box fails to show.
    bool failNextDialog = false;
    // The next window move fails, as a system call might.
    bool failNextMove = false;
    // The next window cannot be created.
    bool failNextWindow = false;
    // How the system answers moves. Answers come in order once the program
    // waits for events (or a test injects input); held ones wait for
    // ReleasePlacements, as a busy window manager's do.
    bool holdPlacements = false;
    // Like window managers that keep windows on the screen: a move past an
    // edge of the virtual screen stops at it.
    bool keepOnScreen = false;
    static constexpr TColor kBackground = 0x3A6EA5;

    // --- inspection --------------------------------------------------------------
    const std::vector<Call>& Calls() const { return calls_; }
    // Position of the first such call, or -1; how many there were.
    int CallIndex(Op op) const;
    int CallIndex(const Call& call) const;
    int CallCount(Op op) const;
    int CallCount(const Call& call) const;
    Window* FindWindow(WindowId id);
    // The program's first window (the ruler), or null.
    Window* MainWindow();
    std::vector<WindowId> StackingOrder() const; // bottom to top
    std::optional<WindowId> ActiveWindow() const { return active_; }
    Dialog* OpenDialog();
    const std::vector<Dialog>& Dialogs() const { return dialogs_; }
    const Tooltip& CurrentTooltip() const { return tooltip_; }
    std::size_t RunningTimers() const { return timers_.size(); }
    std::uint64_t Now() const { return now_; }
    // What the monitors show at a point, or nothing when no monitor shows
    // it (off the virtual screen, as a window partly off it is).
    std::optional<TColor> ScreenPixel(TPoint screen);
    // The virtual screen in the system's coordinates: from 0,0.
    TRect VirtualScreen() const { return {0, 0, virtualScreen_.width, virtualScreen_.height}; }
    TPoint PrimaryOrigin() const { return {-virtualScreen_.left, -virtualScreen_.top}; }
    // A place measured from the primary monitor's corner, as the system has it.
    TPoint FromPrimary(TPoint p) const;
    TPoint ToPrimary(TPoint system) const;

    // --- injected input ----------------------------------------------------------
    void KeyDown(Word key, TShiftState shift = 0);
    void KeyUp(Word key, TShiftState shift = 0);
    void MouseDown(TMouseButton button, TPoint screen, TShiftState shift = 0);
    void MouseUp(TMouseButton button, TPoint screen, TShiftState shift = 0);
    void MouseMove(TPoint screen, TShiftState shift = 0);
    void Click(TPoint screen, TMouseButton button = mbLeft);
    // The system's close command on the window (the window manager's close
    // button, Alt+F4), on the taskbar entry, or the end of the session: each
    // reaches the program as a close request of its main window.
    void CloseWindow(WindowId id);
    // The system (a window manager) puts the window somewhere by itself.
    void MoveBySystem(WindowId id, TPoint topLeft);
    void ReleasePlacements();
    void SetApplicationActive(bool active);
    // The system's faces change after the text was drawn (as X11's do when
    // fontconfig, loaded, matches others than those kept from the last
    // start): from now on each glyph's cell is widerBy pixels wider.
    void ChangeFaces(int widerBy);
    // Runs the clock forward, firing due timers in order.
    void Advance(unsigned ms);
    WindowId AddForeignWindow(TRect rect, TColor colour);

    // --- the modal box -------------------------------------------------------------
    // Enter, Esc, the OK button or the window's close button.
    void DialogKey(Word key);
    void DialogClickOk();
    void DialogCloseButton();
    // The box's outer size changes while it is up (its frame became known).
    void ResizeDialog(TSize size);

    // --- the message loop ------------------------------------------------------------
    // Steps the program's message loops take, one per wait.
    void Then(std::function<void()> step) { script_.push_back(std::move(step)); }
    void RunNextStep();

  private:
    friend class HeadlessPlatform;

    void Record(Call call) { calls_.push_back(std::move(call)); }
    Window& Get(WindowId id);
    Window* WindowAt(TPoint screen);
    void Flush();
    TPoint Placement(const Window& w, TPoint asked) const;
    void Place(WindowId id, TPoint topLeft);
    void RouteMove(TPoint screen, TShiftState shift);
    void Raise(WindowId id);

    TRect virtualScreen_;
    PlatformEvents* events_ = nullptr;
    std::vector<Call> calls_;
    std::deque<std::pair<WindowId, TPoint>> placements_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::vector<WindowId> stacking_;
    std::vector<Dialog> dialogs_;
    std::optional<WindowId> active_;
    std::optional<DialogId> activeDialog_;
    bool applicationActive_ = true;
    Tooltip tooltip_;
    struct TimerState {
        unsigned interval;
        std::uint64_t due;
    };
    std::map<TimerId, TimerState> timers_;
    // Windows are numbered apart from timers and boxes, so the first window
    // is always 1.
    std::uint32_t nextWindowId_ = 1;
    std::uint32_t nextId_ = 1;
    std::uint64_t now_ = 0;
    int facesWider_ = 0;
    TPoint pointer_;
    std::optional<WindowId> hovered_;
    std::optional<WindowId> capture_;
    // A system move in progress: the window and the pointer's place in it.
    std::optional<std::pair<WindowId, TPoint>> moving_;
    std::deque<std::function<void()>> script_;
};

class HeadlessPlatform final : public Platform {
  public:
    explicit HeadlessPlatform(Desktop& desktop) : d_(desktop) {}

    void Attach(PlatformEvents& events) override;
    void SetApplicationTitle(std::string_view title) override;
    void SetApplicationIcon(const std::vector<TIconImage>& images) override;
    void ShowApplicationWindow() override;
    void WaitEvents() override;
    WindowId NewWindow(const WindowSpec& request) override;
    void DisposeWindow(WindowId window) override;
    bool HasLayeredService() const override { return d_.layeredService; }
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

  private:
    Dialog& FindDialog(DialogId dialog) const;

    Desktop& d_;
};

// Stand-in text metrics: every character a box of the same cell size
// (widerBy pixels wider once the desktop's faces changed: ChangeFaces).
TSize StandInCell(const TFont& font, int widerBy = 0);

} // namespace tk::headless
