#pragma once
// The one way the renderer reaches RDRAM. Display lists and the records they point to are
// outside input, so every address is checked against the committed size in 64-bit
// arithmetic before a byte is touched:
// - scalar reads outside the view give 0, record reads report false and leave their output
//   alone, bulk copies give zero bytes for the part outside;
// - writes outside the view are dropped.
// Addresses are physical (0 is the first byte of RDRAM). The bytes are in the console's
// order as the runtime keeps them: byte at A xor 3, halfword at A xor 2, words as stored.

#include <bit>
#include <cstdint>
#include <cstring>

#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace Lumora {

// A 4 × 4 matrix of the console: sixteen signed integer halves, then sixteen fraction
// halves, each row by row.
struct FixedMatrix {
    std::int16_t integer[16] = {};
    std::uint16_t fraction[16] = {};
};

class RDRAMView {
public:
    static constexpr std::uint32_t fixedMatrixBytes = 64;

    RDRAMView() = default;
    // `size` is rounded down to whole words, so that the byte and halfword rules stay inside.
    RDRAMView(std::uint8_t* base, std::uint64_t size = vexo::rdram_committed_size)
        : base_(base), size_(base == nullptr ? 0 : size & ~std::uint64_t{3}) {}

    std::uint8_t* base() const { return base_; }
    std::uint64_t size() const { return size_; }

    // [address, address + length) lies inside the view.
    bool contains(std::uint64_t address, std::uint64_t length) const {
        return address <= size_ && length <= size_ - address;
    }
    // How many bytes from address on lie inside the view, at most length.
    std::uint64_t insideLength(std::uint64_t address, std::uint64_t length) const {
        if (address >= size_) return 0;
        const std::uint64_t available = size_ - address;
        return length < available ? length : available;
    }

    std::uint8_t readU8(std::uint32_t address) const {
        return address < size_ ? vexo::load_u8(base_, gameAddress(address)) : 0;
    }
    std::uint16_t readU16(std::uint32_t address) const {
        return contains(address ^ 2u, 2) ? vexo::load_u16(base_, gameAddress(address)) : 0;
    }
    std::int16_t readS16(std::uint32_t address) const { return static_cast<std::int16_t>(readU16(address)); }
    std::uint32_t readU32(std::uint32_t address) const {
        return contains(address, 4) ? vexo::load_u32(base_, gameAddress(address)) : 0;
    }
    float readF32(std::uint32_t address) const { return std::bit_cast<float>(readU32(address)); }

    // A display-list command: w0 then w1. False (and nothing read) outside the view. This and
    // copyConsoleBytes are defined here, so that every caller inlines them whichever sources
    // share its unit: the walk reads each command through it, a vertex load each vertex.
    bool readCommand(std::uint32_t address, std::uint32_t& w0, std::uint32_t& w1) const {
        if (!contains(address, 8)) return false;
        w0 = vexo::load_u32(base_, gameAddress(address));
        w1 = vexo::load_u32(base_, gameAddress(address + 4));
        return true;
    }
    bool readFixedMatrix(std::uint32_t address, FixedMatrix& out) const;
    // The fixed-point matrix at address as floats, row by row.
    bool readMatrix(std::uint32_t address, float out[16]) const;

    // length bytes from address on in the console's order (the word swap of the runtime's
    // copies); bytes outside the view read zero.
    void copyConsoleBytes(std::uint32_t address, void* destination, std::uint64_t length) const {
        auto* out = static_cast<std::uint8_t*>(destination);
        const std::uint64_t inside = insideLength(address, length);
        if (inside != 0) vexo::copy_from_rdram(out, base_, gameAddress(address), inside);
        if (length > inside) std::memset(out + inside, 0, length - inside);
    }
    // length bytes from address on as RDRAM stores them (host word order); bytes outside the
    // view read zero.
    void copyStoredBytes(std::uint32_t address, void* destination, std::uint64_t length) const;
    // XXH3-64 (seed 0) of the stored bytes [address, address + length) when they lie inside;
    // a range reaching past the view hashes its inside bytes and the count of the rest.
    std::uint64_t hashStoredBytes(std::uint32_t address, std::uint64_t length) const;

    void writeU8(std::uint32_t address, std::uint8_t value) const {
        if (address < size_) vexo::store_u8(base_, gameAddress(address), value);
    }
    void writeU16(std::uint32_t address, std::uint16_t value) const {
        if (contains(address ^ 2u, 2)) vexo::store_u16(base_, gameAddress(address), value);
    }
    void writeU32(std::uint32_t address, std::uint32_t value) const {
        if (contains(address, 4)) vexo::store_u32(base_, gameAddress(address), value);
    }
    // Stored-order bytes into [address, address + length); the part outside is dropped.
    void writeStoredBytes(std::uint32_t address, const void* source, std::uint64_t length) const;
    // Console-order bytes into [address, address + length); the part outside is dropped.
    void writeConsoleBytes(std::uint32_t address, const void* source, std::uint64_t length) const;

private:
    // The runtime's accessors take game addresses, whose KSEG0 window starts at physical 0.
    static std::uint32_t gameAddress(std::uint32_t address) { return 0x80000000u + address; }

    std::uint8_t* base_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace Lumora
