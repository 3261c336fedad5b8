#pragma once
// SndMusic: the music record inside the sound manager, its states and flags, and the
// globals of the music control.

#include <cstdint>

namespace game::snd_music {

inline constexpr std::uint32_t manager = 0x00;
inline constexpr std::uint32_t found = 0x04;
inline constexpr std::uint32_t bank_file = 0x08;  // its word +4 is the music bank
inline constexpr std::uint32_t data = 0x0C;       // compressed sequence data, 0 = none
inline constexpr std::uint32_t sequence = 0x10;   // ALCSeq
inline constexpr std::uint32_t player = 0x14;     // ALCSPlayer
inline constexpr std::uint32_t state = 0x18;
inline constexpr std::uint32_t flags = 0x1C;
inline constexpr std::uint32_t fade_volume = 0x20;  // s32
inline constexpr std::uint32_t base_level = 0x24;   // s32
inline constexpr std::uint32_t requested_key = 0x28;  // s32: -1 none, 0 after a fade or the end
inline constexpr std::uint32_t level = 0x2C;          // f32, last applied
inline constexpr std::uint32_t fade_time = 0x30;      // f32
inline constexpr std::uint32_t fade_step = 0x34;      // f32
inline constexpr std::uint32_t duck_active = 0x38;    // s32
inline constexpr std::uint32_t duck_factor = 0x3C;    // f32
inline constexpr std::uint32_t duck_target = 0x40;    // f32

inline constexpr std::uint32_t player_size = 0x7C;
inline constexpr std::uint32_t sequence_size = 0xF8;

// States.
inline constexpr std::int32_t playing = 16;
inline constexpr std::int32_t fading = 32;
inline constexpr std::int32_t load_requested = 64;
inline constexpr std::int32_t starting = 128;
inline constexpr std::int32_t not_found = 256;

// Flags.
inline constexpr std::uint32_t fading_out = 0x2;
inline constexpr std::uint32_t fade_done = 0x4;

// Globals.
inline constexpr std::uint32_t current_key = 0x801031C0;  // s32
inline constexpr std::uint32_t retries = 0x801031C4;      // s32

// A piece's information record: base level, and the fade time as an f32's upper half.
inline constexpr std::uint32_t info_base_level = 0x0;
inline constexpr std::uint32_t info_fade_time = 0x4;

}  // namespace game::snd_music
