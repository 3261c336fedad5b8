#pragma once
// Steps the menu screens' root handlers share: moving the focus with a cursor sound, the help
// text of the focused item, the backwards mark, passing a message on to the default handling,
// and finding the large record and level record the editors work on.

#include <cstdint>
#include <initializer_list>

#include "screen_helpers.hpp"
#include "vexo/mips_context.hpp"

namespace game::menu_screen {

using screen_helpers::call;

bool is_direction(std::uint32_t msg);
bool left_backwards_set(const std::uint8_t* rdram, std::uint32_t screen);
void mark_left_backwards(std::uint8_t* rdram, std::uint32_t screen);

// Lets the focus move for a direction message and plays the cursor sound when it moved.
void move_focus(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t msg, std::uint32_t a2,
                std::uint32_t a3);
// Stores the help text of the focused item (by its id in `table`) at the word `dest`.
void answer_text_request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t table,
                         std::uint32_t dest);
// The default handling every root handler ends with (sound on); returns its result.
std::uint32_t finish(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t handled,
                     std::uint32_t msg, std::uint32_t a2, std::uint32_t a3);

// The large record chosen by ui_bigrec_key, 0 none.
std::uint32_t chosen_large_record(const std::uint8_t* rdram);
// The level record of the floor under the chosen large record's view, 0 none.
std::uint32_t chosen_level_record(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace game::menu_screen
