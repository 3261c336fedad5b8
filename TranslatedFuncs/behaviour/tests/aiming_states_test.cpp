// Aiming type states: the set-up's words, the aim step in and out of range (state 63 even
// when current, the range edge, the cone, the yaw range), the event hook down to state 66,
// the start by world bit and flags, the end firing its triggers once, and the small states.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// The actor block sits 0x180 bytes past the object, and the sub block and target lie at separate
// addresses, so the routines under test see three distinct regions of emulated memory.
constexpr std::uint32_t turret = 0x80500000;
constexpr std::uint32_t turret_actor = turret + 0x180;
constexpr std::uint32_t turret_sub = 0x80510000;
constexpr std::uint32_t turret_target = 0x80600000;

// The fixture fakes each callee the aiming routines reach and records what they were asked for:
// started state ids, turns handed to the clamp step and rail modes. The fields distance, aim_turn
// and world_bit steer what the fakes hand back.
class AimingStateTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        // The object's word at 0x18 points to turret_sub, which is where each test writes the
        // ranges, cone and flags that the routines read.
        put_u32(turret + 0x18, turret_sub);
        // Each start of a state is recorded by the id in the third argument. Tests compare the
        // whole list, so a second start in one call makes them fail.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), turret);
            started.push_back(vexo::arg_u32(c, 2));
        });
        // The fourth argument carries a float's bits, so recording it shows the turn actually
        // applied after any limiting.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            turns.push_back(std::bit_cast<float>(vexo::arg_u32(c, 3)));
        });
        // The routine passes a buffer as the third argument and finds the fixture's distance at
        // offset 0x40 of it after the call.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            vexo::store_f32(r, vexo::arg_u32(c, 2) + 0x40, distance);
        });
        fake(game::actor_c_rail_step, [this](std::uint8_t*, MipsContext* c) {
            rail_modes.push_back(vexo::arg_u32(c, 2));
        });
        fake(game::actor_quat_from_dir, [](std::uint8_t*, MipsContext*) {});
        fake(game::math_quat_to_mtx, [](std::uint8_t*, MipsContext*) {});
        // Three words are copied from the source vector to the destination, so the rotation leaves
        // the vector unchanged.
        fake(game::math_mtx_rotate_vec_t, [](std::uint8_t* r, MipsContext* c) {
            for (std::uint32_t i = 0; i < 12; i += 4)
                vexo::store_u32(r, vexo::arg_u32(c, 2) + i, vexo::load_u32(r, vexo::arg_u32(c, 1) + i));
        });
        // The fixed pitch of 0.125 is the tilt that the in-range aim cases expect to find stored
        // at actor 0x160.
        fake(game::math_vec_pitch_angle, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.125f); });
        fake(game::obj_angle_to_point, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, aim_turn); });
        // Handing back the f14 argument makes every approach reach its target in a single step.
        fake(game::math_approach, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14)); });
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        // The query must be made against 0x8013DC70. Its result is world_bit, which picks the path
        // in the start and world-start tests.
        fake(game::world_obj_query_b, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            vexo::return_s32(c, static_cast<std::int32_t>(world_bit));
        });
    }
    // Only the recorders are emptied; distance, aim_turn and world_bit keep their last values
    // until a test sets them again.
    void clear() {
        started.clear();
        turns.clear();
        rail_modes.clear();
    }
    float distance = 0.0f, aim_turn = 0.0f;
    std::uint32_t world_bit = 0;
    std::vector<std::uint32_t> started, rail_modes;
    std::vector<float> turns;
};

TEST_F(AimingStateTest, SetUpInstallsTheTableHandlersAndAnUpDirection) {
    put_f32(0x800FC228, 2.5f);
    // A nonzero first component shows that the set-up clears it rather than leaving it as it was.
    put_f32(turret_actor + 0x16C, 9.0f);
    call(game::actor_type_init_c, {turret, turret_actor});
    EXPECT_EQ(u32_at(turret_actor + 0x2C), 0x80108230u);
    EXPECT_EQ(u32_at(turret_actor + 0x140), 0x002A2558u);
    EXPECT_EQ(u32_at(turret_actor + 0x148), 0x002A29A4u);
    EXPECT_EQ(u32_at(turret_actor + 0x154), 0x002A19A4u);
    EXPECT_EQ(u32_at(turret_actor + 0x158), 0x002A291Cu);
    // The up direction holds the float read from 0x800FC228 in the middle slot, with both other
    // slots at zero.
    EXPECT_EQ((std::vector<float>{f32_at(turret_actor + 0x16C), f32_at(turret_actor + 0x170), f32_at(turret_actor + 0x174)}),
              (std::vector<float>{0.0f, 2.5f, 0.0f}));
}

TEST_F(AimingStateTest, AimStepInRangeAimsAndOutOfRangeIdles) {
    put_f64(0x800FC210, 1.0);
    put_f32(0x800FC218, 100.0f);
    put_f64(0x800FC220, 1.0);
    put_f32(turret_sub + 0x5C, 0.5f);
    put_f32(turret_sub + 0x60, 1000.0f);  // no yaw range
    put_f32(turret_sub + 0x64, 10.0f);    // aiming range
    put_f32(turret_sub + 0x6C, 6.0f);     // near range
    put_f32(turret_sub + 0x70, 0.25f);    // cone
    put_u8(turret_sub + 0x88, 2);
    put_u8(turret_sub + 0x89, 1);
    put_f32(turret + 0x6C, 0.5f);
    put_f32(turret_actor + 0x9C, 0.25f);  // the yaw is 0.25 off the rest yaw
    // Each row gives the target, the measured distance and the turn, then the expected started
    // state, rail mode, return value, turn passed to the clamp and tilt left at 0x160.
    struct Case {
        std::uint32_t target;
        float distance, turn;
        std::uint32_t state, mode, v0;
        float applied, tilt;
    };
    // Distance 10 equals the aiming range and still aims. Distance 6 equals the near range with
    // turn 0.2 inside the 0.25 cone, so only the second row returns 1. Out of range, or with no
    // target, the applied turn is -0.25, which undoes the 0.25 offset and heads back to rest.
    const Case cases[] = {
        {turret_target, 10.0f, 0.5f, 64, 2, 0, 0.5f, 0.125f},   // at the range edge: in range
        {turret_target, 6.0f, 0.2f, 64, 2, 1, 0.2f, 0.125f},    // near and in the cone
        {turret_target, 6.0f, -0.25f, 64, 2, 0, -0.25f, 0.125f}, // on the cone's edge: out
        {turret_target, 10.5f, 0.2f, 63, 1, 0, -0.25f, 0.0f},    // out of range: back to rest
        {0, 1.0f, 0.2f, 63, 1, 0, -0.25f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.distance) + " " + std::to_string(k.turn));
        clear();
        put_u32(turret_actor + 0x80, k.target);
        put_u8(turret_actor + 0x34, 63);  // state 63 current: started again all the same
        // Starting the tilt at 1.0 shows it replaced by the fake pitch of 0.125 when aiming and
        // cleared to 0 when idling.
        put_f32(turret_actor + 0x160, 1.0f);
        distance = k.distance;
        aim_turn = k.turn;
        call(game::actor_c_aim_step, {turret, turret_actor});
        EXPECT_EQ(v0(), k.v0);
        // Every row starts exactly one state: 64 in range and 63 otherwise.
        EXPECT_EQ(started, (std::vector<std::uint32_t>{k.state}));
        EXPECT_EQ(rail_modes, (std::vector<std::uint32_t>{k.mode}));
        EXPECT_EQ(turns, (std::vector<float>{k.applied}));
        EXPECT_EQ(f32_at(turret_actor + 0x160), k.tilt);
    }

    // A yaw range keeps the yaw within it around the rest yaw.
    put_f32(turret_sub + 0x60, 0.5f);
    // The yaw is 0.25 off rest and the range is 0.5. A wanted 0.5 would reach 0.75, so it is cut
    // to 0.25. A wanted -1.0 would reach -0.75, so it is cut to -0.75, which lands the yaw on
    // -0.5. A wanted 0.1 reaches only 0.35 and passes unchanged.
    for (auto [wanted, applied] : {std::pair<float, float>{0.5f, 0.25f}, {-1.0f, -0.75f}, {0.1f, 0.1f}}) {
        clear();
        put_u32(turret_actor + 0x80, turret_target);
        // A distance of 1 keeps the target in range, so the aim path and its turn limit run.
        distance = 1.0f;
        aim_turn = wanted;
        call(game::actor_c_aim_step, {turret, turret_actor});
        EXPECT_EQ(turns, (std::vector<float>{applied})) << wanted;
    }
}

TEST_F(AimingStateTest, HitsWearTheHealthDownToTheDestroyedState) {
    const std::uint32_t hit = 0x80540000;
    // Health starts at 10, and each hit's amount at offset 4 of the hit record is subtracted from
    // it.
    put_u32(turret_actor + 0x04, 10);
    // A hit of 3 leaves 7, and a hit of 7 brings health to 0, which alone starts state 66.
    for (auto [amount, left] : {std::pair<std::int32_t, std::uint32_t>{3, 7}, {7, 0}}) {
        put_u32(hit + 4, static_cast<std::uint32_t>(amount));
        call(game::actor_c_event_hook, {turret, turret_actor, hit});
        EXPECT_EQ(u32_at(turret_actor + 0x04), left);
    }
    // Only the hit that reaches zero starts a state, so the list holds a single 66.
    EXPECT_EQ(started, (std::vector<std::uint32_t>{66}));
}

TEST_F(AimingStateTest, StartGoesStraightToTheEndWhenTheWorldRemembersIt) {
    // Every start copies this float to actor 0x64, whatever path it takes.
    put_f32(turret_sub + 0x84, 0.375f);
    struct Case {
        // Each row gives the world bit, the sub flags at 0x18, the state expected to start and the
        // object flags at 0x114 afterwards.
        std::uint32_t bit, sub_flags, state, flags_after;
    };
    // A set world bit jumps to 66 and leaves the flags whole. Otherwise sub flag 0x800 picks state
    // 0 over state 1 and clears 0x100, and 0x1000 clears 0x2100. With neither flag, state 1 starts
    // and no flag is cleared.
    for (const Case& k : {Case{1, 0x1800, 66, 0xFFFFFFFF}, Case{0, 0x1800, 0, ~0x2100u}, Case{0, 0x800, 0, ~0x100u},
                          Case{0, 0x1000, 1, ~0x2100u}, Case{0, 0, 1, 0xFFFFFFFF}}) {
        SCOPED_TRACE(k.sub_flags);
        clear();
        world_bit = k.bit;
        put_u32(turret_sub + 0x18, k.sub_flags);
        // All flag bits start set, so each bit a path clears shows in the result.
        put_u32(turret + 0x114, 0xFFFFFFFF);
        put_u8(turret_actor + 0x37, 1);
        put_f32(turret_actor + 0x160, 1.0f);
        call(game::actor_c_start, {turret, turret_actor});
        EXPECT_EQ(started, (std::vector<std::uint32_t>{k.state}));
        EXPECT_EQ(u32_at(turret + 0x114), k.flags_after);
        // These resets hold on every row, including the one that jumps straight to 66.
        EXPECT_EQ(f32_at(turret_actor + 0x64), 0.375f);
        EXPECT_EQ(f32_at(turret_actor + 0x160), 0.0f);
        EXPECT_EQ(u8_at(turret_actor + 0x37), 0);
    }
}

TEST_F(AimingStateTest, DestroyedFiresItsTriggersOnce) {
    put_u32(0x8010A158, 0x1);  // a trigger of the first list under mask 1
    put_u32(0x8010A15C, 77);
    put_u32(turret_sub + 0x24, 0x1);
    put_u32(turret_sub + 0x28, 0);
    int spawned = 0;
    fake(game::obj_spawn_at, [&](std::uint8_t*, MipsContext*) { ++spawned; });
    fake(game::math_rand_range, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    std::vector<std::vector<std::uint32_t>> bits, links;
    fake(game::world_obj_bit_write, [&](std::uint8_t*, MipsContext* c) {
        bits.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    fake(game::objlink_spawn, [&](std::uint8_t*, MipsContext* c) {
        links.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    // The step handler word that the set-up writes is placed here so the test can see the end
    // clear it.
    put_u32(turret_actor + 0x148, 0x002A29A4);
    put_u32(turret + 0x114, 0x10000);
    // The end runs twice, first under world mode 4 and then under mode 2. Mode 4 leaves the flags
    // at 0, and mode 2 leaves 0x8000000 set.
    for (std::uint32_t world_mode : {4u, 2u}) {
        put_u32(0x8013DC70, world_mode);
        call(game::actor_c_destroyed, {turret, turret_actor});
        EXPECT_EQ(u32_at(turret + 0x114), world_mode == 4 ? 0u : 0x8000000u);
    }
    // Across both runs the trigger spawns only once, while the world bit write and the link spawn
    // checked below happen on each run.
    EXPECT_EQ(spawned, 1);
    EXPECT_EQ(u32_at(turret_actor) & 0x4u, 0x4u);
    EXPECT_EQ(u32_at(turret_actor + 0x148), 0u);
    EXPECT_EQ(bits, (std::vector<std::vector<std::uint32_t>>(2, {0x8013DC70, turret, 1})));
    EXPECT_EQ(links, (std::vector<std::vector<std::uint32_t>>(2, {turret, 1, turret})));
}

TEST_F(AimingStateTest, SmallStatesFollowTheCyclesTheAimAndTheWorldBit) {
    put_u32(turret_sub + 0x20, 0);
    // A zero word at sub 0x20 yields the default 12100, and any other value is returned as it is.
    call(game::actor_c_sub_ref_or_12100, {turret, turret_actor});
    EXPECT_EQ(v0(), 12100u);
    put_u32(turret_sub + 0x20, 555);
    call(game::actor_c_sub_ref_or_12100, {turret, turret_actor});
    EXPECT_EQ(v0(), 555u);

    // A nonzero cycle byte at 0xCB starts state 63, and zero starts nothing.
    for (std::uint8_t cycles : {0, 1}) {
        clear();
        put_u8(turret_actor + 0xCB, cycles);
        call(game::actor_c_cycle_to_63, {turret, turret_actor});
        EXPECT_EQ(started, cycles ? std::vector<std::uint32_t>{63} : std::vector<std::uint32_t>{});
    }

    std::uint32_t aimed = 0;
    // Replacing the aim step lets each small state see a chosen result without running the real
    // aim.
    fake(game::actor_c_aim_step, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(aimed)); });
    for (std::uint32_t a : {0u, 1u}) {
        aimed = a;
        clear();
        // Calling both states for each result gives exactly one start: 65 when the aim returns
        // nonzero and 63 when it returns zero.
        call(game::actor_c_aim_to_65, {turret, turret_actor});
        call(game::actor_c_aim_else_63, {turret, turret_actor});
        EXPECT_EQ(started, (std::vector<std::uint32_t>{a ? 65u : 63u}));
    }

    int freed = 0;
    fake(game::obj_free, [&](std::uint8_t*, MipsContext*) { ++freed; });
    // Only the row with a nonzero cycle byte and flag 0x80000 set frees the object, so the count
    // ends at 1.
    for (auto [cycles, flags] : {std::pair<std::uint8_t, std::uint32_t>{1, 0x80000}, {0, 0x80000}, {1, 0}}) {
        put_u8(turret_actor + 0xCB, cycles);
        put_u32(turret + 0x114, flags);
        call(game::actor_c_free_after_cycle, {turret, turret_actor});
    }
    EXPECT_EQ(freed, 1);

    // State 1 starts, with flags 0x2100 set, only when the world bit is clear and the state byte
    // at 0x34 is 0.
    for (std::uint32_t bit : {0u, 1u}) {
        for (std::int8_t state : {0, 2}) {
            SCOPED_TRACE(std::to_string(bit) + " " + std::to_string(state));
            clear();
            world_bit = bit;
            put_u32(turret + 0x114, 0);
            put_u8(turret_actor + 0x34, static_cast<std::uint8_t>(state));
            call(game::actor_c_world_start1, {turret, turret_actor});
            const bool starts = bit == 0 && state == 0;
            EXPECT_EQ(started, starts ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{});
            EXPECT_EQ(u32_at(turret + 0x114), starts ? 0x2100u : 0u);
        }
    }
}

TEST_F(AimingStateTest, StepHandlerRunsTheCurrentEntrysStepRoutine) {
    const std::uint32_t entry = 0x80550000;
    int runs = 0;
    // The routine is reached by its address and must receive the actor block as its second
    // argument.
    fake_at(0x002A25A8, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), turret_actor);
        ++runs;
    });
    // A null entry pointer at 0x30 runs nothing. An entry whose routine word at +8 has not been
    // written also runs nothing. Only the third call, with that word set, reaches the routine.
    put_u32(turret_actor + 0x30, 0);
    call(game::actor_c_step_handler, {turret, turret_actor});
    put_u32(turret_actor + 0x30, entry);
    call(game::actor_c_step_handler, {turret, turret_actor});
    put_u32(entry + 8, 0x002A25A8);
    call(game::actor_c_step_handler, {turret, turret_actor});
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace behaviour_test
