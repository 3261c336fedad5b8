// The stream workers: pack files read and uploaded on "Lumora Stream" threads, each on a copy
// queue of its own, and handed to the upload thread as stream results.

#include <chrono>

#include "lumora/app/thread.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/textures/file_system.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {

// A worker of its own on the same device as the direct worker, with a copy command list.
TextureCache::StreamThread::StreamThread(TextureCache* textureCache_) : textureCache(textureCache_) {
    worker = std::make_unique<RenderWorker>(textureCache->directWorker->device, "Lumora Stream Worker",
                                            tessel::RenderCommandListType::COPY);
    std::promise<void> named;
    // The lambda captures the local promise by reference; this is valid because the constructor
    // waits on it below.
    thread = std::thread([this, &named] { run(&named); });
    // Returns only after the thread has set its name and priority.
    named.get_future().wait();
}

TextureCache::StreamThread::~StreamThread() {
    // Read by the loop condition and by the wait predicate in run.
    running = false;
    {
        // Taken so that the worker is either before its check of the flag or waiting.
        const std::lock_guard lock(textureCache->streamQueueMutex);
    }
    textureCache->streamQueueChanged.notify_all();
    thread.join();
    // The upload buffer and worker are released only after the thread has joined.
    uploadBuffer.reset();
    worker.reset();
}

void TextureCache::StreamThread::run(std::promise<void>* named) {
    Thread::setCurrentThreadName("Lumora Stream");
    Thread::setCurrentThreadPriority(Thread::BelowNormal);
    named->set_value();
    TextureCache& cache = *textureCache;
    // Reused across requests, growing to the largest file read so far.
    std::vector<std::uint8_t> bytes;
    while (running) {
        StreamRequest request;
        {
            std::unique_lock lock(cache.streamQueueMutex);
            // The active count drops while the worker waits and rises again under the same lock
            // before a request is taken, which waitForStreamIdle relies on.
            cache.streamThreadsActive -= 1;
            cache.streamQueueChanged.wait(lock, [&] { return !running || !cache.streamQueue.empty(); });
            cache.streamThreadsActive += 1;
            // The newest request first: it is the likeliest to be needed by the current scene.
            if (!cache.streamQueue.empty()) {
                request = std::move(cache.streamQueue.back());
                cache.streamQueue.pop_back();
            }
        }
        // An empty path means shutdown or an empty queue on wake, and the loop goes back to check
        // running.
        if (request.relativePath.empty()) continue;
        const auto& fileSystems = cache.textureMap.replacementMap.fileSystems;
        // A pack index out of range or a null source skips the request.
        if (request.directoryIndex >= fileSystems.size() || fileSystems[request.directoryIndex] == nullptr) continue;
        FileSystem& fileSystem = *fileSystems[request.directoryIndex];

        const auto start = std::chrono::steady_clock::now();
        // A size of zero counts as a failed read, but the time spent is still recorded.
        const std::uint64_t size = fileSystem.getSize(request.relativePath);
        bool read = false;
        if (size != 0) {
            bytes.resize(size);
            read = fileSystem.load(request.relativePath, bytes.data(), size);
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        cache.recordStreamLoad(
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
        if (!read) continue;

        worker->commandList->begin();
        std::unique_ptr<Texture> texture =
            loadTextureFromBytes(worker->device, worker->commandList.get(), bytes.data(), size, uploadBuffer);
        worker->commandList->end();
        // A decode failure drops the request; the ended command list is not executed.
        if (texture == nullptr) continue;
        worker->execute();
        // Waits for the copy, so the upload thread receives a texture that is already uploaded.
        worker->wait();
        {
            const std::lock_guard lock(cache.uploadQueueMutex);
            cache.streamResults.push_back(
                StreamResult{std::move(texture), request.directoryIndex, std::move(request.relativePath),
                             request.preload});
        }
        // Wakes the upload thread, which waits on this condition.
        cache.uploadQueueChanged.notify_all();
    }
}

void TextureCache::waitForStreamIdle(bool clearQueue) {
    // Clearing drops pending requests. Without clearing, the method returns only when every worker
    // is waiting, which happens only once the queue is empty.
    if (clearQueue) {
        const std::lock_guard lock(streamQueueMutex);
        streamQueue.clear();
    }
    for (;;) {
        {
            const std::lock_guard lock(streamQueueMutex);
            if (streamThreadsActive < 1) return;
        }
        Thread::sleep(1);
    }
}

}  // namespace Lumora
