#include "toolkit/wayland/wl_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace tk::wl {
namespace {

constexpr TSize kRuler{534, 64};

struct PlacementCase {
    Scale120 scale;
    TPoint place;
    TPoint margin;
    TPoint offset;
    TSize logicalSize;
    TSize bufferSize;
};

TEST(WaylandPlacement, PutsThePictureOnTheAskedDevicePixel) {
    const PlacementCase cases[] = {
        // Scale 1: margins are device pixels; the surface is the picture.
        {120, {100, 50}, {100, 50}, {0, 0}, {534, 64}, {534, 64}},
        {120, {-7, 0}, {-7, 0}, {0, 0}, {534, 64}, {534, 64}},
        // Scale 2: an odd place is the even one below it plus one device
        // pixel inside a surface one logical pixel larger.
        {240, {100, 50}, {50, 25}, {0, 0}, {268, 33}, {536, 66}},
        {240, {101, 51}, {50, 25}, {1, 1}, {268, 33}, {536, 66}},
        {240, {-3, -1}, {-2, -1}, {1, 1}, {268, 33}, {536, 66}},
        // Scale 1.25: logical pixels 1.25 device pixels wide, rounded half
        // up where they begin (logical 2 begins at device 3, 5 at 6).
        {150, {5, 6}, {4, 5}, {0, 0}, {429, 53}, {536, 66}},
        {150, {3, 2}, {2, 1}, {0, 1}, {429, 53}, {536, 66}},
        // Scale 1.5: every other device pixel begins a logical one.
        {180, {1, 2}, {0, 1}, {1, 0}, {357, 44}, {536, 66}},
        {180, {300, 301}, {200, 200}, {0, 1}, {357, 44}, {536, 66}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " at " + std::to_string(c.place.x) + "," +
                     std::to_string(c.place.y));
        const SurfacePlacement p = PlaceInDevicePixels(c.place, kRuler, c.scale);
        EXPECT_EQ(p.margin, c.margin);
        EXPECT_EQ(p.offset, c.offset);
        EXPECT_EQ(p.logicalSize, c.logicalSize);
        EXPECT_EQ(p.bufferSize, c.bufferSize);
    }
}

TEST(WaylandPlacement, EveryDevicePixelIsReachableInASurfaceOfOneSize) {
    // Moving by keys goes one device pixel at a time: each place must be
    // exact, and the picture must fit the same surface wherever it is.
    for (Scale120 scale : {120, 150, 180, 240}) {
        const TSize size = PlaceInDevicePixels({0, 0}, kRuler, scale).bufferSize;
        for (int x = -20; x <= 20; ++x) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " at " + std::to_string(x));
            const SurfacePlacement p = PlaceInDevicePixels({x, x}, kRuler, scale);
            EXPECT_EQ(DeviceOfLogical(p.margin.x, scale) + p.offset.x, x);
            EXPECT_GE(p.offset.x, 0);
            EXPECT_LE(p.offset.x + kRuler.cx, p.bufferSize.cx);
            EXPECT_LE(p.offset.y + kRuler.cy, p.bufferSize.cy);
            EXPECT_EQ(p.bufferSize, size);
        }
    }
}

KeyMask MaskOf(std::initializer_list<const char*> rows) {
    KeyMask mask;
    for (const char* row : rows) {
        mask.Width = static_cast<int>(std::string(row).size());
        for (const char* c = row; *c != '\0'; ++c)
            mask.Solid.push_back(*c == '#');
        ++mask.Height;
    }
    return mask;
}

struct RegionCase {
    const char* name;
    KeyMask mask;
    Scale120 scale;
    TPoint place;
    std::vector<TRect> expected;
};

TEST(WaylandInputRegion, IsTheSolidPixelsInLogicalPixels) {
    const RegionCase cases[] = {
        {"a see-through band splits the middle rows",
         MaskOf({"######", "##..##", "######"}),
         120,
         {0, 0},
         {{0, 0, 6, 1}, {0, 1, 2, 1}, {4, 1, 2, 1}, {0, 2, 6, 1}}},
        {"rows alike are one band",
         MaskOf({"##..", "##..", "...#"}),
         120,
         {0, 0},
         {{0, 0, 2, 2}, {3, 2, 1, 1}}},
        {"only the key takes nothing", MaskOf({"....", "...."}), 120, {0, 0}, {}},
        // At scale 2, one device pixel in: logical 0 holds picture column
        // 0 only, logical 1 columns 1 and 2.
        {"a logical pixel with any solid device pixel takes input",
         MaskOf({"#.#"}),
         240,
         {1, 0},
         {{0, 0, 2, 1}}},
        {"the see-through column left by the offset takes nothing",
         MaskOf({"..##"}),
         240,
         {1, 0},
         {{1, 0, 2, 1}}},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfacePlacement p =
            PlaceInDevicePixels(c.place, {c.mask.Width, c.mask.Height}, c.scale);
        EXPECT_EQ(InputRectangles(c.mask, p, c.scale), c.expected);
    }
}

TEST(WaylandPointer, SurfacePointsAreThePicturesDevicePixels) {
    const SurfacePlacement p = PlaceInDevicePixels({101, 0}, kRuler, 240);
    EXPECT_EQ(PictureOfSurfacePoint(0.5, 0, p, 240), (TPoint{0, 0}));
    EXPECT_EQ(PictureOfSurfacePoint(10.0, 3.75, p, 240), (TPoint{19, 7}));
    const SurfacePlacement one = PlaceInDevicePixels({5, 5}, kRuler, 120);
    EXPECT_EQ(PictureOfSurfacePoint(17.9, 0.2, one, 120), (TPoint{17, 0}));
}

} // namespace
} // namespace tk::wl
