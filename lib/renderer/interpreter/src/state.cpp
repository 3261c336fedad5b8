/*
 * Builds the interpreter State over emulated RDRAM and an interrupt register, and connects it to
 * the rendering device. The constructor wraps the RDRAM pointer with rdramSize and calls reset.
 * setup stores the external set-up and, only when a device is given, creates the framebuffer
 * helpers and sets multisampling. reset clears per-frame counters, RAM tracking and RSP/RDP state,
 * and marks every attribute changed. Small helpers bound-check RDRAM reads, pop the display-list
 * return stack, store extended values and raise interrupts.
 */
#include "lumora/interpreter/state.hpp"

#include <algorithm>
#include <bit>
#include <iterator>

#include "lumora/app/present_queue.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/raster_pipeline.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
State::State(std::uint8_t* rdram, std::uint32_t* miIntrReg, void (*checkInterrupts)())
    : rdram_(rdram, rdramSize), miIntrReg_(miIntrReg), checkInterrupts_(checkInterrupts) {
    reset();
}

void State::setup(const StateSetup& setup) {
    ext_ = setup;
    // Without a device, no framebuffer helpers are created and multisampling stays untouched.
    if (ext_.device == nullptr) return;
    commonSets = std::make_unique<FramebufferRendererCommonSets>(ext_.device);
    renderFramebufferManager = std::make_unique<RenderFramebufferManager>(ext_.device);
    // The framebuffer renderer is created only when both the graphics worker and the shader
    // library are set.
    if (ext_.framebufferGraphicsWorker != nullptr && ext_.shaderLibrary != nullptr) {
        framebufferRenderer = std::make_unique<FramebufferRenderer>(ext_.framebufferGraphicsWorker, ext_.shaderLibrary);
    }
    // Without a user configuration one sample is used.
    const std::uint32_t samples = ext_.userConfig != nullptr ? ext_.userConfig->msaaSampleCount() : 1;
    const tessel::RenderMultisampling multisampling =
        RasterShader::generateMultisampling(samples, ext_.device->getCapabilities().sampleLocations);
    renderTargetManager.setMultisampling(multisampling);
    renderTargetManager.setUsesHDR(ext_.shaderLibrary != nullptr && ext_.shaderLibrary->usesHDR != 0);
    const std::uint32_t count = multisampling.sampleCount;
    // Only power-of-two counts up to 8 update sampleCountLog2, e.g. 4 gives 2; any other count
    // leaves the previous value in place.
    if (count != 0 && (count & (count - 1)) == 0 && count <= 8) sampleCountLog2 = static_cast<std::uint32_t>(std::countr_zero(count));
}

void State::reset() {
    currentDisplayListAddress = 0;
    displayListCounter = 0;
    checkRAMBeforeNextList = 1;
    pendingRAMWrites.clear();
    ramSnapshots.clear();
    frameCounter = 0;
    lastPresentedRAMHash = 0;
    viTickCount = 0;
    lastWorkloadIndex = 0;
    collectLights = 0;
    hashGroup.hash = 0;
    rsp.reset();
    rdp.reset();
    resetDrawCall();
    // Marking every attribute changed makes the next applyChangedAttributes reload all state into
    // the draw call.
    changedAttributes = allAttributes;
}

// Starts from a default DrawCall but keeps the key and convert values. applyChangedAttributes
// copies those only when their attributes change, so dropping them here would lose them.
void State::resetDrawCall() {
    DrawCall fresh;
    std::copy(std::begin(drawCall.keyCenter), std::end(drawCall.keyCenter), fresh.keyCenter);
    std::copy(std::begin(drawCall.keyScale), std::end(drawCall.keyScale), fresh.keyScale);
    std::copy(std::begin(drawCall.convertK), std::end(drawCall.convertK), fresh.convertK);
    // The extremes make the first world matrix seen set both bounds; flush restores the same
    // values.
    fresh.minWorldMatrix = 0xFFFF;
    fresh.maxWorldMatrix = 0;
    fresh.rectLeftOrigin = noOrigin;
    fresh.rectRightOrigin = noOrigin;
    fresh.scissorLeftOrigin = noOrigin;
    fresh.scissorRightOrigin = noOrigin;
    drawCall = fresh;
}

const std::uint8_t* State::rdramPointer(std::uint32_t address, std::uint32_t length) const {
    // Returns null unless the whole range of length bytes lies inside RDRAM.
    return rdram_.contains(address, length) ? rdram_.base() + address : nullptr;
}

std::optional<std::uint32_t> State::popReturnAddress() {
    // Empty stack yields nullopt rather than an address.
    if (displayListStack_.empty()) return std::nullopt;
    const std::uint32_t address = displayListStack_.back();
    displayListStack_.pop_back();
    return address;
}

void State::setExtendedOffset(std::uint16_t a, std::uint16_t b) {
    // The raw words are read as signed 16-bit values in quarter units, e.g. 0xFFFC becomes -4 and
    // then -1.0.
    extended.offset[0] = static_cast<float>(static_cast<std::int16_t>(a)) * 0.25f;
    extended.offset[1] = static_cast<float>(static_cast<std::int16_t>(b)) * 0.25f;
}

void State::setExtendedOpcode(std::uint8_t command) {
    // Ignored when no interpreter was supplied at set-up.
    if (ext_.interpreter != nullptr) ext_.interpreter->extendedOpcode = command;
}

void State::raiseDPInterrupt() { raiseInterrupt(miIntrDP); }
void State::raiseSPInterrupt() { raiseInterrupt(miIntrSP); }

// Sets the bit in the MI interrupt register first, so the callback, when one is set, sees it.
void State::raiseInterrupt(std::uint32_t bit) {
    *miIntrReg_ |= bit;
    if (checkInterrupts_ != nullptr) checkInterrupts_();
}

}  // namespace Lumora
