// RDRAM hashes, saved copies and GPU uploads of the tracked framebuffers, and their
// read-backs into RDRAM. Their addresses and sizes come from display lists, so every byte is
// read and written through the checked view.

#include <algorithm>
#include <cstring>

#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/interpreter/rdram_view.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

// Saves each tracked framebuffer's first drawnBytes from RDRAM under id. It reads from the
// framebuffer's own address field and ignores the map key. A framebuffer with zero drawnBytes adds
// a zero-length record.
void FramebufferManager::storeRAM(FramebufferStorage& storage, const RDRAMView& rdram, std::uint32_t id) const {
    for (const auto& [address, f] : framebuffers_) storage.store(id, f.address, rdram, f.drawnBytes);
}

// Hashes the drawnBytes of each framebuffer and collects the ones whose hash differs from ramHash.
// The stored hash is replaced only when store is true, so a caller can detect a change now and
// commit it later through updateRAMHashes. The pointers refer to the map's own elements.
void FramebufferManager::checkRAMHashes(const RDRAMView& rdram, std::vector<Framebuffer*>& changed, bool store) {
    changed.clear();
    for (auto& [address, f] : framebuffers_) {
        const std::uint64_t hash = rdram.hashStoredBytes(f.address, f.drawnBytes);
        if (hash == f.ramHash) continue;
        changed.push_back(&f);
        if (store) f.ramHash = hash;
    }
}

void FramebufferManager::updateRAMHashes(const RDRAMView& rdram) {
    for (auto& [address, f] : framebuffers_) {
        // Framebuffers with no height or nothing drawn keep their previous hash, so nothing is
        // hashed for them.
        if (f.maxHeight != 0 && f.drawnBytes != 0) f.ramHash = rdram.hashStoredBytes(f.address, f.drawnBytes);
    }
}

}  // namespace Lumora

namespace Lumora {

namespace {

// The kind value that makes uploadStaged ask the pool for a depth texture. Any other kind gets a
// colour texture.
constexpr std::uint32_t depthKind = 2;

// Reverses the four bytes of each whole word: RDRAM's stored order to the console's.
void swapWordBytes(std::uint8_t* out, const std::uint8_t* in, std::uint64_t words) {
    for (std::uint64_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, in + 4 * i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(out + 4 * i, &word, 4);
    }
}

}  // namespace

// Copies rows whole rows, starting at row firstRow, from RDRAM into stagingBytes. For example,
// with 640-byte rows, firstRow 10 and rows 20, it copies 12800 bytes from address + 6400. The
// staging buffer only grows, so any bytes beyond length are left over from earlier uploads.
void Framebuffer::stageRAM(const RDRAMView& rdram, std::uint32_t firstRow, std::uint32_t rows) {
    const std::uint64_t rowBytes = imageRowBytes(width);
    const std::uint64_t length = rows * rowBytes;
    if (stagingBytes.size() < length) stagingBytes.resize(length);
    rdram.copyConsoleBytes(static_cast<std::uint32_t>(address + firstRow * rowBytes), stagingBytes.data(), length);
}

// Stages the rows, then lets changes upload them with comparison enabled unless skipCompare is
// set. It returns the count that changes.upload reports.
std::uint32_t Framebuffer::uploadRAMChanges(RenderWorker* worker, const TexturePool::Entry& texture,
                                            const RDRAMView& rdram, std::uint32_t firstRow, std::uint32_t rows,
                                            std::uint32_t fmt, bool skipCompare, const ShaderLibrary& library) {
    stageRAM(rdram, firstRow, rows);
    return changes.upload(worker, texture, width, rows, siz, fmt, stagingBytes.data(), skipCompare, library);
}

// Takes bytes in RDRAM's stored order and swaps them word by word into staging. It zero-fills up
// to rows full rows. For example, with needed 1000 and length 602, 150 words (600 bytes) are
// swapped, bytes 600 to 999 become zero, and the last two input bytes are dropped because they do
// not form a whole word.
TexturePool::Entry* Framebuffer::uploadRAM(RenderWorker* worker, TexturePool& pool, std::uint32_t kind,
                                           std::uint32_t fmt, const std::uint8_t* bytes, std::uint64_t length,
                                           std::uint32_t rows, const ShaderLibrary& library) {
    const std::uint64_t needed = rows * std::uint64_t{imageRowBytes(width)};
    if (stagingBytes.size() < needed) stagingBytes.resize(needed);
    const std::uint64_t words = std::min(length, needed) / 4;
    swapWordBytes(stagingBytes.data(), bytes, words);
    std::fill(stagingBytes.begin() + static_cast<std::ptrdiff_t>(4 * words),
              stagingBytes.begin() + static_cast<std::ptrdiff_t>(needed), std::uint8_t{0});
    return uploadStaged(worker, pool, kind, fmt, rows, library);
}

// Same as uploadRAM, but the bytes are already in the console's order, so they are copied as they
// are. A trailing partial word is kept here.
TexturePool::Entry* Framebuffer::uploadConsoleRAM(RenderWorker* worker, TexturePool& pool, std::uint32_t kind,
                                                  std::uint32_t fmt, const std::uint8_t* bytes, std::uint64_t length,
                                                  std::uint32_t rows, const ShaderLibrary& library) {
    const std::uint64_t needed = rows * std::uint64_t{imageRowBytes(width)};
    if (stagingBytes.size() < needed) stagingBytes.resize(needed);
    const std::uint64_t copied = std::min(length, needed);
    // The guard skips memcpy when nothing is copied, so a null bytes pointer with length 0 never
    // reaches it.
    if (copied != 0) std::memcpy(stagingBytes.data(), bytes, copied);
    std::fill(stagingBytes.begin() + static_cast<std::ptrdiff_t>(copied),
              stagingBytes.begin() + static_cast<std::ptrdiff_t>(needed), std::uint8_t{0});
    return uploadStaged(worker, pool, kind, fmt, rows, library);
}

// Returns null for an empty image. Otherwise it takes a pool texture and uploads staging without
// comparing. If the upload reports zero changes, the texture goes back to the pool and the result
// is null, so a non-null result always holds uploaded data.
TexturePool::Entry* Framebuffer::uploadStaged(RenderWorker* worker, TexturePool& pool, std::uint32_t kind,
                                              std::uint32_t fmt, std::uint32_t rows, const ShaderLibrary& library) {
    if (rows == 0 || width == 0) return nullptr;
    TexturePool::Entry& texture = pool.use(worker->device, kind == depthKind, width, rows, library.usesHDR);
    if (changes.upload(worker, texture, width, rows, siz, fmt, stagingBytes.data(), true, library) == 0) {
        pool.release(texture.id);
        return nullptr;
    }
    return &texture;
}

TexturePool::Entry* Framebuffer::uploadStoredRAM(RenderWorker* worker, const FramebufferStorage& storage,
                                                 TexturePool& pool, std::uint32_t kind, std::uint32_t fmt,
                                                 std::uint32_t pairIndex, std::uint32_t firstRow, std::uint32_t rows,
                                                 const ShaderLibrary& library) {
    // Saved copies are keyed by the RDRAM address of the first requested row, so the lookup must
    // use the same firstRow that the copy was stored with. The copy is in stored order and goes
    // through uploadRAM's word swap.
    const StoredFramebuffer* record = storage.find(pairIndex, address + firstRow * imageRowBytes(width));
    if (record == nullptr) return nullptr;
    return uploadRAM(worker, pool, kind, fmt, storage.bytes(*record), record->length, rows, library);
}

void Framebuffer::copyRenderTargetToRAM(RenderWorker* worker, RenderTarget& target, std::uint32_t targetWidth,
                                        std::uint32_t first, std::uint32_t end, std::uint32_t fmt,
                                        std::uint32_t ditherRandomSeed, const ShaderLibrary& library) {
    // Only queues the read-back in changes. The bytes reach RDRAM later through writeChangesToRAM.
    changes.readBack(worker, target, targetWidth, first, end, siz, fmt, dominantDitherPattern(), ditherRandomSeed,
                     library);
}

// Returns false, having written nothing, when changes has no further read-back for these rows. The
// row range is empty when end is not greater than first, which gives a zero-length write.
bool Framebuffer::writeChangesToRAM(const RDRAMView& destination, std::uint32_t destinationAddress,
                                    std::uint32_t targetWidth, std::uint32_t first, std::uint32_t end) {
    const std::uint64_t rowBytes = imageRowBytes(targetWidth);
    const std::uint64_t length = end > first ? (end - first) * rowBytes : 0;
    if (stagingBytes.size() < length) stagingBytes.resize(length);
    if (!changes.writeNext(first, end, targetWidth, siz, stagingBytes.data())) return false;
    // Computed in 64 bits so that a start past the 32-bit address space is detected. Such a write
    // is skipped, yet the result is still true because the read-back was consumed.
    const std::uint64_t start = destinationAddress + first * rowBytes;
    if (start <= 0xFFFFFFFFu) destination.writeConsoleBytes(static_cast<std::uint32_t>(start), stagingBytes.data(), length);
    return true;
}

// Clears operations but only appends to discards, so the caller owns clearing discards.
void FramebufferManager::uploadChangedFramebuffers(RenderWorker* worker, Framebuffer* const* framebuffers,
                                                   std::size_t count, TexturePool& pool, const RDRAMView& rdram,
                                                   bool allowDiscard, std::vector<FramebufferOperation>& operations,
                                                   std::vector<std::uint32_t>& discards, const ShaderLibrary& library) {
    operations.clear();
    for (std::size_t i = 0; i < count; ++i) {
        Framebuffer& f = *framebuffers[i];
        const TexturePool::Entry& texture = pool.use(worker->device, f.lastWriterKind == Framebuffer::depthWriterKind,
                                                     f.width, f.height, library.usesHDR);
        // Once every queued read-back has been taken, the change record is collapsed before the
        // new comparison.
        if (f.changes.nextReadback() >= f.changes.readbackCount()) f.changes.collapse();
        const std::uint32_t changed =
            f.uploadRAMChanges(worker, texture, rdram, 0, f.height, f.lastWriterKind, false, library);
        // Converts the changed count to bytes using the pixel size code. For example, 100 changed
        // with siz 2 gives (100 << 2) / 2 = 200 bytes. The total accumulates across calls.
        f.ramChangedBytes += (changed << f.siz) / 2;
        // A framebuffer whose RDRAM has changed by at least a quarter of its drawn bytes is
        // discarded, when allowed, instead of written back. With drawnBytes 153600 the threshold
        // is 38400.
        if (allowDiscard && f.ramChangedBytes >= f.drawnBytes / 4) {
            discards.push_back(f.address);
        } else {
            operations.push_back(FramebufferOperation::writeChanges(f.address, texture.id));
        }
    }
}

}  // namespace Lumora
