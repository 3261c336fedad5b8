#pragma once
// Records passed to command lists.

#include <cstdint>

#include "tessel/render_resource_types.hpp"

namespace tessel {

class RenderBuffer;
class RenderTexture;

namespace RenderBarrierStage {
enum : std::uint32_t { NONE = 0, GRAPHICS = 0x1, COMPUTE = 0x2, COPY = 0x4 };
}
using RenderBarrierStages = std::uint32_t;

namespace RenderBufferAccess {
enum : std::uint32_t { READ = 0x1, WRITE = 0x2 };
}
using RenderBufferAccessBits = std::uint32_t;

struct RenderBufferBarrier {
    RenderBuffer* buffer = nullptr;
    RenderBufferAccessBits accessBits = 0;
};

struct RenderTextureBarrier {
    RenderTexture* texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

struct RenderBufferReference {
    RenderBuffer* ref = nullptr;
    std::uint64_t offset = 0;
};

}  // namespace tessel
