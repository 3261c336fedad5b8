#pragma once
// The words that say how the game is being played: the world's play state and the
// multi-player mode word (0 in the one-player game).

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "vexo/memory.hpp"
#include "world_records.hpp"

namespace game::play_mode {

inline constexpr std::uint32_t multiplayer = game_state::state_mode;
inline constexpr std::uint32_t single_player_kind = 0x80165B63;  // u8

inline bool in_play(const std::uint8_t* rdram) {
    return vexo::load_s32(rdram, world::record + world::play_state) == world::state_play;
}

inline bool one_player(const std::uint8_t* rdram) { return vexo::load_u32(rdram, multiplayer) == 0; }

}  // namespace game::play_mode
