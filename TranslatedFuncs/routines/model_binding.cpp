// Binding an object to its items in the resource cache: from the object's descriptor item
// the keys of its model, pair and animation items; then the model, the object's matrix and
// world bounds, fresh animation tracks and the first animation. Only a complete binding
// marks the object bound.

#include <cstdint>
#include <optional>

#include "../core/heap_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t descriptor_tag = 0x800F8ED0;
constexpr std::uint32_t pair_tag = 0x800F8EE4;
constexpr std::uint32_t model_tag = 0x800F8EF8;
constexpr std::uint32_t descriptor_bytes = 0x20;

// Entries of the descriptor item.
constexpr std::uint32_t model_entry = 0;
constexpr std::uint32_t pair_entry = 1;
constexpr std::uint32_t anim_entry = 2;
// The descriptor words read: the count and the offsets of entries 0 to 2 and the end of 0.
constexpr std::uint32_t descriptor_words_read = 4 + 4 * 3;

// Chunks of the model item.
constexpr std::uint32_t header_chunk = 0;
constexpr std::uint32_t box_bytes = 24;
constexpr std::uint32_t id_table_chunk = 1;
constexpr std::uint32_t id_count = 4;

constexpr std::uint32_t flag_stays_unwarped = 0x100000;  // brain flags
constexpr std::uint32_t translation = object::matrix + 0x30;

std::uint32_t request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t key, std::uint32_t size, std::uint32_t tag) {
    return abi::call(rdram, ctx, res_get, {key, key, size, 0, 0, 0, tag, 1});
}

// The descriptor key of table entry `index`, or nothing when the table has no such entry.
std::optional<std::uint32_t> descriptor_key(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table,
                                            std::uint32_t base, std::uint32_t index) {
    if (index >= load_u32(rdram, table)) return std::nullopt;
    return abi::call(rdram, ctx, chunk_ptr_rebased, {table, base, index});
}

// The pair item's count and size, when the item can be had now.
void note_pair(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    abi::StackFrame frame(ctx, 8);
    if (abi::call(rdram, ctx, res_load_counted_b,
                  {frame.at(0), load_u32(rdram, obj + object::pair_table_item), pair_tag, 1}) == 0)
        return;
    const std::uint32_t count = load_u32(rdram, load_u32(rdram, frame.at(0)));
    vexo::store_u8(rdram, obj + object::pair_count, static_cast<std::uint8_t>(count));
    store_u32(rdram, obj + object::pair_table_size, (count * 4 + 15) & ~7u);
}

// Passes the matrix translation through the warp slots' point chain.
void warp_translation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t t = obj + translation;
    abi::StackFrame frame(ctx, math::vec3_bytes);
    abi::call(rdram, ctx, list_call_each,
              {frame.at(0), load_u32(rdram, t), load_u32(rdram, t + 4), load_u32(rdram, t + 8)});
    for (std::uint32_t i = 0; i < math::vec3_bytes; i += 4) store_u32(rdram, t + i, load_u32(rdram, frame.at(i)));
}

// Requests animation i as obj_set_anim does, and keeps it as the object's last animation.
void request_first(std::uint8_t* rdram, std::uint32_t obj, std::int32_t i) {
    vexo::store_u16(rdram, obj + object::anim_playing, static_cast<std::uint16_t>(i));
    vexo::store_u8(rdram, obj + object::anim_ended, 0);
    if (vexo::load_s16(rdram, obj + object::anim_index) != i) vexo::store_u8(rdram, obj + object::entry_started_123, 1);
    vexo::store_u8(rdram, obj + object::brain + brain::animated_id, 0xFF);
    vexo::store_u8(rdram, obj + object::brain + brain::anim_index, static_cast<std::uint8_t>(i));
}

void bind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t table, std::uint32_t base,
          std::int32_t first) {
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~object::flag_anim_table);
    store_u32(rdram, obj + object::cached_pair, 0xFFFFFFFFu);
    store_u32(rdram, obj + object::pair_first_item, 0);
    store_u32(rdram, obj + object::pair_first_size, 0);

    const auto found = descriptor_key(rdram, ctx, table, base, vexo::load_u16(rdram, obj + object::kind_id));
    if (!found) return;
    const std::uint32_t key = *found;
    const std::uint32_t descriptor = request(rdram, ctx, key, descriptor_bytes, descriptor_tag);
    if (descriptor == 0 || load_u32(rdram, descriptor + heap::block::size) < descriptor_words_read) return;
    const std::uint32_t entries = load_u32(rdram, descriptor + heap::block::mem);

    store_u32(rdram, obj + object::pair_table_item,
              abi::call(rdram, ctx, chunk_ptr_rebased, {entries, key, pair_entry}));
    note_pair(rdram, ctx, obj);
    store_u32(
        rdram, obj + object::model_item,
        abi::call(rdram, ctx, chunk_ptr_size_rebased, {entries, key, model_entry, obj + object::model_item_size}));
    store_u32(rdram, obj + object::anim_item, abi::call(rdram, ctx, chunk_ptr_rebased, {entries, key, anim_entry}));

    const std::uint32_t model = request(rdram, ctx, load_u32(rdram, obj + object::model_item),
                                        load_u32(rdram, obj + object::model_item_size), model_tag);
    if (model == 0) return;
    const auto header = item_chunks::chunk(rdram, model, header_chunk);
    const auto ids = item_chunks::chunk(rdram, model, id_table_chunk);
    if (!header || header->bytes < box_bytes || !ids || ids->bytes < id_count + 4) return;

    abi::call_at(rdram, ctx, load_u32(rdram, obj + object::brain + brain::run_routine), {obj, obj + object::brain});
    if ((load_u32(rdram, obj + object::brain_flags) & flag_stays_unwarped) == 0) warp_translation(rdram, ctx, obj);
    abi::call(rdram, ctx, gfx_box_transform, {obj + object::matrix, header->address, obj + object::box_min});
    abi::call(rdram, ctx, anim_track_init, {obj + object::anim_time});
    abi::call(rdram, ctx, anim_track_init, {obj + object::previous_track});
    vexo::store_u8(rdram, obj + object::anim_entry_count,
                   static_cast<std::uint8_t>(load_u32(rdram, ids->address + id_count)));
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | object::flag_anim_table);

    std::int32_t i = -first;
    if (first > 0) {
        i = static_cast<std::int32_t>(
            abi::call(rdram, ctx, obj_anim_pick, {obj, static_cast<std::uint32_t>(first), 0xFFFFFFFFu}));
        if (i == -1) i = 0;
    }
    request_first(rdram, obj, i);
}

}  // namespace

// a0 object, a1 offset table of the descriptor keys, a2 their base key, a3 the first
// animation (above 0 an animation id, otherwise minus an animation index). The object's
// table index must name an entry of the table, and its model item must hold the model box
// and the animation id count; otherwise the object stays unbound.
GAME_FUNCTION(obj_bind_model) {
    bind(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2),
         static_cast<std::int32_t>(vexo::arg_u32(ctx, 3)));
}

}  // namespace game
