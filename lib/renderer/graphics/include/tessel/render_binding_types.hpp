/*
 * Describes, as plain records filled by the caller, the descriptor sets, samplers, framebuffers
 * and pipeline layouts that RenderDevice creates. Arrays are pointer-and-count pairs that the
 * records do not own. A pipeline layout nests the rest: its set descriptions list ranges, and a
 * SAMPLER range may point at samplers made earlier. Every enum class here starts with UNKNOWN, so
 * a zeroed field reads as unset.
 */
#pragma once
// Descriptions of descriptor sets, samplers, framebuffers and pipeline layouts.

#include <cstdint>

namespace tessel {

class RenderSampler;
class RenderTexture;
class RenderTextureView;

enum class RenderDescriptorRangeType : std::uint32_t {
    UNKNOWN,
    CONSTANT_BUFFER,
    FORMATTED_BUFFER,
    READ_WRITE_FORMATTED_BUFFER,
    TEXTURE,
    READ_WRITE_TEXTURE,
    SAMPLER,
    STRUCTURED_BUFFER,
    READ_WRITE_STRUCTURED_BUFFER,
    BYTE_ADDRESS_BUFFER,
    READ_WRITE_BYTE_ADDRESS_BUFFER,
    ACCELERATION_STRUCTURE,
};

// A set's descriptors are numbered flat across its ranges in array order: ranges of count 2 and 3
// take flat indices 0–1 and 2–4, whatever their `binding` values.
struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    std::uint32_t count = 0;
    std::uint32_t binding = 0;
    // `count` samplers fixed in the layout, or null; only for SAMPLER ranges.
    const RenderSampler* const* immutableSampler = nullptr;
};

// Example: a fixed range of 4 followed by a boundless last range, with boundlessRangeSize 1000,
// gives flat indices 0–3 and 4–1003.
struct RenderDescriptorSetDesc {
    const RenderDescriptorRange* descriptorRanges = nullptr;
    std::uint32_t descriptorRangesCount = 0;
    // The last range's size is chosen when the set is made: `boundlessRangeSize`.
    bool lastRangeIsBoundless = false;
    std::uint32_t boundlessRangeSize = 0;
};

struct RenderBufferStructuredView {
    std::uint32_t structureByteStride = 0;
    std::uint32_t firstElement = 0;
};

enum class RenderFilter : std::uint32_t { UNKNOWN, NEAREST, LINEAR };
enum class RenderMipmapMode : std::uint32_t { UNKNOWN, NEAREST, LINEAR };
enum class RenderTextureAddressMode : std::uint32_t { UNKNOWN, WRAP, MIRROR, CLAMP, BORDER, MIRROR_ONCE };
enum class RenderComparisonFunction : std::uint32_t {
    UNKNOWN,
    NEVER,
    LESS,
    EQUAL,
    LESS_EQUAL,
    GREATER,
    NOT_EQUAL,
    GREATER_EQUAL,
    ALWAYS,
};
enum class RenderBorderColor : std::uint32_t { UNKNOWN, TRANSPARENT_BLACK, OPAQUE_BLACK, OPAQUE_WHITE };
enum class RenderShaderVisibility : std::uint32_t { UNKNOWN, ALL, VERTEX, GEOMETRY, PIXEL };

struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::LINEAR;
    RenderFilter magFilter = RenderFilter::LINEAR;
    RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    std::uint32_t maxAnisotropy = 16;
    bool anisotropyEnabled = false;
    RenderComparisonFunction comparisonFunc = RenderComparisonFunction::NEVER;
    bool comparisonEnabled = false;
    RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
    float minLOD = 0.0f;
    // The largest finite float, so no finite LOD is clamped from above by default.
    float maxLOD = 3.402823466e+38f;
    RenderShaderVisibility shaderVisibility = RenderShaderVisibility::ALL;
};

struct RenderFramebufferDesc {
    RenderTexture* const* colorAttachments = nullptr;
    // Null, or one entry per colour attachment; a view given here replaces the texture.
    const RenderTextureView* const* colorAttachmentViews = nullptr;
    std::uint32_t colorAttachmentsCount = 0;
    RenderTexture* depthAttachment = nullptr;
    const RenderTextureView* depthAttachmentView = nullptr;
    bool depthAttachmentReadOnly = false;
};

namespace RenderShaderStageFlag {
// Bits are ORed together: a range seen by the vertex and pixel stages carries VERTEX | PIXEL =
// 0x5.
enum : std::uint32_t {
    NONE = 0,
    VERTEX = 0x1,
    GEOMETRY = 0x2,
    PIXEL = 0x4,
    COMPUTE = 0x8,
    RAYGEN = 0x10,
    ANY_HIT = 0x20,
    CLOSEST_HIT = 0x40,
    MISS = 0x80,
    CALLABLE = 0x200,
};
}
using RenderShaderStageFlags = std::uint32_t;

struct RenderPushConstantRange {
    std::uint32_t binding = 0;
    std::uint32_t set = 0;
    // With offset 16 and size 32, a push at offset 8 inside the range lands 24 bytes into the
    // push-constant block, and a push of size 0 sends all 32 bytes.
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    RenderShaderStageFlags stageFlags = RenderShaderStageFlag::NONE;
};

enum class RenderRootDescriptorType : std::uint32_t { UNKNOWN, CONSTANT_BUFFER, SHADER_RESOURCE, UNORDERED_ACCESS };

struct RenderRootDescriptorDesc {
    // An HLSL register and space: a CONSTANT_BUFFER with register 2 and space 1 is b2 in space1.
    std::uint32_t shaderRegister = 0;
    std::uint32_t registerSpace = 0;
    RenderRootDescriptorType type = RenderRootDescriptorType::UNKNOWN;
};

struct RenderPipelineLayoutDesc {
    const RenderPushConstantRange* pushConstantRanges = nullptr;
    std::uint32_t pushConstantRangesCount = 0;
    // The position of a set description is its set index.
    const RenderDescriptorSetDesc* descriptorSetDescs = nullptr;
    // So a descriptor set bound with setIndex 2 is matched against descriptorSetDescs[2].
    std::uint32_t descriptorSetDescsCount = 0;
    const RenderRootDescriptorDesc* rootDescriptorDescs = nullptr;
    std::uint32_t rootDescriptorDescsCount = 0;
    bool isLocal = false;
    bool allowInputLayout = false;
};

}  // namespace tessel
