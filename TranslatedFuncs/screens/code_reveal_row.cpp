// The code reveal row: once per match record, a row of six symbol pictures showing the code of the
// award that the single-player profile's column of progress earned.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "code_entry_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ce = code_entry;

using screen_helpers::call;

void build_row(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t symbols) {
    call(rdram, ctx, ui_create_child_row, {obj, ce::symbol_slots, 0, 0, 0, 0, 0});
    call(rdram, ctx, ui_obj_place, {obj, ce::symbol_slots, 0, 0, 0, 0});
    std::uint32_t child = vexo::load_u32(rdram, obj + uiobj::first_child);
    for (std::uint32_t i = 0; i < ce::symbol_slots && child != 0; ++i) {
        const std::uint32_t data = call(rdram, ctx, id_table20_slot, {vexo::load_u32(rdram, symbols + 4 * i)});
        call(rdram, ctx, ui_obj_set_words_54,
             {child, vexo::load_u32(rdram, data + ce::symbol_image_word),
              vexo::load_u32(rdram, data + ce::symbol_frame)});
        for (std::uint32_t c = 0; c < 3; ++c)
            vexo::store_u8(rdram, child + uiobj::colour + c, vexo::load_u8(rdram, data + ce::symbol_colour + c));
        child = vexo::load_u32(rdram, child + uiobj::next);
    }
}

}  // namespace

GAME_FUNCTION(scr_code_reveal_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t revealed = match_rec::at(match_rec::code_revealed);
    if (vexo::arg_u32(ctx, 1) == uimsg::activate && vexo::load_u8(rdram, revealed) == 0) {
        // The profile's byte names the award row; the progress byte of that row, its column.
        const std::uint32_t row = vexo::load_u8(rdram, player_slot::profile + player_slot::marker);
        const std::uint32_t column = vexo::load_u8(rdram, game_state::state_progress_word - 1 + row);
        const std::uint32_t symbols = call(rdram, ctx, code_for_award, {row, column});
        if (symbols != 0) build_row(rdram, ctx, obj, symbols);
        vexo::store_u8(rdram, revealed, 1);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
