#pragma once
// Game addresses as the console's bus sees them.

#include <cstdint>

namespace ostrel {

// The direct-mapped segments 0x80000000-0xBFFFFFFF (cached, then uncached) reach physical
// memory without the TLB.
bool is_direct_mapped(std::uint32_t addr);

// osVirtualToPhysical: a direct-mapped address loses its top three bits; any other
// address is returned unchanged.
std::uint32_t virtual_to_physical(std::uint32_t addr);

// The cached direct-mapped address of a physical address below 512 MiB.
std::uint32_t physical_to_cached(std::uint32_t physical);

}  // namespace ostrel
