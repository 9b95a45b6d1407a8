// The ruler as the cases see it from outside: its window, its place, its
// tick and readout read off the screen's pixels.
#pragma once

#include "e2e_desktop.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Options {
    std::vector<std::string> program;
    std::string assets = ".";
    std::optional<Point> expectStart;
    std::optional<std::pair<std::string, std::string>> expectClass;
    std::string screenshot;
    // The display scale the program runs at; the info box's margins and
    // button are laid out for it.
    int dpi = 96;
    // The compositor paints a change of a window's shape only once its next
    // event comes (WakeRoot).
    bool wakeCompositor = false;
};

// A length of the info box's layout at 96 DPI, at the options' DPI,
// rounded to the nearest pixel as the system scales.
int Scaled(const Options& options, int length96);

// A case starts the program afresh on the harness's screen. One that opens
// its own connection, or must have none, is given no screen.
struct Case {
    void (*run)(Desktop* screen, const Options& options);
    bool ownConnection = false;
};
using CaseTable = std::map<std::string, Case>;

// The cases of the end-to-end harness.
const CaseTable& DesktopCases();
// The same with the cases for other window managers' desktops
// (e2e_cases_wm.cpp) added.
CaseTable WithWindowManagerCases(const CaseTable& cases);

// The window's geometry, as the artwork fixes it.
constexpr int kWidth = 534;
constexpr int kHeight = 64;
constexpr int kTickTop = 48;
constexpr int kTickStart = 66;
constexpr std::uint32_t kKey = 0xFF00FF;
// The readout's box, whatever the text in it.
constexpr Rect kReadout{225, 7, 75, 23};
// A backdrop's colour: none of the artwork's.
constexpr std::uint32_t kBackdrop = 0x2A5C3B;

// What the screen shows for a pixel of the artwork over under through a
// compositor: at the working opacity, 216 of 255, rounded.
std::uint32_t Blended(std::uint32_t art, std::uint32_t under);
// Whether a pixel shown is the one expected: exactly, or, blended by a
// compositor, off by at most one in each colour (one drawing with OpenGL
// may round either way, and differently from one frame to the next).
bool Matches(std::uint32_t shown, std::uint32_t expected, bool blended);

// The labels' text, which may be drawn in a substitute face: pixel checks
// leave these client pixels out.
bool InLabelText(int x, int y);

// Ends the case with what went wrong unless the condition holds.
void Expect(bool condition, const std::string& what);

// Text as a program of the session draws it with Xft: the face fontconfig
// matches for family at pixelSize and the weight, with antialiasing, the
// ink in rgb over under, from left with the baseline at the face's ascent.
// The advance is what the text takes up on its line. Both open the face
// afresh, as a program does.
struct TextFace {
    std::string family;
    double pixelSize = 0;
    bool bold = false;
};
int TextAdvance(Desktop& screen, const TextFace& face, const std::string& text);
Picture DrawText(Desktop& screen, const Picture& under, const TextFace& face, int left,
                 const std::string& text, std::uint32_t rgb);

// One run of the program, from its start to the window being on the screen.
class RulerRun {
  public:
    RulerRun(Desktop& screen, const Options& options);
    ~RulerRun() {
        screen.Watch(nullptr);
        screen.ClearBackdrops();
    }
    RulerRun(const RulerRun&) = delete;
    RulerRun& operator=(const RulerRun&) = delete;

    Desktop& screen;
    Program program;
    Window window = 0;
    Ms startToViewable{};

    Point Pos() { return screen.RootPos(window); }
    Point At(Point client) {
        const Point p = Pos();
        return {p.x + client.x, p.y + client.y};
    }
    // The tick's left edge found in the band's pixels, or -1.
    int TickLeft();
    // Where the window's own pixels (a 32-bit window's, premultiplied at
    // 216) show the tick, -1 where they do not: tells a compositor's stale
    // screen from the program's own drawing when TickLeft finds nothing.
    int OwnTickLeft();
    Picture Readout();
    // Waits for the readout to show text. Where the harness can draw the
    // text as the program must (the X11 build), what the screen shows must
    // be exactly that, or through a compositor that blended at 216 over the
    // backdrop (BackdropUnder), off by one at most; under Wine, with its
    // own fonts and text drawing, each text must look as it did the first
    // time it was expected, and unlike every other text expected so far.
    void ExpectReadout(const std::string& text, const std::string& after);
    // The readout's box as the label must draw text there: over the
    // artwork, in the label's face, centred by the text's advance with
    // the remainder's half pixel dropped, its top at the box's top.
    Picture ReadoutDrawn(const std::string& text);
    // For a failure's message through a compositor: whether the window's
    // own pixels (premultiplied at 216) hold drawn, which tells a screen
    // the compositor has not brought up to date from a readout the program
    // did not draw. Empty where the window's pixels cannot tell.
    std::string OwnReadout(const Picture& drawn);
    void WaitTick(int left, const std::string& after);
    // The key presses the server delivered to the ruler's window, for a
    // failure's message.
    std::string KeysDelivered();
    void WaitPos(Point root, const std::string& after);
    void WaitActive();
    // Waits up to 3 s for an answer to the harness's input. Under Wine, a
    // compositor that needs waking, or a window manager that needs it (see
    // WakeWindowManagerWhenLate), a second in it gives them an X event first.
    void WaitAnswered(const std::function<bool()>& answered);
    // openbox 3.6, just after it replaced another window manager, can leave
    // the events it has already read unhandled until its next event comes.
    // With its debug log on and three busy loops beside, 9 of 220 runs
    // failed; in the two failing logs read, openbox logged nothing after
    // taking the ruler on: not the click on the ruler (so no focus), nor the
    // ruler's ConfigureRequest for the next key (so no move), while it slept
    // in poll() with nothing left unread on its connection. With a property
    // change on the root after 1.5 s, 7 of 160 runs needed it, and each time
    // openbox logged the click, the focus and the granted request at once,
    // and the ruler moved. A user's next motion is such an event; the
    // harness's pointer stands still.
    void WakeWindowManagerWhenLate() { wakeWindowManager_ = true; }
    int WaitExit(Ms timeout);

    const Picture& RulerArt() const { return ruler_; }
    const Picture& TickArt() const { return tick_; }

  private:
    // Under Wine 8 a key can lie unread in Wine's process after a window
    // manager's answer to a move, until the next X event on its connection
    // wakes it: a user's key release, a moment later, would be one; the
    // harness's press and release come together. A property change on the
    // window is such an event, and one the program never sees.
    void WakeWine();
    // xcompmgr answers a shape's change with a paint that it leaves in its
    // output buffer, unsent, until its next event: traced with xtrace, its
    // requests for the paint after the frame's ShapeNotify went out only
    // when the harness's backdrop was destroyed at the end of the case, 3 s
    // later, while the screen showed the new pixels through the tick's old
    // shape. A user's next action is such an event; the harness's is a
    // property change on the root, which xcompmgr reads and nothing else
    // here acts on. The window manager reads the root's changes too.
    void WakeRoot();

    Picture ruler_;
    Picture tick_;
    bool underWine_ = false;
    bool wakeCompositor_ = false;
    bool wakeWindowManager_ = false;
    bool readoutDrawn_ = false;
    // Through a compositor: the text drawn is blended over the backdrop.
    bool readoutBlended_ = false;
    std::map<std::string, Picture> readoutsSeen_;
};

// Whether the program runs through Wine's loader (the Windows build).
bool UnderWine(const Options& options);

// Whether the start's fade has ended: the opacity property at 216, or, where
// a compositor runs and the window's pixels carry the opacity (a 32-bit
// window without the property), its most opaque pixel at alpha 216.
bool FadeEnded(RulerRun& run);
// Waits for the start's fade to end before a case moves the window.
void WaitFadeBeforeMoves(RulerRun& run);

// Drops from the log every event up to the ruler's window being made. The
// server hands a new client the ids of one that has gone, so notifications
// of an earlier case's ruler, read only now, may name this one's window.
void ForgetBeforeBirth(RulerRun& run);

// Active, and where the program asked to start (--expect-start), once any
// move of the program's own at the start is done: a case's moves and
// clicks come after (i3 first shows the ruler elsewhere).
void WaitStarted(RulerRun& run, const Options& options);

// A backdrop of one colour under the ruler and well around it.
Window BackdropUnder(RulerRun& run);
// Where the next press that reached the backdrop was, waiting for it.
Point WaitBackdropPress(Desktop& screen, Window backdrop, const std::string& after);

// a moved by dx, dy.
Point Plus(Point a, int dx, int dy);
// The primary monitor's top-left corner on the root: the harness set the
// monitors, or the server has one.
Point PrimaryOrigin(Desktop& screen);
// Moves the ruler by the arrow keys, ten at a time with Shift, and waits
// for it to get there.
void MoveByKeys(RulerRun& run, Point to);

// The info box, with its place on the screen: its frame's, title bar
// included.
struct Box {
    Window window = 0;
    Rect outer;
};
Box MeasureBox(Desktop& screen, Window window);
Box WaitBox(RulerRun& run);
// Opened by a click on the logo; done once the box has the keyboard, so
// that the keys a case sends next are the box's.
Box OpenInfoBox(RulerRun& run);
// The box closed, the ruler above all and active again.
void ExpectBackOnTop(RulerRun& run, Window box, const std::string& after);
// Centred on the ruler, and kept from going past the primary monitor's
// left and top edges (0 from its corner), not the desktop's. Waited for:
// once the window manager tells the box's frame, the program places the
// box again by its outer size.
void ExpectPlacedOnRuler(RulerRun& run, Box& box);

} // namespace e2e
