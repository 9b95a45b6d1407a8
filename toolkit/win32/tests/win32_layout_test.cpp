/*
 * Checks the layout arithmetic on plain numbers, with no window or screen: lengths scaled from 96
 * DPI, the parts of the message box, the bounds taken after a DPI change and the tooltip's place.
 * Measured text, icon and caption sizes are passed in as data, so the expected rectangles can be
 * worked out by hand from margins and sizes.
 */
#include "toolkit/win32/win32_layout.h"

#include "toolkit/Tooltips.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tk::win32 {
namespace {

// The expected value is length * dpi / 96 to the nearest whole, halves away from zero, and the
// length itself when the DPI is 0. The last case multiplies to 5760000000, which needs 64 bits on
// the way although the result fits in 32.
TEST(ScaleToDpiTest, RoundsAsTheSystemScalesItsMetrics) {
    struct Case {
        int length96;
        int dpi;
        int expected;
    };
    const Case cases[] = {
        {12, 96, 12},
        {12, 120, 15},
        {12, 144, 18},
        {12, 192, 24},
        {26, 120, 33}, // 32.5 rounds up
        {88, 120, 110},
        {1, 120, 1}, // 1.25
        {2, 144, 3}, // 3.0
        {3, 120, 4}, // 3.75
        {-20, 120, -25},
        {-3, 144, -5},             // -4.5 rounds away from zero
        {12, 0, 12},               // the system could not tell
        {20, 288, 60},             // 300 %
        {30000000, 192, 60000000}, // past 2^31 on the way
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleToDpi(c.length96, c.dpi), c.expected) << c.length96 << " at " << c.dpi;
}

// The far edges may coincide with the client's, since Right() and Bottom() lie one past the last
// pixel.
bool Inside(const TRect& part, TSize client) {
    return part.left >= 0 && part.top >= 0 && part.Right() <= client.cx &&
           part.Bottom() <= client.cy;
}

bool Overlap(const TRect& a, const TRect& b) {
    return !a.Intersect(b).Empty();
}

// The message and "OK" as Wine's message font measured them at each scale
// (the info box's four lines), and the system's icon size there.
struct Scale {
    int dpi;
    TSize text;
    TSize icon;
    TSize caption;
};
// Text does not grow in exact proportion: 177 wide at 96 DPI but 343, not 354, at 192. The layout
// therefore has to go by measured sizes rather than scale one set.
const Scale kScales[] = {
    {96, {177, 65}, {32, 32}, {16, 13}},
    {120, {222, 80}, {40, 40}, {20, 16}},
    {144, {267, 100}, {48, 48}, {24, 20}},
    {192, {343, 125}, {64, 64}, {31, 25}},
};

TEST(MessageBoxLayoutTest, AtNinetySixItIsTheSystemBoxOfOld) {
    // Across: 12 + 32 + 12 + 177 + 12 = 245. Down: 12 + 65 + 12 + 26 + 12 = 127. The button's left
    // is (245 - 88) / 2, cut to 78.
    const MessageBoxLayout layout = LayOutMessageBox({96, {177, 65}, {32, 32}, {16, 13}});
    EXPECT_EQ(layout.Client, (TSize{245, 127}));
    EXPECT_EQ(layout.Icon, (TRect{12, 12, 32, 32}));
    EXPECT_EQ(layout.Text, (TRect{56, 12, 177, 65}));
    EXPECT_EQ(layout.Button, (TRect{78, 89, 88, 26}));
}

TEST(MessageBoxLayoutTest, EveryPartFitsAtEveryScaleWithScaledMargins) {
    for (const Scale& s : kScales) {
        const MessageBoxLayout layout = LayOutMessageBox({s.dpi, s.text, s.icon, s.caption});
        const int margin = ScaleToDpi(12, s.dpi);
        SCOPED_TRACE(s.dpi);
        for (const TRect& part : {layout.Icon, layout.Text, layout.Button}) {
            EXPECT_TRUE(Inside(part, layout.Client));
            EXPECT_GE(part.left, margin);
            EXPECT_GE(part.top, margin);
            EXPECT_LE(part.Right(), layout.Client.cx - margin);
            EXPECT_LE(part.Bottom(), layout.Client.cy - margin);
        }
        // The text whole, never narrowed or cut.
        EXPECT_EQ(layout.Text.width, s.text.cx);
        EXPECT_EQ(layout.Text.height, s.text.cy);
        EXPECT_EQ(layout.Icon.width, s.icon.cx);
        EXPECT_FALSE(Overlap(layout.Icon, layout.Text));
        EXPECT_FALSE(Overlap(layout.Text, layout.Button));
        EXPECT_FALSE(Overlap(layout.Icon, layout.Button));
        // The button at least the system's size at that scale, and centred.
        EXPECT_GE(layout.Button.width, ScaleToDpi(88, s.dpi));
        EXPECT_GE(layout.Button.height, ScaleToDpi(26, s.dpi));
        // Compares doubled centres to stay in whole numbers. At 96 DPI, 78 * 2 + 88 - 245 is -1:
        // an odd leftover pixel has to fall on one side.
        EXPECT_LE(std::abs(layout.Button.left * 2 + layout.Button.width - layout.Client.cx), 1);
    }
}

TEST(MessageBoxLayoutTest, TheButtonGrowsToItsCaptionAndTheBoxToTheButton) {
    struct Case {
        const char* what;
        MessageBoxParts parts;
        TRect button;
        TSize client;
    };
    // The padding is 20 across and 10 down at 96 DPI, so a caption of 100 by 30 gives a button of
    // 120 by 40. For one word, icon and text need only 12 + 32 + 12 + 20 + 12 = 88, less than the
    // button's 12 + 88 + 12 = 112.
    const Case cases[] = {
        // A caption wider and taller than the least button: padded round.
        {"large caption", {96, {177, 65}, {32, 32}, {100, 30}}, {62, 89, 120, 40}, {245, 141}},
        // A short message: the button's width and margins make the width.
        {"one word", {96, {20, 13}, {32, 32}, {16, 13}}, {12, 56, 88, 26}, {112, 94}},
        {"one word at 200 %", {192, {40, 26}, {64, 64}, {31, 25}}, {24, 112, 176, 52}, {224, 188}},
    };
    for (const Case& c : cases) {
        const MessageBoxLayout layout = LayOutMessageBox(c.parts);
        EXPECT_EQ(layout.Button, c.button) << c.what;
        EXPECT_EQ(layout.Client, c.client) << c.what;
    }
}

TEST(MessageBoxLayoutTest, ShortTextSitsLevelWithTheIconsMiddle) {
    // The icon is taller than the text, so it sets the height of the row: the text starts at 24 +
    // 19 = 43, and the button comes a margin below the icon, at 112.
    const MessageBoxLayout layout = LayOutMessageBox({192, {120, 26}, {64, 64}, {31, 25}});
    EXPECT_EQ(layout.Text.top, 24 + (64 - 26) / 2);
    EXPECT_EQ(layout.Button.top, 24 + 64 + 24);
}

TEST(DpiChangeTest, TheRulerTakesThePlaceNotTheSize) {
    struct Case {
        const char* what;
        TRect suggested;
        TRect expected;
    };
    // In device pixels, and the same in every case: only the corner of the suggested rectangle is
    // used, negative coordinates included.
    const TSize ruler{534, 64};
    const Case cases[] = {
        {"onto 200 %", {1200, 300, 1068, 128}, {1200, 300, 534, 64}},
        {"onto 100 % from 200 %", {500, 200, 267, 32}, {500, 200, 534, 64}},
        {"onto 125 %, left of the primary", {-700, -40, 668, 80}, {-700, -40, 534, 64}},
        {"the same scale", {10, 20, 534, 64}, {10, 20, 534, 64}},
    };
    for (const Case& c : cases) {
        const DpiChangeAnswer answer = RulerAfterDpiChange(ruler, c.suggested);
        EXPECT_EQ(answer.Bounds, c.expected) << c.what;
        EXPECT_FALSE(answer.PlaceAgain) << c.what;
    }
}

TEST(DpiChangeTest, TheBoxIsCentredAgainOnlyWhenItWasShownThere) {
    struct Case {
        BoxMove move;
        bool placeAgain;
    };
    const TRect suggested{1900, 300, 834, 460};
    const TSize laidOut{826, 455}; // its own layout at the new DPI, not the suggested size
    // Only a box moved by its first showing asks to be centred again. BoxDpiChanged takes a move
    // with no recorded reason as the user's, so a dragged box stays where it was dropped.
    const Case cases[] = {
        {BoxMove::Showing, true},
        {BoxMove::Replacing, false},
        {BoxMove::User, false},
    };
    for (const Case& c : cases) {
        const DpiChangeAnswer answer = BoxAfterDpiChange(laidOut, suggested, c.move);
        EXPECT_EQ(answer.Bounds, (TRect{1900, 300, 826, 455}));
        EXPECT_EQ(answer.PlaceAgain, c.placeAgain) << static_cast<int>(c.move);
    }
}

TEST(TooltipPlaceTest, TheOffsetBelowThePointerScales) {
    struct Case {
        int dpi;
        int offset;
    };
    const Case cases[] = {{96, 20}, {120, 25}, {144, 30}, {192, 40}, {0, 20}};
    const TPoint pointer{285, 372};
    for (const Case& c : cases) {
        // The place passed in already includes the unscaled offset, which TooltipPlace must
        // replace rather than add to: at 144 DPI the answer is 372 + 30 = 402. A DPI of 0 counts
        // as 96.
        const TPoint asked{pointer.x, pointer.y + TooltipController::kOffsetBelowPointer};
        EXPECT_EQ(TooltipPlace(asked, c.dpi), (TPoint{285, 372 + c.offset})) << c.dpi;
    }
}

} // namespace
} // namespace tk::win32
