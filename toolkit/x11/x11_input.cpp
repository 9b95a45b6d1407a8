/*
 * Translates X key symbols, modifier masks, button numbers and time stamps into the toolkit's
 * values without asking the server. For a key, KeysymOfPress picks one of two levels and
 * VirtualKeyFromKeysym turns that into a code. For a button, the number is mapped and early events
 * are dropped before the shift state is built; only presses reach ClickTracker, the one part that
 * remembers anything between calls.
 */
#include "x11_input.h"

#include "../Messages.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace tk::x11 {

namespace {

// Several keysyms may share a code, so left and right Shift look the same afterwards.
struct KeyPair {
    unsigned long keysym;
    Word vk;
};

// Named keys whose codes are not a plain offset from a range.
constexpr KeyPair kNamedKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Home, 0x24},
    {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_KP_Prior, 0x21},
    {XK_KP_Next, 0x22},
    {XK_KP_End, 0x23},
    {XK_KP_Home, 0x24},
    {XK_KP_Insert, 0x2D},
    {XK_KP_Delete, 0x2E},
    {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14},
    {XK_Print, 0x2C},
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91},
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
};

} // namespace

Word VirtualKeyFromKeysym(unsigned long keysym) {
    // Letters use their capital's code in either case: XK_c gives 'A' + 2, which is 'C'.
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<Word>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<Word>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<Word>(keysym);
    // Keypad digits keep codes apart from the main row: XK_KP_5 gives 0x65, XK_5 gives 0x35.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<Word>(0x60 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<Word>(0x70 + (keysym - XK_F1));
    for (const KeyPair& pair : kNamedKeys)
        if (pair.keysym == keysym) return pair.vk;
    return 0;
}

unsigned long KeysymOfPress(unsigned long level0, unsigned long level1, bool numLock, bool shift) {
    // The second level tells a keypad value key from the others. Where a key holds XK_KP_Home and
    // XK_KP_7, NumLock alone gives 0x67; otherwise it is Home, 0x24.
    const bool keypadValue = (level1 >= XK_KP_0 && level1 <= XK_KP_9) || level1 == XK_KP_Decimal ||
                             level1 == XK_KP_Separator;
    return numLock && !shift && keypadValue ? level1 : level0;
}

TShiftState ShiftStateFromMask(unsigned int state) {
    TShiftState shift = 0;
    if (state & ShiftMask) shift |= ssShift;
    if (state & ControlMask) shift |= ssCtrl;
    if (state & Mod1Mask) shift |= ssAlt;
    if (state & Button1Mask) shift |= ssLeft;
    // X counts the middle button as 2 and the right one as 3.
    if (state & Button3Mask) shift |= ssRight;
    if (state & Button2Mask) shift |= ssMiddle;
    return shift;
}

std::optional<TMouseButton> MouseButtonFromX(unsigned int button) {
    switch (button) {
    case Button1:
        return mbLeft;
    case Button2:
        return mbMiddle;
    case Button3:
        return mbRight;
    default:
        return std::nullopt;
    }
}

TShiftState ButtonFlag(TMouseButton button) {
    switch (button) {
    case mbLeft:
        return ssLeft;
    case mbRight:
        return ssRight;
    case mbMiddle:
        return ssMiddle;
    }
    return 0;
}

bool MadeBeforeEnabled(unsigned long eventMs, unsigned long enabledMs) {
    // With no known time to compare with, no event counts as too early.
    if (enabledMs == CurrentTime) return false;
    // Server time is 32 bits and wraps about every 49 days.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(eventMs - enabledMs)) < 0;
}

// The unsigned difference survives the wrap: from 0xFFFFFF00 to 0x64 is 356 ms. A stamp slightly
// older than the last one becomes a huge value and fails the limit.
bool ClickTracker::IsDouble(TMouseButton button, unsigned long timeMs, TPoint rootPos) {
    // Server time is 32 bits and wraps about every 49 days.
    const auto elapsed = static_cast<std::uint32_t>(timeMs - timeMs_);
    // Both limits are inclusive, and the distance is checked on each axis separately.
    const bool isDouble = armed_ && button == button_ && elapsed <= kDoubleClickMs &&
                          std::abs(rootPos.x - pos_.x) <= kDoubleClickSlop &&
                          std::abs(rootPos.y - pos_.y) <= kDoubleClickSlop;
    // A double click disarms the tracker, so a quick third press is single and arms it again for a
    // fourth. A press that fails the test becomes the new first press.
    armed_ = !isDouble;
    button_ = button;
    timeMs_ = timeMs;
    pos_ = rootPos;
    return isDouble;
}

} // namespace tk::x11
