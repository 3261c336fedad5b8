/*
 * Builds Vulkan descriptor-set layouts, pools and sets from a RenderDescriptorSetDesc and writes
 * single descriptors into them. The layout flattens its ranges into one index space, range after
 * range, with each range taking as many indices as its count, and keeps per-index tables for the
 * owning binding and the range's first index. A descriptor set owns its layout and a private pool
 * sized for exactly one set. fillWrite turns a flat index into a binding and array element for
 * setBuffer, setTexture and setSampler, and each of those issues one vkUpdateDescriptorSets call.
 * Thread-local scratch arrays are reused for samplers, binding flags, type counts and pool sizes.
 */
#include "vulkan_descriptor_set.hpp"

#include <algorithm>

#include "vulkan_buffer.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_sampler.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

// Applied only to the last binding of a layout whose last range is boundless, so that binding can
// be updated after binding, left partly unwritten and sized at allocation time.
constexpr VkDescriptorBindingFlags boundlessBindingFlags = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT |
                                                           VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                                                           VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;

// Per-thread arrays reused by every set and layout made on the thread.
struct DescriptorScratch {
    std::vector<VkSampler> immutableSamplers;
    std::vector<VkDescriptorBindingFlags> bindingFlags;
    std::map<VkDescriptorType, std::uint32_t> typeCounts;
    std::vector<VkDescriptorPoolSize> poolSizes;
};
// thread_local so layouts and sets built concurrently on different threads never share these
// arrays.
thread_local DescriptorScratch descriptorScratch;

// Returns false for an empty range list even when the flag is set, which keeps bindingFlags.back()
// and the last-range checks away from an empty list.
bool lastRangeIsBoundless(const RenderDescriptorSetDesc& desc) {
    return desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
}

}  // namespace

VkDescriptorType descriptorTypeOf(RenderDescriptorRangeType type) {
    switch (type) {
        case RenderDescriptorRangeType::CONSTANT_BUFFER:
            return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        case RenderDescriptorRangeType::FORMATTED_BUFFER:
            return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
        case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
            return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
        case RenderDescriptorRangeType::TEXTURE:
            return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
            return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        case RenderDescriptorRangeType::SAMPLER:
            return VK_DESCRIPTOR_TYPE_SAMPLER;
        case RenderDescriptorRangeType::STRUCTURED_BUFFER:
        // Structured and byte-address buffers, read-only or read-write, all become storage
        // buffers, so they share one pool size in VulkanDescriptorSet.
        case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
        case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
        case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
            return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        case RenderDescriptorRangeType::ACCELERATION_STRUCTURE:
            return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
        default:
            return VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }
}

VulkanDescriptorSetLayout::VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& desc)
    : device_(device) {
    DescriptorScratch& scratch = descriptorScratch;
    scratch.immutableSamplers.clear();
    // Collects every immutable sampler before any binding takes a pointer into the list, because a
    // push_back after that could reallocate the list and leave earlier pointers dangling.
    for (std::uint32_t r = 0; r < desc.descriptorRangesCount; ++r) {
        const RenderDescriptorRange& range = desc.descriptorRanges[r];
        if (range.immutableSampler == nullptr) continue;
        for (std::uint32_t i = 0; i < range.count; ++i) {
            scratch.immutableSamplers.push_back(
                static_cast<const VulkanSampler*>(range.immutableSampler[i])->sampler());
        }
    }

    // Walks the collected samplers in the same range order as the first loop, so each range's
    // pointer lands on its own samplers.
    std::size_t samplerCursor = 0;
    for (std::uint32_t r = 0; r < desc.descriptorRangesCount; ++r) {
        const RenderDescriptorRange& range = desc.descriptorRanges[r];
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = range.binding;
        binding.descriptorType = descriptorTypeOf(range.type);
        binding.descriptorCount = range.count;
        // Every binding is visible to all shader stages.
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.immutableSampler != nullptr) {
            binding.pImmutableSamplers = scratch.immutableSamplers.data() + samplerCursor;
            samplerCursor += range.count;
        }
        // rangeBases_.size() is the number of flat indices made so far, which is this range's
        // first flat index; with ranges of count 2 and 3, rangeBases_ becomes {0,0,2,2,2} and
        // bindingPositions_ becomes {0,0,1,1,1}.
        const auto rangeBase = static_cast<std::uint32_t>(rangeBases_.size());
        rangeBases_.insert(rangeBases_.end(), range.count, rangeBase);
        bindingPositions_.insert(bindingPositions_.end(), range.count, static_cast<std::uint32_t>(bindings_.size()));
        bindings_.push_back(binding);
    }

    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(bindings_.size());
    info.pBindings = bindings_.data();
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    // The layout's update-after-bind-pool flag must accompany the binding's update-after-bind
    // flag; VulkanDescriptorSet creates its pool with the matching pool flag.
    if (lastRangeIsBoundless(desc)) {
        scratch.bindingFlags.assign(bindings_.size(), 0);
        scratch.bindingFlags.back() = boundlessBindingFlags;
        flagsInfo.bindingCount = info.bindingCount;
        flagsInfo.pBindingFlags = scratch.bindingFlags.data();
        info.pNext = &flagsInfo;
        info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }
    // On failure layout_ stays null, so the destructor skips destruction.
    if (!vkSucceeded(vkCreateDescriptorSetLayout(device->device(), &info, nullptr, &layout_),
                     "vkCreateDescriptorSetLayout")) {
        layout_ = VK_NULL_HANDLE;
    }
    // The bindings outlive this call; their sampler pointers into the scratch list do not.
    for (VkDescriptorSetLayoutBinding& binding : bindings_) binding.pImmutableSamplers = nullptr;
}

VulkanDescriptorSetLayout::~VulkanDescriptorSetLayout() {
    if (layout_ != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device_->device(), layout_, nullptr);
}

const VkDescriptorSetLayoutBinding* VulkanDescriptorSetLayout::bindingOf(std::uint32_t descriptorIndex) const {
    // Catches indices past the total of all range counts, including indices of a boundless range
    // beyond its declared count.
    if (descriptorIndex >= bindingPositions_.size()) return nullptr;
    return &bindings_[bindingPositions_[descriptorIndex]];
}

VkDescriptorPool VulkanDescriptorSet::createDescriptorPool(VulkanDevice* device,
                                                           const std::map<VkDescriptorType, std::uint32_t>& typeCounts,
                                                           bool updateAfterBind) {
    std::vector<VkDescriptorPoolSize>& sizes = descriptorScratch.poolSizes;
    sizes.clear();
    // The map holds one count per descriptor type, so each type gets a single pool size.
    for (const auto& [type, count] : typeCounts) sizes.push_back({type, count});
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.flags = updateAfterBind ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    // Each descriptor set owns its pool, so one set is all that is ever allocated from it.
    info.maxSets = 1;
    info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    info.pPoolSizes = sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (!vkSucceeded(vkCreateDescriptorPool(device->device(), &info, nullptr, &pool), "vkCreateDescriptorPool")) {
        return VK_NULL_HANDLE;
    }
    return pool;
}

VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc)
    : device_(device), layout_(device, desc) {
    const bool boundless = lastRangeIsBoundless(desc);
    // At least one descriptor, so a boundlessRangeSize of 0 still allocates 1.
    const std::uint32_t boundlessCount = std::max(desc.boundlessRangeSize, 1u);
    std::map<VkDescriptorType, std::uint32_t>& totals = descriptorScratch.typeCounts;
    totals.clear();
    for (std::uint32_t r = 0; r < desc.descriptorRangesCount; ++r) {
        const RenderDescriptorRange& range = desc.descriptorRanges[r];
        const bool isBoundless = boundless && r + 1 == desc.descriptorRangesCount;
        // Ranges of the same Vulkan type add together: a STRUCTURED_BUFFER range of 2 and a
        // BYTE_ADDRESS_BUFFER range of 3 give one STORAGE_BUFFER total of 5. The boundless last
        // range adds boundlessCount instead of its own count.
        totals[descriptorTypeOf(range.type)] += isBoundless ? boundlessCount : range.count;
    }

    pool_ = createDescriptorPool(device, totals, boundless);
    // With no pool, descriptorSet_ stays null and every setter returns through fillWrite without
    // writing.
    if (pool_ == VK_NULL_HANDLE) return;
    const VkDescriptorSetLayout setLayout = layout_.layout();
    VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorPool = pool_;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &setLayout;
    VkDescriptorSetVariableDescriptorCountAllocateInfo variableCount{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO};
    // Gives the boundless binding its actual size at allocation.
    if (boundless) {
        variableCount.descriptorSetCount = 1;
        variableCount.pDescriptorCounts = &boundlessCount;
        info.pNext = &variableCount;
    }
    if (!vkSucceeded(vkAllocateDescriptorSets(device->device(), &info, &descriptorSet_), "vkAllocateDescriptorSets")) {
        descriptorSet_ = VK_NULL_HANDLE;
    }
}

VulkanDescriptorSet::~VulkanDescriptorSet() {
    // Destroying the pool also frees the set allocated from it; layout_ is destroyed afterwards by
    // its own destructor.
    if (pool_ != VK_NULL_HANDLE) vkDestroyDescriptorPool(device_->device(), pool_, nullptr);
}

bool VulkanDescriptorSet::fillWrite(std::uint32_t descriptorIndex, VkWriteDescriptorSet& write) const {
    const VkDescriptorSetLayoutBinding* binding = layout_.bindingOf(descriptorIndex);
    if (binding == nullptr || descriptorSet_ == VK_NULL_HANDLE) return false;
    write = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = descriptorSet_;
    write.dstBinding = binding->binding;
    // Array element within the binding: with range bases {0,0,2,2,2}, flat index 3 becomes element
    // 1 of the second binding.
    write.dstArrayElement = descriptorIndex - layout_.rangeBaseOf(descriptorIndex);
    write.descriptorCount = 1;
    write.descriptorType = binding->descriptorType;
    return true;
}

void VulkanDescriptorSet::setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                                    const RenderBufferStructuredView* bufferStructuredView,
                                    const RenderBufferFormattedView* bufferFormattedView) {
    VkWriteDescriptorSet write;
    if (buffer == nullptr || !fillWrite(descriptorIndex, write)) return;
    const auto* vulkanBuffer = static_cast<const VulkanBuffer*>(buffer);
    VkDescriptorBufferInfo bufferInfo{};
    bufferInfo.buffer = vulkanBuffer->buffer();
    // A bufferSize of 0 means the whole buffer, as given by its desc.
    bufferInfo.range = bufferSize != 0 ? bufferSize : vulkanBuffer->desc().size;
    // Declared outside the branch because write holds its address until vkUpdateDescriptorSets
    // runs.
    VkBufferView texelView = VK_NULL_HANDLE;
    // A formatted view takes precedence; a structured view passed alongside it is ignored.
    if (bufferFormattedView != nullptr) {
        texelView = static_cast<const VulkanBufferFormattedView*>(bufferFormattedView)->view();
        write.pTexelBufferView = &texelView;
    } else if (bufferStructuredView != nullptr) {
        // Byte offset of the first element, formed in 64 bits: a stride of 16 and a firstElement
        // of 10 give 160.
        bufferInfo.offset =
            std::uint64_t{bufferStructuredView->structureByteStride} * bufferStructuredView->firstElement;
    }
    write.pBufferInfo = &bufferInfo;
    vkUpdateDescriptorSets(device_->device(), 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture,
                                     RenderTextureLayout textureLayout, const RenderTextureView* textureView) {
    VkWriteDescriptorSet write;
    if (texture == nullptr || !fillWrite(descriptorIndex, write)) return;
    VkDescriptorImageInfo imageInfo{};
    // An explicit view wins; otherwise the texture's default view is written.
    imageInfo.imageView = textureView != nullptr ? static_cast<const VulkanTextureView*>(textureView)->view()
                                                 : static_cast<const VulkanTexture*>(texture)->defaultView();
    imageInfo.imageLayout = imageLayoutOf(textureLayout);
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device_->device(), 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) {
    VkWriteDescriptorSet write;
    if (sampler == nullptr || !fillWrite(descriptorIndex, write)) return;
    VkDescriptorImageInfo imageInfo{};
    // Only the sampler field is filled; the image view and layout stay zeroed.
    imageInfo.sampler = static_cast<const VulkanSampler*>(sampler)->sampler();
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device_->device(), 1, &write, 0, nullptr);
}

}  // namespace tessel
