// What the ground under an object does to it: the drift of its floor area (a push smoothed
// into the object's drift velocity, a spin, a turn toward the push), and the sound of the
// floor material it stands on.

#include <array>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;

// Cartridge constants (floats).
namespace constant {
// Each constant is the address of a float in game memory, and constant_at reads it on every use,
// so the values come from the cartridge and are not fixed here.
constexpr std::uint32_t direction_scale = 0x800F8DD0;
constexpr std::uint32_t spin_base = 0x800F8DD4;
constexpr std::uint32_t push_per_speed = 0x800F8DD8;
constexpr std::uint32_t spin_factor = 0x800F8DDC;
constexpr std::uint32_t full_turn_up = 0x800F8DE0;
constexpr std::uint32_t full_turn_down = 0x800F8DE4;
constexpr std::uint32_t facing_up = 0x800F8DE8;
constexpr std::uint32_t facing_down = 0x800F8DEC;
constexpr std::uint32_t smoothing_cap = 0x800F8DF0;
constexpr std::uint32_t vertical_drifting = 0x800F8DF4;
constexpr std::uint32_t vertical_still = 0x800F8DF8;
constexpr std::uint32_t smoothing_per_speed = 0x80102BA0;
constexpr std::uint32_t facing_per_speed = 0x80102BA4;
}  // namespace constant

// The area record (136 bytes).
namespace area {
constexpr std::uint32_t flags = 0x56;      // u16
// The speed byte (0 to 255) is turned into a float and scales four things: the push, the spin, the
// smoothing rate and the turning step.
constexpr std::uint32_t speed = 0x65;      // u8
// Three signed bytes at 0x67, 0x68 and 0x69 give x, y and z, each in -128..127.
constexpr std::uint32_t direction = 0x67;  // s8 x, y, z
constexpr std::uint16_t drifts = 0x100;
// spins covers two bits (0x200 and 0x400), so an area with either bit set spins. spin_reversed is
// the 0x400 bit within it and also flips the spin's sign.
constexpr std::uint16_t spins = 0x600;
constexpr std::uint16_t spin_reversed = 0x400;
constexpr std::uint16_t faces_drift = 0x2000;
constexpr std::uint16_t moves_anyone = 0x8000;
}  // namespace area

// Movement flag bits.
constexpr std::uint32_t standing = 0x3;
// The mask holds three separate bits, and any one of them being set is enough.
constexpr std::uint32_t in_volumes = 0x23000;
constexpr std::uint32_t in_volume_b = 0x4000;

// The smoothed drift velocity persists in the object between calls. Each call moves it part of the
// way toward the area's target.
constexpr std::uint32_t drift_velocity = 0x28;  // f32 x, y, z of the object

// Sounds by floor material; materials past the table sound like the first.
constexpr std::array<std::uint32_t, 15> material_sounds = {14003, 14980, 14005, 14003, 14003, 14003, 14980, 14980,
                                                           14980, 14003, 14003, 14003, 14003, 14003, 14007};
// This sound replaces the material's sound whenever the object's in_volume_b bit is set.
constexpr std::uint32_t volume_sound = 4394;

float constant_at(const std::uint8_t* rdram, std::uint32_t addr) { return load_f32(rdram, addr); }

// Whether the area may move the object at all.
bool may_drift(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint16_t flags) {
    const std::uint32_t bits = vexo::load_u32(rdram, obj + object::mode_bits);
    // The order of these tests matters for actors. A standing bit refuses the drift even when a
    // volume bit is set. The in_volume_b bit only counts when the routine also returns non-zero.
    // Anything that none of these tests decides falls through to the area's moves_anyone bit.
    if (object::class_of(rdram, obj) == object::class_actor) {
        if ((bits & standing) != 0) return false;
        if ((bits & in_volumes) != 0) return true;
        if ((bits & in_volume_b) != 0 && abi::call(rdram, ctx, obj_kind1_low_bits, {obj}) != 0) return true;
    }
    return (flags & area::moves_anyone) != 0;
}

// The heading a step toward the drift's direction, never past it.
void face(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const Vec3& drift, float speed) {
    // The game's math routines take addresses, so the direction (bytes 0..11), the wanted angle
    // (12) and the heading (16) all live in a 20-byte stack frame.
    abi::StackFrame frame(ctx, 20);
    const std::uint32_t direction = frame.at(0);
    const std::uint32_t wanted_at = frame.at(12);
    const std::uint32_t heading_at = frame.at(16);
    // The y component is zeroed so only the horizontal direction of the push decides the wanted
    // angle.
    math::store_vec3(rdram, direction, {drift.x, 0.0f, drift.z});
    abi::call(rdram, ctx, math_vec_xz_angle, {direction});
    vexo::store_f32(rdram, wanted_at, vexo::fpr_f32(ctx, 0));
    vexo::store_u32(rdram, heading_at, vexo::load_u32(rdram, obj + object::heading));
    // When the raw bits already match, the heading is left exactly as stored, without wrapping.
    if (load_f32(rdram, heading_at) == load_f32(rdram, wanted_at)) return;
    // Both angles are wrapped into the same range before the shorter way round is chosen.
    abi::call(rdram, ctx, math_angle_wrap, {heading_at});
    abi::call(rdram, ctx, math_angle_wrap, {wanted_at});
    float h = load_f32(rdram, heading_at);
    float w = load_f32(rdram, wanted_at);
    // When the gap one way is larger than the gap the other way, the wanted angle is moved by a
    // full turn. As a made-up example with a full turn of 360, h=350 and w=10: up=370, and 340 >
    // 20, so w becomes 370 and the heading climbs by 20 instead of falling by 340.
    if (h > w) {
        const float up = w + constant_at(rdram, constant::full_turn_up);
        if (h - w > up - h) w = up;
    } else {
        const float down = w - constant_at(rdram, constant::full_turn_down);
        if (w - h > h - down) w = down;
    }
    // The step grows with the area's speed and the frame time factor, so a faster area turns the
    // object sooner.
    const float step = speed * constant_at(rdram, constant::facing_per_speed) * load_f32(rdram, math::frame_time_factor);
    // Each branch clamps to w, so one step never passes the wanted angle.
    if (w > h) {
        h = h + step * constant_at(rdram, constant::facing_up);
        if (h > w) h = w;
    } else {
        h = h - step * constant_at(rdram, constant::facing_down);
        if (h < w) h = w;
    }
    vexo::store_f32(rdram, heading_at, h);
    // The clamp can leave h beyond the wrapped range when w was shifted by a full turn, so the
    // heading is wrapped again before its bits are copied back.
    abi::call(rdram, ctx, math_angle_wrap, {heading_at});
    vexo::store_u32(rdram, obj + object::heading, vexo::load_u32(rdram, heading_at));
}

}  // namespace

// a0 object, a1 its floor area's record, a2 a position that takes the horizontal drift,
// a3 non-zero when the area may push.
GAME_FUNCTION(obj_area_drift) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t rec = vexo::arg_u32(ctx, 1);
    const std::uint32_t position = vexo::arg_u32(ctx, 2);
    const bool enabled = vexo::arg_u32(ctx, 3) != 0;
    const std::uint16_t flags = vexo::load_u16(rdram, rec + area::flags);
    const std::uint32_t v_at = obj + drift_velocity;
    if (!may_drift(rdram, ctx, obj, flags)) {
        // Zeroing the velocity stops drift from a previous area carrying on once drifting is
        // refused.
        math::store_vec3(rdram, v_at, {0.0f, 0.0f, 0.0f});
        return;
    }
    const auto speed = static_cast<float>(vexo::load_u8(rdram, rec + area::speed));
    const bool actor = object::class_of(rdram, obj) == object::class_actor;
    Vec3 target{0.0f, 0.0f, 0.0f};
    // Without the drifts bit, or with a3 zero, the target stays zero, so the velocity below decays
    // toward rest instead of being cleared.
    if ((flags & area::drifts) != 0 && enabled) {
        const float scale = constant_at(rdram, constant::direction_scale);
        const float push = constant_at(rdram, constant::push_per_speed) * speed;
        auto component = [&](std::uint32_t k) {
            // For example, a direction byte of 64 gives 64 × direction_scale × push_per_speed ×
            // speed for that component.
            return static_cast<float>(vexo::load_s8(rdram, rec + area::direction + k)) * scale * push;
        };
        target = {component(0), component(1), component(2)};
        if ((flags & area::spins) != 0) {
            // The spin depends only on the speed, not on the direction. It is added straight to an
            // actor's heading without wrapping, and non-actors never turn.
            float spin = (constant_at(rdram, constant::spin_base) + speed) * constant_at(rdram, constant::spin_factor);
            if ((flags & area::spin_reversed) != 0) spin = -spin;
            if (actor) vexo::store_f32(rdram, obj + object::heading, load_f32(rdram, obj + object::heading) + spin);
        }
        if ((flags & area::faces_drift) != 0 && actor) face(rdram, ctx, obj, target, speed);
    }

    // r is the fraction of the gap to the target that the velocity closes this frame, held within
    // 0..smoothing_cap. For example, r=0.25, v.x=0 and target.x=8 give a new v.x of 2.
    float r = speed * constant_at(rdram, constant::smoothing_per_speed) * load_f32(rdram, math::frame_time_factor);
    if (r < 0.0f) r = 0.0f;
    if (r > constant_at(rdram, constant::smoothing_cap)) r = constant_at(rdram, constant::smoothing_cap);
    Vec3 v = math::load_vec3(rdram, v_at);
    v = {v.x + (target.x - v.x) * r, v.y + (target.y - v.y) * r, v.z + (target.z - v.z) * r};
    // Only x (+0) and z (+8) of the position receive the drift; its y at +4 is never touched here.
    vexo::store_f32(rdram, position, load_f32(rdram, position) + v.x);
    vexo::store_f32(rdram, position + 8, load_f32(rdram, position + 8) + v.z);
    const bool drifting = (flags & area::drifts) != 0;
    const float f = constant_at(rdram, drifting ? constant::vertical_drifting : constant::vertical_still);
    // The vertical component was already smoothed by r and is smoothed a second time with its own
    // factor, which depends on whether the area drifts.
    v.y = v.y + (target.y - v.y) * f;
    math::store_vec3(rdram, v_at, v);
    // Only a drifting area hands its vertical drift to the y of the object's ordinary velocity.
    if (drifting) vexo::store_f32(rdram, obj + object::velocity + 4, v.y);
}

// a0 object: the sound of the floor material it stands on.
GAME_FUNCTION(obj_surface_sound) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Non-actors never make a surface sound.
    if (object::class_of(rdram, obj) != object::class_actor) return;
    const std::uint32_t material = vexo::load_u32(rdram, obj + object::value_3c);
    // An all-ones material means there is no floor material, so no sound is requested.
    if (material == 0xFFFFFFFFu) return;
    const bool in_volume = (vexo::load_u32(rdram, obj + object::mode_bits) & in_volume_b) != 0;
    // Materials 0..14 index the table. Any larger value falls back to the first entry.
    std::uint32_t sound = material < material_sounds.size() ? material_sounds[material] : material_sounds[0];
    if (in_volume) sound = volume_sound;
    const Vec3 p = math::load_vec3(rdram, obj + object::position);
    // The position is passed as raw float bits in the integer argument slots, followed by 0 and an
    // all-ones word.
    abi::call(rdram, ctx, snd_req_server_a, {sound, math::bits(p.x), math::bits(p.y), math::bits(p.z), 0, 0xFFFFFFFFu});
    // The conditional play is skipped inside the volume, where only the request above is made.
    if (!in_volume) abi::call(rdram, ctx, snd_play_conditional, {obj + object::position});
}

}  // namespace game
