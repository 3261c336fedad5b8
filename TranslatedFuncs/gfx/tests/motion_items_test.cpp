// Motion items run by their scripts, and the item values of the 2D state record.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t motion_item = 0x80500000;
constexpr std::uint32_t motion_script = 0x80510000;

class MotionItemTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f64(0x800F21E0, 0.5);     // glide end distance
        put_f32(0x800F21E8, -32.0f);  // upper and left bound
        put_f64(0x800F2228, 1.0);     // glide rate = 1 / steps
        put_f64(0x800F21D8, 0.5);     // acceleration scale
        // The height 240 plus 96 is the bottom limit at which a falling item is hidden.
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        // Each test starts from an item reset by init at position 0, 0.
        call(game::gfx2d_item_init, {motion_item, 0, 0});
    }

    // Writes the script words from motion_script on and starts the item on them. Start already
    // runs commands until one that must wait, as the states checked right after it show.
    void start(std::initializer_list<std::int32_t> words) {
        std::uint32_t at = motion_script;
        for (const std::int32_t w : words) {
            put_u32(at, static_cast<std::uint32_t>(w));
            at += 4;
        }
        call(game::gfx2d_item_start, {motion_item, motion_script});
    }
    void step() { call(game::gfx2d_item_step, {motion_item}); }

    // State 3 waits, 4 glides, 6 slides and 0 has stopped; +0x04 holds the script position, which
    // a stop clears.
    std::int32_t state() const { return static_cast<std::int32_t>(u32_at(motion_item + 0x08)); }
    std::int32_t wait() const { return static_cast<std::int32_t>(u32_at(motion_item + 0x0C)); }
    std::uint32_t visible() const { return u32_at(motion_item); }
    float x() const { return f32_at(motion_item + 0x10); }
    float y() const { return f32_at(motion_item + 0x14); }
};

TEST_F(MotionItemTest, PlaceWaitAndStop) {
    // Command 1 places at x, y, command 2 waits the given number of steps, and command 6 stops.
    start({1, 10, 20, 2, 3, 6});
    EXPECT_EQ(x(), 10.0f);
    EXPECT_EQ(y(), 20.0f);
    EXPECT_EQ(state(), 3);
    EXPECT_EQ(wait(), 3);
    // The wait drops by one per step, and the command after it is read on the step after it
    // reaches 0.
    for (const std::int32_t left : {2, 1, 0}) {
        step();
        EXPECT_EQ(state(), 3);
        EXPECT_EQ(wait(), left);
    }
    step();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(u32_at(motion_item + 0x04), 0u);
    EXPECT_EQ(visible(), 0u) << "placing does not show the item";
}

TEST_F(MotionItemTest, WaitOfZeroReadsTheNextCommandOnTheNextStep) {
    start({2, 0, 1, 5, 6, 6});
    EXPECT_EQ(state(), 3);
    step();
    EXPECT_EQ(x(), 5.0f);
    EXPECT_EQ(y(), 6.0f);
    EXPECT_EQ(state(), 0);
}

TEST_F(MotionItemTest, GlideMovesAQuarterOfTheWayAndSnapsBelowTheEndDistance) {
    // Command 3 glides to 16, 8 with divisor 4. The rate 1.0 / 4 is stored at +0x30, and each step
    // moves a quarter of the remaining way, so 4 and 2 first.
    start({1, 0, 0, 3, 16, 8, 4, 6});
    EXPECT_EQ(visible(), 1u);
    EXPECT_EQ(f32_at(motion_item + 0x30), 0.25f);
    EXPECT_EQ(state(), 4);
    step();
    EXPECT_EQ(x(), 4.0f);
    EXPECT_EQ(y(), 2.0f);
    int steps = 1;
    float before_x = x();
    while (state() == 4 && steps < 100) {
        before_x = x();
        step();
        ++steps;
    }
    EXPECT_EQ(steps, 9) << "the x move falls below 0.5 on the ninth step: 16 × 0.75^8 × 0.25 = 0.40";
    EXPECT_LT(before_x, 15.0f);
    EXPECT_EQ(x(), 16.0f);
    EXPECT_EQ(y(), 8.0f);
    EXPECT_EQ(state(), 0) << "the stop is read in the step that arrives";
}

TEST_F(MotionItemTest, FallingOrSlidingOffTheScreenHidesTheItem) {
    // Command 4 falls with a speed that grows by 40 × 0.5 = 20 each step: y goes 300, 320, 360 and
    // passes 240 + 96 on the third step.
    start({1, 50, 300, 4, 40, 2, 5});
    EXPECT_EQ(f32_at(motion_item + 0x2C), 20.0f);
    step();  // 300
    step();  // 320
    EXPECT_EQ(y(), 320.0f);
    EXPECT_EQ(visible(), 1u);
    step();  // 360, below 240 + 96
    EXPECT_EQ(y(), 360.0f);
    EXPECT_EQ(visible(), 0u);
    EXPECT_EQ(state(), 3) << "the next command is read in the same step";
    EXPECT_EQ(wait(), 5);

    // Command 5 slides with −10 × 0.5 = −5 more speed each step. x passes the −32 bound at −50,
    // where the item is hidden and the stop is read.
    start({1, 0, 0, 5, -10, 6});
    std::vector<float> xs;
    while (state() == 6 && xs.size() < 20) {
        step();
        xs.push_back(x());
    }
    EXPECT_EQ(xs, (std::vector<float>{0.0f, -5.0f, -15.0f, -30.0f, -50.0f}));
    EXPECT_EQ(visible(), 0u);
    EXPECT_EQ(state(), 0);
}

TEST_F(MotionItemTest, ScriptsEndOnAnUnknownCommandOrNoScript) {
    // 9 is no command: the script ends with state 1 and the position cleared.
    start({1, 3, 4, 9, 6});
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(u32_at(motion_item + 0x04), 0u);
    // With no script, the step from state 2 leaves state 1.
    put_u32(motion_item + 0x08, 2);
    step();
    EXPECT_EQ(state(), 1) << "no script";

    // In states 0, 1, 7 and −1 a step changes nothing, even with a script set.
    for (const std::int32_t s : {0, 1, 7, -1}) {
        put_u32(motion_item + 0x04, motion_script);
        put_u32(motion_item + 0x08, static_cast<std::uint32_t>(s));
        step();
        EXPECT_EQ(state(), s);
        EXPECT_EQ(u32_at(motion_item + 0x04), motion_script) << s;
    }
}

TEST_F(MotionItemTest, InitTakesTheLowHalvesAsSignedPositions) {
    put_u32(motion_item, 1);
    put_u32(motion_item + 0x08, 4);
    // Only the low 16 bits count, signed: 0x2345 is 9029 and 0x8000 is −32768.
    call(game::gfx2d_item_init, {motion_item, 0x12345, 0x18000});
    EXPECT_EQ(x(), 9029.0f);
    EXPECT_EQ(y(), -32768.0f);
    EXPECT_EQ(visible(), 0u);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(u32_at(motion_item + 0x38), 0xFFFFFFFFu);
}

constexpr std::uint32_t values_record = 0x8015B0A0;

class ItemValuesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x801149E8, 2.0f);
        put_f32(0x801149EC, 1.5f);
        const float constants[] = {10.0f, 50.0f, 20.0f, 0.7f, 0.9f, 30.0f, 4.0f, 6.0f, 8.0f};
        // Nine constants from 0x800F21B0 that the draw reads; the text call shows 20, 30, 0.9, 0.9
        // and 0.7 from them.
        for (std::uint32_t i = 0; i < 9; ++i) put_f32(0x800F21B0 + 4 * i, constants[i]);
        fake(game::gfx2d_draw_text, [this](std::uint8_t* ram, MipsContext* c) {
            texts.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            for (unsigned i = 0; i < 5; ++i) texts.back().push_back(vexo::stack_arg_u32(ram, c, i));
        });
        fake(game::hud_draw_meter, [this](std::uint8_t* ram, MipsContext* c) {
            meters.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            for (unsigned i = 0; i < 6; ++i) meters.back().push_back(vexo::stack_arg_u32(ram, c, i));
        });
    }

    static std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
    static std::vector<std::uint32_t> meter(std::uint32_t x, std::uint32_t value, std::uint32_t units,
                                            std::uint32_t width) {
        // Expected meter call, a0 to a3 then six stack words; only x, value, units and width
        // differ between the meters.
        return {x, 30, 100, value, units, width, 9, 0x800FFE88, 0, 0};
    }

    std::vector<std::vector<std::uint32_t>> texts, meters;
};

TEST_F(ItemValuesTest, SettersFillBothItemsAndTheSubValues) {
    put_u32(values_record + 0x90, 7);
    // Sets id 5 at +0x40, the pointer at +0x3C, value 100 at +0x44 and sub-value count 2 at +0x98,
    // and clears sub-value 0 at +0x90.
    call(game::actor_init_params, {values_record, 5, 0x80600000, 2});
    EXPECT_EQ(u32_at(values_record + 0x40), 5u);
    EXPECT_EQ(u32_at(values_record + 0x3C), 0x80600000u);
    EXPECT_EQ(u32_at(values_record + 0x44), 100u);
    EXPECT_EQ(u32_at(values_record + 0x98), 2u);
    EXPECT_EQ(u32_at(values_record + 0x90), 0u);
    call(game::gfx2d_item2_init_params, {values_record, 6, 0x80600100});
    EXPECT_EQ(u32_at(values_record + 0x88), 6u);
    EXPECT_EQ(u32_at(values_record + 0x84), 0x80600100u);
    EXPECT_EQ(u32_at(values_record + 0x8C), 100u);

    call(game::actor_set_word44, {values_record, 55});
    call(game::gfx2d_item2_set_value, {values_record, 66});
    // Sub-value 1 lands at +0x94, four bytes past sub-value 0.
    call(game::gfx2d_set_subvalue, {values_record, 1, 77});
    EXPECT_EQ(u32_at(values_record + 0x44), 55u);
    EXPECT_EQ(u32_at(values_record + 0x8C), 66u);
    EXPECT_EQ(u32_at(values_record + 0x94), 77u);
    call(game::actor_clear_word40, {values_record});
    call(game::gfx2d_item2_clear_param, {values_record});
    EXPECT_EQ(u32_at(values_record + 0x40), 0u);
    EXPECT_EQ(u32_at(values_record + 0x88), 0u);
}

TEST_F(ItemValuesTest, LabelValueAndSubValuesAreDrawnInARow) {
    call(game::gfx2d_item2_init_params, {values_record, 1, 0x80600100});
    call(game::gfx2d_item2_set_value, {values_record, 45});
    put_u32(values_record + 0x98, 2);
    put_u32(values_record + 0x90, 30);
    put_u32(values_record + 0x94, 80);
    call(game::gfx2d_draw_item_values, {values_record, 2});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], (std::vector<std::uint32_t>{0x80600100, 6, bits(20.0f), bits(30.0f), bits(0.9f), bits(0.9f),
                                                    bits(0.7f), 0, 0}));
    // The value meter comes first, at x 60 with units 10 and width 8. Then comes one meter per
    // sub-value, 20 apart from x 100, with units 100 and width 16.
    EXPECT_EQ(meters, (std::vector<std::vector<std::uint32_t>>{meter(60, 45, 10, 8), meter(100, 30, 100, 16),
                                                               meter(120, 80, 100, 16)}));
}

TEST_F(ItemValuesTest, SubValueCountIsHeldToTheTwoWords) {
    // Counts above 2 draw two sub-value meters and −1 draws none, so three meters and then one in
    // all.
    put_u32(values_record + 0x98, 5);
    call(game::gfx2d_draw_item_values, {values_record, 1});
    EXPECT_EQ(meters.size(), 3u);
    meters.clear();
    put_u32(values_record + 0x98, static_cast<std::uint32_t>(-1));
    call(game::gfx2d_draw_item_values, {values_record, 1});
    EXPECT_EQ(meters.size(), 1u);
}

}  // namespace
