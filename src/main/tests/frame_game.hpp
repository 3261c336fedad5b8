#pragma once
// A synthetic game that draws: its cartridge image holds the boot code's full megabyte, and
// its entry (frame_game_program/) raises an event mods may hook, then at every video retrace
// reads controller 1 and builds one F3DEX2 display list that fills a 320 x 240 16-bit
// framebuffer with a background and a panel, then shows it. The program built for it
// (vexo_frame_game_program) takes this image as the game.

#include <array>
#include <cstdint>
#include <vector>

#include "game_entry.hpp"
#include "testkit/cartridge.hpp"

namespace frame_game {

// The boot copy reads a megabyte from cartridge offset 0x1000.
inline constexpr std::size_t image_size = 0x101000;

inline std::vector<std::uint8_t> image() { return testkit::make_cartridge_image(image_size, varkon::game_rom_title); }

inline constexpr std::uint32_t frame_width = 320;
inline constexpr std::uint32_t frame_height = 240;

// RGBA 5551 colours of the frame, and the panel's inclusive corners in frame pixels.
inline constexpr std::uint16_t background = 0x07C1;  // green
inline constexpr std::uint16_t panel = 0xF801;       // red
// The panel once the game has read the A button held on controller 1: the game reads the
// controller at every retrace and keeps this colour from the first read that holds A.
inline constexpr std::uint16_t panel_after_a = 0x003F;  // blue
inline constexpr std::uint16_t a_button = 0x8000;

// The base event the game raises as its entry starts, before its threads: mods may attach
// callbacks to it by this name. The game clears a word at `entry_mark` first and, after the
// callbacks ran, reports on its standard error the word as they left it
// (`entry_mark_report` followed by eight hexadecimal digits and a new line).
inline constexpr const char* entry_event = "frame_game_entry";
inline constexpr std::uint32_t entry_mark = 0x80200400;
inline constexpr const char* entry_mark_report = "frame game: entry mark ";

inline constexpr std::uint32_t panel_left = 80;
inline constexpr std::uint32_t panel_top = 60;
inline constexpr std::uint32_t panel_right = 239;
inline constexpr std::uint32_t panel_bottom = 179;

// The colour a frame pixel holds.
inline std::uint16_t frame_pixel(std::uint32_t x, std::uint32_t y) {
    const bool in_panel = x >= panel_left && x <= panel_right && y >= panel_top && y <= panel_bottom;
    return in_panel ? panel : background;
}

// The game's microcode segments: words of its own, which the program adds to the renderer's
// database as F3DEX2 (RDRAM keeps each word in host order).
inline constexpr std::uint32_t microcode_words = 64;
inline std::array<std::uint32_t, microcode_words> microcode_segment(std::uint32_t seed) {
    std::array<std::uint32_t, microcode_words> words{};
    for (std::uint32_t i = 0; i < microcode_words; ++i) words[i] = seed ^ (i * 0x9E3779B9u);
    return words;
}
inline constexpr std::uint32_t microcode_text_seed = 0x46334458;
inline constexpr std::uint32_t microcode_data_seed = 0x32444154;

}  // namespace frame_game
