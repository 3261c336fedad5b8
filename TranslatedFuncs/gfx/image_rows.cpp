// Rows of image frames: a number in the digit image, and lists of frames drawn left to
// right or right to left.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "image_lookup.hpp"
#include "image_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::stack_arg_u32;

constexpr std::uint32_t digit_image = 4;
constexpr std::uint32_t synchronous = 1;
constexpr std::size_t digit_slots = 12;
constexpr std::uint32_t minus_frame = 10;
constexpr std::uint32_t digit_unit_width = 0x800F25D0;
constexpr std::uint32_t digit_width = 0x800F25D4;
constexpr std::uint32_t one_width = 0x800F25DC;
constexpr std::uint32_t minus_width = 0x800F25D8;

float f32_of(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint32_t s16_word(std::int32_t v) { return static_cast<std::uint32_t>(static_cast<std::int16_t>(v)); }

std::uint32_t row_image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    return abi::call(rdram, ctx, scene_image_get, {world::record, id, image_lookup::row_flags, synchronous});
}

void draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handle, std::uint32_t frame, float x, std::int32_t y,
          float sx, float sy, std::uint32_t scaled) {
    abi::call(rdram, ctx, gfx2d_draw_image,
              {handle, frame, s16_word(abi::truncate_to_s32(x)), s16_word(y), bits(sx), bits(sy), scaled});
}

// Digits least significant first, padded with zeros to `min_digits`, then the minus frame.
// The list never grows past its 12 slots.
struct Digits {
    std::array<std::uint32_t, digit_slots> frames{};
    std::size_t count = 0;

    void push(std::uint32_t frame) {
        if (count < digit_slots) frames[count++] = frame;
    }
};

Digits digits_of(std::int32_t value, std::int32_t min_digits) {
    Digits d;
    std::uint32_t u = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (value == 0) d.push(0);
    for (; u >= 1; u /= 10) d.push(u % 10);
    while (static_cast<std::int32_t>(d.count) < min_digits && d.count < digit_slots) d.push(0);
    if (value < 0) d.push(minus_frame);
    return d;
}

float digit_advance(const std::uint8_t* rdram, std::uint32_t frame, float sx) {
    const std::uint32_t factor = frame == 1 ? one_width : frame == minus_frame ? minus_width : digit_width;
    return vexo::load_f32(rdram, digit_unit_width) * sx * vexo::load_f32(rdram, factor);
}

float frame_width(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handle, std::uint32_t frame) {
    const std::uint32_t data = image_lookup::frame(rdram, ctx, handle, frame).data;
    return data == 0 ? 0.0f : static_cast<float>(vexo::load_u16(rdram, data + image::width));
}

struct FrameRow {
    std::uint32_t id;
    std::uint32_t list;
    std::int32_t count;
    float x;
    float y;
    float sx;
    float sy;
    float gap;
};

FrameRow frame_row(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {arg_u32(ctx, 0),
            arg_u32(ctx, 1),
            static_cast<std::int32_t>(arg_u32(ctx, 2)),
            f32_of(arg_u32(ctx, 3)),
            f32_of(stack_arg_u32(rdram, ctx, 0)),
            f32_of(stack_arg_u32(rdram, ctx, 1)),
            f32_of(stack_arg_u32(rdram, ctx, 2)),
            f32_of(stack_arg_u32(rdram, ctx, 3))};
}

// Draws the row's frames in the order `leftwards` gives; returns the pen x at the end.
float draw_row(std::uint8_t* rdram, MipsContext* ctx, const FrameRow& row, bool leftwards) {
    const std::uint32_t handle = row_image(rdram, ctx, row.id);
    if (handle == 0 || row.count <= 0) return row.x;
    const std::int32_t y = static_cast<std::int16_t>(abi::truncate_to_s32(row.y));
    float x = row.x;
    for (std::int32_t i = 0; i < row.count; ++i) {
        const std::int32_t n = leftwards ? row.count - 1 - i : i;
        const auto frame = vexo::load_s32(rdram, row.list + 4 * static_cast<std::uint32_t>(n));
        if (frame < 0) continue;
        const float width = frame_width(rdram, ctx, handle, static_cast<std::uint32_t>(frame)) * row.sx;
        if (leftwards) x -= width;
        draw(rdram, ctx, handle, static_cast<std::uint32_t>(frame), x, y, row.sx, row.sy, 1);
        x = leftwards ? x - row.gap : x + width + row.gap;
    }
    return x;
}

}  // namespace

// a0 value, a1 x, a2 y, a3 x scale (floats); stack: y scale, scaled flag, right-align flag,
// minimum digit count. f0 the pen x at the end.
GAME_FUNCTION(gfx2d_draw_number) {
    const auto value = static_cast<std::int32_t>(arg_u32(ctx, 0));
    float x = f32_of(arg_u32(ctx, 1));
    const float y = f32_of(arg_u32(ctx, 2));
    const float sx = f32_of(arg_u32(ctx, 3));
    const float sy = f32_of(stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t scaled = stack_arg_u32(rdram, ctx, 1);
    const bool right = stack_arg_u32(rdram, ctx, 2) != 0;
    const auto min_digits = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 3));
    const std::uint32_t handle = row_image(rdram, ctx, digit_image);
    if (handle != 0) {
        const Digits d = digits_of(value, min_digits);
        const std::int32_t y0 = static_cast<std::int16_t>(abi::truncate_to_s32(y));
        for (std::size_t i = 0; i < d.count; ++i) {
            const std::uint32_t frame = d.frames[right ? i : d.count - 1 - i];
            const float width = digit_advance(rdram, frame, sx);
            if (right) x -= width;
            draw(rdram, ctx, handle, frame, x, y0, sx, sy, scaled);
            if (!right) x += width;
        }
    }
    vexo::set_fpr_f32(ctx, 0, x);
}

// a0 image id, a1 list of frame numbers, a2 count, a3 x (float); stack: y, x scale, y
// scale, gap (floats). f0 the pen x at the end.
GAME_FUNCTION(gfx2d_draw_frames_ltr) { vexo::set_fpr_f32(ctx, 0, draw_row(rdram, ctx, frame_row(rdram, ctx), false)); }

// As gfx2d_draw_frames_ltr from the last entry to the first; f0 the left end.
GAME_FUNCTION(gfx2d_draw_frames_rtl) { vexo::set_fpr_f32(ctx, 0, draw_row(rdram, ctx, frame_row(rdram, ctx), true)); }

}  // namespace game
