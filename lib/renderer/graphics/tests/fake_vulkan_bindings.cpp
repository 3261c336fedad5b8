// The fake's entry points for descriptors, samplers, framebuffers, queries, shaders,
// pipelines and the recording commands: each keeps a copy of what it was given.

#include <cstring>

#include "fake_vulkan.hpp"

namespace tessel::test_support {
namespace {

// Shorthand for the live fake; like every entry point here, it requires one to exist.
FakeVulkan& fake() { return FakeVulkan::current(); }

// Walks a pNext chain and returns the first structure whose sType matches, reinterpreted as
// Record, or nullptr when the chain is empty or has no match. Record must be the structure that
// type names, since nothing else is checked.
template <typename Record>
const Record* findInChain(const void* next, VkStructureType type) {
    for (auto* link = static_cast<const ChainLink*>(next); link != nullptr;
         link = static_cast<const ChainLink*>(link->pNext)) {
        if (link->sType == type) return reinterpret_cast<const Record*>(link);
    }
    return nullptr;
}

// Copies count items into a vector. A null pointer gives an empty vector whatever count says,
// which lets optional Vulkan arrays be recorded without a separate check.
template <typename T>
std::vector<T> listOf(const T* items, std::uint32_t count) {
    return items == nullptr ? std::vector<T>{} : std::vector<T>(items, items + count);
}

// Records a shader stage's type, entry name and specialization constants. A null pName is stored
// as "<null>" because a std::string cannot be built from a null pointer. Specialization data is
// kept as 32-bit words, dataSize / 4 rounded down: 12 bytes give 3 words and 10 bytes give 2, so
// trailing bytes of a size not divisible by 4 are not kept.
RecordedStage stageOf(const VkPipelineShaderStageCreateInfo& info) {
    RecordedStage stage{info.stage, info.pName != nullptr ? info.pName : "<null>", {}, {}};
    if (const VkSpecializationInfo* specialization = info.pSpecializationInfo) {
        stage.specializationEntries = listOf(specialization->pMapEntries, specialization->mapEntryCount);
        const auto* words = static_cast<const std::uint32_t*>(specialization->pData);
        stage.specializationData.assign(words, words + specialization->dataSize / 4);
    }
    return stage;
}

// --- objects ---

VKAPI_ATTR VkResult VKAPI_CALL createDescriptorSetLayout(VkDevice, const VkDescriptorSetLayoutCreateInfo* info,
                                                         const VkAllocationCallbacks*, VkDescriptorSetLayout* out) {
    // Records the flags and a copy of each binding. A configured failure returns before anything
    // is appended, so setLayouts grows only on success.
    if (VkResult result = fakeFailure("vkCreateDescriptorSetLayout")) return result;
    RecordedSetLayout record{info->flags, listOf(info->pBindings, info->bindingCount), {}, {}};
    // One sampler list per binding, in binding order, so immutableSamplers[i] belongs to
    // bindings[i]; a binding without immutable samplers gets an empty list.
    for (const VkDescriptorSetLayoutBinding& binding : record.bindings) {
        record.immutableSamplers.push_back(listOf(binding.pImmutableSamplers, binding.descriptorCount));
    }
    using FlagsInfo = VkDescriptorSetLayoutBindingFlagsCreateInfo;
    // Binding flags are copied only when the flags structure is chained; otherwise bindingFlags
    // stays empty, which lets a test tell an absent structure from one holding all-zero flags.
    if (const auto* flags =
            findInChain<FlagsInfo>(info->pNext, VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO)) {
        record.bindingFlags = listOf(flags->pBindingFlags, flags->bindingCount);
    }
    fake().setLayouts.push_back(record);
    *out = newHandle<VkDescriptorSetLayout>();
    return VK_SUCCESS;
}

// Records the flags, maxSets and pool sizes in creation order. The returned handle carries no link
// to the record, so tests match pools by index.
VKAPI_ATTR VkResult VKAPI_CALL createDescriptorPool(VkDevice, const VkDescriptorPoolCreateInfo* info,
                                                    const VkAllocationCallbacks*, VkDescriptorPool* out) {
    if (VkResult result = fakeFailure("vkCreateDescriptorPool")) return result;
    fake().descriptorPools.push_back({info->flags, info->maxSets, listOf(info->pPoolSizes, info->poolSizeCount)});
    *out = newHandle<VkDescriptorPool>();
    return VK_SUCCESS;
}

// Appends one entry per call: the variable counts when the count structure is chained, an empty
// list otherwise. The set layouts in the allocate info are not read, and one fresh handle goes
// into out[0].
VKAPI_ATTR VkResult VKAPI_CALL allocateDescriptorSets(VkDevice, const VkDescriptorSetAllocateInfo* info,
                                                      VkDescriptorSet* out) {
    if (VkResult result = fakeFailure("vkAllocateDescriptorSets")) return result;
    using CountInfo = VkDescriptorSetVariableDescriptorCountAllocateInfo;
    const auto* counts =
        findInChain<CountInfo>(info->pNext, VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO);
    fake().variableDescriptorCounts.push_back(counts != nullptr
                                                  ? listOf(counts->pDescriptorCounts, counts->descriptorSetCount)
                                                  : std::vector<std::uint32_t>{});
    *out = newHandle<VkDescriptorSet>();
    return VK_SUCCESS;
}

// Keeps a copy of each write with its image, buffer and texel-view pointers cleared, because those
// arrays belong to the caller and need not exist when a test inspects the record. Destination set,
// binding, array element, count and type survive. Copy operations are ignored.
VKAPI_ATTR void VKAPI_CALL updateDescriptorSets(VkDevice, std::uint32_t count, const VkWriteDescriptorSet* writes,
                                                std::uint32_t, const VkCopyDescriptorSet*) {
    for (std::uint32_t i = 0; i < count; ++i) {
        VkWriteDescriptorSet write = writes[i];
        write.pImageInfo = nullptr;
        write.pBufferInfo = nullptr;
        write.pTexelBufferView = nullptr;
        fake().descriptorWrites.push_back(write);
    }
}

// Stores the whole create info by value; its pNext is kept as the raw pointer the caller passed.
VKAPI_ATTR VkResult VKAPI_CALL createSampler(VkDevice, const VkSamplerCreateInfo* info, const VkAllocationCallbacks*,
                                             VkSampler* out) {
    if (VkResult result = fakeFailure("vkCreateSampler")) return result;
    fake().samplers.push_back(*info);
    *out = newHandle<VkSampler>();
    return VK_SUCCESS;
}

// Reads the attachments and the first subpass only; further subpasses and dependencies are not
// recorded, and pSubpasses must hold at least one entry.
VKAPI_ATTR VkResult VKAPI_CALL createRenderPass(VkDevice, const VkRenderPassCreateInfo* info,
                                                const VkAllocationCallbacks*, VkRenderPass* out) {
    if (VkResult result = fakeFailure("vkCreateRenderPass")) return result;
    RecordedRenderPass record;
    record.attachments = listOf(info->pAttachments, info->attachmentCount);
    const VkSubpassDescription& subpass = info->pSubpasses[0];
    record.colorReferences = listOf(subpass.pColorAttachments, subpass.colorAttachmentCount);
    // A subpass without depth leaves depthReference zero-initialised, so hasDepth, not the
    // reference, tells whether depth was requested.
    record.hasDepth = subpass.pDepthStencilAttachment != nullptr;
    if (record.hasDepth) record.depthReference = *subpass.pDepthStencilAttachment;
    fake().renderPasses.push_back(record);
    *out = newHandle<VkRenderPass>();
    return VK_SUCCESS;
}

// Only the framebuffer's width and height are kept; its attachments and layer count are not.
VKAPI_ATTR VkResult VKAPI_CALL createFramebuffer(VkDevice, const VkFramebufferCreateInfo* info,
                                                 const VkAllocationCallbacks*, VkFramebuffer* out) {
    if (VkResult result = fakeFailure("vkCreateFramebuffer")) return result;
    fake().framebufferSizes.push_back({info->width, info->height});
    *out = newHandle<VkFramebuffer>();
    return VK_SUCCESS;
}

// No query state is stored: results come from queryTicks, whichever pool is asked.
VKAPI_ATTR VkResult VKAPI_CALL createQueryPool(VkDevice, const VkQueryPoolCreateInfo*, const VkAllocationCallbacks*,
                                               VkQueryPool* out) {
    if (VkResult result = fakeFailure("vkCreateQueryPool")) return result;
    *out = newHandle<VkQueryPool>();
    return VK_SUCCESS;
}

// Writes queryTicks[first + i] as a 64-bit value at byte offset i * stride, whatever the result
// flags say. With first 2, count 2 and stride 8, ticks[2] lands at bytes 0-7 and ticks[3] at bytes
// 8-15. queryTicks.at throws std::out_of_range when the test supplied too few ticks.
VKAPI_ATTR VkResult VKAPI_CALL getQueryPoolResults(VkDevice, VkQueryPool, std::uint32_t first, std::uint32_t count,
                                                   std::size_t, void* data, VkDeviceSize stride, VkQueryResultFlags) {
    if (VkResult result = fakeFailure("vkGetQueryPoolResults")) return result;
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::memcpy(bytes + i * stride, &fake().queryTicks.at(first + i), sizeof(std::uint64_t));
    }
    return VK_SUCCESS;
}

// The SPIR-V code is not read; only a handle is given out.
VKAPI_ATTR VkResult VKAPI_CALL createShaderModule(VkDevice, const VkShaderModuleCreateInfo*,
                                                  const VkAllocationCallbacks*, VkShaderModule* out) {
    if (VkResult result = fakeFailure("vkCreateShaderModule")) return result;
    *out = newHandle<VkShaderModule>();
    return VK_SUCCESS;
}

// Push-constant ranges and the set-layout count go into two parallel vectors, so index i of each
// describes the i-th layout created; layout handles themselves are not kept.
VKAPI_ATTR VkResult VKAPI_CALL createPipelineLayout(VkDevice, const VkPipelineLayoutCreateInfo* info,
                                                    const VkAllocationCallbacks*, VkPipelineLayout* out) {
    if (VkResult result = fakeFailure("vkCreatePipelineLayout")) return result;
    fake().pipelineLayouts.push_back(listOf(info->pPushConstantRanges, info->pushConstantRangeCount));
    fake().pipelineLayoutSetCounts.push_back(info->setLayoutCount);
    *out = newHandle<VkPipelineLayout>();
    return VK_SUCCESS;
}

// Reads info[0] and writes out[0]; the count argument is not used. Every state pointer read below
// (vertex input, input assembly, viewport, rasterization, multisample, depth-stencil, color blend
// and dynamic) is dereferenced, so the caller must supply all of them.
VKAPI_ATTR VkResult VKAPI_CALL createGraphicsPipelines(VkDevice, VkPipelineCache, std::uint32_t,
                                                       const VkGraphicsPipelineCreateInfo* info,
                                                       const VkAllocationCallbacks*, VkPipeline* out) {
    if (VkResult result = fakeFailure("vkCreateGraphicsPipelines")) return result;
    RecordedGraphicsPipeline record{};
    // Stages keep the caller's order, each converted through stageOf.
    for (std::uint32_t i = 0; i < info->stageCount; ++i) record.stages.push_back(stageOf(info->pStages[i]));
    const VkPipelineVertexInputStateCreateInfo& input = *info->pVertexInputState;
    record.vertexBindings = listOf(input.pVertexBindingDescriptions, input.vertexBindingDescriptionCount);
    record.vertexAttributes = listOf(input.pVertexAttributeDescriptions, input.vertexAttributeDescriptionCount);
    record.topology = info->pInputAssemblyState->topology;
    record.primitiveRestart = info->pInputAssemblyState->primitiveRestartEnable;
    record.viewportCount = info->pViewportState->viewportCount;
    record.scissorCount = info->pViewportState->scissorCount;
    // Rasterization state is copied whole, and its pNext stays a raw caller pointer.
    record.rasterization = *info->pRasterizationState;
    record.samples = info->pMultisampleState->rasterizationSamples;
    using LocationsInfo = VkPipelineSampleLocationsStateCreateInfoEXT;
    // Sample locations come from the structure chained to the multisample state, not to the
    // pipeline create info; without that structure, sampleLocations stays empty.
    if (const auto* locations = findInChain<LocationsInfo>(
            info->pMultisampleState->pNext, VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT)) {
        record.sampleLocations = listOf(locations->sampleLocationsInfo.pSampleLocations,
                                        locations->sampleLocationsInfo.sampleLocationsCount);
    }
    // Depth-stencil state is copied whole, like rasterization.
    record.depthStencil = *info->pDepthStencilState;
    record.logicOpEnable = info->pColorBlendState->logicOpEnable;
    record.logicOp = info->pColorBlendState->logicOp;
    record.blends = listOf(info->pColorBlendState->pAttachments, info->pColorBlendState->attachmentCount);
    // Dynamic states are kept in the caller's order; a null pDynamicStates array gives an empty
    // list through listOf.
    record.dynamicStates = listOf(info->pDynamicState->pDynamicStates, info->pDynamicState->dynamicStateCount);
    fake().graphicsPipelines.push_back(record);
    *out = newHandle<VkPipeline>();
    return VK_SUCCESS;
}

// Only the compute shader stage is recorded; the layout and base pipeline are not.
VKAPI_ATTR VkResult VKAPI_CALL createComputePipelines(VkDevice, VkPipelineCache, std::uint32_t,
                                                      const VkComputePipelineCreateInfo* info,
                                                      const VkAllocationCallbacks*, VkPipeline* out) {
    if (VkResult result = fakeFailure("vkCreateComputePipelines")) return result;
    fake().computePipelines.push_back(stageOf(info->stage));
    *out = newHandle<VkPipeline>();
    return VK_SUCCESS;
}

// --- commands ---

void record(const char* name) { fake().commands.names.emplace_back(name); }

// Each command entry point appends its name without the vkCmd prefix through record. names is a
// single list for all command buffers, so it shows the order of calls but not which buffer
// received them.
VKAPI_ATTR void VKAPI_CALL cmdBeginRenderPass(VkCommandBuffer, const VkRenderPassBeginInfo*, VkSubpassContents) {
    record("BeginRenderPass");
}
VKAPI_ATTR void VKAPI_CALL cmdEndRenderPass(VkCommandBuffer) { record("EndRenderPass"); }
VKAPI_ATTR void VKAPI_CALL cmdDraw(VkCommandBuffer, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    record("Draw");
}
VKAPI_ATTR void VKAPI_CALL cmdDrawIndexed(VkCommandBuffer, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                                          std::uint32_t) {
    record("DrawIndexed");
}
VKAPI_ATTR void VKAPI_CALL cmdDispatch(VkCommandBuffer, std::uint32_t, std::uint32_t, std::uint32_t) {
    record("Dispatch");
}
VKAPI_ATTR void VKAPI_CALL cmdBindPipeline(VkCommandBuffer, VkPipelineBindPoint, VkPipeline) { record("BindPipeline"); }
VKAPI_ATTR void VKAPI_CALL cmdBindDescriptorSets(VkCommandBuffer, VkPipelineBindPoint, VkPipelineLayout, std::uint32_t,
                                                 std::uint32_t, const VkDescriptorSet*, std::uint32_t,
                                                 const std::uint32_t*) {
    record("BindDescriptorSets");
}
// Only the stage mask, offset and size are kept; the constant bytes themselves are not copied.
VKAPI_ATTR void VKAPI_CALL cmdPushConstants(VkCommandBuffer, VkPipelineLayout, VkShaderStageFlags stages,
                                            std::uint32_t offset, std::uint32_t size, const void*) {
    record("PushConstants");
    fake().commands.pushConstants.push_back({stages, offset, size});
}
// Appends the bound buffer handles; the first binding and the offsets are dropped, so several
// calls concatenate into one list.
VKAPI_ATTR void VKAPI_CALL cmdBindVertexBuffers(VkCommandBuffer, std::uint32_t, std::uint32_t count,
                                                const VkBuffer* buffers, const VkDeviceSize*) {
    record("BindVertexBuffers");
    fake().commands.vertexBuffers.insert(fake().commands.vertexBuffers.end(), buffers, buffers + count);
}
VKAPI_ATTR void VKAPI_CALL cmdBindIndexBuffer(VkCommandBuffer, VkBuffer, VkDeviceSize, VkIndexType) {
    record("BindIndexBuffer");
}
VKAPI_ATTR void VKAPI_CALL cmdSetViewport(VkCommandBuffer, std::uint32_t, std::uint32_t, const VkViewport*) {
    record("SetViewport");
}
// Scissor rectangles from every call are concatenated in call order, while viewports are recorded
// by name only.
VKAPI_ATTR void VKAPI_CALL cmdSetScissor(VkCommandBuffer, std::uint32_t, std::uint32_t count,
                                         const VkRect2D* scissors) {
    record("SetScissor");
    fake().commands.scissors.insert(fake().commands.scissors.end(), scissors, scissors + count);
}
VKAPI_ATTR void VKAPI_CALL cmdSetDepthBias(VkCommandBuffer, float, float, float) { record("SetDepthBias"); }
// Attachments and rectangles go into two separate flat lists, so the grouping of each call's
// attachments with its rectangles is not kept.
VKAPI_ATTR void VKAPI_CALL cmdClearAttachments(VkCommandBuffer, std::uint32_t attachmentCount,
                                               const VkClearAttachment* attachments, std::uint32_t rectCount,
                                               const VkClearRect* rects) {
    record("ClearAttachments");
    RecordedCommands& commands = fake().commands;
    commands.clearAttachments.insert(commands.clearAttachments.end(), attachments, attachments + attachmentCount);
    commands.clearRects.insert(commands.clearRects.end(), rects, rects + rectCount);
}
// Both copy directions append to the same bufferImageCopies list; the names list tells which
// direction each call took.
VKAPI_ATTR void VKAPI_CALL cmdCopyBufferToImage(VkCommandBuffer, VkBuffer, VkImage, VkImageLayout, std::uint32_t count,
                                                const VkBufferImageCopy* regions) {
    record("CopyBufferToImage");
    fake().commands.bufferImageCopies.insert(fake().commands.bufferImageCopies.end(), regions, regions + count);
}
VKAPI_ATTR void VKAPI_CALL cmdCopyImageToBuffer(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, std::uint32_t count,
                                                const VkBufferImageCopy* regions) {
    record("CopyImageToBuffer");
    fake().commands.bufferImageCopies.insert(fake().commands.bufferImageCopies.end(), regions, regions + count);
}
// Image copies and resolves record their regions only; image handles and layouts are not kept.
VKAPI_ATTR void VKAPI_CALL cmdCopyImage(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout,
                                        std::uint32_t count, const VkImageCopy* regions) {
    record("CopyImage");
    fake().commands.imageCopies.insert(fake().commands.imageCopies.end(), regions, regions + count);
}
VKAPI_ATTR void VKAPI_CALL cmdResolveImage(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout,
                                           std::uint32_t count, const VkImageResolve* regions) {
    record("ResolveImage");
    fake().commands.resolves.insert(fake().commands.resolves.end(), regions, regions + count);
}
// Query commands are recorded by name only; the pool, the query index and the timestamp stage are
// dropped.
VKAPI_ATTR void VKAPI_CALL cmdResetQueryPool(VkCommandBuffer, VkQueryPool, std::uint32_t, std::uint32_t) {
    record("ResetQueryPool");
}
VKAPI_ATTR void VKAPI_CALL cmdWriteTimestamp(VkCommandBuffer, VkPipelineStageFlagBits, VkQueryPool, std::uint32_t) {
    record("WriteTimestamp");
}

// Same cast to PFN_vkVoidFunction as the core table, so each function here must also match its
// Vulkan prototype.
#define ENTRY(name, function) \
    { name, reinterpret_cast<PFN_vkVoidFunction>(function) }

// Looked up by FakeVulkan::getInstanceProcAddr after the core table. The destroy entries share the
// do-nothing destroyHandle template, since these objects hold no state in the fake.
const std::map<std::string, PFN_vkVoidFunction> bindingEntryPoints = {
    ENTRY("vkCreateDescriptorSetLayout", createDescriptorSetLayout),
    ENTRY("vkDestroyDescriptorSetLayout", destroyHandle<VkDescriptorSetLayout>),
    ENTRY("vkCreateDescriptorPool", createDescriptorPool),
    ENTRY("vkDestroyDescriptorPool", destroyHandle<VkDescriptorPool>),
    ENTRY("vkAllocateDescriptorSets", allocateDescriptorSets),
    ENTRY("vkUpdateDescriptorSets", updateDescriptorSets),
    ENTRY("vkCreateSampler", createSampler),
    ENTRY("vkDestroySampler", destroyHandle<VkSampler>),
    ENTRY("vkCreateRenderPass", createRenderPass),
    ENTRY("vkDestroyRenderPass", destroyHandle<VkRenderPass>),
    ENTRY("vkCreateFramebuffer", createFramebuffer),
    ENTRY("vkDestroyFramebuffer", destroyHandle<VkFramebuffer>),
    ENTRY("vkCreateQueryPool", createQueryPool),
    ENTRY("vkDestroyQueryPool", destroyHandle<VkQueryPool>),
    ENTRY("vkGetQueryPoolResults", getQueryPoolResults),
    ENTRY("vkCreateShaderModule", createShaderModule),
    ENTRY("vkDestroyShaderModule", destroyHandle<VkShaderModule>),
    ENTRY("vkCreatePipelineLayout", createPipelineLayout),
    ENTRY("vkDestroyPipelineLayout", destroyHandle<VkPipelineLayout>),
    ENTRY("vkCreateGraphicsPipelines", createGraphicsPipelines),
    ENTRY("vkCreateComputePipelines", createComputePipelines),
    ENTRY("vkDestroyPipeline", destroyHandle<VkPipeline>),
    ENTRY("vkCmdBeginRenderPass", cmdBeginRenderPass),
    ENTRY("vkCmdEndRenderPass", cmdEndRenderPass),
    ENTRY("vkCmdDraw", cmdDraw),
    ENTRY("vkCmdDrawIndexed", cmdDrawIndexed),
    ENTRY("vkCmdDispatch", cmdDispatch),
    ENTRY("vkCmdBindPipeline", cmdBindPipeline),
    ENTRY("vkCmdBindDescriptorSets", cmdBindDescriptorSets),
    ENTRY("vkCmdPushConstants", cmdPushConstants),
    ENTRY("vkCmdBindVertexBuffers", cmdBindVertexBuffers),
    ENTRY("vkCmdBindIndexBuffer", cmdBindIndexBuffer),
    ENTRY("vkCmdSetViewport", cmdSetViewport),
    ENTRY("vkCmdSetScissor", cmdSetScissor),
    ENTRY("vkCmdSetDepthBias", cmdSetDepthBias),
    ENTRY("vkCmdClearAttachments", cmdClearAttachments),
    ENTRY("vkCmdCopyBufferToImage", cmdCopyBufferToImage),
    ENTRY("vkCmdCopyImageToBuffer", cmdCopyImageToBuffer),
    ENTRY("vkCmdCopyImage", cmdCopyImage),
    ENTRY("vkCmdResolveImage", cmdResolveImage),
    ENTRY("vkCmdResetQueryPool", cmdResetQueryPool),
    ENTRY("vkCmdWriteTimestamp", cmdWriteTimestamp),
};

#undef ENTRY

}  // namespace

// Gives getInstanceProcAddr access to the table, which has internal linkage inside the unnamed
// namespace.
const std::map<std::string, PFN_vkVoidFunction>& fakeBindingEntryPoints() { return bindingEntryPoints; }

}  // namespace tessel::test_support
