// Enabled types, the type chain walks and the default types of a mask.

#include <cstdint>

#include "game/functions.hpp"
#include "type_fixture.hpp"

namespace type_test {
namespace {

// The 28-byte record id. masks() stores its masks and also writes this id into the large record's
// char_type byte, which is how routines taking `record` reach the same masks.
class TypeChainTest : public TypeTest {
protected:
    static constexpr std::uint32_t player = 4;
    std::int32_t next_enabled(std::int32_t start) {
        call(game::rec28_next_enabled_id, {player, start});
        return s32_v0();
    }
    std::int32_t next_usable(std::int32_t start) {
        call(game::bigrec_next_usable_type, {record, start});
        return s32_v0();
    }
};

// The chain is 1 → 2 → 5 → 1. The one-player mask enables types 1 and 5, the multi-player mask
// only type 2, so the mode decides which neighbour counts as enabled.
TEST_F(TypeChainTest, NextEnabledAlongTheChain) {
    chain(1, 2);
    chain(2, 5);
    chain(5, 1);
    masks(player, (1u << 1) | (1u << 5), 1u << 2);
    EXPECT_EQ(next_enabled(1), 5);
    EXPECT_EQ(next_enabled(5), 1);  // back round to an enabled type
    // Type 4 still ends at -1 from SetUp, so a walk from 3 runs off the chain's end.
    chain(3, 4);
    EXPECT_EQ(next_enabled(3), -1);
    set_mode(1);
    EXPECT_EQ(next_enabled(1), 2);
    call(game::obj_next_enabled_id, {record, 1});
    EXPECT_EQ(s32_v0(), 2);
}

TEST_F(TypeChainTest, TypeBitUsesTheLowFiveBits) {
    masks(player, 1u << 1, 0);
    // Only the low five bits of the id select the mask bit, so 33 tests bit 1 just as 1 would.
    call(game::obj_id_enabled, {record, 33});
    EXPECT_EQ(v0(), 1u);
    call(game::obj_id_enabled, {record, 2});
    EXPECT_EQ(v0(), 0u);
}

// A cycle with no enabled type gives -1 instead of looping forever.
TEST_F(TypeChainTest, CycleWithoutEnabledTypeEnds) {
    chain(1, 2);
    chain(2, 3);
    chain(3, 1);
    masks(player, 1u << 9, 0);
    EXPECT_EQ(next_enabled(1), -1);
    // A chain through all 27 types finds the start type last.
    for (std::int32_t id = 0; id < 27; ++id) chain(id, (id + 1) % 27);
    masks(player, 1u << 4, 0);
    EXPECT_EQ(next_enabled(4), 4);
}

// Type 3 is owned but its kind 4 has count 0. Type 6 has kind -1. Setting count 4 to -1 makes type
// 3 usable, so only a count of 0 makes a type empty here.
TEST_F(TypeChainTest, NextUsableSkipsUnownedAndEmpty) {
    chain(1, 2);
    chain(2, 3);
    chain(3, 6);
    chain(6, -1);
    masks(player, (1u << 2) | (1u << 3) | (1u << 6), 0);
    type(2, 1);
    type(3, 4);
    type(6, -1);
    own(3);
    count(4, 0);
    EXPECT_EQ(next_usable(1), -1);  // 2 unowned, 3 empty, 6 unowned
    own(6);
    EXPECT_EQ(next_usable(1), 6);  // kind -1: usable whatever the counts
    count(4, -1);
    EXPECT_EQ(next_usable(1), 3);
}

// Type 1 is owned but its kind 0 count is 0, and type 2 is not owned. The walk must stop with -1
// when it comes back round.
TEST_F(TypeChainTest, NextUsableEndsOnACycleOfUnusableTypes) {
    chain(1, 2);
    chain(2, 1);
    masks(player, (1u << 1) | (1u << 2), 0);
    type(1, 0);
    type(2, 0);
    own(1);
    EXPECT_EQ(next_usable(1), -1);
}

TEST_F(TypeChainTest, DefaultTypesFromTheMask) {
    struct Case {
        std::uint32_t mode;
        std::uint32_t mask;
        std::int32_t plain, a, b;
    };
    // Mode 0 reads the one-player mask and other modes the multi-player mask, so the helper below
    // puts each case's mask in the matching slot. For example, mask 0x4 in mode 1 gives 2 from all
    // three routines, while 0x2 in mode 1 gives -1 from all three.
    const Case cases[] = {
        {0, 0x15, 4, 2, 5},         {0, 0x1, 0, 5, 0},    {1, 0x1, 0, 0, 0},       {1, 0x4, 2, 2, 2},
        {1, 0x4000000, 26, 26, 26}, {1, 0x2, -1, -1, -1}, {0, 0x4000004, 2, 5, 2},
    };
    for (const Case& c : cases) {
        set_mode(c.mode);
        masks(player, c.mode == 0 ? c.mask : 0, c.mode == 0 ? 0 : c.mask);
        call(game::obj_default_enabled_id, {record});
        EXPECT_EQ(s32_v0(), c.plain) << std::hex << c.mask;
        call(game::obj_default_id_a, {record});
        EXPECT_EQ(s32_v0(), c.a) << std::hex << c.mask;
        call(game::obj_default_id_b, {record});
        EXPECT_EQ(s32_v0(), c.b) << std::hex << c.mask;
    }
}

}  // namespace
}  // namespace type_test
