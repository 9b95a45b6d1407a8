/*
 * Turns the bytes of a PE32+ file into an Image. Read hands them to a Reader, which checks the
 * signatures, takes the header fields and loads the section table; only then can it follow the
 * import and resource directories, because Offset needs the sections to turn memory addresses into
 * file offsets. Inside the resource tree, positions count from resourceBase_ instead, until a leaf
 * gives a memory address again. Numbers are read through U16 and U32, which throw past the end, so
 * a truncated file ends in an exception.
 */
#include "pe_image.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pe {

namespace {

// In a resource entry's first field this bit marks a string name instead of a number; in its
// second field it marks a subdirectory instead of a leaf.
constexpr std::uint32_t kHighBit = 0x80000000u;

struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;
};

// Keeps a reference to the file's bytes, so they must outlive it. Use one Reader for one Read
// call: sections_ is appended to and not cleared.
class Reader {
  public:
    explicit Reader(const std::vector<std::uint8_t>& file) : file_(file) {}

    Image Read() {
        if (U16(file_, 0) != 0x5A4D) throw std::runtime_error("no MZ header");
        // The old DOS header stores the position of the PE signature at this fixed place.
        const std::uint32_t pe = U32(file_, 0x3C);
        if (U32(file_, pe) != 0x00004550) throw std::runtime_error("no PE signature");
        Image image;
        const std::size_t coff = pe + 4;
        image.machine = U16(file_, coff);
        const std::uint16_t sectionCount = U16(file_, coff + 2);
        const std::uint16_t optionalSize = U16(file_, coff + 16);
        const std::size_t optional = coff + 20;
        image.optionalMagic = U16(file_, optional);
        // The directories start at 112 only in the PE32+ layout, so other images are refused
        // before that offset is used.
        if (image.optionalMagic != 0x20B) throw std::runtime_error("not a PE32+ image");
        image.subsystem = U16(file_, optional + 68);
        image.dllCharacteristics = U16(file_, optional + 70);
        const std::size_t directories = optional + 112;
        // The section table follows the optional header, whose length the file states itself. It
        // must be loaded before any call of Offset.
        ReadSections(optional + optionalSize, sectionCount);

        // Directory entries are 8 bytes each: number 1 is for imports, number 2 for resources. An
        // address of 0 means the image has none, and the matching list stays empty.
        const std::uint32_t importRva = U32(file_, directories + 8 * 1);
        if (importRva != 0) image.importedDlls = ReadImports(importRva);
        const std::uint32_t resourceRva = U32(file_, directories + 8 * 2);
        if (resourceRva != 0) {
            resourceBase_ = Offset(resourceRva);
            ReadResourceTypes(image.resources);
        }
        return image;
    }

  private:
    void ReadSections(std::size_t at, std::uint16_t count) {
        // Section headers are 40 bytes long and store the size before the address, so the reads
        // are arranged to suit the field order of Section.
        for (std::uint16_t i = 0; i < count; ++i, at += 40)
            sections_.push_back({U32(file_, at + 12), U32(file_, at + 8), U32(file_, at + 20),
                                 U32(file_, at + 16)});
    }

    std::size_t Offset(std::uint32_t rva) const {
        for (const Section& s : sections_) {
            // Either size can be the larger one, since the raw size is padded for the file. With a
            // section at 0x2000 stored from 0x600, address 0x2010 becomes 0x610.
            const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva < s.virtualAddress + extent)
                return s.rawOffset + (rva - s.virtualAddress);
        }
        throw std::runtime_error("address outside every section");
    }

    std::string CString(std::size_t at) const {
        std::string text;
        for (; at < file_.size() && file_[at] != 0; ++at)
            text += static_cast<char>(file_[at]);
        if (at >= file_.size()) throw std::runtime_error("unterminated string");
        return text;
    }

    std::vector<std::string> ReadImports(std::uint32_t rva) const {
        std::vector<std::string> dlls;
        // Import records are 20 bytes long and carry no count; one with a zero name address ends
        // the list.
        for (std::size_t at = Offset(rva);; at += 20) {
            const std::uint32_t nameRva = U32(file_, at + 12);
            if (nameRva == 0) break;
            dlls.push_back(CString(Offset(nameRva)));
        }
        return dlls;
    }

    ResourceKey Key(std::uint32_t field) const {
        ResourceKey key;
        if ((field & kHighBit) == 0) {
            key.id = static_cast<std::uint16_t>(field);
            return key;
        }
        // A string name lies in the resource section as a 16-bit length and then that many UTF-16
        // units, with no terminator.
        const std::size_t at = resourceBase_ + (field & ~kHighBit);
        const std::uint16_t length = U16(file_, at);
        for (std::uint16_t i = 0; i < length; ++i)
            key.name += static_cast<char16_t>(U16(file_, at + 2 + 2 * i));
        return key;
    }

    // Calls visit(key, offsetToData) for every entry of the directory at
    // the given offset from the resource section's start.
    template <class Visit> void Entries(std::uint32_t directory, Visit&& visit) const {
        // A directory has a 16-byte header with two counts, for named and for numbered entries.
        // Both kinds follow in one run, so the counts are added.
        const std::size_t at = resourceBase_ + directory;
        const std::size_t count = std::size_t{U16(file_, at + 12)} + U16(file_, at + 14);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = at + 16 + 8 * i;
            visit(Key(U32(file_, entry)), U32(file_, entry + 4));
        }
    }

    // The tree has three levels: type, name, language. The high bit is stripped from each
    // subdirectory's offset, and a language given as a string would be recorded as 0.
    void ReadResourceTypes(std::vector<Resource>& out) const {
        Entries(0, [&](const ResourceKey& type, std::uint32_t typeDir) {
            Entries(typeDir & ~kHighBit, [&](const ResourceKey& name, std::uint32_t nameDir) {
                Entries(nameDir & ~kHighBit, [&](const ResourceKey& lang, std::uint32_t leaf) {
                    out.push_back({type, name, lang.id.value_or(0), LeafData(leaf)});
                });
            });
        });
    }

    std::vector<std::uint8_t> LeafData(std::uint32_t leaf) const {
        if (leaf & kHighBit) throw std::runtime_error("resource tree deeper than three levels");
        const std::size_t at = resourceBase_ + leaf;
        // The leaf record is found from resourceBase_, but the address in it is relative to the
        // image, so it goes through Offset.
        const std::size_t begin = Offset(U32(file_, at));
        const std::size_t size = U32(file_, at + 4);
        if (begin + size > file_.size()) throw std::runtime_error("resource past end of file");
        return {file_.begin() + static_cast<std::ptrdiff_t>(begin),
                file_.begin() + static_cast<std::ptrdiff_t>(begin + size)};
    }

    const std::vector<std::uint8_t>& file_;
    std::vector<Section> sections_;
    std::size_t resourceBase_ = 0;
};

} // namespace

std::string ResourceKey::ToString() const {
    if (id) return std::to_string(*id);
    // Units are narrowed one by one, so only ASCII names come out readable.
    return {name.begin(), name.end()};
}

std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (at + 2 > bytes.size()) throw std::runtime_error("read past end");
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The upper half is widened to unsigned before the shift, which would otherwise run into the
    // sign bit of int.
    return U16(bytes, at) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

Image Read(const std::vector<std::uint8_t>& file) {
    return Reader(file).Read();
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    // Binary mode keeps Windows from translating line ends. An empty file gives an empty vector,
    // which Read rejects at its first U16.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace pe
