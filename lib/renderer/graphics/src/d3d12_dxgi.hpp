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

namespace tessel {
class RenderWindow;
}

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

enum DXGI_SWAP_CHAIN_FLAG : UINT {
    DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT = 0x40,
    DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING = 0x800,
};
inline constexpr UINT DXGI_PRESENT_ALLOW_TEARING = 0x200;
inline constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
inline constexpr UINT DXGI_MWA_NO_ALT_ENTER = 0x2;
enum DXGI_SCALING : UINT { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1 };
enum DXGI_SWAP_EFFECT : UINT { DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3, DXGI_SWAP_EFFECT_FLIP_DISCARD = 4 };
enum DXGI_ALPHA_MODE : UINT { DXGI_ALPHA_MODE_UNSPECIFIED = 0 };

struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};

// The frame-latency object: signalled once per finished present, up to the latency.
HRESULT DxgiWaitForLatencyObject(HANDLE object);

struct IDXGISwapChain3 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                                    UINT flags) = 0;
    virtual UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) = 0;
    virtual HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() = 0;
};

struct IDXGIFactory5 : public IDXGIFactory4 {
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT dataSize) = 0;
    // `device` is the Direct3D 12 command queue the swap chain presents on; the window is ours
    // (it makes the Vulkan surface and reports its client area) where DXGI takes an HWND.
    virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, tessel::RenderWindow* window,
                                                             const DXGI_SWAP_CHAIN_DESC1* desc,
                                                             const void* fullscreenDesc, IUnknown* restrictToOutput,
                                                             IDXGISwapChain3** swapChain) = 0;
    virtual HRESULT STDMETHODCALLTYPE MakeWindowAssociation(tessel::RenderWindow* window, UINT flags) = 0;
};

DEFINE_GUID(IID_IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05);
DEFINE_GUID(IID_IDXGIFactory4, 0x1bc6ea02, 0xef36, 0x464f, 0xbf, 0x0c, 0x21, 0xca, 0x39, 0xe5, 0x16, 0x8a);
DEFINE_GUID(IID_IDXGIFactory5, 0x7632e1f5, 0xee65, 0x4dca, 0x87, 0xfd, 0x84, 0xcd, 0x75, 0xf8, 0x83, 0x8d);
DEFINE_GUID(IID_IDXGISwapChain3, 0x94d99bdb, 0xf1f8, 0x4ab0, 0xb2, 0x36, 0x7d, 0xa0, 0x17, 0x0e, 0xda, 0xb1);
// Our own swap chain's class, for the queries of this layer.
DEFINE_GUID(IID_VulkanDxgiSwapChain, 0x6c0a3f52, 0x1d7e, 0x4b9a, 0x8e, 0x21, 0x5f, 0x93, 0xc4, 0x0b, 0x7a, 0x16);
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

// A swap chain on a Vulkan swap chain of vkd3d's device under `queue`.
HRESULT createVulkanDxgiSwapChain(ID3D12CommandQueue* queue, RenderWindow* window, const DXGI_SWAP_CHAIN_DESC1& desc,
                                  IDXGISwapChain3** swapChain);

// The present mode of the Vulkan swap chain that a swap chain made here presented its last
// frame through (FIFO before the first Present); VK_PRESENT_MODE_MAX_ENUM_KHR for any other.
VkPresentModeKHR dxgiPresentMode(IDXGISwapChain3* swapChain);

// The Vulkan instance under a factory made here; null for any other factory.
VkInstance dxgiVulkanInstance(IDXGIFactory4* factory);

}  // namespace tessel
