/*
 * Checks DrawData and Workload on the CPU alone, with no device involved. The cases cover what
 * clear leaves behind at index zero and how updateBufferCounts and updateBufferStarts move the
 * upload ranges. They also check that a workload's reset and begin keep the allocations of every
 * array.
 */
#include <gtest/gtest.h>

#include "lumora/frame/workload.hpp"

namespace {

using namespace Lumora;

// clear empties the growing arrays but leaves exactly one default entry in each indexed array. An
// index of 0 therefore always names a valid transform, matrix group, viewport or address.
TEST(DrawData, ClearLeavesIndexZeroValid) {
    DrawData data;
    data.posFloats.assign(9, 1.0f);
    data.matrixGroups.push_back({7});
    data.clear();

    const Matrix4 identity = Math::identityMatrix();
    for (const auto* transforms : {&data.viewTransforms, &data.projTransforms, &data.viewProjTransforms, &data.worldTransforms}) {
        ASSERT_EQ(transforms->size(), 1u);
        EXPECT_EQ(transforms->front(), identity);
    }
    ASSERT_EQ(data.matrixGroups.size(), 1u);
    const MatrixGroup& group = data.matrixGroups[0];
    EXPECT_EQ(group.id, 0xFFFFFFFFu);
    EXPECT_EQ(group.decompose, 1);
    EXPECT_EQ(group.position, 2);
    EXPECT_EQ(group.vertex, 0);
    EXPECT_EQ(group.tile, 2);
    EXPECT_EQ(group.order, 1);
    EXPECT_EQ(group.editable, 0);
    EXPECT_EQ(data.rspViewportVector.at(0).scale[2], 1.0f);
    EXPECT_EQ(data.rspViewportVector.at(0).translate[0], 0.0f);
    EXPECT_EQ(data.viewportClipRatios.at(0), (std::array<std::int16_t, 4>{1, 1, -1, -1}));
    EXPECT_EQ(data.viewportOrigins.at(0), 0u);
    for (const auto* zeros : {&data.worldGroupIndices, &data.viewProjGroupIndices, &data.worldSegmentedAddresses,
                              &data.worldPhysicalAddresses, &data.worldVertexStarts}) {
        EXPECT_EQ(*zeros, std::vector<std::uint32_t>{0});
    }
    EXPECT_TRUE(data.posFloats.empty());
    EXPECT_TRUE(data.rspLightVector.empty());
}

TEST(DrawData, RangesFollowTheArrays) {
    DrawData data;
    data.clear();
    data.posFloats.assign(6, 0.0f);
    data.worldIndices.assign(2, 0);
    data.triColorFloats.assign(8, 0.0f);
    data.updateBufferCounts();
    // The range at index 0 follows posFloats, 6 follows worldIndices and 28 follows
    // triColorFloats; each runs from the last start to the array's size.
    EXPECT_EQ(data.uploadRanges[0], (UploadRange{0, 6}));
    EXPECT_EQ(data.uploadRanges[6], (UploadRange{0, 2}));
    EXPECT_EQ(data.uploadRanges[16], (UploadRange{0, 1})) << "the default view-projection transform";
    EXPECT_EQ(data.uploadRanges[21], (UploadRange{0, 1})) << "the default viewport";
    EXPECT_EQ(data.uploadRanges[28], (UploadRange{0, 8}));

    // After starts and then counts, every range is empty. Adding three face indices then opens
    // only range 11, while the posFloats range stays at {6, 6}.
    data.updateBufferStarts();
    data.updateBufferCounts();
    for (std::size_t i = 0; i < DrawData::uploadRangeCount; ++i) {
        EXPECT_EQ(data.uploadRanges[i].start, data.uploadRanges[i].end) << "range " << i;
    }
    data.faceIndices.assign(3, 0);
    data.updateBufferCounts();
    EXPECT_EQ(data.uploadRanges[11], (UploadRange{0, 3}));
    EXPECT_EQ(data.uploadRanges[0], (UploadRange{6, 6}));
}

TEST(DrawData, AResetWorkloadKeepsEveryArraysCapacity) {
    Workload workload;
    workload.reset();
    const auto fill = [&workload] {
        // Every array grows by 100 elements, so each has a capacity that a later begin must keep.
        workload.drawData.forEachArray([](auto& array) { array.resize(array.size() + 100); });
        workload.drawData.updateBufferCounts();
        workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        workload.framebufferPairs[0].addProjection(0, Projection::Perspective);
    };
    fill();
    std::vector<std::size_t> capacities;
    workload.drawData.forEachArray([&capacities](auto& array) { capacities.push_back(array.capacity()); });

    // begin sets the frame number, drops the framebuffer pairs and empties the ranges, but leaves
    // the cleared defaults. Refilling to the same sizes then gives the same capacities, which
    // shows nothing was freed.
    workload.begin(2);
    EXPECT_EQ(workload.frameNumber, 2u);
    EXPECT_EQ(workload.framebufferPairCount, 0u);
    EXPECT_EQ(workload.drawData.uploadRanges[0], UploadRange{});
    EXPECT_EQ(workload.drawData.worldTransforms.size(), 1u);
    fill();
    std::vector<std::size_t> refilled;
    workload.drawData.forEachArray([&refilled](auto& array) { refilled.push_back(array.capacity()); });
    EXPECT_EQ(refilled, capacities);
}

}  // namespace
