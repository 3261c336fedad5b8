#pragma once
// The band tables live in section 1's data, which the game maps at its own addresses;
// tests that read them map that page first.

#include <cstdint>

#include <gtest/gtest.h>

#include "platform/memory.hpp"
#include "small_table_records.hpp"
#include "vexo/memory.hpp"

namespace world_test {

inline void map_band_tables(std::uint8_t* rdram) {
    const std::uint32_t page = game::small_tables::band_ranges & ~0xFFFu;
    ASSERT_TRUE(platform::protect(rdram + vexo::host_offset(page), 0x1000, platform::Protection::ReadWrite));
}

}  // namespace world_test
