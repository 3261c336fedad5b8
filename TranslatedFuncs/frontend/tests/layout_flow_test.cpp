// The layout step around the inherited rectangle: flow placement after the previous sibling
// taken once (or kept with the keep-flow bit), sizes copied from it, fit to children, the
// fill extents, centring and right alignment on whole pixels, and the inactive dimming.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "handler_tree_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace layout_flow_test {
namespace {

namespace field = handler_tree_fixture::field;
using handler_tree_fixture::alive;
using handler_tree_fixture::live;

// Style bit that keeps an object out of the flow: it is skipped when the previous sibling is
// sought, and in the fit test the child carrying it does not widen the bounds.
constexpr std::uint32_t out_of_flow = 0x400000;

// Adds to the handler tree a replacement for obj_layout_inherit, a recorder for obj_fit_content,
// and a parentless root at (10, 20) sized 200 × 100.
class LayoutFlowTest : public handler_tree_fixture::HandlerTreeTest {
protected:
    void SetUp() override {
        HandlerTreeTest::SetUp();
        // The inherited rectangle: relative values times the parent's rectangle.
        fake(game::obj_layout_inherit, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            const std::uint32_t q = vexo::load_u32(ram, obj + field::parent);
            // A root keeps the rectangle written to it, because there is no parent to scale from.
            if (q == 0) return;
            const auto f = [&](std::uint32_t o, std::uint32_t off) { return vexo::load_f32(ram, o + off); };
            vexo::store_f32(ram, obj + field::x, f(q, field::x) + f(obj, field::rel_x) * f(q, field::w));
            vexo::store_f32(ram, obj + field::y, f(q, field::y) + f(obj, field::rel_y) * f(q, field::h));
            vexo::store_f32(ram, obj + field::w, f(obj, field::rel_w) * f(q, field::w));
            vexo::store_f32(ram, obj + field::h, f(obj, field::rel_h) * f(q, field::h));
        });
        // Only records which object was fitted.
        fake(game::obj_fit_content, [this](std::uint8_t*, MipsContext* c) { fitted.push_back(vexo::arg_u32(c, 0)); });
        // Float constants that obj_layout reads at fixed addresses; the expected numbers in these
        // tests are worked out with these values.
        put_f32(0x800F5B48, 10000.0f);
        put_f32(0x800F5B4C, 1.0f);
        put_f32(0x800F5B50, 0.05f);
        put_f32(0x800F5B54, 0.1f);
        put_f32(0x800F5B58, 1.0f);
        put_f32(0x800F5B5C, 0.75f);
        root = make();
        rect(root, 10, 20, 200, 100);
    }

    // Absolute rectangle in pixels.
    void rect(std::uint32_t obj, float x, float y, float w, float h) {
        put_f32(obj + field::x, x);
        put_f32(obj + field::y, y);
        put_f32(obj + field::w, w);
        put_f32(obj + field::h, h);
    }
    // Relative rectangle, as fractions of the parent's rectangle.
    void rel(std::uint32_t obj, float x, float y, float w, float h) {
        put_f32(obj + field::rel_x, x);
        put_f32(obj + field::rel_y, y);
        put_f32(obj + field::rel_w, w);
        put_f32(obj + field::rel_h, h);
    }
    void layout(std::uint32_t obj) { call(game::obj_layout, {obj}); }

    std::uint32_t root = 0;
    std::vector<std::uint32_t> fitted;
};

// The previous sibling sits at y 20 + 0.1 × 100 = 30 with height 20. obj lands at its bottom, 50,
// plus 0.05 × 100 = 5, and the new place is stored back as rel_y (55 − 20) / 100 = 0.35. The flow
// bits in 0x3F0 are cleared, so a later layout after the previous sibling moves keeps 55.
TEST_F(LayoutFlowTest, BelowPreviousIsTakenOnceAndKeptAsARelativePosition) {
    const std::uint32_t previous = make(root);
    rel(previous, 0.0f, 0.1f, 0.5f, 0.2f);
    // Made between the two, but skipped as the previous sibling because of out_of_flow.
    make(root, live, out_of_flow);  // never the previous sibling of the flow
    const std::uint32_t obj = make(root, live, 0x10 | 0x100);
    rel(obj, 0.0f, 0.05f, 0.0f, 0.2f);
    layout(previous);
    layout(obj);
    EXPECT_FLOAT_EQ(f32_at(obj + field::y), 55.0f) << "the previous bottom (30 + 20) plus 5";
    EXPECT_FLOAT_EQ(f32_at(obj + field::rel_w), 0.5f) << "the previous sibling's width";
    EXPECT_FLOAT_EQ(f32_at(obj + field::rel_y), 0.35f);
    EXPECT_EQ(u32_at(obj + field::style) & 0x3F0, 0u);

    rel(previous, 0.0f, 0.3f, 0.5f, 0.2f);
    layout(previous);
    layout(obj);
    EXPECT_FLOAT_EQ(f32_at(obj + field::y), 55.0f) << "the previous sibling moved; this one stays";
    EXPECT_TRUE(fitted.empty());
}

// The previous sibling spans x 30 to 80 (10 + 0.1 × 200, width 50), so obj's rel_x 0.05 adds 10
// for 90. With bit 0x80000 the flow bits 0xA0 stay and rel_x is not rewritten, so after the
// previous sibling moves to 70 the same rule gives 120 + 10 = 130.
TEST_F(LayoutFlowTest, KeepFlowFollowsThePreviousSiblingEveryTime) {
    const std::uint32_t previous = make(root);
    rel(previous, 0.1f, 0.1f, 0.25f, 0.2f);
    const std::uint32_t obj = make(root, live, 0x20 | 0x80 | 0x80000);
    rel(obj, 0.05f, 0.0f, 0.1f, 0.1f);
    layout(previous);
    layout(obj);
    EXPECT_FLOAT_EQ(f32_at(obj + field::x), 90.0f) << "right of the previous (30 + 50) plus 10";
    EXPECT_FLOAT_EQ(f32_at(obj + field::y), 30.0f) << "on the previous sibling's row";
    EXPECT_EQ(u32_at(obj + field::style) & 0x3F0, 0xA0u);
    EXPECT_FLOAT_EQ(f32_at(obj + field::rel_x), 0.05f);

    rel(previous, 0.3f, 0.1f, 0.25f, 0.2f);
    layout(previous);
    layout(obj);
    EXPECT_FLOAT_EQ(f32_at(obj + field::x), 130.0f);

    // Style 0x40 alone places obj from the previous sibling's left edge: 70 + 10 = 80.
    put_u32(obj + field::style, 0x40);
    layout(obj);
    EXPECT_FLOAT_EQ(f32_at(obj + field::x), 80.0f) << "the previous column (70) plus 10";
}

// Style 0x400 fits the panel to its children. Only a and b count; c (centred and out of flow) and
// hidden (alive but not visible) do not widen the bounds. The bounds run x 20–80 and y 10–50,
// giving 60 × 40 and relative sizes 60/200 and 40/100. The children's relative positions are then
// rewritten against the new size.
TEST_F(LayoutFlowTest, FitToChildrenTakesTheShownChildrensBoundsAndRescalesThem) {
    const std::uint32_t panel = make(root, live, 0x400);
    rel(panel, 0.0f, 0.0f, 0.0f, 0.0f);
    const std::uint32_t a = make(panel);
    const std::uint32_t b = make(panel, live, 0x8);
    const std::uint32_t c = make(panel, live, 0x2 | out_of_flow);
    const std::uint32_t hidden = make(panel, alive);
    for (std::uint32_t o : {a, b, c, hidden}) {
        log_messages(o);
        answer(o, 6, 1);  // the children keep the rectangles set here
    }
    rect(a, 20, 10, 30, 10);
    rect(b, 60, 30, 20, 20);
    rect(c, 0, 0, 500, 500);
    rect(hidden, 0, 0, 900, 900);
    rel(a, 0.3f, 0.2f, 0, 0);
    rel(b, 0.6f, 0.2f, 0, 0);
    rel(c, 0.15f, 0.2f, 0, 0);
    layout(panel);
    // obj_fit_content is called once, for the panel only.
    EXPECT_EQ(fitted, (std::vector<std::uint32_t>{panel}));
    EXPECT_FLOAT_EQ(f32_at(panel + field::w), 60.0f);
    EXPECT_FLOAT_EQ(f32_at(panel + field::h), 40.0f);
    EXPECT_FLOAT_EQ(f32_at(panel + field::rel_w), 0.3f);
    EXPECT_FLOAT_EQ(f32_at(panel + field::rel_h), 0.4f);
    EXPECT_FLOAT_EQ(f32_at(a + field::rel_x), 1.05f);
    EXPECT_FLOAT_EQ(f32_at(b + field::rel_x), 1.95f) << "right-aligned children move the other way";
    EXPECT_FLOAT_EQ(f32_at(c + field::rel_x), 0.5f) << "centred children are only rescaled";
    EXPECT_FLOAT_EQ(f32_at(c + field::rel_y), 0.6f);
}

TEST_F(LayoutFlowTest, AlignmentLandsOnWholePixelsAndEmptySizesFillTheRest) {
    rect(root, 10, 20, 201, 101);
    struct Case {
        std::uint32_t style;
        float x;
        float y;
    };
    const Case cases[] = {
        {0x2, 10.0f + 75.0f + 20.1f, 20.0f + 10.1f},
        {0x8, 10.0f + 150.0f + 20.1f, 20.0f + 10.1f},
        {0x4, 10.0f + 20.1f, 20.0f + 25.0f + 10.1f},
    };
    for (const Case& c : cases) {
        const std::uint32_t obj = make(root, live, c.style);
        rel(obj, 0.1f, 0.1f, 0.25f, 0.5f);
        layout(obj);
        EXPECT_FLOAT_EQ(f32_at(obj + field::x), c.x) << c.style;
        EXPECT_FLOAT_EQ(f32_at(obj + field::y), c.y) << c.style;
    }
    // Zero relative sizes are replaced by fill extents, here 0.9 and 0.5.
    const std::uint32_t empty = make(root);
    rel(empty, 0.1f, 0.25f, 0.0f, 0.0f);
    layout(empty);
    EXPECT_FLOAT_EQ(f32_at(empty + field::rel_w), 0.9f);
    EXPECT_FLOAT_EQ(f32_at(empty + field::rel_h), 0.5f);

    // State 0 lacks the alive bit, so obj_layout leaves the record alone and x stays 0.
    const std::uint32_t dead = make(root, 0);
    rel(dead, 0.5f, 0.5f, 0.5f, 0.5f);
    layout(dead);
    EXPECT_EQ(f32_at(dead + field::x), 0.0f) << "an object that is not alive is not laid out";
}

// Message 6 answers 1 and lays the object out. With style 0x800, opacity is scaled by the float at
// 0x800F5B08 (0.8 × 0.5 = 0.4), and brightness comes out as 0.25 from the float at 0x800F5B0C. The
// child is laid out in obj's new rectangle: 10 + 0.5 × 100 = 60.
TEST_F(LayoutFlowTest, TheLayoutMessageDimsInactiveObjectsAndReachesTheChildren) {
    put_f32(0x800F5B08, 0.5f);
    put_f32(0x800F5B0C, 0.25f);
    const std::uint32_t obj = make(root, live, 0x800);
    const std::uint32_t child = make(obj);
    rel(obj, 0.0f, 0.0f, 0.5f, 0.5f);
    rel(child, 0.5f, 0.0f, 0.5f, 0.5f);
    put_f32(obj + field::eff_opacity, 0.8f);
    put_f32(obj + field::eff_brightness, 1.0f);
    EXPECT_EQ(send(obj, 6), 1u);
    EXPECT_FLOAT_EQ(f32_at(obj + field::eff_opacity), 0.4f);
    EXPECT_FLOAT_EQ(f32_at(obj + field::eff_brightness), 0.25f);
    EXPECT_FLOAT_EQ(f32_at(child + field::x), 60.0f) << "the child was laid out in its parent";
}

}  // namespace
}  // namespace layout_flow_test
