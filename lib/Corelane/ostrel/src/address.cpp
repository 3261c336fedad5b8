#include "ostrel/address.hpp"

namespace ostrel {

std::uint32_t virtual_to_physical(std::uint32_t addr) {
    if (addr >= 0x80000000u && addr <= 0xBFFFFFFFu) return addr & 0x1FFFFFFFu;
    return addr;
}

}  // namespace ostrel
