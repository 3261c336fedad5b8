#pragma once
// Carries finished workloads from the State to the GPU. The State fills the slot at the write
// cursor of a ring of four and hands it off; "Lumora Workload" takes the slots in order,
// decides how many output frames each yields and records them; "Lumora Idle" keeps the GPU
// busy with a tiny dispatch while idle work is on.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "lumora/app/profiling_timer.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/interpolated_frame.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/frame/workload_configuration.hpp"
#include "lumora/frame/workload_pacing.hpp"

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
    // Seconds this output frame stays on screen.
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

    // The application's objects the queue works with.
    struct Core {
        tessel::RenderDevice* device = nullptr;
        // Records and submits every GPU command of the workload and idle threads.
        RenderWorker* worker = nullptr;
        BufferUploader* matchUploader = nullptr;
        BufferUploader* gpuTileUploader = nullptr;
        PresentQueue* presentQueue = nullptr;
        SharedQueueResources* shared = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
    };

    using FrameRecorder = std::function<void(const OutputFrame&)>;

    WorkloadQueue();
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    // Makes the GPU objects that the core's device allows and starts both threads.
    void setup(const Core& core);
    // Records output frames through `recorder` instead of on the GPU. Call before setup.
    void setFrameRecorder(FrameRecorder recorder) { frameRecorder_ = std::move(recorder); }
    // Returns once the workload thread is between workloads.
    void waitForIdle();
    // Blocks until the first output frame of the workload with this id was recorded, or the
    // queue stops.
    void waitForWorkloadId(std::uint64_t id);
    // Drops what depends on the sample count: cached framebuffers, the shared depth target and
    // the renderer's own targets.
    void destroyResources();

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
    std::uint64_t lastWorkloadId();
    // Idle dispatches submitted so far.
    std::uint64_t idleDispatches() const { return idleDispatches_.load(); }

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

    std::atomic<std::uint8_t> developerSwitch{0};
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};

    ProfilingTimer recordTimer{120};
    ProfilingTimer gpuTimer{120};
    ProfilingTimer matchingTimer{120};
    ProfilingTimer workloadTimer{120};
    std::array<GameFrame, 2> gameFrames;
    std::uint32_t previousGameFrame = 1;
    std::uint32_t currentGameFrame = 0;
    // The uploads of interpolated output frames and the world pass over their vertices.
    UploadChannel tileChannel;
    UploadChannel lookAtChannel;
    UploadChannel worldTransformChannel;
    UploadChannel viewProjectionChannel;
    WorldPass worldPass;

private:
    // The interpolation steps of one output frame; which channels then carry uploads.
    struct UsedChannels {
        bool viewProjections = false;
        bool worldTransforms = false;
        bool tiles = false;
        bool lookAts = false;
    };
    UsedChannels interpolateFrame(const OutputFrame& frame);

    // The passes of recordFrame over one workload of the game frame.
    void recordWorkload(const OutputFrame& frame, std::uint32_t listIndex, std::uint32_t sampleCount,
                        const UsedChannels& channels);
    void sizePairTargets(const OutputFrame& frame, Workload& workload, std::uint32_t pairLimit);
    void drawPair(const OutputFrame& frame, Workload& workload, std::uint32_t listIndex, std::uint32_t pairIndex,
                  std::uint32_t sampleCount, std::uint32_t& drawnCount);

    static std::uint32_t previous(std::uint32_t index) { return (index + ringSize - 1) % ringSize; }

    void threadLoop();
    void idleThreadLoop();
    // Takes the next handed-off slot; false when the queue stops first.
    bool takeWorkload(std::uint32_t& slot);
    void processWorkload(std::uint32_t slot);
    void updateConfiguration(const std::array<std::uint32_t, 4>& viSize, WorkloadConfiguration& config);
    // Fills the shared candidate list from the workload's pairs, newest first, and returns the
    // newest pair that draws the framebuffer presentation showed last (-1 for none).
    std::int32_t selectPresentedFramebuffer(const Workload& workload, RenderTargetKey& selection);
    void publishWorkloadId(std::uint64_t id);

    Core core_;
    std::array<Workload, ringSize> workloads_;
    std::uint32_t readCursor_ = 0;
    std::uint32_t writeCursor_ = 0;
    std::uint32_t processedCursor_ = ringSize - 1;
    mutable std::mutex ringMutex_;
    // Wakes the workload thread when a slot is handed off and the producer when a slot is
    // released.
    std::condition_variable ringCondition_;
    std::uint64_t lastWorkloadId_ = 0;
    std::uint64_t lastPresentId_ = 0;
    std::mutex idMutex_;
    std::condition_variable idCondition_;
    std::uint32_t idWaiters_ = 0;
    bool idleWorkActive_ = false;
    std::mutex idleMutex_;
    std::condition_variable idleCondition_;
    // Serialises the worker's single command list between recording and the idle dispatch.
    std::mutex commandMutex_;
    // Held by the workload thread from taking a workload until it is finished.
    std::mutex processingMutex_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> idleDispatches_{0};

    FrameRecorder frameRecorder_;
    WorkloadConfiguration configuration_;
    WorkloadPacing pacing_;

    std::unique_ptr<FramebufferRendererCommonSets> commonSets_;
    std::unique_ptr<FramebufferRenderer> framebufferRenderer_;
    std::unique_ptr<RenderFramebufferManager> renderFramebufferManager_;
    // The depth attachment of pairs without a depth image, made on first need.
    std::unique_ptr<RenderTarget> depthTarget_;
    std::unique_ptr<tessel::RenderQueryPool> queryPool_;
    std::unique_ptr<TexturePool> texturePool_;
    PairTargets pairTargets_;
    // Recording scratch, kept between frames.
    std::set<RenderTarget*> resizedTargets_;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> depthPairs_;
    std::vector<BufferUploader*> waitUploaders_;

    std::thread workloadThread_;
    std::thread idleThread_;
};

}  // namespace Lumora
