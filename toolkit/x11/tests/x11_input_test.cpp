#include "toolkit/x11/x11_input.h"

#include "toolkit/Messages.h"

// Before the X headers: their None macro breaks GoogleTest's own None.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

namespace tk::x11 {
namespace {

TEST(VirtualKeyFromKeysym, MapsKeysTheProgramAndTheToolkitReadToWindowsCodes) {
    struct Case {
        unsigned long keysym;
        Word vk;
    };
    const Case cases[] = {
        {XK_Left, VK_LEFT},
        {XK_Up, VK_UP},
        {XK_Right, VK_RIGHT},
        {XK_Down, VK_DOWN},
        {XK_KP_Left, VK_LEFT},
        {XK_KP_Down, VK_DOWN},
        {XK_Tab, VK_TAB},
        {XK_ISO_Left_Tab, VK_TAB},
        {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN},
        {XK_Escape, VK_ESCAPE},
        {XK_space, VK_SPACE},
        {XK_Shift_L, VK_SHIFT},
        {XK_Shift_R, VK_SHIFT},
        {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},
        {XK_a, 'A'},
        {XK_z, 'Z'},
        {XK_Q, 'Q'},
        {XK_0, '0'},
        {XK_9, '9'},
        {XK_KP_7, 0x67},
        {XK_F1, 0x70},
        {XK_F12, 0x7B},
        {XK_Home, 0x24},
        {XK_Delete, 0x2E},
        {XK_minus, 0xBD},
        {XK_VoidSymbol, 0},
        {XK_dead_acute, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.vk) << "keysym 0x" << std::hex << c.keysym;
}

TEST(KeysymOfPress, KeypadGivesDigitsOnlyWithNumLockAndWithoutShift) {
    struct Case {
        unsigned long level0, level1;
        bool numLock, shift;
        Word vk;
    };
    const Case cases[] = {
        // NumLock on: KP_4 and KP_8 are digits, which move nothing.
        {XK_KP_Left, XK_KP_4, true, false, 0x64},
        {XK_KP_Up, XK_KP_8, true, false, 0x68},
        {XK_KP_Delete, XK_KP_Decimal, true, false, 0x6E},
        // NumLock off, or Shift reversing it: the arrows.
        {XK_KP_Left, XK_KP_4, false, false, VK_LEFT},
        {XK_KP_Up, XK_KP_8, true, true, VK_UP},
        // Keys outside the keypad keep their unshifted level either way.
        {XK_Left, NoSymbol, true, false, VK_LEFT},
        {XK_a, XK_A, true, false, 'A'},
        {XK_Tab, XK_ISO_Left_Tab, true, true, VK_TAB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromKeysym(KeysymOfPress(c.level0, c.level1, c.numLock, c.shift)), c.vk)
            << "keysyms 0x" << std::hex << c.level0 << "/0x" << c.level1 << " numlock " << c.numLock
            << " shift " << c.shift;
}

TEST(ShiftStateFromMask, TakesShiftControlAltAndTheHeldButtons) {
    struct Case {
        unsigned int mask;
        TShiftState shift;
    };
    const Case cases[] = {
        {0, 0},
        {ShiftMask, ssShift},
        {ControlMask, ssCtrl},
        {Mod1Mask, ssAlt},
        {ShiftMask | ControlMask, ssShift | ssCtrl},
        // Caps Lock, Num Lock (Mod2) and the Windows key (Mod4) are no shift.
        {LockMask | Mod2Mask | Mod4Mask, 0},
        {Button1Mask | Button2Mask | Button3Mask, ssLeft | ssMiddle | ssRight},
        // The wheel's buttons are not held buttons.
        {Button4Mask | Button5Mask, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftStateFromMask(c.mask), c.shift) << "mask " << c.mask;
}

TEST(MouseButtonFromX, OnlyTheThreeButtonsArePresses) {
    EXPECT_EQ(MouseButtonFromX(Button1), mbLeft);
    EXPECT_EQ(MouseButtonFromX(Button2), mbMiddle);
    EXPECT_EQ(MouseButtonFromX(Button3), mbRight);
    for (unsigned int wheelOrExtra : {4u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_FALSE(MouseButtonFromX(wheelOrExtra).has_value()) << wheelOrExtra;
}

TEST(MadeBeforeEnabled, PressesStampedBeforeTheEventThatEnabledTheWindowAreDropped) {
    struct Case {
        const char* what;
        unsigned long eventMs, enabledMs;
        bool before;
    };
    const Case cases[] = {
        // kwin_x11 held a click on an arrow label, made while the box was
        // up, in its grab on the ruler and let it go after the Esc that
        // closed the box: it reached the ruler once it took input again.
        {"kwin's held click, let go after the Esc", 7454735, 7454737, true},
        // i3: the box closed by Enter and the logo clicked to open it again
        // within one millisecond (2 of 18 runs of info-box lost that click).
        {"sent in the closing key's millisecond", 7454737, 7454737, false},
        {"made after the Esc", 7454749, 7454737, false},
        {"never disabled", 7454735, CurrentTime, false},
        {"before the server's clock wrapped", 0xFFFFFFF0, 0x10, true},
        {"after the server's clock wrapped", 0x10, 0xFFFFFFF0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MadeBeforeEnabled(c.eventMs, c.enabledMs), c.before) << c.what;
}

TEST(ClickTracker, SecondPressCloseInTimeAndPlaceIsDouble) {
    struct Press {
        TMouseButton button;
        unsigned long time;
        TPoint pos;
        bool isDouble;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    const Case cases[] = {
        {"quick second press", {{mbLeft, 1000, {10, 10}, false}, {mbLeft, 1200, {11, 9}, true}}},
        {"exactly at the limit", {{mbLeft, 1000, {10, 10}, false}, {mbLeft, 1500, {10, 10}, true}}},
        {"too late", {{mbLeft, 1000, {10, 10}, false}, {mbLeft, 1501, {10, 10}, false}}},
        {"moved too far", {{mbLeft, 1000, {10, 10}, false}, {mbLeft, 1100, {15, 10}, false}}},
        {"other button", {{mbLeft, 1000, {10, 10}, false}, {mbRight, 1100, {10, 10}, false}}},
        {"third press starts again",
         {{mbLeft, 1000, {10, 10}, false},
          {mbLeft, 1100, {10, 10}, true},
          {mbLeft, 1200, {10, 10}, false},
          {mbLeft, 1300, {10, 10}, true}}},
        {"server time wraps",
         {{mbLeft, 0xFFFFFF00UL, {1, 1}, false}, {mbLeft, 0x10, {1, 1}, true}}},
    };
    for (const Case& c : cases) {
        ClickTracker tracker;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const Press& p = c.presses[i];
            EXPECT_EQ(tracker.IsDouble(p.button, p.time, p.pos), p.isDouble)
                << c.name << ", press " << i + 1;
        }
    }
}

} // namespace
} // namespace tk::x11
