// What /proc tells about a running process: its resident memory and the
// CPU time and wake-ups of all its threads so far.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace probe {

struct CpuCounters {
    // Time on a CPU, from schedstat (nanoseconds, not clock ticks).
    std::uint64_t runNs = 0;
    // Times a thread was put on a CPU (schedstat's third field).
    std::uint64_t timeslices = 0;
    // Voluntary and involuntary context switches, summed over threads.
    std::uint64_t switches = 0;
    // utime + stime in clock ticks, as /proc/<pid>/stat counts them.
    std::uint64_t ticks = 0;
};

// VmRSS in kB; 0 when the process is gone.
long ResidentKb(pid_t pid);

// Summed over /proc/<pid>/task/*.
CpuCounters ReadCpuCounters(pid_t pid);

CpuCounters operator-(const CpuCounters& later, const CpuCounters& earlier);

} // namespace probe
