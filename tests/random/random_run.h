// Long randomized runs of the whole program on the headless window system:
// every kind of input the ruler takes, in an order drawn from one seed, with
// what the ruler must show checked after every single event.
#pragma once

#include "toolkit/Types.h"

#include <cstdint>
#include <deque>
#include <random>
#include <string>

namespace tk::headless {
class Desktop;
struct Window;
} // namespace tk::headless

namespace tk {
class TControl;
}

namespace random_run {

using tk::TControl;
using tk::TMouseButton;
using tk::TPoint;
using tk::TShiftState;
using tk::Word;

// An invariant that did not hold, with the seed and the event that broke it.
// Not a std::exception on purpose: the toolkit shows those in its error box
// and goes on, and this one has to leave the program's loop.
struct Broken {
    std::string message;
};

struct Totals {
    long events = 0;
    long programRuns = 0;
    long infoBoxes = 0;
    long errorBoxes = 0;
    long drags = 0;
};

class RandomRun {
  public:
    RandomRun(std::uint64_t seed, long events) : seed_(seed), budget_(events), rng_(seed) {}

    // Starts the program again and again until every event is spent; throws
    // Broken at the first event after which an invariant fails.
    Totals Run();

  private:
    // What a press at a client point lands on, worked out from the pixels
    // and the controls' places, not from the toolkit's own routing.
    enum class Target {
        Nothing,
        Bar,
        Readout,
        Tick,
        Info,
        Close,
        Left,
        FastLeft,
        FastRight,
        Right
    };

    void RunProgramOnce();
    void Drive();
    void OneEvent();

    // --- events ----------------------------------------------------------------
    void Keys(int repeats);
    void Press(Target target, TPoint client, TMouseButton button, TShiftState shift);
    void PressArrowLabel();
    void PressAnywhere();
    void Drag();
    void TimerTicks();
    void Hover();
    void OpenInfoBox(TPoint client);
    void PressLogoReleaseElsewhere();
    void InfoBoxFailsToShow();
    void MoveFails();
    void Exit(TPoint client);
    void SystemClose();
    void InsideBox(const std::string& caption, const std::string& text);

    // --- the model -------------------------------------------------------------
    void ExpectKey(Word key, TShiftState shift);
    void ExpectPress(Target target);
    Target TargetAt(TPoint client);
    const TControl& Control(Target target) const;
    TPoint PointIn(Target target);

    // --- checking --------------------------------------------------------------
    void Check(const std::string& what);
    void CheckRulerState();
    void CheckOpacity();
    void CheckNoBoxLeft();
    [[noreturn]] void Fail(const std::string& why);
    void Note(std::string what);

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool Chance(int inThousand) { return Uniform(0, 999) < inThousand; }
    TShiftState AnyShift() { return static_cast<TShiftState>(Uniform(0, 255)); }
    TMouseButton AnyButton() { return static_cast<TMouseButton>(Uniform(0, 2)); }
    bool Spent() const { return totals_.events >= budget_; }

    tk::headless::Window& RulerWindow();
    TPoint Screen(TPoint client);

    std::uint64_t seed_;
    long budget_;
    std::mt19937_64 rng_;
    Totals totals_;
    tk::headless::Desktop* desktop_ = nullptr;

    // What the ruler must show.
    int tick_ = 66;
    // The distance the readout must show.
    int distance_ = 50;
    TPoint position_;
    int lastOpacity_ = 0;
    // Boxes this run has created, error boxes included.
    int boxesShown_ = 0;

    // The last events, told when an invariant breaks.
    std::deque<std::string> recent_;
    std::string checking_;
};

} // namespace random_run
