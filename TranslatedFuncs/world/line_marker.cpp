// The marker element an object keeps a set length beyond the end of the line it carries.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "game/functions.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;

constexpr std::uint32_t element_pool = 0x8015A97C;
constexpr std::uint32_t direction_unit = 0x800FCDD0;  // f32
constexpr std::uint32_t element_value = 0x800FCDD4;   // f32

// Marker element fields.
constexpr std::uint32_t element_float = 0x0C;
constexpr std::uint32_t element_point = 0x10;   // s16 x3
constexpr std::uint32_t element_active = 0x16;  // s16

std::uint16_t truncated_s16(float v) { return static_cast<std::uint16_t>(math::truncate_word(v)); }

}  // namespace

// a1 the word holding the element, a2 the owner of a new element, a3 the length (float bits).
GAME_FUNCTION(obj_marker_place_002BDE90) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t owner = vexo::arg_u32(ctx, 2);
    const float length = math::float_arg(ctx, 3);
    std::uint32_t e = vexo::load_u32(rdram, slot);
    if (e == 0) {
        e = abi::call(rdram, ctx, fx_element_start, {element_pool, owner});
        if (e == 0) return;
        vexo::store_u32(rdram, slot, e);
    }
    const Vec3 start = math::load_vec3(rdram, obj + object::brain + brain::line_start);
    const Vec3 end = math::load_vec3(rdram, obj + object::brain + brain::line_end);
    Vec3 d{end.x - start.x, end.y - start.y, end.z - start.z};
    const float n = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);
    if (n != 0.0f) {
        const float f = vexo::load_f32(rdram, direction_unit) / n;
        d = {d.x * f, d.y * f, d.z * f};
    }
    const Vec3 q{end.x + d.x * length, end.y + d.y * length, end.z + d.z * length};
    vexo::store_u16(rdram, e + element_active, 1);
    vexo::store_u16(rdram, e + element_point, truncated_s16(q.x));
    vexo::store_u16(rdram, e + element_point + 2, truncated_s16(q.y));
    vexo::store_u16(rdram, e + element_point + 4, truncated_s16(q.z));
    vexo::store_f32(rdram, e + element_float, vexo::load_f32(rdram, element_value));
}

}  // namespace game
