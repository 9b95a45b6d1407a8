// What a user sees and does, case by case. Every wait is on an event or a
// change of the screen, with a deadline; none is a fixed sleep.
#include "e2e_ruler.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>

namespace e2e {
namespace {

constexpr unsigned long kOpaque216 = 216UL * 0x01010101UL;

// --- start ---------------------------------------------------------------

void StartPosition(Desktop* screen, const Options& options) {
    Expect(options.expectStart.has_value(), "--expect-start is needed");
    RulerRun run(*screen, options);
    const Point origin = PrimaryOrigin(*screen);
    const Point expected = Plus(origin, options.expectStart->x, options.expectStart->y);
    std::printf("  start to viewable: %lld ms\n",
                static_cast<long long>(run.startToViewable.count()));
    Expect(run.Pos() == expected, "started at " + Show(run.Pos()) + ", expected " + Show(expected) +
                                      " (primary monitor at " + Show(origin) + ")");
}

void Identity(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    Expect(s.Name(run.window) == "UlmekRuler", "name is \"" + s.Name(run.window) + "\"");
    char* legacy = nullptr;
    XFetchName(s.Dpy(), run.window, &legacy);
    Expect(legacy != nullptr && std::string(legacy) == "UlmekRuler", "WM_NAME is not UlmekRuler");
    XFree(legacy);
    if (options.expectClass) {
        XClassHint hint{};
        Expect(XGetClassHint(s.Dpy(), run.window, &hint) != 0, "no WM_CLASS");
        const std::string instance = hint.res_name, klass = hint.res_class;
        XFree(hint.res_name), XFree(hint.res_class);
        Expect(instance == options.expectClass->first && klass == options.expectClass->second,
               "WM_CLASS is " + instance + "," + klass);
    }
    const std::vector<long> frame = s.FrameExtents(run.window);
    Expect(std::all_of(frame.begin(), frame.end(), [](long v) { return v == 0; }),
           "the window manager drew a frame around the ruler");
    s.WaitUntil([&] { return s.HasState(run.window, "_NET_WM_STATE_ABOVE"); }, Ms(3000),
                "the above state");

    const std::vector<long> icon = s.Cardinals(run.window, "_NET_WM_ICON");
    std::vector<std::pair<long, long>> sizes;
    for (std::size_t at = 0; at + 2 <= icon.size();
         at += 2 + static_cast<std::size_t>(icon[at] * icon[at + 1]))
        sizes.emplace_back(icon[at], icon[at + 1]);
    Expect(std::count(sizes.begin(), sizes.end(), std::pair<long, long>{16, 16}) == 1 &&
               std::count(sizes.begin(), sizes.end(), std::pair<long, long>{32, 32}) == 1,
           "_NET_WM_ICON lacks the 16 and 32 pixel images");

    // One entry for the program in the window manager's list of clients,
    // the ruler itself, and nothing of ours asks to be left off it. The
    // list is the window manager's to publish, once it has taken the
    // window on: waited for, as it may come after the above state.
    int entries = 0;
    const auto countEntries = [&] {
        entries = 0;
        for (Window client : s.Windows(s.Root(), "_NET_CLIENT_LIST")) {
            const auto pid = s.Cardinals(client, "_NET_WM_PID");
            if (pid.empty() || pid[0] != run.program.Pid() ||
                s.HasState(client, "_NET_WM_STATE_SKIP_TASKBAR") || s.TransientFor(client) != 0)
                continue;
            ++entries;
            Expect(s.Name(client) == "UlmekRuler", "a taskbar entry is named " + s.Name(client));
        }
        return entries == 1;
    };
    try {
        s.WaitUntil(countEntries, Ms(3000), "");
    } catch (const Failure&) {
        throw Failure(std::to_string(entries) + " taskbar entries");
    }
}

// The fade in the opacity property, where no compositor runs: the property
// is there for whichever starts (the program then moves the opacity into
// the window's alpha). With a compositor running from the start the
// window's alpha carries it and the property is never set: window-alpha.
// Wine keeps a layered window's opacity in the property, compositor or not.
void Opacity(Desktop* screen, const Options& options) {
    Expect(!screen->CompositorRunning() || UnderWine(options),
           "this case runs without a compositor, but for the Windows build");
    // Every change of the property after the harness began to watch the
    // window is one notification, and its value then is recorded.
    screen->WatchFromBirth("_NET_WM_WINDOW_OPACITY");
    RulerRun run(*screen, options);
    ForgetBeforeBirth(run);
    const auto birth = screen->ValueAtBirth(run.window);
    Expect(birth.has_value(), "the harness did not see the ruler's window made");
    const auto step = [](unsigned long value) { return value / (8 * 0x01010101UL); };
    const unsigned long atBirth =
        birth->empty() ? 0 : static_cast<unsigned long>((*birth)[0]) & 0xFFFFFFFFUL;
    Expect(atBirth % (8 * 0x01010101UL) == 0 && atBirth <= kOpaque216,
           "the opacity was " + std::to_string(atBirth) + " when the window was made");
    // Unset at birth, the first change sets it to 0 before the first map;
    // then one change of +8 per step up to 216, which is step 27.
    const std::size_t expected = (birth->empty() ? 1 : 0) + (27 - step(atBirth));
    const Atom opacity = screen->AtomOf("_NET_WM_WINDOW_OPACITY");
    auto current = [&] {
        const auto v = screen->Cardinals(run.window, "_NET_WM_WINDOW_OPACITY");
        return v.empty() ? 0UL : static_cast<unsigned long>(v[0]) & 0xFFFFFFFFUL;
    };
    // Read at each notification: the value then, or a later one when the
    // harness is slower than the fade.
    std::vector<unsigned long> values;
    auto collect = [&] {
        auto& events = screen->Events();
        for (auto e = events.begin(); e != events.end();)
            if (e->type == PropertyNotify && e->xproperty.window == run.window &&
                e->xproperty.atom == opacity) {
                values.push_back(current());
                e = events.erase(e);
            } else {
                ++e;
            }
        return values.size() >= expected;
    };
    auto seen = [&] {
        std::string text;
        for (unsigned long v : values)
            text += " " + std::to_string(step(v) * 8);
        return std::to_string(values.size()) + " changes seen, after " +
               std::to_string(step(atBirth) * 8) + " at birth:" + text;
    };
    try {
        screen->WaitUntil(collect, Ms(5000), "");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) + std::to_string(expected) +
                      " changes of the opacity; " + seen());
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The i-th change (from 0) made the opacity this step, at least.
        const unsigned long made = birth->empty() ? 8 * i : step(atBirth) * 8 + 8 * (i + 1);
        Expect(values[i] % (8 * 0x01010101UL) == 0 && values[i] >= made * 0x01010101UL &&
                   values[i] <= kOpaque216,
               "change " + std::to_string(i + 1) + " is not a step of 8 on the way to 216; " +
                   seen());
    }
    Expect(current() == kOpaque216, "the opacity is " + std::to_string(step(current()) * 8) +
                                        " after " + std::to_string(expected) + " changes; " +
                                        seen());
    // And it stays. Ten of the fade's periods pass, then a key the ruler
    // must answer: a change the fade had made by then comes before it.
    const auto later = Clock::now() + Ms(100);
    while (Clock::now() < later)
        screen->Pump(later);
    // (A move: at 216 the compositor blends the tick into what lies beneath.)
    run.WaitActive();
    const Point before = run.Pos();
    screen->Chord({}, XK_Right);
    run.WaitPos(Plus(before, 1, 0), "Right after the fade");
    collect();
    Expect(values.size() == expected, "the opacity changed after reaching 216; " + seen());
    std::printf("  %s\n", seen().c_str());
}

// --- pixels ----------------------------------------------------------------

// The pixels that differ from the artwork over the backdrop, the first
// three told; the opaque parts blended at the working opacity where a
// compositor runs.
std::string Mismatches(RulerRun& run, int tickLeft) {
    const Picture shown = run.screen.Grab({run.Pos().x, run.Pos().y, kWidth, kHeight});
    const Picture& ruler = run.RulerArt();
    const Picture& tick = run.TickArt();
    const bool blended = run.screen.CompositorRunning();
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (InLabelText(x, y)) continue;
            std::uint32_t expected = ruler.At(x, y);
            const bool onTick = x >= tickLeft && x < tickLeft + tick.width && y >= kTickTop;
            if (onTick && tick.At(x - tickLeft, y - kTickTop) != kKey)
                expected = tick.At(x - tickLeft, y - kTickTop);
            if (expected == kKey)
                expected = kBackdrop; // see-through
            else if (blended)
                expected = Blended(expected, kBackdrop);
            if (Matches(shown.At(x, y), expected, blended)) continue;
            if (++wrong <= 3) {
                char text[96];
                std::snprintf(text, sizeof text, " (%d,%d) is %06X not %06X;", x, y, shown.At(x, y),
                              expected);
                first += text;
            }
        }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ:" + first;
}

void Pixels(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    BackdropUnder(run);
    std::string last;
    try {
        screen->WaitUntil([&] { return (last = Mismatches(run, kTickStart)).empty(); }, Ms(3000),
                          "");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) +
                      "the bar, tab, tick and band to match the artwork" +
                      (screen->CompositorRunning() ? " at 216 over the backdrop: " : ": ") + last);
    }
}

void ClickThrough(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    const Window backdrop = BackdropUnder(run);
    screen->WaitUntil([&] { return Mismatches(run, kTickStart).empty(); }, Ms(3000),
                      "the ruler drawn");
    // A press on the bar must not reach the window beneath: the next press
    // the backdrop sees is the band's, which comes after it. (The right
    // button: a left press on the bar would begin a drag.)
    const Point bar = run.At({400, 40}), band = run.At({300, 56});
    screen->Click(bar, 3);
    screen->Click(band);
    Point got = WaitBackdropPress(*screen, backdrop, "a click on the band");
    Expect(got == band,
           "the window beneath got a press at " + Show(got) + ", not the band's " + Show(band));
    // The tick's cut corner and the tab's rounded corner are see-through.
    for (Point client : {Point{kTickStart + 15, kTickTop + 1}, Point{0, 63}}) {
        const Point at = run.At(client);
        screen->Click(at);
        got = WaitBackdropPress(*screen, backdrop, "a click at " + Show(client));
        Expect(got == at, "press at " + Show(got) + " for the see-through pixel " + Show(client));
    }
    // The tick's solid body is not. The right button here too: after a left
    // click on the tick, the band's press that followed at once did not
    // reach the window beneath in 9 of 38 runs after the opacity case, and
    // in 0 of 12 after a right click; why is not known yet (docs/linux.md).
    const Point tickBody = run.At({kTickStart + 4, kTickTop + 8});
    screen->Click(tickBody, 3);
    screen->Click(band);
    got = WaitBackdropPress(*screen, backdrop, "a click on the tick then the band");
    Expect(got == band, "a press on the tick's body went through");

    // Moved by ten, the tick takes its shape along: its old place is band
    // again, its new body takes presses, its new cut corner lets them by.
    run.WaitActive();
    screen->Chord({XK_Shift_L, XK_Control_L}, XK_Right);
    const int moved = kTickStart + 10;
    run.WaitTick(moved, "Shift+Ctrl+Right");
    for (Point client : {Point{kTickStart + 4, kTickTop + 8}, Point{moved + 15, kTickTop + 1}}) {
        const Point at = run.At(client);
        screen->Click(at, 3);
        got = WaitBackdropPress(*screen, backdrop,
                                "a click at " + Show(client) + " with the tick at " +
                                    std::to_string(moved));
        Expect(got == at, "press at " + Show(got) + " for the see-through pixel " + Show(client) +
                              " with the tick at " + std::to_string(moved));
    }
    screen->Click(run.At({moved + 4, kTickTop + 8}), 3);
    screen->Click(band);
    got = WaitBackdropPress(*screen, backdrop, "a click on the moved tick then the band");
    Expect(got == band, "a press on the moved tick's body went through to " + Show(got));
}

// --- keys and labels -------------------------------------------------------

void Keys(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    // The readout is the tick's distance from the zero mark in pixels: 50
    // at the start, one more for each pixel the tick goes right.
    run.WaitTick(kTickStart, "start");
    run.ExpectReadout("50 px", "the start");

    s.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(67, "Ctrl+Right");
    run.ExpectReadout("51 px", "Ctrl+Right");
    s.Chord({XK_Control_L}, XK_Left);
    run.WaitTick(66, "Ctrl+Left");
    run.ExpectReadout("50 px", "Ctrl+Left");

    s.Chord({XK_Shift_L, XK_Control_L}, XK_Right);
    run.WaitTick(76, "Shift+Ctrl+Right");
    run.ExpectReadout("60 px", "Shift+Ctrl+Right");
    // Ten single steps back and forth read exactly as at start and as after
    // the one step of ten: the readout follows the tick, not the keys.
    for (int i = 0; i < 10; ++i)
        s.Chord({XK_Control_R}, XK_Left);
    run.WaitTick(66, "ten Ctrl+Left");
    run.ExpectReadout("50 px", "ten Ctrl+Left");
    for (int i = 0; i < 10; ++i)
        s.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(76, "ten Ctrl+Right");
    run.ExpectReadout("60 px", "ten Ctrl+Right");

    // Without Ctrl the arrows move the window, 10 with Shift; Alt is ignored
    // and Tab never reaches the program. The tick rides along.
    struct Move {
        std::vector<unsigned long> modifiers;
        unsigned long key;
        Point by;
        const char* name;
    };
    const Move moves[] = {
        {{}, XK_Right, {1, 0}, "Right"},
        {{XK_Shift_L}, XK_Right, {10, 0}, "Shift+Right"},
        {{}, XK_Down, {0, 1}, "Down"},
        {{XK_Shift_R}, XK_Up, {0, -10}, "Shift+Up"},
        {{}, XK_Left, {-1, 0}, "Left"},
        {{XK_Alt_L}, XK_Left, {-1, 0}, "Alt+Left"},
        {{}, XK_Tab, {0, 0}, "Tab"},
        {{XK_Shift_L}, XK_Tab, {0, 0}, "Shift+Tab"},
        {{XK_Shift_L}, XK_Left, {-10, 0}, "Shift+Left"},
        {{}, XK_Up, {0, -1}, "Up"},
    };
    WaitFadeBeforeMoves(run);
    Point expected = run.Pos();
    for (const Move& move : moves) {
        s.Chord(move.modifiers, move.key);
        expected = Plus(expected, move.by.x, move.by.y);
        if (move.by == Point{}) s.Chord({}, XK_Down), expected = Plus(expected, 0, 1);
        run.WaitPos(expected, move.name);
        // The window manager's answer to the move can reach the program a
        // few milliseconds after the window stands there (under Wine it
        // comes back as a place of the system's); a tick there and back,
        // which the ruler must answer, lets it in before the next key.
        s.Chord({XK_Control_L}, XK_Right);
        run.WaitTick(77, std::string("Ctrl+Right after ") + move.name);
        s.Chord({XK_Control_L}, XK_Left);
        run.WaitTick(76, std::string("Ctrl+Left after ") + move.name);
    }
    // The window's moves took the readout along unchanged.
    run.ExpectReadout("60 px", "the window's moves");
}

void ArrowLabels(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    BackdropUnder(run);
    run.WaitTick(kTickStart, "start");
    run.ExpectReadout("50 px", "the start");
    // Each label's left and top are fixed; its size follows its text.
    struct Press {
        Point label;
        unsigned button;
        int tick;
        const char* readout;
        const char* name;
    };
    const Press presses[] = {
        {{158, 7}, 1, 56, "40 px", "<<"},
        {{206, 7}, 1, 55, "39 px", "<"},
        {{306, 7}, 1, 56, "40 px", ">"},
        {{338, 7}, 1, 66, "50 px", ">>"},
        {{306, 7}, 3, 67, "51 px", "> with the right button"},
        {{206, 7}, 2, 66, "50 px", "< with the middle button"},
    };
    for (const Press& p : presses) {
        screen->Click(run.At(Plus(p.label, 5, 10)), p.button);
        run.WaitTick(p.tick, std::string("a press on ") + p.name);
        run.ExpectReadout(p.readout, std::string("a press on ") + p.name);
    }
}

// --- dragging ----------------------------------------------------------------

// Presses the left button on grip and creeps the pointer ten pixels at a
// time until the window follows. Whoever runs the move takes over from where
// the pointer is when the program asks for it, which the harness cannot
// see, and the window may still show an older place of the pointer than the
// last. So one more step follows: of the places the creep passed, exactly
// one puts the window, by the pointer's travel from it, where it then
// shows. That is where the move took over; the window keeps the pointer's
// offset from it for the rest of the drag. The pointer is left at the step.
// The places lie ten pixels apart so that a window off by a few pixels
// matches none of them: crept a pixel at a time, a move loop that kept the
// window a pixel behind the pointer matched the next place and passed.
struct DragHold {
    Point from;    // where the move took over
    Point pointer; // where the pointer is now
};

DragHold BeginDrag(RulerRun& run, Point grip) {
    Desktop& s = run.screen;
    const Point start = run.Pos();
    s.MoveTo(grip);
    s.Button(1, true);
    constexpr int kCreep = 10;
    std::vector<Point> path{grip};
    for (int step = 1; run.Pos() == start; ++step) {
        Expect(step <= 20, "the window does not follow the pointer");
        path.push_back(Plus(grip, step * kCreep, 0));
        s.MoveTo(path.back());
        try {
            s.WaitUntil([&] { return run.Pos() != start; }, Ms(250), "");
        } catch (const Failure&) {
        }
    }
    // Farther than the creep went, so that a window still showing an older
    // step of it matches no place of the creep. Level: under Wine with
    // openbox the move may take over a few pixels above or below the press
    // (docs/windows.md), so the height is taken as the window shows it.
    const Point probe = Plus(path.back(), 50, 0);
    s.MoveTo(probe);
    std::optional<Point> from;
    Point seen;
    try {
        s.WaitUntil(
            [&] {
                seen = run.Pos();
                for (Point candidate : path)
                    if (seen.x == start.x + probe.x - candidate.x)
                        from = Point{candidate.x, probe.y - (seen.y - start.y)};
                return from.has_value();
            },
            Ms(3000), "");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) + "the window to follow the pointer to " +
                      Show(probe) + " from one of the places it crept through, " + Show(grip) +
                      " on; it is at " + Show(seen) + ", from " + Show(start));
    }
    return {*from, probe};
}

void Drag(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    run.WaitTick(kTickStart, "start");
    run.ExpectReadout("50 px", "the start");
    WaitFadeBeforeMoves(run);
    const Point start = run.Pos();
    const Point grip = run.At({450, 40});
    const DragHold hold = BeginDrag(run, grip);
    Expect(hold.from.y == grip.y, "the move took over " + std::to_string(hold.from.y - grip.y) +
                                      " pixels below the press");
    const Point travel{120, -70};
    for (int step = 1; step <= 4; ++step)
        s.MoveTo(Plus(hold.pointer, travel.x * step / 4, travel.y * step / 4));
    s.Button(1, false);
    const Point end = Plus(hold.pointer, travel.x, travel.y);
    // Exactly where the pointer's travel from where the move took over puts it.
    const Point dropped = Plus(start, end.x - hold.from.x, end.y - hold.from.y);
    run.WaitPos(dropped, "the drag by " + Show(travel) + " from " + Show(hold.from));
    // The first key goes on from there, sent the moment the move has let go
    // of the keyboard: some window managers tell nothing of where the move
    // ended until later, and a program that waited for them would count
    // from before the drag.
    s.WaitUntilPolled([&] { return s.KeyboardFree(); }, Ms(3000), Ms(10),
                      "the move to let go of the keyboard");
    s.Chord({}, XK_Right);
    const Point keyed = Plus(dropped, 1, 0);
    run.WaitPos(keyed, "Right at once after the drag");
    // Through a compositor what lies beneath shows in every pixel: the
    // backdrop goes where the ruler went. The old one goes: marco's
    // compositor casts a shadow around an override-redirect window, and
    // the old backdrop's fell across the new one where the readout is.
    s.ClearBackdrops();
    BackdropUnder(run);
    run.WaitTick(kTickStart, "the drag");
    run.ExpectReadout("50 px", "the drag");
    // Released: the pointer moves on alone, and the keys go on as before.
    s.MoveTo(Plus(end, 150, 0));
    s.Chord({}, XK_Down);
    run.WaitPos(Plus(keyed, 0, 1), "Down after the drag");
    Expect(run.Pos() == Plus(keyed, 0, 1), "the window moved on alone after the drag");
}

// --- info box ----------------------------------------------------------------

// The arrow labels, clicked while the box is up. Where the box covers one
// (under openbox it covers << and >>), the window manager first moves the
// box below the ruler, as a user drags a box aside by its title. ">>" is
// clicked twice, so that the clicks would not cancel out had every one of
// them reached the ruler.
void ClickArrowLabelsBesideTheBox(RulerRun& run, Box& box) {
    Desktop& s = run.screen;
    const Point labels[] = {{158, 7}, {206, 7}, {306, 7}, {338, 7}, {338, 7}};
    const auto covered = [&] {
        return std::any_of(std::begin(labels), std::end(labels), [&](Point label) {
            return box.outer.Contains(run.At(Plus(label, 5, 10)));
        });
    };
    if (covered()) {
        s.MoveByWindowManager(box.window, {box.outer.x, run.Pos().y + kHeight + 20});
        s.WaitUntil(
            [&] {
                box = MeasureBox(s, box.window);
                return !covered();
            },
            Ms(3000), "the box to be moved off the arrow labels");
    }
    for (Point label : labels)
        s.Click(run.At(Plus(label, 5, 10)));
}

void InfoBox(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    Box box = OpenInfoBox(run);
    Expect(s.Name(box.window) == "Information", "title is " + s.Name(box.window));
    ExpectPlacedOnRuler(run, box);
    // The ruler leaves the above state for the box; a window manager that
    // knows no such state (i3) must still show the box above the ruler.
    if (s.WindowManagerSupports("_NET_WM_STATE_ABOVE"))
        s.WaitUntil([&] { return !s.HasState(run.window, "_NET_WM_STATE_ABOVE"); }, Ms(3000),
                    "the ruler out of the topmost band");
    else
        s.WaitUntil([&] { return s.StackedAbove(box.window, run.window); }, Ms(3000),
                    "the box above the ruler");

    // Modal: the ruler takes nothing while the box is up. "Exit", the logo,
    // the arrow labels and a drag reach it only after the box, if at all; the
    // box then closes by Esc, and every press before it has been handled.
    const Point start = run.Pos();
    s.Click(run.At({512, 8}));
    s.Click(run.At({20, 20}));
    ClickArrowLabelsBesideTheBox(run, box);
    const Point grip = run.At({520, 40});
    s.MoveTo(grip), s.Button(1, true), s.MoveTo(Plus(grip, 30, 30)), s.Button(1, false);
    // A window manager that gives the clicked ruler the focus (i3) does so
    // some time after the clicks, and the ruler hands it on to the box:
    // the box counts as keeping the focus once the manager has seen them.
    s.WindowManagerCaughtUp();
    s.WaitUntil([&] { return s.IsActive(box.window); }, Ms(3000), "the box to keep the focus");
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
    // A key the ruler must answer once the box is gone: every press before
    // it has been handled (or dropped) by the time its answer shows, so had
    // one of them reached the ruler after the box, it shows now too.
    s.Chord({XK_Control_L}, XK_Right);
    try {
        run.WaitTick(kTickStart + 1, "Ctrl+Right after the box");
    } catch (const Failure& failure) {
        const auto code = run.program.ExitCode();
        Expect(!code.has_value(), "\"Exit\" ended the program while the box was up");
        throw;
    }
    Expect(!run.program.ExitCode().has_value(), "\"Exit\" ended the program while the box was up");
    Expect(run.Pos() == start, "the ruler moved while the box was up");
    Expect(s.FindViewable("Information", run.program.Pid()) == 0, "a second box opened");
    s.Chord({XK_Control_L}, XK_Left);
    run.WaitTick(kTickStart, "Ctrl+Left after the box");

    // The other three ways to close it.
    struct Way {
        const char* name;
        void (*close)(Desktop&, const Box&, const Options&);
    };
    const Way ways[] = {
        {"Enter", [](Desktop& sc, const Box&, const Options&) { sc.Chord({}, XK_Return); }},
        // OK's middle, 25 pixels above the client's bottom at 100 %: the
        // button's bottom edge is 12 above it, and it is 26 high. A frame
        // the program draws itself (under Wine at a scale) adds its border
        // to the window, a few pixels, well inside the button.
        {"a click on OK",
         [](Desktop& sc, const Box& b, const Options& o) {
             const Point client = sc.RootPos(b.window), size = sc.SizeOf(b.window);
             sc.Click({client.x + size.x / 2, client.y + size.y - Scaled(o, 25)});
         }},
        {"the window manager's close",
         [](Desktop& sc, const Box& b, const Options&) { sc.CloseByWindowManager(b.window); }},
    };
    for (const Way& way : ways) {
        box = OpenInfoBox(run);
        // Where it stays: a window manager that tells the frame only once
        // the box shows has it placed again then, and OK moves with it.
        ExpectPlacedOnRuler(run, box);
        way.close(s, box, options);
        ExpectBackOnTop(run, box.window, way.name);
    }
}

// The keys the ruler answers, pressed after the click that opens the box,
// reach nothing: the box has the keyboard and the ruler stays disabled. The
// box closes by Esc, pressed after them, so they have all been handled by
// then; a tick they had moved is drawn by the time the screen is quiet.
void InfoBoxKeys(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    run.WaitTick(kTickStart, "start");
    WaitFadeBeforeMoves(run);
    const Point start = run.Pos();
    // Typed on right after the click, while the program may still be making
    // the box. The key must come after the click, as the user typed it: a window
    // manager that focuses a window on its click (openbox) holds the pointer
    // until it has, and a key pressed meanwhile reaches the ruler before the
    // click, while it is still the ruler's to take. So the window manager
    // lets the click through first.
    s.Click(run.At({70, 20}));
    s.WindowManagerCaughtUp();
    s.Chord({XK_Control_L}, XK_Right);
    // Pressed as soon as the box shows: before the window manager may have
    // given it the focus.
    Box box = WaitBox(run);
    s.Chord({XK_Control_L}, XK_Right);
    s.Chord({}, XK_Right);
    s.Chord({XK_Shift_L}, XK_Down);
    s.WaitUntil([&] { return s.IsActive(box.window); }, Ms(3000), "the box to keep the focus");
    s.Chord({XK_Control_L, XK_Shift_L}, XK_Left);
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
    s.WaitForQuiet(Ms(300), Ms(5000));
    Expect(run.TickLeft() == kTickStart,
           "the tick at " + std::to_string(run.TickLeft()) +
               " after keys pressed from the click that opened the box until it closed");
    Expect(run.Pos() == start,
           "the ruler moved to " + Show(run.Pos()) + " from " + Show(start) +
               " by keys pressed from the click that opened the box until it closed");
}

// The colour most pixels of a picture have.
std::uint32_t CommonestColour(const Picture& picture) {
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t pixel : picture.pixels)
        ++counts[pixel];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// A box's client area in a picture of the box: the rows and columns that
// are mostly its background. The title bar's and the frame's are not,
// though a line of the frame may be of the background's colour; a title
// bar the program draws itself (under Wine at a scale) is in the picture,
// and the client begins below it.
Rect ClientArea(const Picture& box, std::uint32_t background) {
    std::vector<int> inRow(box.height), inColumn(box.width);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            if (box.At(x, y) == background) ++inRow[y], ++inColumn[x];
    int left = box.width, top = box.height, right = -1, bottom = -1;
    for (int y = 0; y < box.height; ++y)
        if (inRow[y] * 2 > box.width) top = std::min(top, y), bottom = std::max(bottom, y);
    for (int y = 0; y < box.height / 2; ++y)
        if (inRow[y] * 2 <= box.width) top = y + 1;
    for (int x = 0; x < box.width; ++x)
        if (inColumn[x] * 2 > box.height) left = std::min(left, x), right = std::max(right, x);
    Expect(right >= left && bottom >= top, "no client area in the box's picture");
    return {left, top, right - left + 1, bottom - top + 1};
}

// What is drawn in a client area on its background: the runs of rows with
// anything else in them, top to bottom, and the first and last such
// columns.
struct Drawn {
    std::vector<std::pair<int, int>> rows;
    int firstColumn = 0, lastColumn = 0;
};

Drawn DrawnIn(const Picture& box, Rect client, std::uint32_t background) {
    const auto blank = [&](int x0, int y0, int dx, int dy, int n) {
        for (int i = 0; i < n; ++i)
            if (box.At(x0 + i * dx, y0 + i * dy) != background) return false;
        return true;
    };
    Drawn drawn;
    for (int y = client.y; y < client.y + client.height; ++y)
        if (!blank(client.x, y, 1, 0, client.width)) {
            if (drawn.rows.empty() || drawn.rows.back().second != y - 1)
                drawn.rows.push_back({y, y});
            drawn.rows.back().second = y;
        }
    drawn.firstColumn = client.x;
    while (drawn.firstColumn < client.x + client.width &&
           blank(drawn.firstColumn, client.y, 0, 1, client.height))
        ++drawn.firstColumn;
    drawn.lastColumn = client.x + client.width - 1;
    while (drawn.lastColumn >= client.x && blank(drawn.lastColumn, client.y, 0, 1, client.height))
        --drawn.lastColumn;
    return drawn;
}

// The Windows box (the X11 build's box is laid out by other rules):
// centred on the ruler by its outer frame, and what it shows whole inside
// it. Its client area has a blank margin of the layout's width at that
// scale on every side, and the icon and text are apart from the button by
// a blank band as wide. Text cut by the client's edge, or by a button laid
// over it, would leave no such margin or band.
void InfoBoxLayout(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    Box box = OpenInfoBox(run);
    ExpectPlacedOnRuler(run, box);
    s.WaitForQuiet(Ms(300), Ms(5000));
    const Picture shown = s.Grab(box.outer);
    const std::uint32_t background = CommonestColour(shown);
    const Rect client = ClientArea(shown, background);
    const Drawn drawn = DrawnIn(shown, client, background);
    const std::string where =
        "the box's client at (" + std::to_string(client.x) + ", " + std::to_string(client.y) +
        "), " + std::to_string(client.width) + "x" + std::to_string(client.height) + ", of its " +
        std::to_string(box.outer.width) + "x" + std::to_string(box.outer.height);
    Expect(drawn.rows.size() >= 2, "nothing apart from the button drawn in " + where);
    // A pixel less for a frame line of the background's colour.
    const int margin = Scaled(options, 12) - 1;
    const auto atLeast = [&](int blank, const std::string& side) {
        Expect(blank >= margin, std::to_string(blank) + " blank pixels " + side + " in " + where +
                                    ", expected " + std::to_string(margin) + " at least");
    };
    const auto& rows = drawn.rows;
    atLeast(rows.front().first - client.y, "above what is drawn");
    atLeast(client.y + client.height - 1 - rows.back().second, "below the button");
    atLeast(drawn.firstColumn - client.x, "left of the icon");
    atLeast(client.x + client.width - 1 - drawn.lastColumn, "right of the text");
    atLeast(rows.back().first - rows[rows.size() - 2].second - 1,
            "between the text and the button");
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
}

void InfoBoxAtTop(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    // Up against the primary monitor's top edge, centring gives the box a
    // negative top: it becomes 0, and the left stays centred.
    const Point origin = PrimaryOrigin(s);
    MoveByKeys(run, {run.Pos().x, origin.y});
    Box box = OpenInfoBox(run);
    ExpectPlacedOnRuler(run, box);
    Expect(box.outer.y == origin.y,
           "the box's top is not at the primary monitor's top, " + std::to_string(origin.y));
    s.Chord({}, XK_Return);
    ExpectBackOnTop(run, box.window, "Enter");
}

// With a monitor left of or above the primary one, the ruler can lie past
// the primary's edges with its logo still on a screen: the box then stops
// at the primary's left and top edges, not the desktop's.
void InfoBoxPastPrimaryEdges(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    const Point origin = PrimaryOrigin(s);
    const bool left = origin.x >= 300, above = origin.y >= 100;
    Expect(left || above, "this case needs a monitor left of or above the primary one");
    MoveByKeys(run, {left ? origin.x - 300 : origin.x + 10, above ? origin.y - 30 : origin.y + 10});
    Box box = OpenInfoBox(run);
    ExpectPlacedOnRuler(run, box);
    if (left)
        Expect(box.outer.x == origin.x,
               "the box's left is not the primary monitor's, " + std::to_string(origin.x));
    if (above)
        Expect(box.outer.y == origin.y,
               "the box's top is not the primary monitor's, " + std::to_string(origin.y));
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
}

void MinimiseRestore(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    // The place is read before the press: read after it, a quick answer
    // would already be in it and the case would wait for a second step.
    const Point before = Plus(run.Pos(), 10, 0);
    s.Chord({XK_Shift_L}, XK_Right);
    run.WaitPos(before, "Shift+Right");
    s.Minimise(run.window);
    s.WaitUntil([&] { return !s.Viewable(run.window); }, Ms(3000), "the ruler to be minimised");
    s.RestoreByTaskbar(run.window);
    s.WaitUntil([&] { return s.Viewable(run.window); }, Ms(3000), "the ruler to come back");
    Expect(run.Pos() == before,
           "restored at " + Show(run.Pos()) + ", not where it was, " + Show(before));
    s.WaitUntil([&] { return s.HasState(run.window, "_NET_WM_STATE_ABOVE"); }, Ms(3000),
                "the above state");
    run.WaitActive();
    s.Chord({}, XK_Down);
    run.WaitPos(Plus(before, 0, 1), "Down after the restore");
}

// --- ending --------------------------------------------------------------------

void ExitLabel(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    screen->Click(run.At({512, 8}));
    const int code = run.WaitExit(Ms(3000));
    Expect(code == 0, "exit code " + std::to_string(code));
}

// --- faces kept from the last start ------------------------------------------

using Faces = std::map<std::string, std::string>;

std::string StoredFacesPath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    Expect(cache != nullptr && cache[0] == '/', "the session sets XDG_CACHE_HOME");
    return std::string(cache) + "/ulmekruler/faces";
}

// Each line: a font's key, a tab, the pattern of its face.
Faces ReadStoredFaces(const std::string& path) {
    Faces faces;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (const auto tab = line.find('\t'); tab != std::string::npos)
            faces[line.substr(0, tab)] = line.substr(tab + 1);
    return faces;
}

// A start draws its text in the faces the start before matched, before
// fontconfig has loaded, and fontconfig's own match has the last word.
// Stored crosswise (the readout's face at the small labels' size, theirs at
// its), the faces are replaced once fontconfig has loaded: the readout
// reads as drawn in its matched face, and the store holds the matches again.
void StoredFaces(Desktop* screen, const Options& options) {
    const std::string path = StoredFacesPath();
    Faces matched;
    {
        RulerRun run(*screen, options);
        WaitStarted(run, options);
        screen->WaitUntil([&] { return (matched = ReadStoredFaces(path)).size() == 2; }, Ms(3000),
                          "the readout's and the labels' faces stored");
    }
    Expect(matched.begin()->second != matched.rbegin()->second, "two faces stored alike");
    {
        std::ofstream out(path, std::ios::trunc);
        out << matched.begin()->first << '\t' << matched.rbegin()->second << '\n'
            << matched.rbegin()->first << '\t' << matched.begin()->second << '\n';
    }
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    BackdropUnder(run);
    run.ExpectReadout("50 px", "a start with the faces stored crosswise");
    screen->WaitUntil([&] { return ReadStoredFaces(path) == matched; }, Ms(3000),
                      "the matched faces stored again");
}

void WindowManagerClose(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    screen->CloseByWindowManager(run.window);
    const int code = run.WaitExit(Ms(3000));
    Expect(code == 0, "exit code " + std::to_string(code));
}

void NoDisplay(Desktop*, const Options& options) {
    Program program(options.program, {"DISPLAY=:4095"});
    // No X connection to wait on here: the process's end is the one event.
    pollfd end{program.ExitFd(), POLLIN, 0};
    poll(&end, 1, 10000);
    const auto code = program.ExitCode();
    Expect(code.has_value(), "the program did not end without a display");
    Expect(*code == 1, "exit code " + std::to_string(*code));
    const std::string message = program.Stderr();
    Expect(message.find("display") != std::string::npos, "stderr says: \"" + message + "\"");
    std::printf("  stderr: %s", message.c_str());
}

// --- a picture for people ------------------------------------------------------

// A desktop to lay the ruler over: a soft gradient with a grid, so that the
// see-through band and the opacity show in the picture.
void PaintDesktop(Desktop& s) {
    const Point size = s.Size();
    Picture desk{size.x, size.y, {}};
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const bool grid = x % 40 == 0 || y % 40 == 0;
            const std::uint32_t r = 40 + 60 * y / size.y, g = 70 + 50 * x / size.x,
                                b = 110 + 60 * y / size.y;
            desk.pixels.push_back(grid ? 0xD0D8E0 : (r << 16 | g << 8 | b));
        }
    s.Wallpaper(desk);
}

void Screenshot(Desktop* screen, const Options& options) {
    Expect(!options.screenshot.empty(), "--screenshot is needed");
    PaintDesktop(*screen);
    RulerRun run(*screen, options);
    screen->WaitUntil([&] { return FadeEnded(run); }, Ms(5000), "the fade to end");
    screen->WaitForQuiet(Ms(300), Ms(5000));
    screen->WritePpm(options.screenshot);
    std::printf("  screenshot: %s\n", options.screenshot.c_str());
}

// --- the system has the last word --------------------------------------------

// A move the window manager makes (a pager, snapping, a key binding): the
// next arrow key goes on from there, and the info box opens on it there.
void WindowManagerMove(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    const Point moved = Plus(run.Pos(), -123, 77);
    s.MoveByWindowManager(run.window, moved);
    run.WaitPos(moved, "the window manager's move");
    s.Chord({}, XK_Right);
    run.WaitPos(Plus(moved, 1, 0), "Right after the window manager's move");
    s.Chord({XK_Shift_L}, XK_Up);
    run.WaitPos(Plus(moved, 1, -10), "Shift+Up after the window manager's move");
    Box box = OpenInfoBox(run);
    ExpectPlacedOnRuler(run, box);
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
}

// The window manager quits and another takes its place: the ruler lives on,
// is taken on with its above state, shape and opacity, and answers keys.
void WindowManagerReplaced(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    const Point start = run.Pos();
    const auto manager = [&] { return s.Cardinals(s.Root(), "_NET_SUPPORTING_WM_CHECK"); };
    const auto frame = [&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(s.Dpy(), run.window, &root, &parent, &children, &count);
        if (children != nullptr) XFree(children);
        return parent;
    };
    const std::vector<long> before = manager();
    const Window oldFrame = frame();
    Program replacement({"openbox", "--replace", "--sm-disable"});
    s.WaitUntil([&] { return !manager().empty() && manager() != before; }, Ms(10000),
                "the new window manager");
    // Taken on: in a frame of the new manager's, shown.
    const auto ended = [&] { return run.program.ExitCode().has_value(); };
    s.WaitUntil(
        [&] {
            const Window now = ended() ? 0 : frame();
            return ended() || (now != s.Root() && now != oldFrame && s.Viewable(run.window));
        },
        Ms(5000), "the new window manager to take the ruler on");
    if (ended())
        Expect(false, "the ruler ended with its window manager (" +
                          std::to_string(*run.program.ExitCode()) + "): " + run.program.Stderr());
    s.WaitUntil([&] { return s.HasState(run.window, "_NET_WM_STATE_ABOVE"); }, Ms(3000),
                "the above state under the new window manager");
    const auto opacity = s.Cardinals(run.window, "_NET_WM_WINDOW_OPACITY");
    Expect(!opacity.empty(), "the opacity property is gone");
    // The band is still see-through: a press there reaches the backdrop.
    const Window backdrop = BackdropUnder(run);
    s.Click(run.At({300, 56}));
    Expect(WaitBackdropPress(s, backdrop, "a click on the band") == run.At({300, 56}),
           "the press on the band went elsewhere");
    // A click on the tick gives the ruler the keys again, as it would a user.
    run.WakeWindowManagerWhenLate();
    s.Click(run.At({70, 52}));
    try {
        run.WaitAnswered([&] { return s.IsActive(run.window); });
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) + "the ruler to be active after a click on " +
                      "its tick under the new window manager; " + s.DescribeFocus());
    }
    Expect(run.Pos() == start, "the ruler moved to " + Show(run.Pos()) + " from " + Show(start));
    s.Chord({}, XK_Right);
    run.WaitPos(Plus(start, 1, 0), "Right under the new window manager");
    s.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(kTickStart + 1, "Ctrl+Right under the new window manager");
}

// A close of the ruler while the info box is up goes through the ruler's
// close as any other: the program ends with 0.
void CloseDuringInfoBox(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    run.WaitActive();
    OpenInfoBox(run);
    screen->CloseByWindowManager(run.window);
    const int code = run.WaitExit(Ms(3000));
    Expect(code == 0, "exit code " + std::to_string(code) + ": " + run.program.Stderr());
}

// With NumLock on, the keypad's 4 and 8 are digits, which move nothing;
// with it off they are arrows.
void Keypad(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    const Point start = run.Pos();
    s.Chord({}, XK_Num_Lock);
    s.Chord({}, XK_KP_4);
    s.Chord({}, XK_KP_8);
    // A key the ruler must answer: had the digits moved it, this would not
    // be its place.
    s.Chord({}, XK_Right);
    run.WaitPos(Plus(start, 1, 0), "KP_4, KP_8 with NumLock on, then Right");
    s.Chord({}, XK_Num_Lock);
    s.Chord({}, XK_KP_4);
    run.WaitPos(start, "KP_4 with NumLock off");
    s.Chord({}, XK_KP_8);
    run.WaitPos(Plus(start, 0, -1), "KP_8 with NumLock off");
}

// A drag whose path doubles back before the release: the window ends where
// the pointer's travel puts it, and the next key goes on from there.
void DragBack(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    WaitFadeBeforeMoves(run);
    const Point start = run.Pos();
    // From where the move took over, the window keeps the pointer's offset.
    const DragHold hold = BeginDrag(run, run.At({450, 40}));
    const Point pointer = hold.pointer;
    const Point offset{start.x - hold.from.x, start.y - hold.from.y};
    // Out and most of the way back, through places the window passes twice.
    // Level: under Wine with openbox a drag's vertical travel comes out a
    // few pixels off (docs/windows.md), the horizontal one exact.
    const Point path[] = {{20, 0}, {60, 0}, {100, 0}, {60, 0}, {20, 0}, {10, 0}};
    Point end;
    for (Point step : path) {
        const Point to = Plus(pointer, step.x, step.y);
        s.MoveTo(to);
        end = Plus(to, offset.x, offset.y);
        run.WaitPos(end, "the pointer's step by " + Show(step));
    }
    s.Button(1, false);
    run.WaitPos(end, "the drag that doubled back");
    s.WaitUntilPolled([&] { return s.KeyboardFree(); }, Ms(3000), Ms(10),
                      "the move to let go of the keyboard");
    s.Chord({}, XK_Right);
    run.WaitPos(Plus(end, 1, 0), "Right after the drag that doubled back");
}

// --- tooltips ---------------------------------------------------------------

// The tooltip as the harness sees it: an override-redirect window of the
// program's mapped and unmapped on the root, told apart from the harness's
// own backdrops by not being one of them. The times are when the harness
// read the notification: never earlier than the change itself.
struct TipEvent {
    bool shown = false;
    Window window = 0;
    Clock::time_point at;
};

class TipWatch {
  public:
    TipWatch(RulerRun& run) : run_(run) { Take(); }

    // Takes every tooltip notification read so far into the log.
    void Take() {
        auto& events = run_.screen.Events();
        for (auto e = events.begin(); e != events.end();) {
            const bool map = e->type == MapNotify && e->xmap.event == run_.screen.Root() &&
                             e->xmap.override_redirect;
            const bool unmap = e->type == UnmapNotify && e->xunmap.event == run_.screen.Root();
            const bool known =
                unmap && std::find(tips_.begin(), tips_.end(), e->xunmap.window) != tips_.end();
            if (map && !IsBackdrop(e->xmap.window)) {
                tips_.push_back(e->xmap.window);
                log_.push_back({true, e->xmap.window, Clock::now()});
                e = events.erase(e);
            } else if (known) {
                log_.push_back({false, e->xunmap.window, Clock::now()});
                e = events.erase(e);
            } else if (unmap) {
                // Of a window unknown here: the tip of the program the case
                // before ran, whose id the server may give the new one's.
                e = events.erase(e);
            } else {
                ++e;
            }
        }
    }
    std::size_t Count() {
        Take();
        return log_.size();
    }
    // The next notification after the first `after` ones, shown or hidden.
    TipEvent Wait(std::size_t after, bool shown, Ms timeout, const std::string& what) {
        run_.screen.WaitUntil([&] { return Count() > after; }, timeout, "the tooltip " + what);
        Expect(log_[after].shown == shown, std::string("the tooltip was ") +
                                               (shown ? "hidden" : "shown") + " instead: " + what);
        return log_[after];
    }
    // Where its outer corner is, on the root.
    Point Place(Window w) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(run_.screen.Dpy(), w, &attributes);
        return {attributes.x, attributes.y};
    }

  private:
    bool IsBackdrop(Window w) {
        XWindowAttributes attributes{};
        // The backdrops are the harness's: no WM_NAME, no pid, and a colour
        // of their own; a tooltip has its window type.
        return !XGetWindowAttributes(run_.screen.Dpy(), w, &attributes) ||
               run_.screen.Cardinals(w, "_NET_WM_WINDOW_TYPE").empty();
    }
    RulerRun& run_;
    std::vector<Window> tips_;
    std::vector<TipEvent> log_;
};

long Since(Clock::time_point from, Clock::time_point to) {
    return static_cast<long>(std::chrono::duration_cast<Ms>(to - from).count());
}

// Shown once the pointer has rested 500 ms on a control with a hint, just
// below the pointer; hidden 2500 ms later, on leaving, on a key or a button;
// none while the info box is up. The lower bounds are exact: the program
// hears of a move only after the harness sent it, so a tip the harness sees
// earlier than 500 ms after the move was sent was shown early. A move is
// dated before it is sent: the program can take it from the server before
// the harness's own sync returns (on a loaded machine the harness then read
// its clock 3 ms after the program had started its wait). The upper bounds
// leave 2.5 s for a busy machine.
void Tooltips(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    TipWatch tips(run);
    const Point bar = run.At({400, 40});
    const Point logo = run.At({40, 20});
    constexpr long kSlack = 2500;
    // From off the ruler onto the logo: the time the harness sent the move.
    // Leaving the window is an event of its own, where two moves inside it
    // may come to the program as one.
    const Point away = run.At({400, -30});
    auto restOnLogo = [&](Point at) {
        s.MoveTo(away);
        const auto sent = Clock::now();
        s.MoveTo(at);
        s.Sync();
        return sent;
    };

    // Rests: shown after 500 ms below the pointer, hidden 2500 ms later.
    std::size_t n = tips.Count();
    Clock::time_point rested = restOnLogo(logo);
    TipEvent shown = tips.Wait(n, true, Ms(500 + kSlack), "to show on the logo");
    Expect(Since(rested, shown.at) >= 500,
           "shown " + std::to_string(Since(rested, shown.at)) + " ms after the rest");
    const Point place = tips.Place(shown.window);
    Expect(place == Plus(logo, 0, 20),
           "the tooltip at " + Show(place) + " for the pointer at " + Show(logo));
    TipEvent hidden = tips.Wait(n + 1, false, Ms(2500 + kSlack), "to hide on its own");
    Expect(Since(rested, hidden.at) >= 3000, "hidden " + std::to_string(Since(rested, hidden.at)) +
                                                 " ms after the rest, not 500 + 2500");

    // Moving restarts the wait: five moves 100 ms apart over the logo, then
    // rest. Shown no sooner than 500 ms after the last.
    n = tips.Count();
    Clock::time_point last = restOnLogo(logo);
    for (int i = 1; i <= 5; ++i) {
        const auto next = last + Ms(100);
        while (Clock::now() < next)
            s.Pump(next);
        Expect(tips.Count() == n, "a tooltip showed while the pointer kept moving, " +
                                      std::to_string(Since(last, Clock::now())) +
                                      " ms after a move");
        last = Clock::now();
        s.MoveTo(Plus(logo, i, 0));
        s.Sync();
    }
    shown = tips.Wait(n, true, Ms(500 + kSlack), "to show after the moves");
    Expect(Since(last, shown.at) >= 500,
           "shown " + std::to_string(Since(last, shown.at)) + " ms after the last move, not 500");
    Expect(tips.Place(shown.window) == Plus(logo, 5, 20),
           "the tooltip is not below where the pointer rests");

    // Leaving, a key, a button each hide it at once, long before its 2500 ms
    // are up. A press and a release each hide it on their own: the other half
    // is sent apart, before the rest (the key or the button held while the
    // tip comes up) or once the tip is gone, so that a release the program
    // never hears of shows, which the press sent with it would hide.
    struct Hide {
        const char* name;
        std::function<void()> before;
        std::function<void()> input;
        std::function<void()> after;
    };
    const auto nothing = [] {};
    const auto shift = [&](bool press) { return [&s, press] { s.Key(XK_Shift_L, press); }; };
    const auto right = [&](bool press) { return [&s, press] { s.Button(3, press); }; };
    const Hide hides[] = {
        {"leaving the logo", nothing, [&] { s.MoveTo(bar); }, nothing},
        {"a key's press", nothing, shift(true), shift(false)},
        {"a key's release", shift(true), shift(false), nothing},
        {"a press of the right button", nothing, right(true), right(false)},
        // Pressed on the logo, so that the ruler has the pointer (X's
        // implicit grab) while it leaves and comes back for the rest.
        {"a release of the right button", [&] { s.MoveTo(logo), s.Button(3, true); }, right(false),
         nothing},
    };
    for (const Hide& hide : hides) {
        n = tips.Count();
        if (n % 2 == 1) {
            s.MoveTo(bar);
            tips.Wait(n++, false, Ms(kSlack), std::string("to hide before ") + hide.name);
        }
        hide.before();
        restOnLogo(logo);
        tips.Wait(n, true, Ms(500 + kSlack), std::string("to show before ") + hide.name);
        const auto sent = Clock::now();
        hide.input();
        const TipEvent gone =
            tips.Wait(n + 1, false, Ms(kSlack), std::string("to hide on ") + hide.name);
        Expect(Since(sent, gone.at) < 1500, std::string("not hidden at once by ") + hide.name +
                                                " but " + std::to_string(Since(sent, gone.at)) +
                                                " ms later");
        hide.after();
    }

    // None while the info box is up, resting on the logo beside the box.
    Box box = OpenInfoBox(run);
    n = tips.Count();
    Point free = logo;
    for (int x = 10; x < 130 && box.outer.Contains(free); x += 10)
        free = run.At({x, 20});
    Expect(!box.outer.Contains(free), "the box covers the logo");
    s.MoveTo(bar);
    s.MoveTo(free);
    const auto quiet = Clock::now() + Ms(500 + 1000);
    while (Clock::now() < quiet)
        s.Pump(quiet);
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
    // The same rest, now that the box is gone, shows it: had one shown
    // while the box was up, it would have come first.
    const auto moved = restOnLogo(Plus(free, 1, 0));
    shown = tips.Wait(n, true, Ms(500 + kSlack), "to show after the box");
    Expect(Since(moved, shown.at) >= 500, "a tooltip showed while the info box was up");
}

// --- idling --------------------------------------------------------------------

// Context switches of the process's main thread, where the loop runs: a
// thread that sleeps in poll() gains none, however busy the machine is;
// every wake-up, by a timer or anything else, adds one when it sleeps again.
long ContextSwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/status");
    long total = 0;
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// After the fade the program waits for the next event and does nothing
// else: no timer runs, nothing polls. Three idle seconds, with the pointer
// away and nobody touching the ruler, cost it no wake-up at all.
void Idle(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    s.WaitUntil([&] { return FadeEnded(run); }, Ms(5000), "the fade to end");
    // A key it answers: by then the fade's last tick, which stops its timer,
    // is 10 ms past; and the window manager is done with the new window.
    s.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(kTickStart + 1, "Ctrl+Right after the fade");
    s.WaitForQuiet(Ms(300), Ms(5000));
    s.Events().clear();
    const long before = ContextSwitches(run.program.Pid());
    const auto end = Clock::now() + Ms(3000);
    while (Clock::now() < end)
        s.Pump(end);
    const long woke = ContextSwitches(run.program.Pid()) - before;
    std::size_t aboutRuler = 0;
    for (const XEvent& e : s.Events())
        aboutRuler += e.xany.window == run.window;
    std::printf("  wake-ups in 3 s of idling: %ld\n", woke);
    Expect(woke == 0, std::to_string(woke) + " wake-ups in 3 s of idling (" +
                          std::to_string(aboutRuler) +
                          " events about the ruler's window seen meanwhile)");
    Expect(!run.program.ExitCode().has_value(), "the program ended while idling");
}

} // namespace

bool InLabelText(int x, int y) {
    return (x >= 150 && x < 380 && y >= 4 && y < 34) || (x >= 500 && y >= 1 && y < 20);
}

const CaseTable& DesktopCases() {
    static const CaseTable cases = {
        {"screenshot", {Screenshot}},
        {"start-position", {StartPosition}},
        {"identity", {Identity}},
        {"opacity", {Opacity}},
        {"pixels", {Pixels}},
        {"click-through", {ClickThrough}},
        {"keys", {Keys}},
        {"arrow-labels", {ArrowLabels}},
        {"drag", {Drag}},
        {"info-box", {InfoBox}},
        {"info-box-at-top", {InfoBoxAtTop}},
        {"info-box-keys", {InfoBoxKeys}},
        {"info-box-layout", {InfoBoxLayout}},
        {"info-box-past-primary-edges", {InfoBoxPastPrimaryEdges}},
        {"exit-label", {ExitLabel}},
        {"wm-close", {WindowManagerClose}},
        {"stored-faces", {StoredFaces}},
        {"wm-move", {WindowManagerMove}},
        {"wm-replaced", {WindowManagerReplaced}},
        {"close-during-info-box", {CloseDuringInfoBox}},
        {"keypad", {Keypad}},
        {"drag-back", {DragBack}},
        {"tooltips", {Tooltips}},
        {"idle", {Idle}},
        {"minimise-restore", {MinimiseRestore}},
        {"no-display", {NoDisplay, true}},
    };
    return cases;
}

} // namespace e2e
