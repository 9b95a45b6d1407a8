// Traces the program's file and network system calls from start to a click
// on "Exit", on a fresh X server, and checks what they touched: no file
// written or created but the program's own cache (the faces it matched, kept
// for the next start), no file opened but system libraries, fonts and their
// caches, locale data, the X authority and the X client's own settings, and
// no socket but the one X connection.
//
//   trace_startup LOG -- PROGRAM
#include "e2e/e2e_desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using e2e::Failure;
using e2e::Ms;

constexpr e2e::Point kExitLabel{515, 9};

std::string Env(const char* name, const std::string& otherwise = "") {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

struct Allowed {
    std::string prefix;
    const char* what;
};

std::string CacheFolder() {
    return Env("XDG_CACHE_HOME", Env("HOME", "/nonexistent") + "/.cache");
}

// The one folder the program may write in.
std::string OwnCache() {
    return CacheFolder() + "/ulmekruler/";
}

std::vector<Allowed> AllowedOpens(const std::string& program) {
    const std::string home = Env("HOME", "/nonexistent");
    return {
        {program, "the program itself"},
        {OwnCache(), "the program's own cache"},
        {"/etc/ld.so.", "system libraries"},
        {"/lib/", "system libraries"},
        {"/lib64/", "system libraries"},
        {"/usr/lib/", "system libraries and locale data"},
        {"/usr/lib64/", "system libraries"},
        // The font directories themselves too: fontconfig reads them when
        // it loads its configuration.
        {"/usr/share/fonts", "fonts"},
        {"/usr/local/share/fonts", "fonts"},
        {"/usr/share/fontconfig/", "fonts"},
        {"/etc/fonts/", "fonts"},
        {home + "/.fonts", "fonts"},
        {home + "/.local/share/fonts", "fonts"},
        {home + "/.config/fontconfig", "fonts"},
        {"/var/cache/fontconfig/", "font caches"},
        {Env("XDG_CACHE_HOME", home + "/.cache") + "/fontconfig", "font caches"},
        // fontconfig's older place for a user's caches, looked for first.
        {home + "/.fontconfig/", "font caches"},
        {"/usr/share/locale/", "locale data"},
        {"/usr/share/X11/locale/", "locale data"},
        {Env("XAUTHORITY", home + "/.Xauthority"), "the X authority"},
        // Xlib and its cursor loader read these on their own: the cursor
        // theme and the user's X resources, both read-only.
        {"/usr/share/icons/", "the X cursor theme"},
        {home + "/.icons/", "the X cursor theme"},
        {"/usr/share/pixmaps/", "the X cursor theme"},
        {home + "/.Xdefaults", "the user's X resources"},
        {"/usr/share/X11/", "X client data"},
        // Only a sanitizer build: its runtime reads its own process's maps.
        {"/proc/self/", "the process itself"},
    };
}

const char* Category(const std::vector<Allowed>& allowed, const std::string& path) {
    for (const Allowed& a : allowed)
        if (path.compare(0, a.prefix.size(), a.prefix) == 0) return a.what;
    return nullptr;
}

struct Call {
    std::string name;
    std::string args;
    std::string path; // the first quoted argument, if any
};

// Every quoted argument of a call: both paths of a rename.
std::vector<std::string> QuotedPaths(const std::string& args) {
    std::vector<std::string> paths;
    for (std::size_t quote = args.find('"'); quote != std::string::npos;) {
        std::string path;
        std::size_t i = quote + 1;
        for (; i < args.size() && args[i] != '"'; ++i)
            path += args[i] == '\\' && i + 1 < args.size() ? args[++i] : args[i];
        paths.push_back(path);
        quote = i < args.size() ? args.find('"', i + 1) : std::string::npos;
    }
    return paths;
}

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// "1234  openat(AT_FDCWD, "/etc/ld.so.cache", O_RDONLY) = 3" and the like.
bool Parse(const std::string& line, Call& call) {
    const std::size_t nameStart = line.find_first_not_of("0123456789 ");
    const std::size_t open = line.find('(', nameStart);
    if (nameStart == std::string::npos || open == std::string::npos) return false;
    call.name = line.substr(nameStart, open - nameStart);
    if (call.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
        return false; // "+++ exited", "--- SIGCHLD" and resumed calls
    call.args = line.substr(open + 1);
    const std::vector<std::string> paths = QuotedPaths(call.args);
    call.path = paths.empty() ? std::string() : paths.front();
    return true;
}

bool Mentions(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// A change inside the program's own cache folder, or the making of that
// folder and of the cache folder it lies in.
bool InOwnCache(const Call& call) {
    const std::string own = OwnCache();
    const std::vector<std::string> paths = QuotedPaths(call.args);
    if (paths.empty()) return false;
    if (OneOf(call.name, {"mkdir", "mkdirat"}))
        return paths[0] == CacheFolder() || paths[0] + "/" == own;
    for (const std::string& path : paths)
        if (path.compare(0, own.size(), own) != 0 || path.find("/..") != std::string::npos)
            return false;
    return true;
}

// What is wrong with one traced call, if anything.
std::string Judge(const Call& call, const std::vector<Allowed>& allowed,
                  const std::string& program) {
    if (OneOf(call.name, {"creat",     "mkdir",     "mkdirat",   "unlink", "unlinkat", "rmdir",
                          "rename",    "renameat",  "renameat2", "link",   "linkat",   "symlink",
                          "symlinkat", "chmod",     "fchmodat",  "chown",  "lchown",   "fchownat",
                          "truncate",  "utimensat", "utimes",    "mknod",  "mknodat"}))
        return InOwnCache(call) ? "" : "changes the file system";
    if (OneOf(call.name, {"open", "openat", "openat2"})) {
        if (Mentions(call.args, {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"}) &&
            !InOwnCache(call))
            return "opens " + call.path + " for writing";
        if (Category(allowed, call.path) == nullptr) return "opens " + call.path;
    }
    if (call.name == "execve" && call.path != program) return "runs another program";
    if (call.name == "socket" && call.args.rfind("AF_UNIX", 0) != 0)
        return "opens a socket that is not local";
    if (call.name == "connect" &&
        !Mentions(call.args, {"sun_path=@\"/tmp/.X11-unix/X", "sun_path=\"/tmp/.X11-unix/X"}))
        return "connects elsewhere than to the X server";
    if (OneOf(call.name, {"bind", "listen", "accept", "accept4"})) return "takes connections";
    return "";
}

int Analyse(const std::string& log, const std::string& program) {
    const std::vector<Allowed> allowed = AllowedOpens(program);
    std::ifstream in(log);
    std::string line;
    int calls = 0, wrong = 0;
    while (std::getline(in, line)) {
        Call call;
        if (!Parse(line, call)) continue;
        ++calls;
        const std::string why = Judge(call, allowed, program);
        if (why.empty()) continue;
        std::printf("FAIL %s: %s\n", why.c_str(), line.c_str());
        ++wrong;
    }
    std::printf("%d traced calls, %d not allowed\n", calls, wrong);
    if (calls == 0) throw Failure("nothing was traced");
    return wrong == 0 ? 0 : 1;
}

void RunToExit(const std::string& log, const std::string& program) {
    e2e::Program traced(
        {"strace", "-f", "-qq", "-o", log, "-e", "trace=file,network,execve", "--", program});
    e2e::Desktop screen;
    screen.Watch(&traced);
    Window window = 0;
    screen.WaitUntil(
        [&] {
            if (traced.ExitCode()) throw Failure("the program ended at start: " + traced.Stderr());
            return (window = screen.FindViewable("UlmekRuler")) != 0;
        },
        Ms(20000), "the ruler window to be on the screen");
    // A first start keeps the faces it matched: the traced calls include
    // that write before the click.
    const std::string faces = OwnCache() + "faces";
    screen.WaitUntil([&] { return std::ifstream(faces).good(); }, Ms(20000),
                     "the matched faces to be stored in " + faces);
    const e2e::Point at = screen.RootPos(window);
    screen.Click({at.x + kExitLabel.x, at.y + kExitLabel.y});
    screen.WaitUntil([&] { return traced.ExitCode().has_value(); }, Ms(20000),
                     "the program to end after a click on Exit");
    if (*traced.ExitCode() != 0)
        throw Failure("exit code " + std::to_string(*traced.ExitCode()) + ": " + traced.Stderr());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: trace_startup LOG -- PROGRAM\n");
        return 2;
    }
    try {
        RunToExit(argv[1], argv[3]);
        return Analyse(argv[1], argv[3]);
    } catch (const std::exception& error) {
        std::printf("FAIL %s\n", error.what());
        return 1;
    }
}
