/*
 * Computes rectangle overlaps and bounding boxes, centred positions for windows and boxes, and the
 * key mask with the alpha plane derived from it. Each result depends only on the values passed in,
 * and nothing is kept between calls. BuildKeyMask has to run before KeyAlpha, which reads the
 * finished mask instead of the picture.
 */
#include "Geometry.h"

#include <algorithm>

namespace tk {

TRect TRect::Intersect(const TRect& o) const {
    const int l = std::max(left, o.left);
    const int t = std::max(top, o.top);
    const int r = std::min(Right(), o.Right());
    const int b = std::min(Bottom(), o.Bottom());
    // Rectangles that merely touch share no pixel and give the default rectangle, never a negative
    // size.
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
}

TRect TRect::Union(const TRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const int l = std::min(left, o.left);
    const int t = std::min(top, o.top);
    return {l, t, std::max(Right(), o.Right()) - l, std::max(Bottom(), o.Bottom()) - t};
}

TPoint DesktopCenter(TSize virtualScreen, TSize window) {
    // Integer division truncates toward zero, as the placement rule wants.
    return {std::max(0, (virtualScreen.cx - window.cx) / 2),
            std::max(0, (virtualScreen.cy - window.cy) / 2)};
}

TPoint CenterBox(TSize box, std::optional<TRect> owner, TSize screen) {
    const TRect area = owner.value_or(TRect{0, 0, screen.cx, screen.cy});
    // Owner left 100, width 200, box 500 wide: 100 - 150 = -50, raised to 0.
    return {std::max(0, area.left + (area.width - box.cx) / 2),
            std::max(0, area.top + (area.height - box.cy) / 2)};
}

KeyMask BuildKeyMask(const TBitmap& picture, TColor key) {
    // Solid is sized up front because transform overwrites elements and cannot append.
    KeyMask mask{picture.Width, picture.Height, std::vector<std::uint8_t>(picture.Pixels.size())};
    std::transform(picture.Pixels.begin(), picture.Pixels.end(), mask.Solid.begin(),
                   [key](TColor pixel) { return static_cast<std::uint8_t>(pixel != key); });
    return mask;
}

std::vector<std::uint8_t> KeyAlpha(const KeyMask& mask, std::uint8_t alpha) {
    std::vector<std::uint8_t> plane(mask.Solid.size());
    std::transform(mask.Solid.begin(), mask.Solid.end(), plane.begin(),
                   [alpha](std::uint8_t solid) { return solid != 0 ? alpha : std::uint8_t{0}; });
    return plane;
}

} // namespace tk
