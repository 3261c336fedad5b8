#pragma once
// Moves growing CPU arrays into GPU buffers by their dirty ranges: the "Lumora Buffer"
// thread writes each range into a CPU-visible upload buffer, and the caller's command list
// copies it into the GPU buffer at the same offset. Buffers grow when an array outgrows
// them, never shrink.
//
// One frame: submit; then on a worker's list addBuffer, commandListCopyDirtyRanges and
// addResizableBuffer; then waitForIdle, before that list is executed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tessel/render_interface.hpp"

namespace Lumora {

class RenderWorker;

// The two buffers of one CPU array, owned by the owner of the array.
struct BufferPair {
    std::unique_ptr<tessel::RenderBuffer> uploadBuffer;
    std::unique_ptr<tessel::RenderBuffer> gpuBuffer;
    // Typed views of the GPU buffer, one per format of the upload entry.
    std::vector<std::unique_ptr<tessel::RenderBufferFormattedView>> formattedViews;
    std::uint64_t capacity = 0;
    // Renewed whenever the buffers are remade and whenever a copy into them is recorded.
    std::uint64_t uploadId = 0;
};

// One array of an upload list; dirty when it has data and begin < end (in elements).
struct BufferUpload {
    const void* data = nullptr;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t stride = 0;
    tessel::RenderBufferFlags bufferFlags = tessel::RenderBufferFlag::NONE;
    std::vector<tessel::RenderFormat> formats;
    BufferPair* pair = nullptr;

    bool dirty() const { return data != nullptr && begin < end; }
};

class BufferUploader {
public:
    explicit BufferUploader(tessel::RenderDevice* device);
    ~BufferUploader();
    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // Takes the list (a copy, unless it is `uploads` itself), remakes the buffers that are
    // missing or too small, and wakes the thread to write the dirty ranges.
    void submit(RenderWorker* worker, const std::vector<BufferUpload>& list);
    // Returns once the thread has written the last submitted list.
    void waitForIdle();
    // Barriers before the copies: every dirty GPU buffer becomes a copy destination.
    void addBuffer(RenderWorker* worker);
    void commandListCopyDirtyRanges(RenderWorker* worker);
    // Barriers after the copies: every dirty GPU buffer becomes readable by all stages.
    void addResizableBuffer(RenderWorker* worker);

    // Bytes of buffers for `neededBytes`: one and a half times, at least 256, a multiple of 256.
    static std::uint64_t capacityFor(std::uint64_t neededBytes);

    tessel::RenderDevice* device() const { return device_; }

    // The current list; the command-list operations read it on the submitting thread.
    std::vector<BufferUpload> uploads;

private:
    void updateBuffers(tessel::RenderDevice* device);
    void recordBarriers(RenderWorker* worker, tessel::RenderBarrierStages stages,
                        tessel::RenderBufferAccessBits access);
    void run();
    void writeDirtyRanges();

    std::atomic<bool> running_{true};
    bool workPending_ = false;
    std::mutex uploadMutex_;
    std::mutex idleMutex_;
    std::condition_variable workCondition_;
    std::condition_variable idleCondition_;
    tessel::RenderDevice* device_;
    std::thread thread_;
};

}  // namespace Lumora
