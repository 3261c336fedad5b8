/*
 * Closes the current framebuffer pair of a workload and records how much of each framebuffer it
 * drew. endFramebufferPair moves pending start operations and discards into the pair. It looks up
 * the colour framebuffer, and the depth framebuffer when depth is read or written, notes whether
 * either changed, and calls markDrawn. markDrawn updates drawn and RAM-changed byte counts and
 * invalidates overlapping framebuffers. closedPairCount stops a pair from being closed twice.
 */
#include <algorithm>

#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

constexpr std::uint8_t depthSiz = 2;

// The width of the drawn rows: a drawn area of a single row counts only up to its right edge.
std::uint32_t areaWidth(const FixedRect& drawn, std::uint32_t width, std::int32_t rows) {
    // E.g. with one row, a right edge of 100 in a 320-wide image gives 100, and a negative right
    // edge gives 0.
    if (rows >= 2) return width;
    return std::min(static_cast<std::uint32_t>(std::max(drawn.right(true), 0)), width);
}

std::uint8_t changedFlag(const Framebuffer& framebuffer) {
    // A width or siz change always counts as changed; otherwise the invalidated flag decides.
    return framebuffer.widthChanged != 0 || framebuffer.sizChanged != 0 ? 1 : framebuffer.invalidated;
}

}  // namespace

void State::endFramebufferPair(std::uint32_t reason) {
    Workload& workload = currentWorkload();
    // Returns when every pair is already closed, so repeated calls do nothing.
    if (workload.framebufferPairCount <= workload.closedPairCount) return;
    const std::uint32_t index = workload.framebufferPairCount - 1;
    FramebufferPair& pair = workload.framebufferPairs[index];
    pair.endReason = reason;
    pair.startOperations.insert(pair.startOperations.end(), pendingOperations.begin(), pendingOperations.end());
    pair.discards.insert(pair.discards.end(), pendingDiscards.begin(), pendingDiscards.end());
    pendingOperations.clear();
    pendingDiscards.clear();

    if (!pair.colorArea.isEmpty()) {
        // Rows come from the colour area's bottom edge, never below 0, and size both the colour
        // and the depth lookups.
        const std::int32_t rows = std::max(pair.colorArea.bottom(true), 0);
        const std::uint32_t width = pair.colorWidth;
        Framebuffer& color = framebufferManager.get(pair.colorAddress, pair.colorSiz, width, static_cast<std::uint32_t>(rows));
        pair.colorChanged = changedFlag(color);
        color.clearFlags();
        color.addDrawnArea(pair.ditherCounts);

        Framebuffer* depth = nullptr;
        std::uint32_t depthWidth = 0;
        if (pair.depthRead != 0 || pair.depthWrite != 0) {
            // An empty depth area leaves depthWidth at 0, so no depth bytes are marked below.
            if (!pair.depthArea.isEmpty()) depthWidth = areaWidth(pair.depthArea, width, pair.depthArea.bottom(true));
            depth = &framebufferManager.get(pair.depthAddress, depthSiz, width, static_cast<std::uint32_t>(rows));
            pair.depthChanged = changedFlag(*depth);
            depth->clearFlags();
            if (index > 0) {
                FramebufferPair& previous = workload.framebufferPairs[index - 1];
                // A preceding fill-only pair that drew into this pair's depth buffer, at depth
                // size, is flagged as a depth clear.
                if (previous.fillOnly != 0 && previous.drawCallCount > 0 && previous.colorAddress == pair.depthAddress &&
                    previous.colorSiz == depthSiz) {
                    previous.depthCleared |= 1;
                }
            }
        }
        if (pair.colorChanged != 0 || pair.depthChanged != 0) pair.needsRAMCopy = 1;
        // Bytes drawn are the row bytes of the drawn width times the rows; e.g. 240 full rows of a
        // 320-wide image mark imageRowBytes(320) * 240.
        markDrawn(color, color.imageRowBytes(areaWidth(pair.colorArea, width, rows)) * static_cast<std::uint32_t>(rows),
                  pair.colorFmt);
        if (depth != nullptr && pair.depthWrite != 0 && depthWidth != 0) {
            markDrawn(*depth, depth->imageRowBytes(depthWidth) * static_cast<std::uint32_t>(rows),
                      Framebuffer::depthWriterKind);
        }
        // Marks are cleared only when this pair will be copied to RAM.
        if (pair.needsRAMCopy != 0) framebufferManager.clearMarks();
    }
    pair.displayListAddress = currentDisplayListAddress;
    pair.displayListCounter = displayListCounter;
    rdp.colorImageChanged = true;
    rdp.depthImageChanged = true;
    // Counting the pair as closed makes the early return above hold for later calls.
    ++workload.closedPairCount;
}

void State::markDrawn(Framebuffer& framebuffer, std::uint32_t bytes, std::uint8_t writerKind) {
    // drawnBytes only grows. ramChangedBytes drops by bytes with a floor of 0, e.g. 1000 minus 600
    // leaves 400, and 500 minus 600 leaves 0.
    framebuffer.drawnBytes = std::max(framebuffer.drawnBytes, bytes);
    framebuffer.ramChangedBytes = framebuffer.ramChangedBytes > bytes ? framebuffer.ramChangedBytes - bytes : 0;
    framebuffer.lastWriterKind = writerKind;
    framebuffer.lastOperationId = framebufferManager.nextOperationId();
    // Other framebuffers overlapping the drawn byte range starting at this address are
    // invalidated.
    framebufferManager.invalidateOverlapping(framebuffer, framebuffer.address, framebuffer.address + bytes);
}

}  // namespace Lumora
