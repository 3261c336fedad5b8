#pragma once
// The rest of the memory manager's record at 0x80127450: the request array, the resource
// cache's hash table, the frame users and the manager thread's queues. The block header
// and the heap's words are in heap_records.hpp, the request record in request_records.hpp.

#include <cstdint>

namespace game::manager {

// ResHashSlot: +0 key, +4 request (0 = empty), +8 own index, +0xC next slot's address.
namespace slot {
inline constexpr std::uint32_t key = 0x00;
inline constexpr std::uint32_t value = 0x04;
inline constexpr std::uint32_t index = 0x08;
inline constexpr std::uint32_t next = 0x0C;
inline constexpr std::uint32_t record_size = 16;
}  // namespace slot

inline constexpr std::uint32_t request_array = 0x8012745C;
inline constexpr std::uint32_t frame_valid = 0x80127474;    // two words, one per frame user
inline constexpr std::uint32_t frame_pending = 0x8012747C;  // two words
inline constexpr std::uint32_t current_frame_user = 0x80127484;
inline constexpr std::uint32_t thread = 0x80127488;
inline constexpr std::uint32_t request_queue = 0x801276B8;
inline constexpr std::uint32_t request_queue_slots = 0x801276D0;
inline constexpr std::int32_t request_queue_capacity = 64;
inline constexpr std::uint32_t stack = 0x801277D0;
inline constexpr std::uint32_t stack_size = 2048;
inline constexpr std::uint32_t frame_active = 0x8012800C;  // two words
inline constexpr std::uint32_t release_queue = 0x80128038;
inline constexpr std::uint32_t release_queue_slot = 0x80128050;
inline constexpr std::uint32_t pending_jobs = 0x80128060;
inline constexpr std::uint32_t hash_table = 0x80128070;
inline constexpr std::uint32_t hash_primary_mask = 0x80128080;
inline constexpr std::uint32_t hash_wrap_mask = 0x80128090;

inline constexpr std::uint32_t hash_primary_count = 0x80102E60;  // P
inline constexpr std::uint32_t hash_slot_count = 0x80102E64;     // S
inline constexpr std::uint32_t hash_stats = 0x80102E68;

inline constexpr std::uint32_t manager_priority = 0x80104F3C;

// Messages below this on the request queue name a frame user.
inline constexpr std::uint32_t frame_user_count = 2;

}  // namespace game::manager
