#pragma once
// The resource cache's request record (one per cached or loading item, 44 bytes) and the
// request lists of the manager record.

#include <cstdint>

namespace game::res_request {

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

// State bits.
inline constexpr std::uint32_t taken = 0x1;
inline constexpr std::uint32_t transfer_queued = 0x2;
inline constexpr std::uint32_t job_pending = 0x4;
inline constexpr std::uint32_t job_after_transfer = 0x8;
// Block flags of the temporary block a load with a job lands in: top, fixed, kept.
inline constexpr std::uint32_t job_block_flags = 0x23;
inline constexpr std::uint32_t job_block_caller_bits = 0x1C;

// IntrusiveList records (prev link 0x28, next link 0x24).
inline constexpr std::uint32_t free_list = 0x80127FD0;
inline constexpr std::uint32_t resident_list = 0x80127FE4;
inline constexpr std::uint32_t loading_list = 0x80127FF8;
inline constexpr std::uint32_t free_count = 0x80127FE0;  // the free list's count word

}  // namespace game::res_request
