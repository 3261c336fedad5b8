// The variant actor's set-up and the actor record's accessors: handler words, type area,
// variant bytes and index, link flags, the variant field test and the linked object.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "../../world/brain_records.hpp"
#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// The actor record sits 0x180 bytes after its object, the same offset the linked-object test
// expects when it passes other + 0x180.
constexpr std::uint32_t setup_object = 0x80300000;
constexpr std::uint32_t setup_actor = setup_object + 0x180;
constexpr std::uint32_t setup_sub = 0x80310000;

// The fixture links the object to its sub-record through the type-record word and seeds five
// floats that the type-A set-up reads. It also replaces math_rand_range with a fake that keeps its
// two float arguments (f12, f14) and returns 6.5 in f0.
class ActorSetupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(setup_object + game::object::type_record, setup_sub);
        put_f32(0x800FBA10, 1.5f);
        put_f32(0x800FBA14, 2.0f);
        put_f32(0x800FBA18, 9.0f);
        put_f32(0x800FBA1C, 3.25f);
        put_f32(0x800FBA20, -4.0f);
        // Only the last call's bounds are kept, so a test that runs the set-up several times sees
        // the range of the final draw.
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            range = {vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)};
            vexo::set_fpr_f32(c, 0, 6.5f);
        });
    }
    // Sub-record bytes 0x74..0x76 are the three variant bytes; the type-A set-up copies them to
    // actor bytes 0x184..0x186.
    void set_variants(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        put_u8(setup_sub + 0x74, a);
        put_u8(setup_sub + 0x75, b);
        put_u8(setup_sub + 0x76, c);
    }
    // The bounds of the last random draw, in argument order: low, then high.
    std::vector<float> range;
};

// Every word from 0x160 up to 0x1DC first gets a marker, so a word the set-up writes can be told
// from one it leaves. The mode word at 0x801659C0 is 0.
TEST_F(ActorSetupTest, TypeAInstallsHandlersStateTableAndTypeArea) {
    for (std::uint32_t off = 0x160; off < 0x1E0; off += 4) put_u32(setup_actor + off, 0xDEADBEEF);
    set_variants(0, 0, 0);
    put_u32(0x801659C0, 0);
    call(game::actor_type_init_a, {setup_object, setup_actor});

    // The word at 0x2C and the seven handler words 0x140..0x158 must hold exactly these addresses
    // after set-up.
    EXPECT_EQ(u32_at(setup_actor + 0x2C), 0x80105CF8u);
    EXPECT_EQ(u32_at(setup_actor + 0x140), 0x00297B48u);
    EXPECT_EQ(u32_at(setup_actor + 0x144), 0x00296F1Cu);
    EXPECT_EQ(u32_at(setup_actor + 0x148), 0x00296598u);
    EXPECT_EQ(u32_at(setup_actor + 0x14C), 0x0029B020u);
    EXPECT_EQ(u32_at(setup_actor + 0x150), 0x00298458u);
    EXPECT_EQ(u32_at(setup_actor + 0x154), 0x00297544u);
    EXPECT_EQ(u32_at(setup_actor + 0x158), 0x0029A2FCu);

    for (std::uint32_t off : {0x160u, 0x164u, 0x168u, 0x16Cu, 0x174u, 0x178u, 0x17Cu, 0x188u, 0x190u, 0x198u, 0x19Cu})
        EXPECT_EQ(u32_at(setup_actor + off), 0u) << std::hex << off;
    // 1.5 is the float seeded at 0x800FBA10. The draw took the next two seeded floats (2.0, 9.0)
    // as its range, and its 6.5 answer lands at 0x180.
    EXPECT_EQ(f32_at(setup_actor + 0x170), 1.5f);
    EXPECT_EQ(range, (std::vector<float>{2.0f, 9.0f}));
    EXPECT_EQ(f32_at(setup_actor + 0x180), 6.5f);
    EXPECT_EQ(u32_at(setup_actor + 0x194), 32000u);
    EXPECT_EQ(u32_at(setup_actor + 0x1A0), 1u);
    // 3.25 and -4.0 come from the seeded floats at 0x800FBA1C and 0x800FBA20; 0x1DC gets the same
    // 1.5 as 0x170.
    EXPECT_EQ(f32_at(setup_actor + 0x18C), 3.25f);
    EXPECT_EQ(f32_at(setup_actor + 0x1D8), -4.0f);
    EXPECT_EQ(f32_at(setup_actor + 0x1DC), 1.5f);
    EXPECT_EQ(u32_at(setup_actor + 0x1A4), 0xDEADBEEFu) << "words the set-up does not name stay";

    // No variant byte set: index 0, and the current variant byte is 0.
    EXPECT_EQ(u8_at(setup_actor + 0x187), 0u);
    // With index 0 and byte 0x184 zero, actor_helper_a returns 0.
    call(game::actor_helper_a, {setup_object, setup_actor});
    EXPECT_EQ(v0(), 0u);
}

// The two pre-loaded words must come through type H unchanged. Only word 0x14C is written, the
// listed words are checked for zero, and 0x6C..0x74 are filled from three draws.
TEST_F(ActorSetupTest, TypeHInstallsOnlyItsFrameHookAndThreeRandomValues) {
    put_u32(setup_actor + 0x144, 0x00238EF0);  // the actor set-up's defaults
    put_u32(setup_actor + 0x154, 0x00238B60);
    put_f32(0x800FB980, -1.0f);
    put_f32(0x800FB984, 1.0f);
    std::vector<float> draws;
    float next = 0.25f;
    // This fake replaces the fixture's. It logs every range and answers 0.25, 0.5 and 0.75 in
    // turn, so the stored order shows which draw fed which float.
    fake(game::math_rand_range, [&](std::uint8_t*, MipsContext* c) {
        draws.push_back(vexo::fpr_f32(c, 12));
        draws.push_back(vexo::fpr_f32(c, 14));
        vexo::set_fpr_f32(c, 0, next);
        next += 0.25f;
    });
    call(game::actor_type_init_h, {setup_object, setup_actor});
    EXPECT_EQ(u32_at(setup_actor + 0x14C), 0x00296028u);
    // Every draw uses the range (-1, 1) read from 0x800FB980 and 0x800FB984.
    EXPECT_EQ(draws, (std::vector<float>{-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f}));
    EXPECT_EQ(f32_at(setup_actor + 0x6C), 0.25f);
    EXPECT_EQ(f32_at(setup_actor + 0x70), 0.5f);
    EXPECT_EQ(f32_at(setup_actor + 0x74), 0.75f);
    EXPECT_EQ(u32_at(setup_actor + 0x144), 0x00238EF0u);
    EXPECT_EQ(u32_at(setup_actor + 0x154), 0x00238B60u);
    for (std::uint32_t word : {0x140u, 0x148u, 0x150u, 0x158u, 0x15Cu}) EXPECT_EQ(u32_at(setup_actor + word), 0u) << std::hex << word;
}

// The index is that of the first non-zero byte among a, b, c, or 0 when all are zero. (7,5,3)
// gives 0, (0,5,3) gives 1, (0,0,3) gives 2, and (0,0xFF,0) gives 1 because 0xFF counts as set.
TEST_F(ActorSetupTest, TypeAVariantIndexIsTheFirstSetByte) {
    struct Case {
        std::uint8_t a, b, c;
        std::uint8_t index;
    };
    for (const Case& k : {Case{0, 0, 0, 0}, Case{7, 5, 3, 0}, Case{0, 5, 3, 1}, Case{0, 0, 3, 2}, Case{0, 0xFF, 0, 1}}) {
        set_variants(k.a, k.b, k.c);
        call(game::actor_type_init_a, {setup_object, setup_actor});
        EXPECT_EQ(u8_at(setup_actor + 0x187), k.index) << int(k.a) << " " << int(k.b) << " " << int(k.c);
        EXPECT_EQ(u8_at(setup_actor + 0x184), k.a);
        EXPECT_EQ(u8_at(setup_actor + 0x185), k.b);
        EXPECT_EQ(u8_at(setup_actor + 0x186), k.c);
    }
}

// The object flags depend on the mode word and on the sub-record link word at 0x18. Mode 0 adds
// 0x10000000 on top of 0x06000000. Links 0x81000 clear the object's 0x2100 bits unless it already
// holds 0x80000. A sub-record without 0x80000 gives 0x07000000 instead of 0x06000000.
TEST_F(ActorSetupTest, TypeAObjectFlagsFollowModeAndSubRecordLinks) {
    struct Case {
        std::uint32_t mode, flags_before, sub_links, flags_after;
    };
    const Case cases[] = {
        {0, 0x2100, 0x80000, 0x16002100},           // mode 0 adds 0x10000000
        {4, 0x2100, 0x80000, 0x06002100},
        {4, 0x2100, 0x81000, 0x06000000},           // links dropped
        {4, 0x82100, 0x81000, 0x06082100},          // not for an object without links
        {4, 0x2100, 0x00000, 0x07002100},           // no 0x80000 in the sub-record: 0x1000000
    };
    for (const Case& k : cases) {
        put_u32(0x801659C0, k.mode);
        put_u32(setup_object + game::object::flags, k.flags_before);
        put_u32(setup_sub + 0x18, k.sub_links);
        call(game::actor_type_init_a, {setup_object, setup_actor});
        EXPECT_EQ(u32_at(setup_object + game::object::flags), k.flags_after) << std::hex << k.sub_links;
    }
}

// The field at sub 0xA6 is read by index: index 0 reads bits 0..4 (0x0001 gives 1, 0xFFE0 gives
// 0), index 1 reads bits 5..9 (0x7C1F gives 0), and index 2 reads bits 10..14 (0x03FF gives 0).
// Index -1 or 3, state 32 at 0x34, or bit 0x400 in sub word 4 each give 0 even with every bit set.
TEST_F(ActorSetupTest, VariantMaskTestReadsOnlyTheCurrentVariantField) {
    struct Case {
        std::int8_t state;
        std::uint32_t sub_word4;
        std::int8_t index;
        std::uint16_t field;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {1, 0, 0, 0x0001, 1},  {1, 0, 0, 0xFFE0, 0},  {1, 0, 1, 0x0020, 1}, {1, 0, 1, 0x7C1F, 0},
        {1, 0, 2, 0x4000, 1},  {1, 0, 2, 0x03FF, 0},  {1, 0, -1, 0xFFFF, 0}, {1, 0, 3, 0xFFFF, 0},
        {32, 0, 0, 0xFFFF, 0}, {1, 0x400, 0, 0xFFFF, 0},
    };
    for (const Case& k : cases) {
        put_u8(setup_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(setup_sub + 0x04, k.sub_word4);
        put_u8(setup_actor + 0x187, static_cast<std::uint8_t>(k.index));
        put_u16(setup_sub + 0xA6, k.field);
        call(game::actor_variant_mask_test, {setup_object, setup_actor});
        EXPECT_EQ(v0(), k.expected) << int(k.state) << " " << int(k.index) << " " << std::hex << k.field;
    }
}

// actor_set_b187 keeps only the low byte of its third argument, so 0x102 gives 2. The 0x184 setter
// writes at 0x184 plus the index, and the getter reads it back sign-extended (0xFE gives -2); both
// leave a1 advanced by the index. 0x0029A2B0 called directly gives the same answer.
TEST_F(ActorSetupTest, VariantByteAccessorsLeaveA1Advanced) {
    call(game::actor_set_b187, {0, setup_actor, 0x102});
    EXPECT_EQ(u8_at(setup_actor + 0x187), 2u);
    call(game::actor_set_b184_at, {0, setup_actor, 1, 0xFE});
    EXPECT_EQ(u8_at(setup_actor + 0x185), 0xFEu);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.gpr[vexo::reg::a1]), setup_actor + 1);
    call(game::actor_get_b184_at_b, {0, setup_actor, 1});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -2);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.gpr[vexo::reg::a1]), setup_actor + 1);
    call_at(0x0029A2B0, {0, setup_actor, 1});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -2) << "the twin is registered at its own address";
}

// Setting a non-zero link stores it at 0x168 and calls actor_set_word160 with the other object,
// its actor (other + 0x180) and this object as the value.
TEST_F(ActorSetupTest, LinkedObjectTellsTheOtherObjectWhoLinksIt) {
    constexpr std::uint32_t other = 0x80320000;
    std::vector<std::uint32_t> back_links;
    fake(game::actor_set_word160, [&](std::uint8_t*, MipsContext* c) {
        back_links = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    call(game::actor_set_word168, {setup_object, setup_actor, other});
    EXPECT_EQ(u32_at(setup_actor + 0x168), other);
    EXPECT_EQ(back_links, (std::vector<std::uint32_t>{other, other + 0x180, setup_object}));
    call(game::actor_get_word168, {0, setup_actor});
    EXPECT_EQ(v0(), other);

    back_links.clear();
    call(game::actor_set_word168, {setup_object, setup_actor, 0});
    EXPECT_EQ(u32_at(setup_actor + 0x168), 0u);
    EXPECT_TRUE(back_links.empty()) << "clearing the link touches no other record";
}

}  // namespace
}  // namespace behaviour_test
