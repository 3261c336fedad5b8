#pragma once
// The model object record: a placed prop of the level scenery with its own model file,
// drawn through a display-list block recorded once per frame. The model-file fields are
// those of model_holder_records.hpp.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../world/world_records.hpp"
#include "model_holder_records.hpp"

namespace game::model_object {

inline constexpr std::uint32_t kind = 0x00;            // u8, 3
inline constexpr std::uint32_t variant = 0x01;         // s8
inline constexpr std::uint32_t batch_class = 0x03;     // s8
inline constexpr std::uint32_t class_id = 0x04;        // u16
inline constexpr std::uint32_t position = 0x08;        // f32 x, y, z
inline constexpr std::uint32_t entry32 = 0x14;         // u32, 0 none
inline constexpr std::uint32_t type = 0x18;            // u32
inline constexpr std::uint32_t fx_vec = 0x1C;          // 3 words
inline constexpr std::uint32_t ground_y = 0x40;        // f32
inline constexpr std::uint32_t model_mtx = 0x70;       // 2 x 64 bytes, by frame parity
inline constexpr std::uint32_t decal_mtx = 0xF0;       // 2 x 64 bytes, by frame parity
inline constexpr std::uint32_t yaw = 0x17C;            // f32
inline constexpr std::uint32_t bbox_min = 0x184;       // f32 x 3
inline constexpr std::uint32_t bbox_max = 0x190;       // f32 x 3
inline constexpr std::uint32_t scale = 0x19C;          // f32
inline constexpr std::uint32_t draw_y_offset = 0x1A0;  // f32
inline constexpr std::uint32_t flags = 0x1A4;          // u16
inline constexpr std::uint32_t word_1a6 = 0x1A6;       // u16
inline constexpr std::uint32_t grow_phase = 0x1A8;     // f32
inline constexpr std::uint32_t spin_step = 0x1AC;      // f32
inline constexpr std::uint32_t vec_pair = 0x1B0;       // 6 words
inline constexpr std::uint32_t dl_block = 0x1C8;       // u32, 0 not yet recorded this frame

inline constexpr std::uint8_t kind_model_object = 3;
inline constexpr std::uint16_t flag_shown = 0x0002;
inline constexpr std::uint16_t flag_growing = 0x0010;
inline constexpr std::uint32_t matrix_bytes = 64;

// Placement record, read by the initialiser only.
namespace placement {
inline constexpr std::uint32_t position = 0x04;  // f32 x 3
inline constexpr std::uint32_t radius = 0x10;    // f32
inline constexpr std::uint32_t class_id = 0x14;  // u16
inline constexpr std::uint32_t entry = 0x16;     // u16, 0xFFFF none
inline constexpr std::uint32_t flags = 0x18;     // u16
inline constexpr std::uint32_t word_1a = 0x1A;   // u16
inline constexpr std::uint32_t type_id = 0x1C;   // u16, 0xFFFF default type
inline constexpr std::uint32_t yaw = 0x1E;       // s8
inline constexpr std::uint16_t none = 0xFFFF;
}  // namespace placement

// Type record fields read here.
namespace prop_type {
inline constexpr std::uint32_t kind = 0x00;           // s32, 12 spins
inline constexpr std::uint32_t flags = 0x04;
inline constexpr std::uint32_t near_model = 0x12;     // s8
inline constexpr std::uint32_t batch_class = 0x16;    // u8
inline constexpr std::uint32_t fx_extent_xz = 0x1C;   // f32
inline constexpr std::uint32_t fx_extent_y = 0x20;    // f32
inline constexpr std::uint32_t spin_rate = 0x24;      // f32
inline constexpr std::int32_t kind_spinning = 12;
inline constexpr std::uint32_t flag_shown = 0x100;
}  // namespace prop_type

}  // namespace game::model_object

namespace game::model_object_globals {

inline constexpr std::uint32_t frame_parity = 0x80104E6C;   // u32, 0 or 1
inline constexpr std::uint32_t frame_time = 0x80104E78;     // f32
inline constexpr std::uint32_t mode_word = game_state::state_mode;  // u32, non-zero outside the front end
inline constexpr std::uint32_t shared_yaw = 0x8015B084;     // f32
inline constexpr std::uint32_t spin_input = 0x8015B088;     // f32
inline constexpr std::uint32_t no_effects = match_rec::at(match_rec::match_flag_2d);  // u8
inline constexpr std::uint32_t default_type = 0x80138CE0;
inline constexpr std::uint32_t world_record = ::game::world::record;
inline constexpr std::uint32_t effects_system = 0x8013F838;
inline constexpr std::uint32_t vec_pair_source = 0x80103310;
inline constexpr float position_limit = 20000.0f;

}  // namespace game::model_object_globals
