// When a control's tooltip shows and hides. The backend only draws the tip;
// the timing is the same on every window system.
#pragma once

#include "Platform.h"

#include <string>

namespace tk {

class TControl;

class TooltipController {
  public:
    static constexpr unsigned kInitialDelayMs = 500;
    static constexpr unsigned kAutoPopMs = 2500;
    // The tip sits just below the pointer, clear of the arrow.
    static constexpr int kOffsetBelowPointer = 20;

    explicit TooltipController(Platform& platform) : platform_(platform) {}
    ~TooltipController();

    // The pointer is over control (or over no control when null).
    void PointerAt(const TControl* control, TPoint screenPos);
    void PointerLeft();
    // Any key or mouse button pressed or released.
    void InputArrived();
    void ApplicationActive(bool active);
    // True when the timer was one of the controller's.
    bool TimerFired(TimerId timer);

  private:
    void Show(const TControl& control, TPoint screenPos);
    void Hide();
    void Arm(TimerId& timer, unsigned intervalMs);
    void Disarm(TimerId& timer);

    Platform& platform_;
    bool active_ = true;
    const TControl* hovered_ = nullptr;
    // The control whose tip was shown and hidden; it shows again only after
    // the pointer has left it.
    const TControl* spent_ = nullptr;
    bool shown_ = false;
    TPoint pointer_;
    TimerId initialTimer_ = TimerId::None;
    TimerId autoPopTimer_ = TimerId::None;
};

} // namespace tk
