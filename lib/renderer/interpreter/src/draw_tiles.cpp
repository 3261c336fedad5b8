/*
 * Turns a tile descriptor's wrap modes, masks, shifts and 10.2 bounds into the sampled size, byte
 * span, shift scale, a filled RDPTile and a sampler index. A zero mask is treated as clamping
 * throughout.
 */
#include "lumora/interpreter/draw_tiles.hpp"

#include <algorithm>

namespace Lumora {
namespace {

constexpr std::uint8_t clampBit = 2;

// A clamped axis, including any with mask 0, gives 2: cm 1 with mask 3 gives 1, but cm 1 with mask
// 0 gives 2.
std::uint32_t samplerMode(std::uint8_t cm, std::uint8_t mask) {
    const std::uint32_t mode = cm | (mask == 0 ? clampBit : 0u);
    return mode >= 2 ? 2 : mode;
}

bool coversOnePeriod(std::uint8_t cm, std::uint8_t mask, std::uint16_t ul, std::uint16_t lr) {
    if (mask == 0 || (cm & clampBit) == 0) return true;
    const auto texels = static_cast<std::uint16_t>((lr >> 2) + 1 - (ul >> 2));
    return texels == static_cast<std::uint16_t>(1u << mask);
}

}  // namespace

std::uint16_t tileSampleSize(std::uint8_t cm, std::uint8_t mask, std::uint16_t ul, std::uint16_t lr) {
    std::uint32_t clampLimit = 0xFFFF;
    if ((cm & clampBit) != 0 || mask == 0) {
        std::int32_t d = static_cast<std::int32_t>(lr) - static_cast<std::int32_t>(ul);
        // Adding 3 below -4 turns the arithmetic shift's floor into rounding toward zero; ul 0, lr
        // 124 gives (124 + 4) >> 2 = 32.
        d = (d + (d < -4 ? 3 : 0) + 4) >> 2;
        clampLimit = static_cast<std::uint32_t>(std::max(d, 1));
    }
    // Masks above 15 come from outside input; they cannot narrow a 16-bit size.
    const std::uint32_t maskLimit = mask != 0 && mask < 16 ? 1u << mask : 0xFFFF;
    return static_cast<std::uint16_t>(std::min({maskLimit, clampLimit, std::uint32_t{0xFFFF}}));
}

std::uint32_t tileSampleBytes(const TileDescriptor& tile, std::uint16_t sampleWidth, std::uint16_t sampleHeight) {
    const std::uint32_t rowBytes = (std::uint32_t{sampleWidth} << std::min<std::uint8_t>(tile.siz, 2)) >> 1;
    return rowBytes + (std::uint32_t{sampleHeight} * 8 - 8) * tile.line;
}

float tileShiftFactor(std::uint8_t shift) {
    if (shift == 0) return 1.0f;
    if (shift <= 10) return 1.0f / static_cast<float>(1u << shift);
    // Shifts 11 to 15 multiply by 2^(16 - shift), so 11 gives 32 and 15 gives 2; larger values act
    // as 15.
    return static_cast<float>(1u << (16 - std::min<std::uint8_t>(shift, 15)));
}

RDPTile makeRDPTile(const TileDescriptor& tile, bool textureEnabled) {
    RDPTile g;
    g.fmt = tile.fmt;
    g.siz = tile.siz;
    g.stride = tile.line * 8;
    g.address = tile.tmem * 8;
    g.palette = tile.palette;
    g.masks = tile.masks == 0 ? 0 : 1 << (tile.masks & 15);
    g.maskt = tile.maskt == 0 ? 0 : 1 << (tile.maskt & 15);
    g.shifts = tileShiftFactor(tile.shifts);
    g.shiftt = tileShiftFactor(tile.shiftt);
    g.uls = tile.uls;
    g.ult = tile.ult;
    // With texturing off, the tile collapses to its upper-left texel and both axes are forced to
    // clamp.
    g.lrs = textureEnabled ? tile.lrs : tile.uls;
    g.lrt = textureEnabled ? tile.lrt : tile.ult;
    const std::int32_t forcedClamp = textureEnabled ? 0 : clampBit;
    g.cms = tile.cms | (tile.masks == 0 ? clampBit : 0) | forcedClamp;
    g.cmt = tile.cmt | (tile.maskt == 0 ? clampBit : 0) | forcedClamp;
    return g;
}

// Returns 0 when a clamped, masked axis spans anything but exactly one mask period (ul 0, lr 124
// is 32 texels, matching mask 5), else 1 + 3 * s + t in 1..9: s mode 1, t mode 0 gives 4.
std::uint32_t nativeSampler(const TileDescriptor& tile) {
    if (!coversOnePeriod(tile.cms, tile.masks, tile.uls, tile.lrs)) return 0;
    if (!coversOnePeriod(tile.cmt, tile.maskt, tile.ult, tile.lrt)) return 0;
    return 1 + 3 * samplerMode(tile.cms, tile.masks) + samplerMode(tile.cmt, tile.maskt);
}

}  // namespace Lumora
