/*
 * Maps console addresses between the direct-mapped segments 0x80000000 to 0xBFFFFFFF and physical
 * ones by keeping the low 29 bits; e.g. 0xA0001000 becomes 0x00001000, which physical_to_cached
 * turns into 0x80001000.
 */
#include "ostrel/address.hpp"

namespace ostrel {

namespace {
constexpr std::uint32_t cached_segment = 0x80000000u;
constexpr std::uint32_t uncached_segment_end = 0xBFFFFFFFu;
constexpr std::uint32_t physical_mask = 0x1FFFFFFFu;
}  // namespace

bool is_direct_mapped(std::uint32_t addr) { return addr >= cached_segment && addr <= uncached_segment_end; }

std::uint32_t virtual_to_physical(std::uint32_t addr) { return is_direct_mapped(addr) ? addr & physical_mask : addr; }

std::uint32_t physical_to_cached(std::uint32_t physical) { return cached_segment | (physical & physical_mask); }

}  // namespace ostrel
