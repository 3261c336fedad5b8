/*
 * Checks how buffer and texture descriptions become Direct3D 12 resource descriptions, first
 * states and wide names, using pure functions that need no device. The fixture tests then create
 * resources on the lavapipe fixture's device. They check that small buffers share one heap at
 * separate offsets unless committed, that mapped bytes persist, and that pools hold their
 * allocations and fail when full. They also check that texture views clamp their mip and layer
 * ranges, encode swizzles, and pick shader-readable formats for depth textures. bufferOf builds
 * the buffer descriptions used by both kinds of test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "d3d12_lavapipe_fixture.hpp"
#include "d3d12_resources.hpp"

namespace tessel {
namespace {

// committed defaults to false, so a buffer goes into a shared heap unless a test asks otherwise.
RenderBufferDesc bufferOf(std::uint64_t size, RenderHeapType heapType, RenderBufferFlags flags = 0,
                          bool committed = false) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heapType;
    desc.flags = flags;
    desc.committed = committed;
    return desc;
}

TEST(D3D12Resources, BufferDescriptionsAndFirstStates) {
    struct Case {
        RenderBufferDesc desc;
        UINT64 width;
        D3D12_RESOURCE_FLAGS flags;
        UINT state;
    };
    // Constant buffers are rounded up to multiples of 256 (100 to 256, 256 stays 256, 257 to 512),
    // and other buffers keep their size. Only UNORDERED_ACCESS and the two acceleration-structure
    // flags ask for unordered access; STORAGE alone does not. A default heap starts in state 0,
    // upload and readback heaps fix their own states, and acceleration structures OR 0x400000 onto
    // the state the heap gives.
    const Case cases[] = {
        {bufferOf(100, RenderHeapType::DEFAULT, RenderBufferFlag::CONSTANT), 256, D3D12_RESOURCE_FLAG_NONE, 0},
        {bufferOf(256, RenderHeapType::DEFAULT, RenderBufferFlag::CONSTANT), 256, D3D12_RESOURCE_FLAG_NONE, 0},
        {bufferOf(257, RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT), 512, D3D12_RESOURCE_FLAG_NONE, 0xAC3},
        {bufferOf(100, RenderHeapType::READBACK), 100, D3D12_RESOURCE_FLAG_NONE, 0x400},
        {bufferOf(64, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE), 64, D3D12_RESOURCE_FLAG_NONE, 0},
        {bufferOf(64, RenderHeapType::DEFAULT, RenderBufferFlag::UNORDERED_ACCESS), 64,
         D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, 0},
        {bufferOf(64, RenderHeapType::DEFAULT, RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH), 64,
         D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, 0},
        {bufferOf(64, RenderHeapType::DEFAULT, RenderBufferFlag::ACCELERATION_STRUCTURE), 64,
         D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, 0x400000},
        {bufferOf(64, RenderHeapType::UPLOAD, RenderBufferFlag::ACCELERATION_STRUCTURE), 64,
         D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, 0x400000 | 0xAC3},
    };
    for (const Case& test : cases) {
        // The trace prints each case's size and its flags in hex, so a failure names the case.
        SCOPED_TRACE(testing::Message() << "size " << test.desc.size << " flags 0x" << std::hex << test.desc.flags);
        const D3D12_RESOURCE_DESC desc = d3d12BufferDesc(test.desc);
        EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_BUFFER);
        EXPECT_EQ(desc.Width, test.width);
        EXPECT_EQ(desc.Height, 1u);
        EXPECT_EQ(desc.Layout, D3D12_TEXTURE_LAYOUT_ROW_MAJOR);
        EXPECT_EQ(desc.Format, DXGI_FORMAT_UNKNOWN);
        EXPECT_EQ(desc.Flags, test.flags);
        EXPECT_EQ(static_cast<UINT>(d3d12BufferInitialState(test.desc)), test.state);
    }
}

TEST(D3D12Resources, TextureDescriptions) {
    // UNORDERED_ACCESS yields the unordered-access flag, while STORAGE adds nothing to the
    // resource flags.
    RenderTextureDesc volume = singleLevelTextureDesc(RenderTextureDimension::TEXTURE_3D, 8, 4, RenderFormat::R8_UNORM,
                                                      RenderTextureFlag::UNORDERED_ACCESS | RenderTextureFlag::STORAGE);
    volume.depth = 5;
    volume.arraySize = 1;
    D3D12_RESOURCE_DESC desc = d3d12TextureDesc(volume);
    EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_TEXTURE3D);
    EXPECT_EQ(desc.DepthOrArraySize, 5u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8_UNORM);
    EXPECT_EQ(desc.Flags, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    // With the default arrangement, the texture layout is left UNKNOWN.
    EXPECT_EQ(desc.Layout, D3D12_TEXTURE_LAYOUT_UNKNOWN);

    // A combined depth-stencil format becomes its typeless resource format, and DEPTH_TARGET gives
    // the depth-stencil flag.
    RenderTextureDesc target =
        singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 16, 16, RenderFormat::D32_FLOAT_S8_UINT,
                               RenderTextureFlag::DEPTH_TARGET | RenderTextureFlag::CUBE);
    target.arraySize = 6;
    target.multisampling.sampleCount = 4;
    target.textureArrangement = RenderTextureArrangement::ROW_MAJOR;
    desc = d3d12TextureDesc(target);
    EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_TEXTURE2D);
    // A cube with six layers keeps DepthOrArraySize at 6; the layer count is not multiplied.
    EXPECT_EQ(desc.DepthOrArraySize, 6u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R32G8X24_TYPELESS);
    EXPECT_EQ(desc.SampleDesc.Count, 4u);
    EXPECT_EQ(desc.Layout, D3D12_TEXTURE_LAYOUT_ROW_MAJOR);
    EXPECT_EQ(desc.Flags, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);

    target.flags = RenderTextureFlag::RENDER_TARGET;
    // An out-of-range dimension gives an UNKNOWN dimension, but the flags are still mapped on
    // their own.
    target.dimension = static_cast<RenderTextureDimension>(9);
    desc = d3d12TextureDesc(target);
    EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_UNKNOWN);
    EXPECT_EQ(desc.Flags, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
}

TEST(D3D12Resources, NamesBecomeWideCharacters) {
    // The name mixes two-, three- and four-byte UTF-8 sequences, and the four-byte one lies
    // outside the Basic Multilingual Plane.
    EXPECT_EQ(wideName("Frame \xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82"), std::wstring(L"Frame \u00E9\u20AC\U0001F642"));
    // A sequence cut short at the end of the string becomes one replacement character.
    EXPECT_EQ(wideName("cut \xE2\x82"), std::wstring(L"cut \uFFFD"));
}

using D3D12ResourcesLavapipe = test_support::D3D12LavapipeTest;

TEST_F(D3D12ResourcesLavapipe, BuffersArePlacedInSharedHeapsOrCommitted) {
    auto constant = device->createBuffer(bufferOf(100, RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT));
    auto upload = device->createBuffer(bufferOf(4096, RenderHeapType::UPLOAD));
    auto committed = device->createBuffer(bufferOf(4096, RenderHeapType::UPLOAD, 0, true));
    auto readback = device->createBuffer(bufferOf(64, RenderHeapType::READBACK));
    // Every buffer, the committed one included, gets a resource and a nonzero device address.
    for (auto* buffer : {constant.get(), upload.get(), committed.get(), readback.get()}) {
        ASSERT_NE(static_cast<D3D12Buffer*>(buffer)->resource(), nullptr);
        EXPECT_NE(buffer->getDeviceAddress(), 0u);
    }
    const auto& constantBuffer = static_cast<const D3D12Buffer&>(*constant);
    // The resource is rounded up to 256 bytes, but the buffer's own description keeps the
    // requested 100.
    EXPECT_EQ(constantBuffer.resource()->GetDesc().Width, 256u);
    EXPECT_EQ(constantBuffer.desc().size, 100u);
    EXPECT_EQ(constantBuffer.resourceStates, D3D12_RESOURCE_STATE_GENERIC_READ);
    EXPECT_EQ(static_cast<const D3D12Buffer&>(*readback).resourceStates, D3D12_RESOURCE_STATE_COPY_DEST);

    const GpuAllocation& first = constantBuffer.allocation();
    const GpuAllocation& second = static_cast<const D3D12Buffer&>(*upload).allocation();
    ASSERT_TRUE(first && second);
    // The constant and upload buffers share one native heap at different offsets. The committed
    // buffer has an empty allocation, which converts to false.
    EXPECT_EQ(first.nativeMemory(), second.nativeMemory());
    EXPECT_NE(first.offset, second.offset);
    EXPECT_FALSE(static_cast<const D3D12Buffer&>(*committed).allocation());

    // Bytes written through one mapping are there at the next.
    for (RenderBuffer* buffer : {upload.get(), committed.get()}) {
        auto* bytes = static_cast<std::uint8_t*>(buffer->map());
        ASSERT_NE(bytes, nullptr);
        // Fills the buffer with the byte pattern i * 7 mod 256; for i = 4095, 28665 mod 256 gives
        // 249, which the second mapping must return.
        for (int i = 0; i < 4096; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        buffer->unmap();
        const RenderRange everything{0, 4096};
        // The second mapping names the whole buffer as its read range.
        bytes = static_cast<std::uint8_t*>(buffer->map(0, &everything));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes[4095], static_cast<std::uint8_t>(4095 * 7));
        buffer->unmap();
    }
    // A UTF-8 name goes through the same wide conversion; nothing is asserted about it.
    upload->setName("Upload \xC3\xA9");
}

TEST_F(D3D12ResourcesLavapipe, PoolsHoldTheirResources) {
    RenderPoolDesc poolDesc;
    poolDesc.heapType = RenderHeapType::DEFAULT;
    poolDesc.allowOnlyBuffers = true;
    // With a single block, the pool cannot grow past one block's worth of memory.
    poolDesc.maxBlockCount = 1;
    auto pool = device->createPool(poolDesc);
    const GpuMemoryPool* memoryPool = static_cast<const D3D12Pool&>(*pool).pool();
    ASSERT_NE(memoryPool, nullptr);
    auto pooled = pool->createBuffer(bufferOf(1024, RenderHeapType::DEFAULT, RenderBufferFlag::UNORDERED_ACCESS));
    auto unpooled = device->createBuffer(bufferOf(1024, RenderHeapType::DEFAULT));
    ASSERT_NE(static_cast<const D3D12Buffer&>(*pooled).resource(), nullptr);
    EXPECT_EQ(static_cast<const D3D12Buffer&>(*pooled).allocation().pool(), memoryPool);
    // Buffers made by the device carry no pool.
    EXPECT_EQ(static_cast<const D3D12Buffer&>(*unpooled).allocation().pool(), nullptr);

    // The pool's one block is full with a block's worth.
    testing::internal::CaptureStderr();
    // The 1024-byte buffer already takes part of the single block, so a full block's size cannot
    // fit. The failure is printed as E_OUTOFMEMORY, and a buffer object is still returned with a
    // null resource.
    auto tooMuch = pool->createBuffer(bufferOf(D3D12MemoryAllocator::BLOCK_SIZE, RenderHeapType::DEFAULT));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CreateResource failed with error code 0x8007000E.\n");
    EXPECT_EQ(static_cast<const D3D12Buffer&>(*tooMuch).resource(), nullptr);
}

TEST_F(D3D12ResourcesLavapipe, TexturesAndTheirViews) {
    RenderTextureDesc cubeDesc = singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 16, 16,
                                                        RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::CUBE);
    // Twelve layers hold two cubes, each with three mip levels.
    cubeDesc.arraySize = 12;
    cubeDesc.mipLevels = 3;
    auto cubes = device->createTexture(cubeDesc);
    ASSERT_NE(static_cast<const D3D12Texture&>(*cubes).resource(), nullptr);
    EXPECT_EQ(static_cast<const D3D12Texture&>(*cubes).resourceStates, D3D12_RESOURCE_STATE_COMMON);

    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_CUBE;
    // With default fields, the view covers every layer and every mip.
    auto all = cubes->createTextureView(viewDesc);
    const auto& allView = static_cast<const D3D12TextureView&>(*all);
    EXPECT_EQ(allView.arraySize() / 6, 2u);  // two cubes
    EXPECT_EQ(allView.mipLevels(), 3u);
    // The identity swizzle, with components 0, 1, 2 and 3 in the formula used below, gives 0x1000
    // | 0 | 1<<3 | 2<<6 | 3<<9 = 0x1688.
    EXPECT_EQ(allView.shader4ComponentMapping(), 0x1688u);

    viewDesc.mipSlice = 1;
    // Asking for five mips from slice 1 of a three-mip texture clamps to 3 - 1 = 2 mips.
    viewDesc.mipLevels = 5;
    // Layers 6-11 are the second cube.
    viewDesc.arrayIndex = 6;
    viewDesc.arraySize = 6;
    // A, ZERO and ONE encode as 3, 4 and 5. The out-of-range value 7 ends as 3, which is the
    // identity value for the fourth slot.
    viewDesc.componentMapping = {RenderSwizzle::A, RenderSwizzle::ZERO, RenderSwizzle::ONE,
                                 static_cast<RenderSwizzle>(7)};
    auto clamped = cubes->createTextureView(viewDesc);
    const auto& clampedView = static_cast<const D3D12TextureView&>(*clamped);
    EXPECT_EQ(clampedView.mipLevels(), 2u);
    EXPECT_EQ(clampedView.arraySize(), 6u);
    EXPECT_EQ(clampedView.shader4ComponentMapping(), 0x1000u | 3u | 4u << 3 | 5u << 6 | 3u << 9);

    RenderClearValue clear;
    clear.format = RenderFormat::D32_FLOAT;
    clear.depthStencil.depth = 1.0f;
    clear.depthStencil.stencil = 0;
    RenderTextureDesc depthDesc = singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 32, 32,
                                                         RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
    // The optimized clear value uses the same format as the texture.
    depthDesc.optimizedClearValue = &clear;
    auto depth = device->createTexture(depthDesc);
    ASSERT_NE(static_cast<const D3D12Texture&>(*depth).resource(), nullptr);
    RenderTextureViewDesc depthView;
    depthView.format = RenderFormat::D32_FLOAT;
    depthView.dimension = RenderTextureViewDimension::TEXTURE_2D;
    // A D32_FLOAT view of a depth texture is given the shader-readable R32_FLOAT format.
    EXPECT_EQ(static_cast<const D3D12TextureView&>(*depth->createTextureView(depthView)).format(),
              DXGI_FORMAT_R32_FLOAT);
    depthView.format = RenderFormat::D32_FLOAT_S8_UINT;
    // A D32_FLOAT_S8_UINT view reads the depth part with the stencil bits typeless.
    EXPECT_EQ(static_cast<const D3D12TextureView&>(*depth->createTextureView(depthView)).format(),
              DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS);

    RenderTextureDesc multisampled = singleLevelTextureDesc(
        RenderTextureDimension::TEXTURE_2D, 8, 8, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    // The four-sample render target is still created with a resource, but without a shared-heap
    // allocation.
    multisampled.multisampling.sampleCount = 4;
    auto msaa = device->createTexture(multisampled);
    ASSERT_NE(static_cast<const D3D12Texture&>(*msaa).resource(), nullptr);
    EXPECT_FALSE(static_cast<const D3D12Texture&>(*msaa).allocation());  // always committed
    // Naming is exercised with no assertion.
    msaa->setName("Multisampled");
}

}  // namespace
}  // namespace tessel
