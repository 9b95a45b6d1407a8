/*
 * Starts the ruler, waits for its window and then checks position, tick, readout and info box by
 * polling the X server until the expected state shows or a deadline passes. RulerRun holds the
 * window, the reference art and how pixels have to be compared: exactly, blended by a compositor,
 * or only against earlier readings under Wine. The expected readout is drawn here with Xft over
 * the ruler's own art and compared pixel by pixel. Failed waits are mostly caught and thrown again
 * with what was last seen, the focus and the keys delivered. The functions outside the class build
 * on a started run, and several read or trim the event list kept by the Desktop.
 */
#include "e2e_ruler.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace e2e {

// Judges the condition once, as it is now; a state that still has to come about needs WaitUntil
// instead.
void Expect(bool condition, const std::string& what) {
    if (!condition) throw Failure(what);
}

namespace {

// The caller owns the font and has to close it. A family that is not installed normally yields
// fontconfig's substitute, not a null pointer.
XftFont* OpenFace(Display* dpy, const TextFace& face) {
    // The same request as the X11 backend's: family, pixel size, weight and
    // antialiasing, the rest left to fontconfig's match.
    XftFont* font = XftFontOpen(
        dpy, DefaultScreen(dpy), XFT_FAMILY, XftTypeString, face.family.c_str(), XFT_PIXEL_SIZE,
        XftTypeDouble, face.pixelSize, XFT_WEIGHT, XftTypeInteger,
        face.bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_ANTIALIAS, XftTypeBool, True, nullptr);
    if (font == nullptr)
        throw Failure("fontconfig has no face for \"" + face.family + "\" nor a substitute");
    return font;
}

} // namespace

int TextAdvance(Desktop& screen, const TextFace& face, const std::string& text) {
    XftFont* font = OpenFace(screen.Dpy(), face);
    XGlyphInfo info{};
    XftTextExtentsUtf8(screen.Dpy(), font, reinterpret_cast<const FcChar8*>(text.data()),
                       static_cast<int>(text.size()), &info);
    XftFontClose(screen.Dpy(), font);
    // The advance of the pen, not the width of the ink, so side bearings and trailing spaces count
    // when the text is centred by it.
    return info.xOff;
}

Picture DrawText(Desktop& screen, const Picture& under, const TextFace& face, int left,
                 const std::string& text, std::uint32_t rgb) {
    Display* dpy = screen.Dpy();
    const int number = DefaultScreen(dpy);
    const Pixmap pixmap = XCreatePixmap(dpy, screen.Root(), static_cast<unsigned>(under.width),
                                        static_cast<unsigned>(under.height),
                                        static_cast<unsigned>(DefaultDepth(dpy, number)));
    // The background has to be there before the text, because antialiased edges mix the text's
    // colour with the pixels already beneath them.
    screen.Put(pixmap, under);
    XftFont* font = OpenFace(dpy, face);
    Visual* visual = DefaultVisual(dpy, number);
    const Colormap colormap = DefaultColormap(dpy, number);
    XftDraw* draw = XftDrawCreate(dpy, pixmap, visual, colormap);
    // Each channel of 8 bits widened to 16, 0xFF to 0xFFFF; opaque.
    const XRenderColor value{static_cast<unsigned short>((rgb >> 16 & 0xFF) * 0x101),
                             static_cast<unsigned short>((rgb >> 8 & 0xFF) * 0x101),
                             static_cast<unsigned short>((rgb & 0xFF) * 0x101), 0xFFFF};
    XftColor colour{};
    XftColorAllocValue(dpy, visual, colormap, &value, &colour);
    // Xft places text by its baseline; putting that at the ascent makes the line's top row 0 of
    // the picture.
    XftDrawStringUtf8(draw, &colour, font, left, font->ascent,
                      reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
    XftColorFree(dpy, visual, colormap, &colour);
    XftDrawDestroy(draw);
    XftFontClose(dpy, font);
    Picture drawn = screen.GrabFrom(pixmap, {0, 0, under.width, under.height});
    XFreePixmap(dpy, pixmap);
    return drawn;
}

RulerRun::RulerRun(Desktop& s, const Options& options)
    : screen(s), program(options.program), ruler_(ReadBmp(options.assets + "/ruler.bmp")),
      tick_(ReadBmp(options.assets + "/tick.bmp")) {
    screen.Watch(&program);
    try {
        screen.WaitUntil(
            [&] {
                // A program that has already ended will not show a window, so this fails at once
                // instead of using up the ten seconds.
                if (program.ExitCode())
                    throw Failure("the program ended at start: " + program.Stderr());
                window = screen.FindViewable("UlmekRuler", program.Pid());
                // Finding the window is not enough: it must also have its full size and be wholly
                // shown, since the cases read pixels from it straight away.
                return window != 0 && screen.SizeOf(window) == Point{kWidth, kHeight} &&
                       screen.ShownWhole(window);
            },
            Ms(10000), "");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) +
                      "; no ruler window on the screen, windows: " + screen.Describe());
    }
    startToViewable = std::chrono::duration_cast<Ms>(Clock::now() - program.Started());
    // The key presses too, so that a failure can tell a key the window
    // never got from one the program did not answer.
    screen.Select(window, Desktop::kTopLevelEvents | KeyPressMask);
    // Wine draws text with its own fonts and rasteriser; a compositor
    // blends the window with what is beneath, the backdrop where a case
    // reads the readout.
    underWine_ = UnderWine(options);
    wakeCompositor_ = options.wakeCompositor && screen.CompositorRunning();
    // Without a drawing to compare with, ExpectReadout falls back on the pictures it has seen
    // before.
    readoutDrawn_ = !underWine_;
    readoutBlended_ = screen.CompositorRunning();
}

// Lays art over what is beneath at an opacity of 216 of 255, channel by channel, rounded to
// nearest. White over black gives (255 * 216 + 127) / 255 = 216, black over white gives 39, and
// two equal colours stay as they are. With 0 beneath, the result is the art premultiplied by its
// alpha.
std::uint32_t Blended(std::uint32_t art, std::uint32_t under) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t a = (art >> shift) & 0xFF, b = (under >> shift) & 0xFF;
        out |= ((a * 216 + b * 39 + 127) / 255) << shift;
    }
    return out;
}

// Blended colours may be off by one in each channel, as a compositor may round differently: 216
// passes for 217 but not for 218. Without blending the whole values must be equal.
bool Matches(std::uint32_t shown, std::uint32_t expected, bool blended) {
    if (!blended) return shown == expected;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((shown >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > 1) return false;
    }
    return true;
}

namespace {

// The first left edge at which every solid pixel of the tick shows as
// `shows` judges it, -1 where there is none.
int FindTick(const Picture& tick,
             const std::function<bool(int left, int x, int y, std::uint32_t art)>& shows) {
    // The last position tried is the one where the tick's right edge meets the ruler's, so left +
    // x stays inside a band kWidth wide.
    for (int left = 0; left + tick.width <= kWidth; ++left) {
        bool matches = true;
        for (int y = 0; y < tick.height && matches; ++y)
            for (int x = 0; x < tick.width && matches; ++x) {
                const std::uint32_t art = tick.At(x, y);
                // Pixels of the key colour are see-through in the art and say nothing about where
                // the tick is.
                if (art != kKey) matches = shows(left, x, y, art);
            }
        if (matches) return left;
    }
    return -1;
}

} // namespace

// Finds the tick in the pixels on the screen, as a user would see it, and gives its left edge
// relative to the ruler or -1. The position is asked for anew at each call, so it can be polled
// while the ruler moves.
int RulerRun::TickLeft() {
    const Point origin = Pos();
    const Picture band = screen.Grab({origin.x, origin.y + kTickTop, kWidth, tick_.height});
    // Through a compositor the tick is blended with what lies beneath the
    // band, read beside it: the nearest see-through pixel of the row.
    const bool blended = screen.CompositorRunning();
    const auto beneath = [&](int left, int y) {
        for (int x : {left - 1, left + tick_.width})
            if (x >= 0 && x < kWidth && ruler_.At(x, kTickTop + y) == kKey) return band.At(x, y);
        // With no see-through pixel on either side, black is taken to lie beneath.
        return std::uint32_t{0};
    };
    return FindTick(tick_, [&](int left, int x, int y, std::uint32_t art) {
        return Matches(band.At(left + x, y), blended ? Blended(art, beneath(left, y)) : art,
                       blended);
    });
}

// Looks for the tick in the window's own pixels, past any compositor, to tell in a failure whether
// the program drew it. -1 means either that no tick matched or that the window has no 32-bit depth
// to read an alpha from.
int RulerRun::OwnTickLeft() {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(screen.Dpy(), window, &attributes) || attributes.depth != 32)
        return -1;
    // The window's colours, premultiplied by its alpha of 216.
    const Picture band = screen.GrabFrom(window, {0, kTickTop, kWidth, tick_.height});
    return FindTick(tick_, [&](int left, int x, int y, std::uint32_t art) {
        return Matches(band.At(left + x, y), Blended(art, 0), true);
    });
}

Picture RulerRun::Readout() {
    const Point at = At({kReadout.x, kReadout.y});
    return screen.Grab({at.x, at.y, kReadout.width, kReadout.height});
}

// Makes the picture the readout should show for a text: the ruler's art cut out at the readout's
// box, with the text centred on it. It is not blended yet; callers do that where a compositor
// runs.
Picture RulerRun::ReadoutDrawn(const std::string& text) {
    // The label's font as the window description gives it: Tahoma, 19
    // pixels high, bold, white.
    const TextFace face{"Tahoma", 19, true};
    Picture under{kReadout.width, kReadout.height, {}};
    for (int y = 0; y < kReadout.height; ++y)
        for (int x = 0; x < kReadout.width; ++x)
            under.pixels.push_back(ruler_.At(kReadout.x + x, kReadout.y + y));
    const Picture drawn =
        DrawText(screen, under, face, (kReadout.width - TextAdvance(screen, face, text)) / 2, text,
                 0xFFFFFF);
    // If the text left no ink, the expected picture would be the bare art and an empty readout
    // would pass.
    Expect(drawn != under, "the harness's own \"" + text + "\" has no ink in the readout's box");
    return drawn;
}

// Gives the end of a failure message: whether the window itself holds the text, which separates a
// program that did not paint from a screen that does not show it. Empty where the window has no
// 32-bit depth.
std::string RulerRun::OwnReadout(const Picture& drawn) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(screen.Dpy(), window, &attributes) || attributes.depth != 32)
        return "";
    const Picture own = screen.GrabFrom(window, kReadout);
    for (std::size_t i = 0; i < own.pixels.size(); ++i)
        if (!Matches(own.pixels[i], Blended(drawn.pixels[i], 0), true))
            return " the window's own pixels do not hold it either";
    return " the window's own pixels hold it";
}

void RulerRun::ExpectReadout(const std::string& text, const std::string& after) {
    if (!readoutDrawn_) {
        // Here the readouts are learned. A text seen before must look exactly as it did then; a
        // new one is accepted as soon as the picture differs from all those kept, and is then kept
        // itself. This proves that equal texts look equal and different ones differ, not that the
        // glyphs are right.
        const auto known = readoutsSeen_.find(text);
        if (known != readoutsSeen_.end()) {
            screen.WaitUntil([&] { return Readout() == known->second; }, Ms(3000),
                             "the readout to read \"" + text + "\" as before, after " + after);
            return;
        }
        Picture seen;
        screen.WaitUntil(
            [&] {
                seen = Readout();
                for (const auto& [other, picture] : readoutsSeen_)
                    if (seen == picture) return false;
                return true;
            },
            Ms(3000), "the readout to read \"" + text + "\", unlike before, after " + after);
        readoutsSeen_[text] = seen;
        return;
    }
    const Picture drawn = ReadoutDrawn(text);
    Picture expected = drawn;
    // Assumes kBackdrop beneath the readout, so with a compositor the case must have put the
    // backdrop there first.
    if (readoutBlended_)
        for (std::uint32_t& pixel : expected.pixels)
            pixel = Blended(pixel, kBackdrop);
    const auto shows = [&](const Picture& seen) {
        for (std::size_t i = 0; i < seen.pixels.size(); ++i)
            if (!Matches(seen.pixels[i], expected.pixels[i], readoutBlended_)) return false;
        return true;
    };
    Picture seen;
    try {
        screen.WaitUntil([&] { return shows(seen = Readout()); }, Ms(3000), "");
    } catch (const Failure&) {
        // Say what it reads instead, if it is a reading near the one expected.
        std::string instead;
        // atoi stops at the first character that is no digit, so "123 px" gives 123 and the
        // readings from 103 to 143 are tried. They are compared exactly, which is why a blended
        // readout is left out.
        const auto number = std::atoi(text.c_str());
        for (int n = std::max(0, number - 20);
             n <= number + 20 && instead.empty() && !readoutBlended_; ++n)
            if (ReadoutDrawn(std::to_string(n) + " px") == seen)
                instead = ", it reads \"" + std::to_string(n) + " px\"";
        int differ = 0;
        std::string first;
        for (std::size_t i = 0; i < seen.pixels.size(); ++i) {
            if (Matches(seen.pixels[i], expected.pixels[i], readoutBlended_)) continue;
            // Every differing pixel is counted, but only the first three are spelt out.
            if (++differ <= 3) {
                char pixel[64];
                std::snprintf(pixel, sizeof pixel, " (%d,%d) is %06X not %06X;",
                              static_cast<int>(i % static_cast<std::size_t>(seen.width)),
                              static_cast<int>(i / static_cast<std::size_t>(seen.width)),
                              seen.pixels[i], expected.pixels[i]);
                first += pixel;
            }
        }
        throw Failure("the readout does not read \"" + text + "\" after " + after + ": " +
                      std::to_string(differ) + " of its pixels differ from the text drawn there" +
                      instead + first + (readoutBlended_ ? OwnReadout(drawn) : ""));
    }
}

// Waits until the tick's left edge is at the given place, relative to the ruler. In the failure
// message a last reading of -1 means that no tick was found at all.
void RulerRun::WaitTick(int left, const std::string& after) {
    int seen = -1;
    try {
        WaitAnswered([&] { return (seen = TickLeft()) == left; });
    } catch (const Failure& failure) {
        // The last reading is known only now, once the wait has given up.
        const std::string own = screen.CompositorRunning() ? ", in the window's own pixels at " +
                                                                 std::to_string(OwnTickLeft())
                                                           : "";
        throw Failure(std::string(failure.what()) + "the tick at " + std::to_string(left) +
                      " after " + after + " (last seen at " + std::to_string(seen) + own +
                      "); the ruler is window " + std::to_string(window) + ", " +
                      screen.DescribeFocus() + "; " + KeysDelivered());
    }
}

// Waits three seconds in all for the answer to an input. Where something in the session may need
// an X event to go on, the wait is split: one second untouched, then the wake, then two more. An
// answer that comes by itself is thus never credited to the wake, and one that needed it is noted
// in the output. The second wait's failure goes to the caller.
void RulerRun::WaitAnswered(const std::function<bool()>& answered) {
    if (!underWine_ && !wakeCompositor_ && !wakeWindowManager_) {
        screen.WaitUntil(answered, Ms(3000), "");
        return;
    }
    const auto start = Clock::now();
    try {
        screen.WaitUntil(answered, Ms(1000), "");
        return;
    } catch (const Failure&) {
    }
    // Wine is woken through the ruler's window, the compositor and the window manager through the
    // root.
    underWine_ ? WakeWine() : WakeRoot();
    screen.WaitUntil(answered, Ms(2000), "");
    const auto took = std::chrono::duration_cast<Ms>(Clock::now() - start);
    const char* woken = underWine_        ? "Wine"
                        : wakeCompositor_ ? "the compositor"
                                          : "the window manager";
    std::printf("  answered %lld ms after the input, once an X event had woken %s\n",
                static_cast<long long>(took.count()), woken);
}

void RulerRun::WakeRoot() {
    const Atom atom = screen.AtomOf("_ULMEK_HARNESS_WAKE");
    const unsigned char none = 0;
    // Writing the same byte again still makes the server send a PropertyNotify to clients that
    // watch the root's properties, so the wake works any number of times.
    XChangeProperty(screen.Dpy(), screen.Root(), atom, XA_CARDINAL, 8, PropModeReplace, &none, 1);
    // Without the flush the request could stay in Xlib's buffer while the harness waits for its
    // effect.
    XFlush(screen.Dpy());
}

void RulerRun::WakeWine() {
    const Atom atom = screen.AtomOf("_ULMEK_HARNESS_WAKE");
    const unsigned char none = 0;
    XChangeProperty(screen.Dpy(), window, atom, XA_CARDINAL, 8, PropModeReplace, &none, 1);
    XFlush(screen.Dpy());
}

// Sums up, for failure messages, the key presses in the event list that went to the ruler's
// window. It relies on the constructor having selected KeyPressMask there, and events already
// removed from the list are not counted.
std::string RulerRun::KeysDelivered() {
    screen.Pump(Clock::now());
    std::vector<std::string> keys;
    for (const XEvent& e : screen.Events()) {
        if (e.type != KeyPress || e.xkey.window != window) continue;
        // Index 0 is the key's symbol without modifiers; those are added as words from the event's
        // state. The cast is needed because XLookupKeysym takes a pointer to a non-const event.
        const KeySym sym = XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0);
        const char* name = XKeysymToString(sym);
        // With the modifiers the event carries: the program reads them
        // there, not from the presses of the modifier keys before it.
        std::string held;
        if ((e.xkey.state & ShiftMask) != 0) held += "Shift+";
        if ((e.xkey.state & ControlMask) != 0) held += "Ctrl+";
        if ((e.xkey.state & Mod1Mask) != 0) held += "Alt+";
        keys.push_back(held + (name != nullptr ? name : std::to_string(sym)));
    }
    std::string last;
    // Names the last eight at most: with 11 presses it starts at index 3. The size is tested first
    // because the unsigned subtraction would wrap below eight.
    for (std::size_t i = keys.size() > 8 ? keys.size() - 8 : 0; i < keys.size(); ++i)
        last += " " + keys[i];
    return "the server delivered " + std::to_string(keys.size()) +
           " key presses to the ruler's window, the last:" + last;
}

void RulerRun::WaitPos(Point root, const std::string& after) {
    Point seen;
    try {
        WaitAnswered([&] { return (seen = Pos()) == root; });
    } catch (const Failure&) {
        // If the program has ended, its exit code and error output explain the failure better than
        // focus and keys, so they replace them.
        const auto code = program.ExitCode();
        throw Failure(
            "the window is not at " + Show(root) + " after " + after + " but at " + Show(seen) +
            (code ? ", the program ended with " + std::to_string(*code) + ": " + program.Stderr()
                  : "; the ruler is window " + std::to_string(window) + ", " +
                        screen.DescribeFocus() + "; " + KeysDelivered()));
    }
}

void RulerRun::WaitActive() {
    try {
        screen.WaitUntil([&] { return screen.IsActive(window); }, Ms(3000), "");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) + "the ruler (window " + std::to_string(window) +
                      ") to be active; " + screen.DescribeFocus());
    }
}

int RulerRun::WaitExit(Ms timeout) {
    screen.WaitUntil([&] { return program.ExitCode().has_value(); }, timeout, "the program to end");
    // The wait only returns once there is an exit code, so the optional can be read here.
    return *program.ExitCode();
}

bool UnderWine(const Options& options) {
    const std::string& program = options.program.front();
    // Goes by the file name alone: "/usr/bin/wine64" and "wine" count, a script "run-wine" does
    // not. Without a slash npos + 1 wraps to 0 and the whole string is taken.
    return program.substr(program.find_last_of('/') + 1).rfind("wine", 0) == 0;
}

bool FadeEnded(RulerRun& run) {
    Desktop& s = run.screen;
    const auto opacity = s.Cardinals(run.window, "_NET_WM_WINDOW_OPACITY");
    // The opacity is a 32-bit number, and 216 in each byte is 0xD8D8D8D8. The mask is needed
    // because Xlib hands such values over as longs, which may be sign-extended.
    if (!opacity.empty())
        return (static_cast<unsigned long>(opacity[0]) & 0xFFFFFFFFUL) == 216UL * 0x01010101UL;
    // Without the property the fade is read from the window's pixels; no alpha to read counts as
    // not ended.
    const auto most = MostOpaqueAlpha(s.Dpy(), run.window);
    return most && *most == 216;
}

void WaitFadeBeforeMoves(RulerRun& run) {
    // Under Wine each of the fade's steps sends the window manager the
    // window's whole geometry again, and an answer to such a request that
    // comes after a move's own is taken by Wine 8 as the window's place:
    // Wine puts the window back there with the fade's next step, and the
    // key after it goes on from the place the window is back at
    // (docs/windows.md, "Late confirmations of moves"). Seen after keys and
    // after a drag. The opacity property shows the fade's last step, or
    // where a compositor runs, the window's own alpha.
    run.screen.WaitUntil([&] { return FadeEnded(run); }, Ms(3000),
                         "the fade to reach 216 before the window moves");
}

void ForgetBeforeBirth(RulerRun& run) {
    // The last making of a window with that id is this ruler's: an earlier
    // one's window was gone before the id was handed out again.
    auto& events = run.screen.Events();
    const auto born = std::find_if(events.rbegin(), events.rend(), [&](const XEvent& e) {
        return e.type == CreateNotify && e.xcreatewindow.window == run.window;
    });
    Expect(born != events.rend(), "the harness did not see the ruler's window made");
    // The base of a reverse iterator is one past the element found, so the creation event goes
    // too: found at index 4, indices 0 to 4 are erased and 5 onwards stay.
    events.erase(events.begin(), born.base());
}

// The expected start is relative to the primary monitor: 100,50 with that monitor at 1920,0 means
// 2020,50 on the root. Without the option only the activation is waited for.
void WaitStarted(RulerRun& run, const Options& options) {
    run.WaitActive();
    if (options.expectStart)
        run.WaitPos(Plus(PrimaryOrigin(run.screen), options.expectStart->x, options.expectStart->y),
                    "the start");
}

// Puts a backdrop 40 pixels larger than the ruler on each side under its present place. It is
// placed once, so a ruler moved further than that margin no longer lies wholly over it.
Window BackdropUnder(RulerRun& run) {
    const Point p = run.Pos();
    return run.screen.Backdrop({p.x - 40, p.y - 40, kWidth + 80, kHeight + 80}, kBackdrop);
}

namespace {

std::optional<Point> NextBackdropPress(Desktop& screen, Window backdrop) {
    auto& events = screen.Events();
    for (auto e = events.begin(); e != events.end(); ++e)
        if (e->type == ButtonPress && e->xbutton.window == backdrop) {
            // Copied before the erase, which invalidates the iterator. Removing the press makes
            // the next call find the following one instead of this one again.
            const Point p{e->xbutton.x_root, e->xbutton.y_root};
            events.erase(e);
            return p;
        }
    return std::nullopt;
}

} // namespace

// Gives the root position of the oldest press on the backdrop not yet taken, so a press that
// arrived before the call counts too.
Point WaitBackdropPress(Desktop& screen, Window backdrop, const std::string& after) {
    std::optional<Point> press;
    screen.WaitUntil([&] { return (press = NextBackdropPress(screen, backdrop)).has_value(); },
                     Ms(3000), "a press on the window beneath after " + after);
    return *press;
}

Point Plus(Point a, int dx, int dy) {
    return {a.x + dx, a.y + dy};
}

// Scales a length given for 96 dpi and rounds to nearest: 15 at 120 dpi is (1800 + 48) / 96 = 19,
// for an exact 18.75. At 96 dpi the length is unchanged.
int Scaled(const Options& options, int length96) {
    return (length96 * options.dpi + 48) / 96;
}

Point PrimaryOrigin(Desktop& screen) {
    Point origin;
    Window root = screen.Root();
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(screen.Dpy(), root, True, &count);
    // The first monitor stands in until one marked primary overrides it, so a layout without a
    // primary still has an origin.
    for (int i = 0; i < count; ++i)
        if (monitors[i].primary || i == 0) origin = {monitors[i].x, monitors[i].y};
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return origin;
}

// Adds the window manager's frame to the client area. The extents come as left, right, top,
// bottom: with 4, 4, 28, 4 a 300x200 client at 100,130 has an outer box of 308x232 at 96,102.
Box MeasureBox(Desktop& screen, Window window) {
    const auto frame = screen.FrameExtents(window);
    const Point client = screen.RootPos(window), size = screen.SizeOf(window);
    return {window,
            {client.x - static_cast<int>(frame[0]), client.y - static_cast<int>(frame[2]),
             size.x + static_cast<int>(frame[0] + frame[1]),
             size.y + static_cast<int>(frame[2] + frame[3])}};
}

Box WaitBox(RulerRun& run) {
    Window window = 0;
    run.screen.WaitUntil(
        [&] { return (window = run.screen.FindViewable("Information", run.program.Pid())) != 0; },
        Ms(5000), "the info box");
    return MeasureBox(run.screen, window);
}

Box OpenInfoBox(RulerRun& run) {
    run.screen.Click(run.At({70, 20}));
    const Box box = WaitBox(run);
    // Keys sent before the box is active could still go to the ruler, so callers get the box only
    // after this.
    run.screen.WaitUntil([&] { return run.screen.IsActive(box.window); }, Ms(3000),
                         "the info box to be active");
    return box;
}

void ExpectBackOnTop(RulerRun& run, Window box, const std::string& after) {
    try {
        run.screen.WaitUntil([&] { return !run.screen.Viewable(box); }, Ms(3000), "");
    } catch (const Failure& failure) {
        // Where the key or click went is what tells why.
        throw Failure(std::string(failure.what()) + "the box to close after " + after + "; " +
                      run.screen.DescribeFocus());
    }
    run.screen.WaitUntil([&] { return run.screen.HasState(run.window, "_NET_WM_STATE_ABOVE"); },
                         Ms(3000), "the ruler above all again after " + after);
    run.WaitActive();
}

// Expects the box, frame included, centred on the ruler but not left of or above the primary
// monitor's origin; there is no limit on the other two sides. A box 100 wider than a ruler 30 from
// the monitor's left edge would start at 30 - 50 = -20 and is expected at 0. The ruler's place is
// read once, so it must stay still meanwhile.
void ExpectPlacedOnRuler(RulerRun& run, Box& box) {
    const Point o = PrimaryOrigin(run.screen);
    const Point r = run.Pos();
    Point expected;
    try {
        run.screen.WaitUntil(
            [&] {
                // Measured again at each try, as the box may still be moved or framed; the
                // caller's box ends up with the last measurement.
                box = MeasureBox(run.screen, box.window);
                expected = {o.x + std::max(0, r.x - o.x + (kWidth - box.outer.width) / 2),
                            o.y + std::max(0, r.y - o.y + (kHeight - box.outer.height) / 2)};
                return Point{box.outer.x, box.outer.y} == expected;
            },
            Ms(3000), "");
    } catch (const Failure&) {
        throw Failure("box at " + Show({box.outer.x, box.outer.y}) + " (" +
                      std::to_string(box.outer.width) + "x" + std::to_string(box.outer.height) +
                      "), expected " + Show(expected) + " for the ruler at " + Show(r) +
                      " (primary monitor at " + Show(o) + ")");
    }
}

// Covers the distance with Shift and an arrow for every ten pixels and a plain arrow for each one
// left: 23 to the left is two of the first and three of the second. Only the final place is
// checked, so a lost or doubled key shows up there.
void MoveByKeys(RulerRun& run, Point to) {
    const Point from = run.Pos();
    const int dx = to.x - from.x, dy = to.y - from.y;
    for (int i = 0; i < std::abs(dx) / 10; ++i)
        run.screen.Chord({XK_Shift_L}, dx < 0 ? XK_Left : XK_Right);
    for (int i = 0; i < std::abs(dx) % 10; ++i)
        run.screen.Chord({}, dx < 0 ? XK_Left : XK_Right);
    for (int i = 0; i < std::abs(dy) / 10; ++i)
        run.screen.Chord({XK_Shift_L}, dy < 0 ? XK_Up : XK_Down);
    for (int i = 0; i < std::abs(dy) % 10; ++i)
        run.screen.Chord({}, dy < 0 ? XK_Up : XK_Down);
    run.WaitPos(to, "the arrow keys from " + Show(from));
}

} // namespace e2e
