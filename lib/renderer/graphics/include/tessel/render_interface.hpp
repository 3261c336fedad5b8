#pragma once
// The graphics-API abstraction: interfaces that hold no data. Every create operation
// returns an object the caller owns alone; objects keep plain pointers to the objects
// that made them, so a caller destroys every object before the one that made it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/render_command_types.hpp"
#include "tessel/render_device_types.hpp"
#include "tessel/render_resource_types.hpp"

namespace tessel {

class RenderBufferFormattedView {
public:
    virtual ~RenderBufferFormattedView() = default;
};

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    // Null when the memory cannot be mapped.
    virtual void* map(std::uint32_t subresource = 0, const RenderRange* readRange = nullptr) = 0;
    virtual void unmap(std::uint32_t subresource = 0, const RenderRange* writtenRange = nullptr) = 0;
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) = 0;
    virtual void setName(const std::string& name) = 0;
    virtual std::uint64_t getDeviceAddress() const = 0;
};

class RenderTextureView {
public:
    virtual ~RenderTextureView() = default;
};

class RenderTexture {
public:
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) = 0;
    virtual void setName(const std::string& name) = 0;
};

class RenderPool {
public:
    virtual ~RenderPool() = default;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
};

class RenderCommandList {
public:
    virtual ~RenderCommandList() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                          std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                          std::uint32_t textureBarrierCount) = 0;
    virtual void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                  std::uint64_t size) = 0;
    virtual void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;
};

class RenderCommandFence {
public:
    virtual ~RenderCommandFence() = default;
};

class RenderCommandSemaphore {
public:
    virtual ~RenderCommandSemaphore() = default;
};

class RenderCommandQueue {
public:
    virtual ~RenderCommandQueue() = default;
    virtual std::unique_ptr<RenderCommandList> createCommandList() = 0;
    // Submits the closed lists after the waits, then signals the semaphores and the fence
    // (which may be null).
    virtual void executeCommandLists(RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                                     RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitSemaphoreCount,
                                     RenderCommandSemaphore* const* signalSemaphores,
                                     std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) = 0;
    // Blocks until the fence's signalling submission has completed, then readies the
    // fence for the next one.
    virtual void waitForCommandFence(RenderCommandFence* fence) = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
    virtual std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) = 0;
    virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
    virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
    virtual const RenderDeviceDescription& getDescription() const = 0;
    // The sample counts at which textures of the format can be render or depth targets.
    virtual RenderSampleCounts getSampleCountsSupported(RenderFormat format) const = 0;
};

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    // A GPU whose name equals the preferred name is taken at once, else the back end's
    // ranking decides. Null when no GPU qualifies or its device cannot be made.
    virtual std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) = 0;
    virtual const std::vector<std::string>& getDeviceNames() const = 0;
    virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
};

}  // namespace tessel
