#pragma once
// Entering the transition mode: shared by the main loop's mode entry and the checked
// entry of the mode handlers.

#include <cstdint>

namespace game::fade {

// previous mode = mode; fade in from black; mode = the transition mode; next mode = next.
void begin_transition(std::uint8_t* rdram, std::uint32_t game_record, std::uint32_t next);

}  // namespace game::fade
