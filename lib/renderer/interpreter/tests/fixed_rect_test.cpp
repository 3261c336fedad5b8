/*
 * Checks FixedRect, whose coordinates carry two fractional bits. Edges convert to pixels by
 * arithmetic shifts that round down or up. A null rectangle differs from an empty one, and the
 * tests cover intersection, merging, containment and scaling to whole pixels.
 */
#include <gtest/gtest.h>

#include "lumora/interpreter/fixed_rect.hpp"

namespace {

using Lumora::FixedRect;

// With two fractional bits, rounding down is x >> 2 and rounding up is (x + 3) >> 2. So 1 gives 0
// or 1, and 9 gives 2 or 3. width(false, true) is 3 - 0 = 3, so the first flag rounds the left
// edge and the second the right; height(true, false) is 2 - 1 = 1.
TEST(FixedRect, EdgesRoundDownOrUpByArithmeticShifts) {
    const FixedRect r(1, 1, 9, 9);
    EXPECT_EQ(r.left(false), 0);
    EXPECT_EQ(r.left(true), 1);
    EXPECT_EQ(r.right(false), 2);
    EXPECT_EQ(r.right(true), 3);
    EXPECT_EQ(r.width(false, true), 3);
    EXPECT_EQ(r.height(true, false), 1);

    // -3 >> 2 is -1 and (-3 + 3) >> 2 is 0; for the top edge, (-8 + 3) >> 2 = -5 >> 2 = -2.
    const FixedRect negative(-3, -8, 0, 0);
    EXPECT_EQ(negative.left(false), -1) << "shifts round towards negative infinity";
    EXPECT_EQ(negative.left(true), 0);
    EXPECT_EQ(negative.top(true), -2);
}

TEST(FixedRect, NullAndEmptyAreDistinct) {
    const FixedRect null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());

    // Rectangles that share only an edge intersect in a zero-area rectangle, which is empty but
    // not null, while disjoint ones give null.
    const FixedRect touching = FixedRect(0, 0, 40, 40).intersection(FixedRect(40, 40, 80, 80));
    EXPECT_EQ(touching, FixedRect(40, 40, 40, 40));
    EXPECT_FALSE(touching.isNull());
    EXPECT_TRUE(touching.isEmpty());

    EXPECT_TRUE(FixedRect(0, 0, 40, 40).intersection(FixedRect(50, 0, 60, 40)).isNull());
    EXPECT_TRUE(FixedRect(0, 0, 40, 40).intersection(null).isNull());
    EXPECT_EQ(FixedRect(0, 0, 40, 40).intersection(FixedRect(20, -4, 60, 20)), FixedRect(20, 0, 40, 20));

    FixedRect reset(1, 2, 3, 4);
    reset.reset();
    EXPECT_EQ(reset, FixedRect());
}

// Merging with null leaves the other rectangle unchanged in both directions. Otherwise the result
// is the bounding box, here (0, 8, 12, 20).
TEST(FixedRect, MergingWithTheNullRectangle) {
    FixedRect merged;
    merged.merge(FixedRect(4, 8, 12, 16));
    EXPECT_EQ(merged, FixedRect(4, 8, 12, 16));
    merged.merge(FixedRect());
    EXPECT_EQ(merged, FixedRect(4, 8, 12, 16));
    merged.merge(FixedRect(0, 10, 8, 20));
    EXPECT_EQ(merged, FixedRect(0, 8, 12, 20));
}

TEST(FixedRect, ContainmentOfPointsAndRectangles) {
    const FixedRect r(4, 4, 40, 40);
    EXPECT_TRUE(r.containsPoint(40, 40)) << "the lower-right edge is inside";
    EXPECT_TRUE(r.containsPoint(4, 4));
    EXPECT_FALSE(r.containsPoint(41, 20));
    const FixedRect null;
    // A null rectangle contains no point, not even at the extreme coordinates.
    for (const auto& [x, y] : {std::pair{0, 0}, {0x7FFFFFFF, 0x7FFFFFFF}, {-1, 5}}) {
        EXPECT_FALSE(null.containsPoint(x, y)) << x << ", " << y;
    }
    EXPECT_TRUE(r.contains(FixedRect(4, 8, 40, 12)));
    EXPECT_FALSE(r.contains(FixedRect(0, 8, 40, 12)));
}

// Each edge is first rounded outward to a pixel, then scaled, then rounded outward again. For the
// second case, x runs 1..3 pixels, times 1.5 is 1.5..4.5, rounded out to 1..5, which is 4..20 in
// fixed point. For the third, -6 rounds down to pixel -2, which is -8.
TEST(FixedRect, ScaledCoversAtLeastTheSamePixels) {
    EXPECT_EQ(FixedRect(1, 1, 9, 9).scaled(2.0f, 2.0f), FixedRect(0, 0, 24, 24));
    EXPECT_EQ(FixedRect(4, 8, 10, 14).scaled(1.5f, 0.5f), FixedRect(4, 4, 20, 8));
    EXPECT_EQ(FixedRect(-6, 0, 0, 4).scaled(1.0f, 1.0f), FixedRect(-8, 0, 0, 4));
}

}  // namespace
