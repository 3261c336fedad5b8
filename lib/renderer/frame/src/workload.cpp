/*
 * Resets a frame's workload to an empty state and records its messages and framebuffer pairs;
 * `begin` starts each frame by calling `reset`, and `addFramebufferPair` then adds pairs as
 * drawing moves between color targets.
 */
#include "lumora/frame/workload.hpp"

#include <algorithm>

namespace Lumora {

void Workload::reset() {
    id = 0;
    presentId = 0;
    frameNumber = 0;
    repeat = 0;
    gameRate = 0;
    viSize = {};
    offScreen = 0;
    showsVIFramebuffer = 0;
    viFramebufferAddress = 0;
    ditherNoiseStrength = 1.0f;
    extendedOffset[0] = extendedOffset[1] = 8092.0f;
    extendedOffsetWord = 0;
    framebufferPairCount = 0;
    closedPairCount = 0;
    drawCallCount = 0;
    hashGroups.clear();
    messages.clear();
    sceneLights.clear();
    extendedIndexCount = 0;
    rebuiltLoadCount = 0;
    transformAddressMap.clear();
    freeCamera = FreeCameraOverride();
    transformIdMap.clear();
    framebufferStorage.reset();
    texturePool.reset();
    // After every reset `framebufferPairs` holds at least one element, and pair 0 is cleared,
    // while `framebufferPairCount` stays 0, so the first `addFramebufferPair` call appends at
    // index 0.
    if (framebufferPairs.empty()) {
        if (framebufferPairs.capacity() == 0) framebufferPairs.reserve(2);
        framebufferPairs.emplace_back();
    }
    framebufferPairs[0].reset();
    drawData.clear();
    drawData.uploadRanges.fill({});
    drawBuffers.resetVertexFillMarks();
    drawBuffers.resetWorldFillMarks();
}

void Workload::addMessage(std::uint32_t kind, std::string text, std::uint32_t value0, std::uint32_t value1,
                          std::uint32_t value2) {
    messages.push_back({kind, std::move(text), {value0, value1, value2}});
}

void Workload::begin(std::uint64_t number) {
    // `reset` clears `frameNumber` too, so the number must be set afterwards.
    reset();
    frameNumber = number;
}

bool Workload::addFramebufferPair(std::uint32_t colorAddress, std::uint8_t colorFmt, std::uint8_t colorSiz,
                                  std::uint16_t colorWidth, std::uint32_t depthAddress) {
    const std::uint32_t count = framebufferPairCount;
    std::uint32_t index = count;
    bool added = true;
    // A trailing pair that never received anything is overwritten instead of appending another,
    // and the call returns false to say no new pair was added.
    if (count > 0 && framebufferPairs[count - 1].isEmpty()) {
        index = count - 1;
        added = false;
        // A reused pair is open again, even when the empty one had been closed.
        closedPairCount = std::min(closedPairCount, index);
    } else {
        framebufferPairCount = count + 1;
        if (framebufferPairs.size() < framebufferPairCount) {
            // Capacity is doubled past the needed count, so adding pairs one at a time does not
            // reallocate on every call.
            if (framebufferPairs.capacity() < framebufferPairCount) framebufferPairs.reserve(2 * framebufferPairCount);
            framebufferPairs.resize(framebufferPairCount);
        }
    }
    FramebufferPair& pair = framebufferPairs[index];
    // Elements of `framebufferPairs` survive `reset`, so a reused element is cleared before the
    // new addresses are written.
    pair.reset();
    pair.colorAddress = colorAddress;
    pair.colorFmt = colorFmt;
    pair.colorSiz = colorSiz;
    pair.colorWidth = colorWidth;
    pair.depthAddress = depthAddress;
    return added;
}

}  // namespace Lumora
