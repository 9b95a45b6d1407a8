/*
 * Turns a key mask into rectangles covering exactly its solid pixels: each row is split into solid
 * runs, and neighbouring rows with equal runs merge into one band.
 */
#include "x11_shape.h"

#include <cstddef>
#include <utility>

namespace tk::x11 {

namespace {

using Runs = std::vector<std::pair<int, int>>; // first column, width

Runs SolidRuns(const KeyMask& mask, int y) {
    Runs runs;
    const std::size_t row = static_cast<std::size_t>(y) * mask.Width;
    int x = 0;
    while (x < mask.Width) {
        while (x < mask.Width && !mask.Solid[row + x])
            ++x;
        const int start = x;
        while (x < mask.Width && mask.Solid[row + x])
            ++x;
        // Fails only when clear pixels end the row, which would otherwise add a zero-width run.
        if (x > start) runs.emplace_back(start, x - start);
    }
    return runs;
}

} // namespace

std::vector<TRect> SolidRectangles(const KeyMask& mask) {
    std::vector<TRect> rects;
    // Each row's runs are found once: the row that ends a band starts the next.
    Runs runs = mask.Height > 0 ? SolidRuns(mask, 0) : Runs{};
    int y = 0;
    while (y < mask.Height) {
        int bandEnd = y + 1;
        Runs next;
        // On a mismatch, next keeps the differing row's runs: with rows 0 to 2 alike, bandEnd
        // stops at 3 and next describes row 3.
        while (bandEnd < mask.Height && (next = SolidRuns(mask, bandEnd)) == runs)
            ++bandEnd;
        for (const auto& [x, width] : runs)
            rects.push_back({x, y, width, bandEnd - y});
        y = bandEnd;
        runs = std::move(next);
    }
    return rects;
}

} // namespace tk::x11
