/*
 * Collects push-constant ranges and descriptor sets into vectors it owns and, on end, points the
 * layout description into them, so create passes the device a description whose arrays live in the
 * builder. Calls go begin, then the adds, then end, then create. Begin clears everything, so one
 * builder can be reused.
 */
#include "lumora/pipeline_layout_builder.hpp"

namespace Lumora {

void PipelineLayoutBuilder::begin(bool isLocal, bool allowInputLayout) {
    pipelineLayoutDesc = {};
    pipelineLayoutDesc.isLocal = isLocal;
    pipelineLayoutDesc.allowInputLayout = allowInputLayout;
    pushConstantRanges.clear();
    samplerPointerVectors.clear();
    descriptorRanges.clear();
    descriptorSetDescs.clear();
    descriptorRangeIndexPerSet.clear();
    rootDescriptorDescs.clear();
    open = true;
}

void PipelineLayoutBuilder::addPushConstant(std::uint32_t binding, std::uint32_t set, std::uint32_t offset,
                                            std::uint32_t size, tessel::RenderShaderStageFlags stageFlags) {
    // The range is only stored here; end attaches the array once no more ranges will be added.
    pushConstantRanges.push_back({binding, set, offset, size, stageFlags});
    ++pipelineLayoutDesc.pushConstantRangesCount;
}

std::uint32_t PipelineLayoutBuilder::addDescriptorSet(const tessel::RenderDescriptorSetDesc& desc) {
    // Marks where this set's ranges start in the flat range list: sets with 2 and 3 ranges start
    // at 0 and 2.
    descriptorRangeIndexPerSet.push_back(static_cast<std::uint32_t>(descriptorRanges.size()));
    descriptorSetDescs.push_back(desc);
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; ++i) {
        tessel::RenderDescriptorRange range = desc.descriptorRanges[i];
        if (range.immutableSampler != nullptr) {
            // The sampler pointers are copied into a vector the builder owns, so the caller's
            // array need not outlive it.
            auto& copy = samplerPointerVectors.emplace_back(range.immutableSampler, range.immutableSampler + range.count);
            range.immutableSampler = copy.data();
        }
        descriptorRanges.push_back(range);
    }
    // Returns the new set's index, which is 0 for the first set.
    return pipelineLayoutDesc.descriptorSetDescsCount++;
}

void PipelineLayoutBuilder::end() {
    if (pipelineLayoutDesc.pushConstantRangesCount != 0) {
        pipelineLayoutDesc.pushConstantRanges = pushConstantRanges.data();
    }
    if (pipelineLayoutDesc.descriptorSetDescsCount != 0) {
        // The range vector may have moved while sets were added.
        for (std::size_t set = 0; set < descriptorSetDescs.size(); ++set) {
            // A set without ranges gets a null pointer rather than an address in the list.
            descriptorSetDescs[set].descriptorRanges = descriptorSetDescs[set].descriptorRangesCount == 0
                                                           ? nullptr
                                                           : &descriptorRanges[descriptorRangeIndexPerSet[set]];
        }
        pipelineLayoutDesc.descriptorSetDescs = descriptorSetDescs.data();
    }
    if (pipelineLayoutDesc.rootDescriptorDescsCount != 0) {
        pipelineLayoutDesc.rootDescriptorDescs = rootDescriptorDescs.data();
    }
    // create reads the pointers set above, so the builder must stay alive and unchanged until the
    // layout is created.
    open = false;
}

std::unique_ptr<tessel::RenderPipelineLayout> PipelineLayoutBuilder::create(tessel::RenderDevice* device) const {
    return device->createPipelineLayout(pipelineLayoutDesc);
}

}  // namespace Lumora
