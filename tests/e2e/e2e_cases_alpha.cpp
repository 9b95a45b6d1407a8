// The ruler's own alpha, read off its window: where a compositor blends
// windows by their pixels' alpha (sway through Xwayland, xcompmgr), the key
// must be clear and the opacity must be in the pixels, since sway honours
// neither the X shape nor _NET_WM_WINDOW_OPACITY. Read from the window
// itself, not the root: Xwayland's root under a Wayland compositor shows
// nothing of what is composed (the harness cannot read it at all there).
#include "e2e_cases_alpha.h"

#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

constexpr unsigned kWorking = 216;
// A pixel of the bar (solid, clear of the labels' text) and one of the band
// (the key), where the fade is watched.
constexpr Point kBar{400, 40};
constexpr Point kBand{300, 56};

// A colour channel times an alpha as Render's software path (pixman) does
// it, rounded: what a compositor gets from an ARGB window, premultiplied.
std::uint32_t Times(std::uint32_t channel, std::uint32_t alpha) {
    const std::uint32_t t = channel * alpha + 0x80;
    return ((t >> 8) + t) >> 8;
}

std::uint32_t Premultiplied(std::uint32_t rgb, std::uint32_t alpha) {
    return alpha << 24 | Times(rgb >> 16 & 0xFF, alpha) << 16 | Times(rgb >> 8 & 0xFF, alpha) << 8 |
           Times(rgb & 0xFF, alpha);
}

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

int DepthOf(Desktop& s, Window w) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(s.Dpy(), w, &attributes) ? attributes.depth : 0;
}

// The window's own pixels, alpha included, as 0xAARRGGBB.
std::vector<std::uint32_t> ArgbOf(Desktop& s, Window w, Rect r) {
    XImage* image = XGetImage(s.Dpy(), w, r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (image == nullptr) throw Failure("cannot read the ruler's own pixels");
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return pixels;
}

std::uint32_t ArgbAt(RulerRun& run, Point client) {
    return ArgbOf(run.screen, run.window, {client.x, client.y, 1, 1})[0];
}

// The artwork's colour at a client pixel with the tick at tickLeft.
std::uint32_t ArtAt(RulerRun& run, Point p, int tickLeft) {
    const Picture& tick = run.TickArt();
    const bool onTick = p.x >= tickLeft && p.x < tickLeft + tick.width && p.y >= kTickTop;
    if (onTick && tick.At(p.x - tickLeft, p.y - kTickTop) != kKey)
        return tick.At(p.x - tickLeft, p.y - kTickTop);
    return run.RulerArt().At(p.x, p.y);
}

void ExpectArgbWindow(RulerRun& run) {
    const int depth = DepthOf(run.screen, run.window);
    Expect(depth == 32,
           "the ruler's window is " + std::to_string(depth) + " bits deep, not 32 (ARGB)");
}

// Every change of the opacity property after the window was made, from its
// birth on (the harness watches it from then).
std::size_t OpacityChanges(RulerRun& run) {
    const Atom opacity = run.screen.AtomOf("_NET_WM_WINDOW_OPACITY");
    std::size_t changes = 0;
    for (const XEvent& e : run.screen.Events())
        changes += e.type == PropertyNotify && e.xproperty.window == run.window &&
                   e.xproperty.atom == opacity;
    return changes;
}

// The fade in the window's own pixels, where a compositor runs: the bar's
// alpha rises in steps of 8 to 216, each step's colour the artwork's times
// it, the band clear all the while, and the opacity property never set (a
// compositor would apply it on top). The alpha is read at each change of
// the window's pixels (a Damage object on it), the value then or a later
// one when the harness is slower than the fade.
void WindowAlpha(Desktop* screen, const Options& options) {
    Expect(screen->CompositorRunning(), "this case runs with a compositor");
    screen->WatchFromBirth("_NET_WM_WINDOW_OPACITY");
    RulerRun run(*screen, options);
    ForgetBeforeBirth(run);
    ExpectArgbWindow(run);
    const auto birth = screen->ValueAtBirth(run.window);
    Expect(birth.has_value(), "the harness did not see the ruler's window made");
    Expect(birth->empty(), "the opacity property was set when the window was made");
    const std::uint32_t bar = ArtAt(run, kBar, kTickStart);
    Expect(bar != kKey && ArtAt(run, kBand, kTickStart) == kKey,
           "the artwork moved: the bar or band point");
    int eventBase = 0, errorBase = 0;
    Expect(XDamageQueryExtension(screen->Dpy(), &eventBase, &errorBase), "no DAMAGE extension");
    const Damage damage = XDamageCreate(screen->Dpy(), run.window, XDamageReportRawRectangles);
    std::vector<unsigned> seen;
    auto show = [&] {
        std::string text;
        for (unsigned a : seen)
            text += " " + std::to_string(a);
        return "alpha seen:" + text;
    };
    auto sample = [&] {
        const std::uint32_t solid = ArgbAt(run, kBar), key = ArgbAt(run, kBand);
        const unsigned alpha = solid >> 24;
        // Until the program's first drawing the window holds what the
        // server copied into it at the map, what lay beneath at alpha 255
        // (seen under marco: opaque black over the bare root). Not yet
        // the program's, so not a step of its fade.
        if (seen.empty() && alpha == 255 && solid != Premultiplied(bar, 255)) return alpha;
        Expect(key == 0,
               "the band is " + Hex(key) + ", not clear, at alpha " + std::to_string(alpha));
        if (!seen.empty() && alpha == seen.back()) return alpha;
        seen.push_back(alpha);
        Expect(alpha % 8 == 0 && alpha <= kWorking &&
                   (seen.size() == 1 || alpha > seen[seen.size() - 2]),
               "the bar's alpha is not a step of 8 on the way to 216 (the bar is " + Hex(solid) +
                   "); " + show());
        Expect(solid == Premultiplied(bar, alpha),
               "the bar is " + Hex(solid) + " at alpha " + std::to_string(alpha) + ", not " +
                   Hex(Premultiplied(bar, alpha)) + " (premultiplied)");
        return alpha;
    };
    try {
        screen->WaitUntil([&] { return sample() == kWorking; }, Ms(5000), "");
    } catch (const Failure& failure) {
        XDamageDestroy(screen->Dpy(), damage);
        throw Failure(std::string(failure.what()) + "the bar at alpha 216; " + show());
    }
    // And it stays: ten of the fade's periods, every change of the pixels
    // looked at.
    const auto later = Clock::now() + Ms(100);
    while (Clock::now() < later)
        if (screen->Pump(later)) sample();
    XDamageDestroy(screen->Dpy(), damage);
    Expect(seen.size() >= 2, "the fade did not show: the first alpha seen was already 216");
    Expect(seen.back() == kWorking, "the alpha left 216; " + show());
    Expect(OpacityChanges(run) == 0, std::to_string(OpacityChanges(run)) +
                                         " changes of the opacity property under a compositor");
    std::printf("  %s\n", show().c_str());
}

// Whether the window's shape of kind holds the client pixel p.
bool ShapeHolds(Desktop& s, Window w, int kind, Point p) {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(s.Dpy(), w, kind, &count, &ordering);
    bool inside = false;
    for (int i = 0; i < count && !inside; ++i)
        inside = p.x >= rects[i].x && p.x < rects[i].x + rects[i].width && p.y >= rects[i].y &&
                 p.y < rects[i].y + rects[i].height;
    if (rects != nullptr) XFree(rects);
    return inside;
}

// Every pixel of the window at alpha: the key clear, every other the
// artwork's colour times alpha; the labels' text left out.
std::string ArgbMismatches(RulerRun& run, int tickLeft, std::uint32_t alpha = kWorking) {
    const auto shown = ArgbOf(run.screen, run.window, {0, 0, kWidth, kHeight});
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (InLabelText(x, y)) continue;
            const std::uint32_t art = ArtAt(run, {x, y}, tickLeft);
            const std::uint32_t expected = art == kKey ? 0 : Premultiplied(art, alpha);
            const std::uint32_t got = shown[static_cast<std::size_t>(y) * kWidth + x];
            if (got == expected) continue;
            if (++wrong <= 3)
                first += " (" + std::to_string(x) + "," + std::to_string(y) + ") is " + Hex(got) +
                         " not " + Hex(expected) + ";";
        }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ:" + first;
}

// See-through where the key is, for the eye and the pointer alike: alpha 0
// and outside the input shape (and the bounding shape, for whoever honours
// it); solid elsewhere. The tick takes its shape along when the keys move
// it.
void SeeThrough(Desktop* screen, const Options& options) {
    Expect(screen->CompositorRunning(), "this case runs with a compositor");
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    ExpectArgbWindow(run);
    XShapeSelectInput(s.Dpy(), run.window, ShapeNotifyMask);
    std::string last;
    try {
        s.WaitUntil([&] { return (last = ArgbMismatches(run, kTickStart)).empty(); }, Ms(5000), "");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) +
                      "the window's pixels to be the artwork at 216, the key clear: " + last);
    }
    struct Place {
        Point client;
        bool seeThrough;
        const char* what;
    };
    auto check = [&](const std::vector<Place>& places, int tickLeft) {
        for (const Place& p : places) {
            const std::uint32_t argb = ArgbAt(run, p.client);
            const std::string where = std::string(p.what) + " " + Show(p.client) +
                                      " with the tick at " + std::to_string(tickLeft);
            Expect(((argb >> 24) == 0) == p.seeThrough, where + " is " + Hex(argb));
            for (int kind : {ShapeInput, ShapeBounding})
                Expect(ShapeHolds(s, run.window, kind, p.client) != p.seeThrough,
                       where + (p.seeThrough ? " is in the " : " is not in the ") +
                           (kind == ShapeInput ? "input" : "bounding") + " shape");
        }
    };
    const int moved = kTickStart + 10;
    check({{kBand, true, "the band"},
           {{kTickStart + 15, kTickTop + 1}, true, "the tick's cut corner"},
           {{0, 63}, true, "the tab's rounded corner"},
           {{kTickStart + 4, kTickTop + 8}, false, "the tick's body"},
           {kBar, false, "the bar"}},
          kTickStart);
    run.WaitActive();
    s.Chord({XK_Shift_L, XK_Control_L}, XK_Right);
    s.WaitUntil(
        [&] {
            return ShapeHolds(s, run.window, ShapeInput, {moved + 4, kTickTop + 8});
        },
        Ms(3000), "the tick's new body in the input shape after Shift+Ctrl+Right");
    s.WaitUntil([&] { return ArgbMismatches(run, moved).empty(); }, Ms(3000),
                "the window's pixels with the tick at " + std::to_string(moved));
    check({{{kTickStart + 4, kTickTop + 8}, true, "the tick's old body"},
           {{moved + 15, kTickTop + 1}, true, "the tick's new cut corner"},
           {{moved + 4, kTickTop + 8}, false, "the tick's new body"}},
          moved);
    // An arrow key asks for a move, which the system answers as it will
    // (sway 1.7 keeps a floating X11 window centred on every request of
    // its own), and the ruler goes on: the next key is its.
    s.Chord({}, XK_Right);
    s.Chord({XK_Control_L}, XK_Left);
    s.WaitUntil([&] { return ArgbMismatches(run, moved - 1).empty(); }, Ms(3000),
                "the window's pixels with the tick one left after Right and Ctrl+Left");
    Expect(!run.program.ExitCode().has_value(), "the program ended");
}

// The opacity property's value, or nothing while it is unset.
std::optional<unsigned long> OpacityProperty(RulerRun& run) {
    const auto v = run.screen.Cardinals(run.window, "_NET_WM_WINDOW_OPACITY");
    if (v.empty()) return std::nullopt;
    return static_cast<unsigned long>(v[0]) & 0xFFFFFFFFUL;
}

// A compositor that starts after the ruler and stops again: the opacity
// moves into the window's alpha and the property goes while it runs, and
// back when it stops, so that it is applied once, and the server, showing
// the raw colours without one, shows the artwork's own.
void CompositorComesAndGoes(Desktop* screen, const Options& options) {
    Expect(!screen->CompositorRunning(), "this case starts without a compositor");
    RulerRun run(*screen, options);
    Desktop& s = *screen;
    ExpectArgbWindow(run);
    constexpr unsigned long kProperty216 = 216UL * 0x01010101UL;
    auto opaque = [&](const char* when) {
        std::string last;
        try {
            s.WaitUntil(
                [&] {
                    return OpacityProperty(run) == kProperty216 &&
                           (last = ArgbMismatches(run, kTickStart, 255)).empty();
                },
                Ms(5000), "");
        } catch (const Failure& failure) {
            throw Failure(std::string(failure.what()) +
                          "the property at 216 and the pixels opaque " + when + ": " + last);
        }
    };
    opaque("before a compositor runs");
    {
        Program compositor({"xcompmgr"});
        s.WaitUntil([&] { return s.CompositorRunning(); }, Ms(10000), "xcompmgr to start");
        std::string last;
        try {
            s.WaitUntil(
                [&] {
                    return !OpacityProperty(run) &&
                           (last = ArgbMismatches(run, kTickStart)).empty();
                },
                Ms(5000), "");
        } catch (const Failure& failure) {
            const auto property = OpacityProperty(run);
            throw Failure(std::string(failure.what()) +
                          "the property gone and the pixels at alpha 216 once "
                          "xcompmgr runs; the property is " +
                          (property ? std::to_string(*property) : "gone") + "; " + last);
        }
    }
    s.WaitUntil([&] { return !s.CompositorRunning(); }, Ms(5000), "xcompmgr to end");
    opaque("once xcompmgr has ended");
}

} // namespace

CaseTable WithAlphaCases(const CaseTable& cases) {
    CaseTable all = cases;
    all.insert({
        {"window-alpha", {WindowAlpha}},
        {"see-through", {SeeThrough}},
        {"compositor-comes-and-goes", {CompositorComesAndGoes}},
    });
    return all;
}

} // namespace e2e
