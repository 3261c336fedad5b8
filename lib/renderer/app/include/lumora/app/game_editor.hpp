#pragma once
// The inspector's "Game editor" window: the renderer's three configuration records edited in
// place, texture packs and dumps, the debugger and the frame-time statistics. It runs on the
// thread that processes display lists, inside the inspector's UI frame; the caller hands the
// changes it reports over to the other threads once the frame has ended.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tessel {
class RenderDevice;
class RenderSwapChain;
}  // namespace tessel

namespace Lumora {

class ApplicationWindow;
class FramebufferManager;
class PresentQueue;
class PresetLibraryInspector;
class ProfilingTimer;
class RasterShaderCache;
class ShaderLibrary;
class TextureCache;
class TextureManager;
class WorkloadQueue;
struct DebuggerInspector;
struct EmulatorConfiguration;
struct EnhancementConfiguration;
struct UserConfiguration;
struct VI;
struct Workload;

// What the window reads and edits; every pointer but the three records may be null, and the
// parts that need a missing one are left out.
struct GameEditorTargets {
    UserConfiguration* userConfig = nullptr;
    EmulatorConfiguration* emulatorConfig = nullptr;
    EnhancementConfiguration* enhancementConfig = nullptr;
    // The API the inspector was created for (a UserConfiguration::GraphicsAPI value).
    std::uint32_t graphicsAPI = 1;
    tessel::RenderDevice* device = nullptr;
    tessel::RenderSwapChain* swapChain = nullptr;
    const ApplicationWindow* window = nullptr;
    ShaderLibrary* shaderLibrary = nullptr;
    RasterShaderCache* rasterShaderCache = nullptr;
    TextureCache* textureCache = nullptr;
    TextureManager* textureManager = nullptr;
    WorkloadQueue* workloadQueue = nullptr;
    PresentQueue* presentQueue = nullptr;
    const ProfilingTimer* displayListAPITimer = nullptr;
    const ProfilingTimer* screenUpdateAPITimer = nullptr;
    const ProfilingTimer* displayListCPUTimer = nullptr;
    const ProfilingTimer* screenUpdateVIChangedTimer = nullptr;
    const ProfilingTimer* screenUpdateCPUTimer = nullptr;
    DebuggerInspector* debugger = nullptr;
    PresetLibraryInspector* presetEditor = nullptr;
    std::filesystem::path* textureDumpFolder = nullptr;
    const VI* vi = nullptr;
    Workload* workload = nullptr;
    const FramebufferManager* framebufferManager = nullptr;
};

// What one frame of the window changed.
struct GameEditorChanges {
    bool userConfig = false;
    bool discardFramebuffers = false;
    bool emulatorConfig = false;
    bool enhancementConfig = false;
};

// Builds the window in the current UI frame; with `selectDebugger` the "Debugger" tab is
// selected in this frame.
GameEditorChanges drawGameEditor(const GameEditorTargets& targets, bool selectDebugger);

// Where the game image lies in the window, as the VI composition pass places it, and what a
// right click picks there.
struct PickGeometry {
    float resolutionScale[2] = {1.0f, 1.0f};
    bool removeBlackBorders = false;
    std::int32_t downsampleMultiplier = 1;
    // The VI's view rectangle: its width and height are the native image's.
    std::array<std::uint32_t, 4> viewRectangle{};
    std::uint32_t windowWidth = 0;
    std::uint32_t windowHeight = 0;
};

// The point under the mouse in the game's native screen coordinates; none while the window,
// the image or the VI's view has no area.
std::optional<std::array<float, 2>> pickedImagePoint(const PickGeometry& geometry, float mouseX, float mouseY);

// A timer's history ring from its oldest entry (the one at its index), as the plot draws it.
std::vector<float> historyOldestFirst(const ProfilingTimer& timer);

// The "Antialiasing" combo's items: those whose sample count the device supports for both the
// colour target's format (of the high-precision flag) and the depth format.
bool antialiasingSupported(const tessel::RenderDevice& device, bool usesHDR, std::uint32_t antialiasing);

}  // namespace Lumora
