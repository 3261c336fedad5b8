// The variant actor's event hook: alerts and attackers, damage by variant, the hit sound, the
// blend byte, the hit class and the reaction; the death state and the hit animation choice.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Fixed guest addresses. The actor sits 0x180 bytes into the object, SetUp links the object to
// hits_sub through +0x18, and the byte at hits_detail+0x65 is the zone kind the cases set.
constexpr std::uint32_t hits_object = 0x80300000;
constexpr std::uint32_t hits_actor = hits_object + 0x180;
constexpr std::uint32_t hits_sub = 0x80310000;
constexpr std::uint32_t hits_record = 0x80320000;
constexpr std::uint32_t hits_source = 0x80330000;  // an object or an element
constexpr std::uint32_t hits_owner = 0x80340000;
constexpr std::uint32_t hits_other_sub = 0x80350000;
constexpr std::uint32_t hits_detail = 0x80360000;

// The float whose unsigned value, shifted into a float's upper half, reads back as `code`.
float hits_reaction_code(float code) { return static_cast<float>(std::bit_cast<std::uint32_t>(code) >> 16); }

class VariantHitsTest : public testkit::GameTest {
protected:
    // Defaults: kind 1 in hits_sub, type 40, 1000 hit points at actor+0x04, state 10, cycle count
    // 1 at 0xCB, blend byte 10 at 0xCC, and mode byte 1 at 0x801659B9. The 2.0 and 3.0 come back
    // as sound parameters in the sound test.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(hits_object + 0x18, hits_sub);
        put_u32(hits_sub + 0x00, 1);
        put_u16(hits_object + 0xF8, 40);
        put_u32(hits_actor + 0x04, 1000);
        put_u8(hits_actor + 0x34, 10);
        put_u8(hits_actor + 0xCB, 1);
        put_u8(hits_actor + 0xCC, 10);
        put_f32(0x800FB9F8, 2147483648.0f);
        put_f32(0x800FB9F4, 1.0f);
        put_f32(0x800FB9FC, 2.0f);
        put_f32(0x800FBA00, 3.0f);
        put_u8(0x801659B9, 1);

        // Each alert keeps its start point and must use argument 3. The list form must use the
        // list at 0x8013DC70, so both paths can be compared.
        fake(game::obj_falloff_max, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 3), 3u);
            alerts.push_back(vexo::arg_u32(c, 2));
        });
        fake(game::obj_list_falloff_max, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            list_alerts.push_back(vexo::arg_u32(c, 2));
        });
        // A state start is recorded and also written into the actor's state byte at 0x34, so later
        // code in the same hook sees the new state.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            vexo::store_u8(r, hits_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
        });
        fake(game::obj_release_slot_10c, [this](std::uint8_t*, MipsContext*) { ++releases; });
        // The pick records the id it was asked for and answers 3 or -1 depending on anim_found.
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            anim_asked.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, anim_found ? 3 : -1);
        });
        // Draws are counted, and each returns the test's random value.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            vexo::return_s32(c, random);
        });
        fake(game::snd_req_stop_owner, [](std::uint8_t*, MipsContext* c) { EXPECT_EQ(vexo::arg_u32(c, 1), 51u); });
        // The sound id comes from argument 0, and the parameter comes from the third stack
        // argument, reinterpreted as a float.
        fake(game::snd_req_server_a_alt, [this](std::uint8_t* r, MipsContext* c) {
            sounds.push_back(vexo::arg_u32(c, 0));
            sound_params.push_back(std::bit_cast<float>(vexo::stack_arg_u32(r, c, 2)));
        });
        fake(game::snd_req_stream_user_value, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // Each clear must target 0x8015B0A0, and the test counts them.
        fake(game::actor_clear_word40, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015B0A0u);
            ++meter_clears;
        });
        fake(game::objlink_spawn, [this](std::uint8_t*, MipsContext*) { ++link_spawns; });
        // Scanned list addresses are recorded, and every scan returns 900, which is why the
        // list-based picks give 900.
        fake(game::obj_scan_masked_list, [this](std::uint8_t*, MipsContext* c) {
            lists.push_back(vexo::arg_u32(c, 2));
            vexo::return_s32(c, 900);
        });
    }

    // The hit record holds source at +0, damage at +4, force at +8, class at +0xC and detail at
    // +0x10. The hook gets the object, the actor and that record.
    void hit(std::uint32_t source, std::int32_t damage, std::uint32_t cls, std::uint32_t detail = 0, float force = 0) {
        put_u32(hits_record + 0x00, source);
        put_u32(hits_record + 0x04, static_cast<std::uint32_t>(damage));
        put_f32(hits_record + 0x08, force);
        put_u32(hits_record + 0x0C, cls);
        put_u32(hits_record + 0x10, detail);
        call(game::actor_a_event_hook, {hits_object, hits_actor, hits_record});
    }
    // The variant byte lives at 0x184 plus the index, and the index byte at 0x187 selects it.
    void set_variant(std::int8_t byte, std::int8_t index = 0) {
        put_u8(hits_actor + 0x184 + static_cast<std::uint32_t>(index), static_cast<std::uint8_t>(byte));
        put_u8(hits_actor + 0x187, static_cast<std::uint8_t>(index));
    }
    // Hit points are read as signed.
    std::int32_t hp() const { return static_cast<std::int32_t>(u32_at(hits_actor + 0x04)); }

    std::vector<std::uint32_t> alerts, list_alerts, started, anim_asked, sounds, lists;
    std::vector<float> sound_params;
    int releases = 0, draws = 0, meter_clears = 0, link_spawns = 0;
    bool anim_found = true;
    std::int32_t random = 999;
};

TEST_F(VariantHitsTest, DamageFollowsTheVariantAndStartsTheDeathStateOnlyOnAKill) {
    struct Case {
        const char* what;
        std::int8_t variant, index, state;
        std::int32_t hp, damage;
        float code;
        std::int32_t hp_after;
        std::vector<std::uint32_t> started;
        int meter_clears;
    };
    // Hit points stop at 0, so 100 - 150 ends at 0. Kind 13 with code 7 skips a hit that would
    // kill but takes 150 from 200. Codes 5 and 55 let it fall and clear the meter once. Kind 10 at
    // index 1 stops at 1000 where 1500 - 1000 would give 500. Kind 12 ignores the hit in state 26,
    // and elsewhere falls to 0 without a death state.
    const Case cases[] = {
        {"plain hit", 0, 0, 10, 500, 100, 0, 400, {}, 0},
        {"plain kill", 0, 0, 10, 100, 150, 0, 0, {53}, 0},
        {"already dead: no death state", 0, 0, 10, 0, 5, 0, 0, {}, 0},
        {"kind 13 with another code stays", 13, 0, 10, 100, 150, hits_reaction_code(7.0f), 100, {}, 0},
        {"kind 13 with another code takes what leaves it alive",
         13,
         0,
         10,
         200,
         150,
         hits_reaction_code(7.0f),
         50,
         {},
         0},
        {"kind 13 with code 5 falls", 13, 0, 10, 100, 150, hits_reaction_code(5.0f), 0, {53}, 1},
        {"kind 13 with code 55 falls", 13, 0, 10, 100, 150, hits_reaction_code(55.0f), 0, {53}, 1},
        {"kind 10 in index 1 keeps 1000", 10, 1, 10, 1500, 1000, 0, 1000, {}, 0},
        {"kind 10 in index 0 dies", 10, 0, 10, 1500, 2000, 0, 0, {53}, 0},
        {"kind 12 in state 26 ignores the hit", 12, 0, 26, 500, 100, 0, 500, {}, 0},
        {"kind 12 elsewhere takes it but never dies", 12, 0, 10, 100, 150, 0, 0, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        meter_clears = 0;
        // Clearing all four bytes at 0x184 to 0x187 keeps one case's variant from reaching the
        // next.
        put_u32(hits_actor + 0x184, 0);
        set_variant(k.variant, k.index);
        put_u8(hits_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(hits_actor + 0x04, static_cast<std::uint32_t>(k.hp));
        put_f32(hits_actor + 0x1BC, k.code);
        // Zeroing 0x360 means its bit 0x8 reflects only this hit, and that bit is set exactly when
        // the death state starts.
        put_u32(hits_object + 0x360, 0);
        hit(0, k.damage, 0x80);
        EXPECT_EQ(hp(), k.hp_after);
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(meter_clears, k.meter_clears);
        EXPECT_EQ(u32_at(hits_object + 0x360) & 0x8u, k.started.empty() ? 0u : 0x8u);
    }
}

TEST_F(VariantHitsTest, KindElevenArmsItsCodeWhileHighAndSpendsItLow) {
    set_variant(11);
    put_u32(hits_actor + 0x04, 150000);
    // 150000 - 60000 = 90000, and this hit stores 99 at 0x1BC as a whole number.
    hit(0, 60000, 0x80);
    EXPECT_EQ(hp(), 90000);
    EXPECT_EQ(u32_at(hits_actor + 0x1BC), 99u);
    // In the middle band only a zone hit of class 1 takes hit points.
    put_u8(hits_detail + 0x65, 2);
    hit(0, 50000, 0x80, hits_detail);
    EXPECT_EQ(hp(), 90000);
    put_u8(hits_detail + 0x65, 1);
    hit(0, 50000, 0x80, hits_detail);
    EXPECT_EQ(hp(), 40000);
    EXPECT_TRUE(started.empty());
    // At 40000, with 0x0101 at 0x11A, a hit of 10 takes nothing. It starts state 26, zeroes 0x1BC,
    // clears 0x0100 of 0x11A and spawns one link.
    put_u16(hits_actor + 0x11A, 0x0101);
    hit(0, 10, 0x80);
    EXPECT_EQ(hp(), 40000);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{26}));
    EXPECT_EQ(f32_at(hits_actor + 0x1BC), 0.0f);
    EXPECT_EQ(u16_at(hits_actor + 0x11A), 0x0001);
    EXPECT_EQ(link_spawns, 1);
}

TEST_F(VariantHitsTest, BlendByteAndHitClass) {
    struct Case {
        const char* what;
        std::uint8_t blend;
        std::int32_t damage;
        std::uint32_t cls;
        std::uint8_t mode;
        std::int32_t random;
        std::uint8_t blend_after;
        std::uint32_t class_after;
    };
    // With the mode byte clear, 1024 and 256 are halved once. In these cases a draw of 1499 or 499
    // turns 512 into 1024 and 1500 does not. With the mode byte clear, that 1024 is halved back to
    // 512.
    const Case cases[] = {
        {"damage 0x100 keeps the blend byte", 10, 0x100, 0x80, 1, 999, 10, 0x80},
        {"small damage raises it to 255", 10, 5, 0x80, 1, 999, 255, 0x80},
        {"a sum past 255 keeps its low byte", 250, 10, 0x80, 1, 999, 4, 0x80},
        {"1024 is stored as 512 with the mode byte clear", 10, 5, 0x400, 0, 999, 255, 0x200},
        {"1024 stays with the mode byte set", 10, 5, 0x400, 1, 999, 255, 0x400},
        {"256 is stored as 128 with the mode byte clear", 10, 5, 0x100, 0, 999, 255, 0x80},
        {"512 may become 1024", 10, 5, 0x200, 1, 1499, 255, 0x400},
        {"512 stays above the draw's half", 10, 5, 0x200, 1, 1500, 255, 0x200},
        {"512 become 1024 becomes 512 again", 10, 5, 0x200, 0, 499, 255, 0x200},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u32(hits_actor + 0x04, 100000);
        put_u8(hits_actor + 0xCC, k.blend);
        put_u8(0x801659B9, k.mode);
        // The other bits of the actor word are seeded so the check can show that only the class
        // field is rewritten.
        put_u32(hits_actor + 0x00, 0x12345678);
        random = k.random;
        hit(0, k.damage, k.cls);
        EXPECT_EQ(u8_at(hits_actor + 0xCC), k.blend_after);
        EXPECT_EQ(u32_at(hits_record + 0x0C), k.class_after);
        // Traced: 0x12345678 with bits 0x7F80 cleared is 0x12340078, and class 0x80 makes it
        // 0x123400F8.
        EXPECT_EQ(u32_at(hits_actor + 0x00), (0x12345678u & ~0x7F80u) | k.class_after);
    }
}

TEST_F(VariantHitsTest, AlertSpreadsFromTheImpactAndTheAttackerBecomesTheTarget) {
    struct Case {
        const char* what;
        std::uint8_t source_class;
        std::uint32_t owner;
        std::uint32_t attacker_kind;
        std::uint16_t attacker_type;
        std::uint32_t sides_rule;
        std::vector<std::uint32_t> alerts;
        std::uint32_t target;
        std::uint32_t flags;
    };
    const std::uint32_t src_point = hits_source + 8;
    // An attacker of kind 1 and type 7, not the actor's own 40, with the rule at 0x8015AAA4 clear,
    // becomes the target and adds 0x80000. An object of another kind also clears 0x40000. An
    // element alerts only when it has an owner at +0x134. Every alert starts at source+8 and goes
    // to both the single and the list spread.
    const Case cases[] = {
        {"an object of kind 1", 1, 0, 1, 7, 0, {src_point}, hits_source, 0xC0000},
        {"an object of another kind", 1, 0, 3, 7, 0, {src_point}, 0, 0},
        {"an object of this type", 1, 0, 1, 40, 0, {src_point}, 0, 0x40000},
        {"with the sides rule set", 1, 0, 1, 7, 1, {src_point}, 0, 0x40000},
        {"an element without owner spreads nothing", 2, 0, 1, 7, 0, {}, 0, 0x40000},
        {"an element's owner attacks", 2, hits_owner, 1, 7, 0, {src_point}, hits_owner, 0xC0000},
        {"a record of another class", 3, 0, 1, 7, 0, {src_point}, 0, 0x40000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        alerts.clear();
        list_alerts.clear();
        put_u32(hits_actor + 0x00, 0x40000);
        put_u32(hits_actor + 0x80, 0);
        put_u32(hits_actor + 0x88, 0);
        put_u32(0x8015AAA4, k.sides_rule);
        put_u32(hits_source + 0x134, k.owner);
        // The attacker is the element's owner when one is set, and the source itself otherwise.
        const std::uint32_t attacker = k.owner != 0 ? k.owner : hits_source;
        put_u8(attacker, 1);
        // The source's class byte is written after the attacker's, so when the attacker is the
        // source, the case's class wins.
        put_u8(hits_source, k.source_class);
        put_u32(attacker + 0x18, hits_other_sub);
        put_u32(hits_other_sub, k.attacker_kind);
        put_u16(attacker + 0xF8, k.attacker_type);
        hit(hits_source, 1, 0x80);
        EXPECT_EQ(alerts, k.alerts);
        EXPECT_EQ(list_alerts, k.alerts);
        EXPECT_EQ(u32_at(hits_actor + 0x80), k.target);
        EXPECT_EQ(u32_at(hits_actor + 0x88), k.target);
        EXPECT_EQ(u32_at(hits_actor + 0x00) & 0xC0000u, k.flags);
    }
    alerts.clear();
    // Without a source, the alert starts at the fixed point 0x80105940.
    hit(0, 1, 0x80);
    EXPECT_EQ(alerts, (std::vector<std::uint32_t>{0x80105940}));
}

TEST_F(VariantHitsTest, HitSoundWaitsElevenStepsAndTakesItsParameterFromTheFlags) {
    put_u16(hits_sub + 0x48, 0xFF00);  // a negative id travels sign-extended
    put_u32(hits_actor + 0x04, 100000);
    // A counter of 10 gives no sound. At 11 the sound plays and the counter returns to 0.
    put_u8(hits_actor + 0xCF, 10);
    hit(0, 5, 0x80);
    EXPECT_TRUE(sounds.empty());
    put_u8(hits_actor + 0xCF, 11);
    // With flags 0x140 the parameter is 2.0.
    put_u32(0x801659C8, 0x140);
    hit(0, 5, 0x80);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], 0xFFFFFF00u);
    EXPECT_EQ(sound_params[0], 2.0f);
    EXPECT_EQ(u8_at(hits_actor + 0xCF), 0);
    // The random id, and the parameter of flag 0x40.
    fake_at(0x0021F0F8, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 77); });
    // With flags 0x840 the id is the 77 from the call at 0x0021F0F8, and the parameter is 3.0.
    put_u32(0x801659C8, 0x840);
    put_u8(hits_actor + 0xCF, 50);
    hit(0, 5, 0x80);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[1], 77u);
    EXPECT_EQ(sound_params[1], 3.0f);
    // On a corpse that has finished its cycle the sound gate stays shut.
    put_u32(hits_actor + 0x04, 0);
    put_u8(hits_actor + 0xCF, 50);
    put_u8(hits_actor + 0x34, 62);
    put_u8(hits_actor + 0xCB, 1);
    hit(0, 5, 0x80);
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(VariantHitsTest, ReactionsOfTheLivingAndTheDead) {
    struct Case {
        const char* what;
        std::int32_t hp;
        std::int8_t state;
        std::uint8_t cycles, zone;
        std::uint32_t cls, sub_flags;
        std::uint16_t mask_37, mask_38;
        std::vector<std::uint32_t> started;
    };
    // Zone reactions read masks at sub+0xAA for state 37 and at sub+0xAC for state 38. Zone 2 with
    // bit 0x1 of 0xAA starts 37, and zone 6 with bit 0x1 of 0xAC starts 38, but 0x20 there does
    // not. States 28 to 34 block zone reactions, and state 17 after a cycle starts 4. Class 0x200
    // starts 52 only with 0x20000 in the sub flags and outside state 52.
    const Case cases[] = {
        {"zone kind 2 front", 1000, 10, 0, 2, 0x80, 0, 0x1, 0, {37}},
        {"zone kind 2 side", 1000, 10, 0, 6, 0x80, 0, 0, 0x1, {38}},
        {"zone kind 2 without the variant's field", 1000, 10, 1, 6, 0x80, 0, 0x1, 0x20, {}},
        {"no zone reaction in states 28..34", 1000, 30, 1, 2, 0x80, 0, 0x1, 0, {}},
        {"after a cycle of state 17", 1000, 17, 1, 0, 0x80, 0, 0, 0, {4}},
        {"heavy class flinches", 1000, 10, 0, 0, 0x200, 0x20000, 0, 0, {52}},
        {"no flinch without the flag", 1000, 10, 0, 0, 0x200, 0, 0, 0, {}},
        {"no flinch in state 52", 1000, 52, 0, 0, 0x200, 0x20000, 0, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        put_u32(hits_actor + 0x04, static_cast<std::uint32_t>(k.hp));
        put_u8(hits_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u8(hits_actor + 0xCB, k.cycles);
        put_u8(hits_detail + 0x65, k.zone);
        put_u32(hits_sub + 0x18, k.sub_flags);
        put_u16(hits_sub + 0xAA, k.mask_37);
        put_u16(hits_sub + 0xAC, k.mask_38);
        // The detail record is passed only for a nonzero zone.
        hit(0, 1, k.cls, k.zone != 0 ? hits_detail : 0);
        EXPECT_EQ(started, k.started);
    }
}

TEST_F(VariantHitsTest, ACorpseHitPlaysTheChosenAnimationAndIsPushed) {
    put_u32(hits_actor + 0x04, 0);
    put_u8(hits_actor + 0x34, 10);
    put_u8(hits_actor + 0xCB, 2);
    put_f32(hits_actor + 0x40, 5.0f);
    put_u16(hits_actor + 0x11A, 0x1A8);  // all parts gone but c: the third special id
    put_u8(hits_sub + 0x7A, 0);
    put_u8(hits_sub + 0x7B, 0);
    // The corpse animation comes from the call at 0x0029C120 as 7300. The pick's 3 is stored at
    // 0xCA.
    fake_at(0x0029C120, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 7300); });
    // The object is at x 30 and the source at x 0, z 40. The direction is (30, -40) and its length
    // is 50, so a force of 51 passes the distance and the angle's 1.25 is left in f0.
    put_f32(hits_object + 0x08, 30.0f);
    put_f32(hits_source + 0x08, 0.0f);
    put_f32(hits_source + 0x10, 40.0f);
    put_u8(hits_source, 3);
    put_u8(0x801659B9, 1);
    std::vector<std::pair<float, float>> angles_of;
    fake(game::math_vec_xz_angle, [&angles_of](std::uint8_t* r, MipsContext* c) {
        angles_of.emplace_back(vexo::load_f32(r, vexo::arg_u32(c, 0)), vexo::load_f32(r, vexo::arg_u32(c, 0) + 8));
        vexo::set_fpr_f32(c, 0, 1.25f);
    });
    hit(hits_source, 5, 0x400, 0, 51.0f);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(u16_at(hits_actor + 0xC8), 7300);
    EXPECT_EQ(u8_at(hits_actor + 0xCA), 3);
    EXPECT_EQ(u8_at(hits_actor + 0xCB), 0);
    EXPECT_EQ(f32_at(hits_actor + 0x40), 0.0f);
    // On this corpse hit, class 0x400 ends as 0x200 in the actor word.
    EXPECT_EQ(u32_at(hits_actor + 0x00) & 0x7F80u, 0x200u);
    EXPECT_EQ(angles_of, (std::vector<std::pair<float, float>>{{30.0f, -40.0f}}));
    EXPECT_EQ(f0(), 1.25f);

    // No knock-back when the force does not reach past the distance of 50.
    put_u8(hits_actor + 0xCB, 2);
    hit(hits_source, 5, 0x400, 0, 50.0f);
    EXPECT_EQ(angles_of.size(), 1u);
}

TEST_F(VariantHitsTest, DeathStateByModeClassAndAnimation) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint32_t cls;
        std::int8_t special;
        bool found;
        std::uint32_t state;
    };
    const Case cases[] = {
        {"plain", 1, 0x200, 2, true, 53},
        {"mode byte clear", 0, 0x400, 2, true, 53},
        {"no special death", 1, 0x400, -1, true, 53},
        {"special death found", 1, 0x400, 2, true, 54},
        {"special death missing", 1, 0x400, 2, false, 55},
    };
    // With 0x1233 at sub+0x7E and special 2, the animation asked for is 0x1234.
    put_u16(hits_sub + 0x7E, 0x1233);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        draws = 0;
        anim_asked.clear();
        put_u8(0x801659B9, k.mode);
        put_u32(hits_record + 0x0C, k.cls);
        put_u8(hits_sub + 0x77, static_cast<std::uint8_t>(k.special));
        anim_found = k.found;
        call(game::actor_a_death_state, {hits_object, hits_actor, hits_record});
        EXPECT_EQ(v0(), k.state);
        // Every path draws once, whichever state it returns.
        EXPECT_EQ(draws, 1);
        if (k.state != 53) {
            EXPECT_EQ(anim_asked, (std::vector<std::uint32_t>{0x1234}));
        }
    }
}

TEST_F(VariantHitsTest, HitAnimationChoice) {
    struct Case {
        const char* what;
        std::int8_t index;
        std::uint32_t cls;
        std::uint16_t parts, current;
        std::uint16_t mask_a0, mask_a2, mask_a4;
        bool found;
        std::int32_t id;
        std::vector<std::uint32_t> lists;
        std::uint32_t class_after;
    };
    // Index 1 with class 0x400 scans 0x80107A90, and index 2 with class 0x100 scans 0x80107A30. A
    // failed 0x100 pick lowers the class to 0x80. Index 0 picks 7104, 7001 or 7003 from the parts
    // left. Index 1 uses 0x80107970 for animation 2110 and 0x801078E0 for 2125. Index 3 gives -1.
    const Case cases[] = {
        {"heavy class from its list", 1, 0x400, 0x1A8, 0, 0, 0, 0x3E0, true, 900, {0x80107A90}, 0x400},
        {"class 256 from its list", 2, 0x100, 0x1A8, 0, 0, 0x7C00, 0, true, 900, {0x80107A30}, 0x100},
        {"class 256 not found becomes 128", 2, 0x100, 0x1A8, 0, 0, 0x7C00, 0, false, 900, {0x80107A30}, 0x80},
        {"whole body gone to the front", 0, 0x80, 0x100, 0, 0, 0, 0, true, 7104, {}, 0x80},
        {"back part left", 0, 0x80, 0x120, 0, 0, 0, 0, true, 7001, {}, 0x80},
        {"front part left", 0, 0x80, 0x180, 0, 0, 0, 0, true, 7003, {}, 0x80},
        {"in the corpse range", 1, 0x80, 0, 2110, 0x20, 0, 0, true, 900, {0x80107970}, 0x80},
        {"outside the corpse range", 1, 0x80, 0, 2125, 0x20, 0, 0, true, 900, {0x801078E0}, 0x80},
        {"another index", 3, 0x80, 0, 0, 0xFFFF, 0, 0, true, -1, {}, 0x80},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        lists.clear();
        put_u8(hits_actor + 0x187, static_cast<std::uint8_t>(k.index));
        // The bits around the class are fixed, so the check shows that only the class field
        // changes.
        put_u32(hits_actor + 0x00, 0x10000001 | k.cls);
        put_u16(hits_actor + 0x11A, k.parts);
        put_u16(hits_actor + 0xC8, k.current);
        put_u16(hits_sub + 0xA0, k.mask_a0);
        put_u16(hits_sub + 0xA2, k.mask_a2);
        put_u16(hits_sub + 0xA4, k.mask_a4);
        put_u8(hits_sub + 0x79, 0);
        anim_found = k.found;
        call(game::actor_a_hit_anim_pick, {hits_object, hits_actor});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.id);
        EXPECT_EQ(lists, k.lists);
        EXPECT_EQ(u32_at(hits_actor + 0x00), 0x10000001 | k.class_after);
    }
    // For index 0 with no parts, the -5 from the call at 0x0029C100 is returned as it is. Kind 4
    // in hits_sub returns 0.
    fake_at(0x0029C100, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, -5); });
    put_u8(hits_actor + 0x187, 0);
    put_u16(hits_actor + 0x11A, 0);
    call(game::actor_a_hit_anim_pick, {hits_object, hits_actor});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -5);
    put_u32(hits_sub + 0x00, 4);
    call(game::actor_a_hit_anim_pick, {hits_object, hits_actor});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace behaviour_test
