/*
 * Tests descriptor bookkeeping in the D3D12 backend. A real device (the lavapipe fixture) checks
 * the best-fit run allocator and the query pool's readback path. A device built on a recorded fake
 * adapter checks how descriptor sets and framebuffers claim slots from the device's view, sampler
 * and target heaps, and which view descriptions their writes produce. Pure functions for sampler
 * descriptions and tick conversion are tested without any device. The fake records every
 * descriptor write in `log`, so the tests compare those records against the slots a set reports.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "d3d12_descriptor_heap_allocator.hpp"
#include "d3d12_descriptor_set.hpp"
#include "d3d12_device.hpp"
#include "d3d12_framebuffer.hpp"
#include "d3d12_lavapipe_fixture.hpp"
#include "d3d12_query_pool.hpp"
#include "d3d12_resources.hpp"
#include "d3d12_sampler.hpp"
#include "fake_dxgi.hpp"
#include "tessel/d3d12_interface.hpp"

namespace tessel {
namespace {

using test_support::fakeDescriptorHandle;
using test_support::FakeDescriptorWrite;

using D3D12DescriptorHeapLavapipe = test_support::D3D12LavapipeTest;

// Walks one 103-slot heap through full allocation, best-fit choice, a tie between equal runs and
// merging on both sides. Each step depends on the free runs left by the step before.
TEST_F(D3D12DescriptorHeapLavapipe, HandsOutBestFittingRunsAndMergesFreedOnes) {
    D3D12DescriptorHeapAllocator heap(device->device(), 103, D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    ASSERT_NE(heap.heap(), nullptr);
    // Handles are spaced by the device's RTV increment, so slot 2 lies two increments past slot 0.
    EXPECT_EQ(heap.getCPUHandleAt(2).ptr - heap.getCPUHandleAt(0).ptr,
              2 * device->device()->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV));

    // The whole heap in two runs, freed back into one.
    const std::uint32_t first = heap.allocate(60);
    // 60 + 43 fills all 103 slots, so the request for one more slot below must fail.
    const std::uint32_t second = heap.allocate(43);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 60u);
    EXPECT_EQ(heap.allocate(1), D3D12DescriptorHeapAllocator::INVALID_OFFSET);
    heap.free(second, 43);
    heap.free(first, 60);
    // Freeing the two adjacent runs out of order still yields a single run {0, 103}.
    EXPECT_EQ(heap.freeRuns(), (std::map<std::uint32_t, std::uint32_t>{{0, 103}}));
    ASSERT_EQ(heap.allocate(103), 0u);

    // Free runs of 5 at 0 and 3 at 100: 3 slots take the smaller.
    heap.free(0, 5);
    // With the heap fully allocated, these two frees leave runs [0,5) and [100,103), so 5 + 3 = 8
    // free slots.
    heap.free(100, 3);
    EXPECT_EQ(heap.freeCount(), 8u);
    // Best fit: the 3-slot run at 100 is an exact fit and is chosen over the 5-slot run at 0.
    EXPECT_EQ(heap.allocate(3), 100u);
    // Fails because the largest free run is now 5 slots. A failed request leaves the runs
    // untouched.
    EXPECT_EQ(heap.allocate(6), D3D12DescriptorHeapAllocator::INVALID_OFFSET);
    // Takes [0,4) from the 5-slot run, leaving the 1-slot remainder {4, 1}.
    EXPECT_EQ(heap.allocate(4), 0u);
    EXPECT_EQ(heap.freeRuns(), (std::map<std::uint32_t, std::uint32_t>{{4, 1}}));

    // Among runs of one size, the one freed first; neighbours merge on both sides.
    heap.free(50, 2);
    // Two 2-slot runs now exist, at 50 (freed first) and at 20. The tie goes to 50.
    heap.free(20, 2);
    EXPECT_EQ(heap.allocate(2), 50u);
    // [22,25) joins [20,22) on its left, then [25,26) extends it on the right and [19,20) on the
    // left, giving [19,26) = {19, 7}. The run at 50 was reallocated, so it does not appear.
    heap.free(22, 3);
    heap.free(25, 1);
    heap.free(19, 1);
    EXPECT_EQ(heap.freeRuns(), (std::map<std::uint32_t, std::uint32_t>{{4, 1}, {19, 7}}));
}

// A device on a recorded adapter whose descriptor heaps hand out plain handles.
class D3D12DescriptorsFake : public ::testing::Test {
protected:
    // Builds one fake adapter with descriptor heaps enabled and routes factory creation to the
    // fake, so that `log` captures the heaps and writes. Device creation runs with stderr captured
    // and discarded, so expected creation messages don't reach test output.
    void SetUp() override {
        test_support::FakeAdapter gpu;
        gpu.name = "GPU";
        gpu.dedicatedVideoMemory = 1ull << 30;
        gpu.descriptorHeaps = true;
        D3D12InterfaceOptions options;
        // Captures `this` so that the fake factory writes into this fixture's `log`.
        options.createFactory = [this, gpu](IDXGIFactory4** factory) {
            *factory = test_support::makeFakeFactory({gpu}, &log);
            return S_OK;
        };
        renderInterface = CreateD3D12Interface(options);
        ASSERT_NE(renderInterface, nullptr);
        testing::internal::CaptureStderr();
        // `createDevice` returns the generic interface, and the tests need the D3D12 accessors.
        // The release and static_cast move ownership into the D3D12Device pointer.
        device.reset(static_cast<D3D12Device*>(renderInterface->createDevice("").release()));
        testing::internal::GetCapturedStderr();
        ASSERT_NE(device, nullptr);
    }

    // A texture without a resource: the fake makes none.
    std::unique_ptr<RenderTexture> texture(const RenderTextureDesc& desc) {
        // Swallows the messages the fake produces when it declines to make the resource. The
        // returned texture object still exists.
        testing::internal::CaptureStderr();
        auto made = device->createTexture(desc);
        testing::internal::GetCapturedStderr();
        return made;
    }

    // The handle the fake assigns to a slot of the CBV/SRV/UAV heap. Tests compare it against each
    // recorded write's handle.
    SIZE_T viewHandle(std::uint32_t slot) const {
        return fakeDescriptorHandle(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, slot);
    }

    test_support::FakeDxgiLog log;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<D3D12Device> device;
};

// Textures and the constant buffer share one run in the view heap, and the sampler takes its own
// run in the sampler heap. `slotOf` maps a descriptor index to its heap slot.
TEST_F(D3D12DescriptorsFake, SetsTakeViewAndSamplerRuns) {
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, 2, 0},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 0},
                                            {RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0}};
    auto made = device->createDescriptorSet({ranges, 3});
    const auto& set = static_cast<const D3D12DescriptorSet&>(*made);
    EXPECT_EQ(set.viewRunCount(), 3u);
    EXPECT_EQ(set.samplerRunCount(), 1u);
    // Indices count descriptors across all ranges in order: 0-1 are the textures, 2 is the
    // sampler, 3 is the constant buffer.
    EXPECT_EQ(set.slotOf(0), set.viewRunOffset());
    EXPECT_EQ(set.slotOf(1), set.viewRunOffset() + 1);
    EXPECT_EQ(set.slotOf(2), set.samplerRunOffset());
    // The constant buffer comes after the sampler in index order, yet takes view slot offset + 2,
    // because samplers don't occupy view slots.
    EXPECT_EQ(set.slotOf(3), set.viewRunOffset() + 2);
    EXPECT_EQ(set.typeOf(2), RenderDescriptorRangeType::SAMPLER);
    EXPECT_EQ(device->viewHeap().freeCount(), D3D12Device::VIEW_HEAP_SIZE - 3);

    // A second set follows the first; destroying both returns every slot.
    auto next = device->createDescriptorSet({ranges, 3});
    // The second set's view run starts right after the first set's 3 slots.
    EXPECT_EQ(static_cast<const D3D12DescriptorSet&>(*next).viewRunOffset(), set.viewRunOffset() + 3);
    made.reset();
    next.reset();
    // Both destructors return their runs, and the view and sampler heaps are full again.
    EXPECT_EQ(device->viewHeap().freeCount(), D3D12Device::VIEW_HEAP_SIZE);
    EXPECT_EQ(device->samplerHeap().freeCount(), D3D12Device::SAMPLER_HEAP_SIZE);
}

// A sampler range with an immutable sampler takes no sampler-heap slot, but it still occupies
// index 0.
TEST_F(D3D12DescriptorsFake, ImmutableSamplersAndEmptyBoundlessRangesTakeNoSlots) {
    auto sampler = device->createSampler({});
    const RenderSampler* immutable[] = {sampler.get()};
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::SAMPLER, 1, 0, immutable},
                                            {RenderDescriptorRangeType::TEXTURE, 2, 1}};
    auto made = device->createDescriptorSet({ranges, 2});
    const auto& set = static_cast<const D3D12DescriptorSet&>(*made);
    EXPECT_EQ(set.viewRunCount(), 2u);
    EXPECT_EQ(set.samplerRunCount(), 0u);
    // The two textures are indices 1 and 2 and take the set's only two view slots.
    EXPECT_EQ(set.slotOf(1), set.viewRunOffset());
    EXPECT_EQ(set.slotOf(2), set.viewRunOffset() + 1);

    const RenderDescriptorRange boundless[] = {{RenderDescriptorRangeType::TEXTURE, 1, 0},
                                               {RenderDescriptorRangeType::TEXTURE, 1000, 1}};
    // The trailing boundless range is sized by the last argument. With 0 it takes no slots, so
    // only the single leading texture is counted.
    auto empty = device->createDescriptorSet({boundless, 2, true, 0});
    EXPECT_EQ(static_cast<const D3D12DescriptorSet&>(*empty).viewRunCount(), 1u);
    auto sized = device->createDescriptorSet({boundless, 2, true, 10});
    const auto& sizedSet = static_cast<const D3D12DescriptorSet&>(*sized);
    // With a boundless size of 10: 1 fixed texture + 10 boundless = 11 view slots.
    EXPECT_EQ(sizedSet.viewRunCount(), 11u);
    // Indices past the last entry run on inside the boundless range.
    EXPECT_EQ(sizedSet.slotOf(7), sizedSet.viewRunOffset() + 7);
    EXPECT_EQ(sizedSet.typeOf(7), RenderDescriptorRangeType::TEXTURE);
}

// A range one larger than the whole view heap cannot be placed. The set then holds no runs at all,
// and the sampler range's slot is not kept either.
TEST_F(D3D12DescriptorsFake, ExhaustedViewHeapLeavesTheSetWithoutRuns) {
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, D3D12Device::VIEW_HEAP_SIZE + 1, 0},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 1}};
    testing::internal::CaptureStderr();
    auto made = device->createDescriptorSet({ranges, 2});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Allocator was unable to find free space for the set.");
    const auto& set = static_cast<const D3D12DescriptorSet&>(*made);
    EXPECT_EQ(set.viewRunCount(), 0u);
    EXPECT_EQ(set.samplerRunCount(), 0u);
    // The sampler heap stays full, so no sampler slot is held by the failed set.
    EXPECT_EQ(device->samplerHeap().freeCount(), D3D12Device::SAMPLER_HEAP_SIZE);
    // Writes into a set without slots write nothing.
    made->setTexture(0, nullptr, RenderTextureLayout::SHADER_READ);
    EXPECT_TRUE(log.descriptorWrites.empty());
}

// Each range type produces a differently shaped descriptor, recorded in the order written. The
// nullptr buffer write to index 3 adds no record, which is why six writes are expected, not seven.
TEST_F(D3D12DescriptorsFake, WritesDescriptorsByRangeType) {
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, 1, 0},
                                            {RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                            {RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 1},
                                            {RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER, 1, 2},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 0},
                                            {RenderDescriptorRangeType::TEXTURE, 1, 1}};
    auto made = device->createDescriptorSet({ranges, 6});
    const auto& set = static_cast<const D3D12DescriptorSet&>(*made);

    RenderBufferDesc bufferDesc;
    bufferDesc.size = 100;
    bufferDesc.heapType = RenderHeapType::DEFAULT;
    testing::internal::CaptureStderr();
    auto buffer = device->createBuffer(bufferDesc);
    testing::internal::GetCapturedStderr();

    made->setTexture(0, nullptr, RenderTextureLayout::SHADER_READ);
    made->setBuffer(1, buffer.get());
    // Read as stride 12 and first element 2 by the checks below.
    const RenderBufferStructuredView structured{12, 2};
    // A 96-byte view with stride 12 spans 96 / 12 = 8 elements, starting at element 2.
    made->setBuffer(2, buffer.get(), 96, &structured);
    // A 64-byte raw view is expected as 16 elements, i.e. 64 / 4 with 4-byte R32 elements.
    made->setBuffer(3, buffer.get(), 64);
    made->setBuffer(3, nullptr);  // writes nothing
    RenderSamplerDesc samplerDesc;
    samplerDesc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    auto sampler = device->createSampler(samplerDesc);
    made->setSampler(4, sampler.get());

    RenderTextureDesc cubeDesc = singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8,
                                                        RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::CUBE);
    // 12 array layers on a cube texture make 12 / 6 = 2 cubes, so the cube view becomes a cube
    // array.
    cubeDesc.arraySize = 12;
    auto cubes = texture(cubeDesc);
    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_CUBE;
    auto view = cubes->createTextureView(viewDesc);
    made->setTexture(5, cubes.get(), RenderTextureLayout::SHADER_READ, view.get());

    ASSERT_EQ(log.descriptorWrites.size(), 6u);
    // A null texture still gets a descriptor: a 2D R32_FLOAT shader resource view with no
    // resource.
    const FakeDescriptorWrite& null = log.descriptorWrites[0];
    EXPECT_EQ(null.kind, FakeDescriptorWrite::SHADER_RESOURCE);
    EXPECT_EQ(null.handle, viewHandle(set.slotOf(0)));
    EXPECT_EQ(null.resource, nullptr);
    EXPECT_EQ(null.shaderResource.Format, DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(null.shaderResource.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2D);

    const FakeDescriptorWrite& constant = log.descriptorWrites[1];
    EXPECT_EQ(constant.kind, FakeDescriptorWrite::CONSTANT_BUFFER);
    EXPECT_EQ(constant.handle, viewHandle(set.slotOf(1)));
    // The 100-byte buffer bound without a size gives 256 bytes, a multiple of 256 as D3D12
    // constant buffer views require.
    EXPECT_EQ(constant.constantBuffer.SizeInBytes, 256u);

    const D3D12_SHADER_RESOURCE_VIEW_DESC& structuredDesc = log.descriptorWrites[2].shaderResource;
    EXPECT_EQ(structuredDesc.Buffer.FirstElement, 2u);
    EXPECT_EQ(structuredDesc.Buffer.NumElements, 8u);
    EXPECT_EQ(structuredDesc.Buffer.StructureByteStride, 12u);

    const FakeDescriptorWrite& raw = log.descriptorWrites[3];
    EXPECT_EQ(raw.kind, FakeDescriptorWrite::UNORDERED_ACCESS);
    EXPECT_EQ(raw.unorderedAccess.Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(raw.unorderedAccess.Buffer.NumElements, 16u);
    EXPECT_EQ(raw.unorderedAccess.Buffer.Flags, D3D12_BUFFER_UAV_FLAG_RAW);

    const FakeDescriptorWrite& samplerWrite = log.descriptorWrites[4];
    EXPECT_EQ(samplerWrite.kind, FakeDescriptorWrite::SAMPLER);
    // The sampler write goes to the sampler heap's handle for its own slot, not to a view-heap
    // handle.
    EXPECT_EQ(samplerWrite.handle, fakeDescriptorHandle(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, set.slotOf(4)));
    EXPECT_EQ(samplerWrite.sampler.BorderColor[0], 1.0f);

    const D3D12_SHADER_RESOURCE_VIEW_DESC& cubeView = log.descriptorWrites[5].shaderResource;
    EXPECT_EQ(cubeView.ViewDimension, D3D12_SRV_DIMENSION_TEXTURECUBEARRAY);
    EXPECT_EQ(cubeView.TextureCubeArray.NumCubes, 2u);
    EXPECT_EQ(cubeView.Shader4ComponentMapping, 0x1688u);
}

// Checks `d3d12SamplerDesc` directly on a table of cases. Expected filter values are compared as
// raw integers.
TEST(D3D12Samplers, DescriptionsFollowTheFilterAndComparisonRules) {
    struct Case {
        const char* label;
        RenderSamplerDesc desc;
        UINT filter;
        D3D12_COMPARISON_FUNC comparison;
        UINT maxAnisotropy;
    };
    RenderSamplerDesc nearest;
    nearest.minFilter = RenderFilter::NEAREST;
    nearest.magFilter = RenderFilter::NEAREST;
    nearest.mipmapMode = RenderMipmapMode::NEAREST;
    // The function is set but comparison stays off, so the result must still be NEVER.
    nearest.comparisonFunc = RenderComparisonFunction::LESS;  // not enabled
    RenderSamplerDesc compared = nearest;
    compared.magFilter = RenderFilter::LINEAR;
    compared.comparisonEnabled = true;
    RenderSamplerDesc anisotropic;
    anisotropic.anisotropyEnabled = true;
    anisotropic.maxAnisotropy = 8;
    RenderSamplerDesc comparedAnisotropic = anisotropic;
    comparedAnisotropic.comparisonEnabled = true;
    // 9 is outside the enum's listed values. With comparison enabled, it is expected to map to
    // NEVER.
    comparedAnisotropic.comparisonFunc = static_cast<RenderComparisonFunction>(9);
    const Case cases[] = {
        {"linear", RenderSamplerDesc{}, 0x15, D3D12_COMPARISON_FUNC_NEVER, 1},
        {"nearest, comparison off", nearest, 0x0, D3D12_COMPARISON_FUNC_NEVER, 1},
        {"comparison on", compared, 0x84, D3D12_COMPARISON_FUNC_LESS, 1},
        {"anisotropic", anisotropic, 0x55, D3D12_COMPARISON_FUNC_NEVER, 8},
        {"comparison anisotropic, function out of range", comparedAnisotropic, 0xD5, D3D12_COMPARISON_FUNC_NEVER, 8},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const D3D12_SAMPLER_DESC desc = d3d12SamplerDesc(test.desc);
        EXPECT_EQ(static_cast<UINT>(desc.Filter), test.filter);
        EXPECT_EQ(desc.ComparisonFunc, test.comparison);
        EXPECT_EQ(desc.MaxAnisotropy, test.maxAnisotropy);
    }

    RenderSamplerDesc addressed;
    addressed.addressU = RenderTextureAddressMode::MIRROR_ONCE;
    addressed.addressV = RenderTextureAddressMode::BORDER;
    // An address mode outside the enum falls back to WRAP, per the third check below.
    addressed.addressW = static_cast<RenderTextureAddressMode>(6);
    const D3D12_SAMPLER_DESC desc = d3d12SamplerDesc(addressed);
    EXPECT_EQ(desc.AddressU, D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE);
    EXPECT_EQ(desc.AddressV, D3D12_TEXTURE_ADDRESS_MODE_BORDER);
    EXPECT_EQ(desc.AddressW, D3D12_TEXTURE_ADDRESS_MODE_WRAP);

    struct Border {
        RenderBorderColor color;
        float rgba[4];
    };
    for (const Border& border :
         {Border{RenderBorderColor::TRANSPARENT_BLACK, {0, 0, 0, 0}},
          Border{RenderBorderColor::OPAQUE_BLACK, {0, 0, 0, 1}}, Border{RenderBorderColor::OPAQUE_WHITE, {1, 1, 1, 1}},
          Border{static_cast<RenderBorderColor>(7), {0, 0, 0, 0}}}) {
        RenderSamplerDesc bordered;
        bordered.borderColor = border.color;
        const D3D12_SAMPLER_DESC made = d3d12SamplerDesc(bordered);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(made.BorderColor[i], border.rgba[i]);
    }
}

// The framebuffer size comes from its attachments. Color targets take slots from the device's
// target heap only while it has room: once it runs out, the remaining targets are dropped.
TEST_F(D3D12DescriptorsFake, FramebuffersTakeTargetSlotsWhileTheHeapLasts) {
    auto first = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 64, 32,
                                                RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    auto second = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 64, 32,
                                                 RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    auto depth = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 16, 8, RenderFormat::D32_FLOAT,
                                                RenderTextureFlag::DEPTH_TARGET));

    RenderFramebufferDesc depthOnly;
    depthOnly.depthAttachment = depth.get();
    auto depthFramebuffer = device->createFramebuffer(depthOnly);
    // A depth-only framebuffer takes its size from the 16x8 depth texture.
    EXPECT_EQ(depthFramebuffer->getWidth(), 16u);
    EXPECT_EQ(depthFramebuffer->getHeight(), 8u);
    EXPECT_NE(static_cast<const D3D12Framebuffer&>(*depthFramebuffer).depthSlot(), D3D12Framebuffer::NO_SLOT);

    // One slot left for two targets.
    const std::uint32_t taken = device->targetHeap().allocate(D3D12Device::TARGET_HEAP_SIZE - 1);
    // Claims every target slot but the last, so the first color target gets slot TARGET_HEAP_SIZE
    // - 1 and the second finds none.
    ASSERT_EQ(taken, 0u);
    RenderTexture* targets[] = {first.get(), second.get()};
    RenderFramebufferDesc twoTargets;
    twoTargets.colorAttachments = targets;
    twoTargets.colorAttachmentsCount = 2;
    testing::internal::CaptureStderr();
    auto framebuffer = device->createFramebuffer(twoTargets);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Allocator was unable to find free space for the set.");
    const auto& made = static_cast<const D3D12Framebuffer&>(*framebuffer);
    // Only the first of the two targets is kept, yet creation still returns a framebuffer. Its
    // width comes from that 64-wide target.
    ASSERT_EQ(made.colorTargets().size(), 1u);
    EXPECT_EQ(made.colorSlots()[0], D3D12Device::TARGET_HEAP_SIZE - 1);
    EXPECT_EQ(made.getWidth(), 64u);
    framebuffer.reset();
    // Destroying the framebuffer returns its one slot.
    EXPECT_EQ(device->targetHeap().freeCount(), 1u);
    // Returns the slots claimed above, so the heap is whole again.
    device->targetHeap().free(taken, D3D12Device::TARGET_HEAP_SIZE - 1);
}

TEST(D3D12QueryPools, TicksBecomeNanoseconds) {
    // Nanoseconds are ticks * 1e9 / frequency: 10,000,000 ticks at 10 MHz is exactly one second.
    EXPECT_EQ(timestampNanoseconds(10000000, 10000000), 1000000000u);
    // 1 tick at 3 Hz is 333,333,333.3 ns, truncated rather than rounded.
    EXPECT_EQ(timestampNanoseconds(1, 3), 333333333u);
    // At a 1 GHz frequency ticks and nanoseconds are equal.
    EXPECT_EQ(timestampNanoseconds(123456789, 1000000000), 123456789u);
}

using D3D12QueryPoolLavapipe = test_support::D3D12LavapipeTest;

// Writes tick values straight into the mapped readback buffer, then checks that `queryResults`
// converts each entry with the device's timestamp frequency.
TEST_F(D3D12QueryPoolLavapipe, ResultsAreTheReadbackTicksInNanoseconds) {
    auto made = device->createQueryPool(3);
    auto& pool = static_cast<D3D12QueryPool&>(*made);
    ASSERT_NE(pool.queryHeap(), nullptr);
    ASSERT_EQ(pool.getCount(), 3u);
    auto* ticks = static_cast<std::uint64_t*>(pool.readbackBuffer()->map());
    ASSERT_NE(ticks, nullptr);
    const std::uint64_t frequency = device->timestampFrequency();
    ticks[0] = 0;
    // One full frequency of ticks is one second, i.e. 1,000,000,000 ns.
    ticks[1] = frequency;
    ticks[2] = frequency / 2;
    // Unmaps before `queryResults` reads the buffer back.
    pool.readbackBuffer()->unmap();
    pool.queryResults();
    EXPECT_EQ(pool.getResults()[0], 0u);
    EXPECT_EQ(pool.getResults()[1], 1000000000u);
    EXPECT_EQ(pool.getResults()[2], timestampNanoseconds(frequency / 2, frequency));
}

}  // namespace
}  // namespace tessel
