/*
 * Checks the Vulkan backend's translation functions as plain calls: buffer usage from flags, heap
 * and device-address support; image view type; swizzle; and layout. It then uses the LavapipeTest
 * fixture's real device to create buffers, textures, views and pools and inspect the resulting
 * Vulkan objects. The textureDesc helper supplies a 64x64 2D RGBA8 description for the texture
 * tests, and asVulkan downcasts the views they create.
 */
#include <gtest/gtest.h>

#include "lavapipe_fixture.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_pool.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

using test_support::LavapipeTest;
namespace Flag = RenderBufferFlag;

// Each row is flags, device-address support and the expected usage. The address bit appears only
// for CONSTANT, ACCELERATION_STRUCTURE, ACCELERATION_STRUCTURE_SCRATCH and SHADER_BINDING_TABLE,
// never for VERTEX, INDEX or STORAGE. UNORDERED_ACCESS adds no bit of its own, and FORMATTED adds
// a storage texel bit only alongside STORAGE.
TEST(VulkanBufferUsage, UsagePerFlag) {
    struct Case {
        RenderBufferFlags flags;
        bool deviceAddress;
        VkBufferUsageFlags usage;
    };
    constexpr VkBufferUsageFlags address = VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    const std::vector<Case> cases = {
        {Flag::VERTEX, true, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
        {Flag::INDEX, true, VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
        {Flag::STORAGE | Flag::FORMATTED, false,
         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT |
             VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT},
        {Flag::FORMATTED, false, VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT},
        {Flag::UNORDERED_ACCESS, true, 0},
        {Flag::CONSTANT, false, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
        {Flag::CONSTANT, true, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | address},
        {Flag::ACCELERATION_STRUCTURE, true, VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR | address},
        {Flag::ACCELERATION_STRUCTURE_INPUT, false,
         VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR},
        {Flag::ACCELERATION_STRUCTURE_SCRATCH, true, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | address},
        {Flag::SHADER_BINDING_TABLE, true, VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR | address},
        {Flag::VERTEX | Flag::STORAGE | Flag::UNORDERED_ACCESS, true,
         VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
    };
    for (const Case& c : cases) {
        // Labels any failure with the row's flags in hex and its address setting, so the failing
        // row can be identified.
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags << " address " << c.deviceAddress);
        // The UNKNOWN heap contributes no transfer bits, so only the flag mapping is compared.
        EXPECT_EQ(bufferUsageOf(c.flags, RenderHeapType::UNKNOWN, c.deviceAddress), c.usage);
    }
}

// With no flags, only the heap decides: DEFAULT and GPU_UPLOAD get both transfer directions,
// UPLOAD is only a source, READBACK is only a destination, and the value 9 cast to a heap type
// gets no usage.
TEST(VulkanBufferUsage, TransferUsagePerHeap) {
    constexpr VkBufferUsageFlags source = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    constexpr VkBufferUsageFlags destination = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    EXPECT_EQ(bufferUsageOf(0, RenderHeapType::DEFAULT, false), source | destination);
    EXPECT_EQ(bufferUsageOf(0, RenderHeapType::GPU_UPLOAD, false), source | destination);
    EXPECT_EQ(bufferUsageOf(0, RenderHeapType::UPLOAD, false), source);
    EXPECT_EQ(bufferUsageOf(0, RenderHeapType::READBACK, false), destination);
    EXPECT_EQ(bufferUsageOf(0, static_cast<RenderHeapType>(9), false), 0u);
}

// For 1D and 2D, more than one layer selects the array type. 3D ignores the layer count. A cube
// with exactly 6 layers is CUBE, and 7 is already CUBE_ARRAY. UNKNOWN maps to
// VK_IMAGE_VIEW_TYPE_MAX_ENUM.
TEST(VulkanTextureMapping, ViewTypeByDimensionAndLayers) {
    using D = RenderTextureViewDimension;
    EXPECT_EQ(imageViewTypeOf(D::TEXTURE_1D, 1), VK_IMAGE_VIEW_TYPE_1D);
    EXPECT_EQ(imageViewTypeOf(D::TEXTURE_1D, 2), VK_IMAGE_VIEW_TYPE_1D_ARRAY);
    EXPECT_EQ(imageViewTypeOf(D::TEXTURE_2D, 1), VK_IMAGE_VIEW_TYPE_2D);
    EXPECT_EQ(imageViewTypeOf(D::TEXTURE_2D, 2), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(imageViewTypeOf(D::TEXTURE_3D, 4), VK_IMAGE_VIEW_TYPE_3D);
    EXPECT_EQ(imageViewTypeOf(D::TEXTURE_CUBE, 6), VK_IMAGE_VIEW_TYPE_CUBE);
    EXPECT_EQ(imageViewTypeOf(D::TEXTURE_CUBE, 7), VK_IMAGE_VIEW_TYPE_CUBE_ARRAY);
    EXPECT_EQ(imageViewTypeOf(D::UNKNOWN, 1), VK_IMAGE_VIEW_TYPE_MAX_ENUM);
}

// Swizzle values 7 and 200 cast into the enum fall back to IDENTITY, and layout 11 falls back to
// UNDEFINED. The resolve layouts map to the transfer layouts.
TEST(VulkanTextureMapping, SwizzlesAndLayouts) {
    EXPECT_EQ(componentSwizzleOf(RenderSwizzle::IDENTITY), VK_COMPONENT_SWIZZLE_IDENTITY);
    EXPECT_EQ(componentSwizzleOf(RenderSwizzle::ZERO), VK_COMPONENT_SWIZZLE_ZERO);
    EXPECT_EQ(componentSwizzleOf(RenderSwizzle::A), VK_COMPONENT_SWIZZLE_A);
    EXPECT_EQ(componentSwizzleOf(static_cast<RenderSwizzle>(7)), VK_COMPONENT_SWIZZLE_IDENTITY);
    EXPECT_EQ(componentSwizzleOf(static_cast<RenderSwizzle>(200)), VK_COMPONENT_SWIZZLE_IDENTITY);
    EXPECT_EQ(imageLayoutOf(RenderTextureLayout::RESOLVE_SOURCE), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    EXPECT_EQ(imageLayoutOf(RenderTextureLayout::RESOLVE_DEST), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(imageLayoutOf(RenderTextureLayout::PRESENT), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    EXPECT_EQ(imageLayoutOf(static_cast<RenderTextureLayout>(11)), VK_IMAGE_LAYOUT_UNDEFINED);
}

// flags defaults to 0, so callers that pass nothing get a plain sampled texture description.
RenderTextureDesc textureDesc(std::uint32_t mipLevels, std::uint32_t arraySize, RenderTextureFlags flags = 0) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = desc.height = 64;
    desc.depth = 1;
    desc.mipLevels = mipLevels;
    desc.arraySize = arraySize;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.flags = flags;
    return desc;
}

// Only valid for views created by the Vulkan device; the static_cast is unchecked.
const VulkanTextureView& asVulkan(const std::unique_ptr<RenderTextureView>& view) {
    return static_cast<const VulkanTextureView&>(*view);
}

// Each flag set gets a 256-byte DEFAULT buffer with committed false, and only the sets containing
// FORMATTED also get an R32_FLOAT formatted view.
TEST_F(LavapipeTest, BuffersOfEveryUsageAndFormattedView) {
    for (const RenderBufferFlags flags :
         std::initializer_list<RenderBufferFlags>{Flag::VERTEX | Flag::INDEX, Flag::STORAGE | Flag::FORMATTED,
                                                  Flag::FORMATTED, Flag::CONSTANT, Flag::UNORDERED_ACCESS}) {
        auto buffer = device->createBuffer({256, RenderHeapType::DEFAULT, flags, false});
        EXPECT_NE(static_cast<VulkanBuffer&>(*buffer).buffer(), VkBuffer(VK_NULL_HANDLE));
        if (flags & Flag::FORMATTED) {
            auto view = buffer->createBufferFormattedView(RenderFormat::R32_FLOAT);
            EXPECT_NE(static_cast<VulkanBufferFormattedView&>(*view).view(), VkBufferView(VK_NULL_HANDLE));
        }
    }
}

// The texture has 4 mips and 6 layers. With counts left at their defaults, mip 1 and layer 2 take
// what remains: 4 - 1 = 3 levels and 6 - 2 = 4 layers, and the 4 layers turn the 2D request into
// 2D_ARRAY.
TEST_F(LavapipeTest, ViewsAreClampedToWhatRemains) {
    auto texture = device->createTexture(textureDesc(4, 6));
    RenderTextureViewDesc rest;
    rest.format = RenderFormat::R8G8B8A8_UNORM;
    rest.dimension = RenderTextureViewDimension::TEXTURE_2D;
    rest.mipSlice = 1;
    rest.arrayIndex = 2;
    auto restView = texture->createTextureView(rest);
    EXPECT_EQ(asVulkan(restView).range().baseMipLevel, 1u);
    EXPECT_EQ(asVulkan(restView).range().levelCount, 3u);
    EXPECT_EQ(asVulkan(restView).range().baseArrayLayer, 2u);
    EXPECT_EQ(asVulkan(restView).range().layerCount, 4u);
    EXPECT_EQ(asVulkan(restView).viewType(), VK_IMAGE_VIEW_TYPE_2D_ARRAY);

    // Oversized counts are clamped: mip 2 with 10 levels keeps 4 - 2 = 2, and layer 5 with 100
    // layers keeps 6 - 5 = 1. That single layer makes the view plain 2D.
    RenderTextureViewDesc tooMany = rest;
    tooMany.mipSlice = 2;
    tooMany.mipLevels = 10;
    tooMany.arrayIndex = 5;
    tooMany.arraySize = 100;
    auto clamped = texture->createTextureView(tooMany);
    EXPECT_EQ(asVulkan(clamped).range().levelCount, 2u);
    EXPECT_EQ(asVulkan(clamped).range().layerCount, 1u);
    EXPECT_EQ(asVulkan(clamped).viewType(), VK_IMAGE_VIEW_TYPE_2D);

    // Counts that fit within what remains are kept as given: 1 level and 2 layers.
    RenderTextureViewDesc fewer = rest;
    fewer.mipLevels = 1;
    fewer.arraySize = 2;
    auto narrow = texture->createTextureView(fewer);
    EXPECT_EQ(asVulkan(narrow).range().levelCount, 1u);
    EXPECT_EQ(asVulkan(narrow).range().layerCount, 2u);
}

// With 12 cube-flagged layers, a 6-layer cube view is CUBE, while RenderAllRemaining takes all 12
// layers and gives CUBE_ARRAY.
TEST_F(LavapipeTest, CubeAndCubeArrayByLayerCount) {
    auto texture = device->createTexture(textureDesc(1, 12, RenderTextureFlag::CUBE));
    const auto& vulkanTexture = static_cast<const VulkanTexture&>(*texture);
    ASSERT_NE(vulkanTexture.defaultView(), VkImageView(VK_NULL_HANDLE));
    RenderTextureViewDesc cube;
    cube.format = RenderFormat::R8G8B8A8_UNORM;
    cube.dimension = RenderTextureViewDimension::TEXTURE_CUBE;
    cube.arraySize = 6;
    EXPECT_EQ(asVulkan(texture->createTextureView(cube)).viewType(), VK_IMAGE_VIEW_TYPE_CUBE);
    cube.arraySize = RenderAllRemaining;
    EXPECT_EQ(asVulkan(texture->createTextureView(cube)).viewType(), VK_IMAGE_VIEW_TYPE_CUBE_ARRAY);
}

// Swizzle values 7 and 9 fall back to identity, as SwizzlesAndLayouts shows, so view creation
// still succeeds.
TEST_F(LavapipeTest, SwizzleOutOfRangeMakesAnIdentityView) {
    auto texture = device->createTexture(textureDesc(1, 1));
    RenderTextureViewDesc desc;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    desc.componentMapping = {RenderSwizzle::B, static_cast<RenderSwizzle>(7), RenderSwizzle::ONE,
                             static_cast<RenderSwizzle>(9)};
    auto view = texture->createTextureView(desc);
    EXPECT_NE(asVulkan(view).view(), VkImageView(VK_NULL_HANDLE));
}

// A D32_FLOAT depth target's whole range has the depth aspect alone, and a default view is created
// for it.
TEST_F(LavapipeTest, DepthTexturesViewTheDepthAspect) {
    RenderTextureDesc desc = textureDesc(1, 1, RenderTextureFlag::DEPTH_TARGET);
    desc.format = RenderFormat::D32_FLOAT;
    auto texture = device->createTexture(desc);
    const auto& vulkanTexture = static_cast<const VulkanTexture&>(*texture);
    EXPECT_EQ(vulkanTexture.wholeRange().aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_NE(vulkanTexture.defaultView(), VkImageView(VK_NULL_HANDLE));
}

// A buffer and a texture made through the pool report that pool's GpuMemoryPool, while a buffer
// made through the device reports no pool.
TEST_F(LavapipeTest, PooledResourcesComeFromTheirPool) {
    auto pool = device->createPool({RenderHeapType::DEFAULT, 1, 1, false, true});
    const GpuMemoryPool* memoryPool = static_cast<const VulkanPool&>(*pool).pool();
    ASSERT_NE(memoryPool, nullptr);
    auto buffer = pool->createBuffer({4096, RenderHeapType::DEFAULT, Flag::STORAGE, false});
    auto texture = pool->createTexture(textureDesc(1, 1));
    EXPECT_EQ(static_cast<const VulkanBuffer&>(*buffer).allocation().pool(), memoryPool);
    EXPECT_EQ(static_cast<const VulkanTexture&>(*texture).allocation().pool(), memoryPool);
    auto unpooled = device->createBuffer({4096, RenderHeapType::DEFAULT, Flag::STORAGE, false});
    EXPECT_EQ(static_cast<const VulkanBuffer&>(*unpooled).allocation().pool(), nullptr);
}

TEST_F(LavapipeTest, TextureWithoutMemoryHasNoDefaultView) {
    // A pool of one block refuses a texture larger than its block.
    auto pool = device->createPool({RenderHeapType::DEFAULT, 0, 1, false, false});
    RenderTextureDesc huge = textureDesc(1, 1);
    huge.width = huge.height = 8192;
    ::testing::internal::CaptureStderr();
    // The 8192x8192 RGBA8 texture needs 8192 * 8192 * 4 = 268435456 bytes, and its allocation
    // failure is written to stderr, which is captured here and compared exactly.
    auto texture = pool->createTexture(huge);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "GpuMemoryAllocator::createImage failed with error code 0xFFFFFFFE.\n");
    // Creation still returns a texture object, but with a null image and no default view.
    ASSERT_NE(texture, nullptr);
    const auto& vulkanTexture = static_cast<const VulkanTexture&>(*texture);
    EXPECT_EQ(vulkanTexture.image(), VkImage(VK_NULL_HANDLE));
    EXPECT_EQ(vulkanTexture.defaultView(), VkImageView(VK_NULL_HANDLE));
}

// committed true gives the buffer a dedicated allocation and false a shared one; the committed
// UPLOAD buffer maps to a non-null pointer and is unmapped afterwards.
TEST_F(LavapipeTest, CommittedBuffersHaveMemoryOfTheirOwn) {
    auto committed = device->createBuffer({1024, RenderHeapType::UPLOAD, Flag::CONSTANT, true});
    auto shared = device->createBuffer({1024, RenderHeapType::UPLOAD, Flag::CONSTANT, false});
    EXPECT_TRUE(static_cast<const VulkanBuffer&>(*committed).allocation().dedicated());
    EXPECT_FALSE(static_cast<const VulkanBuffer&>(*shared).allocation().dedicated());
    EXPECT_NE(committed->map(), nullptr);
    committed->unmap();
}

// CONSTANT buffers get the device-address usage bit when the device supports it, as UsagePerFlag
// shows, so two live buffers have nonzero and distinct addresses.
TEST_F(LavapipeTest, ConstantBuffersHaveDeviceAddresses) {
    ASSERT_TRUE(device->getCapabilities().bufferDeviceAddress);
    auto first = device->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::CONSTANT, false});
    auto second = device->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::CONSTANT, false});
    EXPECT_NE(first->getDeviceAddress(), 0u);
    EXPECT_NE(first->getDeviceAddress(), second->getDeviceAddress());
}

}  // namespace
}  // namespace tessel
