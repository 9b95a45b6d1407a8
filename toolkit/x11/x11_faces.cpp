#include "x11_faces.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::x11 {

namespace {

// A line is "key<TAB>pattern". A pattern as fontconfig writes it takes a few
// kilobytes (its character set); anything far beyond is not ours.
constexpr std::size_t kLongestLine = std::size_t{16} * 1024;
constexpr std::size_t kMostEntries = 32;
constexpr std::size_t kLongestFile = kMostEntries * kLongestLine;

bool Storable(std::string_view text) {
    return !text.empty() && text.size() < kLongestLine &&
           text.find_first_of("\t\n\r") == std::string_view::npos;
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The cache's folder and ours in it, private (0700), as XDG base
// directories are made.
bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    const std::string parent = Folder(folder);
    if (!parent.empty() && mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

StoredFaces::StoredFaces(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) Read();
}

std::string StoredFaces::DefaultPath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/ulmekruler/faces";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/ulmekruler/faces";
    return {};
}

void StoredFaces::Read() {
    // Without blocking: whatever stands at the path, a start must not wait on it.
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat status {};
    std::string text;
    // Larger than we ever write: not ours, and read as nothing.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) <= kLongestFile) {
        text.resize(static_cast<std::size_t>(status.st_size));
        const ssize_t got = read(fd, text.data(), text.size());
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    close(fd);
    std::string_view rest = text;
    while (entries_.size() < kMostEntries) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) break; // a last line cut short
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, tab), pattern = line.substr(tab + 1);
        if (Storable(key) && Storable(pattern)) entries_[std::string(key)] = std::string(pattern);
    }
}

const std::string* StoredFaces::Find(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

void StoredFaces::Put(const std::string& key, const std::string& pattern) {
    if (!Storable(key) || !Storable(pattern)) return;
    auto& stored = entries_[key];
    if (stored == pattern) return;
    stored = pattern;
    changed_ = true;
}

void StoredFaces::Save() {
    if (!changed_ || path_.empty()) return;
    changed_ = false;
    const std::string folder = Folder(path_);
    if (!MakeFolders(folder)) return;
    std::string text;
    for (const auto& [key, pattern] : entries_)
        text.append(key).append(1, '\t').append(pattern).append(1, '\n');
    // Written whole beside the old file, then put in its place: a reader
    // (another start) sees the old entries or the new ones, never half.
    std::string temporary = folder + "/.faces.XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    const bool written = WriteAll(fd, text);
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path_.c_str()) != 0)
        unlink(temporary.c_str());
}

} // namespace tk::x11
