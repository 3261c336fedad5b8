// Applying one hit: the attacker's rights, the amount by zone and distance, the zone
// accumulators of actors that keep them, the hit record for the target's hook, then the
// reaction. The stand-alone predicates and steps read their own copies of the constants.

#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "event_args.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "hit_records.hpp"
#include "hit_rules.hpp"
#include "large_records.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::bits;
using math::float_arg;
using math::stack_float_arg;
using vexo::load_f32;
using vexo::load_u32;

// Cartridge constants of the hit application.
constexpr hit::PullConstants interact_pull{0x800F9D30, 0x800F9D38};
constexpr std::uint32_t reach_unit = 0x800F9D40;
constexpr std::uint32_t reach_scale_other = 0x800F9D44;
constexpr hit::FactorConstants interact_factor{0x800F9D48, 0x800F9D4C, 0x800F9D50};
// ... and of the stand-alone routines.
constexpr hit::PullConstants standalone_pull{0x800F9DCC, 0x800F9DD0};
constexpr hit::FactorConstants standalone_factor{0x800F9DE8, 0x800F9DEC, 0x800F9DF0};

constexpr std::uint16_t immune_state_a = 600;
constexpr std::uint16_t immune_state_b = 605;
constexpr std::uint32_t keeps_accumulators = 0x200000;  // type record word +0x18

struct Accumulator {
    std::uint32_t offset;     // object offset
    std::uint32_t fraction;   // cartridge f32
    std::uint16_t kept_bits;  // mask applied to the zone bits
};

// By zone class and side bit; class 0 has none.
const Accumulator* accumulator_for(std::uint8_t zone_bits) {
    static constexpr Accumulator class1{0x2B0, 0x800F9D54, 0xFEFF};
    static constexpr Accumulator class2{0x2A4, 0x800F9D58, 0xFFF7};
    static constexpr Accumulator class2_side{0x2A0, 0x800F9D5C, 0xFFFD};
    static constexpr Accumulator class3{0x2AC, 0x800F9D60, 0xFF7F};
    static constexpr Accumulator class3_side{0x2A8, 0x800F9D64, 0xFFDF};
    const bool side = (zone_bits & hit::zone_side) != 0;
    switch (zone_bits & hit::zone_class_mask) {
        case 1:
            return &class1;
        case 2:
            return side ? &class2_side : &class2;
        case 3:
            return side ? &class3_side : &class3;
        default:
            return nullptr;
    }
}

bool keeps_zone_accumulators(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target) {
    const std::uint32_t type = object::type_of(rdram, target);
    if (type == 0 || vexo::load_s32(rdram, type + type_record::kind) != type_record::kind_actor) return false;
    if ((load_u32(rdram, type + type_record::kind_flags) & keeps_accumulators) == 0) return false;
    const auto state =
        static_cast<std::int32_t>(abi::call(rdram, ctx, actor_helper_a, {target, target + object::brain}));
    return state != 12 && state != 9 && state != 11;
}

// A zone that reaches its threshold loses its bit and turns the amount into the full
// initial hit points.
float feed_accumulator(std::uint8_t* rdram, std::uint32_t target, std::uint32_t zone, float amount) {
    const Accumulator* acc = accumulator_for(vexo::load_u8(rdram, zone + hit::zone_bits));
    if (acc == nullptr) return amount;
    const std::uint32_t at = target + acc->offset;
    const std::int32_t fed = abi::truncate_to_s32(static_cast<float>(vexo::load_s32(rdram, at)) + amount);
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(fed));
    const auto full = static_cast<float>(vexo::load_s32(rdram, target + object::brain + brain::initial_hit_points));
    if (static_cast<float>(fed) < full * load_f32(rdram, acc->fraction)) return amount;
    const std::uint32_t bits_at = target + object::part_bits;
    vexo::store_u16(rdram, bits_at, static_cast<std::uint16_t>(vexo::load_u16(rdram, bits_at) & acc->kept_bits));
    return full;
}

float attacker_scale(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t attacker) {
    if (object::class_of(rdram, attacker) == object::class_actor)
        return world_calls::call_f0(rdram, ctx, obj_scale_magnitude, {attacker});
    return load_f32(rdram, reach_scale_other);
}

}  // namespace

// a0 target, a1 attacker, a3 point x, sp+0x10/0x14 y, z, sp+0x18/0x1C pair words,
// sp+0x20 area flag, sp+0x24 turn flag, sp+0x28 kind mask.
GAME_FUNCTION(evt_object_interact) {
    auto stack = [&](unsigned n) { return vexo::stack_arg_u32(rdram, ctx, n); };
    const std::uint32_t target = vexo::arg_u32(ctx, 0);
    const std::uint32_t attacker = vexo::arg_u32(ctx, 1);
    const std::uint32_t pair1 = stack(2);
    const std::uint32_t pair2 = stack(3);
    const bool area = stack(4) != 0;
    const std::uint32_t turn = stack(5);
    const std::uint32_t mask = stack(6);

    if ((object::flags_of(rdram, target) & object::flag_player) != 0 &&
        load_f32(rdram, load_u32(rdram, target + object::linked_object) + bigrec::no_hit_time) > 0.0f)
        return;
    const bool special = hit::is_special_source(rdram, attacker, true);
    const std::uint16_t state = vexo::load_u16(rdram, target + object::type_id);
    if (special && (state == immune_state_a || state == immune_state_b)) return;

    const std::uint32_t point = event_args::point_in_place(rdram, ctx);
    const bool pulled = hit::pull_point(rdram, ctx, attacker, point, interact_pull);
    const math::Vec3 p = math::load_vec3(rdram, point);

    const float reach = static_cast<float>(hit::reach_units(pair1)) * load_f32(rdram, reach_unit) *
                        attacker_scale(rdram, ctx, attacker);
    if (!hit::allowed(rdram, ctx, target, attacker, reach)) return;

    const hit::Factor f = hit::factor(rdram, ctx, target, attacker, p, reach, area, mask, interact_factor);
    float amount = static_cast<float>(hit::amount_units(pair1)) * f.factor;
    if (f.zone != 0 && !special && !hit::is_special_source(rdram, attacker, false) &&
        keeps_zone_accumulators(rdram, ctx, target))
        amount = feed_accumulator(rdram, target, f.zone, amount);

    abi::StackFrame frame(ctx, math::vec3_bytes + hit::record_size);
    const std::uint32_t push = frame.at(0);
    const std::uint32_t record = frame.at(math::vec3_bytes);
    math::store_vec3(rdram, push, {0.0f, 0.0f, 0.0f});
    if ((load_u32(rdram, object::type_of(rdram, target) + type_record::flags) & type_record::flag_not_pushed) == 0)
        abi::call(rdram, ctx, evt_hit_push, {target, attacker, pair1, pair2, push, mask});
    abi::call(rdram, ctx, obj_store_record5,
              {record, attacker, static_cast<std::uint32_t>(abi::truncate_to_s32(amount)), bits(reach), mask, f.zone});
    if (amount == 0.0f) return;
    abi::call(rdram, ctx, obj_call_hook_148, {target, target + object::brain, record});
    const math::Vec3 v = math::load_vec3(rdram, push);
    abi::call(rdram, ctx, evt_hit_react,
              {target, attacker, pulled ? 1u : 0u, bits(p.x), bits(p.y), bits(p.z), bits(v.x), bits(v.y), bits(v.z),
               turn, f.zone, mask});
}

// a0 target, a1 attacker, a2 reach (f32 bits): v0 1 when the hit is allowed.
GAME_FUNCTION(evt_hit_allowed) {
    vexo::return_s32(ctx,
                     hit::allowed(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), float_arg(ctx, 2)) ? 1 : 0);
}

// a0 actor attacker, a1 target.
GAME_FUNCTION(evt_attacker_may_hurt) {
    vexo::return_s32(ctx, hit::attacker_may_hurt(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)) ? 1 : 0);
}

// a0 object, a1 selector.
GAME_FUNCTION(evt_is_special_source) {
    vexo::return_s32(ctx, hit::is_special_source(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1) != 0) ? 1 : 0);
}

// a0 attacker, a1 address of the point: v0 1 when the point was moved.
GAME_FUNCTION(evt_hit_pull_point) {
    vexo::return_s32(
        ctx, hit::pull_point(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), standalone_pull) ? 1 : 0);
}

// a0 target, a1 attacker, a2 a3 sp+0x10 point, sp+0x14 reach, sp+0x18 area flag, sp+0x1C
// kind mask, sp+0x20 address receiving the zone record: f0 the factor.
GAME_FUNCTION(evt_hit_factor) {
    const math::Vec3 p{float_arg(ctx, 2), float_arg(ctx, 3), stack_float_arg(rdram, ctx, 0)};
    const std::uint32_t zone_out = vexo::stack_arg_u32(rdram, ctx, 4);
    const hit::Factor f =
        hit::factor(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), p, stack_float_arg(rdram, ctx, 1),
                    vexo::stack_arg_u32(rdram, ctx, 2) != 0, vexo::stack_arg_u32(rdram, ctx, 3), standalone_factor);
    vexo::store_u32(rdram, zone_out, f.zone);
    math::return_f32(ctx, f.factor);
}

}  // namespace game
