#pragma once
// A small game heap set up as the manager's start-up leaves it: the region, the header
// array and free-header stack taken from its bottom, the movable list and the request
// lists, and a pool of `headers` block headers.

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace heap_test {

inline constexpr std::uint32_t region = 0x801280A0;
inline constexpr std::uint32_t heap_start = 0x80190000;
inline constexpr std::uint32_t heap_size = 0x4000;
inline constexpr std::uint32_t header_count_word = 0x80102E50;
inline constexpr std::uint32_t header_array = 0x80127450;
inline constexpr std::uint32_t header_stack = 0x80127454;
inline constexpr std::uint32_t cursor = 0x80127458;
inline constexpr std::uint32_t movable = 0x80127460;
inline constexpr std::uint32_t free_count = 0x80128014;
inline constexpr std::uint32_t lock_count = 0x80128034;
inline constexpr std::uint32_t sync_frames = 0x80128054;
inline constexpr std::uint32_t frame_clock = 0x80128058;
inline constexpr std::uint32_t loads_in_flight = 0x8012805C;
inline constexpr std::uint32_t free_requests = 0x80127FD0;
inline constexpr std::uint32_t resident_requests = 0x80127FE4;

// Block header fields.
inline constexpr std::uint32_t mem = 0x00;
inline constexpr std::uint32_t size = 0x04;
inline constexpr std::uint32_t flags = 0x08;
inline constexpr std::uint32_t stamp = 0x0C;
inline constexpr std::uint32_t request = 0x10;

class HeapTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t headers = 16;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(header_count_word, headers);
        call(game::mem_init, {region, heap_start, heap_size});
        put_u32(header_array, region_alloc(headers * 28));
        put_u32(header_stack, region_alloc(headers * 4));
        call(game::list_init, {movable, 0x14, 0x18});
        call(game::list_init, {free_requests, 0x28, 0x24});
        call(game::list_init, {resident_requests, 0x28, 0x24});
        for (std::uint32_t i = 0; i < headers; ++i) put_u32(u32_at(header_stack) + 4 * i, header(i));
        put_u32(free_count, headers);
    }

    std::uint32_t region_alloc(std::uint32_t bytes) {
        call(game::mem_region_alloc, {region, bytes});
        return v0();
    }

    std::uint32_t header(std::uint32_t i) const { return u32_at(header_array) + 28 * i; }
    std::uint32_t field(std::uint32_t h, std::uint32_t offset) const { return u32_at(h + offset); }

    std::uint32_t call_v0(MipsFunction f, std::initializer_list<std::int64_t> args = {}) {
        call(f, args);
        return v0();
    }

    // A movable block from the bottom with the given flags and the current frame_clock.
    std::uint32_t block(std::uint32_t bytes, std::uint32_t block_flags = 0) {
        return call_v0(game::mem_alloc_block, {bytes, block_flags, 0});
    }

    // Headers of the movable list, head first.
    std::vector<std::uint32_t> movable_list() const {
        std::vector<std::uint32_t> seen;
        for (std::uint32_t h = u32_at(movable); h != 0 && seen.size() < 64; h = u32_at(h + 0x18)) seen.push_back(h);
        return seen;
    }

    // Free bytes of the heap, summed over the free list.
    std::uint32_t free_bytes() {
        call(game::mem_region_stats, {region, 0x80200000, 0x80200004});
        return u32_at(0x80200000);
    }
};

}  // namespace heap_test
