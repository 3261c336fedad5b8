#include "vexo/memory.hpp"

namespace vexo {

// Byte by byte until the game address is word-aligned, then whole words (a byte swap
// each, which the compiler vectorises), then the tail byte by byte.

void copy_to_rdram(std::uint8_t* rdram, std::uint32_t addr, const void* source, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(source);
    std::size_t i = 0;
    for (; i < size && ((addr + i) & 3) != 0; ++i) store_u8(rdram, static_cast<std::uint32_t>(addr + i), in[i]);
    if (size - i >= 4) {
        std::uint8_t* out = host_ptr(rdram, static_cast<std::uint32_t>(addr + i));
        const std::size_t words = (size - i) / 4;
        for (std::size_t w = 0; w < words; ++w) {
            std::uint32_t word;
            std::memcpy(&word, in + i + 4 * w, 4);
            word = __builtin_bswap32(word);
            std::memcpy(out + 4 * w, &word, 4);
        }
        i += 4 * words;
    }
    for (; i < size; ++i) store_u8(rdram, static_cast<std::uint32_t>(addr + i), in[i]);
}

void copy_from_rdram(void* destination, const std::uint8_t* rdram, std::uint32_t addr, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t i = 0;
    for (; i < size && ((addr + i) & 3) != 0; ++i) out[i] = load_u8(rdram, static_cast<std::uint32_t>(addr + i));
    if (size - i >= 4) {
        const std::uint8_t* in = host_ptr(rdram, static_cast<std::uint32_t>(addr + i));
        const std::size_t words = (size - i) / 4;
        for (std::size_t w = 0; w < words; ++w) {
            std::uint32_t word;
            std::memcpy(&word, in + 4 * w, 4);
            word = __builtin_bswap32(word);
            std::memcpy(out + i + 4 * w, &word, 4);
        }
        i += 4 * words;
    }
    for (; i < size; ++i) out[i] = load_u8(rdram, static_cast<std::uint32_t>(addr + i));
}

void fill_rdram(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) store_u8(rdram, static_cast<std::uint32_t>(addr + i), value);
}

}  // namespace vexo
