#pragma once
// Stretching the game's 4:3 projection and HUD for wider windows.

#include <cstdint>

namespace varkon {

// The graphics configuration asks for the widescreen aspect ratio.
bool widescreen_enabled();

// Widens the 4x4 float projection matrix at `matrix` for the window's aspect ratio
// beyond 16:9.
void varkon_stretch_projection(std::uint8_t* rdram, std::uint32_t matrix);

// Widens `count` HUD x coordinates, floats 12 bytes apart from `start`.
void varkon_hud_stretch_x(std::uint8_t* rdram, std::uint32_t start, std::uint32_t count);

}  // namespace varkon
