/*
 * Drives an X session for the cases and reads back what it shows: it starts programs, fakes keys
 * and pointer input, finds windows, asks the window manager for things and takes pictures as
 * 0xRRGGBB. Waiting runs through Desktop::Pump, which moves events from the connection into a log,
 * sleeps until something arrives, the watched program ends or the deadline passes, and leaves the
 * waiting methods to test their condition again. Conditions query the server afresh, so an event
 * only wakes them. What goes wrong is thrown as a Failure.
 */
#include "e2e_desktop.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The harness's own environment, which each Program copies with its replacements applied. POSIX
// leaves this declaration to the program that uses it.
extern char** environ;

namespace e2e {

std::string Show(Point p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Looks at every pixel of a 32-bit window and keeps the highest alpha. Nothing is returned for a
// window that is gone, has another depth or cannot be read, which is different from 0, a window
// that is clear all over.
std::optional<unsigned> MostOpaqueAlpha(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.depth != 32)
        return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    // Unsigned long because XGetPixel returns that and std::max wants both sides of one type. The
    // shift binds before the mask: a pixel 0xD8102030 gives 0xD8, which is 216.
    unsigned long most = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            most = std::max(most, XGetPixel(image, x, y) >> 24 & 0xFF);
    XDestroyImage(image);
    return static_cast<unsigned>(most);
}

// --- pictures -------------------------------------------------------------

Picture ReadBmp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    // Bitmap fields are little-endian, so the bytes are put together by hand. The at() calls throw
    // when an offset lies past the end, so a file cut short ends in an exception and not in a read
    // beyond the buffer.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8 |
                                          bytes.at(at + 2) << 16 | bytes.at(at + 3) << 24);
    };
    // The 54 bytes are the 14-byte file header and the 40-byte info header; the fixed offsets read
    // below all lie within them.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        throw Failure("not a bitmap: " + path);
    const std::uint32_t offset = u32(10);
    const int width = static_cast<int>(u32(18));
    const int height = static_cast<int>(u32(22));
    if (bytes.at(28) != 24 || u32(30) != 0)
        throw Failure("not an uncompressed 24-bit bitmap: " + path);
    // Each stored row is padded to a multiple of 4 bytes. A width of 5 takes 15 bytes of pixels,
    // and (15 + 3) & ~3 makes the stride 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom first while a Picture runs top down: with a height of 3, y = 0
        // reads stored row 2. Within a pixel the bytes are blue, green, red, hence the reversed
        // offsets below.
        const std::size_t row = offset + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            picture.pixels.push_back(static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 |
                                     static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 |
                                     bytes.at(at));
        }
    }
    return picture;
}

// --- the program under test -----------------------------------------------

Program::Program(const std::vector<std::string>& command,
                 const std::vector<std::string>& extraEnv) {
    // The child writes its standard error into this pipe. Close-on-exec keeps both original ends
    // out of the child; the copy that dup2 makes on STDERR_FILENO does not carry the flag and
    // stays open there.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw Failure("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<std::string> envStrings;
    // An inherited entry is dropped when an extra one has the same name. The comparison takes in
    // the '=', so DISPLAY=:5 replaces DISPLAY=:0 but leaves DISPLAY_X=1 alone. Each extra must
    // therefore contain an '='.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool overridden = false;
        for (const std::string& extra : extraEnv)
            overridden |= entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!overridden) envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    // These arrays hold pointers into command and envStrings. Both must be complete by now: adding
    // a string to envStrings later could move the others and leave envp pointing at freed memory.
    std::vector<char*> argv, envp;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : envStrings)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // Taken before the spawn, so that times measured from it include the start of the process.
    started_ = Clock::now();
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The harness must give up its own copy of the write end. While it is open, a read of the pipe
    // never reports the end, and Stderr would block after the child's last byte.
    close(pipeFds[1]);
    stderrFd_ = pipeFds[0];
    // posix_spawnp returns the error number itself, so it goes to strerror directly and errno is
    // not consulted.
    if (rc != 0) throw Failure("cannot start " + command[0] + ": " + std::strerror(rc));
    // A pidfd becomes readable when its process ends, so the exit can be polled for together with
    // the X connections.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

// ExitCode reaps a process that has already ended, and only one still running is killed and waited
// for. Without that check the signal could go to a process id that has been reaped and given to
// another process.
Program::~Program() {
    if (!ExitCode()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) close(pidfd_);
    if (stderrFd_ >= 0) close(stderrFd_);
}

// The result is kept because waitpid hands out a process's status once; a second call would fail
// and look like a process still running. Death by a signal is reported as 128 plus its number, as
// shells do: SIGKILL (9) gives 137.
std::optional<int> Program::ExitCode() {
    if (exitCode_) return exitCode_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

std::string Program::Stderr() {
    // Only called once the process has ended, so reading cannot block.
    char buffer[4096];
    ssize_t n;
    // Reading empties the pipe, so the text is gathered in a member: a second call reads nothing
    // new and still returns all of it.
    while ((n = read(stderrFd_, buffer, sizeof buffer)) > 0)
        stderr_.append(buffer, static_cast<std::size_t>(n));
    return stderr_;
}

// --- the screen -----------------------------------------------------------

namespace {

// Windows come and go while the harness looks at them; a query on one that
// just went is no failure of the case.
int IgnoreVanishedWindows(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

Desktop::Desktop() : dpy_(XOpenDisplay(nullptr)), root_(0) {
    // The handler serves the whole process, so it covers the host connection too. Xlib's default
    // one would end the harness on the first query of a vanished window; with this one the query
    // just fails, and callers go on with the zeros or empty lists they started from.
    XSetErrorHandler(IgnoreVanishedWindows);
    if (dpy_ == nullptr) throw Failure("the harness cannot open the X display");
    root_ = DefaultRootWindow(dpy_);
    int base = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy_, &base, &error, &major, &minor))
        throw Failure("no XTEST extension");
    // DAMAGE is optional here, and without it changes of pixels alone do not wake Pump. At the
    // NonEmpty level the server reports once and then stays silent until the damage is subtracted,
    // so Pump has to re-arm it after each event.
    if (XDamageQueryExtension(dpy_, &damageEvent_, &error))
        damage_ = XDamageCreate(dpy_, root_, XDamageReportNonEmpty);
    // Substructure events announce each new child of the root, which Pump needs to start watching
    // it. Property events on the root wake the waits for what a window manager keeps there, such
    // as _NET_ACTIVE_WINDOW.
    XSelectInput(dpy_, root_, SubstructureNotifyMask | PropertyChangeMask);
    XSync(dpy_, False);
}

Desktop::~Desktop() {
    // No damage event may arrive while the connection closes: Xdamage's
    // handler for one then looks its extension up again, under the lock
    // XCloseDisplay holds, and the harness hung at its end (about one run
    // in ten through a compositor). So the damage object goes first, and
    // the events already on their way are read and dropped.
    if (damage_ != 0) XDamageDestroy(dpy_, damage_);
    XSelectInput(dpy_, root_, NoEventMask);
    XSync(dpy_, True);
    XCloseDisplay(dpy_);
    if (host_ != nullptr) {
        if (hostDamage_ != 0) XDamageDestroy(host_, hostDamage_);
        XSync(host_, True);
        XCloseDisplay(host_);
    }
}

Atom Desktop::AtomOf(const char* name) {
    return XInternAtom(dpy_, name, False);
}

Point Desktop::Size() const {
    return {DisplayWidth(dpy_, 0), DisplayHeight(dpy_, 0)};
}

// Takes in all that has arrived, sleeping first if nothing has. True means that at least one event
// came, damage included; false means that the deadline passed or only the watched program's end
// woke it. Requests are flushed first, since the answer waited for may depend on one still in the
// buffer.
bool Desktop::Pump(Clock::time_point deadline) {
    XFlush(dpy_);
    bool arrived = false;
    // Xlib may already have read events from the socket into its queues, where poll cannot see
    // them. Sleeping then would miss them until something else arrived, so poll is skipped when
    // either queue holds one.
    if (XQLength(dpy_) == 0 && (host_ == nullptr || XQLength(host_) == 0)) {
        // A deadline already past gives a negative number, which poll takes as waiting for ever,
        // hence the clamp to 0 below. Parts of a millisecond are cut off: with 0.6 ms left poll
        // returns at once and the caller's loop comes round again.
        const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now()).count();
        // poll ignores an entry whose descriptor is -1, so the three places stay fixed whether or
        // not a program is watched or a host display is open.
        pollfd fds[3] = {{ConnectionNumber(dpy_), POLLIN, 0},
                         {watched_ != nullptr ? watched_->ExitFd() : -1, POLLIN, 0},
                         {host_ != nullptr ? ConnectionNumber(host_) : -1, POLLIN, 0}};
        poll(fds, 3, static_cast<int>(std::max<long long>(left, 0)));
    }
    // The host's only events are its output window's damage: a change of
    // the screen the cases read.
    while (host_ != nullptr && XPending(host_) > 0) {
        XEvent event;
        XNextEvent(host_, &event);
        if (event.type == hostDamageEvent_ + XDamageNotify)
            XDamageSubtract(host_, hostDamage_, None, None);
        arrived = true;
    }
    while (XPending(dpy_) > 0) {
        XEvent event;
        XNextEvent(dpy_, &event);
        if (damage_ != 0 && event.type == damageEvent_ + XDamageNotify) {
            // Re-arm: the next change of the screen wakes us again.
            XDamageSubtract(dpy_, damage_, None, None);
            arrived = true;
            // Damage events of the screen only wake the waits. Kept out of the log, they do not
            // swell what the cases search through.
            continue;
        }
        arrived = true;
        // Wine makes its windows override-redirect first and decides when
        // it maps them: a property watched from birth is watched on those too.
        // The harness's own backdrops keep the events they were made with
        // (their presses): they are not the program's.
        const bool ours =
            event.type == CreateNotify && std::find(backdrops_.begin(), backdrops_.end(),
                                                    event.xcreatewindow.window) != backdrops_.end();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root_ && !ours &&
            (!event.xcreatewindow.override_redirect || watchedFromBirth_ != 0)) {
            // Watched from birth, so a property set before the first map is
            // seen, and every later change of it and of its focus.
            const Window w = event.xcreatewindow.window;
            if (watchedFromBirth_ == 0) {
                XSelectInput(dpy_, w, kTopLevelEvents);
            } else {
                // Held still between the selection and the reading: a change
                // in between would be both notified and already read.
                XGrabServer(dpy_);
                XSelectInput(dpy_, w, kTopLevelEvents);
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                std::vector<long> value;
                if (XGetWindowProperty(dpy_, w, watchedFromBirth_, 0, 1024, False, AnyPropertyType,
                                       &type, &format, &count, &after, &data) == Success &&
                    data != nullptr && format == 32)
                    value.assign(reinterpret_cast<const long*>(data),
                                 reinterpret_cast<const long*>(data) + count);
                if (data != nullptr) XFree(data);
                // The ungrab sits in Xlib's buffer until it is flushed, and until the server gets
                // it no other client is served, the program under test and the window manager
                // included.
                XUngrabServer(dpy_);
                XFlush(dpy_);
                // Recorded even when the value is empty, so that ValueAtBirth can tell a window
                // made without the property from one whose making was not seen.
                birthValues_.emplace_back(w, std::move(value));
            }
        }
        events_.push_back(event);
    }
    return arrived;
}

// Each arrival starts the quiet period anew, and the wait ends with the first Pump that brings
// nothing. With a quiet time of 100 ms, a screen that changes every 50 ms keeps it going until the
// timeout, which throws.
void Desktop::WaitForQuiet(Ms quiet, Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Pump(std::min(deadline, Clock::now() + quiet)))
        if (Clock::now() >= deadline) throw Failure("the screen did not settle");
}

// The condition is tested before the deadline, so one that already holds passes even with no time
// left, and what the last Pump brought is still looked at. It may run many times and must bear
// that. Callers that want to add details pass an empty description, catch the Failure and append
// to its message, which then ends in "waiting for ".
void Desktop::WaitUntil(const std::function<bool()>& condition, Ms timeout,
                        const std::string& what) {
    // A screen read through a command changes without a word to the X
    // server's clients: a Wayland compositor composes it, and Xwayland's
    // root damage tells nothing of that. There the condition is looked at
    // again every step as well.
    constexpr Ms kScreenStep{100};
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline)
            throw Failure("timed out after " + std::to_string(timeout.count()) +
                          " ms waiting for " + what);
        Pump(screenCommand_.empty() ? deadline : std::min(deadline, Clock::now() + kScreenStep));
    }
}

// For conditions whose change no event announces: the sleep is cut into steps, and the condition
// is tested at least once after each, besides after any event.
void Desktop::WaitUntilPolled(const std::function<bool()>& condition, Ms timeout, Ms step,
                              const std::string& what) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline)
            throw Failure("timed out after " + std::to_string(timeout.count()) +
                          " ms waiting for " + what);
        Pump(std::min(deadline, Clock::now() + step));
    }
}

// Tries to take the keyboard and gives it back at once; this fails while another client holds a
// grab. The XSync makes sure that the server has carried out the release before the caller goes on
// to send keys.
bool Desktop::KeyboardFree() {
    if (XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
        return false;
    XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return true;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME; empty when neither is set or
// the window is gone. The length of 1024 counts 32-bit units, so up to 4096 bytes are read.
std::string Desktop::Name(Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(dpy_, w, AtomOf("_NET_WM_NAME"), 0, 1024, False, AtomOf("UTF8_STRING"),
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count > 0)
        name.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr) XFree(data);
    if (!name.empty()) return name;
    char* legacy = nullptr;
    if (XFetchName(dpy_, w, &legacy) && legacy != nullptr) {
        name = legacy;
        XFree(legacy);
    }
    return name;
}

// Reads any property of 32-bit items whatever its type, so it serves for atoms and window ids as
// well. The result is empty for an unset property, an empty one, another format or a vanished
// window alike.
std::vector<long> Desktop::Cardinals(Window w, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(dpy_, w, AtomOf(property), 0, 1 << 20, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands out 32-bit items as an array of long, also where long has 64 bits, so the
        // data must not be walked as 32-bit integers.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

std::vector<Window> Desktop::Windows(Window w, const char* property) {
    std::vector<Window> windows;
    for (long v : Cardinals(w, property))
        windows.push_back(static_cast<Window>(v));
    return windows;
}

bool Desktop::Viewable(Window w) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(dpy_, w, &attributes) && attributes.map_state == IsViewable;
}

// Climbs from the window to the root and checks that it fits inside each ancestor on the way,
// since a frame not yet resized cuts off what it holds. A 400x60 window at (4, 24) fits a 408x88
// frame, as 404 <= 408 and 84 <= 88; in a frame 80 high it would be cut.
bool Desktop::ShownWhole(Window w) {
    if (!Viewable(w)) return false;
    const Point size = SizeOf(w);
    for (Window inner = w;;) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy_, inner, &rootReturn, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        // The root's own bounds are not tested: a window partly off the screen still counts as
        // whole.
        if (parent == root_ || parent == 0) return true;
        Point at;
        Window child = 0;
        // Measured from w itself and not from the ancestor reached last, so the offsets of all
        // frames in between are included.
        XTranslateCoordinates(dpy_, w, parent, 0, 0, &at.x, &at.y, &child);
        const Point room = SizeOf(parent);
        if (at.x < 0 || at.y < 0 || at.x + size.x > room.x || at.y + size.y > room.y) return false;
        inner = parent;
    }
}

// The position of the window's own corner on the root. The x and y of its attributes would not do,
// as they are relative to the parent, which may be a frame.
Point Desktop::RootPos(Window w) {
    Point p;
    Window child = 0;
    XTranslateCoordinates(dpy_, w, root_, 0, 0, &p.x, &p.y, &child);
    return p;
}

Point Desktop::SizeOf(Window w) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(dpy_, w, &attributes);
    return {attributes.width, attributes.height};
}

// Waits for the window manager to publish the four widths, in the order left, right, top, bottom.
// The condition also stores what it read. It ends as well when no window manager runs, and then
// the extents are four zeros.
std::vector<long> Desktop::FrameExtents(Window w) {
    std::vector<long> extents;
    WaitUntil(
        [&] {
            return (extents = Cardinals(w, "_NET_FRAME_EXTENTS")).size() == 4 ||
                   !WindowManagerRunning();
        },
        Ms(3000), "the window manager's frame extents of window " + std::to_string(w));
    if (extents.size() != 4) extents = {0, 0, 0, 0};
    return extents;
}

// Must be called before the program makes its window: values are recorded only as Pump meets a
// CreateNotify. It also makes Pump watch override-redirect windows, which it otherwise passes
// over.
void Desktop::WatchFromBirth(const char* property) {
    watchedFromBirth_ = AtomOf(property);
}

std::optional<std::vector<long>> Desktop::ValueAtBirth(Window w) {
    for (const auto& [window, value] : birthValues_)
        if (window == w) return value;
    return std::nullopt;
}

Window Desktop::TransientFor(Window w) {
    Window owner = 0;
    return XGetTransientForHint(dpy_, w, &owner) ? owner : 0;
}

// Searches the window tree down to three levels below the root. When a pid is given, a window
// without _NET_WM_PID does not match. Returns 0 when nothing fits.
Window Desktop::FindViewable(const std::string& name, std::optional<pid_t> pid) {
    // Clients sit on the root, or inside a window manager's frame.
    std::function<Window(Window, int)> search = [&](Window parent, int depth) -> Window {
        Window rootReturn = 0, parentReturn = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy_, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
        Window found = 0;
        // XQueryTree lists children bottom first, so counting down finds the topmost match. The
        // decrement inside the test lets the unsigned index reach 0 without wrapping inside the
        // loop.
        for (unsigned int i = count; i-- > 0 && found == 0;) {
            const Window w = children[i];
            const auto pids = Cardinals(w, "_NET_WM_PID");
            const bool pidMatches = !pid || (!pids.empty() && pids[0] == *pid);
            if (pidMatches && Name(w) == name && Viewable(w))
                found = w;
            else if (depth < 3)
                found = search(w, depth + 1);
        }
        if (children != nullptr) XFree(children);
        return found;
    };
    return search(root_, 1);
}

// Text for failure messages: the named windows down to the depth FindViewable searches. Unnamed
// ones, as frames often are, are left out but still descended into.
std::string Desktop::Describe() {
    std::string text;
    std::function<void(Window, int)> walk = [&](Window parent, int depth) {
        Window rootReturn = 0, parentReturn = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy_, parent, &rootReturn, &parentReturn, &children, &count)) return;
        for (unsigned int i = 0; i < count; ++i) {
            const std::string name = Name(children[i]);
            if (!name.empty()) {
                const auto pid = Cardinals(children[i], "_NET_WM_PID");
                const Point size = SizeOf(children[i]);
                text += " \"" + name + "\" pid " + (pid.empty() ? "-" : std::to_string(pid[0])) +
                        " " + std::to_string(size.x) + "x" + std::to_string(size.y) + " at " +
                        Show(RootPos(children[i])) +
                        (Viewable(children[i]) ? " viewable;" : " not viewable;");
            }
            if (depth < 3) walk(children[i], depth + 1);
        }
        if (children != nullptr) XFree(children);
    };
    walk(root_, 1);
    return text;
}

std::string Desktop::DescribeFocus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &focus, &revert);
    std::string text = "the keyboard focus is on window " + std::to_string(focus);
    // The focus may be None (0) or PointerRoot (1), which are not windows and have no name to ask
    // for.
    const std::string name = focus > PointerRoot ? Name(focus) : "";
    if (!name.empty()) text += " \"" + name + "\"";
    const auto active = Windows(root_, "_NET_ACTIVE_WINDOW");
    if (!active.empty()) text += ", the active window is " + std::to_string(active[0]);
    return text;
}

bool Desktop::IsActive(Window w) {
    // The server's focus first: the window manager's _NET_ACTIVE_WINDOW
    // alone can still name the window of the program started before, whose
    // id the new one's may well be, while the keys go elsewhere.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &focus, &revert);
    if (focus != w) return false;
    // Without a window manager nobody keeps _NET_ACTIVE_WINDOW, so the server's focus alone
    // decides.
    if (!WindowManagerRunning()) return true;
    const auto active = Windows(root_, "_NET_ACTIVE_WINDOW");
    return !active.empty() && active[0] == w;
}

bool Desktop::HasState(Window w, const char* state) {
    const Atom wanted = AtomOf(state);
    for (long s : Cardinals(w, "_NET_WM_STATE"))
        if (static_cast<Atom>(s) == wanted) return true;
    return false;
}

bool Desktop::WindowManagerSupports(const char* hint) {
    const Atom wanted = AtomOf(hint);
    for (long s : Cardinals(root_, "_NET_SUPPORTED"))
        if (static_cast<Atom>(s) == wanted) return true;
    return false;
}

// Compares the two windows' ancestors directly under the root, because a framed window is stacked
// by its frame. A vanished window yields 0, which matches no child, so the answer is then false.
bool Desktop::StackedAbove(Window upper, Window lower) {
    // The root's child that holds w: its frame, or w itself.
    const auto topLevel = [&](Window w) {
        for (;;) {
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(dpy_, w, &rootReturn, &parent, &children, &count)) return Window{0};
            if (children != nullptr) XFree(children);
            if (parent == root_ || parent == 0) return w;
            w = parent;
        }
    };
    const Window up = topLevel(upper), low = topLevel(lower);
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, root_, &rootReturn, &parent, &children, &count)) return false;
    // Bottom first: whichever of the two comes later is above.
    bool lowerSeen = false, above = false;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == low) lowerSeen = true;
        if (children[i] == up) above = lowerSeen;
    }
    if (children != nullptr) XFree(children);
    return above;
}

// Replaces the harness's whole event mask on the window, including the one Pump set at its
// creation. The mask given must therefore contain all events still wanted from it.
void Desktop::Select(Window w, long mask) {
    XSelectInput(dpy_, w, mask);
}

// A request about w to the window manager, its first two data fields in the
// order the message type defines them.
void Desktop::SendToWindowManager(Window w, const char* type, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = AtomOf(type);
    event.xclient.format = 32;
    int i = 0;
    // Format 32 has room for five values, so data must not hold more. Fields not given stay 0 from
    // the event's initialisation.
    for (long value : data)
        event.xclient.data.l[i++] = value;
    // Sent to the root with the substructure masks, which is where a window manager listens for
    // requests, and not to the window the message is about.
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy_);
}

// A round trip through the window manager. It reads its events in order, so once it has answered a
// request about a fresh probe window, it has also taken in what the server sent it before. The
// first XSync makes the server finish the harness's earlier requests. Where the manager does not
// support the request, this returns at once and promises nothing.
void Desktop::WindowManagerCaughtUp() {
    if (!WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS")) return;
    XSync(dpy_, False);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                       CopyFromParent, CWEventMask, &attributes);
    SendToWindowManager(probe, "_NET_REQUEST_FRAME_EXTENTS", {});
    WaitUntil([&] { return Cardinals(probe, "_NET_FRAME_EXTENTS").size() == 4; }, Ms(3000),
              "the window manager's answer to a frame extents request");
    XDestroyWindow(dpy_, probe);
    XFlush(dpy_);
}

// Time, then the source: 2, a pager or taskbar asks.
void Desktop::CloseByWindowManager(Window w) {
    SendToWindowManager(w, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

// North-west gravity (1), x and y given (bits 8 and 9), from a pager (2).
void Desktop::MoveByWindowManager(Window w, Point root) {
    // The flags come to 1 + 256 + 512 + 8192 = 8961. The bits for width and height are left out,
    // so the window keeps its size and the two last fields are not used.
    SendToWindowManager(w, "_NET_MOVERESIZE_WINDOW",
                        {1 | 1 << 8 | 1 << 9 | 2 << 12, root.x, root.y});
}

void Desktop::Minimise(Window w) {
    XIconifyWindow(dpy_, w, DefaultScreen(dpy_));
    XFlush(dpy_);
}

// The source first (2, a pager or taskbar asks), then the time.
void Desktop::RestoreByTaskbar(Window w) {
    SendToWindowManager(w, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
}

bool Desktop::WindowManagerRunning() {
    return !Cardinals(root_, "_NET_SUPPORTING_WM_CHECK").empty();
}

// A compositor owns the selection named for its screen; the name here is that of screen 0.
bool Desktop::CompositorRunning() {
    return XGetSelectionOwner(dpy_, AtomOf("_NET_WM_CM_S0")) != None;
}

void Desktop::WaitForWindowManager() {
    // The window manager announces itself on the root before it is done
    // starting, and a window mapped in between may never be managed. So a
    // probe window is mapped and the wait ends once the manager has taken
    // it on (WM_STATE set on it); a probe lost that way is mapped again.
    WaitUntil([&] { return WindowManagerRunning(); }, Ms(10000), "the window manager");
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(dpy_, root_, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWEventMask, &attributes);
    for (int attempt = 1;; ++attempt) {
        XMapWindow(dpy_, probe);
        try {
            WaitUntil([&] { return !Cardinals(probe, "WM_STATE").empty(); }, Ms(1000), "");
            break;
        } catch (const Failure&) {
            if (attempt == 10) throw Failure("the window manager does not manage windows");
            // Mapping a window that is already mapped does nothing, so the probe is unmapped
            // first: the next XMapWindow then gives the window manager a new request to act on.
            XUnmapWindow(dpy_, probe);
        }
    }
    XDestroyWindow(dpy_, probe);
    XSync(dpy_, False);
}

void Desktop::WaitForCompositor() {
    // A compositor takes the _NET_WM_CM_S0 selection; XFixes tells us when.
    XFixesSelectSelectionInput(dpy_, root_, AtomOf("_NET_WM_CM_S0"),
                               XFixesSetSelectionOwnerNotifyMask);
    // The condition asks for the owner directly, so a compositor that was there before the
    // selection was watched passes at once. The XFixes event only wakes the wait.
    WaitUntil([&] { return CompositorRunning(); }, Ms(10000), "the compositor");
}

namespace {

// The position of the mask's lowest set bit: 0x00FF0000 gives 16. An empty mask gives 0, where the
// loop would otherwise not end.
int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
        mask >>= 1, ++shift;
    return shift;
}

// The length of the run of ones in the mask: 0xF800 is shifted down to 0x1F and gives 5.
int MaskBits(unsigned long mask) {
    int bits = 0;
    for (mask >>= MaskShift(mask); mask & 1; mask >>= 1)
        ++bits;
    return bits;
}

// Brings a channel of any width to 8 bits by shifting alone, so a narrow one does not reach full
// white: 31 of 5 bits becomes 248. Of a 10-bit channel the two lowest bits are dropped, and 1023
// becomes 255.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
    const int bits = MaskBits(mask);
    const unsigned long value = (pixel & mask) >> MaskShift(mask);
    return static_cast<std::uint32_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

// The way back from 8 bits to the mask's width. Narrowing loses the low bits: 203 in a 5-bit
// channel is stored as 25, which Channel reads as 200.
unsigned long FromChannel(std::uint32_t value, unsigned long mask) {
    const int bits = MaskBits(mask);
    const unsigned long v =
        bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return (v << MaskShift(mask)) & mask;
}

// Keeps only the three colour channels, so an alpha in the pixel is lost here; MostOpaqueAlpha
// reads the raw pixels for that reason.
Picture ToPicture(XImage* image) {
    Picture picture{image->width, image->height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(image->width) * image->height);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(Channel(pixel, image->red_mask) << 16 |
                                     Channel(pixel, image->green_mask) << 8 |
                                     Channel(pixel, image->blue_mask));
        }
    return picture;
}

// A pixmap has no visual, and Xlib leaves an image of one without colour
// masks: it holds pixels of the screen's depth, laid out as the screen's.
XImage* ImageOf(Display* dpy, Drawable d, Rect r) {
    XImage* image = XGetImage(dpy, d, r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (image != nullptr && image->red_mask == 0) {
        const Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
        image->red_mask = visual->red_mask;
        image->green_mask = visual->green_mask;
        image->blue_mask = visual->blue_mask;
    }
    return image;
}

Picture PictureOf(Display* dpy, Drawable d, Rect r) {
    XImage* image = ImageOf(dpy, d, r);
    if (image == nullptr) throw Failure("cannot read the screen's pixels");
    Picture picture = ToPicture(image);
    XDestroyImage(image);
    return picture;
}

} // namespace

// Makes Grab read this screen from another display on which it is shown in a window. That window
// is taken to be the first viewable child of the host's root with exactly this screen's size. Its
// position is read once, here, so it has to stay where it is afterwards.
void Desktop::ReadScreenFrom(const std::string& hostDisplay) {
    host_ = XOpenDisplay(hostDisplay.c_str());
    if (host_ == nullptr) throw Failure("the harness cannot open the host display " + hostDisplay);
    const Window hostRoot = DefaultRootWindow(host_);
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(host_, hostRoot, &rootBack, &parent, &children, &count);
    Window output = 0;
    for (unsigned i = 0; i < count && output == 0; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(host_, children[i], &a) && a.map_state == IsViewable &&
            Point{a.width, a.height} == Size()) {
            output = children[i];
            hostOrigin_ = {a.x, a.y};
        }
    }
    if (children != nullptr) XFree(children);
    if (output == 0)
        throw Failure("no window of the screen's size on the host display " + hostDisplay);
    int error = 0;
    if (!XDamageQueryExtension(host_, &hostDamageEvent_, &error))
        throw Failure("no DAMAGE extension on the host display " + hostDisplay);
    // Lets Pump wake when the shown output changes, as the nested server's own damage need not
    // tell of it.
    hostDamage_ = XDamageCreate(host_, output, XDamageReportNonEmpty);
    XSync(host_, False);
}

Picture Desktop::Grab(Rect r) {
    // The host display goes before the screen command, and the root window is read only when
    // neither is set. On the host the rectangle is shifted by the output window's place: with the
    // window at (100, 50), the point (10, 10) is read at (110, 60).
    if (host_ != nullptr)
        return PictureOf(host_, DefaultRootWindow(host_),
                         {hostOrigin_.x + r.x, hostOrigin_.y + r.y, r.width, r.height});
    if (!screenCommand_.empty()) return GrabThroughCommand(r);
    return GrabFrom(root_, r);
}

// The rectangle as the screen command writes it: "P6", the width and the
// height, 255, then the pixels, three bytes each.
Picture Desktop::GrabThroughCommand(Rect r) {
    const std::string command = screenCommand_ + " " + std::to_string(r.x) + " " +
                                std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                                std::to_string(r.height);
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) throw Failure("cannot run the screen command: " + command);
    std::string bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
        bytes.append(buffer, n);
    const int status = pclose(out);
    int width = 0, height = 0, maximum = 0, header = 0;
    // The %n stores the header's length and is not counted in sscanf's result, hence 3. One
    // whitespace byte follows the header before the pixels. A 2x1 picture with the header "P6 2 1
    // 255" must be 10 + 1 + 6 = 17 bytes; any other size is refused, which keeps the loop below
    // inside the buffer.
    if (status != 0 ||
        std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &header) != 3 ||
        width != r.width || height != r.height || maximum != 255 ||
        bytes.size() != static_cast<std::size_t>(header) + 1 + 3 * std::size_t(width) * height)
        throw Failure("the screen command gave no " + std::to_string(r.width) + "x" +
                      std::to_string(r.height) + " picture (exit status " + std::to_string(status) +
                      "): " + command);
    Picture picture{width, height, {}};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + header + 1;
    for (int i = 0; i < width * height; ++i, p += 3)
        picture.pixels.push_back(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    return picture;
}

Picture Desktop::GrabFrom(Drawable d, Rect r) {
    return PictureOf(dpy_, d, r);
}

void Desktop::Put(Drawable d, const Picture& picture) {
    const auto width = static_cast<unsigned>(picture.width),
               height = static_cast<unsigned>(picture.height);
    // Read first for an image in the server's own format, then filled in.
    XImage* image = ImageOf(dpy_, d, {0, 0, picture.width, picture.height});
    if (image == nullptr) throw Failure("cannot write a picture to the server");
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.At(x, y);
            XPutPixel(image, x, y,
                      FromChannel(p >> 16 & 0xFF, image->red_mask) |
                          FromChannel(p >> 8 & 0xFF, image->green_mask) |
                          FromChannel(p & 0xFF, image->blue_mask));
        }
    // Made for this drawable, since a graphics context only works with drawables of the depth it
    // was created for, and d may differ from the screen in that.
    const GC gc = XCreateGC(dpy_, d, 0, nullptr);
    XPutImage(dpy_, d, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(dpy_, gc);
    XDestroyImage(image);
}

Window Desktop::Backdrop(Rect r, std::uint32_t rgb) {
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager out, so the backdrop lands exactly where asked.
    // In the other mode it is a managed window of the desktop type, and the hints below have to
    // secure its place.
    attributes.override_redirect = desktopBackdrops_ ? False : True;
    attributes.background_pixel = rgb; // 24-bit TrueColor, as the test server runs
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    const Window w =
        XCreateWindow(dpy_, root_, r.x, r.y, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    // Recorded before Pump can read its CreateNotify. Pump knows the harness's own windows by this
    // list, and would otherwise replace the event mask and lose the button presses.
    backdrops_.push_back(w);
    if (desktopBackdrops_) {
        // Where it is asked to be, never given the keyboard.
        const Atom desktop = AtomOf("_NET_WM_WINDOW_TYPE_DESKTOP");
        XChangeProperty(dpy_, w, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&desktop), 1);
        XSizeHints size{};
        size.flags = USPosition | USSize | PWinGravity;
        size.x = r.x, size.y = r.y, size.width = r.width, size.height = r.height;
        // Static gravity asks that the window's own corner stay at the given point, without a
        // shift for a frame the manager may add.
        size.win_gravity = StaticGravity;
        XSetWMNormalHints(dpy_, w, &size);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(dpy_, w, &hints);
        XMapWindow(dpy_, w);
        // The window manager handles the map in its own time and may first place the window
        // elsewhere, so both its being viewable and its position are waited for.
        WaitUntil(
            [&] {
                return Viewable(w) && RootPos(w) == Point{r.x, r.y};
            },
            Ms(3000), "the desktop backdrop at " + Show({r.x, r.y}));
        return w;
    }
    XMapWindow(dpy_, w);
    // Puts it beneath all the other windows, so of several backdrops a later one lies under the
    // earlier ones.
    XLowerWindow(dpy_, w);
    XSync(dpy_, False);
    return w;
}

// Sets the root's background for the server and for compositors alike. The pixmap is kept after
// this returns, because the property goes on naming it and a compositor may read it later.
void Desktop::Wallpaper(const Picture& picture) {
    const int screen = DefaultScreen(dpy_);
    const unsigned depth = static_cast<unsigned>(DefaultDepth(dpy_, screen));
    const Pixmap pixmap = XCreatePixmap(dpy_, root_, static_cast<unsigned>(picture.width),
                                        static_cast<unsigned>(picture.height), depth);
    XImage* image = XCreateImage(dpy_, DefaultVisual(dpy_, screen), depth, ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(picture.width),
                                 static_cast<unsigned>(picture.height), 32, 0);
    // Allocated with malloc because XDestroyImage releases it with free. The line length was given
    // as 0 above, which has Xlib work it out, so it can only be read once the image exists.
    image->data = static_cast<char*>(
        std::malloc(static_cast<std::size_t>(image->bytes_per_line) * picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            XPutPixel(image, x, y, picture.At(x, y)); // 24-bit TrueColor
    XPutImage(dpy_, pixmap, DefaultGC(dpy_, screen), image, 0, 0, 0, 0,
              static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(dpy_, root_, pixmap);
    // Compositors draw the desktop from this property.
    XChangeProperty(dpy_, root_, AtomOf("_XROOTPMAP_ID"), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    // A new background does not repaint what is already shown; clearing the root does.
    XClearWindow(dpy_, root_);
    XSync(dpy_, False);
}

void Desktop::WritePpm(const std::string& path) {
    const Point size = Size();
    const Picture shot = Grab({0, 0, size.x, size.y});
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << size.x << ' ' << size.y << "\n255\n";
    for (std::uint32_t pixel : shot.pixels) {
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                             static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
    // One check is enough: a stream that failed to open or to write stays failed, so an error at
    // any point shows here.
    if (!out) throw Failure("cannot write " + path);
}

void Desktop::ClearBackdrops() {
    for (Window w : backdrops_)
        XDestroyWindow(dpy_, w);
    backdrops_.clear();
    XSync(dpy_, False);
}

// Puts the pointer on the last pixel at the bottom right, out of the way of hover effects: (1919,
// 1079) on a 1920x1080 screen.
void Desktop::ParkPointer() {
    const Point size = Size();
    MoveTo({size.x - 1, size.y - 1});
    XSync(dpy_, False);
}

// XTEST input goes through the server like that of a real device, so grabs and focus apply to it
// and programs do not see it marked as sent. The -1 means the screen the pointer is on.
void Desktop::MoveTo(Point root) {
    XTestFakeMotionEvent(dpy_, -1, root.x, root.y, CurrentTime);
    XFlush(dpy_);
}

void Desktop::Button(unsigned button, bool press) {
    XTestFakeButtonEvent(dpy_, button, press, CurrentTime);
    XFlush(dpy_);
}

// Does not wait for any effect. Requests on one connection are handled in order, so the press
// comes after the motion and the release after the press.
void Desktop::Click(Point root, unsigned button) {
    MoveTo(root);
    Button(button, true);
    Button(button, false);
}

// Leaves the event in Xlib's buffer, so that Chord can send several in one write; Key flushes
// after each. It presses the key that carries the keysym and adds no modifier, so a keysym that
// needs Shift needs it from the caller.
void Desktop::FakeKey(unsigned long keysym, bool press) {
    XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, keysym), press, CurrentTime);
}

void Desktop::Key(unsigned long keysym, bool press) {
    FakeKey(keysym, press);
    XFlush(dpy_);
}

void Desktop::Chord(const std::vector<unsigned long>& modifiers, unsigned long key) {
    // One write. Xwayland takes the modifiers its compositor tells it on a
    // change of keyboard focus between its windows, none held by the
    // compositor's count; told between the modifier's press and the key's,
    // they sent the key without it: under kwin_wayland, a Ctrl+Right after
    // a box closed came as a plain Right in 16 of 1000 tries with a write
    // for each key event, and in none of 1000 with one write for all.
    for (unsigned long m : modifiers)
        FakeKey(m, true);
    FakeKey(key, true);
    FakeKey(key, false);
    // Modifiers are released in reverse, as fingers nest: Shift and Ctrl with Right go down in
    // that order, then Right, Ctrl and Shift come up.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        FakeKey(*m, false);
    XFlush(dpy_);
}

} // namespace e2e
