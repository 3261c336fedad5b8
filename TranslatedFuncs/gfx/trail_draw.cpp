// Drawing the trails: each element with two or more nodes becomes a strip of quads from
// node to node, untextured trails first, then textured ones with their texture loads.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "trail_owner_matrix.hpp"
#include "trail_records.hpp"
#include "trail_sections.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ts = trail_section;

// Each Scales names f32 constants in the game's data for ts::fill; plain trails use only the
// first.
inline constexpr ts::Scales plain_scales{0x800F1F30, 0, 0};
inline constexpr ts::Scales textured_scales{0x800F1F20, 0x800F1F24, 0x800F1F28};
// Period of the v coordinate: running v and far v are both reduced by it.
inline constexpr std::uint32_t v_wrap = 0x800F1F2C;  // f32

// Codes for gfx_set_rendermode and gfx_set_combine, set once for all trails or for each textured
// trail.
inline constexpr std::uint32_t rendermode_trails = 14;
inline constexpr std::uint32_t rendermode_textured = 13;
inline constexpr std::uint32_t combine_trails = 28;
inline constexpr std::uint32_t combine_texel = 40;
inline constexpr std::uint32_t combine_tinted = 41;
inline constexpr std::uint32_t camera_single_channel = 0x120;  // in the camera record: u32
// Textured trails stop once 2·d·(segments drawn + 1) reaches this. With d of 4 the checks give 8,
// 16, 24, then 32, so at most three segments are drawn.
inline constexpr std::uint32_t textured_vertex_limit = 32;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

// Adds to a u32 counter in memory; used for the frame's vertex and triangle totals.
void add_to(std::uint8_t* rdram, std::uint32_t counter, std::uint32_t amount) {
    vexo::store_u32(rdram, counter, word(rdram, counter) + amount);
}

// Frame modes that need a non-zero frame count; a texture with no frames under them draws nothing.
bool frame_modes_divide(std::uint32_t mode) { return mode == 2 || mode == 4 || mode == 5; }

// How one node's section is built: untextured, or textured at a given v.
struct SectionBuilder {
    // Stack block filled by ts::fill and passed to every section build.
    std::uint32_t block;
    bool textured;
};

void build(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t node, std::uint32_t verts,
           const SectionBuilder& b, float v) {
    // The textured build takes v as its float bits.
    if (b.textured) {
        abi::call(rdram, ctx, draw3d_trail_build_section_tex, {e, node, verts, math::bits(v), b.block});
    } else {
        abi::call(rdram, ctx, draw3d_trail_build_section, {e, node, verts, b.block});
    }
}

void append_vertices(std::uint8_t* rdram, std::uint32_t d, std::uint32_t slot_end_twice, std::uint32_t verts) {
    // Loads d vertices. The low byte is the end slot doubled, so near rings fill slots 0 to d−1
    // (byte 2d) and far rings fill d to 2d−1 (byte 4d). Also adds d to frame_verts.
    gbi::append(rdram, 0x01000000 | d << 12 | (slot_end_twice & 0xFF), verts);
    add_to(rdram, gfx_state::frame_verts, d);
}

void append_tri2(std::uint8_t* rdram, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                 std::uint32_t e, std::uint32_t f) {
    // Two triangles, each slot index doubled; counts 2 toward frame_tris.
    gbi::append(rdram, 0x06000000 | (2 * a) << 16 | (2 * b) << 8 | 2 * c, (2 * d) << 16 | (2 * e) << 8 | 2 * f);
    add_to(rdram, gfx_state::frame_tris, 2);
}

// The strip from the tail toward the head, one segment per pair of living nodes, until
// the vertex pool runs out (or the textured limit of loaded vertices is reached).
void draw_segments(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e,
                   const SectionBuilder& b) {
    const std::uint32_t def = word(rdram, e + trail::definition);
    const std::uint32_t d = vexo::load_u8(rdram, def + trail::def_section_size);
    // Closed trails add a quad joining each ring's last vertex to its first.
    const bool closed = vexo::load_u8(rdram, def + trail::def_closed) != 0;
    const float wrap = f32(rdram, v_wrap);
    std::uint32_t n = word(rdram, e + trail::nodes_tail);
    // The tail node's matrix is loaded before its ring is built.
    gbi::append(rdram, gbi::mtx_load_modelview, trail::node_parity_matrix(rdram, n));
    for (std::uint32_t drawn = 0;; ++drawn) {
        const std::uint32_t p = n == 0 ? 0 : word(rdram, n + trail::node_prev);
        // Stops at the end of the list, at a node without prev, or when either node's life is not
        // above 0; a NaN life stops it too.
        if (n == 0 || p == 0 || !(f32(rdram, n + trail::node_life) > 0.0f) || !(f32(rdram, p + trail::node_life) > 0.0f))
            return;
        if (b.textured && 2 * d * (drawn + 1) >= textured_vertex_limit) return;
        const std::uint32_t near = abi::call(rdram, ctx, draw3d_vtx_alloc, {system, d});
        // Running out of the pool ends the strip. A near ring already sent stays without its far
        // ring.
        if (near == 0) return;
        const float near_v = f32(rdram, n + trail::node_v);
        build(rdram, ctx, e, n, near, b, near_v);
        append_vertices(rdram, d, 2 * d, near);
        // The far ring uses the previous node's matrix. It is still loaded when that node becomes
        // the next near node.
        gbi::append(rdram, gbi::mtx_load_modelview, trail::node_parity_matrix(rdram, p));
        const std::uint32_t far = abi::call(rdram, ctx, draw3d_vtx_alloc, {system, d});
        if (far == 0) return;
        float far_v = f32(rdram, p + trail::node_v);
        if (b.textured)
            while (far_v > near_v) far_v -= wrap;
        build(rdram, ctx, e, p, far, b, far_v);
        append_vertices(rdram, d, 4 * d, far);
        // One quad for each pair of neighbouring slots: (i, d+i, d+i+1) and (i, d+i+1, i+1). With
        // d of 4 this gives three quads.
        for (std::uint32_t i = 0; i + 1 < d; ++i) append_tri2(rdram, i, d + i, d + i + 1, i, d + i + 1, i + 1);
        // With d of 4 the closing quad is (3, 7, 4) and (3, 4, 0).
        if (closed) append_tri2(rdram, d - 1, 2 * d - 1, d, d - 1, d, 0);
        // The far node becomes the next segment's near node.
        n = p;
    }
}

std::uint32_t colour_word(const std::uint8_t* rdram, std::uint32_t rgb, bool single_channel) {
    const std::uint32_t r = vexo::load_u8(rdram, rgb);
    const std::uint32_t g = vexo::load_u8(rdram, rgb + 1);
    const std::uint32_t b = vexo::load_u8(rdram, rgb + 2);
    // Single channel averages the three values into bits 8 to 15 with alpha 0xFF. For 30, 60, 90
    // this gives 60<<8|0xFF = 0x3CFF; in full colour the word is 0x1E3C5AFF.
    if (single_channel) return (r + g + b) / 3 << 8 | 0xFF;
    return r << 24 | g << 16 | b << 8 | 0xFF;
}

void draw_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e, std::uint32_t camera) {
    const std::uint32_t flags = word(rdram, e + trail::flags);
    // The attached and orientation updates run before the node count check, so they happen even
    // for trails too short to draw.
    if (flags & trail::flag_node_owners) abi::call(rdram, ctx, draw3d_trail_refresh_attached, {e});
    if (flags & trail::flag_scale_only) abi::call(rdram, ctx, draw3d_trail_orient_nodes, {e, camera});
    if (vexo::load_s32(rdram, e + trail::nodes_count) < 2) return;
    // A negative texture id draws plain and any other draws textured.
    if (vexo::load_s32(rdram, e + trail::texture_id) < 0)
        abi::call(rdram, ctx, draw3d_trail_draw_plain, {system, e, camera});
    else
        abi::call(rdram, ctx, draw3d_trail_draw_tex, {system, e, camera});
}

// Untextured elements, then textured ones; texture id 0 belongs to neither pass.
void draw_passes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t camera) {
    for (const bool textured : {false, true}) {
        // Elements chain through their node_next word, starting from live_elements.
        for (std::uint32_t e = word(rdram, system + trail::live_elements); e != 0; e = word(rdram, e + trail::node_next)) {
            const std::int32_t texture = vexo::load_s32(rdram, e + trail::texture_id);
            // The first pass takes negative ids and the second takes positive ones.
            if (textured ? texture > 0 : texture < 0) draw_element(rdram, ctx, system, e, camera);
        }
    }
}

}  // namespace

// a0 trail system, a1 element, a2 camera record: one untextured trail.
GAME_FUNCTION(draw3d_trail_draw_plain) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t e = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, ts::block_bytes);
    // Plain trails fill the block with record 0.
    ts::fill(rdram, e, 0, frame.at(0), plain_scales);
    draw_segments(rdram, ctx, system, e, {frame.at(0), false});
}

// a0 trail system, a1 element, a2 camera record: one textured trail with its texture
// load. A texture that cannot be fetched, or has no frames where the frame mode divides
// by their count, draws nothing.
GAME_FUNCTION(draw3d_trail_draw_tex) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t e = vexo::arg_u32(ctx, 1);
    const std::uint32_t camera = vexo::arg_u32(ctx, 2);
    const std::uint32_t def = word(rdram, e + trail::definition);
    // v mode 2 normalises v before anything else.
    if (vexo::load_u8(rdram, def + trail::def_v_mode) == 2) abi::call(rdram, ctx, draw3d_trail_normalise_v, {e});
    // Index 0xFFFFFFFF with the trail's TexRef. A 0 handle means nothing is drawn.
    const std::uint32_t texture = abi::call(rdram, ctx, tex_res_get, {e + trail::image, 0xFFFFFFFFu});
    if (texture == 0) return;
    // One frame holds the section block, followed by the texture record filled by tex_read_header.
    abi::StackFrame frame(ctx, ts::block_bytes + ts::texture_record_bytes);
    const std::uint32_t block = frame.at(0);
    const std::uint32_t record = frame.at(ts::block_bytes);
    abi::call(rdram, ctx, tex_read_header, {texture, record});
    if (vexo::load_s32(rdram, record + ts::texture_frames) == 0 &&
        frame_modes_divide(vexo::load_u8(rdram, def + trail::def_frame_mode)))
        return;
    ts::fill(rdram, e, record, block, textured_scales);

    const float wrap = f32(rdram, v_wrap);
    float v = f32(rdram, e + trail::running_v);
    while (v >= wrap) v -= wrap;
    vexo::store_f32(rdram, e + trail::running_v, v);

    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    // The format code is read through the header address in the record.
    const std::uint32_t format = vexo::load_u8(rdram, word(rdram, record + ts::texture_format) + ts::format_code);
    // Formats 0 and 1 get the texel combine and format 3 the tinted one with colours. Other
    // formats keep the combine already set.
    if (format == 0 || format == 1) {
        abi::call(rdram, ctx, gfx_set_combine, {combine_texel});
    } else if (format == 3) {
        abi::call(rdram, ctx, gfx_set_combine, {combine_tinted});
        const bool single_channel = word(rdram, camera + camera_single_channel) != 0;
        // Cameras with the single-channel word set get averaged colours.
        gbi::append(rdram, gbi::set_env_color, colour_word(rdram, def + trail::def_env_colour, single_channel));
        gbi::append(rdram, gbi::set_prim_color, colour_word(rdram, def + trail::def_prim_colour, single_channel));
    }
    abi::call(rdram, ctx, gfx_set_rendermode, {rendermode_textured});
    // The animation frame picks the image index passed to tex_load_dl.
    const std::uint32_t frame_index = abi::call(rdram, ctx, draw3d_trail_anim_frame, {e, def, record});
    // Arguments: TexRef, handle, image frame and palette 0, then on the stack scales 0xFFFF and
    // 0xFFFF, cms and cmt 0, and shift 0.
    abi::call(rdram, ctx, tex_load_dl, {e + trail::image, texture, frame_index, 0, 0xFFFF, 0xFFFF, 0, 0, 0});
    draw_segments(rdram, ctx, system, e, {block, true});
}

// a0 trail system, a1 camera record: the trails' render state, then every trail.
GAME_FUNCTION(draw3d_trail_draw_all) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    abi::call(rdram, ctx, gfx_cache_reset, {});
    abi::call(rdram, ctx, gfx_set_rendermode, {rendermode_trails});
    abi::call(rdram, ctx, gfx_set_combine, {combine_trails});
    gbi::append(rdram, 0xD9F8FB7F, 0);
    gbi::append(rdram, gbi::geometry_keep_all, 0x00200004);
    gbi::append(rdram, 0xE3000A01, 0);
    gbi::append(rdram, 0xE3000C00, 0x00080000);
    // Texture is off for the untextured pass; each textured trail turns it back on through the
    // texture-on word that tex_load_dl appends.
    gbi::append(rdram, gbi::texture_off, 0);
    draw_passes(rdram, ctx, system, camera);
}

// a0 trail system, a1 camera record: every trail, in the render state already set.
GAME_FUNCTION(draw3d_trail_draw_list) { draw_passes(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 trail system, a1 element, a2 camera record: one trail, in the render state already set.
GAME_FUNCTION(draw3d_trail_draw_one) {
    // Runs the element's updates and its draw without setting any render state.
    draw_element(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
}

}  // namespace game
