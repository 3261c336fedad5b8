// Carrying an object along with the platform it stands on: the platform's displacement
// and turn since its last brain update move and turn the object through the collision
// move.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;

constexpr std::uint32_t carry_result = 0x80127120;
// Only a linked object of kind 2 carries the object; a 0 link or any other kind leaves it
// untouched.
constexpr std::int32_t kind_platform = 2;
constexpr std::uint32_t mode_rises_only = 0x1000;
constexpr std::uint32_t matrix_size = 64;

Vec3 plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

// a0 object (a1 its brain, not read).
GAME_FUNCTION(obj_ride_platform) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t platform = abi::call(rdram, ctx, obj_kind1_link34, {obj});
    if (platform == 0 || object::kind_of(rdram, platform) != kind_platform) return;
    abi::StackFrame frame(ctx, matrix_size + 2 * math::vec3_bytes);
    const std::uint32_t matrix = frame.at(0);
    const std::uint32_t moved = frame.at(matrix_size);
    const std::uint32_t offset = moved + math::vec3_bytes;

    Vec3 n = math::load_vec3(rdram, obj + object::position);
    abi::call(rdram, ctx, obj_point180_delta, {platform, moved});
    const Vec3 d = math::load_vec3(rdram, moved);
    const bool rises_only = (vexo::load_u32(rdram, obj + object::mode_bits) & mode_rises_only) != 0;
    // With mode bit 0x1000, the whole displacement, horizontal parts included, is applied only
    // when the platform rose. For example, d = (1, −0.5, 0) leaves n as it was.
    if (!(rises_only && !(d.y > 0.0f))) n = plus(n, d);

    // The collision move runs with the velocity zeroed, and the saved value is put back after it.
    const Vec3 velocity = math::load_vec3(rdram, obj + object::velocity);
    math::store_vec3(rdram, obj + object::velocity, {0.0f, 0.0f, 0.0f});
    const Vec3 p = math::load_vec3(rdram, platform + object::position);
    // The object's offset from the platform is turned about y by the platform's turn, in place in
    // the frame.
    math::store_vec3(rdram, offset, minus(n, p));
    abi::call(rdram, ctx, obj_point180_value, {platform});
    const float turn = vexo::fpr_f32(ctx, 0);
    abi::call(rdram, ctx, math_mtx_rot_y, {matrix, math::bits(turn)});
    abi::call(rdram, ctx, math_mtx_xform_points, {matrix, offset, offset, 1});
    // n + ((p + offset) − n) gives the platform position plus the turned offset as the move
    // target.
    const Vec3 target = plus(n, minus(plus(p, math::load_vec3(rdram, offset)), n));
    // The heading turns by the same amount as the offset.
    vexo::store_f32(rdram, obj + object::heading, vexo::load_f32(rdram, obj + object::heading) + turn);
    abi::call(rdram, ctx, s0_float_1237,
              {obj, math::bits(target.x), math::bits(target.y), math::bits(target.z), carry_result});
    math::store_vec3(rdram, obj + object::velocity, velocity);
    // func_002B0244 is called only when the platform is of class_actor.
    if (object::class_of(rdram, platform) == object::class_actor) abi::call(rdram, ctx, func_002B0244, {platform, obj});
}

}  // namespace game
