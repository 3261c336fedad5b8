#pragma once
// The tests' own game image: a small synthetic cartridge image with the game's internal
// name. The program that the tests build for it (vexo_test_image_program) has this
// image's digest, so it takes the image as the game; the image is too short to hold the
// boot code, so starting it ends in the stored-image error.

#include <cstdint>
#include <vector>

#include "game_entry.hpp"
#include "testkit/cartridge.hpp"

namespace port_test {

inline constexpr std::size_t test_game_image_size = 0x2000;

inline std::vector<std::uint8_t> test_game_image() {
    return testkit::make_cartridge_image(test_game_image_size, varkon::game_rom_title);
}

}  // namespace port_test
