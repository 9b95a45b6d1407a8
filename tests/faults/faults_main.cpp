// Faults of the window system, survived by the program, on a real X server.
//
//   faults_harness [--assets DIR] --case NAME [--case NAME ...] -- PROGRAM [ARGS...]
//
// Runs inside the end-to-end session script, which decides what the server
// lacks (SHAPE, a window manager). Prints PASS or FAIL per case and a
// closing "N passed, N failed".
#include "faults/faults_cases.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    e2e::Options options;
    std::vector<std::string> cases;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) break;
        if (arg == "--case") cases.push_back(argv[++i]);
        else if (arg == "--assets") options.assets = argv[++i];
        else return std::fprintf(stderr, "unknown option %s\n", arg.c_str()), 2;
    }
    for (++i; i < argc; ++i) options.program.push_back(argv[i]);
    if (options.program.empty() || cases.empty()) {
        std::fprintf(stderr, "usage: faults_harness [--assets DIR] --case NAME... -- PROGRAM\n");
        return 2;
    }
    int passed = 0, failed = 0;
    for (const std::string& name : cases) {
        const faults::Case run = faults::FindCase(name);
        try {
            if (run == nullptr) throw e2e::Failure("no such case");
            run(options);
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
