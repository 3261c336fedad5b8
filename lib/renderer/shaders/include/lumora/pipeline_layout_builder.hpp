#pragma once
// Collects push-constant ranges and descriptor-set descriptions into one pipeline-layout
// description. A set's number is the order in which it was added, from 0.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "tessel/render_interface.hpp"

namespace Lumora {

class PipelineLayoutBuilder {
public:
    PipelineLayoutBuilder() = default;
    PipelineLayoutBuilder(const PipelineLayoutBuilder&) = delete;
    PipelineLayoutBuilder& operator=(const PipelineLayoutBuilder&) = delete;

    // Drops everything added before and opens the builder.
    void begin(bool isLocal = false, bool allowInputLayout = false);
    void addPushConstant(std::uint32_t binding, std::uint32_t set, std::uint32_t offset, std::uint32_t size,
                         tessel::RenderShaderStageFlags stageFlags);
    // Copies a finished set description (ranges and immutable samplers); returns its set number.
    std::uint32_t addDescriptorSet(const tessel::RenderDescriptorSetDesc& desc);
    // Sets 1 and 2 of the raster layouts: two boundless texture arrays with descriptor
    // indexing, else the tile textures with their samplers and the TMEM buffer.
    void addTextureDescriptorSets(const tessel::RenderDeviceCapabilities& capabilities);
    void end();
    // A new layout object of the finished description; the caller owns it.
    std::unique_ptr<tessel::RenderPipelineLayout> create(tessel::RenderDevice* device) const;

    std::vector<tessel::RenderPushConstantRange> pushConstantRanges;
    std::list<std::vector<const tessel::RenderSampler*>> samplerPointerVectors;
    std::vector<tessel::RenderDescriptorRange> descriptorRanges;
    std::vector<tessel::RenderDescriptorSetDesc> descriptorSetDescs;
    // Entry i: the index in `descriptorRanges` of set i's first range.
    std::vector<std::uint32_t> descriptorRangeIndexPerSet;
    std::vector<tessel::RenderRootDescriptorDesc> rootDescriptorDescs;
    tessel::RenderPipelineLayoutDesc pipelineLayoutDesc;
    bool open = false;
};

}  // namespace Lumora
