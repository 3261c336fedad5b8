#include "lumora/textures/tmem_hash.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace Lumora {
namespace {

constexpr std::uint32_t tmemBytes = 4096;
constexpr std::uint32_t halfBytes = 2048;
constexpr std::uint32_t paletteEntryBytes = 8;

// Gathers the hashed bytes and hands full buffers to a streaming state; a hash whose bytes
// fit the buffer is one one-shot call.
class HashInput {
public:
    void append(const std::uint8_t* bytes, std::size_t size) {
        if (used_ + size > buffer_.size()) {
            flush();
            if (size > buffer_.size()) {
                XXH3_64bits_update(&state_, bytes, size);
                return;
            }
        }
        std::memcpy(buffer_.data() + used_, bytes, size);
        used_ += size;
    }

    std::uint64_t digest() {
        if (!streaming_) return XXH3_64bits(buffer_.data(), used_);
        flush();
        return XXH3_64bits_digest(&state_);
    }

private:
    void flush() {
        if (!streaming_) {
            XXH3_64bits_reset(&state_);
            streaming_ = true;
        }
        XXH3_64bits_update(&state_, buffer_.data(), used_);
        used_ = 0;
    }

    std::array<std::uint8_t, 8192> buffer_;
    std::size_t used_ = 0;
    bool streaming_ = false;
    XXH3_state_t state_;
};

class TMEMHasher {
public:
    TMEMHasher(std::span<const std::uint8_t, tmemBytes> tmem, std::uint32_t version, std::uint32_t tmemSize,
               bool recordUsedValues)
        : tmem_(tmem), version_(version), tmemSize_(tmemSize), recordUsedValues_(recordUsedValues) {}

    // Appends the bytes at (address OR offset). Rows start on 8-byte boundaries, so even the
    // odd-row rule's reads stay inside the half.
    void appendTMEM(std::uint32_t address, std::uint32_t offset, std::uint32_t length, bool recorded) {
        const std::uint8_t* bytes = tmem_.data() + (address | offset);
        input_.append(bytes, length);
        if (recorded) {
            for (std::uint32_t i = 0; i < length; ++i) usedValues_[bytes[i]] = true;
        }
    }

    // One row, or all rows when they are contiguous. `address` lies inside the half; a range
    // that crosses its end goes on at 0, for no more bytes than lie before `address`.
    void appendRange(std::uint32_t address, std::uint32_t offset, std::uint32_t length, bool oddRow) {
        const bool recorded = recordUsedValues_;
        std::uint32_t rest = length;
        if (std::uint64_t{address} + length > tmemSize_) {
            const std::uint32_t tail = tmemSize_ - address;
            appendTMEM(address, offset, tail, recorded);
            rest = std::min(length - tail, address);
            address = 0;
        }
        if (!oddRow || version_ <= 3) {
            appendTMEM(address, offset, rest, recorded);
            return;
        }
        // Odd rows hold their 32-bit words swapped in pairs: whole pairs are read as stored,
        // the words of a partial last pair from where the swap put them.
        const std::uint32_t whole = rest & ~7u;
        const std::uint32_t remainder = rest & 7u;
        const std::uint32_t last = address + whole;
        appendTMEM(address, offset, whole, recorded);
        if (remainder > 4) {
            appendTMEM(last, offset, remainder - 4, recorded);
            appendTMEM(last + 4, offset, 4, recorded);
        } else if (remainder >= 1) {
            appendTMEM(last + 4, offset, remainder, recorded);
        }
    }

    // Version 5 hashes only the palette entries the texels use, in ascending order; a run of
    // used entries is one contiguous piece of the palette.
    void appendUsedPaletteEntries(std::uint32_t paletteOffset, bool fourBitIndices) {
        std::array<bool, 256> usedEntries{};
        std::uint32_t entryCount = 256;
        if (fourBitIndices) {
            entryCount = 16;
            for (std::uint32_t value = 0; value < 256; ++value) {
                if (!usedValues_[value]) continue;
                usedEntries[value & 15] = true;
                usedEntries[value >> 4] = true;
            }
        } else {
            usedEntries = usedValues_;
        }
        std::uint32_t entry = 0;
        while (entry < entryCount) {
            if (!usedEntries[entry]) {
                ++entry;
                continue;
            }
            std::uint32_t end = entry + 1;
            while (end < entryCount && usedEntries[end]) ++end;
            appendTMEM(paletteOffset + entry * paletteEntryBytes, 0, (end - entry) * paletteEntryBytes, false);
            entry = end;
        }
    }

    void appendBytes(const std::uint8_t* bytes, std::size_t size) { input_.append(bytes, size); }
    std::uint64_t digest() { return input_.digest(); }

private:
    std::span<const std::uint8_t, tmemBytes> tmem_;
    std::uint32_t version_;
    std::uint32_t tmemSize_;
    bool recordUsedValues_;
    std::array<bool, 256> usedValues_{};
    HashInput input_;
};

}  // namespace

std::uint64_t hashTMEM(std::span<const std::uint8_t, 4096> tmem, const TileDescriptor& tile, std::uint16_t width,
                       std::uint16_t height, std::uint32_t tlut, std::uint32_t version) {
    const std::uint8_t fmt = tile.fmt;
    const std::uint8_t siz = tile.siz & 3;
    const std::uint32_t palette = tile.palette & 15;
    const bool split = fmt == 0 && siz == 3;
    const bool halfPalette = tlut != 0 && version >= 3;
    const std::uint32_t tmemSize = (split || halfPalette) ? halfBytes : tmemBytes;
    const std::uint32_t mask = tmemSize - 1;
    const std::uint32_t shift = split ? 2 : siz;
    const std::uint32_t rowBytes = std::max(1u, (std::uint32_t{width} << shift) >> 1);
    const std::uint32_t stride = std::uint32_t{tile.line} * 8;
    const std::uint32_t start = (std::uint32_t{tile.tmem} * 8) & mask;
    const std::uint32_t halves = split ? 2 : 1;

    TMEMHasher hasher(tmem, version, tmemSize, version >= 5 && tlut != 0);
    if (version < 2 || stride <= rowBytes) {
        // Wraps in 32 bits for a height of 0; appendRange keeps the read inside TMEM.
        const std::uint32_t length = (std::uint32_t{height} - 1) * stride + rowBytes;
        for (std::uint32_t half = 0; half < halves; ++half) hasher.appendRange(start, half * halfBytes, length, false);
    } else {
        for (std::uint32_t half = 0; half < halves; ++half) {
            for (std::uint32_t row = 0; row < height; ++row) {
                hasher.appendRange((start + row * stride) & mask, half * halfBytes, rowBytes, (row & 1) != 0);
            }
        }
    }

    if (tlut != 0) {
        const std::uint32_t paletteOffset = siz != 0 ? halfBytes : halfBytes + palette * 16 * paletteEntryBytes;
        if (version < 5) {
            hasher.appendTMEM(paletteOffset, 0, siz != 0 ? halfBytes : 16 * paletteEntryBytes, false);
        } else {
            hasher.appendUsedPaletteEntries(paletteOffset, siz == 0);
        }
    }

    const std::uint8_t parameters[12] = {
        static_cast<std::uint8_t>(width),       static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height),      static_cast<std::uint8_t>(height >> 8),
        static_cast<std::uint8_t>(tlut),        static_cast<std::uint8_t>(tlut >> 8),
        static_cast<std::uint8_t>(tlut >> 16),  static_cast<std::uint8_t>(tlut >> 24),
        static_cast<std::uint8_t>(tile.line),   static_cast<std::uint8_t>(tile.line >> 8),
        siz,                                    fmt};
    hasher.appendBytes(parameters, sizeof parameters);
    return hasher.digest();
}

}  // namespace Lumora
