// Timed approach records: initialisers, the step's end threshold and snapping, the float and
// byte tests of a reached target, the lone float step; and grid placement of children,
// including a grid in which no column fits.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace timed_approach_test {

constexpr std::uint32_t rec = 0x80500000;
constexpr std::uint32_t pair = 0x80500100;
constexpr std::uint32_t parent = 0x80510000;
constexpr std::uint32_t first_child = 0x80510200;
constexpr std::uint32_t child_stride = 0x200;

std::int64_t fbits(float value) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(value)); }

class TimedApproachTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (std::uint32_t thr : {0x800F21A0u, 0x800F2190u, 0x800F2198u}) put_f32(thr, 0.0f);
        for (std::uint32_t rate : {0x800F21A4u, 0x800F2194u, 0x800F219Cu}) put_f32(rate, 1.0f);
        put_f32(0x800F56F8, 1.0f);
        put_f32(0x800F56FC, 1.0f);
        put_f32(0x800F5700, 1.0f);
    }

    std::uint32_t step(MipsFunction f, float dt, float rate = 0.0f) {
        call(f, {rec, fbits(dt), fbits(rate)});
        return v0();
    }

    // `n` children linked under the parent, in list order.
    std::vector<std::uint32_t> children(std::uint32_t n) {
        std::vector<std::uint32_t> list;
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(first_child + child_stride * i);
        put_u32(parent + game::uiobj::first_child, n > 0 ? list.front() : 0);
        put_u32(parent + game::uiobj::child_count, n);
        for (std::uint32_t i = 0; i < n; ++i) put_u32(list[i] + game::uiobj::next, i + 1 < n ? list[i + 1] : 0);
        return list;
    }

    struct Cell {
        float x, y, w, h;
        bool operator==(const Cell&) const = default;
    };
    Cell cell(std::uint32_t child) {
        return {f32_at(child + game::uiobj::rel_x), f32_at(child + game::uiobj::rel_y),
                f32_at(child + game::uiobj::rel_w), f32_at(child + game::uiobj::rel_h)};
    }
    void place(std::int32_t columns, float cw, float ch, float mx, float my) {
        call(game::ui_obj_place, {parent, columns, fbits(cw), fbits(ch), fbits(mx), fbits(my)});
    }
};

TEST_F(TimedApproachTest, InitialisersSetCurrentFromStartAndKeepOrClampTheTime) {
    call(game::tween1_init, {rec, fbits(2.0f), fbits(5.0f), fbits(-3.0f)});
    EXPECT_EQ(f0(), 2.0f);
    EXPECT_EQ(f32_at(rec + 4), 2.0f);
    EXPECT_EQ(f32_at(rec + 8), 5.0f);
    EXPECT_EQ(f32_at(rec + 12), 0.0f);  // a negative time stored as 0

    put_f32(rec + 0x18, 7.0f);   // remaining time of a Tween2
    put_f32(rec + 0x08, 99.0f);  // current x, moved away from the start
    put_f32(pair, 1.0f);
    put_f32(pair + 4, 2.0f);
    call(game::tween2_init, {rec, pair, 0, fbits(0.0f)});
    EXPECT_EQ(f32_at(rec + 0x18), 7.0f);  // time 0 keeps the old time
    EXPECT_EQ(f32_at(rec + 0x08), 1.0f);  // current reset to start
    EXPECT_EQ(f32_at(rec + 0x0C), 2.0f);
    call(game::tween2_init, {rec, 0, pair, fbits(4.0f)});
    EXPECT_EQ(f32_at(rec + 0x10), 1.0f);
    EXPECT_EQ(f32_at(rec + 0x18), 4.0f);
}

TEST_F(TimedApproachTest, StepsMoveByTheRemainingTimeSnapAndEndAtTheThreshold) {
    call(game::tween1_init, {rec, fbits(0.0f), fbits(10.0f), fbits(4.0f)});
    EXPECT_EQ(step(game::tween1_step, 1.0f), 0u);
    EXPECT_FLOAT_EQ(f32_at(rec + 4), 10.0f / 3.0f);  // distance / new remaining * rate * dt
    EXPECT_EQ(f32_at(rec + 12), 3.0f);
    // A rate that would carry past the target snaps to it and ends.
    EXPECT_EQ(step(game::tween1_step, 1.0f, 4.0f), 1u);
    EXPECT_EQ(f32_at(rec + 4), 10.0f);

    // Whatever the distance, reaching the end threshold finishes.
    put_f32(0x800F21A0, 0.5f);
    call(game::tween1_init, {rec, fbits(0.0f), fbits(-10.0f), fbits(1.0f)});
    EXPECT_EQ(step(game::tween1_step, 0.5f), 1u);
    EXPECT_EQ(f32_at(rec + 4), -10.0f);

    // Four components: one still at its target keeps the step from reporting done at once.
    const float start[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float target[4] = {8.0f, 0.0f, -8.0f, 0.0f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        put_f32(pair + 4 * i, start[i]);
        put_f32(pair + 16 + 4 * i, target[i]);
    }
    call(game::tween4_init, {rec, pair, pair + 16, fbits(2.0f)});
    EXPECT_EQ(step(game::tween4_step, 1.0f, 2.0f), 0u);
    EXPECT_EQ(f32_at(rec + 0x10), 8.0f);  // arrived and snapped
    EXPECT_EQ(f32_at(rec + 0x18), -8.0f);
    EXPECT_EQ(step(game::tween4_step, 0.25f), 1u);  // every distance 0 now
}

TEST_F(TimedApproachTest, TheSmallRecordTestsAsFloatsTheLargerOnesAsBytes) {
    put_f32(rec + 4, -0.0f);
    put_f32(rec + 8, 0.0f);
    call(game::tween1_done, {rec});
    EXPECT_EQ(v0(), 1u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        put_f32(rec + 0x08 + 4 * i, 0.0f);
        put_f32(rec + 0x10 + 4 * i, 0.0f);
    }
    call(game::tween2_done, {rec});
    EXPECT_EQ(v0(), 1u);
    put_f32(rec + 0x0C, -0.0f);
    call(game::tween2_done, {rec});
    EXPECT_EQ(v0(), 0u);
    call(game::tween2_finish, {rec});
    call(game::tween2_done, {rec});
    EXPECT_EQ(v0(), 1u);

    put_f32(rec + 0x1C, 1.0f);
    put_f32(rec + 0x2C, 2.0f);
    call(game::tween4_done, {rec});
    EXPECT_EQ(v0(), 0u);
    call(game::tween4_finish, {rec});
    call(game::tween4_done, {rec});
    EXPECT_EQ(v0(), 1u);
}

TEST_F(TimedApproachTest, AFloatStepsUntilItReachesOrPassesTheTarget) {
    put_f32(rec, 0.0f);
    call(game::float_step_toward, {rec, fbits(1.0f), fbits(0.5f), fbits(1.0f)});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(rec), 0.5f);
    call(game::float_step_toward, {rec, fbits(1.0f), fbits(0.75f), fbits(1.0f)});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(f32_at(rec), 1.0f);
    // A step away from the target is not turned round.
    call(game::float_step_toward, {rec, fbits(2.0f), fbits(-1.0f), fbits(1.0f)});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(rec), 0.0f);
}

TEST_F(TimedApproachTest, FiveChildrenInTwoColumnsMakeThreeRows) {
    const std::vector<std::uint32_t> c = children(5);
    place(2, 0.25f, 0.0f, 0.125f, 0.0625f);
    // Area 0.75 by 0.875: two columns of 0.25 with a gap of 0.25; three rows of 0.875/3.
    const float ch = 0.875f / 3.0f;
    EXPECT_EQ(cell(c[0]), (Cell{0.125f, 0.0625f, 0.25f, ch}));
    EXPECT_EQ(cell(c[1]), (Cell{0.625f, 0.0625f, 0.25f, ch}));
    EXPECT_EQ(cell(c[2]).y, 0.0625f + ch);
    EXPECT_EQ(cell(c[4]).x, 0.125f);  // the first cell of the third row
    EXPECT_EQ(cell(c[4]).y, 0.0625f + ch + ch);

    // One column: everyone at the margin; one row: everyone at the vertical margin.
    place(1, 0.5f, 0.1f, 0.2f, 0.0f);
    for (std::uint32_t child : c) EXPECT_EQ(cell(child).x, 0.2f);
    place(5, 0.1f, 0.5f, 0.0f, 0.3f);
    for (std::uint32_t child : c) EXPECT_EQ(cell(child).y, 0.3f);
}

TEST_F(TimedApproachTest, AGridInWhichNoColumnFitsTakesOneColumn) {
    const std::vector<std::uint32_t> c = children(3);
    place(0, 2.0f, 0.25f, 0.0f, 0.0f);  // a cell wider than the area
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cell(c[i]).x, 0.0f);
        EXPECT_EQ(cell(c[i]).w, 2.0f);
    }
    EXPECT_EQ(cell(c[2]).y, 1.0f - 0.25f);  // three rows spread over the area
    place(0, 0.5f, 0.0f, 0.0f, 0.0f);       // as many as fit: two
    EXPECT_EQ(cell(c[1]).x, 0.5f);
    EXPECT_EQ(cell(c[2]).y, 0.5f);
}

}  // namespace timed_approach_test
