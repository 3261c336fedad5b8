#pragma once
// The renderer's view of the console for one run: it raises the RSP and RDP interrupts and
// turns each VI screen update into a present for the present queue.

#include <cstdint>

#include "lumora/interpreter/rdram_view.hpp"
#include "lumora/interpreter/vi.hpp"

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
class ProfilingTimer;
class RasterShaderCache;
class RenderWorker;
class ShaderLibrary;
class TextureCache;
class WorkloadQueue;
struct EmulatorConfiguration;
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
    EmulatorConfiguration* emulatorConfig = nullptr;
    EnhancementConfiguration* enhancementConfig = nullptr;
    UserConfiguration* userConfig = nullptr;
    ProfilingTimer* displayListTimer = nullptr;
    ProfilingTimer* screenUpdateTimer = nullptr;
    std::uint32_t graphicsAPI = 0;
};

// The RDP as the State holds it; without microcodes there is no GBI to bind yet.
struct RDP {
    bool gbiBound = false;
    void setGBI() { gbiBound = true; }
};

class State {
public:
    // The console's RDRAM that a framebuffer may lie in.
    static constexpr std::uint32_t rdramSize = 0x800000;
    static constexpr std::uint32_t miIntrDP = 0x20;
    static constexpr std::uint32_t miIntrSP = 0x01;

    State(std::uint8_t* rdram, std::uint32_t* miIntrReg, void (*checkInterrupts)());

    void setup(const StateSetup& setup);
    const StateSetup& ext() const { return ext_; }
    // Nothing of the State depends on the multisampling yet.
    void updateMultisampling() {}
    // Fills the present slot at the write cursor (VI, the shown framebuffer's bytes in
    // console byte order, ids) and advances the ring.
    void updateScreen(const VI& vi, bool force);
    void raiseDPInterrupt();
    void raiseSPInterrupt();

    // The VI registers of the latest screen update.
    VI currentVI;
    bool debuggerPaused = false;
    bool configurationSaveRequested = false;
    std::uint64_t lastWorkloadId = 0;
    std::uint64_t lastPresentId = 0;
    RDP rdp;

private:
    void raiseInterrupt(std::uint32_t bit);

    RDRAMView rdram_;
    std::uint32_t* miIntrReg_;
    void (*checkInterrupts_)();
    StateSetup ext_;
};

}  // namespace Lumora
