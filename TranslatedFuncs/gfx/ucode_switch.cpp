// Switching the graphics microcode in the middle of a display list, to the game's
// second microcode and back to the main one, with the state lists every switch needs.

#include <cstdint>

#include "dl_words.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

// Physical addresses of the microcode text and data.
constexpr std::uint32_t main_text = 0x001108B0;
constexpr std::uint32_t main_data = 0x00113BF0;
constexpr std::uint32_t second_text = 0x00111C40;
constexpr std::uint32_t second_data = 0x00114010;
constexpr std::uint32_t state_list_a = 0x80103340;
constexpr std::uint32_t state_list_b = 0x80103370;

constexpr std::uint32_t rdp_full_sync = 0xE9000000;
constexpr std::uint32_t rdp_half_1 = 0xE1000000;
constexpr std::uint32_t load_ucode = 0xDD0007FF;  // data size 0x800 - 1

void switch_to(std::uint8_t* rdram, std::uint32_t text, std::uint32_t data) {
    gbi::append(rdram, rdp_full_sync, 0);
    gbi::append(rdram, rdp_half_1, data);
    gbi::append(rdram, load_ucode, text);
    gbi::append(rdram, gbi::call_dl, state_list_a);
    gbi::append(rdram, gbi::call_dl, state_list_b);
}

}  // namespace

GAME_FUNCTION(gfx_ucode_switch_a) { switch_to(rdram, second_text, second_data); }

GAME_FUNCTION(gfx_ucode_switch_b) { switch_to(rdram, main_text, main_data); }

}  // namespace game
