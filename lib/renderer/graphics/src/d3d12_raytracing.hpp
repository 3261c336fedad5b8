#pragma once
// The ray-tracing state object of a pipeline description, as the list of subobjects
// CreateStateObject (or AddToStateObject) takes. vkd3d has no state objects, so the records
// are our own, with the subobject numbering of the Direct3D 12 documentation.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d3d12_pipeline.hpp"
#include "d3d12_raytracing_api.hpp"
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

// A symbol is exported under the name it is known by (its export name, else its import
// name) as a rename of its import name in the library, as Vulkan calls the import name and
// knows the stage by the export name.
struct D3D12RaytracingExport {
    std::wstring name;
    std::wstring exportToRename;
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

class D3D12PipelineLayout;

// A ray-tracing pipeline as a state object, made anew or grown from the previous pipeline's,
// with one shader identifier per program it added.
class D3D12RaytracingPipeline final : public D3D12Pipeline {
public:
    D3D12RaytracingPipeline(D3D12Device* device, const RenderRaytracingPipelineDesc& desc,
                            const D3D12RaytracingPipeline* previousPipeline);
    ~D3D12RaytracingPipeline() override;

    void setName(const std::string&) override {}
    // A name that is not a program gives RenderNoProgram, whose records stay zero in a table.
    RenderPipelineProgram getProgram(const std::string& name) const override;

    ID3D12StateObject* stateObject() const { return stateObject_; }
    const D3D12PipelineLayout* layout() const { return layout_; }
    // The program's 32-byte identifier; null for an index the pipeline does not have.
    const std::uint8_t* shaderIdentifier(std::uint32_t program) const;

private:
    ID3D12StateObject* stateObject_ = nullptr;
    ID3D12StateObjectProperties* properties_ = nullptr;
    std::vector<std::array<std::uint8_t, D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES>> identifiers_;
    std::map<std::string, std::uint32_t> programs_;
    const D3D12PipelineLayout* layout_;
};

// Direct3D 12 has no acceleration-structure object: builds and views address the buffer.
class D3D12AccelerationStructure final : public RenderAccelerationStructure {
public:
    D3D12AccelerationStructure(D3D12Device* device, const RenderAccelerationStructureDesc& desc)
        : device_(device), desc_(desc) {}

    D3D12Device* device() const { return device_; }
    const RenderAccelerationStructureDesc& desc() const { return desc_; }
    // The GPU address of the structure's data; 0 without a buffer.
    D3D12_GPU_VIRTUAL_ADDRESS address() const;

private:
    D3D12Device* device_;
    RenderAccelerationStructureDesc desc_;
};

// The build flags of a build info (the same bits as Vulkan's).
D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS d3d12BuildFlags(bool preferFastBuild, bool preferFastTrace);

// One mesh as a triangles geometry; without an index buffer it has no index format or count.
D3D12_RAYTRACING_GEOMETRY_DESC d3d12MeshGeometry(const RenderBottomLevelASMesh& mesh);

// The geometry records a bottom-level info holds; false, with the list empty, when the data
// does not hold the info's `meshCount` records.
bool loadD3D12BottomLevelBuildData(const RenderBottomLevelASBuildInfo& info,
                                   std::vector<D3D12_RAYTRACING_GEOMETRY_DESC>* geometries);

}  // namespace tessel
