// Choices of a behaving actor: an attack action by the distance bands of its sub-record,
// and a random turn toward its target.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/weighted_choice_records.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Target block: two 0x44-byte records filled by the float step.
constexpr std::uint32_t second_record = 0x44;
// The first record's kind chooses the variant mask and the second's kind can forbid actions;
// target and distance come from the first record.
constexpr std::uint32_t record_kind = 0x00;
constexpr std::uint32_t record_target = 0x04;
constexpr std::uint32_t record_distance = 0x24;
// Second-record kind 5 forbids every action; kind 7 leaves only 17 and 18.
constexpr std::uint32_t kind_no_attack = 5;
constexpr std::uint32_t kind_close_only = 7;

// Sub-record action fields (variant halves) and ranges.
constexpr std::uint32_t sub_turn_field = 0x90;
// Each action has a variant half, tested with the variant mask, and a range float at the paired
// offset.
constexpr std::uint32_t sub_field_14 = 0x92, sub_field_15 = 0x94, sub_field_16 = 0x96;
constexpr std::uint32_t sub_field_18 = 0x98, sub_field_17 = 0x9A;
constexpr std::uint32_t sub_range_14 = 0x54, sub_range_15 = 0x58, sub_range_16 = 0x5C;
constexpr std::uint32_t sub_range_18 = 0x60, sub_range_17 = 0x64;

// These are the half-widths of the bands around ranges 15 and 16, and the factor on range 18.
constexpr std::uint32_t band_15 = 0x800FBB60;
constexpr std::uint32_t band_16 = 0x800FBB64;
constexpr std::uint32_t reach_18 = 0x800FBB68;
constexpr std::uint32_t turn_blend_scale = 0x800FBB70;  // f64
constexpr std::uint32_t turn_chance_slope = 0x800FBB78;
constexpr std::uint32_t turn_chance_base = 0x800FBB7C;
constexpr std::uint32_t turn_half_angle_bits = 0x3E860A93;  // 0.2618 radian

constexpr std::uint32_t attack_pause = 0x174;  // type area, f32
constexpr std::uint32_t action_weight = 100;

// A mask of 0 makes every field read 0.
std::uint16_t variant_field(const std::uint8_t* rdram, std::uint32_t sub, std::uint32_t at, std::uint16_t mask) {
    return vexo::load_u16(rdram, sub + at) & mask;
}

bool ranged_variant(std::int32_t variant) { return variant == 9 || variant == 10 || variant == 11 || variant == 13; }

}  // namespace

// a2 the target block: v0 an action 14..18 drawn among those in range, or 0.
GAME_FUNCTION(actor_helper_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    const std::uint32_t kind1 = vexo::load_u32(rdram, block + record_kind);
    const std::uint32_t kind2 = vexo::load_u32(rdram, block + second_record + record_kind);
    if (kind2 == kind_no_attack) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const std::int8_t index = vexo::load_s8(rdram, actor + brain::state_index);
    // For any other first-record kind the mask is 0, so every field reads 0 and no action is
    // pushed.
    const std::uint16_t mask = (kind1 == 0 || kind1 == 1) ? actor_variant::mask(index) : 0;
    const std::uint16_t f14 = variant_field(rdram, sub, sub_field_14, mask), f15 = variant_field(rdram, sub, sub_field_15, mask),
                        f16 = variant_field(rdram, sub, sub_field_16, mask), f18 = variant_field(rdram, sub, sub_field_18, mask),
                        f17 = variant_field(rdram, sub, sub_field_17, mask);

    // The list lives in a frame on the game stack for this call only, and it is cleared before any
    // add.
    abi::StackFrame frame(ctx, wchoice::size);
    const std::uint32_t list = frame.at(0);
    abi::call(rdram, ctx, wchoice_clear, {list});
    const auto push = [&](std::uint32_t action) { abi::call(rdram, ctx, wchoice_add, {list, action, action_weight}); };
    const auto range = [&](std::uint32_t at) { return vexo::load_f32(rdram, sub + at); };
    const float d = vexo::load_f32(rdram, block + record_distance);

    // Actions 14..16 need a nonzero target word and a second-record kind other than 7.
    if (kind2 != kind_close_only && vexo::load_u32(rdram, block + record_target) != 0) {
        if (f14 != 0 && d <= range(sub_range_14)) push(14);
        const float b15 = vexo::load_f32(rdram, band_15);
        // Band test: range 10 and band 2 accept distances 8 to 12 inclusive.
        if (f15 != 0 && range(sub_range_15) - b15 <= d && d <= range(sub_range_15) + b15) push(15);
        const float b16 = vexo::load_f32(rdram, band_16);
        if (f16 != 0 && range(sub_range_16) - b16 <= d && d <= range(sub_range_16) + b16) push(16);
    }
    // A positive attack pause blocks 17 and 18; actor_alert_update clears it.
    const bool paused = vexo::load_f32(rdram, actor + attack_pause) > 0.0f;
    // Both d <= range * reach_18 and d <= range must hold, so the tighter bound decides; only
    // variants 9, 10, 11 and 13 push 18.
    if (f18 != 0 && !paused && d <= range(sub_range_18) * vexo::load_f32(rdram, reach_18)) {
        const std::int32_t variant = vexo::load_s8(rdram, actor + brain::state_bytes + static_cast<std::uint32_t>(index));
        if (ranged_variant(variant) && d <= range(sub_range_18)) push(18);
    }
    if (f17 != 0 && !paused && d <= range(sub_range_17)) push(17);

    // An empty list returns 0 without calling wchoice_pick.
    if (vexo::load_s16(rdram, list + wchoice::count) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, wchoice_pick, {list})));
}

// Turns at random toward the side of the target, more often the higher the blend byte.
GAME_FUNCTION(actor_helper_c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const std::uint16_t mask = actor_variant::mask(vexo::load_s8(rdram, actor + brain::state_index));
    // Returns when the current variant's bit in the turn half is clear.
    if (variant_field(rdram, sub, sub_turn_field, mask) == 0) return;
    // The blend byte is multiplied by an f64 scale, then narrowed to float.
    const float v = static_cast<float>(vexo::load_u8(rdram, actor + brain::type_byte_cc) * vexo::load_f64(rdram, turn_blend_scale));
    // chance = truncate(base + slope * v * v): with base 1000, slope 2000 and v 0.5 it is 1500.
    const std::int32_t chance = abi::truncate_to_s32(vexo::load_f32(rdram, turn_chance_base) + (vexo::load_f32(rdram, turn_chance_slope) * v) * v);
    const std::int32_t r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    // For a non-negative r the remainder lies in 0..9999, so the turn happens with probability
    // chance / 10000, which is 15% in the example.
    if (abi::div_s32_unguarded(r, 10000).remainder >= chance) return;
    // obj_target_angles takes the reference object and the half-angle bits; result 1 starts state
    // 9, -1 starts state 8, and anything else starts nothing.
    const std::int32_t side = static_cast<std::int32_t>(abi::call(
        rdram, ctx, obj_target_angles, {obj, actor, vexo::load_u32(rdram, actor + brain::reference_object), turn_half_angle_bits}));
    if (side == 1) abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, 9});
    if (side == -1) abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, 8});
}

}  // namespace game
