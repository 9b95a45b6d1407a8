// The logo: "UlmekRuler" in a slanted brush script with a pale glow. Each
// letter is a few pen movements, kept as chains of cubic Bezier curves drawn
// upright; the slant is applied as a shear, and the strokes are rasterised
// with 16 by 16 samples a pixel so that their edges are anti-aliased by the
// share of each pixel they cover.
#include "Artwork.h"
#include "LogoStrokes.h"

#include <algorithm>
#include <cmath>

namespace artwork {
namespace {

using logo::Point;
using logo::Stroke;

// tan(15 degrees): the lean of the script.
constexpr double kSlant = 0.2679491924311227;
// The shear keeps this row in place, so the baseline does not move sideways.
constexpr double kShearPivotRow = 26.0;
// Half the stroke width: hairlines on the way up, a heavier brush going down.
constexpr double kUpstrokeRadius = 0.70;
constexpr double kDownstrokeRadius = 1.15;
// A brush touches down and lifts off narrower than it draws.
constexpr double kTaperLength = 2.0;
constexpr double kTaperedRadiusShare = 0.6;

constexpr int kSamplesPerPixel = 16;
// The top-left part of the ruler image that the lettering may touch, with
// room to spare.
constexpr int kAreaWidth = 144;
constexpr int kAreaHeight = 40;

// The glow's reach and where it may show at all: it must stay clear of the
// numerals below and of the labels right of the logo.
constexpr int kGlowReach = 4;
constexpr double kGlowFalloff = 1.25;
constexpr double kGlowBesideStroke = 0.40;
constexpr double kGlowCap = 0.75;
constexpr int kGlowLeft = 7;
constexpr int kGlowRight = 136;
constexpr int kGlowTop = 3;
constexpr int kGlowBottom = 34;

struct BrushPoint {
    double x = 0; // sheared, in pixels of the ruler image
    double y = 0;
    double radius = 0;
};

Point Sheared(Point p) {
    return {p.x + (kShearPivotRow - p.y) * kSlant, p.y};
}

Point CubicAt(const Point* c, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
            a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
}

Point CubicTangent(const Point* c, double t) {
    const double u = 1 - t;
    const double a = 3 * u * u, b = 6 * u * t, d = 3 * t * t;
    return {a * (c[1].x - c[0].x) + b * (c[2].x - c[1].x) + d * (c[3].x - c[2].x),
            a * (c[1].y - c[0].y) + b * (c[2].y - c[1].y) + d * (c[3].y - c[2].y)};
}

// Heavier the more the pen moves downwards, as with a brush pressed on the
// down strokes and lifted on the way up.
double RadiusForDirection(Point tangent) {
    const double length = std::hypot(tangent.x, tangent.y);
    const double downwards = length > 0 ? std::max(0.0, tangent.y / length) : 0.0;
    return kUpstrokeRadius + (kDownstrokeRadius - kUpstrokeRadius) * downwards;
}

double TaperFactor(double distanceFromEnd) {
    const double t = std::min(1.0, distanceFromEnd / kTaperLength);
    return kTaperedRadiusShare + (1 - kTaperedRadiusShare) * t * (2 - t);
}

// The stroke's centre line, slanted, in short straight steps, each point
// with the brush's half width for the direction the pen moves there.
std::vector<BrushPoint> FlattenedStroke(const Stroke& stroke) {
    constexpr int kStepsPerCurve = 32;
    std::vector<BrushPoint> path;
    for (std::size_t i = 0; i + 3 < stroke.points.size(); i += 3) {
        const Point* curve = &stroke.points[i];
        for (int step = (i == 0 ? 0 : 1); step <= kStepsPerCurve; ++step) {
            const double t = double(step) / kStepsPerCurve;
            const Point at = Sheared(CubicAt(curve, t));
            path.push_back({at.x, at.y, RadiusForDirection(CubicTangent(curve, t))});
        }
    }
    return path;
}

void TaperEnds(std::vector<BrushPoint>& path, bool start, bool end) {
    std::vector<double> arc(path.size(), 0.0);
    for (std::size_t i = 1; i < path.size(); ++i)
        arc[i] = arc[i - 1] + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (start) path[i].radius *= TaperFactor(arc[i]);
        if (end) path[i].radius *= TaperFactor(arc.back() - arc[i]);
    }
}

std::vector<BrushPoint> BrushPath(const Stroke& stroke) {
    std::vector<BrushPoint> path = FlattenedStroke(stroke);
    TaperEnds(path, stroke.taperStart, stroke.taperEnd);
    return path;
}

// Which of the sub-pixel samples of the logo area the brush covers.
class SampleGrid {
  public:
    SampleGrid()
        : width_(kAreaWidth * kSamplesPerPixel), height_(kAreaHeight * kSamplesPerPixel),
          covered_(std::size_t(width_) * height_, 0) {}

    void StampSegment(const BrushPoint& a, const BrushPoint& b) {
        const double reach = std::max(a.radius, b.radius);
        const int x0 = ToSample(std::min(a.x, b.x) - reach);
        const int x1 = ToSample(std::max(a.x, b.x) + reach) + 1;
        const int y0 = ToSample(std::min(a.y, b.y) - reach);
        const int y1 = ToSample(std::max(a.y, b.y) + reach) + 1;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double lengthSquared = dx * dx + dy * dy;
        for (int sy = std::max(0, y0); sy <= std::min(height_ - 1, y1); ++sy) {
            for (int sx = std::max(0, x0); sx <= std::min(width_ - 1, x1); ++sx) {
                const double px = (sx + 0.5) / kSamplesPerPixel;
                const double py = (sy + 0.5) / kSamplesPerPixel;
                double t =
                    lengthSquared > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / lengthSquared : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
                const double radius = a.radius + t * (b.radius - a.radius);
                if (ex * ex + ey * ey <= radius * radius)
                    covered_[std::size_t(sy) * width_ + sx] = 1;
            }
        }
    }

    CoverageMap ToCoverage() const {
        CoverageMap map(kRulerWidth, kRulerHeight);
        for (int y = 0; y < kAreaHeight; ++y)
            for (int x = 0; x < kAreaWidth; ++x)
                map.At(x, y) = double(CountCovered(x, y)) / (kSamplesPerPixel * kSamplesPerPixel);
        return map;
    }

  private:
    static int ToSample(double position) { return int(std::floor(position * kSamplesPerPixel)); }

    int CountCovered(int pixelX, int pixelY) const {
        int count = 0;
        for (int sy = 0; sy < kSamplesPerPixel; ++sy)
            for (int sx = 0; sx < kSamplesPerPixel; ++sx)
                count += covered_[std::size_t(pixelY * kSamplesPerPixel + sy) * width_ +
                                  std::size_t(pixelX * kSamplesPerPixel + sx)];
        return count;
    }

    int width_;
    int height_;
    std::vector<std::uint8_t> covered_;
};

template <typename Filter> CoverageMap RasteriseStrokes(Filter include) {
    SampleGrid grid;
    for (const Stroke& stroke : logo::Strokes()) {
        if (!include(stroke)) continue;
        const std::vector<BrushPoint> path = BrushPath(stroke);
        for (std::size_t i = 1; i < path.size(); ++i)
            grid.StampSegment(path[i - 1], path[i]);
    }
    return grid.ToCoverage();
}

double GlowKernel(int dx, int dy) {
    const double distance = std::hypot(double(dx), double(dy));
    const double edge = std::clamp(kGlowReach + 1 - distance, 0.0, 1.0);
    return std::exp(-distance / kGlowFalloff) * edge;
}

// Scaled so that the first pixel clear of a straight, solid stroke two
// pixels wide gets the glow's stated strength there.
double GlowScale() {
    double besideStroke = 0;
    for (int column = 1; column <= 2; ++column)
        for (int dy = -kGlowReach; dy <= kGlowReach; ++dy)
            besideStroke += GlowKernel(column, dy);
    return kGlowBesideStroke / besideStroke;
}

double BlurredInk(const CoverageMap& ink, int x, int y) {
    double sum = 0;
    for (int dy = -kGlowReach; dy <= kGlowReach; ++dy)
        for (int dx = -kGlowReach; dx <= kGlowReach; ++dx) {
            const int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= ink.width || sy >= ink.height) continue;
            sum += ink.At(sx, sy) * GlowKernel(dx, dy);
        }
    return sum;
}

} // namespace

CoverageMap LogoInkCoverage() {
    return RasteriseStrokes([](const Stroke&) { return true; });
}

CoverageMap LogoLetterCoverage(int letter) {
    return RasteriseStrokes([letter](const Stroke& s) { return s.letter == letter; });
}

CoverageMap GlowAround(const CoverageMap& ink) {
    const double scale = GlowScale();
    CoverageMap glow(ink.width, ink.height);
    for (int y = kGlowTop; y <= std::min(kGlowBottom, ink.height - 1); ++y)
        for (int x = kGlowLeft; x <= std::min(kGlowRight, ink.width - 1); ++x)
            glow.At(x, y) = std::min(kGlowCap, scale * BlurredInk(ink, x, y));
    return glow;
}

CoverageMap LogoGlowStrength() {
    return GlowAround(LogoInkCoverage());
}

} // namespace artwork
