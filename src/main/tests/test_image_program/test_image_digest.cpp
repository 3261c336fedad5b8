// The game digest of the program built for the tests' own game image.
#include "game_entry.hpp"
#include "test_game_image.hpp"
#include "test_program_support.hpp"

namespace varkon {

std::uint64_t supported_rom_digest() {
    static const std::uint64_t digest = port_test::image_digest(port_test::test_game_image());
    return digest;
}

bool has_supported_rom_digest() { return true; }

}  // namespace varkon
