#pragma once
// Direct3D 12 as vkd3d declares it, with the Vulkan declarations of volk underneath (the
// back end reaches Vulkan only through volk's loader), and the few declarations later
// Direct3D 12 versions added that the back end uses and vkd3d lacks.

#include <volk.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif

// vkd3d returns aggregates through a pointer argument, as Windows compilers do.
#ifndef WIDL_EXPLICIT_AGGREGATE_RETURNS
#define WIDL_EXPLICIT_AGGREGATE_RETURNS
#endif
#include <vkd3d.h>
#include <vkd3d_utils.h>

// A heap of CPU-visible video memory on UMA devices.
constexpr D3D12_HEAP_TYPE D3D12_HEAP_TYPE_GPU_UPLOAD = static_cast<D3D12_HEAP_TYPE>(5);
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_RAYTRACING_ACCELERATION_STRUCTURE =
    static_cast<D3D12_RESOURCE_STATES>(0x400000);
constexpr D3D12_RESOURCE_FLAGS D3D12_RESOURCE_FLAG_RAYTRACING_ACCELERATION_STRUCTURE =
    static_cast<D3D12_RESOURCE_FLAGS>(0x100);
constexpr D3D12_ROOT_SIGNATURE_FLAGS D3D12_ROOT_SIGNATURE_FLAG_LOCAL_ROOT_SIGNATURE =
    static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(0x80);
constexpr D3D12_RAYTRACING_TIER D3D12_RAYTRACING_TIER_1_1 = static_cast<D3D12_RAYTRACING_TIER>(0xb);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
