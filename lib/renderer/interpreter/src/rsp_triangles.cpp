/*
 * Turns vertex slots into triangles and lines in the current workload's draw data, and tracks the
 * screen areas each framebuffer pair may have touched. drawIndexedTriangle resolves slots, keeps
 * the draw call's projection and texture settings current, appends face indices and calls
 * extendTriangleAreas, which merges rectangles into the pair's triangle, color and depth areas.
 * Slots used by a triangle are flagged in usedVertexMask, so modifyVertex edits a copy made by
 * duplicateVertex rather than data that earlier triangles refer to. drawLine builds a quad of
 * duplicated vertices offset on screen, and the vertex-rect commands reuse drawIndexedTriangle.
 */
#include <algorithm>
#include <cmath>

#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/rsp.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

// Bit of the low other-mode word that makes a drawn triangle also extend the pair's depth area.
constexpr std::uint32_t depthUpdateBit = 0x20;

// The rectangle of two corners in quarter pixels, upper-left first.
FixedRect cornersRect(float x0, float y0, float x1, float y1) {
    // Coordinates round to the nearest quarter pixel and the corners are sorted, so (10.1, 5) and
    // (2, 7.9) give {8, 20, 40, 32}.
    const auto ax = static_cast<std::int32_t>(std::lroundf(x0 * 4.0f));
    const auto ay = static_cast<std::int32_t>(std::lroundf(y0 * 4.0f));
    const auto bx = static_cast<std::int32_t>(std::lroundf(x1 * 4.0f));
    const auto by = static_cast<std::int32_t>(std::lroundf(y1 * 4.0f));
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Slots index a 256-bit mask held in four words, so slot must be below 256.
void setUsed(std::array<std::uint64_t, 4>& mask, std::uint32_t slot) { mask[slot / 64] |= std::uint64_t{1} << (slot % 64); }
bool isUsed(const std::array<std::uint64_t, 4>& mask, std::uint32_t slot) { return (mask[slot / 64] >> (slot % 64) & 1u) != 0; }

template <typename T>
void duplicate(std::vector<T>& values, std::size_t i, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        // The value is copied before push_back, because push_back may reallocate and invalidate a
        // reference into values.
        const T value = values[i * width + k];
        values.push_back(value);
    }
}

}  // namespace

void RSP::drawIndexedTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool raw) {
    std::array<std::uint32_t, 3> indices{a, b, c};
    // Raw indices already point into the draw data and are only range-checked. Slot indices go
    // through vertexIndex, which can reload a stale slot. Either failure drops the triangle.
    if (raw) {
        const std::size_t vertices = state.currentWorkload().drawData.worldIndices.size();
        if (std::any_of(indices.begin(), indices.end(), [&](std::uint32_t i) { return i >= vertices; })) return;
    } else {
        for (std::uint32_t& slot : indices) {
            const std::optional<std::uint32_t> index = vertexIndex(slot);
            if (!index) return;
            slot = *index;
        }
    }
    const std::uint32_t g = geometryMode();
    // When every cull bit is set, the triangle is dropped before anything is recorded.
    if ((~g & cullBothMask) == 0) return;

    state.rdp.checkFramebufferPair();
    Workload& workload = state.currentWorkload();
    const std::uint32_t type = projectionType();
    // If the pair's last projection differs, state is flushed and addViewProjection records the
    // current type before this triangle is added.
    if (!workload.framebufferPairs[workload.currentFramebufferPairIndex()].lastProjectionMatches(viewProjIndex, type)) {
        state.flush();
        addViewProjection(type);
    }
    DrawCall& call = state.drawCall;
    if (call.textureEnabled != textureOn || call.firstTile != textureTile || call.lodTileCount != textureLevels) {
        call.textureEnabled = textureOn;
        call.firstTile = textureTile;
        call.lodTileCount = textureLevels;
        state.markAttributeChanged(DrawAttribute::Texture);
    }
    // When submitIfChanged reports a submission, the changed attributes, including the texture
    // fields just set, are applied before this triangle's indices are appended.
    if (state.submitIfChanged()) state.applyChangedAttributes();

    const bool frontCulled = (g & cullBothMask) == cullFrontValue;
    // Front culling reverses the winding by swapping the first and third index, so
    // extendTriangleAreas can use one sign test for either cull mode.
    if (frontCulled) std::swap(indices[0], indices[2]);
    if (!raw) {
        // Slots are flagged by their slot numbers, not their draw-data indices, and raw draws flag
        // nothing.
        for (std::uint32_t slot : {a, b, c}) setUsed(usedVertexMask, slot);
    }
    DrawData& data = workload.drawData;
    for (std::uint32_t i : indices) {
        state.rdp.extendTileTexcoordBounds(data.tcFloats[2 * std::size_t{i}], data.tcFloats[2 * std::size_t{i} + 1]);
        data.faceIndices.push_back(i);
        // The call tracks the range of world matrices its vertices use, and tcFloats must hold two
        // values per vertex for the bounds lookup above.
        call.minWorldMatrix = std::min(call.minWorldMatrix, data.worldIndices[i]);
        call.maxWorldMatrix = std::max(call.maxWorldMatrix, data.worldIndices[i]);
    }
    extendTriangleAreas(indices, g);
    ++call.triangleCount;
}

void RSP::extendTriangleAreas(const std::array<std::uint32_t, 3>& indices, std::uint32_t g) {
    const DrawData& data = state.currentWorkload().drawData;
    int behind = 0;
    bool nan = false;
    bool large = false;
    for (std::uint32_t i : indices) {
        const Vector4& screen = data.posScreen[i];
        // A w that is not positive, NaN included, counts as behind the eye. Otherwise the vertex
        // is noted for NaN screen coordinates or for a coordinate whose square reaches 16777216,
        // that is, a magnitude of 4096 or more.
        if (!(data.posTransformed[i][3] > 0.0f)) {
            ++behind;
        } else if (std::isnan(screen[0]) || std::isnan(screen[1])) {
            nan = true;
        } else if (screen[0] * screen[0] >= 16777216.0f || screen[1] * screen[1] >= 16777216.0f) {
            large = true;
        }
    }
    // With one or two vertices behind, or with NaN, the screen coordinates cannot bound the
    // triangle, so the whole scissor is used below.
    const bool partial = behind == 1 || behind == 2 || nan;
    bool visible = behind < 3;
    // The winding test runs only when a cull bit is set and all three coordinates are usable, and
    // a non-negative result counts as visible. The result affects only area tracking, since the
    // indices are already appended.
    if ((g & cullBothMask) != 0 && behind == 0 && !nan && !large) {
        const Vector4& p0 = data.posScreen[indices[0]];
        const Vector4& p1 = data.posScreen[indices[1]];
        const Vector4& p2 = data.posScreen[indices[2]];
        visible = (p1[1] - p0[1]) * (p2[0] - p0[0]) - (p2[1] - p0[1]) * (p1[0] - p0[0]) >= 0.0f;
    }

    const FixedRect& scissor = state.rdp.scissorStack.current().rect;
    // A null scissor records no area at all.
    if (scissor.isNull()) return;
    Workload& workload = state.currentWorkload();
    FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    const RSPViewport& v = viewportStack[static_cast<std::size_t>(viewportStackSize - 1)];
    const FixedRect viewport = cornersRect(v.translate[0] - v.scale[0], v.translate[1] - v.scale[1],
                                           v.translate[0] + v.scale[0], v.translate[1] + v.scale[1]);
    const FixedRect inside = viewport.intersection(scissor);
    // The overlap of viewport and scissor is merged into triangleArea even for triangles judged
    // invisible.
    if (!inside.isNull()) pair.triangleArea.merge(inside);
    if (!visible) return;

    pair.extendDrawnRect(scissor);
    FixedRect bound = scissor;
    if (!partial) {
        bound = FixedRect();
        for (std::uint32_t i : indices) {
            const float x = std::clamp(data.posScreen[i][0], -8192.0f, 8192.0f);
            const float y = std::clamp(data.posScreen[i][1], -8192.0f, 8192.0f);
            // Bounds are in quarter pixels after clamping to ±8192. The upper-left truncates 4x
            // and the lower-right uses 4 × ceil(x), so x = 10.3 gives 41 and 44.
            bound.ulx = std::min(bound.ulx, static_cast<std::int32_t>(4.0f * x));
            bound.uly = std::min(bound.uly, static_cast<std::int32_t>(4.0f * y));
            bound.lrx = std::max(bound.lrx, static_cast<std::int32_t>(4.0f * std::ceil(x)));
            bound.lry = std::max(bound.lry, static_cast<std::int32_t>(4.0f * std::ceil(y)));
        }
    }
    // Both corners are the viewport center minus a clipRatios entry times the matching scale, and
    // cornersRect puts them in order.
    const FixedRect guard = cornersRect(v.translate[0] - clipRatios[0] * v.scale[0], v.translate[1] - clipRatios[1] * v.scale[1],
                                        v.translate[0] - clipRatios[2] * v.scale[0], v.translate[1] - clipRatios[3] * v.scale[1]);
    const FixedRect drawn = scissor.intersection(bound).intersection(guard);
    if (drawn.isNull()) return;
    pair.colorArea.merge(drawn);
    // The depth area grows only when the low other-mode word has depthUpdateBit set.
    if ((otherModeStack[static_cast<std::size_t>(otherModeStackSize - 1)].low & depthUpdateBit) != 0) pair.depthArea.merge(drawn);
}

std::uint32_t RSP::duplicateVertex(std::uint32_t i) {
    DrawData& data = state.currentWorkload().drawData;
    // The copy's index is the old vertex count. Every per-vertex array must be duplicated here, or
    // the arrays fall out of step for later vertices.
    const auto added = static_cast<std::uint32_t>(data.worldIndices.size());
    duplicate(data.posFloats, i, 3);
    duplicate(data.velFloats, i, 3);
    duplicate(data.normColBytes, i, 4);
    duplicate(data.tcFloats, i, 2);
    duplicate(data.tcVelFloats, i, 2);
    duplicate(data.viewProjIndices, i, 1);
    duplicate(data.worldIndices, i, 1);
    duplicate(data.fogIndices, i, 1);
    duplicate(data.lightIndices, i, 1);
    duplicate(data.lightCounts, i, 1);
    duplicate(data.lookAtIndices, i, 1);
    duplicate(data.posTransformed, i, 1);
    duplicate(data.posScreen, i, 1);
    return added;
}

void RSP::drawLine(std::uint32_t p, std::uint32_t q, std::uint32_t width) {
    const std::optional<std::uint32_t> first = vertexIndex(p);
    const std::optional<std::uint32_t> second = vertexIndex(q);
    if (!first || !second) return;
    setUsed(usedVertexMask, p);
    setUsed(usedVertexMask, q);
    const std::uint32_t w = width & 0xFF;
    // h is half the quad's width in pixels, so width 2 gives (1 + 1.5) × 0.5 = 1.25.
    const float h = (static_cast<float>(w) * 0.5f + 1.5f) * 0.5f;
    std::array<std::uint32_t, 4> corners{};
    DrawData& data = state.currentWorkload().drawData;
    for (std::uint32_t k = 0; k < 4; ++k) {
        // Corners 0 and 1 copy the first endpoint and corners 2 and 3 copy the second. m is the
        // opposite endpoint, and odd k takes the other side.
        const std::uint32_t e = k < 2 ? *first : *second;
        const std::uint32_t m = k < 2 ? *second : *first;
        corners[k] = duplicateVertex(e);
        // Packs the side bit, the opposite endpoint and the width for the entry at corner * 4 + 2.
        data.modifyPosUints.insert(data.modifyPosUints.end(), {corners[k] * 4 + 2, ((k & 1) << 8) | (m << 9) | w});
        const float dx = data.posScreen[m][0] - data.posScreen[e][0];
        const float dy = data.posScreen[m][1] - data.posScreen[e][1];
        const float length2 = dx * dx + dy * dy;
        const float t = (k & 1) == 0 ? h : -h;
        const float length = std::sqrt(length2);
        Vector4& screen = data.posScreen[corners[k]];
        // Each corner moves by t along the normal (-dy, dx) / length, and a zero-length line
        // offsets only y. Endpoints (0,0) and (10,0) with h 1.25 give (0,1.25), (0,-1.25),
        // (10,-1.25) and (10,1.25).
        screen[0] = data.posScreen[e][0] - (length2 > 0.0f ? dy / length : 0.0f) * t;
        screen[1] = data.posScreen[e][1] + (length2 > 0.0f ? dx / length : 1.0f) * t;
    }
    const std::uint32_t culling = geometryMode() & cullBothMask;
    std::uint32_t& top = geometryModeStack[static_cast<std::size_t>(geometryModeStackSize - 1)];
    // Culling is lifted for the two triangles so the quad draws whatever its screen winding, then
    // restored afterwards.
    if (culling != 0) {
        top &= ~culling;
        state.markAttributeChanged(DrawAttribute::GeometryMode);
    }
    // Uses raw mode because the corners are draw-data indices, not slots.
    drawIndexedTriangle(corners[0], corners[1], corners[2], true);
    drawIndexedTriangle(corners[0], corners[2], corners[3], true);
    if (culling != 0) {
        top |= culling;
        state.markAttributeChanged(DrawAttribute::GeometryMode);
    }
}

void RSP::modifyVertex(std::uint32_t slot, std::uint32_t offset, std::uint32_t value) {
    slot &= 0xFFFF;
    const std::optional<std::uint32_t> index = vertexIndex(slot);
    if (!index) return;
    std::uint32_t i = *index;
    // A slot already used by a triangle is copied so that earlier triangles keep the old data. The
    // slot then points at the copy and counts as unused again.
    if (isUsed(usedVertexMask, slot)) {
        i = duplicateVertex(i);
        vertexIndices[slot] = i;
        usedVertexMask[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
    }
    DrawData& data = state.currentWorkload().drawData;
    // value splits into two signed 16-bit halves, high half first.
    const auto high = static_cast<float>(static_cast<std::int16_t>(value >> 16));
    const auto low = static_cast<float>(static_cast<std::int16_t>(value & 0xFFFF));
    switch (offset & 0xFFFF) {
        case 0x10:
            // Color bytes are stored most significant first. Fog index, light index and light
            // count are reset to 0 for this vertex.
            for (std::size_t c = 0; c < 4; ++c) data.normColBytes[4 * std::size_t{i} + c] = static_cast<std::uint8_t>(value >> (24 - 8 * c));
            data.fogIndices[i] = 0;
            data.lightIndices[i] = 0;
            data.lightCounts[i] = 0;
            break;
        case 0x14:
            // Texture coordinates have 5 fractional bits, so value 0x00400020 gives s 2.0 and t
            // 1.0.
            data.tcFloats[2 * std::size_t{i}] = high / 32.0f;
            data.tcFloats[2 * std::size_t{i} + 1] = low / 32.0f;
            data.lookAtIndices[i] = 0;
            break;
        case 0x18:
            // Screen x and y are in quarter pixels, so a high half of 40 gives 10.0. The raw value
            // is also recorded at entry i * 4.
            data.modifyPosUints.insert(data.modifyPosUints.end(), {i * 4, value});
            data.posScreen[i][0] = high * 0.25f;
            data.posScreen[i][1] = low * 0.25f;
            break;
        case 0x1C:
            data.modifyPosUints.insert(data.modifyPosUints.end(), {i * 4 + 1, value});
            // z is value / 65536, and the raw value is recorded at entry i * 4 + 1.
            data.posScreen[i][2] = static_cast<float>(value) / 65536.0f;
            break;
        // Unlisted offsets change nothing beyond the copy made above.
        default:
            break;
    }
}

bool RSP::branchTaken(std::uint32_t slot, const std::optional<std::uint32_t>& index, float value, bool onDepth) {
    // A slot out of range never branches, even when branching is forced. A forced branch needs no
    // loaded vertex.
    if (slot >= vertexCount) return false;
    const EnhancementConfiguration* config = state.ext().enhancementConfig;
    if ((config != nullptr && config->forceBranch) || forceBranch != 0) return true;
    if (!index) return false;
    const DrawData& data = state.currentWorkload().drawData;
    // Depth compares against 1024 times the screen z, and otherwise against clip-space w.
    return onDepth ? value > 1024.0f * data.posScreen[*index][2] : value > data.posTransformed[*index][3];
}

void RSP::branchZ(std::uint32_t target, std::uint32_t slot, std::uint32_t value, std::uint32_t& commandAddress) {
    const std::optional<std::uint32_t> index = vertexIndex(slot);
    // value is read as 16.16 fixed point here, so 0x10000 is 1.0.
    if (branchTaken(slot, index, static_cast<float>(value) / 65536.0f, true)) commandAddress = fromSegmented(target) - 8;
}

void RSP::branchW(std::uint32_t target, std::uint32_t slot, std::uint32_t value, std::uint32_t& commandAddress) {
    const std::optional<std::uint32_t> index = vertexIndex(slot);
    // Here value compares as a whole-number w.
    if (branchTaken(slot, index, static_cast<float>(value), false)) commandAddress = fromSegmented(target) - 8;
}

void RSP::vertexRectBegin(std::uint32_t slot) {
    const std::optional<std::uint32_t> index = vertexIndex(slot & 0xFF);
    if (!index) return;
    // vertexRectMode is 1 only during this degenerate triangle of the one slot, and Extended is
    // marked at each change of the mode.
    vertexRectMode = 1;
    vertexRectIndex = *index;
    state.markAttributeChanged(DrawAttribute::Extended);
    drawIndexedTriangle(slot & 0xFF, slot & 0xFF, slot & 0xFF, false);
    vertexRectMode = 0;
    state.markAttributeChanged(DrawAttribute::Extended);
}

void RSP::vertexRectEnd() {
    // Reuses the index kept by the last vertexRectBegin and draws it raw with mode 2. Raw mode
    // only range-checks the index.
    vertexRectMode = 2;
    state.markAttributeChanged(DrawAttribute::Extended);
    drawIndexedTriangle(vertexRectIndex, vertexRectIndex, vertexRectIndex, true);
    vertexRectMode = 0;
    state.markAttributeChanged(DrawAttribute::Extended);
}

}  // namespace Lumora
