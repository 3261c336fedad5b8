// The view header a camera's drawing starts with: static set-up lists, projection, viewport,
// scissor and LookAt of the current frame-buffer half, the noise and texture state, and
// (unless the main camera only overlays split views) the depth clear, fog and fill.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../core/game_records.hpp"
#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "camera_set_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cam = camera;
namespace fw = frame_words;

// Both lists are called at the start of every view header.
constexpr std::uint32_t static_list_a = 0x80103340;
constexpr std::uint32_t static_list_b = 0x80103370;
// Scales scissor coordinates before they are cut to 12 bits.
constexpr std::uint32_t scissor_scale = 0x800FB598;      // f32
constexpr std::uint32_t viewport_centre_half = 0x800FB588;  // f64
constexpr std::uint32_t viewport_units = 0x800FB590;      // f64
// Count word of the active camera list in the global camera set record. The main camera does its
// own clear and fog only when it is zero.
constexpr std::uint32_t active_camera_count = camera_set::record + camera_set::active_cameras + intrusive_list::count;
// The current_rec_b0 value that keeps the camera's own fog colour.
constexpr std::uint32_t no_fog_override = 0xFF00;
// The routine's own address stands for its zero check of the fog divisor.
constexpr std::uint32_t fog_division_check = 0x0028F50C;

constexpr std::uint32_t pipe_sync = 0xE7000000;
constexpr std::uint32_t call_list = 0xDE000000;
constexpr std::uint32_t load_projection = 0xDA380007;
constexpr std::uint32_t persp_norm_word = 0xDB0E0000;
constexpr std::uint32_t viewport_movemem = 0xDC080008;
constexpr std::uint32_t set_scissor = 0xED000000;
constexpr std::uint32_t look_at_x_movemem = 0xDC08000A;
constexpr std::uint32_t look_at_y_movemem = 0xDC08030A;
constexpr std::uint32_t set_othermode_h_filter = 0xE3001201;
constexpr std::uint32_t filter_bilinear = 0x00002000;
constexpr std::uint32_t set_cycle_type = 0xE3000A01;
constexpr std::uint32_t cycle_fill = 0x00300000;
constexpr std::uint32_t cycle_two = 0x00100000;
constexpr std::uint32_t set_fog_geometry = 0xD9FFFFFF;
constexpr std::uint32_t geometry_fog = 0x00010000;
constexpr std::uint32_t set_fog_colour = 0xF8000000;
constexpr std::uint32_t fog_word = 0xDB080000;
constexpr std::uint32_t static_fog_position = 0x64009D00;
constexpr std::uint32_t set_colour_image = 0xFF100000;
constexpr std::uint32_t set_fill_colour = 0xF7000000;
constexpr std::uint32_t black_fill = 0x00010001;
constexpr std::uint32_t fill_rect = 0xF6000000;
constexpr std::uint32_t set_alpha_dither = 0xE3001A01;
constexpr std::uint32_t depth_render_mode = 0x14;
constexpr std::uint32_t rgb_dither_mode = 0x40;

struct Rect {
    std::int32_t x0, y0, x1, y1;
};

// Truncates, then narrows to a signed 16-bit value, so results beyond that range wrap.
std::int32_t trunc_s16(double v) { return static_cast<std::int16_t>(abi::truncate_to_s32(v)); }

// The viewport on screen: left/top clamped at 0, right/bottom at the last pixel.
Rect screen_rect(const std::uint8_t* rdram, std::uint32_t c) {
    const float left = vexo::load_f32(rdram, c + cam::viewport_left);
    const float top = vexo::load_f32(rdram, c + cam::viewport_top);
    Rect r{trunc_s16(left), trunc_s16(top), trunc_s16(left + vexo::load_f32(rdram, c + cam::viewport_width)),
           trunc_s16(top + vexo::load_f32(rdram, c + cam::viewport_height))};
    const std::int32_t last_x = static_cast<std::int16_t>(vexo::load_u16(rdram, fw::screen_width + 2) - 1);
    const std::int32_t last_y = static_cast<std::int16_t>(vexo::load_u16(rdram, fw::screen_height + 2) - 1);
    if (r.x0 < 0) r.x0 = 0;
    if (r.y0 < 0) r.y0 = 0;
    if (r.x1 > last_x) r.x1 = last_x;
    if (r.y1 > last_y) r.y1 = last_y;
    return r;
}

// Each scale is twice the size times the camera's scale factor, truncated; each centre is the
// global units constant times (edge + scale times the global half). Example: width 320 with factor
// 1.0 gives scale_x 640.
void write_viewport(std::uint8_t* rdram, std::uint32_t c, std::uint32_t vp) {
    const float width = vexo::load_f32(rdram, c + cam::viewport_width);
    const float height = vexo::load_f32(rdram, c + cam::viewport_height);
    const std::int32_t scale_x = abi::truncate_to_s32(2.0f * width * vexo::load_f32(rdram, c + cam::viewport_scale));
    const std::int32_t scale_y =
        abi::truncate_to_s32(2.0f * height * vexo::load_f32(rdram, c + cam::viewport_scale + 4));
    const double units = vexo::load_f64(rdram, viewport_units);
    const double half = vexo::load_f64(rdram, viewport_centre_half);
    const double left = vexo::load_f32(rdram, c + cam::viewport_left);
    const double top = vexo::load_f32(rdram, c + cam::viewport_top);
    vexo::store_u16(rdram, vp + 0, static_cast<std::uint16_t>(scale_x));
    vexo::store_u16(rdram, vp + 2, static_cast<std::uint16_t>(scale_y));
    vexo::store_u16(rdram, vp + 8, static_cast<std::uint16_t>(abi::truncate_to_s32(units * (left + scale_x * half))));
    vexo::store_u16(rdram, vp + 0xA, static_cast<std::uint16_t>(abi::truncate_to_s32(units * (top + scale_y * half))));
}

// x goes in bits 12..23 and y in bits 0..11, each scaled, truncated and kept to 12 bits.
std::uint32_t scissor_corner(const std::uint8_t* rdram, std::int32_t x, std::int32_t y) {
    const float scale = vexo::load_f32(rdram, scissor_scale);
    const auto coordinate = [scale](std::int32_t v) {
        return static_cast<std::uint32_t>(abi::truncate_to_s32(static_cast<float>(v) * scale)) & 0xFFF;
    };
    return coordinate(x) << 12 | coordinate(y);
}

// x goes at bit 14 and y at bit 2, each kept to 10 bits.
std::uint32_t fill_corner(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) & 0x3FF) << 14 | (static_cast<std::uint32_t>(y) & 0x3FF) << 2;
}

struct Rgb {
    std::uint32_t r, g, b;
};

// The camera's colour has the low three bits of each channel cleared. While float_helper_1257 is
// nonzero, a packed current_rec_b0 value (red in the low byte) replaces it unless it equals
// no_fog_override.
Rgb fog_colour(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t c) {
    Rgb fog{vexo::load_u8(rdram, c + cam::fog_colour) & 0xF8u, vexo::load_u8(rdram, c + cam::fog_colour + 1) & 0xF8u,
            vexo::load_u8(rdram, c + cam::fog_colour + 2) & 0xF8u};
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0) {
        const std::uint32_t colour = abi::call(rdram, ctx, current_rec_b0, {});
        if (colour != no_fog_override) fog = {colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF};
    }
    return fog;
}

// Fog multiplier and offset from the fog near value (0..995 as the environment keeps it).
std::uint32_t fog_position(const std::uint8_t* rdram, std::uint32_t c) {
    const std::int32_t n = vexo::load_u16(rdram, c + cam::fog_near + 2);
    const std::int32_t fm = abi::div_s32(128000, 1000 - n, fog_division_check).quotient;
    const std::int32_t fo = abi::div_s32((500 - n) * 256, 1000 - n, fog_division_check).quotient;
    return static_cast<std::uint32_t>(fm) << 16 | (static_cast<std::uint32_t>(fo) & 0xFFFF);
}

// Depth clear of the rectangle, fog set-up, colour image and fill colour, and the optional fill.
void clear_and_fog(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t c, const Rect& r, bool fill) {
    const std::uint32_t static_effect = vexo::load_u32(rdram, c + cam::static_effect);
    abi::call(rdram, ctx, gfx_set_rendermode, {depth_render_mode});
    dl::append(rdram, pipe_sync, 0);
    // frame_fill_dl takes the rectangle as x0, x1, y0, y1 and also gets the static-effect word.
    abi::call(rdram, ctx, frame_fill_dl,
              {game_record::address, static_cast<std::uint32_t>(r.x0), static_cast<std::uint32_t>(r.x1),
               static_cast<std::uint32_t>(r.y0), static_cast<std::uint32_t>(r.y1), static_effect});
    dl::append(rdram, set_cycle_type, cycle_fill);
    const Rgb fog = fog_colour(rdram, ctx, c);
    dl::append(rdram, set_fog_geometry, geometry_fog);
    // A camera with a static effect gets black fog at a fixed position instead of its own.
    if (static_effect == 0) {
        dl::append(rdram, set_fog_colour, fog.r << 24 | fog.g << 16 | fog.b << 8 | 0xFF);
        dl::append(rdram, fog_word, fog_position(rdram, c));
    } else {
        dl::append(rdram, set_fog_colour, 0x000000FF);
        dl::append(rdram, fog_word, static_fog_position);
    }
    const std::uint32_t width = vexo::load_u32(rdram, fw::screen_width);
    const std::uint32_t frame = vexo::load_u32(rdram, fw::building_pointer);
    dl::append(rdram, set_colour_image | ((width - 1) & 0xFFF), vexo::load_u32(rdram, frame + frame_record::frame_buffer));
    if (static_effect == 0) {
        // Packs the fog colour into 16 bits: red in bits 11..15, green in bits 6..10, blue in bits
        // 1..5 and bit 0 set, repeated in both halves. Example: all channels 0xF8 give 0xFFFF.
        const std::uint32_t p = ((fog.r << 8 | fog.b >> 2) & 0xF83E) | (fog.g & 0xF8) << 3 | 1;
        dl::append(rdram, set_fill_colour, p << 16 | p);
    } else {
        dl::append(rdram, set_fill_colour, black_fill);
    }
    // The first word carries the lower-right corner and the second the upper-left.
    if (fill) dl::append(rdram, fill_rect | fill_corner(r.x1, r.y1), fill_corner(r.x0, r.y0));
}

}  // namespace

// a0 camera, a1 clear flag (nonzero: fill the viewport with the fog colour).
GAME_FUNCTION(view_setup_dl) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const bool fill = vexo::arg_u32(ctx, 1) != 0;
    // The frame-buffer half picks which copy of the viewport, LookAt and projection is used, so
    // the copy written this frame is not the other half's.
    const std::uint32_t half = vexo::load_u32(rdram, fw::list_half);
    const bool main_camera = c == cam::main_camera;

    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, call_list, static_list_a);
    dl::append(rdram, call_list, static_list_b);
    // The scale in use is copied before write_viewport reads the scale for this frame.
    vexo::store_f32(rdram, c + cam::viewport_scale_used, vexo::load_f32(rdram, c + cam::viewport_scale));
    vexo::store_f32(rdram, c + cam::viewport_scale_used + 4, vexo::load_f32(rdram, c + cam::viewport_scale + 4));

    const Rect r = screen_rect(rdram, c);
    const std::uint32_t vp = c + cam::viewport + cam::viewport_record_size * half;
    write_viewport(rdram, c, vp);
    const std::uint32_t look_at = c + cam::look_at + cam::look_at_size * half;
    dl::append(rdram, load_projection, c + cam::fixed_view_projection + cam::fixed_matrix_size * half);
    dl::append(rdram, persp_norm_word, vexo::load_u16(rdram, c + cam::persp_norm));
    dl::append(rdram, viewport_movemem, vp);
    dl::append(rdram, set_scissor | scissor_corner(rdram, r.x0, r.y0), scissor_corner(rdram, r.x1, r.y1));
    dl::append(rdram, look_at_x_movemem, look_at);
    dl::append(rdram, look_at_y_movemem, look_at + 0x10);

    const std::uint32_t static_effect = vexo::load_u32(rdram, c + cam::static_effect);
    abi::call(rdram, ctx, gfx_set_mode_word, {static_effect});
    // The main camera skips the palette mode here and the light setup below.
    if (!main_camera) abi::call(rdram, ctx, tex_set_palette_mode, {static_effect});
    abi::call(rdram, ctx, gfx_fog_select, {});
    abi::call(rdram, ctx, tex_cache_reset, {});
    dl::append(rdram, set_othermode_h_filter, filter_bilinear);

    // When cameras are active the main camera only overlays their views, so a clear and fill here
    // would wipe them.
    if (!main_camera || vexo::load_u32(rdram, active_camera_count) == 0) clear_and_fog(rdram, ctx, c, r, fill);

    dl::append(rdram, pipe_sync, 0);
    abi::call(rdram, ctx, gfx_set_rgb_dither, {rgb_dither_mode});
    dl::append(rdram, set_alpha_dither, 0);
    dl::append(rdram, set_cycle_type, cycle_two);
    if (!main_camera) abi::call(rdram, ctx, gfx_light_setup, {c});
    dl::append(rdram, pipe_sync, 0);
}

}  // namespace game
