/*
 * Stands in for a Direct3D 12 graphics command list in tests: each command method appends its own
 * name to a caller-owned vector of strings and does nothing else, so a test can compare that
 * vector with the expected order of calls. Arguments are dropped. A derived fake overrides the
 * methods whose arguments a test must inspect and may still call record. QueryInterface hands out
 * this same object for six interface IDs and adds a reference each time. The count starts at 1 and
 * Release deletes the object at zero, so instances must come from new and end through Release
 * rather than by scope or direct delete.
 */
#pragma once
// A Direct3D 12 command list (up to ID3D12GraphicsCommandList4, for ray tracing) that
// records the name of every call and answers S_OK; tests derive from it to keep the
// arguments of the calls they check. Reference counting is real.

#include <atomic>
#include <string>
#include <vector>

#include "d3d12_raytracing_api.hpp"

namespace tessel::test_support {

// Implements the ID3D12GraphicsCommandList4 vtable directly, so a pointer to this object can be
// passed to any code taking that interface or one of the interfaces it derives from.
class FakeCommandListBase : public ID3D12GraphicsCommandList4 {
public:
    // The vector is not owned. record dereferences it on every call without a null check, so it
    // must be non-null and must outlive every reference to this object, including references taken
    // through QueryInterface.
    explicit FakeCommandListBase(std::vector<std::string>* calls) : calls_(calls) {}

    // Answers only IUnknown, ID3D12CommandList and the GraphicsCommandList IDs 0, 1, 2 and 4. Any
    // other ID, including ID3D12GraphicsCommandList3, gets E_NOINTERFACE. None of these lookups
    // are recorded in the call list.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ID3D12GraphicsCommandList) ||
            IsEqualGUID(riid, IID_ID3D12GraphicsCommandList1) || IsEqualGUID(riid, IID_ID3D12GraphicsCommandList2) ||
            IsEqualGUID(riid, IID_ID3D12GraphicsCommandList4) || IsEqualGUID(riid, IID_ID3D12CommandList)) {
            // The reference is added before the pointer is handed out, so the caller's later
            // Release balances it. For example, after new the count is 1, a successful
            // QueryInterface makes it 2, and two Release calls bring it to 0 and delete the
            // object.
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Pre-increment on the atomic returns the new count, so concurrent AddRef and Release calls
    // neither lose updates nor report a stale number.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is copied into a local before any delete. After delete this the member no
        // longer exists, so returning references_ would read freed memory.
        const ULONG left = --references_;
        // Deleting through this reaches a derived fake's destructor because the destructor is
        // virtual.
        if (left == 0) delete this;
        return left;
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// clang-format off
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT *data_size, void *data) override { record("GetPrivateData"); return S_OK; }
    // Private data is not stored, so a later GetPrivateData reports success but returns nothing
    // that was set here.
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT data_size, const void *data) override { record("SetPrivateData"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown *data) override { record("SetPrivateDataInterface"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR *name) override { record("SetName"); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void **device) override { record("GetDevice"); return S_OK; }
    // The list always reports the DIRECT type, whatever type the code under test expects, so paths
    // that branch on list type take the direct branch.
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { record("GetType"); return D3D12_COMMAND_LIST_TYPE_DIRECT; }
    // Nothing tracks whether the list is open or closed. Commands recorded after Close, or before
    // any Reset, are kept like any other call.
    HRESULT STDMETHODCALLTYPE Close() override { record("Close"); return S_OK; }
    // Neither the allocator nor the initial pipeline state is referenced or kept, so their
    // lifetime is unaffected by this call.
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator *allocator, ID3D12PipelineState *initial_state) override { record("Reset"); return S_OK; }
    HRESULT STDMETHODCALLTYPE ClearState(ID3D12PipelineState *pipeline_state) override { record("ClearState"); return S_OK; }
    // Like every void command below, this adds exactly one name per call and discards the
    // arguments. A test that needs the vertex or instance counts must override it in a derived
    // fake.
    void STDMETHODCALLTYPE DrawInstanced(UINT vertex_count_per_instance, UINT instance_count, UINT start_vertex_location, UINT start_instance_location) override { record("DrawInstanced"); }
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT index_count_per_instance, UINT instance_count, UINT start_vertex_location, INT base_vertex_location, UINT start_instance_location) override { record("DrawIndexedInstanced"); }
    // One "Dispatch" entry is added per call whatever the group counts are, so a dispatch of zero
    // groups is still recorded.
    void STDMETHODCALLTYPE Dispatch(UINT x, UINT u, UINT z) override { record("Dispatch"); }
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource *dst_buffer, UINT64 dst_offset, ID3D12Resource *src_buffer, UINT64 src_offset, UINT64 byte_count) override { record("CopyBufferRegion"); }
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION *dst, UINT dst_x, UINT dst_y, UINT dst_z, const D3D12_TEXTURE_COPY_LOCATION *src, const D3D12_BOX *src_box) override { record("CopyTextureRegion"); }
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource *dst_resource, ID3D12Resource *src_resource) override { record("CopyResource"); }
    void STDMETHODCALLTYPE CopyTiles(ID3D12Resource *tiled_resource, const D3D12_TILED_RESOURCE_COORDINATE *tile_region_start_coordinate, const D3D12_TILE_REGION_SIZE *tile_region_size, ID3D12Resource *buffer, UINT64 buffer_offset, D3D12_TILE_COPY_FLAGS flags) override { record("CopyTiles"); }
    void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource *dst_resource, UINT dst_sub_resource, ID3D12Resource *src_resource, UINT src_sub_resource, DXGI_FORMAT format) override { record("ResolveSubresource"); }
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY primitive_topology) override { record("IASetPrimitiveTopology"); }
    void STDMETHODCALLTYPE RSSetViewports(UINT viewport_count, const D3D12_VIEWPORT *viewports) override { record("RSSetViewports"); }
    void STDMETHODCALLTYPE RSSetScissorRects(UINT rect_count, const D3D12_RECT *rects) override { record("RSSetScissorRects"); }
    void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT blend_factor[4]) override { record("OMSetBlendFactor"); }
    void STDMETHODCALLTYPE OMSetStencilRef(UINT stencil_ref) override { record("OMSetStencilRef"); }
    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState *pipeline_state) override { record("SetPipelineState"); }
    // The entry count tracks calls, not barriers. A call carrying three barriers adds one
    // "ResourceBarrier" entry, and the barriers pointer is never read, so a null pointer is
    // accepted.
    void STDMETHODCALLTYPE ResourceBarrier(UINT barrier_count, const D3D12_RESOURCE_BARRIER *barriers) override { record("ResourceBarrier"); }
    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList *command_list) override { record("ExecuteBundle"); }
    // The heap pointers are neither read nor referenced, so the heaps are not kept alive by this
    // list.
    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT heap_count, ID3D12DescriptorHeap *const *heaps) override { record("SetDescriptorHeaps"); }
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature *root_signature) override { record("SetComputeRootSignature"); }
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature *root_signature) override { record("SetGraphicsRootSignature"); }
    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT root_parameter_index, D3D12_GPU_DESCRIPTOR_HANDLE base_descriptor) override { record("SetComputeRootDescriptorTable"); }
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT root_parameter_index, D3D12_GPU_DESCRIPTOR_HANDLE base_descriptor) override { record("SetGraphicsRootDescriptorTable"); }
    // The singular and plural root-constant setters record different names, so a test expecting
    // "SetComputeRoot32BitConstants" does not match a call to the singular form.
    void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT root_parameter_index, UINT data, UINT dst_offset) override { record("SetComputeRoot32BitConstant"); }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT root_parameter_index, UINT data, UINT dst_offset) override { record("SetGraphicsRoot32BitConstant"); }
    void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT root_parameter_index, UINT constant_count, const void *data, UINT dst_offset) override { record("SetComputeRoot32BitConstants"); }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT root_parameter_index, UINT constant_count, const void *data, UINT dst_offset) override { record("SetGraphicsRoot32BitConstants"); }
    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT root_parameter_index, D3D12_GPU_VIRTUAL_ADDRESS address) override { record("SetComputeRootConstantBufferView"); }
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT root_parameter_index, D3D12_GPU_VIRTUAL_ADDRESS address) override { record("SetGraphicsRootConstantBufferView"); }
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT root_parameter_index, D3D12_GPU_VIRTUAL_ADDRESS address) override { record("SetComputeRootShaderResourceView"); }
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT root_parameter_index, D3D12_GPU_VIRTUAL_ADDRESS address) override { record("SetGraphicsRootShaderResourceView"); }
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT root_parameter_index, D3D12_GPU_VIRTUAL_ADDRESS address) override { record("SetComputeRootUnorderedAccessView"); }
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT root_parameter_index, D3D12_GPU_VIRTUAL_ADDRESS address) override { record("SetGraphicsRootUnorderedAccessView"); }
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW *view) override { record("IASetIndexBuffer"); }
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT start_slot, UINT view_count, const D3D12_VERTEX_BUFFER_VIEW *views) override { record("IASetVertexBuffers"); }
    void STDMETHODCALLTYPE SOSetTargets(UINT start_slot, UINT view_count, const D3D12_STREAM_OUTPUT_BUFFER_VIEW *views) override { record("SOSetTargets"); }
    // No render target state is stored, so later draws are recorded the same whether or not
    // targets were set.
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT render_target_descriptor_count, const D3D12_CPU_DESCRIPTOR_HANDLE *render_target_descriptors, BOOL single_descriptor_handle, const D3D12_CPU_DESCRIPTOR_HANDLE *depth_stencil_descriptor) override { record("OMSetRenderTargets"); }
    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE dsv, D3D12_CLEAR_FLAGS flags, FLOAT depth, UINT8 stencil, UINT rect_count, const D3D12_RECT *rects) override { record("ClearDepthStencilView"); }
    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE rtv, const FLOAT color[4], UINT rect_count, const D3D12_RECT *rects) override { record("ClearRenderTargetView"); }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE gpu_handle, D3D12_CPU_DESCRIPTOR_HANDLE cpu_handle, ID3D12Resource *resource, const UINT values[4], UINT rect_count, const D3D12_RECT *rects) override { record("ClearUnorderedAccessViewUint"); }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE gpu_handle, D3D12_CPU_DESCRIPTOR_HANDLE cpu_handle, ID3D12Resource *resource, const float values[4], UINT rect_count, const D3D12_RECT *rects) override { record("ClearUnorderedAccessViewFloat"); }
    void STDMETHODCALLTYPE DiscardResource(ID3D12Resource *resource, const D3D12_DISCARD_REGION *region) override { record("DiscardResource"); }
    void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap *heap, D3D12_QUERY_TYPE type, UINT index) override { record("BeginQuery"); }
    void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap *heap, D3D12_QUERY_TYPE type, UINT index) override { record("EndQuery"); }
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap *heap, D3D12_QUERY_TYPE type, UINT start_index, UINT query_count, ID3D12Resource *dst_buffer, UINT64 aligned_dst_buffer_offset) override { record("ResolveQueryData"); }
    void STDMETHODCALLTYPE SetPredication(ID3D12Resource *buffer, UINT64 aligned_buffer_offset, D3D12_PREDICATION_OP operation) override { record("SetPredication"); }
    void STDMETHODCALLTYPE SetMarker(UINT metadata, const void *data, UINT size) override { record("SetMarker"); }
    void STDMETHODCALLTYPE BeginEvent(UINT metadata, const void *data, UINT size) override { record("BeginEvent"); }
    // BeginEvent and EndEvent are recorded independently, and nothing checks that they are
    // balanced.
    void STDMETHODCALLTYPE EndEvent() override { record("EndEvent"); }
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature *command_signature, UINT max_command_count, ID3D12Resource *arg_buffer, UINT64 arg_buffer_offset, ID3D12Resource *count_buffer, UINT64 count_buffer_offset) override { record("ExecuteIndirect"); }
    void STDMETHODCALLTYPE AtomicCopyBufferUINT(ID3D12Resource *dst_buffer, UINT64 dst_offset, ID3D12Resource *src_buffer, UINT64 src_offset, UINT dependent_resource_count, ID3D12Resource *const *dependent_resources, const D3D12_SUBRESOURCE_RANGE_UINT64 *dependent_sub_resource_ranges) override { record("AtomicCopyBufferUINT"); }
    void STDMETHODCALLTYPE AtomicCopyBufferUINT64(ID3D12Resource *dst_buffer, UINT64 dst_offset, ID3D12Resource *src_buffer, UINT64 src_offset, UINT dependent_resource_count, ID3D12Resource *const *dependent_resources, const D3D12_SUBRESOURCE_RANGE_UINT64 *dependent_sub_resource_ranges) override { record("AtomicCopyBufferUINT64"); }
    void STDMETHODCALLTYPE OMSetDepthBounds(FLOAT min, FLOAT max) override { record("OMSetDepthBounds"); }
    void STDMETHODCALLTYPE SetSamplePositions(UINT sample_count, UINT pixel_count, D3D12_SAMPLE_POSITION *sample_positions) override { record("SetSamplePositions"); }
    void STDMETHODCALLTYPE ResolveSubresourceRegion(ID3D12Resource *dst_resource, UINT dst_sub_resource_idx, UINT dst_x, UINT dst_y, ID3D12Resource *src_resource, UINT src_sub_resource_idx, D3D12_RECT *src_rect, DXGI_FORMAT format, D3D12_RESOLVE_MODE mode) override { record("ResolveSubresourceRegion"); }
    void STDMETHODCALLTYPE SetViewInstanceMask(UINT mask) override { record("SetViewInstanceMask"); }
    void STDMETHODCALLTYPE WriteBufferImmediate(UINT count, const D3D12_WRITEBUFFERIMMEDIATE_PARAMETER *parameters, const D3D12_WRITEBUFFERIMMEDIATE_MODE *modes) override { record("WriteBufferImmediate"); }
    void STDMETHODCALLTYPE SetProtectedResourceSession(ID3D12ProtectedResourceSession *session) override { record("SetProtectedResourceSession"); }
    // The pass descriptors are not read, and no check pairs BeginRenderPass with EndRenderPass or
    // rejects draws outside a pass.
    void STDMETHODCALLTYPE BeginRenderPass(UINT render_target_count, const D3D12_RENDER_PASS_RENDER_TARGET_DESC *render_targets, const D3D12_RENDER_PASS_DEPTH_STENCIL_DESC *depth_stencil, D3D12_RENDER_PASS_FLAGS flags) override { record("BeginRenderPass"); }
    void STDMETHODCALLTYPE EndRenderPass() override { record("EndRenderPass"); }
    void STDMETHODCALLTYPE InitializeMetaCommand(ID3D12MetaCommand *meta_command, const void *data, SIZE_T data_size) override { record("InitializeMetaCommand"); }
    void STDMETHODCALLTYPE ExecuteMetaCommand(ID3D12MetaCommand *meta_command, const void *data, SIZE_T data_size) override { record("ExecuteMetaCommand"); }
    // The build description and the post-build info array are never dereferenced, so a call with
    // null pointers is still recorded. No acceleration structure is produced.
    void STDMETHODCALLTYPE BuildRaytracingAccelerationStructure(const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC *desc, UINT postbuild_info_count, const D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_DESC *postbuild_info) override { record("BuildRaytracingAccelerationStructure"); }
    void STDMETHODCALLTYPE EmitRaytracingAccelerationStructurePostbuildInfo(const D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_DESC *desc, UINT source_count, const D3D12_GPU_VIRTUAL_ADDRESS *sources) override { record("EmitRaytracingAccelerationStructurePostbuildInfo"); }
    void STDMETHODCALLTYPE CopyRaytracingAccelerationStructure(D3D12_GPU_VIRTUAL_ADDRESS dst, D3D12_GPU_VIRTUAL_ADDRESS src, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_COPY_MODE mode) override { record("CopyRaytracingAccelerationStructure"); }
    // The state object is neither referenced nor inspected, so DispatchRays is recorded even when
    // no ray tracing pipeline was set first.
    void STDMETHODCALLTYPE SetPipelineState1(ID3D12StateObject *state_object) override { record("SetPipelineState1"); }
    // The dispatch description is not read, so the shader tables and the ray grid size are not
    // captured unless a derived fake overrides this method.
    void STDMETHODCALLTYPE DispatchRays(const D3D12_DISPATCH_RAYS_DESC *desc) override { record("DispatchRays"); }
// clang-format on
#pragma GCC diagnostic pop

protected:
    // The destructor is protected, so outside code cannot delete the object or keep it on the
    // stack. Destruction happens only through Release, and the virtual destructor lets derived
    // fakes clean up their own members.
    virtual ~FakeCommandListBase() = default;
    // push_back builds a std::string from the pointer, so the recorded name is a copy and does not
    // depend on the lifetime of the character data. Derived overrides can call this to keep the
    // same log.
    void record(const char* call) { calls_->push_back(call); }

private:
    // The pointer is shared with the test that owns the vector, which reads it after the calls
    // under test.
    std::vector<std::string>* calls_;
    // The count starts at 1 to stand for the reference held by whoever called new, so no initial
    // AddRef is needed.
    std::atomic<ULONG> references_{1};
};

}  // namespace tessel::test_support
