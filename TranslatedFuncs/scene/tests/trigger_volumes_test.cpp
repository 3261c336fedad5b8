// Trigger objects fire their entries when a move crosses into or out of their radius.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Drives the trigger pass over a small world: one moving object and one trigger in the world's
// object list, each with a type record holding its kind, and for the trigger its flags and radii.
// move() writes a start and an end point relative to the trigger at (10, 20) and calls
// obj_update_state. Meanwhile fakes report fixed height values, answer the interaction query and
// record each entry start as object, brain and argument. make() must run before move() to set the
// trigger kind, flag mask and mover kind, and each move() clears the record first, so its result
// holds only that move's starts.
constexpr std::uint32_t trigger_world = 0x8013DC70;
// The object list the pass walks; the word at trigger_world + 0xFDC says how many of its entries
// are read.
constexpr std::uint32_t flag2_list = trigger_world + 0xF5C;
constexpr std::uint32_t flag2_count = trigger_world + 0xFDC;
constexpr std::uint32_t mover_object = 0x80600000;
constexpr std::uint32_t trigger_object = 0x80601000;
constexpr std::uint32_t mover_type = 0x80602000;
constexpr std::uint32_t trigger_type = 0x80602100;
constexpr std::uint32_t move_from = 0x80603000;
constexpr std::uint32_t move_to = 0x80603010;

// One recorded entry start; the defaulted == lets whole vectors of them be compared in a single
// EXPECT_EQ.
struct Started {
    std::uint32_t object, brain, argument;
    bool operator==(const Started&) const = default;
};

class TriggerVolumeTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(mover_object + 0x18, mover_type);
        put_u32(trigger_object + 0x18, trigger_type);
        put_u32(flag2_list, mover_object);  // the mover itself is skipped
        put_u32(flag2_list + 4, trigger_object);
        put_u32(flag2_count, 2);
        put_f32(trigger_type + 0x24, 2.0f);  // kind 6 enter radius
        put_f32(trigger_type + 0x28, 3.0f);  // kind 6 leave radius, kind 10 enter radius
        put_f32(trigger_type + 0x2C, 2.0f);  // kind 7 radius
        // The trigger's x at +0x8 and z at +0x10; its y at +0xC stays zero until the inside test
        // raises it.
        put_f32(trigger_object + 0x8, 10.0f);
        put_f32(trigger_object + 0x10, 20.0f);
        // Height ranges [y + base, y + base + height]: the mover's [0, 2].
        fake(game::obj_kind_value, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
        // The interaction query must receive the mover as its third argument, and its answer
        // follows the interacts flag.
        fake(game::actor_bigrec_interact, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), mover_object);
            vexo::return_s32(c, interacts ? 1 : 0);
        });
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            started.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
    }

    // A move in x, relative to the trigger's position (10, 20).
    std::vector<Started> move(float from_dx, float to_dx, float from_dz = 0.0f, float to_dz = 0.0f) {
        started.clear();
        put_f32(move_from, 10.0f + from_dx);
        put_f32(move_from + 8, 20.0f + from_dz);
        put_f32(move_to, 10.0f + to_dx);
        put_f32(move_to + 8, 20.0f + to_dz);
        call(game::obj_update_state, {0, mover_object, move_from, move_to, trigger_world});
        return started;
    }

    // Mover kind 11 is used by every case that passes none; with it the flags 0x4 | 0x10 let both
    // directions fire.
    void make(std::uint32_t trigger_kind, std::uint32_t flags, std::uint32_t mover_kind = 11) {
        put_u32(trigger_type, trigger_kind);
        put_u32(trigger_type + 0x18, flags);
        put_u32(mover_type, mover_kind);
    }

    std::vector<Started> started;
    bool interacts = true;
};

TEST_F(TriggerVolumeTest, CrossingTriggersFireOnTheWayInAndOut) {
    const std::vector<Started> on_enter = {{trigger_object, trigger_object + 0x180, 0}};
    const std::vector<Started> on_leave = {{trigger_object, trigger_object + 0x180, 1}};
    const std::vector<Started> none;
    make(6, 0x4 | 0x10);
    // Enter radius 2: a move from distance 5 to 1 crosses inward and starts the entry with
    // argument 0.
    EXPECT_EQ(move(5, 1), on_enter);
    EXPECT_EQ(move(-5, 5), none);       // passes through, starts and ends outside
    EXPECT_EQ(move(2, 1), none);        // starts on the radius: not a crossing
    EXPECT_EQ(move(1, 2.5f), none);     // still inside the leave radius
    // Leave radius 3: from distance 2.5 to 4 (a dz of 4) crosses outward and starts the entry with
    // argument 1.
    EXPECT_EQ(move(2.5f, 0, 0, 4), on_leave);
    EXPECT_EQ(move(3, 0, 0, 4), on_leave);  // leaves from exactly the radius
    EXPECT_EQ(move(1, 1), none);        // no move
    make(6, 0x4 | 0x10, 1);             // an actor needs 0x8 and 0x20
    EXPECT_EQ(move(5, 1), none);
    EXPECT_EQ(move(1, 5), none);
    make(6, 0x8 | 0x20, 1);
    EXPECT_EQ(move(5, 1), on_enter);
    EXPECT_EQ(move(1, 5), on_leave);
    make(6, 0x8 | 0x20, 4);             // neither a player nor an actor
    EXPECT_EQ(move(5, 1), none);
}

TEST_F(TriggerVolumeTest, InsideTriggersFireOnEveryMoveEndingInside) {
    const std::vector<Started> fired = {{trigger_object, trigger_object + 0x180, 1}};
    make(7, 0x8);
    // Kind 7, radius 2, flag 0x8: every move ending at distance 2 or less starts argument 1
    // wherever it began; ending at 2.5 is outside.
    EXPECT_EQ(move(0, 1), fired);
    EXPECT_EQ(move(1, 0.5f), fired);
    EXPECT_EQ(move(1, 2), fired);
    EXPECT_TRUE(move(1, 2.5f).empty());
    put_f32(trigger_object + 0xC, 2.0f);  // ranges [0, 2] and [2, 4] still touch
    EXPECT_EQ(move(1, 0.5f), fired);
    // The ranges [2.5, 4.5] and [0, 2] no longer overlap, so a move ending inside the radius fires
    // nothing.
    put_f32(trigger_object + 0xC, 2.5f);
    EXPECT_TRUE(move(1, 0.5f).empty());
}

TEST_F(TriggerVolumeTest, InteractionTriggersAskTheTriggerFirst) {
    make(10, 0x4);
    // Kind 10 enters at radius 3; the crossing from 5 to 0 fires argument 1 only while the
    // interaction answer is nonzero.
    EXPECT_EQ(move(5, 0), (std::vector<Started>{{trigger_object, trigger_object + 0x180, 1}}));
    interacts = false;
    EXPECT_TRUE(move(5, 0).empty());
    interacts = true;
    EXPECT_TRUE(move(2.5f, 0).empty());  // already inside the radius of 3
    make(9, 0xFF);                       // other kinds never fire
    EXPECT_TRUE(move(5, 0).empty());
}

TEST_F(TriggerVolumeTest, TheEntryStartRoutineIsReachedByItsGameAddress) {
    // The recording fakes are dropped so the real entry start runs; only the two height queries
    // are faked again.
    restore_fakes();
    fake(game::obj_kind_value, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    constexpr std::uint32_t behaviours = 0x80604000;
    constexpr std::uint32_t start_routine = 0x00300020;
    // The brain at +0x180 points at a behaviour table holding id 1 at +0x20 and a routine address
    // at +0x24, with 0xFFFFFFFF at +0x40 after them.
    put_u32(trigger_object + 0x180 + 0x2C, behaviours);
    put_u32(trigger_object + 0x180 + 0x30, 0);
    put_u32(behaviours + 0x20, 1);  // entry id 1
    put_u32(behaviours + 0x24, start_routine);
    put_u32(behaviours + 0x40, 0xFFFFFFFF);
    std::vector<std::uint32_t> runs;
    // Faked at its game address, so a run is seen only if the entry start calls through that
    // address; it records its first argument.
    fake_at(start_routine, [&](std::uint8_t*, MipsContext* c) { runs.push_back(vexo::arg_u32(c, 0)); });
    make(7, 0x8);
    move(1, 0);
    // Exactly one run, with the trigger as its argument.
    EXPECT_EQ(runs, std::vector<std::uint32_t>{trigger_object});
}

}  // namespace
