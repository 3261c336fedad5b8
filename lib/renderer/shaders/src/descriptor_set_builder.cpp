/*
 * Builds one descriptor set description range by range and creates the set from it. The expected
 * order is begin, then addRange or addImmutableSampler for each range, then end, then create. Each
 * add returns the index of the range's first descriptor, a running sum of the counts added before
 * it.
 */
#include "lumora/descriptor_set_builder.hpp"

namespace Lumora {

using tessel::RenderDescriptorRange;
using tessel::RenderDescriptorRangeType;

void DescriptorSetBuilder::begin() {
    descriptorSetDesc = {};
    samplerPointerVectors.clear();
    descriptorRanges.clear();
    open = true;
    descriptorCount = 0;
}

// Example: ranges of counts 1, 1 and 3 return 0, 1 and 2, leaving descriptorCount at 5.
std::uint32_t DescriptorSetBuilder::append(const RenderDescriptorRange& range) {
    descriptorRanges.push_back(range);
    ++descriptorSetDesc.descriptorRangesCount;
    const std::uint32_t first = descriptorCount;
    descriptorCount += range.count;
    return first;
}

std::uint32_t DescriptorSetBuilder::addRange(RenderDescriptorRangeType type, std::uint32_t count,
                                             std::uint32_t binding) {
    return append({type, count, binding, nullptr});
}

std::uint32_t DescriptorSetBuilder::addImmutableSampler(std::uint32_t binding,
                                                        const tessel::RenderSampler* const* samplers,
                                                        std::uint32_t count) {
    // The sampler pointers are copied, so the caller's array need not outlive the builder.
    auto& copy = samplerPointerVectors.emplace_back(samplers, samplers + count);
    // A range of zero samplers is given a null sampler pointer.
    return append({RenderDescriptorRangeType::SAMPLER, count, binding, count == 0 ? nullptr : copy.data()});
}

void DescriptorSetBuilder::end(bool lastRangeIsBoundless, std::uint32_t boundlessRangeSize) {
    // The ranges pointer is taken only here, after every push_back, because growing the vector
    // would move its storage; an empty list gives null.
    descriptorSetDesc.descriptorRanges = descriptorRanges.empty() ? nullptr : descriptorRanges.data();
    descriptorSetDesc.lastRangeIsBoundless = lastRangeIsBoundless;
    descriptorSetDesc.boundlessRangeSize = boundlessRangeSize;
    open = false;
}

void DescriptorSetBuilder::create(tessel::RenderDevice* device) {
    // Without a device the existing set is left as it was, and only the description is built.
    if (device == nullptr) return;
    // The old set is released before the new one is created.
    descriptorSet.reset();
    descriptorSet = device->createDescriptorSet(descriptorSetDesc);
}

}  // namespace Lumora
