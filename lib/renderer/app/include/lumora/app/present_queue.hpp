#pragma once
// Carries each screen update from the Gfx thread to "Lumora Present", which shows it in
// the swap chain through the VI composition pass, lets the UI and the inspector draw on
// top, paces interpolated frames and presents.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lumora/app/profiling_timer.hpp"
#include "lumora/app/vi_renderer.hpp"
#include "lumora/frame/framebuffer.hpp"
#include "lumora/frame/framebuffer_operation.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/interpreter/vi.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class ApplicationWindow;
class Inspector;
class RenderTarget;
class RenderWorker;
class ShaderLibrary;
class WorkloadQueue;
struct SharedQueueResources;

// One screen update.
struct Present {
    VI vi;
    // The shown framebuffer's bytes in the console's byte order, from its first row.
    std::vector<std::uint8_t> ramBytes;
    // Run before showing: the upload of what the CPU drew into the shown framebuffer.
    std::vector<FramebufferOperation> framebufferOperations;
    std::uint32_t forcedFramebufferAddress = 0;
    bool hasForcedFramebuffer = false;
    // The previous present shown again while rendering is paused: not released, not
    // added to the VI history.
    bool held = false;
    std::uint64_t presentId = 0;
    std::uint64_t workloadId = 0;
};

struct PresentQueueSetup {
    ApplicationWindow* window = nullptr;
    tessel::RenderDevice* device = nullptr;
    tessel::RenderSwapChain* swapChain = nullptr;
    RenderWorker* presentGraphicsWorker = nullptr;
    WorkloadQueue* workloadQueue = nullptr;
    SharedQueueResources* sharedResources = nullptr;
    ShaderLibrary* shaderLibrary = nullptr;
    std::uint32_t graphicsAPI = 0;
};

class PresentQueue {
public:
    static constexpr std::uint32_t ringSize = 4;

    struct Cursors {
        std::uint32_t read;
        std::uint32_t write;
        std::uint32_t release;
    };

    PresentQueue();
    ~PresentQueue();
    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    // Stores the objects it presents with and starts "Lumora Present".
    void setup(const PresentQueueSetup& setup);

    // Producer side (the Gfx thread): fill writeSlot(), then advance.
    Present& writeSlot() { return presents_[writeCursor_]; }
    Present& slot(std::uint32_t index) { return presents_[index % ringSize]; }
    // Moves the write cursor on, waiting while the ring is full.
    void advanceToNextPresent();
    // Makes the slot before the write cursor the next one shown, skipping older ones.
    void markLastWritten();
    std::uint32_t previousPresentIndex() const { return (writeCursor_ + ringSize - 1) % ringSize; }
    Cursors cursors();

    // Returns once no slot is being processed.
    void waitForIdle();
    // Blocks until the id was announced (shown or dropped) or the queue stops.
    void waitForPresentId(std::uint64_t id);
    std::uint64_t lastAnnouncedPresentId();
    // Steady-clock nanoseconds when the latest present call started; 0 before the first.
    std::uint64_t lastPresentTime() const { return lastPresentTime_; }

    // Guards `inspector` against the window thread; taken before the inspector's own lock.
    std::recursive_mutex inspectorMutex;
    std::unique_ptr<Inspector> inspector;
    // F3: every present is shown from RDRAM.
    std::atomic<std::uint8_t> showRAMOnly{0};
    // The pooled textures that presents' framebuffer operations name; made by setup.
    std::mutex texturePoolMutex;
    std::unique_ptr<TexturePool> operationsTexturePool;
    ProfilingTimer presentTimer{120};

private:
    struct SlotChoice {
        std::uint32_t slot;
        bool newerQueued;
    };

    void run();
    bool takeNextSlot(SlotChoice& choice);
    void updateSwapChain();
    void detectRefreshRate();
    void storeDisplayRefreshRate(std::uint32_t rate);
    void ensureReleaseSemaphores();
    void dropPresent(const Present& present);
    void presentSlot(Present& present);
    // The shown framebuffer's render target as frame building drew it, when it has one, and
    // how many display frames the present shows (the interpolated run of the framebuffer frame
    // building drew, else 1). `holdsTarget` takes the render-target mutex for the first
    // display frame when that shows the shared target.
    RenderTarget* showRendered(Present& present, std::unique_lock<std::mutex>& holdsTarget, std::uint32_t& frameCount);
    RenderTarget* showFromRAM(Present& present, std::unique_lock<std::mutex>& holdsTarget);
    void pushHistory(const Present& present, std::uint32_t width);
    // The pooled texture a present's operations uploaded, once the present is done with.
    void releaseOperationsTexture(Present& present);
    void runFramebufferOperations(const Present& present, const float resolutionScale[2]);
    // Draws one display frame into an acquired swap-chain texture and waits for it; false
    // when nothing could be acquired.
    bool drawFrame(const Present& present, RenderTarget* target, const float resolutionScale[2],
                   UserConfiguration::Filtering filtering, bool removeBlackBorders, std::uint32_t& textureIndex);
    // Paces the display frame to the target rate and presents it.
    void presentFrame(std::uint32_t textureIndex, std::uint32_t targetRate, std::uint32_t sourceFrameRate);
    void announcePresentId(std::uint64_t id);
    void exitSwapChain();

    PresentQueueSetup ext_;
    std::array<Present, ringSize> presents_;
    std::mutex ringMutex_;
    std::condition_variable ringCondition_;
    std::uint32_t readCursor_ = 0;
    std::uint32_t writeCursor_ = 0;
    std::uint32_t releaseCursor_ = 0;

    std::mutex presentIdMutex_;
    std::condition_variable presentIdCondition_;
    std::uint64_t presentId_ = 0;

    std::thread thread_;
    std::mutex idleMutex_;
    std::atomic<bool> running_{false};

    Framebuffer ramFramebuffer_;
    std::unique_ptr<TexturePool> ramTexturePool_;
    std::vector<std::unique_ptr<tessel::RenderFramebuffer>> swapChainFramebuffers_;
    std::unique_ptr<tessel::RenderCommandSemaphore> acquireSemaphore_;
    std::vector<std::unique_ptr<tessel::RenderCommandSemaphore>> releaseSemaphores_;
    std::unique_ptr<VIRenderer> viRenderer_;
    VIHistory viHistory_;
    std::atomic<std::uint64_t> lastPresentTime_{0};
    std::uint32_t lastSwapChainRate_ = 0xFFFFFFFF;
    bool swapChainValid_ = false;
    bool presentWaitSupported_ = false;
    bool displayTimingSupported_ = false;
};

}  // namespace Lumora
