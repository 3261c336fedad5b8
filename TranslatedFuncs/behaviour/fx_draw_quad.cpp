// One sprite element drawn as a textured quad: the sight fade, the colours over its life, the
// texture frame, matrix, texture, combiner and render mode, the alpha, then the shared quad.

#include <array>
#include <cmath>

#include "../gfx/dl_words.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_draw_records.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::load_u8;
namespace el = effect::element;
namespace dr = effect::draw;
using Rgb = std::array<std::uint8_t, 3>;

// Draws one sprite element as a textured quad, or draws nothing when the display list is nearly
// full, the age is negative, the texture is missing, the sight fade has reached zero or the matrix
// pool is empty. A sight test, when the definition asks for one, fades the base alpha kept in
// light_on and sets or clears the element's seen bit for this view. The colours move from the
// element's start colours toward the definition's end colours by share of life, and the texture
// frame follows the definition's animation mode. The final alpha is light_on times the life and
// distance alpha, divided by 256. fx_visible_from runs the sight test alone.
constexpr std::uint8_t combine_intensity = 0x18;
constexpr std::uint8_t combine_env = 0x1D;
constexpr std::uint8_t format_env = 3;
constexpr std::uint32_t mode_ground = 0xF;
constexpr std::int8_t selector_no_ground_mode = 4;
constexpr std::uint32_t texture_on_scaled = 0xD7FF0002;

std::int32_t trunc(float v) { return abi::truncate_to_s32(v); }

std::uint32_t definition_of(const std::uint8_t* rdram, std::uint32_t e) { return load_u32(rdram, e + el::definition); }

// The body moved from the eye to the element: a copy of the element's head, or the viewer's own
// record with its position lent to the eye for the test.
bool sight_clear(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t v) {
    const math::Vec3 eye = math::load_vec3(rdram, v + dr::view::eye);
    const math::Vec3 at = math::load_vec3(rdram, e + el::position);
    const std::uint32_t viewer = call(rdram, ctx, bigrec_find_by_camera, {v});
    // The test writes the eye into the body's position field and calls s0_float_1237 toward the
    // element's position; a zero result means nothing was in the way.
    auto test = [&](std::uint32_t body) {
        math::store_vec3(rdram, body + el::position, eye);
        return call(rdram, ctx, s0_float_1237,
                    {body, math::bits(at.x), math::bits(at.y), math::bits(at.z), dr::sight_filter}) == 0;
    };
    std::array<std::uint8_t, dr::ray_record_bytes> saved{};
    // Without a viewer, or when the view sets no_viewer_ray, the test runs on a stack copy of the
    // element's first ray_record_bytes, so the element itself keeps its position.
    if (viewer == 0 || load_u32(rdram, v + dr::view::no_viewer_ray) != 0) {
        abi::StackFrame frame(ctx, dr::ray_record_bytes);
        const std::uint32_t body = frame.at(0);
        for (std::uint32_t i = 0; i < dr::ray_record_bytes; i += 4) vexo::store_u32(rdram, body + i, load_u32(rdram, e + i));
        return test(body);
    }
    // The viewer's bytes are saved and written back after the test, so its position is only lent
    // for the call.
    for (std::uint32_t i = 0; i < dr::ray_record_bytes; ++i) saved[i] = load_u8(rdram, viewer + i);
    const bool clear = test(viewer);
    for (std::uint32_t i = 0; i < dr::ray_record_bytes; ++i) vexo::store_u8(rdram, viewer + i, saved[i]);
    return clear;
}

// The base alpha after this frame's fade toward seen or hidden.
std::uint8_t faded_alpha(const std::uint8_t* rdram, std::uint8_t base, bool clear) {
    // The fade step is scaled by frame_time_factor.
    const float step = load_f32(rdram, math::frame_time_factor);
    if (clear) {
        const float a = static_cast<float>(base) + step * load_f32(rdram, dr::fade_in_rate);
        // Past fade_in_cap the alpha jumps to 255 rather than to the cap; for example a base of
        // 200 and a step of 10 gives 210 unless the cap is below 210.
        return a > load_f32(rdram, dr::fade_in_cap) ? 255 : static_cast<std::uint8_t>(trunc(a));
    }
    const float a = static_cast<float>(base) - step * load_f32(rdram, dr::fade_out_rate);
    return a < 0.0f ? 0 : static_cast<std::uint8_t>(trunc(a));
}

std::uint8_t channel(float value, float cap) {
    // A value above cap becomes 255, not cap.
    if (value > cap) return 255;
    if (value < 0.0f) return 0;
    return static_cast<std::uint8_t>(trunc(value));
}

// Linear blend from one byte to another: from 40 to 200 at t=0.25 gives 40 + 160*0.25 = 80, before
// the clamp.
std::uint8_t blend(const std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, float t, std::uint32_t cap) {
    const float start = static_cast<float>(load_u8(rdram, from));
    return channel(start + (static_cast<float>(load_u8(rdram, to)) - start) * t, load_f32(rdram, cap));
}

std::int32_t high_third(std::int32_t sum) {
    // The high 32 bits of the product with 0x2AAAAAAB come to about a sixth of the sum; for
    // example 765 gives 127.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(sum) * 0x2AAAAAAB) >> 32);
}

// Colour bytes in the order the draw class asks for, with the low byte given.
std::uint32_t ordered(const Rgb& c, std::uint32_t cls, std::uint32_t low) {
    // Class 1 swaps the first two bytes and class 2 repeats the first over the second. For example
    // {10,20,30} with class 1 packs as 0x140A1E followed by the low byte.
    const Rgb o = cls == 1 ? Rgb{c[1], c[0], c[2]} : cls == 2 ? Rgb{c[0], c[0], c[2]} : c;
    return static_cast<std::uint32_t>(o[0]) << 24 | static_cast<std::uint32_t>(o[1]) << 16 |
           static_cast<std::uint32_t>(o[2]) << 8 | (low & 0xFF);
}

std::int32_t rand_mod(std::uint8_t* rdram, MipsContext* ctx, std::int32_t n) {
    if (n == 0) return 0;  // no frames to choose from
    const auto r = static_cast<std::int32_t>(call(rdram, ctx, math_rand, {}));
    return abi::div_s32_unguarded(r, n).remainder;
}

// The texture frame by the animation mode; mode 0 on its last frame ends the element's life.
std::int32_t texture_frame(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::int32_t n, std::int16_t life) {
    // The phase is truncated toward zero to give the frame index.
    const std::int32_t f = trunc(load_f32(rdram, e + el::phase));
    switch (load_s8(rdram, definition_of(rdram, e) + dr::animation_mode)) {
        case 0:
            // Mode 0 plays the frames once; with 4 frames, a phase of 3 reaches the last frame.
            if (f < n - 1) return f;
            vexo::store_f32(rdram, e + el::age, static_cast<float>(life));
            return n - 1;
        case 1:
            // Mode 1 holds the last frame and does not end the life.
            return f >= n ? n - 1 : f;
        case 2:
            // Mode 2 loops over the frames.
            return n == 0 ? 0 : abi::div_s32_unguarded(f, n).remainder;
        case 3: {
            // Mode 3 runs forward and back: with n=4, p=6 and the phases 0..5 give frames
            // 0,1,2,3,2,1; for example phase 4 gives 6-4=2.
            const std::int32_t p = 2 * n - 2;
            const std::int32_t frame = p < 1 ? 0 : abi::div_s32_unguarded(f, p).remainder;
            return frame >= n ? p - frame : frame;
        }
        case 4:
            // Mode 4 picks a new random frame on every draw.
            return rand_mod(rdram, ctx, n);
        case 5:
            // Mode 5 picks a random frame once and keeps it in byte_153, where -1 means none has
            // been picked yet.
            if (load_s8(rdram, e + el::byte_153) == -1)
                vexo::store_u8(rdram, e + el::byte_153, static_cast<std::uint8_t>(rand_mod(rdram, ctx, n)));
            return load_s8(rdram, e + el::byte_153);
        default:
            // Any other mode uses the phase as the frame, unbounded.
            return f;
    }
}

std::uint32_t render_mode(const std::uint8_t* rdram, std::uint32_t def_flags, std::uint32_t params) {
    // Ground modes apply unless the parameters' render selector is 4.
    if ((def_flags & dr::def_ground_modes) != 0 && load_s8(rdram, params + dr::param_render_selector) != selector_no_ground_mode)
        return mode_ground;
    const bool alt = (load_u32(rdram, dr::render_options) & dr::option_alt_modes) != 0;
    if ((def_flags & dr::def_blend_modes) != 0) return alt ? 0x11 : 0xD;
    return alt ? 0x12 : 0x13;
}

// The alpha from life, fade-in, fade-out and distance; A is the whole age, d the view depth.
std::int32_t life_alpha(const std::uint8_t* rdram, std::uint32_t def_flags, std::uint32_t params, std::uint32_t v,
                        std::int32_t life, std::int32_t age, float d) {
    std::int32_t a = 255;
    if ((def_flags & dr::def_fades_with_life) != 0 && life > 0)
        a = trunc(static_cast<float>(life - age) * load_f32(rdram, dr::life_alpha_scale) / static_cast<float>(life));
    const std::int8_t fade_in = load_s8(rdram, params + dr::param_fade_in);
    // A fade-in of -1 means none; during the first fade_in frames the alpha is scaled by (bias +
    // age) / (fade_in + bias).
    if (fade_in != -1 && age < fade_in) {
        const float bias = load_f32(rdram, dr::fade_in_bias);
        a = trunc(static_cast<float>(a) * (bias + static_cast<float>(age)) / (static_cast<float>(fade_in) + bias));
    }
    const std::int8_t fade_out = load_s8(rdram, params + dr::param_fade_out);
    if (fade_out != -1) {
        const std::int32_t rest = life - age;
        // Once fewer than fade_out frames remain, the alpha becomes rest*a over the fade-out
        // frames plus a bias, and a negative product gives 0.
        if ((rest > 0 ? rest : 0) < fade_out) {
            const std::int32_t product = rest * a;
            const float frames = static_cast<float>(load_u8(rdram, params + dr::param_fade_out));
            a = product < 0 ? 0 : trunc(static_cast<float>(product) / (frames + load_f32(rdram, dr::fade_out_bias)));
        }
    }
    const float reference = load_f32(rdram, v + dr::view::distance_reference);
    // The distance fade applies only when the view's reference distance lies outside the range
    // from distance_low to distance_high.
    if (static_cast<double>(reference) < vexo::load_f64(rdram, dr::distance_low) ||
        static_cast<double>(reference) > vexo::load_f64(rdram, dr::distance_high)) {
        auto scaled = [&](std::uint32_t scale, std::uint32_t limit) {
            const float q = (reference - d) * load_f32(rdram, scale) / reference;
            // The factor q is applied only when it is at or below its limit, so nearer or farther
            // elements above the limit keep their alpha.
            if (q <= load_f32(rdram, limit)) a = trunc(static_cast<float>(a) * q);
        };
        switch (load_s8(rdram, params + dr::param_distance_fade)) {
            case 0:
                scaled(dr::near_fade_scale, dr::near_fade_limit);
                break;
            case 1: {
                const float f = reference * load_f32(rdram, dr::band_scale);
                // The band fade keeps the most alpha when the depth equals f and falls linearly
                // with |f - d| / f; it goes negative beyond 2f, which the caller clamps to 0.
                a = trunc((f - std::fabs(f - d)) * static_cast<float>(a) / f);
                break;
            }
            case 2:
                scaled(dr::far_fade_scale, dr::far_fade_limit);
                break;
            default:
                break;
        }
    }
    return a;
}

// Fewer than the reserve of command slots left; a list already past its capacity has none.
bool list_full(const std::uint8_t* rdram) {
    const std::uint32_t start = load_u32(rdram, load_u32(rdram, dr::frame_record) + dr::list_start);
    // Each display list command takes 8 bytes, so the byte distance from the list start divided by
    // 8 gives the commands used.
    const std::int64_t used = (load_u32(rdram, variables::display_list_pointer) - start) / 8;
    const std::int64_t capacity = load_u32(rdram, dr::list_capacity);
    return capacity - used < dr::list_reserve;
}

void add_word(std::uint8_t* rdram, std::uint32_t at, std::uint32_t amount) {
    vexo::store_u32(rdram, at, load_u32(rdram, at) + amount);
}

}  // namespace

// a0 element, a1 view record.
GAME_FUNCTION(fx_draw) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    // A negative age stops the draw before the texture is looked up.
    if (list_full(rdram) || load_f32(rdram, e + el::age) < 0.0f) return;
    const std::uint32_t handle = call(rdram, ctx, tex_res_get, {e + el::texture_a, 0xFFFFFFFFu});
    if (handle == 0) return;

    const std::uint32_t definition = definition_of(rdram, e);
    const std::uint32_t def_flags = load_u32(rdram, definition + effect::entry::flags);
    const std::uint32_t params = load_u32(rdram, definition + effect::entry::parameters);
    // Each view index has its own seen bit, shifted up from flag_seen_view0.
    const std::uint32_t seen = dr::flag_seen_view0 << vexo::load_u32(rdram, v + dr::view::index);
    bool clear = true;
    if ((def_flags & dr::def_sight_test) != 0) {
        clear = sight_clear(rdram, ctx, e, v);
        // The faded base alpha is stored back in light_on each frame. Reaching 0 returns before
        // the seen bit is updated.
        const std::uint8_t base = faded_alpha(rdram, load_u8(rdram, e + el::light_on), clear);
        vexo::store_u8(rdram, e + el::light_on, base);
        if (base == 0) return;
    }
    const std::uint32_t flags = load_u32(rdram, e + el::flags);
    // Without a sight test, clear stays true and the seen bit is always set.
    vexo::store_u32(rdram, e + el::flags, clear ? flags | seen : flags & ~seen);

    const std::int16_t life = vexo::load_s16(rdram, e + el::lifetime);
    float t = load_f32(rdram, e + el::age) / static_cast<float>(life);
    // The share of life is capped at life_share_cap, so the colours stop short of the end colours
    // or stay there.
    if (t > load_f32(rdram, dr::life_share_cap)) t = load_f32(rdram, dr::life_share_cap);
    // light_strength holds full_alpha until it is replaced near the end, so a return at the matrix
    // pool step leaves full_alpha in it.
    vexo::store_f32(rdram, e + el::light_strength, load_f32(rdram, dr::full_alpha));
    const std::uint32_t colours = load_u32(rdram, definition + effect::entry::colour);
    Rgb env{}, prim{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The env colour runs from colour_b and the prim colour from colour_a, each channel with
        // its own cap.
        env[i] = blend(rdram, e + el::colour_b + i, colours + dr::end_env + i, t, dr::env_caps[i]);
        prim[i] = blend(rdram, e + el::colour_a + i, colours + dr::end_prim + i, t, dr::prim_caps[i]);
    }
    if (load_u32(rdram, v + dr::view::monochrome) != 0) {
        // In monochrome the env colour keeps only its first channel, made even. For prim, a sum of
        // 765 gives 127, halved to 63, which gives {126, 189, 0}.
        env = {static_cast<std::uint8_t>(high_third(env[0] + env[1] + env[2]) & ~1), 0, 0};
        const auto third = static_cast<std::int16_t>(high_third(prim[0] + prim[1] + prim[2]) >> 1);
        prim = {static_cast<std::uint8_t>(2 * third), static_cast<std::uint8_t>(3 * third), 0};
    }
    const std::uint32_t cls = call(rdram, ctx, fx_draw_class, {e});

    // The frame holds the texture header at offset 0 and the transformed point at offset 16.
    abi::StackFrame frame(ctx, 16 + 16);
    const std::uint32_t header = frame.at(0);
    call(rdram, ctx, tex_read_header, {handle, header});
    const auto frames = vexo::load_s32(rdram, header + dr::texture_header::frame_count);
    const std::uint32_t format = load_u32(rdram, header + dr::texture_header::format);
    const std::int32_t tex_frame = texture_frame(rdram, ctx, e, frames, life);
    const std::int32_t age = trunc(load_f32(rdram, e + el::age));

    if ((load_u32(rdram, e + el::flags) & el::flag_matrix_built) == 0) {
        call(rdram, ctx, fx_element_refresh_matrix, {e});
        // byte_152 records the texture frame at the time the matrix is built.
        vexo::store_u8(rdram, e + el::byte_152, static_cast<std::uint8_t>(tex_frame));
        vexo::store_u32(rdram, e + el::flags, load_u32(rdram, e + el::flags) | el::flag_matrix_built);
    }
    const std::uint32_t point = frame.at(16);
    call(rdram, ctx, math_mtx_xform_point, {v + dr::view::matrix, e + el::position, point});
    const float depth = std::fabs(load_f32(rdram, point + 8));

    // Camera mode 1 loads the element's own matrix slot; any other mode takes a pool unit filled
    // by fx_update, and an empty pool ends the draw before any texture command.
    if (vexo::load_s32(rdram, effect::globals::camera_mode) == 1) {
        const std::uint32_t parity = load_u32(rdram, effect::globals::frame_buffer_index);
        gbi::append(rdram, gbi::mtx_load_modelview, e + el::draw_matrices + el::draw_matrix_size * parity);
    } else {
        const std::uint32_t unit = call(rdram, ctx, gfx_mtx_take, {dr::matrix_pool, 1});
        if (unit == 0) return;
        call(rdram, ctx, fx_update, {e, unit, v, math::bits(depth)});
        gbi::append(rdram, gbi::mtx_load_modelview, unit);
    }

    // The scale is 1 shifted by 6, or by 7 with the double flag, plus the texture's exponent; an
    // exponent of 5 gives 2048, or 4096 when doubled.
    const std::uint32_t scale_s = 1u << (((def_flags & dr::def_double_s) != 0 ? 7 : 6) + load_u8(rdram, format + dr::texture_header::exponent_s));
    const std::uint32_t scale_t = 1u << (((def_flags & dr::def_double_t) != 0 ? 7 : 6) + load_u8(rdram, format + dr::texture_header::exponent_t));
    call(rdram, ctx, tex_load_dl,
         {e + el::texture_a, handle, static_cast<std::uint32_t>(tex_frame), 0, scale_s, scale_t, 1, 1, 0});
    const std::uint8_t code = load_u8(rdram, format + dr::texture_header::format_code);
    // Format codes 0 and 1 use the intensity combiner and format_env uses the env combiner; any
    // other code leaves the current combiner.
    if (code == 0 || code == 1) call(rdram, ctx, gfx_set_combine, {combine_intensity});
    if (code == format_env) call(rdram, ctx, gfx_set_combine, {combine_env});

    const bool below = (load_u32(rdram, e + el::flags) & dr::flag_below_ground) != 0;
    const std::uint32_t scales = scale_s << 16 | scale_t;
    // Below ground, the ground render mode is used and the scaled texture command is appended both
    // before and after the vertices.
    if (!below) {
        call(rdram, ctx, gfx_set_rendermode, {render_mode(rdram, def_flags, params)});
    } else {
        call(rdram, ctx, gfx_set_rendermode, {mode_ground});
        gbi::append(rdram, texture_on_scaled, scales);
    }

    std::int32_t a = life_alpha(rdram, def_flags, params, v, life, age, depth);
    // The env colour is sent only for format_env, with 0xFF as its low byte.
    if (code == format_env) gbi::append(rdram, gbi::set_env_color, ordered(env, cls, 0xFF));
    // The alpha is clamped to 0..255 after the distance fade, which can push it out of range.
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    // Four vertices from quad_vertices are loaded into slots 0 to 3, and the vertex counter grows
    // by 4.
    gbi::append(rdram, gbi::vtx(4, 0), dr::quad_vertices);
    add_word(rdram, dr::vertex_counter, 4);
    if (below) gbi::append(rdram, texture_on_scaled, scales);

    // light_on scales the alpha by n/256, so 255 and 255 give 254; without a sight test light_on
    // keeps whatever was stored there before.
    const std::uint32_t shown = (static_cast<std::uint32_t>(load_u8(rdram, e + el::light_on)) * static_cast<std::uint32_t>(a)) >> 8;
    vexo::store_f32(rdram, e + el::light_strength, static_cast<float>(shown));
    gbi::append(rdram, gbi::set_prim_color, ordered(prim, cls, shown));
    // Triangles 0-1-2 and 2-3-0 cover the quad in one command, and the triangle counter grows by
    // 2.
    gbi::append(rdram, static_cast<std::uint32_t>(gbi::op_tri2) << 24 | gbi::triangle(0, 1, 2), gbi::triangle(2, 3, 0));
    add_word(rdram, dr::triangle_counter, 2);
}

// a0 element, a1 view record: v0 = 1 when nothing stands between the eye and the element.
GAME_FUNCTION(fx_visible_from) {
    vexo::return_s32(ctx, sight_clear(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)) ? 1 : 0);
}

}  // namespace game
