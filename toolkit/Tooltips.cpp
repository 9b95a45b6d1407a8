/*
 * Decides when a tip appears from reports of the pointer, input, activation and timers. A pointer
 * resting over a control with a hint lets the initial timer run out, which shows the tip and
 * starts the timer that takes it down. Controls are held as borrowed pointers, so one must not be
 * destroyed while it is hovered.
 */
#include "Tooltips.h"

#include "Forms.h"

namespace tk {

TooltipController::~TooltipController() {
    Disarm(initialTimer_);
    Disarm(autoPopTimer_);
}

void TooltipController::PointerAt(const TControl* control, TPoint screenPos) {
    const TControl* tipped = control != nullptr && control->HintEnabled() ? control : nullptr;
    pointer_ = screenPos;
    if (tipped != hovered_) {
        spent_ = nullptr;
        hovered_ = tipped;
        if (shown_ && tipped != nullptr) {
            // While one tip is up, the next control's shows at once.
            Show(*tipped, screenPos);
            return;
        }
        Hide();
    }
    if (hovered_ == nullptr || shown_ || spent_ == hovered_ || !active_) return;
    // Every move restarts the wait: the tip shows once the pointer rests.
    Arm(initialTimer_, kInitialDelayMs);
}

void TooltipController::PointerLeft() {
    hovered_ = nullptr;
    spent_ = nullptr;
    Hide();
}

void TooltipController::InputArrived() {
    // Marked spent only if a tip was up; a key during the wait cancels it, and the next move
    // starts it again.
    if (shown_) spent_ = hovered_;
    Hide();
}

void TooltipController::ApplicationActive(bool active) {
    active_ = active;
    if (!active) Hide();
}

bool TooltipController::TimerFired(TimerId timer) {
    // None is also the idle value of both ids and would match a timer that is not running.
    if (timer == TimerId::None) return false;
    if (timer == initialTimer_) {
        Disarm(initialTimer_);
        if (hovered_ != nullptr && active_) Show(*hovered_, pointer_);
        return true;
    }
    if (timer == autoPopTimer_) {
        spent_ = hovered_;
        Hide();
        return true;
    }
    return false;
}

void TooltipController::Show(const TControl& control, TPoint screenPos) {
    Disarm(initialTimer_);
    platform_.ShowTooltip(control.Hint, {screenPos.x, screenPos.y + kOffsetBelowPointer});
    shown_ = true;
    Arm(autoPopTimer_, kAutoPopMs);
}

// Timers stop before the shown_ test, so a wait still running is cancelled too.
void TooltipController::Hide() {
    Disarm(initialTimer_);
    Disarm(autoPopTimer_);
    if (!shown_) return;
    shown_ = false;
    platform_.HideTooltip();
}

void TooltipController::Arm(TimerId& timer, unsigned intervalMs) {
    Disarm(timer);
    // Without a timer the tip simply does not show; nothing else depends on it.
    timer = platform_.StartTimer(intervalMs);
}

void TooltipController::Disarm(TimerId& timer) {
    if (timer == TimerId::None) return;
    platform_.StopTimer(timer);
    timer = TimerId::None;
}

} // namespace tk
