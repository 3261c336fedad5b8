#pragma once
// The sound manager record at 0x8012EFE0: the sound player, the sound lock, the request
// list, the channel table and the words the sound server shares with the audio thread.

#include <cstdint>

namespace game::snd_manager {

inline constexpr std::uint32_t address = 0x8012EFE0;

// Offsets from the manager record.
inline constexpr std::uint32_t player_config = 0x24;  // ALSndpConfig: max sounds, max events, heap
inline constexpr std::uint32_t effects_bank = 0x7C;   // ALBank; instrument 0 holds the effect sounds
inline constexpr std::uint32_t effects_bank_file = 0x80;
inline constexpr std::uint32_t player = 0x84;  // ALSndPlayer
inline constexpr std::uint32_t spare = 0xD8;
inline constexpr std::uint32_t sound_ids = 0xDC;  // 16 x s16 ALSndId, -1 = none
inline constexpr std::uint32_t allocation_count = 0xFC;  // s16
inline constexpr std::uint32_t pending_channel = 0x102;  // s16, -1 = none
inline constexpr std::uint32_t frame_counter = 0x104;
inline constexpr std::uint32_t serial_counter = 0x108;
inline constexpr std::uint32_t handle_counter = 0x10C;
inline constexpr std::uint32_t lock = 0x110;  // queue lock record
inline constexpr std::uint32_t last_pick = 0x130;  // s32; its low halfword (+0x132) enables no-repeat
inline constexpr std::uint32_t last_pick_enable = 0x132;  // s16
inline constexpr std::uint32_t ambient_id = 0x134;  // s32, <= 0 = none
inline constexpr std::uint32_t request_list = 0x138;  // SndRequestList, 0x1C2C bytes
inline constexpr std::uint32_t music = 0x1D64;  // SndMusic, 0x44 bytes
inline constexpr std::uint32_t audio_heap = 0x1DA8;  // ALHeap
inline constexpr std::uint32_t channel_table = 0x1DB8;  // SndChannelTable
inline constexpr std::uint32_t definition_block = 0x2B48;
inline constexpr std::uint32_t entry_table = 0x2B4C;
inline constexpr std::uint32_t key_data_table = 0x2B50;
inline constexpr std::uint32_t entry_count = 0x2B54;  // s32
inline constexpr std::uint32_t keys = 0x2B58;          // s32 array, sorted ascending
inline constexpr std::uint32_t weights = 0x2B5C;       // s32 array
inline constexpr std::uint32_t stream_music_keys = 0x2B60;
inline constexpr std::uint32_t stream_music_key_count = 0x2B64;  // s32
// Bytes mapped at the definition block: entries and layer records must lie inside them.
inline constexpr std::uint32_t definition_block_size = 0x2B68;
inline constexpr std::uint32_t volume_envelopes = 0x2B70;
inline constexpr std::uint32_t pitch_envelopes = 0x2B74;
inline constexpr std::uint32_t pan_envelopes = 0x2B78;
inline constexpr std::uint32_t volume_envelope_count = 0x2B7C;
inline constexpr std::uint32_t pitch_envelope_count = 0x2B80;
inline constexpr std::uint32_t pan_envelope_count = 0x2B84;
inline constexpr std::uint32_t entry_header = 0x2B88;  // two bytes: bounds of the random volume scale
inline constexpr std::uint32_t current_id = 0x2B8C;    // s16, -1 = none
inline constexpr std::uint32_t current_owner = 0x2B90;  // s32, -1 = none
inline constexpr std::uint32_t request_pan = 0x2B94;    // s8
inline constexpr std::uint32_t listener = 0x2B98;
inline constexpr std::uint32_t fx_offset = 0x2B9C;       // s32
inline constexpr std::uint32_t effects_level = 0x2BA0;   // f32
inline constexpr std::uint32_t music_level = 0x2BA4;     // f32
inline constexpr std::uint32_t stream_level = 0x2BA8;    // f32
inline constexpr std::uint32_t non_positional = 0x2BAC;  // s32
inline constexpr std::uint32_t output_mode = 0x2BB0;     // s32, 0 = mono
inline constexpr std::uint32_t ambient_enable = 0x2BB4;  // s32
inline constexpr std::uint32_t duck_enable = 0x2BB8;     // s32
inline constexpr std::uint32_t pitch_multiplier = 0x2BBC;  // f32
inline constexpr std::uint32_t stream = 0x2BC0;            // SndStream

inline constexpr std::uint32_t channel_count = 16;

// The audio start-up's word: 1 once the manager record is set up.
inline constexpr std::uint32_t audio_ready = 0x80102E90;

}  // namespace game::snd_manager

// The sound definition block the server plays from, and its records.
namespace game::snd_definition {

// Sub-blocks of the sound table (sub-block 0 of the definition block).
inline constexpr std::uint32_t keys_block = 0;
inline constexpr std::uint32_t weights_block = 1;
inline constexpr std::uint32_t entries_block = 2;
inline constexpr std::uint32_t volume_block = 3;
inline constexpr std::uint32_t pitch_block = 4;
inline constexpr std::uint32_t pan_block = 5;
inline constexpr std::uint32_t array_header = 8;  // arrays start 8 bytes into their sub-block
inline constexpr std::uint32_t header_count = 4;  // envelope entry count in that header

// Sub-blocks of one definition entry.
inline constexpr std::uint32_t entry_scale_bounds = 0;
inline constexpr std::uint32_t entry_layers = 1;
inline constexpr std::uint32_t scale_bounds_size = 2;

// The layer table of an entry.
inline constexpr std::uint32_t layer_stride = 0x0;  // s32
inline constexpr std::uint32_t layer_count = 0x4;   // s32
inline constexpr std::uint32_t layer_records = 0x8;

}  // namespace game::snd_definition

// SndLayer: one layer of a definition entry.
namespace game::snd_layer {

inline constexpr std::uint32_t sound_number = 0x00;  // s16
inline constexpr std::uint32_t delay = 0x02;         // s16
inline constexpr std::uint32_t priority = 0x04;      // s8
inline constexpr std::uint32_t chance = 0x05;        // s8, percent
inline constexpr std::uint32_t curve_flags = 0x06;   // u16: curve in bits 14-15, flags in bits 0-13
inline constexpr std::uint32_t volume_envelope = 0x08;  // s16, -1 = none
inline constexpr std::uint32_t pitch_envelope = 0x0A;   // s16, -1 = none
inline constexpr std::uint32_t pan_envelope = 0x0C;     // s16, -1 = none
inline constexpr std::uint32_t fx_mix = 0x0E;           // s8
inline constexpr std::uint32_t volume_step = 0x0F;      // s8
inline constexpr std::uint32_t base_pitch = 0x10;       // s16
inline constexpr std::uint32_t pitch_offset_low = 0x12;   // s16
inline constexpr std::uint32_t pitch_offset_high = 0x14;  // s16
inline constexpr std::uint32_t size = 0x16;

inline constexpr std::uint16_t flag_mask = 0x3FFF;
inline constexpr unsigned curve_shift = 14;
inline constexpr std::int8_t always = 100;  // chance

// Layer flags the server tests.
inline constexpr std::uint32_t audible_check = 0x0001;
inline constexpr std::uint32_t single_instance = 0x0040;
inline constexpr std::uint32_t one_per_owner = 0x1000;

}  // namespace game::snd_layer
