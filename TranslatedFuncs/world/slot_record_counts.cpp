// Counts over the four player slot records of a match.

#include <cstdint>

#include "../gfx/front_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t slot_records = 0x80165C60;
constexpr std::uint32_t slot_size = 264;
constexpr std::uint32_t slots = 4;
constexpr std::uint32_t out_of_match = 0x02;
constexpr std::uint32_t counted_flag6 = 0x06;
constexpr std::uint32_t active = 0x07;

bool set(const std::uint8_t* rdram, std::uint32_t slot, std::uint32_t byte) {
    return vexo::load_u8(rdram, slot_records + slot_size * slot + byte) != 0;
}

}  // namespace

// v0 the number of slots with byte +6 set; 0 in the one-player game.
GAME_FUNCTION(rec264_count_flag6) {
    std::int32_t count = 0;
    if (vexo::load_u32(rdram, front_records::game_mode_word) != 0) {
        for (std::uint32_t i = 0; i < slots; ++i) count += set(rdram, i, counted_flag6) ? 1 : 0;
    }
    vexo::return_s32(ctx, count);
}

// v0 0 when some slot is active and still in the match, else 1.
GAME_FUNCTION(rec264_none_open) {
    std::int32_t none_open = 1;
    for (std::uint32_t i = 0; i < slots; ++i) {
        if (set(rdram, i, active) && !set(rdram, i, out_of_match)) none_open = 0;
    }
    vexo::return_s32(ctx, none_open);
}

}  // namespace game
