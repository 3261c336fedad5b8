/*
 * Moves a free debug camera with mouse drags and loads it from a recorded projection. update
 * measures the cursor's movement since the last call and acts only while the camera is enabled,
 * the middle button is down, the UI does not want the mouse and the display has a size. It dollies
 * with left Ctrl, turns with left Alt and pans otherwise, each time recomputing whichever of view
 * and inverseView it did not edit. The input flags come from ImGui unless passed in.
 */
#include "lumora/app/debugger_camera.hpp"

#include <imgui.h>

#include <SDL.h>

#include "lumora/frame/workload.hpp"

namespace Lumora {
namespace {

// Dragging across the whole display moves the camera by a fifth of its depth range (pans
// and dollies) or turns it by five radians.
constexpr float rangeFraction = 5.0f;
constexpr float turnPerDisplay = 5.0f;

Matrix4 rotate(const Matrix4& inverseView, float yaw, float pitch) {
    const Rows3 x = Math::rotationX(pitch);
    const Rows3 y = Math::rotationY(yaw);
    Matrix4 result = inverseView;
    // RotX(pitch) × R × RotY(yaw) on the upper-left 3 × 3; the rest stays.
    float xr[3][3];
    // xr holds RotX × R first, so `result` is written only once inverseView has been fully read;
    // translation and the fourth row and column are copied unchanged.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            xr[r][c] = 0.0f;
            for (int k = 0; k < 3; ++k) xr[r][c] += x[r][k] * inverseView[k][c];
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += xr[r][k] * y[k][c];
            result[r][c] = sum;
        }
    }
    return result;
}

}  // namespace

DebuggerCameraInput DebuggerCameraInput::fromImGui() {
    DebuggerCameraInput input;
    // Without an ImGui context the input stays default-constructed.
    if (ImGui::GetCurrentContext() == nullptr) return input;
    input.uiWantsMouse = ImGui::GetIO().WantCaptureMouse;
    input.middleButtonDown = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    input.leftControlHeld = ImGui::IsKeyDown(SDL_SCANCODE_LCTRL);
    input.leftAltHeld = ImGui::IsKeyDown(SDL_SCANCODE_LALT);
    return input;
}

void DebuggerCamera::update(DebuggerCursor& previous, DebuggerCamera& camera, const DebuggerCursor& cursor,
                            const DebuggerDisplaySize& display) {
    update(previous, camera, cursor, display, DebuggerCameraInput::fromImGui());
}

void DebuggerCamera::update(DebuggerCursor& previous, DebuggerCamera& camera, const DebuggerCursor& cursor,
                            const DebuggerDisplaySize& display, const DebuggerCameraInput& input) {
    // A display of no size (a minimised window) has no movement to scale: dividing by it
    // would leave the camera's matrices NaN for good.
    const bool hasDisplay = display.width > 0 && display.height > 0;
    if (camera.enabled && !input.uiWantsMouse && input.middleButtonDown && hasDisplay) {
        // Example: a 100-pixel drag across a 1000-pixel-wide display gives ex 0.1, so a pan moves
        // 0.1 × (far − near) / 5 and a turn is 0.5 radians.
        const float depth = (camera.farPlane - camera.nearPlane) / rangeFraction;
        const float ex = static_cast<float>(cursor.x - previous.x) / static_cast<float>(display.width);
        const float ey = static_cast<float>(cursor.y - previous.y) / static_cast<float>(display.height);
        if (input.leftControlHeld) {
            // Horizontal and vertical movement add up into one move along z.
            camera.view = Math::multiply(camera.view, Math::translationMatrix({0.0f, 0.0f, depth * (ex + ey), 0.0f}));
            camera.inverseView = Math::inverse(camera.view);
        } else if (input.leftAltHeld) {
            // The turn edits inverseView and derives view from it; pan and dolly do the reverse.
            camera.inverseView = rotate(camera.inverseView, turnPerDisplay * ex, turnPerDisplay * ey);
            camera.view = Math::inverse(camera.inverseView);
        } else {
            camera.view = Math::multiply(camera.view, Math::translationMatrix({depth * ex, -depth * ey, 0.0f, 0.0f}));
            camera.inverseView = Math::inverse(camera.view);
        }
    }
    // Recorded even when nothing moved, so a drag starting later measures from the latest position
    // instead of jumping.
    previous = cursor;
}

// Each index is checked against both the recorded count and the vector size. On failure, false is
// returned and the camera is untouched. Near, far and field of view are read back from the
// projection matrix.
bool enableFreeCamera(DebuggerCamera& camera, const Workload& workload, std::uint32_t pairIndex,
                      std::uint32_t projectionIndex) {
    if (pairIndex >= workload.framebufferPairCount || pairIndex >= workload.framebufferPairs.size()) return false;
    const FramebufferPair& pair = workload.framebufferPairs[pairIndex];
    if (projectionIndex >= pair.projectionCount || projectionIndex >= pair.projections.size()) return false;
    const std::uint32_t transform = pair.projections[projectionIndex].transformIndex;
    const DrawData& data = workload.drawData;
    if (transform >= data.viewTransforms.size() || transform >= data.projTransforms.size()) return false;
    camera.enabled = true;
    camera.targetIndex = 0;
    camera.view = data.viewTransforms[transform];
    camera.inverseView = Math::inverse(camera.view);
    camera.projection = data.projTransforms[transform];
    camera.nearPlane = Camera::nearPlane(camera.projection);
    camera.farPlane = Camera::farPlane(camera.projection);
    camera.fieldOfView = Camera::fieldOfView(camera.projection);
    return true;
}

}  // namespace Lumora
