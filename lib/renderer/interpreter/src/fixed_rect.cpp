/*
 * Works on axis-aligned rectangles in 10.2 fixed point: union, intersection, containment tests,
 * and scaling through float pixel edges back to fixed point.
 */
#include "lumora/interpreter/fixed_rect.hpp"

#include <algorithm>
#include <cmath>

namespace Lumora {
namespace {

// A float pixel edge back in 10.2; values beyond 32 bits are held at the 32-bit limits.
std::int32_t toFixed(float pixels) {
    const double quarters = static_cast<double>(pixels) * 4.0;
    // NaN has no ordering for clamp, so it is mapped to 0 first.
    if (std::isnan(quarters)) return 0;
    return static_cast<std::int32_t>(std::clamp(quarters, -2147483648.0, 2147483644.0));
}

}  // namespace

// Grows to the bounding box of both; no null check is made here, so a null rectangle's corners
// still count.
void FixedRect::merge(const FixedRect& other) {
    ulx = std::min(ulx, other.ulx);
    uly = std::min(uly, other.uly);
    lrx = std::max(lrx, other.lrx);
    lry = std::max(lry, other.lry);
}

FixedRect FixedRect::intersection(const FixedRect& other) const {
    // If either side is null, the result is the default-constructed rectangle.
    if (isNull() || other.isNull()) return {};
    return {std::max(ulx, other.ulx), std::max(uly, other.uly), std::min(lrx, other.lrx), std::min(lry, other.lry)};
}

bool FixedRect::contains(const FixedRect& other) const {
    return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
}

bool FixedRect::containsPoint(std::int32_t x, std::int32_t y) const {
    return !isNull() && ulx <= x && x <= lrx && uly <= y && y <= lry;
}

FixedRect FixedRect::scaled(float horizontal, float vertical) const {
    // Upper-left edges floor and lower-right edges ceil, so partly covered pixels stay inside: a
    // left edge of 1.25 at scale 3 floors 3.75 to 3.
    return {toFixed(std::floor(static_cast<float>(left(false)) * horizontal)),
            toFixed(std::floor(static_cast<float>(top(false)) * vertical)),
            toFixed(std::ceil(static_cast<float>(right(true)) * horizontal)),
            toFixed(std::ceil(static_cast<float>(bottom(true)) * vertical))};
}

}  // namespace Lumora
