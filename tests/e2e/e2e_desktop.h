// The harness's side of the X server: a connection of its own, waits on
// events with deadlines, pictures of the screen and input through XTest.
// Only Xlib: the same harness drives any build whose windows are X windows,
// the native one or the Windows one under Wine.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(Point p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

std::string Show(Point p);

// The highest alpha among a 32-bit window's own pixels, which is its
// opacity where a compositor blends it by them; nothing for a window of
// another depth or one that cannot be read.
std::optional<unsigned> MostOpaqueAlpha(Display* display, Window window);

// 0xRRGGBB pixels, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    friend bool operator==(const Picture&, const Picture&) = default;
};

// An uncompressed 24-bit bitmap file, as the artwork is committed.
Picture ReadBmp(const std::string& path);

// The program under test, started with its own arguments; its stderr is kept.
class Program {
  public:
    Program(const std::vector<std::string>& command, const std::vector<std::string>& extraEnv = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    // Readable when the process has ended: waited on beside the X connection.
    int ExitFd() const { return pidfd_; }
    std::optional<int> ExitCode();
    std::string Stderr();
    Clock::time_point Started() const { return started_; }

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int stderrFd_ = -1;
    std::string stderr_;
    std::optional<int> exitCode_;
    Clock::time_point started_;
};

class Desktop {
  public:
    // What the harness hears of every top-level window.
    static constexpr long kTopLevelEvents =
        PropertyChangeMask | StructureNotifyMask | FocusChangeMask;

    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Display* Dpy() const { return dpy_; }
    Window Root() const { return root_; }
    Atom AtomOf(const char* name);
    Point Size() const;

    // --- waiting ---------------------------------------------------------
    // Blocks until an X event, a change of the screen's pixels or the end of
    // the watched program, or the deadline; everything read is logged.
    // Returns whether anything arrived before the deadline.
    bool Pump(Clock::time_point deadline);
    // Waits until the screen has not changed for quiet (a compositor done
    // fading, say), at most timeout.
    void WaitForQuiet(Ms quiet, Ms timeout);
    void Watch(Program* program) { watched_ = program; }
    // Re-checks condition after every wake-up; throws with what on time-out.
    void WaitUntil(const std::function<bool()>& condition, Ms timeout, const std::string& what);
    // For conditions that no event announces: looked at again every step.
    void WaitUntilPolled(const std::function<bool()>& condition, Ms timeout, Ms step,
                         const std::string& what);
    // Whether no other client holds the keyboard (a window manager's
    // interactive move does until it ends).
    bool KeyboardFree();
    // The events logged so far, oldest first; cases take what they need.
    std::deque<XEvent>& Events() { return events_; }
    // Records property's value on each new top-level window the moment the
    // harness starts to watch it, with the server held still, so that every
    // later change of it comes as one PropertyNotify: the value and the
    // count of notifications then tell every step. Empty when it was unset.
    void WatchFromBirth(const char* property);
    std::optional<std::vector<long>> ValueAtBirth(Window w);

    // --- windows ---------------------------------------------------------
    std::string Name(Window w);
    std::vector<long> Cardinals(Window w, const char* property);
    std::vector<Window> Windows(Window w, const char* property);
    bool Viewable(Window w);
    // Viewable and nowhere cut off by the windows it lies in: kwin maps a
    // new window's frame while the frame is still 1x1 at 0,0, and gives it
    // its place and size only after.
    bool ShownWhole(Window w);
    Point RootPos(Window w);
    Point SizeOf(Window w);
    // Left, right, top, bottom of the window manager's frame around w,
    // waited for: the manager sets them some time after it takes w on, and
    // until then they read as nothing, not as no frame. Zeros without a
    // window manager.
    std::vector<long> FrameExtents(Window w);
    Window TransientFor(Window w);
    // A viewable top-level client (at most three levels below the root) named
    // name, whose process is pid when pid is given.
    Window FindViewable(const std::string& name, std::optional<pid_t> pid = std::nullopt);
    // The server sends the keys to it, and the window manager, if any,
    // names it the active window.
    bool IsActive(Window w);
    // Every named window with its state, for the message of a failed case.
    std::string Describe();
    // Where the keys go now, and which window the window manager calls active.
    std::string DescribeFocus();
    bool HasState(Window w, const char* state);
    // Whether the window manager lists hint in _NET_SUPPORTED.
    bool WindowManagerSupports(const char* hint);
    // Whether upper's frame (or upper itself, unframed) lies above lower's
    // among the root's children.
    bool StackedAbove(Window upper, Window lower);
    void Select(Window w, long mask);
    // Asks the window manager to close w, as a title bar's close button does.
    void CloseByWindowManager(Window w);
    // Asks the window manager to move w's outer corner to root, as a pager
    // or `wmctrl -e` does.
    void MoveByWindowManager(Window w, Point root);
    // What a taskbar does with an entry: minimise it, and bring it back.
    void Minimise(Window w);
    void RestoreByTaskbar(Window w);
    bool WindowManagerRunning();
    // Returns once the window manager has read every event and request sent
    // before the call (the clicks of a case, say): it answers a frame
    // extents request of the harness's, which comes after them. Nothing to
    // wait for where it answers no such request.
    void WindowManagerCaughtUp();
    bool CompositorRunning();
    // Waits for the session's helpers to be in charge before a case starts.
    void WaitForWindowManager();
    void WaitForCompositor();

    // --- pixels ----------------------------------------------------------
    // Reads the screen's pixels from another X display from now on: where a
    // nested compositor (mutter on Wayland) shows its output in one window
    // of this screen's size, whose place there stands for this screen's
    // corner. This server's root (a rootless Xwayland's) shows nothing of
    // what the compositor composes. Changes of that window wake Pump too.
    void ReadScreenFrom(const std::string& hostDisplay);
    // What the screen shows. The root's pixels, or where the X server's
    // root shows nothing of what a Wayland compositor composes (Xwayland),
    // what command writes for the rectangle: run with X Y WIDTH HEIGHT
    // after it, a binary PPM of that size on its standard output.
    Picture Grab(Rect rootRect);
    void SetScreenCommand(const std::string& command) { screenCommand_ = command; }
    // A window of one colour at the bottom of the stack, beneath everything
    // the window manager shows; it logs its presses. Override-redirect and
    // lowered, unless the backdrops are desktop windows (SetDesktopBackdrops):
    // then managed, of the desktop type, which the window manager keeps
    // beneath the others, and waited for where it was put.
    Window Backdrop(Rect rootRect, std::uint32_t rgb);
    void SetDesktopBackdrops(bool on) { desktopBackdrops_ = on; }
    // The pixels of r in a drawable of the screen's depth (the root's
    // are the screen's), and a picture put into one at its corner.
    Picture GrabFrom(Drawable d, Rect r);
    void Put(Drawable d, const Picture& picture);
    // Puts a picture on the root window, beneath every window.
    void Wallpaper(const Picture& picture);
    // The whole screen as a binary PPM file.
    void WritePpm(const std::string& path);
    // Takes away every backdrop, so the next case's is the only one.
    void ClearBackdrops();

    // --- input -----------------------------------------------------------
    // The pointer to the screen's far corner, where no window of a case
    // lies, so that no tooltip opens where a case starts.
    void ParkPointer();
    void MoveTo(Point root);
    void Button(unsigned button, bool press);
    void Click(Point root, unsigned button = 1);
    void Key(unsigned long keysym, bool press);
    // Presses modifiers, taps key, releases modifiers in reverse, all in
    // one write to the server.
    void Chord(const std::vector<unsigned long>& modifiers, unsigned long key);
    void Sync() { XSync(dpy_, False); }

  private:
    Picture GrabThroughCommand(Rect rootRect);
    // Queues a key event for the next flush.
    void FakeKey(unsigned long keysym, bool press);
    void SendToWindowManager(Window w, const char* type, std::initializer_list<long> data);
    Display* dpy_;
    Window root_;
    int damageEvent_ = 0;
    unsigned long damage_ = 0;
    // The display the screen is read from, when not this one.
    Display* host_ = nullptr;
    Point hostOrigin_;
    int hostDamageEvent_ = 0;
    unsigned long hostDamage_ = 0;
    Program* watched_ = nullptr;
    std::deque<XEvent> events_;
    std::vector<Window> backdrops_;
    bool desktopBackdrops_ = false;
    std::string screenCommand_;
    Atom watchedFromBirth_ = 0;
    std::vector<std::pair<Window, std::vector<long>>> birthValues_;
};

} // namespace e2e
