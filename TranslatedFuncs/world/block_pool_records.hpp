#pragma once
// The chunked block pool: a header naming its chunk list, element size, growth and
// callbacks, and the heap chunks that hold the elements.

#include <cstdint>

namespace game::block_pool {

inline constexpr std::uint32_t chunks = 0x00;           // intrusive list header, 20 bytes
inline constexpr std::uint32_t element_size = 0x14;     // s32, at least 4, a multiple of 4
inline constexpr std::uint32_t grow_count = 0x18;       // s32, below 1 means default_grow_count
inline constexpr std::uint32_t free_empty_chunks = 0x1C;
inline constexpr std::uint32_t on_create = 0x20;        // game address or 0
inline constexpr std::uint32_t on_release = 0x24;       // game address or 0
inline constexpr std::uint32_t header_size = 40;

inline constexpr std::int32_t default_grow_count = 10;

namespace chunk {
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t prev = 0x04;
inline constexpr std::uint32_t count = 0x08;            // s32
inline constexpr std::uint32_t element_size = 0x0C;     // s32
inline constexpr std::uint32_t free_count = 0x10;       // s32
inline constexpr std::uint32_t first_free = 0x14;       // s32 word index from elements, -1 none
inline constexpr std::uint32_t elements = 0x18;
inline constexpr std::uint32_t overhead = 28;
inline constexpr std::int32_t no_element = -1;
}  // namespace chunk

}  // namespace game::block_pool
