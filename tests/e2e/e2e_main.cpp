/*
 * Turns the command line into options and a list of case names, then looks each name up in the
 * caller's table and runs it, in the order given. Cases without a connection of their own share
 * one Desktop, made when the first of them comes up and kept until the run ends. An exception from
 * the lookup, the screen's setup or the case itself becomes that case's FAIL line, and the run
 * goes on with the next name. The monitor layout belongs to the shared screen's setup, so it is in
 * place before the first such case starts the program.
 */
#include "e2e_main.h"

#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace e2e {
namespace {

// Picks the integers out of a text and treats everything else as separators: "1920x1080+1920+0*"
// gives 1920, 1080, 1920, 0. A minus counts as a sign only where a number may begin, so "+-5"
// gives -5 but "10-20" gives 10 and 20.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::string current;
    // The added comma ends a number that stands last in the text, which would otherwise not be
    // pushed.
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
        // An item is width, height, x, y in that order, hence the indices 2 and 3 for the position
        // below.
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
        // The physical size is in millimetres: four pixels to one, about 102 dpi, so 1920 pixels
        // become 480 mm.
        monitor.mwidth = n[0] / 4;
        monitor.mheight = n[1] / 4;
        XRRSetMonitor(dpy, screen.Root(), &monitor);
    }
    screen.Sync();
}

// The display a nested compositor shows its output on, named by the
// session script.
std::string HostDisplay() {
    const char* name = std::getenv("HOST_DISPLAY");
    if (name == nullptr || *name == '\0') throw Failure("--screen-on-host needs HOST_DISPLAY");
    return name;
}

struct CommandLine {
    Options options;
    std::vector<std::string> cases;
    std::string monitors;
    bool wm = false;
    bool compositor = false;
    bool desktopBackdrops = false;
    bool screenOnHost = false;
    std::string screenCommand;
};

// False, with the reason printed, for a command line that cannot be run.
bool Parse(int argc, char** argv, CommandLine& line) {
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        // Only a look ahead, empty at the end of the line. The branches that use it step over it
        // with their own ++i; a plain switch must not, or it would swallow the next option.
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--case")
            line.cases.push_back(value), ++i;
        else if (arg == "--assets")
            line.options.assets = value, ++i;
        else if (arg == "--screenshot")
            line.options.screenshot = value, ++i;
        else if (arg == "--monitors")
            line.monitors = value, ++i;
        else if (arg == "--screen-command")
            line.screenCommand = value, ++i;
        else if (arg == "--wm")
            line.wm = true;
        else if (arg == "--compositor")
            line.compositor = true;
        else if (arg == "--wake-compositor")
            line.options.wakeCompositor = true;
        else if (arg == "--desktop-backdrops")
            line.desktopBackdrops = true;
        else if (arg == "--screen-on-host")
            line.screenOnHost = true;
        else if (arg == "--expect-start") {
            const auto n = Numbers(value);
            // The comma operator drops what fprintf returns, so the function returns false here
            // and in the similar lines below.
            if (n.size() != 2) return std::fprintf(stderr, "--expect-start takes X,Y\n"), false;
            line.options.expectStart = Point{n[0], n[1]};
            ++i;
        } else if (arg == "--dpi") {
            const auto n = Numbers(value);
            if (n.size() != 1 || n[0] <= 0) return std::fprintf(stderr, "--dpi takes N\n"), false;
            line.options.dpi = n[0];
            ++i;
        } else if (arg == "--expect-class") {
            const auto comma = value.find(',');
            if (comma == std::string::npos)
                return std::fprintf(stderr, "--expect-class takes a,b\n"), false;
            line.options.expectClass = {{value.substr(0, comma), value.substr(comma + 1)}};
            ++i;
        } else {
            return std::fprintf(stderr, "unknown option %s\n", arg.c_str()), false;
        }
    }
    // Here i stands on "--", or at argc when there is none. In that second case nothing is
    // collected and the empty program leads to the usage message.
    for (++i; i < argc; ++i)
        line.options.program.push_back(argv[i]);
    if (line.options.program.empty() || line.cases.empty())
        return std::fprintf(stderr, "usage: %s [options] --case NAME... -- PROGRAM [ARGS...]\n",
                            argv[0]),
               false;
    return true;
}

} // namespace

int RunHarness(int argc, char** argv, const CaseTable& cases) {
    CommandLine line;
    if (!Parse(argc, argv, line)) return 2;
    int passed = 0, failed = 0;
    // One connection for the whole run, opened before the first case that
    // needs it: the session's window manager and compositor are waited for
    // once, so that no case starts the program while they are still starting.
    std::optional<Desktop> screen;
    for (const std::string& name : line.cases) {
        try {
            const auto found = cases.find(name);
            // Thrown inside the try, so a misspelt name counts as one failed case and does not
            // stop the others.
            if (found == cases.end()) throw Failure("no such case");
            const Case& test = found->second;
            if (!screen && !test.ownConnection) {
                screen.emplace();
                try {
                    if (line.screenOnHost) screen->ReadScreenFrom(HostDisplay());
                    if (line.wm) screen->WaitForWindowManager();
                    if (line.compositor) screen->WaitForCompositor();
                    screen->SetDesktopBackdrops(line.desktopBackdrops);
                    screen->SetScreenCommand(line.screenCommand);
                    if (!line.monitors.empty()) SetMonitors(*screen, line.monitors);
                } catch (const std::exception&) {
                    // Half set up, the screen would let the next case read
                    // the wrong display or start before the session's
                    // helpers: the next case sets it up afresh.
                    screen.reset();
                    throw;
                }
            }
            // Done for cases with their own connection too, once an earlier case has made the
            // shared screen.
            if (screen) screen->ParkPointer();
            test.run(test.ownConnection ? nullptr : &*screen, line.options);
            std::printf("PASS %s\n", name.c_str());
            ++passed;
        } catch (const std::exception& error) {
            std::printf("FAIL %s: %s\n", name.c_str(), error.what());
            ++failed;
        }
        // Written out after each case, so that the results so far are not lost in a buffer if a
        // later case brings the harness down.
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace e2e
