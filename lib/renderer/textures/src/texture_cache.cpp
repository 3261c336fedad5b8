/*
 * Starts and stops the texture cache's worker threads and guards the shared texture map. The
 * constructor creates a copy command list, a fence, a semaphore and a linear upload pool, then
 * starts the upload thread and the stream threads. The destructor stops those threads before
 * releasing the GPU objects. TMEM uploads are pushed onto uploadQueue under uploadQueueMutex for
 * the upload thread to take. The other methods hold textureMapMutex for each texture map access,
 * and lockCounter holds back the release of evicted textures until every lock is dropped.
 */
#include "lumora/textures/texture_cache.hpp"

#include <algorithm>

#include "lumora/render_worker.hpp"

namespace Lumora {

TextureCache::TextureCache(RenderWorker* directWorker_, RenderWorker* copyWorker_, std::uint32_t streamThreadCount,
                           ShaderLibrary* shaderLibrary_)
    : shaderLibrary(shaderLibrary_), directWorker(directWorker_), copyWorker(copyWorker_) {
    replacementCommandList = copyWorker->commandQueue->createCommandList();
    replacementFence = copyWorker->device->createCommandFence();
    uploadSemaphore = directWorker->device->createCommandSemaphore();
    tessel::RenderPoolDesc poolDesc;
    poolDesc.heapType = tessel::RenderHeapType::UPLOAD;
    poolDesc.useLinearAlgorithm = true;
    poolDesc.allowOnlyBuffers = true;
    uploadPool = directWorker->device->createPool(poolDesc);

    // Each thread is running under its name before the next starts, so the renderer's threads
    // start in the order their owners are made.
    uploadThreadRunning = true;
    std::promise<void> named;
    // The thread refers to named on this stack frame, so the wait below must finish before the
    // constructor can return.
    uploadThread = std::thread([this, &named] { runUploadThread(&named); });
    named.get_future().wait();
    // Set to the full count before any stream thread is made.
    streamThreadsActive = static_cast<std::int32_t>(streamThreadCount);
    try {
        for (std::uint32_t i = 0; i < streamThreadCount; ++i) streamThreads.push_back(std::make_unique<StreamThread>(this));
    } catch (...) {
        // Subtracts the threads that were never made, so waitForStreamIdle waits only for existing
        // ones, then stops the upload thread as the destructor does and rethrows.
        streamThreadsActive -= static_cast<std::int32_t>(streamThreadCount - streamThreads.size());
        waitForStreamIdle(true);
        streamThreads.clear();
        uploadThreadRunning = false;
        { const std::lock_guard lock(uploadQueueMutex); }
        uploadQueueChanged.notify_all();
        uploadThread.join();
        throw;
    }
}

TextureCache::~TextureCache() {
    // Stream threads stop first and the upload thread next; only then are the GPU objects
    // released, ending with the command list.
    waitForStreamIdle(true);
    streamThreads.clear();
    uploadThreadRunning = false;
    {
        // Taken so that the thread is either before its check of the flag or waiting.
        const std::lock_guard lock(uploadQueueMutex);
    }
    uploadQueueChanged.notify_all();
    uploadThread.join();
    decodeDescriptorSets.clear();
    uploadBuffers.clear();
    replacementUploadBuffers.clear();
    uploadPool.reset();
    uploadSemaphore.reset();
    replacementFence.reset();
    replacementCommandList.reset();
}

void TextureCache::queueGPUUploadTMEM(std::uint64_t hash, std::uint64_t creationFrame, const std::uint8_t* bytes,
                                      std::int32_t byteCount, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t tlut, const TileDescriptor& tile, bool decodeTMEM) {
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.loadTile = tile;
    // TMEM holds 4,096 bytes, and so does each upload buffer of a batch.
    if (bytes != nullptr && byteCount > 0) {
        // Bytes past tmemByteCount are dropped; a null pointer or a non-positive count leaves
        // bytesTMEM empty.
        upload.bytesTMEM.assign(bytes, bytes + std::min<std::int32_t>(byteCount, tmemByteCount));
    }
    upload.decodeTMEM = decodeTMEM;
    {
        const std::lock_guard lock(uploadQueueMutex);
        uploadQueue.push_back(std::move(upload));
    }
    // The notification comes after the lock is released, so a woken thread does not block on it.
    uploadQueueChanged.notify_all();
}

void TextureCache::waitForGPUUploads() {
    std::unique_lock lock(uploadQueueMutex);
    // Blocks until uploadQueue is seen empty when uploadQueueFinished is signalled.
    uploadQueueFinished.wait(lock, [this] { return uploadQueue.empty(); });
}

bool TextureCache::useTexture(std::uint64_t hash, std::uint64_t submissionFrame, TextureMap::Use& use) {
    const std::lock_guard lock(textureMapMutex);
    return textureMap.use(hash, submissionFrame, use);
}

bool TextureCache::useTextureIndex(std::uint64_t hash, std::uint64_t submissionFrame, std::uint32_t& slot) {
    TextureMap::Use use;
    const std::lock_guard lock(textureMapMutex);
    const bool known = textureMap.use(hash, submissionFrame, use);
    // slot is copied from use whatever use returned.
    slot = use.slot;
    return known;
}

Texture* TextureCache::getTexture(std::uint32_t slot) {
    const std::lock_guard lock(textureMapMutex);
    // Slots out of range give null.
    return slot < textureMap.slotCount() ? textureMap.textures[slot].get() : nullptr;
}

bool TextureCache::evict(std::uint64_t currentFrame, std::vector<std::uint64_t>& evictedHashes) {
    const std::lock_guard lock(textureMapMutex);
    return textureMap.evict(currentFrame, evictedHashes);
}

void TextureCache::incrementLock() {
    const std::lock_guard lock(textureMapMutex);
    lockCounter += 1;
}

void TextureCache::decrementLock() {
    const std::lock_guard lock(textureMapMutex);
    lockCounter -= 1;
    // Evicted textures are released only when the last lock is dropped.
    if (lockCounter == 0) textureMap.releaseEvicted();
}

std::uint64_t TextureCache::averageStreamLoadTime() {
    const std::lock_guard lock(streamStatsMutex);
    // Zero before any load; otherwise the integer mean in microseconds.
    return streamLoadTimeTotal == 0 ? 0 : streamLoadTimeTotal / streamLoadCount;
}

void TextureCache::recordStreamLoad(std::uint64_t microseconds) {
    const std::lock_guard lock(streamStatsMutex);
    streamLoadTimeTotal += microseconds;
    streamLoadCount += 1;
}

void TextureCache::setReplacementPoolMaxSize(std::uint64_t bytes) {
    const std::lock_guard lock(textureMapMutex);
    // Only stores the limit; nothing is evicted by this call.
    textureMap.replacementMap.poolMaxBytes = bytes;
}

void TextureCache::getReplacementStats(std::uint64_t& pinnedBytes, std::uint64_t& totalBytes,
                                       std::uint64_t& poolMaxBytes) {
    const std::lock_guard lock(textureMapMutex);
    pinnedBytes = textureMap.replacementMap.pinnedBytes;
    totalBytes = textureMap.replacementMap.totalBytes;
    poolMaxBytes = textureMap.replacementMap.poolMaxBytes;
}

bool TextureCache::hasReplacement(std::uint64_t hash) const {
    const std::lock_guard lock(textureMapMutex);
    const auto& maps = textureMap.replacementMap.resolvedPathMaps;
    // Any pack holding the hash is enough; the search order only decides when it stops.
    for (auto pack = maps.rbegin(); pack != maps.rend(); ++pack) {
        if (pack->find(hash) != pack->end()) return true;
    }
    return false;
}

}  // namespace Lumora
