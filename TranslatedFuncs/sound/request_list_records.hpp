#pragma once
// The sound manager's request list: starts that wait for a later frame (delayed layers,
// starts parked while a stolen channel falls silent). Two circular lists through sentinel
// nodes, active (by priority, highest first) and free, over a fixed pool of 32 nodes; each
// node carries a whole channel record.

#include <cstdint>

namespace game::snd_request_list {

// Offsets from the list record (sound manager + 0x138).
inline constexpr std::uint32_t manager = 0x000;      // game address of the sound manager
inline constexpr std::uint32_t active = 0x004;       // sentinel node of the active list
inline constexpr std::uint32_t free_nodes = 0x0D8;   // sentinel node of the free list
inline constexpr std::uint32_t pool = 0x1AC;         // node i at pool + node::size * i
inline constexpr std::uint32_t pool_size = 32;
inline constexpr std::uint32_t size = 0x1C2C;

namespace node {

inline constexpr std::uint32_t prev = 0x00;
inline constexpr std::uint32_t next = 0x04;
inline constexpr std::uint32_t channel = 0x08;  // an embedded channel record
inline constexpr std::uint32_t size = 0xD4;

}  // namespace node

// Channel-record fields that mean something else while the record waits in a node
// (offsets within the embedded channel record).
namespace waiting {

inline constexpr std::uint32_t ready_frame = 0x10;   // frame counter when the node became ready
inline constexpr std::uint32_t delay = 0x14;         // s32 frames still to wait, 0 = ready
inline constexpr std::uint32_t start_serial = 0x40;  // serial the channel gets, -1 while a delay runs

// A ready node that has found no channel for this many frames is dropped.
inline constexpr std::int32_t expiry_frames = 16;

}  // namespace waiting

}  // namespace game::snd_request_list
