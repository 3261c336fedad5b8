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

// IntrusiveList records (prev link 0x28, next link 0x24).
inline constexpr std::uint32_t free_list = 0x80127FD0;
inline constexpr std::uint32_t resident_list = 0x80127FE4;
inline constexpr std::uint32_t loading_list = 0x80127FF8;

}  // namespace game::res_request
