// Finding the first world entry of a key and an id.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t entries_world = 0x8013DC70;
constexpr std::uint32_t entry_block = 0x80300000;

class WorldEntryTest : public testkit::GameTest {
protected:
    // Entries of 0x20 bytes: (key, id) pairs.
    void make_entries(std::initializer_list<std::pair<std::uint32_t, std::int16_t>> entries) {
        // The world word at +0x7C points to the block. The block holds its count, then count + 1
        // offsets from the block start; each entry keeps its key at +0 and a 16-bit id at +0x10.
        put_u32(entries_world + 0x7C, entry_block);
        put_u32(entry_block, static_cast<std::uint32_t>(entries.size()));
        std::uint32_t i = 0;
        for (auto [key, id] : entries) {
            const std::uint32_t offset = 0x40 + 0x20 * i;
            put_u32(entry_block + 4 + 4 * i, offset);
            put_u32(entry_block + offset, key);
            put_u16(entry_block + offset + 0x10, static_cast<std::uint16_t>(id));
            ++i;
        }
        put_u32(entry_block + 4 + 4 * i, 0x40 + 0x20 * i);  // the block's end
    }

    std::uint32_t entry(std::uint32_t i) const { return entry_block + 0x40 + 0x20 * i; }
};

// A key or id of -1 matches anything. So (-1, -1) takes entry 0 although its id is 3, and (-1, 5)
// takes entry 2, the first with id 5. A pair no entry holds, or an empty block, gives 0.
TEST_F(WorldEntryTest, FirstEntryMatchingKeyAndSignExtendedId) {
    make_entries({{0, 3}, {8, -1}, {8, 5}, {2, 5}});
    struct Case {
        std::int64_t key, id;
        std::uint32_t found;
    };
    const Case cases[] = {
        {-1, -1, entry(0)}, {8, -1, entry(1)}, {-1, 5, entry(2)}, {2, 5, entry(3)}, {8, 3, 0}, {9, -1, 0},
    };
    for (const Case& c : cases) {
        call(game::scene_find_entry7c, {entries_world, c.key, c.id});
        EXPECT_EQ(v0(), c.found) << c.key << " " << c.id;
    }
    make_entries({});
    call(game::scene_find_entry7c, {entries_world, -1, -1});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
