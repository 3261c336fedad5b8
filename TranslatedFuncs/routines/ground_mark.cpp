// The flat mark an object casts on the ground below it: a textured quad at the ground
// height, turned with the object, shrinking as the object rises and fading smoothly in and
// out through an alpha kept in the object from frame to frame.

#include <bit>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "object_draw_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;

// Constants of the cartridge image.
constexpr std::uint32_t size_loss_per_height = 0x800F9100;  // double
constexpr std::uint32_t smallest_size = 0x800F9108;         // double
constexpr std::uint32_t size_factor_lifted = 0x800F9110;    // double
constexpr std::uint32_t lift_height = 0x800F9118;           // float
constexpr std::uint32_t size_factor_flat = 0x800F9120;      // double
constexpr std::uint32_t alpha_slope = 0x800F9128;           // double
constexpr std::uint32_t alpha_at_ground = 0x800F9130;       // double
constexpr std::uint32_t alpha_upper = 0x800F9138;           // double
constexpr std::uint32_t alpha_lower = 0x800F9140;           // double
constexpr std::uint32_t wanted_alpha_limit = 0x800F9148;    // double
constexpr std::uint32_t alpha_rate = 0x800F9150;            // double
constexpr std::uint32_t new_alpha_limit = 0x800F9158;       // double

constexpr float farthest_mark = 20000.0f;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

float float_result(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj) {
    abi::call(rdram, ctx, function, {obj, 0});
    return vexo::fpr_f32(ctx, 0);
}

// The compiled double-to-unsigned conversion: values at or above the limit are reduced by
// it and get bit 31 after truncation.
std::uint32_t to_unsigned(double value, double limit) {
    if (value >= limit) return static_cast<std::uint32_t>(abi::truncate_to_s32(value - limit)) | 0x80000000u;
    return static_cast<std::uint32_t>(abi::truncate_to_s32(value));
}

std::uint8_t wanted_alpha(const std::uint8_t* rdram, float height) {
    const double e = load_f64(rdram, alpha_at_ground) - load_f64(rdram, alpha_slope) * static_cast<double>(height);
    if (e > load_f64(rdram, alpha_upper)) return 255;
    if (e < load_f64(rdram, alpha_lower)) return 0;
    return static_cast<std::uint8_t>(to_unsigned(e, load_f64(rdram, wanted_alpha_limit)));
}

}  // namespace

// a0 object, a1 address of a 3-float offset, a2 mode: draws the object's ground mark with
// one unit of the matrix pool; nothing when the pool is empty.
GAME_FUNCTION(gfx_ground_mark) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t offset = vexo::arg_u32(ctx, 1);
    const bool lifted = vexo::arg_u32(ctx, 2) != 0;

    const std::uint32_t unit = abi::call(rdram, ctx, gfx_mtx_take, {object_draw::matrix_pool, 1});
    if (unit == 0) return;

    const float ground = float_result(rdram, ctx, obj_kind1_word_40_b, obj);
    const float y = load_f32(rdram, obj + object::position + 4);
    const float height = (y + load_f32(rdram, obj + object::height_offset)) - ground;

    const float full = float_result(rdram, ctx, obj_kind_float, obj);
    const double shrunk =
        static_cast<double>(full) - load_f64(rdram, size_loss_per_height) * static_cast<double>(height);
    const double capped = shrunk <= static_cast<double>(full) ? shrunk : static_cast<double>(full);
    const float size = capped < load_f64(rdram, smallest_size) ? 0.0f : static_cast<float>(capped);

    const float scale = static_cast<float>(static_cast<double>(size) *
                                           load_f64(rdram, lifted ? size_factor_lifted : size_factor_flat));
    const float lift = lifted ? load_f32(rdram, lift_height) : 0.0f;

    abi::StackFrame frame(ctx, 12 + 64);
    const std::uint32_t point = frame.at(0);
    const std::uint32_t matrix = frame.at(16);
    vexo::store_f32(rdram, point, load_f32(rdram, obj + object::position) + load_f32(rdram, offset));
    vexo::store_f32(rdram, point + 4, load_f32(rdram, offset + 4) + (ground + lift));
    vexo::store_f32(rdram, point + 8, load_f32(rdram, obj + object::position + 8) + load_f32(rdram, offset + 8));
    abi::call(rdram, ctx, math_vec_op_a, {point, bits(farthest_mark)});

    abi::call(rdram, ctx, math_quat_to_mtx, {obj + object::orientation, matrix});
    abi::call(rdram, ctx, math_mtx_scale_rows, {matrix, bits(scale), bits(1.0f), bits(scale)});
    abi::call(rdram, ctx, math_mtx_translate,
              {matrix, vexo::load_u32(rdram, point), vexo::load_u32(rdram, point + 4), vexo::load_u32(rdram, point + 8)});
    abi::call(rdram, ctx, math_mtx_f2l, {matrix, unit});

    const std::uint8_t old_alpha = vexo::load_u8(rdram, obj + object::mark_alpha);
    const std::int32_t change = static_cast<std::int32_t>(wanted_alpha(rdram, height)) - old_alpha;
    const double approached =
        static_cast<double>(old_alpha) + static_cast<double>(change) * load_f64(rdram, alpha_rate);
    const auto alpha = static_cast<std::uint8_t>(to_unsigned(approached, load_f64(rdram, new_alpha_limit)));
    vexo::store_u8(rdram, obj + object::mark_alpha, alpha);

    abi::call(rdram, ctx, gfx_load_texture, {unit, lifted ? 0u : 1u, alpha});
}

}  // namespace game
