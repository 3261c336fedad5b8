#pragma once
// How an object of the four-player set-up screen finds the slot entry of the panel it belongs
// to: it asks itself and then its ancestors for the player number (the panel root answers).

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::setup_slots {

// Address of the slot entry of `object`'s panel, 0 when nobody answers, when no set-up screen
// holds a table or when the answer is not a player number 1..4.
std::uint32_t scr_slot_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object);

// The panel of player n (1..4) loses its controller: its focus is cleared and a computer
// player's panel counts as ready. Nothing when the panel has no controller.
void drop_port(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::int32_t n);

// Port `port` drives the panel of player n: the panel starts over at its first row (with focus
// argument `focus_arg` when its record is free) and the port's marker under `screen` glides there.
void bind_port(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::int32_t n, std::int32_t port,
               std::uint32_t focus_arg, std::uint32_t screen);

}  // namespace game::setup_slots
