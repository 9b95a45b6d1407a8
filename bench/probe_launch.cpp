#include "probe_launch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace probe {

namespace {

[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::string& logPath,
                            int niceness) {
    // A probe that dies (a closed pipe, a time-out) takes the program with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program runs at the priority the probe was started with.
    setpriority(PRIO_PROCESS, 0, niceness);
    const int log =
        open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        close(log);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

} // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& logPath) {
    if (argv.empty()) throw std::invalid_argument("no command to run");
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    // The probe looks at the program's window while the program draws, so
    // it goes ahead of the program, the server and the window manager on a
    // busy machine where it may (as root): a look that comes late cannot
    // tell which drawing first showed the picture.
    setpriority(PRIO_PROCESS, 0, niceness - 10);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) ExecChild(argv, logPath, niceness);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

Child::~Child() {
    Terminate();
    if (pidfd_ >= 0) close(pidfd_);
}

bool Child::Running() {
    if (reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

bool Child::WaitExit(std::chrono::milliseconds timeout) {
    if (!Running()) return true;
    if (pidfd_ >= 0) {
        pollfd exited{pidfd_, POLLIN, 0};
        poll(&exited, 1, static_cast<int>(timeout.count()));
    }
    return !Running();
}

void Child::Terminate() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (WaitExit(std::chrono::milliseconds(2000))) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    reaped_ = true;
}

} // namespace probe
