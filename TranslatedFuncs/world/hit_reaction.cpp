// What a hit does beyond its amount: the push of an effect element's blast, the hit
// indicator and controller rumble of players, link spawns, the push into the target's
// velocity and its turn toward the attacker.

#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "hit_records.hpp"
#include "large_records.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {

namespace {

using math::bits;
using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using world_calls::call_f0;

// Cartridge constants.
constexpr std::uint32_t push_force_unit = 0x800F9CF8;
constexpr std::uint32_t push_aim_height = 0x800F9CFC;
constexpr std::uint32_t push_unit_length = 0x800F9D00;
constexpr std::uint32_t push_scale = 0x800F9D04;
constexpr std::uint32_t scale_other = 0x800F9DC8;
constexpr std::uint32_t heavy_c1 = 0x800F9D08;
constexpr std::uint32_t heavy_c2 = 0x800F9D0C;
constexpr std::uint32_t light_c1 = 0x800F9D10;
constexpr std::uint32_t light_c2 = 0x800F9D14;
constexpr std::uint32_t react_rumble_strength = 0x800F9D1C;
constexpr std::uint32_t react_rumble_radius = 0x800F9D20;
constexpr std::uint32_t turn_fraction = 0x800F9D28;  // f64
constexpr std::uint32_t standalone_rumble_strength = 0x800F9DF8;
constexpr std::uint32_t standalone_rumble_radius = 0x800F9DFC;

constexpr std::uint32_t landed_hit = 0x8000;      // brain flags
constexpr std::uint32_t indicator_flags = 0x1BC;  // attacker word
constexpr std::uint32_t indicator_heavy = 0x4000;
constexpr std::uint32_t indicator_light = 0x2000;
constexpr float heavy_size = 100.0f;
constexpr float light_size = 50.0f;
constexpr std::uint32_t rumble_header = 0x140;  // in the controller record
constexpr std::uint32_t rumble_key = 3;
constexpr std::uint32_t link_event_special_hit = 16;

bool player_like(const std::uint8_t* rdram, std::uint32_t obj) {
    return (object::flags_of(rdram, obj) & object::flag_player) != 0;
}

Vec3 position(const std::uint8_t* rdram, std::uint32_t obj) { return math::load_vec3(rdram, obj + object::position); }

// Starts the rumble requests of `controller_owner`'s controller when `record` has an
// attached record.
void rumble(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t controller_owner,
            std::uint32_t radius, std::uint32_t strength) {
    if (load_u32(rdram, record + bigrec::view) == 0) return;
    const std::uint32_t header = load_u32(rdram, controller_owner + bigrec::pad) + rumble_header;
    abi::call(rdram, ctx, obj_find_keyed_entry,
              {world::record, header, rumble_key, bits(0.0f), bits(0.0f), bits(0.0f), load_u32(rdram, radius),
               load_u32(rdram, strength)});
}

void show_indicator(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t attacker, Vec3 p) {
    if (!player_like(rdram, target)) return;
    const std::uint32_t attached =
        load_u32(rdram, load_u32(rdram, target + object::linked_object) + bigrec::view);
    if (attached == 0) return;
    const std::uint32_t kind = load_u32(rdram, attacker + indicator_flags);
    std::uint32_t c1 = 0;
    std::uint32_t c2 = 0;
    float size = 0.0f;
    if (kind & indicator_heavy) {
        c1 = load_u32(rdram, heavy_c1);
        c2 = load_u32(rdram, heavy_c2);
        size = heavy_size;
    } else if (kind & indicator_light) {
        c1 = load_u32(rdram, light_c1);
        c2 = load_u32(rdram, light_c2);
        size = light_size;
    } else {
        return;
    }
    abi::call(rdram, ctx, view_shake_set, {attached, c2, bits(size), c2, c1, 1, bits(p.x), bits(p.y), bits(p.z)});
}

}  // namespace

// a0 object: f0 the scale of its push force.
GAME_FUNCTION(evt_hit_scale) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    math::return_f32(ctx, object::class_of(rdram, obj) == object::class_actor
                              ? call_f0(rdram, ctx, obj_scale_magnitude, {obj})
                              : load_f32(rdram, scale_other));
}

// a0 target, a1 attacker, a2 a3 pair words, sp+0x10 address of the push vector. Only an
// effect element pushes, away from it (toward it for a negative multiplier), less with
// distance and not at all from its force distance on.
GAME_FUNCTION(evt_hit_push) {
    const std::uint32_t target = vexo::arg_u32(ctx, 0);
    const std::uint32_t attacker = vexo::arg_u32(ctx, 1);
    const std::uint32_t pair1 = vexo::arg_u32(ctx, 2);
    const std::uint32_t pair2 = vexo::arg_u32(ctx, 3);
    const std::uint32_t out = vexo::stack_arg_u32(rdram, ctx, 0);
    math::store_vec3(rdram, out, {0.0f, 0.0f, 0.0f});
    const float force = static_cast<float>(hit::reach_units(pair1)) * load_f32(rdram, push_force_unit) *
                        call_f0(rdram, ctx, evt_hit_scale, {attacker});
    if (object::class_of(rdram, attacker) != object::class_element) return;

    const Vec3 t = position(rdram, target);
    const Vec3 aim{t.x, load_f32(rdram, push_aim_height) * (t.y + call_f0(rdram, ctx, util_1361, {target})), t.z};
    const Vec3 a = position(rdram, attacker);
    Vec3 d{aim.x - a.x, aim.y - a.y, aim.z - a.z};
    const float dist = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);
    if (dist != 0.0f) {
        const float s = load_f32(rdram, push_unit_length) / dist;
        d = {d.x * s, d.y * s, d.z * s};
    }
    if (dist >= force) return;
    const auto multiplier = static_cast<float>(static_cast<std::int8_t>(pair2 >> 24));
    const float m = (force - dist) / force * load_f32(rdram, push_scale) * multiplier;
    math::store_vec3(rdram, out, {m * d.x, m * d.y, m * d.z});
}

// a0 target, a1 attacker, a2 pulled flag, a3 sp+0x10 sp+0x14 point, sp+0x18..0x20 push,
// sp+0x24 turn flag, sp+0x28 zone record, sp+0x2C kind mask.
GAME_FUNCTION(evt_hit_react) {
    auto stack = [&](unsigned n) { return vexo::stack_arg_u32(rdram, ctx, n); };
    auto stack_f = [&](unsigned n) { return math::stack_float_arg(rdram, ctx, n); };
    const std::uint32_t target = vexo::arg_u32(ctx, 0);
    const std::uint32_t attacker = vexo::arg_u32(ctx, 1);
    const Vec3 p{math::float_arg(ctx, 3), stack_f(0), stack_f(1)};
    Vec3 push{stack_f(2), stack_f(3), stack_f(4)};
    const std::uint32_t zone = stack(6);
    const bool pulled = vexo::arg_u32(ctx, 2) != 0;

    if (object::class_of(rdram, attacker) == object::class_actor) {
        const std::uint32_t flags_at = attacker + object::brain_flags;
        vexo::store_u32(rdram, flags_at, load_u32(rdram, flags_at) | landed_hit);
        show_indicator(rdram, ctx, target, attacker, p);
        if (pulled) {
            if (zone != 0 && player_like(rdram, attacker) &&
                vexo::load_u8(rdram, zone + hit::zone_rumble) == hit::rumble_attacker) {
                const std::uint32_t record = load_u32(rdram, attacker + object::linked_object);
                rumble(rdram, ctx, record, record, react_rumble_radius, react_rumble_strength);
            }
            push = {0.0f, 0.0f, 0.0f};
        }
        if (player_like(rdram, attacker) && (stack(7) & hit::mask_512) != 0)
            abi::call(rdram, ctx, objlink_spawn, {target, link_event_special_hit, attacker});
    }

    const std::int32_t kind = object::kind_of(rdram, target);
    if (kind != type_record::kind_player_body && kind != type_record::kind_actor) return;
    const Vec3 v = math::load_vec3(rdram, target + object::velocity);
    math::store_vec3(rdram, target + object::velocity, {v.x + push.x, v.y + push.y, v.z + push.z});
    if (stack(5) == 0) return;
    const Vec3 a = position(rdram, attacker);
    const float turn = call_f0(rdram, ctx, obj_angle_to_point, {target, bits(a.x), bits(a.y), bits(a.z)});
    const float heading = load_f32(rdram, target + object::heading);
    vexo::store_f32(rdram, target + object::heading,
                    static_cast<float>(static_cast<double>(heading) +
                                       vexo::load_f64(rdram, turn_fraction) * static_cast<double>(turn)));
}

// a0 large record whose attached record is tested, a1 attacker whose large record's
// controller rumbles.
GAME_FUNCTION(evt_hit_rumble) {
    rumble(rdram, ctx, vexo::arg_u32(ctx, 0), load_u32(rdram, vexo::arg_u32(ctx, 1) + object::linked_object),
           standalone_rumble_radius, standalone_rumble_strength);
}

}  // namespace game
