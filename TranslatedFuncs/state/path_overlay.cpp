// The film framing of a playing camera path: black letterbox bars sized from the entry's
// aspect and eased in before the camera start and out after its end, the thin edge
// rectangles along the picture between them, and a colour overlay over the view from the
// path's colour and fade tracks and the driver's fade-out.

#include <algorithm>
#include <bit>

#include "../core/display_list_writer.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/sequence_access.hpp"
#include "../world/sequence_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace seq = sequence;
using abi::call;
using vexo::load_f32;

namespace overlay_constant {
constexpr std::uint32_t bar_factor = 0x801147E4;
constexpr std::uint32_t ease_time = 0x801147E8;
constexpr std::uint32_t bar_share = 0x801147EC;
constexpr std::uint32_t ease_in_ceiling = 0x801147F0;
constexpr std::uint32_t ease_out_ceiling = 0x801147F4;
constexpr std::uint32_t forced_factor = 0x801147F8;
constexpr std::uint32_t bottom_bar_bound = 0x801147FC;
constexpr std::uint32_t left_bound = 0x80114800;
constexpr std::uint32_t top_bound = 0x80114804;
constexpr std::uint32_t widen_x = 0x80114808;  // double
constexpr std::uint32_t right_bound = 0x80114810;
constexpr std::uint32_t widen_y = 0x80114818;  // double
constexpr std::uint32_t bottom_bound = 0x80114820;
constexpr std::uint32_t black_unit = 0x80114824;
// Channel scales of red, green, blue and alpha, each followed by its conversion bound.
constexpr std::uint32_t channel_scales[4] = {0x80114828, 0x80114830, 0x80114838, 0x80114840};
}  // namespace overlay_constant

constexpr std::uint32_t bars_switch = 0x80114974;
constexpr std::uint32_t render_mode_bars = 0x13;
constexpr std::uint32_t combiner_bars = 0x19;

// View record: the picture's rectangle in pixels.
namespace view_field {
constexpr std::uint32_t width = 0x29C;   // f32
constexpr std::uint32_t height = 0x2A0;  // f32
constexpr std::uint32_t left = 0x2A4;    // f32
constexpr std::uint32_t top = 0x2A8;     // f32
}  // namespace view_field

// Display-list words.
constexpr std::uint32_t pipe_sync = 0xE7000000;
constexpr std::uint32_t othermode_h_cycle = 0xE3000A01;
constexpr std::uint32_t cycle_one = 0x00000000;
constexpr std::uint32_t cycle_fill = 0x00300000;
constexpr std::uint32_t othermode_l = 0xE200001C;
constexpr std::uint32_t blend_over_memory = 0x00504240;
constexpr std::uint32_t set_combine = 0xFCFFFFFF;
constexpr std::uint32_t combine_primitive = 0xFFFDF6FB;
constexpr std::uint32_t combine_shade = 0xFFFE793C;
constexpr std::uint32_t prim_colour = 0xFA000000;
constexpr std::uint32_t prim_colour_full_lod = 0xFA00FFFF;
constexpr std::uint32_t opaque_black = 0x000000FF;
constexpr std::uint32_t fill_colour = 0xF7000000;
constexpr std::uint32_t fill_black16 = 0x00010001;
constexpr std::uint32_t fill_rect = 0xF6000000;

// A float coordinate as the compiled code makes it unsigned: values at or above the bound
// lose the bound and gain bit 31.
std::uint32_t pixel(const std::uint8_t* rdram, float value, std::uint32_t bound_at) {
    const float bound = load_f32(rdram, bound_at);
    if (value >= bound) return static_cast<std::uint32_t>(abi::truncate_to_s32(value - bound)) | 0x80000000u;
    return static_cast<std::uint32_t>(abi::truncate_to_s32(value));
}

// An unsigned coordinate back in float arithmetic.
float widened(const std::uint8_t* rdram, std::uint32_t value, std::uint32_t high_at) {
    double d = static_cast<std::int32_t>(value);
    if (d < 0.0) d += vexo::load_f64(rdram, high_at);
    return static_cast<float>(d);
}

void fill(std::uint8_t* rdram, std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
    dl::append(rdram, fill_rect | (lrx & 0x3FF) << 14 | (lry & 0x3FF) << 2, (ulx & 0x3FF) << 14 | (uly & 0x3FF) << 2);
}

std::uint32_t non_negative(std::int32_t v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }

// An edge rectangle's coordinate W − K or (H − h) − K: the offset constant K, then the
// bound its conversion compares with.
std::uint32_t edge(const std::uint8_t* rdram, float from, std::uint32_t offset_at) {
    return pixel(rdram, from - load_f32(rdram, offset_at), offset_at + 4);
}

std::uint32_t edge_plus(const std::uint8_t* rdram, float from, std::uint32_t offset_at) {
    return pixel(rdram, from + load_f32(rdram, offset_at), offset_at + 4);
}

}  // namespace

// a0 bar height h: the thin rectangles along the edges of the picture between the bars, a
// blended pass and a filled one.
GAME_FUNCTION(s1_draw_rects) {
    const auto h = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    call(rdram, ctx, gfx_cache_reset, {});
    const std::int32_t width = vexo::load_s32(rdram, seq::screen_width);
    const std::int32_t height = vexo::load_s32(rdram, seq::screen_height);
    const auto wf = static_cast<float>(width);
    const auto hf = static_cast<float>(h);
    const auto mf = static_cast<float>(height - 2 * h);
    const float below = hf + mf;  // H − h, where the bottom bar begins
    // h and W themselves come back from their floats unchanged.
    const auto top = static_cast<std::uint32_t>(h);
    const auto w = static_cast<std::uint32_t>(width);

    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, othermode_h_cycle, cycle_one);
    dl::append(rdram, set_combine, combine_primitive);
    dl::append(rdram, othermode_l, blend_over_memory);
    dl::append(rdram, prim_colour, 0);
    fill(rdram, 0, top, edge(rdram, wf, 0x80114720), edge_plus(rdram, hf, 0x80114728));
    fill(rdram, 0, edge(rdram, below, 0x8011474C), edge(rdram, wf, 0x80114738), edge(rdram, below, 0x80114740));
    fill(rdram, 0, top, pixel(rdram, load_f32(rdram, 0x80114754), 0x80114758), edge(rdram, below, 0x8011475C));
    fill(rdram, edge(rdram, wf, 0x8011477C), top, edge(rdram, wf, 0x8011476C), edge(rdram, below, 0x80114774));

    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, othermode_h_cycle, cycle_fill);
    dl::append(rdram, set_combine, combine_shade);
    dl::append(rdram, othermode_l, 0);
    dl::append(rdram, fill_colour, fill_black16);
    fill(rdram, 0, top, edge(rdram, wf, 0x80114788), top);
    fill(rdram, 0, edge(rdram, below, 0x801147B0), edge(rdram, wf, 0x8011479C), edge(rdram, below, 0x801147A4));
    fill(rdram, 0, top, 0, edge(rdram, below, 0x801147BC));
    fill(rdram, edge(rdram, wf, 0x801147D8), top, w, edge(rdram, below, 0x801147D0));
}

// The two letterbox bars: from the entry's aspect, eased around the camera part, or at the
// forced size while the bars switch is on.
GAME_FUNCTION(current_rec_draw_bars) {
    const std::int32_t width = vexo::load_s32(rdram, seq::screen_width);
    const std::int32_t height = vexo::load_s32(rdram, seq::screen_height);
    const auto wf = static_cast<float>(width);
    const auto hf = static_cast<float>(height);
    float factor = load_f32(rdram, overlay_constant::bar_factor);
    float bar = 0.0f;
    if (vexo::load_u32(rdram, bars_switch) == 0) {
        bar = load_f32(rdram, overlay_constant::bar_share) * (hf - wf / seq::field_f32(rdram, seq::entry_aspect));
        const float t = seq::field_f32(rdram, seq::time);
        const float start = seq::field_f32(rdram, seq::window_start);
        const float end = seq::field_f32(rdram, seq::window_end);
        const float ease = load_f32(rdram, overlay_constant::ease_time);
        if (start > t) {
            const float ceiling = load_f32(rdram, overlay_constant::ease_in_ceiling);
            factor = ceiling - std::min((start - t) / ease, ceiling);
        } else if (end < t) {
            const float ceiling = load_f32(rdram, overlay_constant::ease_out_ceiling);
            factor = ceiling - std::min((t - end) / ease, ceiling);
        }
    } else {
        const float forced = load_f32(rdram, overlay_constant::forced_factor);
        bar = (hf - wf * forced) * forced;
    }
    bar = bar * factor;
    const std::int32_t hb = abi::truncate_to_s32(bar);

    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, othermode_h_cycle, cycle_one);
    call(rdram, ctx, gfx_set_rendermode, {render_mode_bars});
    call(rdram, ctx, gfx_set_combine, {combiner_bars});
    dl::append(rdram, prim_colour_full_lod, opaque_black);
    fill(rdram, 0, 0, non_negative(width), non_negative(hb));
    fill(rdram, 0, pixel(rdram, std::max(hf - bar, 0.0f), overlay_constant::bottom_bar_bound), non_negative(width),
         non_negative(height));
    call(rdram, ctx, s1_draw_rects, {static_cast<std::uint32_t>(hb)});
}

// a0 view record: the colour overlay over the view while a path plays, then the bars.
GAME_FUNCTION(current_rec_draw_overlay) {
    const std::uint32_t v = vexo::arg_u32(ctx, 0);
    if (!seq::is_active(rdram)) {
        if (vexo::load_u32(rdram, bars_switch) != 0) call(rdram, ctx, current_rec_draw_bars, {});
        return;
    }
    const std::uint32_t x0 = pixel(rdram, load_f32(rdram, v + view_field::left), overlay_constant::left_bound);
    const std::uint32_t y0 = pixel(rdram, load_f32(rdram, v + view_field::top), overlay_constant::top_bound);
    const std::uint32_t x1 =
        pixel(rdram, widened(rdram, x0, overlay_constant::widen_x) + load_f32(rdram, v + view_field::width),
              overlay_constant::right_bound);
    const std::uint32_t y1 =
        pixel(rdram, widened(rdram, y0, overlay_constant::widen_y) + load_f32(rdram, v + view_field::height),
              overlay_constant::bottom_bound);

    const float t = seq::field_f32(rdram, seq::time);
    const abi::StackFrame frame(ctx, math::vec3_bytes + 4);
    const std::uint32_t colour_at = frame.at(0);
    const std::uint32_t bytes_at = frame.at(math::vec3_bytes);
    call(rdram, ctx, current_rec_colour_at, {colour_at, math::bits(t)});
    math::Vec3 rgb = math::load_vec3(rdram, colour_at);
    vexo::set_fpr_f32(ctx, 12, t);
    call(rdram, ctx, current_rec_fade_at, {});
    float fade = vexo::fpr_f32(ctx, 0);
    if (seq::field(rdram, seq::fade_running) != 0) {
        float k = seq::field_f32(rdram, seq::fade_level);
        if (k < 0.0f) k = 0.0f;
        rgb = {rgb.x * k, rgb.y * k, rgb.z * k};
        fade = (load_f32(rdram, overlay_constant::black_unit) - k) + fade;
    }
    const float channels[4] = {rgb.x, rgb.y, rgb.z, fade};
    for (std::uint32_t c = 0; c < 4; ++c) {
        const float scale = load_f32(rdram, overlay_constant::channel_scales[c]);
        const float value = std::max(0.0f, std::min(scale, channels[c] * scale));
        vexo::store_u8(rdram, bytes_at + c,
                       static_cast<std::uint8_t>(pixel(rdram, value, overlay_constant::channel_scales[c] + 4)));
    }
    call(rdram, ctx, frame_overlay_dl, {0, bytes_at, x0, y0, x1, y1});
    call(rdram, ctx, current_rec_draw_bars, {});
}

}  // namespace game
