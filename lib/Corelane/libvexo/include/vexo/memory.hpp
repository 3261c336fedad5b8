#pragma once
// RDRAM access for translated code and for everything that moves bytes in and out of
// the console's memory.
//
// A game address A lives at rdram + ((A + 0x80000000) mod 2^32). Words are stored in
// host order; a byte at A is at the location of (A xor 3), an aligned halfword at the
// location of (A xor 2); 64-bit values are two words, the high one first.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexo {

constexpr std::uint32_t host_offset(std::uint32_t addr) { return addr + 0x80000000u; }

inline std::uint8_t* host_ptr(std::uint8_t* rdram, std::uint32_t addr) { return rdram + host_offset(addr); }
inline const std::uint8_t* host_ptr(const std::uint8_t* rdram, std::uint32_t addr) { return rdram + host_offset(addr); }

inline std::uint8_t load_u8(const std::uint8_t* rdram, std::uint32_t addr) { return *host_ptr(rdram, addr ^ 3); }
inline std::int8_t load_s8(const std::uint8_t* rdram, std::uint32_t addr) { return static_cast<std::int8_t>(load_u8(rdram, addr)); }

inline std::uint16_t load_u16(const std::uint8_t* rdram, std::uint32_t addr) {
    std::uint16_t value;
    std::memcpy(&value, host_ptr(rdram, addr ^ 2), 2);
    return value;
}
inline std::int16_t load_s16(const std::uint8_t* rdram, std::uint32_t addr) { return static_cast<std::int16_t>(load_u16(rdram, addr)); }

inline std::uint32_t load_u32(const std::uint8_t* rdram, std::uint32_t addr) {
    std::uint32_t value;
    std::memcpy(&value, host_ptr(rdram, addr), 4);
    return value;
}
inline std::int32_t load_s32(const std::uint8_t* rdram, std::uint32_t addr) { return static_cast<std::int32_t>(load_u32(rdram, addr)); }

inline std::uint64_t load_u64(const std::uint8_t* rdram, std::uint32_t addr) {
    return (static_cast<std::uint64_t>(load_u32(rdram, addr)) << 32) | load_u32(rdram, addr + 4);
}

inline float load_f32(const std::uint8_t* rdram, std::uint32_t addr) { return std::bit_cast<float>(load_u32(rdram, addr)); }
inline double load_f64(const std::uint8_t* rdram, std::uint32_t addr) { return std::bit_cast<double>(load_u64(rdram, addr)); }

inline void store_u8(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value) { *host_ptr(rdram, addr ^ 3) = value; }

inline void store_u16(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t value) {
    std::memcpy(host_ptr(rdram, addr ^ 2), &value, 2);
}

inline void store_u32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) {
    std::memcpy(host_ptr(rdram, addr), &value, 4);
}

inline void store_u64(std::uint8_t* rdram, std::uint32_t addr, std::uint64_t value) {
    store_u32(rdram, addr, static_cast<std::uint32_t>(value >> 32));
    store_u32(rdram, addr + 4, static_cast<std::uint32_t>(value));
}

inline void store_f32(std::uint8_t* rdram, std::uint32_t addr, float value) { store_u32(rdram, addr, std::bit_cast<std::uint32_t>(value)); }
inline void store_f64(std::uint8_t* rdram, std::uint32_t addr, double value) { store_u64(rdram, addr, std::bit_cast<std::uint64_t>(value)); }

// Unaligned word access (lwl, lwr, swl, swr) with the console's big-endian semantics on
// the aligned word that holds addr. Loads take the register's current value and return
// the new one, sign-extended from 32 bits.
inline std::uint64_t load_word_left(const std::uint8_t* rdram, std::uint32_t addr, std::uint64_t reg) {
    const std::uint32_t word = load_u32(rdram, addr & ~3u);
    const unsigned shift = 8 * (addr & 3);
    const std::uint32_t old = static_cast<std::uint32_t>(reg);
    const std::uint32_t keep = shift == 0 ? 0u : old & ((1u << shift) - 1);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>((word << shift) | keep)));
}

inline std::uint64_t load_word_right(const std::uint8_t* rdram, std::uint32_t addr, std::uint64_t reg) {
    const std::uint32_t word = load_u32(rdram, addr & ~3u);
    const unsigned shift = 8 * (3 - (addr & 3));
    const std::uint32_t old = static_cast<std::uint32_t>(reg);
    const std::uint32_t result = (word >> shift) | (old & ~(0xFFFFFFFFu >> shift));
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(result)));
}

inline void store_word_left(std::uint8_t* rdram, std::uint32_t addr, std::uint64_t reg) {
    const std::uint32_t aligned = addr & ~3u;
    const unsigned shift = 8 * (addr & 3);
    const std::uint32_t value = static_cast<std::uint32_t>(reg);
    const std::uint32_t word = load_u32(rdram, aligned);
    store_u32(rdram, aligned, (value >> shift) | (word & ~(0xFFFFFFFFu >> shift)));
}

inline void store_word_right(std::uint8_t* rdram, std::uint32_t addr, std::uint64_t reg) {
    const std::uint32_t aligned = addr & ~3u;
    const unsigned shift = 8 * (3 - (addr & 3));
    const std::uint32_t value = static_cast<std::uint32_t>(reg);
    const std::uint32_t word = load_u32(rdram, aligned);
    const std::uint32_t keep = shift == 0 ? 0u : word & ((1u << shift) - 1);
    store_u32(rdram, aligned, (value << shift) | keep);
}

// Copies between RDRAM and a plain byte stream (cartridge data, save data, patch data):
// stream byte i is the byte at game address addr + i.
void copy_to_rdram(std::uint8_t* rdram, std::uint32_t addr, const void* source, std::size_t size);
void copy_from_rdram(void* destination, const std::uint8_t* rdram, std::uint32_t addr, std::size_t size);
void fill_rdram(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size);

}  // namespace vexo
