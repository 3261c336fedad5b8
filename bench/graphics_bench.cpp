// Command-list recording on one thread once warm: buffer barriers, buffer copies and draws
// recorded per second through the graphics layer, beside bare vkCmdPipelineBarrier and
// vkCmdDraw calls into the same kind of command buffer (the limits). Every heap allocation
// made while a warm loop records is counted: the recording paths are meant to make none.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "pipeline_desc.hpp"
#include "tessel/vulkan_interface.hpp"
#include "test_shaders.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_command_list.hpp"

namespace {

// Counts every call to the replaced operator new below, scalar or array, throwing or nothrow.
// Relaxed ordering is enough because only the running total matters, and measure reads it on the
// same thread that records.
std::atomic<std::uint64_t> heapAllocations{0};

// A request for zero bytes is turned into one, so malloc still gives a distinct non-null block as
// operator new must. A failed malloc throws std::bad_alloc, which the throwing forms of new
// require.
void* countedAllocation(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

// Replacing the global forms counts every C++ new in the process, including those inside the
// graphics layer. Memory a library takes with malloc directly is not counted.
void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
// The nothrow form counts the same way but hands back null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
// Forwards to the scalar nothrow form, so an array request is counted exactly once.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every replaced new above gets its memory from malloc, so each delete form releases it with free.
// The sized forms ignore the size.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// Commands recorded between two resets of the command buffer, so that the driver's
// command storage stays the same size however long a benchmark runs.
constexpr int commandsPerRecording = 4096;
// 65536 bytes: BM_BufferCopies moves 256 blocks of 256 bytes, and its last block, at offset 65280,
// ends exactly at the buffer's end.
constexpr std::uint64_t bufferSize = 1 << 16;

// The one device, queue, command list and pair of storage buffers that every benchmark records
// into. The constructor stops at the first step that yields null, leaving the later members null.
struct Recorder {
    Recorder() {
        // An overwrite flag of 0 keeps any value already in the environment. Both loader variable
        // names are set before the interface is created, so the lavapipe driver is found through
        // either.
        setenv("VK_DRIVER_FILES", TESSEL_LAVAPIPE_ICD, 0);
        setenv("VK_ICD_FILENAMES", TESSEL_LAVAPIPE_ICD, 0);
        renderInterface = tessel::CreateVulkanInterface();
        if (!renderInterface) return;
        device = renderInterface->createDevice("");
        if (!device) return;
        queue = device->createCommandQueue(tessel::RenderCommandListType::DIRECT);
        list = queue->createCommandList();
        source = device->createBuffer({bufferSize, tessel::RenderHeapType::DEFAULT, tessel::RenderBufferFlag::STORAGE});
        destination =
            device->createBuffer({bufferSize, tessel::RenderHeapType::DEFAULT, tessel::RenderBufferFlag::STORAGE});
    }

    // The list is created last of the objects the recording needs, so a non-null list means the
    // interface, device and queue exist too.
    bool ready() const { return list != nullptr; }

    // Members are destroyed in reverse order of declaration, so the buffers and the list go before
    // the queue, the device and the interface they came from.
    std::unique_ptr<tessel::RenderInterface> renderInterface;
    std::unique_ptr<tessel::RenderDevice> device;
    std::unique_ptr<tessel::RenderCommandQueue> queue;
    std::unique_ptr<tessel::RenderCommandList> list;
    std::unique_ptr<tessel::RenderBuffer> source;
    std::unique_ptr<tessel::RenderBuffer> destination;
};

// A function-local static: built on first use and then shared by every benchmark, so each one
// records into an already warm list.
Recorder& recorder() {
    static Recorder instance;
    return instance;
}

namespace shaders = tessel::test_support::shaders;

// What one draw binds: a graphics pipeline with position and colour vertex buffers, a
// descriptor set with a constant buffer, and a push-constant colour, into a small target.
struct DrawState {
    explicit DrawState(tessel::RenderDevice& device) {
        using namespace tessel;
        target = device.createTexture(targetDesc());
        RenderTexture* attachments[] = {target.get()};
        RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = attachments;
        framebufferDesc.colorAttachmentsCount = 1;
        framebuffer = device.createFramebuffer(framebufferDesc);

        const RenderDescriptorRange range{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0};
        RenderDescriptorSetDesc setDesc;
        setDesc.descriptorRanges = &range;
        setDesc.descriptorRangesCount = 1;
        // A 16-byte range for the pixel stage, matching the four floats that BM_Draws pushes.
        const RenderPushConstantRange push{0, 0, 0, 16, RenderShaderStageFlag::PIXEL};
        RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.pushConstantRanges = &push;
        layoutDesc.pushConstantRangesCount = 1;
        layoutDesc.descriptorSetDescs = &setDesc;
        layoutDesc.descriptorSetDescsCount = 1;
        layout = device.createPipelineLayout(layoutDesc);
        vertexShader = device.createShader(shaders::vertexColorVert, sizeof(shaders::vertexColorVert), "main",
                                           RenderShaderFormat::SPIRV);
        pixelShader = device.createShader(shaders::pushColorFrag, sizeof(shaders::pushColorFrag), "main",
                                          RenderShaderFormat::SPIRV);
        // Position is two 32-bit floats (8 bytes) and colour is four (16 bytes), matching the
        // strides of input slots 0 and 1 in slots.
        const RenderInputElement elements[] = {{"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, 0},
                                               {"COLOR", 0, 1, RenderFormat::R32G32B32A32_FLOAT, 1, 0}};
        RenderGraphicsPipelineDesc desc =
            test_support::rgba8PipelineDescOf(layout.get(), vertexShader.get(), pixelShader.get());
        // slots is a static member, so the pointer stays valid after the constructor returns.
        // BM_Draws passes the same array when it binds vertex buffers.
        desc.inputSlots = slots;
        desc.inputSlotsCount = 2;
        desc.inputElements = elements;
        desc.inputElementsCount = 2;
        pipeline = device.createGraphicsPipeline(desc);

        // Each buffer is 256 bytes. A 3-vertex draw reads 24 bytes of positions and 48 of colours,
        // well inside.
        positions = device.createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::VERTEX});
        colors = device.createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::VERTEX});
        constants = device.createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::CONSTANT});
        // The set is built from the same description as the layout's only set, and its binding 0
        // points at the constant buffer.
        set = device.createDescriptorSet(setDesc);
        set->setBuffer(0, constants.get());
    }

    // 64 by 64 RGBA8, the same extent the viewport and scissor in open cover.
    static tessel::RenderTextureDesc targetDesc() {
        tessel::RenderTextureDesc desc;
        desc.dimension = tessel::RenderTextureDimension::TEXTURE_2D;
        desc.width = desc.height = 64;
        desc.depth = desc.mipLevels = desc.arraySize = 1;
        desc.format = tessel::RenderFormat::R8G8B8A8_UNORM;
        desc.flags = tessel::RenderTextureFlag::RENDER_TARGET;
        return desc;
    }

    // Sets the target and fixed state and opens the render pass with a clear.
    void open(tessel::RenderCommandList& list) const {
        list.setFramebuffer(framebuffer.get());
        list.setGraphicsPipelineLayout(layout.get());
        list.setPipeline(pipeline.get());
        // The viewport spans the whole target with a depth range of 0 to 1.
        const tessel::RenderViewport viewport{0, 0, 64, 64, 0, 1};
        list.setViewports(&viewport, 1);
        const tessel::RenderRect scissor{0, 0, 64, 64};
        list.setScissors(&scissor, 1);
        list.clearColor(0, {0, 0, 0, 1});
    }

    static constexpr tessel::RenderInputSlot slots[] = {
        {0, 8, tessel::RenderInputSlotClassification::PER_VERTEX_DATA},
        {1, 16, tessel::RenderInputSlotClassification::PER_VERTEX_DATA}};

    std::unique_ptr<tessel::RenderTexture> target;
    std::unique_ptr<tessel::RenderFramebuffer> framebuffer;
    std::unique_ptr<tessel::RenderPipelineLayout> layout;
    std::unique_ptr<tessel::RenderShader> vertexShader;
    std::unique_ptr<tessel::RenderShader> pixelShader;
    std::unique_ptr<tessel::RenderPipeline> pipeline;
    std::unique_ptr<tessel::RenderBuffer> positions;
    std::unique_ptr<tessel::RenderBuffer> colors;
    std::unique_ptr<tessel::RenderBuffer> constants;
    std::unique_ptr<tessel::RenderDescriptorSet> set;
};

// Dereferences the recorder's device, so it may be called only after ready() has been checked.
// BM_BareDraw and BM_Draws both check it first.
DrawState& drawState() {
    static DrawState instance(*recorder().device);
    return instance;
}

// Runs `record` commandsPerRecording times per recording, first once to warm up, then
// timed, and reports commands per second and the heap allocations of the timed part.
// `open` runs after each begin.
template <typename Record>
void measure(benchmark::State& state, Record record, void (*open)(tessel::RenderCommandList&) = nullptr) {
    Recorder& r = recorder();
    if (!r.ready()) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    // Each recording is begin, the optional open, 4096 calls of record with i running from 0 to
    // 4095, then end.
    const auto recordOnce = [&] {
        r.list->begin();
        if (open != nullptr) open(*r.list);
        for (int i = 0; i < commandsPerRecording; ++i) record(i);
        r.list->end();
    };
    // The untimed first recording lets the list and driver reach their steady size. Allocations it
    // makes fall before allocationsBefore and are not reported.
    recordOnce();
    const std::uint64_t allocationsBefore = heapAllocations.load();
    for (auto _ : state) recordOnce();
    // This is the total over all timed iterations, not a count per iteration.
    state.counters["heap_allocations"] = static_cast<double>(heapAllocations.load() - allocationsBefore);
    // Items are commands: 100 iterations report 409600 items, which the library turns into
    // commands per second.
    state.SetItemsProcessed(state.iterations() * commandsPerRecording);
}

// The limit: the barriers BM_BufferBarriers records, handed straight to the driver.
void BM_BarePipelineBarrier(benchmark::State& state) {
    Recorder& r = recorder();
    // The barrier covers all 65536 bytes from offset 0. QUEUE_FAMILY_IGNORED on both sides means
    // no ownership transfer.
    VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    barrier.srcAccessMask = barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.size = bufferSize;
    // When the recorder is not ready, buffer stays null. measure then skips before any recording,
    // so the null handle is never recorded.
    if (r.ready()) barrier.buffer = static_cast<tessel::VulkanBuffer&>(*r.source).buffer();
    // After a copy barrier comes a compute one and the other way round.
    constexpr VkPipelineStageFlags copyStages = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    constexpr VkPipelineStageFlags top = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    constexpr VkPipelineStageFlags bottom = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    constexpr VkPipelineStageFlags compute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    // Even i records sources[0] to destinations[0] (compute to copy); odd i records the reverse.
    // This matches BM_BufferBarriers, which uses COPY on even i and COMPUTE on odd i.
    constexpr VkPipelineStageFlags sources[] = {top | compute, top | copyStages};
    constexpr VkPipelineStageFlags destinations[] = {copyStages | bottom, bottom | compute};
    measure(state, [&r, &barrier, &sources, &destinations](int i) {
        vkCmdPipelineBarrier(static_cast<tessel::VulkanCommandList&>(*r.list).commandBuffer(), sources[i & 1],
                             destinations[i & 1], 0, 0, nullptr, 1, &barrier, 0, nullptr);
    });
}
BENCHMARK(BM_BarePipelineBarrier);

void BM_BufferBarriers(benchmark::State& state) {
    Recorder& r = recorder();
    measure(state, [&r](int i) {
        // The barrier is built on the stack for each command, so the benchmark itself adds no heap
        // allocation to the count.
        const tessel::RenderBufferBarrier barrier{r.source.get(), tessel::RenderBufferAccess::READ};
        r.list->barriers(i & 1 ? tessel::RenderBarrierStage::COMPUTE : tessel::RenderBarrierStage::COPY, &barrier, 1,
                         nullptr, 0);
    });
}
BENCHMARK(BM_BufferBarriers);

void BM_BufferCopies(benchmark::State& state) {
    Recorder& r = recorder();
    measure(state, [&r](int i) {
        // i & 255 wraps the block index. For i = 257 the offset is 1 × 256 = 256, and the highest
        // is 255 × 256 = 65280. Both buffers use the same offset.
        const std::uint64_t offset = static_cast<std::uint64_t>(i & 255) * 256;
        r.list->copyBufferRegion({r.destination.get(), offset}, {r.source.get(), offset}, 256);
    });
}
BENCHMARK(BM_BufferCopies);

// measure takes a plain function pointer, so the render-pass opening is wrapped in a free function
// rather than a lambda.
void openDrawTarget(tessel::RenderCommandList& list) { drawState().open(list); }

// The limit: the draw calls alone, inside the render pass BM_Draws opens the same way.
void BM_BareDraw(benchmark::State& state) {
    Recorder& r = recorder();
    // Called with an empty record only to report measure's "no Vulkan device" skip; drawState must
    // not run without a device.
    if (!r.ready()) return measure(state, [](int) {});
    // Building the draw state here keeps resource creation out of the first recording, which would
    // otherwise happen inside openDrawTarget after begin.
    drawState();
    // The handle is read once, so each recorded command is nothing but the vkCmdDraw call.
    const VkCommandBuffer commandBuffer = static_cast<tessel::VulkanCommandList&>(*r.list).commandBuffer();
    measure(
        state, [commandBuffer](int) { vkCmdDraw(commandBuffer, 3, 1, 0, 0); }, openDrawTarget);
}
BENCHMARK(BM_BareDraw);

void BM_Draws(benchmark::State& state) {
    Recorder& r = recorder();
    if (!r.ready()) return measure(state, [](int) {});
    DrawState& draw = drawState();
    const float color[4] = {1, 0.5f, 0.25f, 1};
    // Both views bind their whole 256-byte buffer from offset 0.
    const tessel::RenderVertexBufferView views[] = {{{draw.positions.get(), 0}, 256}, {{draw.colors.get(), 0}, 256}};
    measure(
        state,
        [&r, &draw, &color, &views](int) {
            tessel::RenderCommandList& list = *r.list;
            // Pipeline, set, vertex buffers and push constants are set again before every draw.
            // The comparison with BM_BareDraw therefore measures the layer's whole per-draw
            // binding path.
            list.setPipeline(draw.pipeline.get());
            list.setGraphicsDescriptorSet(draw.set.get(), 0);
            list.setVertexBuffers(0, views, 2, DrawState::slots);
            list.setGraphicsPushConstants(0, color);
            list.drawInstanced(3, 1, 0, 0);
        },
        openDrawTarget);
}
BENCHMARK(BM_Draws);

}  // namespace
