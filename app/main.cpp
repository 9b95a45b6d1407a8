// The process: the native window system around the program's own start.
#include "Resources.h"
#include "UlmekRuler.h"

#include "toolkit/Application.h"
#ifdef ULMEK_SESSION_BACKENDS
#include "toolkit/wayland/wl_choice.h"
#endif

namespace {

int Run() {
#ifdef ULMEK_SESSION_BACKENDS
    // Linux links X11 and Wayland; the session decides.
    return tk::RunProgram(tk::CreateSessionPlatform, UlmekRulerMain, MainIconFile());
#else
    return tk::RunProgram(tk::CreateNativePlatform, UlmekRulerMain, MainIconFile());
#endif
}

} // namespace

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// A GUI-subsystem program, so WinMain: the entry that the startup code of
// every Windows toolchain calls for one without further linker options,
// Visual Studio's directly and MinGW-w64's through the main of its runtime.
// The arguments are of no use: the program takes none, and the window
// system is reached through the module handle.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return Run();
}
#else
int main() {
    return Run();
}
#endif
