// The game digest of the program built for the tests' own game image.
#include <xxhash.h>

#include "game_entry.hpp"
#include "test_game_image.hpp"

namespace varkon {

std::uint64_t supported_rom_digest() {
    static const std::uint64_t digest = [] {
        const std::vector<std::uint8_t> image = port_test::test_game_image();
        return XXH3_64bits(image.data(), image.size());
    }();
    return digest;
}

bool has_supported_rom_digest() { return true; }

}  // namespace varkon
