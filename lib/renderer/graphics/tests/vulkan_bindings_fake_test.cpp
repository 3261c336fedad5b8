// Descriptor sets, samplers, framebuffers and query pools checked on the recorded entry
// points.

#include <gtest/gtest.h>

#include "fake_device.hpp"
#include "texture_desc.hpp"
#include "vulkan_query_pool.hpp"

namespace tessel::test_support {
namespace {

using Range = RenderDescriptorRange;
using Type = RenderDescriptorRangeType;

// Builds a set description that points into the caller's vector, so the vector must outlive the
// createDescriptorSet call. By default no range is boundless and the boundless size is zero.
RenderDescriptorSetDesc setDescOf(const std::vector<Range>& ranges, bool boundless = false, std::uint32_t size = 0) {
    RenderDescriptorSetDesc desc;
    desc.descriptorRanges = ranges.data();
    desc.descriptorRangesCount = static_cast<std::uint32_t>(ranges.size());
    desc.lastRangeIsBoundless = boundless;
    desc.boundlessRangeSize = size;
    return desc;
}

// Builds the description with textureDescOf and passes it to the device's createTexture.
std::unique_ptr<RenderTexture> makeTexture(RenderDevice& device, std::uint32_t width, std::uint32_t height,
                                           RenderFormat format, RenderTextureFlags flags) {
    return device.createTexture(textureDescOf(width, height, format, flags));
}

// A set's descriptors are addressed by one flat index that runs through the ranges in order. With
// counts 2, 1 and 1, indices 0 and 1 land in binding 0 at elements 0 and 1, index 2 in binding 5,
// and index 3 in binding 7.
TEST(VulkanDescriptorSetFake, FlatIndicesReachTheirBindingAndArrayElement) {
    FakeDevice device;
    // Each range reads as type, descriptor count, binding. The bindings are spaced apart, so a
    // binding taken from the range's position instead of its own number would fail.
    const std::vector<Range> ranges = {{Type::TEXTURE, 2, 0}, {Type::SAMPLER, 1, 5}, {Type::CONSTANT_BUFFER, 1, 7}};
    auto set = device.device->createDescriptorSet(setDescOf(ranges));
    auto texture = makeTexture(*device.device, 4, 4, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    auto sampler = device.device->createSampler({});
    auto buffer = device.device->createBuffer({256, RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT});

    // The writes are made out of index order, so the recorded writes must follow call order; the
    // last call writes index 0 after index 1.
    set->setTexture(1, texture.get(), RenderTextureLayout::SHADER_READ);
    set->setSampler(2, sampler.get());
    set->setBuffer(3, buffer.get());
    set->setTexture(0, texture.get(), RenderTextureLayout::SHADER_READ);

    const auto& writes = device.fake.descriptorWrites;
    ASSERT_EQ(writes.size(), 4u);
    // Textures map to sampled images and constant buffers to uniform buffers. Each write carries a
    // single descriptor.
    const std::array<std::tuple<std::uint32_t, std::uint32_t, VkDescriptorType>, 4> expected = {{
        {0, 1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},
        {5, 0, VK_DESCRIPTOR_TYPE_SAMPLER},
        {7, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER},
        {0, 0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},
    }};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(writes[i].dstBinding, std::get<0>(expected[i])) << i;
        EXPECT_EQ(writes[i].dstArrayElement, std::get<1>(expected[i])) << i;
        EXPECT_EQ(writes[i].descriptorType, std::get<2>(expected[i])) << i;
        EXPECT_EQ(writes[i].descriptorCount, 1u) << i;
    }
    // A bounded set gets its own pool sized for one set, with no flags and one pool size for each
    // descriptor type in use.
    const RecordedDescriptorPool& pool = device.fake.descriptorPools.back();
    EXPECT_EQ(pool.maxSets, 1u);
    EXPECT_EQ(pool.flags, 0u);
    EXPECT_EQ(pool.sizes.size(), 3u);
}

// A null object, or an index past the last descriptor, leaves the set untouched. Three ranges of
// one descriptor give indices 0 to 2, so index 3 is out of range even with a real sampler.
TEST(VulkanDescriptorSetFake, WritesWithNoObjectOrPastTheLastDescriptorWriteNothing) {
    FakeDevice device;
    const std::vector<Range> ranges = {{Type::TEXTURE, 1, 0}, {Type::SAMPLER, 1, 1}, {Type::CONSTANT_BUFFER, 1, 2}};
    auto set = device.device->createDescriptorSet(setDescOf(ranges));
    auto sampler = device.device->createSampler({});

    set->setTexture(0, nullptr, RenderTextureLayout::SHADER_READ);
    set->setSampler(1, nullptr);
    set->setBuffer(2, nullptr);
    set->setSampler(3, sampler.get());

    EXPECT_TRUE(device.fake.descriptorWrites.empty());
}

// A boundless last range of size zero is given one descriptor. The layout keeps the range's count
// of 4096 as the upper bound, while the pool and the variable count both use 1.
TEST(VulkanDescriptorSetFake, BoundlessLastRangeOfSizeZeroIsAllocatedWithOneDescriptor) {
    FakeDevice device;
    const std::vector<Range> ranges = {{Type::CONSTANT_BUFFER, 1, 0}, {Type::TEXTURE, 4096, 1}};
    auto set = device.device->createDescriptorSet(setDescOf(ranges, true, 0));

    const RecordedSetLayout& layout = device.fake.setLayouts.back();
    // The layout is made with the update-after-bind flag, so the pool the set comes from needs the
    // matching flag as well.
    EXPECT_EQ(layout.flags, VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT);
    ASSERT_EQ(layout.bindings.size(), 2u);
    EXPECT_EQ(layout.bindings[1].descriptorCount, 4096u);
    EXPECT_EQ(layout.bindings[1].stageFlags, VK_SHADER_STAGE_ALL);
    // Binding flags are chained one per binding: none on the bounded first binding and a fixed set
    // of flags on the boundless last one.
    EXPECT_EQ(layout.bindingFlags, (std::vector<VkDescriptorBindingFlags>{0, 13}));

    const RecordedDescriptorPool& pool = device.fake.descriptorPools.back();
    EXPECT_EQ(pool.flags, VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT);
    // Every pool size, including the boundless texture range's, holds exactly one descriptor.
    for (const VkDescriptorPoolSize& size : pool.sizes) EXPECT_EQ(size.descriptorCount, 1u) << size.type;
    // The variable count passed at allocation belongs to the boundless binding. It is 1, not the 0
    // that was asked for.
    EXPECT_EQ(device.fake.variableDescriptorCounts.back(), std::vector<std::uint32_t>{1});
}

TEST(VulkanDescriptorSetFake, BoundedSetsChainNoVariableCountAndTotalCountsPerType) {
    FakeDevice device;
    const std::vector<Range> ranges = {
        {Type::STRUCTURED_BUFFER, 2, 0}, {Type::READ_WRITE_BYTE_ADDRESS_BUFFER, 3, 1}, {Type::SAMPLER, 1, 2}};
    auto set = device.device->createDescriptorSet(setDescOf(ranges));

    // Without a boundless range no binding flags are chained, and the recorded variable count list
    // is empty. An allocation is still recorded for it.
    EXPECT_TRUE(device.fake.setLayouts.back().bindingFlags.empty());
    EXPECT_TRUE(device.fake.variableDescriptorCounts.back().empty());
    const auto& sizes = device.fake.descriptorPools.back().sizes;
    ASSERT_EQ(sizes.size(), 2u);
    for (const VkDescriptorPoolSize& size : sizes) {
        // Structured buffers and read-write byte-address buffers both become storage buffers, so
        // their counts add up to 2 + 3 = 5 in one pool size. The sampler keeps a size of its own,
        // 1.
        EXPECT_EQ(size.descriptorCount, size.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER ? 5u : 1u);
    }
}

TEST(VulkanDescriptorSetFake, ImmutableSamplersGoToTheirBinding) {
    FakeDevice device;
    auto first = device.device->createSampler({});
    auto second = device.device->createSampler({});
    const RenderSampler* samplers[] = {first.get(), second.get()};
    // The fourth field of a range lists its immutable samplers, one per descriptor. They are
    // recorded under the range's binding, 1, and binding 0 gets none.
    const std::vector<Range> ranges = {{Type::TEXTURE, 1, 0}, {Type::SAMPLER, 2, 1, samplers}};
    auto set = device.device->createDescriptorSet(setDescOf(ranges));

    const RecordedSetLayout& layout = device.fake.setLayouts.back();
    EXPECT_TRUE(layout.immutableSamplers[0].empty());
    ASSERT_EQ(layout.immutableSamplers[1].size(), 2u);
    // Two distinct, non-null handles show that each RenderSampler became its own VkSampler.
    EXPECT_NE(layout.immutableSamplers[1][0], layout.immutableSamplers[1][1]);
    EXPECT_NE(layout.immutableSamplers[1][0], VkSampler{VK_NULL_HANDLE});
}

// When pool creation fails, the set is still returned and the failure is printed. Later writes on
// the set are dropped, and no allocation happens, which shows as no recorded variable count.
TEST(VulkanDescriptorSetFake, FailedPoolLeavesTheSetUnallocatedAndWritesNothing) {
    FakeDevice device;
    device.fake.failures["vkCreateDescriptorPool"] = VK_ERROR_OUT_OF_DEVICE_MEMORY;
    const std::vector<Range> ranges = {{Type::CONSTANT_BUFFER, 1, 0}};
    ::testing::internal::CaptureStderr();
    auto set = device.device->createDescriptorSet(setDescOf(ranges));
    // Errors are printed as the VkResult in 32-bit hexadecimal, so VK_ERROR_OUT_OF_DEVICE_MEMORY,
    // which is -2, appears as 0xFFFFFFFE.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vkCreateDescriptorPool failed with error code 0xFFFFFFFE.\n");
    auto buffer = device.device->createBuffer({256, RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT});
    set->setBuffer(0, buffer.get());
    EXPECT_TRUE(device.fake.variableDescriptorCounts.empty());
    EXPECT_TRUE(device.fake.descriptorWrites.empty());
}

// Each field of RenderSamplerDesc is checked against its own field of VkSamplerCreateInfo.
TEST(VulkanSamplerFake, DescriptionMapsOntoTheCreateInfo) {
    FakeDevice device;
    RenderSamplerDesc desc;
    desc.minFilter = RenderFilter::LINEAR;
    desc.magFilter = RenderFilter::NEAREST;
    desc.mipmapMode = RenderMipmapMode::NEAREST;
    desc.addressU = RenderTextureAddressMode::MIRROR_ONCE;
    desc.addressV = RenderTextureAddressMode::BORDER;
    // The value 0 is given for W and for the border colour. Both are expected to come out as the
    // Vulkan MAX_ENUM value rather than a valid mode.
    desc.addressW = static_cast<RenderTextureAddressMode>(0);
    desc.anisotropyEnabled = true;
    desc.maxAnisotropy = 8;
    desc.comparisonFunc = RenderComparisonFunction::GREATER_EQUAL;
    desc.borderColor = static_cast<RenderBorderColor>(0);
    auto sampler = device.device->createSampler(desc);

    const VkSamplerCreateInfo& info = device.fake.samplers.back();
    EXPECT_EQ(info.minFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(info.magFilter, VK_FILTER_NEAREST);
    EXPECT_EQ(info.mipmapMode, VK_SAMPLER_MIPMAP_MODE_NEAREST);
    EXPECT_EQ(info.addressModeU, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    EXPECT_EQ(info.addressModeV, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER);
    EXPECT_EQ(info.addressModeW, VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
    EXPECT_TRUE(info.anisotropyEnable);
    EXPECT_EQ(info.maxAnisotropy, 8.0f);
    // Setting a comparison function alone does not enable comparison: compareOp is filled in, but
    // compareEnable stays false.
    EXPECT_FALSE(info.compareEnable);
    EXPECT_EQ(info.compareOp, VK_COMPARE_OP_GREATER_OR_EQUAL);
    EXPECT_EQ(info.borderColor, VK_BORDER_COLOR_MAX_ENUM);
    // maxLod is the largest finite float, so no mip level is clamped away.
    EXPECT_EQ(info.maxLod, 3.402823466e+38f);
}

// With no colour attachment, the framebuffer takes its size from the depth texture.
TEST(VulkanFramebufferFake, DepthOnlyTakesTheDepthSizeAndReadOnlyLayout) {
    FakeDevice device;
    auto depth = makeTexture(*device.device, 320, 200, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
    RenderFramebufferDesc desc;
    desc.depthAttachment = depth.get();
    desc.depthAttachmentReadOnly = true;
    auto framebuffer = device.device->createFramebuffer(desc);

    EXPECT_EQ(framebuffer->getWidth(), 320u);
    EXPECT_EQ(framebuffer->getHeight(), 200u);
    // The size recorded for vkCreateFramebuffer matches what getWidth reports.
    EXPECT_EQ(device.fake.framebufferSizes.back().width, 320u);
    const RecordedRenderPass& pass = device.fake.renderPasses.back();
    ASSERT_EQ(pass.attachments.size(), 1u);
    EXPECT_TRUE(pass.colorReferences.empty());
    ASSERT_TRUE(pass.hasDepth);
    // A read-only depth attachment uses the read-only depth-stencil layout in the subpass
    // reference and also as the attachment's initial layout.
    EXPECT_EQ(pass.depthReference.layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
    EXPECT_EQ(pass.attachments[0].initialLayout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
    // Without the load-store-op-none extension, depth is loaded and stencil is stored, which keeps
    // the existing contents.
    EXPECT_EQ(pass.attachments[0].loadOp, VK_ATTACHMENT_LOAD_OP_LOAD);
    EXPECT_EQ(pass.attachments[0].stencilStoreOp, VK_ATTACHMENT_STORE_OP_STORE);
}

TEST(VulkanFramebufferFake, ReadOnlyDepthNeitherLoadsNorStoresWithLoadStoreOpNone) {
    // The callback adds the load-store-op-none extension before the device is made. With it,
    // read-only depth and stencil use NONE for both load and store.
    FakeDevice device([](FakeGpu& gpu) { gpu.extensions.push_back(VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME); });
    auto color = makeTexture(*device.device, 64, 32, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    auto depth = makeTexture(*device.device, 128, 128, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
    RenderTexture* colors[] = {color.get()};
    RenderFramebufferDesc desc;
    desc.colorAttachments = colors;
    desc.colorAttachmentsCount = 1;
    desc.depthAttachment = depth.get();
    desc.depthAttachmentReadOnly = true;
    auto framebuffer = device.device->createFramebuffer(desc);

    // With a colour attachment, the size comes from that attachment, 64 by 32, even though the
    // depth texture is 128 by 128.
    EXPECT_EQ(framebuffer->getWidth(), 64u);
    EXPECT_EQ(framebuffer->getHeight(), 32u);
    const RecordedRenderPass& pass = device.fake.renderPasses.back();
    ASSERT_EQ(pass.attachments.size(), 2u);
    EXPECT_EQ(pass.colorReferences[0].layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    // Colour attachments come first, so the single colour attachment takes index 0 and depth takes
    // index 1.
    EXPECT_EQ(pass.depthReference.attachment, 1u);
    const VkAttachmentDescription& depthAttachment = pass.attachments[1];
    EXPECT_EQ(depthAttachment.loadOp, VK_ATTACHMENT_LOAD_OP_NONE_EXT);
    EXPECT_EQ(depthAttachment.storeOp, VK_ATTACHMENT_STORE_OP_NONE);
    EXPECT_EQ(depthAttachment.stencilLoadOp, VK_ATTACHMENT_LOAD_OP_NONE_EXT);
    EXPECT_EQ(depthAttachment.stencilStoreOp, VK_ATTACHMENT_STORE_OP_NONE);
}

// A failed render pass prints its error, VK_ERROR_OUT_OF_HOST_MEMORY (-1) shown as 0xFFFFFFFF, and
// no vkCreateFramebuffer call is recorded.
TEST(VulkanFramebufferFake, FailedRenderPassMakesNoFramebuffer) {
    FakeDevice device;
    device.fake.failures["vkCreateRenderPass"] = VK_ERROR_OUT_OF_HOST_MEMORY;
    auto color = makeTexture(*device.device, 8, 8, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    RenderTexture* colors[] = {color.get()};
    RenderFramebufferDesc desc;
    desc.colorAttachments = colors;
    desc.colorAttachmentsCount = 1;
    ::testing::internal::CaptureStderr();
    auto framebuffer = device.device->createFramebuffer(desc);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vkCreateRenderPass failed with error code 0xFFFFFFFF.\n");
    EXPECT_TRUE(device.fake.framebufferSizes.empty());
}

// Raw ticks are multiplied by the device's timestampPeriod: 1000 ticks at 41.666 ns give about
// 41666 ns.
TEST(VulkanQueryPoolFake, TicksBecomeNanosecondsByTheTimestampPeriod) {
    FakeDevice device([](FakeGpu& gpu) { gpu.timestampPeriod = 41.666f; });
    auto pool = device.device->createQueryPool(3);
    ASSERT_EQ(pool->getCount(), 3u);
    // The fake returns these ticks for the three queries, in order.
    device.fake.queryTicks = {0, 1000, 1'000'000'000'000ull};
    pool->queryResults();

    const std::uint64_t* results = pool->getResults();
    EXPECT_EQ(results[0], 0u);
    // The tolerance is 1 ns because 41.666 is not exact as a float.
    EXPECT_NEAR(static_cast<double>(results[1]), 41666.0, 1.0);
    // The product needs more than 64 bits.
    EXPECT_NEAR(static_cast<double>(results[2]), 41.666e12, 41.666e12 * 1e-6);
}

// A successful fetch turns 50 ticks at 2 ns into 100. A later failed fetch prints its status and
// leaves that 100 in place.
TEST(VulkanQueryPoolFake, FailedFetchLeavesTheValuesUnconverted) {
    FakeDevice device([](FakeGpu& gpu) { gpu.timestampPeriod = 2.0f; });
    auto pool = device.device->createQueryPool(1);
    device.fake.queryTicks = {50};
    pool->queryResults();
    EXPECT_EQ(pool->getResults()[0], 100u);

    // VK_NOT_READY is a positive status, so it prints as 0x1.
    device.fake.failures["vkGetQueryPoolResults"] = VK_NOT_READY;
    ::testing::internal::CaptureStderr();
    pool->queryResults();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vkGetQueryPoolResults failed with error code 0x1.\n");
    EXPECT_EQ(pool->getResults()[0], 100u);
}

TEST(VulkanQueryPoolFake, FailedPoolHasNoResults) {
    FakeDevice device;
    device.fake.failures["vkCreateQueryPool"] = VK_ERROR_OUT_OF_DEVICE_MEMORY;
    ::testing::internal::CaptureStderr();
    // The error line is captured and discarded; only the pool's state is checked.
    auto pool = device.device->createQueryPool(4);
    ::testing::internal::GetCapturedStderr();
    // A pool whose creation failed reports a count of zero, and queryResults on it is expected
    // only to return.
    EXPECT_EQ(pool->getCount(), 0u);
    pool->queryResults();
}

// Bits 16 to 79 of the product are kept, so results truncate: 3 ticks at 0.5 give 1.5, which comes
// out as 1. All-ones ticks at 1.0 come back whole, so no top bits are lost.
TEST(TicksToNanoseconds, KeepsBitsSixteenToSeventyNine) {
    EXPECT_EQ(ticksToNanoseconds(12345, 1.0f), 12345u);
    EXPECT_EQ(ticksToNanoseconds(~0ull, 1.0f), ~0ull);
    EXPECT_EQ(ticksToNanoseconds(3, 0.5f), 1u);
}

}  // namespace
}  // namespace tessel::test_support
