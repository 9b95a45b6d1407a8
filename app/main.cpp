// The process: the native window system around the program's own start.
#include "UlmekRuler.h"

#include "toolkit/Application.h"

int main() {
    return tk::RunProgram(tk::CreateNativePlatform, UlmekRulerMain);
}
