// Focus navigation by the default handler: geometric search along a column and a row with
// the margins, wrap-around, the focused child's own answer, and the walk by step bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "handler_tree_fixture.hpp"

namespace focus_navigation_test {
namespace {

using handler_tree_fixture::Seen;
namespace field = handler_tree_fixture::field;
using handler_tree_fixture::input_blocked;
using handler_tree_fixture::live;

// Style bits and message numbers the tests below rely on; the direction messages run 20 to 23, and
// the step bytes follow a different order (left, right, up, down).
constexpr std::uint32_t focusable = 0x1;
constexpr std::uint32_t vertical = 0x8000;
constexpr std::uint32_t vertical_wrap = 0x20000;
constexpr std::uint32_t horizontal = 0x10000;
constexpr std::uint32_t horizontal_wrap = 0x40000;
constexpr std::uint32_t up = 20, down = 21, left = 22, right = 23;

class FocusNavigationTest : public handler_tree_fixture::HandlerTreeTest {
protected:
    void SetUp() override {
        HandlerTreeTest::SetUp();
        // Sets the eight floats from 0x800F5B10 through 0x800F5B2C to 1.0; the tests treat these
        // as the overlap margins, so two items overlapping by exactly 2 (one margin on each side)
        // still count as lined up.
        for (std::uint32_t a = 0x800F5B10; a < 0x800F5B30; a += 4) put_f32(a, 1.0f);
        put_f32(0x800F5B1C, 5.0f);  // a wider wrap margin going down
    }

    // A list of `n` focusable children at the given steps; the first one focused.
    std::uint32_t list(std::uint32_t style, int n, float dx, float dy) {
        // Only the parent gets the style bits; each child is only focusable, so navigation is
        // decided by the parent's bits.
        const std::uint32_t parent = make(0, live, style);
        for (int i = 0; i < n; ++i) {
            const std::uint32_t c = make(parent, live, focusable);
            // Logs the child's messages into `seen`, so tests can check which item was told it
            // gained or lost focus.
            log_messages(c);
            // Children lie at x = 10 + dx*i and y = 10 + dy*i; with dy 20 the boxes start at y 10,
            // 30 and 50, each 16 tall.
            put_f32(c + field::x, 10.0f + dx * static_cast<float>(i));
            put_f32(c + field::y, 10.0f + dy * static_cast<float>(i));
            put_f32(c + field::w, 100.0f);
            put_f32(c + field::h, 16.0f);
            items.push_back(c);
        }
        // The first child is focused before any message is sent.
        put_u32(parent + field::focus, items[0]);
        return parent;
    }

    std::uint32_t focus_of(std::uint32_t obj) { return u32_at(obj + field::focus); }
    void step_byte(std::uint32_t obj, std::uint32_t msg, std::int8_t steps) {
        // Step bytes sit in the order left, right, up, down, so any message that is not left,
        // right or up selects the down byte.
        const std::uint32_t at = obj + field::nav_step + (msg == left ? 0 : msg == right ? 1 : msg == up ? 2 : 3);
        put_u8(at, static_cast<std::uint8_t>(steps));
    }

    // Collects the children of the one list each test builds, in creation order.
    std::vector<std::uint32_t> items;
};

TEST_F(FocusNavigationTest, AColumnMovesToTheNextOverlappingItemAndTellsBothSides) {
    const std::uint32_t column = list(vertical, 3, 0, 20);
    put_f32(items[1] + field::x, 200.0f);  // beside the column: skipped
    EXPECT_EQ(send(column, down, 1), 1u);
    EXPECT_EQ(focus_of(column), items[2]);
    // Message 10 goes to the new focus, with parameter msg - 19: 1 for up, 2 for down, 3 for left
    // and 4 for right.
    EXPECT_EQ(seen.back(), (Seen{items[2], 10, 2, 0})) << "entered from above";
    // Message 11 goes to the item that lost focus.
    EXPECT_NE(std::find(seen.begin(), seen.end(), Seen{items[0], 11, 0, 0}), seen.end());

    seen.clear();
    EXPECT_EQ(send(column, up, 1), 1u);
    EXPECT_EQ(focus_of(column), items[0]);
    EXPECT_EQ(seen.back(), (Seen{items[0], 10, 1, 0}));
    // A return of 0 means the column did not handle the message.
    EXPECT_EQ(send(column, up, 1), 0u) << "nothing above and no wrap: handled further up";
    EXPECT_EQ(send(column, left, 1), 0u) << "a column does not navigate sideways";
}

TEST_F(FocusNavigationTest, OverlapIsMeasuredWithTheMarginOnBothSides) {
    const std::uint32_t column = list(vertical, 2, 0, 20);
    put_f32(items[1] + field::x, 10.0f + 100.0f - 2.0f);  // overlaps by 2: exactly two margins
    EXPECT_EQ(send(column, down, 1), 1u);
    // Focus is put back by hand, so the second send starts from items[0] again.
    put_u32(column + field::focus, items[0]);
    put_f32(items[1] + field::x, 10.0f + 100.0f - 1.5f);
    // At x 108.5 the overlap is only 1.5, less than two margins, so the move is refused.
    EXPECT_EQ(send(column, down, 1), 0u);
}

TEST_F(FocusNavigationTest, WrapStartsAtTheFarEndWithTheWrapMargin) {
    const std::uint32_t column = list(vertical | vertical_wrap, 3, 0, 20);
    put_u32(column + field::focus, items[2]);
    EXPECT_EQ(send(column, down, 1), 1u);
    EXPECT_EQ(focus_of(column), items[0]);
    EXPECT_EQ(send(column, up, 1), 1u);
    EXPECT_EQ(focus_of(column), items[2]) << "from the first item up to the last";

    put_f32(items[0] + field::x, 10.0f + 100.0f - 8.0f);  // overlaps by 8: below two wrap margins of 5
    put_f32(items[1] + field::x, 10.0f + 100.0f - 8.0f);
    // Both other items overlap by 8, less than twice the wrap margin of 5, so focus stays on
    // items[2] while the message still counts as handled.
    EXPECT_EQ(send(column, down, 1), 1u);
    EXPECT_EQ(focus_of(column), items[2]) << "the wrap scan ends on the focus itself";
}

TEST_F(FocusNavigationTest, ARowMovesLeftAndRight) {
    // The style has only the wrap bit, yet the row moves; the items lie at x 10, 130 and 250.
    const std::uint32_t row = list(horizontal_wrap, 3, 120, 0);
    EXPECT_EQ(send(row, right, 0), 1u);
    EXPECT_EQ(focus_of(row), items[1]);
    EXPECT_EQ(seen.back(), (Seen{items[1], 10, 4, 0}));
    EXPECT_EQ(send(row, left, 0), 1u);
    // The second left starts from items[0] and wraps round to items[2].
    EXPECT_EQ(send(row, left, 0), 1u);
    EXPECT_EQ(focus_of(row), items[2]);
    EXPECT_EQ(seen.back(), (Seen{items[2], 10, 3, 0}));
    // A row does not move up or down.
    EXPECT_EQ(send(row, down, 0), 0u);
}

TEST_F(FocusNavigationTest, TheFocusedChildAnswersFirstAndBlockedInputStopsEverything) {
    const std::uint32_t column = list(vertical, 2, 0, 20);
    // The focused child answers down itself, so the column reports it handled and leaves the focus
    // where it is.
    answer(items[0], down, 5);
    EXPECT_EQ(send(column, down, 1), 1u);
    EXPECT_EQ(focus_of(column), items[0]);

    put_u32(items[0] + field::state, live | input_blocked);
    seen.clear();
    EXPECT_EQ(send(column, down, 1), 1u) << "a focus that blocks input is passed over, not asked";
    EXPECT_EQ(focus_of(column), items[1]);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.msg == down; }), 0);

    // Once the column itself blocks input, nothing moves and the send returns 0.
    put_u32(column + field::state, live | input_blocked);
    EXPECT_EQ(send(column, up, 1), 0u);
    EXPECT_EQ(focus_of(column), items[1]);
}

TEST_F(FocusNavigationTest, StepBytesWalkFromAnUnusableFocus) {
    // The parent has no direction bits, so every move here comes only from the step bytes of
    // unusable focuses.
    const std::uint32_t column = list(0, 5, 0, 20);  // no enable bits: only the step rule works
    put_u32(items[0] + field::style, 0);
    // From items[0], a down step of 2 leads to items[2]; that one is also unusable, and its step
    // of 1 leads on to items[3], which is focusable.
    step_byte(items[0], down, 2);
    put_u32(items[2] + field::style, 0);
    step_byte(items[2], down, 1);
    EXPECT_EQ(send(column, down, 1), 1u);
    EXPECT_EQ(focus_of(column), items[3]);
    EXPECT_EQ(seen.back(), (Seen{items[3], 10, 2, 0}));

    put_u32(items[3] + field::style, 0);
    step_byte(items[3], up, -1);
    put_u32(items[2] + field::style, 0);
    step_byte(items[2], up, 0);
    EXPECT_EQ(send(column, up, 1), 1u);
    EXPECT_EQ(focus_of(column), items[2]) << "a step count of 0 makes the candidate the target";

    // A step of -5 from index 2 would give index -3, so the walk finds nothing.
    step_byte(items[2], up, -5);
    EXPECT_EQ(send(column, up, 1), 0u) << "off the start of the list";
    EXPECT_EQ(focus_of(column), items[2]);

    // items[2] steps left to items[3]; no left byte is ever written for items[3], and it becomes
    // the target.
    step_byte(items[2], left, 1);
    EXPECT_EQ(send(column, left, 1), 1u) << "a candidate without a count of its own is the target";
    EXPECT_EQ(focus_of(column), items[3]);

    put_u32(items[3] + field::style, focusable);
    step_byte(items[3], right, 3);
    seen.clear();
    EXPECT_EQ(send(column, right, 1), 1u) << "a usable focus is its own target";
    EXPECT_EQ(focus_of(column), items[3]);
    // No focus change takes place, so neither message 10 nor message 11 is sent.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.msg == 10 || s.msg == 11; }), 0);
}

TEST_F(FocusNavigationTest, StepBytesThatSendTheWalkRoundInACircleFindNothing) {
    const std::uint32_t column = list(0, 3, 0, 20);
    put_u32(items[0] + field::style, 0);
    put_u32(items[1] + field::style, 0);
    // items[0] steps to items[1] and items[1] steps back to items[0], so the walk stops without a
    // target.
    step_byte(items[0], down, 1);
    step_byte(items[1], down, -1);
    EXPECT_EQ(send(column, down, 1), 0u);
    EXPECT_EQ(focus_of(column), items[0]);
}

}  // namespace
}  // namespace focus_navigation_test
