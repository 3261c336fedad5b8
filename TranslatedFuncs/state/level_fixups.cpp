// Completion routines of the level's blocks and the placement tables of the selected
// sub-level. A routine runs once, when its block has arrived: it unpacks the block into a
// private copy and turns the indices and offsets the block stores into addresses, scales
// its coordinates or registers its tables. References that point outside their table
// become 0, and records are read only where their chunk holds them.

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "../core/list_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "level_blocks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ll = world::level_load;
namespace pl = world::placement;
namespace lb = level_blocks;
using abi::call;

using screen_helpers::put;
using screen_helpers::u32;

// The factor of the type table's distances, in the game's data.
constexpr std::uint32_t type_scale = 0x800FAFAC;
// Cleared while the placement entries are attached.
constexpr std::uint32_t attaching_done = 0x80114968;

// Effect table (entry 4): 60-byte records in chunk 2 whose nine words from +0x18 are
// offsets into chunk 0, and an item index at +0x14.
constexpr std::uint32_t effect_record_size = 60;
constexpr std::uint32_t effect_item = 0x14;
constexpr std::uint32_t effect_offsets = 0x18;
constexpr std::uint32_t effect_offset_count = 9;

// Type table (entry 1): kind 1 and kind 11 records hold distances.
namespace tr = world::type_record;
constexpr std::uint32_t kind_1_floats[] = {0x2C, 0x34, 0x38, 0x54, 0x58, 0x5C};
constexpr std::uint32_t kind_11_floats[] = {0xF0, 0xF4};

// Paths (sub-level entry 2): 56-byte records in chunk 1 of every path, whose word +0xC
// is a triangle index of the geometry block's chunk 2.
constexpr std::uint32_t path_record_size = 56;
constexpr std::uint32_t path_triangle = 0xC;
constexpr std::uint32_t geometry_triangles = 2;
constexpr std::uint32_t triangle_size = 32;

// Placement block (sub-level entry 7): companions of table A, table A, companions of
// table B, table B.
constexpr std::uint32_t activated_kinds[] = {1, 4, 2, 10};

constexpr std::int32_t none = -1;

// Unpacks the request's block; the routine does its work only when that succeeded.
bool fetched(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t slot) {
    return call(rdram, ctx, res_fetch, {slot, 0}) != 0;
}

// The enable bits of the selected sub-entry in buffer A.
level::Extent placement_enable_bits(const std::uint8_t* rdram, std::uint32_t w) {
    constexpr std::uint32_t placement_part = 2;
    return lb::enable_bits(rdram, u32(rdram, w + ll::buffer_a), ll::buffer_a_size,
                           vexo::load_s32(rdram, w + world::current_area), placement_part);
}

// Runs `visit` on every entry of placement table A, then of table B.
template <typename Visit>
void each_placement(const std::uint8_t* rdram, std::uint32_t w, Visit visit) {
    const std::pair<std::uint32_t, std::uint32_t> tables[] = {{world::object_link_count, world::object_links},
                                                             {world::key_link_count, world::key_links}};
    for (const auto& [count_field, table_field] : tables) {
        const auto count = vexo::load_s32(rdram, w + count_field);
        const std::uint32_t table = u32(rdram, w + table_field);
        for (std::int32_t i = 0; i < count; ++i) visit(table + pl::entry_size * static_cast<std::uint32_t>(i));
    }
}

void activate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, bool only_listed_kinds) {
    put(rdram, attaching_done, 0);
    each_placement(rdram, w, [&](std::uint32_t entry) {
        const std::uint8_t kind = vexo::load_u8(rdram, entry + pl::entry_kind);
        bool listed = false;
        for (std::uint32_t k : activated_kinds) listed = listed || kind == k;
        if (!only_listed_kinds || listed) call(rdram, ctx, scene_link_if_enabled, {w, entry});
    });
    put(rdram, attaching_done, 1);
}

}  // namespace

// a0 world record, a1 slot: the effect table's item indices become item addresses and its
// offsets addresses in chunk 0.
GAME_FUNCTION(world_fix_entry4) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    if (!fetched(rdram, ctx, slot)) return;
    const level::Extent b = lb::request_block(rdram, slot);
    const level::Extent c2 = level::chunk(rdram, b, 2);
    const std::uint32_t c0 = level::chunk(rdram, b, 0).at;
    const std::uint32_t n = lb::record_count(rdram, c2, effect_record_size);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t r = lb::record_at(c2, effect_record_size, i);
        const auto item = vexo::load_s32(rdram, r + effect_item);
        // A negative index other than "none" names no item either.
        const std::uint32_t address =
            item < 0 ? 0 : call(rdram, ctx, scene_table58_entry, {w, static_cast<std::uint32_t>(item)});
        put(rdram, r + effect_item, address);
        for (std::uint32_t k = 0; k < effect_offset_count; ++k) {
            const std::uint32_t at = r + effect_offsets + 4 * k;
            put(rdram, at, u32(rdram, at) + c0);
        }
    }
}

// a0 world record, a1 slot: the type table's distances scaled to the world's units.
GAME_FUNCTION(world_fix_entry1) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const float factor = vexo::load_f32(rdram, type_scale);
    if (!fetched(rdram, ctx, slot)) return;
    const level::Extent b = lb::request_block(rdram, slot);
    const std::int32_t count = level::chunk_count(rdram, b);
    for (std::int32_t i = 0; i < count; ++i) {
        const level::Extent r = level::chunk(rdram, b, static_cast<std::uint32_t>(i));
        if (!r.holds(0, tr::word_8 + 4)) continue;
        put(rdram, r.at + tr::word_8, u32(rdram, r.at + tr::word_4));
        const std::uint32_t kind = u32(rdram, r.at + tr::kind);
        auto scale = [&](std::span<const std::uint32_t> fields) {
            for (std::uint32_t f : fields) {
                if (r.holds(f, 4)) vexo::store_f32(rdram, r.at + f, vexo::load_f32(rdram, r.at + f) * factor);
            }
        };
        if (kind == tr::kind_pairable) {
            scale(kind_1_floats);
        } else if (kind == tr::kind_start) {
            scale(kind_11_floats);
        }
    }
}

// a0 world record, a1 slot: every path record's triangle index becomes the triangle's
// address in the geometry block, 0 for none and for an index outside the triangles.
GAME_FUNCTION(world_fix_subentry2) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    if (!fetched(rdram, ctx, slot)) return;
    const level::Extent b = lb::request_block(rdram, slot);
    const level::Extent triangles = level::world_block_chunk(rdram, w, ll::geometry_block, geometry_triangles);
    const std::uint32_t triangle_count = lb::record_count(rdram, triangles, triangle_size);
    const std::int32_t paths = level::chunk_count(rdram, b);
    for (std::int32_t i = 0; i < paths; ++i) {
        const level::Extent d = level::chunk(rdram, level::chunk(rdram, b, static_cast<std::uint32_t>(i)), 1);
        const std::uint32_t n = lb::record_count(rdram, d, path_record_size);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t field = lb::record_at(d, path_record_size, k) + path_triangle;
            const auto index = vexo::load_s32(rdram, field);
            const bool inside = index >= 0 && static_cast<std::uint32_t>(index) < triangle_count;
            put(rdram, field, inside ? lb::record_at(triangles, triangle_size, static_cast<std::uint32_t>(index)) : 0);
        }
    }
    put(rdram, w + ll::sub_entry2_data, b.at);
}

// a0 world record, a1 slot: the two placement tables, their free link nodes and the
// entries enabled for the selected sub-entry.
GAME_FUNCTION(world_fix_subentry7) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    if (!fetched(rdram, ctx, slot)) return;
    const level::Extent b = lb::request_block(rdram, slot);
    const level::Extent c0 = level::chunk(rdram, b, 0), c1 = level::chunk(rdram, b, 1);
    const level::Extent c2 = level::chunk(rdram, b, 2), c3 = level::chunk(rdram, b, 3);
    // A table's count goes no further than the entries its chunk holds.
    const auto count_of = [&](level::Extent counted, level::Extent entries) {
        const std::uint64_t fit = entries.holds(0, lb::records_first)
                                      ? (std::uint64_t{entries.size} - lb::records_first) / pl::entry_size
                                      : 0;
        const std::int32_t claimed = counted.holds(0, lb::records_first) ? vexo::load_s32(rdram, counted.at + 4) : 0;
        return claimed <= 0 ? 0u : static_cast<std::uint32_t>(std::min<std::uint64_t>(claimed, fit));
    };
    const auto records = [](level::Extent c) { return c.present() ? c.at + lb::records_first : 0u; };
    put(rdram, w + world::object_link_count, count_of(c0, c1));
    put(rdram, w + world::object_link_keys, records(c0));
    put(rdram, w + world::object_links, records(c1));
    put(rdram, w + world::key_link_count, count_of(c2, c3));
    put(rdram, w + world::key_link_keys, records(c2));
    put(rdram, w + world::key_links, records(c3));

    call(rdram, ctx, list_init, {w + world::pending_links, 0, pl::node_next});
    call(rdram, ctx, list_init, {w + world::free_pending_links, 0, pl::node_next});
    for (std::uint32_t k = 0; k < pl::link_node_count; ++k)
        call(rdram, ctx, list_push_back, {w + world::free_pending_links, w + pl::link_nodes + pl::link_node_size * k});

    const level::Extent bits = placement_enable_bits(rdram, w);
    each_placement(rdram, w, [&](std::uint32_t e) {
        std::uint8_t flags = vexo::load_u8(rdram, e + pl::entry_flags);
        if (vexo::load_u8(rdram, e + pl::entry_second_state) != 0) flags &= static_cast<std::uint8_t>(~pl::flag_on);
        if (lb::bit_set(rdram, bits, vexo::load_u8(rdram, e + pl::entry_enable_bit))) flags |= pl::flags_enabled;
        vexo::store_u8(rdram, e + pl::entry_flags, flags);
    });
}

// a0 world record: every placement entry offered to the activation.
GAME_FUNCTION(world_placement_activate_all) { activate(rdram, ctx, vexo::arg_u32(ctx, 0), false); }

// a0 world record: only the entries of kinds 1, 2, 4 and 10.
GAME_FUNCTION(world_placement_activate_kinds) { activate(rdram, ctx, vexo::arg_u32(ctx, 0), true); }

// a0 world record: every active link node detaches its entry and returns to the free list.
GAME_FUNCTION(world_placement_release_links) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t active = w + world::pending_links;
    for (std::uint32_t node = u32(rdram, active + intrusive_list::head); node != 0;) {
        const std::uint32_t next = u32(rdram, node + pl::node_next);
        call(rdram, ctx, objlink_attach, {u32(rdram, node + pl::node_entry), 0});
        call(rdram, ctx, list_remove, {active, node});
        call(rdram, ctx, list_push_front, {w + world::free_pending_links, node});
        node = next;
    }
}

}  // namespace game
