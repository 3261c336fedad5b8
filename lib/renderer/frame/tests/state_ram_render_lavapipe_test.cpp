// The State rendering its framebuffer pairs to RAM on lavapipe, and the GPU side of its RAM
// synchronisation: batches cut before pairs that need earlier pairs' pixels, copy widths and
// rows, the dummy depth target, the deferred last batch, a framebuffer drawn as depth before
// it is drawn as colour, deferred writes that keep what the CPU wrote, and framebuffers the CPU
// changed uploaded again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "state_gpu_fixture.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

using namespace tessel;

constexpr std::uint32_t fillCycle = 3u << 20;
constexpr std::uint32_t imageWidth = 320, imageHeight = 240;
constexpr std::uint32_t imageBytes = imageWidth * imageHeight * 2;

// A queue that counts the submissions and waits of the worker it is swapped into.
class CountingQueue final : public RenderCommandQueue {
public:
    explicit CountingQueue(std::unique_ptr<RenderCommandQueue> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<RenderCommandList> createCommandList() override { return inner_->createCommandList(); }
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override {
        return inner_->createSwapChain(desc);
    }
    void executeCommandLists(RenderCommandList* const* lists, std::uint32_t listCount,
                             RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitCount,
                             RenderCommandSemaphore* const* signalSemaphores, std::uint32_t signalCount,
                             RenderCommandFence* fence) override {
        ++executions;
        inner_->executeCommandLists(lists, listCount, waitSemaphores, waitCount, signalSemaphores, signalCount, fence);
    }
    void waitForCommandFence(RenderCommandFence* fence) override {
        ++waits;
        inner_->waitForCommandFence(fence);
    }

    std::uint32_t executions = 0;
    std::uint32_t waits = 0;

private:
    std::unique_ptr<RenderCommandQueue> inner_;
};

// A real buffer behind another: everything is the real buffer's unless a wrapper below says.
class WrappedBuffer : public RenderBuffer {
public:
    explicit WrappedBuffer(std::unique_ptr<RenderBuffer> inner) : inner_(std::move(inner)) {}
    void* map(std::uint32_t subresource, const RenderRange* readRange) override { return inner_->map(subresource, readRange); }
    void unmap(std::uint32_t subresource, const RenderRange* writtenRange) override { inner_->unmap(subresource, writtenRange); }
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override {
        return inner_->createBufferFormattedView(format);
    }
    void setName(const std::string& name) override { inner_->setName(name); }
    std::uint64_t getDeviceAddress() const override { return inner_->getDeviceAddress(); }
    bool isReady() const override { return inner_->isReady(); }

private:
    std::unique_ptr<RenderBuffer> inner_;
};

// A read-back buffer that the GPU is not done with until the test releases it.
class HeldBuffer final : public WrappedBuffer {
public:
    using WrappedBuffer::WrappedBuffer;
    bool isReady() const override { return released && WrappedBuffer::isReady(); }

    bool released = false;
};

// A staging buffer whose mapping takes a while, as it can when the uploader's thread is slow to
// run; it counts the mappings begun and the writes finished.
class SlowStagingBuffer final : public WrappedBuffer {
public:
    SlowStagingBuffer(std::unique_ptr<RenderBuffer> inner, std::atomic<int>& begun, std::atomic<int>& finished)
        : WrappedBuffer(std::move(inner)), begun_(begun), finished_(finished) {}
    void* map(std::uint32_t subresource, const RenderRange* readRange) override {
        ++begun_;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return WrappedBuffer::map(subresource, readRange);
    }
    void unmap(std::uint32_t subresource, const RenderRange* writtenRange) override {
        WrappedBuffer::unmap(subresource, writtenRange);
        ++finished_;
    }

private:
    std::atomic<int>& begun_;
    std::atomic<int>& finished_;
};

FixedRect pixels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return FixedRect(left << 2, top << 2, right << 2, bottom << 2);
}

class StateRAMRenderTest : public Testing::StateGpuTest {
public:
    // The cases share the suite's device and shader library, and one ubershader set: making the
    // set takes lavapipe several seconds of processor time, far more than any case's own work.
    static void TearDownTestSuite() {
        sharedShaderCache().reset();
        releaseSharedDevice();
    }

protected:
    // Made for the suite; each case leaves it with nothing queued, built or submitted.
    static std::unique_ptr<RasterShaderCache>& sharedShaderCache() {
        static std::unique_ptr<RasterShaderCache> cache;
        return cache;
    }
    static RasterShaderCache& suiteShaderCache() {
        if (sharedShaderCache() == nullptr) sharedShaderCache() = std::make_unique<RasterShaderCache>(0, 1);
        return *sharedShaderCache();
    }

    void SetUp() override {
        FrameGpuTest::SetUp();
        if (HasFatalFailure()) return;
        createStateServices();
        StateSetup setup =
            stateSetup(device.get(), queue, &rasterShaderCache, emulatorConfig, enhancementConfig, userConfig);
        // Recording pairs needs the ubershader set: the suite's first case makes it.
        if (recordsPairs && rasterShaderCache.getUber() == nullptr) {
            rasterShaderCache.setupUber(device.get(), RenderShaderFormat::SPIRV, *library, RenderMultisampling{});
        }
        state.setup(setup);
        auto counting = std::make_unique<CountingQueue>(std::move(worker->commandQueue));
        submissions = counting.get();
        worker->commandQueue = std::move(counting);
    }
    void TearDown() override {
        // Everything holding GPU objects goes before the device.
        // A deferred last batch may still run: its writes wait for it.
        state.flushPendingRAMWrites(false);
        ownedState.reset();
        for (std::uint32_t i = 0; i < WorkloadQueue::ringSize; ++i) {
            queue.workload(i).drawBuffers = {};
            queue.workload(i).texturePool = TexturePool();
        }
        releaseStateServices();
        rasterShaderCache.destroyShaders();
        rasterShaderCache.resetQueue();
        FrameGpuTest::TearDown();
    }

    Workload& workload() { return queue.currentWorkload(); }
    // A pair of the workload with one fill-mode call (so that the next pair is a new one),
    // drawn over `area` of a 320-wide 16-bit image whose framebuffer is already tracked and
    // unchanged.
    FramebufferPair& addPair(std::uint32_t address, const FixedRect& area) {
        Framebuffer& tracked = state.framebufferManager.get(address, 2, imageWidth, imageHeight);
        tracked.clearFlags();
        Workload& w = workload();
        w.addFramebufferPair(address, 0, 2, imageWidth, 0);
        FramebufferPair& pair = w.framebufferPairs[w.framebufferPairCount - 1];
        pair.addProjection(0, Projection::Rectangle);
        DrawCall call;
        call.omH = fillCycle;
        call.callIndex = w.drawCallCount++;
        pair.addGroupToLastProjection(call);
        pair.colorArea = area;
        pair.drawnRect = area;
        return pair;
    }
    std::uint16_t consoleHalf(std::uint32_t address) const {
        return static_cast<std::uint16_t>(sandbox[(address ^ 2) + 1] << 8 | sandbox[address ^ 2]);
    }
    std::uint32_t word(std::uint32_t address) const {
        std::uint32_t value;
        std::memcpy(&value, sandbox.data() + address, 4);
        return value;
    }
    void fillImage(std::uint32_t address, std::uint32_t bytes, std::uint8_t seed) {
        for (std::uint32_t i = 0; i < bytes; ++i) sandbox[address + i] = static_cast<std::uint8_t>(seed + i * 13);
    }

    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    UserConfiguration userConfig;
    WorkloadQueue queue;
    RasterShaderCache& rasterShaderCache = suiteShaderCache();
    CountingQueue* submissions = nullptr;
    bool recordsPairs = true;
    std::unique_ptr<State> ownedState = std::make_unique<State>(sandbox.data(), &miIntr, nullptr);
    State& state = *ownedState;
};

TEST_F(StateRAMRenderTest, WithoutGPUCopiesEveryPairAfterTheFirstRendersThoseBeforeIt) {
    emulatorConfig.copyWithGPU = false;
    addPair(0x100000, pixels(0, 0, imageWidth, imageHeight));
    addPair(0x140000, pixels(0, 0, imageWidth, imageHeight));
    addPair(0x180000, pixels(0, 0, imageWidth, imageHeight));
    state.fullSync();
    EXPECT_EQ(submissions->executions, 3u);
    EXPECT_EQ(submissions->waits, 3u) << "no batch is deferred";
    for (std::uint32_t address : {0x100000u, 0x140000u, 0x180000u}) {
        const Framebuffer* framebuffer = state.framebufferManager.find(address);
        ASSERT_NE(framebuffer, nullptr);
        EXPECT_EQ(framebuffer->changes.readbackCount(), 1u) << std::hex << address;
        EXPECT_EQ(framebuffer->changes.nextReadback(), 1u) << "written into RDRAM";
    }
    EXPECT_EQ(state.ramCopyCount, 3u);
}

TEST_F(StateRAMRenderTest, WithGPUCopiesOnlyAMarkedFirstPairSubmitsBeforeIt) {
    emulatorConfig.copyWithGPU = true;
    addPair(0x100000, pixels(0, 0, imageWidth, imageHeight)).needsRAMCopy = 1;
    addPair(0x140000, pixels(0, 0, imageWidth, imageHeight));
    addPair(0x180000, pixels(0, 0, imageWidth, imageHeight));
    state.fullSync();
    EXPECT_EQ(submissions->executions, 2u);
    EXPECT_EQ(state.ramCopyCount, 3u) << "all three pairs in the last batch";
}

TEST_F(StateRAMRenderTest, TheDeferredByteDefersOnlyTheLastBatchUntilTheNextList) {
    emulatorConfig.copyWithGPU = false;
    emulatorConfig.notifyFullSync = true;
    addPair(0x100000, pixels(0, 0, imageWidth, imageHeight));
    addPair(0x140000, pixels(0, 0, imageWidth, imageHeight));
    state.fullSync();
    EXPECT_EQ(submissions->executions, 2u);
    EXPECT_EQ(submissions->waits, 1u) << "the last batch is not waited for";
    EXPECT_EQ(state.framebufferManager.find(0x100000)->changes.nextReadback(), 1u) << "the first batch is written";
    ASSERT_EQ(state.pendingRAMWrites.size(), 1u);
    const PendingRAMWrite& pending = state.pendingRAMWrites[0];
    EXPECT_EQ(pending.address, 0x140000u);
    EXPECT_EQ(pending.rowWidth, imageWidth);
    EXPECT_EQ(pending.firstRow, 0u);
    EXPECT_EQ(pending.endRow, imageHeight);
    EXPECT_EQ(state.ramSnapshots.at(0x140000).words.size(), imageBytes / 4);

    state.beginDisplayList();
    EXPECT_TRUE(state.pendingRAMWrites.empty());
    EXPECT_TRUE(state.ramSnapshots.empty());
    EXPECT_EQ(state.framebufferManager.find(0x140000)->changes.nextReadback(), 1u);
}

TEST_F(StateRAMRenderTest, AOneRowImageIsCopiedUpToItsDrawnEdgeButLookedUpFullWidth) {
    emulatorConfig.notifyFullSync = true;
    addPair(0x100000, pixels(0, 0, 100, 1));
    state.fullSync();
    ASSERT_EQ(state.pendingRAMWrites.size(), 1u);
    EXPECT_EQ(state.pendingRAMWrites[0].rowWidth, 100u);
    EXPECT_EQ(state.pendingRAMWrites[0].endRow, 1u);
    EXPECT_EQ(state.framebufferManager.find(0x100000)->width, imageWidth);
}

TEST_F(StateRAMRenderTest, APairWithoutDepthDrawsWithTheDummyTargetAndCopiesNoDepth) {
    emulatorConfig.notifyFullSync = true;
    FramebufferPair& pair = addPair(0x100000, pixels(0, 0, imageWidth, imageHeight));
    pair.depthAddress = 0x200000;
    pair.depthArea = pixels(0, 0, imageWidth, imageHeight);
    state.fullSync();
    ASSERT_NE(state.dummyDepthTarget, nullptr);
    EXPECT_GE(state.dummyDepthTarget->width, imageWidth);
    EXPECT_GE(state.dummyDepthTarget->height, imageHeight);
    EXPECT_EQ(state.framebufferManager.find(0x200000), nullptr);
    ASSERT_EQ(state.pendingRAMWrites.size(), 1u);
    EXPECT_EQ(state.pendingRAMWrites[0].address, 0x100000u);
}

TEST_F(StateRAMRenderTest, DepthReadWithoutADepthAreaIsUploadedButNotWrittenBack) {
    fillImage(0x200000, imageBytes, 3);
    const std::vector<std::uint8_t> before(sandbox.begin() + 0x200000, sandbox.begin() + 0x200000 + imageBytes);
    FramebufferPair& pair = addPair(0x100000, pixels(0, 0, imageWidth, imageHeight));
    pair.depthAddress = 0x200000;
    pair.depthRead = 1;
    state.fullSync();
    const Framebuffer* depth = state.framebufferManager.find(0x200000);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->hasDepthTarget, 1);
    EXPECT_EQ(depth->uploadedRows, depth->height) << "its rows came from RAM";
    EXPECT_EQ(depth->changes.readbackCount(), 0u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), sandbox.begin() + 0x200000));
}

TEST_F(StateRAMRenderTest, AnImageLastDrawnAsDepthIsCopiedIntoTheColourTargetFirst) {
    constexpr std::uint32_t address = 0x100000;
    RenderTarget* depthTarget = state.renderTargetManager.get({address, imageWidth, 2, RenderTarget::Depth});
    RenderTarget* colorTarget = state.renderTargetManager.get({address, imageWidth, 2, RenderTarget::Color});
    record([&](RenderWorker& w) {
        depthTarget->resize(&w, imageWidth, imageHeight);
        depthTarget->clearDepthTarget(&w);
        colorTarget->resize(&w, imageWidth, imageHeight);
        colorTarget->clearColorTarget(&w);
    });
    const std::uint32_t executionsBefore = submissions->executions;
    addPair(address, pixels(0, 0, imageWidth, imageHeight));
    Framebuffer& framebuffer = *state.framebufferManager.find(address);
    framebuffer.renderTargetKind = Framebuffer::DepthTarget;
    framebuffer.modifiedArea = pixels(0, 0, 8, 2);
    framebuffer.uploadedRows = imageHeight;
    state.fullSync();
    EXPECT_EQ(submissions->executions, executionsBefore + 1);
    EXPECT_EQ(framebuffer.renderTargetKind, Framebuffer::ColorTarget);
    // Cleared depth 1.0 is the depth word 0xFFFC; copied into colour and read back it is
    // RGBA5551 (31, 31, 30, 0) up to dithering of the lowest bit. The rest is opaque black.
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 10; ++x) {
            const std::uint16_t pixel = consoleHalf(address + (y * imageWidth + x) * 2);
            if (x < 8 && y < 2) {
                EXPECT_GE(pixel >> 11, 30u) << x << ", " << y;
                EXPECT_EQ(pixel & 1, 0) << x << ", " << y;
            } else {
                EXPECT_EQ(pixel & 1, 1) << x << ", " << y;
                EXPECT_LE(pixel >> 11, 1u) << x << ", " << y;
            }
        }
    }
}

// The whole road from RDP commands to RDRAM pixels: a fill rectangle over an image holding
// other bytes leaves exactly the fill colour in every pixel.
TEST_F(StateRAMRenderTest, AFillRectangleLeavesExactlyTheFillColourInRDRAM) {
    constexpr std::uint32_t address = 0x100000;
    constexpr std::uint16_t red = 0xF801;  // RGBA5551 (31, 0, 0, 1)
    fillImage(address, imageBytes + 64, 5);
    const std::uint32_t after = word(address + imageBytes);
    state.beginDisplayList();
    state.rdp.setColorImage(0, 2, imageWidth, address);
    state.rdp.setOtherMode(fillCycle, 0);
    state.rdp.setScissor(0, 0, 0, imageWidth << 2, imageHeight << 2);
    state.rdp.setFillColor(std::uint32_t{red} << 16 | red);
    state.rdp.fillRect(0, 0, (imageWidth - 1) << 2, (imageHeight - 1) << 2);
    state.fullSync();
    std::uint32_t mismatches = 0;
    for (std::uint32_t i = 0; i < imageWidth * imageHeight; ++i) {
        if (consoleHalf(address + 2 * i) != red && ++mismatches <= 4) {
            ADD_FAILURE() << "pixel " << i << ": " << std::hex << consoleHalf(address + 2 * i);
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(word(address + imageBytes), after) << "nothing past the image is written";
}

// Rows come from display lists: a framebuffer reaching past the end of RDRAM is stored, drawn
// and written back only for its part inside.
TEST_F(StateRAMRenderTest, AFramebufferAtTheEndOfRDRAMIsReadAndWrittenOnlyInside) {
    constexpr std::uint32_t address = State::rdramSize - imageWidth * 2 * 4;
    fillImage(address, imageWidth * 2 * 4, 9);
    Workload& filled = workload();
    addPair(address, pixels(0, 0, imageWidth, imageHeight));
    state.fullSync();
    const Framebuffer* framebuffer = state.framebufferManager.find(address);
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(framebuffer->changes.nextReadback(), 1u);
    const StoredFramebuffer* stored = filled.framebufferStorage.find(0, address);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->length, imageWidth * 2 * 4);
}

class StateRAMSyncDeviceTest : public StateRAMRenderTest {
protected:
    void SetUp() override {
        recordsPairs = false;
        StateRAMRenderTest::SetUp();
    }
    // Framebuffer `address` (320 × 1, 16-bit) with a recorded read-back of its target, a
    // pending write of its row and a snapshot of the 10 words it may replace.
    Framebuffer& pendingWrite(std::uint32_t address, std::uint32_t width = 20) {
        Framebuffer& framebuffer = state.framebufferManager.get(address, 2, width, 1);
        framebuffer.drawnBytes = width * 2;
        RenderTarget* target = state.renderTargetManager.get({address, width, 2, RenderTarget::Color});
        worker->commandList->begin();
        target->resize(worker.get(), width, 1);
        target->clearColorTarget(worker.get());
        framebuffer.copyRenderTargetToRAM(worker.get(), *target, width, 0, 1, 0, 0, *library);
        worker->commandList->end();
        worker->execute();
        state.pendingRAMWrites.push_back({address, width, 0, 1});
        state.snapshotFramebufferRAM(framebuffer, width, 1);
        return framebuffer;
    }
};

// Opaque black in RGBA5551 is 0x0001 a pixel: the word of two such pixels.
constexpr std::uint32_t blackWord = 0x00010001;

TEST_F(StateRAMSyncDeviceTest, AWaitingFlushWritesEveryPendingRowAndRefreshesTheHash) {
    for (std::uint32_t i = 0; i < 40; ++i) sandbox[0x300000 + i] = 0xEE;
    const Framebuffer& framebuffer = pendingWrite(0x300000);
    state.flushPendingRAMWrites(false);
    for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(word(0x300000 + 4 * i), blackWord) << i;
    EXPECT_EQ(framebuffer.ramHash, state.rdram().hashStoredBytes(0x300000, 40));
    EXPECT_TRUE(state.pendingRAMWrites.empty());
    EXPECT_EQ(state.cpuWriteCount, 0u);
}

TEST_F(StateRAMSyncDeviceTest, ACPUWriteAfterTheComparisonStopsTheWriteAtItsWord) {
    for (std::uint32_t i = 0; i < 40; ++i) sandbox[0x300000 + i] = 0xEE;
    Framebuffer& framebuffer = pendingWrite(0x300000);
    framebuffer.ramHash = 77;
    RAMSnapshot& snapshot = state.ramSnapshots.at(0x300000);
    ASSERT_EQ(snapshot.words.size(), 10u);
    snapshot.compared = 1;  // compared equal by an earlier flush
    std::memset(sandbox.data() + 0x300000 + 20, 0x5A, 4);
    testing::internal::CaptureStderr();
    state.flushPendingRAMWrites(false);
    const std::string printed = testing::internal::GetCapturedStderr();
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(word(0x300000 + 4 * i), blackWord) << i;
    EXPECT_EQ(word(0x300000 + 20), 0x5A5A5A5Au) << "the CPU's word is kept";
    for (std::uint32_t i = 6; i < 10; ++i) EXPECT_EQ(word(0x300000 + 4 * i), 0xEEEEEEEEu) << i;
    EXPECT_EQ(framebuffer.ramHash, 77u) << "the hash is left alone";
    EXPECT_NE(printed.find("0x00300000 while"), std::string::npos) << printed;
    EXPECT_EQ(state.cpuWriteCount, 1u);
}

TEST_F(StateRAMSyncDeviceTest, ACPUWriteBeforeTheComparisonKeepsRDRAMAndUsesTheReadBack) {
    Framebuffer& framebuffer = pendingWrite(0x300000);
    sandbox[0x300000 + 9] = 0x42;
    testing::internal::CaptureStderr();
    state.flushPendingRAMWrites(false);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("before"), std::string::npos);
    EXPECT_EQ(sandbox[0x300000 + 9], 0x42);
    EXPECT_EQ(word(0x300000), 0u) << "nothing of the change is written";
    EXPECT_EQ(framebuffer.changes.nextReadback(), framebuffer.changes.readbackCount()) << "counted as written";
}

TEST_F(StateRAMSyncDeviceTest, DetectionsSeventeenToThirtyOnePrintNothingAndTheThirtySecondPrints) {
    const struct {
        std::uint32_t countBefore;
        bool prints;
    } cases[] = {{15, true}, {16, false}, {30, false}, {31, true}, {63, true}, {64, false}};
    for (const auto& c : cases) {
        pendingWrite(0x300000);
        sandbox[0x300000] ^= 0xFF;
        state.cpuWriteCount = c.countBefore;
        testing::internal::CaptureStderr();
        state.flushPendingRAMWrites(false);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!printed.empty(), c.prints) << c.countBefore + 1 << ": " << printed;
        if (c.prints) {
            EXPECT_NE(printed.find("(" + std::to_string(c.countBefore + 1) + " times so far)"), std::string::npos);
        }
    }
}

TEST_F(StateRAMSyncDeviceTest, ANonBlockingFlushWritesReadBacksThatAreReady) {
    pendingWrite(0x300000);
    state.flushPendingRAMWrites(true);
    EXPECT_TRUE(state.pendingRAMWrites.empty());
    EXPECT_EQ(word(0x300000), blackWord);
}

TEST_F(StateRAMSyncDeviceTest, ANonBlockingFlushWaitsForEveryReadBackAndABlockingOneWritesThemAll) {
    for (std::uint32_t i = 0; i < 40; ++i) {
        sandbox[0x300000 + i] = 0xEE;
        sandbox[0x340000 + i] = 0xDD;
    }
    // The first pending write is ready; the second one's read-back is still on the GPU.
    pendingWrite(0x340000);
    worker->wait();
    Framebuffer& held = pendingWrite(0x300000);
    ChangeReadback& readback = held.changes.readbacks()[held.changes.nextReadback()];
    auto holding = std::make_unique<HeldBuffer>(std::move(readback.buffer));
    readback.buffer = std::move(holding);

    state.flushPendingRAMWrites(true);
    ASSERT_EQ(state.pendingRAMWrites.size(), 2u);
    EXPECT_EQ(state.pendingRAMWrites[1].address, 0x300000u);
    ASSERT_EQ(state.ramSnapshots.size(), 2u);
    EXPECT_EQ(state.ramSnapshots.at(0x340000).compared, 0) << "not even compared with RDRAM";
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(word(0x340000 + 4 * i), 0xDDDDDDDDu) << "the ready write waits too: " << i;
        EXPECT_EQ(word(0x300000 + 4 * i), 0xEEEEEEEEu) << i;
    }
    EXPECT_EQ(held.changes.nextReadback(), 0u);

    // Without nonBlocking the worker is waited for and every write goes in, held or not.
    state.flushPendingRAMWrites(false);
    EXPECT_TRUE(state.pendingRAMWrites.empty());
    EXPECT_TRUE(state.ramSnapshots.empty());
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(word(0x340000 + 4 * i), blackWord) << i;
        EXPECT_EQ(word(0x300000 + 4 * i), blackWord) << i;
    }
    EXPECT_EQ(held.changes.nextReadback(), held.changes.readbackCount());
}

TEST_F(StateRAMSyncDeviceTest, AFramebufferTheCPUChangedIsUploadedAgainAndTheListGoesOn) {
    fillImage(0x100000, 1280, 1);
    // Drawn bytes far beyond the changed rows: the change stays below a quarter of them.
    Framebuffer& framebuffer = state.framebufferManager.get(0x100000, 2, 320, 2);
    framebuffer.drawnBytes = 0x10000;
    state.framebufferManager.updateRAMHashes(state.rdram());
    state.checkRAMBeforeNextList = 1;
    sandbox[0x100004] ^= 0xFF;
    state.beginDisplayList();
    EXPECT_EQ(state.checkRAMBeforeNextList, 0);
    EXPECT_EQ(submissions->executions, 1u);
    ASSERT_EQ(state.pendingOperations.size(), 1u);
    const FramebufferOperation& operation = state.pendingOperations[0];
    EXPECT_EQ(operation.kind, FramebufferOperation::WriteChanges);
    EXPECT_EQ(operation.writeChangesFields.address, 0x100000u);
    EXPECT_NE(workload().texturePool.find(operation.writeChangesFields.textureId), nullptr);
    // The operation is carried into the next pair that is closed, which draws it first.
    Workload& filled = workload();
    addPair(0x140000, pixels(0, 0, imageWidth, imageHeight));
    state.fullSync();
    EXPECT_EQ(filled.framebufferPairs[0].startOperations.size(), 1u);
}

// Without the ubershaders nothing renders to RAM and nothing copies the staging buffers, but the
// draw data was still handed to the uploaders: their threads must be done with the workload's
// buffers before the sync returns, for the workload goes on (and a test tears it down).
TEST_F(StateRAMSyncDeviceTest, TheUploadersAreDoneWithTheWorkloadWhenTheSyncReturns) {
    std::atomic<int> begun{0}, finished{0};
    Workload& filled = workload();
    constexpr std::uint64_t capacity = 1 << 20;
    std::vector<BufferPair*> pairs{&filled.drawBuffers.viewProjTransforms, &filled.drawBuffers.worldTransforms};
    for (BufferPair& pair : filled.drawBuffers.destinations) pairs.push_back(&pair);
    for (BufferPair* each : pairs) {
        BufferPair& pair = *each;
        pair.gpuBuffer = device->createBuffer({capacity, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE, false});
        pair.uploadBuffer = std::make_unique<SlowStagingBuffer>(
            device->createBuffer({capacity, RenderHeapType::UPLOAD, RenderBufferFlag::NONE, false}), begun, finished);
        pair.capacity = capacity;
    }
    addPair(0x140000, pixels(0, 0, imageWidth, imageHeight));
    state.fullSync();
    const int begunAtReturn = begun.load(), finishedAtReturn = finished.load();
    EXPECT_GT(begunAtReturn, 0) << "the pair's parameters are uploaded";
    EXPECT_EQ(finishedAtReturn, begunAtReturn);
}

}  // namespace
}  // namespace Lumora
