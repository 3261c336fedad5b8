// The small handler families of the toggle, dispenser, random-animation and mover objects:
// link dispatch to the in-level and out-of-level handlers, the persistent-bit handlers,
// the step handlers that forward to the current state, flag setters and getters.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Calls single handler routines of the toggle, dispenser, random-animation and mover objects at
// their addresses against a prepared world, then checks the calls they make and the words they
// leave. SetUp points the world's object-array word at a fixed array and the chosen object's
// sub-record word at a fixed block. It also replaces the scene bit setter with a recorder, so
// every bit write shows up in target_bits as (world, level, index, value). Tests that query or
// write the object's own bit install their own fakes for those calls; the others read memory words
// directly.
constexpr std::uint32_t group_a_world = 0x8013DC70;
constexpr std::uint32_t group_a_objects = 0x80300000;  // the world's object array
// The object under test sits two 872-byte strides into the array, and its actor record starts
// 0x180 bytes into the object.
constexpr std::uint32_t group_a_object = group_a_objects + 2 * 872;
constexpr std::uint32_t group_a_actor = group_a_object + 0x180;
constexpr std::uint32_t group_a_sub = 0x80310000;
constexpr std::uint32_t group_a_link = 0x80320000;
constexpr std::uint32_t group_a_handlers = 0x80330000;
constexpr std::uint32_t group_a_entry = 0x80340000;
// Only reached through fake_at, so a jump to this address logs a run instead of executing
// anything.
constexpr std::uint32_t group_a_state_step = 0x00400100;

// One recorded call to the scene bit setter, its four arguments in order; the defaulted equality
// lets whole vectors of writes be compared at once.
struct BitWrite {
    std::uint32_t world, level, index, value;
    bool operator==(const BitWrite&) const = default;
};

class GroupAHandlersTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // World +0x138 holds the object array. Object +0x18 holds the sub-record whose words
        // +0x28, +0x30 and +0x44 the getters read.
        put_u32(group_a_world + 0x138, group_a_objects);
        put_u32(group_a_object + 0x18, group_a_sub);
        // Each call appends its four argument registers and changes no scene state, so tests must
        // clear target_bits between cases.
        fake(game::scene_flag0_set, [this](std::uint8_t*, MipsContext* c) {
            target_bits.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        });
    }
    std::vector<BitWrite> target_bits;
};

TEST_F(GroupAHandlersTest, LinkReachesTheInLevelHandlerOnlyInTheTargetsLevel) {
    // Link kind 3, entry 1: the object-form setter and the record-form bit setter.
    put_u32(0x80104D50 + 4 * 3, group_a_handlers);
    put_u32(group_a_handlers + 8, 0x002B0C0C);
    put_u32(group_a_handlers + 12, 0x002B0B08);
    // Byte 0x15 picks the kind's table and byte 0x16 the entry; entries are two words, so entry 1
    // is the pair at +8 and +12, in-level handler first.
    put_u8(group_a_link + 0x15, 3);
    put_u8(group_a_link + 0x16, 1);
    // Half +4 is the bit index and half +0xA the target's level, as the expected write (world, 7,
    // 2, 1) shows.
    put_u16(group_a_link + 4, 2);
    put_u16(group_a_link + 0xA, 7);
    // Seeds the live object's words so the in-level setter's effects (flag bits 0x2100 and 0x10000
    // set, word 0x190 cleared) are visible.
    put_u32(group_a_actor + 0x190, 0x55);
    put_u32(group_a_actor, 0x1);
    put_u32(group_a_object + 0x114, 0x4);

    // This word differs from the link's level 7, so only the out-of-level handler runs and writes
    // the bit with value 1.
    put_u32(0x8015AAA8, 9);
    call(game::objlink_attach, {group_a_link, 0});
    EXPECT_EQ(target_bits, (std::vector<BitWrite>{{group_a_world, 7, 2, 1}}));
    EXPECT_EQ(u32_at(group_a_actor), 0x1u) << "another level: the live object is left alone";
    EXPECT_EQ(u32_at(group_a_object + 0x114), 0x4u);
    EXPECT_EQ(u32_at(group_a_actor + 0x190), 0x55u);

    target_bits.clear();
    // Matching level 7 runs only the in-level handler on the live object and writes no scene bit.
    put_u32(0x8015AAA8, 7);
    call(game::objlink_attach, {group_a_link, 0});
    EXPECT_TRUE(target_bits.empty()) << "the current level: only the in-level handler";
    EXPECT_EQ(u32_at(group_a_actor), 0x10001u) << "a1 was the object's actor record";
    EXPECT_EQ(u32_at(group_a_object + 0x114), 0x2104u);
    EXPECT_EQ(u32_at(group_a_actor + 0x190), 0u);
}

TEST_F(GroupAHandlersTest, OutOfLevelHandlersSetOrClearTheTargetsBit) {
    put_u16(group_a_link + 4, 0x8001);  // both halves unsigned
    put_u16(group_a_link + 0xA, 0x9002);
    struct Case {
        std::uint32_t address, value;
    };
    // The first five handlers set the bit and the last four clear it; every one passes the world
    // first, then level 0x9002 from +0xA and index 0x8001 from +4.
    for (const Case c : {Case{0x002ACB98, 1}, {0x002AD7BC, 1}, {0x002AE9A0, 1}, {0x002AF114, 1}, {0x002B0B08, 1},
                         {0x002ACBF8, 0}, {0x002AE9F8, 0}, {0x002AF1B0, 0}, {0x002B0BCC, 0}}) {
        target_bits.clear();
        call_at(c.address, {group_a_link});
        EXPECT_EQ(target_bits, (std::vector<BitWrite>{{group_a_world, 0x9002, 0x8001, c.value}})) << std::hex << c.address;
    }
}

TEST_F(GroupAHandlersTest, OwnBitQueriesAndWrites) {
    std::uint32_t answer = 0;
    fake(game::world_obj_query_b, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), group_a_world);
        EXPECT_EQ(vexo::arg_u32(c, 1), group_a_object);
        vexo::return_s32(c, static_cast<std::int32_t>(answer));
    });
    struct Case {
        std::uint32_t answer, normalised, passed;
    };
    // Answer 2 separates the routines: 0x002ACC44 and 0x002AE948 return 1 only for an answer of
    // exactly 1, while 0x002B02E0 returns the query result unchanged.
    for (const Case c : {Case{0, 0, 0}, {1, 1, 1}, {2, 0, 2}}) {
        answer = c.answer;
        for (const std::uint32_t address : {0x002ACC44u, 0x002AE948u}) {
            call_at(address, {group_a_object});
            EXPECT_EQ(v0(), c.normalised) << std::hex << address << " answer " << c.answer;
        }
        call_at(0x002B02E0, {group_a_object});
        EXPECT_EQ(v0(), c.passed);
    }

    std::vector<std::uint32_t> writes;
    fake(game::world_obj_bit_write, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), group_a_world);
        EXPECT_EQ(vexo::arg_u32(c, 1), group_a_object);
        writes.push_back(vexo::arg_u32(c, 2));
    });
    // 0x002AE978 writes value 1 and 0x002AE9D0 value 0, each for this object in this world.
    call_at(0x002AE978, {group_a_object});
    call_at(0x002AE9D0, {group_a_object});
    EXPECT_EQ(writes, (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(GroupAHandlersTest, ForwardingStepHandlersNeedAStateAndItsStepRoutine) {
    std::uint32_t bit = 1;
    fake(game::world_obj_query_b, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(bit)); });
    std::vector<std::uint32_t> runs;
    fake_at(group_a_state_step, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), group_a_object);
        EXPECT_EQ(vexo::arg_u32(c, 1), group_a_actor);
        runs.push_back(vexo::arg_u32(c, 0));
    });
    struct Case {
        std::uint32_t entry, routine, bit;
        std::size_t runs;
    };
    for (const std::uint32_t handler : {0x002AC9BCu, 0x002AF044u, 0x002AE7D4u}) {
        // Only this handler also needs the own bit query to return nonzero before it forwards.
        const bool needs_bit = handler == 0x002AE7D4;
        // Cases: no state entry at actor +0x30, an entry whose step word +8 is zero, both present,
        // and both present with the bit clear; the routine runs only with both, receiving object
        // and actor.
        for (const Case c : {Case{0, group_a_state_step, 1, 0}, {group_a_entry, 0, 1, 0}, {group_a_entry, group_a_state_step, 1, 1},
                             {group_a_entry, group_a_state_step, 0, needs_bit ? 0u : 1u}}) {
            runs.clear();
            bit = c.bit;
            put_u32(group_a_actor + 0x30, c.entry);
            put_u32(group_a_entry + 8, c.routine);
            call_at(handler, {group_a_object, group_a_actor});
            EXPECT_EQ(runs.size(), c.runs) << std::hex << handler << " entry " << c.entry << " routine " << c.routine
                                           << " bit " << c.bit;
        }
    }
}

TEST_F(GroupAHandlersTest, FlagSetters) {
    struct Case {
        std::uint32_t address, flags_before, object_flags, actor_flags, word_190;
    };
    // Traced: 0x002B0BFC ORs 0x2100 into the object flags (0x5 to 0x2105); 0x002B0C50 clears
    // 0x2000 (0x2104 to 0x0104); 0x002B0C0C ORs 0x2100, sets actor bit 0x10000 and zeroes word
    // 0x190; 0x002B0C30 ORs 0x2100 and sets actor bit 0x20000, keeping 0x190.
    for (const Case c : {Case{0x002B0BFC, 0x0005, 0x2105, 0x1, 0x55}, {0x002B0C50, 0x2104, 0x0104, 0x1, 0x55},
                         {0x002B0C0C, 0x0005, 0x2105, 0x10001, 0}, {0x002B0C30, 0x0005, 0x2105, 0x20001, 0x55}}) {
        put_u32(group_a_object + 0x114, c.flags_before);
        put_u32(group_a_actor, 0x1);
        put_u32(group_a_actor + 0x190, 0x55);
        call_at(c.address, {group_a_object, group_a_actor});
        EXPECT_EQ(u32_at(group_a_object + 0x114), c.object_flags) << std::hex << c.address;
        EXPECT_EQ(u32_at(group_a_actor), c.actor_flags) << std::hex << c.address;
        EXPECT_EQ(u32_at(group_a_actor + 0x190), c.word_190) << std::hex << c.address;
    }
}

TEST_F(GroupAHandlersTest, GettersAndPredicates) {
    // The delay getter returns 21300 when sub +0x28 is zero and the stored word otherwise, read
    // signed here as -10.
    put_u32(group_a_sub + 0x28, 0);
    call_at(0x002AD4C4, {group_a_object});
    EXPECT_EQ(v0(), 21300u) << "no delay: the default";
    put_u32(group_a_sub + 0x28, 0xFFFFFFF6);
    call_at(0x002AD4C4, {group_a_object});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -10);
    // 0x002AD4E0 and 0x002AD544 return sub words +0x30 and +0x44 unchanged; 0x002AF078 reads
    // +0x160 of its second argument and ignores the first, passed as 0.
    put_u32(group_a_sub + 0x30, 0x1234);
    put_u32(group_a_sub + 0x44, 0x80000001);
    call_at(0x002AD4E0, {group_a_object});
    EXPECT_EQ(v0(), 0x1234u);
    call_at(0x002AD544, {group_a_object});
    EXPECT_EQ(v0(), 0x80000001u);
    put_u32(group_a_actor + 0x160, 0x80123456);
    call_at(0x002AF078, {0, group_a_actor});
    EXPECT_EQ(v0(), 0x80123456u);

    const std::uint32_t hit = 0x80350000;
    // Covers the bit alone, every bit but it, none and all. 0x002AD7EC returns the masked value (0
    // or 0x200, never 1); 0x002AD7F8 returns 1 exactly when bit 0x200 is clear.
    for (const std::uint32_t hit_class : {0x0u, 0x200u, 0xFFFFFDFFu, 0xFFFFFFFFu}) {
        put_u32(hit + 0xC, hit_class);
        call_at(0x002AD7EC, {hit});
        EXPECT_EQ(v0(), hit_class & 0x200) << std::hex << hit_class;
        call_at(0x002AD7F8, {hit});
        EXPECT_EQ(v0(), (hit_class & 0x200) == 0 ? 1u : 0u) << std::hex << hit_class;
    }

    // Whatever the two words held, the argument-less routine sets the first to 1, clears the
    // second and returns 1.
    put_u32(0x80104F74, 7);
    put_u32(0x80104F7C, 7);
    call_at(0x002ACC28, {});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(0x80104F74), 1u);
    EXPECT_EQ(u32_at(0x80104F7C), 0u);
}

TEST_F(GroupAHandlersTest, CarrierHookChangesNothing) {
    put_u32(group_a_object + 0x114, 0x1234);
    // Called with the object and the array; the object's flag word must stay as it was.
    call_at(0x002B0244, {group_a_object, group_a_objects});
    EXPECT_EQ(u32_at(group_a_object + 0x114), 0x1234u);
}

}  // namespace
}  // namespace behaviour_test
