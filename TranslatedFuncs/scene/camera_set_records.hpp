#pragma once
// The camera set record (one, at 0x801647C0): the camera pool, the active cameras, the
// main camera inline, and the 64-byte message nodes that its cameras' message lists hold.

#include <cstdint>

#include "camera_records.hpp"

namespace game::camera_set {

inline constexpr std::uint32_t record = 0x801647C0;
inline constexpr std::uint32_t size = 0x11F0;
inline constexpr std::uint32_t camera_pool_handle = 0x00;  // heap block of the pool, 0 none
inline constexpr std::uint32_t camera_pool = 0x04;         // first pool camera
inline constexpr std::uint32_t camera_pool_count = 0x08;
inline constexpr std::uint32_t free_cameras = 0x0C;          // list record, links at camera +0 and +4
inline constexpr std::uint32_t active_cameras = 0x20;        // list record, links at camera +0 and +4
inline constexpr std::uint32_t word_34 = 0x34;
inline constexpr std::uint32_t word_38 = 0x38;               // 2 once the set is built
inline constexpr std::uint32_t word_48 = 0x48;
inline constexpr std::uint32_t built_word_38 = 2;
inline constexpr std::uint32_t main_camera = 0x40;           // camera record, inline
inline constexpr std::uint32_t message_pool_handle = 0xF00;  // heap block of the nodes, 0 none
inline constexpr std::uint32_t message_pool = 0xF04;         // first node
inline constexpr std::uint32_t message_pool_count = 0xF08;
inline constexpr std::uint32_t free_messages = 0xF0C;      // list record, links at node +0 and +4
inline constexpr std::uint32_t listener_is_main = 0x11E8;  // s32: 1 while there is no camera pool
inline constexpr std::uint32_t message_size = 64;
inline constexpr std::uint32_t message_count = 16;
inline constexpr std::uint32_t max_cameras = 4;  // one per player

// Camera record (camera_records.hpp).
namespace camera = ::game::camera;
inline constexpr std::uint32_t camera_messages = camera::messages;  // list record of the camera

// Message node.
namespace message {
inline constexpr std::uint32_t prev = 0x00;
inline constexpr std::uint32_t next = 0x04;
inline constexpr std::uint32_t hold_time = 0x0C;  // f32
inline constexpr std::uint32_t scale = 0x10;      // f32
inline constexpr std::uint32_t state = 0x14;
inline constexpr std::uint32_t alpha = 0x18;
inline constexpr std::uint32_t key = 0x1C;
inline constexpr std::uint32_t flag = 0x20;
inline constexpr std::uint32_t text = 0x24;   // first character of the line in the posted text
inline constexpr std::uint32_t phase = 0x28;  // f32
inline constexpr std::uint32_t word_2c = 0x2C;
inline constexpr std::uint32_t x = 0x30;             // f32
inline constexpr std::uint32_t y = 0x34;             // f32
inline constexpr std::uint32_t scale_copies = 0x38;  // two f32

inline constexpr std::uint32_t state_waiting = 1;
inline constexpr std::uint32_t state_appearing = 2;
inline constexpr std::uint32_t state_vanishing = 4;
inline constexpr std::uint32_t no_key = 0xFFFFFFFF;
}  // namespace message

// A text posted as this one is shown as the other (both addresses are game data).
inline constexpr std::uint32_t replaced_text = 0x80101DE0;
inline constexpr std::uint32_t replacement_text = 0x80101CA8;

}  // namespace game::camera_set
