# Cross build for 64-bit Windows with MinGW-w64 from a Linux host.
# The -posix variants carry std::thread and friends; either variant would do
# for this program, but the posix one is what Debian's default alternative
# points at, so both names are tried in that order.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ULMEK_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER NAMES ${ULMEK_MINGW_TRIPLET}-g++-posix ${ULMEK_MINGW_TRIPLET}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${ULMEK_MINGW_TRIPLET}-gcc-posix ${ULMEK_MINGW_TRIPLET}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${ULMEK_MINGW_TRIPLET}-windres REQUIRED)

# Every program of this build carries its C++, GCC and thread runtimes:
# the release needs no DLL beside the exe, and the test programs run under
# Wine without a path to MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_FIND_ROOT_PATH /usr/${ULMEK_MINGW_TRIPLET})
# Programs (the host's compiler, Wine, Xvfb) come from the host; headers and
# libraries only from the MinGW sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets CTest run the Windows test programs on Linux: add_test() prefixes
# every target-built executable with this. The prefix lives in the build
# tree so that a test run never touches a user's own ~/.wine; wine-run.sh
# makes it once before the first program runs in it.
find_program(ULMEK_WINE NAMES wine wine64)
if(ULMEK_WINE)
  set(ULMEK_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix for the tests")
  set(CMAKE_CROSSCOMPILING_EMULATOR sh "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "${ULMEK_WINE}"
      "${ULMEK_WINEPREFIX}")
endif()
