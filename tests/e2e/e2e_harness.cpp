// End-to-end cases for the ruler on a real X server, driven through XTest.
//
//   e2e_harness [options] --case NAME [--case NAME ...] -- PROGRAM [ARGS...]
//   e2e_harness --probe-display     exit code 0 when $DISPLAY can be opened
//
// Options:
//   --assets DIR            where ruler.bmp and tick.bmp are
//   --expect-start X,Y      start position, measured from the primary monitor
//   --expect-class a,b      WM_CLASS instance and class, when the build sets them
//   --wm, --compositor      wait for the session's window manager, compositor
//   --screenshot FILE.ppm   where the screenshot case writes the screen
//   --monitors LAYOUT       e.g. 1920x1080+0+0,1920x1080+1920+0* (* = primary),
//                           set through RandR before the program starts
//
// Each case starts the program afresh and waits on events with deadlines:
// window and property notifications, changes of the screen's pixels and the
// program's end. The closing line is "N passed, N failed".
#include "e2e_ruler.h"

#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace e2e {
namespace {

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::string current;
    for (char c : text + ',') {
        if ((c >= '0' && c <= '9') || (c == '-' && current.empty()))
            current += c;
        else if (!current.empty())
            numbers.push_back(std::stoi(current)), current.clear();
    }
    return numbers;
}

// Logical monitors over the one Xvfb screen, as a multi-monitor desktop has.
void SetMonitors(Desktop& screen, const std::string& layout) {
    Display* dpy = screen.Dpy();
    std::stringstream list(layout);
    std::string item;
    int index = 0;
    while (std::getline(list, item, ',')) {
        const std::vector<int> n = Numbers(item);
        if (n.size() != 4) throw Failure("bad monitor: " + item);
        const std::string name = "E2E-" + std::to_string(index++);
        XRRMonitorInfo monitor{};
        monitor.name = XInternAtom(dpy, name.c_str(), False);
        monitor.primary = item.back() == '*';
        monitor.automatic = False;
        monitor.noutput = 0;
        monitor.x = n[2];
        monitor.y = n[3];
        monitor.width = n[0];
        monitor.height = n[1];
        monitor.mwidth = n[0] / 4;
        monitor.mheight = n[1] / 4;
        XRRSetMonitor(dpy, screen.Root(), &monitor);
    }
    screen.Sync();
}

} // namespace
} // namespace e2e

int main(int argc, char** argv) {
    using namespace e2e;
    Options options;
    std::vector<std::string> cases;
    std::string monitors;
    bool wm = false, compositor = false;
    // Whether an X display can be reached at all (for ./run).
    if (argc == 2 && std::strcmp(argv[1], "--probe-display") == 0) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return 1;
        XCloseDisplay(display);
        return 0;
    }
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--case") cases.push_back(value), ++i;
        else if (arg == "--assets") options.assets = value, ++i;
        else if (arg == "--screenshot") options.screenshot = value, ++i;
        else if (arg == "--monitors") monitors = value, ++i;
        else if (arg == "--wm") wm = true;
        else if (arg == "--compositor") compositor = true;
        else if (arg == "--expect-start") {
            const auto n = Numbers(value);
            options.expectStart = Point{n.at(0), n.at(1)};
            ++i;
        } else if (arg == "--expect-class") {
            const auto comma = value.find(',');
            options.expectClass = {{value.substr(0, comma), value.substr(comma + 1)}};
            ++i;
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    for (++i; i < argc; ++i) options.program.push_back(argv[i]);
    if (options.program.empty() || cases.empty()) {
        std::fprintf(stderr, "usage: e2e_harness [options] --case NAME... -- PROGRAM [ARGS...]\n");
        return 2;
    }

    int passed = 0, failed = 0;
    std::optional<Desktop> screen;
    for (const std::string& name : cases) {
        const CaseFn* run = FindCase(name);
        if (run == nullptr) {
            std::printf("FAIL %s: no such case\n", name.c_str());
            ++failed;
            continue;
        }
        try {
            if (!screen && name != "no-display") {
                screen.emplace();
                if (wm) screen->WaitForWindowManager();
                if (compositor) screen->WaitForCompositor();
                if (!monitors.empty()) SetMonitors(*screen, monitors);
            }
            (*run)(screen ? &*screen : nullptr, options);
            std::printf("PASS %s\n", name.c_str());
            ++passed;
        } catch (const std::exception& error) {
            std::printf("FAIL %s: %s\n", name.c_str(), error.what());
            ++failed;
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
