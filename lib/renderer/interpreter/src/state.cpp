#include "lumora/interpreter/state.hpp"

#include "lumora/app/present_queue.hpp"

namespace Lumora {
State::State(std::uint8_t* rdram, std::uint32_t* miIntrReg, void (*checkInterrupts)())
    : rdram_(rdram, rdramSize), miIntrReg_(miIntrReg), checkInterrupts_(checkInterrupts) {}

void State::setup(const StateSetup& setup) { ext_ = setup; }

void State::updateScreen(const VI& vi, bool) {
    PresentQueue& queue = *ext_.presentQueue;
    currentVI = vi;
    Present& present = queue.writeSlot();
    present.vi = vi;
    // The framebuffer is outside input: only the part of it inside RDRAM is read.
    const std::uint64_t rows = vi.viewRectangle()[1];
    // Blank and reserved colour types show no pixels.
    const std::uint64_t rowBytes = vi.fbSiz() == 0 ? 0 : (std::uint64_t{vi.width & 0xFFF} << vi.fbSiz()) >> 1;
    const std::uint32_t address = vi.fbAddress();
    present.ramBytes.resize(rdram_.insideLength(address, rowBytes * rows));
    rdram_.copyConsoleBytes(address, present.ramBytes.data(), present.ramBytes.size());
    present.forcedFramebufferAddress = 0;
    present.hasForcedFramebuffer = false;
    present.held = false;
    present.presentId = ++lastPresentId;
    present.workloadId = lastWorkloadId;
    queue.advanceToNextPresent();
}

void State::raiseDPInterrupt() { raiseInterrupt(miIntrDP); }
void State::raiseSPInterrupt() { raiseInterrupt(miIntrSP); }

void State::raiseInterrupt(std::uint32_t bit) {
    *miIntrReg_ |= bit;
    if (checkInterrupts_ != nullptr) checkInterrupts_();
}

}  // namespace Lumora
