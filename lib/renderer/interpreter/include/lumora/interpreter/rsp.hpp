#pragma once
// The emulated geometry processor: everything the RSP microcode keeps between commands
// (segments, matrix stacks, viewport, lights, fog, look-at, vertex slots, mode stacks) and the
// extended state of the renderer's own commands. Addresses it resolves are RDRAM addresses;
// readers reach RDRAM through the State's checked view.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lumora/frame/draw_records.hpp"
#include "lumora/interpreter/gbi.hpp"
#include "lumora/interpreter/matrix_group.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

class State;

// A vertex or light as copied from RDRAM: 16 bytes in console order.
using RawVertex = std::array<std::uint8_t, 16>;
using RawLight = std::array<std::uint8_t, 16>;

struct OtherMode {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

struct VertexOverride {
    std::uint32_t tableAddress = 0;
    std::uint32_t vertexBaseAddress = 0;
    std::uint8_t enabled = 0;
};

// A stack of matrix groups with its change flag and the current group's index into the draw
// data's groups.
struct MatrixGroupStack {
    std::array<MatrixGroup, 256> entries;
    std::int32_t size = 1;
    std::uint8_t changed = 0;
    std::uint32_t currentIndex = 0;
};

class RSP {
public:
    static constexpr std::uint32_t modelViewCapacity = 32;
    static constexpr std::uint32_t stackCapacity = 16;
    static constexpr std::uint32_t vertexCount = 256;
    static constexpr std::uint32_t lightSlots = 8;
    static constexpr std::uint16_t noOrigin = 2048;
    static constexpr std::int32_t maxLights = 7;
    static constexpr std::uint32_t lightingBit = 0x00020000;
    static constexpr std::uint32_t fogBit = 0x00010000;
    static constexpr std::uint32_t textureGenBit = 0x00040000;
    static constexpr std::uint32_t linearTextureGenBit = 0x00080000;
    static constexpr std::uint32_t pointLightingBit = 0x00400000;

    explicit RSP(State& state);

    // The defaults of a new graphics task; ends with resetExtended.
    void reset();
    // The defaults of the extended commands, which never span workloads.
    void resetExtended();

    // A segmented address as an 8-byte-aligned RDRAM address below 16 MiB, or with extended
    // addressing an address with bit 31 as the 31 bits below it.
    std::uint32_t fromSegmented(std::uint32_t address) const;
    // The segment sum alone, without the masking (object records).
    std::uint32_t fromSegmentedUnmasked(std::uint32_t address) const;
    // The base is stored as it comes.
    void setSegment(std::uint32_t index, std::uint32_t base) { segments[index & 0xF] = base; }
    void setGBI(const GBI& gbi);

    // Matrices, projections and viewport. `parameter` holds the command set's projection,
    // load and push bits.
    void matrix(std::uint32_t address, std::uint8_t parameter);
    void matrixFloat(std::uint32_t address, std::uint8_t parameter);
    void applyMatrix(const Matrix4& m, std::uint32_t address, std::uint8_t parameter);
    void popMatrix(std::uint32_t count);
    void pushProjection();
    void popProjection();
    // Edits two integer or two fraction halves: offsets 0 to 63 of the combined matrix, -128
    // to -65 of the model-view top, -64 to -1 of the projection top.
    void insertMatrix(std::uint16_t offset, std::uint32_t value);
    void forceMatrix(std::uint32_t address);
    void computeModelViewProjection();
    void setModelViewProjectionChanged(bool changed) { modelViewProjectionChanged = changed ? 1 : 0; }
    // Vertex positions are never normalised.
    void setPerspectiveNormalization(std::uint32_t) {}
    void setViewSplit(std::uint32_t address) { setSplitMatrix(address, viewSplit, viewSplitInverse); }
    void setProjectionSplit(std::uint32_t address) { setSplitMatrix(address, projectionSplit, projectionSplitInverse); }
    void setViewport(std::uint32_t address);
    void setViewportWithOrigin(std::uint32_t address, std::uint16_t origin, std::int16_t offsetX, std::int16_t offsetY);
    void setViewportOrigin(std::uint16_t origin, std::int16_t offsetX, std::int16_t offsetY);
    void pushViewport();
    void popViewport();
    // An index outside 0 to 3 changes nothing.
    void setClipRatio(std::uint32_t index, std::int16_t value);
    void setClipRatios(std::int16_t ratio);
    // Before vertices: the world transform and the view-projection records that are due.
    void updateTransforms();
    // Appends a view-projection record when one is due and registers the projection in the
    // current framebuffer pair.
    void addViewProjection(std::uint32_t type);
    // Perspective when the projection estimate's m33 is 0 and m11 is not; else orthographic.
    std::uint32_t projectionType() const;

    // Vertex loads: a slot range leaving 0 to 255 makes the command do nothing.
    void setVertex(std::uint32_t address, std::uint32_t count, std::uint32_t firstSlot);
    void setVertexColorIndexed(std::uint32_t address, std::uint32_t count, std::uint32_t firstSlot);
    void setVertexWithVelocity(std::uint32_t address, std::uint32_t count, std::uint32_t firstSlot);
    // Turns the raw slots [start, end) into draw-data vertices; `recordSize` locates the
    // overrides of vertices loaded from `address`.
    void loadVertices(std::uint32_t address, std::uint32_t start, std::uint32_t end) { loadSlots(address, start, end, 16, true); }
    void loadVerticesColorIndexed(std::uint32_t address, std::uint32_t start, std::uint32_t end) {
        loadSlots(address, start, end, 12, true);
    }
    void loadVerticesWithVelocity(std::uint32_t address, std::uint32_t start, std::uint32_t end) {
        loadSlots(address, start, end, 24, false);
    }
    void setVertexColorBase(std::uint32_t address) { vertexColorBase = fromSegmented(address); }
    // Slot 0 replaces positions, slot 1 velocities; other slots do nothing.
    void setVertexOverride(bool enabled, std::uint32_t slot, std::uint32_t tableAddress, std::uint32_t vertexBaseAddress);
    // Light slots above 7 do nothing; the count is limited to 7 lights besides the ambient one.
    void setLight(std::uint32_t slot, std::uint32_t address);
    void setLightColor(std::uint32_t slot, std::uint32_t color);
    void setLightCount(std::uint32_t count);
    // which 1 sets look-at Y, anything else look-at X.
    void setLookAt(std::uint32_t which, std::uint32_t address);
    void setLookAtVectors(const std::array<float, 3>& x, const std::array<float, 3>& y);
    void setFog(std::uint32_t multiplier, std::uint32_t offset);

    // Triangles, lines and vertex edits. A slot that names no vertex of the workload being
    // filled makes the command do nothing.
    void drawTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { drawIndexedTriangle(a, b, c, false); }
    // raw: a, b and c are draw-data vertex indices already.
    void drawIndexedTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool raw);
    void drawLine(std::uint32_t p, std::uint32_t q, std::uint32_t width);
    // Appends a copy of draw-data vertex i and returns its index.
    std::uint32_t duplicateVertex(std::uint32_t i);
    void modifyVertex(std::uint32_t slot, std::uint32_t offset, std::uint32_t value);
    // When taken, `commandAddress` becomes the target minus one command, so that the walk's
    // step lands on the target. Slots above 255 are never taken.
    void branchZ(std::uint32_t target, std::uint32_t slot, std::uint32_t value, std::uint32_t& commandAddress);
    void branchW(std::uint32_t target, std::uint32_t slot, std::uint32_t value, std::uint32_t& commandAddress);
    void vertexRectBegin(std::uint32_t slot);
    void vertexRectEnd();
    void setForceBranch(bool value) { forceBranch = value ? 1 : 0; }

    // Modes, texture settings and images.
    void setGeometryMode(std::uint32_t bits);
    void clearGeometryMode(std::uint32_t bits);
    void modifyGeometryMode(std::uint32_t keep, std::uint32_t set);
    void pushGeometryMode();
    void popGeometryMode();
    void setOtherMode(std::uint32_t high, std::uint32_t low);
    // Replaces the bits [shift, shift + length) of the low or high word, as far as they lie
    // inside it.
    void setOtherModeL(std::uint32_t length, std::uint32_t shift, std::uint32_t bits);
    void setOtherModeH(std::uint32_t length, std::uint32_t shift, std::uint32_t bits);
    void pushOtherMode();
    void popOtherMode();
    void setTexture(std::uint8_t tile, std::uint8_t level, std::uint8_t on, std::uint16_t scaleS, std::uint16_t scaleT);
    void setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setDepthImage(std::uint32_t address);
    void setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setObjRenderMode(std::uint32_t value);
    void setNoNearClipping(bool value);
    // Sets the top group of the world or view-projection stack, or with editExisting the
    // editable groups of the transforms loaded from RDRAM address `id`.
    void setMatrixGroup(std::uint32_t id, bool push, bool projection, const MatrixGroup& settings, bool editExisting);
    void popMatrixGroup(std::uint32_t count, bool projection);

    // The draw-data vertex of a slot in the workload being filled, loading the slot again when
    // it was loaded into an earlier workload; none when it was not loaded since the task began.
    std::optional<std::uint32_t> vertexIndex(std::uint32_t slot);

    State& state;

    std::array<Matrix4, modelViewCapacity> modelViewStack{};
    std::array<std::uint32_t, modelViewCapacity> modelViewSegmentedAddresses{};
    std::array<std::uint32_t, modelViewCapacity> modelViewPhysicalAddresses{};
    std::int32_t modelViewStackSize = 1;

    std::array<Matrix4, stackCapacity> viewStack{};
    std::array<Matrix4, stackCapacity> projectionStack{};
    std::array<Matrix4, stackCapacity> mergedProjectionStack{};
    std::array<Matrix4, stackCapacity> invertedProjectionStack{};
    std::array<std::uint32_t, stackCapacity> projectionSegmentedAddresses{};
    std::array<std::uint32_t, stackCapacity> projectionPhysicalAddresses{};
    std::int32_t projectionStackSize = 1;

    std::uint16_t viewProjIndex = 0;
    std::uint16_t worldIndex = 0;
    std::uint16_t fogIndex = 0;
    std::uint16_t lightIndex = 0;
    std::uint16_t lookAtIndex = 0;
    std::uint8_t vertexLightCount = 0;

    std::uint8_t projectionChanged = 0;
    std::uint8_t invertedProjectionValid = 0;
    std::uint8_t viewportChanged = 0;

    Matrix4 modelViewProjection{};
    std::uint8_t modelViewProjectionChanged = 0;
    std::uint8_t modelViewProjectionForced = 0;
    std::int32_t projectionIndex = -1;

    std::array<RSPViewport, stackCapacity> viewportStack{};
    std::int32_t viewportStackSize = 1;
    std::array<std::int16_t, 4> clipRatios = {1, 1, -1, -1};

    std::array<RawVertex, vertexCount> vertexSlots{};
    std::array<std::uint32_t, vertexCount> vertexIndices{};
    std::array<std::uint64_t, vertexCount / 64> usedVertexMask{};
    // The full-sync count plus one at each slot's last load; 0 when not loaded since the reset.
    std::array<std::uint64_t, vertexCount> vertexSlotGenerations{};

    std::array<RawLight, lightSlots> lights{};  // the ambient light follows the lightCount lights
    std::int32_t lightCount = 0;
    std::int32_t fogVectorIndex = 0;
    std::int32_t lightVectorIndex = 0;
    std::int32_t lightVectorCount = 0;
    std::int32_t lookAtVectorIndex = 0;
    std::uint32_t vertexColorBase = 0;
    std::uint8_t fogChanged = 0;
    std::uint8_t lightsChanged = 0;
    std::uint8_t lookAtChanged = 0;
    RSPLookAt lookAt;

    std::array<OtherMode, stackCapacity> otherModeStack{};
    std::int32_t otherModeStackSize = 1;
    std::array<std::uint32_t, stackCapacity> geometryModeStack{};
    std::int32_t geometryModeStackSize = 1;
    std::uint8_t textureTile = 0;
    std::uint8_t textureLevels = 0;
    std::uint8_t textureOn = 0;
    std::uint16_t textureScaleS = 0;
    std::uint16_t textureScaleT = 0;
    std::uint32_t objRenderMode = 0;
    RSPFog fog;

    std::uint8_t noNearClipping = 0;
    std::uint8_t pointLighting = 0;  // the microcode has point lights
    std::uint32_t cullBothMask = 0;
    std::uint32_t cullFrontValue = 0;
    std::uint32_t matrixProjectionBit = 0;
    std::uint32_t matrixLoadBit = 0;
    std::uint32_t matrixPushBit = 0;
    std::uint32_t shadingSmoothMask = 0;

    std::array<std::uint32_t, 16> segments{};
    std::array<std::uint8_t, 256> objectScratch{};
    // The tags of the textures object loads left in TMEM, and a byte that reads 129 after a
    // load and 128 after the 2D microcode's reset.
    std::array<std::uint32_t, 4> objectTags{};
    std::uint8_t objectLoadMarker = 128;

    std::uint16_t viewportOrigin = noOrigin;
    std::int16_t viewportOffsetX = 0;
    std::int16_t viewportOffsetY = 0;
    std::array<std::uint16_t, stackCapacity> viewportOrigins{};

    std::uint8_t vertexRectMode = 0;
    std::uint32_t vertexRectIndex = 0;

    MatrixGroupStack worldGroups;
    MatrixGroupStack viewProjGroups;

    Matrix4 viewSplit{};
    Matrix4 projectionSplit{};
    Matrix4 splitProduct{};
    Rows3 splitRotation{};
    Matrix4 viewSplitInverse{};
    Matrix4 projectionSplitInverse{};
    Matrix4 splitProductInverse{};

    std::array<VertexOverride, 2> vertexOverrides{};
    std::uint8_t forceBranch = 0;

private:
    static void resetGroups(MatrixGroupStack& groups);
    void setSplitMatrix(std::uint32_t address, Matrix4& split, Matrix4& inverse);
    void loadSlots(std::uint32_t address, std::uint32_t start, std::uint32_t end, std::uint32_t recordSize,
                   bool zeroVelocities, bool withOverrides = true);
    // The light, fog and look-at records the next vertices need.
    void updateVertexRecords(std::uint32_t geometryMode);
    void applyOverride(std::uint32_t slot, std::uint32_t address, std::uint32_t recordSize, std::uint32_t firstVertex,
                       std::uint32_t count, std::vector<float>& floats);
    std::uint64_t currentGeneration() const;
    std::uint32_t geometryMode() const { return geometryModeStack[static_cast<std::size_t>(geometryModeStackSize - 1)]; }
    // Grows the pair's triangle, drawn, colour and depth areas by a triangle of these vertices.
    void extendTriangleAreas(const std::array<std::uint32_t, 3>& indices, std::uint32_t g);
    bool branchTaken(std::uint32_t slot, const std::optional<std::uint32_t>& index, float value, bool onDepth);
    // Appends the stack's top group to the draw data when it changed.
    void commitGroup(MatrixGroupStack& groups);
    std::uint32_t projectionTop() const { return static_cast<std::uint32_t>(projectionStackSize - 1); }
    std::uint32_t modelViewTop() const { return static_cast<std::uint32_t>(modelViewStackSize - 1); }
    std::uint32_t viewportTop() const { return static_cast<std::uint32_t>(viewportStackSize - 1); }
};

}  // namespace Lumora
