// Event handlers that turn an event into a hit: most hand the eight event words to the
// hit application with fixed area and turn flags and a kind mask.

#include <cmath>

#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "hit_records.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::bits;

constexpr std::uint32_t level_tolerance = 0x800F9E20;  // cartridge f64
constexpr std::uint32_t direct_amount_unit = 0x800F9E48;
constexpr float direct_reach = 10.0f;
constexpr std::uint32_t direct_mask = 128;

struct HitKind {
    std::uint32_t area;
    std::uint32_t turn;
    std::uint32_t mask;
};

// Handler layout in: a0 receiver, a1 attacker, a2 event, a3 point x, sp+0x10/0x14 y, z,
// sp+0x18/0x1C pair words.
void interact(std::uint8_t* rdram, MipsContext* ctx, HitKind kind) {
    auto stack = [&](unsigned n) { return vexo::stack_arg_u32(rdram, ctx, n); };
    abi::call(rdram, ctx, evt_object_interact,
              {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), stack(0),
               stack(1), stack(2), stack(3), kind.area, kind.turn, kind.mask});
}

}  // namespace

GAME_FUNCTION(evt_handler_a) {
    if (object::class_of(rdram, vexo::arg_u32(ctx, 0)) == object::class_actor) interact(rdram, ctx, {0, 0, 128});
}

GAME_FUNCTION(evt_handler_area_128) { interact(rdram, ctx, {1, 0, 128}); }

GAME_FUNCTION(evt_handler_area_128_b) { interact(rdram, ctx, {1, 0, 128}); }

GAME_FUNCTION(evt_handler_area_turn_128) { interact(rdram, ctx, {1, 1, 128}); }

GAME_FUNCTION(evt_handler_area_256) { interact(rdram, ctx, {1, 0, 256}); }

GAME_FUNCTION(evt_handler_area_turn_256) { interact(rdram, ctx, {1, 1, 256}); }

GAME_FUNCTION(evt_handler_area_512) { interact(rdram, ctx, {1, 0, 512}); }

GAME_FUNCTION(evt_handler_area_turn_512) { interact(rdram, ctx, {1, 1, 512}); }

GAME_FUNCTION(evt_handler_area_1024) { interact(rdram, ctx, {1, 0, 1024}); }

GAME_FUNCTION(evt_handler_area_turn_1024) { interact(rdram, ctx, {1, 1, 1024}); }

// Only for a receiver standing about level with the event point.
GAME_FUNCTION(evt_handler_level_area_512) {
    const float receiver_y = vexo::load_f32(rdram, vexo::arg_u32(ctx, 0) + object::position + 4);
    const float y = math::stack_float_arg(rdram, ctx, 0);
    if (std::fabs(static_cast<double>(receiver_y) - static_cast<double>(y)) <= vexo::load_f64(rdram, level_tolerance))
        interact(rdram, ctx, {1, 0, 512});
}

// A plain hit without the attacker's rights, zones or accumulators.
GAME_FUNCTION(evt_handler_direct_hit) {
    const std::uint32_t target = vexo::arg_u32(ctx, 0);
    const std::uint32_t attacker = vexo::arg_u32(ctx, 1);
    const float amount = static_cast<float>(hit::amount_units(vexo::stack_arg_u32(rdram, ctx, 2))) *
                         vexo::load_f32(rdram, direct_amount_unit);
    abi::StackFrame frame(ctx, hit::record_size);
    const std::uint32_t record = frame.at(0);
    abi::call(rdram, ctx, obj_store_record5,
              {record, attacker, static_cast<std::uint32_t>(abi::truncate_to_s32(amount)), bits(direct_reach),
               direct_mask, 0});
    if (amount == 0.0f) return;
    abi::call(rdram, ctx, obj_call_hook_148, {target, target + object::brain, record});
    const math::Vec3 a = math::load_vec3(rdram, attacker + object::position);
    abi::call(rdram, ctx, evt_hit_react,
              {target, attacker, 0, bits(a.x), bits(a.y), bits(a.z), 0, 0, 0, 0, 0, direct_mask});
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(evt_handler_none) {}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(evt_handler_none_b) {}

}  // namespace game
