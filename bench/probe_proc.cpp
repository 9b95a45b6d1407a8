/*
 * Samples a process through the text files under /proc. ReadCpuCounters walks the task directory
 * and AddTask folds each thread's schedstat, status and stat into one shared sum. A file that
 * cannot be opened adds nothing, so a process that has ended reads as zeros. Two samples
 * subtracted give the use in between.
 */
#include "probe_proc.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace probe {

namespace {

std::string ProcPath(pid_t pid) {
    return "/proc/" + std::to_string(pid);
}

// The number after "name:" in a status file, or -1.
long StatusField(const std::string& statusPath, const std::string& name) {
    std::ifstream in(statusPath);
    std::string line;
    while (std::getline(in, line)) {
        // Anchored at position 0, so "voluntary_ctxt_switches" does not match inside the
        // "nonvoluntary_ctxt_switches" line.
        if (line.rfind(name + ":", 0) != 0) continue;
        // stol skips the leading blanks and stops at the unit: "VmRSS:   1234 kB" gives 1234.
        return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

// utime + stime: fields 14 and 15, counted after the parenthesised name,
// which may itself hold spaces.
std::uint64_t StatTicks(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last parenthesis, since the name may hold a ')' of its own.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    std::uint64_t utime = 0, stime = 0;
    // Field 3 (state) is the first after the name.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) stime = std::stoull(field);
    }
    return utime + stime;
}

void AddTask(const std::filesystem::path& task, CpuCounters& sum) {
    std::ifstream schedstat(task / "schedstat");
    std::uint64_t runNs = 0, waitNs = 0, slices = 0;
    // All three numbers must parse before any is added; waitNs is read only to reach the third.
    if (schedstat >> runNs >> waitNs >> slices) {
        sum.runNs += runNs;
        sum.timeslices += slices;
    }
    const std::string status = (task / "status").string();
    const long voluntary = StatusField(status, "voluntary_ctxt_switches");
    const long involuntary = StatusField(status, "nonvoluntary_ctxt_switches");
    // A missing field is -1, which would turn into a huge number once cast to unsigned.
    if (voluntary > 0) sum.switches += static_cast<std::uint64_t>(voluntary);
    if (involuntary > 0) sum.switches += static_cast<std::uint64_t>(involuntary);
    sum.ticks += StatTicks((task / "stat").string());
}

} // namespace

long ResidentKb(pid_t pid) {
    const long kb = StatusField(ProcPath(pid) + "/status", "VmRSS");
    return kb < 0 ? 0 : kb;
}

CpuCounters ReadCpuCounters(pid_t pid) {
    CpuCounters sum;
    // With an error code, a missing directory gives an empty loop instead of an exception.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(ProcPath(pid) + "/task", error))
        AddTask(task.path(), sum);
    return sum;
}

CpuCounters operator-(const CpuCounters& later, const CpuCounters& earlier) {
    // A thread that ends between samples takes its counts out of the later sum; clamping at 0
    // keeps the unsigned difference from wrapping.
    auto diff = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
    return {diff(later.runNs, earlier.runNs), diff(later.timeslices, earlier.timeslices),
            diff(later.switches, earlier.switches), diff(later.ticks, earlier.ticks)};
}

} // namespace probe
