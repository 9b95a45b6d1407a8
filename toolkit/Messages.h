// Key codes and window messages in the values the program speaks. Kept out
// of the other shared headers: the Windows headers define the same names as
// macros, so a file that includes <windows.h> must not include this one.
#pragma once

#include "Types.h"

#include <cstdint>

namespace tk {

constexpr Word VK_BACK = 0x08;
constexpr Word VK_TAB = 0x09;
constexpr Word VK_RETURN = 0x0D;
constexpr Word VK_SHIFT = 0x10;
constexpr Word VK_CONTROL = 0x11;
constexpr Word VK_MENU = 0x12;
constexpr Word VK_ESCAPE = 0x1B;
constexpr Word VK_SPACE = 0x20;
constexpr Word VK_LEFT = 0x25;
constexpr Word VK_UP = 0x26;
constexpr Word VK_RIGHT = 0x27;
constexpr Word VK_DOWN = 0x28;

constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t SC_MOVE = 0xF010;

} // namespace tk
