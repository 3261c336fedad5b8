#pragma once
// The debugger's free camera: loaded from the view and projection a game used for a
// perspective projection, then moved with the mouse while the middle button is held over
// the game image (not over an inspector window). Frame building draws perspective
// projections through it while it is enabled.

#include <cstdint>

#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

struct Workload;

// The cursor in whole pixels; the two further words are kept but read by nothing.
struct DebuggerCursor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t unused[2] = {};
};

struct DebuggerDisplaySize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What the camera's mouse control reads of the UI each frame.
struct DebuggerCameraInput {
    bool uiWantsMouse = false;
    bool middleButtonDown = false;
    bool leftControlHeld = false;
    bool leftAltHeld = false;

    // From the current ImGui context (its SDL back end keys keys by SDL scancode).
    static DebuggerCameraInput fromImGui();
};

struct DebuggerCamera {
    bool enabled = false;
    std::uint32_t targetIndex = 0;
    Matrix4 view = Math::identityMatrix();
    Matrix4 inverseView{};
    Matrix4 projection{};
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fieldOfView = 0.75f;

    // Mouse control for one inspector frame; `previous` always becomes `cursor`.
    static void update(DebuggerCursor& previous, DebuggerCamera& camera, const DebuggerCursor& cursor,
                       const DebuggerDisplaySize& display, const DebuggerCameraInput& input);
    // The same, reading the input from the current ImGui context.
    static void update(DebuggerCursor& previous, DebuggerCamera& camera, const DebuggerCursor& cursor,
                       const DebuggerDisplaySize& display);
};

// Enables the camera and loads it from the transform of the workload's projection; false
// (and nothing changed) when the pair, the projection or its transform does not exist.
bool enableFreeCamera(DebuggerCamera& camera, const Workload& workload, std::uint32_t pairIndex,
                      std::uint32_t projectionIndex);

}  // namespace Lumora
