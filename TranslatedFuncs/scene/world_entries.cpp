// World entries of the level data by index (none past the block's entry count), and the
// first of a key and id (either of them -1 for any). The search passes over entries that
// do not lie inside the block or are too short to hold their key and id, and finds nothing
// in a block whose offset table does not.

#include <cstdint>

#include "game/functions.hpp"
#include "level_chunks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t world_entry_block = 0x7C;
constexpr std::uint32_t entry_key = 0x00;
constexpr std::uint32_t entry_id = 0x10;  // s16
constexpr std::uint32_t searched_bytes = entry_id + 2;
constexpr std::uint32_t any = 0xFFFFFFFF;

}  // namespace

// a0 world record, a1 index: v0 the entry, 0 for the index -1, an index at or past the
// block's entry count and an entry that does not lie inside the block.
GAME_FUNCTION(scene_helper_d) {
    const level::Extent block = level::loaded_block(vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + world_entry_block));
    vexo::return_s32(ctx, static_cast<std::int32_t>(level::chunk(rdram, block, vexo::arg_u32(ctx, 1)).at));
}

// a0 world record, a1 key, a2 id; v0 the entry or 0.
GAME_FUNCTION(scene_find_entry7c) {
    const level::Extent block = level::loaded_block(vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + world_entry_block));
    const std::uint32_t key = vexo::arg_u32(ctx, 1);
    const std::uint32_t id = vexo::arg_u32(ctx, 2);
    const std::int32_t count = level::chunk_count(rdram, block);
    for (std::int32_t i = 0; i < count; ++i) {
        const level::Extent e = level::chunk(rdram, block, static_cast<std::uint32_t>(i));
        if (!e.holds(0, searched_bytes)) continue;
        const bool key_matches = key == any || vexo::load_u32(rdram, e.at + entry_key) == key;
        const auto entry_id_word = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, e.at + entry_id)));
        if (key_matches && (id == any || entry_id_word == id)) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(e.at));
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
