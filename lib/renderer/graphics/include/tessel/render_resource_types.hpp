/*
 * Plain descriptions of buffers, textures, texture views and memory pools. Buffer and texture
 * flags are unnamed enums inside namespaces, so their bits combine with | into plain 32-bit values
 * without casts. The Direct3D 12 command list reads the flags of these descriptions when it turns
 * barriers into resource states. singleLevelTextureDesc fills in the common case of one mip level
 * and one layer.
 */
#pragma once
// Descriptions of buffers, textures, their views and memory pools.

#include <array>
#include <cstdint>

#include "tessel/render_device_types.hpp"
#include "tessel/render_format.hpp"

namespace tessel {

enum class RenderHeapType : std::uint32_t { UNKNOWN, DEFAULT, UPLOAD, READBACK, GPU_UPLOAD };

namespace RenderBufferFlag {
// Each flag is its own bit, so one buffer can carry several uses. Barrier translation checks
// ACCELERATION_STRUCTURE before anything else, UNORDERED_ACCESS for writes, and VERTEX, CONSTANT
// or INDEX for graphics reads.
enum : std::uint32_t {
    NONE = 0,
    VERTEX = 0x1,
    INDEX = 0x2,
    STORAGE = 0x4,
    CONSTANT = 0x8,
    FORMATTED = 0x10,
    ACCELERATION_STRUCTURE = 0x20,
    ACCELERATION_STRUCTURE_INPUT = 0x40,
    ACCELERATION_STRUCTURE_SCRATCH = 0x80,
    SHADER_BINDING_TABLE = 0x100,
    UNORDERED_ACCESS = 0x200,
};
}
using RenderBufferFlags = std::uint32_t;

struct RenderBufferDesc {
    std::uint64_t size = 0;
    RenderHeapType heapType = RenderHeapType::UNKNOWN;
    RenderBufferFlags flags = RenderBufferFlag::NONE;
    bool committed = false;
};

struct RenderRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

enum class RenderTextureDimension : std::uint32_t { UNKNOWN, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };

enum class RenderTextureArrangement : std::uint32_t { UNKNOWN, ROW_MAJOR };

namespace RenderTextureFlag {
// In barriers, UNORDERED_ACCESS turns the GENERAL layout into the unordered-access state and adds
// UAV barriers when the state does not change. DEPTH_TARGET marks a texture whose custom sample
// positions are applied around its transitions.
enum : std::uint32_t {
    NONE = 0,
    RENDER_TARGET = 0x1,
    DEPTH_TARGET = 0x2,
    STORAGE = 0x4,
    UNORDERED_ACCESS = 0x8,
    CUBE = 0x10,
};
}
using RenderTextureFlags = std::uint32_t;

// Only one union member is meaningful at a time; which one follows from format. The constructor
// makes color the active member with all four floats zero.
struct RenderClearValue {
    RenderFormat format = RenderFormat::UNKNOWN;
    union {
        std::array<float, 4> color;
        struct {
            float depth;
            std::uint8_t stencil;
        } depthStencil;
    };
    // depthStencil overlaps the start of color, so a default value holds zero bytes under the
    // depth and stencil fields too.
    RenderClearValue() : color{} {}
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t mipLevels = 0;
    std::uint32_t arraySize = 0;
    RenderMultisampling multisampling;
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureArrangement textureArrangement = RenderTextureArrangement::UNKNOWN;
    const RenderClearValue* optimizedClearValue = nullptr;
    RenderTextureFlags flags = RenderTextureFlag::NONE;
    bool committed = false;
};

// A texture of one mip level, one layer and a depth of 1.
inline RenderTextureDesc singleLevelTextureDesc(RenderTextureDimension dimension, std::uint32_t width,
                                                std::uint32_t height, RenderFormat format, RenderTextureFlags flags) {
    RenderTextureDesc desc;
    desc.dimension = dimension;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

enum class RenderTextureViewDimension : std::uint32_t { UNKNOWN, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D, TEXTURE_CUBE };

enum class RenderTextureLayout : std::uint32_t {
    UNKNOWN,
    GENERAL,
    SHADER_READ,
    COLOR_WRITE,
    DEPTH_WRITE,
    DEPTH_READ,
    COPY_SOURCE,
    COPY_DEST,
    RESOLVE_SOURCE,
    RESOLVE_DEST,
    PRESENT,
};

// IDENTITY is zero, so a default mapping leaves every channel as it is.
enum class RenderSwizzle : std::uint8_t { IDENTITY, ZERO, ONE, R, G, B, A };

struct RenderComponentMapping {
    RenderSwizzle r = RenderSwizzle::IDENTITY;
    RenderSwizzle g = RenderSwizzle::IDENTITY;
    RenderSwizzle b = RenderSwizzle::IDENTITY;
    RenderSwizzle a = RenderSwizzle::IDENTITY;
};

// The default for a view's mipLevels and arraySize. Combined with mipSlice and arrayIndex of 0, a
// default view starts at the first level and layer.
inline constexpr std::uint32_t RenderAllRemaining = 0xFFFFFFFF;

struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureViewDimension dimension = RenderTextureViewDimension::UNKNOWN;
    std::uint32_t mipLevels = RenderAllRemaining;
    std::uint32_t mipSlice = 0;
    std::uint32_t arraySize = RenderAllRemaining;
    std::uint32_t arrayIndex = 0;
    RenderComponentMapping componentMapping;
};

struct RenderPoolDesc {
    RenderHeapType heapType = RenderHeapType::UNKNOWN;
    std::uint32_t minBlockCount = 0;
    std::uint32_t maxBlockCount = 0;  // 0: no limit
    bool useLinearAlgorithm = false;
    bool allowOnlyBuffers = false;
};

}  // namespace tessel
