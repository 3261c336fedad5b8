#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

// The GPU side of framebuffer synchronisation (uploads of framebuffers the CPU changed,
// read-backs written into RDRAM) is part of frame building, which this build does not have
// yet: reaching it stops the program with the operation's name.
[[noreturn]] void stopAtGPUSync(const char* operation) {
    std::fprintf(stderr, "Lumora: %s needs frame building, which this build does not have\n", operation);
    std::exit(1);
}

}  // namespace

void State::beginDisplayList() {
    flushPendingRAMWrites(true);
    if (checkRAMBeforeNextList == 0) return;
    Workload& workload = currentWorkload();
    framebufferManager.storeRAM(workload.framebufferStorage, rdram_, workload.currentFramebufferPairIndex());
    framebufferManager.checkRAMHashes(rdram_, changedFramebuffers, true);
    if (!changedFramebuffers.empty()) stopAtGPUSync("uploading framebuffers the CPU changed");
    framebufferManager.discardFramebuffers(pendingDiscards);
    checkRAMBeforeNextList = 0;
}

void State::flushPendingRAMWrites(bool) {
    if (!pendingRAMWrites.empty()) stopAtGPUSync("writing framebuffer read-backs into RDRAM");
    ramSnapshots.clear();
}

void State::snapshotFramebufferRAM(const Framebuffer& framebuffer, std::uint32_t rowWidth, std::uint32_t endRow) {
    RAMSnapshot& snapshot = ramSnapshots[framebuffer.address];
    if (snapshot.words.empty()) snapshot.startAddress = framebuffer.address & ~3u;
    // Rows and drawn bytes come from display lists: counted in 64 bits, read through the view.
    const std::uint64_t extent =
        std::max(std::uint64_t{endRow} * framebuffer.imageRowBytes(rowWidth), std::uint64_t{framebuffer.drawnBytes});
    const std::uint64_t end = rdram_.insideLength(snapshot.startAddress, framebuffer.address + extent - snapshot.startAddress);
    const std::size_t words = static_cast<std::size_t>((end + 3) >> 2);
    const std::size_t held = snapshot.words.size();
    if (held >= words) return;
    snapshot.words.resize(words);
    rdram_.copyStoredBytes(snapshot.startAddress + static_cast<std::uint32_t>(held * 4), snapshot.words.data() + held,
                           (words - held) * 4);
}

}  // namespace Lumora
