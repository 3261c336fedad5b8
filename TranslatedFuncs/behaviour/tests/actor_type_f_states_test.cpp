// Type F's state routines: the strike's windows and push, the stage check's bands, the
// relocation between stages and slots, the blends and the turning family.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

constexpr std::uint32_t fs_object = 0x80300000;
// The actor record sits 0x180 past its object; the start-entry fake checks that every call passes
// exactly that object and actor pair.
constexpr std::uint32_t fs_actor = fs_object + 0x180;
constexpr std::uint32_t fs_sub = 0x80310000;
constexpr std::uint32_t fs_target = 0x80320000;
constexpr std::uint32_t fs_marker = 0x80330000;  // group-1 marker of slot 2
constexpr std::uint32_t fs_slot = 0x80340000;    // slot object 2

// Stage, pending flag and clock are globals shared by every routine below, so each test sets the
// ones its path reads before each call.
constexpr std::uint32_t fs_stage = 0x80108C70, fs_pending = 0x80108C74, fs_clock = 0x80108C78;
// Six position records 12 bytes apart; a placement copies one into the object, so SetUp gives each
// a distinct x and y to show which index a path used.
constexpr std::uint32_t fs_positions = 0x8016A8D0;
constexpr std::uint32_t fs_linked = 0x8016A9A0, fs_current = 0x8016A9D0, fs_selected = 0x8016A9D4;

class TypeFStateRoutineTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Object word 0x18 points at the sub record that holds the halfwords 0x94 and 0x96 and the
        // reach at 0x54.
        put_u32(fs_object + 0x18, fs_sub);
        // A frame time of 1.0 makes each clock step add exactly one.
        put_f32(0x80104E78, 1.0f);
        for (std::uint32_t i = 0; i < 6; ++i) {
            // Position i gets x = 100 × (i + 1) and y = 10 × (i + 1), so index 4 reads as x 500
            // and y 50.
            put_f32(fs_positions + 12 * i, 100.0f * (i + 1));
            put_f32(fs_positions + 12 * i + 4, 10.0f * (i + 1));
        }
        // The five drops all differ, so a placed height such as 50 − 1 or 60 − 4 shows which drop
        // the path subtracted from the position's y.
        const float drops[] = {1, 2, 3, 4, 5};
        const std::uint32_t drop_at[] = {0x800FC508, 0x800FC50C, 0x800FC510, 0x800FC514, 0x800FC51C};
        for (int i = 0; i < 5; ++i) put_f32(drop_at[i], drops[i]);
        // A limit of 1000 keeps the relocation's clock from running out unless a test lowers it,
        // as the slot-return test does with 5.
        put_f32(0x800FC518, 1000.0f);
        // This double multiplies the clock before the limit check, as the controller's clock test
        // shows with 2.0; 1.0 compares the clock unchanged.
        put_f64(0x800FC528, 1.0);
        const std::uint32_t floors[] = {2000, 1500, 1000, 500};
        // Health floors for stages 1 to 4 in whole units, one word per stage.
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(0x8016A9B0 + 4 * i, floors[i]);
        // Only index 1 of the marker group and slot tables is filled, matching the selected slot 2
        // that the relocation tests use.
        put_u32(0x8016A920 + 4, fs_marker);
        put_u32(0x8016A950 + 4, fs_slot);
        // Logs each entry start as "slot N" when aimed at the slot object and "start N" otherwise,
        // N being the entry id in argument 2.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t who = vexo::arg_u32(c, 0);
            events.push_back(std::string(who == fs_slot ? "slot " : "start ") + std::to_string(vexo::arg_u32(c, 2)));
            EXPECT_EQ(vexo::arg_u32(c, 1), who + 0x180);
        });
        // Writes the sensed object, angle and distance into the record the routine passes, so each
        // case steers the strike's checks through these three members.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t pair = vexo::arg_u32(c, 2);
            vexo::store_u32(r, pair + 4, sensed);
            vexo::store_f32(r, pair + 8, angle);
            vexo::store_f32(r, pair + 0x24, distance);
        });
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext*) { events.push_back("turn"); });
        // The turning members start entry 21 when this returns 21, while the strike started 18
        // with 0.
        fake(game::actor_helper_b, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, chosen); });
        fake(game::snd_req_server_a_ex, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("sound " + std::to_string(vexo::arg_u32(c, 0)));
        });
    }
    // Health is a 24.8 fixed-point word, so units(1800) stores 1800 × 256 = 460800.
    void units(std::int32_t u) { put_u32(fs_actor + 4, static_cast<std::uint32_t>(u << 8)); }
    // The signed shift keeps a negative health such as −5 units negative.
    std::int32_t health_units() { return static_cast<std::int32_t>(u32_at(fs_actor + 4)) >> 8; }
    // Swapping the log out means each check sees only the events since the previous take.
    std::vector<std::string> take() {
        std::vector<std::string> t;
        t.swap(events);
        return t;
    }
    std::vector<std::string> events;
    std::uint32_t sensed = 0;
    float angle = 0.0f, distance = 0.0f;
    std::int32_t chosen = 0;
};

using FsEvents = std::vector<std::string>;

TEST_F(TypeFStateRoutineTest, StageCheckStartsTheTransitionInsideBandsOnly) {
    const struct {
        std::int32_t units, stage;
        bool starts;
        std::uint16_t h94, h96;
    } cases[] = {
        {2500, 1, false, 9, 9}, {2499, 1, false, 9, 9}, {2000, 1, false, 9, 9}, {1999, 1, true, 1, 9},
        {1999, 2, false, 9, 9}, {1501, 1, true, 1, 9},  {1500, 1, false, 9, 9}, {1499, 2, true, 9, 9},
        {1499, 3, false, 9, 9}, {1000, 1, false, 9, 9}, {999, 3, true, 2, 1},   {999, 4, false, 9, 9},
        {501, 1, true, 2, 1},   {500, 1, false, 9, 9},  {499, 4, true, 2, 1},   {-5, 4, true, 2, 1},
        {499, 5, false, 9, 9},
    };
    // At stage 1, 1999 and 1501 start the transition and set 0x94 to 1, and 501 starts it and sets
    // 0x94 to 2 and 0x96 to 1, while 2000, 1500, 1000 and 500 start nothing; later stages start
    // only just under their own band, such as 1499 at stage 2 or 999 at stage 3.
    for (const auto& c : cases) {
        // Both halfwords, the actor byte and the clock are reset for each case, so a start's
        // writes stand out against known values.
        put_u16(fs_sub + 0x94, 9);
        put_u16(fs_sub + 0x96, 9);
        put_u8(fs_actor + 0x35, 0);
        put_f32(fs_clock, 0.0f);
        put_u32(fs_stage, static_cast<std::uint32_t>(c.stage));
        units(c.units);
        call_at(0x002A9B7C, {fs_object});
        // A start logs entry 15, sets the clock to 1 and sets actor byte 0x35 to 0xFF.
        EXPECT_EQ(take(), c.starts ? FsEvents{"start 15"} : FsEvents{}) << c.units << " at stage " << c.stage;
        EXPECT_EQ(f32_at(fs_clock), c.starts ? 1.0f : 0.0f) << c.units;
        EXPECT_EQ(u8_at(fs_actor + 0x35), c.starts ? 0xFF : 0) << c.units;
        EXPECT_EQ(u16_at(fs_sub + 0x94), c.h94) << c.units;
        EXPECT_EQ(u16_at(fs_sub + 0x96), c.h96) << c.units;
    }
}

TEST_F(TypeFStateRoutineTest, StrikePushesTheTargetOnlyInsideItsWindow) {
    put_f32(0x800FC4D0, 10.0f);
    put_f32(0x800FC4D4, 20.0f);
    put_f32(0x800FC4D8, 0.5f);
    put_f32(0x800FC4DC, 0.3f);
    put_f32(0x800FC4F0, 0.0f);
    put_f32(0x800FC4F4, 4.0f);
    put_f32(0x800FC4F8, 5.0f);
    put_f32(0x800FC4FC, 2.0f);
    put_f64(0x800FC500, 0.5);
    put_f32(fs_sub + 0x54, 100.0f);
    put_f32(fs_target + 8, 3.0f);
    put_f32(fs_target + 0x10, 4.0f);
    // Object word 0x114 starts with bit 0x20000 set; after the strike only bit 0 remains.
    put_u32(fs_object + 0x114, 0x20001);
    // Stage 9 with 3000 units makes the stage check start nothing, so the log holds only the
    // strike's own events.
    put_u32(fs_stage, 9);
    units(3000);
    sensed = fs_target;
    distance = 50.0f;
    const struct {
        std::int16_t anim;
        float time, angle, reach;
        bool pushes;
    } cases[] = {
        {4000, 10.0f, 0.0f, 100.0f, true},  {4000, 20.0f, -0.49f, 100.0f, true}, {4000, 20.1f, 0.0f, 100.0f, false},
        {4000, 15.0f, 0.3f, 100.0f, false}, {4000, 15.0f, -0.5f, 100.0f, false}, {4000, 15.0f, 0.0f, 50.0f, false},
        {4001, 15.0f, 0.0f, 100.0f, false}, {3999, 15.0f, 0.0f, 100.0f, false},
    };
    // The cases push only for animation 4000, a time from 10 to 20, an angle of 0 or −0.49 (not
    // 0.3 or −0.5) and a distance below the reach; 50 against a reach of 50 does not push.
    for (const auto& c : cases) {
        put_u16(fs_actor + 0xC8, static_cast<std::uint16_t>(c.anim));
        put_f32(fs_object + 0x118, c.time);
        put_f32(fs_sub + 0x54, c.reach);
        angle = c.angle;
        // The target velocity is reset to 1 for each case, so a push shows as the amount added to
        // it.
        for (std::uint32_t k = 0; k < 3; ++k) put_f32(fs_target + 0x1C + 4 * k, 1.0f);
        call_at(0x002A91A8, {fs_object, fs_actor});
        if (c.pushes) {
            // (3, 4, 4) scaled to length 5 by sqrt(25): then x and z doubled, y doubled and halved.
            EXPECT_EQ(f32_at(fs_target + 0x1C), 1.0f + 6.0f) << c.time;
            EXPECT_EQ(f32_at(fs_target + 0x20), 1.0f + 4.0f) << c.time;
            EXPECT_EQ(f32_at(fs_target + 0x24), 1.0f + 8.0f) << c.time;
        } else {
            EXPECT_EQ(f32_at(fs_target + 0x1C), 1.0f) << c.anim << " " << c.time << " " << c.angle;
        }
    }
    EXPECT_EQ(u32_at(fs_object + 0x114), 1u) << "the strike clears its move flag";
    EXPECT_EQ(take(), FsEvents{}) << "no target to turn to, no cycle done, no stage change";

    // A zero length keeps the vector unscaled; no sensed object pushes nothing.
    put_u16(fs_actor + 0xC8, 4000);
    put_f32(fs_object + 0x118, 15.0f);
    put_f32(fs_sub + 0x54, 100.0f);
    angle = 0.0f;
    put_f32(0x800FC4F0, -25.0f);
    for (std::uint32_t k = 0; k < 3; ++k) put_f32(fs_target + 0x1C + 4 * k, 0.0f);
    call_at(0x002A91A8, {fs_object, fs_actor});
    EXPECT_EQ(f32_at(fs_target + 0x1C), 6.0f);
    EXPECT_EQ(f32_at(fs_target + 0x20), 4.0f);
    // With no sensed object the velocity keeps the 6 from the previous push.
    sensed = 0;
    call_at(0x002A91A8, {fs_object, fs_actor});
    EXPECT_EQ(f32_at(fs_target + 0x1C), 6.0f);

    // With a finished cycle and a target in actor word 0x80, the strike turns toward it and, with
    // chosen 0, starts entry 18.
    put_u8(fs_actor + 0xCB, 1);
    put_u32(fs_actor + 0x80, fs_target);
    chosen = 0;
    call_at(0x002A91A8, {fs_object, fs_actor});
    EXPECT_EQ(take(), (FsEvents{"turn", "start 18"}));
}

TEST_F(TypeFStateRoutineTest, RelocateWaitsForACycleAndTheLinks) {
    put_u16(fs_sub + 0x94, 3);
    put_u16(fs_sub + 0x96, 3);
    put_u32(fs_current, 55);
    // Even without a finished cycle the relocation clears both halfwords, yet it leaves the
    // pending flag at 0.
    call_at(0x002A9524, {fs_object, fs_actor});
    EXPECT_EQ(u16_at(fs_sub + 0x94), 0);
    EXPECT_EQ(u16_at(fs_sub + 0x96), 0);
    EXPECT_EQ(u32_at(fs_pending), 0u) << "no cycle yet";
    // A finished cycle at stage 5 sets pending and places the object at position index 4, with x
    // 500 and y 50 minus the first drop.
    put_u8(fs_actor + 0xCB, 1);
    put_u32(fs_stage, 5);
    units(100);
    call_at(0x002A9524, {fs_object, fs_actor});
    EXPECT_EQ(u32_at(fs_pending), 1u);
    EXPECT_EQ(f32_at(fs_object + 8), 500.0f);
    EXPECT_EQ(f32_at(fs_object + 0x1D8), 50.0f - 1.0f);
    EXPECT_EQ(health_units(), 100) << "unlinked: stops before the stage 5 health";
    // Once the objects are linked, stage 5 sets the health to 320000, which is 1250 units,
    // whatever it held before.
    put_u32(fs_linked, 1);
    call_at(0x002A9524, {fs_object, fs_actor});
    EXPECT_EQ(u32_at(fs_actor + 4), 320000u) << "stage 5 rewrites the health on every pass";
}

TEST_F(TypeFStateRoutineTest, RelocateChangesStageByTheLitMarkerAndHealthBand) {
    put_u32(fs_linked, 1);
    put_u8(fs_actor + 0xCB, 1);
    // Slot 2 is selected, and its marker and slot object are the ones SetUp registered.
    put_u32(fs_selected, 2);
    put_u32(fs_pending, 1);
    const struct {
        std::int32_t units, stage_before;
        std::uint8_t slot_state;
        std::int32_t stage_after;
        std::uint32_t health_after;
        FsEvents events;
    } cases[] = {
        {1800, 1, 0, 2, 512000, {"sound 1263", "slot 1"}},
        {1200, 2, 0, 3, 384000, {"sound 1263", "slot 1"}},
        {700, 3, 0, 4, 256000, {"sound 1263", "slot 1"}},
        {1200, 2, 1, 2, 512000, {}},  // the slot object is already active: only the health resets
        {2100, 1, 0, 1, 2100u << 8, {}},
    };
    // With the marker flags at 0x2000 and the slot object in state 0, the stage advances, plays
    // sound 1263 and starts entry 1 on the slot object: 1800 units at stage 1 become stage 2 with
    // 2000 units (512000), 1200 at stage 2 become stage 3 with 1500, and 700 become stage 4 with
    // 1000; 2100 at stage 1 changes nothing but the clock.
    for (const auto& c : cases) {
        put_u32(fs_marker + 0x114, 0x2000);
        put_u8(fs_slot + 0x1B4, c.slot_state);
        put_u32(fs_stage, static_cast<std::uint32_t>(c.stage_before));
        put_f32(fs_clock, 3.0f);
        units(c.units);
        call_at(0x002A9524, {fs_object, fs_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(fs_stage)), c.stage_after) << c.units;
        EXPECT_EQ(u32_at(fs_actor + 4), c.health_after) << c.units;
        EXPECT_EQ(take(), c.events) << c.units;
        EXPECT_EQ(f32_at(fs_clock), 0.0f) << "stopped";
    }

    // 500 units or fewer: stage 6, placed at the last position, then back to 5 on the next pass.
    put_u8(fs_slot + 0x1B4, 0);
    put_u32(fs_stage, 4);
    units(400);
    call_at(0x002A9524, {fs_object, fs_actor});
    EXPECT_EQ(u32_at(fs_stage), 6u);
    EXPECT_EQ(f32_at(fs_object + 8), 600.0f);
    // The heights 60 − 4 here and 50 − 3 on the next pass show that the stage 6 and back-to-5
    // placements use different drops.
    EXPECT_EQ(f32_at(fs_object + 0x1D8), 60.0f - 4.0f);
    EXPECT_EQ(health_units(), 400);
    call_at(0x002A9524, {fs_object, fs_actor});
    EXPECT_EQ(u32_at(fs_stage), 5u);
    EXPECT_EQ(f32_at(fs_object + 0x1D8), 50.0f - 3.0f);
    EXPECT_EQ(u32_at(fs_actor + 4), 320000u);
}

TEST_F(TypeFStateRoutineTest, RelocateReturnsToTheSlotWhenTheClockRunsOut) {
    put_u32(fs_linked, 1);
    put_u8(fs_actor + 0xCB, 1);
    put_u32(fs_selected, 2);
    put_u32(fs_stage, 2);
    // Lowers the clock limit to 5, so a clock of 5 counts as run out.
    put_f32(0x800FC518, 5.0f);
    const struct {
        std::int32_t units;
        std::int32_t health_after;
    } cases[] = {{2600, 2600 << 8}, {2499, 640000}, {1501, 640000}, {1500, 512000}, {1001, 512000},
                 {1000, 384000},    {501, 384000},  {500, 256000},  {251, 256000},  {250, 128000}};
    // Each run-out raises the health to a band top and returns the actor to position index 1 with
    // entry 13: 2499 to 1501 units become 2500 (640000), 1500 to 1001 become 2000, 1000 to 501
    // become 1500, 500 to 251 become 1000, 250 becomes 500, and 2600 stays.
    for (const auto& c : cases) {
        put_u32(fs_pending, 1);
        put_f32(fs_clock, 5.0f);
        units(c.units);
        call_at(0x002A9524, {fs_object, fs_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(fs_actor + 4)), c.health_after) << c.units;
        EXPECT_EQ(u32_at(fs_pending), 0u);
        EXPECT_EQ(f32_at(fs_clock), 0.0f);
        EXPECT_EQ(take(), FsEvents{"start 13"}) << c.units;
        EXPECT_EQ(f32_at(fs_object + 8), 200.0f);
        EXPECT_EQ(f32_at(fs_object + 0x1D8), 20.0f - 5.0f);
    }
    put_f32(fs_clock, 4.0f);
    put_u32(fs_pending, 1);
    call_at(0x002A9524, {fs_object, fs_actor});
    EXPECT_EQ(take(), FsEvents{}) << "the clock has not reached its limit";
    EXPECT_EQ(u32_at(fs_pending), 1u);
}

TEST_F(TypeFStateRoutineTest, BlendsClearTheirFlags) {
    put_u8(fs_actor + 0xCC, 0);
    put_f32(0x800FC520, 7.0f);
    put_f32(0x800FC524, 9.0f);
    // Both states put the blend value 7 into actor float 0x64 and clear the high bits of object
    // word 0x114 and the actor word; only state 17 also copies 7 into 0x174.
    for (const std::uint8_t state : {17, 19}) {
        put_u32(fs_object + 0x114, 0x08000001);
        put_u32(fs_actor, 0x8001);
        put_f32(fs_actor + 0x174, -1.0f);
        put_u8(fs_actor + 0x34, state);
        call_at(0x002AA068, {fs_object, fs_actor});
        EXPECT_EQ(f32_at(fs_actor + 0x64), 7.0f);
        EXPECT_EQ(f32_at(fs_actor + 0x174), state == 17 ? 7.0f : -1.0f);
        EXPECT_EQ(u32_at(fs_object + 0x114), 1u);
        EXPECT_EQ(u32_at(fs_actor), 1u);
    }
    put_u32(fs_object + 0x114, 0x08000001);
    put_u32(fs_actor, 0x8001);
    // The second blend writes 30 to 0x64 and clears the object flag, but it leaves the actor word
    // at 0x8001.
    call_at(0x002AA1C8, {fs_object, fs_actor});
    EXPECT_EQ(f32_at(fs_actor + 0x64), 30.0f);
    EXPECT_EQ(u32_at(fs_object + 0x114), 1u);
    EXPECT_EQ(u32_at(fs_actor), 0x8001u);
}

TEST_F(TypeFStateRoutineTest, TurningFamilyChoosesAsEachMemberSays) {
    fake(game::obj_vector_delta, [this](std::uint8_t*, MipsContext* c) {
        // The 60-byte motion record it fills lies in the routine's own frame.
        EXPECT_LE(vexo::arg_u32(c, 2) + 60, stack_pointer);
        events.push_back("delta");
    });
    // With a target in actor word 0x80, every member logs a turn.
    put_u32(fs_actor + 0x80, fs_target);
    put_u32(fs_stage, 1);
    units(1800);  // the stage check starts 15
    chosen = 21;
    const struct {
        std::uint32_t addr;
        FsEvents idle, done;
    } members[] = {
        {0x002AA114, {"turn", "start 15"}, {"turn", "start 21", "start 15"}},
        {0x002AA218, {"turn", "delta", "start 21", "start 15"}, {"turn", "delta", "start 21", "start 15"}},
        {0x002AA2DC, {"turn"}, {"turn", "start 21"}},
        {0x002AA390, {"turn"}, {"turn", "start 26"}},
        {0x002AA4BC, {"turn", "start 21"}, {"turn", "start 21"}},
    };
    // Each member runs with the cycle byte at 0 and then at 1; "start 15" in a log is the stage
    // check's start for 1800 units at stage 1.
    for (const auto& m : members) {
        for (const std::uint8_t cycles : {0, 1}) {
            put_u8(fs_actor + 0xCB, cycles);
            // The clock is stopped before each call, as in the stage-check cases.
            put_f32(fs_clock, 0.0f);
            call_at(m.addr, {fs_object, fs_actor});
            EXPECT_EQ(take(), cycles ? m.done : m.idle) << std::hex << m.addr << " " << int(cycles);
        }
    }
    put_u8(fs_actor + 0xCB, 1);
    // With a finished cycle this member picks its entry from sub halfword 0x96: 1 starts entry 16
    // and 2 starts entry 26.
    for (const auto& [h96, state] : {std::pair{1, "start 16"}, std::pair{2, "start 26"}}) {
        put_u16(fs_sub + 0x96, static_cast<std::uint16_t>(h96));
        call_at(0x002AA410, {fs_object, fs_actor});
        EXPECT_EQ(take(), (FsEvents{"turn", state}));
    }
    // These three entry points log nothing at all.
    for (const std::uint32_t empty : {0x002AA2D4u, 0x002AA388u, 0x002AA4B4u}) {
        call_at(empty, {fs_object, fs_actor});
        EXPECT_EQ(take(), FsEvents{});
    }
}

}  // namespace
}  // namespace behaviour_test
