// Panel bars: the pieces, their frames, sizes and positions, the link chain, the defaults of
// missing arguments, no caps for a cap size of 0, and the upright bar.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"

namespace panel_bar_test {
namespace {

namespace ob = game::uiobj;

// call takes integers, so each float goes in as its raw 32-bit pattern.
std::int64_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// One piece's relative rectangle, its image id read from a 16-bit field, and its image frame.
struct Piece {
    float x, y, w, h;
    int image;
    float frame;
};

class PanelBarTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        // Horizontal: W, E, H defaults, cap factor, length, U, K, marker opacity.
        const float h[] = {0.05f, 0.1f, 0.5f, 1.0f, 0.75f, 1.0f, 0.5f, 0.9f};
        // The upright bar's table, eight values in the same order as h.
        const float v[] = {0.06f, 0.2f, 0.4f, 0.5f, 0.9f, 1.0f, 0.5f, 0.8f};
        for (std::uint32_t i = 0; i < 8; ++i) {
            // Each table is eight consecutive floats, 4 bytes apart.
            put_f32(0x800F55BC + 4 * i, h[i]);
            put_f32(0x800F55DC + 4 * i, v[i]);
        }
    }
    // Arguments go in the order E, H, W, P, and the container comes back in v0.
    std::uint32_t bar(MipsFunction f, float e, float h, float w, float p) {
        call(f, {bits(e), bits(h), bits(w), bits(p)});
        return v0();
    }
    Piece piece(std::uint32_t obj) {
        return {f32_at(obj + ob::rel_x), f32_at(obj + ob::rel_y), f32_at(obj + ob::rel_w), f32_at(obj + ob::rel_h),
                static_cast<int>(u16_at(obj + ob::image)), f32_at(obj + ob::image_frame)};
    }
    // Geometry is compared within 1e-6; the image id must match exactly.
    void expect(std::uint32_t obj, Piece want, const char* what) {
        const Piece got = piece(obj);
        EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
        EXPECT_NEAR(got.w, want.w, 1e-6f) << what;
        EXPECT_NEAR(got.h, want.h, 1e-6f) << what;
        EXPECT_EQ(got.image, want.image) << what;
        EXPECT_FLOAT_EQ(got.frame, want.frame) << what;
    }
};

TEST_F(PanelBarTest, AHorizontalBarHasCapsMiddleFillAndMarkerLinkedForItsCaller) {
    // E 0.125: M = 0.75 - 0.25 = 0.5; middle at (0.5 x 0.5, 0.5 x (1 - 0.25)).
    const std::uint32_t c = bar(game::ui_create_panel, 0.125f, 0.25f, 0.1f, 0.5f);
    // Children come in the order left cap, right cap, middle, marker; the fill hangs under middle
    // and is reached from the container's link_a4, which chains fill, left, right.
    const std::vector<std::uint32_t> kids = children(c);
    ASSERT_EQ(kids.size(), 4u);
    const std::uint32_t left = kids[0], right = kids[1], middle = kids[2], marker = kids[3];
    const std::uint32_t fill = field(c, ob::link_a4);
    EXPECT_EQ(children(middle), std::vector<std::uint32_t>{fill});
    EXPECT_EQ(field(fill, ob::link_a4), left);
    EXPECT_EQ(field(left, ob::link_a4), right);
    expect(c, {0, 0, 1.0f, 1.0f, 0, 0}, "container");
    expect(left, {0, 0, 0.125f, 1.0f, 3580, 0}, "left cap");
    // The right cap starts at 1 - E = 0.875.
    expect(right, {0.875f, 0, 0.125f, 1.0f, 3580, 1.0f}, "right cap shows frame U");
    expect(middle, {0.25f, 0.375f, 0.5f, 0.25f, 0, 0}, "middle");
    expect(fill, {0, 0, 1.0f, 1.0f, 3580, 2}, "fill");
    // The marker is centred at middle.x + P x middle.w: 0.25 + 0.5 x 0.5 = 0.5, minus half of W =
    // 0.05, giving 0.45.
    expect(marker, {0.25f + 0.5f * 0.5f - 0.05f, 0, 0.1f, 1.0f, 3580, 3}, "marker");
    EXPECT_FLOAT_EQ(f32_at(marker + ob::opacity), 0.9f);
    EXPECT_EQ(field(c, ob::parent), 0u) << "the caller attaches the container";
}

TEST_F(PanelBarTest, ACapSizeOfZeroMakesNoCapsAndDefaultsReplaceOnlyMissingArguments) {
    // E = 0 makes no caps and W = 0 no marker, but H = 0 gives the default thickness 0.5. The
    // middle then spans the full length 0.75 at x = (1 - 0.75) / 2 = 0.125, y = (1 - 0.5) / 2 =
    // 0.25.
    const std::uint32_t c = bar(game::ui_create_panel, 0.0f, 0.0f, 0.0f, 0.5f);
    const std::vector<std::uint32_t> kids = children(c);
    ASSERT_EQ(kids.size(), 1u) << "no caps, no marker of size 0";
    const std::uint32_t fill = field(c, ob::link_a4);
    EXPECT_EQ(field(fill, ob::link_a4), 0u);
    expect(kids[0], {0.125f, 0.25f, 0.75f, 0.5f, 0, 0}, "the full length and the default thickness");

    // Negative E and W take the table defaults 0.1 and 0.05, while H = 0.25 is kept. The middle
    // width is 0.75 - 2 x 0.1 = 0.55, and P = 2.0 is used unclamped.
    const std::uint32_t d = bar(game::ui_create_panel, -1.0f, 0.25f, -1.0f, 2.0f);
    const std::vector<std::uint32_t> parts = children(d);
    ASSERT_EQ(parts.size(), 4u);
    expect(parts[0], {0, 0, 0.1f, 1.0f, 3580, 0}, "default cap");
    const Piece middle = piece(parts[2]);
    EXPECT_NEAR(middle.w, 0.55f, 1e-6f);
    expect(parts[3], {middle.x + 2.0f * middle.w - 0.025f, 0, 0.05f, 1.0f, 3580, 3},
           "default marker, placed beyond the middle");
}

TEST_F(PanelBarTest, TheUprightBarExchangesAxesAndUsesItsOwnConstantsAndFrames) {
    // E 0.25: M = 0.9 - 2 x 0.25 x 0.5 = 0.65.
    const std::uint32_t c = bar(game::ui_create_panel_vertical, 0.25f, 0.5f, 0.1f, 0.0f);
    const std::vector<std::uint32_t> kids = children(c);
    ASSERT_EQ(kids.size(), 4u);
    const std::uint32_t top = kids[0], bottom = kids[1], middle = kids[2], marker = kids[3];
    const std::uint32_t fill = field(c, ob::link_a4);
    expect(top, {0, 0, 1.0f, 0.25f, 3580, 4}, "top cap");
    // The bottom cap starts at 1 - E = 0.75.
    expect(bottom, {0, 0.75f, 1.0f, 0.25f, 3580, 5}, "bottom cap");
    expect(middle, {0.25f, 0.175f, 0.5f, 0.65f, 0, 0}, "middle");
    expect(fill, {0, 0, 1.0f, 1.0f, 3580, 6}, "fill");
    // With P = 0 the marker sits at the top of the middle, 0.175, less half of W = 0.05.
    expect(marker, {0, 0.175f - 0.05f, 1.0f, 0.1f, 3580, 7}, "marker");
    EXPECT_FLOAT_EQ(f32_at(marker + ob::opacity), 0.8f);
    EXPECT_EQ(field(fill, ob::link_a4), top);
    EXPECT_EQ(field(top, ob::link_a4), bottom);
}

}  // namespace
}  // namespace panel_bar_test
