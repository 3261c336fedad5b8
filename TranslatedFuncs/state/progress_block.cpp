// The progress block: its handle, size and seal, loading a stored image, and the small
// routines that patch single fields and seal again.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "progress_records.hpp"
#include "progress_seal.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace progress {

std::uint32_t block_size(std::uint8_t* rdram, MipsContext* ctx) {
    return per_span * abi::call(rdram, ctx, s1_table16_max_span, {}) + fixed_bytes;
}

std::uint32_t data_address(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t handle = vexo::load_u32(rdram, handle_word);
    if (handle == 0) return 0;
    abi::call(rdram, ctx, mem_block_mark_100, {handle});
    return vexo::load_u32(rdram, handle);
}

void allocate_block(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t size = block_size(rdram, ctx);
    vexo::store_u32(rdram, handle_word, abi::call(rdram, ctx, mem_alloc_block, {size, heap_kind, owner_tag}));
}

void reseal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, std::uint32_t size) {
    vexo::store_u32(rdram, data + seal, 0);
    vexo::store_u32(rdram, data + seal, abi::call(rdram, ctx, crc32, {data, size, 1}));
}

bool seal_matches(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, std::uint32_t size) {
    const std::uint32_t stored = vexo::load_u32(rdram, data + seal);
    reseal(rdram, ctx, data, size);
    const std::uint32_t computed = vexo::load_u32(rdram, data + seal);
    vexo::store_u32(rdram, data + seal, stored);
    return computed == stored;
}

}  // namespace progress

namespace {
namespace pr = progress;

void store_unaligned(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) {
    for (std::uint32_t k = 0; k < 4; ++k) vexo::store_u8(rdram, addr + k, static_cast<std::uint8_t>(value >> (24 - 8 * k)));
}

void free_progress_block(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t handle = vexo::load_u32(rdram, pr::handle_word);
    if (handle == 0) return;
    abi::call(rdram, ctx, mem_free_block, {handle});
    vexo::store_u32(rdram, pr::handle_word, 0);
}
}  // namespace

// a0 image of S bytes, a1 port byte or -1: v0 the image's area id when its seal holds,
// else -1. The seal is checked on the image itself, so a refused image leaves the progress
// in the block as it was (every later reseal would otherwise seal the refused bytes); a
// block taken for a refused image is given back, since the heap leaves in it whatever it
// held, which would otherwise read, reseal and save as progress. A port is stored and
// sealed in.
GAME_FUNCTION(progress_load_image) {
    const std::uint32_t image = vexo::arg_u32(ctx, 0);
    const auto port = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const bool fresh_block = vexo::load_u32(rdram, pr::handle_word) == 0;
    if (fresh_block) pr::allocate_block(rdram, ctx);
    const std::uint32_t data = pr::data_address(rdram, ctx);
    const std::uint32_t size = pr::block_size(rdram, ctx);
    if (data == 0 || !pr::seal_matches(rdram, ctx, image, size)) {
        if (fresh_block) free_progress_block(rdram, ctx);
        vexo::return_s32(ctx, -1);
        return;
    }
    for (std::uint32_t k = 0; k < size; ++k) vexo::store_u8(rdram, data + k, vexo::load_u8(rdram, image + k));
    if (port != -1) {
        vexo::store_u8(rdram, data + pr::profile_port, static_cast<std::uint8_t>(port));
        pr::reseal(rdram, ctx, data, size);
    }
    vexo::return_s32(ctx, vexo::load_s32(rdram, data + pr::area_id));
}

GAME_FUNCTION(progress_capture) {
    if (vexo::load_u32(rdram, pr::handle_word) == 0) pr::allocate_block(rdram, ctx);
    if (const std::uint32_t data = pr::data_address(rdram, ctx); data != 0) abi::call(rdram, ctx, progress_capture_into, {data});
}

GAME_FUNCTION(progress_free) { free_progress_block(rdram, ctx); }

GAME_FUNCTION(progress_rec_get) {
    const std::uint32_t data = pr::data_address(rdram, ctx);
    vexo::return_s32(ctx, data != 0 ? vexo::load_s32(rdram, data + pr::area_id) : -1);
}

GAME_FUNCTION(progress_sync_word) {
    const std::uint32_t data = pr::data_address(rdram, ctx);
    if (data == 0) return;
    const std::uint32_t word = vexo::load_u32(rdram, game_state::state_progress_word);
    store_unaligned(rdram, data + pr::state_progress_copy, word);
    store_unaligned(rdram, data + pr::progress_word, word);
    pr::reseal(rdram, ctx, data, pr::block_size(rdram, ctx));
}

GAME_FUNCTION(progress_store_counters) {
    const std::uint32_t data = pr::data_address(rdram, ctx);
    if (data == 0) return;
    const std::uint32_t player = abi::call(rdram, ctx, obj_get_34, {pr::player_slot});
    if (player == 0) return;
    vexo::store_u32(rdram, data + pr::counters, vexo::load_u32(rdram, player + pr::player_counter_a));
    vexo::store_u32(rdram, data + pr::counters + 4, vexo::load_u32(rdram, player + pr::player_counter_b));
    pr::reseal(rdram, ctx, data, pr::block_size(rdram, ctx));
}

GAME_FUNCTION(progress_update_obj) {
    const std::uint32_t data = pr::data_address(rdram, ctx);
    if (data == 0) return;
    const std::uint32_t player = abi::call(rdram, ctx, obj_get_34, {pr::player_slot});
    if (player == 0) return;
    const std::int32_t heading = abi::truncate_to_s32(
        vexo::load_f32(rdram, player + pr::player_heading) * vexo::load_f32(rdram, pr::heading_scale));
    for (std::uint32_t k = 0; k < pr::player_block_bytes; ++k)
        vexo::store_u8(rdram, data + pr::object_bytes + k, vexo::load_u8(rdram, player + pr::player_block + k));
    vexo::store_u16(rdram, data + pr::heading_degrees, static_cast<std::uint16_t>(heading % 360));
    for (std::uint32_t k = 0; k < 3; ++k)
        vexo::store_u32(rdram, data + pr::position + 4 * k, vexo::load_u32(rdram, player + pr::player_position + 4 * k));
    pr::reseal(rdram, ctx, data, pr::block_size(rdram, ctx));
}

}  // namespace game
