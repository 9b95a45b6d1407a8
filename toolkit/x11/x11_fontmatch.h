// Faces matched at build time. Asking fontconfig at start means loading
// its whole configuration first (tens of XML files, most of the CPU time
// before the window maps); the build asks it instead, for every font the
// window description names, and the backend opens the answer directly.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tk::x11 {

struct MatchedFace {
    std::string_view Family;
    double PixelSize;
    bool Bold;
    // The matched pattern as fontconfig writes it (FcNameUnparse); its file
    // is read again at run time, so a face removed since the build is
    // simply matched anew.
    std::string_view Pattern;
};

// The build's answer for this request, if the build asked it.
std::optional<std::string_view> PrematchedFace(std::string_view family, double pixelSize,
                                               bool bold);

// A directory fontconfig reads fonts or configuration from, as it stood at
// build time (mtime seconds and nanoseconds; -1 when it did not exist).
struct FontDirStamp {
    std::string_view Path;
    long long Seconds;
    long Nanoseconds;
};

// Whether the fonts and their configuration are still what the build saw:
// a face installed or removed since (Tahoma, say) changes a directory's
// time, and then the build's answers are not used. A few stat() calls.
bool FontSetupUnchangedSinceBuild();

// Written by the build beside the answers.
std::span<const FontDirStamp> FontDirsAtBuild();

} // namespace tk::x11
