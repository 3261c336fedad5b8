// The two item values of the 2D state record, each a label and a value with up to two
// sub-values: their setters and their drawing as a text and meters.

#include <algorithm>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace s2 = gfx2d::state;

constexpr std::uint32_t item2 = s2::item_size;
constexpr std::int32_t initial_value = 100;
constexpr std::int32_t max_sub_values = 2;
constexpr std::uint32_t label_style = 6;
constexpr std::uint32_t meter_capacity = 100;
constexpr std::uint32_t value_units = 10;
constexpr std::uint32_t sub_value_units = 100;
constexpr std::uint32_t meter_colour = 0x800FFE88;

// f32 placement constants, in screen factors.
constexpr std::uint32_t label_x = 0x800F21B0;
constexpr std::uint32_t sub_values_x = 0x800F21B4;
constexpr std::uint32_t row_y = 0x800F21B8;
constexpr std::uint32_t label_alpha = 0x800F21BC;
constexpr std::uint32_t label_scale = 0x800F21C0;
constexpr std::uint32_t value_x = 0x800F21C4;
constexpr std::uint32_t segment_width = 0x800F21C8;
constexpr std::uint32_t segment_height = 0x800F21CC;
constexpr std::uint32_t sub_segment_width = 0x800F21D0;

float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }
std::uint32_t trunc_word(float v) { return static_cast<std::uint32_t>(abi::truncate_to_s32(v)); }
std::uint32_t arg(const MipsContext* ctx, unsigned n) { return vexo::arg_u32(ctx, n); }

void draw_meter(std::uint8_t* rdram, MipsContext* ctx, float x, float y, std::uint32_t value, std::uint32_t units,
                float width, float height) {
    abi::call(rdram, ctx, hud_draw_meter,
              {trunc_word(x), trunc_word(y), meter_capacity, value, units, trunc_word(width), trunc_word(height),
               meter_colour, 0, 0});
}

}  // namespace

// a0 the 2D state record, a1 item number (1 or 2).
GAME_FUNCTION(gfx2d_draw_item_values) {
    const std::uint32_t record = arg(ctx, 0);
    const std::uint32_t item = record + s2::item_size * (arg(ctx, 1) - 1);
    const float xf = f32(rdram, gfx2d::screen_x_factor);
    const float yf = f32(rdram, gfx2d::screen_y_factor);
    const float y = yf * f32(rdram, row_y);
    const float height = yf * f32(rdram, segment_height);
    const std::uint32_t scale = vexo::load_u32(rdram, label_scale);
    abi::call(rdram, ctx, gfx2d_draw_text,
              {vexo::load_u32(rdram, item + s2::item_label), label_style, math::bits(xf * f32(rdram, label_x)),
               math::bits(y), scale, scale, vexo::load_u32(rdram, label_alpha), 0, 0});
    draw_meter(rdram, ctx, xf * f32(rdram, value_x), y, vexo::load_u32(rdram, item + s2::item_value), value_units,
               xf * f32(rdram, segment_width), height);

    // The record has room for two sub-values; a larger count is not followed past them.
    const std::int32_t count = std::min(vexo::load_s32(rdram, record + s2::sub_value_count), max_sub_values);
    const float w = xf * f32(rdram, sub_segment_width);
    float x = xf * f32(rdram, sub_values_x);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t value = vexo::load_u32(rdram, record + s2::sub_values + 4 * static_cast<std::uint32_t>(i));
        draw_meter(rdram, ctx, x, y, value, sub_value_units, w, height);
        x += 2.0f * xf + w;
    }
}

// a0 record, a1 parameter, a2 label, a3 sub-value count.
GAME_FUNCTION(actor_init_params) {
    const std::uint32_t r = arg(ctx, 0);
    vexo::store_u32(rdram, r + s2::item_param, arg(ctx, 1));
    vexo::store_u32(rdram, r + s2::item_label, arg(ctx, 2));
    vexo::store_u32(rdram, r + s2::item_value, initial_value);
    vexo::store_u32(rdram, r + s2::sub_value_count, arg(ctx, 3));
    vexo::store_u32(rdram, r + s2::sub_values, 0);
    vexo::store_u32(rdram, r + s2::sub_values + 4, 0);
}

// a0 record, a1 parameter, a2 label.
GAME_FUNCTION(gfx2d_item2_init_params) {
    const std::uint32_t r = arg(ctx, 0);
    vexo::store_u32(rdram, r + item2 + s2::item_param, arg(ctx, 1));
    vexo::store_u32(rdram, r + item2 + s2::item_label, arg(ctx, 2));
    vexo::store_u32(rdram, r + item2 + s2::item_value, initial_value);
}

// a0 record, a1 value.
GAME_FUNCTION(actor_set_word44) { vexo::store_u32(rdram, arg(ctx, 0) + s2::item_value, arg(ctx, 1)); }
GAME_FUNCTION(gfx2d_item2_set_value) { vexo::store_u32(rdram, arg(ctx, 0) + item2 + s2::item_value, arg(ctx, 1)); }

// a0 record, a1 index (0 or 1), a2 value.
GAME_FUNCTION(gfx2d_set_subvalue) {
    vexo::store_u32(rdram, arg(ctx, 0) + s2::sub_values + 4 * arg(ctx, 1), arg(ctx, 2));
}

// a0 record.
GAME_FUNCTION(actor_clear_word40) { vexo::store_u32(rdram, arg(ctx, 0) + s2::item_param, 0); }
GAME_FUNCTION(gfx2d_item2_clear_param) { vexo::store_u32(rdram, arg(ctx, 0) + item2 + s2::item_param, 0); }

}  // namespace game
