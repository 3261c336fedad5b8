// Whether an object stands inside the view cone of a watcher that is allowed to watch (a
// player holding a stocked type, or an actor of kind 1 or 4 in the right behaviour), and
// on which side of the watcher's forward axis.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "facing_angle.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::bits;
using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using world_calls::call_f0;

// Cartridge constants.
constexpr std::uint32_t eye_height_factor = 0x800FCF28;  // f64
// Bounds passed to facing::signed_angle_to: the first pair decides the sign, then the negative or
// positive pair gives the side angle.
constexpr facing::CosineBounds first_bounds{0x800FCF30, 0x800FCF34};
constexpr facing::CosineBounds negative_bounds{0x800FCF38, 0x800FCF3C};
constexpr facing::CosineBounds positive_bounds{0x800FCF40, 0x800FCF44};
// A side angle strictly between these two floats counts as outside the cone.
constexpr std::uint32_t dead_zone_low = 0x800FCF48;
constexpr std::uint32_t dead_zone_high = 0x800FCF4C;
constexpr std::uint32_t direction_length = 0x800FCF50;
constexpr std::uint32_t forward_length = 0x800FCF54;
constexpr std::uint32_t cone_factor = 0x800FCF58;  // f64

// Bit of the held-buttons word of a player's large record, needed together with a positive stock
// for the player to watch.
constexpr std::uint32_t watching_bit = 0x2000;  // large record word +0xD4C
constexpr std::uint32_t entry_id = 0x1B4;       // s8 of kind-4 watchers
constexpr std::int8_t kind4_watching_entry = 65;
constexpr std::uint32_t animation_id = 0x248;  // s16 of kind-1 watchers
constexpr std::int16_t kind1_watching_animation = 4300;

// Players pass when obj_type_short, given the linked large record and its current kind, returns a
// positive value and the watching bit is held. Kind 4 needs entry 65, kind 1 an animation id of at
// least 4300, and every other kind fails.
bool may_watch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t watcher) {
    if ((object::flags_of(rdram, watcher) & object::flag_player) != 0) {
        const std::uint32_t record = load_u32(rdram, watcher + object::linked_object);
        const auto stock = static_cast<std::int32_t>(
            abi::call(rdram, ctx, obj_type_short, {record, load_u32(rdram, record + bigrec::cur_kind)}));
        return stock > 0 && (load_u32(rdram, record + bigrec::buttons_held) & watching_bit) != 0;
    }
    switch (object::kind_of(rdram, watcher)) {
        case 4:
            return vexo::load_s8(rdram, watcher + entry_id) == kind4_watching_entry;
        case 1:
            return vexo::load_s16(rdram, watcher + animation_id) >= kind1_watching_animation;
        default:
            return false;
    }
}

float angle_or_zero(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const Vec3& eye,
                    facing::CosineBounds bounds) {
    // An empty result from signed_angle_to counts as angle 0.
    return facing::signed_angle_to(rdram, ctx, obj, eye.x, eye.z, bounds).value_or(0.0f);
}

Vec3 scaled_to(const Vec3& v, float length, std::uint8_t* rdram, MipsContext* ctx) {
    const float l = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned unchanged, so the result does not always have the requested
    // length.
    if (l == 0.0f) return v;
    const float s = length / l;
    return {v.x * s, v.y * s, v.z * s};
}

std::int32_t cone_side(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t watcher,
                       float half_angle) {
    // A watcher that may not watch gives 0 before any position is read.
    if (!may_watch(rdram, ctx, watcher)) return 0;
    const Vec3 w = math::load_vec3(rdram, watcher + object::position);
    // Eye height: position y plus height offset plus eye_height_factor times util_1361's result,
    // summed in double.
    const double eye_y =
        static_cast<double>(w.y) + static_cast<double>(load_f32(rdram, watcher + object::height_offset)) +
        vexo::load_f64(rdram, eye_height_factor) * static_cast<double>(call_f0(rdram, ctx, util_1361, {watcher}));
    const Vec3 eye{w.x, static_cast<float>(eye_y), w.z};

    const Vec3 o = math::load_vec3(rdram, obj + object::position);
    // The object spans lo to hi, and band_y clamps the eye height into that span; for example lo
    // 2, hi 5 and eye 7 give 5, the nearest point of the span.
    const float lo = o.y + load_f32(rdram, obj + object::height_offset);
    const float hi = lo + call_f0(rdram, ctx, util_1361, {obj});
    const float band_y = eye.y > hi ? hi : (eye.y < lo ? lo : eye.y);

    const float first = angle_or_zero(rdram, ctx, obj, eye, first_bounds);
    // A negative first angle picks negative_bounds and negates that result; otherwise
    // positive_bounds is used as is.
    const float side = first < 0.0f ? -angle_or_zero(rdram, ctx, obj, eye, negative_bounds)
                                    : angle_or_zero(rdram, ctx, obj, eye, positive_bounds);
    // Both bounds are exclusive, so a side angle exactly on either edge goes on.
    if (side > load_f32(rdram, dead_zone_low) && side < load_f32(rdram, dead_zone_high)) return 0;

    // Aim direction from the eye to the clamped point, scaled to the length stored at
    // direction_length.
    const Vec3 dir =
        scaled_to({o.x - eye.x, band_y - eye.y, o.z - eye.z}, load_f32(rdram, direction_length), rdram, ctx);
    Vec3 fwd;
    {
        // obj_rotate_offset writes into a one-vector guest frame the vector it builds from the
        // watcher and the offsets 0, 0 and forward_length; the frame is released at the closing
        // brace.
        abi::StackFrame frame(ctx, math::vec3_bytes);
        abi::call(rdram, ctx, obj_rotate_offset,
                  {frame.at(0), watcher, bits(0.0f), bits(0.0f), load_u32(rdram, forward_length)});
        fwd = math::load_vec3(rdram, frame.at(0));
    }
    const float g = math::call_arccos(rdram, ctx, dir.x * fwd.x + dir.y * fwd.y + dir.z * fwd.z);
    // The negated test also returns 0 when g is NaN; the object is inside only when cone_factor
    // times half_angle is strictly greater than g.
    if (!(vexo::load_f64(rdram, cone_factor) * static_cast<double>(half_angle) > static_cast<double>(g))) return 0;
    // The side is the sign of the cross product of forward and aim in the x-z plane: negative
    // gives -1, zero or positive gives +1.
    return fwd.x * dir.z - fwd.z * dir.x < 0.0f ? -1 : 1;
}

}  // namespace

// a0 object, a2 watcher or 0, a3 the watcher's half-angle (float bits): v0 0 outside the
// cone, else +1 or -1 by side.
GAME_FUNCTION(obj_target_angles) {
    // a1 is never read; a zero watcher gives 0 without calling cone_side.
    const std::uint32_t watcher = vexo::arg_u32(ctx, 2);
    vexo::return_s32(ctx,
                     watcher == 0 ? 0 : cone_side(rdram, ctx, vexo::arg_u32(ctx, 0), watcher, math::float_arg(ctx, 3)));
}

}  // namespace game
