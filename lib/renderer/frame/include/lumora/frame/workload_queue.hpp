#pragma once
// Carries finished workloads from the State to the GPU on "Lumora Workload", with
// "Lumora Idle" for work between frames. The State fills the slot at the write cursor of a
// ring of four and hands it off. Each output frame of a workload is recorded by recordFrame
// (output_frame_recording.cpp) into render targets at the user's resolution.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "lumora/app/idle_threads.hpp"
#include "lumora/app/profiling_timer.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/frame/workload_configuration.hpp"

namespace tessel {
class RenderDevice;
class RenderQueryPool;
}  // namespace tessel

namespace Lumora {

class BufferUploader;
class PresentQueue;
class RasterShaderCache;
class RenderWorker;
class ShaderLibrary;
class TextureCache;
struct Framebuffer;
struct SharedQueueResources;

// The framebuffer that presentation shows: the key of its colour target, and where the pair
// that draws it last lies (a pair index of -1 when none does).
struct PresentSelection {
    RenderTargetKey key;
    std::uint32_t workloadIndex = 0;
    std::int32_t pairIndex = -1;
};

// What one output frame is recorded from.
struct OutputFrame {
    const GameFrame* currentFrame = nullptr;
    const GameFrame* previousFrame = nullptr;
    const WorkloadConfiguration* configuration = nullptr;
    InspectorView inspectorView;
    // Where this output frame and the one before it lie between the previous game frame (0)
    // and the current one (1).
    float curFrameWeight = 1.0f;
    float prevFrameWeight = 0.0f;
    float frameTime = 0.0f;
    PresentSelection selection;
    // The interpolation target the presented framebuffer ends up in, or none; its index is
    // the target's slot + 1, 0 without one.
    RenderTarget* outputTarget = nullptr;
    std::uint32_t outputIndex = 0;
    bool velocitiesUploaded = false;
    bool tilesMoved = false;
    bool lookAtsMoved = false;
};

// Where one framebuffer pair of the workload being recorded draws: its framebuffers, render
// targets and sizes, the same in every pass that looks it up.
struct PairTargets {
    float scale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::uint32_t downsampleMultiplier = 1;
    Framebuffer* colorFramebuffer = nullptr;
    Framebuffer* depthFramebuffer = nullptr;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    RenderFramebufferKey keyPair;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    std::uint32_t scaledWidth = 0;
    std::uint32_t scaledHeight = 0;
    std::int32_t misalignment = 0;
    std::uint32_t targetWidth = 0;
    std::uint32_t targetHeight = 0;
};

class WorkloadQueue {
public:
    static constexpr std::uint32_t ringSize = 4;

    // The application's objects the queue records and presents with.
    struct Core {
        tessel::RenderDevice* device = nullptr;
        // Records and submits the workload thread's GPU work on its one command list.
        RenderWorker* worker = nullptr;
        BufferUploader* matchUploader = nullptr;
        BufferUploader* gpuTileUploader = nullptr;
        PresentQueue* presentQueue = nullptr;
        SharedQueueResources* shared = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
    };

    WorkloadQueue();
    ~WorkloadQueue();

    // Takes the application's objects, makes the recording objects (replacing earlier ones)
    // and starts the two threads.
    void setup(const Core& core);
    // Returns once the workload thread is between workloads.
    void waitForIdle();
    // Blocks until the workload of the id has been processed or the queue stops.
    void waitForWorkloadId(std::uint64_t id);
    // Drops what depends on the sample count: the cached framebuffers, the depth target of
    // pairs without a depth image (made again on next use) and the renderer's dummy targets.
    void destroyResources();

    // Records one output frame of the current game frame's workloads and waits for the GPU.
    // Holds the shared render mutex throughout; runs on the workload thread.
    void recordFrame(const OutputFrame& frame);
    // Looks up the framebuffers and render targets of pair `pairIndex` of `workload` at the
    // frame configuration's scale into pairTargets(); false when the pair draws nothing.
    bool preparePairTargets(const OutputFrame& frame, const Workload& workload, std::uint32_t pairIndex);
    const PairTargets& pairTargets() const { return pairTargets_; }
    const Core& core() const { return core_; }
    FramebufferRenderer* framebufferRenderer() const { return framebufferRenderer_.get(); }
    RenderFramebufferManager* renderFramebufferManager() const { return renderFramebufferManager_.get(); }
    RenderTarget* depthTarget() const { return depthTarget_.get(); }

    // The slot the State is filling.
    Workload& currentWorkload() { return workloads_[writeCursor_]; }
    Workload& workload(std::uint32_t index) { return workloads_[index % ringSize]; }
    // Hands the current slot to the workload thread and moves to the next one; waits while
    // the next slot holds the last processed workload, which a repeat or presentation may
    // still read.
    void advanceToNextWorkload();
    std::uint32_t writeIndex() const { return writeCursor_; }
    // The slot handed off last. Only the producer moves the write cursor.
    std::uint32_t previousWorkloadIndex() const { return previous(writeCursor_); }
    // Makes the workload thread take the last handed-off slot once more (a repeat).
    void markLastWritten();
    std::uint32_t readCursor() const;
    std::uint32_t processedCursor() const;

    std::atomic<std::uint8_t> developerSwitch{0};
    // The inspector's "Ubershaders Only" and "Ubershaders Visible".
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};
    // CPU time of recording an output frame, GPU time between its two timestamps.
    ProfilingTimer recordTimer{120};
    ProfilingTimer gpuTimer{120};
    std::array<GameFrame, 2> gameFrames;
    std::uint32_t previousGameFrame = 1;
    std::uint32_t currentGameFrame = 0;

private:
    // The passes of recordFrame over one workload of the game frame.
    void recordWorkload(const OutputFrame& frame, std::uint32_t listIndex, std::uint32_t sampleCount);
    void sizePairTargets(const OutputFrame& frame, Workload& workload, std::uint32_t pairLimit);
    void drawPair(const OutputFrame& frame, Workload& workload, std::uint32_t listIndex, std::uint32_t pairIndex,
                  std::uint32_t sampleCount, std::uint32_t& drawnCount);

    static std::uint32_t previous(std::uint32_t index) { return (index + ringSize - 1) % ringSize; }

    std::array<Workload, ringSize> workloads_;
    std::uint32_t readCursor_ = 0;
    std::uint32_t writeCursor_ = 0;
    std::uint32_t processedCursor_ = ringSize - 1;
    mutable std::mutex ringMutex_;
    std::condition_variable ringCondition_;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::uint64_t processedWorkloadId_ = 0;
    bool running_ = false;
    std::unique_ptr<IdleThreads> workloadThread_;
    std::unique_ptr<IdleThreads> idleThread_;

    Core core_;
    std::mutex commandMutex_;
    std::unique_ptr<FramebufferRendererCommonSets> commonSets_;
    std::unique_ptr<FramebufferRenderer> framebufferRenderer_;
    std::unique_ptr<RenderFramebufferManager> renderFramebufferManager_;
    std::unique_ptr<RenderTarget> depthTarget_;
    std::unique_ptr<tessel::RenderQueryPool> queryPool_;
    std::unique_ptr<TexturePool> texturePool_;
    PairTargets pairTargets_;
    // Recording scratch, kept between frames.
    std::set<RenderTarget*> resizedTargets_;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> depthPairs_;
    std::vector<BufferUploader*> waitUploaders_;
};

}  // namespace Lumora
