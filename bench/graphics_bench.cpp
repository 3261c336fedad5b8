// Command-list recording on one thread once warm: buffer barriers and buffer copies
// recorded per second through the graphics layer, beside bare vkCmdPipelineBarrier calls
// into the same kind of command buffer (the limit). Every heap allocation made while a
// warm loop records is counted: the recording paths are meant to make none.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "tessel/vulkan_interface.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_command_list.hpp"

namespace {

std::atomic<std::uint64_t> heapAllocations{0};

void* countedAllocation(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// Commands recorded between two resets of the command buffer, so that the driver's
// command storage stays the same size however long a benchmark runs.
constexpr int commandsPerRecording = 4096;
constexpr std::uint64_t bufferSize = 1 << 16;

struct Recorder {
    Recorder() {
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

    bool ready() const { return list != nullptr; }

    std::unique_ptr<tessel::RenderInterface> renderInterface;
    std::unique_ptr<tessel::RenderDevice> device;
    std::unique_ptr<tessel::RenderCommandQueue> queue;
    std::unique_ptr<tessel::RenderCommandList> list;
    std::unique_ptr<tessel::RenderBuffer> source;
    std::unique_ptr<tessel::RenderBuffer> destination;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

// Runs `record` commandsPerRecording times per recording, first once to warm up, then
// timed, and reports commands per second and the heap allocations of the timed part.
template <typename Record>
void measure(benchmark::State& state, Record record) {
    Recorder& r = recorder();
    if (!r.ready()) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const auto recordOnce = [&] {
        r.list->begin();
        for (int i = 0; i < commandsPerRecording; ++i) record(i);
        r.list->end();
    };
    recordOnce();
    const std::uint64_t allocationsBefore = heapAllocations.load();
    for (auto _ : state) recordOnce();
    state.counters["heap_allocations"] = static_cast<double>(heapAllocations.load() - allocationsBefore);
    state.SetItemsProcessed(state.iterations() * commandsPerRecording);
}

// The limit: the barriers BM_BufferBarriers records, handed straight to the driver.
void BM_BarePipelineBarrier(benchmark::State& state) {
    Recorder& r = recorder();
    VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    barrier.srcAccessMask = barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.size = bufferSize;
    if (r.ready()) barrier.buffer = static_cast<tessel::VulkanBuffer&>(*r.source).buffer();
    // After a copy barrier comes a compute one and the other way round.
    constexpr VkPipelineStageFlags copyStages = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    constexpr VkPipelineStageFlags top = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    constexpr VkPipelineStageFlags bottom = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    constexpr VkPipelineStageFlags compute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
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
        const tessel::RenderBufferBarrier barrier{r.source.get(), tessel::RenderBufferAccess::READ};
        r.list->barriers(i & 1 ? tessel::RenderBarrierStage::COMPUTE : tessel::RenderBarrierStage::COPY, &barrier, 1,
                         nullptr, 0);
    });
}
BENCHMARK(BM_BufferBarriers);

void BM_BufferCopies(benchmark::State& state) {
    Recorder& r = recorder();
    measure(state, [&r](int i) {
        const std::uint64_t offset = static_cast<std::uint64_t>(i & 255) * 256;
        r.list->copyBufferRegion({r.destination.get(), offset}, {r.source.get(), offset}, 256);
    });
}
BENCHMARK(BM_BufferCopies);

}  // namespace
