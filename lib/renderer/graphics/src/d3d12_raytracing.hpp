#pragma once
// The ray-tracing state object of a pipeline description, as the list of subobjects
// CreateStateObject (or AddToStateObject) takes. vkd3d has no state objects, so the records
// are our own, with the subobject numbering of the Direct3D 12 documentation.

#include <cstdint>
#include <string>
#include <vector>

#include "d3d12_headers.hpp"
#include "tessel/render_raytracing_types.hpp"

namespace tessel {

enum class D3D12StateSubobjectType : std::uint32_t {
    STATE_OBJECT_CONFIG = 0,
    GLOBAL_ROOT_SIGNATURE = 1,
    LOCAL_ROOT_SIGNATURE = 2,
    DXIL_LIBRARY = 5,
    SUBOBJECT_TO_EXPORTS_ASSOCIATION = 7,
    RAYTRACING_SHADER_CONFIG = 9,
    RAYTRACING_PIPELINE_CONFIG = 10,
    HIT_GROUP = 11,
};
inline constexpr UINT D3D12StateObjectFlagAllowStateObjectAdditions = 0x4;

struct D3D12RaytracingExport {
    std::wstring name;            // the symbol's import name
    std::wstring exportToRename;  // its export name, or the import name without one
};

// Empty imports stand for none.
struct D3D12RaytracingHitGroup {
    std::wstring hitGroupExport;
    std::wstring closestHitImport;
    std::wstring anyHitImport;
    std::wstring intersectionImport;
};

struct D3D12RaytracingStateBuild {
    std::vector<D3D12StateSubobjectType> subobjects;  // in order
    std::vector<std::vector<D3D12RaytracingExport>> libraryExports;
    std::vector<D3D12RaytracingHitGroup> hitGroups;
    UINT maxPayloadSize = 0;
    UINT maxAttributeSize = 0;
    // The names the layout's local root signature is associated with: every symbol's.
    std::vector<std::wstring> localRootSignatureExports;
    UINT stateObjectFlags = 0;
    UINT maxTraceRecursionDepth = 0;
    // The programs in the order their identifiers are fetched: the symbols, then the hit groups.
    std::vector<std::string> programNames;
    // Added to the previous pipeline's state object rather than made anew.
    bool addToPrevious = false;
};

void buildD3D12RaytracingState(const RenderRaytracingPipelineDesc& desc, bool hasPreviousPipeline,
                               D3D12RaytracingStateBuild* build);

}  // namespace tessel
