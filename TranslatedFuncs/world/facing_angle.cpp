/*
 * Finds the signed horizontal angle from an object's heading to a point. The x–z offset is divided
 * by its length, projected on the facing direction (-sin h, -cos h), clamped to two bounds read
 * from memory, and turned into an angle by arc cosine.
 */
#include "facing_angle.hpp"

#include "../math/game_math.hpp"
#include "object_records.hpp"
#include "vexo/memory.hpp"

namespace game::facing {

std::optional<float> signed_angle_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, float x, float z,
                                     CosineBounds bounds) {
    const float dx = x - vexo::load_f32(rdram, obj + object::position);
    const float dz = z - vexo::load_f32(rdram, obj + object::position + 8);
    const float d = math::call_sqrtf(rdram, ctx, dx * dx + dz * dz);
    if (d == 0.0f) return std::nullopt;
    const float heading = vexo::load_f32(rdram, obj + object::heading);
    const float s = math::call_sinf(rdram, ctx, heading);
    const float c = math::call_cosf(rdram, ctx, heading);
    float q = (-c * dz - s * dx) / d;
    const float upper = vexo::load_f32(rdram, bounds.upper);
    const float lower = vexo::load_f32(rdram, bounds.lower);
    if (q > upper) {
        q = upper;
    } else if (lower > q) {
        q = lower;
    }
    const float a = math::call_arccos(rdram, ctx, q);
    // The sign comes from the cross term. With heading 0 and a point straight ahead at -z, q is 1
    // and the angle is 0.
    return dz * s - dx * c > 0.0f ? a : -a;
}

}  // namespace game::facing
