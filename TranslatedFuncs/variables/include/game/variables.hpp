#pragma once
// Game variables that the port and the tests use as well as the game code.

#include <cstdint>

namespace game::variables {

// The word holding the address of the next free slot of the display list being built.
inline constexpr std::uint32_t display_list_pointer = 0x80138230;

}  // namespace game::variables
