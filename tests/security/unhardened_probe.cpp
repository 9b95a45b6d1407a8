// Built with every hardening switched off, to show that the hardening check
// notices each one missing.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    char name[64];
    std::strcpy(name, argc > 1 ? "given" : "none");
    std::printf("%s %s\n", name, argv[0]);
    return 0;
}
