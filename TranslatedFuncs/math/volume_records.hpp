#pragma once
// Level volumes: the definition in the level data, the record built from it, and the
// wave table shared with the vertex-colour variants.

#include <cstdint>

namespace game::volume {

// coll_volume_def (read only).
namespace def {
inline constexpr std::uint32_t position = 0x00;  // three s32
inline constexpr std::uint32_t angles = 0x0C;    // three s32
inline constexpr std::uint32_t scale = 0x18;     // three s32
inline constexpr std::uint32_t width = 0x24;     // s32
inline constexpr std::uint32_t width2 = 0x28;    // s32
inline constexpr std::uint32_t shape = 0x2F;     // byte
inline constexpr std::uint32_t byte37 = 0x37;
inline constexpr std::uint32_t byte3b = 0x3B;
inline constexpr std::uint32_t params = 0x3C;    // three u32
inline constexpr std::uint32_t byte4b = 0x4B;
}  // namespace def

// coll_volume.
namespace rec {
inline constexpr std::uint32_t width = 0x00;
inline constexpr std::uint32_t width2 = 0x04;
inline constexpr std::uint32_t params = 0x08;     // three floats
inline constexpr std::uint32_t direction = 0x14;  // vec3, box shape only
inline constexpr std::uint32_t to_local = 0x20;   // 4x4 float matrix
inline constexpr std::uint32_t to_world = 0x60;   // 4x4 float matrix
inline constexpr std::uint32_t box = 0xA0;        // min x, y, z, max x, y, z
inline constexpr std::uint32_t byte37 = 0xB8;
inline constexpr std::uint32_t unrotated = 0xB9;
inline constexpr std::uint32_t byte3b = 0xBA;
inline constexpr std::uint32_t shape = 0xBB;
inline constexpr std::uint32_t phase = 0xBC;
inline constexpr std::uint32_t byte4b = 0xBD;
}  // namespace rec

namespace shape {
inline constexpr std::uint8_t sphere = 0;
inline constexpr std::uint8_t box = 1;
inline constexpr std::uint8_t cone = 2;
}  // namespace shape

inline constexpr std::uint32_t frame_counter = 0x80104E68;
// Signed bytes; bit 0 doubles as a blink pattern.
inline constexpr std::uint32_t wave_table = 0x80104AC8;
inline constexpr std::uint32_t wave_period = 90;

}  // namespace game::volume
