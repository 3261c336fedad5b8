#pragma once
// The DXGI the Direct3D 12 back end needs, of our own: a factory that lists one adapter per
// Vulkan physical device of a vkd3d instance. An adapter reports the device's name, vendor
// and device ids and its largest device-local heap as dedicated memory; no adapter is
// REMOTE or SOFTWARE, so a CPU device such as lavapipe is an ordinary adapter. Tearing is
// not supported. The interfaces keep DXGI's names and COM shape; the one addition is
// CreateDevice, which makes the Direct3D 12 device of an adapter (D3D12CreateDevice given
// that adapter).

#include "d3d12_headers.hpp"

#include <cstdint>

enum DXGI_ADAPTER_FLAG : UINT {
    DXGI_ADAPTER_FLAG_NONE = 0,
    DXGI_ADAPTER_FLAG_REMOTE = 1,
    DXGI_ADAPTER_FLAG_SOFTWARE = 2,
};

enum DXGI_FEATURE : UINT {
    DXGI_FEATURE_PRESENT_ALLOW_TEARING = 0,
};

union DXGI_LARGE_INTEGER {
    std::int64_t QuadPart;
};

struct DXGI_ADAPTER_DESC1 {
    char16_t Description[128];  // UTF-16, ended by a 0
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
};

struct IDXGIAdapter1 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
    // For IDXGIDevice the user-mode driver version.
    virtual HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID interfaceName, DXGI_LARGE_INTEGER* version) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDevice(D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid,
                                                   void** device) = 0;
};

struct IDXGIFactory4 : public IUnknown {
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) = 0;
};

struct IDXGIFactory5 : public IDXGIFactory4 {
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT dataSize) = 0;
};

DEFINE_GUID(IID_IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05);
DEFINE_GUID(IID_IDXGIFactory4, 0x1bc6ea02, 0xef36, 0x464f, 0xbf, 0x0c, 0x21, 0xca, 0x39, 0xe5, 0x16, 0x8a);
DEFINE_GUID(IID_IDXGIFactory5, 0x7632e1f5, 0xee65, 0x4dca, 0x87, 0xfd, 0x84, 0xcd, 0x75, 0xf8, 0x83, 0x8d);
DEFINE_GUID(IID_IDXGIDevice, 0x54ec77fa, 0x1377, 0x44e6, 0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c);

// Makes the factory over a new vkd3d instance.
HRESULT CreateDXGIFactory2(UINT flags, REFIID riid, void** factory);

namespace tessel {

struct DxgiInstanceOptions {
    const char* const* instanceExtensions = nullptr;
    std::uint32_t instanceExtensionCount = 0;
};

// CreateDXGIFactory2 with extra Vulkan instance extensions (the tests' debug messenger).
HRESULT createDxgiFactory(const DxgiInstanceOptions& options, REFIID riid, void** factory);

// The Vulkan instance under a factory made here; null for any other factory.
VkInstance dxgiVulkanInstance(IDXGIFactory4* factory);

}  // namespace tessel
