#pragma once
// The per-workload arrays that display-list interpretation appends to and frame building
// reads: vertices, transforms, viewports, lights, per-draw records and tiles. Every array is
// an index space of its own, only appended to while its workload is filled and emptied as a
// whole when the workload is reset. 29 upload ranges name what the next upload sends.

#include <array>
#include <cstdint>
#include <vector>

#include "lumora/frame/draw_records.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "lumora/interpreter/matrix_group.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

// Elements [start, end) of an array, in elements of that array.
struct UploadRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const UploadRange&) const = default;
};

struct DrawData {
    static constexpr std::size_t uploadRangeCount = 29;
    // Positions of some arrays among the upload ranges.
    static constexpr std::size_t faceIndicesRange = 11;
    static constexpr std::size_t rdpTilesRange = 18;
    static constexpr std::size_t loadOperationsRange = 25;
    static constexpr std::size_t triPosFloatsRange = 26;

    // Empties every array, keeping its capacity, and appends the default entries that keep
    // index 0 valid: identity transforms, the neutral viewport and the default matrix group.
    void clear();
    // Each range's end becomes the element count of its array (scalars, not vertices).
    void updateBufferCounts();
    // Each range's start becomes its end.
    void updateBufferStarts();
    // The element counts of the uploaded arrays, in range order.
    std::array<std::uint64_t, uploadRangeCount> elementCounts() const;

    // Calls f on every array.
    template <typename F>
    void forEachArray(F&& f) {
        f(posFloats), f(velFloats), f(tcFloats), f(tcVelFloats), f(normColBytes), f(viewProjIndices);
        f(worldIndices), f(fogIndices), f(lightIndices), f(lightCounts), f(lookAtIndices), f(faceIndices);
        f(modifyPosUints), f(posTransformed), f(posScreen), f(rdpParams), f(materials), f(renderParams);
        f(viewTransforms), f(projTransforms), f(viewProjTransforms), f(interpViewTransforms);
        f(interpProjTransforms), f(interpViewProjTransforms), f(prevViewTransforms), f(prevProjTransforms);
        f(prevViewProjTransforms), f(worldTransforms), f(prevWorldTransforms), f(invTWorldTransforms);
        f(interpWorldTransforms), f(rdpTiles), f(interpRdpTiles), f(gpuTiles), f(callTiles);
        f(rspViewportVector), f(viewportClipRatios), f(viewportOrigins), f(rspFogVector), f(rspLightVector);
        f(rspLookAtVector), f(interpLookAtVector), f(loadOperations), f(triPosFloats), f(triTcFloats);
        f(triColorFloats), f(matrixGroups), f(worldGroupIndices), f(viewProjGroupIndices);
        f(worldSegmentedAddresses), f(worldPhysicalAddresses), f(worldVertexStarts);
    }

    // Per RSP vertex (or the stated number of scalars per vertex).
    std::vector<float> posFloats;    // 3
    std::vector<float> velFloats;    // 3
    std::vector<float> tcFloats;     // 2
    std::vector<float> tcVelFloats;  // 2
    std::vector<std::uint8_t> normColBytes;  // 4
    std::vector<std::uint16_t> viewProjIndices;
    std::vector<std::uint16_t> worldIndices;
    std::vector<std::uint16_t> fogIndices;
    std::vector<std::uint16_t> lightIndices;
    std::vector<std::uint8_t> lightCounts;
    std::vector<std::uint16_t> lookAtIndices;
    std::vector<std::uint32_t> faceIndices;     // 3 per RSP triangle
    std::vector<std::uint32_t> modifyPosUints;  // 2 per vertex edit
    std::vector<Vector4> posTransformed;
    std::vector<Vector4> posScreen;
    // Per draw call.
    std::vector<RDPParams> rdpParams;
    std::vector<Material> materials;
    std::vector<RenderParams> renderParams;
    // Per projection index.
    std::vector<Matrix4> viewTransforms;
    std::vector<Matrix4> projTransforms;
    std::vector<Matrix4> viewProjTransforms;
    std::vector<Matrix4> interpViewTransforms;
    std::vector<Matrix4> interpProjTransforms;
    std::vector<Matrix4> interpViewProjTransforms;
    std::vector<Matrix4> prevViewTransforms;
    std::vector<Matrix4> prevProjTransforms;
    std::vector<Matrix4> prevViewProjTransforms;
    // Per world transform.
    std::vector<Matrix4> worldTransforms;
    std::vector<Matrix4> prevWorldTransforms;
    std::vector<Matrix4> invTWorldTransforms;
    std::vector<Matrix4> interpWorldTransforms;
    // Per draw-call tile.
    std::vector<RDPTile> rdpTiles;
    std::vector<RDPTile> interpRdpTiles;
    std::vector<GPUTile> gpuTiles;
    std::vector<DrawTile> callTiles;
    // Per projection index.
    std::vector<RSPViewport> rspViewportVector;
    std::vector<std::array<std::int16_t, 4>> viewportClipRatios;
    std::vector<std::uint16_t> viewportOrigins;
    std::vector<RSPFog> rspFogVector;
    std::vector<RSPLight> rspLightVector;
    std::vector<RSPLookAt> rspLookAtVector;
    std::vector<RSPLookAt> interpLookAtVector;
    std::vector<LoadOperation> loadOperations;
    // Per vertex of a triangle the RDP makes.
    std::vector<float> triPosFloats;    // 4
    std::vector<float> triTcFloats;     // 2
    std::vector<float> triColorFloats;  // 4
    std::vector<MatrixGroup> matrixGroups;
    std::vector<std::uint32_t> worldGroupIndices;
    std::vector<std::uint32_t> viewProjGroupIndices;
    std::vector<std::uint32_t> worldSegmentedAddresses;
    std::vector<std::uint32_t> worldPhysicalAddresses;
    std::vector<std::uint32_t> worldVertexStarts;

    std::array<UploadRange, uploadRangeCount> uploadRanges{};
};

}  // namespace Lumora
