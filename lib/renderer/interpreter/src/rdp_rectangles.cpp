/*
 * Turns fill rectangles, texture rectangles and raw triangles into draw data for the current
 * workload, with corners in quarter pixels. Rectangle commands adjust their corners for copy and
 * fill modes, then end in drawTexRect, which picks an alignment origin and, if enabled, snaps the
 * lower right to the scissor. drawTexRect then ends the framebuffer pair on a pending image change
 * and ensures a matching rectangle projection. It submits changed attributes, appends a
 * two-triangle quad with its texture coordinates, and widens the drawn areas and the per-tile
 * texture coordinate bounds. drawRawTriangles follows the same pair, projection and submit steps
 * for caller-supplied vertex arrays.
 */
#include <algorithm>
#include <cmath>

#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/rdp.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

// Bit 21 of the high other-mode word is set for cycle types 2 and 3, and cycle bits 21..20 equal
// to copyCycle select copy. depthUpdateBit is tested in the low other-mode word.
constexpr std::uint32_t copyOrFillBit = 1u << 21;
constexpr std::uint32_t copyCycle = 2;
constexpr std::uint32_t depthUpdateBit = 1u << 5;
constexpr float texelUnit = 0.03125f;  // s10.5 to texels

// Six x, y, z, w vertices form two triangles over the clip square, in this order: upper left,
// upper right, lower left, then lower right, upper right, lower left. The texture coordinates in
// drawTexRect follow the same order.
constexpr float quadPositions[24] = {-1, 1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1};

// Where a texture coordinate lands `span` pixels from the rectangle's start, in texels.
float texcoordAt(std::int32_t span, std::int32_t step, std::int32_t start) {
    // start is s10.5 and step is s5.10 per unit of span, so the result is start / 32 + span * step
    // / 1024 texels, floored to 1/32 by the shift. Example: span 320, step 1024 and start 0 give
    // (320 * 1024 * 4) >> 7 = 10240, times 1/32 = 320 texels.
    return static_cast<float>((span * step * 4 + start * 128) >> 7) * texelUnit;
}

// A vertex position in quarter pixels, truncated. Positions are first held to the RDP's
// signed 16-bit pixel range: raw triangle edges reach some 5.4e8 pixels, where four times the
// position no longer fits 32 bits, and no scissor the RDP sets reaches that far.
std::int32_t toQuarterPixels(float pixels) {
    constexpr float limit = 32768.0f;
    // fmin and fmax return the non-NaN argument, so a NaN position clamps to the upper limit.
    return static_cast<std::int32_t>(std::fmax(-limit, std::fmin(limit, pixels)) * 4.0f);
}

}  // namespace

void RDP::selectTiles(std::uint8_t tile, std::uint8_t count) {
    DrawCall& call = state.drawCall;
    // Texture state is marked changed only when the enabled flag, the first tile or the tile count
    // differs.
    if (call.textureEnabled != 0 && call.firstTile == tile && call.lodTileCount == count) return;
    call.textureEnabled = 1;
    call.firstTile = tile;
    call.lodTileCount = count;
    markChanged(DrawAttribute::Texture);
}

void RDP::fillRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) {
    fillRectAligned(ulx, uly, lrx, lry, rectAlign);
}

void RDP::fillRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, const RectAlign& align) {
    // Inverted rectangles are dropped. In copy or fill mode the lower-right corner moves to the
    // last quarter of its pixel so that the pixel is covered; for example, 1276 becomes 1279.
    if (lrx < ulx || lry < uly) return;
    if ((otherModeHigh & copyOrFillBit) != 0) {
        lrx |= 3;
        lry |= 3;
    }
    drawTexRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, align);
}

void RDP::texRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::uint8_t tile, std::int16_t s,
                  std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip) {
    texRectAligned(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlign);
}

void RDP::texRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::uint8_t tile,
                         std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip,
                         const RectAlign& align) {
    selectTiles(tile & 7, 1);
    // In copy mode the lower-right corner is widened the same way, and dsdx is divided by four
    // with an arithmetic shift.
    if (((otherModeHigh >> 20) & 3) == copyCycle) {
        lrx |= 3;
        lry |= 3;
        dsdx = static_cast<std::int16_t>(dsdx >> 2);
    }
    drawTexRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, align);
}

RectAlign RDP::resolveRectAlign(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                                const RectAlign& align) const {
    const auto w = static_cast<std::int32_t>(colorImage.width);
    const std::int32_t f = 4 * w;
    // f is the image width in quarter pixels. Alignment is skipped when autoAlign is off, an
    // origin is already chosen, the width is zero, or the rectangle covers the whole width (ulx at
    // or left of 0 and lrx within one pixel of the right edge).
    if (autoAlign == 0 || align.leftOrigin != RectAlign::noOrigin || align.rightOrigin != RectAlign::noOrigin || w == 0 ||
        !(ulx > 0 || lrx + 4 < f)) {
        return align;
    }
    RectAlign result = align;
    // A rectangle at least half as wide as the image is anchored on both sides. Its left edge is
    // measured from the left origin, and its right edge from the right origin with the offset
    // reduced by f.
    if (2 * (lrx - ulx) >= f) {
        result.leftOrigin = 0;
        result.rightOrigin = 0x400;
        result.lrxOffset = align.lrxOffset - f;
        return result;
    }
    const std::int32_t cx = (ulx + lrx) / 2;
    const std::int32_t cy = (uly + lry) / 2;
    bool leftOrRight = false;
    std::uint16_t origin = RectAlign::noOrigin;
    // Otherwise the centre decides. A centre high up (cy below 3w/4), or moderately high and
    // outside 0.3f..0.7f, aligns by which side of 0.5f it lies on. A low centre (cy above 9w/4)
    // aligns by the side of 0.6f, and any other centre keeps noOrigin. Example with w = 320: a
    // centre at cx 1100, cy 100 is high up and right of 640, so the origin becomes 0x400 and both
    // offsets drop by 1280.
    if (cy < (3 * w) >> 2 || (cy < w && (cx < (12 * w) / 10 || cx > (28 * w) / 10))) {
        leftOrRight = true;
    } else if (cy > (9 * w) >> 2) {
        origin = cx < (12 * w) / 5 ? 0 : 0x400;
    }
    if (leftOrRight) origin = cx < 2 * w ? 0 : 0x400;
    if (origin == 0x400) {
        result.ulxOffset = align.ulxOffset - f;
        result.lrxOffset = align.lrxOffset - f;
    }
    result.leftOrigin = origin;
    result.rightOrigin = origin;
    return result;
}

void RDP::checkFramebufferPair() {
    // Runs only when a color or depth image change is pending. It then opens a new pair for the
    // current color image and depth address and clears both flags.
    if (!colorImageChanged && !depthImageChanged) return;
    state.flush();
    state.endFramebufferPair(colorImageChanged ? static_cast<std::uint32_t>(FlushReason::ColorImageChanged)
                                               : static_cast<std::uint32_t>(FlushReason::DepthImageChanged));
    state.currentWorkload().addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                               depthImageAddress);
    colorImageChanged = false;
    depthImageChanged = false;
    markChanged(DrawAttribute::FramebufferPairChange);
}

void RDP::extendDrawnAreas(const FixedRect& bound) {
    const FixedRect& scissor = scissorStack.current().rect;
    // With a null scissor nothing is recorded. The scissor is merged into the last projection, so
    // the pair must already hold one; both callers add it first.
    if (scissor.isNull()) return;
    Workload& workload = state.currentWorkload();
    FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    pair.projections[pair.projectionCount - 1].scissorRect.merge(scissor);
    const FixedRect clip = scissor.intersection(bound);
    if (clip.isNull()) return;
    pair.colorArea.merge(clip);
    if ((otherModeLow & depthUpdateBit) != 0) pair.depthArea.merge(clip);
}

void RDP::drawTexRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::int16_t s,
                      std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip, const RectAlign& align) {
    const RectAlign a = resolveRectAlign(ulx, uly, lrx, lry, align);
    // Alignment is resolved on the corners as given, before copy and fill modes floor the
    // upper-left corner to a whole pixel.
    if ((otherModeHigh & copyOrFillBit) != 0) {
        ulx &= ~3;
        uly &= ~3;
    }
    const std::int32_t x0 = ulx + a.ulxOffset;
    const std::int32_t y0 = uly + a.ulyOffset;
    std::int32_t x1 = lrx + a.lrxOffset;
    std::int32_t y1 = lry + a.lryOffset;
    const FixedRect& scissor = scissorStack.current().rect;
    // With fixRectLR, a lower-right edge within four quarter pixels of the scissor's edge moves
    // onto it, provided that edge lies right of or below the upper-left corner. For example, lrx
    // 1276 against a scissor edge at 1280 becomes 1280.
    if (state.ext().enhancementConfig->fixRectLR && !scissor.isNull()) {
        if (std::abs(x1 - scissor.lrx) < 5 && scissor.lrx > x0) x1 = scissor.lrx;
        if (std::abs(y1 - scissor.lry) < 5 && scissor.lry > y0) y1 = scissor.lry;
    }
    const FixedRect rect(applyOrigin(x0, a.leftOrigin), y0, applyOrigin(x1, a.rightOrigin), y1);
    if (rect.isEmpty()) return;

    // The pair check and the flush come before the projection and area updates, so those updates
    // land in the pair the rectangle is drawn into.
    checkFramebufferPair();
    state.flush();
    Workload& workload = state.currentWorkload();
    FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    if (!pair.lastProjectionMatches(0, Projection::Rectangle)) pair.addProjection(0, Projection::Rectangle);
    extendDrawnAreas(rect);

    const bool changed = state.submitIfChanged();
    DrawCall& call = state.drawCall;
    call.minWorldMatrix = 0;
    call.maxWorldMatrix = 0;
    call.rect = rect;
    call.rectDsdx = dsdx;
    call.rectDtdy = dtdy;
    call.rectLeftOrigin = a.leftOrigin;
    call.rectRightOrigin = a.rightOrigin;
    call.rectMode = rectMode;
    if (changed) state.applyChangedAttributes();

    DrawData& data = workload.drawData;
    data.triPosFloats.insert(data.triPosFloats.end(), std::begin(quadPositions), std::end(quadPositions));
    // Rectangle vertices carry zero colors.
    data.triColorFloats.insert(data.triColorFloats.end(), 24, 0.0f);

    const std::int32_t w = rect.width(true, true);
    const std::int32_t h = rect.height(true, true);
    // With flip, s advances down the rectangle and t across it. The spans therefore swap, and so
    // do the coordinates of the upper-right and lower-left corners.
    const std::int32_t spanS = flip ? h : w;
    const std::int32_t spanT = flip ? w : h;
    // When the top edge is not on a whole pixel, t shifts by one row's step: dtdy >> 5 in 1/32
    // texels, so dtdy 1024 adds one texel.
    const float tOffset = (y0 & 3) != 0 ? static_cast<float>(dtdy >> 5) * texelUnit : 0.0f;
    const float s0 = static_cast<float>(s) * texelUnit;
    const float t0 = static_cast<float>(t) * texelUnit + tOffset;
    const float s1 = texcoordAt(spanS, dsdx, s);
    const float t1 = texcoordAt(spanT, dtdy, t) + tOffset;
    const float a0 = flip ? s0 : s1, a1 = flip ? t1 : t0;  // upper right
    const float b0 = flip ? s1 : s0, b1 = flip ? t0 : t1;  // lower left
    data.triTcFloats.insert(data.triTcFloats.end(), {s0, t0, a0, a1, b0, b1, s1, t1, a0, a1, b0, b1});
    call.triangleCount += 2;

    // Texture coordinate bounds are kept only when the draw call has tiles. A rectangle partly
    // outside the scissor contributes only the coordinates at its clipped edges, measured from its
    // upper left, and one wholly outside contributes nothing.
    if (call.tileCount == 0) return;
    if (!scissor.isNull() && !scissor.contains(rect)) {
        const FixedRect clip = scissor.intersection(rect);
        if (clip.isNull()) return;
        const std::int32_t dL = clip.left(true) - rect.left(true);
        const std::int32_t dT = clip.top(true) - rect.top(true);
        const std::int32_t dR = clip.right(true) - rect.left(true);
        const std::int32_t dB = clip.bottom(true) - rect.top(true);
        extendTexcoordBounds(texcoordAt(flip ? dT : dL, dsdx, s), texcoordAt(flip ? dL : dT, dtdy, t) + tOffset,
                             texcoordAt(flip ? dB : dR, dsdx, s), texcoordAt(flip ? dR : dB, dtdy, t) + tOffset);
        return;
    }
    extendTexcoordBounds(s0, t0, s1, t1);
}

void RDP::extendTexcoordBounds(float s0, float t0, float s1, float t1) {
    extendTileTexcoordBounds(s0, t0);
    extendTileTexcoordBounds(s1, t1);
}

void RDP::extendTileTexcoordBounds(float s, float t) {
    const DrawCall& call = state.drawCall;
    if (call.tileCount == 0) return;
    std::vector<DrawTile>& tiles = state.currentWorkload().drawData.callTiles;
    // Bounds only grow: lower limits are truncated toward zero and upper limits are rounded up,
    // for each tile of the call that exists in callTiles.
    const auto lowS = static_cast<std::int32_t>(std::trunc(s));
    const auto lowT = static_cast<std::int32_t>(std::trunc(t));
    const auto highS = static_cast<std::int32_t>(std::ceil(s));
    const auto highT = static_cast<std::int32_t>(std::ceil(t));
    for (std::uint32_t i = call.tileIndex; i < call.tileIndex + call.tileCount && i < tiles.size(); ++i) {
        FixedRect& bounds = tiles[i].texcoordBounds;
        bounds.ulx = std::min(bounds.ulx, lowS);
        bounds.uly = std::min(bounds.uly, lowT);
        bounds.lrx = std::max(bounds.lrx, highS);
        bounds.lry = std::max(bounds.lry, highT);
    }
}

void RDP::drawRawTriangles(std::uint32_t count, const float* positions, const float* texcoords, const float* colors,
                           std::uint8_t tile, std::uint8_t levels) {
    // levels + 1 tiles are selected, starting at the masked tile.
    selectTiles(tile & 7, static_cast<std::uint8_t>(levels + 1));
    checkFramebufferPair();
    Workload& workload = state.currentWorkload();
    FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    // Unlike drawTexRect, this flushes only when a new triangle projection has to be added.
    if (!pair.lastProjectionMatches(0, Projection::Triangle)) {
        state.flush();
        pair.addProjection(0, Projection::Triangle);
    }
    const bool changed = state.submitIfChanged();
    state.drawCall.minWorldMatrix = 0;
    state.drawCall.maxWorldMatrix = 0;
    if (changed) state.applyChangedAttributes();

    DrawData& data = workload.drawData;
    const std::size_t vertices = std::size_t{count} * 3;
    // Each triangle supplies three vertices, with four position floats, two texture floats and
    // four color floats per vertex, so the arrays must hold that many.
    data.triPosFloats.insert(data.triPosFloats.end(), positions, positions + vertices * 4);
    data.triTcFloats.insert(data.triTcFloats.end(), texcoords, texcoords + vertices * 2);
    data.triColorFloats.insert(data.triColorFloats.end(), colors, colors + vertices * 4);
    state.drawCall.triangleCount += static_cast<std::int32_t>(count);

    FixedRect bound;
    // Each vertex widens the bound from its truncated position to its rounded-up position, in
    // quarter pixels.
    for (std::size_t v = 0; v < vertices; ++v) {
        const float x = positions[v * 4];
        const float y = positions[v * 4 + 1];
        bound.merge(FixedRect(toQuarterPixels(x), toQuarterPixels(y), toQuarterPixels(std::ceil(x)),
                              toQuarterPixels(std::ceil(y))));
    }
    extendDrawnAreas(bound);
}

}  // namespace Lumora
