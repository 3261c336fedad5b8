/*
 * Builds Direct3D 12 ray-tracing pipelines as state objects, plus helpers for acceleration
 * structures. buildD3D12RaytracingState first turns the description into owned wide strings and an
 * ordered list of subobject types. fillStateObject then lays out the API records in thread-local
 * storage and points each subobject at its record. The pipeline constructor passes that list to
 * CreateStateObject or AddToStateObject and fetches one shader identifier per program. The records
 * point into the build's strings, so the build must stay untouched until the state object exists.
 */
#include "d3d12_raytracing.hpp"

#include <cstring>

#include "d3d12_check.hpp"
#include "d3d12_device.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_resources.hpp"
#include "tessel/render_format.hpp"

namespace tessel {
namespace {

// A null name becomes empty; nameOrNull below turns empty hit group imports back into null.
std::wstring wideOrEmpty(const char* name) { return name != nullptr ? wideName(name) : std::wstring(); }

}  // namespace

void buildD3D12RaytracingState(const RenderRaytracingPipelineDesc& desc, bool hasPreviousPipeline,
                               D3D12RaytracingStateBuild* build) {
    *build = {};
    // Each library adds one DXIL library subobject and one export list, in the same order as
    // desc.libraries.
    for (std::uint32_t l = 0; l < desc.librariesCount; l++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        build->subobjects.push_back(D3D12StateSubobjectType::DXIL_LIBRARY);
        std::vector<D3D12RaytracingExport>& exports = build->libraryExports.emplace_back();
        for (std::uint32_t s = 0; s < library.symbolsCount; s++) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[s];
            // A symbol without an export name is exported under its import name; if both are null,
            // both strings are empty.
            const char* name = symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
            exports.push_back({wideOrEmpty(name), wideOrEmpty(symbol.importName)});
            // Every symbol of every library is associated with the layout's local root signature.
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
    // The order of these fixed subobjects matters: the association must come after the first local
    // root signature, which fillStateObject takes to be the layout's.
    build->subobjects.push_back(D3D12StateSubobjectType::RAYTRACING_SHADER_CONFIG);
    build->maxPayloadSize = desc.maxPayloadSize;
    build->maxAttributeSize = desc.maxAttributeSize;
    build->subobjects.push_back(D3D12StateSubobjectType::LOCAL_ROOT_SIGNATURE);
    build->subobjects.push_back(D3D12StateSubobjectType::SUBOBJECT_TO_EXPORTS_ASSOCIATION);
    // The device's own empty global and local root signatures.
    build->subobjects.push_back(D3D12StateSubobjectType::GLOBAL_ROOT_SIGNATURE);
    build->subobjects.push_back(D3D12StateSubobjectType::LOCAL_ROOT_SIGNATURE);
    build->subobjects.push_back(D3D12StateSubobjectType::STATE_OBJECT_CONFIG);
    // Allowing additions lets a later pipeline be added onto this state object.
    build->stateObjectFlags = desc.stateUpdateEnabled ? D3D12StateObjectFlagAllowStateObjectAdditions : 0;
    build->subobjects.push_back(D3D12StateSubobjectType::RAYTRACING_PIPELINE_CONFIG);
    build->maxTraceRecursionDepth = desc.maxRecursionDepth;
    // A previous pipeline is grown only when this description also enables state updates.
    build->addToPrevious = hasPreviousPipeline && desc.stateUpdateEnabled;
}

}  // namespace tessel

namespace tessel {
namespace {

// The records one state object's subobjects point at. Sized before any address is taken.
struct StateObjectRecords {
    // One export list per library; the records hold pointers into the build's strings rather than
    // copies.
    std::vector<std::vector<D3D12_EXPORT_DESC>> exports;
    std::vector<D3D12_DXIL_LIBRARY_DESC> libraries;
    std::vector<D3D12_HIT_GROUP_DESC> hitGroups;
    D3D12_RAYTRACING_SHADER_CONFIG shaderConfig{};
    D3D12_LOCAL_ROOT_SIGNATURE layoutRootSignature{};
    // Pointers into the build's localRootSignatureExports, one per symbol.
    std::vector<const WCHAR*> associatedExports;
    D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION association{};
    D3D12_GLOBAL_ROOT_SIGNATURE emptyGlobalRootSignature{};
    D3D12_LOCAL_ROOT_SIGNATURE emptyLocalRootSignature{};
    D3D12_STATE_OBJECT_CONFIG config{};
    D3D12_RAYTRACING_PIPELINE_CONFIG pipelineConfig{};
    std::vector<D3D12_STATE_SUBOBJECT> subobjects;
};

// Both are reused by every pipeline made on a thread, and each construction overwrites them before
// use.
thread_local D3D12RaytracingStateBuild stateBuild;
thread_local StateObjectRecords stateRecords;

bool raytracingCallSucceeded(HRESULT result, const char* call) {
    if (SUCCEEDED(result)) return true;
    reportD3D12Failure(call, result);
    return false;
}

// Direct3D 12 takes a null pointer for an absent import, not an empty string.
const WCHAR* nameOrNull(const std::wstring& name) { return name.empty() ? nullptr : name.c_str(); }

// No layout gives a null root signature.
ID3D12RootSignature* layoutRootSignatureOf(const RenderPipelineLayout* layout) {
    return layout != nullptr ? static_cast<const D3D12PipelineLayout*>(layout)->rootSignature() : nullptr;
}

// The subobjects of `build` in its order, pointing into `records`.
void fillStateObject(const RenderRaytracingPipelineDesc& desc, const D3D12RaytracingStateBuild& build,
                     D3D12Device* device, StateObjectRecords* records) {
    // Both outer vectors get their final size before any address into them is taken; each inner
    // export list is filled before its data pointer is stored.
    records->exports.assign(build.libraryExports.size(), {});
    records->libraries.assign(build.libraryExports.size(), {});
    for (std::size_t l = 0; l < build.libraryExports.size(); l++) {
        for (const D3D12RaytracingExport& entry : build.libraryExports[l]) {
            records->exports[l].push_back({entry.name.c_str(), entry.exportToRename.c_str(), D3D12_EXPORT_FLAG_NONE});
        }
        // desc.libraries lines up with build.libraryExports because the builder adds one export
        // list per library.
        const auto* shader = static_cast<const D3D12Shader*>(desc.libraries[l].shader);
        D3D12_DXIL_LIBRARY_DESC& library = records->libraries[l];
        // A null shader gives an empty library.
        library.DXILLibrary = {shader != nullptr ? shader->bytecode().data() : nullptr,
                               shader != nullptr ? shader->bytecode().size() : 0};
        library.NumExports = static_cast<UINT>(records->exports[l].size());
        library.pExports = records->exports[l].data();
    }
    // All hit group records are pushed before the loop below takes their addresses, so growth here
    // moves no pointer already stored.
    records->hitGroups.clear();
    for (const D3D12RaytracingHitGroup& hitGroup : build.hitGroups) {
        // The fields follow D3D12_HIT_GROUP_DESC order: export, type, any-hit, closest-hit,
        // intersection; every hit group is treated as triangles.
        records->hitGroups.push_back({hitGroup.hitGroupExport.c_str(), D3D12_HIT_GROUP_TYPE_TRIANGLES,
                                      nameOrNull(hitGroup.anyHitImport), nameOrNull(hitGroup.closestHitImport),
                                      nameOrNull(hitGroup.intersectionImport)});
    }
    records->shaderConfig = {build.maxPayloadSize, build.maxAttributeSize};
    records->layoutRootSignature = {layoutRootSignatureOf(desc.pipelineLayout)};
    records->associatedExports.clear();
    for (const std::wstring& name : build.localRootSignatureExports) records->associatedExports.push_back(name.c_str());
    // The device's ray-tracing layouts fill the global root signature and the second local one.
    records->emptyGlobalRootSignature = {layoutRootSignatureOf(device->rayTracingGlobalLayout())};
    records->emptyLocalRootSignature = {layoutRootSignatureOf(device->rayTracingLocalLayout())};
    records->config = {static_cast<D3D12_STATE_OBJECT_FLAGS>(build.stateObjectFlags)};
    records->pipelineConfig = {build.maxTraceRecursionDepth};

    // Sized once to the full count, so the association below can store the address of an earlier
    // element.
    records->subobjects.assign(build.subobjects.size(), {});
    // These counters walk the libraries and hit groups in the order the builder added their
    // subobjects.
    std::size_t library = 0;
    std::size_t hitGroup = 0;
    bool layoutSignatureDone = false;
    std::size_t layoutSignatureIndex = 0;
    for (std::size_t i = 0; i < build.subobjects.size(); i++) {
        D3D12_STATE_SUBOBJECT& subobject = records->subobjects[i];
        subobject.Type = static_cast<D3D12_STATE_SUBOBJECT_TYPE>(build.subobjects[i]);
        switch (build.subobjects[i]) {
            case D3D12StateSubobjectType::DXIL_LIBRARY:
                subobject.pDesc = &records->libraries[library++];
                break;
            case D3D12StateSubobjectType::HIT_GROUP:
                subobject.pDesc = &records->hitGroups[hitGroup++];
                break;
            case D3D12StateSubobjectType::RAYTRACING_SHADER_CONFIG:
                subobject.pDesc = &records->shaderConfig;
                break;
            // The first local root signature is the layout's, the second the device's empty one.
            case D3D12StateSubobjectType::LOCAL_ROOT_SIGNATURE:
                subobject.pDesc =
                    layoutSignatureDone ? &records->emptyLocalRootSignature : &records->layoutRootSignature;
                if (!layoutSignatureDone) layoutSignatureIndex = i;
                layoutSignatureDone = true;
                break;
            case D3D12StateSubobjectType::SUBOBJECT_TO_EXPORTS_ASSOCIATION:
                // Points at the layout's local root signature subobject, whose index was recorded
                // when it came earlier in the list, and lists every symbol name.
                records->association = {&records->subobjects[layoutSignatureIndex],
                                        static_cast<UINT>(records->associatedExports.size()),
                                        records->associatedExports.data()};
                subobject.pDesc = &records->association;
                break;
            case D3D12StateSubobjectType::GLOBAL_ROOT_SIGNATURE:
                subobject.pDesc = &records->emptyGlobalRootSignature;
                break;
            case D3D12StateSubobjectType::STATE_OBJECT_CONFIG:
                subobject.pDesc = &records->config;
                break;
            case D3D12StateSubobjectType::RAYTRACING_PIPELINE_CONFIG:
                subobject.pDesc = &records->pipelineConfig;
                break;
        }
    }
}

}  // namespace

D3D12RaytracingPipeline::D3D12RaytracingPipeline(D3D12Device* device, const RenderRaytracingPipelineDesc& desc,
                                                 const D3D12RaytracingPipeline* previousPipeline)
    : D3D12Pipeline(device, D3D12PipelineKind::RAYTRACING),
      layout_(static_cast<const D3D12PipelineLayout*>(desc.pipelineLayout)) {
    // A previous pipeline whose state object failed counts as none.
    const bool hasPrevious = previousPipeline != nullptr && previousPipeline->stateObject() != nullptr;
    // The fill stores pointers into stateBuild, so the build has to stay as it is until the state
    // object call below returns.
    buildD3D12RaytracingState(desc, hasPrevious, &stateBuild);
    fillStateObject(desc, stateBuild, device, &stateRecords);
    const D3D12_STATE_OBJECT_DESC stateDesc{D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE,
                                            static_cast<UINT>(stateRecords.subobjects.size()),
                                            stateRecords.subobjects.data()};
    if (stateBuild.addToPrevious) {
        ID3D12Device7* device7 = device->device7();
        // AddToStateObject needs ID3D12Device7 and CreateStateObject needs ID3D12Device5; a device
        // without the interface is reported as E_NOINTERFACE.
        const HRESULT result = device7 == nullptr ? E_NOINTERFACE
                                                  : device7->AddToStateObject(
                                                        &stateDesc, previousPipeline->stateObject(),
                                                        IID_ID3D12StateObject, reinterpret_cast<void**>(&stateObject_));
        if (!raytracingCallSucceeded(result, "AddToStateObject")) stateObject_ = nullptr;
    } else {
        ID3D12Device5* device5 = device->device5();
        const HRESULT result = device5 == nullptr ? E_NOINTERFACE
                                                  : device5->CreateStateObject(&stateDesc, IID_ID3D12StateObject,
                                                                               reinterpret_cast<void**>(&stateObject_));
        if (!raytracingCallSucceeded(result, "CreateStateObject")) stateObject_ = nullptr;
    }
    // With no state object, no identifiers are fetched and every getProgram gives RenderNoProgram.
    if (stateObject_ == nullptr) return;
    const HRESULT result =
        stateObject_->QueryInterface(IID_ID3D12StateObjectProperties, reinterpret_cast<void**>(&properties_));
    if (!raytracingCallSucceeded(result, "QueryInterface")) {
        properties_ = nullptr;
        return;
    }
    // Each program's index is its position in identifiers_; a name the state object does not know
    // keeps a zero-filled identifier. With a repeated name the later index wins, e.g. "a", "b",
    // "a" maps a to 2 and b to 1.
    for (const std::string& name : stateBuild.programNames) {
        std::array<std::uint8_t, D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES> identifier{};
        if (const void* found = properties_->GetShaderIdentifier(wideName(name).c_str())) {
            std::memcpy(identifier.data(), found, identifier.size());
        }
        programs_[name] = static_cast<std::uint32_t>(identifiers_.size());
        identifiers_.push_back(identifier);
    }
}

D3D12RaytracingPipeline::~D3D12RaytracingPipeline() {
    releaseCom(properties_);
    releaseCom(stateObject_);
}

RenderPipelineProgram D3D12RaytracingPipeline::getProgram(const std::string& name) const {
    const auto found = programs_.find(name);
    return {found != programs_.end() ? found->second : RenderNoProgram};
}

const std::uint8_t* D3D12RaytracingPipeline::shaderIdentifier(std::uint32_t program) const {
    // An index at or past the number of identifiers gives null.
    return program < identifiers_.size() ? identifiers_[program].data() : nullptr;
}

D3D12_GPU_VIRTUAL_ADDRESS D3D12AccelerationStructure::address() const {
    // E.g. a buffer at device address 65536 with offset 256 gives 65792.
    return desc_.buffer != nullptr ? desc_.buffer->getDeviceAddress() + desc_.offset : 0;
}

// Both preferences may be set together; neither gives no flags.
D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS d3d12BuildFlags(bool preferFastBuild, bool preferFastTrace) {
    return static_cast<D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS>(
        (preferFastTrace ? D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_TRACE : 0) |
        (preferFastBuild ? D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_BUILD : 0));
}

D3D12_RAYTRACING_GEOMETRY_DESC d3d12MeshGeometry(const RenderBottomLevelASMesh& mesh) {
    D3D12_RAYTRACING_GEOMETRY_DESC geometry{};
    geometry.Type = D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES;
    // Opaque only when the mesh says so; NO_DUPLICATE_ANYHIT_INVOCATION is set on every mesh.
    geometry.Flags =
        static_cast<D3D12_RAYTRACING_GEOMETRY_FLAGS>((mesh.isOpaque ? D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE : 0) |
                                                     D3D12_RAYTRACING_GEOMETRY_FLAG_NO_DUPLICATE_ANYHIT_INVOCATION);
    D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC& triangles = geometry.Triangles;
    // Zero means the geometry has no transform of its own.
    triangles.Transform3x4 = 0;
    triangles.VertexFormat = static_cast<DXGI_FORMAT>(toDXGI(mesh.vertexFormat));
    triangles.VertexCount = mesh.vertexCount;
    triangles.VertexBuffer = {
        mesh.vertexBuffer != nullptr ? mesh.vertexBuffer->getDeviceAddress() + mesh.vertexBufferOffset : 0,
        mesh.vertexStride};
    // Direct3D 12 asks for no index format and no indices when there is no index buffer.
    if (mesh.indexBuffer != nullptr) {
        triangles.IndexFormat = static_cast<DXGI_FORMAT>(toDXGI(mesh.indexFormat));
        triangles.IndexCount = mesh.indexCount;
        triangles.IndexBuffer = mesh.indexBuffer->getDeviceAddress() + mesh.indexBufferOffset;
    } else {
        // Index count and address stay zero from the value-initialisation.
        triangles.IndexFormat = DXGI_FORMAT_UNKNOWN;
    }
    return geometry;
}

bool loadD3D12BottomLevelBuildData(const RenderBottomLevelASBuildInfo& info,
                                   std::vector<D3D12_RAYTRACING_GEOMETRY_DESC>* geometries) {
    geometries->clear();
    // Widened to 64 bits before the multiply, so a large meshCount cannot wrap the product.
    const std::uint64_t bytes = std::uint64_t{info.meshCount} * sizeof(D3D12_RAYTRACING_GEOMETRY_DESC);
    // The list was cleared above, so a size mismatch returns false with the list empty.
    if (info.buildData.size() != bytes) return false;
    geometries->resize(info.meshCount);
    // Skipped for zero meshes, where both buffers may have no data.
    if (bytes != 0) std::memcpy(geometries->data(), info.buildData.data(), bytes);
    return true;
}

}  // namespace tessel
