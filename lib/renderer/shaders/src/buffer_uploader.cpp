#include "lumora/buffer_uploader.hpp"

#include "lumora/app/thread.hpp"

namespace Lumora {

BufferUploader::BufferUploader(tessel::RenderDevice* device)
    : device_(device), thread_("Lumora Buffer", 1, Thread::Priority::Normal) {}

}  // namespace Lumora
