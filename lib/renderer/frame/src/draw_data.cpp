/*
 * Resets a frame's draw arrays so that each indexed table starts with one default entry at index
 * 0. It also keeps a start and an end element count for each upload range, so that a range can
 * cover only the elements appended since the previous upload. elementCounts must list the arrays
 * in the same order as uploadRanges.
 */
#include "lumora/frame/draw_data.hpp"

namespace Lumora {

void DrawData::clear() {
    forEachArray([](auto& array) { array.clear(); });
    // Each table refilled below gets an entry at index 0, so a draw that refers to index 0
    // resolves to identity matrices, a unit viewport scale with zero offset and the default matrix
    // group.
    const Matrix4 identity = Math::identityMatrix();
    viewTransforms.push_back(identity);
    projTransforms.push_back(identity);
    viewProjTransforms.push_back(identity);
    worldTransforms.push_back(identity);
    rspViewportVector.push_back({{1.0f, 1.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f});
    viewportClipRatios.push_back({1, 1, -1, -1});
    viewportOrigins.push_back(0);
    matrixGroups.push_back(MatrixGroup::defaults());
    worldGroupIndices.push_back(0);
    viewProjGroupIndices.push_back(0);
    worldSegmentedAddresses.push_back(0);
    worldPhysicalAddresses.push_back(0);
    worldVertexStarts.push_back(0);
}

std::array<std::uint64_t, DrawData::uploadRangeCount> DrawData::elementCounts() const {
    return {posFloats.size(),       velFloats.size(),       tcFloats.size(),          tcVelFloats.size(),
            normColBytes.size(),    viewProjIndices.size(), worldIndices.size(),      fogIndices.size(),
            lightIndices.size(),    lightCounts.size(),     lookAtIndices.size(),     faceIndices.size(),
            modifyPosUints.size(),  rdpParams.size(),       materials.size(),         renderParams.size(),
            viewProjTransforms.size(), worldTransforms.size(), rdpTiles.size(),       gpuTiles.size(),
            callTiles.size(),       rspViewportVector.size(), rspFogVector.size(),    rspLightVector.size(),
            rspLookAtVector.size(), loadOperations.size(),  triPosFloats.size(),      triTcFloats.size(),
            triColorFloats.size()};
}

void DrawData::updateBufferCounts() {
    const auto counts = elementCounts();
    // Sets each range's end to the current element count; a range whose start is 120 then covers
    // elements 120 up to 150 once 150 floats exist.
    for (std::size_t i = 0; i < uploadRangeCount; ++i) uploadRanges[i].end = counts[i];
}

void DrawData::updateBufferStarts() {
    // Moving each start to its end leaves every range empty until more elements are appended and
    // updateBufferCounts runs again.
    for (UploadRange& range : uploadRanges) range.start = range.end;
}

}  // namespace Lumora
