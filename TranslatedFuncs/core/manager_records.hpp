#pragma once
// The memory manager's record at 0x80127450 and what hangs off it: block headers, the
// resource cache's request records and hash table, the frame users and the manager
// thread's queues. Every function of the heap, the cache and the manager thread reads
// these through the names below.

#include <cstdint>

namespace game::manager {

// BlockHeader: the handle of one heap block.
namespace block {
inline constexpr std::uint32_t mem = 0x00;
inline constexpr std::uint32_t size = 0x04;
inline constexpr std::uint32_t flags = 0x08;
inline constexpr std::uint32_t stamp = 0x0C;
inline constexpr std::uint32_t request = 0x10;
inline constexpr std::uint32_t prev = 0x14;
inline constexpr std::uint32_t next = 0x18;
inline constexpr std::uint32_t record_size = 28;

inline constexpr std::uint32_t fixed = 0x1;
inline constexpr std::uint32_t kept = 0x2;
inline constexpr std::uint32_t caller_bits = 0xC;
inline constexpr std::uint32_t from_top = 0x20;
inline constexpr std::uint32_t from_top_shift = 5;
inline constexpr std::uint32_t held = 0x100;
inline constexpr std::uint32_t holds = 0x702;  // held, kept and the caller's two holds
inline constexpr std::uint32_t in_use = 0x800;
inline constexpr std::uint32_t movable = 0x1000;
}  // namespace block

// ResRequest: one cached or loading item.
namespace request {
inline constexpr std::uint32_t header = 0x00;
inline constexpr std::uint32_t second_input = 0x04;
inline constexpr std::uint32_t key = 0x08;
inline constexpr std::uint32_t size = 0x0C;
inline constexpr std::uint32_t state = 0x10;
inline constexpr std::uint32_t job_function = 0x14;
inline constexpr std::uint32_t job_argument = 0x18;
inline constexpr std::uint32_t caller_flags = 0x1C;
inline constexpr std::uint32_t reply_queue = 0x20;
inline constexpr std::uint32_t next = 0x24;
inline constexpr std::uint32_t prev = 0x28;
inline constexpr std::uint32_t record_size = 44;

inline constexpr std::uint32_t taken = 0x1;
inline constexpr std::uint32_t transfer_queued = 0x2;
inline constexpr std::uint32_t job_pending = 0x4;
inline constexpr std::uint32_t job_after_transfer = 0x8;
// Block flags of the temporary block a load with a job lands in: top, fixed, kept.
inline constexpr std::uint32_t job_block_flags = 0x23;
inline constexpr std::uint32_t job_block_caller_bits = 0x1C;
}  // namespace request

// ResHashSlot: +0 key, +4 request (0 = empty), +8 own index, +0xC next slot's address.
namespace slot {
inline constexpr std::uint32_t key = 0x00;
inline constexpr std::uint32_t value = 0x04;
inline constexpr std::uint32_t index = 0x08;
inline constexpr std::uint32_t next = 0x0C;
inline constexpr std::uint32_t record_size = 16;
}  // namespace slot

inline constexpr std::uint32_t header_array = 0x80127450;
inline constexpr std::uint32_t free_header_stack = 0x80127454;
inline constexpr std::uint32_t compaction_cursor = 0x80127458;
inline constexpr std::uint32_t request_array = 0x8012745C;
inline constexpr std::uint32_t movable_list = 0x80127460;
inline constexpr std::uint32_t frame_valid = 0x80127474;    // two words, one per frame user
inline constexpr std::uint32_t frame_pending = 0x8012747C;  // two words
inline constexpr std::uint32_t current_frame_user = 0x80127484;
inline constexpr std::uint32_t thread = 0x80127488;
inline constexpr std::uint32_t request_queue = 0x801276B8;
inline constexpr std::uint32_t request_queue_slots = 0x801276D0;
inline constexpr std::int32_t request_queue_capacity = 64;
inline constexpr std::uint32_t stack = 0x801277D0;
inline constexpr std::uint32_t stack_size = 2048;
inline constexpr std::uint32_t free_requests = 0x80127FD0;
inline constexpr std::uint32_t free_request_count = 0x80127FE0;
inline constexpr std::uint32_t resident_requests = 0x80127FE4;
inline constexpr std::uint32_t loading_requests = 0x80127FF8;
inline constexpr std::uint32_t frame_active = 0x8012800C;  // two words
inline constexpr std::uint32_t free_header_count = 0x80128014;
inline constexpr std::uint32_t lock = 0x80128018;
inline constexpr std::uint32_t release_queue = 0x80128038;
inline constexpr std::uint32_t release_queue_slot = 0x80128050;
inline constexpr std::uint32_t sync_frames = 0x80128054;
inline constexpr std::uint32_t frame_clock = 0x80128058;
inline constexpr std::uint32_t loads_in_flight = 0x8012805C;
inline constexpr std::uint32_t pending_jobs = 0x80128060;
inline constexpr std::uint32_t hash_table = 0x80128070;
inline constexpr std::uint32_t hash_primary_mask = 0x80128080;
inline constexpr std::uint32_t hash_wrap_mask = 0x80128090;
inline constexpr std::uint32_t heap_region = 0x801280A0;

inline constexpr std::uint32_t header_count = 0x80102E50;        // N
inline constexpr std::uint32_t hash_primary_count = 0x80102E60;  // P
inline constexpr std::uint32_t hash_slot_count = 0x80102E64;     // S
inline constexpr std::uint32_t hash_stats = 0x80102E68;

inline constexpr std::uint32_t manager_priority = 0x80104F3C;

// Request-list links: the prev link lies after the next link in a request record.
inline constexpr std::uint32_t request_list_prev = request::prev;
inline constexpr std::uint32_t request_list_next = request::next;
inline constexpr std::uint32_t list_head = 0x00;
inline constexpr std::uint32_t list_count = 0x10;

// Messages below this on the request queue name a frame user.
inline constexpr std::uint32_t frame_user_count = 2;

}  // namespace game::manager
