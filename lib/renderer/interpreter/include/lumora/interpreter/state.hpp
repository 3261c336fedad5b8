#pragma once
// The renderer's view of the console for one run: the draw call being accumulated and the
// attributes changed since it began, the display-list bookkeeping, the values the extended
// commands set for the next workload, the RSP and RDP interrupts, and the screen update that
// turns each VI change into a present for the present queue.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumora/app/debugger_camera.hpp"
#include "lumora/app/debugger_selection.hpp"
#include "lumora/app/profiling_timer.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "lumora/interpreter/rdp.hpp"
#include "lumora/interpreter/rdram_view.hpp"
#include "lumora/interpreter/rsp.hpp"
#include "lumora/interpreter/vi.hpp"
#include "lumora/textures/texture_manager.hpp"

namespace tessel {
class RenderDevice;
class RenderSwapChain;
}  // namespace tessel

namespace Lumora {

class Application;
class ApplicationWindow;
class BufferUploader;
class Interpreter;
class PresentQueue;
struct Present;
class RasterShaderCache;
class RenderWorker;
class ShaderLibrary;
class TextureCache;
struct EmulatorConfiguration;
struct PresetLibraries;
struct EnhancementConfiguration;
struct SharedQueueResources;
struct UserConfiguration;

// What the application hands the State once everything else is made.
struct StateSetup {
    Application* application = nullptr;
    ApplicationWindow* window = nullptr;
    Interpreter* interpreter = nullptr;
    tessel::RenderDevice* device = nullptr;
    tessel::RenderSwapChain* swapChain = nullptr;
    RenderWorker* framebufferGraphicsWorker = nullptr;
    ShaderLibrary* shaderLibrary = nullptr;
    BufferUploader* drawDataUploaders[3] = {};
    WorkloadQueue* workloadQueue = nullptr;
    PresentQueue* presentQueue = nullptr;
    SharedQueueResources* sharedResources = nullptr;
    RasterShaderCache* rasterShaderCache = nullptr;
    TextureCache* textureCache = nullptr;
    PresetLibraries* presets = nullptr;  // none: no presets are applied
    EmulatorConfiguration* emulatorConfig = nullptr;
    EnhancementConfiguration* enhancementConfig = nullptr;
    UserConfiguration* userConfig = nullptr;
    ProfilingTimer* displayListTimer = nullptr;
    ProfilingTimer* screenUpdateTimer = nullptr;
    std::uint32_t graphicsAPI = 0;
};

// A framebuffer image read back from the GPU whose copy into RDRAM waits for the next list.
struct PendingRAMWrite {
    std::uint32_t address = 0;
    std::uint32_t rowWidth = 0;  // pixels
    std::uint32_t firstRow = 0;
    std::uint32_t endRow = 0;
};

// The RDRAM words a deferred write may replace, as they were before it.
struct RAMSnapshot {
    std::uint32_t startAddress = 0;
    std::vector<std::uint32_t> words;
    std::uint8_t compared = 0;
    std::uint8_t cpuWrote = 0;
};

// A framebuffer the VI showed, and the last workload that drew it.
struct VIFramebuffer {
    std::uint32_t address = 0;
    std::uint32_t viewWidth = 0;
    std::uint8_t siz = 0;
    std::uint64_t workloadId = 0;
};

// What the extended commands set for the next workload; each full sync restores these.
struct ExtendedValues {
    float offset[2] = {8092.0f, 8092.0f};
    std::int16_t frameRateOverride = -1;  // take the rate from the VI history
    std::int8_t ramCopyOverride = -1;     // take the configuration's switch
    std::uint8_t indexCounting = 0;
    float ditherNoiseStrength = 1.0f;
    bool addressing = false;  // addresses with bit 31 keep 31 bits instead of 24
};

class State {
public:
    // The console's RDRAM that a framebuffer may lie in.
    static constexpr std::uint32_t rdramSize = 0x800000;
    static constexpr std::uint32_t miIntrDP = 0x20;
    static constexpr std::uint32_t miIntrSP = 0x01;
    // Every draw attribute bit: the first draw after a reset loads them all.
    static constexpr std::uint32_t allAttributes = 0xFFFFFFF;
    static constexpr std::uint16_t noOrigin = 2048;

    // `rdram` is the runtime's reservation; only its committed bytes are reached.
    State(std::uint8_t* rdram, std::uint32_t* miIntrReg, void (*checkInterrupts)());

    // Takes the application's objects. With a device it also makes the State's own vertex-pass
    // sets, render-framebuffer manager and, with a framebuffer worker and shader library, its
    // framebuffer renderer (replacing earlier ones), and takes the multisampling
    // of the user's antialiasing for its render targets.
    void setup(const StateSetup& setup);
    const StateSetup& ext() const { return ext_; }
    // Back to the state of a new run: bookkeeping, draw call and changed attributes.
    void reset();

    const RDRAMView& rdram() const { return rdram_; }
    // The host bytes of [address, address + length) when they lie inside RDRAM, else null.
    const std::uint8_t* rdramPointer(std::uint32_t address, std::uint32_t length) const;

    // The return addresses of nested display lists; no fixed depth.
    void pushReturnAddress(std::uint32_t address) { displayListStack_.push_back(address); }
    std::optional<std::uint32_t> popReturnAddress();
    std::size_t returnDepth() const { return displayListStack_.size(); }

    void markAttributeChanged(std::uint32_t attribute) { changedAttributes |= 1u << (attribute & 31); }
    // Flushes when an attribute changed since the last application; true when one had.
    bool submitIfChanged();
    // Stores the current draw call, when it holds triangles, in the last projection of the
    // current framebuffer pair and starts the next one with the same state.
    void flush();
    // Copies the changed RDP and RSP state into the draw call and rebuilds its tiles.
    void applyChangedAttributes();
    // Draw calls flushed while a group is open are counted into it.
    void beginHashGroup(std::uint64_t hash);
    void endHashGroup();

    // Closes the open framebuffer pair of the workload being filled, telling the framebuffer
    // manager what it drew; the next draw opens a new pair.
    void endFramebufferPair(std::uint32_t reason);

    // At the start of every display list: writes the read-backs that are ready and, when asked
    // to, saves the framebuffers' RDRAM and reloads those the CPU changed.
    void beginDisplayList();
    void flushPendingRAMWrites(bool nonBlocking);
    // Extends the framebuffer's snapshot to its first endRow rows or its drawn bytes.
    void snapshotFramebufferRAM(const Framebuffer& framebuffer, std::uint32_t rowWidth, std::uint32_t endRow);

    // Rendering framebuffer pairs to RAM, inside a full sync that copies frames. The pair
    // context of pair k of the workload being filled: false (and nothing filled) when the pair
    // drew no colour.
    bool resolvePairFramebuffers(std::uint32_t pairIndex);
    // The same, then the pair's render targets and the size they must reach.
    bool resolvePairRenderTargets(std::uint32_t pairIndex);
    // Grows depth targets to their colour targets (when asked) and drops the cached
    // framebuffers of every target that was recreated.
    void resizePendingTargets(bool matchDepthToColor);
    // Renders the pairs from the first not yet rendered up to `end` on the framebuffer worker
    // and writes what they drew into RDRAM (the last batch of a sync possibly one list late).
    void renderFramebufferPairs(std::uint32_t end);

    // The workload being filled: the workload queue's write slot. Defined here, so that the
    // command handlers that reach it many times a draw call inline it.
    Workload& currentWorkload() { return ext_.workloadQueue->currentWorkload(); }

    // Ends the batch: closes the last draw call and pair, describes every draw call for its
    // shaders, hands the workload to the queue and begins the next one. Without a device the
    // GPU steps (uploads, texture registration, rendering to RAM) are left out.
    void fullSync();
    // Registers the textures of one pair's draw calls with `cache` (the texture cache), replaying
    // the recorded TMEM loads from `loadCursor` and taking the call tiles from `tileCursor`;
    // both cursors move past what the pair used. Defined in state_pair_textures.hpp.
    template <typename Cache>
    void prepareFramebufferPairTextures(Workload& workload, FramebufferPair& pair, std::uint64_t& loadCursor,
                                        std::uint64_t& tileCursor, Cache& cache);
    // Stamps the workload with its ids and finds the pair whose image the VI shows.
    void prepareWorkloadForPresent(Workload& workload, bool paused);

    void setFrameRateOverride(std::uint16_t value) { extended.frameRateOverride = static_cast<std::int16_t>(value); }
    void setRAMCopyOverride(std::uint8_t value) { extended.ramCopyOverride = static_cast<std::int8_t>(value); }
    void setExtendedScale(float value) { extended.ditherNoiseStrength = value; }
    void setExtendedAddressing(bool enabled) { extended.addressing = enabled; }
    // Quarter units, signed.
    void setExtendedOffset(std::uint16_t a, std::uint16_t b);
    // The interpreter's extended command byte; 0 turns the extended commands off.
    void setExtendedOpcode(std::uint8_t command);
    void disableExtendedOpcode() { setExtendedOpcode(0); }

    // After an antialiasing change, with both queues idle: the State's render targets, cached
    // framebuffers and dummy targets are dropped and made again with the new sample count.
    void updateMultisampling();
    // One VI screen update: keeps the VI history and the ring of shown framebuffers, reloads a
    // shown framebuffer the CPU drew into, copies the shown RDRAM image and, when anything
    // changed (or `force`), publishes a present request. While the debugger is paused the last
    // workload and present are submitted again with new ids instead.
    void updateScreen(const VI& vi, bool force);
    // One frame of the inspector's game editor over the workload being filled, when the
    // inspector is open; the settings it changed are handed over once the frame has ended,
    // and the debugger's view settings reach the next workload.
    void inspect();
    // Times one display list outside the game's tasks; the end returns the milliseconds
    // accumulated since the timer was last cleared.
    void startDisplayListProfiling() { displayListTimer.start(); }
    double endDisplayListProfiling() { return displayListTimer.end(); }
    void raiseDPInterrupt();
    void raiseSPInterrupt();

    // The VI registers of the latest screen update, and of the latest one that was not forced.
    VI currentVI;
    VI lastPresentedVI;
    VIHistory viHistory;
    // The framebuffers the VI showed most recently, a ring written at the index.
    std::array<VIFramebuffer, 8> viFramebuffers{};
    std::uint32_t viFramebufferIndex = 0;
    std::uint32_t sampleCountLog2 = 0;
    // The debugger panel of the game editor. Its pause and view settings are copied into
    // debuggerPaused and debugger after every editor frame.
    DebuggerInspector debuggerInspector;
    // The mouse position of the free camera's previous frame.
    DebuggerCursor debuggerCursor;
    bool debuggerPaused = false;
    // The debugger's view settings, handed to every workload and present.
    struct DebuggerSnapshot {
        InspectorView view;
        float interpolationWeight = 1.0f;
        // The framebuffer the debugger shows instead of the VI's, when its pair index is set.
        std::uint32_t viewedFramebufferAddress = 0;
        // The free camera: while it is enabled, frame building draws the perspective
        // projections of its target group through its view and projection.
        DebuggerCamera camera;
    } debugger;
    // "Display List (CPU)": the time from one full sync to the next, logged at each.
    ProfilingTimer displayListTimer{120};
    // "Update Screen (CPU)" and "Update Screen (VI Changed)".
    ProfilingTimer syncTimer{120};
    ProfilingTimer frameTimer{120};
    bool configurationSaveRequested = false;
    std::uint64_t lastWorkloadId = 0;
    std::uint64_t lastPresentId = 0;
    RSP rsp{*this};
    RDP rdp{*this};

    DrawCall drawCall;
    std::uint32_t changedAttributes = 0;
    HashGroup hashGroup;  // a hash of 0 means no group is open
    std::uint8_t collectLights = 0;
    std::uint32_t currentDisplayListAddress = 0;
    // The RDP half words: the data address of microcode loads, the target of depth branches.
    std::uint32_t rdpHalf1 = 0;
    std::uint32_t rdpHalf2 = 0;
    std::uint64_t displayListCounter = 0;
    std::uint8_t checkRAMBeforeNextList = 0;
    std::uint64_t frameCounter = 0;
    std::uint64_t lastPresentedRAMHash = 0;
    std::uint32_t viTickCount = 0;
    std::uint32_t lastWorkloadIndex = 0;
    ExtendedValues extended;
    FramebufferManager framebufferManager;
    // Moved into the next framebuffer pair that is closed.
    std::vector<FramebufferOperation> pendingOperations;
    std::vector<std::uint32_t> pendingDiscards;
    std::vector<Framebuffer*> changedFramebuffers;
    std::vector<PendingRAMWrite> pendingRAMWrites;
    std::unordered_map<std::uint32_t, RAMSnapshot, FramebufferManager::AddressHash> ramSnapshots;
    // Times the CPU was found to have written into a framebuffer after its snapshot.
    std::uint32_t cpuWriteCount = 0;
    TextureManager textureManager;
    // The State's own rendering objects, for rendering framebuffers to RAM.
    TexturePool texturePool;
    RenderTargetManager renderTargetManager;
    std::unique_ptr<RenderFramebufferManager> renderFramebufferManager;
    std::unique_ptr<FramebufferRendererCommonSets> commonSets;
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    // The depth target of pairs without a depth image; made on the first one, only grows.
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    // Numbers the copies to RAM, so that successive copies dither with different noise.
    std::uint32_t ramCopyCount = 0;
    // Where texture dumps are written; empty while dumping is off.
    std::filesystem::path textureDumpFolder;

private:
    void raiseInterrupt(std::uint32_t bit);
    // The paused debugger's screen update: the last workload and present again, with new ids.
    void repeatLastFrame();
    // Uploads what the CPU drew into the shown framebuffer; whether the present carries it.
    bool reloadShownFramebuffer(Framebuffer& framebuffer, std::uint64_t hash, Present& present);
    // The debugger's values copied into a workload or a present.
    void stampWorkload(Workload& workload) const;
    void stampPresent(Present& present) const;
    // The debugger panel's pause and view settings into the copies the workloads take.
    void copyDebuggerSettings();
    // "Present Early": the screen update of the full sync's workload when it drew the shown image.
    void presentEarly(const Workload& workload);
    void resetDrawCall();
    void collectDrawLights(Projection& projection) const;
    void rebuildTiles(Workload& workload);
    // Records what a closed pair drew into one of its images.
    void markDrawn(Framebuffer& framebuffer, std::uint32_t bytes, std::uint8_t writerKind);
    void buildTile(Workload& workload, std::uint32_t slot, std::uint8_t rdpTile);
    void checkTiles(Workload& workload);
    void describeDrawCalls(Workload& workload);
    void assignMaterials(Workload& workload);
    // The enabled lights of the enabled lights presets, both in name order.
    void appendLightPresets(Workload& workload) const;
    // The material presets matching the call, applied to its material in order, and the lights
    // they place at the call.
    void applyDrawCallPresets(Workload& workload, DrawCall& call) const;
    // Everything the GPU steps of the full sync use was handed to setup.
    bool hasDevice() const;
    // The new part of the draw data to the uploaders; the vertex-pass outputs grown to it.
    void uploadDrawData(Workload& workload);
    // Records the uploaders' copies on the framebuffer worker and runs them.
    void copyUploads();
    // Forgets the hashes of the textures the cache evicted.
    void evictTextures();
    // The extended values and units back at their defaults for the next workload.
    void restoreExtendedDefaults();
    // The copy-frames branch of the full sync: the pairs rendered in batches, each batch
    // before the textures of a pair that needs RAM content drawn by earlier ones.
    void renderFramebuffersToRAM(Workload& workload, std::uint64_t& loadCursor, std::uint64_t& tileCursor);
    // A fresh command list and renderer frame for the next batch.
    void beginRAMBatch(Workload& workload);
    // Brings the pair's targets up to date with RDRAM and the other kind of target, draws it
    // and records the copies of what it drew back to RAM.
    void drawPairForRAM(Workload& workload, std::uint32_t pairIndex);
    // Writes the rows the resolved pair read back into RDRAM, or queues them for the next list.
    void writePairToRAM(bool deferred);
    // Rows [uploadedRows, height) of the framebuffer, as RDRAM holds them now, drawn into the
    // target; whether there was anything to draw.
    bool uploadFramebufferRows(Workload& workload, std::uint32_t pairIndex, Framebuffer& framebuffer,
                               RenderTarget& target, std::uint32_t kind, std::uint32_t fmt);
    // Prints the CPU-write notice for the first 16 detections and then at powers of two.
    void reportCPUWrite(std::uint32_t address, const char* when);

    RDRAMView rdram_;
    std::uint32_t* miIntrReg_;
    void (*checkInterrupts_)();
    StateSetup ext_;
    std::vector<std::uint32_t> displayListStack_;
    std::vector<std::uint64_t> evictedHashes_;

    // What one pair of the workload being filled draws and where it lands.
    struct PairContext {
        std::uint32_t imageHeight = 0;
        std::uint32_t copyWidth = 0;
        std::uint32_t depthCopyWidth = 0;
        Framebuffer* colorFramebuffer = nullptr;
        Framebuffer* depthFramebuffer = nullptr;
        std::uint32_t colorFirstRow = 0;
        std::uint32_t colorEndRow = 0;
        std::uint32_t depthFirstRow = 0;
        std::uint32_t depthEndRow = 0;
        RenderFramebufferKey keyPair;
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr;
        std::uint32_t targetWidth = 0;
        std::uint32_t targetHeight = 0;
    };
    // The rendering of one full sync: pairs rendered and drawn, GPU tiles uploaded.
    struct RAMBatches {
        std::uint32_t renderedCount = 0;
        std::uint32_t drawnCount = 0;
        std::uint64_t tileUploadCursor = 0;
        std::uint64_t tileCursor = 0;
        bool uploadersAdded = false;
    };
    PairContext pair_;
    RAMBatches batches_;
    std::set<RenderTarget*> resizedTargets_;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> depthPairs_;
    std::vector<BufferUploader*> waitUploaders_;
    // The snapshot words with a deferred write applied, before they go into RDRAM.
    std::vector<std::uint32_t> scratchWords_;
};

}  // namespace Lumora
