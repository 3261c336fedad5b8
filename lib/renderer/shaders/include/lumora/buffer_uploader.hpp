#pragma once
// Uploads draw data to the GPU on its own "Lumora Buffer" thread; it is given nothing to
// upload yet.

#include "lumora/app/idle_threads.hpp"

namespace tessel {
class RenderDevice;
}

namespace Lumora {

class BufferUploader {
public:
    explicit BufferUploader(tessel::RenderDevice* device);

    tessel::RenderDevice* device() const { return device_; }

private:
    tessel::RenderDevice* device_;
    IdleThreads thread_;
};

}  // namespace Lumora
