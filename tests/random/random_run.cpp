/*
 * Runs the whole program on a headless desktop, feeds it randomly drawn input and compares what it
 * shows with a small model of the ruler. Run starts the program until the event budget is spent;
 * RunProgramOnce queues Drive, which works inside the program's first wait and calls OneEvent
 * until the budget or the program ends. An event method first moves the model (tick_, distance_,
 * position_) where a change is due, then injects the input through desktop_, then calls Check.
 * That order matters, because Check compares the ruler with the model as it stands. The first
 * mismatch ends the run through Fail, which throws.
 */
#include "random/random_run.h"

#include "app/UlmekRuler.h"
#include "toolkit/Application.h"
#include "toolkit/Messages.h"
#include "toolkit/headless/HeadlessPlatform.h"
#include "ui/MainUnit.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace tk;

namespace random_run {
namespace {

// The desktop every run starts on, and the ruler's fixed figures.
constexpr TSize kScreen{1920, 1080};
constexpr TSize kWindow{534, 64};
constexpr int kTickStart = 66;
// The tick's limits and the distance limits describe the same stretch: the tick stands 16 columns
// right of its distance, so 17 goes with 1, 66 with 50 and 516 with 500. Change one pair and the
// other has to follow.
constexpr int kTickLeftmost = 17;
constexpr int kTickRightmost = 516;
constexpr int kTickTop = 48;
constexpr int kTickSize = 16;
// What the readout measures: from the zero mark to the tick, 50 pixels at the
// start, at least one column between the jaws, at most the last mark.
constexpr int kDistanceStart = 50;
constexpr int kShortestDistance = 1;
constexpr int kLongestDistance = 500;
constexpr int kWorkingOpacity = 216;
constexpr int kFadeStep = 8;
constexpr unsigned kFadeIntervalMs = 10;
constexpr std::size_t kRecentEvents = 12;
// Input while a box is up, and so the most checks one event takes: those,
// and one after the box has closed.
constexpr int kMostInputsWhileABoxIsUp = 12;
// Drag stays below this with at most ten checks: the press, eight moves and the release. A key
// storm can be longer, but Keys stops by itself once the budget is spent.
constexpr long kMostChecksOfOneEvent = kMostInputsWhileABoxIsUp + 1;

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string Str(TPoint p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

} // namespace

// --- runs ----------------------------------------------------------------------

Totals RandomRun::Run() {
    // Drive makes one check before any input, so each program run uses up at least one event and
    // the loop comes to an end.
    while (!Spent())
        RunProgramOnce();
    return totals_;
}

void RandomRun::RunProgramOnce() {
    // A fresh desktop for each program run, so virtual time, timers and call counts begin at zero,
    // as the checks after the run and CheckOpacity assume.
    headless::Desktop desktop({0, 0, kScreen.cx, kScreen.cy});
    // Now and then a system without the layered service: an opaque window.
    desktop.layeredService = !Chance(100);
    // Points at a local, so the methods that use desktop_ may run only while this call is active.
    desktop_ = &desktop;
    // The model goes back to the start state with the new program. The generator, the totals and
    // the noted events carry on, so a later program run can be replayed only by going through the
    // earlier ones.
    tick_ = kTickStart;
    distance_ = kDistanceStart;
    // The ruler is expected in the middle of the screen: (1920 - 534) / 2 = 693 and (1080 - 64) /
    // 2 = 508.
    position_ = {(kScreen.cx - kWindow.cx) / 2, (kScreen.cy - kWindow.cy) / 2};
    lastOpacity_ = 0;
    boxesShown_ = 0;
    Note(std::string("program start") +
         (desktop.layeredService ? "" : " without the layered service"));

    // Has to be queued before RunProgram, which returns only after the program has ended.
    desktop.Then([this] { Drive(); });
    const int exitCode =
        RunProgram([&desktop] { return std::make_unique<headless::HeadlessPlatform>(desktop); },
                   UlmekRulerMain);
    ++totals_.programRuns;
    if (exitCode != 0) Fail("the program ended with code " + std::to_string(exitCode));
    if (desktop.MainWindow() != nullptr) Fail("the ruler window outlived the program");
    if (desktop.RunningTimers() != 0) Fail("a timer outlived the program");
    if (!desktop.Dialogs().empty()) Fail("a box was never destroyed");
    // Compares boxes created, not boxes open, so one that came and went unnoticed still shows up
    // here.
    if (desktop.CallCount(headless::Op::NewDialog) != boxesShown_)
        Fail(std::to_string(desktop.CallCount(headless::Op::NewDialog)) + " boxes were created, " +
             std::to_string(boxesShown_) + " expected");
    desktop_ = nullptr;
}

// The program's first wait: every event of this run is injected from here.
void RandomRun::Drive() {
    Check("start");
    while (!Spent() && !Application->Terminated())
        OneEvent();
    // The budget ran out with the program still alive, so it is closed here to let RunProgram
    // return. This close is not counted as an event, which keeps the total equal to the budget.
    if (!Application->Terminated()) desktop_->CloseWindow(RulerWindow().id);
    if (!Application->Terminated()) Fail("the system close did not end the program");
}

void RandomRun::OneEvent() {
    // The last events of the budget are single key-downs, one check each, so
    // that the run stops on its last event exactly.
    if (budget_ - totals_.events < kMostChecksOfOneEvent) return Keys(1);
    // The limits below are running sums in thousandths: an arrow label, for example, gets 570 -
    // 420 = 150, or 15 percent of the draws. Moving one limit changes the share of both its
    // neighbours.
    const int pick = Uniform(0, 999);
    if (pick < 400) return Keys(1);
    if (pick < 420) return Keys(Uniform(20, 400)); // an auto-repeat storm
    if (pick < 570) return PressArrowLabel();
    if (pick < 690) return PressAnywhere();
    if (pick < 750) return Drag();
    if (pick < 900) return TimerTicks();
    if (pick < 960) return Hover();
    if (pick < 975) return OpenInfoBox(PointIn(Target::Info));
    if (pick < 985) return PressLogoReleaseElsewhere();
    if (pick < 990) return InfoBoxFailsToShow();
    if (pick < 995) return MoveFails();
    // Only a pick of 999 followed by a one in ten chance gets past this line, about one draw in
    // 10,000. Ending the program more often would keep the runs too short for long sequences of
    // events.
    if (pick < 999 || !Chance(100)) return Keys(1);
    return Chance(500) ? Exit(PointIn(Target::Close)) : SystemClose();
}

// --- events --------------------------------------------------------------------

void RandomRun::Keys(int repeats) {
    const int kind = Uniform(0, 99);
    // Arrows in 70 percent of the draws, Tab in 5, any 16-bit code in the rest. VK_LEFT + 0 to 3
    // relies on left, up, right and down having adjacent key codes.
    const Word key = kind < 70   ? static_cast<Word>(VK_LEFT + Uniform(0, 3))
                     : kind < 75 ? VK_TAB
                                 : static_cast<Word>(Uniform(0, 0xFFFF));
    const TShiftState shift = AnyShift();
    Note("key " + Hex(key) + " shift " + Hex(shift) +
         (repeats > 1 ? " repeated " + std::to_string(repeats) + " times" : ""));
    // Each repeat is an event with its own check, so a fault is pinned to the exact key-down. With
    // 30 events left, a storm of 400 stops after 30.
    for (int i = 0; i < repeats && !Spent(); ++i) {
        ExpectKey(key, shift);
        desktop_->KeyDown(key, shift);
        Check("key-down " + std::to_string(i + 1) + " of " + std::to_string(repeats));
    }
}

void RandomRun::Press(Target target, TPoint client, TMouseButton button, TShiftState shift) {
    Note("button " + std::to_string(button) + " shift " + Hex(shift) + " at " + Str(client));
    // The model moves on the press alone. The check after the release then runs against the same
    // figures, so a label that acted a second time on release would be caught.
    ExpectPress(target);
    desktop_->MouseDown(button, Screen(client), shift);
    Check("press");
    desktop_->MouseUp(button, Screen(client), shift);
    Check("release");
}

void RandomRun::PressArrowLabel() {
    static constexpr Target kLabels[] = {Target::Left, Target::FastLeft, Target::FastRight,
                                         Target::Right};
    const Target label = kLabels[Uniform(0, 3)];
    Press(label, PointIn(label), AnyButton(), AnyShift());
}

// Any button anywhere on the window, the key-colour pixels included.
void RandomRun::PressAnywhere() {
    const TPoint client{Uniform(0, kWindow.cx - 1), Uniform(0, kWindow.cy - 1)};
    const Target target = TargetAt(client);
    const TMouseButton button = AnyButton();
    // These two cannot go through Press: a left click on the logo starts a modal loop that needs
    // InsideBox queued to close it, and one on Exit leaves no ruler to check.
    if (button == mbLeft && target == Target::Info) return OpenInfoBox(client);
    if (button == mbLeft && target == Target::Close) return Exit(client);
    Press(target, client, button, AnyShift());
}

// The system's move: the window follows the pointer until the left button
// is released, keeping the pointer's place in it.
void RandomRun::Drag() {
    const TPoint grab = PointIn(Chance(500) ? Target::Bar : Target::Readout);
    const TPoint start = position_;
    TPoint pointer = Screen(grab);
    const TPoint pressedAt = pointer;
    Note("drag from " + Str(grab));
    desktop_->MouseDown(mbLeft, pointer, AnyShift());
    Check("drag start");
    for (int moves = Uniform(1, 8); moves > 0 && !Spent(); --moves) {
        pointer = {pointer.x + Uniform(-400, 400), pointer.y + Uniform(-300, 300)};
        // Worked out from the whole way since the press, not added up move by move: a pointer 100
        // right and 20 up of where it was pressed puts a window from 693,508 at 793,488. There is
        // no clamping, so the window is expected to follow past the screen's edges.
        position_ = {start.x + pointer.x - pressedAt.x, start.y + pointer.y - pressedAt.y};
        desktop_->MouseMove(pointer);
        Check("drag to " + Str(pointer));
    }
    desktop_->MouseUp(mbLeft, pointer);
    Check("drag end");
    ++totals_.drags;
}

void RandomRun::TimerTicks() {
    const unsigned ms = static_cast<unsigned>(Uniform(1, 40));
    Note("time +" + std::to_string(ms) + " ms");
    // The model needs no update here, since CheckOpacity derives the expected value from the
    // desktop's clock. A draw of 40 ms spans four fade steps, one of 1 ms often none.
    desktop_->Advance(ms);
    Check("time passing");
}

void RandomRun::Hover() {
    // Reaches 50 pixels beyond the window on each side, so the pointer also enters and leaves it.
    // Hovering must change nothing the model holds.
    const TPoint client{Uniform(-50, kWindow.cx + 50), Uniform(-50, kWindow.cy + 50)};
    Note("pointer to " + Str(client));
    desktop_->MouseMove(Screen(client), AnyShift());
    Check("pointer move");
}

void RandomRun::OpenInfoBox(TPoint client) {
    Note("info box from " + Str(client));
    // Queued before the click, because the click does not return until the box has been closed
    // from inside its loop.
    desktop_->Then([this] { InsideBox("Information", ""); });
    desktop_->Click(Screen(client));
    Check("info box closed");
    CheckNoBoxLeft();
}

void RandomRun::PressLogoReleaseElsewhere() {
    const TPoint logo = PointIn(Target::Info);
    const TPoint bar = PointIn(Target::Bar);
    Note("press on the logo, release at " + Str(bar));
    desktop_->MouseDown(mbLeft, Screen(logo));
    Check("press on the logo");
    desktop_->MouseUp(mbLeft, Screen(bar));
    Check("release off the logo");
    // Nothing was queued to handle a box, since none may open. The count of created boxes tells
    // even if it has closed again.
    if (desktop_->CallCount(headless::Op::NewDialog) != boxesShown_)
        Fail("a box opened without a click");
}

void RandomRun::InfoBoxFailsToShow() {
    Note("info box that fails to show");
    // Meant for the info box alone: the error box that reports the failure has to open, and that
    // is the one InsideBox examines and closes.
    desktop_->failNextDialog = true;
    desktop_->Then([this] { InsideBox("UlmekRuler", "The box could not be shown"); });
    desktop_->Click(Screen(PointIn(Target::Info)));
    Check("failed info box");
    CheckNoBoxLeft();
    // The failed box counts as created, then the error box.
    ++boxesShown_;
}

void RandomRun::MoveFails() {
    const Word key = static_cast<Word>(VK_LEFT + Uniform(0, 3));
    // Without Ctrl an arrow key moves the window rather than the tick. ExpectKey is left out on
    // purpose: the move fails, so the check below demands the old position from both window and
    // form.
    const TShiftState shift = AnyShift() & ~ssCtrl;
    Note("key " + Hex(key) + " shift " + Hex(shift) + " whose window move fails");
    desktop_->failNextMove = true;
    desktop_->Then([this] { InsideBox("UlmekRuler", "The window could not be moved"); });
    desktop_->KeyDown(key, shift);
    Check("failed move");
    CheckNoBoxLeft();
}

void RandomRun::Exit(TPoint client) {
    Note("click on Exit at " + Str(client));
    // Check reads the main form and its window, which an ended program no longer offers, so the
    // event is named and counted by hand.
    checking_ = "exit";
    desktop_->Click(Screen(client));
    ++totals_.events;
    if (!Application->Terminated()) Fail("a click on Exit did not end the program");
}

void RandomRun::SystemClose() {
    Note("the system's close command");
    checking_ = "exit";
    desktop_->CloseWindow(RulerWindow().id);
    ++totals_.events;
    if (!Application->Terminated()) Fail("the system close did not end the program");
}

// Runs inside the box's modal loop: the ruler takes no input meanwhile and
// the fade goes on; then the box is closed in one of its four ways.
void RandomRun::InsideBox(const std::string& caption, const std::string& text) {
    const headless::Dialog* box = desktop_->OpenDialog();
    if (box == nullptr) Fail("no box is up");
    if (box->request.Caption != caption) Fail("box captioned \"" + box->request.Caption + "\"");
    if (!text.empty() && box->request.Text != text)
        Fail("box saying \"" + box->request.Text + "\"");
    // Counted for the comparison at the end of the program run, whichever kind of box it is.
    ++boxesShown_;
    ++(caption == "Information" ? totals_.infoBoxes : totals_.errorBoxes);
    for (int n = Uniform(0, kMostInputsWhileABoxIsUp); n > 0; --n) {
        if (RulerWindow().enabled) Fail("the ruler takes input while a box is up");
        const int pick = Uniform(0, 2);
        if (pick == 0) {
            desktop_->Advance(static_cast<unsigned>(Uniform(1, 40)));
        } else if (pick == 1) {
            Word key = static_cast<Word>(Uniform(0, 0xFFFF));
            // Enter and Esc would close the box too early, while further inputs are still to come,
            // so they are swapped for a key the box should ignore.
            if (key == VK_RETURN || key == VK_ESCAPE) key = VK_LEFT;
            desktop_->KeyDown(key, AnyShift());
        } else {
            // The model is not told of this click or of the key above, so the check fails if
            // either gets through to the ruler.
            const TPoint client{Uniform(0, kWindow.cx - 1), Uniform(0, kWindow.cy - 1)};
            const TMouseButton button = AnyButton();
            desktop_->MouseDown(button, Screen(client));
            desktop_->MouseUp(button, Screen(client));
        }
        Check("input while a box is up");
    }
    // No check follows the closing here, as the modal loop has yet to unwind; the caller checks
    // once its click or key-down returns.
    switch (Uniform(0, 3)) {
    case 0:
        desktop_->KeyDown(VK_RETURN, AnyShift());
        break;
    case 1:
        desktop_->KeyDown(VK_ESCAPE, AnyShift());
        break;
    case 2:
        desktop_->DialogClickOk();
        break;
    default:
        desktop_->DialogCloseButton();
        break;
    }
}

// --- the model -----------------------------------------------------------------

void RandomRun::ExpectKey(Word key, TShiftState shift) {
    // Tab and Shift+Tab are the focus keys: they never reach the ruler.
    if (key == VK_TAB && (shift & (ssCtrl | ssAlt)) == 0) return;
    const int step = (shift & ssShift) != 0 ? 10 : 1;
    // With Ctrl the key moves the tick, without it the window. The return below also makes Ctrl
    // with up or down do nothing.
    if ((shift & ssCtrl) != 0) {
        if (key == VK_LEFT) {
            // Tick and distance are clamped separately but stay 16 apart, because their limits
            // are. With the tick at 20 and the distance at 4, a step of 10 to the left gives 17
            // and 1.
            tick_ = std::max(kTickLeftmost, tick_ - step);
            distance_ = std::max(kShortestDistance, distance_ - step);
        }
        if (key == VK_RIGHT) {
            tick_ = std::min(kTickRightmost, tick_ + step);
            distance_ = std::min(kLongestDistance, distance_ + step);
        }
        return;
    }
    if (key == VK_LEFT) position_.x -= step;
    if (key == VK_RIGHT) position_.x += step;
    if (key == VK_UP) position_.y -= step;
    if (key == VK_DOWN) position_.y += step;
}

void RandomRun::ExpectPress(Target target) {
    // The arrow labels act as their Ctrl keys whatever the button and the
    // modifiers; every other press here changes nothing that is measured.
    if (target == Target::Left) ExpectKey(VK_LEFT, ssCtrl);
    // The fast labels add ssShift, which ExpectKey turns into the step of 10.
    if (target == Target::FastLeft) ExpectKey(VK_LEFT, ssShift | ssCtrl);
    if (target == Target::Right) ExpectKey(VK_RIGHT, ssCtrl);
    if (target == Target::FastRight) ExpectKey(VK_RIGHT, ssShift | ssCtrl);
}

RandomRun::Target RandomRun::TargetAt(TPoint client) {
    // Reading a screen pixel brings the window's own pixels up to date.
    desktop_->ScreenPixel(Screen(client));
    const headless::Window& window = RulerWindow();
    // Comes before the rectangles, because a key-colour pixel belongs to no control even where a
    // rectangle covers it.
    if (window.colorKey == window.pixels.At(client.x, client.y)) return Target::Nothing;
    static constexpr Target kTopFirst[] = {Target::Right,   Target::FastRight, Target::FastLeft,
                                           Target::Left,    Target::Close,     Target::Info,
                                           Target::Readout, Target::Tick,      Target::Bar};
    // The rectangles overlap and the first hit wins, so the order of the list has to match the
    // stacking, topmost first. The bar comes last, or it would hide the tick and the labels.
    for (const Target target : kTopFirst)
        if (Control(target).BoundsRect().Contains(client)) return target;
    return Target::Nothing;
}

const TControl& RandomRun::Control(Target target) const {
    switch (target) {
    case Target::Readout:
        return *MainForm->labelMeasured;
    case Target::Tick:
        return *MainForm->Tick;
    case Target::Info:
        return *MainForm->labelInfo;
    case Target::Close:
        return *MainForm->labelClose;
    case Target::Left:
        return *MainForm->labelLeft;
    case Target::FastLeft:
        return *MainForm->labelFastLeft;
    case Target::FastRight:
        return *MainForm->labelFastRight;
    case Target::Right:
        return *MainForm->labelRight;
    default:
        return *MainForm->Ruler;
    }
}

TPoint RandomRun::PointIn(Target target) {
    // A label sized to its text may reach past the window's edge.
    const TRect rect = Control(target).BoundsRect().Intersect({0, 0, kWindow.cx, kWindow.cy});
    // Draws points until one really lands on the target, since parts of its rectangle may lie
    // under another control or show the key colour. The limit turns a fully hidden control into a
    // reported failure instead of an endless loop.
    for (int tries = 0; tries < 1000; ++tries) {
        const TPoint client{Uniform(rect.left, rect.Right() - 1),
                            Uniform(rect.top, rect.Bottom() - 1)};
        if (TargetAt(client) == target) return client;
    }
    Fail("no point of the window reaches " + Control(target).Name);
}

// --- checking ------------------------------------------------------------------

void RandomRun::Check(const std::string& what) {
    // The budget is counted in checks, not in calls of OneEvent: a Press, for instance, costs two.
    ++totals_.events;
    checking_ = what;
    CheckRulerState();
    CheckOpacity();
}

void RandomRun::CheckRulerState() {
    const TControl& tick = *MainForm->Tick;
    if (tick.Left() != tick_)
        Fail("the tick is at " + std::to_string(tick.Left()) + ", expected " +
             std::to_string(tick_));
    if (tick.Left() < kTickLeftmost || tick.Left() > kTickRightmost)
        Fail("the tick left its range: " + std::to_string(tick.Left()));
    if (tick.BoundsRect() != TRect{tick.Left(), kTickTop, kTickSize, kTickSize})
        Fail("the tick changed its top or size");
    const std::string readout = std::to_string(distance_) + " px";
    if (MainForm->labelMeasured->Caption() != readout)
        Fail("the readout says \"" + MainForm->labelMeasured->Caption() + "\", expected \"" +
             readout + "\"");
    const TRect window = RulerWindow().rect;
    if (window != TRect{position_.x, position_.y, kWindow.cx, kWindow.cy})
        Fail("the window is at " + Str({window.left, window.top}) + " size " +
             std::to_string(window.width) + "x" + std::to_string(window.height) + ", expected " +
             Str(position_));
    // The form keeps its own idea of its place, which has to follow a system drag and must not run
    // ahead when a move fails.
    if (MainForm->Left() != position_.x || MainForm->Top() != position_.y)
        Fail("the form thinks it is at " + Str({MainForm->Left(), MainForm->Top()}));
}

void RandomRun::CheckOpacity() {
    const int opacity = MainForm->AlphaBlendValue();
    if (opacity < lastOpacity_)
        Fail("the opacity fell from " + std::to_string(lastOpacity_) + " to " +
             std::to_string(opacity));
    if (opacity > kWorkingOpacity) Fail("the opacity passed 216: " + std::to_string(opacity));
    // One step every 10 ms since the description was loaded, at virtual time 0.
    const auto steps =
        static_cast<int>(std::min<std::uint64_t>(desktop_->Now() / kFadeIntervalMs, 100));
    // At 35 ms three steps are due, which makes 24; from 270 ms on, 27 steps make 216 and the
    // value stays there. The cap of 100 steps keeps the number small enough for int and alters
    // nothing, as 800 is far above 216.
    const int expected = std::min(kWorkingOpacity, kFadeStep * steps);
    if (opacity != expected)
        Fail("the opacity is " + std::to_string(opacity) + " at " +
             std::to_string(desktop_->Now()) + " ms, expected " + std::to_string(expected));
    const headless::Window& window = RulerWindow();
    // The window has an opacity exactly when the layered service exists. Without it the form's
    // value must still follow the fade, but there is no window value to compare.
    if (window.opacity.has_value() != desktop_->layeredService)
        Fail("the window is layered without the service, or not with it");
    if (window.opacity && *window.opacity != opacity)
        Fail("the window shows opacity " + std::to_string(*window.opacity) + ", the form holds " +
             std::to_string(opacity));
    lastOpacity_ = opacity;
}

void RandomRun::CheckNoBoxLeft() {
    if (desktop_->OpenDialog() != nullptr || !desktop_->Dialogs().empty())
        Fail("a box is left after it closed");
    const headless::Window& window = RulerWindow();
    // While a box is up the ruler is disabled, so its input, its topmost place and its activation
    // all have to come back, after a failed box too.
    if (!window.enabled || !window.topmost) Fail("the ruler did not get its input or band back");
    if (desktop_->ActiveWindow() != window.id) Fail("the ruler is not the active window again");
}

void RandomRun::Fail(const std::string& why) {
    std::string message = "seed " + std::to_string(seed_) + ", event " +
                          std::to_string(totals_.events) + " (" + checking_ + "): " + why +
                          "\nlast events, oldest first:\n";
    for (const std::string& event : recent_)
        message += "  " + event + "\n";
    // The budget belongs to the replay as much as the seed, because OneEvent switches to single
    // keys near its end.
    message += "rerun alone: ULMEK_SEED=" + std::to_string(seed_) +
               " ULMEK_EVENTS=" + std::to_string(budget_) + " ulmek_random_tests";
    throw Broken{message};
}

void RandomRun::Note(std::string what) {
    // Keeps the latest twelve notes. They are written before the input, so the event that breaks
    // an invariant is already among them, numbered with the events counted until then.
    if (recent_.size() == kRecentEvents) recent_.pop_front();
    recent_.push_back(std::to_string(totals_.events) + ": " + std::move(what));
}

headless::Window& RandomRun::RulerWindow() {
    // Looked up afresh on each call, since the window can vanish between events.
    headless::Window* window = desktop_->MainWindow();
    if (window == nullptr) Fail("the ruler window is gone");
    return *window;
}

TPoint RandomRun::Screen(TPoint client) {
    // Uses the model's position, not the window's own; the two agree as long as the checks pass.
    // At the start, client point 60,20 is screen point 753,528.
    return {position_.x + client.x, position_.y + client.y};
}

} // namespace random_run
