// Water surfaces: at scene set-up the water triangles are gathered and paired into quads
// with their display vertices, and saved progress puts the water at its final height; while
// a water move runs, its height steps once a frame.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "water_records.hpp"
#include "water_triangles.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

// Level names of the game data that have water moves.
constexpr std::uint32_t name_1 = 0x800FB2A8;
constexpr std::uint32_t name_2 = 0x800FB2B0;
constexpr std::uint32_t name_3 = 0x800FB2BC;
constexpr std::uint32_t name_4 = 0x800FB2CC;
constexpr std::uint32_t name_5 = 0x800FB2DC;

// This f32 multiplies the sum of triangle A's three corner heights in build_quad, and the
// truncated product becomes the quad's display height and level_word.
constexpr std::uint32_t level_scale = 0x800FB2F0;  // of the sum of a triangle's three heights
// Passed as the third argument of scene_floor_query when a saved move on the first two levels has
// changed the water height.
constexpr std::uint32_t floor_query_record = 0x80126DE0;
constexpr std::uint32_t object_position = 0x08;
constexpr std::uint32_t object_floor = 0x14;
// Offset in the player object of a u32 whose bits 0x1, 0x2, 0x4 and 0x10 apply_saved_moves tests;
// set_progress ORs the same bit values into progress_bits.
constexpr std::uint32_t saved_water_bits = 0xBD4;
// Height units per frame of a move: travelled is move_step times move_frames, so frame 3 puts the
// water 30 away from the base.
constexpr std::uint32_t move_step = 10;

struct CornerTexture {
    std::int16_t s;
    std::int16_t t;
};
// Texture coordinates by display slot. The s16 -32768 is stored as the u16 0x8000, so slot 3 (B's
// free corner) takes both ends of the texture.
constexpr CornerTexture quad_corners[water::display_vertices_per_quad] = {
    {0, 0}, {-32768, 0}, {0, -32768}, {-32768, -32768}};
// Every display vertex gets white with alpha 128, which draws the water half translucent.
constexpr std::uint8_t quad_colour[4] = {255, 255, 255, 128};

// The player object, or 0 for none. Set-up and the per-frame step skip their player work on 0.
std::uint32_t player_object(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
}

// True only when the world's scene name equals `name` exactly, as strcmp returns 0.
bool level_is(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t name) {
    return abi::call(rdram, ctx, strcmp, {level::world_record + level::world::scene_name, name}) == 0;
}

// A surface's f32 target height, turned into an s32 by abi::truncate_to_s32.
std::int32_t target_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri) {
    return abi::truncate_to_s32(load_f32(rdram, water::surface_of(rdram, ctx, tri) + water::surface::target_height));
}

// Every listed triangle takes the same height, and its display vertices follow.
void give_all(std::uint8_t* rdram, std::int32_t height) {
    for (std::uint32_t i = 0; i < water::listed_count(rdram); ++i) {
        water::set_height(rdram, water::listed(rdram, i), static_cast<float>(height));
    }
}

// Each listed triangle takes the target of its own surface, so surfaces with different targets end
// at different heights.
void give_each_its_target(std::uint8_t* rdram, MipsContext* ctx) {
    for (std::uint32_t i = 0; i < water::listed_count(rdram); ++i) {
        const std::uint32_t tri = water::listed(rdram, i);
        water::set_height(rdram, tri, static_cast<float>(target_of(rdram, ctx, tri)));
    }
}

// Does not bound k; callers keep it below the quad count.
std::uint32_t quad_at(std::uint32_t k) { return water::quads + water::quad::size * k; }

// Compares level vertex addresses, so two triangles share a corner only when they point at the
// same vertex record, not when coordinates merely match.
bool has_corner(const std::uint8_t* rdram, std::uint32_t triangle, std::uint32_t vertex) {
    for (std::uint32_t c = 0; c < 3; ++c) {
        if (water::corner(rdram, triangle, c) == vertex) return true;
    }
    return false;
}

// 0: A's vertices 0 and 1 are shared, 1: 0 and 2, 2: 1 and 2.
std::uint32_t shared_edge_code(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    std::uint32_t shared[2] = {0, 0};
    std::uint32_t found = 0;
    // Stops after two matches. The result is the sum of A's two shared indices minus one: indices
    // 0 and 2 give 1, and 1 and 2 give 2, matching quad::shared_edge.
    for (std::uint32_t i = 0; i < 3 && found < 2; ++i) {
        if (has_corner(rdram, b, water::corner(rdram, a, i))) shared[found++] = i;
    }
    // With no match this wraps to 0xFFFFFFFF, which view_water_draw skips because it tests for
    // codes of 3 or more.
    return shared[0] + shared[1] - 1;
}

void write_display_vertex(std::uint8_t* rdram, std::uint32_t at, std::uint32_t level_vertex, std::int32_t level,
                          CornerTexture texture) {
    const auto x = abi::truncate_to_s32(load_f32(rdram, level_vertex + water::level_vertex::x));
    const auto z = abi::truncate_to_s32(load_f32(rdram, level_vertex + water::level_vertex::z));
    vexo::store_u16(rdram, at + water::vertex::x, static_cast<std::uint16_t>(x));
    // Every slot takes the quad's level rather than its own vertex's height, so all four corners
    // stay flat until show_heights rewrites them.
    vexo::store_u16(rdram, at + water::vertex::y, static_cast<std::uint16_t>(level));
    vexo::store_u16(rdram, at + water::vertex::z, static_cast<std::uint16_t>(z));
    vexo::store_u16(rdram, at + water::vertex::flag, 0);
    vexo::store_u16(rdram, at + water::vertex::s, static_cast<std::uint16_t>(texture.s));
    vexo::store_u16(rdram, at + water::vertex::t, static_cast<std::uint16_t>(texture.t));
    for (std::uint32_t c = 0; c < 4; ++c) vexo::store_u8(rdram, at + water::vertex::colour + c, quad_colour[c]);
}

void build_quad(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t k) {
    const std::uint32_t quad = quad_at(k);
    const std::uint32_t a = load_u32(rdram, quad + water::quad::triangle_a);
    const std::uint32_t b = load_u32(rdram, quad + water::quad::triangle_b);
    float sum = 0.0f;
    // Only A's corners are summed; B's free corner does not enter the level.
    for (std::uint32_t c = 0; c < 3; ++c) sum = sum + load_f32(rdram, water::corner(rdram, a, c) + water::level_vertex::height);
    const std::int32_t level = abi::truncate_to_s32(sum * load_f32(rdram, level_scale));
    // Overwritten for each quad, so after set-up it holds the last quad's level. view_water_step
    // uses it as the base for every triangle.
    vexo::store_u32(rdram, water::level_word, static_cast<std::uint32_t>(level));

    const std::uint32_t texture_id = vexo::load_u16(rdram, water::surface_of(rdram, ctx, a) + water::surface::texture_id);
    // The texture is loaded only when textures are on and A's surface names a non-zero texture id.
    if (load_u32(rdram, water::textures_on) != 0 && texture_id != 0) {
        abi::call(rdram, ctx, tex_helper_a, {water::texture_record, texture_id});
    }
    store_u32(rdram, quad + water::quad::shared_edge, shared_edge_code(rdram, a, b));

    // Slots 0..2 take A's corners 0..2 and slot 3 B's free corner, through quad_corner.
    for (std::uint32_t slot = 0; slot < water::display_vertices_per_quad; ++slot) {
        write_display_vertex(rdram, water::display_vertex(k, slot), water::quad_corner(rdram, k, slot), level,
                             quad_corners[slot]);
    }
}

void apply_saved_moves(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    const std::uint32_t saved = load_u32(rdram, player + saved_water_bits);
    if ((saved & 0x1) != 0 && (level_is(rdram, ctx, name_1) || level_is(rdram, ctx, name_2))) {
        // Every triangle takes the first listed triangle's target. The player's floor is then
        // queried again and stored at object_floor.
        if (water::listed_count(rdram) != 0) give_all(rdram, target_of(rdram, ctx, water::listed(rdram, 0)));
        const std::uint32_t floor =
            abi::call(rdram, ctx, scene_floor_query, {0, player + object_position, floor_query_record, 1});
        store_u32(rdram, player + object_floor, floor);
    }
    if ((saved & 0x2) != 0 && level_is(rdram, ctx, name_3)) {
        // Not bounded like built_quads. Each pass gives every triangle one quad's target, so the
        // last quad's A target is the one that remains.
        const auto quads = static_cast<std::uint32_t>(vexo::load_s32(rdram, water::quad_count));
        for (std::uint32_t k = 0; k < quads; ++k) {
            give_all(rdram, target_of(rdram, ctx, load_u32(rdram, quad_at(k) + water::quad::triangle_a)));
        }
    }
    if ((saved & 0x4) != 0 && level_is(rdram, ctx, name_4)) give_each_its_target(rdram, ctx);
    if ((saved & 0x10) != 0 && level_is(rdram, ctx, name_5)) give_each_its_target(rdram, ctx);
}

void set_progress(std::uint8_t* rdram, MipsContext* ctx) {
    std::uint32_t bit = 0;
    // Later matches win. With no match the bit stays 0 and the OR leaves progress_bits unchanged.
    // On name_4 a non-zero direction sets 0x2, a zero direction 0x4.
    if (level_is(rdram, ctx, name_2)) bit = 0x1;
    if (level_is(rdram, ctx, name_4)) bit = load_u32(rdram, water::move_direction) != 0 ? 0x2 : 0x4;
    if (level_is(rdram, ctx, name_5)) bit = 0x10;
    store_u32(rdram, water::progress_bits, load_u32(rdram, water::progress_bits) | bit);
}

// On the level with two directions, direction 1 moves the surfaces without the second
// direction's flag and direction 0 those with it.
bool moves(const std::uint8_t* rdram, std::uint32_t surface, bool two_directions) {
    // On the two-direction level, a direction other than 0 or 1 moves no surface.
    if (!two_directions) return true;
    const bool flagged = (load_u32(rdram, surface + water::surface::flags) & water::surface::second_direction_flag) != 0;
    switch (vexo::load_s32(rdram, water::move_direction)) {
    case 1: return !flagged;
    case 0: return flagged;
    default: return false;
    }
}

}  // namespace

// a0 (the count word is read instead), a1 water triangle list: pairs triangles sharing an
// edge into quads, each later triangle used once as a partner, at most ten quads.
GAME_FUNCTION(view_water_pair_edges) {
    // The count comes from listed_count and a0 is ignored, so at most 20 entries are scanned.
    const std::uint32_t list = vexo::arg_u32(ctx, 1);
    const std::uint32_t count = water::listed_count(rdram);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t a = load_u32(rdram, list + 4 * i);
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t b = load_u32(rdram, list + 4 * j);
            // Only j's pairing bit is checked. Triangle i may head more than one quad, and a
            // triangle already used as B may still head one.
            if (j == i || (load_u32(rdram, water::pairing_words + 4 * j) & water::pairing_bit) != 0) continue;
            std::uint32_t shared = 0;
            std::uint32_t free_corner = 0;
            // Counts B's corners found in A. free_corner keeps the last B corner that A lacks,
            // which is the only one when exactly two are shared.
            for (std::uint32_t cb = 0; cb < 3; ++cb) {
                if (has_corner(rdram, a, water::corner(rdram, b, cb))) {
                    ++shared;
                } else {
                    free_corner = cb;
                }
            }
            if (shared != 2) continue;
            const auto quads = static_cast<std::uint32_t>(vexo::load_s32(rdram, water::quad_count));
            // Reaching ten quads ends the whole pairing, not just this i.
            if (quads >= water::max_quads) return;
            const std::uint32_t quad = quad_at(quads);
            store_u32(rdram, quad + water::quad::triangle_a, a);
            store_u32(rdram, quad + water::quad::triangle_b, b);
            store_u32(rdram, quad + water::quad::index_a, i);
            store_u32(rdram, quad + water::quad::index_b, j);
            store_u32(rdram, quad + water::quad::free_corner_b, free_corner);
            // Both triangles are marked, so neither can again be a partner j.
            store_u32(rdram, water::pairing_words + 4 * i, load_u32(rdram, water::pairing_words + 4 * i) | water::pairing_bit);
            store_u32(rdram, water::pairing_words + 4 * j, load_u32(rdram, water::pairing_words + 4 * j) | water::pairing_bit);
            store_u32(rdram, water::quad_count, quads + 1);
        }
    }
}

// a0 world record.
GAME_FUNCTION(view_water_setup) {
    // The counts and pairing bits are cleared before gathering so pairing starts from no quads,
    // and any running move is stopped.
    store_u32(rdram, water::quad_count, 0);
    store_u32(rdram, water::move_active, 0);
    for (std::uint32_t i = 0; i < water::max_triangles; ++i) store_u32(rdram, water::pairing_words + 4 * i, 0);
    // Fills triangle_count and triangle_list, which listed_count, listed and the pairing then
    // read.
    water::gather(rdram, ctx, water::triangle_count, water::triangle_list);
    abi::call(rdram, ctx, view_water_pair_edges, {load_u32(rdram, water::triangle_count), water::triangle_list});
    const auto quads = static_cast<std::uint32_t>(vexo::load_s32(rdram, water::quad_count));
    for (std::uint32_t k = 0; k < quads; ++k) build_quad(rdram, ctx, k);
    const std::uint32_t player = player_object(rdram, ctx);
    // Saved progress is applied only when a player object exists, after the quads and display
    // vertices are built.
    if (player != 0) apply_saved_moves(rdram, ctx, player);
}

// Runs each frame but does nothing unless a move is active.
GAME_FUNCTION(view_water_step) {
    if (load_u32(rdram, water::move_active) == 0) return;
    // Progress bits are set on every frame of a move, starting with its first.
    if (player_object(rdram, ctx) != 0) set_progress(rdram, ctx);
    const bool two_directions = level_is(rdram, ctx, name_4);
    const std::uint32_t count = water::listed_count(rdram);
    const std::int32_t base = vexo::load_s32(rdram, water::level_word);
    // For example, with 5 frames, base 100 and target 200, travelled is 50 and the triangle is set
    // to 150.
    const std::uint32_t travelled = move_step * load_u32(rdram, water::move_frames);  // wraps as the console's
    bool reached = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t tri = water::listed(rdram, i);
        const std::uint32_t surface = water::surface_of(rdram, ctx, tri);
        if (!moves(rdram, surface, two_directions)) continue;
        const float target = load_f32(rdram, surface + water::surface::target_height);
        const std::uint32_t first_corner = water::corner(rdram, tri, 0) + water::level_vertex::height;
        // Each triangle's direction is chosen by comparing the base with its truncated target:
        // below it rises, otherwise it sinks.
        if (base < abi::truncate_to_s32(target)) {
            water::set_vertex_heights(rdram, tri, static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + travelled)));
            reached = reached || load_f32(rdram, first_corner) >= target;
        } else {
            water::set_vertex_heights(rdram, tri, static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(base) - travelled)));
            reached = reached || target >= load_f32(rdram, first_corner);
        }
        // reached stays set for the rest of the loop, so once one triangle arrives, every later
        // moving triangle snaps to its own target that frame. move_active is cleared only when the
        // last listed triangle is processed with reached set.
        if (reached) {
            water::set_vertex_heights(rdram, tri, target);
            if (i + 1 == count) store_u32(rdram, water::move_active, 0);
        }
        // The display vertices are refreshed after the final height is written, including any snap
        // to the target.
        water::show_heights(rdram, tri);
    }
    // Counted after the loop, so the next frame moves move_step further. Nothing here resets it.
    store_u32(rdram, water::move_frames, load_u32(rdram, water::move_frames) + 1);
}

}  // namespace game
