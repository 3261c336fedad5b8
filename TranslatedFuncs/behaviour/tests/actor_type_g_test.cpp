// Type G: set-up, step, the meter it takes back in its draw handler, its event hook with the
// damage by state, the single refill and the end, and its small counter routines.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace actor_type_g_test {
namespace {

// Checks Type G's set-up, per-step work, draw handler, event hook and counter routines through
// their game function entries, using an object whose actor record sits 0x180 past it. Fakes log
// state starts, sounds, alerts, the hurt light script, slot releases, meter removal and two
// routines called by address as strings, so each test compares the exact order of side effects.
// Tests also read back shared globals: the phase byte at 0x8016AA50, the spent and flagged counts
// at 0x8016AA60 and 0x8016AA70, the kept health at 0x8016AB10, and the point index and value at
// 0x8016AAF0 and 0x8016AB00.
constexpr std::uint32_t obj = 0x80300000;
constexpr std::uint32_t actor = obj + 0x180;
constexpr std::uint32_t sub = 0x80310000;
constexpr std::uint32_t hit = 0x80311000;
constexpr std::uint32_t part = 0x80312000;
constexpr std::uint32_t draw_context = 0x80313000;
// Frame factor that the step routine scales.
constexpr std::uint32_t factor = 0x80104E78;

class TypeGActor : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::obj_start_entry_by_id,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("start " + arg(c, 2)); });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, rand_value); });
        fake(game::draw3d_light_start, [this](std::uint8_t*, MipsContext* c) {
            // The hurt script must start on the light block at 0x8016AA80, the same block that
            // set-up initialises with the object.
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8016AA80u);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x0044C570u);
            log.push_back("hurt script");
        });
        fake(game::snd_req_server_a_alt,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("sound " + arg(c, 0)); });
        fake(game::obj_release_slot_10c, [this](std::uint8_t*, MipsContext*) { log.push_back("release"); });
        fake(game::obj_falloff_max, [this](std::uint8_t*, MipsContext*) { log.push_back("alert"); });
        fake(game::actor_clear_word40,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("meter off " + arg(c, 0)); });
        fake_at(0x0029AB64, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            log.push_back("link and sound");
        });
        fake_at(0x0040E8D8, [this](std::uint8_t*, MipsContext*) { log.push_back("progress"); });
        // The object's record pointer at 0x18 leads to sub, whose half-word at 0x48 is the 9
        // carried by every sound entry in the logs.
        put_u32(obj + 0x18, sub);
        put_u16(sub + 0x48, 9);
        put_u8(actor + 0xCF, 50);
        // Maximum health 200: the single refill restores half of it, 100.
        put_u32(actor + 0x08, 200);
        put_f32(0x800FC55C, 0.5f);
    }
    static std::string arg(MipsContext* c, unsigned n) { return std::to_string(vexo::arg_u32(c, n)); }
    // Prepares one hit (state, health, an amount at hit+4, 0x80 at hit+0xC and a part record whose
    // word at 0x64 decides whether this state takes damage) and then runs the event hook.
    void hit_in_state(char state, std::int32_t health, std::int32_t amount, std::uint32_t part_word) {
        put_u8(actor + 0x34, static_cast<std::uint8_t>(state));
        put_u32(actor + 4, static_cast<std::uint32_t>(health));
        put_u32(hit, 0);
        put_u32(hit + 4, static_cast<std::uint32_t>(amount));
        put_u32(hit + 0xC, 0x80);
        put_u32(hit + 0x10, part);
        put_u32(part + 0x64, part_word);
        put_u8(actor + 0xCF, 50);
        call(game::actor_g_event, {obj, actor, hit});
    }
    std::vector<std::string> log;
    std::int32_t rand_value = 0;
};

TEST_F(TypeGActor, SetUpClearsItsGlobalsAndStartsState76) {
    std::vector<std::uint32_t> inits;
    fake(game::draw3d_light_init, [&](std::uint8_t*, MipsContext* c) {
        inits.insert(inits.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
    });
    // Every global is filled with 0x11 so the check shows set-up zeroing each one; 0x8016AB10
    // instead takes the actor's health, 321.
    for (std::uint32_t g : {0x8016AB00u, 0x8016AB04u, 0x8016AB08u, 0x8016AAF0u}) put_u32(g, 0x11);
    for (std::uint32_t g : {0x8016AA50u, 0x8016AA60u, 0x8016AA70u, 0x8016AB20u}) put_u8(g, 0x11);
    put_u32(actor + 4, 321);
    call(game::actor_type_init_g, {obj, actor});
    for (std::uint32_t g : {0x8016AB00u, 0x8016AB04u, 0x8016AB08u, 0x8016AAF0u}) EXPECT_EQ(u32_at(g), 0u);
    for (std::uint32_t g : {0x8016AA50u, 0x8016AA60u, 0x8016AA70u, 0x8016AB20u}) EXPECT_EQ(u8_at(g), 0u);
    EXPECT_EQ(u32_at(0x8016AB10), 321u);
    // The handler words at 0x140, 0x144 and 0x148 receive fixed routine addresses.
    EXPECT_EQ(u32_at(actor + 0x140), 0x002AB760u);
    EXPECT_EQ(u32_at(actor + 0x144), 0x002AB5B8u);
    EXPECT_EQ(u32_at(actor + 0x148), 0x002AA6B0u);
    EXPECT_EQ(inits, (std::vector<std::uint32_t>{0x8016AA80, obj}));
    EXPECT_EQ(log, std::vector<std::string>{"start 76"});
}

TEST_F(TypeGActor, StepScalesTheFrameOnEveryStepAndHoldsTheTimerInItsStates) {
    int shared = 0;
    fake(game::actor_shared_a, [&](std::uint8_t*, MipsContext*) { ++shared; });
    put_u32(0x80109098, 0x4444);
    put_f32(0x80104E7C, 0.5f);
    put_f32(factor, 4.0f);
    put_u32(obj + 0x114, 0x2000);
    // Two steps compound the scale.
    call(game::actor_g_step, {obj, actor});
    call(game::actor_g_step, {obj, actor});
    // 4.0 scaled by 0.5 on each of the two steps gives 1.0.
    EXPECT_EQ(f32_at(factor), 1.0f);
    EXPECT_EQ(u32_at(actor + 0x2C), 0x4444u);
    EXPECT_EQ(shared, 2);
    for (char state : {'A', 'B', 'C', 'E', 'F', 'I'}) {
        put_u8(actor + 0x34, static_cast<std::uint8_t>(state));
        put_f32(actor + 0x174, 5.0f);
        put_f32(factor, 2.0f);
        call(game::actor_g_step, {obj, actor});
        const bool held = state == 'A' || state == 'B' || state == 'E' || state == 'F';
        EXPECT_EQ(f32_at(actor + 0x174), held ? 5.0f : 4.0f) << state;
    }
    // With 0x10100 in the flag word, the step clears 0x100 and leaves the factor at 2.0.
    put_u32(obj + 0x114, 0x10100);
    put_f32(factor, 2.0f);
    call(game::actor_g_step, {obj, actor});
    EXPECT_EQ(u32_at(obj + 0x114), 0x10000u);
    EXPECT_EQ(f32_at(factor), 2.0f);
}

TEST_F(TypeGActor, DrawTakesTheMeterBackWithAChannelPerUncountedObject) {
    std::vector<std::string> draw_log;
    fake(game::ptr_or_default, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x777); });
    fake(game::actor_init_params, [&](std::uint8_t*, MipsContext* c) {
        draw_log.push_back("meter " + arg(c, 1) + " " + arg(c, 2) + " " + arg(c, 3));
    });
    fake(game::gfx2d_set_subvalue,
         [&](std::uint8_t*, MipsContext* c) { draw_log.push_back("channel " + arg(c, 1) + " " + arg(c, 2)); });
    fake(game::s0_1330, [&](std::uint8_t*, MipsContext*) { draw_log.push_back("shadow"); });
    fake(game::s0_1311, [&](std::uint8_t*, MipsContext*) { draw_log.push_back("model"); });
    fake(game::draw3d_light_apply, [](std::uint8_t*, MipsContext*) {});
    fake(game::draw3d_light_env_update, [](std::uint8_t*, MipsContext*) {});
    fake(game::obj_spawn_model_fx, [](std::uint8_t*, MipsContext*) {});
    // Three listed objects, the middle one without 0x100, so two count as flagged.
    const std::uint32_t listed[] = {0x80320000, 0x80321000, 0x80322000};
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_u32(0x8015ADB8 + 4 * i, listed[i]);
        put_u32(listed[i] + 0x114, i == 1 ? 0 : 0x100);
    }
    put_u32(0x8015ADC8, 3);
    put_u32(actor + 0x1A0, 1);
    put_u32(draw_context, 1);
    put_u32(draw_context + 4, 1);
    // Spent at 1 leaves one of the two flagged objects uncounted, giving one channel: index 0 at
    // 100.
    put_u8(0x8016AA60, 1);
    call(game::actor_g_draw, {obj, actor, draw_context});
    EXPECT_EQ(u8_at(0x8016AA70), 2u);
    EXPECT_EQ(draw_log, (std::vector<std::string>{"meter " + std::to_string(obj) + " 1911 2", "channel 0 100", "shadow",
                                                  "model"}));

    // The count is taken once; an owned meter or a negative health is left alone.
    draw_log.clear();
    put_u32(listed[1] + 0x114, 0x100);
    // All three are flagged now, yet the flagged byte stays 2 because it is counted only once;
    // with spent at 0, two channels are written.
    put_u8(0x8016AA60, 0);
    call(game::actor_g_draw, {obj, actor, draw_context});
    EXPECT_EQ(u8_at(0x8016AA70), 2u);
    EXPECT_EQ(draw_log, (std::vector<std::string>{"meter " + std::to_string(obj) + " 1911 2", "channel 0 100",
                                                  "channel 1 100", "shadow", "model"}));
    draw_log.clear();
    // When 0x8015B0E0 names this object, the meter and channels are skipped.
    put_u32(0x8015B0E0, obj);
    call(game::actor_g_draw, {obj, actor, draw_context});
    EXPECT_EQ(draw_log, (std::vector<std::string>{"shadow", "model"}));
    draw_log.clear();
    put_u32(0x8015B0E0, 0);
    put_u32(actor + 4, 0xFFFFFFFF);
    call(game::actor_g_draw, {obj, actor, draw_context});
    EXPECT_EQ(draw_log, (std::vector<std::string>{"shadow", "model"}));
    // No count and no draw with draw-enable 0; no walk of a list whose count is not positive.
    draw_log.clear();
    // Draw-enable 0 skips both the count and the drawing.
    put_u32(actor + 0x1A0, 0);
    call(game::actor_g_draw, {obj, actor, draw_context});
    EXPECT_TRUE(draw_log.empty());
    put_u32(actor + 0x1A0, 1);
    put_u32(actor + 4, 1);
    put_u8(0x8016AA70, 0);
    // A count of -1 is not walked, so flagged stays 0.
    put_u32(0x8015ADC8, 0xFFFFFFFF);
    call(game::actor_g_draw, {obj, actor, draw_context});
    EXPECT_EQ(u8_at(0x8016AA70), 0u);
}

TEST_F(TypeGActor, DamageDependsOnTheStateAndThePartClass) {
    struct Case {
        const char* name;
        char state;
        std::uint32_t part_word;
        std::int32_t health_after;
        std::int8_t phase_after;  // from 2
        std::vector<std::string> calls;
        bool kept;  // 0x8016AB10 = the health before the hit
    };
    const Case cases[] = {
        {"A with its class", 'A', 0x60000, 70, 3, {"alert", "hurt script", "start 76", "sound 9"}, true},
        {"A with another class", 'A', 0x20000, 100, 2, {"alert", "sound 9"}, false},
        {"B with its class", 'B', 0x20000, 70, 3, {"alert", "hurt script", "start 76", "sound 9"}, true},
        {"D with its class", 'D', 0x20000, 70, 3, {"alert", "hurt script", "start 76", "sound 9"}, true},
        {"E on a plain part, odd draw", 'E', 0x40000, 70, 2, {"alert", "hurt script", "start 74", "sound 9"}, true},
        {"E on another part", 'E', 0x10000, 100, 2, {"alert", "sound 9"}, false},
        {"I on a plain part", 'I', 0, 70, 0, {"alert", "hurt script", "sound 9"}, true},
        {"C keeps the health only", 'C', 0x60000, 100, 2, {"alert", "sound 9"}, true},
        {"state 3 keeps the health only", 3, 0, 100, 2, {"alert", "sound 9"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        put_u8(0x8016AA50, 2);
        put_u32(0x8016AB10, 555);
        rand_value = 7;
        hit_in_state(k.state, 100, 30, k.part_word);
        EXPECT_EQ(vexo::load_s32(rdram, actor + 4), k.health_after);
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(0x8016AA50)), k.phase_after);
        EXPECT_EQ(u32_at(0x8016AB10), k.kept ? 100u : 555u);
        EXPECT_EQ(log, k.calls);
    }
    log.clear();
    // An even rand sends E to state 75 instead of 74.
    rand_value = 8;
    hit_in_state('E', 100, 30, 0);
    EXPECT_EQ(log[2], "start 75");

    // A hit record without a part record: no damage, 0x8016AB10 kept, sound and class still taken.
    log.clear();
    put_u32(0x8016AB10, 0);
    put_u8(actor + 0x34, 'A');
    put_u32(actor + 4, 100);
    put_u32(hit + 0x10, 0);
    put_u32(hit + 4, 10);
    put_u32(hit + 0xC, 0x100);
    put_u8(0x801659B9, 1);
    put_u8(actor + 0xCC, 0);
    put_u8(actor + 0xCB, 0);
    put_u8(actor + 0xCF, 11);
    call(game::actor_g_event, {obj, actor, hit});
    EXPECT_EQ(u32_at(0x8016AB10), 0u);
    EXPECT_EQ(u32_at(actor + 4), 100u);
    EXPECT_EQ(log, (std::vector<std::string>{"alert", "sound 9"}));
    // Byte 0xCC ends at 255, and the actor's first word takes the hit's 0x100 in bits 0x7F80.
    EXPECT_EQ(u8_at(actor + 0xCC), 255u);
    EXPECT_EQ(u32_at(actor) & 0x7F80u, 0x100u);
}

TEST_F(TypeGActor, HealthNeverGoesNegativeAndRefillsOnce) {
    // The first fall to 0 refills half the maximum and sets the phase to 6.
    hit_in_state('A', 20, 500, 0x60000);
    EXPECT_EQ(u32_at(actor + 4), 100u);
    EXPECT_EQ(u8_at(0x8016AA50), 6u);
    EXPECT_EQ(u32_at(0x8016AB10), 100u);
    EXPECT_EQ(log, (std::vector<std::string>{"alert", "hurt script", "start 76", "sound 9"}));

    // In state 'I' with no uncounted flagged object left there is no refill: the object ends.
    log.clear();
    // Spent equal to flagged leaves no uncounted flagged object.
    put_u8(0x8016AA60, 2);
    put_u8(0x8016AA70, 2);
    hit_in_state('I', 30, 500, 0);
    EXPECT_EQ(u32_at(actor + 4), 0u);
    EXPECT_EQ(log,
              (std::vector<std::string>{"alert", "hurt script", "sound 9", "link and sound",
                                        "meter off " + std::to_string(0x8015B0A0), "release", "start 53", "progress"}));
    // The end also sets bit 8 in the word at obj+0x360.
    EXPECT_EQ(u32_at(obj + 0x360) & 0x8u, 0x8u);

    // While uncounted flagged objects remain, state 'I' refills.
    log.clear();
    put_u8(0x8016AA60, 1);
    hit_in_state('I', 30, 500, 0);
    EXPECT_EQ(u32_at(actor + 4), 100u);

    // A hit in state 'I' on an object already at 0, with nothing kept, only releases its slot.
    log.clear();
    put_u8(0x8016AA60, 2);
    put_u32(0x8016AB10, 0);
    hit_in_state('I', 0, 5, 0x10000);
    EXPECT_EQ(u32_at(actor + 4), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"alert", "sound 9", "release"}));

    // A refill of a maximum that rounds to 0 ends the object at once.
    log.clear();
    // A maximum of 1 halves to 0, so the refill ends the object and keeps nothing.
    put_u32(actor + 8, 1);
    hit_in_state('A', 10, 10, 0x60000);
    EXPECT_EQ(u32_at(actor + 4), 0u);
    EXPECT_EQ(u32_at(0x8016AB10), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"alert", "hurt script", "start 76", "sound 9", "release"}));
}

TEST_F(TypeGActor, CounterRoutinesAndThePointChoice) {
    put_u8(0x8016AA60, 4);
    put_f32(actor + 0x40, 9.0f);
    call(game::actor_g_count_up, {obj, actor});
    EXPECT_EQ(u8_at(0x8016AA60), 5u);
    EXPECT_EQ(f32_at(actor + 0x40), 0.0f);

    call(game::actor_g_fixed_threshold, {obj, actor});
    EXPECT_EQ(u8_at(0x8016AB20), 4u);

    struct Case {
        std::int8_t phase;
        std::int32_t rand;
        std::uint8_t threshold;
    };
    const Case cases[] = {{0, 12345, 1}, {2, 7, 2}, {2, 8, 3}, {6, 13, 7}, {-1, 5, 1}, {-3, 5, 2}};
    // The non-negative phase cases match rand mod (phase + 1) plus one: 7 mod 3 = 1 gives 2, 8 mod
    // 3 = 2 gives 3, and 13 mod 7 = 6 gives 7. Phases -1 and -3 give 1 and 2.
    for (const Case& k : cases) {
        put_u8(0x8016AA50, static_cast<std::uint8_t>(k.phase));
        rand_value = k.rand;
        call(game::actor_g_random_threshold, {});
        EXPECT_EQ(u8_at(0x8016AB20), k.threshold) << int(k.phase) << " " << k.rand;
    }

    // The chosen point is the one flagged 0x100 nearest to the set-up position.
    const std::uint32_t block = 0x80330000;
    // Point block and its count. Points start at block+8 and lie 0x10 apart, with x at 0 and flags
    // at 0xC.
    put_u32(0x8015ABD0, block);
    put_u32(0x8015ABD4, 3);
    put_u32(block, 0x10);
    const float xs[] = {1.0f, 5.0f, 2.0f};
    const std::uint16_t flags[] = {0x100, 0x100, 0x10};
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(block + 8 + 0x10 * i, xs[i]);
        put_u16(block + 8 + 0x10 * i + 0xC, flags[i]);
    }
    // Home x is 4: point 1 at 5 is 1 away and point 0 at 1 is 3 away, while point 2 at 2 lacks
    // 0x100. So index 1 and its x, 5.0, are chosen.
    put_f32(actor + 0xA0, 4.0f);
    call(game::actor_g_choose_point, {obj, actor});
    EXPECT_EQ(u32_at(0x8016AAF0), 1u);
    EXPECT_EQ(f32_at(0x8016AB00), 5.0f);
    // With no points the index becomes -1, and the stored value keeps its last 5.0.
    put_u32(0x8015ABD4, 0);
    call(game::actor_g_choose_point, {obj, actor});
    EXPECT_EQ(u32_at(0x8016AAF0), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(0x8016AB00), 5.0f);

    // Each address must resolve to the same function the tests call by name.
    for (auto [address, function] : {std::pair<std::uint32_t, MipsFunction>{0x002AB8D0, game::actor_g_choose_point},
                                     {0x002AB910, game::actor_g_count_up},
                                     {0x002AB930, game::actor_g_random_threshold},
                                     {0x002AB998, game::actor_g_fixed_threshold}})
        EXPECT_EQ(vexo::lookup_function(address), function) << std::hex << address;
}

}  // namespace
}  // namespace actor_type_g_test
