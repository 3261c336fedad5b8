/*
 * Declares the records and COM interfaces that a renderer needs to build ray-tracing state
 * objects, build and copy acceleration structures, and dispatch rays through Direct3D 12. A state
 * object is described by a D3D12_STATE_OBJECT_DESC. Its array of D3D12_STATE_SUBOBJECT entries
 * each pairs a type tag with a pointer to the record that the tag names. Acceleration structures
 * are sized with GetRaytracingAccelerationStructurePrebuildInfo and then built from a
 * D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC on an ID3D12GraphicsCommandList4, and rays
 * are launched with DispatchRays after SetPipelineState1. The interface structs hold no data: only
 * the order of their pure virtual methods matters, because it fixes the slot each call goes
 * through.
 */
#pragma once
// The Direct3D 12 ray-tracing interfaces and records (state objects, acceleration-structure
// builds, ray dispatch) as the Direct3D 12 documentation declares them. vkd3d 1.2 declares
// none of them and implements none: on vkd3d, QueryInterface for these interfaces fails and
// the device reports no ray tracing. The interfaces keep the documented inheritance and
// method order, so a runtime that offers them is called through the right slots; the
// records of methods the back end never calls are only named.

#include "d3d12_headers.hpp"

// --- records of methods the back end does not call ---
struct D3D12_PIPELINE_STATE_STREAM_DESC;
// These are incomplete types, used only behind pointers in the method signatures below, so they
// can be passed through but never built, sized or read here.
struct D3D12_PROTECTED_RESOURCE_SESSION_DESC;
struct D3D12_PROTECTED_RESOURCE_SESSION_DESC1;
struct D3D12_RESOURCE_ALLOCATION_INFO1;
struct D3D12_META_COMMAND_DESC;
struct D3D12_META_COMMAND_PARAMETER_DESC;
struct D3D12_SERIALIZED_DATA_DRIVER_MATCHING_IDENTIFIER;
struct D3D12_RENDER_PASS_RENDER_TARGET_DESC;
struct D3D12_RENDER_PASS_DEPTH_STENCIL_DESC;
struct D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_DESC;
struct ID3D12ProtectedResourceSession;
struct ID3D12LifetimeOwner;
struct ID3D12MetaCommand;
// Each of these enums has a single enumerator so that the parameter type exists. The fixed int
// underlying type makes each parameter the size of a 32-bit integer, as the calling convention
// expects.
enum D3D12_RESIDENCY_FLAGS : int { D3D12_RESIDENCY_FLAG_NONE = 0 };
enum D3D12_COMMAND_LIST_FLAGS : int { D3D12_COMMAND_LIST_FLAG_NONE = 0 };
enum D3D12_META_COMMAND_PARAMETER_STAGE : int { D3D12_META_COMMAND_PARAMETER_STAGE_CREATION = 0 };
enum D3D12_SERIALIZED_DATA_TYPE : int { D3D12_SERIALIZED_DATA_RAYTRACING_ACCELERATION_STRUCTURE = 0 };
enum D3D12_DRIVER_MATCHING_IDENTIFIER_STATUS : int { D3D12_DRIVER_MATCHING_IDENTIFIER_COMPATIBLE_WITH_DEVICE = 0 };
enum D3D12_BACKGROUND_PROCESSING_MODE : int { D3D12_BACKGROUND_PROCESSING_MODE_ALLOWED = 0 };
enum D3D12_MEASUREMENTS_ACTION : int { D3D12_MEASUREMENTS_ACTION_KEEP_ALL = 0 };
enum D3D12_RENDER_PASS_FLAGS : int { D3D12_RENDER_PASS_FLAG_NONE = 0 };
enum D3D12_RAYTRACING_ACCELERATION_STRUCTURE_COPY_MODE : int {
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_COPY_MODE_CLONE = 0
};

// --- state objects ---
constexpr UINT D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES = 32;

// The runtime reads these numbers to decide which record a subobject's pDesc points at. Value 4 is
// skipped, so renumbering any entry would make the runtime read pDesc as the wrong record.
enum D3D12_STATE_SUBOBJECT_TYPE : int {
    D3D12_STATE_SUBOBJECT_TYPE_STATE_OBJECT_CONFIG = 0,
    D3D12_STATE_SUBOBJECT_TYPE_GLOBAL_ROOT_SIGNATURE = 1,
    D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE = 2,
    D3D12_STATE_SUBOBJECT_TYPE_NODE_MASK = 3,
    D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY = 5,
    D3D12_STATE_SUBOBJECT_TYPE_EXISTING_COLLECTION = 6,
    D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION = 7,
    D3D12_STATE_SUBOBJECT_TYPE_DXIL_SUBOBJECT_TO_EXPORTS_ASSOCIATION = 8,
    D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG = 9,
    D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_PIPELINE_CONFIG = 10,
    D3D12_STATE_SUBOBJECT_TYPE_HIT_GROUP = 11,
};
// pDesc is untyped, so nothing checks it against Type. For example, a HIT_GROUP entry must point
// at a D3D12_HIT_GROUP_DESC, and a DXIL_LIBRARY entry must point at a D3D12_DXIL_LIBRARY_DESC.
struct D3D12_STATE_SUBOBJECT {
    D3D12_STATE_SUBOBJECT_TYPE Type;
    const void* pDesc;
};

// The values are single bits meant to be OR-ed together. Because the result is no longer one
// enumerator, combining them needs a cast back to this enum type.
enum D3D12_STATE_OBJECT_FLAGS : int {
    D3D12_STATE_OBJECT_FLAG_NONE = 0,
    D3D12_STATE_OBJECT_FLAG_ALLOW_LOCAL_DEPENDENCIES_ON_EXTERNAL_DEFINITIONS = 0x1,
    D3D12_STATE_OBJECT_FLAG_ALLOW_EXTERNAL_DEPENDENCIES_ON_LOCAL_DEFINITIONS = 0x2,
    D3D12_STATE_OBJECT_FLAG_ALLOW_STATE_OBJECT_ADDITIONS = 0x4,
};
struct D3D12_STATE_OBJECT_CONFIG {
    D3D12_STATE_OBJECT_FLAGS Flags;
};
struct D3D12_GLOBAL_ROOT_SIGNATURE {
    ID3D12RootSignature* pGlobalRootSignature;
};
struct D3D12_LOCAL_ROOT_SIGNATURE {
    ID3D12RootSignature* pLocalRootSignature;
};

enum D3D12_EXPORT_FLAGS : int { D3D12_EXPORT_FLAG_NONE = 0 };
struct D3D12_EXPORT_DESC {
    const WCHAR* Name;
    const WCHAR* ExportToRename;
    D3D12_EXPORT_FLAGS Flags;
};
// NumExports counts the entries in pExports. DXILLibrary carries the compiled library bytes that
// the export names refer to.
struct D3D12_DXIL_LIBRARY_DESC {
    D3D12_SHADER_BYTECODE DXILLibrary;
    UINT NumExports;
    D3D12_EXPORT_DESC* pExports;
};
// pSubobjectToAssociate holds the address of another D3D12_STATE_SUBOBJECT. If that subobject
// lives in a container that still grows, its address can move and leave this pointer dangling, so
// take the address only once the array is final.
struct D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION {
    const D3D12_STATE_SUBOBJECT* pSubobjectToAssociate;
    UINT NumExports;
    const WCHAR** pExports;
};

enum D3D12_HIT_GROUP_TYPE : int {
    D3D12_HIT_GROUP_TYPE_TRIANGLES = 0,
    D3D12_HIT_GROUP_TYPE_PROCEDURAL_PRIMITIVE = 1,
};
// HitGroupExport is the name later passed to GetShaderIdentifier. The three import fields name
// shaders exported by a library subobject, and Type decides whether IntersectionShaderImport has a
// role.
struct D3D12_HIT_GROUP_DESC {
    const WCHAR* HitGroupExport;
    D3D12_HIT_GROUP_TYPE Type;
    const WCHAR* AnyHitShaderImport;
    const WCHAR* ClosestHitShaderImport;
    const WCHAR* IntersectionShaderImport;
};
// Both limits are byte counts shared by every shader in the pipeline that this config is
// associated with.
struct D3D12_RAYTRACING_SHADER_CONFIG {
    UINT MaxPayloadSizeInBytes;
    UINT MaxAttributeSizeInBytes;
};
struct D3D12_RAYTRACING_PIPELINE_CONFIG {
    UINT MaxTraceRecursionDepth;
};

// The gap between 0 and 3 must stay, since the runtime compares against these exact numbers.
enum D3D12_STATE_OBJECT_TYPE : int {
    D3D12_STATE_OBJECT_TYPE_COLLECTION = 0,
    D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE = 3,
};
// NumSubobjects counts the entries in pSubobjects, and the pointers inside those entries must stay
// valid for as long as the creating call reads them.
struct D3D12_STATE_OBJECT_DESC {
    D3D12_STATE_OBJECT_TYPE Type;
    UINT NumSubobjects;
    const D3D12_STATE_SUBOBJECT* pSubobjects;
};

// --- acceleration structures ---
struct D3D12_GPU_VIRTUAL_ADDRESS_AND_STRIDE {
    D3D12_GPU_VIRTUAL_ADDRESS StartAddress;
    UINT64 StrideInBytes;
};
// A contiguous GPU region given as a start address plus a byte size, with no record stride.
struct D3D12_GPU_VIRTUAL_ADDRESS_RANGE {
    D3D12_GPU_VIRTUAL_ADDRESS StartAddress;
    UINT64 SizeInBytes;
};
// A GPU table of equal-sized records. For example, three 64-byte records give SizeInBytes 192 and
// StrideInBytes 64.
struct D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE {
    D3D12_GPU_VIRTUAL_ADDRESS StartAddress;
    UINT64 SizeInBytes;
    UINT64 StrideInBytes;
};

enum D3D12_RAYTRACING_GEOMETRY_FLAGS : int {
    D3D12_RAYTRACING_GEOMETRY_FLAG_NONE = 0,
    D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE = 0x1,
    D3D12_RAYTRACING_GEOMETRY_FLAG_NO_DUPLICATE_ANYHIT_INVOCATION = 0x2,
};
enum D3D12_RAYTRACING_GEOMETRY_TYPE : int {
    D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES = 0,
    D3D12_RAYTRACING_GEOMETRY_TYPE_PROCEDURAL_PRIMITIVE_AABBS = 1,
};
// IndexCount and VertexCount are element counts, not bytes. VertexBuffer's stride is the distance
// between vertices, for example 12 for tightly packed three-float positions.
struct D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC {
    D3D12_GPU_VIRTUAL_ADDRESS Transform3x4;
    DXGI_FORMAT IndexFormat;
    DXGI_FORMAT VertexFormat;
    UINT IndexCount;
    UINT VertexCount;
    D3D12_GPU_VIRTUAL_ADDRESS IndexBuffer;
    D3D12_GPU_VIRTUAL_ADDRESS_AND_STRIDE VertexBuffer;
};
struct D3D12_RAYTRACING_GEOMETRY_AABBS_DESC {
    UINT64 AABBCount;
    D3D12_GPU_VIRTUAL_ADDRESS_AND_STRIDE AABBs;
};
// Type selects which union member is read: TRIANGLES reads Triangles, and
// PROCEDURAL_PRIMITIVE_AABBS reads AABBs. Filling the other member leaves the selected one
// undefined.
struct D3D12_RAYTRACING_GEOMETRY_DESC {
    D3D12_RAYTRACING_GEOMETRY_TYPE Type;
    D3D12_RAYTRACING_GEOMETRY_FLAGS Flags;
    union {
        D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC Triangles;
        D3D12_RAYTRACING_GEOMETRY_AABBS_DESC AABBs;
    };
};

// These are bit flags, combined with OR like the state-object flags above.
enum D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS : int {
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_NONE = 0,
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE = 0x1,
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_COMPACTION = 0x2,
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_TRACE = 0x4,
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_BUILD = 0x8,
};
enum D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE : int {
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL = 0,
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL = 1,
};
enum D3D12_ELEMENTS_LAYOUT : int {
    D3D12_ELEMENTS_LAYOUT_ARRAY = 0,
    D3D12_ELEMENTS_LAYOUT_ARRAY_OF_POINTERS = 1,
};
// The union is read according to Type and DescsLayout. TOP_LEVEL reads InstanceDescs as a GPU
// address. BOTTOM_LEVEL with ARRAY reads pGeometryDescs, and with ARRAY_OF_POINTERS it reads
// ppGeometryDescs. NumDescs counts instances or geometries to match.
struct D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS {
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE Type;
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS Flags;
    UINT NumDescs;
    D3D12_ELEMENTS_LAYOUT DescsLayout;
    union {
        D3D12_GPU_VIRTUAL_ADDRESS InstanceDescs;
        const D3D12_RAYTRACING_GEOMETRY_DESC* pGeometryDescs;
        const D3D12_RAYTRACING_GEOMETRY_DESC* const* ppGeometryDescs;
    };
};
// The destination and scratch addresses must point at memory sized from the prebuild info for the
// same Inputs. SourceAccelerationStructureData is the structure read from when rebuilding an
// existing one.
struct D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC {
    D3D12_GPU_VIRTUAL_ADDRESS DestAccelerationStructureData;
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS Inputs;
    D3D12_GPU_VIRTUAL_ADDRESS SourceAccelerationStructureData;
    D3D12_GPU_VIRTUAL_ADDRESS ScratchAccelerationStructureData;
};
// Filled by GetRaytracingAccelerationStructurePrebuildInfo. The first field sizes the destination
// buffer, the second the scratch buffer of a full build, and the third the scratch buffer of an
// update.
struct D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO {
    UINT64 ResultDataMaxSizeInBytes;
    UINT64 ScratchDataSizeInBytes;
    UINT64 UpdateScratchDataSizeInBytes;
};

// --- ray dispatch ---
struct D3D12_DISPATCH_RAYS_DESC {
    // The ray-generation entry is a single record, so it is a plain range. The three tables carry
    // a stride because a ray selects one record among many. Width times Height times Depth gives
    // the number of rays, for example 1920 x 1080 x 1 = 2,073,600.
    D3D12_GPU_VIRTUAL_ADDRESS_RANGE RayGenerationShaderRecord;
    D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE MissShaderTable;
    D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE HitGroupTable;
    D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE CallableShaderTable;
    UINT Width;
    UINT Height;
    UINT Depth;
};

// --- interfaces ---
DEFINE_GUID(IID_ID3D12StateObject, 0x47016943, 0xfca8, 0x4594, 0x93, 0xea, 0xaf, 0x25, 0x8b, 0x55, 0x34, 0x6d);
// These GUIDs are the identifiers passed to QueryInterface to reach each interface from an object
// that offers it.
DEFINE_GUID(IID_ID3D12StateObjectProperties, 0xde5fa827, 0x9bf9, 0x4f26, 0x89, 0xff, 0xd7, 0xf5, 0x6f, 0xde, 0x38,
            0x60);
DEFINE_GUID(IID_ID3D12Device5, 0x8b4f173b, 0x2fea, 0x4b80, 0x8f, 0x58, 0x43, 0x07, 0x19, 0x1a, 0xb9, 0x5d);
DEFINE_GUID(IID_ID3D12Device7, 0x5c014b53, 0x68a1, 0x4b9b, 0x8b, 0xd1, 0xdd, 0x60, 0x46, 0xb9, 0x35, 0x8b);
DEFINE_GUID(IID_ID3D12GraphicsCommandList4, 0x8754318e, 0xd3a9, 0x4541, 0x98, 0xcf, 0x64, 0x5b, 0x50, 0xdc, 0x48, 0x74);

// A state object declares no methods of its own. Shader identifiers and stack sizes are reached by
// querying it for ID3D12StateObjectProperties.
struct ID3D12StateObject : public ID3D12Pageable {};

struct ID3D12StateObjectProperties : public IUnknown {
    // The returned pointer addresses D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES bytes, which are copied
    // into the shader-table records that DispatchRays reads.
    virtual void* STDMETHODCALLTYPE GetShaderIdentifier(const WCHAR* exportName) = 0;
    virtual UINT64 STDMETHODCALLTYPE GetShaderStackSize(const WCHAR* exportName) = 0;
    virtual UINT64 STDMETHODCALLTYPE GetPipelineStackSize() = 0;
    virtual void STDMETHODCALLTYPE SetPipelineStackSize(UINT64 pipelineStackSizeInBytes) = 0;
};

// The device interfaces form a chain from Device1 up to Device7, and each one appends its methods
// after those of its base. Adding, removing or reordering any declaration here shifts every later
// slot, so for example CreateStateObject would land on the wrong method.
struct ID3D12Device2 : public ID3D12Device1 {
    virtual HRESULT STDMETHODCALLTYPE CreatePipelineState(const D3D12_PIPELINE_STATE_STREAM_DESC* desc, REFIID riid,
                                                          void** pipelineState) = 0;
};

struct ID3D12Device3 : public ID3D12Device2 {
    virtual HRESULT STDMETHODCALLTYPE OpenExistingHeapFromAddress(const void* address, REFIID riid, void** heap) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenExistingHeapFromFileMapping(HANDLE fileMapping, REFIID riid, void** heap) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnqueueMakeResident(D3D12_RESIDENCY_FLAGS flags, UINT objectCount,
                                                          ID3D12Pageable* const* objects, ID3D12Fence* fenceToSignal,
                                                          UINT64 fenceValueToSignal) = 0;
};

struct ID3D12Device4 : public ID3D12Device3 {
    virtual HRESULT STDMETHODCALLTYPE CreateCommandList1(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                         D3D12_COMMAND_LIST_FLAGS flags, REFIID riid,
                                                         void** commandList) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateProtectedResourceSession(const D3D12_PROTECTED_RESOURCE_SESSION_DESC* desc,
                                                                     REFIID riid, void** session) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCommittedResource1(
        const D3D12_HEAP_PROPERTIES* heapProperties, D3D12_HEAP_FLAGS heapFlags, const D3D12_RESOURCE_DESC* desc,
        D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* optimizedClearValue,
        ID3D12ProtectedResourceSession* protectedSession, REFIID riid, void** resource) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateHeap1(const D3D12_HEAP_DESC* desc,
                                                  ID3D12ProtectedResourceSession* protectedSession, REFIID riid,
                                                  void** heap) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateReservedResource1(const D3D12_RESOURCE_DESC* desc,
                                                              D3D12_RESOURCE_STATES initialState,
                                                              const D3D12_CLEAR_VALUE* optimizedClearValue,
                                                              ID3D12ProtectedResourceSession* protectedSession,
                                                              REFIID riid, void** resource) = 0;
    // Aggregates come back through a pointer argument, as everywhere in vkd3d's declarations.
    virtual D3D12_RESOURCE_ALLOCATION_INFO* STDMETHODCALLTYPE GetResourceAllocationInfo1(
        D3D12_RESOURCE_ALLOCATION_INFO* result, UINT visibleMask, UINT resourceDescCount,
        const D3D12_RESOURCE_DESC* resourceDescs, D3D12_RESOURCE_ALLOCATION_INFO1* resourceAllocationInfo1) = 0;
};

// This is the first level in the chain that offers CreateStateObject and the
// acceleration-structure prebuild query. A device that cannot be queried for IID_ID3D12Device5
// therefore offers no ray tracing through these declarations.
struct ID3D12Device5 : public ID3D12Device4 {
    virtual HRESULT STDMETHODCALLTYPE CreateLifetimeTracker(ID3D12LifetimeOwner* owner, REFIID riid,
                                                            void** tracker) = 0;
    virtual void STDMETHODCALLTYPE RemoveDevice() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumerateMetaCommands(UINT* metaCommandCount, D3D12_META_COMMAND_DESC* descs) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumerateMetaCommandParameters(REFGUID commandId,
                                                                     D3D12_META_COMMAND_PARAMETER_STAGE stage,
                                                                     UINT* totalStructureSizeInBytes,
                                                                     UINT* parameterCount,
                                                                     D3D12_META_COMMAND_PARAMETER_DESC* descs) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateMetaCommand(REFGUID commandId, UINT nodeMask,
                                                        const void* creationParametersData,
                                                        SIZE_T creationParametersDataSizeInBytes, REFIID riid,
                                                        void** metaCommand) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateStateObject(const D3D12_STATE_OBJECT_DESC* desc, REFIID riid,
                                                        void** stateObject) = 0;
    virtual void STDMETHODCALLTYPE
    GetRaytracingAccelerationStructurePrebuildInfo(const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS* desc,
                                                   D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO* info) = 0;
    virtual D3D12_DRIVER_MATCHING_IDENTIFIER_STATUS STDMETHODCALLTYPE
    CheckDriverMatchingIdentifier(D3D12_SERIALIZED_DATA_TYPE serializedDataType,
                                  const D3D12_SERIALIZED_DATA_DRIVER_MATCHING_IDENTIFIER* identifierToCheck) = 0;
};

struct ID3D12Device6 : public ID3D12Device5 {
    virtual HRESULT STDMETHODCALLTYPE SetBackgroundProcessingMode(D3D12_BACKGROUND_PROCESSING_MODE mode,
                                                                  D3D12_MEASUREMENTS_ACTION measurementsAction,
                                                                  HANDLE eventToSignalUponCompletion,
                                                                  BOOL* furtherMeasurementsDesired) = 0;
};

// AddToStateObject takes an existing state object plus an addition description and returns a new
// object through newStateObject.
struct ID3D12Device7 : public ID3D12Device6 {
    virtual HRESULT STDMETHODCALLTYPE AddToStateObject(const D3D12_STATE_OBJECT_DESC* addition,
                                                       ID3D12StateObject* stateObjectToGrowFrom, REFIID riid,
                                                       void** newStateObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateProtectedResourceSession1(
        const D3D12_PROTECTED_RESOURCE_SESSION_DESC1* desc, REFIID riid, void** session) = 0;
};

// This level adds a single method, but it still has to be declared so that the ray-tracing methods
// of CommandList4 sit at the correct slots.
struct ID3D12GraphicsCommandList3 : public ID3D12GraphicsCommandList2 {
    virtual void STDMETHODCALLTYPE SetProtectedResourceSession(ID3D12ProtectedResourceSession* protectedSession) = 0;
};

// A typical ray-tracing pass on this interface builds acceleration structures with
// BuildRaytracingAccelerationStructure, binds a state object with SetPipelineState1 and then calls
// DispatchRays.
struct ID3D12GraphicsCommandList4 : public ID3D12GraphicsCommandList3 {
    virtual void STDMETHODCALLTYPE BeginRenderPass(UINT renderTargetCount,
                                                   const D3D12_RENDER_PASS_RENDER_TARGET_DESC* renderTargets,
                                                   const D3D12_RENDER_PASS_DEPTH_STENCIL_DESC* depthStencil,
                                                   D3D12_RENDER_PASS_FLAGS flags) = 0;
    virtual void STDMETHODCALLTYPE EndRenderPass() = 0;
    virtual void STDMETHODCALLTYPE InitializeMetaCommand(ID3D12MetaCommand* metaCommand,
                                                         const void* initializationParametersData,
                                                         SIZE_T initializationParametersDataSizeInBytes) = 0;
    virtual void STDMETHODCALLTYPE ExecuteMetaCommand(ID3D12MetaCommand* metaCommand,
                                                      const void* executionParametersData,
                                                      SIZE_T executionParametersDataSizeInBytes) = 0;
    virtual void STDMETHODCALLTYPE BuildRaytracingAccelerationStructure(
        const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC* desc, UINT postbuildInfoDescCount,
        const D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_DESC* postbuildInfoDescs) = 0;
    virtual void STDMETHODCALLTYPE EmitRaytracingAccelerationStructurePostbuildInfo(
        const D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_DESC* desc, UINT sourceAccelerationStructureCount,
        const D3D12_GPU_VIRTUAL_ADDRESS* sourceAccelerationStructureData) = 0;
    virtual void STDMETHODCALLTYPE
    CopyRaytracingAccelerationStructure(D3D12_GPU_VIRTUAL_ADDRESS destAccelerationStructureData,
                                        D3D12_GPU_VIRTUAL_ADDRESS sourceAccelerationStructureData,
                                        D3D12_RAYTRACING_ACCELERATION_STRUCTURE_COPY_MODE mode) = 0;
    // SetPipelineState1 takes a state object rather than an ID3D12PipelineState, and the shader
    // identifiers in the tables passed to DispatchRays must come from that bound object.
    virtual void STDMETHODCALLTYPE SetPipelineState1(ID3D12StateObject* stateObject) = 0;
    virtual void STDMETHODCALLTYPE DispatchRays(const D3D12_DISPATCH_RAYS_DESC* desc) = 0;
};
