#pragma once
// Game addresses as the console's bus sees them.

#include <cstdint>

namespace ostrel {

// osVirtualToPhysical: an address in the direct-mapped segments 0x80000000-0xBFFFFFFF
// loses its top three bits; any other address is returned unchanged.
std::uint32_t virtual_to_physical(std::uint32_t addr);

}  // namespace ostrel
