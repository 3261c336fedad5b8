// Ray dispatches and acceleration-structure builds, recorded on the list's
// ID3D12GraphicsCommandList4; a list without it (vkd3d's) records none.
#include "d3d12_command_list.hpp"
#include "d3d12_raytracing.hpp"
#include "raytracing_tables.hpp"

namespace tessel {
namespace {

// Reused for every bottom-level build on this thread, which saves a new allocation each time.
// desc.pGeometryDescs points into it, so its contents must not change until
// BuildRaytracingAccelerationStructure returns.
thread_local std::vector<D3D12_RAYTRACING_GEOMETRY_DESC> bottomLevelGeometries;

// A null reference gives address 0. Otherwise the offset is added to the buffer's device address,
// so a buffer at 0x10000 with offset 256 gives 0x10100.
D3D12_GPU_VIRTUAL_ADDRESS gpuAddressOf(RenderBufferReference reference) {
    return reference.ref != nullptr ? reference.ref->getDeviceAddress() + reference.offset : 0;
}

// The static_cast relies on the structure having been made by this back end.
D3D12_GPU_VIRTUAL_ADDRESS structureAddressOf(const RenderAccelerationStructure* accelerationStructure) {
    return accelerationStructure != nullptr
               ? static_cast<const D3D12AccelerationStructure*>(accelerationStructure)->address()
               : 0;
}

}  // namespace

void D3D12CommandList::traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                 RenderBufferReference shaderBindingTable,
                                 const RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) {
    // With no ray-tracing interface the call records nothing.
    if (list4_ == nullptr) return;
    // Regions come back in the order ray generation, miss, hit group, callable, and are each read
    // by index below.
    const std::array<RaytracingRegion, 4> regions =
        traceRaysRegions(gpuAddressOf(shaderBindingTable), shaderBindingGroupsInfo, false);
    D3D12_DISPATCH_RAYS_DESC desc{};
    // The ray-generation record takes only start and size because it is a single record with no
    // stride.
    desc.RayGenerationShaderRecord = {regions[0].start, regions[0].size};
    desc.MissShaderTable = {regions[1].start, regions[1].size, regions[1].stride};
    desc.HitGroupTable = {regions[2].start, regions[2].size, regions[2].stride};
    desc.CallableShaderTable = {regions[3].start, regions[3].size, regions[3].stride};
    desc.Width = width;
    desc.Height = height;
    desc.Depth = depth;
    list4_->DispatchRays(&desc);
}

void D3D12CommandList::buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                          RenderBufferReference scratchBuffer,
                                          const RenderBottomLevelASBuildInfo& buildInfo) {
    // An info not filled by this back end's device holds no geometries to build.
    if (list4_ == nullptr || !loadD3D12BottomLevelBuildData(buildInfo, &bottomLevelGeometries)) return;
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC desc{};
    desc.DestAccelerationStructureData = structureAddressOf(dstAccelerationStructure);
    desc.Inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL;
    desc.Inputs.Flags = d3d12BuildFlags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    // meshCount must equal the number of geometries loaded into bottomLevelGeometries, or the
    // build reads past them.
    desc.Inputs.NumDescs = buildInfo.meshCount;
    desc.Inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    desc.Inputs.pGeometryDescs = bottomLevelGeometries.data();
    // A zero source means a fresh build rather than an update of an existing structure.
    desc.SourceAccelerationStructureData = 0;
    desc.ScratchAccelerationStructureData = gpuAddressOf(scratchBuffer);
    // Zero post-build info requests, so no sizes or other data are written back.
    list4_->BuildRaytracingAccelerationStructure(&desc, 0, nullptr);
}

void D3D12CommandList::buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                       RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                       const RenderTopLevelASBuildInfo& buildInfo) {
    if (list4_ == nullptr) return;
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC desc{};
    desc.DestAccelerationStructureData = structureAddressOf(dstAccelerationStructure);
    desc.Inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
    desc.Inputs.Flags = d3d12BuildFlags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    desc.Inputs.NumDescs = buildInfo.instanceCount;
    desc.Inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    // Instance descriptors are read from GPU memory at this address: instanceCount entries laid
    // out as an array.
    desc.Inputs.InstanceDescs = gpuAddressOf(instancesBuffer);
    desc.SourceAccelerationStructureData = 0;
    desc.ScratchAccelerationStructureData = gpuAddressOf(scratchBuffer);
    list4_->BuildRaytracingAccelerationStructure(&desc, 0, nullptr);
}

}  // namespace tessel
