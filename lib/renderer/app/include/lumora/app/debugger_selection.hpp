#pragma once
// The debugger's state: which recorded draw call is selected or hovered, the candidates of the
// last pick under the cursor, and the view settings handed to frame building. The State owns
// one; its operations run on the thread that processes display lists, inside the inspector
// locks.

#include <cstdint>
#include <string>
#include <vector>

#include "lumora/app/debugger_camera.hpp"

namespace Lumora {

class FramebufferManager;
class TextureCache;
struct DrawCallInspection;
struct DrawCallKey;
struct FramebufferPair;
struct VI;
struct Workload;
struct WorkloadMessage;

// A draw call of a workload: framebuffer pair, projection within it, call within that.
struct CallIndices {
    std::uint32_t pair = 0;
    std::uint32_t projection = 0;
    std::uint32_t call = 0;

    bool operator==(const CallIndices&) const = default;
};

// Packed 0xRRGGBBAA tints that the debugger writes into draw calls' highlight colours.
namespace DebuggerHighlight {

std::uint32_t hover();
std::uint32_t allNative();
std::uint32_t someNative();
std::uint32_t noNative();
std::uint32_t neutral();

}  // namespace DebuggerHighlight

struct DebuggerInspector {
    // The ImGui id of the popup that lists the picked calls.
    static constexpr const char* callPopupId = "##popupCallindices";

    // "Framebuffers #" and the pair's index.
    static std::string framebufferPairLabel(std::uint32_t pairIndex);
    // The projection type's name, " #", the projection's index.
    static std::string projectionLabel(const Workload& workload, std::uint32_t pairIndex,
                                       std::uint32_t projectionIndex);

    // Draws the panel for one frame: the pause and view controls, the statistics, the free
    // camera, the VI registers, the warnings, the S2D commands, the RSP lists and the tree of
    // pairs, projections and calls, writing every call's highlight colour. `presetKey` and
    // `createMod` serve "Create draw call mod": the flag is cleared on entry and comes back set
    // when the key was filled.
    void draw(const VI& vi, Workload& workload, const FramebufferManager& framebufferManager,
              TextureCache& textureCache, DrawCallKey& presetKey, bool& createMod);

    // Every call of the workload that covers the point (the game's native screen coordinates)
    // becomes a candidate, nearest first, and the call popup opens; a point that hits nothing
    // changes nothing.
    void pickDrawCalls(const Workload& workload, float x, float y);
    // Draws the call popup while it is open (tinting the call of the hovered entry and
    // selecting the call of a clicked one); returns openSelection.
    bool drawCallPopup(Workload& workload);

    std::int32_t selectedLoadOperation = -1;
    std::int32_t selectedTextureTile = -1;
    std::uint32_t selectedPair = 0;
    std::uint32_t selectedProjection = 0;
    std::uint32_t selectedCall = 0;
    std::uint32_t hoveredPair = 0;
    std::uint32_t hoveredProjection = 0;
    std::uint32_t hoveredCall = 0;
    // Whether an entry of the call popup is hovered in this frame: the three indices above are
    // meaningful only then.
    bool callHovered = false;
    bool openSelection = false;
    std::vector<CallIndices> callCandidates;
    bool paused = false;
    bool viewDepthBuffer = false;
    std::int32_t viewFramebuffer = -1;
    std::uint32_t viewedFramebufferAddress = 0;
    std::int32_t viewDrawCall = -1;
    float interpolationWeight = 1.0f;
    DebuggerCamera camera;
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false;

private:
    void drawWarnings(Workload& workload);
    // The S2D commands, each tinting its calls while hovered and showing the replacement
    // panel of its texture hash.
    void drawS2DCommands(Workload& workload, TextureCache& textureCache);
    // A clicked warning selects its call, or the last call whose tile or load range holds
    // its index; an index in no range selects nothing.
    void selectWarning(const Workload& workload, const WorkloadMessage& message);
    void drawPairDetails(const FramebufferPair& pair) const;
    void drawProjections(Workload& workload, std::uint32_t pairIndex, bool pairHovered,
                         const DrawCallInspection& inspection);
};

}  // namespace Lumora
