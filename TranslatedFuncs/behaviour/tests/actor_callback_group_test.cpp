// The shared routines of the callback group: blending by the factor and stepping it, class
// and variant tests, the sub-record's values and sound, the end sequences with their parent
// counts and effect elements, the hook dispatcher, the draw pair and the forwarders.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives the shared actor routines through emulated memory and checks each answer case by case:
// the factor blend and its saturating steps, class and variant tests, the type record's values and
// sound, the end sequences, the hook dispatcher, the draw pair and the forwarders. Every object
// sits at a fixed address with its actor block 0x180 bytes further on. SetUp points the object's
// type record at cbg_sub, so every sub-record read lands in memory the test controls. Callees are
// replaced by fakes that log a name and eight argument words into calls and args. The cases clear
// both lists before each run and compare them in call order afterwards.
constexpr std::uint32_t cbg_object = 0x80300000;
constexpr std::uint32_t cbg_actor = cbg_object + 0x180;
constexpr std::uint32_t cbg_sub = 0x80310000;
constexpr std::uint32_t cbg_parent = 0x80320000;
constexpr std::uint32_t cbg_parent_sub = 0x80330000;
constexpr std::uint32_t cbg_element = 0x80340000;
constexpr std::uint32_t cbg_holder = 0x80350000;
constexpr std::uint32_t cbg_record = 0x80360000;

// The routines take floats as raw register words, so float inputs and expected float arguments are
// handled as their bit patterns.
std::uint32_t cbg_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class CallbackGroupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Each sub-record read in the tests below goes through this pointer, so every case that
        // writes at cbg_sub relies on it.
        put_u32(cbg_object + game::object::type_record, cbg_sub);
    }
    // A fake that records its name and its arguments a0..a3 and stack words 0..3.
    void logged(MipsFunction f, std::string name, std::int32_t result = 0) {
        // FinishLinksWithNoHolderListedWritesNoHolder relies on a second logged call for the same
        // function taking over from the first, to change the holder lookup's answer.
        fake(f, [this, name, result](std::uint8_t* r, MipsContext* c) {
            calls.push_back(name);
            std::vector<std::uint32_t> a;
            for (unsigned i = 0; i < 4; ++i) a.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < 4; ++i) a.push_back(vexo::stack_arg_u32(r, c, i));
            args.push_back(a);
            // Answering with a known value lets a test check whether the routine under test passes
            // the callee's answer on in v0.
            vexo::return_s32(c, result);
        });
    }
    // calls and args run in parallel: entry i of each belongs to the same call, in the order the
    // calls were made.
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint32_t>> args;
};

TEST_F(CallbackGroupTest, BlendRunsFromStartToEndByTheFactor) {
    // With 1/256 stored here, each expected value equals start + (end − start) × factor / 256. For
    // example, factor 128 from 60 to 30 gives 60 − 30 × 0.5 = 45. Factor 255 gives 60 − 30 ×
    // 255/256 = 30.1171875, so the end value itself is never reached.
    put_f64(0x800FBCE0, 1.0 / 256.0);
    struct Case {
        std::uint8_t factor;
        float start, end, expected;
    };
    const Case cases[] = {
        {0, 60.0f, 30.0f, 60.0f},   {128, 60.0f, 30.0f, 45.0f},       {64, 60.0f, 120.0f, 75.0f},
        {192, 90.0f, 30.0f, 45.0f}, {255, 60.0f, 30.0f, 30.1171875f}, {200, 7.5f, 7.5f, 7.5f},
        {1, 0.0f, 256.0f, 1.0f},    {32, -8.0f, 8.0f, -6.0f},
    };
    for (const Case& k : cases) {
        put_u8(cbg_actor + 0xCC, k.factor);
        // a0 is filler; the actor goes in a1, and the start and end go in a2 and a3 as bit
        // patterns.
        call(game::actor_blend, {0x5555, cbg_actor, cbg_bits(k.start), cbg_bits(k.end)});
        EXPECT_EQ(f0(), k.expected) << int(k.factor) << " " << k.start << " " << k.end;
    }
}

TEST_F(CallbackGroupTest, FactorStepsSaturateAt255And0) {
    struct Case {
        MipsFunction step;
        std::uint8_t before;
        std::int32_t amount;
        std::uint8_t after;
    };
    // Adding saturates: 250 + 6 = 256 and 0 + 300 both land on 255, while 229 + 25 = 254 stays
    // exact. Subtracting stops at 0, as 3 − 5 shows, and 6 − 5 gives 1.
    const Case cases[] = {
        {game::actor_factor_add, 250, 5, 255},  {game::actor_factor_add, 230, 25, 255},
        {game::actor_factor_add, 229, 25, 254}, {game::actor_factor_add, 250, 6, 255},
        {game::actor_factor_add, 250, 4, 254},  {game::actor_factor_add, 0, 300, 255},
        {game::actor_factor_add, 10, 0, 10},    {game::actor_factor_sub, 3, 5, 0},
        {game::actor_factor_sub, 5, 5, 0},      {game::actor_factor_sub, 6, 5, 1},
        {game::actor_factor_sub, 255, 1, 254},
    };
    for (const Case& k : cases) {
        put_u8(cbg_actor + 0xCC, k.before);
        // A marker in the next byte shows that the step writes a single byte, even when the sum
        // overflows it.
        put_u8(cbg_actor + 0xCD, 0x77);
        call(k.step, {0, cbg_actor, k.amount});
        EXPECT_EQ(u8_at(cbg_actor + 0xCC), k.after) << int(k.before) << " by " << k.amount;
        EXPECT_EQ(u8_at(cbg_actor + 0xCD), 0x77) << "the neighbouring byte is kept";
    }
}

TEST_F(CallbackGroupTest, TuningValuesFollowThePreviousState) {
    put_f32(0x800FBCD0, 1.5f);
    put_f32(0x800FBCD4, 2.5f);
    put_f32(0x800FBCD8, 3.5f);
    // Takes no arguments and answers the float at the first of the three constants.
    call(game::actor_tuning_a);
    EXPECT_EQ(f0(), 1.5f);
    // Previous state 1 or 2 picks the third constant (3.5); 0, 3 and −1 all pick the second (2.5).
    const std::pair<std::int8_t, float> cases[] = {{1, 3.5f}, {2, 3.5f}, {0, 2.5f}, {3, 2.5f}, {-1, 2.5f}};
    for (const auto& [previous, expected] : cases) {
        put_u8(cbg_actor + 0x36, static_cast<std::uint8_t>(previous));
        call(game::actor_tuning_by_prev, {0, cbg_actor});
        EXPECT_EQ(f0(), expected) << int(previous);
    }
}

TEST_F(CallbackGroupTest, ClassTestByClassByteThenTypeId) {
    struct Case {
        std::int8_t class_byte;
        std::uint16_t type_id;
        std::uint32_t expected;
    };
    // Class bytes 9, 10, 11, 13 and 15 pass whatever the type id is. 12 and 14 pass only with type
    // id 700, so 12 with 701 fails. 8, −1 and 16 with 699 give 0.
    const Case cases[] = {{9, 0, 1},    {10, 0, 1}, {11, 0, 1},   {13, 5, 1}, {15, 0, 1}, {12, 701, 0},
                          {12, 700, 1}, {14, 0, 0}, {14, 700, 1}, {8, 0, 0},  {-1, 0, 0}, {16, 699, 0}};
    for (const Case& k : cases) {
        put_u8(cbg_object + 0x304, static_cast<std::uint8_t>(k.class_byte));
        put_u16(cbg_object + 0xF8, k.type_id);
        call(game::obj_class_test, {cbg_object});
        EXPECT_EQ(v0(), k.expected) << int(k.class_byte) << " " << k.type_id;
    }
}

TEST_F(CallbackGroupTest, VariantMaskNamesAVariantTheActorHas) {
    struct Case {
        std::uint8_t a, b, c;
        std::uint16_t mask;
        std::uint32_t expected;
    };
    // a = 1 answers to bit 0x0001, b = 2 to 0x0020, c = 1 to 0x0400 and c = 5 to 0x4000. Masks
    // lacking that bit give 0. All-zero variant bytes match nothing, even under 0x7FFF.
    const Case cases[] = {
        {0, 0, 0, 0x7FFF, 0}, {0, 0, 1, 0x0400, 1}, {0, 0, 1, 0x03FF, 0}, {1, 0, 0, 0x0001, 1}, {1, 0, 0, 0x7FE0, 0},
        {0, 2, 0, 0x0020, 1}, {0, 2, 0, 0x001F, 0}, {3, 3, 3, 0x8000, 0}, {0, 0, 5, 0x4000, 1},
    };
    for (const Case& k : cases) {
        put_u8(cbg_actor + 0x184, k.a);
        put_u8(cbg_actor + 0x185, k.b);
        put_u8(cbg_actor + 0x186, k.c);
        // The neighbouring halves are filled with ones, so any match can only come from the mask
        // at +0x9C.
        put_u16(cbg_sub + 0x98, 0xFFFF);
        put_u16(cbg_sub + 0x9A, 0xFFFF);
        put_u16(cbg_sub + 0x9C, k.mask);
        call(game::actor_variant_mask_9c, {cbg_object, cbg_actor});
        EXPECT_EQ(v0(), k.expected) << int(k.a) << int(k.b) << int(k.c) << " mask " << k.mask;
    }
}

TEST_F(CallbackGroupTest, VariantFlagsBecomeOneWhereSet) {
    put_u8(cbg_actor + 0x184, 7);
    put_u8(cbg_actor + 0x185, 0);
    put_u8(cbg_actor + 0x186, 0xFF);
    put_u8(cbg_actor + 0x187, 2);
    // Each nonzero variant byte becomes 1 (7 and 0xFF alike), a zero byte stays zero, and the call
    // answers 1.
    call(game::actor_variant_flags_to_1, {0, cbg_actor});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(cbg_actor + 0x184), 1);
    EXPECT_EQ(u8_at(cbg_actor + 0x185), 0);
    EXPECT_EQ(u8_at(cbg_actor + 0x186), 1);
    EXPECT_EQ(u8_at(cbg_actor + 0x187), 2) << "the variant index is not a variant byte";
}

TEST_F(CallbackGroupTest, SubRecordGettersAnswerSignedValues) {
    const std::int16_t values[] = {-3, 0x7FFF, -32768, 4, -1, 1000};
    // Six halves are laid out two bytes apart from +0x7E. Getter i therefore reads values[i + 1],
    // and +0x7E is left for the adjusted getter below.
    for (std::uint32_t i = 0; i < 6; ++i) put_u16(cbg_sub + 0x7E + 2 * i, static_cast<std::uint16_t>(values[i]));
    const MipsFunction getters[] = {game::obj_sub_half80, game::obj_sub_half82, game::obj_sub_half84,
                                    game::obj_sub_half86, game::obj_sub_half88};
    for (std::uint32_t i = 0; i < 5; ++i) {
        call(getters[i], {cbg_object});
        // Each half is read signed, so 0x8000 comes back as −32768 and not as 32768.
        EXPECT_EQ(static_cast<std::int32_t>(v0()), values[i + 1]) << "half +0x" << std::hex << 0x80 + 2 * i;
    }
    // State 54 adds one to the half at +0x7E (−3 becomes −2); 53, 55 and 0 leave it as it is.
    const std::pair<std::int8_t, std::int32_t> previous[] = {{54, -2}, {53, -3}, {55, -3}, {0, -3}};
    for (const auto& [state, expected] : previous) {
        put_u8(cbg_actor + 0x36, static_cast<std::uint8_t>(state));
        call(game::obj_sub_half7e_plus, {cbg_object, cbg_actor});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), expected) << int(state);
    }
    // The word at +0x20 comes back unchanged, with no sign or range handling.
    put_u32(cbg_sub + 0x20, 0xFFFFFFF0);
    call(game::obj_sub_word20, {cbg_object});
    EXPECT_EQ(v0(), 0xFFFFFFF0u);
    // Starting from all ones shows that only bit 0x400 is cleared: the result is 0xFFFFFBFF.
    put_u32(cbg_sub + 4, 0xFFFFFFFF);
    call(game::obj_clear_sub_bit400, {cbg_object});
    EXPECT_EQ(u32_at(cbg_sub + 4), 0xFFFFFBFFu);
}

TEST_F(CallbackGroupTest, TypeNotListedByStateTable) {
    // Only the three table values listed with 0 answer 0. Their close neighbours, 0x80108000 and
    // 0x80107FC4, answer 1, and so does a null table.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0x80107FC0, 0}, {0x80108040, 0}, {0x801080C0, 0},
                                                             {0x80108000, 1}, {0x80107FC4, 1}, {0, 1}};
    for (const auto& [table, expected] : cases) {
        put_u32(cbg_actor + 0x2C, table);
        call(game::actor_type_not_listed, {0, cbg_actor});
        EXPECT_EQ(v0(), expected) << std::hex << table;
    }
}

TEST_F(CallbackGroupTest, PickByVariantPrefersTheNamedAnimation) {
    logged(game::tabsel_entry_106e80, "first", 11);
    logged(game::tabsel_entry_106eb0, "second", 12);
    logged(game::tabsel_entry_106ee0, "third", 13);
    struct Case {
        std::uint32_t named;
        std::uint8_t a, b, c;
        std::uint32_t expected;
        const char* selector;
    };
    // A nonzero word at sub-record +0x20 is returned as it is, and no selector is called.
    // Otherwise the first nonzero variant byte, in the order a, b, c, chooses the selector. When
    // all three are zero, the third selector is still used.
    const Case cases[] = {{0, 1, 1, 1, 11, "first"},
                          {0, 0, 1, 1, 12, "second"},
                          {0, 0, 0, 1, 13, "third"},
                          {0, 0, 0, 0, 13, "third"},
                          {0x1234, 1, 0, 0, 0x1234, nullptr}};
    for (const Case& k : cases) {
        calls.clear();
        args.clear();
        put_u32(cbg_sub + 0x20, k.named);
        put_u8(cbg_actor + 0x184, k.a);
        put_u8(cbg_actor + 0x185, k.b);
        put_u8(cbg_actor + 0x186, k.c);
        call(game::actor_pick_by_variant, {cbg_object, cbg_actor});
        EXPECT_EQ(v0(), k.expected);
        if (k.selector == nullptr) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls, std::vector<std::string>{k.selector});
            EXPECT_EQ(args[0][0], cbg_object);
            EXPECT_EQ(args[0][1], cbg_actor);
        }
    }
}

TEST_F(CallbackGroupTest, TypeSoundPlaysAtTheObjectWithASignedId) {
    logged(game::snd_req_server_a, "sound", 42);
    put_f32(cbg_object + 8, 1.0f);
    put_f32(cbg_object + 12, -2.0f);
    put_f32(cbg_object + 16, 3.0f);
    // An id of zero makes the routine answer −1 without any sound request.
    put_u16(cbg_sub + 0x46, 0);
    call(game::actor_play_type_sound, {cbg_object});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    EXPECT_TRUE(calls.empty());

    const std::pair<std::uint16_t, std::uint32_t> ids[] = {
        {0x8001, static_cast<std::uint32_t>(-32767)}, {0x7FFF, 0x7FFF}, {1, 1}};
    for (const auto& [id, passed] : ids) {
        args.clear();
        put_u16(cbg_sub + 0x46, id);
        call(game::actor_play_type_sound, {cbg_object});
        EXPECT_EQ(v0(), 42u);
        ASSERT_EQ(args.size(), 1u);
        // The request gets the id, then the object's x, y and z from +8, +12 and +16, then the
        // stack words 0 and −1. The routine returns the request's answer of 42.
        EXPECT_EQ(std::vector<std::uint32_t>(args[0].begin(), args[0].begin() + 6),
                  (std::vector<std::uint32_t>{passed, cbg_bits(1.0f), cbg_bits(-2.0f), cbg_bits(3.0f), 0, 0xFFFFFFFF}));
        // The 64-bit register holds the id sign-extended, not just its low word.
        EXPECT_EQ(static_cast<std::int64_t>(ctx.gpr[vexo::reg::a0]), static_cast<std::int32_t>(passed))
            << "held sign-extended";
    }
}

// Fakes every callee of the end sequences under its own name, so a case's whole call order can be
// compared at once. The holder lookup answers cbg_holder unless a test replaces it.
class EndSequenceTest : public CallbackGroupTest {
protected:
    void SetUp() override {
        CallbackGroupTest::SetUp();
        logged(game::world_obj_bit_write, "bit");
        logged(game::objlink_spawn, "links");
        logged(game::snd_req_stop_owner, "sound", 7);
        logged(game::obj_release_slot_10c, "slot");
        logged(game::obj_free, "free");
        logged(game::objlink_spawn_b, "links b");
        logged(game::fx_element_detach, "detach");
        logged(game::obj_get_34, "holder", static_cast<std::int32_t>(cbg_holder));
    }
};

TEST_F(EndSequenceTest, LinkAndSoundByFlags) {
    struct Case {
        std::uint32_t object_flags, sub_flags;
        std::vector<std::string> calls;
    };
    // Object flag 0x80000 leaves only the sound request. Sub-record flag 0x20 drops just the bit
    // write and keeps the link spawn.
    const Case cases[] = {
        {0, 0, {"bit", "links", "sound"}},
        {0, 0x20, {"links", "sound"}},
        {0x80000, 0, {"sound"}},
        {0x80000, 0x20, {"sound"}},
    };
    for (const Case& k : cases) {
        calls.clear();
        args.clear();
        put_u32(cbg_object + game::object::flags, k.object_flags);
        put_u32(cbg_sub + 0x18, k.sub_flags);
        call(game::obj_link_and_sound, {cbg_object});
        ASSERT_EQ(calls, k.calls) << std::hex << k.object_flags << " " << k.sub_flags;
        EXPECT_EQ(args.back()[0], cbg_object);
        // In every case the sound request comes last with the object and 51, and its answer of 7
        // is what the routine returns.
        EXPECT_EQ(args.back()[1], 51u);
        EXPECT_EQ(v0(), 7u);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const std::vector<std::uint32_t> first3(args[i].begin(), args[i].begin() + 3);
            if (calls[i] == "bit") {
                // The bit write gets a fixed base, the object and 1; the link spawn gets the
                // object, 1 and the object again.
                EXPECT_EQ(first3, (std::vector<std::uint32_t>{0x8013DC70, cbg_object, 1}));
            } else if (calls[i] == "links") {
                EXPECT_EQ(first3, (std::vector<std::uint32_t>{cbg_object, 1, cbg_object}));
            }
        }
    }
}

TEST_F(EndSequenceTest, ReleaseClearsShowsAndFreesPooledObjects) {
    // Bits 0x2100 are cleared and 0x1 survives. Without 0x80000 the object is not freed.
    put_u32(cbg_object + game::object::flags, 0x2101);
    call(game::obj_release, {cbg_object, 0x1234});
    EXPECT_EQ(calls, (std::vector<std::string>{"slot"}));
    EXPECT_EQ(args[0][1], 0x1234u) << "a1 goes on as received";
    EXPECT_EQ(u32_at(cbg_object + game::object::flags), 0x1u);

    calls.clear();
    // With 0x80000 set, the slot is released and the object is then freed; only 0x80000 remains in
    // the flags.
    put_u32(cbg_object + game::object::flags, 0x82100);
    call(game::obj_release, {cbg_object, cbg_actor});
    EXPECT_EQ(calls, (std::vector<std::string>{"slot", "free"}));
    EXPECT_EQ(u32_at(cbg_object + game::object::flags), 0x80000u);
}

TEST_F(EndSequenceTest, FinishLinksCountsDownAParentOfKind3) {
    put_u32(cbg_actor + 0x13C, cbg_parent);
    put_u32(cbg_parent + game::object::type_record, cbg_parent_sub);
    struct Case {
        std::int32_t kind, count_a, count_b_before, count_b_after;
        bool parent_links;
    };
    // Traced: a kind-3 parent always has count b decremented. Its links spawn with (a 0, b 1 → 0)
    // and (a −1, b 0 → −1), but not with a = 1 or with b 2 → 1. Kinds 2 and 4 leave both counts
    // alone and spawn nothing.
    const Case cases[] = {
        {3, 0, 1, 0, true},   {3, 1, 1, 0, false}, {3, 0, 2, 1, false},
        {3, -1, 0, -1, true}, {2, 0, 1, 1, false}, {4, 0, 1, 1, false},
    };
    for (const Case& k : cases) {
        calls.clear();
        args.clear();
        // As in LinkAndSoundByFlags, 0x80000 keeps the object's own bit write and link spawn out
        // of calls.
        put_u32(cbg_object + game::object::flags, 0x80000);
        put_u32(cbg_parent_sub, static_cast<std::uint32_t>(k.kind));
        put_u32(cbg_parent + 0x2E4, static_cast<std::uint32_t>(k.count_a));
        put_u32(cbg_parent + 0x2E8, static_cast<std::uint32_t>(k.count_b_before));
        call(game::actor_finish_links, {cbg_object, cbg_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(cbg_parent + 0x2E8)), k.count_b_after) << k.kind;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(cbg_parent + 0x2E4)), k.count_a);
        if (k.parent_links) {
            ASSERT_EQ(calls, std::vector<std::string>{"links"});
            EXPECT_EQ(std::vector<std::uint32_t>(args[0].begin(), args[0].begin() + 3),
                      (std::vector<std::uint32_t>{cbg_parent, 0x1000000, cbg_parent}));
        } else {
            EXPECT_TRUE(calls.empty()) << k.kind << " " << k.count_a << " " << k.count_b_before;
        }
    }
}

TEST_F(EndSequenceTest, FinishLinksEndsTheActorAndLetsItsElementGo) {
    // Starting values that the end sequence overwrites: the word at +4 becomes 0 and the byte at
    // +0x35 becomes 0xFF.
    put_u32(cbg_actor + 4, 99);
    put_u8(cbg_actor + 0x35, 3);
    put_u32(cbg_object + game::object::flags, 0x1);
    put_u32(cbg_sub + 0x18, 0);
    put_u32(cbg_object + 0x31C, cbg_element);
    put_u32(cbg_holder + 0x15AC, cbg_element);
    call(game::actor_finish_links, {cbg_object, cbg_actor});
    // With an element at +0x31C, the element is detached first and the holder is then looked up.
    // Sub-record flag 0 lets the bit write and the links follow, and no sound request is made.
    EXPECT_EQ(calls, (std::vector<std::string>{"detach", "holder", "bit", "links"})) << "no sound request";
    EXPECT_EQ(args[0][0], cbg_element);
    // The holder lookup takes a fixed address, and the element it held at +0x15AC is cleared along
    // with the object's own +0x31C.
    EXPECT_EQ(args[1][0], 0x80164770u);
    EXPECT_EQ(u32_at(cbg_actor + 4), 0u);
    EXPECT_EQ(u8_at(cbg_actor + 0x35), 0xFF);
    // Flag 0x20000 is added to the flags that were there.
    EXPECT_EQ(u32_at(cbg_object + game::object::flags), 0x20001u);
    EXPECT_EQ(u32_at(cbg_object + 0x31C), 0u);
    EXPECT_EQ(u32_at(cbg_holder + 0x15AC), 0u);
}

TEST_F(EndSequenceTest, FinishLinksWithNoHolderListedWritesNoHolder) {
    // A holder lookup answering 0 leaves no holder to clear; the element is still detached and the
    // object's +0x31C still cleared.
    logged(game::obj_get_34, "holder", 0);
    put_u32(cbg_object + game::object::flags, 0x80000);
    put_u32(cbg_object + 0x31C, cbg_element);
    call(game::actor_finish_links, {cbg_object, cbg_actor});
    EXPECT_EQ(calls, (std::vector<std::string>{"detach", "holder"}));
    EXPECT_EQ(u32_at(cbg_object + 0x31C), 0u);
}

TEST_F(EndSequenceTest, DropLinksReleasesTheSlotAndDropsTheRegionLinks) {
    put_u32(cbg_actor, 0x1);
    put_u32(cbg_object + 0x360, 0xFF);
    // All ones in, 0xFEFEFFFF out: the drop clears bits 0x01000000 and 0x00010000. The actor word
    // gains 0x20 (0x1 becomes 0x21), and +0x360 is zeroed.
    put_u32(cbg_object + game::object::flags, 0xFFFFFFFF);
    put_u32(cbg_object + 0x14, 0xABCD);
    call(game::actor_drop_links, {cbg_object, cbg_actor});
    EXPECT_EQ(calls, (std::vector<std::string>{"slot", "links b"}));
    EXPECT_EQ(std::vector<std::uint32_t>(args[0].begin(), args[0].begin() + 2),
              (std::vector<std::uint32_t>{cbg_object, cbg_actor}));
    EXPECT_EQ(std::vector<std::uint32_t>(args[1].begin(), args[1].begin() + 3),
              (std::vector<std::uint32_t>{0xABCD, 128, cbg_object}));
    EXPECT_EQ(u32_at(cbg_actor), 0x21u);
    EXPECT_EQ(u32_at(cbg_object + 0x360), 0u);
    EXPECT_EQ(u32_at(cbg_object + game::object::flags), 0xFEFEFFFFu);
}

TEST_F(EndSequenceTest, ReleaseAfterTimeReleasesOnlyPastTheDelay) {
    // The delay is strict: at exactly 2.0 nothing is released, while 2.5 is past it.
    put_f32(0x800FBCCC, 2.0f);
    const std::pair<float, bool> cases[] = {{1.0f, false}, {2.0f, false}, {2.5f, true}};
    for (const auto& [time, released] : cases) {
        calls.clear();
        put_f32(cbg_actor + 0xD4, 9.0f);
        put_u32(cbg_object + 0x360, 0x7);
        put_u32(cbg_object + game::object::flags, 0x82100);
        put_f32(cbg_object + 0x1C0, time);
        call(game::actor_release_after_time, {cbg_object, cbg_actor});
        EXPECT_EQ(f32_at(cbg_actor + 0xD4), 0.0f);
        // In every case +0xD4 is zeroed and bit 0x2 of +0x360 is cleared (0x7 becomes 0x5),
        // whether or not the object is released.
        EXPECT_EQ(u32_at(cbg_object + 0x360), 0x5u);
        if (released) {
            // The slot is released once in every case. Past the delay the release runs again,
            // freeing the pooled object and leaving 0x80000 in the flags.
            EXPECT_EQ(calls, (std::vector<std::string>{"slot", "slot", "free"})) << time;
            EXPECT_EQ(u32_at(cbg_object + game::object::flags), 0x80000u);
        } else {
            EXPECT_EQ(calls, (std::vector<std::string>{"slot"})) << time;
            EXPECT_EQ(u32_at(cbg_object + game::object::flags), 0x82100u);
        }
    }
}

TEST_F(CallbackGroupTest, ThirdHookGetsTheRecordAndItsHalvesAsFloats) {
    constexpr std::uint32_t hook = 0x002A0000;
    std::vector<std::uint32_t> seen;
    fake_at(hook, [&](std::uint8_t*, MipsContext* c) {
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    // The halves are read unsigned, so 0xFFFF is stored as 65535.0 and not as −1.0.
    put_u16(cbg_record + 0xC, 0xFFFF);
    put_u16(cbg_record + 0xE, 3);
    put_f32(cbg_object + 0x338, -1.0f);
    // A zero hook word means nothing is called and the floats at +0x338 stay as they were.
    put_u32(cbg_actor + 0x15C, 0);
    call(game::actor_call_hook_15c, {cbg_object, cbg_actor, cbg_record});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(f32_at(cbg_object + 0x338), -1.0f) << "nothing is stored without a hook";

    put_u32(cbg_actor + 0x15C, hook);
    call(game::actor_call_hook_15c, {cbg_object, cbg_actor, cbg_record});
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{cbg_object, cbg_actor, cbg_record}));
    EXPECT_EQ(f32_at(cbg_object + 0x338), 65535.0f);
    EXPECT_EQ(f32_at(cbg_object + 0x33C), 3.0f);
}

TEST_F(CallbackGroupTest, DrawPairDrawsTheModelTwiceWithTheFrameElement) {
    logged(game::gfx_draw_model_b, "model");
    logged(game::gfx_draw_model_fx, "fx");
    put_u32(cbg_record + 0xC, 0x1111);
    put_u32(cbg_record + 0x10, 0x2222);
    put_u32(cbg_object + 0xB4, 0x80400000);
    // The byte at object +3 is passed sign-extended, so 0xFE reaches both draws as 0xFFFFFFFE.
    put_u8(cbg_object + 3, 0xFE);
    for (std::uint32_t slot : {0u, 1u}) {
        calls.clear();
        args.clear();
        // The word at this address chooses which element of the object the draws get.
        put_u32(0x80104E6C, slot);
        call(game::actor_draw_model_pair, {cbg_object, cbg_actor, cbg_record});
        // Elements are 24 bytes apart from +0x150, so slot 1 gives object +0x168.
        const std::uint32_t element = cbg_object + 0x150 + 24 * slot;
        ASSERT_EQ(calls, (std::vector<std::string>{"model", "fx"}));
        EXPECT_EQ(args[0],
                  (std::vector<std::uint32_t>{0x1111, 0x2222, cbg_object, 0x80400000, 1, element, 0, 0xFFFFFFFE}));
        EXPECT_EQ(std::vector<std::uint32_t>(args[1].begin(), args[1].begin() + 7),
                  (std::vector<std::uint32_t>{0x1111, 0x2222, 0x80400000, 1, element, 0, 0xFFFFFFFE}));
    }
}

TEST_F(CallbackGroupTest, ForwardersPassTheirArgumentsOn) {
    logged(game::current_rec_find_entry2, "find", 5);
    // Only a0 and a2 reach the lookup, as its first two arguments, and its answer of 5 is passed
    // back.
    call(game::actor_rec_find_a2, {0x10, 0x20, 0x30, 0x40});
    EXPECT_EQ(v0(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(args[0].begin(), args[0].begin() + 2),
              (std::vector<std::uint32_t>{0x10, 0x30}));
    // This variant passes 0 first and its own a0 second.
    call(game::actor_rec_find_a0, {0x10, 0x20});
    EXPECT_EQ(std::vector<std::uint32_t>(args[1].begin(), args[1].begin() + 2), (std::vector<std::uint32_t>{0, 0x10}));

    std::vector<std::uint32_t> helper;
    // The helper receives the object and actor as they came, and its answer of 9 becomes the
    // routine's answer.
    fake_at(0x00298D20, [&](std::uint8_t*, MipsContext* c) {
        helper = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
        vexo::return_s32(c, 9);
    });
    call(game::actor_helper_d_call, {cbg_object, cbg_actor});
    EXPECT_EQ(helper, (std::vector<std::uint32_t>{cbg_object, cbg_actor}));
    EXPECT_EQ(v0(), 9u);
}

TEST_F(CallbackGroupTest, EmptyHandlersAreRegisteredAndChangeNothing) {
    put_u32(cbg_actor + 0x34, 0x01020304);
    for (std::uint32_t addr :
         {0x0029A548u, 0x0029A590u, 0x0029B670u, 0x0029BF0Cu, 0x0029BF4Cu, 0x0029C080u, 0x0029C250u, 0x0029D7ECu}) {
        // v0 is preset, so a handler that wrote any return value would show it; the actor word at
        // +0x34 likewise shows any write.
        ctx.gpr[vexo::reg::v0] = 0x77;
        call_at(addr, {cbg_object, cbg_actor});
        EXPECT_EQ(v0(), 0x77u) << std::hex << addr;
        EXPECT_EQ(u32_at(cbg_actor + 0x34), 0x01020304u);
    }
}

}  // namespace
}  // namespace behaviour_test
