// Type D: its set-up, its pinned step and its event hook with pools, hurt sound, blend
// factor and hit classes, against fakes of what it calls.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace actor_type_d_test {
namespace {

// Runs the type D routines on one object whose actor record sits 0x180 past it, with a sub-record
// linked from obj+0x18, a hit record and a part detail record. Each fake appends a line to log, so
// a test can compare the exact order of alerts, hurt scripts, sounds, slot releases and entry
// starts. Some fakes also assert the constant arguments they must receive. rand_value sets what
// math_rand returns. The hit tests go through take(), which passes obj, actor and the hit record
// to actor_d_event, and each case resets the fields beforehand because every call changes them.
constexpr std::uint32_t obj = 0x80300000;
constexpr std::uint32_t actor = obj + 0x180;
constexpr std::uint32_t sub = 0x80310000;
constexpr std::uint32_t hit = 0x80311000;
constexpr std::uint32_t part = 0x80312000;
constexpr std::uint32_t source = 0x80320000;
// Address of a global float that actor_d_step rewrites; set to 2.0, it ends at 1.0.
constexpr std::uint32_t factor = 0x80104E78;

class TypeDActor : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::obj_start_entry_by_id,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("start " + arg(c, 2)); });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, rand_value); });
        fake(game::draw3d_light_start, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8016A7A0u);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x0044C4E0u);
            // Health is read at the moment of the call, which shows whether the hurt script runs
            // before or after the hit lowers it.
            log.push_back("hurt script at health " + std::to_string(vexo::load_s32(r, actor + 4)));
        });
        fake(game::snd_req_server_a_alt, [this](std::uint8_t* r, MipsContext* c) {
            // The first two stack arguments and the second register argument are fixed; the pitch
            // arrives as float bits in the third stack argument.
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0u);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 1), 0xFFFFFFFFu);
            EXPECT_EQ(vexo::arg_u32(c, 1), std::bit_cast<std::uint32_t>(1.0f));
            log.push_back("sound " + arg(c, 0) + " pitch " +
                          std::to_string(std::bit_cast<float>(vexo::stack_arg_u32(r, c, 2))));
        });
        fake(game::obj_release_slot_10c, [this](std::uint8_t*, MipsContext*) { log.push_back("release"); });
        fake(game::obj_falloff_max, [this](std::uint8_t*, MipsContext* c) { log.push_back("alert " + arg(c, 2)); });
        fake(game::actor_shared_a, [this](std::uint8_t* r, MipsContext*) {
            // Logs the position and flags as they are during the call, which can differ from what
            // the step leaves afterwards.
            log.push_back("look from " + std::to_string(vexo::load_f32(r, obj + 8)) + " flags " +
                          std::to_string(vexo::load_u32(r, actor + 0x3C)));
        });
        put_u32(obj + 0x18, sub);
        put_f32(obj + 8, 1.0f);
        // Floats 1, 2 and 3: the three pitches that the hurt-sound cases expect.
        put_f32(0x800FC314, 1.0f);
        put_f32(0x800FC31C, 2.0f);
        put_f32(0x800FC320, 3.0f);
    }
    // Decimal text of an unsigned register argument, so a negative id shows as its 32-bit unsigned
    // value (-3 becomes 4294967293).
    static std::string arg(MipsContext* c, unsigned n) { return std::to_string(vexo::arg_u32(c, n)); }
    void put_hit(std::uint32_t from, std::int32_t amount, std::uint32_t cls, std::uint32_t detail) {
        put_u32(hit, from);
        put_u32(hit + 4, static_cast<std::uint32_t>(amount));
        put_u32(hit + 0xC, cls);
        put_u32(hit + 0x10, detail);
    }
    void take() { call(game::actor_d_event, {obj, actor, hit}); }
    std::vector<std::string> log;
    std::int32_t rand_value = 0;
};

TEST_F(TypeDActor, SetUpFillsPoolsHandlersAndMeter) {
    std::vector<std::uint32_t> calls;
    // Every fake appends to the same list, so the expected list also checks the call order.
    fake(game::ptr_or_default, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back(vexo::arg_u32(c, 0));
        vexo::return_s32(c, 0x1234);
    });
    fake(game::actor_init_params, [&](std::uint8_t*, MipsContext* c) {
        calls.insert(calls.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
    });
    fake(game::draw3d_light_init, [&](std::uint8_t*, MipsContext* c) {
        calls.insert(calls.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
    });
    put_f32(0x800FC35C, 0.25f);
    put_f32(0x800FC360, 0.125f);
    put_f32(0x800FC364, 0.5f);
    put_u32(actor + 0x08, 400);
    put_u32(actor + 0x04, 300);
    put_u8(actor + 0x187, 2);
    // Set-up clears bit 0x8000 here and adds 0x200000.
    put_u32(sub + 0x18, 0x8001);
    rand_value = 17;  // 17 mod 7 = 3
    call(game::actor_type_init_d, {obj, actor});
    // The variant index is reset to 0.
    EXPECT_EQ(u8_at(actor + 0x187), 0u);
    // Both pools start full at 100.
    EXPECT_EQ(f32_at(0x8016A760), 100.0f);
    EXPECT_EQ(f32_at(0x8016A770), 100.0f);
    EXPECT_EQ(f32_at(0x8016A790), 0.125f);
    EXPECT_EQ(f32_at(0x8016A780), 1.5f);
    EXPECT_EQ(f32_at(0x8016A810), 500.0f);
    EXPECT_EQ(f32_at(0x8016A820), 500.0f);
    EXPECT_EQ(u32_at(actor + 0x140), 0x002A5190u);
    EXPECT_EQ(u32_at(actor + 0x144), 0x002A633Cu);
    EXPECT_EQ(u32_at(actor + 0x148), 0x002A53B4u);
    EXPECT_EQ(u32_at(sub + 0x18), 0x200001u);
    // ptr_or_default is asked for 0x800F3DD4, and its result 0x1234 becomes the third argument of
    // actor_init_params; the light is then set up on 0x8016A7A0 for obj.
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{0x800F3DD4, 0x8015B0A0, obj, 0x1234, 0, 0x8016A7A0, obj}));
}

TEST_F(TypeDActor, StepPinsTheObjectAndLooksFromTheVariantsPosition) {
    put_u32(0x80108A58, 111);
    put_u32(0x80108A5C, 222);
    put_f32(0x80104E7C, 0.5f);
    put_f32(0x800FC310, 0.75f);
    put_f32(actor + 0xA0, 5.0f);
    put_f32(actor + 0xA4, 6.0f);
    put_f32(actor + 0xA8, 7.0f);
    put_f32(actor + 0x1AC, 50.0f);

    // Inactive: only the flags change.
    put_u32(obj + 0x114, 0x10100);
    put_u8(actor + 0xCF, 4);
    call(game::actor_d_step, {obj, actor});
    // In the inactive case bit 0x100 of obj+0x114 is cleared, the counter at 0xCF is untouched and
    // nothing is logged.
    EXPECT_EQ(u32_at(obj + 0x114), 0x10000u);
    EXPECT_EQ(u8_at(actor + 0xCF), 4u);
    EXPECT_TRUE(log.empty());

    // These flags take the active path, which is repeated for each variant index.
    put_u32(obj + 0x114, 0x2100);
    for (std::int8_t index : {0, 1, 2}) {
        SCOPED_TRACE(int(index));
        log.clear();
        put_u8(actor + 0x187, static_cast<std::uint8_t>(index));
        put_u8(actor + 0xCF, 100);
        put_f32(factor, 2.0f);
        put_f32(obj + 0x1C, 3.0f);
        put_f32(obj + 8, 1.0f);
        put_f32(actor + 0x28, 0.9f);
        put_u16(actor + 0x11A, 0x3);
        put_u32(actor + 0x3C, 0x10);
        put_u8(actor + 0x34, 18);
        put_f32(actor + 0x174, 4.0f);
        call(game::actor_d_step, {obj, actor});
        EXPECT_EQ(u8_at(actor + 0xCF), 100u);
        EXPECT_EQ(f32_at(factor), 1.0f);
        EXPECT_EQ(f32_at(actor + 0x174), 4.0f);  // state 18 holds the reaction timer
        // Index 0 takes the word at 0x80108A58; indices 1 and 2 take the one at 0x80108A5C.
        EXPECT_EQ(u32_at(actor + 0x2C), index == 0 ? 111u : 222u);
        EXPECT_EQ(f32_at(obj + 0x1C), 0.0f);
        // The object is pinned to the variant's position: x and z from 0xA0 and 0xA8 are copied
        // into obj and into actor+0x54 and +0x5C, and obj+0x1C is zeroed.
        EXPECT_EQ(f32_at(obj + 8), 5.0f);
        EXPECT_EQ(f32_at(obj + 0x10), 7.0f);
        EXPECT_EQ(f32_at(actor + 0x54), 5.0f);
        EXPECT_EQ(f32_at(actor + 0x5C), 7.0f);
        // Bit 0x100 is added to the mask.
        EXPECT_EQ(u16_at(actor + 0x11A), 0x103u);
        EXPECT_EQ(u32_at(actor + 0x3C), 0x10u);
        // Index 1 looks from its own point at 0x1AC, with bit 0x2 added to the flags for the call
        // only; 0x3C is back to 0x10 afterwards.
        EXPECT_EQ(
            log, std::vector<std::string>{index == 1 ? "look from 50.000000 flags 18" : "look from 5.000000 flags 16"});
        // Index 1 keeps its value at 0x28; the other indices take 0.75 from 0x800FC310.
        EXPECT_EQ(f32_at(actor + 0x28), index == 1 ? 0.9f : 0.75f);
    }
    put_u8(actor + 0x34, 17);
    put_f32(actor + 0x174, 0.5f);
    call(game::actor_d_step, {obj, actor});
    // State 17 does not hold the timer: 0.5 ends at 0.
    EXPECT_EQ(f32_at(actor + 0x174), 0.0f);
}

TEST_F(TypeDActor, HitsLowerHealthAndThePoolOfTheirPart) {
    put_f32(0x800FC318, 0.5f);
    struct Case {
        const char* name;
        std::uint8_t detail;  // hit detail byte +0x65; 0xFF: no detail record
        std::int32_t amount;
        float pool_a, pool_b;  // before
        std::uint16_t bits;    // +0x11A before
        std::int32_t health;   // after
        float pool_a_after, pool_b_after;
        std::uint16_t bits_after;
        bool ends_early;  // the pool started its state: no sound, no class
    };
    const Case cases[] = {
        {"no detail record", 0xFF, 30, 50, 50, 0, 100, 50, 50, 0, false},
        {"part class 1: health only", 0x01, 30, 50, 50, 0, 70, 50, 50, 0, false},
        {"pool A lasts", 0x02, 30, 50, 50, 0, 70, 20, 50, 0xC, false},
        {"pool B lasts", 0x06, 30, 50, 50, 0, 70, 50, 20, 0x3, false},
        {"pool A empties with its marker", 0x02, 60, 50, 50, 0x8 | 0x3, 40, 0, 50, 0x3, true},
        {"pool B empties with its marker", 0x06, 50, 50, 50, 0xF, 50, 50, 0, 0xC, true},
        {"pool A empties without its marker", 0x02, 60, 50, 50, 0x4, 40, 0, 50, 0x4, false},
        {"health never negative", 0x01, 500, 50, 50, 0, 0, 50, 50, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        put_u32(actor + 4, 100);
        put_f32(0x8016A760, k.pool_a);
        put_f32(0x8016A770, k.pool_b);
        put_u16(actor + 0x11A, k.bits);
        put_u8(part + 0x65, k.detail);
        // The hit comes from no source (0) in class 0x80; the detail pointer is 0 for the case
        // without a record.
        put_hit(0, k.amount, 0x80, k.detail == 0xFF ? 0 : part);
        put_u16(sub + 0x48, 9);
        put_u8(actor + 0xCF, 50);
        put_u32(actor, 0);
        rand_value = 13;  // 13 mod 8 = 5
        put_f32(0x8016A780, -1.0f);
        take();
        // Health drops by the amount, stopping at 0, and only when a detail record exists; a pool
        // drops only for its own part and also stops at 0.
        EXPECT_EQ(vexo::load_s32(rdram, actor + 4), k.health);
        EXPECT_EQ(f32_at(0x8016A760), k.pool_a_after);
        EXPECT_EQ(f32_at(0x8016A770), k.pool_b_after);
        EXPECT_EQ(u16_at(actor + 0x11A), k.bits_after);
        EXPECT_EQ(f32_at(0x8016A780), k.detail == 0xFF ? -1.0f : 2.5f);
        std::vector<std::string> expected{"alert " + std::to_string(0x80105940)};
        if (k.detail != 0xFF)
            expected.push_back("hurt script at health " + std::to_string((k.detail & 3) == 2 ? 100 : k.health));
        if (k.ends_early) {
            // Bit 4 of the detail selects pool B, whose state is 64; pool A's state is 63.
            expected.push_back(std::string("start ") + ((k.detail & 4) != 0 ? "64" : "63"));
        } else {
            expected.push_back("sound 9 pitch 1.000000");
            // Reaching 0 health releases the slot and then starts entry 53, both after the sound.
            if (k.health == 0) expected.insert(expected.end(), {"release", "start 53"});
        }
        EXPECT_EQ(log, expected);
        // The hit class 0x80 lands in the actor flags unless the pool ended the event first.
        EXPECT_EQ(u32_at(actor), k.ends_early ? 0u : 0x80u);
    }
}

TEST_F(TypeDActor, PoolStartsItsStateOnce) {
    put_u32(actor + 4, 1000);
    put_f32(0x8016A760, 20.0f);
    put_u16(actor + 0x11A, 0xC);
    put_u8(part + 0x65, 0x02);
    put_hit(0, 30, 0x80, part);
    // The first hit empties pool A with marker 0x8 set, which starts 63 and clears both bits; the
    // second hit finds no marker and starts nothing.
    take();
    take();
    std::vector<std::string> starts;
    for (const std::string& s : log)
        if (s.rfind("start", 0) == 0) starts.push_back(s);
    EXPECT_EQ(starts, std::vector<std::string>{"start 63"});
    EXPECT_EQ(u16_at(actor + 0x11A), 0u);
}

TEST_F(TypeDActor, HurtSoundPlaysAtMostOncePerElevenSteps) {
    put_hit(0, 0, 0x80, 0);
    put_u16(sub + 0x48, 9);
    put_u32(actor + 4, 5);
    put_u8(actor + 0xCF, 11);
    take();
    // A counter of 11 lets the sound play and resets the counter to 0; at 10 nothing plays and the
    // counter is left as it is.
    EXPECT_EQ(u8_at(actor + 0xCF), 0u);
    put_u8(actor + 0xCF, 10);
    take();
    EXPECT_EQ(u8_at(actor + 0xCF), 10u);
    int sounds = 0;
    for (const std::string& s : log) sounds += s.rfind("sound", 0) == 0;
    EXPECT_EQ(sounds, 1);

    // The pitch follows the game flags; no sound without an id, and none for a dead object
    // in state 62 or with a finished cycle.
    struct Case {
        std::uint32_t flags;
        std::int16_t id;
        std::int32_t health;
        std::int8_t state;
        std::uint8_t cycles;
        const char* sound;  // nullptr: none
    };
    const Case cases[] = {{0x140, 9, 5, 0, 0, "sound 9 pitch 2.000000"},
                          {0x40, 9, 5, 0, 0, "sound 9 pitch 3.000000"},
                          {0, -3, 5, 0, 0, "sound 4294967293 pitch 1.000000"},
                          {0, 0, 5, 0, 0, nullptr},
                          {0, 9, 0, 0, 0, "sound 9 pitch 1.000000"},
                          {0, 9, 0, 62, 0, nullptr},
                          {0, 9, 0, 0, 1, nullptr},
                          {0, 9, 5, 62, 1, "sound 9 pitch 1.000000"}};
    for (const Case& k : cases) {
        log.clear();
        put_u32(0x801659C8, k.flags);
        put_u16(sub + 0x48, static_cast<std::uint16_t>(k.id));
        put_u32(actor + 4, static_cast<std::uint32_t>(k.health));
        put_u8(actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u8(actor + 0xCB, k.cycles);
        // A counter of 20 is past the threshold, so only the case fields decide whether a sound
        // plays.
        put_u8(actor + 0xCF, 20);
        take();
        std::vector<std::string> sounds_now;
        for (const std::string& s : log)
            if (s.rfind("sound", 0) == 0) sounds_now.push_back(s);
        // The dead-object rules apply only at health 0: an actor that is alive still plays the
        // sound in state 62 with a finished cycle.
        EXPECT_EQ(sounds_now, k.sound ? std::vector<std::string>{k.sound} : std::vector<std::string>{})
            << k.flags << " " << k.id << " " << k.health << " " << int(k.state);
    }
}

TEST_F(TypeDActor, BlendFactorAndHitClass) {
    struct Case {
        std::uint8_t blend;
        std::int32_t amount;
        std::uint8_t blend_after;
    };
    const Case blends[] = {{0, 10, 255},   {250, 10, 4},    {244, 10, 255},
                           {245, 10, 255}, {10, 0x100, 10}, {200, -300, 255}};
    for (const Case& k : blends) {
        put_u8(actor + 0xCC, k.blend);
        put_hit(0, k.amount, 0x80, 0);
        take();
        EXPECT_EQ(u8_at(actor + 0xCC), k.blend_after) << int(k.blend) << " + " << k.amount;
    }

    struct ClassCase {
        std::uint32_t cls;
        std::int32_t rand;
        std::uint8_t allowed;
        std::uint32_t after;
    };
    const ClassCase classes[] = {{0x200, 499, 1, 0x400}, {0x200, 1500, 1, 0x200}, {0x200, 1499, 1, 0x400},
                                 {0x200, 499, 0, 0x200}, {0x400, 0, 0, 0x200},    {0x100, 0, 0, 0x80},
                                 {0x100, 0, 1, 0x100},   {0x480, 0, 0, 0x480}};
    for (const ClassCase& k : classes) {
        rand_value = k.rand;
        put_u8(0x801659B9, k.allowed);
        put_hit(0, 1, k.cls, 0);
        // The 0x7F80 bits start clear; after the event they must hold exactly the resulting class.
        put_u32(actor, 0xFFFF0001);
        take();
        // With 0x801659B9 set, class 0x200 becomes 0x400 for rand 499 and 1499 but not for 1500.
        // With it clear, 0x400 falls to 0x200 and 0x100 falls to 0x80, while 0x480 stays as it is.
        EXPECT_EQ(u32_at(hit + 0xC), k.after) << std::hex << k.cls << " " << k.rand;
        EXPECT_EQ(u32_at(actor), (0xFFFF0001u & ~0x7F80u) | k.after) << std::hex << k.cls << " " << k.rand;
    }
}

TEST_F(TypeDActor, AlertsFollowTheSourceAndDeathComesOnce) {
    struct Case {
        std::uint8_t kind;
        std::uint32_t owner;
        std::vector<std::string> alert;
    };
    const Case cases[] = {
        {1, 0, {"alert " + std::to_string(source + 8)}}, {2, 0, {}}, {2, 7, {"alert " + std::to_string(source + 8)}}};
    for (const Case& k : cases) {
        log.clear();
        // Kind 1 sources always alert from source+8; kind 2 sources alert only when the owner at
        // +0x134 is nonzero.
        put_u8(source, k.kind);
        put_u32(source + 0x134, k.owner);
        put_hit(source, 0, 0x80, 0);
        put_u32(actor + 4, 5);
        take();
        std::vector<std::string> alerts;
        for (const std::string& s : log)
            if (s.rfind("alert", 0) == 0) alerts.push_back(s);
        EXPECT_EQ(alerts, k.alert) << int(k.kind);
    }

    // The hit that takes the health to 0 starts state 53; later hits only release the slot.
    put_u8(part + 0x65, 1);
    put_u32(actor + 4, 5);
    // Death adds bit 0x8 here.
    put_u32(obj + 0x360, 0x1);
    put_hit(0, 10, 0x80, part);
    // A sound id of 0 keeps the sound out of the log.
    put_u16(sub + 0x48, 0);
    log.clear();
    take();
    take();
    // The second hit repeats the alert, hurt script and release, but starts no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"alert " + std::to_string(0x80105940), "hurt script at health 0",
                                             "release", "start 53", "alert " + std::to_string(0x80105940),
                                             "hurt script at health 0", "release"}));
    EXPECT_EQ(u32_at(obj + 0x360), 0x9u);
}

}  // namespace
}  // namespace actor_type_d_test
