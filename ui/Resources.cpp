// The program's linked-in resources, as the toolkit asks for them.
#include "toolkit/Embedded.h"

namespace embedded {
extern const unsigned char main_icon[];
extern const std::size_t main_icon_size;
} // namespace embedded

std::span<const std::uint8_t> tk::MainIconResource() {
    return {embedded::main_icon, embedded::main_icon_size};
}
