// The lead point of a moving target, shared by the navigation goal and the aim tracking.

#include "lead_points.hpp"

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "object_records.hpp"
#include "vexo/memory.hpp"

namespace game::lead {

// Computes a point beyond the target, level with the line from the reference object through it,
// and passes the target and that point to frame_copy_1405 together with both output addresses.
void place_lead_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t target,
                      std::uint32_t reference, std::uint32_t unit, std::uint32_t margin, std::uint32_t point_out,
                      std::uint32_t floor_out) {
    using world_calls::bits;
    using world_calls::call_f0;
    const math::Vec3 tp = math::load_vec3(rdram, target + object::position);
    math::Vec3 v{0.0f, 0.0f, 0.0f};
    // With no reference, or with reference and target at the same x and z, v stays zero and the
    // point is the target's own position.
    if (reference != 0) {
        const math::Vec3 rp = math::load_vec3(rdram, reference + object::position);
        // Y is dropped so the offset stays level: target (10,5,0) and reference (0,0,0) give v
        // (10,0,0), which becomes (1,0,0) if `unit` holds 1.
        v = {tp.x - rp.x, 0.0f, tp.z - rp.z};
        const float length = math::call_sqrtf(rdram, ctx, (v.x * v.x + v.y * v.y) + v.z * v.z);
        if (length != 0.0f) {
            const float scale = vexo::load_f32(rdram, unit) / length;
            v = {v.x * scale, v.y * scale, v.z * scale};
        } else {
            v = {0.0f, 0.0f, 0.0f};
        }
    }
    const float s = call_f0(rdram, ctx, util_float_1362, {target}) + call_f0(rdram, ctx, util_float_1362, {actor}) +
                    vexo::load_f32(rdram, margin);
    // With that v and s = 5 the point is (15,5,0).
    const math::Vec3 p{tp.x + v.x * s, tp.y + v.y * s, tp.z + v.z * s};
    abi::call(rdram, ctx, frame_copy_1405, {target, bits(p.x), bits(p.y), bits(p.z), point_out, floor_out, 0, 0});
}

}  // namespace game::lead
