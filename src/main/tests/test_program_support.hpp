#pragma once
// What the test builds of the program share: the digest of the image each takes as the game,
// and the rows that tell the renderer a synthetic image's microcode.

#include <cstdint>
#include <span>

#include <xxhash.h>

#include "lumora/interpreter/gbi_manager.hpp"

namespace port_test {

inline std::uint64_t image_digest(std::span<const std::uint8_t> image) {
    return XXH3_64bits(image.data(), image.size());
}

// Rows that name the microcode `descriptor` for a text and a data segment whose words are
// these, as RDRAM keeps them; added before the renderer starts.
inline void add_microcode_rows(std::span<const std::uint32_t> text, std::span<const std::uint32_t> data,
                               const char* descriptor) {
    const auto row = [descriptor](std::span<const std::uint32_t> words) {
        return Lumora::GBISegmentEntry{static_cast<std::uint32_t>(words.size_bytes()),
                                       XXH3_64bits(words.data(), words.size_bytes()),
                                       {Lumora::GBIDatabase::descriptor(descriptor)}};
    };
    Lumora::GBIDatabase rows;
    rows.text.push_back(row(text));
    rows.data.push_back(row(data));
    Lumora::GBIDatabase::addProgramRows(rows);
}

}  // namespace port_test
