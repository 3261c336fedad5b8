// Small routines of the loaded scene: its type table, the link entries it enables, the
// optional extra block and the cell models the player has already taken.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "level_chunks.hpp"
#include "scene_setup_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace w = scene_setup_words;
using vexo::load_u32;
using vexo::load_u8;

constexpr std::uint32_t table_first = 8;

// Link entry (24 bytes).
constexpr std::uint32_t link_byte_11 = 0x11;  // 0: attached directly, s: gated by byte s of the gate chunk
constexpr std::uint32_t link_word_14 = 0x14;
constexpr std::uint32_t link_enable_bit = 0x17;
constexpr std::uint32_t never_attached_kind = 0x107;  // bits 8..23 of word +0x14

// Cell model (312 bytes) and its type record.
constexpr std::uint32_t cell_model_size = 312;
constexpr std::uint32_t cell_model_type = 0x18;
constexpr std::uint32_t cell_model_switch = 0x12E;  // s16
constexpr std::uint32_t type_shown_byte = 6;        // bit 0: shown
constexpr std::int32_t first_pickup_switch = 60;
constexpr std::int32_t last_pickup_switch = 74;
constexpr std::uint32_t taken_bits = 0xBD8;

std::uint32_t chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t i) {
    return abi::call(rdram, ctx, chunk_ptr, {block, i});
}

}  // namespace

// a0 world record, a1 index: v0 the u16 entry of the type table; 0 for an index outside
// the entries the loaded table holds.
GAME_FUNCTION(scene_type_field) {
    const std::uint32_t table = load_u32(rdram, vexo::arg_u32(ctx, 0) + w::type_table);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    if (index < 0 || index >= level::counted_held(rdram, table, 2)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, vexo::load_u16(rdram, table + table_first + 2 * static_cast<std::uint32_t>(index)));
}

// a0 world record.
GAME_FUNCTION(scene_extra_release) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t handle = load_u32(rdram, world + w::extra_handle);
    if (handle == 0) return;
    const std::uint32_t list = chunk(rdram, ctx, load_u32(rdram, world + w::extra_list_block), 0);
    std::uint32_t at = list;
    for (std::uint32_t record; (record = load_u32(rdram, at)) != 0; at += 4) {
        vexo::store_u32(rdram, record + 8, load_u32(rdram, record + 8) & ~3u);
    }
    if (at != list) abi::call(rdram, ctx, mem_purge_all, {});
    abi::call(rdram, ctx, mem_free_block, {handle});
    vexo::store_u32(rdram, world + w::extra_handle, 0);
    vexo::store_u32(rdram, world + w::extra_list_block, 0);
}

// a0 world record, a1 24-byte link entry.
GAME_FUNCTION(scene_link_if_enabled) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = load_u32(rdram, world + w::enable_block);
    const std::uint32_t scenes = chunk(rdram, ctx, block, 0);
    const std::uint32_t scene = chunk(rdram, ctx, scenes, load_u32(rdram, world + w::current_scene));
    const std::uint32_t enable_bits = chunk(rdram, ctx, chunk(rdram, ctx, scene, 2), 1);
    const std::uint8_t b = load_u8(rdram, entry + link_enable_bit);
    if ((load_u8(rdram, enable_bits + (b >> 3)) & (1u << (b & 7))) == 0) return;
    const std::uint8_t gate = load_u8(rdram, entry + link_byte_11);
    bool attach;
    if (gate == 0) {
        attach = ((load_u32(rdram, entry + link_word_14) >> 8) & 0xFFFF) != never_attached_kind;
    } else {
        const std::uint32_t gates = chunk(rdram, ctx, chunk(rdram, ctx, block, 1), 1);
        attach = load_u8(rdram, gates + gate) == 0;
    }
    if (attach) abi::call(rdram, ctx, objlink_attach, {entry, 0});
}

// a0 world record.
GAME_FUNCTION(scene_models_mark_taken) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
    if (player == 0) return;
    const std::uint32_t taken = load_u32(rdram, player + taken_bits);
    const std::int32_t cells = vexo::load_s32(rdram, world + w::loaded_cell_count);
    for (std::int32_t c = 0; c < cells; ++c) {
        const std::uint32_t handle =
            load_u32(rdram, world + w::loaded_cells + w::loaded_cell_size * static_cast<std::uint32_t>(c));
        const std::uint32_t models = chunk(rdram, ctx, load_u32(rdram, handle), 0);
        const std::int32_t count = vexo::load_s32(rdram, models + 4);
        for (std::int32_t m = 0; m < count; ++m) {
            const std::uint32_t model = models + table_first + cell_model_size * static_cast<std::uint32_t>(m);
            const std::int32_t id = vexo::load_s16(rdram, model + cell_model_switch);
            if (id < first_pickup_switch || id > last_pickup_switch) continue;
            if ((taken & (1u << ((id - first_pickup_switch) & 31))) == 0) continue;
            const std::uint32_t type = load_u32(rdram, model + cell_model_type);
            if (type == 0) continue;  // no type record to show
            vexo::store_u8(rdram, type + type_shown_byte, load_u8(rdram, type + type_shown_byte) | 1);
        }
    }
}

}  // namespace game
