#pragma once
// A screen rectangle in the RDP's 10.2 fixed point (quarter pixels). Edges become whole
// pixels only when used, each rounding down or up as its caller chooses.

#include <cstdint>
#include <limits>

namespace Lumora {

struct FixedRect {
    static constexpr std::int32_t nullUpperLeft = std::numeric_limits<std::int32_t>::max();
    static constexpr std::int32_t nullLowerRight = std::numeric_limits<std::int32_t>::min();

    // The null rectangle: it merges into anything without changing it.
    FixedRect() = default;
    FixedRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry)
        : ulx(ulx), uly(uly), lrx(lrx), lry(lry) {}

    void reset() { *this = FixedRect(); }
    bool isNull() const { return lrx < ulx || lry < uly; }
    // Every null rectangle is empty; one of zero width or height is empty without being null.
    bool isEmpty() const { return uly >= lry || ulx >= lrx; }

    void merge(const FixedRect& other);
    FixedRect intersection(const FixedRect& other) const;
    bool contains(const FixedRect& other) const;
    // All edges inclusive; false for a null rectangle.
    bool containsPoint(std::int32_t x, std::int32_t y) const;

    // Whole pixels by arithmetic shifts, rounding up when ceil is set.
    std::int32_t left(bool ceil) const { return toPixels(ulx, ceil); }
    std::int32_t top(bool ceil) const { return toPixels(uly, ceil); }
    std::int32_t right(bool ceil) const { return toPixels(lrx, ceil); }
    std::int32_t bottom(bool ceil) const { return toPixels(lry, ceil); }
    std::int32_t width(bool ceilLeft, bool ceilRight) const { return right(ceilRight) - left(ceilLeft); }
    std::int32_t height(bool ceilTop, bool ceilBottom) const { return bottom(ceilBottom) - top(ceilTop); }

    // On whole pixels, covering at least the pixels of this one: upper-left edges round
    // down, lower-right edges up.
    FixedRect scaled(float horizontal, float vertical) const;

    bool operator==(const FixedRect&) const = default;

    std::int32_t ulx = nullUpperLeft;
    std::int32_t uly = nullUpperLeft;
    std::int32_t lrx = nullLowerRight;
    std::int32_t lry = nullLowerRight;

private:
    // The sum wraps like the console's 32-bit adder instead of overflowing.
    static std::int32_t toPixels(std::int32_t value, bool ceil) {
        const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + (ceil ? 3u : 0u));
        return sum >> 2;
    }
};

}  // namespace Lumora
