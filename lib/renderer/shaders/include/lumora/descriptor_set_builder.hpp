#pragma once
// Collects the ranges of one descriptor set: the description handed to the device to make
// a real set, or to a pipeline-layout builder as a template. Descriptors are numbered from
// 0 over all ranges in the order they were added; that index is what the set's writes take.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "tessel/render_interface.hpp"

namespace Lumora {

class DescriptorSetBuilder {
public:
    DescriptorSetBuilder() = default;
    // The renderer's descriptor sets derive from the builder and may be owned through it.
    virtual ~DescriptorSetBuilder() = default;
    DescriptorSetBuilder(const DescriptorSetBuilder&) = delete;
    DescriptorSetBuilder& operator=(const DescriptorSetBuilder&) = delete;

    // Drops everything added before and opens the builder.
    void begin();
    // Appends a range of `count` descriptors; returns the index of its first descriptor.
    std::uint32_t addRange(tessel::RenderDescriptorRangeType type, std::uint32_t count, std::uint32_t binding);
    // Appends a SAMPLER range fixed to a copy of `samplers`; returns its first descriptor index.
    std::uint32_t addImmutableSampler(std::uint32_t binding, const tessel::RenderSampler* const* samplers,
                                      std::uint32_t count = 1);
    void end(bool lastRangeIsBoundless = false, std::uint32_t boundlessRangeSize = 0);
    // Makes the set on `device` (replacing the one held); with no device the object stays a template.
    void create(tessel::RenderDevice* device);

    // Sampler copies live in list nodes so that the ranges' pointers into them never move.
    std::list<std::vector<const tessel::RenderSampler*>> samplerPointerVectors;
    std::vector<tessel::RenderDescriptorRange> descriptorRanges;
    tessel::RenderDescriptorSetDesc descriptorSetDesc;
    bool open = false;
    std::uint32_t descriptorCount = 0;
    std::unique_ptr<tessel::RenderDescriptorSet> descriptorSet;

private:
    std::uint32_t append(const tessel::RenderDescriptorRange& range);
};

}  // namespace Lumora
