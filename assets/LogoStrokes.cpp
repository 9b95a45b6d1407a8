// The lettering of the logo, one pen movement at a time. Coordinates are
// upright pixels of the ruler image (the slant is added when drawing): the
// baseline lies on row 26, lower-case letters reach up to row 18, the
// capitals to row 9 and the l's loop to row 8. Points on a row fall on the
// row's centre line minus the brush's half width, so that the ink just fills
// the row.
#include "LogoStrokes.h"

namespace artwork::logo {

namespace {

enum Letter { U, l1, m, e1, k, R, u, l2, e2, r };

// clang-format off
std::vector<Stroke> BuildStrokes() {
    return {
        // U: a hairline lead-in dips below the baseline, rises to the top of
        // the left arm, and the arms come down heavy.
        {U, true, false,
         {{13.0, 28.0}, {12.8, 29.8}, {13.6, 30.4}, {14.8, 30.3},
          {16.4, 30.2}, {15.2, 16.0}, {15.6, 11.2},
          {15.9, 9.2}, {17.6, 8.9}, {17.9, 10.8},
          {18.2, 14.5}, {17.4, 25.9}, {20.6, 25.9},
          {23.4, 25.9}, {24.6, 21.5}, {24.9, 17.0},
          {25.1, 14.0}, {25.2, 11.5}, {25.2, 9.8}}},
        {U, false, false,
         {{25.2, 9.8}, {25.0, 15.0}, {24.6, 22.5}, {25.0, 24.6},
          {25.3, 26.3}, {27.4, 26.4}, {28.8, 23.5}}},
        // l: a loop up to the top of the lettering.
        {l1, false, false,
         {{28.8, 23.5}, {30.4, 20.5}, {32.2, 12.5}, {31.6, 9.4},
          {31.3, 7.8}, {29.7, 7.9}, {29.5, 10.2},
          {29.3, 15.0}, {29.0, 22.0}, {29.4, 24.7},
          {29.8, 26.5}, {32.0, 26.2}, {33.0, 22.5}}},
        // m: three legs; the arches spring from the legs before.
        {m, false, false,
         {{33.0, 22.5}, {33.6, 20.0}, {34.0, 18.3}, {34.6, 18.3},
          {35.2, 18.3}, {34.8, 22.0}, {34.7, 25.9}}},
        {m, false, false,
         {{34.9, 23.0}, {35.6, 19.0}, {37.0, 18.0}, {38.0, 18.1},
          {39.2, 18.2}, {39.3, 21.0}, {39.1, 25.9}}},
        {m, false, false,
         {{39.3, 23.0}, {40.0, 19.0}, {41.4, 18.0}, {42.4, 18.1},
          {43.6, 18.2}, {43.6, 21.5}, {43.4, 24.6},
          {43.3, 26.3}, {45.4, 26.4}, {47.0, 23.8}}},
        // e
        {e1, false, false,
         {{47.0, 23.8}, {48.6, 22.6}, {50.6, 21.0}, {50.2, 19.2},
          {49.8, 17.6}, {47.4, 17.9}, {47.0, 20.8},
          {46.6, 23.8}, {47.6, 26.0}, {49.6, 25.9},
          {51.0, 25.8}, {52.2, 24.8}, {53.2, 23.6}}},
        // k: a looped ascender, lower than the l's, an arm and a leg; the leg
        // swings up into the stem of the R.
        {k, false, false,
         {{53.2, 23.6}, {55.0, 20.5}, {57.0, 13.0}, {56.4, 10.0},
          {56.1, 8.6}, {54.5, 8.6}, {54.3, 10.8},
          {54.1, 15.5}, {53.8, 22.0}, {53.9, 25.9}}},
        {k, false, false,
         {{54.2, 23.0}, {55.3, 19.5}, {58.5, 17.2}, {59.0, 18.8},
          {59.4, 20.5}, {56.8, 21.6}, {55.6, 21.6},
          {57.4, 22.0}, {57.6, 25.9}, {60.0, 25.9},
          {63.5, 25.9}, {72.0, 17.0}, {77.6, 9.8}}},
        // R: the stem, then the bowl and the leg in one movement; the leg
        // dips below the baseline and rises into the u.
        {R, false, false,
         {{77.6, 9.8}, {77.6, 15.0}, {77.4, 22.0}, {77.4, 25.6}}},
        {R, false, false,
         {{77.8, 11.5}, {79.5, 8.8}, {86.0, 8.6}, {86.2, 12.0},
          {86.4, 15.4}, {82.0, 17.6}, {78.6, 17.6},
          {81.5, 17.8}, {82.4, 21.0}, {83.2, 24.0},
          {84.0, 27.5}, {86.0, 30.4}, {88.8, 30.4},
          {91.0, 30.4}, {91.5, 22.0}, {92.0, 18.3}}},
        // u
        {u, false, false,
         {{92.0, 18.3}, {92.2, 22.0}, {91.6, 25.9}, {94.2, 25.9},
          {96.2, 25.9}, {97.0, 21.5}, {97.4, 18.2}}},
        {u, false, false,
         {{97.4, 18.2}, {97.2, 21.0}, {96.8, 24.5}, {97.4, 25.3},
          {98.0, 26.4}, {100.0, 26.0}, {101.5, 23.5}}},
        // l
        {l2, false, false,
         {{101.5, 23.5}, {103.6, 20.5}, {106.0, 12.5}, {105.4, 9.0},
          {105.1, 7.8}, {103.0, 7.9}, {102.8, 10.2},
          {102.5, 15.0}, {102.2, 22.0}, {102.6, 24.7},
          {103.0, 26.5}, {105.4, 26.2}, {107.0, 23.8}}},
        // e
        {e2, false, false,
         {{107.0, 23.8}, {108.8, 22.6}, {111.2, 21.0}, {110.8, 19.2},
          {110.4, 17.6}, {107.8, 17.9}, {107.4, 20.8},
          {107.0, 23.8}, {108.0, 26.0}, {110.0, 25.9},
          {111.6, 25.8}, {112.8, 24.8}, {114.0, 23.2}}},
        // r: a flag at the shoulder, the stem, and a closing flourish.
        {r, false, true,
         {{114.0, 23.2}, {115.2, 21.5}, {115.8, 19.0}, {116.2, 18.2},
          {117.2, 18.8}, {118.4, 19.2}, {119.2, 18.6},
          {119.0, 21.0}, {118.0, 24.0}, {117.8, 25.9}}},
        {r, false, true,
         {{118.2, 21.5}, {119.5, 19.0}, {121.5, 18.2}, {123.0, 18.5},
          {124.6, 18.9}, {125.0, 21.0}, {124.0, 22.5},
          {126.5, 24.0}, {129.5, 23.5}, {131.5, 21.5}}},
    };
}
// clang-format on

} // namespace

const std::vector<Stroke>& Strokes() {
    static const std::vector<Stroke> strokes = BuildStrokes();
    return strokes;
}

} // namespace artwork::logo
