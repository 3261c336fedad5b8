/*
 * Checks the D3D12 backend's command recording without a real GPU. Two table tests feed buffer and
 * texture usages straight to the barrier-state functions and compare the results with raw state
 * numbers. The fixture builds an interface on a fake factory that writes every command-list call,
 * barrier batch, root argument and queue it sees into one shared log. The later tests record short
 * command lists and compare that log with the calls the backend should make: which barriers it
 * batches or skips, when it sets and resets sample positions, how it fills copy footprints, root
 * parameters and vertex buffer views, when it changes pipeline state, what resolves pass on, and
 * what a queue of unknown type gets.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "d3d12_command_list.hpp"
#include "d3d12_command_queue.hpp"
#include "d3d12_descriptor_set.hpp"
#include "d3d12_device.hpp"
#include "d3d12_framebuffer.hpp"
#include "d3d12_pipeline.hpp"
#include "d3d12_resources.hpp"
#include "fake_dxgi.hpp"
#include "tessel/d3d12_interface.hpp"

namespace tessel {
namespace {

using namespace RenderBarrierStage;
using RenderBufferAccess::READ;
using RenderBufferAccess::WRITE;

TEST(D3D12BarrierStates, BuffersMoveToTheStateOfTheirUse) {
    // Each case pairs flags, stages and access with the expected state, given as a raw number.
    struct Case {
        RenderBufferFlags flags;
        RenderBarrierStages stages;
        RenderBufferAccessBits access;
        UINT state;
    };
    // Cases reuse the same flags with different stages or access, so each input is shown to change
    // the result: a vertex buffer written by a copy and one read by a copy expect different
    // states, and one both read and written expects 0.
    const Case cases[] = {
        {RenderBufferFlag::ACCELERATION_STRUCTURE, COPY, WRITE, 0x400000},
        {RenderBufferFlag::VERTEX, COPY, WRITE, 0x400},
        {RenderBufferFlag::VERTEX, COPY, READ, 0x800},
        {RenderBufferFlag::VERTEX, COPY, READ | WRITE, 0},
        {RenderBufferFlag::UNORDERED_ACCESS, COMPUTE, READ | WRITE, 0x8},
        {RenderBufferFlag::STORAGE, COMPUTE, WRITE, 0},
        {RenderBufferFlag::STORAGE, GRAPHICS | COMPUTE, READ, 0xC0},
        {RenderBufferFlag::VERTEX | RenderBufferFlag::INDEX, GRAPHICS, READ, 0x1},
        {RenderBufferFlag::CONSTANT, GRAPHICS, READ, 0x1},
        {RenderBufferFlag::INDEX, GRAPHICS, READ, 0x2},
        {RenderBufferFlag::STORAGE, GRAPHICS, READ, 0x80},
        {RenderBufferFlag::STORAGE, COMPUTE, READ, 0},
    };
    // The trace puts each case's inputs into every failure message; std::hex stays in effect after
    // the flags, so stages and access also print in hex.
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << test.flags << " stages " << test.stages
                                        << " access " << test.access);
        // The returned state is cast to UINT so it compares with the raw numbers in the table.
        EXPECT_EQ(static_cast<UINT>(d3d12BufferBarrierState(test.flags, test.stages, test.access)), test.state);
    }
}

TEST(D3D12BarrierStates, TexturesMoveToTheStateOfTheirLayout) {
    struct Case {
        RenderTextureLayout layout;
        RenderBarrierStages stages;
        RenderTextureFlags flags;
        UINT state;
    };
    // For textures, shader reads from graphics and compute together expect the union of the two
    // single-stage states, 0x80 | 0x40 = 0xC0. The raw layout 11 is expected to give 0.
    const Case cases[] = {
        {RenderTextureLayout::GENERAL, COMPUTE, RenderTextureFlag::UNORDERED_ACCESS, 0x8},
        {RenderTextureLayout::GENERAL, COMPUTE, RenderTextureFlag::STORAGE, 0},
        {RenderTextureLayout::SHADER_READ, GRAPHICS, 0, 0x80},
        {RenderTextureLayout::SHADER_READ, COMPUTE, 0, 0x40},
        {RenderTextureLayout::SHADER_READ, GRAPHICS | COMPUTE, 0, 0xC0},
        {RenderTextureLayout::COLOR_WRITE, GRAPHICS, 0, 0x4},
        {RenderTextureLayout::DEPTH_WRITE, GRAPHICS, 0, 0x10},
        {RenderTextureLayout::DEPTH_READ, GRAPHICS, 0, 0xE0},
        {RenderTextureLayout::COPY_SOURCE, COPY, 0, 0x800},
        {RenderTextureLayout::COPY_DEST, COPY, 0, 0x400},
        {RenderTextureLayout::RESOLVE_SOURCE, COPY, 0, 0x2000},
        {RenderTextureLayout::RESOLVE_DEST, COPY, 0, 0x1000},
        {RenderTextureLayout::PRESENT, NONE, 0, 0},
        {static_cast<RenderTextureLayout>(11), GRAPHICS, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(test.layout));
        EXPECT_EQ(static_cast<UINT>(d3d12TextureBarrierState(test.layout, test.stages, test.flags)), test.state);
    }
}

// Command lists on a recorded adapter: every call they make is logged.
class D3D12CommandsFake : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::FakeAdapter gpu;
        gpu.name = "GPU";
        // One gibibyte of dedicated memory, 1 << 30 bytes.
        gpu.dedicatedVideoMemory = 1ull << 30;
        gpu.descriptorHeaps = true;
        gpu.commandLists = true;
        gpu.createCommandQueue = E_NOTIMPL;
        D3D12InterfaceOptions options;
        // The adapter is copied into the lambda, so every factory call makes a fake with this one
        // adapter, and each such fake writes into this fixture's log.
        options.createFactory = [this, gpu](IDXGIFactory4** factory) {
            *factory = test_support::makeFakeFactory({gpu}, &log);
            return S_OK;
        };
        renderInterface = CreateD3D12Interface(options);
        // A failed ASSERT in SetUp ends setup, and gtest then skips the test body.
        ASSERT_NE(renderInterface, nullptr);
        // Stderr is captured and its text thrown away, which keeps messages the backend prints
        // while making the device and queues on the fake out of the test output.
        testing::internal::CaptureStderr();
        // The device is released into a D3D12Device pointer so tests can reach backend-only
        // members; the fixture owns it from here on.
        device.reset(static_cast<D3D12Device*>(renderInterface->createDevice("").release()));
        ASSERT_NE(device, nullptr);
        direct = device->createCommandQueue(RenderCommandListType::DIRECT);
        copy = device->createCommandQueue(RenderCommandListType::COPY);
        testing::internal::GetCapturedStderr();
    }

    // The fake makes no resources: these objects only carry their descriptions and states.
    std::unique_ptr<RenderBuffer> buffer(RenderBufferFlags flags) {
        // 256-byte buffers in the default heap; only the flags vary between tests.
        RenderBufferDesc desc;
        desc.size = 256;
        desc.heapType = RenderHeapType::DEFAULT;
        desc.flags = flags;
        testing::internal::CaptureStderr();
        auto made = device->createBuffer(desc);
        testing::internal::GetCapturedStderr();
        return made;
    }
    std::unique_ptr<RenderTexture> texture(const RenderTextureDesc& desc) {
        testing::internal::CaptureStderr();
        auto made = device->createTexture(desc);
        testing::internal::GetCapturedStderr();
        return made;
    }
    std::unique_ptr<RenderTexture> depthWithOwnPositions() {
        // An 8×8 depth target with four samples and sample locations on: the case that makes the
        // backend apply sample positions around its work.
        RenderTextureDesc desc = singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8,
                                                        RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
        desc.multisampling.sampleCount = 4;
        desc.multisampling.sampleLocationsEnabled = true;
        return texture(desc);
    }
    // Keeps the logged calls whose names are in the list, in logged order and with repeats, so
    // tests can compare call sequences while ignoring every other call.
    std::vector<std::string> callsNamed(std::initializer_list<const char*> names) const {
        std::vector<std::string> kept;
        for (const std::string& call : log.listCalls) {
            if (std::find(names.begin(), names.end(), call) != names.end()) kept.push_back(call);
        }
        return kept;
    }

    // Declared first so it is destroyed last, after every object that may still write into it.
    test_support::FakeDxgiLog log;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<D3D12Device> device;
    std::unique_ptr<RenderCommandQueue> direct;
    std::unique_ptr<RenderCommandQueue> copy;
};

TEST_F(D3D12CommandsFake, BarriersTransitionChangedStatesAndSyncUnorderedAccess) {
    auto vertices = buffer(RenderBufferFlag::VERTEX);
    auto storage = buffer(RenderBufferFlag::UNORDERED_ACCESS);
    auto plain = buffer(RenderBufferFlag::STORAGE);
    auto target = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8, RenderFormat::R8G8B8A8_UNORM,
                                                 RenderTextureFlag::RENDER_TARGET));
    auto image = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8, RenderFormat::R8G8B8A8_UNORM,
                                                RenderTextureFlag::UNORDERED_ACCESS));
    auto list = direct->createCommandList();
    list->begin();
    // Graphics reads the vertex buffer, reads and writes the unordered-access buffer, and reads
    // the plain storage buffer.
    const RenderBufferBarrier buffers[] = {{vertices.get(), READ}, {storage.get(), READ | WRITE}, {plain.get(), READ}};
    const RenderTextureBarrier textures[] = {{target.get(), RenderTextureLayout::COLOR_WRITE},
                                             {image.get(), RenderTextureLayout::GENERAL}};
    list->barriers(GRAPHICS, buffers, 3, textures, 2);
    ASSERT_EQ(log.barrierBatches.size(), 1u);
    const std::vector<D3D12_RESOURCE_BARRIER>& batch = log.barrierBatches[0];
    // One entry per resource: the buffers first, in their given order, then the textures.
    ASSERT_EQ(batch.size(), 5u);
    // The fake's buffers start in COMMON.
    EXPECT_EQ(batch[0].Transition.StateBefore, D3D12_RESOURCE_STATE_COMMON);
    EXPECT_EQ(batch[0].Transition.StateAfter, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
    EXPECT_EQ(batch[1].Transition.StateAfter, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    // A storage buffer read by graphics becomes a pixel shader resource, as in the buffer table.
    EXPECT_EQ(batch[2].Transition.StateAfter, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(batch[3].Transition.StateAfter, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // The texture barrier covers all subresources at once.
    EXPECT_EQ(batch[3].Transition.Subresource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    EXPECT_EQ(batch[4].Transition.StateAfter, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);

    // Again, unchanged: only the unordered-access resources get a barrier.
    list->barriers(GRAPHICS, buffers, 3, textures, 2);
    ASSERT_EQ(log.barrierBatches.size(), 2u);
    // Both entries are UAV barriers, one for the unordered-access buffer and one for the
    // unordered-access image. The three resources already in their states get none.
    ASSERT_EQ(log.barrierBatches[1].size(), 2u);
    EXPECT_EQ(log.barrierBatches[1][0].Type, D3D12_RESOURCE_BARRIER_TYPE_UAV);
    EXPECT_EQ(log.barrierBatches[1][1].Type, D3D12_RESOURCE_BARRIER_TYPE_UAV);

    // A plain buffer read by compute goes back to COMMON; nothing at all makes no call.
    list->barriers(COMPUTE, &buffers[2], 1, nullptr, 0);
    ASSERT_EQ(log.barrierBatches.size(), 3u);
    EXPECT_EQ(log.barrierBatches[2][0].Transition.StateAfter, D3D12_RESOURCE_STATE_COMMON);
    list->barriers(GRAPHICS, nullptr, 0, nullptr, 0);
    EXPECT_EQ(log.barrierBatches.size(), 3u);
    list->end();
}

TEST_F(D3D12CommandsFake, CopyQueueListsRecordNoBarriersButMoveTheStates) {
    auto vertices = buffer(RenderBufferFlag::VERTEX);
    auto target = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8, RenderFormat::R8G8B8A8_UNORM,
                                                 RenderTextureFlag::RENDER_TARGET));
    auto list = copy->createCommandList();
    list->begin();
    const RenderBufferBarrier buffers[] = {{vertices.get(), WRITE}};
    const RenderTextureBarrier textures[] = {{target.get(), RenderTextureLayout::COPY_DEST}};
    // A copy list records no barrier, yet each resource's tracked state, and the texture's layout,
    // still move to what the barrier asked for.
    list->barriers(COPY, buffers, 1, textures, 1);
    list->end();
    EXPECT_TRUE(log.barrierBatches.empty());
    EXPECT_EQ(static_cast<const D3D12Buffer&>(*vertices).resourceStates, D3D12_RESOURCE_STATE_COPY_DEST);
    EXPECT_EQ(static_cast<const D3D12Texture&>(*target).resourceStates, D3D12_RESOURCE_STATE_COPY_DEST);
    EXPECT_EQ(static_cast<const D3D12Texture&>(*target).layout, RenderTextureLayout::COPY_DEST);
}

TEST_F(D3D12CommandsFake, DepthTargetsWithOwnSamplePositionsApplyThemAroundTheirWork) {
    auto depth = depthWithOwnPositions();
    auto color = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8, RenderFormat::R8G8B8A8_UNORM,
                                                RenderTextureFlag::RENDER_TARGET));
    auto list = direct->createCommandList();
    list->begin();

    // The depth barrier goes alone under the positions, the positions are reset, the rest
    // follows in one batch.
    const RenderTextureBarrier textures[] = {{color.get(), RenderTextureLayout::COLOR_WRITE},
                                             {depth.get(), RenderTextureLayout::DEPTH_WRITE}};
    // The depth texture comes second in the array, but its barrier is logged first.
    list->barriers(GRAPHICS, nullptr, 0, textures, 2);
    EXPECT_EQ(
        callsNamed({"SetSamplePositions", "ResourceBarrier"}),
        (std::vector<std::string>{"SetSamplePositions", "ResourceBarrier", "SetSamplePositions", "ResourceBarrier"}));
    // 4 is the depth texture's sample count, and 0 resets to the standard positions.
    EXPECT_EQ(log.samplePositionCounts, (std::vector<UINT>{4, 0}));
    ASSERT_EQ(log.barrierBatches.size(), 2u);
    EXPECT_EQ(log.barrierBatches[0][0].Transition.StateAfter, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    EXPECT_EQ(log.barrierBatches[1][0].Transition.StateAfter, D3D12_RESOURCE_STATE_RENDER_TARGET);

    // Clears into the target apply its depth positions once.
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.depthAttachment = depth.get();
    // A framebuffer with only the depth attachment.
    auto framebuffer = device->createFramebuffer(framebufferDesc);
    // The logs are cleared so that only the calls below are compared.
    log.listCalls.clear();
    log.samplePositionCounts.clear();
    list->setFramebuffer(framebuffer.get());
    list->clearDepth(true, false, 1.0f, 0);
    // This clear also clears stencil, but it sets no positions, because they are still applied
    // from the first clear.
    list->clearDepth(true, true, 1.0f, 0x1FF);
    EXPECT_EQ(callsNamed({"OMSetRenderTargets", "SetSamplePositions", "ClearDepthStencilView"}),
              (std::vector<std::string>{"OMSetRenderTargets", "SetSamplePositions", "ClearDepthStencilView",
                                        "ClearDepthStencilView"}));
    EXPECT_EQ(log.samplePositionCounts, (std::vector<UINT>{4}));

    // A copy into the depth texture sets them before and resets them after; the next clear
    // applies the target's again.
    log.listCalls.clear();
    log.samplePositionCounts.clear();
    list->copyTexture(depth.get(), depth.get());
    list->clearDepth(true, false, 1.0f, 0);
    EXPECT_EQ(callsNamed({"SetSamplePositions", "CopyResource", "ClearDepthStencilView"}),
              (std::vector<std::string>{"SetSamplePositions", "CopyResource", "SetSamplePositions",
                                        "SetSamplePositions", "ClearDepthStencilView"}));
    // The values are 4 before the copy, 0 after it, and 4 again for the clear, because the reset
    // after the copy dropped the target's positions.
    EXPECT_EQ(log.samplePositionCounts, (std::vector<UINT>{4, 0, 4}));

    // The end of the recording goes back to the standard positions.
    log.samplePositionCounts.clear();
    list->end();
    EXPECT_EQ(log.samplePositionCounts, (std::vector<UINT>{0}));
    // The list also forgets that positions were applied and which framebuffer was bound.
    EXPECT_FALSE(static_cast<const D3D12CommandList&>(*list).samplePositionsSet());
    EXPECT_EQ(static_cast<const D3D12CommandList&>(*list).targetFramebuffer(), nullptr);
}

TEST_F(D3D12CommandsFake, BlockCompressedFootprintsRoundToWholeBlocks) {
    // A 16×16 BC1 texture with 2 mips and 3 layers; the copy goes from a 10×10 footprint at byte
    // 512 of the buffer into one subresource of the texture.
    RenderTextureDesc desc = singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 16, 16, RenderFormat::BC1_UNORM,
                                                    RenderTextureFlag::NONE);
    desc.mipLevels = 2;
    desc.arraySize = 3;
    auto compressed = texture(desc);
    auto staging = buffer(RenderBufferFlag::NONE);
    auto list = direct->createCommandList();
    list->begin();
    list->copyTextureRegion(
        RenderTextureCopyLocation::ofSubresource(compressed.get(), 1, 2),
        RenderTextureCopyLocation::ofPlacedFootprint(staging.get(), RenderFormat::BC1_UNORM, 10, 10, 1, 10, 512));
    list->end();
    ASSERT_EQ(log.textureCopies.size(), 1u);
    const auto& [destination, source] = log.textureCopies[0];
    EXPECT_EQ(destination.Type, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX);
    // D3D12 numbers subresources as mip + layer × mip count, here 1 + 2 × 2 = 5.
    EXPECT_EQ(destination.SubresourceIndex, 2u * 2u + 1u);
    EXPECT_EQ(source.Type, D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT);
    EXPECT_EQ(source.PlacedFootprint.Offset, 512u);
    EXPECT_EQ(source.PlacedFootprint.Footprint.Format, DXGI_FORMAT_BC1_UNORM);
    // BC1 works in 4×4 blocks, so 10 texels need 3 blocks and round up to 12 in each direction.
    EXPECT_EQ(source.PlacedFootprint.Footprint.Width, 12u);
    EXPECT_EQ(source.PlacedFootprint.Footprint.Height, 12u);
    EXPECT_EQ(source.PlacedFootprint.Footprint.RowPitch, 3u * 8u);  // 3 blocks of 8 bytes
}

TEST_F(D3D12CommandsFake, PushConstantsAndDescriptorSetsAddressTheLayoutsRootParameters) {
    // One 16-byte push constant range for the pixel stage.
    const RenderPushConstantRange push{0, 0, 0, 16, RenderShaderStageFlag::PIXEL};
    const RenderDescriptorRange textures[] = {{RenderDescriptorRangeType::TEXTURE, 2, 0}};
    const RenderDescriptorRange mixed[] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                           {RenderDescriptorRangeType::SAMPLER, 1, 0}};
    // Set 0 holds two textures; set 1 holds a constant buffer and a sampler.
    const RenderDescriptorSetDesc sets[] = {{textures, 1}, {mixed, 2}};
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &push;
    layoutDesc.pushConstantRangesCount = 1;
    layoutDesc.descriptorSetDescs = sets;
    layoutDesc.descriptorSetDescsCount = 2;
    testing::internal::CaptureStderr();
    auto layout = device->createPipelineLayout(layoutDesc);  // the fake makes no root signature
    testing::internal::GetCapturedStderr();
    auto first = device->createDescriptorSet(sets[0]);
    auto second = device->createDescriptorSet(sets[1]);

    auto list = direct->createCommandList();
    list->begin();
    list->setGraphicsPipelineLayout(layout.get());
    const std::uint32_t values[4] = {};
    // Without an offset and a size, the whole range is pushed: 16 bytes as 4 values, starting at
    // value 0.
    list->setGraphicsPushConstants(0, values);
    list->setGraphicsPushConstants(0, values, 6, 6);
    list->setGraphicsDescriptorSet(first.get(), 0);
    list->setGraphicsDescriptorSet(second.get(), 1);
    list->end();

    ASSERT_EQ(log.rootConstants.size(), 2u);
    EXPECT_EQ(log.rootConstants[0].count, 4u);
    EXPECT_EQ(log.rootConstants[0].firstValue, 0u);
    EXPECT_EQ(log.rootConstants[1].count, 2u);
    EXPECT_EQ(log.rootConstants[1].firstValue, 2u);

    const auto& secondSet = static_cast<const D3D12DescriptorSet&>(*second);
    // The tables start at root parameter 1, after the push constants. The first set's views sit at
    // 1, the second set's views at 2 and its sampler at 3: samplers live in their own heap, so a
    // mixed set takes two tables.
    const std::vector<std::pair<UINT, UINT64>> tables = {
        {1, device->viewHeap().getGPUHandleAt(static_cast<const D3D12DescriptorSet&>(*first).viewRunOffset()).ptr},
        {2, device->viewHeap().getGPUHandleAt(secondSet.viewRunOffset()).ptr},
        {3, device->samplerHeap().getGPUHandleAt(secondSet.samplerRunOffset()).ptr}};
    EXPECT_EQ(log.rootTables, tables);
    // Two sets are bound, yet the heaps are set only once.
    EXPECT_EQ(callsNamed({"SetDescriptorHeaps"}).size(), 1u);  // once per recording
}

TEST_F(D3D12CommandsFake, VertexBuffersTakeTheStridesOfTheirSlots) {
    auto list = direct->createCommandList();
    list->begin();
    // Two views with no buffer, with sizes 64 and 32.
    const RenderVertexBufferView views[] = {{{nullptr, 0}, 64}, {{nullptr, 16}, 32}};
    // Each slot entry gives an input slot and its stride: slot 3 has stride 12, and slot 2 has
    // stride 8.
    const RenderInputSlot slots[] = {{3, 12}, {2, 8}};
    // Binding starts at slot 2, so the first view takes slot 2's stride 8 and the second takes
    // slot 3's stride 12, whatever order the slot entries come in.
    list->setVertexBuffers(2, views, 2, slots);
    const RenderInputSlot elsewhere[] = {{0, 12}, {1, 8}};
    // None of these slots is 2 or 3, so the views get stride 0.
    list->setVertexBuffers(2, views, 2, elsewhere);
    list->setIndexBuffer(nullptr);
    list->end();
    ASSERT_EQ(log.vertexBufferBindings.size(), 2u);
    const std::vector<D3D12_VERTEX_BUFFER_VIEW>& bound = log.vertexBufferBindings[0];
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0].StrideInBytes, 8u);
    EXPECT_EQ(bound[1].StrideInBytes, 12u);
    EXPECT_EQ(bound[0].BufferLocation, 0u);  // no buffer
    EXPECT_EQ(bound[0].SizeInBytes, 64u);
    EXPECT_EQ(log.vertexBufferBindings[1][0].StrideInBytes, 0u);
    EXPECT_EQ(log.indexBufferBound, (std::vector<bool>{false}));  // none unbinds
}

TEST_F(D3D12CommandsFake, DrawsSetTheGraphicsPipelinesTopologyAndStencilReferenceWhenTheyChange) {
    RenderGraphicsPipelineDesc strip;
    strip.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_STRIP;
    RenderGraphicsPipelineDesc fan;
    fan.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_FAN;
    fan.stencilReference = 5;
    // The fake device makes no pipeline states; the objects keep what the draws need.
    auto stripPipeline = device->createGraphicsPipeline(strip);
    auto fanPipeline = device->createGraphicsPipeline(fan);
    // The fan has no matching D3D12 topology and is kept as UNKNOWN, while the stencil reference 5
    // is kept as given.
    EXPECT_EQ(static_cast<const D3D12GraphicsPipeline&>(*fanPipeline).topology(), RenderPrimitiveTopology::UNKNOWN);
    EXPECT_EQ(static_cast<const D3D12GraphicsPipeline&>(*fanPipeline).stencilReference(), 5u);

    auto list = direct->createCommandList();
    list->begin();
    list->setPipeline(stripPipeline.get());
    list->drawInstanced(3, 1, 0, 0);
    // A second draw with the same pipeline makes no new state calls.
    list->drawInstanced(3, 1, 0, 0);
    list->setPipeline(fanPipeline.get());
    // Only the fan's reference 5 differs from the list's starting state, so only this draw adds
    // OMSetStencilRef. Its topology is still set, although it is UNKNOWN.
    list->drawIndexedInstanced(3, 1, 0, 0, 0);
    list->end();
    // After end the state starts anew.
    list->begin();
    list->setPipeline(stripPipeline.get());
    // The strip's pipeline and topology are set again, although the strip was the first pipeline
    // bound before, and no OMSetStencilRef brings back the fan's reference.
    list->drawInstanced(3, 1, 0, 0);
    list->end();
    EXPECT_EQ(callsNamed({"SetPipelineState", "IASetPrimitiveTopology", "OMSetStencilRef", "DrawInstanced",
                          "DrawIndexedInstanced"}),
              (std::vector<std::string>{"SetPipelineState", "IASetPrimitiveTopology", "DrawInstanced", "DrawInstanced",
                                        "SetPipelineState", "IASetPrimitiveTopology", "OMSetStencilRef",
                                        "DrawIndexedInstanced", "SetPipelineState", "IASetPrimitiveTopology",
                                        "DrawInstanced"}));
}

// vkd3d 1.2 leaves ResolveSubresourceRegion a stub, so region resolves are checked on the
// recorded call; whole-texture resolves run on lavapipe.
TEST_F(D3D12CommandsFake, RegionResolvesPassOffsetRectangleFormatAndMode) {
    auto multisampled = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8,
                                                       RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    auto resolved = texture(singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, 8, 8,
                                                   RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    auto list = direct->createCommandList();
    list->begin();
    const RenderRect region{2, 2, 6, 5};
    // The destination point 1, 3, the rectangle and MAX all go into a single recorded call.
    list->resolveTextureRegion(resolved.get(), 1, 3, multisampled.get(), &region, RenderResolveMode::MAX);
    list->resolveTextureRegion(resolved.get(), 0, 0, multisampled.get(), nullptr, RenderResolveMode::MIN);
    list->resolveTextureRegion(resolved.get(), 0, 0, multisampled.get(), nullptr, RenderResolveMode::AVERAGE);
    list->end();
    ASSERT_EQ(log.resolvedRegions.size(), 3u);
    const auto& first = log.resolvedRegions[0];
    EXPECT_EQ(first.dstX, 1u);
    EXPECT_EQ(first.dstY, 3u);
    ASSERT_TRUE(first.hasRect);
    EXPECT_EQ(first.rect.left, 2);
    EXPECT_EQ(first.rect.bottom, 5);
    EXPECT_EQ(first.format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(first.mode, D3D12_RESOLVE_MODE_MAX);
    EXPECT_FALSE(log.resolvedRegions[1].hasRect);  // none resolves the whole texture
    EXPECT_EQ(log.resolvedRegions[1].mode, D3D12_RESOLVE_MODE_MIN);
    EXPECT_EQ(log.resolvedRegions[2].mode, D3D12_RESOLVE_MODE_AVERAGE);
}

TEST_F(D3D12CommandsFake, QueuesOfUnknownTypeHaveNoNativeQueue) {
    const std::size_t asked = log.commandQueues.size();
    auto unknown = device->createCommandQueue(RenderCommandListType::UNKNOWN);
    EXPECT_EQ(static_cast<const D3D12CommandQueue&>(*unknown).queue(), nullptr);
    // The log keeps its size, so no native queue was asked for.
    EXPECT_EQ(log.commandQueues.size(), asked);
    auto list = unknown->createCommandList();
    // Lists from such a queue get no native command list either.
    EXPECT_EQ(static_cast<const D3D12CommandList&>(*list).commandList(), nullptr);
    ASSERT_GE(log.commandQueues.size(), 2u);
    // The last logged queue is still the fixture's copy queue.
    EXPECT_EQ(log.commandQueues[log.commandQueues.size() - 1].Type, D3D12_COMMAND_LIST_TYPE_COPY);
}

}  // namespace
}  // namespace tessel
