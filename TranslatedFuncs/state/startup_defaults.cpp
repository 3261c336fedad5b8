// The start-up state: the game-state block's persistent settings, the headers of the five
// contestant records and the four per-port settings entries, given once at boot, and the
// header set-up of one record on its own.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace ps = player_slot;

// Every bit but the top one of the code bits is cleared at boot.
constexpr std::uint32_t all_but_top_bit = 0x7FFFFFFF;

constexpr std::uint32_t entry_count = 4;

// The start-up bytes of a per-port settings entry by offset, and the order they are written in.
constexpr std::uint8_t entry_start_bytes[ps::control_entry_size] = {0x80, 0x80, 0, 1, 0, 1, 1, 3};
constexpr std::uint32_t entry_write_order[ps::control_entry_size] = {0, 1, 3, 2, 5, 4, 6, 7};

std::uint32_t settings_entry(std::uint32_t e) { return ps::control_settings + ps::control_entry_size * e; }

void start_entry(std::uint8_t* rdram, std::uint32_t e) {
    for (std::uint32_t offset : entry_write_order)
        vexo::store_u8(rdram, settings_entry(e) + offset, entry_start_bytes[offset]);
}

// An entry index outside 0..3, negative ones included, falls back to entry 0.
std::uint32_t entry_or_first(std::uint32_t e) { return e < entry_count ? e : 0; }

void start_header(std::uint8_t* rdram, std::uint32_t record, std::uint8_t number, std::uint32_t e) {
    vexo::store_u8(rdram, record + ps::player_index, number);
    vexo::store_u8(rdram, record + ps::active, 0);
    vexo::store_u8(rdram, record + ps::percent_adjust, 0);
    vexo::store_u8(rdram, record + ps::control_entry, static_cast<std::uint8_t>(e));
    vexo::store_u8(rdram, record + ps::marker, 1);
    start_entry(rdram, e);
}

}  // namespace

// a0 the game-state block: the start-up state of its persistent settings, of the five
// contestant records' headers and of the four per-port settings entries.
GAME_FUNCTION(state_defaults_init) {
    const std::uint32_t state = vexo::arg_u32(ctx, 0);
    auto field = [&](std::uint32_t addr) { return state + (addr - gs::block); };
    vexo::store_u8(rdram, field(gs::option_music), 0xC0);
    vexo::store_u8(rdram, field(gs::option_effects), 0xFF);
    vexo::store_u8(rdram, field(gs::option_streams), 0xFF);
    vexo::store_u8(rdram, field(gs::option_2d_alpha), 0x80);
    vexo::store_u8(rdram, field(gs::option_team_markers), 2);
    vexo::store_u8(rdram, field(gs::option_output_mode), 1);
    vexo::store_u8(rdram, field(gs::option_b9), 1);
    vexo::store_u32(rdram, field(gs::frame_state_word), 0);
    vexo::store_u8(rdram, field(gs::option_side_by_side), 0);
    vexo::store_u8(rdram, field(gs::option_video_mode), 0);
    vexo::store_u32(rdram, field(gs::state_mode), 0);
    vexo::store_u32(rdram, field(gs::state_menu_choice), 1);
    vexo::store_u8(rdram, field(gs::persistent_byte_d4), 0);
    abi::call(rdram, ctx, memset, {field(gs::state_progress_word), 0, 4});
    abi::call(rdram, ctx, state_clear_bits, {all_but_top_bit});

    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        const std::uint32_t e = entry_or_first(abi::call(rdram, ctx, util_index4_from_one, {k}));
        start_header(rdram, ps::record(k), static_cast<std::uint8_t>(k), e);
    }
    const std::uint32_t profile = ps::record(0);
    start_header(rdram, profile, 0, 0);
    vexo::store_u8(rdram, profile + ps::active, 1);
}

// a0 contestant record, a1 its number, a2 settings entry index: v0 the entry's address, once
// the record's header and the entry have their start-up values.
GAME_FUNCTION(rec264_init_header) {
    const std::uint32_t e = entry_or_first(vexo::arg_u32(ctx, 2));
    start_header(rdram, vexo::arg_u32(ctx, 0), static_cast<std::uint8_t>(vexo::arg_u32(ctx, 1)), e);
    vexo::return_s32(ctx, static_cast<std::int32_t>(settings_entry(e)));
}

}  // namespace game
