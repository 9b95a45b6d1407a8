// The faces fontconfig matched at an earlier start, kept in the user's cache.
//
// fontconfig reads its whole configuration before its first match, about as
// long as the rest of a start. With the match of each font kept from the
// start before, the first picture needs none: its faces are opened from the
// stored patterns at once, and fontconfig's own match, made once it has
// loaded, has the last word (FontCache).
#pragma once

#include <map>
#include <string>

namespace tk::x11 {

class StoredFaces {
  public:
    // Nothing is read or written with an empty path.
    explicit StoredFaces(std::string path);

    // $XDG_CACHE_HOME/ulmekruler/faces, or ~/.cache/ulmekruler/faces; empty
    // when neither is known (the XDG variable counts only when absolute).
    static std::string DefaultPath();

    // The pattern stored for a font's key, or null.
    const std::string* Find(const std::string& key) const;
    bool Empty() const { return entries_.empty(); }
    // Takes a font's pattern as fontconfig now matches it.
    void Put(const std::string& key, const std::string& pattern);
    // Writes the entries if they changed since read (a new file, then a
    // rename over the old one). A cache: a failure leaves it as it was.
    void Save();

  private:
    void Read();

    std::string path_;
    std::map<std::string, std::string> entries_;
    bool changed_ = false;
};

} // namespace tk::x11
