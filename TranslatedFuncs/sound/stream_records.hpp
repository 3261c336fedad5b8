#pragma once
// SndStream: the one stream sound, inside the sound manager record.

#include <cstdint>

namespace game::snd_stream {

inline constexpr std::uint32_t manager = 0x00;
inline constexpr std::uint32_t request_count = 0x04;  // s32, -1 at start
inline constexpr std::uint32_t state = 0x08;
inline constexpr std::uint32_t pending_key = 0x0C;    // s32, -1 = none
inline constexpr std::uint32_t pending_key_low = 0x0E;  // s16
inline constexpr std::uint32_t entry = 0x10;          // s32
inline constexpr std::uint32_t volume = 0x14;         // s32
inline constexpr std::uint32_t pan_word = 0x18;       // s32 64; its low byte is the pan
inline constexpr std::uint32_t pan = 0x1B;            // byte
inline constexpr std::uint32_t user_value = 0x1C;     // s32 of the pending request
inline constexpr std::uint32_t sound_id = 0x20;       // s32, sign-extended ALSndId
inline constexpr std::uint32_t sound_id_low = 0x22;   // s16 handed to the player
inline constexpr std::uint32_t volume_factor = 0x24;  // f32
inline constexpr std::uint32_t fx_mix = 0x28;         // f32
inline constexpr std::uint32_t started_user_value = 0x2C;  // s32

// States.
inline constexpr std::int32_t idle = 0;
inline constexpr std::int32_t start_requested = 1;
inline constexpr std::int32_t stopping = 2;
inline constexpr std::int32_t playing = 3;

// The ALSound the stream plays (its first word is its envelope, whose +4 is the decay
// time), and the wave table written for each clip.
inline constexpr std::uint32_t sound = 0x801031A8;
inline constexpr std::uint32_t envelope_decay = 0x04;
inline constexpr std::uint32_t wave_table = 0x8012EFC0;
inline constexpr std::uint32_t wave_base = 0x00;
inline constexpr std::uint32_t wave_length = 0x04;
inline constexpr std::uint32_t wave_type = 0x08;  // byte
inline constexpr std::uint32_t wave_flags = 0x0C;
inline constexpr std::uint8_t transform_coded = 2;

// A clip's information record.
inline constexpr std::uint32_t info_base_level = 0x0;  // u32
inline constexpr std::uint32_t info_fx_mix = 0x4;      // u16

}  // namespace game::snd_stream
