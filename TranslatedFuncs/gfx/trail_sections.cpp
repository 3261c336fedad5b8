// The cross-sections of a trail: the parameter block, the vertices of one node's section
// (faded by the node's and the element's remaining lives), and the texture frame.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "trail_records.hpp"
#include "trail_sections.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ts = trail_section;

// The fade constants of a section builder: angle factor, amplitude, mix base.
struct FadeConstants {
    // Each field is the game address of a float, read at every call rather than copied: the angle
    // factor multiplies life over full life before the cosine, the amplitude scales one minus that
    // cosine, and the mix base is what the combined fade is taken from.
    std::uint32_t angle;
    std::uint32_t amplitude;
    std::uint32_t base;
};
// The untextured builder uses plain_fade and the textured builder uses textured_fade, so the two
// kinds of section can fade with different curves.
inline constexpr FadeConstants plain_fade{0x800F1EE8, 0x800F1EEC, 0x800F1EF0};
inline constexpr FadeConstants textured_fade{0x800F1EF8, 0x800F1EFC, 0x800F1F00};
// Only draw3d_trail_section_params uses these; fill reads through them the shape scale K, the
// amount Ks taken off the s scale, and the t unit Kt.
inline constexpr ts::Scales params_scales{0x800F1FE0, 0x800F1FE4, 0x800F1FE8};

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

// Computes amplitude * (1 - cos(angle * life / full)); a life of 0 gives cos(0) = 1 and so a fade
// of 0, whatever the constants are.
float fade(std::uint8_t* rdram, MipsContext* ctx, const FadeConstants& k, float life, float full) {
    const float c = math::call_cosf(rdram, ctx, f32(rdram, k.angle) * life / full);
    return f32(rdram, k.amplitude) * (1.0f - c);
}

// How far a section has moved from its first shape to its second.
float section_mix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t node,
                  const FadeConstants& k) {
    const std::uint32_t def = word(rdram, e + trail::definition);
    // The node's fade runs over the node's remaining life against the definition's node life.
    float f = fade(rdram, ctx, k, f32(rdram, node + trail::node_life), f32(rdram, def + trail::def_node_life));
    const float final_fade = f32(rdram, def + trail::def_detached_life);
    const float life = f32(rdram, e + trail::life);
    // The element's own fade is multiplied in only once its life has fallen to the detached life
    // or below; written as !(a < b), this branch is also taken when either value is NaN.
    if (!(final_fade < life)) f = f * fade(rdram, ctx, k, life, final_fade);
    // The result is used as the blend weight from the first shape and colour (mix 0) to the second
    // (mix 1).
    return f32(rdram, k.base) - f;
}

// Linear blend, then conversion through math::truncate_word; for example a = 10, b = 20 and mix =
// 0.25 gives 12.5 before the conversion.
std::uint32_t truncate_blend(float a, float b, float mix) {
    return math::truncate_word(a + (b - a) * mix);
}

void write_section(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t node, std::uint32_t verts,
                   std::uint32_t block, const FadeConstants& k, const float* s_of_v) {
    // Worked out once per section, so every vertex of the section shares the same mix.
    const float mix = section_mix(rdram, ctx, e, node, k);
    // When gfx_state_word returns nonzero, each vertex gets one colour channel instead of full
    // RGB.
    const bool single_channel = abi::call(rdram, ctx, gfx_state_word, {}) != 0;
    // D is signed, so a size of 0 or less writes no vertices.
    const std::int32_t d = vexo::load_s32(rdram, block + ts::size);
    const float first_scale = f32(rdram, block + ts::first_scale);
    const float second_scale = f32(rdram, block + ts::second_scale);
    float t = 0.0f;
    for (std::int32_t i = 0; i < d; ++i) {
        // The entry base is read again from the block on each pass; vertex i uses entry i and the
        // bytes at verts + i * vertex_bytes.
        const std::uint32_t entry = word(rdram, block + ts::entries) + ts::entry_bytes * static_cast<std::uint32_t>(i);
        const std::uint32_t vertex = verts + trail::vertex_bytes * static_cast<std::uint32_t>(i);
        // Each entry names one point of the first shape table and one of the second; only the
        // first three floats of a point are read.
        const std::uint32_t p1 = word(rdram, block + ts::first_shapes) +
                                 ts::shape_point_bytes * vexo::load_u16(rdram, entry + ts::entry_first_point);
        const std::uint32_t p2 = word(rdram, block + ts::second_shapes) +
                                 ts::shape_point_bytes * vexo::load_u16(rdram, entry + ts::entry_second_point);
        // Components 0 to 2 go to vertex bytes 0, 2 and 4; the 16-bit cast keeps the low half of
        // the converted word.
        for (std::uint32_t c = 0; c < 3; ++c) {
            const float a = first_scale * f32(rdram, p1 + 4 * c);
            const float b = second_scale * f32(rdram, p2 + 4 * c);
            vexo::store_u16(rdram, vertex + 2 * c, static_cast<std::uint16_t>(truncate_blend(a, b, mix)));
        }
        // Bytes 3, 2, 1 of an entry colour are red, green, blue; byte 0 is alpha.
        auto channel = [&](std::uint32_t byte) {
            return truncate_blend(vexo::load_u8(rdram, entry + ts::entry_colour_a + byte),
                                  vexo::load_u8(rdram, entry + ts::entry_colour_b + byte), mix);
        };
        // Red and green are zeroed and blue gets the blended average of the summed RGB bytes; for
        // example, colours summing to 180 and 180 blend to 180, and 180 / 3 stores 60.
        if (single_channel) {
            auto sum = [&](std::uint32_t colour) {
                return static_cast<float>(vexo::load_u8(rdram, entry + colour + 1) +
                                          vexo::load_u8(rdram, entry + colour + 2) +
                                          vexo::load_u8(rdram, entry + colour + 3));
            };
            const std::int32_t blue = static_cast<std::int32_t>(
                truncate_blend(sum(ts::entry_colour_a), sum(ts::entry_colour_b), mix));
            vexo::store_u8(rdram, vertex + 12, 0);
            vexo::store_u8(rdram, vertex + 13, 0);
            vexo::store_u8(rdram, vertex + 14, static_cast<std::uint8_t>(abi::div_s32_unguarded(blue, 3).quotient));
        } else {
            vexo::store_u8(rdram, vertex + 12, static_cast<std::uint8_t>(channel(3)));
            vexo::store_u8(rdram, vertex + 13, static_cast<std::uint8_t>(channel(2)));
            vexo::store_u8(rdram, vertex + 14, static_cast<std::uint8_t>(channel(1)));
        }
        // Alpha is blended from byte 0 in both colour modes.
        vexo::store_u8(rdram, vertex + 15, static_cast<std::uint8_t>(channel(0)));
        // Only textured sections get coordinates: s at byte 8 is the same for every vertex of the
        // section, and t at byte 10 starts at 0.
        if (s_of_v != nullptr) {
            vexo::store_u16(rdram, vertex + 8,
                            static_cast<std::uint16_t>(math::truncate_word(*s_of_v * f32(rdram, block + ts::s_scale))));
            vexo::store_u16(rdram, vertex + 10,
                            static_cast<std::uint16_t>(math::truncate_word(t * f32(rdram, block + ts::t_scale))));
            // The step is added after the store, so vertex i gets t = i * t_step before scaling
            // (up to float rounding).
            t += f32(rdram, block + ts::t_step);
        }
    }
}

}  // namespace

void trail_section::fill(std::uint8_t* rdram, std::uint32_t e, std::uint32_t texture_record, std::uint32_t block,
                         const Scales& scales) {
    const std::uint32_t def = word(rdram, e + trail::definition);
    // D comes from a byte, so a section has at most 255 vertices.
    const std::uint32_t d = vexo::load_u8(rdram, def + trail::def_section_size);
    const std::uint32_t first = word(rdram, e + trail::first_shapes);
    // Without flag_attached, both shape pointers name the first table, and the blend runs only
    // between the two scales of the same points.
    const bool two_shapes = (word(rdram, e + trail::flags) & trail::flag_attached) != 0;
    const float k = f32(rdram, scales.shape);
    vexo::store_u32(rdram, block + size, d);
    // The entries point into the definition itself; they are not copied.
    vexo::store_u32(rdram, block + entries, def + trail::def_sections);
    vexo::store_u32(rdram, block + first_shapes, first);
    vexo::store_u32(rdram, block + second_shapes, two_shapes ? word(rdram, e + trail::second_shapes) : first);
    // Each scale is the definition's byte times K.
    vexo::store_f32(rdram, block + first_scale, static_cast<float>(vexo::load_u8(rdram, def + trail::def_first_scale)) * k);
    vexo::store_f32(rdram, block + second_scale,
                    static_cast<float>(vexo::load_u8(rdram, def + trail::def_second_scale)) * k);
    // With no texture record, s_scale, t_scale and t_step keep whatever the block held before.
    if (texture_record == 0) return;
    const std::uint32_t format = word(rdram, texture_record + texture_format);
    // Dimensions are powers of two from 32 up; a stored log byte of 0 gives 32 and 1 gives 64.
    const std::uint32_t width = 1u << (vexo::load_u8(rdram, format + format_log2_width) + 5);
    const std::uint32_t height = 1u << (vexo::load_u8(rdram, format + format_log2_height) + 5);
    const float repeats = static_cast<float>(vexo::load_u8(rdram, def + trail::def_repeats));
    const float kt = f32(rdram, scales.t_unit);
    // s_scale = repeats * width - Ks; the textured builder multiplies the vertex's v by it.
    vexo::store_f32(rdram, block + s_scale, repeats * static_cast<float>(width) - f32(rdram, scales.s_less));
    vexo::store_f32(rdram, block + t_scale, static_cast<float>(height));
    // t_step = Kt / (D - Kt), the t added per vertex across the section.
    vexo::store_f32(rdram, block + t_step, kt / (static_cast<float>(d) - kt));
}

// a0 element, a1 texture record or 0, a2 parameter block.
GAME_FUNCTION(draw3d_trail_section_params) {
    ts::fill(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), params_scales);
}

// a0 element, a1 node, a2 D vertices, a3 parameter block: an untextured section.
GAME_FUNCTION(draw3d_trail_build_section) {
    // Passing no v leaves the texture coordinate bytes of the vertices unwritten.
    write_section(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2),
                  vexo::arg_u32(ctx, 3), plain_fade, nullptr);
}

// a0 element, a1 node, a2 D vertices, a3 v (float bits), sp+0x10 parameter block: a
// textured section, s from v and t running across the section.
GAME_FUNCTION(draw3d_trail_build_section_tex) {
    // v arrives as float bits in a3, and the fifth argument, the block, is read from the stack.
    const float v = math::float_arg(ctx, 3);
    write_section(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2),
                  vexo::stack_arg_u32(rdram, ctx, 0), textured_fade, &v);
}

// a0 element, a1 definition, a2 texture record: v0 the texture frame of this draw. A
// texture without frames gives frame 0 in the modes that divide by the frame count.
GAME_FUNCTION(draw3d_trail_anim_frame) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t mode = vexo::load_u8(rdram, vexo::arg_u32(ctx, 1) + trail::def_frame_mode);
    const std::int32_t n = vexo::load_s32(rdram, vexo::arg_u32(ctx, 2) + ts::texture_frames);
    // f is the element's clock converted to a whole frame number.
    const std::int32_t f = static_cast<std::int32_t>(math::truncate_word(f32(rdram, e + trail::clock)));
    auto random_frame = [&] {
        const std::int32_t r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
        return abi::div_s32_unguarded(r, n).remainder;
    };
    std::int32_t frame = f;
    switch (mode) {
    case 0:
        // Mode 0 plays once: from frame n - 1 on, it holds the last frame and stores n into the
        // element's clock_enable.
        if (f >= n - 1) {
            frame = n - 1;
            vexo::store_f32(rdram, e + trail::clock_enable, static_cast<float>(n));
        }
        break;
    case 1:
        // Mode 1 also holds the last frame, but only from f = n, and it leaves clock_enable alone.
        if (f >= n) frame = n - 1;
        break;
    case 2:
        frame = n == 0 ? 0 : abi::div_s32_unguarded(f, n).remainder;
        break;
    case 3: {
        // Mode 3 swings back and forth; for example, n = 4 gives a period of 6, and clock frames 0
        // to 5 map to 0, 1, 2, 3, 2, 1.
        const std::int32_t period = 2 * n - 2;
        const std::int32_t g = period > 0 ? abi::div_s32_unguarded(f, period).remainder : 0;
        frame = g < n ? g : period - g;
        break;
    }
    case 4:
        // Mode 4 picks a new random frame on every draw.
        frame = n == 0 ? 0 : random_frame();
        break;
    case 5:
        if (n == 0) {
            frame = 0;
            break;
        }
        // Mode 5 picks once: start_element sets -1, the first draw replaces it with a random
        // frame, and later draws reuse it.
        if (vexo::load_s32(rdram, e + trail::random_frame) == -1)
            vexo::store_u32(rdram, e + trail::random_frame, static_cast<std::uint32_t>(random_frame()));
        frame = vexo::load_s32(rdram, e + trail::random_frame);
        break;
    // Any other mode returns the clock frame as it is, with no limit.
    default:
        break;
    }
    vexo::return_s32(ctx, frame);
}

}  // namespace game
