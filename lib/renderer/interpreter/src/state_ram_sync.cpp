// Framebuffer RAM synchronisation at the start of every display list: read-backs written into
// RDRAM one list late without overwriting what the game's CPU wrote meanwhile, and
// framebuffers the CPU changed uploaded again before the next draws.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>

#include "lumora/interpreter/state.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

void State::beginDisplayList() {
    flushPendingRAMWrites(true);
    if (checkRAMBeforeNextList == 0) return;
    Workload& workload = currentWorkload();
    framebufferManager.storeRAM(workload.framebufferStorage, rdram_, workload.currentFramebufferPairIndex());
    framebufferManager.checkRAMHashes(rdram_, changedFramebuffers, true);
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    // Without a device there is no GPU image to bring up to date.
    if (!changedFramebuffers.empty() && worker != nullptr && ext_.shaderLibrary != nullptr) {
        RenderWorkerExecution execution(worker);
        framebufferManager.uploadChangedFramebuffers(worker, changedFramebuffers.data(), changedFramebuffers.size(),
                                                     workload.texturePool, rdram_, true, pendingOperations,
                                                     pendingDiscards, *ext_.shaderLibrary);
    }
    framebufferManager.discardFramebuffers(pendingDiscards);
    checkRAMBeforeNextList = 0;
}

void State::flushPendingRAMWrites(bool nonBlocking) {
    if (!pendingRAMWrites.empty()) {
        if (nonBlocking) {
            for (const PendingRAMWrite& write : pendingRAMWrites) {
                const Framebuffer* framebuffer = framebufferManager.find(write.address);
                if (framebuffer != nullptr && !framebuffer->changes.isNextReady()) return;
            }
        }
        if (ext_.framebufferGraphicsWorker != nullptr) ext_.framebufferGraphicsWorker->wait();

        for (const PendingRAMWrite& write : pendingRAMWrites) {
            Framebuffer* framebuffer = framebufferManager.find(write.address);
            const auto found = ramSnapshots.find(write.address);
            if (framebuffer == nullptr || found == ramSnapshots.end()) continue;
            if (framebuffer->changes.nextReadback() >= framebuffer->changes.readbackCount()) continue;
            RAMSnapshot& snapshot = found->second;
            const std::size_t byteCount = snapshot.words.size() * 4;
            if (snapshot.compared == 0) {
                snapshot.compared = 1;
                scratchWords_.resize(snapshot.words.size());
                rdram_.copyStoredBytes(snapshot.startAddress, scratchWords_.data(), byteCount);
                snapshot.cpuWrote = scratchWords_ != snapshot.words ? 1 : 0;
                if (snapshot.cpuWrote == 1) reportCPUWrite(write.address, "before");
            }
            // The change goes into a copy of the snapshot first, so that only the words it
            // really changes are exchanged in RDRAM.
            scratchWords_ = snapshot.words;
            const RDRAMView scratch(reinterpret_cast<std::uint8_t*>(scratchWords_.data()), byteCount);
            framebuffer->writeChangesToRAM(scratch, framebuffer->address - snapshot.startAddress, write.rowWidth,
                                           write.firstRow, write.endRow);
            // RDRAM keeps what the CPU wrote: the change counts as written without reaching it.
            if (snapshot.cpuWrote == 1) continue;
            for (std::size_t i = 0; i < snapshot.words.size(); ++i) {
                if (scratchWords_[i] == snapshot.words[i]) continue;
                // The snapshot lies inside RDRAM: it was taken through the view.
                auto* word = reinterpret_cast<std::uint32_t*>(rdram_.base() + snapshot.startAddress + 4 * i);
                std::uint32_t expected = snapshot.words[i];
                if (!std::atomic_ref<std::uint32_t>(*word).compare_exchange_strong(expected, scratchWords_[i])) {
                    snapshot.cpuWrote = 1;
                    reportCPUWrite(write.address, "while");
                    break;
                }
                snapshot.words[i] = scratchWords_[i];
            }
        }

        // The next hash check sees the State's own writes as unchanged.
        for (const auto& [address, snapshot] : ramSnapshots) {
            Framebuffer* framebuffer = framebufferManager.find(address);
            if (framebuffer == nullptr || snapshot.compared != 1 || snapshot.cpuWrote != 0) continue;
            const RDRAMView words(reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(snapshot.words.data())),
                                  snapshot.words.size() * 4);
            framebuffer->ramHash = words.hashStoredBytes(framebuffer->address - snapshot.startAddress, framebuffer->drawnBytes);
        }
        pendingRAMWrites.clear();
    }
    ramSnapshots.clear();
}

void State::reportCPUWrite(std::uint32_t address, const char* when) {
    ++cpuWriteCount;
    if (cpuWriteCount >= 17 && !std::has_single_bit(cpuWriteCount)) return;
    std::fprintf(stderr,
                 "Lumora: the CPU wrote to the framebuffer at 0x%08X %s its frame was copied to RAM a list late; it "
                 "keeps what the CPU wrote (%u times so far)\n",
                 address, when, cpuWriteCount);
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
