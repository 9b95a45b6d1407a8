// The lettering of the logo, one pen movement at a time. Coordinates are
// upright pixels of the ruler image; the slant is added when drawing, about
// row 26. The points are centre lines: with the brush's width the ink stands
// on row 26, lower-case letters reach up to row 17, the U to row 8, the R to
// row 9 and the l's loops to row 7, and the U's lead-in and the R's leg
// bottom out on row 30.
#include "LogoStrokes.h"

namespace artwork::logo {

namespace {

enum Letter { U, l1, m, e1, k, R, u, l2, e2, r };

// clang-format off
std::vector<Stroke> BuildStrokes() {
    return {
        // U: the lead-in dips below the baseline and rises, thin, to the top
        // of the left arm, which the brush then retraces heavy on its way
        // down into the bowl.
        {U, true, false,
         {{12.5, 28.9}, {12.9, 29.9}, {13.5, 30.35}, {14.6, 30.35},
          {15.6, 30.35}, {15.7, 27.0}, {15.6, 22.0},
          {15.6, 17.0}, {16.0, 12.5}, {16.4, 9.6},
          {16.7, 8.9}, {17.5, 9.0}, {17.4, 10.4},
          {17.1, 13.0}, {15.6, 16.0}, {15.5, 19.5},
          {15.4, 23.5}, {17.6, 26.0}, {20.8, 26.0},
          {25.0, 26.0}, {28.1, 23.4}, {28.7, 19.0},
          {29.1, 17.0}, {29.2, 15.4}, {29.3, 13.6}}},
        {U, false, false,
         {{29.3, 13.6}, {29.1, 17.5}, {28.6, 22.5}, {28.9, 24.8},
          {29.2, 26.4}, {31.2, 26.3}, {32.0, 23.6}}},
        // l: a loop up to the top of the lettering.
        {l1, false, false,
         {{32.0, 23.6}, {34.5, 20.8}, {37.5, 13.2}, {36.8, 9.8},
          {36.3, 7.4}, {33.9, 7.4}, {33.6, 10.2},
          {33.3, 15.0}, {33.0, 22.0}, {33.4, 24.8},
          {33.7, 26.4}, {36.0, 26.3}, {37.6, 22.8}}},
        // m: three legs; the second and third arches spring from the legs.
        {m, false, false,
         {{37.6, 22.8}, {38.3, 20.5}, {38.9, 18.3}, {39.8, 18.3},
          {40.4, 18.3}, {40.1, 22.0}, {39.9, 25.9}}},
        {m, false, false,
         {{40.0, 23.2}, {40.7, 19.6}, {42.0, 18.1}, {43.3, 18.1},
          {44.8, 18.1}, {44.7, 21.5}, {44.6, 25.9}}},
        {m, false, false,
         {{44.6, 23.2}, {45.3, 19.6}, {46.7, 18.1}, {48.0, 18.1},
          {49.5, 18.1}, {49.4, 21.5}, {49.3, 24.6},
          {49.3, 26.3}, {51.6, 26.4}, {53.1, 23.8}}},
        // e
        {e1, false, false,
         {{53.1, 23.8}, {55.2, 23.2}, {58.2, 22.2}, {57.8, 19.6},
          {57.4, 17.4}, {54.2, 17.5}, {53.6, 20.6},
          {53.1, 24.0}, {54.4, 26.0}, {56.5, 25.9},
          {58.1, 25.8}, {59.6, 24.9}, {60.5, 23.6}}},
        // k: a looped ascender lower than the l's, an arm and a leg; the leg
        // runs on into the foot of the R's stem.
        {k, false, false,
         {{60.5, 23.6}, {63.0, 20.6}, {65.6, 13.4}, {65.0, 10.6},
          {64.6, 8.6}, {62.3, 8.6}, {61.9, 11.0},
          {61.5, 15.5}, {61.2, 22.0}, {61.3, 25.9}}},
        {k, false, true,
         {{61.6, 23.0}, {62.8, 19.4}, {65.8, 16.9}, {67.0, 18.0},
          {68.1, 19.2}, {66.4, 21.5}, {63.9, 21.6},
          {65.7, 22.0}, {66.0, 25.9}, {68.3, 25.9},
          {70.7, 25.9}, {72.8, 23.8}, {75.2, 22.6}}},
        // R: the stem, then the bowl and the leg in one movement; the leg
        // ends in a flourish below the baseline.
        {R, true, true,
         {{77.0, 10.2}, {76.9, 15.0}, {76.6, 21.0}, {76.6, 25.8}}},
        {R, false, true,
         {{77.0, 10.8}, {78.8, 9.4}, {84.8, 9.3}, {85.6, 12.2},
          {86.4, 15.4}, {82.0, 17.8}, {78.6, 17.8},
          {81.8, 17.9}, {82.6, 21.0}, {83.4, 24.2},
          {84.2, 27.6}, {86.0, 30.35}, {88.6, 30.35},
          {89.4, 30.35}, {90.0, 30.1}, {90.4, 29.6}}},
        // u
        {u, true, false,
         {{89.6, 21.6}, {90.2, 19.8}, {90.6, 18.6}, {91.3, 18.4},
          {91.8, 18.4}, {91.6, 22.0}, {91.3, 24.0},
          {91.0, 26.0}, {93.5, 26.4}, {94.8, 24.0},
          {95.8, 22.2}, {96.3, 20.0}, {96.6, 18.3}}},
        {u, false, false,
         {{96.6, 18.3}, {96.4, 21.0}, {96.0, 24.5}, {96.6, 25.3},
          {97.2, 26.4}, {99.6, 26.0}, {101.7, 23.0}}},
        // l
        {l2, false, false,
         {{101.7, 23.0}, {104.0, 20.3}, {108.4, 12.8}, {107.8, 9.8},
          {107.3, 7.4}, {104.9, 7.4}, {104.6, 10.2},
          {104.3, 15.0}, {104.4, 22.0}, {104.8, 24.7},
          {105.2, 26.5}, {108.8, 26.2}, {111.7, 23.0}}},
        // e
        {e2, false, false,
         {{111.7, 23.0}, {113.8, 22.6}, {117.2, 22.0}, {116.8, 19.5},
          {116.4, 17.4}, {113.3, 17.5}, {112.8, 20.4},
          {112.2, 23.8}, {113.4, 26.0}, {115.4, 25.9},
          {117.0, 25.8}, {118.6, 24.4}, {119.7, 23.0}}},
        // r: up to the stem's top and down, then the arm swings out into a
        // closing flourish.
        {r, false, false,
         {{119.7, 23.0}, {120.4, 21.4}, {121.0, 19.0}, {121.7, 18.3},
          {122.2, 18.8}, {122.0, 22.0}, {121.8, 25.9}}},
        {r, false, true,
         {{121.9, 22.8}, {122.6, 19.6}, {124.0, 18.2}, {125.6, 18.3},
          {127.2, 18.4}, {127.3, 20.6}, {128.6, 20.6},
          {129.8, 20.6}, {130.6, 19.6}, {131.1, 18.6}}},
    };
}
// clang-format on

} // namespace

const std::vector<Stroke>& Strokes() {
    static const std::vector<Stroke> strokes = BuildStrokes();
    return strokes;
}

} // namespace artwork::logo
