// The descriptor-set and pipeline-layout builders: descriptor indices, set numbers and the
// pointers their descriptions hand out.

#include <gtest/gtest.h>

#include <vector>

#include "lumora/descriptor_set_builder.hpp"
#include "lumora/pipeline_layout_builder.hpp"

namespace Lumora {
namespace {

using tessel::RenderDescriptorRangeType;
using tessel::RenderSampler;

// An empty subclass so the tests have distinct sampler addresses to hand to the builders; only
// those addresses are compared.
struct TestSampler : RenderSampler {};

// addRange returns the index of the range's first descriptor, not the binding: the first range of
// 4 starts at 0, so the next starts at 4, and the total becomes 5. Binding 3 is stored separately.
TEST(DescriptorSetBuilder, RangesNumberTheirDescriptorsConsecutively) {
    DescriptorSetBuilder set;
    set.begin();
    EXPECT_TRUE(set.open);
    EXPECT_EQ(set.addRange(RenderDescriptorRangeType::TEXTURE, 4, 3), 0u);
    EXPECT_EQ(set.addRange(RenderDescriptorRangeType::READ_WRITE_TEXTURE, 1, 0), 4u);
    EXPECT_EQ(set.descriptorCount, 5u);
    set.end();
    EXPECT_FALSE(set.open);
    ASSERT_EQ(set.descriptorSetDesc.descriptorRangesCount, 2u);
    // The description points into the builder's own range vector, so it stays valid only while the
    // builder lives and is not changed.
    ASSERT_EQ(set.descriptorSetDesc.descriptorRanges, set.descriptorRanges.data());
    EXPECT_EQ(set.descriptorSetDesc.descriptorRanges[0].binding, 3u);
    EXPECT_EQ(set.descriptorSetDesc.descriptorRanges[1].type, RenderDescriptorRangeType::READ_WRITE_TEXTURE);
    EXPECT_FALSE(set.descriptorSetDesc.lastRangeIsBoundless);
}

// The arguments to end set the boundless fields, and one sampler copy is stored; begin must clear
// all of it back to zero, false and empty.
TEST(DescriptorSetBuilder, BeginDropsEverythingAddedBefore) {
    TestSampler sampler;
    const RenderSampler* samplers[] = {&sampler};
    DescriptorSetBuilder set;
    set.begin();
    set.addImmutableSampler(1, samplers, 1);
    set.end(true, 7);
    set.begin();
    EXPECT_EQ(set.descriptorCount, 0u);
    EXPECT_TRUE(set.descriptorRanges.empty());
    EXPECT_TRUE(set.samplerPointerVectors.empty());
    EXPECT_EQ(set.descriptorSetDesc.descriptorRangesCount, 0u);
    EXPECT_FALSE(set.descriptorSetDesc.lastRangeIsBoundless);
    EXPECT_EQ(set.descriptorSetDesc.boundlessRangeSize, 0u);
}

// A null array with count zero still adds a SAMPLER range. It returns the next descriptor index
// (2, after two textures) and adds nothing to the count.
TEST(DescriptorSetBuilder, ImmutableSamplerOfCountZeroAddsAnEmptySamplerRange) {
    DescriptorSetBuilder set;
    set.begin();
    set.addRange(RenderDescriptorRangeType::TEXTURE, 2, 0);
    EXPECT_EQ(set.addImmutableSampler(1, nullptr, 0), 2u);
    EXPECT_EQ(set.descriptorCount, 2u);
    set.end();
    ASSERT_EQ(set.descriptorSetDesc.descriptorRangesCount, 2u);
    const auto& range = set.descriptorSetDesc.descriptorRanges[1];
    EXPECT_EQ(range.type, RenderDescriptorRangeType::SAMPLER);
    EXPECT_EQ(range.count, 0u);
    EXPECT_EQ(range.immutableSampler, nullptr);
}

// The first sampler array is copied, so clearing the caller's entry does not change it. Adding 199
// more ranges grows the range vector, but the copy's address must not move, because it is stored
// apart from the ranges.
TEST(DescriptorSetBuilder, EarlierSamplerArraysKeepTheirAddressesAsRangesGrow) {
    TestSampler first;
    TestSampler second;
    const RenderSampler* callerArray[] = {&first, &second};
    DescriptorSetBuilder set;
    set.begin();
    set.addImmutableSampler(0, callerArray, 2);
    const RenderSampler* const* copy = set.descriptorRanges[0].immutableSampler;
    ASSERT_NE(copy, callerArray) << "the builder keeps its own copy";
    callerArray[0] = nullptr;
    for (std::uint32_t binding = 1; binding < 200; ++binding) {
        const RenderSampler* one[] = {&second};
        set.addImmutableSampler(binding, one, 1);
    }
    set.end();
    EXPECT_EQ(set.descriptorSetDesc.descriptorRanges[0].immutableSampler, copy);
    EXPECT_EQ(copy[0], &first);
    EXPECT_EQ(copy[1], &second);
}

// A set with no ranges gets a null range pointer, not the data pointer of an empty vector.
TEST(DescriptorSetBuilder, SetWithoutRangesHasNoRangePointer) {
    DescriptorSetBuilder set;
    set.begin();
    set.end();
    EXPECT_EQ(set.descriptorSetDesc.descriptorRangesCount, 0u);
    EXPECT_EQ(set.descriptorSetDesc.descriptorRanges, nullptr);
    set.create(nullptr);
    EXPECT_EQ(set.descriptorSet, nullptr) << "without a device the object stays a template";
}

// Sets of 2, 0 and 3 ranges; the middle one still takes a set number.
class ThreeSetLayout : public ::testing::Test {
protected:
    // Set 2 mixes a plain range, an immutable sampler and another range. This lets the layout
    // tests check both range offsets and sampler copying.
    void SetUp() override {
        sets[0].begin();
        sets[0].addRange(RenderDescriptorRangeType::TEXTURE, 1, 1);
        sets[0].addRange(RenderDescriptorRangeType::SAMPLER, 1, 2);
        sets[0].end();
        sets[1].begin();
        sets[1].end();
        sets[2].begin();
        sets[2].addRange(RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 5);
        // This array is local to SetUp, which is fine only because addImmutableSampler keeps its
        // own copy.
        const RenderSampler* samplers[] = {&sampler};
        sets[2].addImmutableSampler(6, samplers, 1);
        sets[2].addRange(RenderDescriptorRangeType::READ_WRITE_TEXTURE, 1, 7);
        sets[2].end();
        layout.begin(false, false);
        // Each addDescriptorSet returns the set number, which is the position of the set in the
        // order it was added.
        for (std::uint32_t i = 0; i < 3; ++i) setNumbers.push_back(layout.addDescriptorSet(sets[i].descriptorSetDesc));
    }

    TestSampler sampler;
    DescriptorSetBuilder sets[3];
    PipelineLayoutBuilder layout;
    std::vector<std::uint32_t> setNumbers;
};

TEST_F(ThreeSetLayout, SetNumbersFollowTheOrderOfAddition) {
    EXPECT_EQ(setNumbers, (std::vector<std::uint32_t>{0, 1, 2}));
    // Each set's first-range offset in the combined list is the sum of the earlier sets' range
    // counts: 0, then 0+2=2, then 2+0=2.
    EXPECT_EQ(layout.descriptorRangeIndexPerSet, (std::vector<std::uint32_t>{0, 2, 2}));
    layout.end();
    EXPECT_EQ(layout.pipelineLayoutDesc.descriptorSetDescsCount, 3u);
    EXPECT_EQ(layout.pipelineLayoutDesc.descriptorSetDescs, layout.descriptorSetDescs.data());
}

// Pointers are resolved only at end, after all sets are added. Set 2 starts at combined index 2
// because the empty set 1 adds no ranges.
TEST_F(ThreeSetLayout, EndPointsEachSetAtItsRangesInTheConcatenatedList) {
    layout.end();
    const auto* descs = layout.pipelineLayoutDesc.descriptorSetDescs;
    EXPECT_EQ(descs[0].descriptorRanges, &layout.descriptorRanges[0]);
    EXPECT_EQ(descs[1].descriptorRangesCount, 0u);
    EXPECT_EQ(descs[1].descriptorRanges, nullptr);
    ASSERT_EQ(descs[2].descriptorRangesCount, 3u);
    EXPECT_EQ(descs[2].descriptorRanges, &layout.descriptorRanges[2]);
    EXPECT_EQ(descs[2].descriptorRanges[0].binding, 5u);
    EXPECT_EQ(descs[2].descriptorRanges[2].binding, 7u);
}

TEST_F(ThreeSetLayout, ImmutableSamplersAreCopiedIntoTheLayoutBuilder) {
    layout.end();
    const auto& samplerRange = layout.pipelineLayoutDesc.descriptorSetDescs[2].descriptorRanges[1];
    ASSERT_NE(samplerRange.immutableSampler, nullptr);
    EXPECT_NE(samplerRange.immutableSampler, sets[2].descriptorRanges[1].immutableSampler);
    EXPECT_EQ(samplerRange.immutableSampler[0], &sampler);
    // begin clears the set builder's sampler copies. The layout's pointer still reading &sampler
    // shows it holds its own copy.
    sets[2].begin();
    EXPECT_EQ(samplerRange.immutableSampler[0], &sampler) << "the layout outlives the set builder's copy";
}

// The second argument to begin ends up as allowInputLayout. With no sets, ranges or push
// constants, every array pointer stays null.
TEST(PipelineLayoutBuilder, WithoutPushConstantsLeavesNoPointer) {
    PipelineLayoutBuilder layout;
    layout.begin(false, true);
    layout.end();
    EXPECT_EQ(layout.pipelineLayoutDesc.pushConstantRangesCount, 0u);
    EXPECT_EQ(layout.pipelineLayoutDesc.pushConstantRanges, nullptr);
    EXPECT_EQ(layout.pipelineLayoutDesc.descriptorSetDescs, nullptr);
    EXPECT_EQ(layout.pipelineLayoutDesc.rootDescriptorDescs, nullptr);
    EXPECT_TRUE(layout.pipelineLayoutDesc.allowInputLayout);
    EXPECT_FALSE(layout.open);
}

// The fourth argument to addPushConstant becomes the range size. A later begin(true, …) drops
// earlier push constants and sets isLocal.
TEST(PipelineLayoutBuilder, PushConstantsAndBeginAgain) {
    PipelineLayoutBuilder layout;
    layout.begin(false, false);
    layout.addPushConstant(0, 0, 0, 32, tessel::RenderShaderStageFlag::COMPUTE);
    layout.end();
    ASSERT_EQ(layout.pipelineLayoutDesc.pushConstantRangesCount, 1u);
    EXPECT_EQ(layout.pipelineLayoutDesc.pushConstantRanges[0].size, 32u);
    EXPECT_EQ(layout.pipelineLayoutDesc.pushConstantRanges[0].stageFlags, tessel::RenderShaderStageFlag::COMPUTE);
    layout.begin(true, false);
    EXPECT_EQ(layout.pipelineLayoutDesc.pushConstantRangesCount, 0u);
    EXPECT_EQ(layout.pipelineLayoutDesc.pushConstantRanges, nullptr);
    EXPECT_TRUE(layout.pipelineLayoutDesc.isLocal);
    EXPECT_TRUE(layout.pushConstantRanges.empty());
}

}  // namespace
}  // namespace Lumora
