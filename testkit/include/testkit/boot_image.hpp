#pragma once
// A synthetic cartridge image the game's own start-up can boot: the game's sections hold
// zeros, as a start clears them, except for the data words, tables and records that the
// start-up, the sound server, the world load, the front end and a match read, which hold
// values of the test kit's own choosing: thread priorities, the mode table, timing constants,
// the display list's sizes, the screens' object definitions from the boot through the set-up
// programme to a match and its results, the game modes, a sound bank, a world of one scene with
// the players' character, and what the players' states and controls read, the views' set-up
// and the blend of their fog toward the scene's sky colour.

#include <cstdint>
#include <string_view>
#include <vector>

namespace testkit {

inline constexpr std::uint32_t boot_image_size = 0x400000;

// The words of the microcode's text and data segments the image holds, as RDRAM keeps them
// once loaded; a program that boots the image tells its renderer their digests.
inline constexpr std::uint32_t boot_microcode_text_size = 0x1000;
inline constexpr std::uint32_t boot_microcode_data_size = 0x800;
std::vector<std::uint32_t> boot_image_microcode_text();
std::vector<std::uint32_t> boot_image_microcode_data();

// The colour of the box the set-up menu draws over the whole screen, red, green, blue.
inline constexpr std::uint8_t boot_menu_colour[3] = {40, 90, 200};

// The fog colour of the level's one region, which a player's view fills with before it draws
// the scene, red, green, blue (each a multiple of 8: the fill keeps five bits a channel).
inline constexpr std::uint8_t boot_sky_colour[3] = {112, 160, 216};

// `sound_bank_at`: where the port maps the sound bank, the first cartridge range the game
// maps.
std::vector<std::uint8_t> boot_image(std::string_view internal_name, std::uint32_t sound_bank_at);

}  // namespace testkit
