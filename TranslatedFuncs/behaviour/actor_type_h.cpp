// The striker type: its set-up installs only a frame hook and three random values (every
// other handler keeps the actor set-up's default); the hook strikes the watched object when
// that object is the striker's target and the striker is in its striking state.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/hit_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "hit_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t strike_hook = 0x00296028;
constexpr std::uint32_t random_low = 0x800FB980;
constexpr std::uint32_t random_high = 0x800FB984;
constexpr std::uint32_t random_values = brain::words_6c;  // f32 x3

// The strike: its damage, push (25.6) and hit class; no hit detail record.
constexpr std::uint32_t strike_damage = 1280;
constexpr std::uint32_t strike_push_bits = 0x41CCCCCC;
constexpr std::uint32_t strike_class = 128;
constexpr std::int8_t state_striking = 14;
constexpr std::uint32_t state_after_strike = 4;

}  // namespace

GAME_FUNCTION(actor_type_init_h) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + brain::frame_hook, strike_hook);
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, random_low));
        vexo::set_fpr_f32(ctx, 14, vexo::load_f32(rdram, random_high));
        math_rand_range(rdram, ctx);
        vexo::store_f32(rdram, actor + random_values + 4 * i, vexo::fpr_f32(ctx, 0));
    }
}

GAME_FUNCTION(actor_h_frame_strike) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (vexo::load_s32(rdram, actor + brain::hit_points) == 0 ||
        vexo::load_s8(rdram, actor + brain::current_id) != state_striking)
        return;
    const std::uint32_t watched = vexo::load_u32(rdram, hit::chosen);
    if (watched == 0 || (watched != vexo::load_u32(rdram, actor + brain::reference_object) &&
                         watched != vexo::load_u32(rdram, actor + brain::word_88)))
        return;
    hit_calls::deliver(rdram, ctx, watched, watched + object::brain, obj, strike_damage, strike_push_bits,
                       strike_class);
    actor_step::start_state(rdram, ctx, obj, actor, state_after_strike);
}

}  // namespace game
