#pragma once
// What the player list shares with the large records' state set-up.

#include <cstdint>

namespace game {

// The count a player restarts with: 1 in the one-player game and mode 3, one more than the
// match record's item count in mode 6, -1 (no limit) in every other mode.
std::int32_t restart_value(const std::uint8_t* rdram);

}  // namespace game
