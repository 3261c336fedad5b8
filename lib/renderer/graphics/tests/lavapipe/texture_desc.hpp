/*
 * Every field of the description is set from the few a test varies: depth and array size are fixed
 * at 1, and mip levels and sample count default to 1.
 */
#pragma once
// A two-dimensional texture description for tests.

#include "tessel/render_resource_types.hpp"

namespace tessel::test_support {

inline RenderTextureDesc textureDescOf(std::uint32_t width, std::uint32_t height, RenderFormat format,
                                       RenderTextureFlags flags, std::uint32_t mipLevels = 1,
                                       std::uint32_t sampleCount = 1) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = mipLevels;
    desc.arraySize = 1;
    desc.format = format;
    desc.flags = flags;
    // Sample count is the only multisampling field set here.
    desc.multisampling.sampleCount = sampleCount;
    return desc;
}

}  // namespace tessel::test_support
