#include "d3d12_raytracing.hpp"

#include "d3d12_resources.hpp"

namespace tessel {
namespace {

std::wstring wideOrEmpty(const char* name) { return name != nullptr ? wideName(name) : std::wstring(); }

}  // namespace

void buildD3D12RaytracingState(const RenderRaytracingPipelineDesc& desc, bool hasPreviousPipeline,
                               D3D12RaytracingStateBuild* build) {
    *build = {};
    for (std::uint32_t l = 0; l < desc.librariesCount; l++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        build->subobjects.push_back(D3D12StateSubobjectType::DXIL_LIBRARY);
        std::vector<D3D12RaytracingExport>& exports = build->libraryExports.emplace_back();
        for (std::uint32_t s = 0; s < library.symbolsCount; s++) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[s];
            const char* name = symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
            exports.push_back({wideOrEmpty(symbol.importName), wideOrEmpty(name)});
            build->localRootSignatureExports.push_back(wideOrEmpty(name));
            build->programNames.emplace_back(name != nullptr ? name : "");
        }
    }
    for (std::uint32_t h = 0; h < desc.hitGroupsCount; h++) {
        const RenderRaytracingPipelineHitGroup& hitGroup = desc.hitGroups[h];
        build->subobjects.push_back(D3D12StateSubobjectType::HIT_GROUP);
        build->hitGroups.push_back({wideOrEmpty(hitGroup.hitGroupName), wideOrEmpty(hitGroup.closestHitName),
                                    wideOrEmpty(hitGroup.anyHitName), wideOrEmpty(hitGroup.intersectionName)});
        build->programNames.emplace_back(hitGroup.hitGroupName != nullptr ? hitGroup.hitGroupName : "");
    }
    build->subobjects.push_back(D3D12StateSubobjectType::RAYTRACING_SHADER_CONFIG);
    build->maxPayloadSize = desc.maxPayloadSize;
    build->maxAttributeSize = desc.maxAttributeSize;
    build->subobjects.push_back(D3D12StateSubobjectType::LOCAL_ROOT_SIGNATURE);
    build->subobjects.push_back(D3D12StateSubobjectType::SUBOBJECT_TO_EXPORTS_ASSOCIATION);
    // The device's own empty global and local root signatures.
    build->subobjects.push_back(D3D12StateSubobjectType::GLOBAL_ROOT_SIGNATURE);
    build->subobjects.push_back(D3D12StateSubobjectType::LOCAL_ROOT_SIGNATURE);
    build->subobjects.push_back(D3D12StateSubobjectType::STATE_OBJECT_CONFIG);
    build->stateObjectFlags = desc.stateUpdateEnabled ? D3D12StateObjectFlagAllowStateObjectAdditions : 0;
    build->subobjects.push_back(D3D12StateSubobjectType::RAYTRACING_PIPELINE_CONFIG);
    build->maxTraceRecursionDepth = desc.maxRecursionDepth;
    build->addToPrevious = hasPreviousPipeline && desc.stateUpdateEnabled;
}

}  // namespace tessel
