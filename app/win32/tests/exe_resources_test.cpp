// Reads the built UlmekRuler.exe back and checks what Windows and the shell
// will find in it: how it is linked, which DLLs it needs, its icon, its
// manifest and its version block.
//
// Usage: exe_resources_test <UlmekRuler.exe> <UlmekRuler.ico>
#include "pe_image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// Check is what normally moves these two counts. main adds one failure for an exception, then
// derives the exit status from failed alone.
int passed = 0;
int failed = 0;

// A failed check is printed and counted, but the run goes on. A caller whose next reads depend on
// the result must therefore test the condition again and return or continue itself.
void Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED: %s\n", what.c_str());
}

// These are the resource type numbers Windows defines. In windows.h the RT_ names are macros, so
// including that header before these lines would break the declarations.
constexpr std::uint16_t RT_ICON = 3;
constexpr std::uint16_t RT_GROUP_ICON = 14;
constexpr std::uint16_t RT_VERSION = 16;
constexpr std::uint16_t RT_MANIFEST = 24;
constexpr std::uint16_t kUsEnglish = 1033;
constexpr std::uint16_t kNeutral = 0;

// The pointers refer into image.resources, so they hold only while the image lives and its vector
// is unchanged. They keep the order of the resource tree, and the result is empty when no resource
// has the type.
std::vector<const pe::Resource*> OfType(const pe::Image& image, std::uint16_t type) {
    std::vector<const pe::Resource*> found;
    for (const pe::Resource& r : image.resources)
        if (r.type.Is(type)) found.push_back(&r);
    return found;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void CheckLinking(const pe::Image& image) {
    Check(image.machine == 0x8664, "machine is x86-64");
    Check(image.subsystem == 2, "GUI subsystem (2), got " + std::to_string(image.subsystem));
    struct Flag {
        std::uint16_t bit;
        const char* name;
    };
    // Each bit gets its own check, so a failure names the one flag that is absent.
    for (const Flag& flag : {Flag{0x0040, "DYNAMIC_BASE (ASLR)"}, Flag{0x0020, "HIGH_ENTROPY_VA"},
                             Flag{0x0100, "NX_COMPAT (DEP)"}})
        Check((image.dllCharacteristics & flag.bit) != 0, std::string("DLL flag ") + flag.name);
}

// Only DLLs that every Windows since 7 carries; a MinGW runtime DLL here
// (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) means the static link failed.
void CheckImports(const pe::Image& image) {
    // Entries must be lower case, since the imported name is lowered before the search:
    // KERNEL32.dll matches kernel32.dll. A newly imported DLL needs an entry here or the test
    // fails.
    const std::vector<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                             "comctl32.dll", "msvcrt.dll", "advapi32.dll",
                                             "shell32.dll",  "ole32.dll"};
    // Without this check an empty list would pass, because the loop below would run no checks at
    // all.
    Check(!image.importedDlls.empty(), "the import directory lists DLLs");
    for (const std::string& dll : image.importedDlls)
        Check(std::find(system.begin(), system.end(), Lower(dll)) != system.end(),
              "import of a system DLL only: " + dll);
}

// One picture of the .ico file, with its size in pixels and its bytes as stored: bitmap header,
// colour rows and mask.
struct IconFileImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// The file starts with a 6-byte header whose count is at offset 4, followed by 16-byte entries.
// Each entry gives the size and the file offset of its picture, which is copied out whole.
std::vector<IconFileImage> ReadIconFile(const std::vector<std::uint8_t>& ico) {
    std::vector<IconFileImage> images;
    const std::uint16_t count = pe::U16(ico, 4);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Entry 1 starts at 6 + 16 = 22, so its byte count is read at 30 and its file offset at
        // 34.
        const std::size_t entry = 6 + 16 * std::size_t{i};
        const std::size_t size = pe::U32(ico, entry + 8);
        const std::size_t offset = pe::U32(ico, entry + 12);
        // The size is a single byte, which cannot hold 256, so the format writes 0 for that.
        const int side = ico.at(entry) == 0 ? 256 : ico.at(entry);
        images.push_back({side,
                          ico.at(entry + 1) == 0 ? 256 : ico.at(entry + 1),
                          {ico.begin() + static_cast<std::ptrdiff_t>(offset),
                           ico.begin() + static_cast<std::ptrdiff_t>(offset + size)}});
    }
    return images;
}

// The byte count follows from the side: a 40-byte header, four bytes a pixel, and a mask of 4
// bytes a row. For 16 that is 40 + 1024 + 64 = 1128, and for 32 it is 40 + 4096 + 128 = 4264. A
// change to the icon's sizes must change this table too.
struct ExpectedIcon {
    int side;
    std::uint16_t id;
    std::uint32_t bytes;
};

// The directory order is the order the shell tries sizes in; 16x16 first.
constexpr ExpectedIcon kIcons[] = {{16, 1, 1128}, {32, 2, 4264}};

// Checks the directory that ties the pictures together. Its entries name RT_ICON resources by id,
// and CheckIconImages then looks at those resources themselves.
void CheckIconGroup(const pe::Image& image) {
    const auto groups = OfType(image, RT_GROUP_ICON);
    Check(groups.size() == 1, "exactly one icon group, found " + std::to_string(groups.size()));
    // front() needs at least one element, and with several groups it would be unclear which one to
    // judge.
    if (groups.size() != 1) return;
    const pe::Resource& group = *groups.front();
    Check(group.name.Is(u"MAINICON"), "icon group named MAINICON, is " + group.name.ToString());
    Check(group.language == kUsEnglish, "icon group in language 1033");
    const auto& dir = group.data;
    Check(pe::U16(dir, 2) == 1, "icon group type is icon (1)");
    Check(pe::U16(dir, 4) == std::size(kIcons), "icon group lists two images");
    // The loop reads as many entries as kIcons has, so a different count would make it read past
    // the list or leave entries out.
    if (pe::U16(dir, 4) != std::size(kIcons)) return;
    for (std::size_t i = 0; i < std::size(kIcons); ++i) {
        const ExpectedIcon& want = kIcons[i];
        // Entries are 14 bytes here, not 16 as in the .ico file, because they end in a 2-byte
        // resource id where the file has a 4-byte offset. Entry 1 starts at 20 and its id is at
        // 32.
        const std::size_t at = 6 + 14 * i;
        const std::string entry = "icon group entry " + std::to_string(i) + ": ";
        Check(dir.at(at) == want.side && dir.at(at + 1) == want.side,
              entry + std::to_string(want.side) + " pixels square");
        Check(dir.at(at + 2) == 0, entry + "colour count 0");
        Check(pe::U16(dir, at + 4) == 1, entry + "1 plane");
        Check(pe::U16(dir, at + 6) == 32, entry + "32 bits a pixel");
        Check(pe::U32(dir, at + 8) == want.bytes, entry + std::to_string(want.bytes) + " bytes");
        Check(pe::U16(dir, at + 12) == want.id, entry + "icon resource " + std::to_string(want.id));
    }
}

void CheckIconImages(const pe::Image& image, const std::vector<IconFileImage>& file) {
    const auto icons = OfType(image, RT_ICON);
    Check(icons.size() == std::size(kIcons),
          "exactly two icon images, found " + std::to_string(icons.size()));
    for (const ExpectedIcon& want : kIcons) {
        const std::string label = "icon resource " + std::to_string(want.id) + ": ";
        // The lookup goes by id, so the order of the images in the resource tree does not matter.
        const auto found = std::find_if(icons.begin(), icons.end(),
                                        [&](const pe::Resource* r) { return r->name.Is(want.id); });
        Check(found != icons.end(), label + "present");
        // Nothing can be dereferenced when the id is absent, but the remaining sizes are still
        // checked.
        if (found == icons.end()) continue;
        const pe::Resource& icon = **found;
        Check(icon.language == kUsEnglish, label + "language 1033");
        Check(icon.data.size() == want.bytes, label + "size " + std::to_string(want.bytes));
        // A bitmap header whose height counts the colour and the mask halves.
        Check(pe::U32(icon.data, 0) == 40, label + "40-byte bitmap header");
        Check(static_cast<int>(pe::U32(icon.data, 4)) == want.side, label + "width");
        // A 32-pixel icon has 64 here: 32 colour rows and 32 mask rows.
        Check(static_cast<int>(pe::U32(icon.data, 8)) == 2 * want.side, label + "height x2");
        Check(pe::U16(icon.data, 12) == 1 && pe::U16(icon.data, 14) == 32, label + "1x32 bpp");
        // Pictures are paired by their pixel size, not by their position in the .ico file.
        const auto source = std::find_if(file.begin(), file.end(), [&](const IconFileImage& f) {
            return f.width == want.side && f.height == want.side;
        });
        // The test for end() must come first, as source may be dereferenced only when a picture
        // was found.
        Check(source != file.end() && source->bytes == icon.data,
              label + "same bytes as the icon file's image");
    }
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void CheckManifest(const pe::Image& image) {
    const auto manifests = OfType(image, RT_MANIFEST);
    Check(manifests.size() == 1, "exactly one manifest");
    if (manifests.size() != 1) return;
    const pe::Resource& manifest = *manifests.front();
    Check(manifest.name.Is(1), "manifest id 1 (the process's own)");
    Check(manifest.language == kNeutral, "manifest in the neutral language");
    // The manifest is searched as plain text, not parsed as XML. The parts below must match in
    // quoting, spacing and case, and a match says nothing about which element holds the text.
    const std::string xml(manifest.data.begin(), manifest.data.end());
    for (const char* part : {"type=\"win32\"", "version=\"1.0.0.0\"", "processorArchitecture=\"*\"",
                             "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                             "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"",
                             ">true/pm</dpiAware>", ">PerMonitorV2</dpiAwareness>"})
        Check(Contains(xml, part), std::string("manifest holds ") + part);
}

// Reads UTF-16 units up to a zero, which is left out. If the block ends before a zero appears, U16
// throws and the whole run ends as a failure.
std::u16string Utf16At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::u16string text;
    for (char16_t c; (c = static_cast<char16_t>(pe::U16(bytes, at))) != 0; at += 2)
        text += c;
    return text;
}

// The string table's value for a key: the key, its terminator, padding to
// a 4-byte boundary, then the value.
std::u16string VersionString(const std::vector<std::uint8_t>& block, std::u16string_view key) {
    // Walks the block in 2-byte steps instead of following its nested records. The limit leaves
    // room for the key and its terminator, and since the text is compared up to its zero, a longer
    // name that merely begins with the key does not match.
    for (std::size_t at = 0; at + 2 * key.size() + 2 <= block.size(); at += 2) {
        if (Utf16At(block, at) != key) continue;
        std::size_t value = at + 2 * key.size() + 2;
        // Rounds up to a multiple of 4, counted from the start of the block. ProductName found at
        // 6 ends at 6 + 22 + 2 = 30, so its value is at 32; an offset of 32 would stay as it is.
        value = (value + 3) & ~std::size_t{3};
        return Utf16At(block, value);
    }
    // An absent key gives an empty string, so the caller's comparison fails as an ordinary check
    // instead of throwing.
    return {};
}

void CheckVersion(const pe::Image& image) {
    const auto versions = OfType(image, RT_VERSION);
    Check(versions.size() == 1, "exactly one version block");
    if (versions.size() != 1) return;
    const auto& block = versions.front()->data;
    std::size_t fixed = 0;
    // Looks for the signature that opens the fixed version record, in 4-byte steps because the
    // record is aligned so. If it is not found, fixed stops within 4 bytes of the end and the size
    // check below fails.
    while (fixed + 4 <= block.size() && pe::U32(block, fixed) != 0xFEEF04BD)
        fixed += 4;
    Check(fixed + 24 <= block.size(), "fixed file info present");
    // The last field read below is at fixed + 20 and is 4 bytes long, hence 24.
    if (fixed + 24 > block.size()) return;
    // Each version is two 32-bit values of two 16-bit parts, high part first: 0x00010000 is 1.0,
    // and the 0 after it is the remaining 0.0.
    Check(pe::U32(block, fixed + 8) == 0x00010000 && pe::U32(block, fixed + 12) == 0,
          "file version 1.0.0.0");
    Check(pe::U32(block, fixed + 16) == 0x00010000 && pe::U32(block, fixed + 20) == 0,
          "product version 1.0.0.0");
    Check(VersionString(block, u"ProductName") == u"UlmekRuler", "product name UlmekRuler");
    Check(VersionString(block, u"FileVersion") == u"1.0.0.0", "file version string 1.0.0.0");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <UlmekRuler.exe> <UlmekRuler.ico>\n", argv[0]);
        // Status 2 means a wrong call, which keeps it apart from 1 for failed checks.
        return 2;
    }
    try {
        // The image holds its own copies of names and resource bytes, so the file's buffer may go
        // away after this statement.
        const pe::Image image = pe::Read(pe::ReadFile(argv[1]));
        const auto icoFile = ReadIconFile(pe::ReadFile(argv[2]));
        CheckLinking(image);
        CheckImports(image);
        CheckIconGroup(image);
        CheckIconImages(image, icoFile);
        CheckManifest(image);
        CheckVersion(image);
    } catch (const std::exception& error) {
        // An exception from reading either file or from a check counts as one failure. The checks
        // after it are skipped, but the totals are still printed.
        std::printf("FAILED: %s\n", error.what());
        ++failed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
