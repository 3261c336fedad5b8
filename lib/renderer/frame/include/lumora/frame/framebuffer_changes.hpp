#pragma once
// A framebuffer's RDRAM images on the GPU, in both directions: rows uploaded from RDRAM are
// decoded into a pooled texture and compared with the previous image to find what the CPU
// changed; rows of a render target are converted into RDRAM pixels and read back. The
// latest image (uploaded or converted) is the reference of the next comparison.

#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/frame/texture_pool.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class RenderTarget;
class RenderWorker;
class ShaderLibrary;
struct FramebufferChangesClearDescriptorSet;
struct FramebufferChangesInputDescriptorSet;
struct FramebufferReadInputDescriptorSet;
struct FramebufferReadOutputDescriptorSet;

// The typed-view format of a pixel buffer of `siz`: one element per pixel.
tessel::RenderFormat pixelBufferFormat(std::uint8_t siz);

// One RDRAM image of the framebuffer on the GPU, in console byte order.
struct ChangeBuffer {
    ChangeBuffer();
    ~ChangeBuffer();
    ChangeBuffer(ChangeBuffer&&) noexcept;
    ChangeBuffer& operator=(ChangeBuffer&&) noexcept;

    std::unique_ptr<tessel::RenderBuffer> buffer;
    std::unique_ptr<tessel::RenderBuffer> uploadBuffer;
    std::unique_ptr<tessel::RenderBufferFormattedView> newInputView;
    std::unique_ptr<tessel::RenderBufferFormattedView> curInputView;
    std::unique_ptr<tessel::RenderBufferFormattedView> outputView;
    std::unique_ptr<FramebufferChangesInputDescriptorSet> descriptorSet;
    std::uint32_t capacity = 0;  // bytes
    std::uint8_t newInputSiz = 0;
    std::uint8_t curInputSiz = 0;
    std::uint8_t outputSiz = 0;
};

// One conversion of render-target rows into RDRAM pixels, copied for the CPU.
struct ChangeReadback {
    ChangeReadback();
    ~ChangeReadback();
    ChangeReadback(ChangeReadback&&) noexcept;
    ChangeReadback& operator=(ChangeReadback&&) noexcept;

    std::unique_ptr<FramebufferReadOutputDescriptorSet> descriptorSet;
    // The target it converts, bound anew at each use: a set is never rewritten while an
    // earlier conversion recorded on the same list still reads it.
    std::unique_ptr<FramebufferReadInputDescriptorSet> inputSet;
    std::unique_ptr<tessel::RenderBuffer> buffer;
    std::uint64_t capacity = 0;
};

class FramebufferChanges {
public:
    FramebufferChanges();
    ~FramebufferChanges();
    FramebufferChanges(FramebufferChanges&&) noexcept;
    FramebufferChanges& operator=(FramebufferChanges&&) noexcept;

    // Records the decoding of `rows` rows of `width` pixels (console-order `bytes`) into the
    // top of `texture`. Without `skipCompare`, and with an earlier image, only pixels that
    // differ from it are decoded and marked: the list is executed and waited for, and the
    // count of changed pixels returned. Otherwise every pixel is marked and width × rows
    // returned. Nothing is recorded for an image of no bytes (0 returned).
    std::uint32_t upload(RenderWorker* worker, const TexturePool::Entry& texture, std::uint32_t width, std::uint32_t rows,
                         std::uint8_t siz, std::uint32_t fmt, const std::uint8_t* bytes, bool skipCompare,
                         const ShaderLibrary& library);
    // Records the conversion of rows [first, end) of the target into the latest image and
    // their copy into the next read-back buffer. Not waited for. Nothing is recorded for rows of no
    // bytes or an empty target. A multisampled colour target is resolved first and read
    // through its resolved texture.
    void readBack(RenderWorker* worker, RenderTarget& target, std::uint32_t width, std::uint32_t first,
                  std::uint32_t end, std::uint8_t siz, std::uint32_t fmt, std::uint32_t ditherPattern,
                  std::uint32_t ditherRandomSeed, const ShaderLibrary& library);
    // Copies rows [first, end) of the next read-back (console order) to `destination`, which
    // receives the rows' bytes from its start. The list that recorded it must have run.
    // False, with nothing copied, when no read-back is left or it does not cover the rows.
    bool writeNext(std::uint32_t first, std::uint32_t end, std::uint32_t width, std::uint8_t siz,
                   std::uint8_t* destination);
    // Keeps the latest image as the only one and forgets the read-backs.
    void collapse();
    // Whether the next read-back still to be written can be read on the CPU; true when none
    // is left.
    bool isNextReady() const;

    std::uint32_t changeCount() const { return changeCount_; }
    std::uint32_t readbackCount() const { return readbackCount_; }
    std::uint32_t nextReadback() const { return nextReadback_; }
    const std::vector<ChangeBuffer>& changeBuffers() const { return changeBuffers_; }
    const std::vector<ChangeReadback>& readbacks() const { return readbacks_; }
    // The read-backs themselves, for tests that stand in for a buffer the GPU is not done with.
    std::vector<ChangeReadback>& readbacks() { return readbacks_; }

private:
    ChangeBuffer& changeBufferAt(std::uint32_t index);
    void allocate(tessel::RenderDevice* device, ChangeBuffer& change, std::uint32_t bytes);

    std::unique_ptr<tessel::RenderBuffer> outputCountBuffer_;
    std::unique_ptr<tessel::RenderBuffer> countReadbackBuffer_;
    std::unique_ptr<FramebufferChangesClearDescriptorSet> clearDescriptorSet_;
    std::vector<ChangeBuffer> changeBuffers_;
    std::vector<ChangeReadback> readbacks_;
    std::uint32_t changeCount_ = 0;
    std::uint32_t readbackCount_ = 0;
    std::uint32_t nextReadback_ = 0;
};

}  // namespace Lumora
