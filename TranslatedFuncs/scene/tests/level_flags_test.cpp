// Per-level flag bits of the two flag blocks and the link slots' byte counters.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_data.hpp"

namespace {

// The world address handed to every routine here; SetUp writes the current-level word and the
// object-array pointer into it at fixed offsets.
constexpr std::uint32_t flags_world = 0x8013DC70;
// Sixteen objects of object_size bytes each start here, and SetUp points every one's type word at
// +0x18 to flags_types.
constexpr std::uint32_t flags_objects = 0x80700000;
// One type record shared by all sixteen objects: set_type writes its kind at +0 and its flags at
// +4, and the guarded flag0 writes read them.
constexpr std::uint32_t flags_types = 0x80710000;
// The object routines read the bit number from its u16 at +0x1A6, and the link routines read it
// from its u8 at +0x17.
constexpr std::uint32_t flags_record = 0x80720000;  // an object, cell object or link entry
constexpr std::uint32_t object_size = 872;
// Bytes copied from each flag buffer; changed_since relies on the first snapshot_bytes entries
// being the primary buffer.
constexpr std::uint32_t snapshot_bytes = 1024;

// The first byte of every bitmap tells which one it is.
std::uint8_t marker(bool primary, std::uint32_t set, std::uint32_t level) {
    // Example: primary set 2 of level 1 gives 0x10 + 4 + 2 = 0x16, and the secondary bitmap of
    // level 1 gives 0x84; while set stays below 4, no two bitmaps share a marker.
    return static_cast<std::uint8_t>((primary ? 0x10 : 0x80) + 4 * level + set);
}

// Installs two levels, each with three primary bitmaps and one secondary bitmap of four bytes:
// byte 0 holds the marker and byte 1 holds 0x04, so bit 10 starts set and bits 8 and 9 start
// clear.
class LevelFlagTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        testkit::LevelData data;
        data.levels.resize(2);
        for (std::uint32_t level = 0; level < 2; ++level) {
            testkit::LevelFlags& f = data.levels[level].flags;
            for (std::uint32_t set = 0; set < 3; ++set)
                f.primary[set] = testkit::LevelBytes(4).u8(0, marker(true, set, level)).u8(1, 0x04);
            f.secondary = testkit::LevelBytes(4).u8(0, marker(false, 0, level)).u8(1, 0x04);
        }
        // Key 3 appears twice, and the lookup test expects the first position to win, so the 200
        // at position 2 is reached only by slot.
        data.counter_keys = {3, 7, 3};
        data.counters = testkit::LevelBytes(4).u8(0, 5).u8(1, 9).u8(2, 200).u8(3, 0);
        testkit::install_level_data(rdram, data);
        // Set to 1: the _cur routines land on level 1's bitmap, and the guard cases treat level 1
        // as the current level.
        put_u32(flags_world + 0x1CE38, 1);
        put_u32(flags_world + 0x138, flags_objects);
        // Every object gets the same type record, so one set_type call changes the type that all
        // of them present.
        for (std::uint32_t i = 0; i < 16; ++i) put_u32(flags_objects + object_size * i + 0x18, flags_types);
    }

    // Primary buffer bytes followed by secondary buffer bytes, 2 * snapshot_bytes in all.
    std::vector<std::uint8_t> snapshot() const {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t buffer : {testkit::primary_flag_buffer, testkit::secondary_flag_buffer})
            for (std::uint32_t i = 0; i < snapshot_bytes; ++i) bytes.push_back(u8_at(buffer + i));
        return bytes;
    }

    // Game address of every byte that differs from `before`.
    std::vector<std::uint32_t> changed_since(const std::vector<std::uint8_t>& before) const {
        // `before` must come from snapshot(); an index below snapshot_bytes lies in the primary
        // buffer, and any other index lies in the secondary one.
        const std::vector<std::uint8_t> after = snapshot();
        std::vector<std::uint32_t> changed;
        for (std::uint32_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i]) continue;
            const std::uint32_t buffer =
                i < snapshot_bytes ? testkit::primary_flag_buffer : testkit::secondary_flag_buffer;
            // Example: index 1030 is past the 1024 primary bytes, so it names
            // secondary_flag_buffer + 6.
            changed.push_back(buffer + i % snapshot_bytes);
        }
        return changed;
    }

    void set_type(std::int32_t kind, std::uint32_t flags) {
        put_u32(flags_types, static_cast<std::uint32_t>(kind));
        put_u32(flags_types + 4, flags);
    }
};

// One pair of set and test routines, plus the bitmap (primary or secondary, set, level) whose byte
// 1 the bit-9 write must reach.
struct BitRoutines {
    const char* name;
    bool primary;
    std::uint32_t set, level;
    std::function<void(std::uint32_t value)> write_bit9;  // non-zero sets, zero clears
    // Calls the matching test routine on `bit`; its answer is read from v0.
    std::function<void(std::uint32_t bit)> test;
};

// Bit 9 is bit 9 % 8 = 1 of byte 9 / 8 = 1, so setting it turns SetUp's 0x04 into 0x06 in exactly
// one byte, and the byte before it must be the marker of the expected bitmap.
TEST_F(LevelFlagTest, BitNineIsBitOneOfByteOneOfItsOwnBitmap) {
    const std::uint32_t w = flags_world;
    const BitRoutines routines[] = {
        {"flagb", false, 0, 0,
         [&](std::uint32_t v) {
             call(game::scene_flagb_set, {w, 0, 9, v});
         },
         [&](std::uint32_t b) {
             call(game::scene_flagb_test, {w, 0, b});
         }},
        {"flagb current", false, 0, 1,
         [&](std::uint32_t v) {
             // The _cur routines take no level argument, yet they reach level 1's bitmap, matching
             // the word SetUp stored at +0x1CE38.
             call(game::scene_flagb_set_cur, {w, 9, v});
         },
         [&](std::uint32_t b) {
             call(game::scene_flagb_test_cur, {w, b});
         }},
        {"flag0", true, 0, 0,
         [&](std::uint32_t v) {
             call(game::scene_flag0_set, {w, 0, 9, v});
         },
         [&](std::uint32_t b) {
             call(game::scene_flag0_test, {w, 0, b});
         }},
        {"flag1", true, 1, 1,
         [&](std::uint32_t v) {
             call(game::scene_flag1_set, {w, 1, 9, v});
         },
         [&](std::uint32_t b) {
             call(game::scene_flag1_test, {w, 1, b});
         }},
        {"flag1 object", true, 1, 1,
         [&](std::uint32_t v) {
             put_u16(flags_record + 0x1A6, 9);
             call(game::scene_flag1_set_obj, {w, flags_record, v});
         },
         [&](std::uint32_t b) {
             put_u16(flags_record + 0x1A6, static_cast<std::uint16_t>(b));
             call(game::scene_flag1_test_obj, {w, flags_record});
         }},
        {"flag2", true, 2, 0,
         [&](std::uint32_t v) {
             call(game::scene_flag2_set, {w, 0, 9, v});
         },
         [&](std::uint32_t b) {
             call(game::scene_flag2_test, {w, 0, b});
         }},
        {"flag2 link", true, 2, 1,
         [&](std::uint32_t v) {
             put_u8(flags_record + 0x17, 9);
             call(game::scene_flag2_set_link, {w, flags_record, v});
         },
         [&](std::uint32_t b) {
             put_u8(flags_record + 0x17, static_cast<std::uint8_t>(b));
             call(game::scene_flag2_test_link, {w, flags_record});
         }},
        {"flag write", true, 2, 1,
         [&](std::uint32_t v) {
             // Arguments are (world, first, set, level, bit, value): a first argument of 5 lands
             // in primary set 2 of level 1, while 0 in the next entry lands in level 1's secondary
             // bitmap.
             call(game::scene_flag_write, {w, 5, 2, 1, 9, v});
         },
         [&](std::uint32_t b) {
             call(game::scene_flag_test, {w, 5, 2, 1, b});
         }},
        {"flag write secondary", false, 0, 1,
         [&](std::uint32_t v) {
             call(game::scene_flag_write, {w, 0, 0, 1, 9, v});
         },
         [&](std::uint32_t b) {
             call(game::scene_flag_test, {w, 0, 0, 1, b});
         }},
    };
    for (const BitRoutines& r : routines) {
        const std::vector<std::uint8_t> before = snapshot();
        r.write_bit9(1);
        const std::vector<std::uint32_t> changed = changed_since(before);
        // A second changed byte would mean the write spilled outside the bit's byte; ASSERT stops
        // before changed[0] is read.
        ASSERT_EQ(changed.size(), 1u) << r.name;
        EXPECT_EQ(u8_at(changed[0] - 1), marker(r.primary, r.set, r.level)) << r.name << ": byte 1 of its bitmap";
        EXPECT_EQ(u8_at(changed[0]), 0x06) << r.name << ": bit 1 joins bit 2";
        // Bit 8 is bit 0 of byte 1 (clear in 0x06) and bit 10 is bit 2 (set by SetUp), so only the
        // intended bit turned on.
        for (const auto& [bit, expected] : {std::pair{9u, 1u}, std::pair{8u, 0u}, std::pair{10u, 1u}}) {
            r.test(bit);
            EXPECT_EQ(v0(), expected) << r.name << ": bit " << bit;
        }
        r.write_bit9(0);
        // Clearing is compared with the snapshot from before the set, so the byte must return to
        // exactly 0x04 and no other byte may differ.
        EXPECT_TRUE(changed_since(before).empty()) << r.name << ": clearing puts the byte back";
    }
}

TEST_F(LevelFlagTest, BitmapLookupFindsEachLevelsSet) {
    for (std::uint32_t level = 0; level < 2; ++level) {
        for (std::uint32_t set = 0; set < 3; ++set) {
            // Arguments are (world, primary flag, set, level); the returned address points at the
            // bitmap's marker byte.
            call(game::scene_flag_bitmap, {flags_world, 1, set, level});
            EXPECT_EQ(u8_at(v0()), marker(true, set, level));
        }
        // A zero second argument selects the secondary bitmap, of which each level has one.
        call(game::scene_flag_bitmap, {flags_world, 0, 0, level});
        EXPECT_EQ(u8_at(v0()), marker(false, 0, level));
    }
}

// World state 2 blocks every write; kinds 9 and 10 with type flag 0x200 block writes to the
// current level only; another level, a missing 0x200 flag or another kind lets the bit through.
TEST_F(LevelFlagTest, ObjectBitsKeepTheirGuards) {
    struct Case {
        const char* name;
        std::int32_t world_state;
        std::uint32_t level;
        std::int32_t kind;
        std::uint32_t type_flags;
        bool written;
    };
    const Case cases[] = {
        {"world state 2, other level", 2, 0, 0, 0, false},
        {"world state 2, current level", 2, 1, 0, 0, false},
        {"kept kind 10 in the current level", 0, 1, 10, 0x200, false},
        {"kept kind 9 in the current level", 0, 1, 9, 0x200, false},
        {"kind 10 in another level", 0, 0, 10, 0x200, true},
        {"kind 10 without the type flag", 0, 1, 10, 0x100, true},
        {"kind 8 with the type flag", 0, 1, 8, 0x200, true},
    };
    for (const Case& c : cases) {
        put_u32(flags_world, static_cast<std::uint32_t>(c.world_state));
        set_type(c.kind, c.type_flags);
        const std::vector<std::uint8_t> before = snapshot();
        call(game::scene_flag0_set, {flags_world, c.level, 9, 1});
        EXPECT_EQ(changed_since(before).size(), c.written ? 1u : 0u) << c.name;
        // A bit left set would make the next case's write change nothing, so that case would look
        // blocked; written bits are therefore cleared again.
        if (c.written) call(game::scene_flag0_set, {flags_world, c.level, 9, 0});
    }
}

TEST_F(LevelFlagTest, SlotCountersByKeyAndSlot) {
    struct Case {
        std::uint32_t key;
        std::int32_t counter;
    };
    // Keys {3, 7, 3} give counters 5 and 9 by first position; key 4 is absent and gives -1.
    for (const Case& c : {Case{3, 5}, Case{7, 9}, Case{4, -1}}) {
        call(game::scene_counter_by_key, {flags_world, c.key});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.counter) << "key " << c.key;
    }

    // Slots are consecutive bytes, so third - 1 and third + 1 are slots 1 and 3.
    call(game::scene_counter_addr, {flags_world, 2});
    const std::uint32_t third = v0();
    EXPECT_EQ(u8_at(third), 200u);
    call(game::scene_counter_is_zero, {flags_world, 3});
    EXPECT_EQ(v0(), 1u);
    // The counter is a single byte, so decrementing 0 wraps to 255 and is_zero then answers 0.
    call(game::scene_counter_dec, {flags_world, 3});
    EXPECT_EQ(u8_at(third + 1), 255u) << "0 goes down to 255";
    call(game::scene_counter_is_zero, {flags_world, 3});
    EXPECT_EQ(v0(), 0u);
    call(game::scene_counter_dec, {flags_world, 1});
    EXPECT_EQ(u8_at(third - 1), 8u);
}

// A level installed without counter keys has an empty key table, so even key 0 is not found.
TEST_F(LevelFlagTest, EmptyKeyTableFindsNoCounter) {
    testkit::LevelData data;
    data.levels.resize(1);
    testkit::install_level_data(rdram, data);
    call(game::scene_counter_by_key, {flags_world, 0});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
}

}  // namespace
