// Gathering the water triangles and setting their heights.

#include "water_triangles.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/memory.hpp"
#include "water_records.hpp"

namespace game::water {

namespace {

// The chunk `chunk` of the world's collision block, found by chunk_ptr.
std::uint32_t collision_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chunk) {
    return abi::call(rdram, ctx, chunk_ptr,
                     {vexo::load_u32(rdram, level::world_record + level::world::collision_block), chunk});
}

}  // namespace

void gather(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count, std::uint32_t list) {
    // Zeroed first, so a level without water triangles leaves a count of 0.
    vexo::store_u32(rdram, count, 0);
    // Triangles are laid out after the chunk header and are numbered by a running index across the
    // cells in order.
    const std::uint32_t triangles = collision_chunk(rdram, ctx, level::collision_block::triangles) +
                                    level::collision_block::chunk_header;
    const std::uint32_t cells = collision_chunk(rdram, ctx, level::collision_block::cells);
    const std::int32_t cell_count = vexo::load_s32(rdram, cells + level::cell::count);
    std::uint32_t listed_so_far = 0;
    std::uint32_t index = 0;
    for (std::int32_t c = 0; c < cell_count; ++c) {
        const std::uint32_t cell = cells + level::cell::first + level::cell::size * static_cast<std::uint32_t>(c);
        const std::int32_t members = vexo::load_s32(rdram, cell + level::cell::triangles);
        // index advances for every member, including skipped ones, so it always matches the
        // triangle's place in the table.
        for (std::int32_t m = 0; m < members; ++m, ++index) {
            const std::uint32_t tri = triangles + triangle::size * index;
            const std::uint32_t surface = surface_of(rdram, ctx, tri);
            // Triangles with no surface, or whose surface lacks the water flag, are not listed.
            if (surface == 0 || (vexo::load_u32(rdram, surface + surface::flags) & surface::water_flag) == 0) continue;
            // A 21st water triangle ends the gather, with the count already at 20.
            if (listed_so_far == max_triangles) return;
            vexo::store_u32(rdram, list + 4 * listed_so_far, tri);
            ++listed_so_far;
            // Written after each entry, so the count is right even when gathering stops early.
            vexo::store_u32(rdram, count, listed_so_far);
        }
    }
}

std::uint32_t listed_count(const std::uint8_t* rdram) {
    const std::int32_t count = vexo::load_s32(rdram, triangle_count);
    if (count < 0) return 0;
    // Negative counts read as 0 and larger ones are clamped, so 25 gives 20.
    return static_cast<std::uint32_t>(count) < max_triangles ? static_cast<std::uint32_t>(count) : max_triangles;
}

// Reads entry i without a bound; callers keep i below listed_count.
std::uint32_t listed(const std::uint8_t* rdram, std::uint32_t i) { return vexo::load_u32(rdram, triangle_list + 4 * i); }

std::uint32_t surface_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t triangle) {
    return abi::call(rdram, ctx, scene_rec136_get, {level::world_record, triangle});
}

std::uint32_t corner(const std::uint8_t* rdram, std::uint32_t triangle, std::uint32_t c) {
    return vexo::load_u32(rdram, triangle + triangle::corners + 4 * c);
}

void set_vertex_heights(std::uint8_t* rdram, std::uint32_t triangle, float height) {
    // Writes through the corner vertex records, so a neighbour triangle sharing a corner sees the
    // new height too.
    for (std::uint32_t c = 0; c < 3; ++c) vexo::store_f32(rdram, corner(rdram, triangle, c) + level_vertex::height, height);
}

std::uint32_t built_quads(const std::uint8_t* rdram) {
    const std::int32_t count = vexo::load_s32(rdram, quad_count);
    if (count < 0) return 0;
    return static_cast<std::uint32_t>(count) < max_quads ? static_cast<std::uint32_t>(count) : max_quads;
}

std::uint32_t quad_corner(const std::uint8_t* rdram, std::uint32_t k, std::uint32_t slot) {
    const std::uint32_t q = quads + quad::size * k;
    if (slot < 3) return corner(rdram, vexo::load_u32(rdram, q + quad::triangle_a), slot);
    // Slot 3 is triangle B's corner at free_corner_b.
    return corner(rdram, vexo::load_u32(rdram, q + quad::triangle_b), vexo::load_u32(rdram, q + quad::free_corner_b));
}

void set_height(std::uint8_t* rdram, std::uint32_t triangle, float height) {
    // The level vertices are written first, because show_heights reads its heights back from them.
    set_vertex_heights(rdram, triangle, height);
    show_heights(rdram, triangle);
}

void show_heights(std::uint8_t* rdram, std::uint32_t triangle) {
    for (std::uint32_t c = 0; c < 3; ++c) {
        const std::uint32_t v = corner(rdram, triangle, c);
        // The s32 from abi::truncate_to_s32 keeps only its low 16 bits, so -12 is stored as
        // 0xFFF4.
        const auto y = static_cast<std::uint16_t>(abi::truncate_to_s32(vexo::load_f32(rdram, v + level_vertex::height)));
        // Every slot of every built quad is compared by vertex address, so a corner shown in
        // several quads is updated in all of them.
        for (std::uint32_t k = 0; k < built_quads(rdram); ++k) {
            for (std::uint32_t slot = 0; slot < display_vertices_per_quad; ++slot) {
                if (quad_corner(rdram, k, slot) == v) vexo::store_u16(rdram, display_vertex(k, slot) + vertex::y, y);
            }
        }
    }
}

}  // namespace game::water
