#pragma once
// The RDRAM image: 4 GiB of address space, the first 512 MiB usable at once.

#include <cstddef>
#include <cstdint>

namespace vexo {

inline constexpr std::size_t rdram_reserved_size = std::size_t{1} << 32;
inline constexpr std::size_t rdram_committed_size = 0x20000000;

// Reserves the range and commits its first 512 MiB (zeroed). Null on failure.
std::uint8_t* reserve_rdram();
void release_rdram(std::uint8_t* rdram);

// Commits host pages for a range of TLB-mapped game addresses (below 0x80000000).
// Refuses an empty range or one that reaches into KSEG0.
bool commit_mapped_memory(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t size);

}  // namespace vexo
