// ulmek-probe: starts one program on the current X display and measures it.
//
//   ulmek-probe --wait-desktop [--wm] [--compositor]
//   ulmek-probe --window NAME [--size WxH] [--fade-to OPACITY] [--settle-ms MS] [--idle-ms MS]
//               [--keys N] [--pid-from-window] [--draw-times] [--log FILE] -- COMMAND [ARGS...]
//
// Prints one line of name=value figures:
//   map_ms        exec to the MapNotify of the window named NAME
//   map_cpu_ms    CPU time the launched process's threads alive then had used
//                 (a thread that has ended by then is not counted)
//   picture_ms    exec to the end of the first burst of drawing on that window, in
//                 the server's whole milliseconds (its Damage events' own times)
//                 (no drawing for 5 ms after it): its first complete picture,
//                 which a fade that repaints does not stretch (needs --settle-ms);
//                 drawings that leave a 32-bit window wholly clear (its
//                 background's fill at the map) are not its picture, and with
//                 --fade-to it is the first drawing that shows anything
//   picture_earliest_ms  with --fade-to, when the probe could not look at the
//                 window's pixels between the drawings: the earliest that drawing
//                 can have been (picture_ms is then the latest)
//   picture_told  without --fade-to, "no" when the probe looked too late to tell
//                 which burst first showed something: then the latest it could be
//   draws_ms      with --draw-times: exec to each of the first drawings on it (the
//                 server's times, each once)
//   fade_ms       that MapNotify to _NET_WM_WINDOW_OPACITY = OPACITY * 0x01010101
//                 (for a 32-bit window without the property: to its most
//                 opaque pixel's alpha = OPACITY)
//   rss_kb        VmRSS after the fade (or after the settle span)
//   idle_cpu_ms   CPU time of all threads over the idle span
//   idle_wakeups  times a thread was put on a CPU over the idle span
//   key_median_ms, key_worst_ms, key_missed   XTest key press to XDamageNotify
// Exits 0 when every figure asked for was measured, 1 otherwise.
#include "e2e/e2e_desktop.h"
#include "probe_desktop.h"
#include "probe_launch.h"
#include "probe_proc.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using probe::Clock;
using std::chrono::milliseconds;

struct Options {
    std::string window;
    std::optional<XRectangle> size;
    int fadeTo = -1;
    int settleMs = 0;
    int idleMs = 0;
    int keys = 0;
    int mapTimeoutMs = 20000;
    bool pidFromWindow = false;
    bool drawTimes = false;
    std::string log;
    std::vector<std::string> command;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "ulmek-probe: " << problem << "\n"
              << "usage: ulmek-probe --window NAME [--size WxH] [--fade-to N] [--settle-ms MS] "
                 "[--idle-ms MS]"
                 " [--keys N] [--map-timeout-ms MS] [--pid-from-window] [--draw-times] [--log FILE]"
                 " -- COMMAND [ARGS...]\n";
    std::exit(2);
}

int IntArg(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size()) Usage(args[i] + " needs a value");
    return std::stoi(args[++i]);
}

XRectangle ParseSize(const std::string& text) {
    unsigned width = 0, height = 0;
    if (std::sscanf(text.c_str(), "%ux%u", &width, &height) != 2) Usage("bad size " + text);
    return {0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
}

Options Parse(const std::vector<std::string>& args) {
    Options o;
    std::size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i) {
        const std::string& a = args[i];
        if (a == "--window" && i + 1 < args.size())
            o.window = args[++i];
        else if (a == "--log" && i + 1 < args.size())
            o.log = args[++i];
        else if (a == "--size" && i + 1 < args.size())
            o.size = ParseSize(args[++i]);
        else if (a == "--fade-to")
            o.fadeTo = IntArg(args, i);
        else if (a == "--settle-ms")
            o.settleMs = IntArg(args, i);
        else if (a == "--idle-ms")
            o.idleMs = IntArg(args, i);
        else if (a == "--keys")
            o.keys = IntArg(args, i);
        else if (a == "--map-timeout-ms")
            o.mapTimeoutMs = IntArg(args, i);
        else if (a == "--pid-from-window")
            o.pidFromWindow = true;
        else if (a == "--draw-times")
            o.drawTimes = true;
        else
            Usage("unknown option " + a);
    }
    o.command.assign(args.begin() + static_cast<long>(std::min(i + 1, args.size())), args.end());
    if (o.window.empty()) Usage("--window is required");
    if (o.command.empty()) Usage("no command after --");
    return o;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The span itself is the measurement, so this is not a wait for a condition.
void LetTimePass(probe::Desktop& desktop, milliseconds span) {
    desktop.PassTime(Clock::now() + span);
}

class Report {
  public:
    void Add(const std::string& name, const std::string& value) {
        line_ << (line_.tellp() > 0 ? " " : "") << name << '=' << value;
    }
    void Fail(const std::string& name) {
        Add(name, "missing");
        ok_ = false;
    }
    bool Ok() const { return ok_; }
    std::string Line() const { return line_.str(); }

  private:
    std::ostringstream line_;
    bool ok_ = true;
};

// For checking what the first picture was made of: when each drawing on
// the window came, from exec, the first few.
void ReportDrawTimes(const std::vector<Time>& times, Time started, Report& report) {
    // A drawing's rectangles come as many events of one time: each time once.
    constexpr std::size_t kShown = 12;
    std::string list;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < times.size() && shown < kShown; ++i) {
        if (i > 0 && times[i] == times[i - 1]) continue;
        list += (shown++ == 0 ? "" : ",") + std::to_string(times[i] - started);
    }
    report.Add("draws_ms", list.empty() ? "none" : list);
}

void MeasureIdle(probe::Desktop& desktop, pid_t pid, int idleMs, Report& report) {
    const probe::CpuCounters before = probe::ReadCpuCounters(pid);
    LetTimePass(desktop, milliseconds(idleMs));
    const probe::CpuCounters used = probe::ReadCpuCounters(pid) - before;
    report.Add("idle_cpu_ms", Fixed(used.runNs / 1e6, 3));
    report.Add("idle_wakeups", std::to_string(used.timeslices));
    report.Add("idle_switches", std::to_string(used.switches));
}

void MeasureKeys(probe::Desktop& desktop, int presses, Report& report) {
    // The readout, which every Ctrl+arrow press redraws.
    constexpr XRectangle kReadout{225, 7, 75, 23};
    const probe::KeyTiming timing = desktop.TimeKeys(presses, milliseconds(2000), kReadout);
    report.Add("key_missed", std::to_string(timing.missed));
    report.Add("key_focus", timing.focusGiven ? "given" : "own");
    if (timing.latenciesMs.empty()) return report.Fail("key_median_ms");
    report.Add("key_median_ms", Fixed(Median(timing.latenciesMs), 3));
    report.Add("key_worst_ms",
               Fixed(*std::max_element(timing.latenciesMs.begin(), timing.latenciesMs.end()), 3));
    if (timing.missed > 0) report.Fail("key_all_drawn");
}

void CloseProgram(probe::Desktop& desktop, probe::Child& child, Report& report) {
    desktop.RequestClose();
    const bool closed = child.WaitExit(milliseconds(5000));
    report.Add("closed", closed ? "yes" : "no");
}

int Run(const Options& o) {
    probe::Desktop desktop;
    Report report;
    // The first picture is dated by the server's clock, from this time.
    const Time serverStarted = desktop.ServerTime();
    const auto started = Clock::now();
    probe::Child child(o.command, o.log);
    const auto mapped =
        desktop.WaitMapped(o.window, o.size, started + milliseconds(o.mapTimeoutMs));
    if (!mapped) {
        report.Fail("map_ms");
        // Whether the program is still up, or how it ended.
        report.Add("program",
                   child.Running() ? "running" : "exited:" + std::to_string(child.ExitStatus()));
        std::cout << report.Line() << std::endl;
        return 1;
    }
    report.Add("map_ms", Fixed(Ms(*mapped - started), 2));
    // What start-up cost the program itself, apart from waiting on others.
    report.Add("map_cpu_ms", Fixed(probe::ReadCpuCounters(child.Pid()).runNs / 1e6, 2));
    if (o.fadeTo >= 0) {
        const auto faded = desktop.WaitOpacity(static_cast<unsigned long>(o.fadeTo) * 0x01010101ul,
                                               *mapped + milliseconds(5000));
        if (faded)
            report.Add("fade_ms", Fixed(Ms(*faded - *mapped), 2));
        else
            report.Fail("fade_ms");
    }
    if (o.settleMs > 0) {
        LetTimePass(desktop, milliseconds(o.settleMs));
        // A window that fades in shows its whole picture from its first
        // drawing that shows anything; the drawings after it are the fade's.
        const bool fading = o.fadeTo >= 0 && desktop.FirstShown();
        const auto drawn = fading ? desktop.FirstShown() : desktop.FirstPictureDone();
        if (drawn)
            report.Add("picture_ms", std::to_string(*drawn - serverStarted));
        else
            report.Fail("picture_ms");
        if (fading && *desktop.FirstShownEarliest() != *drawn)
            report.Add("picture_earliest_ms",
                       std::to_string(*desktop.FirstShownEarliest() - serverStarted));
        if (!fading && !desktop.FirstPictureTold()) report.Add("picture_told", "no");
        if (o.drawTimes) ReportDrawTimes(desktop.DrawTimes(), serverStarted, report);
    }
    const unsigned long windowPid = o.pidFromWindow ? desktop.WindowPid() : 0;
    const pid_t pid = windowPid != 0 ? static_cast<pid_t>(windowPid) : child.Pid();
    report.Add("rss_kb", std::to_string(probe::ResidentKb(pid)));
    if (o.idleMs > 0) MeasureIdle(desktop, pid, o.idleMs, report);
    if (o.keys > 0) MeasureKeys(desktop, o.keys, report);
    CloseProgram(desktop, child, report);
    std::cout << report.Line() << std::endl;
    return report.Ok() ? 0 : 1;
}

} // namespace

// For session scripts: returns once the window manager asked for takes
// windows on and the compositor asked for holds its selection, or fails.
int WaitDesktop(const std::vector<std::string>& args) {
    bool wm = false, compositor = false;
    for (const std::string& a : args) {
        if (a == "--wm")
            wm = true;
        else if (a == "--compositor")
            compositor = true;
        else if (a != "--wait-desktop")
            Usage("unknown option " + a);
    }
    try {
        e2e::Desktop screen;
        if (wm) screen.WaitForWindowManager();
        if (compositor) screen.WaitForCompositor();
        return 0;
    } catch (const e2e::Failure& failure) {
        std::cerr << "ulmek-probe: the desktop did not come up: " << failure.what() << "\n";
        return 1;
    }
}

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (!args.empty() && args[0] == "--wait-desktop") return WaitDesktop(args);
        return Run(Parse(args));
    } catch (const std::exception& e) {
        std::cerr << "ulmek-probe: " << e.what() << "\n";
        return 2;
    }
}
