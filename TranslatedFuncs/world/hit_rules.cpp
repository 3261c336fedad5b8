// Whether an attacker may hurt a target, the special sources, the pull of a player's hit
// point toward its large record and the amount factor by zone and distance.

#include "hit_rules.hpp"

#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "hit_records.hpp"
#include "large_records.hpp"
#include "object_access.hpp"
#include "play_modes.hpp"
#include "vexo/memory.hpp"

namespace game::hit {

namespace {

using vexo::load_f32;
using vexo::load_u32;
using world_calls::bits;
using world_calls::call_f0;

constexpr std::uint32_t self_hit_reach = 0x800F9CF0;  // cartridge f64
constexpr std::uint32_t descriptor_flags = 0x0;
constexpr std::uint32_t descriptor_spares_owner = 0x40;
constexpr std::uint32_t flags_sided = 0x310000;
constexpr std::int32_t special_type = 15;

bool player_like(const std::uint8_t* rdram, std::uint32_t obj) {
    return (object::flags_of(rdram, obj) & object::flag_player) != 0;
}

std::uint32_t large_record_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::linked_object);
}

// The object is its large record's own object; the answer is that record, else 0.
std::uint32_t own_record(const std::uint8_t* rdram, std::uint32_t obj) {
    if (!player_like(rdram, obj)) return 0;
    const std::uint32_t record = large_record_of(rdram, obj);
    return record + bigrec::companion == obj ? record : 0;
}

std::int32_t current_type(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_s32(rdram, record + bigrec::cur_kind);
}

std::uint16_t element_kind(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u16(rdram, obj + object::kind_id);
}

// Called only when the projectile's owner is the target itself. A player-like target whose large
// record has hit_threshold_on set, hit by any element kind other than 53 or 54, is hurt only when
// reach is at least the f64 at self_hit_reach. Otherwise the projectile's descriptor decides: bit
// 0x40 in its flags word set means the owner is not hurt.
bool hits_own_projectile(const std::uint8_t* rdram, std::uint32_t target, std::uint32_t projectile, float reach) {
    const std::uint32_t record = player_like(rdram, target) ? large_record_of(rdram, target) : 0;
    const std::uint16_t kind = element_kind(rdram, projectile);
    if (record != 0 && vexo::load_u8(rdram, record + bigrec::hit_threshold_on) != 0 && kind != 53 && kind != 54)
        return static_cast<double>(reach) >= vexo::load_f64(rdram, self_hit_reach);
    const std::uint32_t descriptor = load_u32(rdram, projectile + object::descriptor);
    return (load_u32(rdram, descriptor + descriptor_flags) & descriptor_spares_owner) == 0;
}

// The body's vertical band of a target: from its lowest point up by its height.
float clamp_to_band(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, float y) {
    // lo is the target's y plus its height offset, and hi adds the height from util_1361. For
    // example, lo 10 and height 5 clamp y 20 to 15 and y 3 to 10.
    const float lo = load_f32(rdram, target + object::position + 4) + load_f32(rdram, target + object::height_offset);
    const float hi = lo + call_f0(rdram, ctx, util_1361, {target});
    if (y > hi) return hi;
    if (y < lo) return lo;
    return y;
}

}  // namespace

// Actors count only through their own large record, when its current type is 15. Elements count by
// kind: with selector set, kinds 40, 43, 44 and 2250; without it, kinds 5 and 23. Every other
// class answers false.
bool is_special_source(const std::uint8_t* rdram, std::uint32_t obj, bool selector) {
    switch (object::class_of(rdram, obj)) {
        case object::class_actor: {
            const std::uint32_t record = own_record(rdram, obj);
            return record != 0 && current_type(rdram, record) == special_type;
        }
        case object::class_element: {
            const std::uint16_t kind = element_kind(rdram, obj);
            if (selector) return kind == 40 || kind == 43 || kind == 44 || kind == 2250;
            return kind == 5 || kind == 23;
        }
        default:
            return false;
    }
}

// Outside one-player every attacker may hurt. Target kinds 6, 7 and 10 are always hurtable. Any
// other target needs one of the 0x310000 flags. It is refused when the sides_rule word is non-zero
// and neither object is player-like. Past that, only kinds 1, 4 and 11 remain hurtable.
bool attacker_may_hurt(const std::uint8_t* rdram, std::uint32_t attacker, std::uint32_t target) {
    if (!play_mode::one_player(rdram)) return true;
    const std::int32_t kind = object::kind_of(rdram, target);
    if (kind == 6 || kind == 7 || kind == 10) return true;
    if ((object::flags_of(rdram, target) & flags_sided) == 0) return false;
    if (load_u32(rdram, sides_rule) != 0 && !player_like(rdram, target) && !player_like(rdram, attacker)) return false;
    return kind == 1 || kind == 4 || kind == 7 || kind == 11;
}

bool allowed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t attacker, float reach) {
    if (target == attacker) return false;
    // A player-like target is refused outright when obj_kind_predicate answers 0, before the
    // attacker's class is looked at.
    if (player_like(rdram, target) && abi::call(rdram, ctx, obj_kind_predicate, {target}) == 0) return false;
    switch (object::class_of(rdram, attacker)) {
        case object::class_actor:
            return attacker_may_hurt(rdram, attacker, target);
        case object::class_element: {
            // For an element, the owner's side rule stands in for the element's own, and only when
            // the owner is an actor. An ownerless element, or one owned by another object, may
            // hurt.
            const std::uint32_t owner = load_u32(rdram, attacker + object::owner);
            if (owner == 0) return true;
            if (object::class_of(rdram, owner) == object::class_actor && !attacker_may_hurt(rdram, owner, target))
                return false;
            if (owner != target) return true;
            return hits_own_projectile(rdram, target, attacker, reach);
        }
        default:
            return true;
    }
}

bool pull_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t attacker, std::uint32_t point,
                PullConstants constants) {
    // Only an actor with its own large record of current type 0 or 2 pulls the point. Any other
    // attacker leaves the point untouched and answers false.
    if (object::class_of(rdram, attacker) != object::class_actor) return false;
    const std::uint32_t record = own_record(rdram, attacker);
    if (record == 0) return false;
    const std::int32_t type = current_type(rdram, record);
    if (type != 0 && type != 2) return false;
    const float fraction = load_f32(rdram, constants.fraction);
    // Each of the three coordinates moves by fraction toward the record's position. With fraction
    // 0.5, p 0 and record 10, the result is 5.
    for (std::uint32_t axis = 0; axis < 12; axis += 4) {
        const float p = load_f32(rdram, point + axis);
        vexo::store_f32(rdram, point + axis,
                        p + fraction * (load_f32(rdram, record + bigrec::pos + axis) - p));
    }
    // After the pull, y rises by the f64 height constant times util_1361 of the record, computed
    // in double.
    const double height =
        vexo::load_f64(rdram, constants.height) * static_cast<double>(call_f0(rdram, ctx, util_1361, {record}));
    vexo::store_f32(rdram, point + 4, static_cast<float>(static_cast<double>(load_f32(rdram, point + 4)) + height));
    return true;
}

Factor factor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t attacker, math::Vec3 point,
              float reach, bool area, std::uint32_t mask, FactorConstants constants) {
    const bool one_player = play_mode::one_player(rdram);
    // The zone factor is skipped only in a multi-player mode when the mask has bit 0x200. The zone
    // found is still reported either way.
    const bool apply_zone = one_player || (mask & mask_512) == 0;
    float result = load_f32(rdram, constants.initial);
    // The factor starts at 0, so the early return for an out-of-range area hit answers factor 0
    // with the zone already set.
    Factor out{0.0f, 0};
    // When an element hits the chosen object while its state is not -1, that object's fixed zone
    // record is used and the area falloff is turned off. Otherwise the nearest-node lookup fills
    // found_zone, and a zero answer leaves no zone.
    if (object::class_of(rdram, attacker) == object::class_element && load_u32(rdram, chosen) == target &&
        vexo::load_s32(rdram, chosen_state) != -1) {
        out.zone = chosen_zone;
        area = false;
    } else if (abi::call(rdram, ctx, obj_nearest_node,
                         {target, bits(point.x), bits(point.y), bits(point.z), found_zone}) != 0) {
        out.zone = found_zone;
    }
    if (apply_zone && out.zone != 0) result *= load_f32(rdram, out.zone + zone_factor);
    if (area) {
        // The body point takes the target's x and z, and the hit's y clamped into the target's
        // vertical band.
        const math::Vec3 body{load_f32(rdram, target + object::position), clamp_to_band(rdram, ctx, target, point.y),
                              load_f32(rdram, target + object::position + 8)};
        const float range = reach + call_f0(rdram, ctx, util_float_1362, {target});
        // Both points go into a stack frame because math_vec3_dist takes their addresses.
        abi::StackFrame frame(ctx, 2 * math::vec3_bytes);
        math::store_vec3(rdram, frame.at(0), point);
        math::store_vec3(rdram, frame.at(math::vec3_bytes), body);
        const float d = call_f0(rdram, ctx, math_vec3_dist, {frame.at(0), frame.at(math::vec3_bytes)});
        if (d > range) return out;
        // The factor scales by falloff minus distance over range. With falloff 1, d 3 and range
        // 12, it is multiplied by 0.75. Only one-player raises the result to the minimum.
        result *= load_f32(rdram, constants.falloff) - d / range;
        if (one_player && result < load_f32(rdram, constants.minimum)) result = load_f32(rdram, constants.minimum);
    }
    out.factor = result;
    return out;
}

}  // namespace game::hit
