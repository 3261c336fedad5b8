// Set-up of the striker type: only its frame hook and three random values; every other
// handler keeps the actor set-up's default.

#include <cstdint>

#include "../world/brain_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t strike_hook = 0x00296028;
constexpr std::uint32_t random_low = 0x800FB980;
constexpr std::uint32_t random_high = 0x800FB984;
constexpr std::uint32_t random_values = brain::words_6c;  // f32 x3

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

}  // namespace game
