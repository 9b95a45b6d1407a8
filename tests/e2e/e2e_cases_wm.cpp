// The system has the last word on where the window is, on desktops whose
// window managers have ideas of their own: one that keeps windows on the
// screen, one that places them itself, and the move a window manager makes.
// Each key's effect is waited for as the window manager's answer to the
// ruler's move, so that the next key reaches the ruler after that answer.
#include "e2e_ruler.h"

#include <X11/keysym.h>

#include <cstdio>
#include <iterator>

namespace e2e {
namespace {

// Forgets the notifications about the ruler's place read so far, and those
// already on their way: the next one waited for is an answer to what comes
// after.
void ForgetAnswers(RulerRun& run) {
    run.screen.Sync();
    run.screen.Pump(Clock::now());
    auto& events = run.screen.Events();
    for (auto e = events.begin(); e != events.end();)
        e = e->type == ConfigureNotify && e->xconfigure.window == run.window ? events.erase(e)
                                                                             : e + 1;
}

// The window manager's answer at a place: its synthetic notification, sent
// for every request it handles, also one it changes or refuses, with the
// place it chose on the root. The ruler hears it before anything the
// harness sends after this returns. Answers elsewhere are passed over: one
// to an earlier request may still be on its way when the harness has seen
// the window at its place.
void WaitAnswer(RulerRun& run, const std::string& after, Point at) {
    auto& events = run.screen.Events();
    bool answered = false;
    try {
        run.screen.WaitUntil(
            [&] {
                // The ruler's notifications up to the answer are taken; the
                // rest of the log stays for whoever needs it.
                for (auto e = events.begin(); e != events.end() && !answered;) {
                    const bool ours =
                        e->type == ConfigureNotify && e->xconfigure.window == run.window;
                    const Point place{e->xconfigure.x, e->xconfigure.y};
                    answered = ours && e->xconfigure.send_event && place == at;
                    e = ours ? events.erase(e) : std::next(e);
                }
                return answered;
            },
            Ms(3000), "");
    } catch (const Failure&) {
        throw Failure("the window manager did not answer with " + Show(at) + " after " + after +
                      "; the ruler is at " + Show(run.Pos()));
    }
}

// The window manager moves the ruler's outer corner to to, as a pager asks,
// and answers so.
void MoveByWindowManager(RulerRun& run, Point to, const std::string& name) {
    ForgetAnswers(run);
    run.screen.MoveByWindowManager(run.window, to);
    WaitAnswer(run, name, to);
    run.WaitPos(to, name);
}

// A key that moves the ruler, and the window manager's answer to it, which
// must put it at expected.
void MoveAndExpect(RulerRun& run, std::vector<unsigned long> modifiers, unsigned long key,
                   Point expected, const std::string& name) {
    ForgetAnswers(run);
    run.screen.Chord(modifiers, key);
    WaitAnswer(run, name, expected);
    run.WaitPos(expected, name);
}

// Shift+arrow toward an edge the window manager keeps the window from
// crossing: from 5 pixels before it, one press stops the ruler at the edge
// and two more leave it there; the keys do not count on past it, so the
// other way's plain arrow moves it one pixel off the edge at once.
void StopsAtEdge(Desktop* screen, const Options& options, bool top) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    const Point start = run.Pos();
    const Point edge = top ? Point{start.x, 0} : Point{0, start.y};
    const unsigned long toward = top ? XK_Up : XK_Left, back = top ? XK_Down : XK_Right;
    const char* name = top ? "Shift+Up" : "Shift+Left";
    MoveByKeys(run, top ? Point{start.x, 5} : Point{5, start.y});
    for (int press = 1; press <= 3; ++press)
        MoveAndExpect(run, {XK_Shift_L}, toward, edge,
                      std::to_string(press) + " " + name + " from 5 pixels before the " +
                          (top ? "top" : "left") + " edge");
    run.WaitPos(edge, name);
    // The way back is pressed once the window manager has told the ruler
    // where its last push left it, as a person presses it on seeing the
    // ruler stop. The server has the window at the edge a moment before the
    // manager's word reaches the ruler; a key pressed in between counts
    // from the place asked past the edge (kwin: 2 of 24 here), which the
    // fast bursts of top-edge-fast leave to the placement model.
    run.screen.WindowManagerCaughtUp();
    run.screen.Chord({}, back);
    run.WaitPos(top ? Plus(edge, 0, 1) : Plus(edge, 1, 0),
                std::string(top ? "Down" : "Right") + " at the edge, after three " + name);
}

void StopsAtTop(Desktop* screen, const Options& options) {
    StopsAtEdge(screen, options, true);
}
void StopsAtLeft(Desktop* screen, const Options& options) {
    StopsAtEdge(screen, options, false);
}

// The window manager's answers to the ruler's moves from here on, counted
// until count have come, the last of them at at: the ruler has heard them
// all before anything the harness sends after this returns.
void WaitAnswers(RulerRun& run, int count, Point at, const std::string& after) {
    auto& events = run.screen.Events();
    int answers = 0;
    Point last{};
    try {
        run.screen.WaitUntil(
            [&] {
                for (auto e = events.begin(); e != events.end();) {
                    const bool ours =
                        e->type == ConfigureNotify && e->xconfigure.window == run.window;
                    if (ours && e->xconfigure.send_event) {
                        ++answers;
                        last = {e->xconfigure.x, e->xconfigure.y};
                    }
                    e = ours ? events.erase(e) : std::next(e);
                }
                return answers >= count && last == at;
            },
            Ms(5000), "");
    } catch (const Failure&) {
        throw Failure(std::to_string(answers) + " answers of " + std::to_string(count) + " after " +
                      after + ", the last at " + Show(last) + "; the ruler is at " +
                      Show(run.Pos()));
    }
}

// Pushed into the top edge at a person's pace (each key after the window
// manager's answer to the one before): plain Up until the ruler stops at
// exactly y=0, Up twice more, each answered with the edge, then Down three
// times, each moving it one pixel from where it stands. (Landing exactly on
// the edge once made the next answer look like a repeat of the one before,
// and the first two Downs did nothing.)
void TopEdgePaced(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    const int x = run.Pos().x;
    MoveByKeys(run, {x, 3});
    for (int y = 2; y >= 0; --y)
        MoveAndExpect(run, {}, XK_Up, {x, y}, "Up to " + std::to_string(y));
    for (int press = 1; press <= 2; ++press)
        MoveAndExpect(run, {}, XK_Up, {x, 0}, "Up " + std::to_string(press) + " at the top edge");
    for (int y = 1; y <= 3; ++y)
        MoveAndExpect(run, {}, XK_Down, {x, y},
                      "Down " + std::to_string(y) + " after pushing into the top edge");
}

// Pushed into the top edge fast: from the start (y=480), 52 Shift+Up
// without waiting, the 48th landing exactly on 0; once the window manager
// has answered all 52, three fast Downs leave the edge by three pixels.
void TopEdgeFast(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    const Point start = run.Pos();
    Expect(start.y == 480, "the ruler starts at " + Show(start) + ", not at y=480");
    ForgetAnswers(run);
    for (int press = 0; press < 52; ++press)
        run.screen.Chord({XK_Shift_L}, XK_Up);
    WaitAnswers(run, 52, {start.x, 0}, "52 fast Shift+Up from y=480");
    for (int press = 0; press < 3; ++press)
        run.screen.Chord({}, XK_Down);
    run.WaitPos({start.x, 3}, "three fast Downs after 52 fast Shift+Up");
}

// A window manager that puts a new window elsewhere than asked but honours
// a later move (i3, floating) has the ruler start where the program asked
// (--expect-start), and the keys go on from there. The wait is on the
// server's place, not on an answer: where i3 takes the window in at the
// place the ruler asked before its map, it tells nothing more (no answer
// in 6 of 70 runs; where listed, the one notification was the server's).
// Each key's answer below then shows the ruler going on from that place.
void StartsWhereAsked(Desktop* screen, const Options& options) {
    Expect(options.expectStart.has_value(), "--expect-start is needed");
    RulerRun run(*screen, options);
    run.WaitActive();
    const Point asked =
        Plus(PrimaryOrigin(*screen), options.expectStart->x, options.expectStart->y);
    run.WaitPos(asked, "the start");
    MoveAndExpect(run, {}, XK_Right, Plus(asked, 1, 0), "Right at the start");
    MoveAndExpect(run, {}, XK_Down, Plus(asked, 1, 1), "Down at the start");
}

// The window manager moves the ruler (a pager, snapping, a key binding);
// the waits are on its answers, so that the keys reach the ruler after the
// news of the move. The arrows then go on from the new place, twice over.
void MovedByWindowManager(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    WaitStarted(run, options);
    Point moved = Plus(run.Pos(), -123, 77);
    MoveByWindowManager(run, moved, "the window manager's move");
    MoveAndExpect(run, {}, XK_Right, Plus(moved, 1, 0), "Right after the window manager's move");
    MoveAndExpect(run, {XK_Shift_L}, XK_Up, Plus(moved, 1, -10),
                  "Shift+Up after the window manager's move");

    moved = Plus(run.Pos(), 200, -150);
    MoveByWindowManager(run, moved, "the window manager's second move");
    MoveAndExpect(run, {}, XK_Left, Plus(moved, -1, 0), "Left after the second move");
}

// After a window manager's move the info box opens centred on the ruler
// where it is now.
void InfoBoxAfterWindowManagerMove(Desktop* screen, const Options& options) {
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    WaitStarted(run, options);
    MoveByWindowManager(run, Plus(run.Pos(), 150, -200), "the window manager's move");
    Box box = OpenInfoBox(run);
    ExpectPlacedOnRuler(run, box);
    std::printf("  box at %s, %dx%d with its frame, for the ruler at %s\n",
                Show({box.outer.x, box.outer.y}).c_str(), box.outer.width, box.outer.height,
                Show(run.Pos()).c_str());
    s.Chord({}, XK_Escape);
    ExpectBackOnTop(run, box.window, "Esc");
}

} // namespace

CaseTable WithWindowManagerCases(const CaseTable& cases) {
    CaseTable all = cases;
    all.insert({
        {"keys-stop-at-top", {StopsAtTop}},
        {"keys-stop-at-left", {StopsAtLeft}},
        {"top-edge-paced", {TopEdgePaced}},
        {"top-edge-fast", {TopEdgeFast}},
        {"start-where-asked", {StartsWhereAsked}},
        {"moved-by-wm", {MovedByWindowManager}},
        {"info-box-after-wm-move", {InfoBoxAfterWindowManagerMove}},
    });
    return all;
}

} // namespace e2e
