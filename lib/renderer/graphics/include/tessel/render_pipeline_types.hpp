/*
 * Plain description structs that callers fill in and hand to pipeline creation. A description
 * refers to its layout, shaders and arrays (specialisation constants, input slots and elements) by
 * pointer plus count rather than holding copies. Every enumeration starts with UNKNOWN at zero, so
 * a zeroed value never names a real state. Field defaults describe a usable pipeline: triangle
 * lists, no culling, depth and stencil off and blending off.
 */
#pragma once
// Descriptions of compute and graphics pipelines. The enumerations of fixed-function state
// follow the Direct3D 12 numbering (blend factors without its two gaps).

#include <array>
#include <cstdint>

#include "tessel/render_binding_types.hpp"
#include "tessel/render_device_types.hpp"
#include "tessel/render_format.hpp"

namespace tessel {

class RenderPipelineLayout;
class RenderShader;

// With UNKNOWN at zero, KEEP is 1, as in Direct3D 12, and the remaining members follow its order.
enum class RenderStencilOp : std::uint32_t {
    UNKNOWN,
    KEEP,
    ZERO,
    REPLACE,
    INCREMENT_AND_CLAMP,
    DECREMENT_AND_CLAMP,
    INVERT,
    INCREMENT_AND_WRAP,
    DECREMENT_AND_WRAP,
};
enum class RenderCullMode : std::uint32_t { UNKNOWN, NONE, FRONT, BACK };
enum class RenderFrontFace : std::uint32_t { UNKNOWN, CLOCKWISE, COUNTER_CLOCKWISE };
// The command list casts this value straight to a Direct3D primitive topology at draw time, so the
// first five members must keep their order and values.
enum class RenderPrimitiveTopology : std::uint32_t {
    UNKNOWN,
    POINT_LIST,
    LINE_LIST,
    LINE_STRIP,
    TRIANGLE_LIST,
    TRIANGLE_STRIP,
    TRIANGLE_FAN,
};
// Because Direct3D 12 skips two values before its blend-factor member, members from BLEND_FACTOR
// on sit two below it: BLEND_FACTOR is 12 here, so these cannot be cast directly.
enum class RenderBlend : std::uint32_t {
    UNKNOWN,
    ZERO,
    ONE,
    SRC_COLOR,
    INV_SRC_COLOR,
    SRC_ALPHA,
    INV_SRC_ALPHA,
    DEST_ALPHA,
    INV_DEST_ALPHA,
    DEST_COLOR,
    INV_DEST_COLOR,
    SRC_ALPHA_SAT,
    BLEND_FACTOR,
    INV_BLEND_FACTOR,
    SRC1_COLOR,
    INV_SRC1_COLOR,
    SRC1_ALPHA,
    INV_SRC1_ALPHA,
};
enum class RenderBlendOperation : std::uint32_t { UNKNOWN, ADD, SUBTRACT, REV_SUBTRACT, MIN, MAX };
enum class RenderLogicOperation : std::uint32_t {
    UNKNOWN,
    CLEAR,
    SET,
    COPY,
    COPY_INVERTED,
    NOOP,
    INVERT,
    AND,
    NAND,
    OR,
    NOR,
    XOR,
    EQUIV,
    AND_REVERSE,
    AND_INVERTED,
    OR_REVERSE,
    OR_INVERTED,
};
enum class RenderInputSlotClassification : std::uint32_t { UNKNOWN, PER_VERTEX_DATA, PER_INSTANCE_DATA };

// A specialisation constant: its id in the shader and its raw 32-bit value.
struct RenderSpecConstant {
    std::uint32_t index = 0;
    std::uint32_t value = 0;
};

// Thread-group sizes are written in the compute shader itself.
struct RenderComputePipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* computeShader = nullptr;
    // Null with a count of 0 means no specialisation constants.
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
};

// The command list matches index against each bound vertex-buffer slot to find the slot's stride;
// a slot not listed here is bound with a stride of 0.
struct RenderInputSlot {
    std::uint32_t index = 0;
    std::uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

// slotIndex names a RenderInputSlot by its index, and alignedByteOffset is the element's place
// within that slot's stride.
struct RenderInputElement {
    const char* semanticName = nullptr;
    std::uint32_t semanticIndex = 0;
    std::uint32_t location = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t slotIndex = 0;
    std::uint32_t alignedByteOffset = 0;
};

// The defaults always pass and leave the stored stencil value unchanged.
struct RenderStencilFaceDesc {
    RenderStencilOp passOp = RenderStencilOp::KEEP;
    RenderStencilOp failOp = RenderStencilOp::KEEP;
    RenderStencilOp depthFailOp = RenderStencilOp::KEEP;
    RenderComparisonFunction compareFunction = RenderComparisonFunction::ALWAYS;
};

// The default factors give source times ONE plus destination times ZERO, so the source replaces
// the destination even when blendEnabled is set.
struct RenderBlendDesc {
    bool blendEnabled = false;
    RenderBlend srcBlend = RenderBlend::ONE;
    RenderBlend dstBlend = RenderBlend::ZERO;
    RenderBlendOperation blendOp = RenderBlendOperation::ADD;
    RenderBlend srcBlendAlpha = RenderBlend::ONE;
    RenderBlend dstBlendAlpha = RenderBlend::ZERO;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::ADD;
    std::uint8_t renderTargetWriteMask = 0xF;
};

// Sizes both per-target arrays of the graphics description; renderTargetCount says how many of
// their leading entries are in use.
inline constexpr std::uint32_t RenderMaxRenderTargets = 8;

// depthFunction, the stencil masks and the face ops only come into play once depthEnabled or
// stencilEnabled is set; both are off by default even though the function defaults to LESS.
struct RenderGraphicsPipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* vertexShader = nullptr;
    const RenderShader* geometryShader = nullptr;
    const RenderShader* pixelShader = nullptr;
    RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
    bool depthClipEnabled = true;
    std::int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool dynamicDepthBiasEnabled = false;
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    bool stencilEnabled = false;
    std::uint32_t stencilReadMask = 0xFF;
    std::uint32_t stencilWriteMask = 0xFF;
    // At draw time the command list issues a new stencil reference only when this value differs
    // from the last one it set, starting from 0 after each end().
    std::uint32_t stencilReference = 0;
    RenderStencilFaceDesc stencilFrontFace;
    RenderStencilFaceDesc stencilBackFace;
    RenderMultisampling multisampling;
    bool alphaToCoverageEnabled = false;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    RenderCullMode cullMode = RenderCullMode::NONE;
    RenderFrontFace frontFace = RenderFrontFace::CLOCKWISE;
    std::array<RenderFormat, RenderMaxRenderTargets> renderTargetFormat = {};
    std::array<RenderBlendDesc, RenderMaxRenderTargets> renderTargetBlend = {};
    std::uint32_t renderTargetCount = 0;
    bool logicOpEnabled = false;
    RenderLogicOperation logicOp = RenderLogicOperation::NOOP;
    RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
    const RenderInputSlot* inputSlots = nullptr;
    std::uint32_t inputSlotsCount = 0;
    const RenderInputElement* inputElements = nullptr;
    std::uint32_t inputElementsCount = 0;
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
};

// An index into a ray-tracing pipeline's programs, as listed in RenderShaderBindingGroups.
struct RenderPipelineProgram {
    std::uint32_t programIndex = 0;
};
// What a ray-tracing pipeline answers for a name that is none of its programs.
inline constexpr std::uint32_t RenderNoProgram = 0xFFFFFFFFu;

}  // namespace tessel
