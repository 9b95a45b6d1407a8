// What a user sees and does, case by case. Every wait is on an event or a
// change of the screen, with a deadline; none is a fixed sleep.
#include "e2e_ruler.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <poll.h>

namespace e2e {
namespace {

constexpr unsigned long kOpaque216 = 216UL * 0x01010101UL;

Point Plus(Point a, int dx, int dy) { return {a.x + dx, a.y + dy}; }

Point PrimaryOrigin(Desktop& screen) {
    // The harness set the monitors, or the server has one: read them back.
    Point origin;
    Window root = screen.Root();
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(screen.Dpy(), root, True, &count);
    for (int i = 0; i < count; ++i)
        if (monitors[i].primary || i == 0) origin = {monitors[i].x, monitors[i].y};
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return origin;
}

// --- start ---------------------------------------------------------------

void StartPosition(Desktop* screen, const Options& options) {
    Expect(options.expectStart.has_value(), "--expect-start is needed");
    RulerRun run(*screen, options);
    const Point origin = PrimaryOrigin(*screen);
    const Point expected = Plus(origin, options.expectStart->x, options.expectStart->y);
    std::printf("  start to viewable: %lld ms\n", static_cast<long long>(run.startToViewable.count()));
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
    for (std::size_t at = 0; at + 2 <= icon.size(); at += 2 + static_cast<std::size_t>(icon[at] * icon[at + 1]))
        sizes.emplace_back(icon[at], icon[at + 1]);
    Expect(std::count(sizes.begin(), sizes.end(), std::pair<long, long>{16, 16}) == 1 &&
               std::count(sizes.begin(), sizes.end(), std::pair<long, long>{32, 32}) == 1,
           "_NET_WM_ICON lacks the 16 and 32 pixel images");

    // One entry for the program in the window manager's list of clients,
    // the ruler itself, and nothing of ours asks to be left off it.
    int entries = 0;
    for (Window client : s.Windows(s.Root(), "_NET_CLIENT_LIST")) {
        const auto pid = s.Cardinals(client, "_NET_WM_PID");
        if (pid.empty() || pid[0] != run.program.Pid() || s.HasState(client, "_NET_WM_STATE_SKIP_TASKBAR") ||
            s.TransientFor(client) != 0)
            continue;
        ++entries;
        Expect(s.Name(client) == "UlmekRuler", "a taskbar entry is named " + s.Name(client));
    }
    Expect(entries == 1, std::to_string(entries) + " taskbar entries");
}

void Opacity(Desktop* screen, const Options& options) {
    Expect(screen->CompositorRunning(), "this case runs with a compositor");
    RulerRun run(*screen, options);
    // Values from the creation on, logged by the screen's watch on new windows.
    std::vector<unsigned long> values;
    auto current = [&] {
        const auto v = screen->Cardinals(run.window, "_NET_WM_WINDOW_OPACITY");
        return v.empty() ? std::optional<unsigned long>{} : std::optional<unsigned long>(v[0] & 0xFFFFFFFFUL);
    };
    const Atom opacity = screen->AtomOf("_NET_WM_WINDOW_OPACITY");
    auto collect = [&] {
        auto& events = screen->Events();
        for (auto e = events.begin(); e != events.end();)
            if (e->type == PropertyNotify && e->xproperty.window == run.window && e->xproperty.atom == opacity) {
                if (auto v = current(); v && (values.empty() || values.back() != *v)) values.push_back(*v);
                e = events.erase(e);
            } else {
                ++e;
            }
        return !values.empty() && values.back() == kOpaque216;
    };
    if (auto v = current()) values.push_back(*v);
    screen->WaitUntil(collect, Ms(5000), "the opacity to reach 216");
    Expect(values.size() >= 2 && values.front() < kOpaque216, "no rise of the opacity was seen");
    for (std::size_t i = 0; i < values.size(); ++i) {
        Expect(values[i] % 0x01010101UL == 0, "opacity not a whole step: " + std::to_string(values[i]));
        Expect(i == 0 || values[i] > values[i - 1], "the opacity fell");
    }
    // It stays: no change in the next half second, which is many fade steps.
    const auto quiet = Clock::now() + Ms(500);
    while (Clock::now() < quiet) screen->Pump(quiet);
    collect();
    Expect(values.back() == kOpaque216 && current() == kOpaque216, "the opacity moved after reaching 216");
    std::printf("  opacity values seen: %zu, last 0x%lx\n", values.size(), values.back());
}

// --- pixels ----------------------------------------------------------------

// Label text may be drawn in a substitute face: those boxes are left out.
bool InLabelText(int x, int y) {
    return (x >= 150 && x < 380 && y >= 4 && y < 34) || (x >= 500 && y >= 1 && y < 20);
}

std::string Mismatches(RulerRun& run, int tickLeft) {
    const Picture shown = run.screen.Grab({run.Pos().x, run.Pos().y, kWidth, kHeight});
    const Picture& ruler = run.RulerArt();
    const Picture& tick = run.TickArt();
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (InLabelText(x, y)) continue;
            std::uint32_t expected = ruler.At(x, y);
            const bool onTick = x >= tickLeft && x < tickLeft + tick.width && y >= kTickTop;
            if (onTick && tick.At(x - tickLeft, y - kTickTop) != kKey) expected = tick.At(x - tickLeft, y - kTickTop);
            if (expected == kKey) expected = kBackdrop; // see-through
            if (shown.At(x, y) == expected) continue;
            if (++wrong <= 3) {
                char text[96];
                std::snprintf(text, sizeof text, " (%d,%d) is %06X not %06X;", x, y, shown.At(x, y), expected);
                first += text;
            }
        }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ:" + first;
}

void Pixels(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    BackdropUnder(run);
    std::string last;
    screen->WaitUntil([&] { return (last = Mismatches(run, kTickStart)).empty(); }, Ms(3000),
                      "the bar, tab, tick and band to match the artwork: " + last);
}

void ClickThrough(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    const Window backdrop = BackdropUnder(run);
    screen->WaitUntil([&] { return Mismatches(run, kTickStart).empty(); }, Ms(3000), "the ruler drawn");
    // A press on the bar must not reach the window beneath: the next press
    // the backdrop sees is the band's, which comes after it. (The right
    // button: a left press on the bar would begin a drag.)
    const Point bar = run.At({400, 40}), band = run.At({300, 56});
    screen->Click(bar, 3);
    screen->Click(band);
    Point got = WaitBackdropPress(*screen, backdrop, "a click on the band");
    Expect(got == band, "the window beneath got a press at " + Show(got) + ", not the band's " + Show(band));
    // The tick's cut corner and the tab's rounded corner are see-through.
    for (Point client : {Point{kTickStart + 15, kTickTop + 1}, Point{0, 63}}) {
        const Point at = run.At(client);
        screen->Click(at);
        got = WaitBackdropPress(*screen, backdrop, "a click at " + Show(client));
        Expect(got == at, "press at " + Show(got) + " for the see-through pixel " + Show(client));
    }
    // The tick's solid body is not.
    const Point tickBody = run.At({kTickStart + 4, kTickTop + 8});
    screen->Click(tickBody);
    screen->Click(band);
    got = WaitBackdropPress(*screen, backdrop, "a click on the tick then the band");
    Expect(got == band, "a press on the tick's body went through");
}

// --- keys and labels -------------------------------------------------------

void Keys(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    run.WaitActive();
    run.WaitTick(kTickStart, "start");
    const Picture at50 = run.Readout();

    s.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(67, "Ctrl+Right");
    s.WaitUntil([&] { return run.Readout() != at50; }, Ms(3000), "the readout to change after Ctrl+Right");
    s.Chord({XK_Control_L}, XK_Left);
    run.WaitTick(66, "Ctrl+Left");
    s.WaitUntil([&] { return run.Readout() == at50; }, Ms(3000), "the readout to read as at start again");

    s.Chord({XK_Shift_L, XK_Control_L}, XK_Right);
    run.WaitTick(76, "Shift+Ctrl+Right");
    Picture at60;
    s.WaitUntil([&] { return (at60 = run.Readout()) != at50; }, Ms(3000), "the readout after Shift+Ctrl+Right");
    // Ten single steps back and forth read exactly as at start and as after
    // the one step of ten: the readout follows the tick, not the keys.
    for (int i = 0; i < 10; ++i) s.Chord({XK_Control_R}, XK_Left);
    run.WaitTick(66, "ten Ctrl+Left");
    s.WaitUntil([&] { return run.Readout() == at50; }, Ms(3000), "the readout at 50 after ten Ctrl+Left");
    for (int i = 0; i < 10; ++i) s.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(76, "ten Ctrl+Right");
    s.WaitUntil([&] { return run.Readout() == at60; }, Ms(3000), "the readout at 60 after ten Ctrl+Right");

    // Without Ctrl the arrows move the window, 10 with Shift; Alt is ignored
    // and Tab never reaches the program. The tick rides along.
    struct Move {
        std::vector<unsigned long> modifiers;
        unsigned long key;
        Point by;
        const char* name;
    };
    const Move moves[] = {
        {{}, XK_Right, {1, 0}, "Right"},          {{XK_Shift_L}, XK_Right, {10, 0}, "Shift+Right"},
        {{}, XK_Down, {0, 1}, "Down"},            {{XK_Shift_R}, XK_Up, {0, -10}, "Shift+Up"},
        {{}, XK_Left, {-1, 0}, "Left"},           {{XK_Alt_L}, XK_Left, {-1, 0}, "Alt+Left"},
        {{}, XK_Tab, {0, 0}, "Tab"},              {{XK_Shift_L}, XK_Tab, {0, 0}, "Shift+Tab"},
        {{XK_Shift_L}, XK_Left, {-10, 0}, "Shift+Left"}, {{}, XK_Up, {0, -1}, "Up"},
    };
    Point expected = run.Pos();
    for (const Move& move : moves) {
        s.Chord(move.modifiers, move.key);
        expected = Plus(expected, move.by.x, move.by.y);
        if (move.by == Point{}) s.Chord({}, XK_Down), expected = Plus(expected, 0, 1);
        run.WaitPos(expected, move.name);
    }
    run.WaitTick(76, "moving the window");
}

void ArrowLabels(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    BackdropUnder(run);
    run.WaitTick(kTickStart, "start");
    // Each label's left and top are fixed; its size follows its text.
    struct Press {
        Point label;
        unsigned button;
        int tick;
        const char* name;
    };
    const Press presses[] = {
        {{158, 7}, 1, 56, "<<"}, {{206, 7}, 1, 55, "<"},  {{306, 7}, 1, 56, ">"},
        {{338, 7}, 1, 66, ">>"}, {{306, 7}, 3, 67, "> with the right button"},
        {{206, 7}, 2, 66, "< with the middle button"},
    };
    for (const Press& p : presses) {
        screen->Click(run.At(Plus(p.label, 5, 10)), p.button);
        run.WaitTick(p.tick, std::string("a press on ") + p.name);
    }
}

// --- dragging ----------------------------------------------------------------

void Drag(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    run.WaitTick(kTickStart, "start");
    const Picture readout = run.Readout();
    const Point start = run.Pos();
    const Point grip = run.At({450, 40});
    s.MoveTo(grip);
    s.Button(1, true);
    // Whoever runs the move takes over from where the pointer is when the
    // program asks for it, which the harness cannot see: creep a pixel at a
    // time until the window follows, then the window must keep the pointer's
    // place within it for the rest of the drag.
    Point pointer = grip;
    std::vector<Point> path{grip};
    for (int step = 1; run.Pos() == start; ++step) {
        Expect(step <= 20, "the window does not follow the pointer");
        pointer = Plus(grip, step, 0);
        path.push_back(pointer);
        s.MoveTo(pointer);
        try {
            s.WaitUntil([&] { return run.Pos() != start; }, Ms(250), "the move to begin");
        } catch (const Failure&) {
        }
    }
    const Point travel{120, -70};
    for (int step = 1; step <= 4; ++step) s.MoveTo(Plus(pointer, travel.x * step / 4, travel.y * step / 4));
    s.Button(1, false);
    const Point end = Plus(pointer, travel.x, travel.y);
    // The window ends where the pointer's travel from one of the places the
    // move may have begun at puts it.
    bool matched = false;
    s.WaitUntil([&] {
        const Point p = run.Pos();
        for (Point from : path) matched |= p == Plus(start, end.x - from.x, end.y - from.y);
        return matched;
    }, Ms(3000), "the window to end the drag by the pointer's travel (at " + Show(run.Pos()) + ")");
    run.WaitTick(kTickStart, "the drag");
    Expect(run.Readout() == readout, "the readout changed in the drag");
    // Released: the pointer moves on alone, and the keys go on from here
    // once the move has let go of the keyboard.
    const Point dropped = run.Pos();
    s.MoveTo(Plus(end, 150, 0));
    s.WaitUntilPolled([&] { return s.KeyboardFree(); }, Ms(3000), Ms(10), "the move to let go of the keyboard");
    s.Chord({}, XK_Right);
    run.WaitPos(Plus(dropped, 1, 0), "Right after the drag");
}

// --- info box ----------------------------------------------------------------

struct Box {
    Window window = 0;
    Rect outer;
};

Box WaitBox(RulerRun& run) {
    Box box;
    run.screen.WaitUntil([&] { return (box.window = run.screen.FindViewable("Information", run.program.Pid())) != 0; },
                         Ms(5000), "the info box");
    // Its place on the screen is its frame's, title bar included.
    run.screen.WaitUntil([&] { return run.screen.Cardinals(box.window, "_NET_FRAME_EXTENTS").size() == 4 ||
                                      !run.screen.WindowManagerRunning(); },
                         Ms(3000), "the info box's frame");
    const auto frame = run.screen.FrameExtents(box.window);
    const Point client = run.screen.RootPos(box.window), size = run.screen.SizeOf(box.window);
    box.outer = {client.x - static_cast<int>(frame[0]), client.y - static_cast<int>(frame[2]),
                 size.x + static_cast<int>(frame[0] + frame[1]), size.y + static_cast<int>(frame[2] + frame[3])};
    return box;
}

// Opened by a click on the logo; done once the box has the keyboard, so
// that the keys a case sends next are the box's.
Box OpenInfoBox(RulerRun& run) {
    run.screen.Click(run.At({70, 20}));
    const Box box = WaitBox(run);
    run.screen.WaitUntil([&] { return run.screen.IsActive(box.window); }, Ms(3000),
                         "the info box to be active");
    return box;
}

void ExpectBackOnTop(RulerRun& run, Window box, const std::string& after) {
    run.screen.WaitUntil([&] { return !run.screen.Viewable(box); }, Ms(3000), "the box to close after " + after);
    run.screen.WaitUntil([&] { return run.screen.HasState(run.window, "_NET_WM_STATE_ABOVE"); }, Ms(3000),
                         "the ruler above all again after " + after);
    run.WaitActive();
}

void ExpectPlacedOnRuler(RulerRun& run, const Box& box) {
    const Point r = run.Pos();
    const Point expected{std::max(0, r.x + (kWidth - box.outer.width) / 2),
                         std::max(0, r.y + (kHeight - box.outer.height) / 2)};
    Expect(Point{box.outer.x, box.outer.y} == expected,
           "box at " + Show({box.outer.x, box.outer.y}) + " (" + std::to_string(box.outer.width) + "x" +
               std::to_string(box.outer.height) + "), expected " + Show(expected) + " for the ruler at " + Show(r));
}

void InfoBox(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    BackdropUnder(run);
    run.WaitActive();
    Box box = OpenInfoBox(run);
    Expect(s.Name(box.window) == "Information", "title is " + s.Name(box.window));
    ExpectPlacedOnRuler(run, box);
    s.WaitUntil([&] { return !s.HasState(run.window, "_NET_WM_STATE_ABOVE"); }, Ms(3000),
                "the ruler out of the topmost band");

    // Modal: the ruler takes nothing while the box is up. "Exit", the logo,
    // the labels and a drag reach it only after the box, if at all; the box
    // then closes by Esc, and every press before it has been handled.
    const Point start = run.Pos();
    s.Click(run.At({512, 8}));
    s.Click(run.At({20, 20}));
    for (Point label : {Point{160, 15}, Point{345, 15}}) {
        const Point at = run.At(label);
        if (!box.outer.Contains(at)) s.Click(at);
    }
    const Point grip = run.At({520, 40});
    s.MoveTo(grip), s.Button(1, true), s.MoveTo(Plus(grip, 30, 30)), s.Button(1, false);
    s.WaitUntil([&] { return s.IsActive(box.window); }, Ms(3000), "the box to keep the focus");
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
    Expect(!run.program.ExitCode().has_value(), "\"Exit\" ended the program while the box was up");
    Expect(run.Pos() == start, "the ruler moved while the box was up");
    Expect(run.TickLeft() == kTickStart, "the tick moved while the box was up");
    Expect(s.FindViewable("Information", run.program.Pid()) == 0, "a second box opened");

    // The other three ways to close it.
    struct Way {
        const char* name;
        void (*close)(Desktop&, const Box&);
    };
    const Way ways[] = {
        {"Enter", [](Desktop& sc, const Box&) { sc.Chord({}, XK_Return); }},
        {"a click on OK",
         [](Desktop& sc, const Box& b) {
             const Point client = sc.RootPos(b.window), size = sc.SizeOf(b.window);
             sc.Click({client.x + size.x / 2, client.y + size.y - 25});
         }},
        {"the window manager's close", [](Desktop& sc, const Box& b) { sc.CloseByWindowManager(b.window); }},
    };
    for (const Way& way : ways) {
        box = OpenInfoBox(run);
        way.close(s, box);
        ExpectBackOnTop(run, box.window, way.name);
    }
}

void InfoBoxAtTop(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    // Up against the top edge, centring gives the box a negative top: it
    // becomes 0, and the left stays centred. (A negative left cannot be had
    // by a click: the logo would be off the screen first.)
    const Point start = run.Pos();
    for (int i = 0; i < start.y / 10; ++i) s.Chord({XK_Shift_L}, XK_Up);
    for (int i = 0; i < start.y % 10; ++i) s.Chord({}, XK_Up);
    run.WaitPos({start.x, 0}, "the arrow keys");
    Box box = OpenInfoBox(run);
    ExpectPlacedOnRuler(run, box);
    Expect(box.outer.y == 0, "the box's top is not at the screen's top");
    s.Chord({}, XK_Return);
    ExpectBackOnTop(run, box.window, "Enter");
}

void MinimiseRestore(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    run.WaitActive();
    s.Chord({XK_Shift_L}, XK_Right);
    const Point before = Plus(run.Pos(), 10, 0);
    run.WaitPos(before, "Shift+Right");
    s.Minimise(run.window);
    s.WaitUntil([&] { return !s.Viewable(run.window); }, Ms(3000), "the ruler to be minimised");
    s.RestoreByTaskbar(run.window);
    s.WaitUntil([&] { return s.Viewable(run.window); }, Ms(3000), "the ruler to come back");
    Expect(run.Pos() == before, "restored at " + Show(run.Pos()) + ", not where it was, " + Show(before));
    s.WaitUntil([&] { return s.HasState(run.window, "_NET_WM_STATE_ABOVE"); }, Ms(3000), "the above state");
    run.WaitActive();
    s.Chord({}, XK_Down);
    run.WaitPos(Plus(before, 0, 1), "Down after the restore");
}

// --- ending --------------------------------------------------------------------

void ExitLabel(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    run.WaitActive();
    screen->Click(run.At({512, 8}));
    const int code = run.WaitExit(Ms(3000));
    Expect(code == 0, "exit code " + std::to_string(code));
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
            const std::uint32_t r = 40 + 60 * y / size.y, g = 70 + 50 * x / size.x, b = 110 + 60 * y / size.y;
            desk.pixels.push_back(grid ? 0xD0D8E0 : (r << 16 | g << 8 | b));
        }
    s.Wallpaper(desk);
}

void Screenshot(Desktop* screen, const Options& options) {
    Expect(!options.screenshot.empty(), "--screenshot is needed");
    PaintDesktop(*screen);
    RulerRun run(*screen, options);
    std::optional<unsigned long> opacity;
    screen->WaitUntil([&] {
        const auto v = screen->Cardinals(run.window, "_NET_WM_WINDOW_OPACITY");
        return !v.empty() && static_cast<unsigned long>(v[0] & 0xFFFFFFFF) == kOpaque216;
    }, Ms(5000), "the fade to end");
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
    const Box box = OpenInfoBox(run);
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
    s.WaitUntil([&] {
        const Window now = ended() ? 0 : frame();
        return ended() || (now != s.Root() && now != oldFrame && s.Viewable(run.window));
    }, Ms(5000), "the new window manager to take the ruler on");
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
    s.Click(run.At({70, 52}));
    run.WaitActive();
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
    const Point start = run.Pos();
    const Point grip = run.At({450, 40});
    s.MoveTo(grip);
    s.Button(1, true);
    // Whoever runs the move takes over from where the pointer is when the
    // program asks for it: creep a pixel at a time until the window follows,
    // and learn from where. From then on the window keeps that offset.
    Point pointer = grip;
    for (int step = 1; run.Pos() == start; ++step) {
        Expect(step <= 20, "the window does not follow the pointer");
        pointer = Plus(grip, step, 0);
        s.MoveTo(pointer);
        try {
            s.WaitUntil([&] { return run.Pos() != start; }, Ms(250), "");
        } catch (const Failure&) {
        }
    }
    // Where the window stands from the pointer, in both directions (the
    // system may take over a few pixels off where the press was).
    const Point offset{run.Pos().x - pointer.x, run.Pos().y - pointer.y};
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
    s.WaitUntilPolled([&] { return s.KeyboardFree(); }, Ms(3000), Ms(10), "the move to let go of the keyboard");
    s.Chord({}, XK_Right);
    run.WaitPos(Plus(end, 1, 0), "Right after the drag that doubled back");
}

} // namespace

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
        {"exit-label", {ExitLabel}},
        {"wm-close", {WindowManagerClose}},
        {"wm-move", {WindowManagerMove}},
        {"wm-replaced", {WindowManagerReplaced}},
        {"close-during-info-box", {CloseDuringInfoBox}},
        {"keypad", {Keypad}},
        {"drag-back", {DragBack}},
        {"minimise-restore", {MinimiseRestore}},
        {"no-display", {NoDisplay, true}},
    };
    return cases;
}

} // namespace e2e
