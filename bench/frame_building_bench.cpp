// CPU time on lavapipe of a full sync and of preparing and recording its framebuffer pair, per
// 1,000 draw calls, beside the display-list walk of the same list (the limit the frame
// building work is weighed against). The list draws 1,000 textured rectangles, each its own
// draw call. Every round builds a fresh State.
//
// Then the workload thread's whole recording of one output frame of that workload, beside
// the 16.7 ms a 60 Hz display gives each frame.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "fastest_round.hpp"
#include "lavapipe_bench.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "testkit/console_records.hpp"
#include "testkit/gbi_commands.hpp"

namespace {

namespace f3dex2 = testkit::f3dex2;
namespace rdp = testkit::rdp;
using namespace tessel;

// Each benchmark iteration keeps, for every figure, the fastest of this many rounds, and each
// round builds a fresh Frame and so a fresh State.
constexpr int rounds = 3;
// The counters are scaled by 1000 / drawCalls, which is exactly 1 at this count.
constexpr std::uint32_t drawCalls = 1000;
constexpr std::uint32_t textAddress = 0x8000;
constexpr std::uint32_t dataAddress = 0x9000;
// Both microcode regions are this many bytes long, and the same length is hashed and given to the
// GBI database, so the two must agree.
constexpr std::uint32_t microcodeBytes = 0x100;
constexpr std::uint32_t listAddress = 0x10000;
constexpr std::uint32_t textureAddress = 0x100000;
// The same address goes into set_color_image, the colour RenderTarget and the framebuffer key's
// colorKey, and they must all match for the draws to land on the prepared target.
constexpr std::uint32_t colorImage = 0x200000;
// The scissor and the rectangle corners are passed as these sizes multiplied by 4.
constexpr std::uint32_t imageWidth = 320;
constexpr std::uint32_t imageHeight = 240;

// The device and everything shared across rounds.
struct Device {
    // The shader library is built before the texture cache that takes it. The uber pipeline wait
    // runs here, before any round is timed, so no timed section has to wait on it.
    Device() {
        worker = std::make_unique<Lumora::RenderWorker>(gpu.device.get(), "Bench", RenderCommandListType::DIRECT);
        library = std::make_unique<Lumora::ShaderLibrary>(0, false);
        library->setupCommonShaders(gpu.renderInterface.get(), gpu.device.get());
        RenderMultisampling multisampling;
        multisampling.sampleCount = 1;
        library->setupMultisamplingShaders(gpu.renderInterface.get(), gpu.device.get(), multisampling);
        textureWorker =
            std::make_unique<Lumora::RenderWorker>(gpu.device.get(), "Texture", RenderCommandListType::DIRECT);
        copyWorker = std::make_unique<Lumora::RenderWorker>(gpu.device.get(), "Copy", RenderCommandListType::COPY);
        textureCache = std::make_unique<Lumora::TextureCache>(textureWorker.get(), copyWorker.get(), 1, library.get());
        rasterShaderCache.setupUber(gpu.device.get(), RenderShaderFormat::SPIRV, *library, {});
        rasterShaderCache.getUber()->waitForPipelineCreation();
        colour = std::make_unique<Lumora::RenderTarget>(colorImage, Lumora::RenderTarget::Color, RenderMultisampling{},
                                                        false);
        // The execution object lives until the constructor ends, so both setupColor and setupDepth
        // run within it.
        Lumora::RenderWorkerExecution execution(worker.get());
        colour->setupColor(worker.get(), imageWidth, imageHeight);
        depth = std::make_unique<Lumora::RenderTarget>(0, Lumora::RenderTarget::Depth, RenderMultisampling{}, false);
        depth->setupDepth(worker.get(), imageWidth, imageHeight);
    }

    Lavapipe gpu;
    std::unique_ptr<Lumora::RenderWorker> worker;
    std::unique_ptr<Lumora::ShaderLibrary> library;
    std::unique_ptr<Lumora::RenderWorker> textureWorker;
    std::unique_ptr<Lumora::RenderWorker> copyWorker;
    std::unique_ptr<Lumora::TextureCache> textureCache;
    Lumora::RasterShaderCache rasterShaderCache{0, 8};
    std::unique_ptr<Lumora::RenderTarget> colour;
    std::unique_ptr<Lumora::RenderTarget> depth;
};

// One State over its own RDRAM, with the list written: with `device` null it is the
// device-free State whose walk is the limit. With `recorder` set, the workload queue runs its
// threads and hands every output frame to it.
struct Frame {
    // The two regions are filled with fixed byte patterns and their XXH3 hashes are entered in the
    // database, so the loadUCodeGBI call below finds the descriptor for both. For example, text
    // byte 9 holds (9 * 31 + 1) mod 256 = 24.
    explicit Frame(Device* device, Lumora::WorkloadQueue::FrameRecorder recorder = {}) {
        for (std::uint32_t i = 0; i < microcodeBytes; ++i)
            memory[textAddress + i] = static_cast<std::uint8_t>(i * 31 + 1);
        for (std::uint32_t i = 0; i < microcodeBytes; ++i)
            memory[dataAddress + i] = static_cast<std::uint8_t>(i * 17 + 5);
        const Lumora::GBIDescriptor* descriptor = Lumora::GBIDatabase::descriptor("F3DEX2.fifo 2.08");
        Lumora::GBIDatabase database;
        database.text = {{microcodeBytes, XXH3_64bits(memory.data() + textAddress, microcodeBytes), {descriptor}}};
        database.data = {{microcodeBytes, XXH3_64bits(memory.data() + dataAddress, microcodeBytes), {descriptor}}};
        interpreter = std::make_unique<Lumora::Interpreter>(std::move(database));
        emulatorConfig.renderToRAM = false;
        Lumora::StateSetup setup;
        setup.workloadQueue = &queue;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
        setup.userConfig = &userConfig;
        setup.interpreter = interpreter.get();
        // Only a device and a recorder together set up the queue's threads. BM_FrameBuilding
        // passes a device without a recorder, so there the queue is not set up and the benchmark
        // drives the renderer itself.
        if (device != nullptr && recorder) {
            Lumora::WorkloadQueue::Core core;
            core.device = device->gpu.device.get();
            core.worker = device->worker.get();
            core.shared = &shared;
            core.rasterShaderCache = &device->rasterShaderCache;
            core.textureCache = device->textureCache.get();
            core.shaderLibrary = device->library.get();
            // The resolution is set before queue.setup receives `shared` through core.
            shared.userConfig.resolution = Lumora::UserConfiguration::Resolution::Original;
            queue.setFrameRecorder(std::move(recorder));
            queue.setup(core);
            setup.sharedResources = &shared;
        }
        // With a null device none of these fields are set, which gives the device-free State whose
        // walk is the limit.
        if (device != nullptr) {
            drawUploader = std::make_unique<Lumora::BufferUploader>(device->gpu.device.get());
            transformUploader = std::make_unique<Lumora::BufferUploader>(device->gpu.device.get());
            setup.device = device->gpu.device.get();
            setup.framebufferGraphicsWorker = device->worker.get();
            setup.shaderLibrary = device->library.get();
            setup.drawDataUploaders[0] = drawUploader.get();
            setup.drawDataUploaders[1] = transformUploader.get();
            setup.rasterShaderCache = &device->rasterShaderCache;
            setup.textureCache = device->textureCache.get();
        }
        // The State is set up first, then the interpreter is bound to it, and only then is the
        // microcode loaded.
        state.setup(setup);
        interpreter->setup(&state);
        interpreter->loadUCodeGBI(textAddress, dataAddress, true);
        // 64 sixteen-bit texels make the 8 × 8 texture that load_block(7, 63, …) loads as texels 0
        // to 63. set_tile_size gives its lower corner as 7 << 2, in the same scale of 4.
        std::vector<std::uint16_t> texels(64, 0xF801);
        testkit::write_texels16(memory.data(), textureAddress, texels);
        testkit::DisplayListWriter list(memory.data(), listAddress);
        list.add({rdp::set_color_image(0, 2, imageWidth, colorImage),
                  rdp::set_scissor(0, 0, imageWidth * 4, imageHeight * 4), f3dex2::set_other_modes(0, 0),
                  rdp::set_combine(0xFFFFFF, 0xFFFCFE7F), rdp::set_texture_image(0, 2, 1, textureAddress),
                  rdp::set_tile(7, 0, 2, 0, 0), rdp::load_block(7, 63, 0x400), rdp::set_tile(0, 0, 2, 2, 0),
                  rdp::set_tile_size(0, 0, 0, 7 << 2, 7 << 2)});
        // Rectangles are laid out 38 per row and 28 rows deep, each 8 units square. For example, i
        // = 40 gives x = 16 and y = 8. The grid reaches at most 304 × 224, inside 320 × 240, and
        // since 38 × 28 = 1064 is more than 1,000, no two rectangles share a place.
        for (std::uint32_t i = 0; i < drawCalls; ++i) {
            const auto x = static_cast<std::int32_t>(i % 38) * 8;
            const auto y = static_cast<std::int32_t>(i / 38 % 28) * 8;
            rdp::texture_rectangle(list, x * 4, y * 4, (x + 8) * 4, (y + 8) * 4, 0, 0, 0, 1 << 10, 1 << 10, 0xE1, 0xF1);
        }
        list.add(f3dex2::end_display_list());
    }
    // The destructor body runs before any member is destroyed, so the renderer, the common sets,
    // the framebuffer manager and every ring workload's draw buffers are released while the queue,
    // the uploaders and the interpreter still exist.
    ~Frame() {
        state.framebufferRenderer.reset();
        state.commonSets.reset();
        state.renderFramebufferManager.reset();
        for (std::uint32_t i = 0; i < Lumora::WorkloadQueue::ringSize; ++i) queue.workload(i).drawBuffers = {};
    }

    // `memory` and `miIntr` are declared before `state`, so both exist when state's initializer
    // takes their addresses. Members are built in declaration order.
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(Lumora::State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    Lumora::EmulatorConfiguration emulatorConfig;
    Lumora::EnhancementConfiguration enhancementConfig;
    Lumora::UserConfiguration userConfig;
    Lumora::SharedQueueResources shared;
    Lumora::WorkloadQueue queue;
    std::unique_ptr<Lumora::BufferUploader> drawUploader;
    std::unique_ptr<Lumora::BufferUploader> transformUploader;
    Lumora::State state{memory.data(), &miIntr, nullptr};
    std::unique_ptr<Lumora::Interpreter> interpreter;
};

// Returns the steady-clock seconds elapsed since `start`.
double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FrameBuilding(benchmark::State& bench) {
    Device device;
    // Without a lavapipe device the benchmark reports an error and measures nothing.
    if (device.gpu.device == nullptr) {
        bench.SkipWithError("no lavapipe device");
        return;
    }
    // The benchmark is registered with Iterations(1), so this body runs once and the rounds inside
    // it do the repetition.
    for (auto _ : bench) {
        double walk = std::numeric_limits<double>::infinity();
        double sync = walk;
        double record = walk;
        for (int round = 0; round < rounds; ++round) {
            {
                // The limit Frame lives only within this block, so it is destroyed before the
                // device Frame of the same round is built.
                Frame limit(nullptr);
                // One walk is timed per round, and std::min keeps the fastest across rounds.
                walk = std::min(walk, fastest_round_seconds(1, [&] {
                                    limit.interpreter->processDisplayLists(limit.memory.data(), listAddress);
                                }));
            }
            Frame frame(&device);
            Lumora::Workload& workload = frame.queue.currentWorkload();
            // The display-list walk itself is not timed here. Only fullSync is timed.
            frame.interpreter->processDisplayLists(frame.memory.data(), listAddress);
            auto start = std::chrono::steady_clock::now();
            frame.state.fullSync();
            sync = std::min(sync, seconds(start));

            // The framebuffer manager, the common sets and the renderer are built again each
            // round, outside the timed section.
            Lumora::RenderFramebufferManager framebuffers(device.gpu.device.get());
            Lumora::RenderFramebufferKey key;
            key.colorKey = {colorImage, imageWidth, 2, Lumora::RenderTarget::Color};
            key.depthKey = {0, imageWidth, 2, Lumora::RenderTarget::Depth};
            Lumora::RenderFramebuffer& target = framebuffers.get(key, device.colour.get(), device.depth.get());
            Lumora::FramebufferRendererCommonSets sets(device.gpu.device.get());
            Lumora::FramebufferRenderer renderer(device.worker.get(), device.library.get());
            Lumora::DrawData& data = workload.drawData;
            Lumora::FramebufferPairDrawInput input;
            input.worker = device.worker.get();
            input.renderFramebuffer = &target;
            input.workload = &workload;
            input.imageWidth = input.scaledWidth = imageWidth;
            input.imageHeight = input.scaledHeight = imageHeight;
            input.rasterShaderCache = &device.rasterShaderCache;
            // The execution scope covers the whole timed section and waitForUploaders below,
            // ending with the round.
            Lumora::RenderWorkerExecution execution(device.worker.get());
            start = std::chrono::steady_clock::now();
            // The timed section binds the workload, resets the framebuffers and records every
            // framebuffer pair. It then resolves texture uses, submits uploads, updates the GPU
            // buffers and draws every prepared pair, in that order.
            sets.bindWorkload(data, workload.drawBuffers, 0.0f, 1.0f);
            renderer.updateTextureCache(*device.textureCache);
            renderer.resetFramebuffers(device.worker.get(), false, 1.0f, {});
            for (std::uint32_t p = 0; p < workload.framebufferPairCount; ++p) {
                input.pairIndex = p;
                renderer.recordFramebufferPair(input);
            }
            renderer.resolveTextureUses(data.callTiles, data.callTiles.size(), data.gpuTiles,
                                        frame.state.framebufferManager, *device.textureCache, workload.frameNumber);
            renderer.submitUploads(device.worker.get(), workload.drawBuffers, data.gpuTiles, data.rdpTiles);
            renderer.updateGPUBuffers(device.worker.get(), {}, &sets, workload.drawBuffers);
            // The loop walks the renderer's preparedPairCount, which may differ from
            // workload.framebufferPairCount used above.
            for (std::uint32_t p = 0; p < renderer.preparedPairCount(); ++p)
                renderer.drawFramebufferPair(device.worker.get(), p);
            record = std::min(record, seconds(start));
            // The wait comes after the timer stops, so upload completion is not counted in
            // `record`.
            renderer.waitForUploaders();
        }
        // With 1,000 draws the factor is 1. With 2,000 it would be 0.5, halving each figure to a
        // per-1,000 value.
        const double perThousand = 1000.0 / drawCalls;
        bench.counters["full_sync_ms_per_1000_draws"] = sync * 1e3 * perThousand;
        bench.counters["prepare_and_record_ms_per_1000_draws"] = record * 1e3 * perThousand;
        bench.counters["walk_ms_per_1000_draws_limit"] = walk * 1e3 * perThousand;
    }
}

// Reads the CPU time of the calling thread alone. Inside the recorder, that is the queue's thread
// that records the frame.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The recorder reports both the CPU time and the wall time of queue->recordFrame for the last
// output frame of each round. The fastest of each across rounds is kept.
void BM_OutputFrameRecording(benchmark::State& bench) {
    Device device;
    if (device.gpu.device == nullptr) {
        bench.SkipWithError("no lavapipe device");
        return;
    }
    for (auto _ : bench) {
        double cpu = std::numeric_limits<double>::infinity();
        double wall = cpu;
        for (int round = 0; round < rounds; ++round) {
            // These are atomics because the recorder writes them on the workload queue's thread
            // while this thread reads them.
            std::atomic<double> frameCpu{0.0};
            std::atomic<double> frameWall{0.0};
            // The lambda captures `queue` by reference, and the pointer is filled in once `frame`
            // exists and before any list is processed.
            Lumora::WorkloadQueue* queue = nullptr;
            Frame frame(&device, [&](const Lumora::OutputFrame& output) {
                const double cpuStart = threadCpuSeconds();
                const auto start = std::chrono::steady_clock::now();
                queue->recordFrame(output);
                frameWall = seconds(start);
                frameCpu = threadCpuSeconds() - cpuStart;
            });
            queue = &frame.queue;
            frame.interpreter->processDisplayLists(frame.memory.data(), listAddress);
            frame.state.fullSync();
            // The code first waits for the last workload id and then for idle, so the recorder has
            // stored its times before they are read.
            frame.queue.waitForWorkloadId(frame.state.lastWorkloadId);
            frame.queue.waitForIdle();
            // If no frame was recorded in a round, the value read is the initial 0.0.
            cpu = std::min(cpu, frameCpu.load());
            wall = std::min(wall, frameWall.load());
        }
        bench.counters["record_cpu_ms_per_1000_draws"] = cpu * 1e3 * 1000.0 / drawCalls;
        bench.counters["record_wall_ms_per_1000_draws"] = wall * 1e3 * 1000.0 / drawCalls;
        // This counter is the 16.7 ms per-frame budget that the recording figures are weighed
        // against.
        bench.counters["display_period_60hz_ms"] = 1000.0 / 60.0;
    }
}

}  // namespace

// Both benchmarks run a single iteration and report in milliseconds, with the output-frame
// recording registered first.
BENCHMARK(BM_OutputFrameRecording)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameBuilding)->Iterations(1)->Unit(benchmark::kMillisecond);
