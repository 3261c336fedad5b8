#include "rsp_dma.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace ucode {

namespace {

// Game address of a physical RDRAM address, for the accessors of vexo/memory.hpp.
constexpr std::uint32_t game_address(std::uint64_t physical) {
    return static_cast<std::uint32_t>(0x80000000u + physical);
}

// Byte count of a transfer, or 0 when it must not move anything.
std::uint64_t checked_length(std::uint32_t physical, std::uint32_t length_register, const char* direction) {
    if (length_register == 0xFFFFFFFFu) {
        return 0;
    }
    const std::uint64_t length = std::uint64_t{length_register} + 1;
    if (physical + length > vexo::rdram_committed_size) {
        std::fprintf(stderr, "RSP DMA %s of %" PRIu64 " bytes at RDRAM 0x%06X reaches past the memory image; nothing moved\n",
                     direction, length, physical);
        return 0;
    }
    return length;
}

// Whole words that lie between a word-aligned DMEM address and the end of DMEM: one
// block of host words on both sides.
std::uint64_t contiguous_word_bytes(std::uint32_t dmem_address, std::uint64_t length) {
    if ((dmem_address & 3) != 0) {
        return 0;
    }
    return std::min<std::uint64_t>(length & ~std::uint64_t{3}, Dmem::size - (dmem_address & Dmem::address_mask));
}

}  // namespace

// Both sides keep 32-bit words in host order, so a word-aligned DMEM address lets whole
// words move as one block up to the end of DMEM, then word by word past the wrap; the
// RDRAM side is always 8-byte aligned.

bool dma_read(std::uint8_t* rdram, Dmem dmem, std::uint32_t dmem_address, std::uint32_t rdram_address,
              std::uint32_t length_register) {
    const std::uint32_t physical = dma_physical_address(rdram_address);
    const std::uint64_t length = checked_length(physical, length_register, "read");
    if (length == 0) {
        return length_register == 0xFFFFFFFFu;
    }
    std::uint64_t i = contiguous_word_bytes(dmem_address, length);
    std::memcpy(dmem.bytes() + (dmem_address & Dmem::address_mask), rdram + physical, i);
    if ((dmem_address & 3) == 0) {
        for (; i + 4 <= length; i += 4) {
            dmem.set_u32(dmem_address + static_cast<std::uint32_t>(i), vexo::load_u32(rdram, game_address(physical + i)));
        }
    }
    for (; i < length; ++i) {
        dmem.set_u8(dmem_address + static_cast<std::uint32_t>(i), vexo::load_u8(rdram, game_address(physical + i)));
    }
    return true;
}

bool dma_write(std::uint8_t* rdram, Dmem dmem, std::uint32_t dmem_address, std::uint32_t rdram_address,
               std::uint32_t length_register) {
    const std::uint32_t physical = dma_physical_address(rdram_address);
    const std::uint64_t length = checked_length(physical, length_register, "write");
    if (length == 0) {
        return length_register == 0xFFFFFFFFu;
    }
    std::uint64_t i = contiguous_word_bytes(dmem_address, length);
    std::memcpy(rdram + physical, dmem.bytes() + (dmem_address & Dmem::address_mask), i);
    if ((dmem_address & 3) == 0) {
        for (; i + 4 <= length; i += 4) {
            vexo::store_u32(rdram, game_address(physical + i), dmem.u32(dmem_address + static_cast<std::uint32_t>(i)));
        }
    }
    for (; i < length; ++i) {
        vexo::store_u8(rdram, game_address(physical + i), dmem.u8(dmem_address + static_cast<std::uint32_t>(i)));
    }
    return true;
}

}  // namespace ucode
