#pragma once
// The key of a raster shader: the RDP state of a draw as five words.

#include <cstdint>
#include <string>

namespace Lumora {

struct ShaderDescription {
    std::uint32_t ccL = 0;
    std::uint32_t ccH = 0;
    std::uint32_t omL = 0;
    std::uint32_t omH = 0;
    std::uint32_t flags = 0;

    // XXH3-64 of the five words as 20 little-endian bytes in field order.
    static std::uint64_t hash(const ShaderDescription& description);
    // The statements that build the value `rp` of the description in shader text.
    static std::string toShaderText(const ShaderDescription& description);
};
static_assert(sizeof(ShaderDescription) == 20);

}  // namespace Lumora
