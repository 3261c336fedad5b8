// The controller command block the library prepares for the serial interface.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {

namespace {
constexpr std::uint32_t request_word = 0x8017344C;
constexpr std::uint32_t command_block = 0x80175910;
constexpr std::uint8_t skip_channel = 0xFD;
constexpr std::uint8_t end_of_commands = 0xFE;
}  // namespace

GAME_FUNCTION(pif_request_fill) {
    vexo::store_u32(rdram, request_word, 1);
    for (std::uint32_t i = 0; i < 4; ++i) vexo::store_u8(rdram, command_block + i, skip_channel);
    vexo::store_u8(rdram, command_block + 4, end_of_commands);
}

}  // namespace game
