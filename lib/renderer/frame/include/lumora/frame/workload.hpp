#pragma once
// One batch of display-list work as the State fills it: its framebuffer pairs, its draw
// data and the framebuffer bytes saved for it. The workload queue's ring holds these.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lumora/frame/draw_buffers.hpp"
#include "lumora/frame/draw_data.hpp"
#include "lumora/frame/framebuffer_pair.hpp"
#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/frame/texture_pool.hpp"

namespace Lumora {

// A run of draw calls tagged with one texture hash: where its first call lies and how many
// calls it holds.
struct HashGroup {
    std::int32_t framebufferPairIndex = 0;
    std::uint32_t projectionIndex = 0;
    std::int32_t callIndex = 0;
    std::int32_t callCount = 0;
    std::uint64_t hash = 0;
};

// A diagnostic for the inspector: about a load (kind 0, value 0 the load's index), a tile
// (kind 1, value 0 its position in the call tiles), a draw call (kind 2, its pair,
// projection and call indices) or a display list that ended early (kind 3, value 0 the
// command address).
struct WorkloadMessage {
    enum Kind : std::uint32_t { Load = 0, Tile = 1, DrawCall = 2, DisplayList = 3 };

    std::uint32_t kind = Load;
    std::string text;
    std::uint32_t values[3] = {};
};

// The inspector's view settings at hand-off. A negative pair or draw-call index draws
// everything; the draw-call index counts over the whole workload.
struct InspectorView {
    std::int32_t viewDepthBuffer = 0;
    std::int32_t viewPairIndex = -1;
    std::int32_t reserved = 0;
    std::int32_t viewDrawCallIndex = -1;
};

// The inspector's free camera as it was at hand-off: while it is on, perspective projections
// of the projection group it names show its matrices.
struct FreeCameraOverride {
    std::uint8_t enabled = 0;
    std::uint32_t groupIndex = 0;
    Matrix4 view = Math::identityMatrix();
    Matrix4 projection = Math::identityMatrix();
};

struct Workload {
    // Ready for a batch: its first framebuffer pair and the draw data's default entries exist.
    Workload() { reset(); }

    // Readies the workload for a new batch; every vector keeps its storage.
    void reset();
    void addMessage(std::uint32_t kind, std::string text, std::uint32_t value0, std::uint32_t value1 = 0,
                    std::uint32_t value2 = 0);
    void addTileMessage(std::string text, std::uint32_t tileIndex) { addMessage(WorkloadMessage::Tile, std::move(text), tileIndex); }
    // Readies the workload for the batch begun at this frame number.
    void begin(std::uint64_t frameNumber);
    // Starts a pair for these images, reusing the last pair when it is still empty (then
    // false).
    bool addFramebufferPair(std::uint32_t colorAddress, std::uint8_t colorFmt, std::uint8_t colorSiz,
                            std::uint16_t colorWidth, std::uint32_t depthAddress);
    // The last pair in use, or 0 when there is none.
    std::uint32_t currentFramebufferPairIndex() const { return framebufferPairCount == 0 ? 0 : framebufferPairCount - 1; }

    std::uint64_t id = 0;
    std::uint64_t presentId = 0;
    std::uint64_t frameNumber = 0;
    std::uint8_t repeat = 0;
    std::vector<FramebufferPair> framebufferPairs;
    std::uint32_t framebufferPairCount = 0;
    std::uint32_t closedPairCount = 0;
    // Draw calls stored so far; each keeps its running index.
    std::uint32_t drawCallCount = 0;
    std::vector<HashGroup> hashGroups;
    std::vector<WorkloadMessage> messages;
    // The preset lights of the scene, given to every perspective projection.
    std::vector<SceneLight> sceneLights;
    // Indices of the triangles drawn inside extended vertex rectangles.
    std::uint32_t extendedIndexCount = 0;
    // The length of the load records when the last draw call's tiles were built.
    std::uint32_t rebuiltLoadCount = 0;
    DrawData drawData;
    DrawBuffers drawBuffers;
    // Game frames per second; 0 when no rate is known.
    std::uint32_t gameRate = 0;
    // The VI's view rectangle at hand-off; zero when it showed nothing.
    std::array<std::uint32_t, 4> viSize{};
    std::uint8_t offScreen = 0;
    std::uint8_t showsVIFramebuffer = 0;
    std::uint32_t viFramebufferAddress = 0;
    float ditherNoiseStrength = 1.0f;
    InspectorView inspectorView;
    // The inspector's interpolation weight, in [0, 1], for repeats.
    float inspectorWeight = 1.0f;
    // Texture-coordinate wrap periods for interpolation, and the word that follows them.
    float extendedOffset[2] = {8092.0f, 8092.0f};
    std::uint64_t extendedOffsetWord = 0;
    // The physical RDRAM address of each world or view-projection matrix, to its transform's
    // index.
    std::multimap<std::uint32_t, std::uint32_t> transformAddressMap;
    FreeCameraOverride freeCamera;
    // Frame matching's lookups, rebuilt whenever the workload is matched: the world transform
    // of each explicit ID matched across the frame (the first with that ID), and the world
    // transforms that are never interpolated.
    std::map<std::uint32_t, std::uint32_t> transformIdMap;
    std::vector<std::uint32_t> zeroIdTransforms;
    FramebufferStorage framebufferStorage;
    // Scratch textures of the framebuffer RAM that the CPU changed, read by the pairs' tile
    // copies and change writes.
    TexturePool texturePool;
};

}  // namespace Lumora
