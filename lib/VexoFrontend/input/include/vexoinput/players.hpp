#pragma once
// Which players are assigned to devices. Assignment is made by the player-assignment
// screens; until one is made every count is 0.

#include <cstdint>

namespace vexoinput {

void set_single_player_mode(bool single_player);
bool single_player_mode();

// The player counts the assignment screens allow.
void set_player_count_limits(std::uint64_t minimum, std::uint64_t maximum);
std::uint64_t min_player_count();
std::uint64_t max_player_count();

// Assigned players of the live table; 0 when no assignment was made.
std::uint64_t get_player_count();
// The player index is below the assigned count of the live or the temporary table (and
// below 128).
bool is_player_assigned(std::uint32_t player, bool temporary);

}  // namespace vexoinput
