// The bootable image's words that the game's start-up sizes its graphics buffers by: run
// through the game's own buffer set-up on a heap as the memory manager's start-up leaves it on
// an 8 MiB console, they give each half of the double-buffered display list a place of its own
// in the heap, with room for a frame's list and the free commands that model and image draws
// ask for.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/functions.hpp"
#include "testkit/boot_image.hpp"
#include "testkit/game_test.hpp"

namespace {

// Where the image holds a word of the game's first section (cartridge offset 0x1000 at
// 0x80000400), in the cartridge's big-endian order.
std::uint32_t image_word(const std::vector<std::uint8_t>& image, std::uint32_t address) {
    const std::uint32_t at = 0x1000 + (address - 0x80000400);
    return std::uint32_t{image[at]} << 24 | std::uint32_t{image[at + 1]} << 16 | std::uint32_t{image[at + 2]} << 8 |
           image[at + 3];
}

constexpr std::uint32_t frame_buffer_count = 0x801149D0;
constexpr std::uint32_t list_capacity = 0x801149D4;  // commands of a half's list
constexpr std::uint32_t second_capacity = 0x801149D8;
constexpr std::uint32_t memory_size = 0x80000318;

// The heap: its region and the manager's pool of block headers.
constexpr std::uint32_t heap_region = 0x801280A0;
constexpr std::uint32_t heap_start = 0x80190000;
constexpr std::uint32_t heap_end = 0x80800000;
constexpr std::uint32_t header_count = 0x80102E50;
constexpr std::uint32_t header_array = 0x80127450;
constexpr std::uint32_t header_stack = 0x80127454;
constexpr std::uint32_t movable_list = 0x80127460;
constexpr std::uint32_t free_headers = 0x80128014;
constexpr std::uint32_t headers = 64;
constexpr std::uint32_t header_size = 28;
constexpr std::uint32_t region_header_size = 32;  // before each block's memory

// The buffer record the start-up fills (block headers: word +0 memory, +4 size), and the
// starts of the two halves' lists.
constexpr std::uint32_t buffer_record = 0x801775E0;
constexpr std::uint32_t list_block = buffer_record + 0x04;
constexpr std::uint32_t other_blocks[] = {buffer_record + 0x08, buffer_record + 0x0C, buffer_record + 0x18,
                                          buffer_record + 0x1C};
constexpr std::uint32_t list_start_half0 = 0x80177620;
constexpr std::uint32_t list_start_half1 = 0x80177640;

// A model draw appends nothing with fewer free commands than this; an image draw asks for
// 1000.
constexpr std::uint32_t model_draw_room = 3000;

class BootImageStartUp : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::vector<std::uint8_t> image = testkit::boot_image("BOOT TEST", 0x800000);
        for (const std::uint32_t word : {frame_buffer_count, list_capacity, second_capacity})
            put_u32(word, image_word(image, word));
        put_u32(memory_size, 0x800000);
        call(game::mem_init, {heap_region, heap_start, heap_end - heap_start});
        put_u32(header_count, headers);
        put_u32(header_array, region_alloc(headers * header_size));
        put_u32(header_stack, region_alloc(headers * 4));
        call(game::list_init, {movable_list, 0x14, 0x18});
        for (std::uint32_t i = 0; i < headers; ++i)
            put_u32(u32_at(header_stack) + 4 * i, u32_at(header_array) + header_size * i);
        put_u32(free_headers, headers);
    }

    std::uint32_t region_alloc(std::uint32_t bytes) {
        call(game::mem_region_alloc, {heap_region, bytes});
        return v0();
    }
};

struct Range {
    std::uint32_t begin, end;
    bool meets(const Range& other) const { return begin < other.end && other.begin < end; }
};

TEST_F(BootImageStartUp, EachHalfOfTheDisplayListHasRoomOfItsOwnInTheHeap) {
    call(game::gfx_buffers_setup, {buffer_record});
    ASSERT_EQ(v0(), 1u);
    const std::uint32_t capacity = u32_at(list_capacity);
    EXPECT_GE(capacity, model_draw_room + 1000) << "room for a frame's list and a model draw's free commands";

    const std::uint32_t block = u32_at(list_block);
    ASSERT_NE(block, 0u);
    const Range list_memory{u32_at(block), u32_at(block) + u32_at(block + 4)};
    const Range halves[] = {{u32_at(list_start_half0), u32_at(list_start_half0) + 8 * capacity},
                            {u32_at(list_start_half1), u32_at(list_start_half1) + 8 * capacity}};
    EXPECT_NE(halves[0].begin, halves[1].begin);
    EXPECT_FALSE(halves[0].meets(halves[1])) << std::hex << halves[0].begin << " " << halves[1].begin;
    for (const Range& half : halves) {
        EXPECT_GE(half.begin, list_memory.begin) << std::hex << half.begin;
        EXPECT_LE(half.end, list_memory.end) << std::hex << half.end;
        // No other buffer, nor the header the heap keeps before it, lies in a half.
        for (const std::uint32_t other : other_blocks) {
            const std::uint32_t header = u32_at(other);
            if (header == 0) continue;
            const Range taken{u32_at(header) - region_header_size, u32_at(header) + u32_at(header + 4)};
            EXPECT_FALSE(half.meets(taken)) << std::hex << half.begin << " " << taken.begin;
        }
    }
}

}  // namespace
