#pragma once
// Texture files in RDRAM for the texture tests: a counted block of a header, an image
// bank and a palette bank, each bank a counted block.

#include <cstdint>
#include <vector>

#include "vexo/memory.hpp"

namespace gfx_test {

struct TextureFile {
    std::vector<std::uint8_t> header;                  // at least 6 bytes
    std::vector<std::uint32_t> image_sizes;            // bytes of each image
    std::vector<std::vector<std::uint16_t>> palettes;  // colours of each palette
};

struct TextureLayout {
    std::uint32_t file = 0;
    std::uint32_t header = 0;
    std::vector<std::uint32_t> images;
    std::vector<std::uint32_t> palettes;
    std::uint32_t end = 0;
};

inline std::uint32_t align8(std::uint32_t n) { return (n + 7) & ~7u; }

// Count word, then the offsets (the last one the end).
inline void put_counted(std::uint8_t* rdram, std::uint32_t at, const std::vector<std::uint32_t>& offsets) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(offsets.size() - 1));
    for (std::uint32_t i = 0; i < offsets.size(); ++i) vexo::store_u32(rdram, at + 4 + 4 * i, offsets[i]);
}

// Writes the file at `at`; the bytes of image i are 0x10 (i + 1) + position.
inline TextureLayout write_texture(std::uint8_t* rdram, std::uint32_t at, const TextureFile& f) {
    TextureLayout layout;
    layout.file = at;
    layout.header = at + 24;
    const std::uint32_t image_bank = layout.header + align8(static_cast<std::uint32_t>(f.header.size()));
    const auto image_count = static_cast<std::uint32_t>(f.image_sizes.size());
    std::uint32_t next = image_bank + align8(4 * (image_count + 2));
    std::vector<std::uint32_t> image_offsets;
    for (std::uint32_t i = 0; i < image_count; ++i) {
        layout.images.push_back(next);
        image_offsets.push_back(next - image_bank);
        for (std::uint32_t b = 0; b < f.image_sizes[i]; ++b) {
            vexo::store_u8(rdram, next + b, static_cast<std::uint8_t>(0x10 * (i + 1) + b));
        }
        next += align8(f.image_sizes[i]);
    }
    image_offsets.push_back(next - image_bank);
    const std::uint32_t palette_bank = next;
    const auto palette_count = static_cast<std::uint32_t>(f.palettes.size());
    next = palette_bank + align8(4 * (palette_count + 2));
    std::vector<std::uint32_t> palette_offsets;
    for (const auto& palette : f.palettes) {
        layout.palettes.push_back(next);
        palette_offsets.push_back(next - palette_bank);
        for (std::uint32_t c = 0; c < palette.size(); ++c) vexo::store_u16(rdram, next + 2 * c, palette[c]);
        next += align8(2 * static_cast<std::uint32_t>(palette.size()));
    }
    palette_offsets.push_back(next - palette_bank);
    layout.end = next;

    put_counted(rdram, at, {24, image_bank - at, palette_bank - at, next - at});
    for (std::uint32_t b = 0; b < f.header.size(); ++b) vexo::store_u8(rdram, layout.header + b, f.header[b]);
    put_counted(rdram, image_bank, image_offsets);
    put_counted(rdram, palette_bank, palette_offsets);
    return layout;
}

}  // namespace gfx_test
