/*
 * Declares the plain records that RenderCommandList calls take: barriers, buffer references,
 * viewports, rectangles and boxes, clear colours, index and vertex buffer views, and texture copy
 * locations. The bit-flag namespaces pair an unscoped enum with a uint32 alias, so callers OR
 * stages or access bits together. RenderTextureCopyLocation is a tagged union whose `type` says
 * whether its texture side or its buffer side is filled, and its two factories set the tag, the
 * pointer and the matching union member together.
 */
#pragma once
// Records passed to command lists.

#include <cstdint>

#include "tessel/render_format.hpp"
#include "tessel/render_resource_types.hpp"

namespace tessel {

class RenderBuffer;
class RenderTexture;

namespace RenderBarrierStage {
// OR stages together: a barrier covering graphics and copy work passes GRAPHICS | COPY = 0x5.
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
    // The layout the texture moves to, as in the swap chain's barriers to COLOR_WRITE and then
    // PRESENT.
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

struct RenderBufferReference {
    RenderBuffer* ref = nullptr;
    std::uint64_t offset = 0;
};

struct RenderViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// Right and bottom are exclusive.
struct RenderRect {
    // So width is right - left: left 10 and right 30 cover the 20 columns 10 to 29.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct RenderBox {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t front = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    std::uint32_t back = 0;
};

struct RenderColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct RenderIndexBufferView {
    RenderBufferReference buffer;
    std::uint32_t size = 0;
    RenderFormat format = RenderFormat::UNKNOWN;  // R32_UINT, R16_UINT or R8_UINT
};

struct RenderVertexBufferView {
    RenderBufferReference buffer;
    std::uint32_t size = 0;
};

enum class RenderTextureCopyType : std::uint32_t { UNKNOWN, SUBRESOURCE, PLACED_FOOTPRINT };

// ofSubresource fills texture and subresource, while ofPlacedFootprint fills buffer and
// placedFootprint; in each case the other pointer stays null and `type` records which side was
// filled.
struct RenderTextureCopyLocation {
    RenderTexture* texture = nullptr;
    RenderBuffer* buffer = nullptr;
    RenderTextureCopyType type = RenderTextureCopyType::UNKNOWN;
    struct Subresource {
        std::uint32_t mipLevel;
        std::uint32_t arrayIndex;
    };
    struct PlacedFootprint {
        RenderFormat format;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t depth;
        // A 200-texel-wide image stored in buffer rows of 256 texels has width 200 and rowWidth
        // 256, leaving 56 texels at the end of each row.
        std::uint32_t rowWidth;  // texels per buffer row
        std::uint64_t offset;
    };
    union {
        Subresource subresource;
        PlacedFootprint placedFootprint;
    };
    // Value-initialises placedFootprint, the larger member, so all of its fields start at zero
    // before a factory fills one side.
    RenderTextureCopyLocation() : placedFootprint{} {}

    static RenderTextureCopyLocation ofSubresource(RenderTexture* texture, std::uint32_t mipLevel = 0,
                                                   std::uint32_t arrayIndex = 0) {
        RenderTextureCopyLocation location;
        location.texture = texture;
        location.type = RenderTextureCopyType::SUBRESOURCE;
        location.subresource = {mipLevel, arrayIndex};
        return location;
    }
    static RenderTextureCopyLocation ofPlacedFootprint(RenderBuffer* buffer, RenderFormat format, std::uint32_t width,
                                                       std::uint32_t height, std::uint32_t depth,
                                                       std::uint32_t rowWidth, std::uint64_t offset = 0) {
        RenderTextureCopyLocation location;
        location.buffer = buffer;
        location.type = RenderTextureCopyType::PLACED_FOOTPRINT;
        location.placedFootprint = {format, width, height, depth, rowWidth, offset};
        return location;
    }
};

// Has no UNKNOWN value, so a zeroed RenderResolveMode means MIN.
enum class RenderResolveMode : std::uint32_t { MIN, MAX, AVERAGE };

}  // namespace tessel
