#include "lumora/interpreter/state.hpp"

#include <algorithm>

#include "lumora/app/present_queue.hpp"

namespace Lumora {
namespace {

// The bytes from `address` on, in the console's byte order: RDRAM keeps each 32-bit word in
// host order, so the byte at an address lives at that address xor 3.
void copyConsoleBytes(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t count,
                      std::vector<std::uint8_t>& out) {
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = rdram[(address + i) ^ 3];
}

}  // namespace

State::State(std::uint8_t* rdram, std::uint32_t* miIntrReg, void (*checkInterrupts)())
    : rdram_(rdram), miIntrReg_(miIntrReg), checkInterrupts_(checkInterrupts) {}

void State::setup(const StateSetup& setup) { ext_ = setup; }

void State::updateScreen(const VI& vi, bool) {
    PresentQueue& queue = *ext_.presentQueue;
    currentVI = vi;
    Present& present = queue.writeSlot();
    present.vi = vi;
    // The framebuffer is outside input: only the part of it inside RDRAM is read.
    const std::uint64_t rows = static_cast<std::uint64_t>(std::max(vi.viewRectangle()[1], 0));
    const std::uint64_t wanted = std::uint64_t{vi.width & 0xFFF} * vi.bytesPerPixel() * rows;
    const std::uint32_t address = vi.fbAddress();
    const std::uint64_t available = address < rdramSize ? rdramSize - address : 0;
    copyConsoleBytes(rdram_, address, static_cast<std::uint32_t>(std::min(wanted, available)), present.ramBytes);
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
