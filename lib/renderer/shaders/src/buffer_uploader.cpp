/*
 * Moves CPU arrays into GPU buffers through a background thread and a worker's command list.
 * submit copies the upload list, grows or creates each pair's upload and GPU buffers on the
 * caller's thread, then wakes the thread, which maps each upload buffer and copies the dirty
 * element range into it. waitForIdle blocks until that pass has finished. The recorded copy reads
 * what the thread wrote, so the sequence is addBuffer (copy-write barriers),
 * commandListCopyDirtyRanges, then addResizableBuffer (read barriers), after waitForIdle. uploads
 * and workPending_ are shared with the thread under uploadMutex_, and the thread clears
 * workPending_ under idleMutex_.
 */
#include "lumora/buffer_uploader.hpp"

#include <cstring>
#include <future>

#include "lumora/app/thread.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Shared by every uploader: each stamp is a new value.
std::atomic<std::uint64_t> uploadCounter{0};

// Pre-increment, so the first stamp is 1 and 0 is not returned until the counter wraps.
std::uint64_t nextUploadId() { return ++uploadCounter; }

}  // namespace

// The thread carries its name by the time the constructor returns, so that threads are
// named in the order their owners were made.
BufferUploader::BufferUploader(RenderDevice* device) : device_(device) {
    std::promise<void> named;
    // Capturing the local promise by reference holds up only because the constructor waits on its
    // future before returning.
    thread_ = std::thread([this, &named] {
        Thread::setCurrentThreadName("Lumora Buffer");
        named.set_value();
        run();
    });
    named.get_future().wait();
}

// running_ is cleared under the same mutex the thread waits with, so its wait predicate cannot
// miss the change and the join returns.
BufferUploader::~BufferUploader() {
    {
        std::lock_guard lock(uploadMutex_);
        running_ = false;
    }
    workCondition_.notify_all();
    thread_.join();
}

// Half again the need, at least 256, rounded up to a multiple of 256. For 1000 bytes: 1500,
// rounded to 1536. For 100 bytes: 150, raised to 256. For 0 bytes: 256.
std::uint64_t BufferUploader::capacityFor(std::uint64_t neededBytes) {
    std::uint64_t capacity = 3 * neededBytes / 2;
    if (capacity < 257) capacity = 256;
    return (capacity + 255) / 256 * 256;
}

void BufferUploader::submit(RenderWorker* worker, const std::vector<BufferUpload>& list) {
    {
        std::lock_guard lock(uploadMutex_);
        // Skipping self-assignment lets callers pass the uploader's own list.
        if (&list != &uploads) uploads = list;
        // Buffers are replaced before the thread runs, so writeDirtyRanges always maps a buffer
        // large enough for the range.
        updateBuffers(worker->device);
        workPending_ = true;
    }
    workCondition_.notify_all();
}

void BufferUploader::updateBuffers(RenderDevice* device) {
    for (BufferUpload& upload : uploads) {
        BufferPair& pair = *upload.pair;
        const std::uint64_t needed = upload.end * upload.stride;
        // A pair is kept if it has buffers and is either clean or already fits; only a missing
        // buffer or a dirty upload that outgrew its capacity reaches the code below.
        if (pair.gpuBuffer != nullptr && !(upload.dirty() && pair.capacity < needed)) continue;
        // The old views belong to the GPU buffer about to be replaced.
        pair.formattedViews.clear();
        pair.capacity = capacityFor(needed);
        pair.uploadBuffer = device->createBuffer({pair.capacity, RenderHeapType::UPLOAD, RenderBufferFlag::NONE, false});
        pair.gpuBuffer = device->createBuffer({pair.capacity, RenderHeapType::DEFAULT, upload.bufferFlags, false});
        // A new stamp tells readers that the pair now holds different buffers.
        pair.uploadId = nextUploadId();
        for (const RenderFormat format : upload.formats) {
            pair.formattedViews.push_back(pair.gpuBuffer->createBufferFormattedView(format));
        }
        // New buffers hold nothing yet: the whole array goes into them.
        upload.begin = 0;
    }
}

void BufferUploader::waitForIdle() {
    std::unique_lock lock(idleMutex_);
    idleCondition_.wait(lock, [this] { return !workPending_; });
}

// The loop re-checks running_ after each pass; the destructor's notify wakes it with running_
// false.
void BufferUploader::run() {
    while (running_) {
        std::unique_lock lock(uploadMutex_);
        workCondition_.wait(lock, [this] { return !running_ || workPending_; });
        // The write runs holding uploadMutex_, so a concurrent submit waits until it ends; on
        // shutdown it is skipped but workPending_ is still cleared so waitForIdle returns.
        if (running_) writeDirtyRanges();
        {
            std::lock_guard idle(idleMutex_);
            workPending_ = false;
        }
        idleCondition_.notify_all();
    }
}

// Element indices begin and end become byte offsets through the stride; the source and the upload
// buffer use the same offsets.
void BufferUploader::writeDirtyRanges() {
    for (const BufferUpload& upload : uploads) {
        if (!upload.dirty()) continue;
        RenderBuffer& buffer = *upload.pair->uploadBuffer;
        auto* mapped = static_cast<std::uint8_t*>(buffer.map(0, nullptr));
        // A buffer that fails to map is skipped and its range is not written.
        if (mapped == nullptr) continue;
        const std::uint64_t first = upload.begin * upload.stride;
        const std::uint64_t last = upload.end * upload.stride;
        std::memcpy(mapped + first, static_cast<const std::uint8_t*>(upload.data) + first, last - first);
        const RenderRange written{first, last};
        // Passing the written range tells the device which bytes changed.
        buffer.unmap(0, &written);
    }
}

void BufferUploader::recordBarriers(RenderWorker* worker, RenderBarrierStages stages, RenderBufferAccessBits access) {
    // The vector is reused per thread to avoid an allocation on every call.
    thread_local std::vector<RenderBufferBarrier> barriers;
    barriers.clear();
    for (const BufferUpload& upload : uploads) {
        if (upload.dirty()) barriers.push_back({upload.pair->gpuBuffer.get(), access});
    }
    if (barriers.empty()) return;
    worker->commandList->barriers(stages, barriers.data(), static_cast<std::uint32_t>(barriers.size()), nullptr, 0);
}

void BufferUploader::addBuffer(RenderWorker* worker) {
    // Dirty GPU buffers are made writable by copies before commandListCopyDirtyRanges records into
    // them.
    recordBarriers(worker, RenderBarrierStage::COPY, RenderBufferAccess::WRITE);
}

void BufferUploader::commandListCopyDirtyRanges(RenderWorker* worker) {
    for (const BufferUpload& upload : uploads) {
        if (!upload.dirty()) continue;
        BufferPair& pair = *upload.pair;
        const std::uint64_t offset = upload.begin * upload.stride;
        // Destination first, then source, at the same byte offset; the size is the dirty element
        // count times the stride.
        worker->commandList->copyBufferRegion({pair.gpuBuffer.get(), offset}, {pair.uploadBuffer.get(), offset},
                                              (upload.end - upload.begin) * upload.stride);
        // A fresh stamp after each copy marks that the GPU buffer's contents changed.
        pair.uploadId = nextUploadId();
    }
}

void BufferUploader::addResizableBuffer(RenderWorker* worker) {
    // After the copies, the written buffers are made readable by graphics, compute and copy work.
    recordBarriers(worker, RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE | RenderBarrierStage::COPY,
                   RenderBufferAccess::READ);
}

}  // namespace Lumora
