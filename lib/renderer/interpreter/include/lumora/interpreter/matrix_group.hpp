#pragma once
// The id and interpolation settings of a group of transforms.

#include <cstdint>

namespace Lumora {

struct MatrixGroup {
    std::uint32_t id = 0;
    std::uint8_t decompose = 0;
    std::uint8_t position = 0;
    std::uint8_t rotation = 0;
    std::uint8_t scale = 0;
    std::uint8_t skew = 0;
    std::uint8_t perspective = 0;
    std::uint8_t vertex = 0;
    std::uint8_t texcoord = 0;
    std::uint8_t tile = 0;
    std::uint8_t lookAt = 0;
    std::uint8_t order = 0;
    std::uint8_t aspect = 0;
    std::uint8_t editable = 0;

    // The group every transform belongs to until the game names one.
    static MatrixGroup defaults() { return {0xFFFFFFFF, 1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0}; }
    bool operator==(const MatrixGroup&) const = default;
};

}  // namespace Lumora
