// Material set-up: a material record becomes its texture load, primitive and
// environment colours, combiner, render mode and geometry mode in the frame's list.

#include <cstdint>
#include <optional>

#include "../core/game_records.hpp"
#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "material_flags.hpp"
#include "material_words.hpp"
#include "model_block_records.hpp"
#include "texture_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
namespace flag = material::flag;

constexpr std::uint32_t division_break = 0x00257AEC;
// Selector values for a random or a timed image. Any other value is an image number, reduced
// modulo the image count.
constexpr std::int32_t random_image = -2;
constexpr std::int32_t timed_image = -1;

// Combiner indices passed to gfx_set_combine. fog_prim_combiner serves fog mode 6 for both
// untextured and textured materials.
constexpr std::uint32_t untextured_flat_combiner = 18;
constexpr std::uint32_t fog_prim_combiner = 17;
constexpr std::uint32_t geometry_clear_keep = 0xD9FBFB;  // clears shade, culling, lighting, texgen, smooth
// set_geometry_mode ORs these bits into its set word after the clear command has removed them.
constexpr std::uint32_t geometry_smooth_shade = 0x00200004;
constexpr std::uint32_t geometry_lighting = 0x00020000;
constexpr std::uint32_t geometry_cull_back = 0x00000400;
constexpr std::uint32_t geometry_texture_gen = 0x00060000;

// A float colour as the game turns it into a byte: unsigned 32-bit truncation, low byte.
std::uint32_t colour_byte(float value) {
    // Values of 2^31 or more are lowered by 2^31 before the signed truncation, so the low byte
    // matches an unsigned conversion. Only the low byte is kept: 255.9 gives 255 and 300.0 gives
    // 44.
    constexpr float two_to_31 = 2147483648.0f;
    const std::int32_t converted = value >= two_to_31 ? abi::truncate_to_s32(value - two_to_31) : abi::truncate_to_s32(value);
    return static_cast<std::uint32_t>(converted) & 0xFF;
}

// Red goes in the top byte and alpha in the lowest, so rgba(1, 2, 3, 4) is 0x01020304. An argument
// above 255 spills into the next field.
std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r << 24 | g << 16 | b << 8 | a;
}

// The four fog floats, in order, become the four colour bytes, each through colour_byte.
std::uint32_t fog_colour(const std::uint8_t* rdram) {
    const std::uint32_t c = gfx_state::fog_colour;
    return rgba(colour_byte(load_f32(rdram, c)), colour_byte(load_f32(rdram, c + 4)), colour_byte(load_f32(rdram, c + 8)),
                colour_byte(load_f32(rdram, c + 12)));
}

// State for one gfx_material call. flags is the record's flag word after the drawing state's AND
// and OR masks and the forced flat bit, so has tests the effective flags rather than the record.
struct Context {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t record;
    std::uint32_t flags;
    std::int32_t fog_mode;
    bool special_mode;

    bool has(std::uint32_t bits) const { return (flags & bits) != 0; }
    std::uint32_t byte(std::uint32_t offset) const { return load_u8(rdram, record + offset); }
    std::uint32_t alpha() const { return byte(material::primitive + 3); }
    // The three bytes are averaged with integer division and placed in bits 8-15, with the other
    // bytes zero: 30, 60 and 90 give 0x3C00.
    std::uint32_t grey(std::uint32_t colour) const {
        return (byte(colour) + byte(colour + 1) + byte(colour + 2)) / 3 << 8;
    }
    // Alpha is left zero so each caller can OR in its own alpha.
    std::uint32_t rgb(std::uint32_t colour) const {
        return rgba(byte(colour), byte(colour + 1), byte(colour + 2), 0);
    }
};

// The primitive colour of fog mode 6: the material's colour with the fog alpha.
void append_fog_prim(const Context& m) {
    // The alpha comes from the fog_prim_alpha float through colour_byte, replacing the material's
    // own alpha.
    gbi::append(m.rdram, gbi::set_prim_color,
                m.rgb(material::primitive) | colour_byte(load_f32(m.rdram, gfx_state::fog_prim_alpha)));
}

// The environment colour and combiner of a fogged material, by fog mode; `by_mode` holds
// the combiners of modes 1-2, 3, 4-5, 6 and 7.
std::optional<std::uint32_t> fogged_combiner(const Context& m, const std::uint32_t (&by_mode)[5]) {
    // The environment colour is appended before the mode is checked, so a fog mode outside 1-7
    // still emits it but yields no combiner.
    gbi::append(m.rdram, gbi::set_env_color, fog_colour(m.rdram));
    switch (m.fog_mode) {
    case 1: case 2: return by_mode[0];
    case 3: return by_mode[1];
    case 4: case 5: return by_mode[2];
    case 6: append_fog_prim(m); return by_mode[3];
    case 7: return by_mode[4];
    default: return std::nullopt;
    }
}

// An empty choice leaves whatever combiner was set before.
void set_combine(const Context& m, std::optional<std::uint32_t> index) {
    if (index) abi::call(m.rdram, m.ctx, game::gfx_set_combine, {*index});
}

void untextured(const Context& m) {
    gbi::append(m.rdram, gbi::rdp_pipe_sync, 0);
    std::uint32_t colour;
    // The colour comes first from the global colour override, then from highlight with one of two
    // fixed words chosen by unlit, and last from the material. The alpha comes separately, from
    // the alpha override or the material.
    if (load_u8(m.rdram, gfx_state::colour_override_on) != 0) {
        colour = rgba(load_u8(m.rdram, gfx_state::colour_override_red), load_u8(m.rdram, gfx_state::colour_override_green),
                      load_u8(m.rdram, gfx_state::colour_override_blue), 0);
    } else if (m.has(flag::highlight)) {
        colour = m.has(flag::unlit) ? 0xFF000000 : 0xFFFF0000;
    } else {
        colour = m.rgb(material::primitive);
    }
    const std::uint32_t alpha =
        load_u8(m.rdram, gfx_state::alpha_override_on) != 0 ? load_u8(m.rdram, gfx_state::alpha_override) : m.alpha();
    gbi::append(m.rdram, gbi::set_prim_color, colour | alpha);
    gbi::append(m.rdram, gbi::texture_off, 0);

    // Flat takes priority over fog: a flat material uses combiner 18 in every fog mode. Otherwise
    // fog mode 0 uses 19, and modes 1-7 take 20, 21, 23, 17 or 22.
    if (m.has(flag::flat)) return set_combine(m, untextured_flat_combiner);
    if (m.fog_mode == 0) return set_combine(m, 19);
    set_combine(m, fogged_combiner(m, {20, 21, 23, fog_prim_combiner, 22}));
}

// The level image: 0 at a level value of 0, else 1-5 by the thresholds.
std::int32_t level_image(const std::uint8_t* rdram) {
    // Zero gives image 0. A positive value gets 1-4 from the first of thresholds 0-3 it exceeds,
    // or 5 if none; a negative value gets 5 down to 2 from the first of thresholds 4-7 it falls
    // below, or 1. With thresholds 0.8, 0.6, 0.4 and 0.2, a value of 0.5 passes at the third and
    // gives 3. A NaN fails every comparison and gives 1.
    const float v = load_f32(rdram, material_words::level_value);
    const auto threshold = [rdram](std::uint32_t i) { return load_f32(rdram, material_words::level_thresholds + 4 * i); };
    if (v == 0.0f) return 0;
    if (v > 0.0f) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            if (v > threshold(i)) return static_cast<std::int32_t>(i + 1);
        }
        return 5;
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (v < threshold(4 + i)) return static_cast<std::int32_t>(5 - i);
    }
    return 1;
}

struct ImageChoice {
    std::int32_t image;
    std::int32_t palette;
};

std::int32_t remainder(std::int32_t value, std::int32_t divisor) { return abi::div_s32(value, divisor, division_break).remainder; }

// A texture with no palettes gets palette 0 instead of a division by zero.
std::int32_t palette_remainder(std::int32_t value, std::int32_t palettes) { return palettes != 0 ? remainder(value, palettes) : 0; }

ImageChoice choose_image(const Context& m, std::int32_t selector, std::int32_t images, std::int32_t palettes,
                         std::uint32_t header) {
    // Ticks are the submitted frames divided by the header's rate byte, so a rate of 4 advances
    // the tick every fourth frame.
    const std::uint32_t frames = load_u32(m.rdram, frame_words::frames_submitted);
    const auto ticks = [&] {
        return abi::div_u32(frames, load_u8(m.rdram, header + texture::header::rate_divisor), division_break).quotient;
    };
    if (selector == random_image) {
        // With fewer than two images there is nothing to choose, and the stored tick is not
        // updated.
        if (images < 2) return {0, 0};
        const auto tick = static_cast<std::int32_t>(ticks() & 0xFF);
        // The record keeps the low byte of the tick of the last random draw. Within that same
        // tick, the image is the tick modulo the count; only a new tick draws from math_rand and
        // stores the tick.
        if (static_cast<std::uint32_t>(tick) == m.byte(material::anim_tick)) {
            return {remainder(tick, images), palette_remainder(tick, palettes)};
        }
        const auto r = static_cast<std::int32_t>(abi::call(m.rdram, m.ctx, game::math_rand, {}));
        const std::int32_t image = remainder(r, images);
        vexo::store_u8(m.rdram, m.record + material::anim_tick, static_cast<std::uint8_t>(tick));
        // A random image reuses its number as the palette when it is below the palette count. With
        // 4 images and 2 palettes, a draw of 7 gives image 3 and palette 0.
        return {image, palettes != 0 && image < palettes ? image : 0};
    }
    // A timed material without the level flag cycles with the ticks. With the flag, one number
    // from level_image picks both the image and the palette.
    if (selector == timed_image && !m.has(flag::level_image)) {
        const auto t = static_cast<std::int32_t>(ticks());
        return {remainder(t, images), palette_remainder(t, palettes)};
    }
    if (selector == timed_image) {
        const std::int32_t level = level_image(m.rdram);
        return {level, level};
    }
    // Selector 5 with 3 images and 2 palettes picks image 2 and palette 1.
    return {remainder(selector, images), palette_remainder(selector, palettes)};
}

// The pulsing grey of glowing materials: 0, 16 ... 240, 255, 239 ... 15 over 32 frames.
std::uint32_t glow_level(const std::uint8_t* rdram) {
    const std::uint32_t c = load_u32(rdram, frame_words::frames_submitted) & 31;
    // Below 16, the count times 16 rises in steps of 16. From 16 on, the XOR with 0x1FF mirrors
    // it: 16 gives 256 ^ 511 = 255, and 17 gives 272 ^ 511 = 239.
    return c < 16 ? c * 16 : (c * 16) ^ 0x1FF;
}

std::optional<std::uint32_t> textured_combiner(const Context& m) {
    // The env colour comes from the record, as grey in special mode. Its alpha comes from the
    // material, or from the fourth fog float when fog is on. Combiners 0-4 then follow from flat,
    // no_fog and the fog mode.
    if (m.has(flag::environment)) {
        const std::uint32_t colour = m.special_mode ? m.grey(material::environment) : m.rgb(material::environment);
        const std::uint32_t alpha = m.fog_mode == 0 ? m.alpha() : colour_byte(load_f32(m.rdram, gfx_state::fog_colour + 12));
        gbi::append(m.rdram, gbi::set_env_color, colour | alpha);
        if (!m.has(flag::flat)) return m.has(flag::no_fog) ? 3 : 4;
        if (m.has(flag::no_fog)) return m.fog_mode == 0 ? 0 : 1;
        return 2;
    }
    if (m.has(flag::flat)) {
        // A flat glowing material sets all four env bytes to the glow level and uses combiner 8 in
        // every fog mode.
        if (m.has(flag::glow)) {
            const std::uint32_t l = glow_level(m.rdram);
            gbi::append(m.rdram, gbi::set_env_color, rgba(l, l, l, l));
            return 8;
        }
        if (m.fog_mode == 0) return 6;
        return fogged_combiner(m, {7, 8, 10, 11, 9});
    }
    // Textured, not flat and without the environment flag: 13 without fog, else 14, 15, 16, 17 or
    // 9 by mode.
    if (m.fog_mode == 0) return 13;
    return fogged_combiner(m, {14, 15, 16, fog_prim_combiner, 9});
}

bool textured(const Context& m, std::int32_t selector) {
    const std::uint32_t texture_ref = m.record + material::texture;
    // The selector also goes to tex_res_get. A zero handle makes gfx_material skip the material
    // before any command is appended.
    const std::uint32_t handle = abi::call(m.rdram, m.ctx, game::tex_res_get, {texture_ref, static_cast<std::uint32_t>(selector)});
    if (handle == 0) return false;

    // The frame holds the texture info record that tex_read_header fills; the image count, palette
    // count and header pointer are read from it.
    abi::StackFrame frame(m.ctx, 0x10 + texture::info::size_of);
    const std::uint32_t info = frame.at(0x10);
    abi::call(m.rdram, m.ctx, game::tex_read_header, {handle, info});
    const auto images = static_cast<std::int32_t>(load_u32(m.rdram, info + texture::info::images));
    const auto palettes = static_cast<std::int32_t>(load_u32(m.rdram, info + texture::info::palettes));
    const std::uint32_t header = load_u32(m.rdram, info + texture::info::header);

    const ImageChoice choice = choose_image(m, selector, images, palettes, header);
    std::uint32_t scale_s = vexo::load_u16(m.rdram, m.record + material::scale_s);
    std::uint32_t scale_t = vexo::load_u16(m.rdram, m.record + material::scale_t);
    // Texture generation replaces the record's scales with sizes from the header: a log2 width of
    // 5 gives 1 << 11 = 2048.
    if (m.has(flag::texture_gen)) {
        scale_s = 1u << (load_u8(m.rdram, header + texture::header::log2_width) + 6);
        scale_t = 1u << (load_u8(m.rdram, header + texture::header::log2_height) + 6);
    }
    // Both wrap flags combine into one mode used for both axes: wrap_2 alone gives 2, wrap_1 alone
    // gives 1, both give 3.
    const std::uint32_t wrap = (m.has(flag::wrap_2) ? 2 : 0) + (m.has(flag::wrap_1) ? 1 : 0);
    abi::call(m.rdram, m.ctx, game::tex_load_dl,
              {texture_ref, handle, static_cast<std::uint32_t>(choice.image), static_cast<std::uint32_t>(choice.palette),
               scale_s, scale_t, wrap, wrap, 0});

    std::uint32_t primitive;
    // The primitive colour comes from glow first, then the grey of special mode, then the material
    // colour; all three keep the material's alpha.
    if (m.has(flag::glow)) {
        const std::uint32_t l = glow_level(m.rdram);
        primitive = rgba(l, l, l, m.alpha());
    } else if (m.special_mode) {
        primitive = m.grey(material::primitive) | m.alpha();
    } else {
        primitive = m.rgb(material::primitive) | m.alpha();
    }
    // The header's min_level byte is ORed into bits 8-15 of the command word, beside the opcode.
    gbi::append(m.rdram, gbi::set_prim_color | static_cast<std::uint32_t>(load_u8(m.rdram, header + texture::header::min_level)) << 8,
                primitive);
    set_combine(m, textured_combiner(m));
    return true;
}

// Both video options give 8, only the first gives 9, only the second gives 10, and neither gives
// 11.
std::uint32_t ordinary_render_mode(const std::uint8_t* rdram) {
    const bool a = load_u32(rdram, gfx_state::video_option_a) != 0;
    const bool b = load_u32(rdram, gfx_state::video_option_b) != 0;
    if (a && b) return 8;
    if (a) return 9;
    return b ? 10 : 11;
}

void set_render_mode(const Context& m) {
    const auto set = [&m](std::uint32_t index) { abi::call(m.rdram, m.ctx, game::gfx_set_rendermode, {index}); };
    // Fog modes 1, 4 and 6 send even an opaque material through the blended choices.
    const bool fog_blends = m.fog_mode == 1 || m.fog_mode == 4 || m.fog_mode == 6;
    std::optional<std::uint32_t> index;
    if (!m.has(flag::translucent) && !fog_blends) {
        // render_mode_6 is set at once and leaves index empty. If the material also glows, mode 5
        // is set after it.
        if (m.has(flag::render_mode_6)) {
            set(6);
        } else {
            index = m.has(flag::render_mode_7) ? 7 : ordinary_render_mode(m.rdram);
        }
    } else if (m.fog_mode == 0) {
        // Without fog, no_fog gives 3, else render_mode_7 gives 4, else 1. With fog, no_fog gives
        // 3 and everything else gives 5.
        index = m.has(flag::no_fog) ? 3 : m.has(flag::render_mode_7) ? 4 : 1;
    } else {
        index = m.has(flag::no_fog) ? 3 : 5;
    }
    // Glow overrides every choice above.
    if (m.has(flag::glow)) index = 5;
    if (index) set(*index);
}

void set_geometry_mode(const Context& m) {
    const std::uint32_t fog_geom = load_u32(m.rdram, gfx_state::fog_geom);
    // The first command clears every geometry bit its keep mask leaves out. With no_fog, the fog
    // bits are also removed from the mask, so they are cleared too; the second command then sets
    // the new bits.
    const std::uint32_t keep = m.has(flag::no_fog) ? geometry_clear_keep & ~fog_geom : geometry_clear_keep;
    gbi::append(m.rdram, 0xD9000000 | keep, 0);

    std::uint32_t set = (m.has(flag::no_fog) ? 0 : fog_geom) | geometry_smooth_shade;
    // Lighting is on in fog mode 7. In other modes, either flat or unlit alone turns it off.
    if (m.fog_mode == 7 || !m.has(flag::flat | flag::unlit)) set |= geometry_lighting;
    if (!m.has(flag::no_cull)) set |= geometry_cull_back;
    if (m.has(flag::texture_gen)) set |= geometry_texture_gen;
    gbi::append(m.rdram, gbi::geometry_keep_all, set);
}

bool drawn_untextured(const Context& m) {
    // A zero texture word, the global all-untextured bit, or a highlighted material in special
    // mode each make the material draw untextured.
    return load_u32(m.rdram, m.record + material::texture) == 0 ||
           (load_u32(m.rdram, material_words::game_state_flags) & material_words::all_untextured) != 0 ||
           (m.special_mode && m.has(flag::highlight));
}

}  // namespace

// a0 material record, a1 image selector (-2 random, -1 timed, else an image number);
// v0 = 1 when the state was appended, 0 when the material is skipped.
GAME_FUNCTION(gfx_material) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto selector = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    // The fog mode and special mode are read once from the drawing state and hold for the whole
    // call.
    Context m{rdram, ctx, record, 0, load_s32(rdram, gfx_state::fog_mode), load_s32(rdram, gfx_state::mode_word) != 0};
    // The drawing state's AND mask can clear record flags, and its OR mask can force them on for
    // every material.
    m.flags = (load_u32(rdram, record + material::flags) & load_u32(rdram, gfx_state::mask_and)) |
              load_u32(rdram, gfx_state::mask_or);
    // In special mode or when glowing, the material is made flat unless highlight is set and unlit
    // is clear. Highlight alone stays as it is; highlight with unlit, or no highlight, becomes
    // flat.
    if ((m.special_mode || m.has(flag::glow)) && (m.flags & (flag::highlight | flag::unlit)) != flag::highlight) {
        m.flags |= flag::flat;
    }

    // A translucent material with zero alpha returns 0 before any command is appended.
    if (m.has(flag::translucent) && m.alpha() == 0) return vexo::return_s32(ctx, 0);
    if (drawn_untextured(m)) {
        untextured(m);
    } else if (!textured(m, selector)) {
        return vexo::return_s32(ctx, 0);
    }
    // Render and geometry modes come after the colour and texture commands, and only once those
    // have succeeded.
    set_render_mode(m);
    set_geometry_mode(m);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
