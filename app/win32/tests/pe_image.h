// A reader for the parts of a PE32+ file that the executable's tests look
// at: headers, the import directory and the resource tree. Portable C++,
// so the tests run on the build machine whatever it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe {

// A resource type, name or language is either a number or a string.
struct ResourceKey {
    std::optional<std::uint16_t> id;
    std::u16string name;

    bool Is(std::uint16_t number) const { return id == number; }
    bool Is(std::u16string_view text) const { return !id && name == text; }
    std::string ToString() const;
};

struct Resource {
    ResourceKey type;
    ResourceKey name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

struct Image {
    std::uint16_t machine = 0;
    std::uint16_t optionalMagic = 0;
    std::uint16_t subsystem = 0;
    std::uint16_t dllCharacteristics = 0;
    std::vector<std::string> importedDlls;
    std::vector<Resource> resources;
};

// Throws std::runtime_error on anything that is not a well-formed image.
Image Read(const std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> ReadFile(const std::string& path);

// Little-endian fields of a byte block, bounds-checked.
std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at);

} // namespace pe
