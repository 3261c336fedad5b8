#pragma once
// The RSP's DMA engine as the microcode drives it: a write of a length register moves
// the data at once. The RDRAM address keeps its low 24 bits, aligned down to 8 bytes; the
// DMEM address is used as it is and wraps at 4 KiB; the length register holds the byte
// count minus one, so 0xFFFFFFFF moves nothing.

#include <cstdint>

#include "dmem.hpp"

namespace ucode {

inline constexpr std::uint32_t dma_rdram_address_mask = 0x00FFFFF8;

// RDRAM physical address of a transfer.
constexpr std::uint32_t dma_physical_address(std::uint32_t rdram_address) {
    return rdram_address & dma_rdram_address_mask;
}

// The address and length come from command lists, which are outside input: a transfer
// that would reach past the committed RDRAM image is refused (nothing moves, a message
// goes to stderr) and the call returns false. rdram points at physical address 0.
bool dma_read(std::uint8_t* rdram, Dmem dmem, std::uint32_t dmem_address, std::uint32_t rdram_address,
              std::uint32_t length_register);
bool dma_write(std::uint8_t* rdram, Dmem dmem, std::uint32_t dmem_address, std::uint32_t rdram_address,
               std::uint32_t length_register);

}  // namespace ucode
