/*
 * Translates a RenderGraphicsPipelineDesc into a Vulkan graphics pipeline and a render pass of its
 * own that matches the description's colour and depth formats. Enumerations numbered from 1 become
 * Vulkan values in one of two ways: by subtracting one, or through a lookup table where Vulkan's
 * order differs. Anything out of range becomes 0x7FFFFFFF. Every variable-length array that the
 * create infos point to lives in a thread-local scratch, so each stays valid only until the next
 * pipeline or render pass is built on the same thread. The constructor makes the render pass
 * first, because the pipeline is created against it; either failure leaves its handle null.
 */
#include "vulkan_graphics_pipeline.hpp"

#include <array>
#include <vector>

#include "tessel/vulkan_format.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_framebuffer.hpp"
#include "vulkan_pipeline_layout.hpp"
#include "vulkan_shader.hpp"

namespace tessel {
namespace {

// Result of every conversion below for a value outside its enumeration.
constexpr std::uint32_t invalidEnum = 0x7FFFFFFF;

// Per-thread arrays reused by every graphics pipeline made on the thread.
struct GraphicsScratch {
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkDynamicState> dynamicStates;
    std::vector<VkFormat> colorFormats;
    std::vector<VkSampleLocationEXT> sampleLocations;
    // Used only by createRenderPass, so the constructor's colorFormats stays intact while its data
    // pointer is passed into that call.
    std::vector<VkAttachmentDescription> passAttachments;
    std::vector<VkAttachmentReference> passReferences;
    VulkanSpecialization specialization;
};
// Each thread has its own copy, so pipelines built on different threads never share arrays. Each
// use clears the arrays it needs first, and pointers handed to Vulkan stay valid only until the
// next use on the same thread.
thread_local GraphicsScratch graphicsScratch;

// Enumerations numbered from 1 whose Vulkan values run from 0 in the same order.
template <typename VkEnum, typename RenderEnum>
VkEnum minusOne(RenderEnum value, std::uint32_t last) {
    const auto raw = static_cast<std::uint32_t>(value);
    // Example with last 8: raw 1 gives 0 and raw 8 gives 7, while raw 0 or 9 gives invalidEnum.
    // The check is on the unsigned value, so a negative input also lands outside the range.
    return static_cast<VkEnum>((raw >= 1 && raw <= last) ? raw - 1 : invalidEnum);
}

// Render blend values 1 to 17 index this table. A table is needed because this order is not
// Vulkan's numeric order: SRC_ALPHA is Vulkan value 6 but sits at index 4.
constexpr std::array<VkBlendFactor, 17> blendFactors = {
    VK_BLEND_FACTOR_ZERO,
    VK_BLEND_FACTOR_ONE,
    VK_BLEND_FACTOR_SRC_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
    VK_BLEND_FACTOR_SRC_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
    VK_BLEND_FACTOR_DST_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
    VK_BLEND_FACTOR_DST_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
    VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
    VK_BLEND_FACTOR_CONSTANT_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
    VK_BLEND_FACTOR_SRC1_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR,
    VK_BLEND_FACTOR_SRC1_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA,
};

// Render logic operations 1 to 16 index this table, because Vulkan numbers them differently: SET
// is Vulkan value 15 but sits at index 1.
constexpr std::array<VkLogicOp, 16> logicOps = {
    VK_LOGIC_OP_CLEAR,       VK_LOGIC_OP_SET,          VK_LOGIC_OP_COPY,       VK_LOGIC_OP_COPY_INVERTED,
    VK_LOGIC_OP_NO_OP,       VK_LOGIC_OP_INVERT,       VK_LOGIC_OP_AND,        VK_LOGIC_OP_NAND,
    VK_LOGIC_OP_OR,          VK_LOGIC_OP_NOR,          VK_LOGIC_OP_XOR,        VK_LOGIC_OP_EQUIVALENT,
    VK_LOGIC_OP_AND_REVERSE, VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE, VK_LOGIC_OP_OR_INVERTED,
};

// Only the three stencil operations and the compare function come from the face; the read and
// write masks and the reference come from desc and are the same for both faces. Values 1 to 8
// become Vulkan's 0 to 7.
VkStencilOpState stencilStateOf(const RenderStencilFaceDesc& face, const RenderGraphicsPipelineDesc& desc) {
    VkStencilOpState state{};
    state.failOp = minusOne<VkStencilOp>(face.failOp, 8);
    state.passOp = minusOne<VkStencilOp>(face.passOp, 8);
    state.depthFailOp = minusOne<VkStencilOp>(face.depthFailOp, 8);
    state.compareOp = minusOne<VkCompareOp>(face.compareFunction, 8);
    state.compareMask = desc.stencilReadMask;
    state.writeMask = desc.stencilWriteMask;
    state.reference = desc.stencilReference;
    return state;
}

// Appends a stage only when its shader is given, so an absent geometry or pixel shader adds no
// entry. pName points into the shader's own string, which must outlive pipeline creation.
void addStage(std::vector<VkPipelineShaderStageCreateInfo>& stages, VkShaderStageFlagBits stage,
              const RenderShader* shader, const VkSpecializationInfo* specialization) {
    if (shader == nullptr) return;
    const auto* vulkanShader = static_cast<const VulkanShader*>(shader);
    VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = stage;
    info.module = vulkanShader->module();
    info.pName = vulkanShader->entryPointName().c_str();
    info.pSpecializationInfo = specialization;
    stages.push_back(info);
}

}  // namespace

VkBlendFactor blendFactorOf(RenderBlend blend) {
    const auto raw = static_cast<std::uint32_t>(blend);
    // Value 0, or any value above the table size, gives invalidEnum instead of reading outside the
    // table.
    return (raw >= 1 && raw <= blendFactors.size()) ? blendFactors[raw - 1] : static_cast<VkBlendFactor>(invalidEnum);
}

VkLogicOp logicOpOf(RenderLogicOperation operation) {
    const auto raw = static_cast<std::uint32_t>(operation);
    return (raw >= 1 && raw <= logicOps.size()) ? logicOps[raw - 1] : static_cast<VkLogicOp>(invalidEnum);
}

float sampleCoordinateOf(std::int8_t position, const float range[2]) {
    // Maps -8 to 7 linearly onto the range, so -8 gives range[0] and 7 gives range[1]. With range
    // {0, 0.9375}, position 0 gives 8 × 0.9375 / 15 = 0.5.
    return (static_cast<float>(position) + 8.0f) * (range[1] - range[0]) / 15.0f + range[0];
}

VkRenderPass VulkanGraphicsPipeline::createRenderPass(VulkanDevice* device, const VkFormat* colorFormats,
                                                      std::uint32_t colorFormatsCount, VkFormat depthFormat,
                                                      VkSampleCountFlagBits sampleCount) {
    // Only the two pass arrays are cleared and refilled, and they must stay untouched until
    // vkCreateRenderPass returns.
    GraphicsScratch& scratch = graphicsScratch;
    scratch.passAttachments.clear();
    scratch.passReferences.clear();
    // Colour attachment i is also colour output i of the single subpass.
    for (std::uint32_t i = 0; i < colorFormatsCount; ++i) {
        scratch.passAttachments.push_back(
            attachmentDescriptionOf(colorFormats[i], sampleCount, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
        scratch.passReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    // When present, the depth attachment comes right after the colours, so with two colours it is
    // attachment 2. The subpass keeps this local's address, which stays valid until the create
    // call returns.
    const VkAttachmentReference depthReference{colorFormatsCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    if (depthFormat != VK_FORMAT_UNDEFINED) {
        VkAttachmentDescription depth = attachmentDescriptionOf(depthFormat, sampleCount, depthReference.layout);
        // attachmentDescriptionOf leaves stencil undefined, so it is set to load and store here,
        // keeping stencil contents across passes like every other attachment.
        depth.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        depth.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
        scratch.passAttachments.push_back(depth);
    }

    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorFormatsCount;
    subpass.pColorAttachments = scratch.passReferences.data();
    subpass.pDepthStencilAttachment = depthFormat != VK_FORMAT_UNDEFINED ? &depthReference : nullptr;
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<std::uint32_t>(scratch.passAttachments.size());
    info.pAttachments = scratch.passAttachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    // On failure vkSucceeded has already reported the call by name, and the caller gets null.
    if (!vkSucceeded(vkCreateRenderPass(device->device(), &info, nullptr, &renderPass), "vkCreateRenderPass")) {
        return VK_NULL_HANDLE;
    }
    return renderPass;
}

VulkanGraphicsPipeline::VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc)
    : VulkanPipeline(device, VulkanPipelineKind::GRAPHICS) {
    GraphicsScratch& scratch = graphicsScratch;
    // Counts above RenderMaxRenderTargets are clamped, and this clamped count drives the formats,
    // viewports and blend states alike.
    const std::uint32_t targetCount = std::min(desc.renderTargetCount, RenderMaxRenderTargets);
    // Cast straight into the flag bit; this works because Vulkan's sample-count bits equal their
    // counts (1, 2, 4, ...).
    const auto sampleCount = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);

    scratch.colorFormats.clear();
    for (std::uint32_t i = 0; i < targetCount; ++i) scratch.colorFormats.push_back(toVk(desc.renderTargetFormat[i]));
    const VkFormat depthFormat = toVk(desc.depthTargetFormat);
    renderPass_ = createRenderPass(device, scratch.colorFormats.data(), targetCount, depthFormat, sampleCount);
    // Without a render pass no pipeline is attempted, so pipeline_ stays null.
    if (renderPass_ == VK_NULL_HANDLE) return;

    // The single specialization info, held in the scratch's own storage, is shared by every stage.
    const VkSpecializationInfo* specialization =
        scratch.specialization.fill(desc.specConstants, desc.specConstantsCount);
    scratch.stages.clear();
    addStage(scratch.stages, VK_SHADER_STAGE_VERTEX_BIT, desc.vertexShader, specialization);
    addStage(scratch.stages, VK_SHADER_STAGE_GEOMETRY_BIT, desc.geometryShader, specialization);
    addStage(scratch.stages, VK_SHADER_STAGE_FRAGMENT_BIT, desc.pixelShader, specialization);

    scratch.bindings.clear();
    for (std::uint32_t i = 0; i < desc.inputSlotsCount; ++i) {
        const RenderInputSlot& slot = desc.inputSlots[i];
        // Any classification other than per-instance data is treated as per-vertex.
        const VkVertexInputRate rate = slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA
                                           ? VK_VERTEX_INPUT_RATE_INSTANCE
                                           : VK_VERTEX_INPUT_RATE_VERTEX;
        scratch.bindings.push_back({slot.index, slot.stride, rate});
    }
    scratch.attributes.clear();
    for (std::uint32_t i = 0; i < desc.inputElementsCount; ++i) {
        const RenderInputElement& element = desc.inputElements[i];
        // The binding comes from slotIndex, which matches a slot by its index field, not by its
        // position in inputSlots.
        scratch.attributes.push_back(
            {element.location, element.slotIndex, toVk(element.format), element.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<std::uint32_t>(scratch.bindings.size());
    vertexInput.pVertexBindingDescriptions = scratch.bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(scratch.attributes.size());
    vertexInput.pVertexAttributeDescriptions = scratch.attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    // Topology values 1 to 6 become Vulkan's 0 to 5.
    inputAssembly.topology = minusOne<VkPrimitiveTopology>(desc.primitiveTopology, 6);
    // Primitive restart is on exactly for the two strip topologies and off for every other.
    inputAssembly.primitiveRestartEnable = desc.primitiveTopology == RenderPrimitiveTopology::LINE_STRIP ||
                                           desc.primitiveTopology == RenderPrimitiveTopology::TRIANGLE_STRIP;

    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Viewports and scissors are dynamic, so only their counts are given. There is one per colour
    // target, one for a depth-only pipeline, and none when there is neither.
    viewport.viewportCount = targetCount > 0 ? targetCount : (depthFormat != VK_FORMAT_UNDEFINED ? 1 : 0);
    viewport.scissorCount = viewport.viewportCount;

    VkPipelineRasterizationStateCreateInfo rasterization{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Depth clamping is switched on exactly when depth clipping is off.
    rasterization.depthClampEnable = !desc.depthClipEnabled;
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    // Cull values 1 to 3 become 0 to 2, which are Vulkan's none, front-bit and back-bit values.
    rasterization.cullMode = minusOne<VkCullModeFlags>(desc.cullMode, 3);
    rasterization.frontFace = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                                   : VK_FRONT_FACE_CLOCKWISE;
    rasterization.lineWidth = 1.0f;
    // With dynamic bias the factors stay zero here and are supplied while recording. Otherwise
    // bias is enabled only when at least one of the three static values is nonzero.
    if (desc.dynamicDepthBiasEnabled) {
        rasterization.depthBiasEnable = VK_TRUE;
    } else if (desc.depthBias != 0 || desc.depthBiasClamp != 0.0f || desc.slopeScaledDepthBias != 0.0f) {
        rasterization.depthBiasEnable = VK_TRUE;
        // The integer bias is passed on as the constant factor without scaling.
        rasterization.depthBiasConstantFactor = static_cast<float>(desc.depthBias);
        rasterization.depthBiasClamp = desc.depthBiasClamp;
        rasterization.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
    }

    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = sampleCount;
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocations{
        VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT};
    if (desc.multisampling.sampleLocationsEnabled) {
        const float* range = device->sampleLocationProperties().sampleLocationCoordinateRange;
        // At most 16 locations are read, one per sample, for a 1 × 1 pixel grid.
        const std::uint32_t count = std::min<std::uint32_t>(desc.multisampling.sampleCount, 16);
        scratch.sampleLocations.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            const RenderSampleLocation& location = desc.multisampling.sampleLocations[i];
            scratch.sampleLocations.push_back(
                {sampleCoordinateOf(location.x, range), sampleCoordinateOf(location.y, range)});
        }
        sampleLocations.sampleLocationsEnable = VK_TRUE;
        sampleLocations.sampleLocationsInfo = {VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT};
        sampleLocations.sampleLocationsInfo.sampleLocationsPerPixel = sampleCount;
        sampleLocations.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
        sampleLocations.sampleLocationsInfo.sampleLocationsCount = count;
        sampleLocations.sampleLocationsInfo.pSampleLocations = scratch.sampleLocations.data();
        // The sample-locations struct is chained only when enabled. It is a local that lives until
        // the pipeline create call below.
        multisample.pNext = &sampleLocations;
    }

    VkPipelineDepthStencilStateCreateInfo depthStencil{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depthStencil.depthTestEnable = desc.depthEnabled;
    depthStencil.depthWriteEnable = desc.depthWriteEnabled;
    // Depth compare values 1 to 8 become Vulkan's 0 to 7.
    depthStencil.depthCompareOp = minusOne<VkCompareOp>(desc.depthFunction, 8);
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;
    depthStencil.stencilTestEnable = desc.stencilEnabled;
    depthStencil.front = stencilStateOf(desc.stencilFrontFace, desc);
    depthStencil.back = stencilStateOf(desc.stencilBackFace, desc);

    scratch.blends.clear();
    // There is one blend state per clamped colour target, in target order. Factors go through the
    // table, and blend ops 1 to 5 become 0 to 4.
    for (std::uint32_t i = 0; i < targetCount; ++i) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState state{};
        state.blendEnable = blend.blendEnabled;
        state.srcColorBlendFactor = blendFactorOf(blend.srcBlend);
        state.dstColorBlendFactor = blendFactorOf(blend.dstBlend);
        state.colorBlendOp = minusOne<VkBlendOp>(blend.blendOp, 5);
        state.srcAlphaBlendFactor = blendFactorOf(blend.srcBlendAlpha);
        state.dstAlphaBlendFactor = blendFactorOf(blend.dstBlendAlpha);
        state.alphaBlendOp = minusOne<VkBlendOp>(blend.blendOpAlpha, 5);
        // The write mask is passed through unchanged as Vulkan's colour component bits.
        state.colorWriteMask = blend.renderTargetWriteMask;
        scratch.blends.push_back(state);
    }
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.logicOpEnable = desc.logicOpEnabled;
    // The logic op is converted even when logic ops are disabled.
    colorBlend.logicOp = logicOpOf(desc.logicOp);
    colorBlend.attachmentCount = targetCount;
    colorBlend.pAttachments = scratch.blends.data();

    // assign replaces the previous contents: viewport and scissor are always dynamic, and depth
    // bias is dynamic only on request.
    scratch.dynamicStates.assign({VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR});
    if (desc.dynamicDepthBiasEnabled) scratch.dynamicStates.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<std::uint32_t>(scratch.dynamicStates.size());
    dynamic.pDynamicStates = scratch.dynamicStates.data();

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = static_cast<std::uint32_t>(scratch.stages.size());
    info.pStages = scratch.stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &rasterization;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    // desc.pipelineLayout must be a non-null VulkanPipelineLayout, because the cast is not
    // checked.
    info.layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout)->layout();
    info.renderPass = renderPass_;
    info.subpass = 0;
    // On failure the render pass is kept, and the destructor frees it.
    if (!vkSucceeded(vkCreateGraphicsPipelines(device->device(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline_),
                     "vkCreateGraphicsPipelines")) {
        pipeline_ = VK_NULL_HANDLE;
    }
}

// Each handle is destroyed only if it was created, so a constructor that stopped early leaves
// nothing else to free.
VulkanGraphicsPipeline::~VulkanGraphicsPipeline() {
    if (pipeline_ != VK_NULL_HANDLE) vkDestroyPipeline(device_->device(), pipeline_, nullptr);
    if (renderPass_ != VK_NULL_HANDLE) vkDestroyRenderPass(device_->device(), renderPass_, nullptr);
}

}  // namespace tessel
