// The probe's own connection to the X server: it watches top-level windows
// appear, waits for the one under test to be mapped and to reach its
// opacity, and times key presses against the damage they cause.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace probe {

using Clock = std::chrono::steady_clock;

struct KeyTiming {
    std::vector<double> latenciesMs;
    int missed = 0;          // presses that drew nothing within the time-out
    bool focusGiven = false; // the probe had to set the focus itself
};

class Desktop {
  public:
    // The first picture ends at the last drawing before a pause this long:
    // a fade's later frames, 10 ms apart, are not part of it.
    static constexpr std::chrono::milliseconds kPictureQuiet{5};

    // Opens $DISPLAY and starts watching the root's children. Throws when
    // the server lacks DAMAGE or XTEST.
    Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();

    // Waits for a window whose name or class is `name` to be mapped and
    // returns when its MapNotify arrived. With a size, only a window of that
    // size counts (Wine maps 1 x 1 helper windows under the program's name).
    std::optional<Clock::time_point>
    WaitMapped(const std::string& name, std::optional<XRectangle> size, Clock::time_point deadline);
    // Waits for the mapped window's _NET_WM_WINDOW_OPACITY to equal `value`
    // (on the window itself or on the frame a window manager put it in), or
    // for a 32-bit window without it, for its most opaque pixel's alpha to.
    // The pixels are read only once the first picture is over (no drawing
    // for kPictureQuiet), so that reading them dates no drawing of it late.
    std::optional<Clock::time_point> WaitOpacity(unsigned long value, Clock::time_point deadline);
    // The server's time now, in its milliseconds (one round trip).
    Time ServerTime();
    // When the mapped window's first picture was complete, in the server's
    // time: the last drawing on it (by the program or, for its background,
    // by the server) before the first pause of kPictureQuiet in its drawing,
    // leaving out the drawings that left a 32-bit window wholly clear (the
    // server's fill of a clear background at the map): under a compositor
    // they show nothing. The probe looks at the window's alpha after each
    // drawing while it reads events, until one shows something.
    // Later drawings (exposures, a clock's tick) are not the start's. The
    // server's own time of each drawing, not when the probe read of it: a
    // probe kept from reading by the machine's load would date it late.
    std::optional<Time> FirstPictureDone() const;
    // False when the drawings that first made a 32-bit window show
    // something came in more than one burst before the probe could look:
    // FirstPictureDone is then the last of those bursts.
    bool FirstPictureTold() const { return pictureTold_; }
    // For a 32-bit window, the server's time of the first drawing that made
    // it show anything: the latest it can have been, and the earliest (the
    // two differ when the probe could not look between the drawings).
    std::optional<Time> FirstShown() const { return shownAt_; }
    std::optional<Time> FirstShownEarliest() const { return shownFrom_; }
    // The server's time of every drawing on the mapped window so far.
    std::vector<Time> DrawTimes() const;
    // _NET_WM_PID of the mapped window, 0 when it has none.
    unsigned long WindowPid();
    // Presses Ctrl+Right and Ctrl+Left in turn, each timed from the press
    // to the first damage of the window that overlaps `area` (client pixels).
    KeyTiming TimeKeys(int presses, std::chrono::milliseconds perPress, XRectangle area);
    // Keeps reading events until `until`, so the server never waits on us.
    void PassTime(Clock::time_point until);
    // WM_DELETE_WINDOW, as a window manager's close command sends it.
    void RequestClose();

  private:
    bool NextEvent(XEvent& event, Clock::time_point deadline);
    // When the first picture's burst of drawing is over, or will be if
    // nothing more is drawn; nothing while the window has not been drawn on.
    std::optional<Clock::time_point> FirstPictureSettled() const;
    void Track(Window window);
    void Handle(const XEvent& event);
    void HandleMap(const XMapEvent& event);
    bool Matches(Window window);
    std::optional<Window> FindNamed(Window top, int depth);
    std::optional<unsigned long> ReadOpacity(Window window);
    // Whether the mapped window carries the opacity in its own alpha
    // instead of the property, and its most opaque pixel is there.
    bool AlphaReached(unsigned long value);
    // Whether the drawings so far leave the mapped window showing something
    // (any window but a wholly clear 32-bit one); those that leave it clear
    // are not part of its first picture.
    void LookWhetherShown();
    bool HasFocus();
    bool WaitFocus(Clock::time_point deadline);
    bool WaitDamage(Clock::time_point deadline);
    void PressKey(unsigned keysym, bool down);

    Display* display_;
    Window root_;
    int damageEvent_ = 0;
    unsigned long damage_ = 0;
    bool damaged_ = false;
    // The mapped window was drawn on since its alpha was last looked at.
    bool alphaChanged_ = false;
    // Its first drawings that left it wholly clear (or, read late, came
    // before the burst that was seen to show something), whether one since
    // has shown something, and whether it was drawn on since it was looked at.
    std::size_t clearDrawings_ = 0;
    bool pictureShown_ = false;
    bool lookWanted_ = false;
    bool pictureTold_ = true;
    std::optional<Time> shownAt_;
    std::optional<Time> shownFrom_;
    XRectangle watchedArea_{};
    std::string name_;
    std::optional<XRectangle> size_;
    std::set<Window> tracked_;
    // Damage objects made at each top-level's creation, so that nothing it
    // draws before its map is missed, and when each was drawn on.
    std::map<Window, unsigned long> drawWatch_;
    std::map<Window, std::vector<Clock::time_point>> drawnAt_;
    std::map<Window, std::vector<Time>> serverDrawnAt_;
    // A window of the probe's own, whose property changes tell the time.
    Window clockWindow_ = 0;
    unsigned long clockAtom_;
    Window target_ = 0;
    XWindowAttributes targetAttributes_{};
    std::optional<Clock::time_point> mappedAt_;
    std::optional<Clock::time_point> opacityAt_;
    unsigned long wantedOpacity_ = 0;
    unsigned long opacityAtom_;
    unsigned long pidAtom_;
    unsigned long netNameAtom_;
    unsigned long utf8Atom_;
};

} // namespace probe
