// The program's linked-in resources.
#include "Resources.h"

namespace embedded {
extern const unsigned char main_icon[];
extern const std::size_t main_icon_size;
} // namespace embedded

std::span<const std::uint8_t> MainIconFile() {
    return {embedded::main_icon, embedded::main_icon_size};
}
