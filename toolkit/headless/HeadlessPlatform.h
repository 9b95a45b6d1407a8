// A small window system in memory for tests: windows with their stacking,
// activation and layered attributes, a software compositor, injected input
// routed by hit-testing, a virtual clock, scripted answers for modal boxes,
// and a record of every platform call.
#pragma once

#include "../Platform.h"
#include "../PlatformEvents.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk::headless {

struct Window {
    WindowId id = WindowId::None;
    std::string title;
    TRect rect;
    bool visible = false;
    bool enabled = true;
    bool topmost = false;
    bool layered = false;
    TColor key = 0;
    std::uint8_t opacity = 255;
    std::uint32_t flags = 0;
    TCursor cursor = crDefault;
    TBitmap pixels;
    TRect dirty;
    // A window of another program: plain colour, counts the presses it gets.
    bool foreign = false;
    int pressesReceived = 0;
};

struct Dialog {
    DialogId id = DialogId::None;
    DialogSpec request;
    TSize size;
    TPoint position;
    bool visible = false;
    std::optional<TModalResult> result;
};

struct Tooltip {
    bool visible = false;
    std::string text;
    TPoint position;
};

class Desktop {
  public:
    // virtualScreen is measured from the primary monitor's top-left; its
    // left and top are negative when a monitor lies left of or above it.
    explicit Desktop(TRect virtualScreen = {0, 0, 1920, 1080});

    // --- what the window system can do ---------------------------------------
    bool layeredService = true;
    bool timersAvailable = true;
    // The next modal box fails to show.
    bool failNextDialog = false;
    // The next window move fails, as a system call might.
    bool failNextMove = false;
    static constexpr TColor kBackground = 0x3A6EA5;

    // --- inspection --------------------------------------------------------------
    const std::vector<std::string>& Calls() const { return calls_; }
    // Position of the first call that starts with prefix, or -1.
    int CallIndex(const std::string& prefix) const;
    int CallCount(const std::string& prefix) const;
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
    TColor ScreenPixel(TPoint screen);

    // --- injected input ----------------------------------------------------------
    void KeyDown(Word key, TShiftState shift = 0);
    void MouseDown(TMouseButton button, TPoint screen, TShiftState shift = 0);
    void MouseUp(TMouseButton button, TPoint screen, TShiftState shift = 0);
    void MouseMove(TPoint screen, TShiftState shift = 0);
    void Click(TPoint screen, TMouseButton button = mbLeft);
    void CloseWindow(WindowId id);
    void SetApplicationActive(bool active);
    // Runs the clock forward, firing due timers in order.
    void Advance(unsigned ms);
    WindowId AddForeignWindow(TRect rect, TColor colour);

    // --- the modal box -------------------------------------------------------------
    // Enter, Esc, the OK button or the window's close button.
    void DialogKey(Word key);
    void DialogClickOk();
    void DialogCloseButton();

    // --- the message loop ------------------------------------------------------------
    // Steps the program's message loops take, one per wait.
    void Then(std::function<void()> step) { script_.push_back(std::move(step)); }
    void RunNextStep();

  private:
    friend class HeadlessPlatform;

    void Record(std::string call) { calls_.push_back(std::move(call)); }
    Window& Get(WindowId id);
    Window* WindowAt(TPoint screen);
    void Flush();
    void RouteMove(TPoint screen, TShiftState shift);
    void Raise(WindowId id);

    TRect virtualScreen_;
    PlatformEvents* events_ = nullptr;
    std::vector<std::string> calls_;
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
    void SetLayeredAttributes(WindowId window, TColor key, std::uint8_t opacity,
                              std::uint32_t flags) override;
    void SetKeyMask(WindowId window, const KeyMask& mask) override;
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
    void SystemCommand(WindowId window, std::uint32_t command) override;
    TSize TextExtent(const TFont& font, std::string_view text) override;
    void ShowTooltip(std::string_view text, TPoint screenPos) override;
    void HideTooltip() override;
    TimerId StartTimer(unsigned intervalMs) override;
    void StopTimer(TimerId timer) override;
    DialogId NewDialog(const DialogSpec& request) override;
    TSize DialogSize(DialogId dialog) const override;
    ModalOutcome RunDialog(DialogId dialog, TPoint topLeft) override;
    void DisposeDialog(DialogId dialog) override;

  private:
    Desktop& d_;
};

// Stand-in text metrics: every character a box of the same cell size.
TSize StandInCell(const TFont& font);

} // namespace tk::headless
