#pragma once
// The sound channel table inside the sound manager record, its 204-byte channel records
// (also embedded in each request-list node) and the 12-byte envelope entries they copy.

#include <cstdint>

namespace game::snd_channel_table {

inline constexpr std::uint32_t manager = 0x0;
inline constexpr std::uint32_t records = 0x4;
inline constexpr std::uint32_t record_count = 17;  // 16 channels, then the waiting-start slot
inline constexpr std::int32_t waiting_slot = 16;

}  // namespace game::snd_channel_table

namespace game::snd_channel {

inline constexpr std::uint32_t size = 0xCC;

inline constexpr std::uint32_t index = 0x00;        // s32, -1 in request-list nodes
inline constexpr std::uint32_t play_handle = 0x04;  // s32
inline constexpr std::uint32_t busy = 0x08;         // s32: -1 free, else the ALSndId (99 in the waiting slot)
inline constexpr std::uint32_t serial = 0x0C;       // s32, -1 free
inline constexpr std::uint32_t start_frame = 0x10;
inline constexpr std::uint32_t spare_a = 0x14;
inline constexpr std::uint32_t volume = 0x18;       // s32
inline constexpr std::uint32_t base_volume = 0x1C;  // s32
inline constexpr std::uint32_t fx_mix = 0x20;       // s16
inline constexpr std::uint32_t pitch_ratio = 0x24;  // f32
inline constexpr std::uint32_t pan = 0x28;          // s16
inline constexpr std::uint32_t distance_factor = 0x2C;  // f32
inline constexpr std::uint32_t fixed_factor = 0x30;     // f32
inline constexpr std::uint32_t doppler_factor = 0x34;   // f32
inline constexpr std::uint32_t priority = 0x38;         // s16
inline constexpr std::uint32_t sound_number = 0x3A;     // s16
inline constexpr std::uint32_t entry_index = 0x3C;      // s16
inline constexpr std::uint32_t spare_b = 0x40;
inline constexpr std::uint32_t position = 0x44;         // f32[3]
inline constexpr std::uint32_t position_source = 0x50;  // address of three floats, 0 = none
inline constexpr std::uint32_t curve = 0x54;            // s8
inline constexpr std::uint32_t distance_now = 0x58;     // f32
inline constexpr std::uint32_t distance_before = 0x5C;  // f32
inline constexpr std::uint32_t pitch_entry = 0x60;      // envelope entry; +0 the base pitch
inline constexpr std::uint32_t pitch_level = 0x6C;      // f32
inline constexpr std::uint32_t pitch_step = 0x70;       // f32
inline constexpr std::uint32_t volume_entry = 0x74;     // envelope entry; +0 the base volume
inline constexpr std::uint32_t volume_level = 0x80;     // f32
inline constexpr std::uint32_t volume_step = 0x84;      // f32
inline constexpr std::uint32_t pan_envelope_on = 0x88;  // s32
inline constexpr std::uint32_t pan_entry = 0x8C;        // envelope entry
inline constexpr std::uint32_t pan_level = 0x98;        // f32
inline constexpr std::uint32_t pan_step = 0x9C;         // f32
inline constexpr std::uint32_t wait_counter = 0xA0;     // s32
inline constexpr std::uint32_t flags = 0xA4;
inline constexpr std::uint32_t sound_id = 0xA8;      // s32, -1 free
inline constexpr std::uint32_t stop_request = 0xAC;  // s32
inline constexpr std::uint32_t manager = 0xB0;
inline constexpr std::uint32_t owner = 0xB4;             // s32, -1 free
inline constexpr std::uint32_t pitch_multiplier = 0xB8;  // f32
inline constexpr std::uint32_t exclusive = 0xBC;         // s32
inline constexpr std::uint32_t non_positional = 0xC0;    // s32
inline constexpr std::uint32_t master_scaled = 0xC4;     // s32
inline constexpr std::uint32_t gain = 0xC8;              // f32

inline constexpr std::int32_t free = -1;
inline constexpr std::int32_t waiting_busy = 99;  // busy word of a start waiting in the last slot
inline constexpr std::int32_t full_volume = 32000;
inline constexpr std::int16_t centre_pan = 0x40;
inline constexpr std::int16_t never_stolen = 100;  // priority

// Flag bits.
inline constexpr std::uint32_t flag_audible_check = 0x0001;
inline constexpr std::uint32_t flag_pitch_envelope = 0x0002;
inline constexpr std::uint32_t flag_volume_envelope = 0x0004;
inline constexpr std::uint32_t flag_played = 0x0008;
inline constexpr std::uint32_t flag_waiting = 0x0010;
inline constexpr std::uint32_t flag_single_instance = 0x0040;
inline constexpr std::uint32_t flag_owner_stop = 0x0100;
inline constexpr std::uint32_t flag_stream_level = 0x0200;
inline constexpr std::uint32_t flag_positional = 0x0400;
inline constexpr std::uint32_t flag_in_range = 0x0800;
inline constexpr std::uint32_t flag_one_per_owner = 0x1000;

}  // namespace game::snd_channel

// One envelope entry: truncated floats (the upper half of an f32).
namespace game::snd_envelope {

inline constexpr std::uint32_t size = 12;
inline constexpr std::uint32_t base = 0x0;    // u16, pitch and volume entries only
inline constexpr std::uint32_t start = 0x2;   // u16
inline constexpr std::uint32_t target = 0x4;  // u16
inline constexpr std::uint32_t duration = 0x6;  // s16, frames
inline constexpr std::uint32_t delay = 0x8;     // s16, frames

}  // namespace game::snd_envelope

// The volume for each volume step, built by the channel table set-up.
namespace game::snd_volume_curve {

inline constexpr std::uint32_t address = 0x8012EF00;
inline constexpr std::uint32_t steps = 91;  // s16 entries 0 .. 90

}  // namespace game::snd_volume_curve
