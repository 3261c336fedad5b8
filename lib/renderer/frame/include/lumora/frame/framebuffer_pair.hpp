#pragma once
// A framebuffer pair: a stretch of drawing into one colour and one depth image, divided into
// projections (runs of draw calls under one view-projection transform and one kind of
// geometry). Vectors here only grow; counts say how many entries are in use, so a steady
// game allocates nothing per frame.

#include <array>
#include <cstdint>
#include <vector>

#include "lumora/frame/framebuffer_operation.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "lumora/interpreter/fixed_rect.hpp"

namespace Lumora {

// One light of a scene (the record of a lights preset).
struct SceneLight {
    float position[3] = {};
    float direction[3] = {};
    float diffuseColor[3] = {};
    float attenuationRadius = 0.0f;
    float pointRadius = 0.0f;
    float spotFalloffCosine = 0.0f;
    float spotMaxCosine = 0.0f;
    float specularColor[3] = {};
    float rayOffset = 0.0f;
    float attenuationExponent = 0.0f;
    float flickerIntensity = 0.0f;
    std::uint32_t groupBits = 0;
};

struct LightSample {
    float direction[4] = {};
    float colorSum[4] = {};  // colours weighted by their squared intensity
    float weight = 0.0f;
};

// The lights seen by a projection's draws, from which one scene light is estimated.
struct LightEstimate {
    void reset();
    // Adds a light seen by a draw, weighted by its squared intensity; lights of one direction
    // share a sample. With `skipPointLights`, a light with a non-zero kc is left out.
    void addDirectional(const std::array<std::uint8_t, 16>& light, bool skipPointLights);
    void addAmbient(const std::array<std::uint8_t, 16>& light);
    // The light of the heaviest sample (the earlier one on ties), or a default light from
    // above when no sample has weight; its colours scaled by the intensity and its position
    // `distance` away along its direction.
    SceneLight estimate(float intensity, float distance) const;

    std::vector<LightSample> samples;  // one per distinct direction
    float ambientSum[4] = {};
    std::uint32_t ambientCount = 0;
};

struct Projection {
    enum Type : std::uint32_t { Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

    void reset();
    void addGroup(const DrawCall& call);
    void appendRecord(const SceneLight& light);
    bool is3D() const { return type == Perspective || type == Orthographic; }

    std::uint32_t type = 0;
    std::uint32_t transformIndex = 0;
    std::vector<DrawCall> drawCalls;
    std::uint32_t drawCallCount = 0;
    LightEstimate lightEstimate;
    std::vector<SceneLight> lights;
    std::uint32_t lightCount = 0;
    FixedRect scissorRect;
    std::uint8_t flag = 0;
};

struct FramebufferPair {
    void reset();
    // No draw call and no operation (the discards are not looked at).
    bool isEmpty() const { return drawCallCount == 0 && startOperations.empty() && endOperations.empty(); }
    void extendDrawnRect(const FixedRect& rect) { drawnRect.merge(rect); }
    bool lastProjectionMatches(std::uint32_t transformIndex, std::uint32_t type) const;
    std::uint32_t addProjection(std::uint32_t transformIndex, std::uint32_t type);
    // Appends the draw call to the last projection and updates the pair's summaries.
    void addGroupToLastProjection(const DrawCall& call);
    // Whether the blender allows the framebuffer fast path.
    bool isFastPathCompatible() const;

    std::uint32_t colorAddress = 0;
    std::uint8_t colorFmt = 0;
    std::uint8_t colorSiz = 0;
    std::uint16_t colorWidth = 0;
    std::uint8_t colorChanged = 0;
    std::uint32_t depthAddress = 0;
    std::uint8_t depthChanged = 0;
    std::uint8_t depthCleared = 0;
    std::uint32_t displayListAddress = 0;
    std::uint64_t displayListCounter = 0;
    std::vector<Projection> projections;
    std::uint32_t projectionCount = 0;
    std::uint32_t drawCallCount = 0;
    std::uint8_t depthRead = 0;
    std::uint8_t depthWrite = 0;
    std::uint8_t needsRAMCopy = 0;
    std::uint8_t fillOnly = 0;
    std::vector<std::uint32_t> discards;
    std::vector<FramebufferOperation> startOperations;
    std::vector<FramebufferOperation> endOperations;
    std::uint32_t ditherCounts[4] = {};  // magic square, Bayer, noise, disabled
    FixedRect drawnRect;
    FixedRect colorArea;
    FixedRect triangleArea;
    FixedRect depthArea;
    std::uint32_t endReason = 0;
};

}  // namespace Lumora
