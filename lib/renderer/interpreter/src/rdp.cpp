/*
 * Holds RDP register state: color, depth and texture images, eight tile descriptors, colors, other
 * modes, convert and key values and the scissor. Colors, combine, fill, prim depth and scissor
 * live in stacks whose top entry, reached through current(), is what setters write and pops
 * restore. Each setter reports a DrawAttribute to the owning State, and several return early when
 * the value is unchanged. Scissor edges can be offset, placed relative to the color image width
 * and clamped through RectAlign. A table of raw command lengths in 8-byte words supports the raw
 * stream walk.
 */
#include "lumora/interpreter/rdp.hpp"

#include <algorithm>

#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t bit31 = 0x80000000u;

// Top byte is red; each channel maps to [0, 1], so 0xFF800000 gives (1, 0.502, 0, 0).
Color unpackColor(std::uint32_t rgba) {
    return {static_cast<float>(rgba >> 24) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

// The float nearest 1/65535.
constexpr float deltaZScale = 1.5259022e-05f;

// Texture rectangles take two words; triangles four, with eight more for shade, eight for
// texture and two for depth coefficients; every other command one.
std::array<std::uint8_t, 256> rawCommandLengths() {
    // Example lengths: 0x0F is 4 + 8 + 8 + 2 = 22 words, 0x24 and 0x25 are 2.
    std::array<std::uint8_t, 256> lengths{};
    for (std::uint32_t n = 0; n < lengths.size(); ++n) {
        std::uint32_t length = 1;
        if ((n & 0xFE) == 0x24) {
            length = 2;
        } else if (n >= 0x08 && n <= 0x0F) {
            length = 4 + ((n & 4) != 0 ? 8 : 0) + ((n & 2) != 0 ? 8 : 0) + ((n & 1) != 0 ? 2 : 0);
        }
        lengths[n] = static_cast<std::uint8_t>(length);
    }
    return lengths;
}

}  // namespace

// The State's reset sets the registers right after construction.
RDP::RDP(State& owner) : state(owner), cmdLengths(rawCommandLengths()) {}

// Every stack returns to depth 1 with a cleared base entry. The held raw command is dropped, so
// the next raw walk cannot resume a stale command.
void RDP::reset() {
    for (auto* depth : {&combineStack.depth, &envStack.depth, &primStack.depth, &primDepthStack.depth,
                        &blendStack.depth, &fogStack.depth, &fillStack.depth, &scissorStack.depth}) {
        *depth = 1;
    }
    envStack.entries[0] = {};
    primStack.entries[0] = {};
    primDepthStack.entries[0] = {};
    fogStack.entries[0] = {};
    blendStack.entries[0] = {};
    fillStack.entries[0] = 0;
    otherModeLow = 0;
    otherModeHigh = 0;
    combineStack.entries[0] = 0;
    convertK = {};
    keyCenter = {};
    keyScale = {};
    scissorStack.entries[0].rect = FixedRect(0, 0, 8192, 8192);
    scissorStack.entries[0].mode = 0;
    partialCommand.heldBytes = 0;
    partialCommand.missingBytes = 0;
    resetExtended();
}

// Also run by reset, so the extended state always starts cleared with the rest.
void RDP::resetExtended() {
    scissorStack.entries[0].leftOrigin = RectAlign::noOrigin;
    scissorStack.entries[0].rightOrigin = RectAlign::noOrigin;
    extendedFlags = 0;
    rectAlign = {};
    scissorAlign = {};
    rectMode = 0;
    autoAlign = 0;
}

// With extended addressing and bit 31 set, 31 bits are kept, otherwise 24; for example 0x81000000
// becomes 0x01000000 or 0.
std::uint32_t RDP::maskImageAddress(std::uint32_t address) const {
    if (state.extended.addressing && (address & bit31) != 0) return address & 0x7FFFFFFF;
    return address & 0x00FFFFFF;
}

void RDP::markChanged(std::uint32_t attribute) { state.markAttributeChanged(attribute); }

// Compared after masking, so addresses differing only in masked bits count as the same image; a
// change raises colorImageChanged instead of a draw attribute.
void RDP::setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    const std::uint32_t masked = maskImageAddress(address);
    if (colorImage.fmt == fmt && colorImage.siz == siz && colorImage.width == width && colorImage.address == masked) return;
    colorImage = {masked, fmt, siz, width};
    colorImageChanged = true;
}

void RDP::setDepthImage(std::uint32_t address) {
    const std::uint32_t masked = maskImageAddress(address);
    if (masked == depthImageAddress) return;
    depthImageAddress = masked;
    depthImageChanged = true;
}

// Unlike the color and depth images, this always marks textures changed, even for identical
// values.
void RDP::setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    textureImage = {maskImageAddress(address), fmt, siz, width};
    markChanged(DrawAttribute::Texture);
}

void RDP::setCombine(std::uint64_t combine) {
    if (combineStack.current() == combine) return;
    combineStack.current() = combine;
    markChanged(DrawAttribute::Combine);
}

void RDP::popCombine() { pop(combineStack, DrawAttribute::Combine); }

void RDP::setTile(std::uint8_t tile, std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem,
                  std::uint8_t palette, std::uint8_t cmt, std::uint8_t cms, std::uint8_t maskt, std::uint8_t masks,
                  std::uint8_t shiftt, std::uint8_t shifts) {
    // The tile index wraps to eight descriptors, so tile 9 writes tile 1.
    TileDescriptor& t = tiles[tile & 7];
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmem;
    t.palette = palette;
    t.cmt = cmt;
    t.cms = cms;
    t.maskt = maskt;
    t.masks = masks;
    t.shiftt = shiftt;
    t.shifts = shifts;
    markChanged(DrawAttribute::Texture);
}

void RDP::setTileSize(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    TileDescriptor& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    markChanged(DrawAttribute::Texture);
}

void RDP::setTileReplacementHash(std::uint8_t tile, std::uint64_t hash) {
    tileReplacementHashes[tile & 7] = hash;
    markChanged(DrawAttribute::Texture);
}

void RDP::setEnvColor(std::uint32_t rgba) {
    envStack.current() = unpackColor(rgba);
    markChanged(DrawAttribute::EnvColor);
}

// The LOD fraction is scaled by 1/256 and the minimum level by 1/32; a fraction of 128 gives 0.5.
void RDP::setPrimColor(std::uint8_t lodFraction, std::uint8_t minLevel, std::uint32_t rgba) {
    PrimEntry& entry = primStack.current();
    entry.color = unpackColor(rgba);
    entry.lod[0] = static_cast<float>(lodFraction) / 256.0f;
    entry.lod[1] = static_cast<float>(minLevel) / 32.0f;
    markChanged(DrawAttribute::PrimColor);
}

void RDP::setBlendColor(std::uint32_t rgba) {
    blendStack.current() = unpackColor(rgba);
    markChanged(DrawAttribute::BlendColor);
}

void RDP::setFogColor(std::uint32_t rgba) {
    fogStack.current() = unpackColor(rgba);
    markChanged(DrawAttribute::FogColor);
}

void RDP::setFillColor(std::uint32_t value) {
    fillStack.current() = value;
    markChanged(DrawAttribute::FillColor);
}

void RDP::setPrimDepth(std::uint16_t z, std::uint16_t deltaZ) {
    auto& entry = primDepthStack.current();
    // Bit 15 is dropped, so z lies in [0, 32767/32768].
    entry[0] = static_cast<float>(z & 0x7FFF) / 32768.0f;
    entry[1] = static_cast<float>(deltaZ) * deltaZScale;
    markChanged(DrawAttribute::PrimDepth);
}

// Both words must match to skip the change mark.
void RDP::setOtherMode(std::uint32_t high, std::uint32_t low) {
    if (high == otherModeHigh && low == otherModeLow) return;
    otherModeHigh = high;
    otherModeLow = low;
    markChanged(DrawAttribute::OtherMode);
}

void RDP::setScissor(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) {
    setScissorAligned(mode, ulx, uly, lrx, lry, scissorAlign);
}

void RDP::setScissorAligned(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                            const RectAlign& align) {
    // Raised to the minimum first, so the maximum wins where they cross.
    const auto limit = [](std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
        return std::min(std::max(value, minimum), maximum);
    };
    // Offsets are added before origin placement; only the x edges use an origin, and the result is
    // then clamped to the alignment's bounds.
    const std::int32_t x0 = applyOrigin(ulx + align.ulxOffset, align.leftOrigin);
    const std::int32_t x1 = applyOrigin(lrx + align.lrxOffset, align.rightOrigin);
    ScissorEntry& entry = scissorStack.current();
    entry.rect = FixedRect(limit(x0, align.minX, align.maxX), limit(uly + align.ulyOffset, align.minY, align.maxY),
                           limit(x1, align.minX, align.maxX), limit(lry + align.lryOffset, align.minY, align.maxY));
    entry.mode = mode;
    // The origins are stored with the entry so later users know how its x edges were placed.
    entry.leftOrigin = align.leftOrigin;
    entry.rightOrigin = align.rightOrigin;
    markChanged(DrawAttribute::Scissor);
}

void RDP::popScissor() { pop(scissorStack, DrawAttribute::Scissor); }

void RDP::setConvert(const std::array<std::int32_t, 6>& k) {
    convertK = k;
    markChanged(DrawAttribute::Convert);
}

void RDP::setKeyR(std::uint32_t centerR, std::uint32_t scaleR, std::uint32_t) {
    keyCenter[0] = static_cast<float>(centerR) / 255.0f;
    keyScale[0] = static_cast<float>(scaleR) / 255.0f;
    markChanged(DrawAttribute::Key);
}

void RDP::setKeyGB(std::uint32_t centerG, std::uint32_t scaleG, std::uint32_t, std::uint32_t centerB,
                   std::uint32_t scaleB) {
    keyCenter[1] = static_cast<float>(centerG) / 255.0f;
    keyScale[1] = static_cast<float>(scaleG) / 255.0f;
    keyCenter[2] = static_cast<float>(centerB) / 255.0f;
    keyScale[2] = static_cast<float>(scaleB) / 255.0f;
    markChanged(DrawAttribute::Key);
}

// extendedFlags bits: flag 0 is bit 0, flag 1 takes bits 1 and 2, flag 3 is bit 3.
void RDP::setExtendedFlag0(bool enabled) {
    extendedFlags = (extendedFlags & ~1u) | (enabled ? 1u : 0u);
    markChanged(DrawAttribute::ExtendedRDPFlags);
}

void RDP::setExtendedFlag1(std::uint32_t value) {
    // Only the low two bits of value are kept; 5 sets bit 1 alone.
    extendedFlags = (extendedFlags & ~6u) | ((value & 3u) << 1);
    markChanged(DrawAttribute::ExtendedRDPFlags);
}

void RDP::setExtendedFlag3(bool enabled) {
    extendedFlags = (extendedFlags & ~8u) | (enabled ? 8u : 0u);
    markChanged(DrawAttribute::ExtendedRDPFlags);
}

void RDP::popEnvColor() { pop(envStack, DrawAttribute::EnvColor); }
void RDP::popPrimColor() { pop(primStack, DrawAttribute::PrimColor); }
void RDP::popBlendColor() { pop(blendStack, DrawAttribute::BlendColor); }
void RDP::popFogColor() { pop(fogStack, DrawAttribute::FogColor); }
void RDP::popFillColor() { pop(fillStack, DrawAttribute::FillColor); }

// An origin above 0x7FF leaves x as is; otherwise it adds width × origin / 256, so with width 320
// an origin of 256 adds 320 and 128 adds 160.
std::int32_t RDP::applyOrigin(std::int32_t x, std::uint16_t origin) const {
    if (origin > 0x7FF) return x;
    return x + static_cast<std::int32_t>((std::int64_t{colorImage.width} * origin) >> 8);
}

}  // namespace Lumora
