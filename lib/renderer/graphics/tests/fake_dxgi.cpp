/*
 * Fakes the DXGI and Direct3D 12 objects a back end touches, so tests can see what it asked for
 * without a GPU. makeFakeFactory hands out a factory whose adapters each copy one FakeAdapter
 * record and make FeatureDevice objects that answer feature checks and creation calls from that
 * record. The factory, its adapters, the devices, the command lists and the swap chains all write
 * into one FakeDxgiLog through a raw pointer, so one log gathers every call in order. Every object
 * counts its own references and deletes itself on its last Release. Descriptor handles, resource
 * addresses and shader identifiers come from fixed formulas, so tests can predict them.
 */
#include "fake_dxgi.hpp"

#include <atomic>

#include "fake_d3d12_command_list.hpp"

namespace tessel::test_support {

// A CPU handle is the heap type times 0x10000000, plus 32 bytes per slot, plus 0x1000, so heaps of
// different types never share handles. For a type whose enum value is 1 and slot 2: 0x1000 +
// 0x10000000 + 64 = 0x10001040. The 32-byte stride matches what GetDescriptorHandleIncrementSize
// reports, so a caller that steps by the reported increment lands on these values.
SIZE_T fakeDescriptorHandle(D3D12_DESCRIPTOR_HEAP_TYPE type, std::uint32_t slot) {
    return 0x1000 + 0x10000000 * static_cast<SIZE_T>(type) + 32 * static_cast<SIZE_T>(slot);
}

namespace {

// Gives each fake COM object its reference count: it starts at one for the creator, and the object
// deletes itself when Release brings it to zero.
template <typename Interface>
class Counted : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // The destructor is protected, and the fakes make theirs private, so only Release can destroy
    // an object. Because it is virtual, the delete in Release runs the most-derived destructor.
    virtual ~Counted() = default;

private:
    // The count is atomic so AddRef and Release on one object stay consistent across threads.
    std::atomic<ULONG> references_{1};
};

// A device child that answers no interface query, keeps no private data and knows no device.
template <typename Interface>
class DeviceChild : public Counted<Interface> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID, void** device) override {
        *device = nullptr;
        return E_NOTIMPL;
    }
};

class FakeDescriptorHeap final : public DeviceChild<ID3D12DescriptorHeap> {
public:
    // Keeps a copy of the description, so GetDesc answers what the creator asked for, including
    // the heap type that picks the handle range.
    explicit FakeDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC& desc) : desc_(desc) {}

    D3D12_DESCRIPTOR_HEAP_DESC* STDMETHODCALLTYPE GetDesc(D3D12_DESCRIPTOR_HEAP_DESC* desc) override {
        *desc = desc_;
        return desc;
    }
    D3D12_CPU_DESCRIPTOR_HANDLE* STDMETHODCALLTYPE
    GetCPUDescriptorHandleForHeapStart(D3D12_CPU_DESCRIPTOR_HANDLE* handle) override {
        handle->ptr = fakeDescriptorHandle(desc_.Type, 0);
        return handle;
    }
    D3D12_GPU_DESCRIPTOR_HANDLE* STDMETHODCALLTYPE
    GetGPUDescriptorHandleForHeapStart(D3D12_GPU_DESCRIPTOR_HANDLE* handle) override {
        // Every heap reports the same GPU start, whatever its type or size, so GPU handles tell
        // heaps apart only by offset.
        handle->ptr = 0x100000;
        return handle;
    }

private:
    ~FakeDescriptorHeap() = default;

    D3D12_DESCRIPTOR_HEAP_DESC desc_;
};

// Exists only so a creation call has something to return; tests compare its pointer against what
// state-object records captured.
class FakeRootSignature final : public DeviceChild<ID3D12RootSignature> {
private:
    ~FakeRootSignature() override = default;
};

// A committed resource that is only an address.
class FakeResource final : public DeviceChild<ID3D12Resource> {
public:
    // The address comes from the device's counter, and no memory backs it.
    FakeResource(const D3D12_RESOURCE_DESC& desc, D3D12_GPU_VIRTUAL_ADDRESS address) : desc_(desc), address_(address) {}

    // Mapping always fails, and any caller that reads through the mapped pointer gets null.
    HRESULT STDMETHODCALLTYPE Map(UINT, const D3D12_RANGE*, void** data) override {
        if (data != nullptr) *data = nullptr;
        return E_NOTIMPL;
    }
    void STDMETHODCALLTYPE Unmap(UINT, const D3D12_RANGE*) override {}
    D3D12_RESOURCE_DESC* STDMETHODCALLTYPE GetDesc(D3D12_RESOURCE_DESC* desc) override {
        *desc = desc_;
        return desc;
    }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override { return address_; }
    HRESULT STDMETHODCALLTYPE WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetHeapProperties(D3D12_HEAP_PROPERTIES*, D3D12_HEAP_FLAGS*) override {
        return E_NOTIMPL;
    }

private:
    ~FakeResource() override = default;

    D3D12_RESOURCE_DESC desc_;
    D3D12_GPU_VIRTUAL_ADDRESS address_;
};

// Turns a possibly null wide string into an owned copy, with null giving an empty string, so
// records stay valid after the caller's strings are freed.
std::wstring copiedName(const WCHAR* name) { return name != nullptr ? std::wstring(name) : std::wstring(); }

// The identifiers of a state object's exports, in the order they were exported.
class FakeStateObjectProperties final : public Counted<ID3D12StateObjectProperties> {
public:
    // Builds one identifier per export, each D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES long with every
    // byte set to fakeShaderIdentifierByte of its index. For exports {RayGen, Miss}, Miss gets
    // 0x41 in every byte.
    explicit FakeStateObjectProperties(std::vector<std::wstring> exports) : exports_(std::move(exports)) {
        for (std::size_t i = 0; i < exports_.size(); ++i) {
            identifiers_.emplace_back(D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES, fakeShaderIdentifierByte(i));
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Searches the exports in order, so a name exported twice gives the first identifier. A null
    // name matches an empty export name, and an unknown name gives null. The pointer stays valid
    // only while this properties object lives.
    void* STDMETHODCALLTYPE GetShaderIdentifier(const WCHAR* name) override {
        for (std::size_t i = 0; i < exports_.size(); ++i) {
            if (exports_[i] == copiedName(name)) return identifiers_[i].data();
        }
        return nullptr;
    }
    UINT64 STDMETHODCALLTYPE GetShaderStackSize(const WCHAR*) override { return 0; }
    UINT64 STDMETHODCALLTYPE GetPipelineStackSize() override { return 0; }
    void STDMETHODCALLTYPE SetPipelineStackSize(UINT64) override {}

private:
    ~FakeStateObjectProperties() override = default;

    std::vector<std::wstring> exports_;
    std::vector<std::vector<std::uint8_t>> identifiers_;
};

// A state object knows its exports: those of the object it grew from, then its own.
class FakeStateObject final : public DeviceChild<ID3D12StateObject> {
public:
    // The exports list decides the identifiers that the properties handed out will hold;
    // `properties` is the result to give when those properties are asked for.
    FakeStateObject(std::vector<std::wstring> exports, HRESULT properties)
        : exports_(std::move(exports)), properties_(properties) {}

    // Only the properties interface is answered. A failing configured result is returned with a
    // null object. On success the caller owns a new properties object holding its own copy of the
    // exports; this state object's count is left unchanged.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (!IsEqualGUID(riid, IID_ID3D12StateObjectProperties)) return E_NOINTERFACE;
        if (FAILED(properties_)) return properties_;
        *object = static_cast<ID3D12StateObjectProperties*>(new FakeStateObjectProperties(exports_));
        return S_OK;
    }
    const std::vector<std::wstring>& exports() const { return exports_; }

private:
    ~FakeStateObject() override = default;

    std::vector<std::wstring> exports_;
    HRESULT properties_;
};

// What a state object's description asked for, and the names it exports.
FakeStateObjectRecord recordStateObject(const D3D12_STATE_OBJECT_DESC& desc, std::vector<std::wstring>* exports) {
    // Walks the subobjects in order and fills one record. Single-valued fields such as the shader
    // config, global root signature, flags and recursion depth keep the last subobject of their
    // type. Lists such as library exports, hit groups and local root signatures keep every one in
    // order.
    FakeStateObjectRecord record;
    record.type = desc.Type;
    for (UINT i = 0; i < desc.NumSubobjects; ++i) {
        const D3D12_STATE_SUBOBJECT& subobject = desc.pSubobjects[i];
        // Every subobject type is listed here, including those the switch below ignores, so tests
        // can check the full layout.
        record.subobjects.push_back(subobject.Type);
        switch (subobject.Type) {
            case D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY: {
                const auto* library = static_cast<const D3D12_DXIL_LIBRARY_DESC*>(subobject.pDesc);
                // Each library adds one entry to both librarySizes and libraryExports, so the two
                // lists share indices.
                record.librarySizes.push_back(library->DXILLibrary.BytecodeLength);
                auto& entries = record.libraryExports.emplace_back();
                for (UINT e = 0; e < library->NumExports; ++e) {
                    entries.push_back(
                        {copiedName(library->pExports[e].Name), copiedName(library->pExports[e].ExportToRename)});
                    // Export names go into `exports` in subobject order, which later fixes their
                    // identifier indices: a library exporting A and B before a hit group H gives A
                    // index 0, B 1 and H 2.
                    exports->push_back(entries.back().name);
                }
                break;
            }
            case D3D12_STATE_SUBOBJECT_TYPE_HIT_GROUP: {
                const auto* group = static_cast<const D3D12_HIT_GROUP_DESC*>(subobject.pDesc);
                record.hitGroups.push_back({copiedName(group->HitGroupExport), copiedName(group->AnyHitShaderImport),
                                            copiedName(group->ClosestHitShaderImport),
                                            copiedName(group->IntersectionShaderImport), group->Type});
                // Only the hit group's own export name becomes a state-object export, not the
                // shaders it imports.
                exports->push_back(record.hitGroups.back().hitGroupExport);
                break;
            }
            case D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG:
                record.shaderConfig = *static_cast<const D3D12_RAYTRACING_SHADER_CONFIG*>(subobject.pDesc);
                break;
            case D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE:
                record.localRootSignatures.push_back(
                    static_cast<const D3D12_LOCAL_ROOT_SIGNATURE*>(subobject.pDesc)->pLocalRootSignature);
                break;
            case D3D12_STATE_SUBOBJECT_TYPE_GLOBAL_ROOT_SIGNATURE:
                record.globalRootSignature =
                    static_cast<const D3D12_GLOBAL_ROOT_SIGNATURE*>(subobject.pDesc)->pGlobalRootSignature;
                break;
            case D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION: {
                const auto* association = static_cast<const D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION*>(subobject.pDesc);
                // The subobject index is found by pointer difference, so the association must
                // point into this same subobject array: pointing at the third entry gives 2. A
                // later association replaces this index, while associatedExports keeps gathering
                // names from all of them.
                record.associatedSubobject =
                    static_cast<std::size_t>(association->pSubobjectToAssociate - desc.pSubobjects);
                for (UINT e = 0; e < association->NumExports; ++e) {
                    record.associatedExports.push_back(copiedName(association->pExports[e]));
                }
                break;
            }
            case D3D12_STATE_SUBOBJECT_TYPE_STATE_OBJECT_CONFIG:
                record.flags = static_cast<const D3D12_STATE_OBJECT_CONFIG*>(subobject.pDesc)->Flags;
                break;
            case D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_PIPELINE_CONFIG:
                record.maxTraceRecursionDepth =
                    static_cast<const D3D12_RAYTRACING_PIPELINE_CONFIG*>(subobject.pDesc)->MaxTraceRecursionDepth;
                break;
            default:
                break;
        }
    }
    return record;
}

class RecordingCommandList final : public FakeCommandListBase {
public:
    // The base is handed the log's listCalls, so every call, including those overridden here, is
    // named there in the order it came.
    explicit RecordingCommandList(FakeDxgiLog* log) : FakeCommandListBase(&log->listCalls), log_(log) {}

    void STDMETHODCALLTYPE ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override {
        record("ResourceBarrier");
        // Copies the barriers, so a batch survives after the caller's array is gone; an empty
        // batch still adds an entry.
        log_->barrierBatches.emplace_back(barriers, barriers + count);
    }
    void STDMETHODCALLTYPE SetSamplePositions(UINT count, UINT pixels, D3D12_SAMPLE_POSITION*) override {
        record("SetSamplePositions");
        // Logs the total of positions, samples per pixel times pixels: 4 samples over 2 pixels
        // gives 8. The positions themselves are not kept.
        log_->samplePositionCounts.push_back(count * pixels);
    }
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* destination, UINT, UINT, UINT,
                                             const D3D12_TEXTURE_COPY_LOCATION* source, const D3D12_BOX*) override {
        record("CopyTextureRegion");
        log_->textureCopies.emplace_back(*destination, *source);
    }
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT start, UINT count, ID3D12Resource*,
                                            UINT64 offset) override {
        record("ResolveQueryData");
        // Logs one entry per query, each 8 bytes further into the readback buffer. Start 4, count
        // 2, offset 16 gives (4, 16) and (5, 24); count 0 logs nothing but the call name.
        for (UINT i = 0; i < count; ++i) log_->resolvedQueries.emplace_back(start + i, offset + 8 * i);
    }

    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT parameter, UINT count, const void*,
                                                         UINT firstValue) override {
        record("SetGraphicsRoot32BitConstants");
        log_->rootConstants.push_back({parameter, count, firstValue});
    }
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) override {
        record("SetGraphicsRootDescriptorTable");
        log_->rootTables.emplace_back(parameter, table.ptr);
    }

    void STDMETHODCALLTYPE ResolveSubresourceRegion(ID3D12Resource*, UINT, UINT dstX, UINT dstY, ID3D12Resource*, UINT,
                                                    D3D12_RECT* rect, DXGI_FORMAT format,
                                                    D3D12_RESOLVE_MODE mode) override {
        record("ResolveSubresourceRegion");
        // A null rectangle is logged with hasRect false and a zeroed rectangle, so tests can tell
        // a whole-surface resolve from one that covered a region.
        log_->resolvedRegions.push_back(
            {dstX, dstY, rect != nullptr, rect != nullptr ? *rect : D3D12_RECT{}, format, mode});
    }
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) override {
        record("IASetVertexBuffers");
        // An entry is added even for null views, so each call has exactly one entry, in call
        // order. The start slot is not kept.
        log_->vertexBufferBindings.emplace_back();
        if (views != nullptr) log_->vertexBufferBindings.back().assign(views, views + count);
    }
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) override {
        record("IASetIndexBuffer");
        log_->indexBufferBound.push_back(view != nullptr);
    }

    void STDMETHODCALLTYPE BuildRaytracingAccelerationStructure(
        const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC* desc, UINT postbuildInfoCount,
        const D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_DESC*) override {
        record("BuildRaytracingAccelerationStructure");
        // For bottom-level builds the geometry descriptions are copied out and the pointer
        // cleared, so the record holds no pointer into caller memory. Top-level inputs are kept as
        // given.
        FakeAccelerationBuild build{*desc, {}, postbuildInfoCount};
        if (desc->Inputs.Type == D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL) {
            build.geometries.assign(desc->Inputs.pGeometryDescs, desc->Inputs.pGeometryDescs + desc->Inputs.NumDescs);
            build.desc.Inputs.pGeometryDescs = nullptr;
        }
        log_->accelerationBuilds.push_back(build);
    }
    void STDMETHODCALLTYPE DispatchRays(const D3D12_DISPATCH_RAYS_DESC* desc) override {
        record("DispatchRays");
        log_->dispatchedRays.push_back(*desc);
    }
    void STDMETHODCALLTYPE SetPipelineState1(ID3D12StateObject* stateObject) override {
        record("SetPipelineState1");
        // The pointer is kept without a reference, for identity checks only.
        log_->statesSet.push_back(stateObject);
    }

private:
    ~RecordingCommandList() override = default;

    FakeDxgiLog* log_;
};

// Enough of an allocator for lists to reset against.
class FakeAllocator final : public DeviceChild<ID3D12CommandAllocator> {
public:
    // Reset always succeeds, so command-list resets can be run against this allocator.
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }

private:
    ~FakeAllocator() = default;
};

class FeatureDevice final : public FakeD3D12DeviceBase {
public:
    FeatureDevice(const FakeAdapter& adapter, FakeDxgiLog* log) : adapter_(adapter), log_(log) {}

    // Each case first checks that `size` matches the feature's structure and answers E_INVALIDARG
    // without writing if it does not. Features not listed here also get E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override {
        switch (feature) {
            case D3D12_FEATURE_SHADER_MODEL:
                if (size != sizeof(D3D12_FEATURE_DATA_SHADER_MODEL)) return E_INVALIDARG;
                // Writes nothing back: the shader model the caller put in the structure stays as
                // it was, and only the configured result tells success or failure.
                return adapter_.shaderModel;
            case D3D12_FEATURE_D3D12_OPTIONS2:
                if (size != sizeof(D3D12_FEATURE_DATA_D3D12_OPTIONS2)) return E_INVALIDARG;
                // The tier is written even when the configured result is a failure, so callers
                // must check the result rather than the field.
                static_cast<D3D12_FEATURE_DATA_D3D12_OPTIONS2*>(data)->ProgrammableSamplePositionsTier =
                    adapter_.samplePositionsTier;
                return adapter_.options2;
            case D3D12_FEATURE_D3D12_OPTIONS5:
                if (size != sizeof(D3D12_FEATURE_DATA_D3D12_OPTIONS5)) return E_INVALIDARG;
                static_cast<D3D12_FEATURE_DATA_D3D12_OPTIONS5*>(data)->RaytracingTier = adapter_.raytracingTier;
                return adapter_.options5;
            case D3D12_FEATURE_ARCHITECTURE1:
                if (size != sizeof(D3D12_FEATURE_DATA_ARCHITECTURE1)) return E_INVALIDARG;
                static_cast<D3D12_FEATURE_DATA_ARCHITECTURE1*>(data)->UMA = adapter_.uma;
                return S_OK;
            case D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS: {
                if (size != sizeof(D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS)) return E_INVALIDARG;
                auto* levels = static_cast<D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS*>(data);
                // The query is logged before the lookup, so failed queries show up too. A pair
                // missing from qualityLevels gives E_FAIL and leaves NumQualityLevels as the
                // caller set it.
                log_->qualityQueries.emplace_back(levels->Format, levels->SampleCount);
                const auto found = adapter_.qualityLevels.find({levels->Format, levels->SampleCount});
                if (found == adapter_.qualityLevels.end()) return E_FAIL;
                levels->NumQualityLevels = found->second;
                return S_OK;
            }
            default:
                return E_INVALIDARG;
        }
    }
    // Matches the 32-byte slot spacing of fakeDescriptorHandle for every heap type.
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE) override { return 32; }
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID,
                                                   void** heap) override {
        // The description is logged even when heaps are turned off and creation fails.
        log_->descriptorHeaps.push_back(*desc);
        *heap = adapter_.descriptorHeaps ? static_cast<ID3D12DescriptorHeap*>(new FakeDescriptorHeap(*desc)) : nullptr;
        return adapter_.descriptorHeaps ? S_OK : E_NOTIMPL;
    }
    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        // `described` records whether a description was passed, so tests can tell a null
        // description from a zeroed one; only the member that fits the kind is filled.
        FakeDescriptorWrite write{FakeDescriptorWrite::CONSTANT_BUFFER, handle.ptr};
        write.described = desc != nullptr;
        if (desc != nullptr) write.constantBuffer = *desc;
        log_->descriptorWrites.push_back(write);
    }
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource,
                                                    const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        FakeDescriptorWrite write{FakeDescriptorWrite::SHADER_RESOURCE, handle.ptr, resource};
        write.described = desc != nullptr;
        if (desc != nullptr) write.shaderResource = *desc;
        log_->descriptorWrites.push_back(write);
    }
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource*,
                                                     const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                     D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        FakeDescriptorWrite write{FakeDescriptorWrite::UNORDERED_ACCESS, handle.ptr, resource};
        write.described = desc != nullptr;
        if (desc != nullptr) write.unorderedAccess = *desc;
        log_->descriptorWrites.push_back(write);
    }
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        FakeDescriptorWrite write{FakeDescriptorWrite::SAMPLER, handle.ptr};
        write.described = desc != nullptr;
        if (desc != nullptr) write.sampler = *desc;
        log_->descriptorWrites.push_back(write);
    }
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC*,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        // Render-target and depth-stencil views keep only the handle and resource; their
        // descriptions are dropped.
        log_->descriptorWrites.push_back({FakeDescriptorWrite::RENDER_TARGET, handle.ptr, resource});
    }
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC*,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        log_->descriptorWrites.push_back({FakeDescriptorWrite::DEPTH_STENCIL, handle.ptr, resource});
    }
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID, void** queue) override {
        // Logs the request but never makes a queue: the object is always null and the result is
        // whatever the adapter record says.
        log_->commandQueues.push_back(*desc);
        *queue = nullptr;
        return adapter_.createCommandQueue;
    }
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE, REFIID, void** allocator) override {
        *allocator = adapter_.commandLists ? static_cast<ID3D12CommandAllocator*>(new FakeAllocator) : nullptr;
        return adapter_.commandLists ? S_OK : E_NOTIMPL;
    }
    // Each list gets the shared log, so calls on all lists of this device, and of every other
    // device of the factory, land in one listCalls sequence.
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE, ID3D12CommandAllocator*,
                                                ID3D12PipelineState*, REFIID, void** list) override {
        *list =
            adapter_.commandLists ? static_cast<ID3D12GraphicsCommandList*>(new RecordingCommandList(log_)) : nullptr;
        return adapter_.commandLists ? S_OK : E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES*, D3D12_HEAP_FLAGS,
                                                      const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES,
                                                      const D3D12_CLEAR_VALUE*, REFIID, void** resource) override {
        if (!adapter_.committedResources) {
            *resource = nullptr;
            return E_NOTIMPL;
        }
        *resource = static_cast<ID3D12Resource*>(new FakeResource(*desc, 0x40000000 + 0x10000000 * resources_++));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT, const void*, SIZE_T, REFIID, void** rootSignature) override {
        *rootSignature = adapter_.rootSignatures ? static_cast<ID3D12RootSignature*>(new FakeRootSignature) : nullptr;
        return adapter_.rootSignatures ? S_OK : E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE CreateStateObject(const D3D12_STATE_OBJECT_DESC* desc, REFIID,
                                                void** stateObject) override {
        std::vector<std::wstring> exports;
        // The description is recorded before the configured result is checked, so failed creations
        // are logged too.
        log_->stateObjects.push_back(recordStateObject(*desc, &exports));
        *stateObject = nullptr;
        if (FAILED(adapter_.createStateObject)) return adapter_.createStateObject;
        *stateObject = static_cast<ID3D12StateObject*>(new FakeStateObject(exports, adapter_.stateObjectProperties));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddToStateObject(const D3D12_STATE_OBJECT_DESC* addition,
                                               ID3D12StateObject* stateObjectToGrowFrom, REFIID,
                                               void** stateObject) override {
        // Starts from the parent's exports, so the addition's exports continue its identifier
        // indices: a parent exporting A and B, grown with C, gives C index 2 and identifier bytes
        // 0x42. The parent must be a FakeStateObject made by this fake.
        std::vector<std::wstring> exports = static_cast<FakeStateObject*>(stateObjectToGrowFrom)->exports();
        log_->stateObjects.push_back(recordStateObject(*addition, &exports));
        log_->stateObjects.back().grown = true;
        log_->stateObjects.back().grownFrom = stateObjectToGrowFrom;
        *stateObject = nullptr;
        if (FAILED(adapter_.addToStateObject)) return adapter_.addToStateObject;
        *stateObject = static_cast<ID3D12StateObject*>(new FakeStateObject(exports, adapter_.stateObjectProperties));
        return S_OK;
    }
    void STDMETHODCALLTYPE GetRaytracingAccelerationStructurePrebuildInfo(
        const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS* inputs,
        D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO* info) override {
        // Copies bottom-level geometries and clears their pointer, as the build recording does,
        // then answers the configured result and scratch sizes with an update-scratch size of
        // zero.
        std::vector<D3D12_RAYTRACING_GEOMETRY_DESC> geometries;
        D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS kept = *inputs;
        if (inputs->Type == D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL) {
            geometries.assign(inputs->pGeometryDescs, inputs->pGeometryDescs + inputs->NumDescs);
            kept.pGeometryDescs = nullptr;
        }
        log_->prebuildQueries.emplace_back(kept, geometries);
        *info = {adapter_.prebuildResultSize, adapter_.prebuildScratchSize, 0};
    }

private:
    FakeAdapter adapter_;
    FakeDxgiLog* log_;
    std::uint64_t resources_ = 0;
};

class Adapter final : public Counted<IDXGIAdapter1> {
public:
    Adapter(const FakeAdapter& adapter, FakeDxgiLog* log) : adapter_(adapter), log_(log) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override {
        *desc = {};
        std::size_t i = 0;
        // Widens each byte of the name to one UTF-16 unit, with no decoding, and stops one short
        // of the array's end so the terminator always fits: a name of 200 characters is cut to
        // 127.
        for (; i < adapter_.name.size() && i + 1 < std::size(desc->Description); ++i) {
            desc->Description[i] = static_cast<char16_t>(static_cast<unsigned char>(adapter_.name[i]));
        }
        desc->Description[i] = 0;
        desc->VendorId = adapter_.vendorId;
        desc->DedicatedVideoMemory = adapter_.dedicatedVideoMemory;
        desc->Flags = adapter_.flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID interfaceName, DXGI_LARGE_INTEGER* version) override {
        // Only the IDXGIDevice query succeeds, answering the record's driver version; any other
        // interface is unsupported.
        if (!IsEqualGUID(interfaceName, IID_IDXGIDevice)) return DXGI_ERROR_UNSUPPORTED;
        version->QuadPart = adapter_.driverVersion;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(D3D_FEATURE_LEVEL, REFIID, void** device) override {
        // The adapter name is logged before the configured result is checked, so refused devices
        // appear in devicesCreated too.
        log_->devicesCreated.push_back(adapter_.name);
        *device = nullptr;
        if (FAILED(adapter_.createDevice)) return adapter_.createDevice;
        *device = static_cast<ID3D12Device*>(new FeatureDevice(adapter_, log_));
        return S_OK;
    }

private:
    FakeAdapter adapter_;
    FakeDxgiLog* log_;
};

// A swap chain without buffers that records its presents and resizes.
class FakeSwapChain final : public Counted<IDXGISwapChain3> {
public:
    explicit FakeSwapChain(FakeDxgiLog* log) : log_(log) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (!IsEqualGUID(riid, IID_IDXGISwapChain3)) return E_NOINTERFACE;
        // Answers only IDXGISwapChain3, adding a reference because the caller gets this same
        // object.
        AddRef();
        *object = static_cast<IDXGISwapChain3*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override {
        log_->presents.emplace_back(syncInterval, flags);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT, REFIID, void** surface) override {
        *surface = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT, UINT, UINT, DXGI_FORMAT, UINT flags) override {
        log_->resizeBufferFlags.push_back(flags);
        return S_OK;
    }
    // Always reports back buffer 1, whatever was presented.
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT latency) override {
        log_->maximumFrameLatencies.push_back(latency);
        return S_OK;
    }
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override { return nullptr; }

private:
    FakeDxgiLog* log_;
};

class Factory final : public Counted<IDXGIFactory5> {
public:
    Factory(std::vector<FakeAdapter> adapters, FakeDxgiLog* log, bool tearing)
        : adapters_(std::move(adapters)), log_(log), tearing_(tearing) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // Both factory versions are answered with the same object, which works because
        // IDXGIFactory5 derives from IDXGIFactory4.
        if (IsEqualGUID(riid, IID_IDXGIFactory4) || IsEqualGUID(riid, IID_IDXGIFactory5)) {
            AddRef();
            *object = static_cast<IDXGIFactory5*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override {
        *adapter = nullptr;
        // An index past the last adapter gives DXGI_ERROR_NOT_FOUND, which ends the usual
        // enumeration loop. Each call makes a new adapter object owned by the caller.
        if (index >= adapters_.size()) return DXGI_ERROR_NOT_FOUND;
        *adapter = new Adapter(adapters_[index], log_);
        return S_OK;
    }
    // The feature and size are ignored: any query gets the tearing flag written as a BOOL.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE, void* data, UINT) override {
        *static_cast<BOOL*>(data) = tearing_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown*, RenderWindow*, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                     const void*, IUnknown*, IDXGISwapChain3** swapChain) override {
        log_->swapChains.push_back(*desc);
        *swapChain = new FakeSwapChain(log_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(RenderWindow*, UINT) override {
        // Reads the result from the log at call time, so a test can change it after the factory
        // exists.
        return log_->makeWindowAssociation;
    }

private:
    std::vector<FakeAdapter> adapters_;
    FakeDxgiLog* log_;
    bool tearing_;
};

}  // namespace

// The caller owns the one reference returned. Every adapter, device, list and swap chain made from
// it keeps the raw log pointer, so the log must outlive them all, not only the factory.
IDXGIFactory4* makeFakeFactory(std::vector<FakeAdapter> adapters, FakeDxgiLog* log, bool tearing) {
    return new Factory(std::move(adapters), log, tearing);
}

}  // namespace tessel::test_support
