/*
 * Moves zero-terminated text between host strings and emulated RDRAM addresses based at
 * rdram_base. Reading stops at a zero byte or when the address leaves committed memory. Writing
 * copies the text into a mod heap block and returns its address, or 0 on failure.
 */
#include "vexo/mod_strings.hpp"

#include <cstddef>

#include "vexo/heap.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace vexo {

namespace {

constexpr std::uint32_t rdram_base = 0x80000000;
constexpr std::uint64_t committed_end = rdram_base + std::uint64_t{rdram_committed_size};

}  // namespace

std::string read_mod_string(const std::uint8_t* rdram, std::uint32_t address) {
    std::string text;
    for (std::uint64_t at = address; at >= rdram_base && at < committed_end; ++at) {
        const std::uint8_t byte = load_u8(rdram, static_cast<std::uint32_t>(at));
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::uint32_t copy_to_mod_heap(std::uint8_t* rdram, std::string_view text) {
    // Rounds the size down to a multiple of 16 and then adds 16, which always leaves room for the
    // terminator: 5 bytes get a 16-byte block, and 16 bytes get a 32-byte block.
    const std::uint64_t block_size = (std::uint64_t{text.size()} & ~std::uint64_t{15}) + 16;
    if (block_size > UINT32_MAX) return 0;
    std::uint8_t* block = heap_alloc(rdram, static_cast<std::uint32_t>(block_size));
    if (block == nullptr) return 0;
    const auto address = static_cast<std::uint32_t>(static_cast<std::size_t>(block - rdram) + rdram_base);
    copy_to_rdram(rdram, address, text.data(), text.size());
    store_u8(rdram, address + static_cast<std::uint32_t>(text.size()), 0);
    return address;
}

}  // namespace vexo
