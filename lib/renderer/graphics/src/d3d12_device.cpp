/*
 * Picks a hardware DXGI adapter, creates the D3D12 device on it and fills the device's description
 * and capabilities from feature queries. chooseAdapter runs first and keeps the adapter with the
 * most dedicated video memory, unless one matches the preferred name. If no adapter passes,
 * construction stops early and nothing below it is created. Otherwise the constructor creates the
 * memory allocator, the optional ray tracing interfaces and layouts, and the four descriptor heap
 * allocators. It also creates an upload pool on UMA hardware and reads the timestamp frequency.
 * The destructor releases these in a fixed order, ending with the COM device and adapter.
 */
#include "d3d12_device.hpp"

#include <cstdio>

#include "d3d12_check.hpp"
#include "d3d12_interface_impl.hpp"
#include "tessel/render_format.hpp"

namespace tessel {

namespace {

// Adapters with more dedicated memory than this set preferHDR.
constexpr std::uint64_t hdrVideoMemory = 0x20000000;  // 512 MiB

// What the feature checks of one adapter's device found.
struct AdapterFeatures {
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool resolveModes = false;
    bool uma = false;
};

// False when the device cannot run shader model 6.0 programs.
bool checkFeatures(ID3D12Device* device, AdapterFeatures* features) {
    D3D12_FEATURE_DATA_SHADER_MODEL shaderModel{D3D_SHADER_MODEL_6_0};
    const HRESULT shaderModelResult =
        device->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &shaderModel, sizeof(shaderModel));
    // Any failure other than E_INVALIDARG rejects the adapter; E_INVALIDARG is let through.
    if (FAILED(shaderModelResult) && shaderModelResult != E_INVALIDARG) return false;

    D3D12_FEATURE_DATA_D3D12_OPTIONS2 options2{};
    const bool options2Read =
        SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS2, &options2, sizeof(options2)));
    features->sampleLocations = options2Read && options2.ProgrammableSamplePositionsTier > 0;
    // Resolve modes count as present whenever the OPTIONS2 query succeeds, whatever its contents.
    features->resolveModes = options2Read;

    D3D12_FEATURE_DATA_D3D12_OPTIONS5 options5{};
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS5, &options5, sizeof(options5)))) {
        // Tier 1.1 implies tier 1.0, so raytracingStateUpdate is only ever true together with
        // raytracing.
        features->raytracing = options5.RaytracingTier >= D3D12_RAYTRACING_TIER_1_0;
        features->raytracingStateUpdate = options5.RaytracingTier >= D3D12_RAYTRACING_TIER_1_1;
    }

    D3D12_FEATURE_DATA_ARCHITECTURE1 architecture{};
    // UMA is reported only when the ARCHITECTURE1 query succeeds and its flag is set.
    features->uma =
        SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_ARCHITECTURE1, &architecture, sizeof(architecture))) &&
        architecture.UMA != FALSE;
    return true;
}

}  // namespace

D3D12Device::D3D12Device(D3D12Interface* renderInterface, const std::string& preferredDeviceName)
    : renderInterface_(renderInterface) {
    // These defaults stay in place when no adapter qualifies. A frequency of 1 also avoids a zero
    // divisor if the queue query below fails.
    description_.name = "Unknown";
    timestampFrequency_ = 1;
    // Returning here leaves device_ null and creates no allocator, heaps or pool.
    if (!chooseAdapter(preferredDeviceName)) {
        std::fputs("Unable to create a D3D12 device with the required features.\n", stderr);
        return;
    }

    allocator_ = std::make_unique<D3D12MemoryAllocator>(device_);

    if (capabilities_.raytracing) {
        // A failed query nulls the pointer, so callers see only interfaces the device really
        // provides.
        if (FAILED(device_->QueryInterface(IID_ID3D12Device5, reinterpret_cast<void**>(&device5_)))) device5_ = nullptr;
        if (FAILED(device_->QueryInterface(IID_ID3D12Device7, reinterpret_cast<void**>(&device7_)))) device7_ = nullptr;
        // An empty global layout and an empty local layout are made for ray tracing pipelines.
        rayTracingGlobalLayout_ = createPipelineLayout(RenderPipelineLayoutDesc{});
        RenderPipelineLayoutDesc localDesc;
        localDesc.isLocal = true;
        rayTracingLocalLayout_ = createPipelineLayout(localDesc);
    }

    capabilities_.presentWait = true;
    capabilities_.maxTextureSize = 16384;
    capabilities_.descriptorIndexing = true;
    capabilities_.scalarBlockLayout = true;
    capabilities_.bufferDeviceAddress = true;
    capabilities_.samplerMirrorClampToEdge = true;
    capabilities_.displayTiming = false;
    capabilities_.swapChainFormat = RenderFormat::B8G8R8A8_UNORM;
    capabilities_.preferHDR = description_.dedicatedVideoMemory > hdrVideoMemory;

    // View and sampler heaps are shader-visible; the render target and depth target heaps are
    // CPU-only, as the allocator decides from the heap type.
    viewHeap_ =
        std::make_unique<D3D12DescriptorHeapAllocator>(device_, VIEW_HEAP_SIZE, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    samplerHeap_ =
        std::make_unique<D3D12DescriptorHeapAllocator>(device_, SAMPLER_HEAP_SIZE, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    targetHeap_ =
        std::make_unique<D3D12DescriptorHeapAllocator>(device_, TARGET_HEAP_SIZE, D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    depthTargetHeap_ =
        std::make_unique<D3D12DescriptorHeapAllocator>(device_, DEPTH_TARGET_HEAP_SIZE, D3D12_DESCRIPTOR_HEAP_TYPE_DSV);

    // uma_ comes from the kept adapter's ARCHITECTURE1 query.
    if (uma_) {
        RenderPoolDesc poolDesc;
        poolDesc.heapType = RenderHeapType::GPU_UPLOAD;
        gpuUploadPool_ = createPool(poolDesc);
    }

    readTimestampFrequency();
}

bool D3D12Device::chooseAdapter(const std::string& preferredDeviceName) {
    IDXGIFactory4* factory = renderInterface_->factory();
    IDXGIAdapter1* adapter = nullptr;
    // Enumeration ends at DXGI_ERROR_NOT_FOUND. Every adapter not kept is released before the next
    // index.
    for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        if (adapter == nullptr) continue;
        DXGI_ADAPTER_DESC1 desc{};
        if (FAILED(adapter->GetDesc1(&desc)) ||
            (desc.Flags & (DXGI_ADAPTER_FLAG_REMOTE | DXGI_ADAPTER_FLAG_SOFTWARE)) != 0) {
            releaseCom(adapter);
            continue;
        }
        ID3D12Device* device = nullptr;
        if (FAILED(
                adapter->CreateDevice(D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device, reinterpret_cast<void**>(&device))) ||
            device == nullptr) {
            releaseCom(adapter);
            continue;
        }
        AdapterFeatures features;
        if (!checkFeatures(device, &features)) {
            releaseCom(device);
            releaseCom(adapter);
            continue;
        }
        const std::string name = adapterName(desc);
        const bool preferred = name == preferredDeviceName;
        // An adapter replaces the current choice only if it has strictly more dedicated memory or
        // has the preferred name. Example: 2 GiB then 8 GiB with no preference keeps the 8 GiB
        // one; on a tie the earlier stays.
        if (device_ != nullptr && description_.dedicatedVideoMemory >= desc.DedicatedVideoMemory && !preferred) {
            releaseCom(device);
            releaseCom(adapter);
            continue;
        }

        releaseCom(device_);
        releaseCom(adapter_);
        device_ = device;
        adapter_ = adapter;
        // Ownership has moved to adapter_, so the loop must not release this pointer.
        adapter = nullptr;
        capabilities_.geometryShader = true;
        capabilities_.raytracing = features.raytracing;
        capabilities_.raytracingStateUpdate = features.raytracingStateUpdate;
        capabilities_.sampleLocations = features.sampleLocations;
        capabilities_.resolveModes = features.resolveModes;
        capabilities_.uma = features.uma;
        uma_ = features.uma;
        description_.name = name;
        description_.dedicatedVideoMemory = desc.DedicatedVideoMemory;
        description_.vendorId = desc.VendorId;
        DXGI_LARGE_INTEGER driverVersion{};
        // Querying IDXGIDevice support fills in the user-mode driver version; on failure
        // driverVersion keeps its previous value.
        if (SUCCEEDED(adapter_->CheckInterfaceSupport(IID_IDXGIDevice, &driverVersion))) {
            description_.driverVersion = static_cast<std::uint64_t>(driverVersion.QuadPart);
        }
        // A preferred match ends the search, so later adapters are never checked even if they have
        // more memory.
        if (preferred) break;
    }
    return device_ != nullptr;
}

void D3D12Device::readTimestampFrequency() {
    // A temporary direct queue is created only to read the GPU timestamp frequency, then released.
    D3D12_COMMAND_QUEUE_DESC desc{};
    desc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    desc.Priority = D3D12_COMMAND_QUEUE_PRIORITY_NORMAL;
    desc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    desc.NodeMask = 0;
    ID3D12CommandQueue* queue = nullptr;
    const HRESULT result = device_->CreateCommandQueue(&desc, IID_ID3D12CommandQueue, reinterpret_cast<void**>(&queue));
    if (FAILED(result)) {
        reportD3D12Failure("CreateCommandQueue", result);
        return;
    }
    UINT64 frequency = 0;
    const HRESULT read = queue->GetTimestampFrequency(&frequency);
    if (FAILED(read)) {
        std::fprintf(stderr, "GetTimestampFrequency failed with error code 0x%lX. Timestamps will be inaccurate.\n",
                     static_cast<unsigned long>(static_cast<std::uint32_t>(read)));
    } else {
        // On a failed read the frequency keeps its earlier value, 1 from the constructor.
        timestampFrequency_ = frequency;
    }
    releaseCom(queue);
}

D3D12Device::~D3D12Device() {
    // The heaps, layouts, pool and memory allocator are reset while device_ is still alive; the
    // COM interfaces are released last.
    viewHeap_.reset();
    samplerHeap_.reset();
    rayTracingGlobalLayout_.reset();
    rayTracingLocalLayout_.reset();
    gpuUploadPool_.reset();
    targetHeap_.reset();
    depthTargetHeap_.reset();
    allocator_.reset();
    releaseCom(device7_);
    releaseCom(device5_);
    releaseCom(device_);
    releaseCom(adapter_);
}

RenderSampleCounts D3D12Device::getSampleCountsSupported(RenderFormat format) const {
    RenderSampleCounts counts = 0;
    // Tests the counts 1, 2, 4, 8, 16, 32 and 64, and each count is also its own bit. Example:
    // support for 1, 2 and 4 samples yields 7.
    for (std::uint32_t count = 1; count <= 64; count *= 2) {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{};
        levels.Format = static_cast<DXGI_FORMAT>(toDXGI(format));
        levels.SampleCount = count;
        levels.Flags = D3D12_MULTISAMPLE_QUALITY_LEVELS_FLAG_NONE;
        if (SUCCEEDED(
                device_->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels))) &&
            levels.NumQualityLevels > 0) {
            counts |= count;
        }
    }
    return counts;
}

}  // namespace tessel
