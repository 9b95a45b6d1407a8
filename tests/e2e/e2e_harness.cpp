// End-to-end cases for the ruler on a real X server, driven through XTest.
//
//   e2e_harness [options] --case NAME [--case NAME ...] -- PROGRAM [ARGS...]
//   e2e_harness --probe-display     exit code 0 when $DISPLAY can be opened
//
// The options are those of e2e_main.h. Each case starts the program afresh
// and waits on events with deadlines: window and property notifications,
// changes of the screen's pixels and the program's end.
#include "e2e_cases_alpha.h"
#include "e2e_main.h"

#include <cstring>

int main(int argc, char** argv) {
    // Whether an X display can be reached at all (for ./run).
    if (argc == 2 && std::strcmp(argv[1], "--probe-display") == 0) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return 1;
        XCloseDisplay(display);
        return 0;
    }
    return e2e::RunHarness(argc, argv,
                           e2e::WithAlphaCases(e2e::WithWindowManagerCases(e2e::DesktopCases())));
}
