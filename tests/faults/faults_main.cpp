// Faults of the window system, survived by the program, on a real X server.
//
//   faults_harness [options] --case NAME [--case NAME ...] -- PROGRAM [ARGS...]
//
// The options are those of the end-to-end harness (e2e_main.h). Runs inside
// the end-to-end session script, which decides what the server lacks
// (SHAPE, a window manager).
#include "e2e/e2e_main.h"
#include "faults/faults_cases.h"

int main(int argc, char** argv) {
    return e2e::RunHarness(argc, argv, faults::Cases());
}
