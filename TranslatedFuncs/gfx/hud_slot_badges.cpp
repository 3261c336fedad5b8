// The badges of the player slots that two flags select: each player's item icon placed in
// its view with a box in the player's colour, for the front end's screens.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "player_icon_box.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t slot_records = 0x80165C60;
constexpr std::uint32_t slot_record_size = 264;
constexpr std::uint32_t slots = 4;
constexpr std::uint32_t flag_b = 0x06;  // byte
constexpr std::uint32_t flag_a = 0x07;  // byte

}  // namespace

// f12 alpha factor, a1 flag A, a2 flag B.
GAME_FUNCTION(hud_draw_slot_badges) {
    const float alpha = vexo::fpr_f32(ctx, 12);
    const bool a = vexo::arg_u32(ctx, 1) != 0;
    const bool b = vexo::arg_u32(ctx, 2) != 0;
    for (std::uint32_t i = 1; i <= slots; ++i) {
        const std::uint32_t slot = slot_records + slot_record_size * (i - 1);
        const bool chosen =
            (vexo::load_u8(rdram, slot + flag_a) != 0 && a) || (vexo::load_u8(rdram, slot + flag_b) != 0 && b);
        if (!chosen) continue;
        const std::uint32_t player = abi::call(rdram, ctx, table_word_at, {i});
        player_icon_box::draw(rdram, ctx, player, alpha, {0x800F2BD4, 0x800F2BD8});
    }
}

}  // namespace game
