#pragma once
// A recorded adapter list: a DXGI factory whose adapters make fake Direct3D 12 devices that
// answer the feature checks as each adapter's record says, and record what was asked.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d3d12_dxgi.hpp"
#include "fake_d3d12_device.hpp"

namespace tessel::test_support {

struct FakeAdapter {
    std::string name;
    std::uint64_t dedicatedVideoMemory = 0;
    UINT vendorId = 0x10DE;
    UINT flags = DXGI_ADAPTER_FLAG_NONE;
    std::int64_t driverVersion = 0x1F00020003;
    HRESULT createDevice = S_OK;
    HRESULT shaderModel = S_OK;
    HRESULT options2 = S_OK;
    D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER samplePositionsTier =
        D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER_NOT_SUPPORTED;
    HRESULT options5 = S_OK;
    D3D12_RAYTRACING_TIER raytracingTier = D3D12_RAYTRACING_TIER_NOT_SUPPORTED;
    bool uma = false;
    // Quality levels by (DXGI format, sample count); missing pairs fail the query.
    std::map<std::pair<DXGI_FORMAT, UINT>, UINT> qualityLevels;
    HRESULT createCommandQueue = E_NOTIMPL;
    // Descriptor heaps made of nothing but handles, 32 apart, from 0x1000 (CPU) and
    // 0x100000 (GPU); without this, making a heap fails.
    bool descriptorHeaps = false;
    // Command allocators and recording command lists; without this, making them fails.
    bool commandLists = false;
    // Committed resources with GPU addresses 0x10000000 apart from 0x40000000 (nothing
    // behind them); without this, making them fails.
    bool committedResources = false;
    // Root signatures that are only objects; without this, making them fails.
    bool rootSignatures = false;
    // Ray tracing: what state-object creation and growth, and the properties query, answer;
    // prebuild queries answer these sizes.
    HRESULT createStateObject = S_OK;
    HRESULT addToStateObject = S_OK;
    HRESULT stateObjectProperties = S_OK;
    UINT64 prebuildResultSize = 1000;
    UINT64 prebuildScratchSize = 300;
};

// A state object as it was asked for, with the strings and records its subobjects pointed at.
struct FakeStateObjectRecord {
    bool grown = false;  // by AddToStateObject
    ID3D12StateObject* grownFrom = nullptr;
    D3D12_STATE_OBJECT_TYPE type{};
    std::vector<D3D12_STATE_SUBOBJECT_TYPE> subobjects;
    struct Export {
        std::wstring name, exportToRename;  // empty for null
    };
    std::vector<std::vector<Export>> libraryExports;
    std::vector<SIZE_T> librarySizes;
    struct HitGroup {
        std::wstring hitGroupExport, anyHit, closestHit, intersection;  // empty for null
        D3D12_HIT_GROUP_TYPE type;
    };
    std::vector<HitGroup> hitGroups;
    D3D12_RAYTRACING_SHADER_CONFIG shaderConfig{};
    std::vector<ID3D12RootSignature*> localRootSignatures;  // in order
    ID3D12RootSignature* globalRootSignature = nullptr;
    std::vector<std::wstring> associatedExports;
    std::size_t associatedSubobject = SIZE_MAX;  // index of the associated subobject
    UINT flags = 0;
    UINT maxTraceRecursionDepth = 0;
};

struct FakeAccelerationBuild {
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC desc;  // pointers not kept
    std::vector<D3D12_RAYTRACING_GEOMETRY_DESC> geometries;
    UINT postbuildInfoCount;
};

// A descriptor written on the device.
struct FakeDescriptorWrite {
    enum Kind { CONSTANT_BUFFER, SHADER_RESOURCE, UNORDERED_ACCESS, SAMPLER, RENDER_TARGET, DEPTH_STENCIL } kind;
    SIZE_T handle = 0;
    ID3D12Resource* resource = nullptr;
    bool described = false;
    D3D12_CONSTANT_BUFFER_VIEW_DESC constantBuffer{};
    D3D12_SHADER_RESOURCE_VIEW_DESC shaderResource{};
    D3D12_UNORDERED_ACCESS_VIEW_DESC unorderedAccess{};
    D3D12_SAMPLER_DESC sampler{};
};

// What the fakes were asked, shared by every object of one factory.
struct FakeDxgiLog {
    std::vector<std::string> devicesCreated;  // adapter names, in order
    std::vector<std::pair<DXGI_FORMAT, UINT>> qualityQueries;
    std::vector<D3D12_DESCRIPTOR_HEAP_DESC> descriptorHeaps;
    std::vector<FakeDescriptorWrite> descriptorWrites;
    std::vector<D3D12_COMMAND_QUEUE_DESC> commandQueues;
    // Every call on the fake command lists, by name, and the arguments of a few.
    std::vector<std::string> listCalls;
    std::vector<std::vector<D3D12_RESOURCE_BARRIER>> barrierBatches;
    std::vector<UINT> samplePositionCounts;
    std::vector<std::pair<D3D12_TEXTURE_COPY_LOCATION, D3D12_TEXTURE_COPY_LOCATION>> textureCopies;
    std::vector<std::pair<UINT, UINT64>> resolvedQueries;  // index, offset in the readback buffer
    struct RootConstants {
        UINT parameter, count, firstValue;
    };
    std::vector<RootConstants> rootConstants;
    std::vector<std::pair<UINT, UINT64>> rootTables;  // parameter, GPU handle
    std::vector<std::vector<D3D12_VERTEX_BUFFER_VIEW>> vertexBufferBindings;
    std::vector<bool> indexBufferBound;
    struct ResolvedRegion {
        UINT dstX, dstY;
        bool hasRect;
        D3D12_RECT rect;
        DXGI_FORMAT format;
        D3D12_RESOLVE_MODE mode;
    };
    std::vector<ResolvedRegion> resolvedRegions;
    // The swap chains made, and what was asked of them.
    std::vector<DXGI_SWAP_CHAIN_DESC1> swapChains;
    HRESULT makeWindowAssociation = S_OK;
    std::vector<std::pair<UINT, UINT>> presents;  // sync interval, flags
    std::vector<UINT> resizeBufferFlags;
    std::vector<UINT> maximumFrameLatencies;
    // Ray tracing: state objects, prebuild queries (inputs with their geometries), builds,
    // dispatches and the state objects set.
    std::vector<FakeStateObjectRecord> stateObjects;
    std::vector<
        std::pair<D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS, std::vector<D3D12_RAYTRACING_GEOMETRY_DESC>>>
        prebuildQueries;
    std::vector<FakeAccelerationBuild> accelerationBuilds;
    std::vector<D3D12_DISPATCH_RAYS_DESC> dispatchedRays;
    std::vector<ID3D12StateObject*> statesSet;
};

// The 32-byte identifier the fake's state objects give their n-th export: 0x40 + n in every byte.
inline constexpr std::uint8_t fakeShaderIdentifierByte(std::size_t exportIndex) {
    return static_cast<std::uint8_t>(0x40 + exportIndex);
}

// The CPU handle a fake heap of `type` gives its slot.
SIZE_T fakeDescriptorHandle(D3D12_DESCRIPTOR_HEAP_TYPE type, std::uint32_t slot);

// The factory over `adapters`, as CreateDXGIFactory2 gives it; `log` must outlive it.
IDXGIFactory4* makeFakeFactory(std::vector<FakeAdapter> adapters, FakeDxgiLog* log, bool tearing = false);

}  // namespace tessel::test_support
