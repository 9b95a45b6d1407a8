// The pen movements of the logo's lettering. Internal to the drawing code.
#pragma once

#include <vector>

namespace artwork::logo {

// Upright position in pixels of the ruler image, y down; the slant comes later.
struct Point {
    double x = 0;
    double y = 0;
};

// One pen movement: a chain of cubic Bezier curves, each sharing its first
// point with the last point of the one before (3n + 1 points in all).
struct Stroke {
    int letter = 0; // 0 to 9, the letters of "UlmekRuler" in order
    bool taperStart = false;
    bool taperEnd = false;
    std::vector<Point> points;
};

const std::vector<Stroke>& Strokes();

} // namespace artwork::logo
