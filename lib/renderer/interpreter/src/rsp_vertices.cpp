/*
 * Loads display-list vertices, lights, look-at vectors and fog into the current workload's draw
 * data. Vertex commands copy console records into the 16-byte vertexSlots layout: position at 0,
 * texture coordinates at 8, and the bytes that go to normColBytes at 12. loadSlots appends
 * transformed per-vertex data for a slot range and maps each slot to its draw-data index. Light,
 * look-at and fog setters only raise a changed flag; updateVertexRecords, run by loadSlots, then
 * appends a new record and stamps later vertices with its index. Slots carry a generation, and
 * vertexIndex reloads a slot from an earlier generation before returning its index.
 */
#include <algorithm>
#include <cmath>

#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/rsp.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

// Raw vertices and lights hold their bytes in console order.
std::int16_t s16At(const std::array<std::uint8_t, 16>& bytes, std::size_t offset) {
    // Reads most significant byte first, so bytes 0xFF, 0xFE give -2.
    return static_cast<std::int16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

bool slotRangeValid(std::uint32_t count, std::uint32_t firstSlot) {
    // Written as a subtraction so that firstSlot + count cannot wrap. A count of 0 is accepted.
    return firstSlot < RSP::vertexCount && count <= RSP::vertexCount - firstSlot;
}

// d.x × row 0 + d.y × row 1 + d.z × row 2.
std::array<float, 3> rotate(const Rows3& rows, float x, float y, float z) {
    std::array<float, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) out[c] = x * rows[0][c] + y * rows[1][c] + z * rows[2][c];
    return out;
}

RSPLight lightRecord(const RawLight& raw, bool positional, const Rows3& splitRotation) {
    RSPLight light;
    for (std::size_t c = 0; c < 3; ++c) {
        // Bytes 0–2 and 4–6 are the two colors, scaled from 0–255 to 0–1.
        light.col[c] = static_cast<float>(raw[c]) / 255.0f;
        light.colc[c] = static_cast<float>(raw[4 + c]) / 255.0f;
    }
    // A light is positional only when point lighting is requested and byte 3 is nonzero. Byte 3
    // then becomes kc, with kl from byte 7 and kq from byte 14, and the position is three signed
    // 16-bit values from byte 8.
    if (positional && raw[3] != 0) {
        for (std::size_t c = 0; c < 3; ++c) light.posDir[c] = static_cast<float>(s16At(raw, 8 + 2 * c));
        light.kc = raw[3];
        light.kl = raw[7];
        light.kq = raw[14];
    } else {
        // Otherwise bytes 8–10 are a signed direction, rotated by splitRotation and not
        // normalized.
        const auto d = [&](std::size_t i) { return static_cast<float>(static_cast<std::int8_t>(raw[8 + i])); };
        const std::array<float, 3> direction = rotate(splitRotation, d(0), d(1), d(2));
        for (std::size_t c = 0; c < 3; ++c) light.posDir[c] = direction[c];
    }
    return light;
}

}  // namespace

// Adding 1 keeps each generation nonzero, since vertexIndex treats 0 as never loaded.
std::uint64_t RSP::currentGeneration() const { return state.frameCounter + 1; }

void RSP::setVertex(std::uint32_t address, std::uint32_t count, std::uint32_t firstSlot) {
    if (!slotRangeValid(count, firstSlot)) return;
    const std::uint32_t a = fromSegmented(address);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each slot takes 16 bytes straight from RDRAM.
        state.rdram().copyConsoleBytes(a + 16 * i, vertexSlots[firstSlot + i].data(), 16);
    }
    loadVertices(a, firstSlot, firstSlot + count);
}

void RSP::setVertexColorIndexed(std::uint32_t address, std::uint32_t count, std::uint32_t firstSlot) {
    if (!slotRangeValid(count, firstSlot)) return;
    const std::uint32_t sum = fromSegmentedUnmasked(address);
    // With extended addressing and the top bit set, the lower 31 bits are the address. Otherwise
    // the address keeps 24 bits, aligned down to 4.
    const std::uint32_t a = state.extended.addressing && (sum & 0x80000000u) != 0 ? sum & 0x7FFFFFFF : sum & 0x00FFFFFC;
    const RDRAMView& rdram = state.rdram();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 12> record{};
        rdram.copyConsoleBytes(a + 12 * i, record.data(), record.size());
        RawVertex& slot = vertexSlots[firstSlot + i];
        slot = {};
        // Each 12-byte record is rebuilt into the 16-byte slot layout. Slot bytes 6 and 7 stay
        // zero, and record byte 7 picks the color.
        std::copy(record.begin(), record.begin() + 6, slot.begin());           // x, y, z
        std::copy(record.begin() + 8, record.begin() + 12, slot.begin() + 8);  // s, t
        // The color index is a byte offset from vertexColorBase, not multiplied by 4, and the word
        // is split most significant byte first.
        const std::uint32_t color = rdram.readU32(vertexColorBase + record[7]);
        for (std::size_t c = 0; c < 4; ++c) slot[12 + c] = static_cast<std::uint8_t>(color >> (24 - 8 * c));
    }
    loadVerticesColorIndexed(a, firstSlot, firstSlot + count);
}

void RSP::setVertexWithVelocity(std::uint32_t address, std::uint32_t count, std::uint32_t firstSlot) {
    if (!slotRangeValid(count, firstSlot)) return;
    const std::uint32_t a = fromSegmented(address);
    DrawData& data = state.currentWorkload().drawData;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 24> record{};
        state.rdram().copyConsoleBytes(a + 24 * i, record.data(), record.size());
        RawVertex& slot = vertexSlots[firstSlot + i];
        std::copy(record.begin(), record.begin() + 16, slot.begin());
        for (std::size_t c = 0; c < 3; ++c) {
            const auto at = [&](std::size_t offset) {
                return static_cast<std::int16_t>((record[offset] << 8) | record[offset + 1]);
            };
            // Velocity per axis is the position less the signed 16-bit value at byte 16 onward, so
            // 100 and 90 give 10. Velocities are pushed here, one record per vertex.
            data.velFloats.push_back(static_cast<float>(at(2 * c) - at(16 + 2 * c)));
        }
        data.tcVelFloats.insert(data.tcVelFloats.end(), {0.0f, 0.0f});
    }
    loadVerticesWithVelocity(a, firstSlot, firstSlot + count);
}

void RSP::setVertexOverride(bool enabled, std::uint32_t slot, std::uint32_t tableAddress, std::uint32_t vertexBaseAddress) {
    if (slot >= vertexOverrides.size()) return;
    // Slot 0 overrides positions and slot 1 overrides velocities, as loadSlots applies them.
    vertexOverrides[slot] = {tableAddress, vertexBaseAddress, static_cast<std::uint8_t>(enabled ? 1 : 0)};
}

void RSP::setLight(std::uint32_t slot, std::uint32_t address) {
    if (slot >= lightSlots) return;
    state.rdram().copyConsoleBytes(fromSegmented(address), lights[slot].data(), 16);
    // The light records are rebuilt at the next load, not here.
    lightsChanged = 1;
}

void RSP::setLightColor(std::uint32_t slot, std::uint32_t color) {
    if (slot >= lightSlots) return;
    for (std::size_t c = 0; c < 4; ++c) {
        const auto byte = static_cast<std::uint8_t>(color >> (24 - 8 * c));
        lights[slot][c] = byte;
        // Both color halves get the same bytes. As a result, bytes 3 and 7, which lightRecord
        // reads as kc, kl and the positional test, take the color's lowest byte.
        lights[slot][4 + c] = byte;
    }
    lightsChanged = 1;
}

void RSP::setLightCount(std::uint32_t count) {
    // updateVertexRecords records lightCount + 1 entries, from slot 0 to lightCount.
    lightCount = std::min(static_cast<std::int32_t>(count & 0xFF), maxLights);
    lightsChanged = 1;
}

void RSP::setLookAt(std::uint32_t which, std::uint32_t address) {
    const std::uint32_t a = fromSegmented(address);
    float d[3];
    // The direction is three signed bytes at offset 8, normalized. A zero vector stores zeros.
    for (std::uint32_t c = 0; c < 3; ++c) d[c] = static_cast<float>(static_cast<std::int8_t>(state.rdram().readU8(a + 8 + c)));
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // which equal to 1 selects y, and any other value selects x.
    float* target = which == 1 ? lookAt.y : lookAt.x;
    for (std::size_t c = 0; c < 3; ++c) target[c] = length == 0.0f ? 0.0f : d[c] / length;
    lookAtChanged = 1;
}

void RSP::setLookAtVectors(const std::array<float, 3>& x, const std::array<float, 3>& y) {
    std::copy(x.begin(), x.end(), lookAt.x);
    std::copy(y.begin(), y.end(), lookAt.y);
    lookAtChanged = 1;
}

void RSP::setFog(std::uint32_t multiplier, std::uint32_t offset) {
    // Only the low 16 bits count, read as signed, so 0xFFFF gives -1.
    fog.mul = static_cast<float>(static_cast<std::int16_t>(multiplier & 0xFFFF));
    fog.offset = static_cast<float>(static_cast<std::int16_t>(offset & 0xFFFF));
    fogChanged = 1;
}

void RSP::updateVertexRecords(std::uint32_t g) {
    DrawData& data = state.currentWorkload().drawData;
    if ((g & lightingBit) != 0) {
        if (lightsChanged != 0) {
            const bool positional = (g & pointLightingBit) != 0 && (pointLighting & 1) != 0;
            // A new block of lightCount + 1 records is appended only when the lights changed.
            // Otherwise vertices reuse the last block.
            lightVectorIndex = static_cast<std::int32_t>(data.rspLightVector.size());
            lightVectorCount = lightCount + 1;
            for (std::int32_t k = 0; k <= lightCount; ++k) {
                data.rspLightVector.push_back(lightRecord(lights[static_cast<std::size_t>(k)], positional, splitRotation));
            }
            state.markAttributeChanged(DrawAttribute::Lights);
            lightsChanged = 0;
        }
        lightIndex = static_cast<std::uint16_t>(lightVectorIndex);
        vertexLightCount = static_cast<std::uint8_t>(lightVectorCount);
    } else {
        // Index 0 with count 0 marks unlit vertices.
        lightIndex = 0;
        vertexLightCount = 0;
    }

    if ((g & fogBit) != 0) {
        if (fogChanged != 0) {
            fogVectorIndex = static_cast<std::int32_t>(data.rspFogVector.size());
            data.rspFogVector.push_back(fog);
            fogChanged = 0;
        }
        // Fog indices are offset by 1 so that 0 means no fog, which makes the first fog record 1.
        fogIndex = static_cast<std::uint16_t>(fogVectorIndex + 1);
    } else {
        fogIndex = 0;
    }

    if ((g & (lightingBit | textureGenBit)) == (lightingBit | textureGenBit)) {
        if (lookAtChanged != 0) {
            lookAtVectorIndex = static_cast<std::int32_t>(data.rspLookAtVector.size());
            RSPLookAt record;
            const std::array<float, 3> x = rotate(splitRotation, lookAt.x[0], lookAt.x[1], lookAt.x[2]);
            const std::array<float, 3> y = rotate(splitRotation, lookAt.y[0], lookAt.y[1], lookAt.y[2]);
            std::copy(x.begin(), x.end(), record.x);
            std::copy(y.begin(), y.end(), record.y);
            data.rspLookAtVector.push_back(record);
            lookAtChanged = 0;
        }
        // Packs the record index above two flag bits: bit 0 for texture generation and bit 1 for
        // linear. Record 3 with linear gives 15.
        lookAtIndex = static_cast<std::uint16_t>((lookAtVectorIndex << 2) | 1 | ((g & linearTextureGenBit) != 0 ? 2 : 0));
    } else {
        lookAtIndex = 0;
    }
}

void RSP::applyOverride(std::uint32_t slot, std::uint32_t address, std::uint32_t recordSize, std::uint32_t firstVertex,
                        std::uint32_t count, std::vector<float>& floats) {
    const VertexOverride& o = vertexOverrides[slot];
    if (o.enabled == 0) return;
    const std::uint64_t table = fromSegmented(o.tableAddress);
    // first counts records from the base address. Address base + 48 with 16-byte records gives 3,
    // so table entries are read from table + 36.
    const std::uint32_t first = (address - fromSegmented(o.vertexBaseAddress)) / recordSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The table index comes from display lists: an entry beyond 32 bits of address reads zero.
        const std::uint64_t entry = table + 12 * (std::uint64_t{first} + i);
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint64_t at = entry + 4 * c;
            // floats must already hold three values for each vertex in the range.
            floats[3 * (std::size_t{firstVertex} + i) + c] = at <= 0xFFFFFFFCu ? state.rdram().readF32(static_cast<std::uint32_t>(at)) : 0.0f;
        }
    }
}

void RSP::loadSlots(std::uint32_t address, std::uint32_t start, std::uint32_t end, std::uint32_t recordSize,
                    bool zeroVelocities, bool withOverrides) {
    // Transforms and vertex records are brought up to date even when the range is empty.
    updateTransforms();
    const std::uint32_t g = geometryModeStack[static_cast<std::size_t>(geometryModeStackSize - 1)];
    updateVertexRecords(g);
    if (start >= end) return;

    DrawData& data = state.currentWorkload().drawData;
    const auto firstVertex = static_cast<std::uint32_t>(data.worldIndices.size());
    const std::uint64_t generation = currentGeneration();
    for (std::uint32_t s = start; s < end; ++s) {
        const RawVertex& slot = vertexSlots[s];
        for (std::size_t c = 0; c < 3; ++c) data.posFloats.push_back(static_cast<float>(s16At(slot, 2 * c)));
        data.normColBytes.insert(data.normColBytes.end(), slot.begin() + 12, slot.end());
        data.viewProjIndices.push_back(viewProjIndex);
        data.worldIndices.push_back(worldIndex);
        data.fogIndices.push_back(fogIndex);
        data.lightIndices.push_back(lightIndex);
        data.lightCounts.push_back(vertexLightCount);
        data.lookAtIndices.push_back(lookAtIndex);
        // The slot now maps to its new record, carries this generation and counts as unused, so a
        // modifyVertex before any triangle edits it in place.
        vertexIndices[s] = static_cast<std::uint32_t>(data.worldIndices.size() - 1);
        vertexSlotGenerations[s] = generation;
        usedVertexMask[s / 64] &= ~(std::uint64_t{1} << (s % 64));
        // When this is false, the velocity arrays must be filled elsewhere to stay in step, as
        // setVertexWithVelocity does.
        if (zeroVelocities) {
            data.velFloats.insert(data.velFloats.end(), {0.0f, 0.0f, 0.0f});
            data.tcVelFloats.insert(data.tcVelFloats.end(), {0.0f, 0.0f});
        }
    }

    const std::uint32_t count = end - start;
    if (withOverrides) {
        // Overrides run after positions are appended and before the transform, so the transform
        // uses the override values.
        applyOverride(0, address, recordSize, firstVertex, count, data.posFloats);
        applyOverride(1, address, recordSize, firstVertex, count, data.velFloats);
    }

    const RSPViewport& viewport = viewportStack[static_cast<std::size_t>(viewportStackSize - 1)];
    const bool textureGeneration = (g & (lightingBit | textureGenBit)) == (lightingBit | textureGenBit);
    for (std::uint32_t i = 0; i < count; ++i) {
        const float* p = &data.posFloats[3 * (std::size_t{firstVertex} + i)];
        const Vector4 q = Math::transform({p[0], p[1], p[2], 1.0f}, modelViewProjection);
        data.posTransformed.push_back(q);
        // Screen y divides by -w, which flips it. For example, q (1, 1, 0, 2) with scale and
        // translate of 160 and 120 gives x 240 and y 60.
        data.posScreen.push_back({q[0] / q[3] * viewport.scale[0] + viewport.translate[0],
                                  q[1] / -q[3] * viewport.scale[1] + viewport.translate[1],
                                  q[2] / q[3] * viewport.scale[2] + viewport.translate[2], 0.0f});
        if (textureGeneration) {
            // With texture generation, the texture scales are stored in place of coordinates.
            data.tcFloats.insert(data.tcFloats.end(), {static_cast<float>(textureScaleS), static_cast<float>(textureScaleT)});
        } else {
            const RawVertex& slot = vertexSlots[start + i];
            // A signed 16-bit value times a 16-bit scale fits in 32 bits. Multiplying by 2^-21
            // turns s 32 with scale 0x8000 into 0.5.
            const std::int32_t s = s16At(slot, 8) * static_cast<std::int32_t>(textureScaleS);
            const std::int32_t t = s16At(slot, 10) * static_cast<std::int32_t>(textureScaleT);
            data.tcFloats.push_back(static_cast<float>(s * 0x1p-21));
            data.tcFloats.push_back(static_cast<float>(t * 0x1p-21));
        }
    }
}

std::optional<std::uint32_t> RSP::vertexIndex(std::uint32_t slot) {
    if (slot >= vertexCount || vertexSlotGenerations[slot] == 0) return std::nullopt;
    // The reload uses the transforms and records current now, appends a new record and updates
    // vertexIndices[slot].
    if (vertexSlotGenerations[slot] != currentGeneration()) {
        // Loaded into an earlier workload: its raw data goes into this one, without overrides.
        loadSlots(0, slot, slot + 1, 16, true, false);
    }
    return vertexIndices[slot];
}

}  // namespace Lumora
