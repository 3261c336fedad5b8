/*
 * Uploads CPU framebuffer bytes into GPU storage buffers, writes them into a pair of textures with
 * compute passes, and reads rendered targets back into buffers that the CPU copies out later.
 * Change buffers form a sequence for each round. upload appends one and, when an earlier buffer
 * exists and comparison is not skipped, runs a compare pass against it and reads back the value
 * that pass leaves in a shared count buffer. readBack writes into the last change buffer, so a
 * later upload compares against read-back content. writeNext consumes readbacks in recording
 * order, and collapse keeps only the last change buffer for the next round.
 */
#include "lumora/frame/framebuffer_changes.hpp"

#include <cstring>

#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

using namespace tessel;

namespace {

// A fmt equal to this code selects the depth read passes.
constexpr std::uint32_t depthFormatCode = 5;

// Bytes per row from the siz field: the width shifted left by siz, then halved. For width 320, siz
// 0 gives 160, siz 1 gives 320, siz 2 gives 640 and siz 3 gives 1280.
std::uint32_t rowBytes(std::uint32_t width, std::uint8_t siz) { return (width << (siz & 3)) >> 1; }

void bufferBarrier(RenderCommandList& list, RenderBarrierStages stages, RenderBuffer* buffer,
                   RenderBufferAccessBits access) {
    const RenderBufferBarrier barrier{buffer, access};
    list.barriers(stages, &barrier, 1, nullptr, 0);
}

void setCompute(RenderCommandList& list, const PipelineRecord& record) {
    list.setPipeline(record.pipeline.get());
    list.setComputePipelineLayout(record.pipelineLayout.get());
}

// Rounds a pixel count up to whole groups of eight; for example, 321 pixels give 41 groups.
std::uint32_t groups(std::uint32_t n) { return (n + 7) / 8; }

}  // namespace

RenderFormat pixelBufferFormat(std::uint8_t siz) {
    switch (siz) {
        case 0:
        case 1:
            return RenderFormat::R8_UINT;
        case 2:
            return RenderFormat::R16_UINT;
        case 3:
            return RenderFormat::R32_UINT;
        default:
            return RenderFormat::UNKNOWN;
    }
}

ChangeBuffer::ChangeBuffer() = default;
ChangeBuffer::~ChangeBuffer() = default;
ChangeBuffer::ChangeBuffer(ChangeBuffer&&) noexcept = default;
ChangeBuffer& ChangeBuffer::operator=(ChangeBuffer&&) noexcept = default;
ChangeReadback::ChangeReadback() = default;
ChangeReadback::~ChangeReadback() = default;
ChangeReadback::ChangeReadback(ChangeReadback&&) noexcept = default;
ChangeReadback& ChangeReadback::operator=(ChangeReadback&&) noexcept = default;
FramebufferChanges::FramebufferChanges() = default;
FramebufferChanges::~FramebufferChanges() = default;
FramebufferChanges::FramebufferChanges(FramebufferChanges&&) noexcept = default;
FramebufferChanges& FramebufferChanges::operator=(FramebufferChanges&&) noexcept = default;

// Grows the list to include index, adding default-constructed entries. Growing may move the
// elements, so references taken earlier must not be used afterwards.
ChangeBuffer& FramebufferChanges::changeBufferAt(std::uint32_t index) {
    if (changeBuffers_.size() <= index) changeBuffers_.resize(index + 1);
    return changeBuffers_[index];
}

void FramebufferChanges::allocate(RenderDevice* device, ChangeBuffer& change, std::uint32_t bytes) {
    // The views, the descriptor set and the upload buffer all belong to the old buffer, so they
    // are dropped here and recreated lazily by upload or readBack. The new buffer has exactly the
    // requested capacity.
    change.descriptorSet.reset();
    change.newInputView.reset();
    change.curInputView.reset();
    change.outputView.reset();
    change.uploadBuffer.reset();
    change.buffer = device->createBuffer(
        {bytes, RenderHeapType::DEFAULT,
         RenderBufferFlag::FORMATTED | RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS});
    change.capacity = bytes;
}

std::uint32_t FramebufferChanges::upload(RenderWorker* worker, const TexturePool::Entry& texture, std::uint32_t width,
                                         std::uint32_t rows, std::uint8_t siz, std::uint32_t fmt,
                                         const std::uint8_t* bytes, bool skipCompare, const ShaderLibrary& library) {
    const std::uint32_t length = rows * rowBytes(width, siz);
    // A zero length, from zero rows or zero width, returns 0 without claiming a change slot.
    if (length == 0) return 0;
    RenderDevice* device = worker->device;
    RenderCommandList& list = *worker->commandList;
    // The count buffer, its readback copy and the clear descriptor set are created on the first
    // non-empty upload and shared by all later ones.
    if (outputCountBuffer_ == nullptr) {
        outputCountBuffer_ = device->createBuffer(
            {4, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS});
        countReadbackBuffer_ = device->createBuffer({4, RenderHeapType::READBACK, RenderBufferFlag::NONE});
        clearDescriptorSet_ = std::make_unique<FramebufferChangesClearDescriptorSet>(device);
        clearDescriptorSet_->descriptorSet->setBuffer(clearDescriptorSet_->gOutputCount, outputCountBuffer_.get(), 4);
    }

    // Comparison needs an earlier change buffer in this round, so an upload made while the count
    // is 0 never compares.
    const bool compare = !skipCompare && changeCount_ > 0;
    const std::uint32_t index = changeCount_++;
    ChangeBuffer& change = changeBufferAt(index);
    // Buffers only grow; a smaller upload reuses the existing buffer, so capacity may exceed
    // length.
    if (change.capacity < length || change.buffer == nullptr) allocate(device, change, length);
    if (change.uploadBuffer == nullptr) {
        change.uploadBuffer = device->createBuffer({change.capacity, RenderHeapType::UPLOAD, RenderBufferFlag::NONE});
    }
    if (change.newInputView == nullptr || change.newInputSiz != siz) {
        change.newInputView = change.buffer->createBufferFormattedView(pixelBufferFormat(siz));
        change.newInputSiz = siz;
    }
    // The descriptor set is kept but rebound on every call, because the buffer may have been
    // reallocated above.
    if (change.descriptorSet == nullptr)
        change.descriptorSet = std::make_unique<FramebufferChangesInputDescriptorSet>(device);
    RenderDescriptorSet& set = *change.descriptorSet->descriptorSet;
    set.setBuffer(change.descriptorSet->gNewInput, change.buffer.get(), change.capacity, nullptr,
                  change.newInputView.get());
    set.setBuffer(change.descriptorSet->gOutputCount, outputCountBuffer_.get(), 4);

    if (compare) {
        // The previous buffer's new-input view is reused when its element format matches;
        // otherwise a separate view for this siz is kept on that buffer.
        ChangeBuffer& previous = changeBuffers_[index - 1];
        RenderBufferFormattedView* view = nullptr;
        if (previous.newInputView != nullptr && previous.newInputSiz == siz) {
            view = previous.newInputView.get();
        } else {
            if (previous.curInputView == nullptr || previous.curInputSiz != siz) {
                previous.curInputView = previous.buffer->createBufferFormattedView(pixelBufferFormat(siz));
                previous.curInputSiz = siz;
            }
            view = previous.curInputView.get();
        }
        set.setBuffer(change.descriptorSet->gCurInput, previous.buffer.get(), previous.capacity, nullptr, view);
    }

    void* mapped = change.uploadBuffer->map();
    // A failed map gives back the slot claimed above and reports 0.
    if (mapped == nullptr) {
        --changeCount_;
        return 0;
    }
    std::memcpy(mapped, bytes, length);
    change.uploadBuffer->unmap();

    if (compare) {
        // The count is zeroed by its own dispatch, with barriers before and after it so the clear
        // does not overlap other writes to the count.
        bufferBarrier(list, RenderBarrierStage::COMPUTE, outputCountBuffer_.get(), RenderBufferAccess::WRITE);
        setCompute(list, library.fbChangesClearCount);
        list.setComputeDescriptorSet(clearDescriptorSet_->descriptorSet.get(), 0);
        list.dispatch(1, 1, 1);
        bufferBarrier(list, RenderBarrierStage::COMPUTE, outputCountBuffer_.get(), RenderBufferAccess::WRITE);
    }

    bufferBarrier(list, RenderBarrierStage::COPY, change.buffer.get(), RenderBufferAccess::WRITE);
    list.copyBufferRegion({change.buffer.get(), 0}, {change.uploadBuffer.get(), 0}, length);
    bufferBarrier(list, RenderBarrierStage::COMPUTE, change.buffer.get(), RenderBufferAccess::READ);

    {
        const RenderBufferBarrier count{outputCountBuffer_.get(), RenderBufferAccess::WRITE};
        // Both textures move to the general layout for the compute write, then back to shader-read
        // for graphics, compute and copy use.
        const RenderTextureBarrier targets[] = {{texture.textureA.get(), RenderTextureLayout::GENERAL},
                                                {texture.textureB.get(), RenderTextureLayout::GENERAL}};
        list.barriers(RenderBarrierStage::COMPUTE, &count, 1, targets, 2);
    }
    setCompute(list, compare ? library.fbChangesCompare : library.fbChangesNew);
    list.setComputeDescriptorSet(&set, 0);
    list.setComputeDescriptorSet(texture.writeSet->descriptorSet.get(), 1);
    const FbCommonCB constants{{0, 0}, {width, rows}, fmt, siz, 0, 0, library.usesHDR};
    list.setComputePushConstants(0, &constants);
    list.dispatch(groups(width), groups(rows), 1);
    {
        const RenderTextureBarrier targets[] = {{texture.textureA.get(), RenderTextureLayout::SHADER_READ},
                                                {texture.textureB.get(), RenderTextureLayout::SHADER_READ}};
        list.barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE | RenderBarrierStage::COPY, nullptr, 0,
                      targets, 2);
    }
    // Without a comparison, every pixel counts as written; for example, 320 by 240 gives 76800.
    if (!compare) return width * rows;

    {
        const RenderBufferBarrier copies[] = {{outputCountBuffer_.get(), RenderBufferAccess::READ},
                                              {countReadbackBuffer_.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStage::COPY, copies, 2, nullptr, 0);
    }
    list.copyBuffer(countReadbackBuffer_.get(), outputCountBuffer_.get());
    // Reading the count needs a full round trip. The list recorded so far, including the caller's
    // earlier commands, is executed and waited on, then recording restarts on the same list.
    list.end();
    worker->execute();
    worker->wait();
    list.begin();
    const void* counted = countReadbackBuffer_->map();
    if (counted == nullptr) return 0;
    std::uint32_t count = 0;
    std::memcpy(&count, counted, sizeof(count));
    countReadbackBuffer_->unmap();
    return count;
}

void FramebufferChanges::readBack(RenderWorker* worker, RenderTarget& target, std::uint32_t width, std::uint32_t first,
                                  std::uint32_t end, std::uint8_t siz, std::uint32_t fmt, std::uint32_t ditherPattern,
                                  std::uint32_t ditherRandomSeed, const ShaderLibrary& library) {
    const std::uint32_t rb = rowBytes(width, siz);
    // Returns before recording anything when the row width in bytes is zero, the row range is
    // empty or the target is empty.
    if (rb == 0 || end <= first || target.isEmpty()) return;
    RenderDevice* device = worker->device;
    RenderCommandList& list = *worker->commandList;
    // A multisampled colour target is read through its resolved texture; a multisampled
    // depth target through the pass that reads the samples themselves.
    const bool depth = fmt == depthFormatCode;
    const bool multisampledDepth = depth && target.multisampling.sampleCount > 1;
    if (!depth && target.resolvedTexture != nullptr) target.resolveTarget(worker, library);
    RenderTexture* input = depth ? target.texture.get() : target.getResolvedTexture();

    // Ensures a change slot exists to receive output even before any upload in this round.
    if (changeCount_ == 0) {
        changeBufferAt(0);
        changeCount_ = 1;
    }
    const std::uint32_t k = readbackCount_++;
    if (readbacks_.size() <= k) readbacks_.resize(k + 1);
    ChangeReadback& readback = readbacks_[k];

    // The buffer spans rows 0 to end, not just first to end, so rows written earlier keep their
    // offsets; for example, end 200 at 640 bytes per row needs 128000 bytes.
    const std::uint32_t need = end * rb;
    ChangeBuffer* previous = nullptr;
    ChangeBuffer* change = &changeBuffers_[changeCount_ - 1];
    // When the last change buffer is allocated but too small, a new slot is appended and the old
    // content is copied into it, so earlier rows and the compare baseline survive. An unallocated
    // slot is allocated in place.
    if (change->capacity < need || change->buffer == nullptr) {
        if (change->buffer != nullptr) {
            // The resize happens before both pointers are taken, because it may move the elements.
            changeBufferAt(changeCount_);
            previous = &changeBuffers_[changeCount_ - 1];
            change = &changeBuffers_[changeCount_];
            ++changeCount_;
        }
        allocate(device, *change, need);
    }
    if (change->outputView == nullptr || change->outputSiz != siz) {
        change->outputView = change->buffer->createBufferFormattedView(pixelBufferFormat(siz));
        change->outputSiz = siz;
    }
    if (readback.capacity < need || readback.buffer == nullptr) {
        readback.buffer = device->createBuffer({need, RenderHeapType::READBACK, RenderBufferFlag::NONE});
        readback.capacity = need;
    }
    if (readback.descriptorSet == nullptr) {
        readback.descriptorSet = std::make_unique<FramebufferReadOutputDescriptorSet>(device);
    }
    if (readback.inputSet == nullptr) readback.inputSet = std::make_unique<FramebufferReadInputDescriptorSet>(device);
    readback.descriptorSet->descriptorSet->setBuffer(readback.descriptorSet->gOutput, change->buffer.get(), need,
                                                     nullptr, change->outputView.get());
    readback.inputSet->descriptorSet->setTexture(readback.inputSet->gInput, input, RenderTextureLayout::SHADER_READ);

    if (previous != nullptr) {
        const RenderBufferBarrier copies[] = {{previous->buffer.get(), RenderBufferAccess::READ},
                                              {change->buffer.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStage::COPY, copies, 2, nullptr, 0);
        // The new buffer is larger than the old capacity, so the whole old buffer fits at offset
        // 0.
        list.copyBufferRegion({change->buffer.get(), 0}, {previous->buffer.get(), 0}, previous->capacity);
    }

    {
        const RenderBufferBarrier output{change->buffer.get(), RenderBufferAccess::WRITE};
        const RenderTextureBarrier source{input, RenderTextureLayout::SHADER_READ};
        list.barriers(RenderBarrierStage::COMPUTE, &output, 1, &source, 1);
    }
    const PipelineRecord& pass =
        depth ? (multisampledDepth ? library.fbReadDepthMS : library.fbReadDepth) : library.fbReadColor;
    setCompute(list, pass);
    // The pass covers rows first to end, with the dither pattern and seed passed through.
    const FbCommonCB constants{{0, first},       {width, end - first}, fmt, siz, ditherPattern,
                               ditherRandomSeed, library.usesHDR};
    list.setComputePushConstants(0, &constants);
    list.setComputeDescriptorSet(readback.descriptorSet->descriptorSet.get(), 0);
    list.setComputeDescriptorSet(readback.inputSet->descriptorSet.get(), 1);
    list.dispatch(groups(width), groups(end - first), 1);

    {
        const RenderBufferBarrier copies[] = {{change->buffer.get(), RenderBufferAccess::READ},
                                              {readback.buffer.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStage::COPY, copies, 2, nullptr, 0);
        // Only rows first to end are copied, to the same byte offsets in the readback buffer. The
        // copy is only recorded here and takes effect once the list runs.
        list.copyBufferRegion({readback.buffer.get(), std::uint64_t{first} * rb},
                              {change->buffer.get(), std::uint64_t{first} * rb}, std::uint64_t{end - first} * rb);
    }
}

bool FramebufferChanges::writeNext(std::uint32_t first, std::uint32_t end, std::uint32_t width, std::uint8_t siz,
                                   std::uint8_t* destination) {
    // Readbacks are consumed in recording order, and the cursor advances even when a check below
    // fails. The first, end, width and siz values are checked only against the buffer's capacity.
    if (nextReadback_ >= readbackCount_) return false;
    ChangeReadback& readback = readbacks_[nextReadback_++];
    const std::uint64_t rb = rowBytes(width, siz);
    const std::uint64_t begin = first * rb;
    const std::uint64_t length = end > first ? (end - first) * rb : 0;
    if (readback.buffer == nullptr || begin + length > readback.capacity) return false;
    if (length == 0) return true;
    const RenderRange range{begin, begin + length};
    const auto* mapped = static_cast<const std::uint8_t*>(readback.buffer->map(0, &range));
    if (mapped == nullptr) return false;
    // The rows are taken from the same offset they were copied to in readBack.
    std::memcpy(destination, mapped + begin, length);
    readback.buffer->unmap();
    return true;
}

bool FramebufferChanges::isNextReady() const {
    // Nothing pending counts as ready, and so does a missing buffer, since writeNext then just
    // returns false.
    if (nextReadback_ >= readbackCount_) return true;
    const tessel::RenderBuffer* buffer = readbacks_[nextReadback_].buffer.get();
    return buffer == nullptr || buffer->isReady();
}

void FramebufferChanges::collapse() {
    // Keeps the last change buffer, which holds the latest content, as slot 0 so the next round
    // compares against it; the other buffers stay allocated for reuse.
    if (changeCount_ > 1) {
        std::swap(changeBuffers_[0], changeBuffers_[changeCount_ - 1]);
        changeCount_ = 1;
    }
    // Readback buffers are kept, and resetting the counters lets the next round reuse them from
    // slot 0.
    readbackCount_ = 0;
    nextReadback_ = 0;
}

}  // namespace Lumora
