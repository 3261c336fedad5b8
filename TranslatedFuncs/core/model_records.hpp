#pragma once
// What the model resource functions use of an object record and its type record, and the
// job functions they hand to the resource cache.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "vexo/memory.hpp"

namespace game::model {

namespace object {
inline constexpr std::uint32_t wanted_entry = 0x01;   // s8
inline constexpr std::uint32_t type = 0x18;
inline constexpr std::uint32_t file = 0x1C;           // cartridge address, also the key
inline constexpr std::uint32_t data = 0x20;           // cartridge address, also the key
inline constexpr std::uint32_t data_size = 0x24;
inline constexpr std::uint32_t grid_second_input = 0x28;
inline constexpr std::uint32_t matrix = 0x70;
inline constexpr std::uint32_t inverse_matrix = 0xB0;  // world back to model
inline constexpr std::uint32_t entry = 0xF0;          // s32: entry switched in
inline constexpr std::uint32_t first_range = 0xF4;    // cartridge address, size follows
inline constexpr std::uint32_t first_range_size = 0xF8;
inline constexpr std::uint32_t second_range = 0xFC;
inline constexpr std::uint32_t second_range_size = 0x100;
inline constexpr std::uint32_t preloaded_first = 0x104;
inline constexpr std::uint32_t box = 0x108;           // f32 minimum x, y, z, then maximum
inline constexpr std::uint32_t grid_key = 0x120;
inline constexpr std::uint32_t flags = 0x124;         // u16
inline constexpr std::uint32_t touched_frame = 0x126; // byte
inline constexpr std::uint32_t detail_measure = 0x128;
inline constexpr std::uint32_t detail_step = 0x12C;   // s8
}  // namespace object

inline constexpr std::uint16_t flag_no_model = 0x40;

namespace type {
inline constexpr std::uint32_t near_slot = 0x12;  // s8
inline constexpr std::uint32_t far_slot = 0x13;   // s8
inline constexpr std::uint32_t aux_slot = 0x16;   // s8
inline constexpr std::uint32_t detail_threshold = 0x28;
}  // namespace type

// Job functions, by game address.
inline constexpr std::uint32_t job_model = 0x0023E9EC;
inline constexpr std::uint32_t job_copy_grid = 0x0023EB08;
inline constexpr std::uint32_t job_first_range = 0x0025DC6C;
inline constexpr std::uint32_t job_second_range = 0x0025DC50;

// Cache flags of the loads.
inline constexpr std::uint32_t evictable = 8;
inline constexpr std::uint32_t preloaded = 0xB;
inline constexpr std::uint32_t head_flags = 4;
inline constexpr std::uint32_t derived_key_bit = 0x80;

inline constexpr std::uint32_t frame_counter = 0x80104E68;
inline constexpr std::uint32_t derived_key_bits = 0x80104AC0;
inline constexpr std::uint32_t frontend_mode = game_state::state_mode;
inline constexpr std::uint32_t draw_mode = 0x80103A50;
inline constexpr std::uint32_t draw_scale = 0x80103A60;  // f32

inline std::uint8_t frame_byte(std::uint32_t counter) { return static_cast<std::uint8_t>(counter); }

inline bool has_model(const std::uint8_t* rdram, std::uint32_t obj) {
    return (vexo::load_u16(rdram, obj + object::flags) & flag_no_model) == 0;
}

}  // namespace game::model
