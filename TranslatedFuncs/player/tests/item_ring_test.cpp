// The item ring: the stick's eight directions, opening by either button, the quick tap,
// the hold time, slot choice and the link that stops the ring. Templates and slot functions
// are fakes at game addresses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_item_ring_test {
namespace {

// Drives the item ring at player + 0x1090 through ring_update, with two template tables of eight
// 36-byte entries, the pad's stick and buttons and a frame counter. SetUp gives each template an
// id of 100 + i or 200 + i and one select function, stubs the helpers to answer 0, and logs the
// kind stepping and each select call. The ring's state word at ring + 0 goes from 0 through
// opening states 1 to 3 to closing state 4, and the tests check it together with the open set at
// 0x13C, the chosen slot at 0x138 and the player's flag at 0x1354.
constexpr std::uint32_t player = 0x80300000;
constexpr std::uint32_t ring = player + 0x1090;
constexpr std::uint32_t sel = 0x80310000;
constexpr std::uint32_t pad = 0x80320000;
constexpr std::uint32_t table_a = 0x80330000;
constexpr std::uint32_t table_b = 0x80331000;
constexpr std::uint32_t select_fn = 0x80500000;
constexpr std::uint32_t frame_counter = 0x80104E70;

// Slots are 36 bytes wide from ring + 0x18, the same stride as the template tables they are filled
// from.
std::uint32_t slot(std::uint32_t i) { return ring + 0x18 + 36 * i; }

class PlayerItemRingTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(player + 0x6D8, sel);
        put_u32(player + 0xD38, pad);
        put_u8(sel + 0x20, 1);
        put_u32(player + 0xBBC, 4);
        put_u32(player + 0xE1C, 4);
        put_f32(0x80104E78, 0.5f);
        put_f32(0x800FD680, 1.0f);
        put_f32(0x8010A280, 1.0f);
        // Pointers to the template tables for the ring's two sets.
        put_u32(0x800FD594, table_a);
        put_u32(0x800FD59C, table_b);
        for (std::uint32_t i = 0; i < 8; ++i) {
            put_u32(table_a + 36 * i, 100 + i);
            put_u32(table_a + 36 * i + 0xC, select_fn);
            put_u32(table_b + 36 * i, 200 + i);
            put_u32(table_b + 36 * i + 0xC, select_fn);
        }
        auto answer_zero = [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); };
        for (MipsFunction f : {game::current_rec_field38, game::float_helper_1257, game::fx_find_in_range})
            fake(f, answer_zero);
        fake(game::bigrec_select_next, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("next " + std::to_string(vexo::arg_u32(c, 2)));
            vexo::return_s32(c, 7);
        });
        fake(game::bigrec_select_prev, [this](std::uint8_t*, MipsContext*) { log.push_back("prev"); });
        // Logs the first word of the template at the first argument, which is its id, and answers
        // select_answer; 0 refuses the choice.
        fake_at(select_fn, [this](std::uint8_t* r, MipsContext* c) {
            log.push_back("select " + std::to_string(vexo::load_u32(r, vexo::arg_u32(c, 0))));
            vexo::return_s32(c, select_answer);
        });
    }

    void stick(std::int8_t x, std::int8_t y) {
        put_u8(pad + 0xC6, static_cast<std::uint8_t>(x));
        put_u8(pad + 0xC7, static_cast<std::uint8_t>(y));
    }
    void hold(std::uint32_t buttons) { put_u32(pad + 0xB0, buttons); }
    void update() { call(game::ring_update, {ring, player}); }
    std::int32_t state() { return static_cast<std::int32_t>(u32_at(ring)); }

    std::vector<std::string> log;
    std::int32_t select_answer = 1;
};

TEST_F(PlayerItemRingTest, StickDirections) {
    struct Case {
        std::int8_t x, y;
        std::int32_t direction;
    };
    // Directions run clockwise from 0 straight up to 7 upper left; a reach of 59 on one axis is
    // still -1 and 60 is not, and (70, 10) rounds to 2.
    const Case cases[] = {{59, 0, -1}, {60, 0, 2}, {0, -60, 4}, {50, 40, 1},   {-50, 40, 7}, {70, 10, 2},
                          {45, 45, 1}, {0, 60, 0}, {-60, 0, 6}, {-45, -45, 5}, {45, -45, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        stick(c.x, c.y);
        call(game::ring_stick_direction, {player});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.direction);
    }
}

TEST_F(PlayerItemRingTest, BothButtonsOpenSetAThenRefillFromSetBAndWatch0x8000) {
    // Both buttons open set A in state 1 with its ids in the slots.
    hold(0xC000);
    update();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(u32_at(ring + 0x13C), 1u);
    EXPECT_EQ(u32_at(slot(0)), 100u);
    // Forcing state 3 refills the slots from set B on the next step.
    put_u32(ring, 3);
    update();
    EXPECT_EQ(u32_at(slot(0)), 200u) << "refilled from set B's table";
    hold(0x8000);
    update();
    EXPECT_EQ(state(), 3) << "set B's button is not the one watched";
    hold(0x4000);
    update();
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(u32_at(player + 0x1354), 0u);
}

TEST_F(PlayerItemRingTest, QuickTapStepsTheKindUnlessTheKindTimerRuns) {
    // A tap of 9 frames closes the ring at once; with the kind timer at 0xD18 running nothing more
    // happens, otherwise the next kind is taken from bigrec_select_next, whose 7 lands at 0xE1C.
    for (const float kind_time : {0.5f, 0.0f}) {
        SCOPED_TRACE(kind_time);
        log.clear();
        put_f32(player + 0xD18, kind_time);
        put_u32(frame_counter, 100);
        hold(0x8000);
        update();
        put_u32(frame_counter, 109);
        hold(0);
        update();
        EXPECT_EQ(state(), 0);
        EXPECT_EQ(u32_at(player + 0xE1C), kind_time > 0.0f ? 4u : 7u);
        EXPECT_EQ(log, kind_time > 0.0f ? std::vector<std::string>{} : std::vector<std::string>{"next 33554432"});
    }
}

TEST_F(PlayerItemRingTest, ALateReleaseStillOpensTheRing) {
    // A gap of 10 frames is past a tap, so the ring opens instead and its hold timer grows by the
    // 0.5 frame time each step.
    put_u8(0x80166087 + 8, 0);
    put_u32(frame_counter, 100);
    hold(0x8000);
    update();
    put_u32(frame_counter, 110);
    hold(0);
    update();
    EXPECT_EQ(state(), 1) << "hold timer 0.5";
    update();
    EXPECT_EQ(state(), 2) << "hold timer reached b + 1 = 1.0";
    EXPECT_EQ(u32_at(player + 0x1354), 1u);
    EXPECT_EQ(f32_at(ring + 4), 0.0f);
    EXPECT_EQ(f32_at(ring + 0x14), 1.5f) << "the clock ran in each step the ring was not closed";
}

TEST_F(PlayerItemRingTest, SlotChoiceByTheStick) {
    hold(0x8000);
    update();
    put_u32(ring, 3);
    // A template's init function disables slot 6.
    put_u32(table_a + 36 * 6 + 8, 0x80500100);
    fake_at(0x80500100, [](std::uint8_t* r, MipsContext* c) { vexo::store_u32(r, vexo::arg_u32(c, 0) + 0x10, 0); });
    stick(-60, 0);
    update();
    EXPECT_EQ(log, std::vector<std::string>{}) << "a disabled slot calls nothing";
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(ring + 0x138)), -1);
    // Slot 2's select is called but refused, so nothing is chosen.
    select_answer = 0;
    stick(60, 0);
    update();
    EXPECT_EQ(log, std::vector<std::string>{"select 102"});
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(ring + 0x138)), -1) << "a refused choice is not selected";
    select_answer = 1;
    stick(0, 60);
    update();
    // An accepted choice stores slot 0 at 0x138 and sets 0x14C; a second step with the same stick
    // calls no select.
    EXPECT_EQ(u32_at(ring + 0x138), 0u);
    EXPECT_EQ(u32_at(ring + 0x14C), 1u);
    update();
    EXPECT_EQ(log, (std::vector<std::string>{"select 102", "select 100"})) << "the same slot is chosen once";
}

TEST_F(PlayerItemRingTest, ALinkedPlayerChangesNothing) {
    // Any nonzero link at 0x15AC leaves the state, clock and flag as they were, even with a button
    // held.
    put_u32(player + 0x15AC, 0x80340000);
    put_u32(ring, 2);
    put_f32(ring + 0x14, 3.0f);
    put_u32(player + 0x1354, 1);
    hold(0x8000);
    update();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(f32_at(ring + 0x14), 3.0f);
    EXPECT_EQ(u32_at(player + 0x1354), 1u);
}

TEST_F(PlayerItemRingTest, ClosingRunsDownAndResetCloses) {
    put_f64(0x800FD670, 1.0);
    put_f64(0x800FD678, 0.0);
    put_u32(ring, 4);
    // The close timer at ring + 8 falls by 0.5 per step: 0.75 to 0.25, then clamps at 0 and state
    // 0.
    put_f32(ring + 8, 0.75f);
    update();
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(f32_at(ring + 8), 0.25f);
    update();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(f32_at(ring + 8), 0.0f);
    put_u32(ring, 3);
    // Resets the ring to state 0 whatever its state, answering -1.
    call(game::obj_reset_slot, {ring});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    EXPECT_EQ(state(), 0);
}

}  // namespace
}  // namespace player_item_ring_test
