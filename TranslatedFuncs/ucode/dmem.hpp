#pragma once
// The RSP data memory as the microcode sees it: 4 KiB of 32-bit words in host order.
// The byte at RSP address A lives at offset (A xor 3), an even halfword at (A xor 2), an
// aligned word at A. Every address is taken modulo 4 KiB, so accesses wrap to 0x000.

#include <cstdint>
#include <cstring>

namespace ucode {

class Dmem {
public:
    static constexpr std::uint32_t size = 0x1000;
    static constexpr std::uint32_t address_mask = size - 1;

    // bytes: the 4096-byte block.
    explicit Dmem(std::uint8_t* bytes) : bytes_(bytes) {}

    std::uint8_t* bytes() const { return bytes_; }

    std::uint8_t u8(std::uint32_t addr) const { return bytes_[(addr & address_mask) ^ 3]; }
    void set_u8(std::uint32_t addr, std::uint8_t value) const { bytes_[(addr & address_mask) ^ 3] = value; }

    std::uint16_t u16(std::uint32_t addr) const {
        if (addr & 1) {
            return static_cast<std::uint16_t>((u8(addr) << 8) | u8(addr + 1));
        }
        std::uint16_t value;
        std::memcpy(&value, bytes_ + ((addr & address_mask) ^ 2), 2);
        return value;
    }
    std::int16_t s16(std::uint32_t addr) const { return static_cast<std::int16_t>(u16(addr)); }

    void set_u16(std::uint32_t addr, std::uint16_t value) const {
        if (addr & 1) {
            set_u8(addr, static_cast<std::uint8_t>(value >> 8));
            set_u8(addr + 1, static_cast<std::uint8_t>(value));
            return;
        }
        std::memcpy(bytes_ + ((addr & address_mask) ^ 2), &value, 2);
    }

    std::uint32_t u32(std::uint32_t addr) const {
        if (addr & 3) {
            return (static_cast<std::uint32_t>(u16(addr)) << 16) | u16(addr + 2);
        }
        std::uint32_t value;
        std::memcpy(&value, bytes_ + (addr & address_mask), 4);
        return value;
    }

    void set_u32(std::uint32_t addr, std::uint32_t value) const {
        if (addr & 3) {
            set_u16(addr, static_cast<std::uint16_t>(value >> 16));
            set_u16(addr + 2, static_cast<std::uint16_t>(value));
            return;
        }
        std::memcpy(bytes_ + (addr & address_mask), &value, 4);
    }

private:
    std::uint8_t* bytes_;
};

}  // namespace ucode
