// Collision regions and level cells: the floor search over the level's cells, the region
// record of a triangle, and the fills that mark, unmark or raise a connected region of
// triangles of one area.

#include <cstdint>
#include <vector>

#include "../scene/level_records.hpp"
#include "../support/abi.hpp"
#include "collision_records.hpp"
#include "game_math.hpp"
#include "surface_queries.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

namespace constant {
constexpr std::uint32_t floor_vertical = 0x800FA4EC;
constexpr std::uint32_t level_crossing_limit = 0x800FA528;
}  // namespace constant

constexpr std::uint32_t startup_done_word = 0x80104EAC;
constexpr std::uint32_t level_cache_triangle = 0x80104AB0;
constexpr std::uint32_t level_cache_record = 0x80104AB4;

constexpr std::uint16_t flag_on = 0x0001;
constexpr std::uint16_t flag_switchable = 0x0002;
constexpr std::uint16_t flag_4 = 0x0004;
constexpr std::uint16_t flag_4000 = 0x4000;

std::uint16_t flags_of(const std::uint8_t* rdram, std::uint32_t tri) {
    return vexo::load_u16(rdram, tri + coll::tri::flags);
}
void set_flags(std::uint8_t* rdram, std::uint32_t tri, std::uint16_t flags) {
    vexo::store_u16(rdram, tri + coll::tri::flags, flags);
}
std::uint16_t area_of(const std::uint8_t* rdram, std::uint32_t tri) { return vexo::load_u16(rdram, tri + coll::tri::area); }
std::uint32_t neighbour(const std::uint8_t* rdram, std::uint32_t tri, std::uint32_t k) {
    return vexo::load_u32(rdram, tri + coll::tri::nbr1 + 4 * k);
}

std::uint32_t region_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri) {
    return abi::call(rdram, ctx, game::scene_rec136_get, {level::world_record, tri});
}

void change_state(std::uint8_t* rdram, std::uint32_t r, std::uint32_t set, std::uint32_t clear) {
    vexo::store_u32(rdram, r + level::region::state, (vexo::load_u32(rdram, r + level::region::state) | set) & ~clear);
}

void switch_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t clear) {
    const std::uint32_t r = region_of(rdram, ctx, vexo::arg_u32(ctx, 0));
    if (r != 0) change_state(rdram, r, set, clear);
}

// Calls the fill on every non-zero neighbour of the triangle, nbr1 to nbr3.
void fill_neighbours(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, MipsFunction fill,
                     std::uint32_t area) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t n = neighbour(rdram, tri, k);
        if (n != 0) abi::call(rdram, ctx, fill, {n, area});
    }
}

// A depth-first walk from `start` through the neighbour links, nbr1 before nbr2 before
// nbr3: a triangle that `change` changes (answers true for) is expanded, any other is
// not. The pending triangles live on the host's heap, so a region of any size needs
// neither deep recursion nor room on the game's stack; the order of visits is that of a
// recursive fill.
template <typename Change>
void walk(std::uint8_t* rdram, std::uint32_t start, Change change) {
    std::vector<std::uint32_t> pending{start};
    while (!pending.empty()) {
        const std::uint32_t tri = pending.back();
        pending.pop_back();
        if (!change(tri)) continue;
        for (std::uint32_t k = 3; k-- > 0;) {
            const std::uint32_t n = neighbour(rdram, tri, k);
            if (n != 0) pending.push_back(n);
        }
    }
}

// a0 triangle, a1 area: the triangles of that area connected to it and not yet as wanted
// get `flag` set or cleared.
void area_fill(std::uint8_t* rdram, MipsContext* ctx, std::uint16_t flag, bool set) {
    const std::uint32_t area = vexo::arg_u32(ctx, 1) & 0xFFFF;
    walk(rdram, vexo::arg_u32(ctx, 0), [&](std::uint32_t tri) {
        const std::uint16_t flags = flags_of(rdram, tri);
        if (area_of(rdram, tri) != area || ((flags & flag) != 0) == set) return false;
        set_flags(rdram, tri, set ? (flags | flag) : (flags & ~flag));
        return true;
    });
}

// a0 triangle or 0: a region fill from a triangle marked switchable.
void switchable_fill(std::uint8_t* rdram, MipsContext* ctx, MipsFunction fill) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    if (tri == 0 || (flags_of(rdram, tri) & flag_switchable) == 0) return;
    abi::call(rdram, ctx, fill, {tri, area_of(rdram, tri)});
}

std::uint8_t region_byte(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t offset) {
    const std::uint32_t r = region_of(rdram, ctx, vexo::arg_u32(ctx, 0));
    return r == 0 ? 0 : vexo::load_u8(rdram, r + offset);
}

}  // namespace

// a0 triangle to skip or 0, a1-a3 x, y, z: v0 = the triangle whose lower surface lies
// nearest below the point among the cells that hold it, or 0.
GAME_FUNCTION(coll_find_floor) {
    const std::uint32_t skip = vexo::arg_u32(ctx, 0);
    const float x = math::float_arg(ctx, 1);
    const float y = math::float_arg(ctx, 2);
    const float z = math::float_arg(ctx, 3);
    if (vexo::load_u32(rdram, startup_done_word) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t block = vexo::load_u32(rdram, level::world_record + level::world::collision_block);
    const std::uint32_t triangles = abi::call(rdram, ctx, game::chunk_ptr, {block, level::collision_block::triangles}) +
                                    level::collision_block::chunk_header;
    const std::uint32_t cells = abi::call(rdram, ctx, game::chunk_ptr, {block, level::collision_block::cells});
    const std::int32_t count = vexo::load_s32(rdram, cells + level::cell::count);
    std::uint32_t best = 0;
    float best_distance = 0.0f;
    std::uint32_t i = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint32_t cell = cells + level::cell::first + level::cell::size * static_cast<std::uint32_t>(k);
        const std::uint32_t in_cell = vexo::load_u32(rdram, cell + level::cell::triangles);
        const bool inside = vexo::load_f32(rdram, cell + level::cell::min_x) <= x &&
                            x <= vexo::load_f32(rdram, cell + level::cell::max_x) &&
                            vexo::load_f32(rdram, cell + level::cell::min_z) <= z &&
                            z <= vexo::load_f32(rdram, cell + level::cell::max_z);
        if (!inside) {
            i += in_cell;
            continue;
        }
        for (std::uint32_t n = 0; n < in_cell; ++n, ++i) {
            const std::uint32_t t = triangles + coll::tri::size * i;
            if (abi::call(rdram, ctx, game::coll_tri_contains_xz, {t, math::bits(x), math::bits(z)}) == 0) continue;
            if (t == skip) continue;
            const float h = coll::surface_height(rdram, ctx, t, x, z, false, constant::floor_vertical);
            if (y > h) {
                const float d = y - h;
                if (best == 0 || d < best_distance) {
                    best = t;
                    best_distance = d;
                }
            }
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(best));
}

// a0 triangle or 0: v0 = byte +0x60 of its region record, 0 without one.
GAME_FUNCTION(coll_tri_scene_byte60) { vexo::return_s32(ctx, region_byte(rdram, ctx, level::region::byte60)); }

// a0 triangle or 0: v0 = byte +0x61 of its region record, 0 without one.
GAME_FUNCTION(coll_tri_scene_byte61) { vexo::return_s32(ctx, region_byte(rdram, ctx, level::region::byte61)); }

// a0 triangle or 0, a1 start point, a2 end point, a3 float out: where the segment crosses
// the level of the triangle's region; v0 = 1 for a crossing inside (0, limit).
GAME_FUNCTION(coll_tri_seg_level) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    const std::uint32_t start = vexo::arg_u32(ctx, 1);
    const std::uint32_t end = vexo::arg_u32(ctx, 2);
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    vexo::return_s32(ctx, 0);
    if (tri == 0 || (flags_of(rdram, tri) & flag_on) == 0) return;
    if (tri != vexo::load_u32(rdram, level_cache_triangle)) {
        vexo::store_u32(rdram, level_cache_record, region_of(rdram, ctx, tri));
        vexo::store_u32(rdram, level_cache_triangle, tri);
    }
    const std::uint32_t r = vexo::load_u32(rdram, level_cache_record);
    if (r == 0) return;
    const float y0 = vexo::load_f32(rdram, start + 4);
    const float dy = vexo::load_f32(rdram, end + 4) - y0;
    if (dy == 0.0f) return;
    const float t = (vexo::load_f32(rdram, r + level::region::level) - y0) / dy;
    vexo::store_f32(rdram, out, t);
    vexo::return_s32(ctx, t > 0.0f && vexo::load_f32(rdram, constant::level_crossing_limit) > t ? 1 : 0);
}

// a0 triangle, a1 area: the fills of one flag over a region of one area.
GAME_FUNCTION(coll_region_flag4_fill) { area_fill(rdram, ctx, flag_4, true); }
GAME_FUNCTION(coll_region_flag4_unfill) { area_fill(rdram, ctx, flag_4, false); }
GAME_FUNCTION(coll_region_flag1_fill) { area_fill(rdram, ctx, flag_on, true); }
GAME_FUNCTION(coll_region_flag4000_fill) { area_fill(rdram, ctx, flag_4000, true); }

// a0 triangle: 0x0001 cleared across every connected triangle that has it, of any area.
GAME_FUNCTION(coll_region_flag1_unfill) {
    walk(rdram, vexo::arg_u32(ctx, 0), [&](std::uint32_t tri) {
        const std::uint16_t flags = flags_of(rdram, tri);
        if ((flags & flag_on) == 0) return false;
        set_flags(rdram, tri, flags & ~flag_on);
        return true;
    });
}

// a0 triangle, a1 height, a2 area: every vertex of the region moved to the height; a
// triangle already level at that height is not expanded.
GAME_FUNCTION(coll_region_height_fill) {
    const std::uint32_t height_bits = vexo::arg_u32(ctx, 1);
    const float h = math::float_arg(ctx, 1);
    const std::uint32_t area = vexo::arg_u32(ctx, 2) & 0xFFFF;
    walk(rdram, vexo::arg_u32(ctx, 0), [&](std::uint32_t tri) {
        if (area_of(rdram, tri) != area) return false;
        bool level = true;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t v = vexo::load_u32(rdram, tri + coll::tri::vert1 + 4 * k);
            level = level && vexo::load_f32(rdram, v + coll::vertex::y) == h;
        }
        if (level) return false;
        for (std::uint32_t k = 0; k < 3; ++k) {
            vexo::store_u32(rdram, vexo::load_u32(rdram, tri + coll::tri::vert1 + 4 * k) + coll::vertex::y, height_bits);
        }
        return true;
    });
}

// a0 triangle or 0: its region marked 0x0004 when the triangle is switchable.
GAME_FUNCTION(coll_region_flag4_set) { switchable_fill(rdram, ctx, coll_region_flag4_fill); }

// a0 triangle or 0: its region's 0x0004 cleared when the triangle is switchable.
GAME_FUNCTION(coll_region_flag4_clear) { switchable_fill(rdram, ctx, coll_region_flag4_unfill); }

// a0 triangle or 0: its region switched on, and its region record with it.
GAME_FUNCTION(coll_region_flag1_set) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    if (tri == 0) return;
    const std::uint16_t flags = flags_of(rdram, tri);
    if ((flags & flag_on) == 0) {
        set_flags(rdram, tri, flags | flag_on);
        fill_neighbours(rdram, ctx, tri, coll_region_flag1_fill, area_of(rdram, tri));
    }
    const std::uint32_t r = region_of(rdram, ctx, tri);
    if (r == 0) return;
    vexo::store_u8(rdram, r + level::region::mode, level::region::mode_on);
    change_state(rdram, r, level::region::state_on, 0);
    vexo::store_u8(rdram, r + level::region::marks, vexo::load_u8(rdram, r + level::region::marks) | level::region::mark_on);
}

// a0 triangle or 0: its connected switched-on triangles switched off, and the region
// record of its own area with them.
GAME_FUNCTION(coll_region_flag1_clear) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    if (tri == 0) return;
    const std::uint16_t flags = flags_of(rdram, tri);
    if ((flags & flag_on) != 0) {
        set_flags(rdram, tri, flags & ~flag_on);
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t n = neighbour(rdram, tri, k);
            if (n != 0) abi::call(rdram, ctx, coll_region_flag1_unfill, {n});
        }
    }
    const std::uint32_t r = region_of(rdram, ctx, tri);
    if (r == 0) return;
    vexo::store_u8(rdram, r + level::region::byte60, 0);
    vexo::store_u8(rdram, r + level::region::mode, 0);
    change_state(rdram, r, 0, level::region::state_on);
    vexo::store_u8(rdram, r + level::region::marks,
                   vexo::load_u8(rdram, r + level::region::marks) & static_cast<std::uint8_t>(~level::region::mark_on));
}

// a0 triangle or 0: the region record's 0x4000 set and the region marked 0x4000.
GAME_FUNCTION(coll_region_flag4000_set) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    switch_state(rdram, ctx, level::region::state_4000, 0);
    if (tri != 0) abi::call(rdram, ctx, coll_region_flag4000_fill, {tri, area_of(rdram, tri)});
}

GAME_FUNCTION(coll_scene_flag80000_set) { switch_state(rdram, ctx, level::region::state_80000, 0); }
GAME_FUNCTION(coll_scene_flag80000_clear) { switch_state(rdram, ctx, 0, level::region::state_80000); }
GAME_FUNCTION(coll_scene_flag40000_set) { switch_state(rdram, ctx, level::region::state_40000, 0); }
GAME_FUNCTION(coll_scene_flag40000_clear) { switch_state(rdram, ctx, 0, level::region::state_40000); }

// a0 triangle or 0, a1 height: every vertex of its region moved to the height.
GAME_FUNCTION(coll_region_set_height) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    if (tri != 0) abi::call(rdram, ctx, coll_region_height_fill, {tri, vexo::arg_u32(ctx, 1), area_of(rdram, tri)});
}

}  // namespace game
