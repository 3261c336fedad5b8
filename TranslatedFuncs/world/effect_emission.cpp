// Effects started at a point of an object, only while the object can be on screen: objects
// of kind 2 are tested against the six planes of the current view, others pass.

#include <bit>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::Vec3;
using vexo::load_u32;

// Starts effects at a point, in world space when no object is given and through the object
// otherwise. in_view needs a current view and an object with a type. Objects of kind 2 are tested
// by view_helper_a against the current view's planes using the object's box, and other kinds pass.
// obj_emit_fx passes the point and the object to frame_copy_1405 and takes the position it writes
// to a stack frame. It then fills velocity, orientation and reference by the object's record class
// and hands the request to fx_spawn on the effects record.
constexpr std::uint32_t current_view = 0x801647E0;
constexpr std::uint32_t view_planes = 0x2F0;
constexpr std::int32_t kind_boxed = 2;
constexpr std::uint32_t effects_record = 0x8013F838;
constexpr std::uint32_t identity_w_object = 0x800FCF60;  // cartridge f32
constexpr std::uint32_t identity_w_no_object = 0x800FCF64;
constexpr std::uint32_t reference_object = 0x200;  // brain +0x80
constexpr std::uint8_t class_level_object = 3;

bool in_view(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t view = load_u32(rdram, current_view);
    // With no current view, or an object whose type is 0, the object counts as not in view, so no
    // effect is emitted for it.
    if (view == 0 || object::type_of(rdram, obj) == 0) return false;
    if (object::kind_of(rdram, obj) != kind_boxed) return true;
    return abi::call(rdram, ctx, view_helper_a, {view + view_planes, obj + object::box_min}) != 0;
}

// The words of an effect request from its +0x10 on.
struct Request {
    std::uint32_t reference = 0;
    std::uint32_t id = 0;
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    std::uint32_t quaternion[4] = {0, 0, 0, 0};
    Vec3 position{0.0f, 0.0f, 0.0f};
};

// The owner goes in two argument slots, and the vector floats are passed as their bit patterns.
void spawn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, const Request& r) {
    using math::bits;
    const Vec3& v = r.velocity;
    const Vec3& p = r.position;
    abi::call(rdram, ctx, fx_spawn,
              {effects_record,
               0,
               owner,
               owner,
               0,
               r.reference,
               r.id,
               bits(v.x),
               bits(v.y),
               bits(v.z),
               r.quaternion[0],
               r.quaternion[1],
               r.quaternion[2],
               r.quaternion[3],
               bits(p.x),
               bits(p.y),
               bits(p.z),
               0,
               0xFFFFFFFFu,
               1});
}

void load_quaternion(const std::uint8_t* rdram, std::uint32_t at, Request& r) {
    // Copies the four words without conversion.
    for (std::uint32_t i = 0; i < 4; ++i) r.quaternion[i] = load_u32(rdram, at + 4 * i);
}

// Actors get their velocity, a quaternion from obj_orient_quat written to a stack buffer, and the
// reference word at +0x200. Class 3 objects get their velocity and the orientation words of the
// record that obj_orient_and_return gives back. Scenery and elements get only the w word.
void fill_by_class(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, Request& r) {
    switch (object::class_of(rdram, obj)) {
        case object::class_actor: {
            r.velocity = math::load_vec3(rdram, obj + object::velocity);
            // The stack buffer lives only inside this case and is released at its end.
            abi::StackFrame frame(ctx, math::quat_bytes);
            abi::call(rdram, ctx, obj_orient_quat, {frame.at(0), obj});
            load_quaternion(rdram, frame.at(0), r);
            r.reference = load_u32(rdram, obj + reference_object);
            break;
        }
        case class_level_object: {
            r.velocity = math::load_vec3(rdram, obj + object::velocity);
            const std::uint32_t oriented = abi::call(rdram, ctx, obj_orient_and_return, {obj});
            load_quaternion(rdram, oriented + object::orientation, r);
            break;
        }
        case object::class_scenery:
        case object::class_element:
            r.quaternion[3] = load_u32(rdram, identity_w_object);
            break;
        // For other classes the quaternion stays all zero and the velocity stays zero.
        default:
            break;  // velocity and orientation are left as they are
    }
}

}  // namespace

// a0 object or 0, a1 effect id, a2 a3 sp+0x10 the point (float bits).
GAME_FUNCTION(obj_emit_fx) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t x = vexo::arg_u32(ctx, 2);
    const std::uint32_t y = vexo::arg_u32(ctx, 3);
    const std::uint32_t z = vexo::stack_arg_u32(rdram, ctx, 0);
    const Vec3 point{std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z)};
    Request r;
    r.id = vexo::arg_u32(ctx, 1);
    // Without an object, the visibility test and the point conversion are skipped. The effect is
    // spawned with owner 0 at the raw point, with w from the no-object constant.
    if (obj == 0) {
        r.position = point;
        r.quaternion[3] = load_u32(rdram, identity_w_no_object);
        spawn(rdram, ctx, 0, r);
        return;
    }
    if (!in_view(rdram, ctx, obj)) return;
    {
        // Room for the converted position plus one more word. frame_copy_1405 writes that word at
        // vec3_bytes, but it is never read.
        abi::StackFrame frame(ctx, math::vec3_bytes + 4);
        abi::call(rdram, ctx, frame_copy_1405, {obj, x, y, z, frame.at(0), frame.at(math::vec3_bytes), 0, 1});
        r.position = math::load_vec3(rdram, frame.at(0));
    }
    // Class data is filled after the position, and each class writes only velocity, orientation
    // and reference.
    fill_by_class(rdram, ctx, obj, r);
    spawn(rdram, ctx, obj, r);
}

// a0 object: v0 1 when it can be on screen.
GAME_FUNCTION(obj_in_view) { vexo::return_s32(ctx, in_view(rdram, ctx, vexo::arg_u32(ctx, 0)) ? 1 : 0); }

}  // namespace game
