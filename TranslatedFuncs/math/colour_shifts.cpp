// Colour variations of effects: a hue rotation that keeps the brightest channel, a blend
// toward the brightest channel and a darkening by a percentage. Colours arrive as three
// bytes in a1-a3 and leave through three byte addresses in the caller's stack words 0-2.

#include <algorithm>
#include <cstdlib>

#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

constexpr std::uint32_t hue_weight_scales = 0x800FA530;  // red, green, blue weight
constexpr std::uint32_t hue_thresholds = 0x800FA53C;     // red, green, blue
constexpr std::uint32_t desaturate_words = 0x800FA548;   // scale, threshold per channel
constexpr std::uint32_t darken_words = 0x800FA560;       // scale, threshold per channel

struct Rgb {
    std::int32_t channel[3];
};

Rgb colour_args(const MipsContext* ctx) {
    return {{static_cast<std::int32_t>(vexo::arg_u32(ctx, 1) & 0xFF),
             static_cast<std::int32_t>(vexo::arg_u32(ctx, 2) & 0xFF),
             static_cast<std::int32_t>(vexo::arg_u32(ctx, 3) & 0xFF)}};
}

void store_channel(std::uint8_t* rdram, const MipsContext* ctx, unsigned c, std::uint8_t value) {
    vexo::store_u8(rdram, vexo::stack_arg_u32(rdram, ctx, c), value);
}

void store_unchanged(std::uint8_t* rdram, const MipsContext* ctx, const Rgb& rgb) {
    for (unsigned c = 0; c < 3; ++c) store_channel(rdram, ctx, c, static_cast<std::uint8_t>(rgb.channel[c]));
}

// The low byte of the float's unsigned conversion with the threshold word.
void store_converted(std::uint8_t* rdram, const MipsContext* ctx, unsigned c, float value, std::uint32_t threshold) {
    store_channel(rdram, ctx, c,
                  static_cast<std::uint8_t>(math::truncate_unsigned(value, vexo::load_f32(rdram, threshold))));
}

std::int32_t brightest(const Rgb& rgb) { return std::max({rgb.channel[0], rgb.channel[1], rgb.channel[2]}); }

// trunc((float)(100 x) * K).
std::int32_t weight(const std::uint8_t* rdram, std::int32_t x, unsigned index) {
    return static_cast<std::int32_t>(
        math::truncate_word(static_cast<float>(100 * x) * vexo::load_f32(rdram, hue_weight_scales + 4 * index)));
}

}  // namespace

// a0 signed byte h: positive h moves each channel toward the next one, negative the other
// way; at +-85 and beyond the result is the colour turned by a third, kept at its
// brightest channel.
GAME_FUNCTION(math_rgb_hue_shift) {
    const auto h = static_cast<std::int32_t>(static_cast<std::int8_t>(vexo::arg_u32(ctx, 0) & 0xFF));
    const Rgb rgb = colour_args(ctx);
    if (h == 0) {
        store_unchanged(rdram, ctx, rgb);
        return;
    }
    const std::int32_t wr = std::abs(h) > 85 ? 0 : weight(rdram, 85 - std::abs(h), 0);
    std::int32_t wg = 0;
    if (h < -85) {
        wg = weight(rdram, h + 170, 1);
    } else if (h < 0) {
        wg = weight(rdram, -h, 1);
    }
    std::int32_t wb = 0;
    if (h > 85) {
        wb = weight(rdram, 170 - h, 2);
    } else if (h > 0) {
        wb = weight(rdram, h, 2);
    }
    // 32-bit sums that wrap as the console's do.
    auto mix = [&](std::int32_t r_weight, std::int32_t g_weight, std::int32_t b_weight) {
        const auto term = [](std::int32_t channel, std::int32_t w) {
            return static_cast<std::uint32_t>(channel) * static_cast<std::uint32_t>(w);
        };
        return static_cast<std::int32_t>(term(rgb.channel[0], r_weight) + term(rgb.channel[1], g_weight) +
                                         term(rgb.channel[2], b_weight));
    };
    const std::int32_t sums[3] = {mix(wr, wb, wg), mix(wg, wr, wb), mix(wb, wg, wr)};
    auto sum = [&](unsigned c) { return sums[c]; };
    std::int32_t largest = sum(2);
    if (largest < sum(1)) largest = sum(1);
    if (largest < sum(0)) largest = sum(0);
    if (largest == 0) {
        store_unchanged(rdram, ctx, rgb);
        return;
    }
    const auto m = static_cast<float>(brightest(rgb));
    for (unsigned c = 0; c < 3; ++c) {
        store_converted(rdram, ctx, c, (m * static_cast<float>(sum(c))) / static_cast<float>(largest),
                        hue_thresholds + 4 * c);
    }
}

// a0 percentage p: each channel blended toward the brightest one by p percent.
GAME_FUNCTION(math_rgb_desaturate) {
    const auto p = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0) & 0xFF);
    const Rgb rgb = colour_args(ctx);
    if (p == 0) {
        store_unchanged(rdram, ctx, rgb);
        return;
    }
    const std::int32_t m = brightest(rgb);
    for (unsigned c = 0; c < 3; ++c) {
        const std::uint32_t words = desaturate_words + 8 * c;
        const float mixed = static_cast<float>(p * m + (100 - p) * rgb.channel[c]) * vexo::load_f32(rdram, words);
        store_converted(rdram, ctx, c, mixed, words + 4);
    }
}

// a0 percentage p: each channel darkened by p percent.
GAME_FUNCTION(math_rgb_darken) {
    const auto p = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0) & 0xFF);
    const Rgb rgb = colour_args(ctx);
    if (p == 0) {
        store_unchanged(rdram, ctx, rgb);
        return;
    }
    for (unsigned c = 0; c < 3; ++c) {
        const std::uint32_t words = darken_words + 8 * c;
        const float darkened =
            static_cast<float>(100 - p) * (static_cast<float>(rgb.channel[c]) * vexo::load_f32(rdram, words));
        store_converted(rdram, ctx, c, darkened, words + 4);
    }
}

}  // namespace game
