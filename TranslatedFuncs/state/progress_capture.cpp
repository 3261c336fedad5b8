// Moving the single-player progress between the running game and the progress block:
// the capture fills and seals it; the apply checks the seal and puts everything back. A
// stored image is outside input even with a good seal (the seal is a checksum), so every
// chunk index, length and port it carries is checked before it is used.

#include <algorithm>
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
namespace {

namespace pr = progress;
using abi::call;
using vexo::load_u32;
using vexo::load_u8;

void copy_bytes(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) vexo::store_u8(rdram, to + k, load_u8(rdram, from + k));
}

void store_unaligned(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) {
    for (std::uint32_t k = 0; k < 4; ++k) vexo::store_u8(rdram, addr + k, static_cast<std::uint8_t>(value >> (24 - 8 * k)));
}
std::uint32_t load_unaligned(const std::uint8_t* rdram, std::uint32_t addr) {
    std::uint32_t v = 0;
    for (std::uint32_t k = 0; k < 4; ++k) v = v << 8 | load_u8(rdram, addr + k);
    return v;
}

// The area block: chunk 0 of the level block, 0 without a level block.
std::uint32_t area_block(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t level = load_u32(rdram, pr::level_block);
    return level != 0 ? call(rdram, ctx, chunk_ptr, {level, 0}) : 0;
}

void store_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data) {
    call(rdram, ctx, progress_store_state, {data});
}

// The apply shared by the two entry points: 0 without a block, else 1.
std::int32_t apply(std::uint8_t* rdram, MipsContext* ctx, bool with_level) {
    const std::uint32_t data = pr::data_address(rdram, ctx);
    if (data == 0) return 0;
    if (!pr::seal_matches(rdram, ctx, data, pr::block_size(rdram, ctx))) return 1;
    const std::uint32_t id = load_u32(rdram, data + pr::area_id);
    if (call(rdram, ctx, s1_table16_lookup, {id}) == 0) return 1;
    vexo::store_u32(rdram, game_state::state_progress_word, load_unaligned(rdram, data + pr::progress_word));
    if (with_level) {
        vexo::store_u32(rdram, pr::current_area, load_u8(rdram, data + pr::current_area_byte));
        call(rdram, ctx, progress_chunks_load, {data});
        call(rdram, ctx, progress_chunk_load, {data});
    }
    if (const std::uint32_t player = call(rdram, ctx, obj_get_34, {pr::player_slot}); player != 0) {
        call(rdram, ctx, obj_state_restore, {player, data});
        vexo::store_u32(rdram, player + pr::player_area, id);
        call(rdram, ctx, progress_restore_state, {data});
    }
    return 1;
}

}  // namespace

// a0 data: fills the S bytes from the player object, the game state and the level, then
// seals; only for a player in an area of the game's table with word +0x6E8 above 0.
GAME_FUNCTION(progress_capture_into) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = call(rdram, ctx, obj_get_34, {pr::player_slot});
    if (data == 0 || player == 0) return;
    const std::uint32_t id = load_u32(rdram, player + pr::player_area);
    const std::uint32_t entry = call(rdram, ctx, s1_table16_lookup, {id});
    if (entry == 0 || static_cast<std::int32_t>(id) == -1 || vexo::load_s32(rdram, player + pr::player_lives) <= 0) return;
    const std::uint32_t size = pr::block_size(rdram, ctx);
    vexo::fill_rdram(rdram, data, 0, size);
    vexo::store_u32(rdram, data + pr::area_id, id);
    vexo::store_u8(rdram, data + pr::current_area_byte, static_cast<std::uint8_t>(load_u32(rdram, pr::current_area)));
    vexo::store_u32(rdram, data + pr::counter_copy, load_u32(rdram, player + pr::player_counter_a));
    if (const std::uint32_t marker = load_u32(rdram, player + pr::player_marker); marker != 0)
        vexo::store_u8(rdram, data + pr::marker_byte, load_u8(rdram, marker + pr::marker_saved_byte));
    call(rdram, ctx, obj_state_store, {player, data});
    store_state(rdram, ctx, data);
    call(rdram, ctx, progress_chunks_save, {data, load_u32(rdram, entry + 4), load_u32(rdram, entry + 8)});
    call(rdram, ctx, progress_chunk_save, {data});
    pr::reseal(rdram, ctx, data, size);
}

GAME_FUNCTION(progress_rec_store) {
    const std::uint32_t data = pr::data_address(rdram, ctx);
    if (data == 0) return;
    store_state(rdram, ctx, data);
    pr::reseal(rdram, ctx, data, pr::block_size(rdram, ctx));
}

// a0 data: the progress word, the game state's persistent bytes, the language, contestant
// record 0 and the settings of its port.
GAME_FUNCTION(progress_store_state) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    const std::uint32_t word = load_u32(rdram, game_state::state_progress_word);
    store_unaligned(rdram, data + pr::state_progress_copy, word);
    store_unaligned(rdram, data + pr::progress_word, word);
    copy_bytes(rdram, game_state::persistent, data + pr::game_state, game_state::persistent_bytes);
    vexo::store_u8(rdram, data + pr::language_byte, static_cast<std::uint8_t>(load_u32(rdram, pr::language)));
    copy_bytes(rdram, pr::contestant_zero + pr::profile_first, data + pr::profile, pr::profile_bytes);
    const auto port = static_cast<std::uint32_t>(vexo::load_s8(rdram, pr::contestant_zero + pr::profile_port_byte));
    copy_bytes(rdram, pr::port_settings_table + pr::port_settings_bytes * port, data + pr::port_settings, pr::port_settings_bytes);
}

// a0 data: the reverse; the port record is written only for a port 0-3.
GAME_FUNCTION(progress_restore_state) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    copy_bytes(rdram, data + pr::game_state, game_state::persistent, game_state::persistent_bytes);
    copy_bytes(rdram, data + pr::profile, pr::contestant_zero + pr::profile_first, pr::profile_bytes);
    vexo::store_u32(rdram, pr::language, load_u8(rdram, data + pr::language_byte));
    const auto port = vexo::load_s8(rdram, pr::contestant_zero + pr::profile_port_byte);
    if (port >= 0 && static_cast<std::uint32_t>(port) < pr::ports)
        copy_bytes(rdram, data + pr::port_settings, pr::port_settings_table + pr::port_settings_bytes * static_cast<std::uint32_t>(port),
                   pr::port_settings_bytes);
}

GAME_FUNCTION(progress_apply) { vexo::return_s32(ctx, apply(rdram, ctx, true)); }
GAME_FUNCTION(progress_apply_obj) { vexo::return_s32(ctx, apply(rdram, ctx, false)); }

namespace {
// Chunk 1 of the level block and its size; 0 without a level block.
std::uint32_t level_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t& size) {
    const std::uint32_t level = load_u32(rdram, pr::level_block);
    size = 0;
    if (level == 0) return 0;
    size = call(rdram, ctx, chunk_size, {level, 1});
    return call(rdram, ctx, chunk_ptr, {level, 1});
}
// The room chunk 1 has in the block, before the area chunk list.
constexpr std::uint32_t level_chunk_room = pr::area_chunks - pr::level_chunk;
}  // namespace

// a0 data. A chunk 1 larger than its room in the block is cut to that room.
GAME_FUNCTION(progress_chunk_save) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    std::uint32_t size = 0;
    const std::uint32_t chunk = level_chunk(rdram, ctx, size);
    if (chunk != 0) copy_bytes(rdram, chunk, data + pr::level_chunk, std::min(size, level_chunk_room));
}

GAME_FUNCTION(progress_chunk_load) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    std::uint32_t size = 0;
    const std::uint32_t chunk = level_chunk(rdram, ctx, size);
    if (chunk != 0) copy_bytes(rdram, data + pr::level_chunk, chunk, std::min(size, level_chunk_room));
}

// a0 data, a1 lo, a2 hi: the area chunks lo..hi as {index, length, bytes}, ended by 0xFF.
// The list stops before an entry that would not leave room for the end mark inside the S
// bytes, or whose length does not fit its byte.
GAME_FUNCTION(progress_chunks_save) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    const auto lo = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    auto hi = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint64_t end = static_cast<std::uint64_t>(data) + pr::block_size(rdram, ctx);
    const std::uint32_t areas = area_block(rdram, ctx);
    std::uint32_t at = data + pr::area_chunks;
    if (areas != 0) {
        const auto span = static_cast<std::int32_t>(call(rdram, ctx, s1_table16_max_span, {}));
        const auto count = static_cast<std::int32_t>(load_u32(rdram, areas));
        hi = std::min({hi, lo + span - 1, count - 1});
        for (std::int32_t i = lo; i <= hi; ++i) {
            const std::uint32_t length = call(rdram, ctx, chunk_size, {areas, static_cast<std::uint32_t>(i)});
            if (length > 0xFF || static_cast<std::uint64_t>(at) + 2 + length + 1 > end) break;
            vexo::store_u8(rdram, at, static_cast<std::uint8_t>(i));
            vexo::store_u8(rdram, at + 1, static_cast<std::uint8_t>(length));
            copy_bytes(rdram, call(rdram, ctx, chunk_ptr, {areas, static_cast<std::uint32_t>(i)}), at + 2, length);
            at += 2 + length;
        }
    }
    vexo::store_u8(rdram, at, pr::area_chunks_end);
}

// a0 data: each stored chunk back into the area block. The walk stays inside the S bytes;
// an entry is taken only for an index below the block's chunk count and a length within
// that chunk's size.
GAME_FUNCTION(progress_chunks_load) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    const std::uint32_t areas = area_block(rdram, ctx);
    if (areas == 0) return;
    const std::uint32_t count = load_u32(rdram, areas);
    const std::uint64_t end = static_cast<std::uint64_t>(data) + pr::block_size(rdram, ctx);
    std::uint64_t at = data + pr::area_chunks;
    while (at + 2 <= end) {
        const std::uint8_t index = load_u8(rdram, static_cast<std::uint32_t>(at));
        if (index == pr::area_chunks_end) break;
        const std::uint32_t length = load_u8(rdram, static_cast<std::uint32_t>(at + 1));
        if (at + 2 + length > end) break;
        if (index < count && length <= call(rdram, ctx, chunk_size, {areas, index}))
            copy_bytes(rdram, static_cast<std::uint32_t>(at + 2), call(rdram, ctx, chunk_ptr, {areas, index}), length);
        at += 2 + length;
    }
}

}  // namespace game
