#pragma once
// A synthetic cartridge image the game's own start-up can boot: the game's sections hold
// zeros, as a start clears them, except for the data words, tables and records that the
// start-up, the sound server, the world load and the front end read from the boot to the
// menu, which hold values of the test kit's own choosing: thread priorities, the mode table,
// timing constants, the screens' object definitions, a sound bank and a world of one scene.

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

// `sound_bank_at`: where the port maps the sound bank, the first cartridge range the game
// maps.
std::vector<std::uint8_t> boot_image(std::string_view internal_name, std::uint32_t sound_bank_at);

}  // namespace testkit
