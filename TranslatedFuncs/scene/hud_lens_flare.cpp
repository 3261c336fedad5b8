// A lens flare: seven images laid along the line from a light's screen position through the
// screen centre, fading as the light nears the screen edge.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../core/game_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t element_count = 7;
constexpr std::uint32_t element_sizes = 0x800FB6EC;    // f32 x 7
constexpr std::uint32_t element_alphas = 0x800FB708;   // s32 x 7
constexpr std::uint32_t element_colours = 0x800FB724;  // 3 words x 7: red, green, blue in the low bytes
// Stride of the colour table: entry i starts at element_colours + 12 * i, and its red, green and
// blue words sit at +0, +4 and +8.
constexpr std::uint32_t colour_entry_size = 12;

constexpr std::uint32_t diagonal_factor = 0x800FB778;  // f64
constexpr std::uint32_t reach_limit = 0x800FB780;      // f32
constexpr std::uint32_t reach_base = 0x800FB788;       // f64
constexpr std::uint32_t step_factor = 0x800FB790;      // f64
constexpr std::uint32_t unit_left = 0x800FB798;        // f32
constexpr std::uint32_t unit_right = 0x800FB79C;
constexpr std::uint32_t unit_up = 0x800FB7A0;
constexpr std::uint32_t unit_down = 0x800FB7A4;
constexpr std::uint32_t edge_margin = 0x800FB7A8;
constexpr std::uint32_t intensity_limit = 0x800FB7AC;
constexpr std::uint32_t glow_size = 0x800FB7B4;
constexpr std::uint32_t size_factor = 0x800FB7B8;
constexpr std::uint32_t size_scale = 0x800FB7BC;
constexpr std::uint32_t half_factor = 0x800FB7C0;
constexpr std::uint32_t glow_alpha = 0x800FB7C4;

constexpr std::uint32_t flare_image = 601;
constexpr std::uint32_t glow_image = 600;
// Display-list word pairs: the filter pair is appended once per call, and the env-colour pair once
// per drawn element with colour | alpha as its operand.
constexpr std::uint32_t set_othermode_h_filter = 0xE3001201;
constexpr std::uint32_t filter_bilinear = 0x00002000;
constexpr std::uint32_t set_env_colour = 0xFB000000;
constexpr float unsigned_threshold = 2147483648.0f;

float f32_at(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// Screen-edge fade of the variant: 0 beyond the margin, scaled within it, clamped.
float edge_faded(const std::uint8_t* rdram, float intensity, float px, float py, float w, float h) {
    const float m = f32_at(rdram, edge_margin);
    // e is the point's least distance to the screen rectangle grown by m on every side; with m =
    // 20, w = 320 and px = 330 the right-hand term gives 10, so e = 10 when the other terms are
    // larger.
    const float e = std::min({m, w + m - px, h + m - py, py + m, px + m});
    // Because m is itself one of the terms, e / m never exceeds 1: e = 10 halves the intensity, e
    // of 20 or more keeps it, and px = 345 makes e negative and the result 0.
    intensity = e < 0.0f ? 0.0f : e / m * intensity;
    return std::clamp(intensity, 0.0f, f32_at(rdram, intensity_limit));
}

struct Element {
    std::uint32_t image;
    std::uint32_t colour;  // red, green, blue in the top three bytes
    std::uint32_t alpha;
    float size;
};

Element element(const std::uint8_t* rdram, std::uint32_t i, bool glow, float intensity) {
    const float scale = f32_at(rdram, size_scale);
    // Only element 0 of the variant takes this branch: a white glow whose alpha is glow_alpha
    // times intensity and whose size ignores the tables.
    if (glow) {
        const auto alpha = math::truncate_unsigned(f32_at(rdram, glow_alpha) * intensity, unsigned_threshold);
        return {glow_image, 0xFFFFFF00, alpha & 0xFF, scale * f32_at(rdram, glow_size)};
    }
    const std::uint32_t entry = element_colours + colour_entry_size * i;
    // Keeps the low byte of each word, so words 0x10, 0x20 and 0x30 pack to 0x10203000, leaving
    // the low byte free for alpha.
    const std::uint32_t colour = (vexo::load_u32(rdram, entry) & 0xFF) << 24 |
                                 (vexo::load_u32(rdram, entry + 4) & 0xFF) << 16 |
                                 (vexo::load_u32(rdram, entry + 8) & 0xFF) << 8;
    // Table alpha times intensity, e.g. 200 * 0.5 = 100; the & 0xFF keeps only the low byte of the
    // truncated value.
    const float alpha = static_cast<float>(vexo::load_s32(rdram, element_alphas + 4 * i)) * intensity;
    return {flare_image, colour, math::truncate_unsigned(alpha, unsigned_threshold) & 0xFF,
            scale * (f32_at(rdram, size_factor) * f32_at(rdram, element_sizes + 4 * i))};
}

}  // namespace

// a0 camera, a1 light x, a2 light y, a3 intensity (floats as bit patterns), sp+0x10 variant flag.
GAME_FUNCTION(hud_draw_lens_flare) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    float px = math::float_arg(ctx, 1);
    float py = math::float_arg(ctx, 2);
    float intensity = math::float_arg(ctx, 3);
    const bool variant = vexo::stack_arg_u32(rdram, ctx, 0) != 0;
    if (intensity == 0.0f || vexo::load_u32(rdram, c + camera::static_effect) != 0) return;
    dl::append(rdram, set_othermode_h_filter, filter_bilinear);

    const std::int32_t w = vexo::load_s32(rdram, frame_words::screen_width);
    const std::int32_t h = vexo::load_s32(rdram, frame_words::screen_height);
    // Vector from the light to the screen centre; w / 2 is integer division, so w = 321 gives 160.
    const float dx = static_cast<float>(w / 2) - px;
    const float dy = static_cast<float>(h / 2) - py;
    // A light at the very centre has no direction to lay the flare along.
    if (dx == 0.0f && dy == 0.0f) return;
    const float r = math::call_sqrtf(rdram, ctx, dx * dx + dy * dy);

    if (!variant) {
        const double factor = vexo::load_f64(rdram, diagonal_factor);
        const float q = math::call_sqrtf(
            rdram, ctx, static_cast<float>(static_cast<double>(w * w) * factor + static_cast<double>(h * h) * factor));
        // reach is the light's distance from the centre measured in units of q, which grows with
        // the screen diagonal.
        const float reach = r / q;
        intensity = reach <= f32_at(rdram, reach_limit)
                        ? static_cast<float>(intensity * (vexo::load_f64(rdram, reach_base) - reach))
                        : 0.0f;
    }
    // Distance, in unit values, that each element moves past the previous one; it is proportional
    // to r, so the flare spreads further for a light far from the centre.
    const auto step = static_cast<float>(vexo::load_f64(rdram, step_factor) * r);
    float ux, uy;
    // The larger axis gets a unit value from game data and the other axis the ratio to it: dx =
    // -100 and dy = 50 give ux = unit_left and uy = 0.5.
    if (std::fabs(dx) > std::fabs(dy)) {
        ux = f32_at(rdram, dx > 0.0f ? unit_right : unit_left);
        uy = dy / std::fabs(dx);
    } else {
        ux = dx / std::fabs(dy);
        uy = f32_at(rdram, dy > 0.0f ? unit_down : unit_up);
    }
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    // The variant fades by the light's own position, taken before the loop moves px and py.
    if (variant) intensity = edge_faded(rdram, intensity, px, py, fw, fh);

    for (std::uint32_t i = 0; i < element_count; ++i) {
        // Each element first advances one step, so element 0 already lies one step from the light
        // towards the centre.
        px = px + ux * step;
        py = py + uy * step;
        const Element e = element(rdram, i, variant && i == 0, intensity);
        const float half = f32_at(rdram, half_factor) * e.size;
        // The first element whose square lies wholly outside the screen ends the call, so no later
        // element is drawn.
        if (px <= -half || px >= fw + half || py <= -half || py >= fh + half) return;
        dl::append(rdram, set_env_colour, e.colour | e.alpha);
        const auto corner = [](float v) {
            // Truncates to an int, keeps 16 bits and sign-extends: -3.7 becomes 0xFFFFFFFD, and
            // 70000 wraps to 4464.
            return static_cast<std::uint32_t>(static_cast<std::int16_t>(abi::truncate_to_s32(v)));
        };
        const std::uint32_t size = std::bit_cast<std::uint32_t>(e.size);
        // The image corner is offset by half from (px, py) on both axes.
        abi::call(rdram, ctx, gfx2d_draw_image_id, {e.image, 0, corner(px - half), corner(py - half), size, size, 1});
    }
}

}  // namespace game
