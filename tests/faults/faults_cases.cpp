// What the program does when the window system misbehaves or is pushed to
// its limits. Every wait is on an event or a change of the screen, with a
// deadline; none is a fixed sleep.
#include "faults/faults_cases.h"

#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <poll.h>
#include <random>
#include <sys/socket.h>

namespace faults {
namespace {

using e2e::BackdropUnder;
using e2e::Clock;
using e2e::Desktop;
using e2e::Expect;
using e2e::Failure;
using e2e::kBackdrop;
using e2e::Ms;
using e2e::Options;
using e2e::Point;
using e2e::Program;
using e2e::RulerRun;
using e2e::Show;
using e2e::WaitBackdropPress;

constexpr int kTickLeftmost = 17;
constexpr int kTickRightmost = 516;
constexpr int kXMin = -32768;
constexpr int kXMax = 32767;

long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<Ms>(Clock::now() - since).count());
}

// The process at the other end of the X connection: the server itself.
pid_t ServerPid(Display* dpy) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(dpy), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        throw Failure(std::string("cannot tell the server's process: ") + std::strerror(errno));
    return peer.pid;
}

// User and system CPU time of a running process, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // After the command in parentheses, utime and stime are fields 14, 15.
    std::getline(stat, field, ')');
    long ticks = 0;
    for (int i = 3; i <= 15 && stat >> field; ++i)
        if (i >= 14) ticks += std::stol(field);
    return ticks;
}

bool Shaped(Display* dpy, Window w) {
    Bool bounding = False, clip = False;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned width = 0, height = 0, clipWidth = 0, clipHeight = 0;
    XShapeQueryExtents(dpy, w, &bounding, &x, &y, &width, &height, &clip, &cx, &cy, &clipWidth,
                       &clipHeight);
    return bounding != False;
}

// --- the X server goes away --------------------------------------------------

// The harness holds no connection of its own here, which would die with the
// server; run this case alone, as nothing can follow it.
void ServerGone(Desktop*, const Options& options) {
    Program program(options.program);
    pid_t server = 0;
    {
        Desktop screen;
        screen.Watch(&program);
        screen.WaitUntil(
            [&] {
                if (program.ExitCode())
                    throw Failure("the program ended at start: " + program.Stderr());
                return screen.FindViewable("UlmekRuler", program.Pid()) != 0;
            },
            Ms(10000), "the ruler window to be on the screen");
        screen.Watch(nullptr);
        server = ServerPid(screen.Dpy());
    } // the harness's own connection goes first: it must not die with the server
    const long cpuBefore = CpuTicks(program.Pid());
    const auto killedAt = Clock::now();
    Expect(kill(server, SIGKILL) == 0, "cannot end the X server");
    pollfd end{program.ExitFd(), POLLIN, 0};
    poll(&end, 1, 5000);
    const auto code = program.ExitCode();
    if (!code) {
        const long spent = CpuTicks(program.Pid()) - cpuBefore;
        throw Failure("still running 5 s after the server went, having used " +
                      std::to_string(spent) + " CPU ticks meanwhile");
    }
    const long tookMs = ElapsedMs(killedAt);
    const std::string message = program.Stderr();
    std::printf("  ended %ld ms after the server, code %d, stderr: %s", tookMs, *code,
                message.c_str());
    Expect(*code == 1, "exit code " + std::to_string(*code));
    // Xlib's own words, which name the connection to the X server that
    // failed: "XIO: fatal IO error 11 (...) on X server ":2"" or "X
    // connection to :2 broken (explicit kill or server shutdown).".
    const char* display = std::getenv("DISPLAY");
    Expect(display != nullptr, "no DISPLAY in the harness's environment");
    const bool namesServer =
        message.find("on X server \"" + std::string(display) + "\"") != std::string::npos ||
        message.find("X connection to " + std::string(display) + " broken") != std::string::npos;
    Expect(namesServer, "stderr does not say the connection to the X server " +
                            std::string(display) + " failed: \"" + message + "\"");
    Expect(tookMs < 2000, "took " + std::to_string(tookMs) + " ms to notice");
}

// --- no SHAPE extension: an opaque window that works -------------------------

void NoShape(Desktop* desktop, const Options& options) {
    Desktop& screen = *desktop;
    RulerRun run(screen, options);
    Expect(!Shaped(screen.Dpy(), run.window), "the window is shaped: the program saw SHAPE");
    const Point origin = run.Pos();
    const Window backdrop = BackdropUnder(run);
    run.WaitActive();

    // The band shows the key colour itself: nothing is cut out.
    const e2e::Picture& art = run.RulerArt();
    const e2e::Picture& tick = run.TickArt();
    auto expectedBand = [&](int x, int y) {
        const bool onTick = x >= e2e::kTickStart && x < e2e::kTickStart + tick.width;
        return onTick ? tick.At(x - e2e::kTickStart, y - e2e::kTickTop) : art.At(x, y);
    };
    e2e::Picture band;
    screen.WaitUntil(
        [&] {
            band = screen.Grab(
                {origin.x, origin.y + e2e::kTickTop, e2e::kWidth, e2e::kHeight - e2e::kTickTop});
            for (int y = 0; y < band.height; ++y)
                for (int x = 0; x < band.width; ++x)
                    if (band.At(x, y) != expectedBand(x, y + e2e::kTickTop)) return false;
            return true;
        },
        Ms(5000), "the band drawn opaque, key colour and all");

    // A press on a key-colour pixel stays with the ruler: the first press
    // the backdrop sees is the marker beside the window, which comes after.
    const Point keyPixel = run.At({300, 56});
    screen.Events().clear();
    screen.Click(keyPixel, 3);
    const Point marker{origin.x - 20, origin.y - 20};
    screen.Click(marker, 3);
    Expect(WaitBackdropPress(screen, backdrop, "the marker press") == marker,
           "a press on the key colour went through an unshaped window");

    run.WaitActive();
    screen.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(e2e::kTickStart + 1, "Ctrl+Right");
    const Point before = run.Pos();
    screen.Chord({XK_Shift_L}, XK_Down);
    run.WaitPos({before.x, before.y + 10}, "Shift+Down");
}

// --- ten thousand key-downs as fast as XTest sends them -------------------------

struct Chord {
    std::vector<unsigned long> modifiers;
    unsigned long key;
    Point window; // how far it moves the window
    int tick;     // how far it moves the tick, before clamping
};

const Chord kChords[] = {
    {{XK_Control_L}, XK_Left, {0, 0}, -1},
    {{XK_Control_R}, XK_Right, {0, 0}, 1},
    {{XK_Shift_L, XK_Control_L}, XK_Left, {0, 0}, -10},
    {{XK_Shift_R, XK_Control_R}, XK_Right, {0, 0}, 10},
    {{XK_Control_L}, XK_Up, {0, 0}, 0},
    {{}, XK_Left, {-1, 0}, 0},
    {{}, XK_Right, {1, 0}, 0},
    {{}, XK_Up, {0, -1}, 0},
    {{}, XK_Down, {0, 1}, 0},
    {{XK_Shift_L}, XK_Left, {-10, 0}, 0},
    {{XK_Shift_L}, XK_Right, {10, 0}, 0},
    {{XK_Shift_R}, XK_Up, {0, -10}, 0},
    {{XK_Shift_R}, XK_Down, {0, 10}, 0},
    {{}, XK_a, {0, 0}, 0},
};

void KeyStorm(Desktop* desktop, const Options& options) {
    Desktop& screen = *desktop;
    RulerRun run(screen, options);
    screen.Backdrop({0, 0, screen.Size().x, screen.Size().y}, kBackdrop);
    run.WaitActive();
    run.WaitTick(e2e::kTickStart, "start");

    const unsigned seed = 10000;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kChords) - 1);
    const Point size = screen.Size();
    Point window = run.Pos();
    int tick = e2e::kTickStart;
    const auto sentFrom = Clock::now();
    for (int i = 0; i < 10000; ++i) {
        const Chord* chord = &kChords[pick(rng)];
        const Point next{window.x + chord->window.x, window.y + chord->window.y};
        // The window wanders, but stays where its pixels can be read.
        if (next.x < 0 || next.y < 0 || next.x + e2e::kWidth > size.x ||
            next.y + e2e::kHeight > size.y)
            chord = &kChords[1];
        screen.Chord(chord->modifiers, chord->key);
        window = {window.x + chord->window.x, window.y + chord->window.y};
        tick = std::clamp(tick + chord->tick, kTickLeftmost, kTickRightmost);
    }
    std::printf("  sent in %ld ms\n", ElapsedMs(sentFrom));
    Point seenWindow;
    int seenTick = -1;
    try {
        screen.WaitUntil(
            [&] {
                seenWindow = run.Pos();
                seenTick = run.TickLeft();
                return seenWindow == window && seenTick == tick;
            },
            Ms(30000), "the storm's end");
    } catch (const Failure& failure) {
        const auto code = run.program.ExitCode();
        throw Failure(std::string(failure.what()) + ": the window at " + Show(seenWindow) +
                      ", expected " + Show(window) + "; the tick at " + std::to_string(seenTick) +
                      ", expected " + std::to_string(tick) +
                      (code ? "; the program ended with " + std::to_string(*code) + ": " +
                                  run.program.Stderr()
                            : ""));
    }
    std::printf("  all applied %ld ms after the first was sent\n", ElapsedMs(sentFrom));

    const auto pressed = Clock::now();
    const int next = tick == kTickRightmost ? tick - 1 : tick + 1;
    screen.Chord({XK_Control_L}, tick == kTickRightmost ? XK_Left : XK_Right);
    run.WaitTick(next, "one more key after the storm");
    const long answerMs = ElapsedMs(pressed);
    std::printf("  the next key answered in %ld ms\n", answerMs);
    Expect(answerMs < 500, "the next key took " + std::to_string(answerMs) + " ms");
}

// --- past the edge of what X can hold ------------------------------------------

void PressTimes(Desktop& screen, unsigned long key, int times) {
    for (int i = 0; i < times; ++i)
        screen.Chord({XK_Shift_L}, key);
}

// Waits until the ruler has handled every key sent so far, also while it is
// off every screen: a tick move reshapes the window, and the shape's
// notification comes after the moves of the keys before it.
void WaitAllHandled(RulerRun& run, const std::string& after) {
    Desktop& screen = run.screen;
    int shapeEvent = 0, shapeError = 0;
    Expect(XShapeQueryExtension(screen.Dpy(), &shapeEvent, &shapeError) != 0, "no SHAPE extension");
    XShapeSelectInput(screen.Dpy(), run.window, ShapeNotifyMask);
    for (const unsigned long key : {XK_Right, XK_Left}) {
        screen.Events().clear();
        screen.Chord({XK_Control_L}, key);
        screen.WaitUntil(
            [&] {
                return std::any_of(
                    screen.Events().begin(), screen.Events().end(), [&](const XEvent& e) {
                        return e.type == shapeEvent + ShapeNotify && e.xany.window == run.window;
                    });
            },
            Ms(3000), "the ruler to handle the keys after " + after);
    }
}

// The window stops at the farthest place X can hold, off every screen, and
// nothing wraps round to the far side. That place is where the system has
// the window, so the keys go on from it.
void FarOffScreen(Desktop* desktop, const Options& options) {
    Desktop& screen = *desktop;
    RulerRun run(screen, options);
    run.WaitActive();
    const Point start = run.Pos();
    // Far enough that the keys would pass the 16-bit edge by 1000.
    const int right = (kXMax - start.x) / 10 + 100;
    PressTimes(screen, XK_Right, right);
    run.WaitPos({kXMax, start.y}, std::to_string(right) + " Shift+Right");
    WaitAllHandled(run, "the keys to the right");
    // From the edge, the steps it takes to get back (the steps past the edge
    // are not owed).
    const int left = (kXMax - start.x) / 10;
    PressTimes(screen, XK_Left, left);
    run.WaitPos({kXMax - 10 * left, start.y}, std::to_string(left) + " Shift+Left");

    const Point back = run.Pos();
    const int up = (back.y - kXMin) / 10 + 100;
    PressTimes(screen, XK_Up, up);
    run.WaitPos({back.x, kXMin}, std::to_string(up) + " Shift+Up");
    WaitAllHandled(run, "the keys up");
    const int down = (back.y - kXMin) / 10;
    PressTimes(screen, XK_Down, down);
    run.WaitPos({back.x, kXMin + 10 * down}, std::to_string(down) + " Shift+Down");
    screen.Chord({XK_Control_L}, XK_Right);
    run.WaitTick(e2e::kTickStart + 1, "Ctrl+Right back on the screen");
}

// --- neither Tahoma nor MS Sans Serif installed --------------------------------

bool FontInstalled(const std::string& family) {
    const std::string command = "fc-list '" + family + "' family";
    FILE* list = popen(command.c_str(), "r");
    if (list == nullptr) throw Failure("cannot run fc-list");
    char line[256];
    const bool any = std::fgets(line, sizeof line, list) != nullptr;
    pclose(list);
    return any;
}

// Rows of the box where the screen differs from the artwork: the text's ink.
int InkHeight(RulerRun& run, e2e::Rect box) {
    const Point at = run.At({box.x, box.y});
    const e2e::Picture shown = run.screen.Grab({at.x, at.y, box.width, box.height});
    int top = -1, bottom = -1;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            if (shown.At(x, y) != run.RulerArt().At(box.x + x, box.y + y)) {
                if (top < 0) top = y;
                bottom = y;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

void FontSubstitutes(Desktop* desktop, const Options& options) {
    Expect(!FontInstalled("Tahoma") && !FontInstalled("MS Sans Serif"),
           "Tahoma or MS Sans Serif is installed: this case needs them missing");
    Desktop& screen = *desktop;
    RulerRun run(screen, options);
    run.WaitTick(e2e::kTickStart, "start");
    // "50 px" in 19 px bold: from the digits' tops to the p's descender is
    // about one em; "Exit" in 11 px bold has no descender, so a cap height.
    int readout = 0, exit = 0;
    try {
        screen.WaitUntil(
            [&] {
                readout = InkHeight(run, e2e::kReadout);
                exit = InkHeight(run, {500, 0, e2e::kWidth - 500, 20});
                return readout >= 16 && readout <= 21 && exit >= 7 && exit <= 10;
            },
            Ms(3000), "text at its pixel sizes");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) + ": readout ink " + std::to_string(readout) +
                      " px, Exit ink " + std::to_string(exit) + " px");
    }
    std::printf("  ink heights: readout %d px (19 px face), Exit %d px (11 px face)\n", readout,
                exit);
}

} // namespace

const e2e::CaseTable& Cases() {
    static const e2e::CaseTable cases = {
        {"font-substitutes", {FontSubstitutes}},
        {"server-gone", {ServerGone, true}},
        {"no-shape", {NoShape}},
        {"key-storm", {KeyStorm}},
        {"far-off-screen", {FarOffScreen}},
    };
    return cases;
}

} // namespace faults
