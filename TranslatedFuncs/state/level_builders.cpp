// Builders of the sub-level's geometry and object array: completion routines that turn the
// byte-planar grids of a loaded block into the vertex and triangle records and the 872-byte
// objects the game runs on, place the players at start points of the level index and pair
// the objects that want a partner. The grids are cartridge data: a grid is used only where
// its block holds all its bytes and its records have the size they must have, and a
// vertex or neighbour index outside its part is not followed.

#include <algorithm>
#include <cstdint>

#include "../core/heap_records.hpp"
#include "../core/request_records.hpp"
#include "../math/collision_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "level_blocks.hpp"
#include "level_index.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ll = world::level_load;
namespace lb = level_blocks;
namespace li = level_index;
namespace tr = world::type_record;
namespace pr = world::placement_record;
namespace gs = game_state;
namespace ps = player_slot;
using abi::call;

using screen_helpers::f32;
using screen_helpers::put;
using screen_helpers::u32;

// Byte grid: {width, height}, then the bytes.
constexpr std::uint32_t grid_width = 0, grid_height = 4, grid_bytes = 8;

// Rebuilt geometry block: a four-entry offset table, then the parts.
constexpr std::uint32_t geometry_parts = 4;
// Twenty-four bytes hold the part count word followed by five offsets (the four part starts and
// the end), written at nb and nb+4 through nb+20 below.
constexpr std::uint32_t geometry_table_size = 24;
// Rows of the source triangle grid must be exactly this wide, or grid_in rejects the grid and no
// geometry is built.
constexpr std::uint32_t source_triangle_size = 20;
constexpr std::uint32_t triangle_enable_part = 0;
// Set on a rebuilt triangle whose bit is set in the area's enable array. The enable bits only ever
// add this flag; they never clear it.
constexpr std::uint16_t flag_enabled = 0x0400;
// A triangle with a neighbour carrying this flag gets the visibility mask in the second pass.
constexpr std::uint16_t flag_neighbour_mark = 0x0020;
// Address of the mask word, read once per build and stored into the mask field of triangles that
// qualify.
constexpr std::uint32_t visibility_mask = 0x80104F50;

// Object array: {872, count}, then the objects.
constexpr std::uint32_t object_size = 872;
constexpr std::uint32_t object_type = 0x18;
constexpr std::uint32_t object_partner = 0x1E8;
constexpr std::uint32_t object_position = 0x08;

// Start points: the last one's position and scene cell, and the constants of the heading.
constexpr std::uint32_t last_start = 0x80164838;
constexpr std::uint32_t last_start_cell = 0x80164858;
constexpr std::uint32_t start_raise = 0x800FADC8;
constexpr std::uint32_t partner_start_distance = 0x800FADC4;
constexpr std::uint32_t offset_heading_high = 0x800FADCC;
constexpr std::uint32_t offset_heading_low = 0x800FADD0;
constexpr std::uint32_t heading_high = 0x800FADD4;
constexpr std::uint32_t heading_low = 0x800FADD8;
constexpr std::uint32_t heading_factor = 0x800FADDC;
constexpr std::uint32_t nearest_limit = 0x800FAFA0;
// As signed 16-bit values these are +32767 and -32767, the largest turn either way.
constexpr std::uint16_t heading_max = 0x7FFF;
constexpr std::uint16_t heading_min = 0x8001;
// Sets the room for candidate entries and their codes on the stack frame, the size of the taken
// array and the clamp on k.
constexpr std::uint32_t candidate_room = 64;
// The value of the state mode that switches choose_candidate from taking turns to picking by team.
constexpr std::int32_t team_match = 2;

// True when res_fetch returns non-zero. Otherwise both builders return without touching the slot.
bool fetched(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t slot) {
    return call(rdram, ctx, res_fetch, {slot, 1}) != 0;
}

// A byte grid inside `chunk` whose rows are records of `record_size` bytes (any width for
// 0), with the room its chunk gives it; not usable when the chunk does not hold it.
struct Grid {
    // Zero marks a grid that is not usable, so every other field may then be zero as well.
    std::uint32_t at = 0;
    std::uint32_t width = 0, height = 0;
    // Room is the whole chunk size, not just 8 + width*height, so the rebuilt part reserves as
    // much as its source chunk.
    std::uint64_t room = 0;
    bool usable() const { return at != 0; }
};

// Worked example: width 20, height 3 gives 8 + 60 = 68 bytes, so a 64-byte chunk is rejected. The
// product is taken in 64 bits, so large counts cannot wrap into a small size.
Grid grid_in(const std::uint8_t* rdram, level::Extent chunk, std::uint32_t record_size) {
    if (!chunk.holds(0, grid_bytes)) return {};
    const std::uint32_t w = u32(rdram, chunk.at + grid_width), h = u32(rdram, chunk.at + grid_height);
    const std::uint64_t bytes = grid_bytes + std::uint64_t{w} * h;
    if ((record_size != 0 && w != record_size) || !chunk.holds(0, bytes)) return {};
    return {chunk.at, w, h, chunk.size};
}

// Whether an address lies on a record boundary inside the records of a part.
bool inside(std::uint32_t address, std::uint32_t first, std::uint32_t count, std::uint32_t size) {
    // Example with first 0x100, count 3, size 16: 0x110 passes; 0x118 fails (offset 24 is not a
    // multiple of 16); 0x130 fails (it is the end).
    return address >= first && address < first + std::uint64_t{count} * size && (address - first) % size == 0;
}

// The heading a start point takes, as the record's 16-bit heading: beyond the bounds it is
// the largest turn either way, inside them scaled and truncated.
std::uint16_t start_heading(std::uint8_t* rdram, MipsContext* ctx, float heading, std::uint32_t high,
                            std::uint32_t low) {
    // The float must sit in guest memory, because math_angle_wrap takes its address and wraps the
    // value in place.
    abi::StackFrame frame(ctx, 8);
    vexo::store_f32(rdram, frame.at(0), heading);
    call(rdram, ctx, math_angle_wrap, {frame.at(0)});
    const float wrapped = f32(rdram, frame.at(0));
    if (wrapped > f32(rdram, high)) return heading_max;
    if (wrapped < f32(rdram, low)) return heading_min;
    // Inside the bounds the wrapped value is scaled by the factor word and truncated toward zero.
    // Its low 16 bits become the heading.
    return static_cast<std::uint16_t>(abi::truncate_to_s32(wrapped * f32(rdram, heading_factor)));
}

// The candidate a large record starts at. In team matches the first free one of the
// record's team (code ending in 4 for team 0, in 2 for the other), else the first free
// one ending in 6, else in 0, else the first; otherwise the records take turns.
std::uint32_t choose_candidate(const std::uint8_t* rdram, std::uint32_t p, const std::uint32_t* codes,
                               std::uint32_t k, bool (&taken)[candidate_room]) {
    // Outside team matches, player p takes candidate p % k. With k = 3, players 0, 1, 2 and 3 take
    // candidates 0, 1, 2 and 0.
    if (vexo::load_s32(rdram, gs::state_mode) != team_match) return p % k;
    // The side byte is read from player slot record p + 1, not p.
    const std::uint8_t team = vexo::load_u8(rdram, ps::record(p + 1) + ps::side);
    const auto first_free = [&](std::int32_t ending) -> std::int32_t {
        for (std::uint32_t j = 0; j < k; ++j) {
            // The ending is the signed remainder of the code by ten. A code read as negative gives
            // a negative remainder, so it can match only ending 0.
            if (!taken[j] && static_cast<std::int32_t>(codes[j]) % 10 == ending) return static_cast<std::int32_t>(j);
        }
        return -1;
    };
    std::int32_t j = first_free(team == 0 ? 4 : 2);
    if (j < 0) j = first_free(6);
    if (j < 0) j = first_free(0);
    // When every candidate is taken, j falls back to 0, so later players share candidate 0.
    if (j < 0) j = 0;
    taken[j] = true;
    return static_cast<std::uint32_t>(j);
}

}  // namespace

// a0 world record, a1 slot: the geometry block rebuilt into vertices and triangles.
GAME_FUNCTION(world_build_geometry) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    if (!fetched(rdram, ctx, slot)) return;
    const level::Extent b = lb::request_block(rdram, slot);
    // The four chunks of the loaded block become the four parts in order. Chunks 0 and 3 may have
    // any width; chunks 1 and 2 must match the vertex and source record sizes.
    const Grid g0 = grid_in(rdram, level::chunk(rdram, b, 0), 0);
    const Grid vertices = grid_in(rdram, level::chunk(rdram, b, 1), coll::vertex::size);
    const Grid sources = grid_in(rdram, level::chunk(rdram, b, 2), source_triangle_size);
    const Grid g3 = grid_in(rdram, level::chunk(rdram, b, 3), 0);
    const std::uint32_t n = sources.height;
    // The triangle part is sized for n output records plus a grid header, not from the source
    // chunk's room, because the triangles are unpacked at coll::tri::size each.
    const std::uint64_t triangles_bytes = std::uint64_t{coll::tri::size} * n + grid_bytes;
    const std::uint64_t total = geometry_table_size + g0.room + vertices.room + triangles_bytes + g3.room;
    // A single unusable grid, or a total the region block cannot fit, skips the allocation. The
    // slot is then replaced with 0 and nothing is built.
    const bool usable = g0.usable() && vertices.usable() && sources.usable() && g3.usable();
    const std::uint32_t handle =
        usable && heap::region_block::fits(total)
            ? call(rdram, ctx, mem_block_alloc_flags, {slot, static_cast<std::uint32_t>(total)})
            : 0;
    if (handle == 0) {
        call(rdram, ctx, mem_slot_replace, {slot, 0});
        return;
    }
    const std::uint32_t nb = u32(rdram, handle + heap::block::mem);
    const auto o0 = geometry_table_size;
    // The offsets are running sums of the part sizes. The casts cannot truncate because fits() has
    // already accepted the total.
    const auto o1 = static_cast<std::uint32_t>(o0 + g0.room);
    const auto o2 = static_cast<std::uint32_t>(o1 + vertices.room);
    const auto o3 = static_cast<std::uint32_t>(o2 + triangles_bytes);
    const auto end = static_cast<std::uint32_t>(o3 + g3.room);
    call(rdram, ctx, bytegrid_transpose, {g0.at, nb + o0, 0});
    call(rdram, ctx, bytegrid_transpose, {vertices.at, nb + o1, 0});
    // The sources are copied into the triangle part with the third argument 1. The header is then
    // rewritten to the output record size and count.
    call(rdram, ctx, bytegrid_transpose, {sources.at, nb + o2, 1});
    put(rdram, nb + o2 + grid_width, coll::tri::size);
    put(rdram, nb + o2 + grid_height, n);
    const std::uint32_t offsets[] = {o0, o1, o2, o3, end};
    // The table holds o0 through o3 and the end at nb+4 through nb+20, and its count word at nb
    // says four parts.
    for (std::uint32_t k = 0; k <= geometry_parts; ++k) put(rdram, nb + 4 + 4 * k, offsets[k]);
    put(rdram, nb, geometry_parts);

    const std::uint32_t vertex_first = nb + o1 + grid_bytes;
    const std::uint32_t vertex_count = vertices.height;
    // Each vertex is converted in place in the new block before any triangle is unpacked against
    // vertex_first.
    for (std::uint32_t v = 0; v < vertex_count; ++v)
        call(rdram, ctx, coll_vertex_from_fixed, {vertex_first + coll::vertex::size * v});

    const std::uint32_t triangle_first = nb + o2 + grid_bytes;
    // If any chunk along the path is missing, the extent is empty, bit_set is false for every
    // index, and no triangle gains the enabled flag.
    const level::Extent enable = lb::enable_bits(rdram, u32(rdram, w + ll::buffer_b), ll::buffer_b_size,
                                                 vexo::load_s32(rdram, w + world::current_area), triangle_enable_part);
    const std::uint32_t mask = u32(rdram, visibility_mask);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t t = triangle_first + coll::tri::size * i;
        call(rdram, ctx, coll_tri_unpack,
             {t, sources.at + grid_bytes + source_triangle_size * i, vertex_first, vertex_count, triangle_first, n});
        for (std::uint32_t corner = 0; corner < 3; ++corner) {
            const std::uint32_t v = u32(rdram, t + coll::tri::vert1 + 4 * corner);
            // Corner pointers outside the vertex records are skipped. The lowest y is a running
            // minimum that starts from whatever the world record already holds.
            if (!inside(v, vertex_first, vertex_count, coll::vertex::size)) continue;
            const float y = f32(rdram, v + coll::vertex::y);
            if (y < f32(rdram, w + ll::lowest_vertex_y)) vexo::store_f32(rdram, w + ll::lowest_vertex_y, y);
        }
        std::uint16_t flags = vexo::load_u16(rdram, t + coll::tri::flags);
        if (lb::bit_set(rdram, enable, i)) flags |= flag_enabled;
        vexo::store_u16(rdram, t + coll::tri::flags, flags);
        // A triangle whose mask shares no bit with the mask word is given the whole mask.
        if ((u32(rdram, t + coll::tri::mask) & mask) == 0) put(rdram, t + coll::tri::mask, mask);
        // The helper is called once per triangle, whatever the flags. A non-zero result or the
        // slope flag also stores the mask.
        if (call(rdram, ctx, float_helper_1257, {}) != 0 || (flags & coll::tri::flag_slope) != 0)
            put(rdram, t + coll::tri::mask, mask);
    }
    // This pass runs only after every triangle is unpacked, so each neighbour's flags are final
    // when they are read.
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t t = triangle_first + coll::tri::size * i;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t neighbour = u32(rdram, t + coll::tri::nbr1 + 4 * k);
            if (neighbour == 0) continue;
            // A neighbour index outside the triangles names no triangle to look at.
            if (!inside(neighbour, triangle_first, n, coll::tri::size)) continue;
            if ((vexo::load_u16(rdram, neighbour + coll::tri::flags) & flag_neighbour_mark) != 0)
                put(rdram, t + coll::tri::mask, mask);
        }
    }
    // The fourth part is copied last. The slot then takes the new handle, which is the step that
    // publishes the rebuilt block.
    call(rdram, ctx, bytegrid_transpose, {g3.at, nb + o3, 0});
    call(rdram, ctx, mem_slot_replace, {slot, handle});
}

// a0 owner, a1 point (three floats), a2 id, a3 20-byte out: v0 the code of the nearest
// index entry of the id within the limit (the earlier of equals), 0 when none.
GAME_FUNCTION(world_nearest_index_entry) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const auto id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    const li::Index index(rdram, ctx, owner);
    std::int32_t best = -1;
    // The limit serves as both the cap and the running best. The test is strict, so among equal
    // distances the earlier entry stays.
    float limit = f32(rdram, nearest_limit);
    for (std::uint32_t i = 0; i < index.count(); ++i) {
        if (vexo::load_s16(rdram, index.entry(i) + li::entry_id) != id) continue;
        call(rdram, ctx, math_vec3_dist, {index.entry(i), point});
        const float d = vexo::fpr_f32(ctx, 0);
        if (d < limit) {
            limit = d;
            best = static_cast<std::int32_t>(i);
        }
    }
    if (best < 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const auto chosen = static_cast<std::uint32_t>(best);
    // The whole chosen entry, li::entry_size bytes, is copied to the out buffer, and the entry's
    // code is returned in v0.
    call(rdram, ctx, memcpy, {out, index.entry(chosen), li::entry_size});
    vexo::return_s32(ctx, static_cast<std::int32_t>(index.code(rdram, chosen)));
}

// a0 world record, a1 slot: the placement records rebuilt into the world's object array,
// the players placed at the level's start points and the objects paired.
GAME_FUNCTION(world_build_objects) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    if (!fetched(rdram, ctx, slot)) return;
    const std::uint32_t r32 = call(rdram, ctx, scene_rec32_get, {w, 0});
    const Grid placements = grid_in(rdram, lb::request_block(rdram, slot), pr::size);
    const std::uint32_t n = placements.height;
    // For example, n = 5 placements need 872 * 5 + 8 = 4368 bytes. The product is taken in 64 bits
    // before fits() is checked.
    const std::uint64_t total = std::uint64_t{object_size} * n + grid_bytes;
    const std::uint32_t handle =
        placements.usable() && heap::region_block::fits(total)
            ? call(rdram, ctx, mem_block_alloc_flags, {slot, static_cast<std::uint32_t>(total)})
            : 0;
    if (handle == 0) {
        call(rdram, ctx, mem_slot_replace, {slot, 0});
        // On failure, objects_done is still cleared, just as it is after a successful build.
        put(rdram, w + ll::objects_done, 0);
        return;
    }
    const std::uint32_t nb = u32(rdram, handle + heap::block::mem);
    call(rdram, ctx, bytegrid_transpose, {placements.at, nb, 1});
    put(rdram, nb + grid_width, object_size);
    put(rdram, nb + grid_height, n);
    const std::uint32_t objects = nb + grid_bytes;
    const auto record = [&](std::uint32_t i) { return placements.at + grid_bytes + pr::size * i; };
    const auto object = [&](std::uint32_t i) { return objects + object_size * i; };

    // The start entry is looked up only once: it is searched near placement 0 in the current area,
    // and marked known only when a non-zero code comes back.
    if (u32(rdram, w + ll::start_entry_known) == 0 && n > 0) {
        const std::uint32_t code =
            call(rdram, ctx, world_nearest_index_entry,
                 {w, record(0) + pr::position, u32(rdram, w + world::current_area), w + ll::start_entry});
        put(rdram, w + ll::start_code, code);
        if (code != 0) put(rdram, w + ll::start_entry_known, 1);
    }
    // The frame holds 64 candidate entries followed by 64 code words, the layout
    // world_index_search_variants fills.
    abi::StackFrame frame(ctx, candidate_room * (li::entry_size + 4));
    const std::uint32_t candidates = frame.at(0);
    const std::uint32_t candidate_codes = frame.at(candidate_room * li::entry_size);
    std::uint32_t k = 0;
    if (u32(rdram, w + ll::start_entry_known) != 0) {
        const auto found =
            static_cast<std::int32_t>(call(rdram, ctx, world_index_search_variants,
                                           {w, u32(rdram, w + world::current_area), 0, u32(rdram, w + ll::start_code),
                                            candidates, candidate_codes, candidate_room}));
        // A negative result gives no candidates, and more than 64 is cut to 64, so k always
        // indexes inside codes and taken.
        k = static_cast<std::uint32_t>(std::clamp<std::int32_t>(found, 0, candidate_room));
    }
    std::uint32_t codes[candidate_room];
    for (std::uint32_t j = 0; j < k; ++j) codes[j] = u32(rdram, candidate_codes + 4 * j);

    // The count and array are published, and every object's type is resolved, before any object is
    // spawned.
    put(rdram, w + world::object_count, n);
    put(rdram, w + world::object_array, objects);
    for (std::uint32_t i = 0; i < n; ++i)
        put(rdram, object(i) + object_type,
            call(rdram, ctx, scene_helper_d, {w, vexo::load_u16(rdram, record(i) + pr::type_id)}));

    // The counter is the number of start records seen. Object 0 always counts as one, whatever its
    // type.
    put(rdram, w + world::first_search_index, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        call(rdram, ctx, obj_spawn_placed, {object(i), record(i), r32, i});
        const std::uint32_t type = u32(rdram, object(i) + object_type);
        const bool start = i == 0 || (type != 0 && u32(rdram, type + tr::kind) == tr::kind_start);
        if (!start) continue;
        put(rdram, w + world::first_search_index, u32(rdram, w + world::first_search_index) + 1);
        for (std::uint32_t c = 0; c < 3; ++c)
            put(rdram, last_start + 4 * c, u32(rdram, record(i) + pr::position + 4 * c));
        // Only the y component of the last start position is raised.
        vexo::store_f32(rdram, last_start + 4, f32(rdram, last_start + 4) + f32(rdram, start_raise));
        put(rdram, last_start_cell, call(rdram, ctx, scene_helper_a, {w, record(i) + pr::position, 0, 0}));
        // Candidates are free again for each start record, so every start spreads the players
        // afresh.
        bool taken[candidate_room] = {};
        const std::uint32_t players = u32(rdram, bigrec::count);
        for (std::uint32_t p = 0; p < players; ++p) {
            const std::uint32_t player = u32(rdram, bigrec::array_ptr) + bigrec::size * p;
            if (k != 0) {
                const std::uint32_t c = candidates + li::entry_size * choose_candidate(rdram, p, codes, k, taken);
                // For each player, the placement record itself is rewritten with the candidate's
                // scene record, heading and position before bigrec_spawn reads it.
                vexo::store_u16(rdram, record(i) + pr::scene_record, vexo::load_u16(rdram, c + li::entry_scene_record));
                const float dx = f32(rdram, w + ll::start_offset), dy = f32(rdram, w + ll::start_offset + 4);
                const float dz = f32(rdram, w + ll::start_offset + 8);
                // With no start offset, the heading comes from the candidate entry and the heading
                // bounds; otherwise it comes from the world's offset heading and the offset
                // bounds.
                const bool no_offset = dx * dx + dy * dy + dz * dz == 0.0f;
                const std::uint16_t heading =
                    no_offset ? start_heading(rdram, ctx, f32(rdram, c + li::entry_heading), heading_high, heading_low)
                              : start_heading(rdram, ctx, f32(rdram, w + ll::start_offset_heading),
                                              offset_heading_high, offset_heading_low);
                vexo::store_u16(rdram, record(i) + pr::heading, heading);
                const float offset[] = {dx, dy, dz};
                for (std::uint32_t a = 0; a < 3; ++a) {
                    vexo::store_f32(rdram, record(i) + pr::position + 4 * a, f32(rdram, c + 4 * a) + offset[a]);
                    // The offset is cleared as it is used, so only the first player placed after
                    // it is set sees a non-zero offset.
                    vexo::store_f32(rdram, w + ll::start_offset + 4 * a, 0.0f);
                }
            }
            call(rdram, ctx, bigrec_spawn, {player, record(i), r32, i});
        }
    }

    // Pairing starts at the count of start records. For example, with two starts it looks at
    // objects 2 through n-1 only.
    const std::uint32_t first = u32(rdram, w + world::first_search_index);
    const auto kind_of = [&](std::uint32_t i) {
        const std::uint32_t type = u32(rdram, object(i) + object_type);
        return type != 0 ? u32(rdram, type + tr::kind) : ~0u;
    };
    const auto bits_of = [&](std::uint32_t i) {
        const std::uint32_t type = u32(rdram, object(i) + object_type);
        return type != 0 ? u32(rdram, type + tr::partner_bits) : 0u;
    };
    for (std::uint32_t s = first; s < n; ++s) {
        put(rdram, object(s) + object_partner, 0);
        // Every object in range has its partner cleared first; only pairable objects that want a
        // partner go on to search.
        if (kind_of(s) != tr::kind_pairable || (bits_of(s) & tr::wants_partner) == 0) continue;
        std::uint32_t partner = 0;
        float best = f32(rdram, partner_start_distance);
        for (std::uint32_t t = first; t < n; ++t) {
            if (t == s || kind_of(t) != kind_of(s) || (bits_of(t) & tr::may_partner) == 0) continue;
            const std::uint32_t at = object(t) + object_position;
            // The target position's three floats are passed as raw 32-bit words in a1 through a3.
            call(rdram, ctx, obj_dist_sq_to_point, {object(s), u32(rdram, at), u32(rdram, at + 4), u32(rdram, at + 8)});
            const float d = vexo::fpr_f32(ctx, 0);
            // The first eligible object is taken whatever its distance, because partner is still
            // 0. Later ones replace it only when strictly closer.
            if (partner == 0 || d < best) {
                partner = object(t);
                best = d;
            }
        }
        put(rdram, object(s) + object_partner, partner);
    }
    // The slot takes the object array only after all spawning and pairing are done.
    call(rdram, ctx, mem_slot_replace, {slot, handle});
    put(rdram, w + ll::objects_done, 0);
}

}  // namespace game
