// Persistent object bits of the world array in the current area's bit block.

#include <cstdint>

#include "../object_records.hpp"
#include "../type_records.hpp"
#include "../world_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

namespace obj = game::object;

// Fixed addresses for the world record, the object array, one shared type record and the bit
// block. Twelve objects need bits 0 to 11, which fit in bytes 0 and 1 of the block.
constexpr std::uint32_t world_record = 0x80300000;
constexpr std::uint32_t objects = 0x80400000;
constexpr std::uint32_t object_count = 12;
constexpr std::uint32_t type = 0x80380000;
constexpr std::uint32_t bit_block = 0x80360000;
constexpr std::uint32_t current_area = 1;

// Each test starts from a world in the play state. Its persistent block leads through four chunked
// levels to bit_block, which holds the current area's object bits.
class PersistentBitsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(world_record + game::world::object_array, objects);
        put_u32(world_record + game::world::object_count, object_count);
        put_u32(world_record + game::world::current_area, current_area);
        // The play state lets writes take effect; the third test shows that the blocking state
        // leaves the block unchanged.
        put_u32(world_record + game::world::play_state, game::world::state_play);
        // Persistent block -> per-area blocks -> area 1 -> its object-bit record -> bits.
        constexpr std::uint32_t block = 0x80350000, areas = 0x80350100, area = 0x80350200, record = 0x80350300;
        put_u32(world_record + game::world::persistent_block, block);
        chunk(block, 0, areas);
        chunk(areas, current_area, area);
        chunk(area, 0, record);
        chunk(record, 1, bit_block);
        // Every object points at the same type record, so changing its flags or kind changes them
        // for all twelve objects at once.
        for (std::uint32_t i = 0; i < object_count; ++i) put_u32(object(i) + obj::type_record, type);
    }
    // Entry `index` of the chunked block `block` lies at `at`.
    void chunk(std::uint32_t block, std::uint32_t index, std::uint32_t at) {
        // A chunked block begins with an entry count of index + 1, followed by one word per entry
        // giving that entry's offset from the block's start. For chunk(record, 1, bit_block) that
        // is a count of 2 at record and the offset 0xFD00 at record + 8, with entry 0 left
        // unwritten.
        put_u32(block, index + 1);
        put_u32(block + 4 + 4 * index, at - block);
    }
    static std::uint32_t object(std::uint32_t i) { return objects + obj::size * i; }

    // write passes the world record, the object's address and 1 or 0; query returns the routine's
    // v0.
    void write(std::uint32_t o, bool set) { call(game::world_obj_bit_write, {world_record, o, set ? 1 : 0}); }
    std::uint32_t query(std::uint32_t o) {
        call(game::world_obj_query_b, {world_record, o});
        return v0();
    }
};

// Object 9 lands in byte 9 / 8 = 1 at bit 9 % 8 = 1, giving 0x02. Clearing object 0 afterwards
// leaves object 9's bit alone.
TEST_F(PersistentBitsTest, ObjectIndexSelectsByteAndBitLowestFirst) {
    write(object(0), true);
    EXPECT_EQ(u8_at(bit_block), 0x01);
    write(object(9), true);
    EXPECT_EQ(u8_at(bit_block + 1), 0x02);
    EXPECT_EQ(query(object(9)), 1u);
    EXPECT_EQ(query(object(8)), 0u);
    write(object(0), false);
    EXPECT_EQ(u8_at(bit_block), 0x00);
    EXPECT_EQ(query(object(0)), 0u);
    EXPECT_EQ(query(object(9)), 1u);
}

TEST_F(PersistentBitsTest, ObjectsWithoutABitNeverWriteAndReadZero) {
    // Both bytes start at 0xFF, so any zero bit written through a rejected object would show.
    put_u8(bit_block, 0xFF);
    put_u8(bit_block + 1, 0xFF);
    const std::uint32_t pooled = object(3);
    put_u32(pooled + obj::flags, obj::flag_pooled);
    // before is one record ahead of the array, and beyond is the first address after its twelve
    // records.
    const std::uint32_t before = objects - obj::size;
    const std::uint32_t beyond = object(object_count);
    for (std::uint32_t o : {pooled, before, beyond}) {
        SCOPED_TRACE(o);
        EXPECT_EQ(query(o), 0u);
        write(o, false);
    }
    EXPECT_EQ(u8_at(bit_block), 0xFF);
    EXPECT_EQ(u8_at(bit_block + 1), 0xFF);
    EXPECT_EQ(query(object(object_count - 1)), 1u);  // the last object of the array has one
}

TEST_F(PersistentBitsTest, BlockingPlayStateAndFixedKindsOnlyRead) {
    // 0x04 is object 2's bit in byte 0.
    put_u8(bit_block, 0x04);
    put_u32(world_record + game::world::play_state, game::world::state_blocking);
    write(object(1), true);
    write(object(2), false);
    EXPECT_EQ(u8_at(bit_block), 0x04);
    EXPECT_EQ(query(object(2)), 1u);

    put_u32(world_record + game::world::play_state, game::world::state_play);
    // With the no-persistent-bit flag set, kinds 10 and 9 leave byte 0 at 0x04, while kind 1 lets
    // object 1's bit in and gives 0x06. Reads of object 2 stay 1 in every case.
    put_u32(type + game::type_record::flags, game::type_record::flag_no_persistent_bit);
    struct Case {
        std::int32_t kind;
        std::uint8_t after_set;
    };
    for (const Case& c : {Case{10, 0x04}, Case{9, 0x04}, Case{1, 0x06}}) {
        SCOPED_TRACE(c.kind);
        put_u32(type + game::type_record::kind, static_cast<std::uint32_t>(c.kind));
        write(object(1), true);
        EXPECT_EQ(u8_at(bit_block), c.after_set);
        EXPECT_EQ(query(object(2)), 1u);
    }
}

}  // namespace
