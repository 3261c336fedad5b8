// The Direct3D 12 device's ray-tracing operations: state-object pipelines, acceleration
// structures in buffers, the infos their builds take and shader binding tables.
#include <cstring>

#include "d3d12_descriptor_set.hpp"
#include "d3d12_device.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_raytracing.hpp"
#include "raytracing_tables.hpp"

namespace tessel {
namespace {

// Per-thread scratch for setBottomLevelASBuildInfo: clear keeps its capacity, so repeated calls
// reuse the storage, and thread_local lets threads fill infos at once without sharing it.
thread_local std::vector<D3D12_RAYTRACING_GEOMETRY_DESC> meshGeometryDescs;
// Per-thread root arguments for setShaderBindingTableInfo, rebuilt by assign on every call so no
// values carry over from an earlier table.
thread_local std::vector<std::uint64_t> localRootArguments;

// The sizes of a build, raised to multiples of 256; zero without ray tracing.
void prebuildSizes(ID3D12Device5* device5, const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS& inputs,
                   std::uint64_t* scratchSize, std::uint64_t* accelerationStructureSize) {
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO prebuild{};
    if (device5 != nullptr) device5->GetRaytracingAccelerationStructurePrebuildInfo(&inputs, &prebuild);
    *scratchSize = alignTo256(prebuild.ScratchDataSizeInBytes);
    *accelerationStructureSize = alignTo256(prebuild.ResultDataMaxSizeInBytes);
}

}  // namespace

// previousPipeline is cast without a check, so it must be null or a D3D12RaytracingPipeline.
std::unique_ptr<RenderPipeline> D3D12Device::createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                      const RenderPipeline* previousPipeline) {
    return std::make_unique<D3D12RaytracingPipeline>(this, desc,
                                                     static_cast<const D3D12RaytracingPipeline*>(previousPipeline));
}

std::unique_ptr<RenderAccelerationStructure> D3D12Device::createAccelerationStructure(
    const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<D3D12AccelerationStructure>(this, desc);
}

// Converts each mesh to a D3D12 geometry desc, asks the device for build sizes, and copies the
// descs as raw bytes into info.buildData, so the info keeps its own copy after the next call on
// this thread clears the scratch vector.
void D3D12Device::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                            std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
    meshGeometryDescs.clear();
    for (std::uint32_t i = 0; i < meshCount; i++) meshGeometryDescs.push_back(d3d12MeshGeometry(meshes[i]));
    info.meshCount = meshCount;
    info.primitiveCount = 0;  // Vulkan's alone
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS inputs{};
    inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL;
    inputs.Flags = d3d12BuildFlags(preferFastBuild, preferFastTrace);
    inputs.NumDescs = meshCount;
    inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    // Points into the thread-local vector; prebuildSizes reads it before this call returns.
    inputs.pGeometryDescs = meshGeometryDescs.data();
    prebuildSizes(device5_, inputs, &info.scratchSize, &info.accelerationStructureSize);
    // For 3 meshes bytes is 3 * sizeof(D3D12_RAYTRACING_GEOMETRY_DESC); for 0 it is 0 and memcpy
    // is skipped, since data() of an empty vector may be null.
    const std::size_t bytes = meshGeometryDescs.size() * sizeof(D3D12_RAYTRACING_GEOMETRY_DESC);
    info.buildData.resize(bytes);
    if (bytes != 0) std::memcpy(info.buildData.data(), meshGeometryDescs.data(), bytes);
}

void D3D12Device::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                         std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
    // The count is widened to 64 bits before the multiply so a large count cannot wrap in 32 bits;
    // the buffer is zero-filled and rounded up to a multiple of 256, so padding after the last
    // record stays zero.
    info.instancesBufferData.assign(alignTo256(std::uint64_t{instanceCount} * RaytracingInstanceRecordSize), 0);
    for (std::uint32_t i = 0; i < instanceCount; i++) {
        const RenderTopLevelASInstance& instance = instances[i];
        // An instance without a bottom-level structure gets address 0; otherwise the offset is
        // added to that structure's device address.
        const std::uint64_t bottomLevelAddress =
            instance.bottomLevelAS != nullptr
                ? instance.bottomLevelAS->getDeviceAddress() + instance.bottomLevelASOffset
                : 0;
        writeInstanceRecord(instance, bottomLevelAddress,
                            info.instancesBufferData.data() + std::size_t{i} * RaytracingInstanceRecordSize);
    }
    info.instanceCount = instanceCount;
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS inputs{};
    inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
    inputs.Flags = d3d12BuildFlags(preferFastBuild, preferFastTrace);
    // InstanceDescs is left unset; only the type, flags and count go to the size query.
    inputs.NumDescs = instanceCount;
    inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    prebuildSizes(device5_, inputs, &info.scratchSize, &info.accelerationStructureSize);
}

// Builds the local root arguments from the given descriptor sets, then lays out the table with a
// record stride for rootCount arguments and writes the records from each program's shader
// identifier and those arguments.
void D3D12Device::setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                            const RenderPipeline* pipeline,
                                            RenderDescriptorSet* const* descriptorSets) {
    const auto* raytracingPipeline = static_cast<const D3D12RaytracingPipeline*>(pipeline);
    const D3D12PipelineLayout* layout = raytracingPipeline->layout();
    // Without a layout rootCount is 0, so no root arguments are written and the stride is the one
    // for zero arguments.
    const std::uint32_t rootCount = layout != nullptr ? layout->rootCount() : 0;
    // Every set given writes the GPU handles of its first view and first sampler into the
    // root parameters of its tables; a set without descriptors of a kind has no such table.
    localRootArguments.assign(rootCount, 0);
    if (layout != nullptr && descriptorSets != nullptr) {
        const std::vector<std::uint32_t>& viewTables = layout->setTableRootIndices();
        const std::vector<std::uint32_t>& samplerTables = layout->setSamplerTableRootIndices();
        // descriptorSets must hold one entry, possibly null, for each view table index of the
        // layout.
        for (std::size_t s = 0; s < viewTables.size(); s++) {
            const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSets[s]);
            if (set == nullptr) continue;
            // The root index is checked against rootCount, so an index beyond the layout's root
            // count is skipped rather than written past the vector.
            if (set->viewRunCount() != 0 && viewTables[s] < rootCount) {
                localRootArguments[viewTables[s]] = viewHeap_->getGPUHandleAt(set->viewRunOffset()).ptr;
            }
            // samplerTables may be shorter than viewTables, hence the size check before indexing
            // it.
            if (set->samplerRunCount() != 0 && s < samplerTables.size() && samplerTables[s] < rootCount) {
                localRootArguments[samplerTables[s]] = samplerHeap_->getGPUHandleAt(set->samplerRunOffset()).ptr;
            }
        }
    }
    layoutShaderBindingTable(groups, d3d12ShaderRecordStride(rootCount), &info);
    // The lambda maps a program index to the pipeline's identifier of
    // D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES bytes.
    writeShaderBindingRecords(
        groups, [&](std::uint32_t program) -> const void* { return raytracingPipeline->shaderIdentifier(program); },
        D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES, localRootArguments, &info);
}

}  // namespace tessel
