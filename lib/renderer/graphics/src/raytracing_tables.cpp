/*
 * Lays out and fills shader binding tables, encodes top-level instance records and derives
 * dispatch regions. layoutShaderBindingTable must run before writeShaderBindingRecords, which
 * writes at the offsets and strides stored in the table info and into the buffer sized there.
 */
#include "raytracing_tables.hpp"

#include <cstring>

namespace tessel {
namespace {

// Rounds up to a multiple of alignment, so alignUp(40, 64) is 64; an alignment of 0 returns the
// value unchanged.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// Pairs one group's programs and count with the region of the table info that it fills.
struct GroupList {
    const RenderPipelineProgram* programs;
    std::uint32_t count;
    RenderShaderBindingGroupInfo* region;
};

// This order (ray generation, miss, hit group, callable) sets the order of the regions in the
// table.
std::array<GroupList, 4> groupLists(const RenderShaderBindingGroups& groups, RenderShaderBindingTableInfo* info) {
    return {{{groups.rayGen, groups.rayGenCount, &info->rayGen},
             {groups.miss, groups.missCount, &info->miss},
             {groups.hitGroup, groups.hitGroupCount, &info->hitGroup},
             {groups.callable, groups.callableCount, &info->callable}}};
}

}  // namespace

std::uint32_t vulkanShaderRecordStride(std::uint32_t handleSize, std::uint32_t handleAlignment,
                                       std::uint32_t baseAlignment) {
    return static_cast<std::uint32_t>(alignUp(alignUp(handleSize, handleAlignment), baseAlignment));
}

// Example: 2 root parameters give 32 + 16 = 48, aligned up to 64; 5 give 72, aligned up to 128.
std::uint32_t d3d12ShaderRecordStride(std::uint32_t rootCount) {
    return static_cast<std::uint32_t>(alignUp(32ull + 8ull * rootCount, 64));
}

// Example: stride 64 with counts 1, 2, 0 and 3 puts ray generation at 0 (64 bytes) and miss at 64
// (128 bytes). The hit group stays zeroed and callable goes at 192 (192 bytes). The total of 384
// sizes the buffer to 512.
void layoutShaderBindingTable(const RenderShaderBindingGroups& groups, std::uint32_t stride,
                              RenderShaderBindingTableInfo* info) {
    std::uint64_t total = 0;
    for (const GroupList& list : groupLists(groups, info)) {
        *list.region = {};
        if (list.count == 0) continue;
        list.region->offset = total;
        list.region->stride = stride;
        list.region->size = static_cast<std::uint64_t>(stride) * list.count;
        total += list.region->size;
    }
    info->tableBufferData.assign(alignUp(total, 256), 0);
}

void writeShaderBindingRecords(const RenderShaderBindingGroups& groups,
                               const std::function<const void*(std::uint32_t program)>& identifier,
                               std::uint32_t identifierSize, const std::vector<std::uint64_t>& rootArguments,
                               RenderShaderBindingTableInfo* info) {
    for (const GroupList& list : groupLists(groups, info)) {
        for (std::uint32_t i = 0; i < list.count; i++) {
            std::uint8_t* record = info->tableBufferData.data() + list.region->offset +
                                   static_cast<std::uint64_t>(list.region->stride) * i;
            const void* source = identifier(list.programs[i].programIndex);
            // A null identifier leaves the record's identifier bytes zero from the layout step.
            if (source != nullptr) std::memcpy(record, source, identifierSize);
            // The same root arguments follow the identifier in every record, so they must fit in
            // the stride after identifierSize bytes.
            if (!rootArguments.empty()) {
                std::memcpy(record + identifierSize, rootArguments.data(),
                            rootArguments.size() * sizeof(std::uint64_t));
            }
        }
    }
}

void writeInstanceRecord(const RenderTopLevelASInstance& instance, std::uint64_t bottomLevelAddress,
                         std::uint8_t* record) {
    // The first 48 bytes hold the 3x4 transform. The instance ID and the hit-group offset keep
    // only their low 24 bits, with the mask and the flags in the top 8 bits.
    std::memcpy(record, instance.transform, 48);
    const std::uint32_t idAndMask = (instance.instanceID & 0xFFFFFFu) | (instance.instanceMask & 0xFFu) << 24;
    const std::uint32_t offsetAndFlags =
        (instance.instanceContributionToHitGroupIndex & 0xFFFFFFu) | (instance.flags & 0xFFu) << 24;
    std::memcpy(record + 48, &idAndMask, 4);
    std::memcpy(record + 52, &offsetAndFlags, 4);
    std::memcpy(record + 56, &bottomLevelAddress, 8);
}

std::uint32_t meshPrimitiveCount(const RenderBottomLevelASMesh& mesh) {
    // Integer division drops leftover indices or vertices that do not form a whole triangle.
    return (mesh.indexBuffer != nullptr ? mesh.indexCount : mesh.vertexCount) / 3;
}

std::array<RaytracingRegion, 4> traceRaysRegions(std::uint64_t tableAddress, const RenderShaderBindingGroupsInfo& info,
                                                 bool vulkan) {
    const RenderShaderBindingGroupInfo* regions[] = {&info.rayGen, &info.miss, &info.hitGroup, &info.callable};
    std::array<RaytracingRegion, 4> result{};
    for (std::size_t i = 0; i < 4; i++) {
        const RenderShaderBindingGroupInfo& region = *regions[i];
        result[i].stride = region.stride;
        result[i].size = region.size;
        // An empty region keeps a start of 0.
        if (region.size != 0) {
            result[i].start =
                tableAddress + region.offset + static_cast<std::uint64_t>(region.startIndex) * region.stride;
        }
    }
    // Vulkan requires the ray-generation region's size to equal its stride, so only one record is
    // addressed.
    if (vulkan) result[0].size = result[0].stride;
    return result;
}

}  // namespace tessel
