// Starting the program under test and ending it again, by its own pid.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace probe {

class Child {
  public:
    // fork + exec; the child's output goes to logPath (or /dev/null).
    Child(const std::vector<std::string>& argv, const std::string& logPath);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Ends the child if it still runs: SIGTERM, then SIGKILL.
    ~Child();

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the child to end by itself; true when it did in time.
    bool WaitExit(std::chrono::milliseconds timeout);
    int ExitStatus() const { return status_; }
    void Terminate();

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

} // namespace probe
