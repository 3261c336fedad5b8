// Type D in its states: the attack choice by variant, the yaw aim and its turn rate, the
// meter, engaging, the variant switches, recovery and the look settling.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Exercises the type D actor routines in emulated memory by faking the routines they call.
// obj_float_step writes the chosen target, angle and rise into the block at argument 2 and records
// the object's x at that moment. obj_start_entry_by_id records each state and also writes it to
// actor +0x34, so later reads see it as current. math_rand returns random and counts draws, and
// obj_list_nearest returns large. Tests set these members, write the actor fields a routine reads,
// run it and compare started, turns or memory. The variant is the byte at actor +0x187.
constexpr std::uint32_t td_object = 0x80300000;
constexpr std::uint32_t td_actor = td_object + 0x180;
constexpr std::uint32_t td_target = 0x80320000;
constexpr std::uint32_t td_large = 0x80340000;
constexpr std::uint32_t td_block = 0x80380000;
// td_rate holds the aim's turn rate, which actor_d_aim both passes on and rewrites.
constexpr std::uint32_t td_pool_a = 0x8016A760, td_pool_b = 0x8016A770, td_rate = 0x8016A790;

class TypeDStatesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(td_actor + 0x04, 1000);
        put_u32(td_actor + 0x08, 1000);
        put_f32(0x80104E78, 1.0f);
        // Variant 1: close within 100 (d²), facing half-angles 0.2 / 0.3; others: reach 400,
        // half-angles 0.4 / 0.5.
        put_f32(0x800FC324, 100.0f);
        put_f32(0x800FC328, 0.2f);
        put_f32(0x800FC32C, 0.3f);
        put_f32(0x800FC330, 400.0f);
        put_f32(0x800FC334, 0.4f);
        put_f32(0x800FC338, 0.5f);

        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            // senses counts sensing calls, which lets recovery's two aims be counted.
            ++senses;
            sensed_from.push_back(vexo::load_f32(r, td_object + 0x08));
            const std::uint32_t block = vexo::arg_u32(c, 2);
            vexo::store_u32(r, block + 0x04, sensed_target);
            vexo::store_f32(r, block + 0x08, angle);
            vexo::store_f32(r, block + 0x1C, rise);
        });
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            vexo::store_u8(r, td_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
        });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            vexo::return_s32(c, random);
        });
        fake(game::obj_list_nearest, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, large); });
        // The routine at 0x00207B88 does nothing here. The one at 0x002C241C records its fourth
        // argument, the rate the aim turns by.
        fake_at(0x00207B88, [](std::uint8_t*, MipsContext*) {});
        fake_at(0x002C241C, [this](std::uint8_t*, MipsContext* c) { turns.push_back(vexo::arg_u32(c, 3)); });
    }

    // Clearing started first leaves only this pick's states; v0 is 1 when an attack state started
    // and 0 otherwise.
    std::uint32_t pick() {
        started.clear();
        call(game::actor_d_attack_pick, {td_object, td_actor, td_block});
        return v0();
    }
    void run(MipsFunction f) {
        started.clear();
        call(f, {td_object, td_actor});
    }
    void place(std::uint32_t at, float x) { put_f32(at + 0x08, x); }

    std::uint32_t sensed_target = 0;
    std::int32_t large = 0;
    std::uint32_t random = 0;
    float angle = 0.0f, rise = 0.0f;
    int draws = 0, senses = 0;
    std::vector<float> sensed_from;
    std::vector<std::uint32_t> started, turns;
};

TEST_F(TypeDStatesTest, AttackPickWithoutATargetReturns0WithoutDrawing) {
    // The block's target at +0x04 and the actor's target at +0x80 must both be set. If either is
    // 0, the pick answers 0 before drawing a random number or starting anything.
    put_u32(td_block + 0x04, 0);
    put_u32(td_actor + 0x80, td_target);
    EXPECT_EQ(pick(), 0u);
    put_u32(td_block + 0x04, td_target);
    put_u32(td_actor + 0x80, 0);
    EXPECT_EQ(pick(), 0u);
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(started.empty());
}

TEST_F(TypeDStatesTest, AttackPickChoosesByVariantDistanceRandomAndAngle) {
    struct Case {
        const char* what;
        std::int8_t variant;
        float distance, angle;
        bool facing;
        std::uint32_t random;
        std::uint32_t state;  // 0 = none
    };
    // Distances are squared against the limits. For variant 1, 10 gives 100, which is close, and
    // 11 gives 121, which is not. For others, 20 gives 400, which is in reach, and 20.1 gives
    // 404.01, which is out. Variant 1 far accepts angles from -0.2 to 0.3, and the others from
    // -0.4 to 0.5. At close range an odd draw starts 14 even while turning, and an even draw needs
    // facing to start 18.
    const Case cases[] = {
        {"variant 1 close odd starts 14 while turning", 1, 10.0f, 2.0f, false, 3, 14},
        {"variant 1 close even facing starts 18", 1, 10.0f, 2.0f, true, 2, 18},
        {"variant 1 close even turning starts none", 1, 10.0f, 0.0f, false, 2, 0},
        {"variant 1 far facing within right", 1, 11.0f, 0.3f, true, 1, 18},
        {"variant 1 far facing within left", 1, 11.0f, -0.2f, true, 1, 18},
        {"variant 1 far facing beyond left", 1, 11.0f, -0.21f, true, 1, 0},
        {"variant 1 far turning", 1, 11.0f, 0.0f, false, 1, 0},
        {"variant 0 in reach", 0, 20.0f, 0.5f, false, 1, 14},
        {"variant 2 in reach to the left", 2, 20.0f, -0.4f, false, 1, 14},
        {"variant 0 beyond the angle", 0, 20.0f, 0.51f, true, 1, 0},
        {"variant 0 out of reach", 0, 20.1f, 0.0f, true, 1, 0},
    };
    put_u32(td_block + 0x04, td_target);
    put_u32(td_actor + 0x80, td_target);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u8(td_actor + 0x187, static_cast<std::uint8_t>(k.variant));
        place(td_target, k.distance);
        put_f32(td_block + 0x08, k.angle);
        put_f32(td_object + 0x6C, 1.0f);
        // Facing means actor +0x60 equals the yaw at object +0x6C; 1.5 leaves the actor still
        // turning.
        put_f32(td_actor + 0x60, k.facing ? 1.0f : 1.5f);
        // These two fields are re-primed each row, so the checks below see writes from this pick
        // only.
        put_u32(td_object + 0x114, 0x08000000);
        put_u8(td_actor + 0x37, 0);
        random = k.random;
        EXPECT_EQ(pick(), k.state != 0 ? 1u : 0u);
        if (k.state == 0) {
            EXPECT_TRUE(started.empty());
            continue;
        }
        EXPECT_EQ(started, std::vector<std::uint32_t>{k.state});
        EXPECT_EQ(u32_at(td_object + 0x114), 0u);
        EXPECT_EQ(u8_at(td_actor + 0x37), 1);
        EXPECT_EQ(u8_at(td_actor + 0x35), 0xFF);
    }
}

TEST_F(TypeDStatesTest, EngageWithBothPoolsEmptyStarts39AndNever41) {
    put_f32(0x800FC370, 1000.0f);
    put_f32(0x800FC374, 1000.0f);
    put_f32(0x800FC378, 1000.0f);
    large = static_cast<std::int32_t>(td_large);
    // With both pools at 0, only variant 0 starts 39 and variant 1 starts nothing.
    for (const std::int8_t v : {0, 1}) {
        put_u8(td_actor + 0x187, static_cast<std::uint8_t>(v));
        run(game::actor_d_engage);
        EXPECT_EQ(started, v == 0 ? std::vector<std::uint32_t>{39} : std::vector<std::uint32_t>{});
    }
    // A pool above 0 holds variant 0 near and lets variant 1 start 41.
    put_f32(td_pool_b, 1.0f);
    put_u8(td_actor + 0x187, 0);
    run(game::actor_d_engage);
    EXPECT_TRUE(started.empty());
    // With pool b still at 1, raising the sensed rise to 1000 lets variant 0 start 39 again.
    rise = 1000.0f;
    run(game::actor_d_engage);
    EXPECT_EQ(started, std::vector<std::uint32_t>{39});
    put_u8(td_actor + 0x187, 1);
    run(game::actor_d_engage);
    EXPECT_EQ(started, std::vector<std::uint32_t>{41});
    // Without any large record type D is far from everything.
    large = 0;
    run(game::actor_d_engage);
    EXPECT_TRUE(started.empty());
}

TEST_F(TypeDStatesTest, AimTurnRateGrowsWhileTheYawChangesAndDropsBack) {
    put_f32(0x800FC354, 0.01f);
    put_f32(0x800FC358, 1.0f);
    put_f32(td_rate, 0.02f);
    put_u32(td_actor + 0x80, td_target);
    // The turn routine gets the current rate 0.02. Because the yaw has not changed, the rate then
    // drops to 0.01, the value placed at 0x800FC354.
    call(game::actor_d_aim, {td_object, td_actor, td_block});
    EXPECT_EQ(turns, std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(0.02f)});
    EXPECT_EQ(f32_at(td_rate), 0.01f);  // the yaw equals the step's start yaw

    put_f32(td_object + 0x6C, 0.5f);
    call(game::actor_d_aim, {td_object, td_actor, td_block});
    // With the yaw moved to 0.5, the rate grows from 0.01 by a fixed increment, written here as
    // float bits.
    EXPECT_FLOAT_EQ(f32_at(td_rate), 0.01f + std::bit_cast<float>(0x3B64C38Au));
}

TEST_F(TypeDStatesTest, Variant1AimsFromItsMarkerTowardTheRandomYawNearALargeRecord) {
    put_u8(td_actor + 0x187, 1);
    put_f32(0x800FC33C, 50.0f);
    put_f32(0x8016A780, 0.25f);
    put_f32(td_rate, 0.1f);
    put_f32(td_actor + 0x1AC, 7.0f);
    put_f32(td_object + 0x08, 3.0f);
    large = static_cast<std::int32_t>(td_large);
    place(td_large, 10.0f);
    call(game::actor_d_aim, {td_object, td_actor, td_block});
    // While sensing runs, the object's x is 7.0, the marker at actor +0x1AC; it is 3.0 again
    // afterwards.
    EXPECT_EQ(sensed_from, std::vector<float>{7.0f});
    EXPECT_EQ(f32_at(td_object + 0x08), 3.0f);
    EXPECT_FLOAT_EQ(f32_at(td_object + 0x6C), 0.1f);
    // No large record at all: the random yaw too, and nothing read through address 0.
    large = 0;
    put_f32(td_rate, 0.1f);
    call(game::actor_d_aim, {td_object, td_actor, td_block});
    // Both calls start with a rate of 0.1, and the yaw moves one step each time, from 0 to 0.1 and
    // then to 0.2, toward the 0.25 at 0x8016A780.
    EXPECT_FLOAT_EQ(f32_at(td_object + 0x6C), 0.2f);
}

TEST_F(TypeDStatesTest, RecoverAimsTwiceInACycleEndAndAttacksAgainOnlyFrom18) {
    put_u8(td_actor + 0x187, 1);
    put_u8(td_actor + 0xCB, 1);
    large = static_cast<std::int32_t>(td_large);
    place(td_large, 1000.0f);
    put_f32(0x800FC33C, 1e9f);
    put_u8(td_actor + 0x34, 18);
    run(game::actor_d_recover);
    // A finished cycle in state 18 senses twice and starts state 4 when no target is sensed.
    EXPECT_EQ(senses, 2);
    EXPECT_EQ(started, std::vector<std::uint32_t>{4});

    // Flag 0x8000 in state 18 with a target in close reach attacks again.
    sensed_target = td_target;
    put_u32(td_actor + 0x80, td_target);
    put_u32(td_actor + 0x00, 0x8000);
    put_u8(td_actor + 0x34, 18);
    // The target sits at the origin with the object, so an odd draw picks 14 for variant 1, as in
    // the attack pick table.
    random = 1;
    run(game::actor_d_recover);
    EXPECT_EQ(started, std::vector<std::uint32_t>{14});
}

TEST_F(TypeDStatesTest, VariantSwitchesTakeTheirStateTables) {
    put_u32(0x80108A58, 0x80400000);
    put_u32(0x80108A5C, 0x80410000);
    put_u8(td_actor + 0x187, 1);
    run(game::actor_d_variant0);
    EXPECT_TRUE(started.empty());
    // variant0 does nothing until the finished flag at +0xCB is set. It then starts 14, sets the
    // variant to 0 and takes the table from 0x80108A58, while variant1 starts 4 and takes the one
    // from 0x80108A5C.
    put_u8(td_actor + 0xCB, 1);
    run(game::actor_d_variant0);
    EXPECT_EQ(started, std::vector<std::uint32_t>{14});
    EXPECT_EQ(u8_at(td_actor + 0x187), 0);
    EXPECT_EQ(u32_at(td_actor + 0x2C), 0x80400000u);
    run(game::actor_d_variant1);
    EXPECT_EQ(started, std::vector<std::uint32_t>{4});
    EXPECT_EQ(u8_at(td_actor + 0x187), 1);
    EXPECT_EQ(u32_at(td_actor + 0x2C), 0x80410000u);
}

TEST_F(TypeDStatesTest, MeterShowsTheLevelAndTheSumOfHealthAndPools) {
    put_f32(0x800FC36C, 100.0f);
    put_f32(0x800FC368, 12.0f);
    put_f32(td_pool_a, 2.0f);
    put_f32(td_pool_b, 3.0f);
    put_u32(0x801647A4, td_large);
    put_u32(td_actor + 0x04, 250);
    put_u32(0x8015B0A0 + 0x40, td_object);
    run(game::actor_d_meter);
    // The meter links the record from 0x801647A4 at actor +0x78 and copies 12.0 from 0x800FC368 to
    // +0x7C.
    EXPECT_EQ(u32_at(td_actor + 0x78), td_large);
    EXPECT_EQ(f32_at(td_actor + 0x7C), 12.0f);
    EXPECT_EQ(u32_at(0x8015B0A0 + 0x44), 25u);
    EXPECT_EQ(f32_at(0x8016A820), 255.0f);
    EXPECT_EQ(u32_at(0x8015B0A0 + 0x40), td_object);

    // With health 0, the large record's +0xCD0 at 1 and flag 0x40000 set, the meter unlinks
    // everything. Both record words, the flags and the slot at 0x8015B0A0 + 0x40 end at 0.
    put_u32(td_large + 0xCD0, 1);
    put_u32(td_actor + 0x00, 0x40000);
    put_u32(td_actor + 0x88, td_large);
    put_u32(td_actor + 0x04, 0);
    run(game::actor_d_meter);
    EXPECT_EQ(u32_at(td_actor + 0x78), 0u);
    EXPECT_EQ(u32_at(td_actor + 0x88), 0u);
    EXPECT_EQ(u32_at(td_actor + 0x00), 0u);
    EXPECT_EQ(u32_at(0x8015B0A0 + 0x40), 0u);
}

TEST_F(TypeDStatesTest, SettleLooksFromTheMarkerForVariant1AndCapsThePitchOtherwise) {
    std::vector<std::pair<float, std::uint32_t>> looks;
    // The look fake records the object's x and actor +0x3C at the moment of the call, then writes
    // a pitch of 0.9.
    fake(game::actor_shared_a, [&](std::uint8_t* r, MipsContext*) {
        looks.push_back({vexo::load_f32(r, td_object + 0x08), vexo::load_u32(r, td_actor + 0x3C)});
        vexo::store_f32(r, td_actor + 0x28, 0.9f);
    });
    put_f32(0x800FC37C, 0.5f);
    put_f32(td_actor + 0x1AC, 7.0f);
    put_f32(td_object + 0x08, 3.0f);
    put_u8(td_actor + 0x187, 1);
    run(game::actor_d_settle);
    // During the look the object's x is the marker 7.0 and actor +0x3C holds 2. Both are undone
    // afterwards, and variant 1 keeps the 0.9 pitch.
    EXPECT_EQ(looks.back(), (std::pair<float, std::uint32_t>{7.0f, 0x2}));
    EXPECT_EQ(f32_at(td_object + 0x08), 3.0f);
    EXPECT_EQ(u32_at(td_actor + 0x3C), 0u);
    EXPECT_EQ(f32_at(td_actor + 0x28), 0.9f);
    put_u8(td_actor + 0x187, 0);
    run(game::actor_d_settle);
    // Variant 0 cuts the 0.9 written by the look down to the 0.5 placed at 0x800FC37C.
    EXPECT_EQ(f32_at(td_actor + 0x28), 0.5f);
}

}  // namespace
}  // namespace behaviour_test
