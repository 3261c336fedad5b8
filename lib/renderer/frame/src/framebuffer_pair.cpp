/*
 * Collects the state of one framebuffer pair: the projections opened while drawing, the draw calls
 * grouped under each, and light data reduced by LightEstimate to one scene light. The projection,
 * draw and light vectors only grow, and counts mark how many entries are live, so reset zeroes
 * counts and keeps storage. Adding a draw also updates pair-wide flags: depth read and write,
 * fill-only, and per-pattern dither counts. isFastPathCompatible later inspects these.
 */
#include "lumora/frame/framebuffer_pair.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Lumora {
namespace {

// Grows a never-shrinking vector to hold `count` entries, doubling its capacity when short.
template <typename T>
void growTo(std::vector<T>& entries, std::size_t count) {
    // Example: count 5 with capacity 4 reserves 10. Entries past the live count keep stale data
    // until a caller overwrites them.
    if (entries.size() >= count) return;
    if (entries.capacity() < count) entries.reserve(2 * count);
    entries.resize(count);
}

constexpr std::uint32_t depthCompareBit = 1u << 4;
constexpr std::uint32_t depthUpdateBit = 1u << 5;
constexpr std::uint32_t forceBlendBit = 1u << 14;

// Bits 20–21 of omH.
std::uint32_t cycleType(const DrawCall& call) { return (call.omH >> 20) & 3; }

// Bytes of a light in console order: colour at 0-2, kc at 3, the signed direction at 8-10.
constexpr std::size_t lightKc = 3;
constexpr std::size_t lightDirection = 8;

std::array<float, 3> lightColor(const std::array<std::uint8_t, 16>& light) {
    return {light[0] / 255.0f, light[1] / 255.0f, light[2] / 255.0f};
}

}  // namespace

void LightEstimate::addDirectional(const std::array<std::uint8_t, 16>& light, bool skipPointLights) {
    // A nonzero kc byte is taken as a point light and is skipped on request.
    if (skipPointLights && light[lightKc] != 0) return;
    const std::array<float, 3> color = lightColor(light);
    float direction[3];
    // Signed bytes over 127: 127 → 1.0 and −64 → about −0.504.
    for (int i = 0; i < 3; ++i) direction[i] = static_cast<std::int8_t>(light[lightDirection + i]) / 127.0f;
    // The weight is the squared colour magnitude, so brighter lights dominate and a black light
    // adds nothing. Lights with exactly equal directions merge into one sample.
    const float weight = color[0] * color[0] + color[1] * color[1] + color[2] * color[2];
    auto sample = std::find_if(samples.begin(), samples.end(), [&](const LightSample& s) {
        return s.direction[0] == direction[0] && s.direction[1] == direction[1] && s.direction[2] == direction[2];
    });
    if (sample == samples.end()) {
        sample = samples.insert(samples.end(), LightSample{{direction[0], direction[1], direction[2], 0.0f}, {}, 0.0f});
    }
    for (int i = 0; i < 3; ++i) sample->colorSum[i] += color[i] * weight;
    sample->weight += weight;
}

void LightEstimate::addAmbient(const std::array<std::uint8_t, 16>& light) {
    const std::array<float, 3> color = lightColor(light);
    for (int i = 0; i < 3; ++i) ambientSum[i] += color[i];
    ++ambientCount;
}

void LightEstimate::reset() {
    samples.clear();
    std::fill(std::begin(ambientSum), std::end(ambientSum), 0.0f);
    ambientCount = 0;
}

// Takes the sample with the largest positive weight; its colour is colorSum / weight, the
// weight-averaged colour. With no such sample a fixed direction and colour are used. The position
// lies along the normalised direction at the given distance, and specular is half of diffuse.
SceneLight LightEstimate::estimate(float intensity, float distance) const {
    const LightSample* heaviest = nullptr;
    for (const LightSample& sample : samples) {
        if (sample.weight > 0.0f && (heaviest == nullptr || sample.weight > heaviest->weight)) heaviest = &sample;
    }
    float direction[3] = {0.5f, 1.0f, 0.0f};
    float color[3] = {0.8f, 0.7f, 0.6f};
    if (heaviest != nullptr) {
        for (int i = 0; i < 3; ++i) {
            direction[i] = heaviest->direction[i];
            color[i] = heaviest->colorSum[i] / heaviest->weight;
        }
    }
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    SceneLight light;
    for (int i = 0; i < 3; ++i) {
        light.position[i] = direction[i] / length * distance;
        light.direction[i] = direction[i];
        light.diffuseColor[i] = color[i] * intensity;
        light.specularColor[i] = color[i] * intensity * 0.5f;
    }
    light.attenuationRadius = std::bit_cast<float>(0x51BA43B7u);
    light.pointRadius = distance * 0.01f;
    light.spotFalloffCosine = 1.0f;
    light.spotMaxCosine = 1.0f;
    light.rayOffset = 0.0f;
    light.attenuationExponent = 1.0f;
    light.flickerIntensity = 0.0f;
    light.groupBits = 1;
    return light;
}

void Projection::reset() {
    type = 0;
    transformIndex = 0;
    flag = 0;
    drawCallCount = 0;
    lightCount = 0;
    scissorRect.reset();
    lightEstimate.reset();
}

void Projection::addGroup(const DrawCall& call) {
    ++drawCallCount;
    growTo(drawCalls, drawCallCount);
    drawCalls[drawCallCount - 1] = call;
    // A null scissor leaves the merged rectangle unchanged.
    if (!call.scissor.isNull()) scissorRect.merge(call.scissor);
}

void Projection::appendRecord(const SceneLight& light) {
    ++lightCount;
    growTo(lights, lightCount);
    lights[lightCount - 1] = light;
}

void FramebufferPair::reset() {
    depthCleared = 0;
    endReason = 0;
    displayListAddress = 0;
    displayListCounter = 0;
    projectionCount = 0;
    drawCallCount = 0;
    depthRead = 0;
    depthWrite = 0;
    needsRAMCopy = 0;
    std::fill(std::begin(ditherCounts), std::end(ditherCounts), 0u);
    fillOnly = 1;
    drawnRect.reset();
    colorArea.reset();
    triangleArea.reset();
    depthArea.reset();
    discards.clear();
    startOperations.clear();
    endOperations.clear();
}

bool FramebufferPair::lastProjectionMatches(std::uint32_t transformIndex, std::uint32_t type) const {
    if (projectionCount == 0) return false;
    const Projection& last = projections[projectionCount - 1];
    return last.transformIndex == transformIndex && last.type == type;
}

std::uint32_t FramebufferPair::addProjection(std::uint32_t transformIndex, std::uint32_t type) {
    ++projectionCount;
    growTo(projections, projectionCount);
    Projection& projection = projections[projectionCount - 1];
    projection.reset();
    projection.transformIndex = transformIndex;
    projection.type = type;
    return projectionCount - 1;
}

void FramebufferPair::addGroupToLastProjection(const DrawCall& call) {
    // Draws are only added under a projection; the first one opens an empty one.
    if (projectionCount == 0) addProjection(0, 0);
    Projection& projection = projections[projectionCount - 1];
    projection.addGroup(call);
    if ((call.omL & depthCompareBit) != 0) depthRead = 1;
    if ((call.omL & depthUpdateBit) != 0) depthWrite = 1;
    // Stays 1 only while every draw is a rectangle in cycle type 3; once 0 it stays 0.
    fillOnly = fillOnly == 1 && projection.type == Projection::Rectangle && cycleType(call) == 3 ? 1 : 0;
    ++drawCallCount;
    // Bit 21 of omH forces index 3; otherwise bits 6–7 pick the index.
    const std::uint32_t ditherIndex = (call.omH & (1u << 21)) != 0 ? 3 : (call.omH >> 6) & 3;
    ++ditherCounts[ditherIndex];
}

// Only a pair with exactly one draw call is examined; any other count passes. blenderCycles maps
// the cycle type to blender cycles, for example type 1 → 2. Without the force-blend bit only a
// two-cycle draw counts, and then as one cycle.
bool FramebufferPair::isFastPathCompatible() const {
    if (drawCallCount != 1) return true;
    for (std::uint32_t i = 0; i < projectionCount; ++i) {
        const Projection& projection = projections[i];
        if (projection.drawCallCount == 0 || projection.type != Projection::Rectangle) continue;
        const DrawCall& call = projection.drawCalls[0];
        static constexpr std::uint32_t blenderCycles[4] = {1, 2, 0, 0};
        const std::uint32_t cycles = blenderCycles[cycleType(call)];
        const std::uint32_t used = (call.omL & forceBlendBit) != 0 ? cycles : (cycles == 2 ? 1 : 0);
        if (used == 0) continue;
        // The blender alpha 0 × blend colour + memory alpha, in the first or the second cycle.
        if ((call.omL & 0x0CCC0000) == 0x0C840000) return false;
        if ((call.omL & 0x03330000) == 0x03210000 && used != 1) return false;
    }
    return true;
}

}  // namespace Lumora
