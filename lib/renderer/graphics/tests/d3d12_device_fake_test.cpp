/*
 * Tests adapter selection, interface creation and device capabilities against a fake DXGI factory.
 * Each fake adapter can make device creation, shader model checks or feature queries fail.
 * `D3D12FakeAdapters` installs the fake through `D3D12InterfaceOptions::createFactory` and exposes
 * the log the fake fills. Tests then compare which adapters got a device, what was reported, and
 * which descriptor heaps and quality queries the device issued.
 */
#include <gtest/gtest.h>

#include <optional>

#include "d3d12_device.hpp"
#include "d3d12_interface_impl.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_resources.hpp"
#include "fake_dxgi.hpp"
#include "tessel/d3d12_interface.hpp"

namespace tessel {
namespace {

using test_support::FakeAdapter;
using test_support::FakeDxgiLog;

constexpr std::uint64_t GiBytes = 1ull << 30;

// A hardware adapter by default. Tests add DXGI_ADAPTER_FLAG_SOFTWARE or DXGI_ADAPTER_FLAG_REMOTE
// to make it one the device must skip.
FakeAdapter fakeAdapter(const std::string& name, std::uint64_t memory, UINT flags = DXGI_ADAPTER_FLAG_NONE) {
    FakeAdapter made;
    made.name = name;
    made.dedicatedVideoMemory = memory;
    made.flags = flags;
    return made;
}

// Wraps one render interface whose factory comes from the fake with the given adapters. `log`
// belongs to this object, so it must outlive any use of the interface.
class D3D12FakeAdapters {
public:
    explicit D3D12FakeAdapters(std::vector<FakeAdapter> adapters, bool tearing = false) {
        D3D12InterfaceOptions options;
        options.createFactory = [&, adapters](IDXGIFactory4** factory) {
            *factory = test_support::makeFakeFactory(adapters, &log, tearing);
            return S_OK;
        };
        renderInterface = CreateD3D12Interface(options);
    }
    // The device made with the preferred name, or none.
    std::unique_ptr<D3D12Device> device(const std::string& preferredName = "") {
        std::unique_ptr<RenderDevice> made = renderInterface->createDevice(preferredName);
        // Moves ownership from the generic pointer into a D3D12Device pointer. A null result stays
        // null.
        return std::unique_ptr<D3D12Device>(static_cast<D3D12Device*>(made.release()));
    }

    FakeDxgiLog log;
    std::unique_ptr<RenderInterface> renderInterface;
};

struct AdapterRankingCase {
    std::string label;
    std::vector<FakeAdapter> adapters;
    std::string preferredName;
    // `devicesCreated` lists, in order, every adapter that got a D3D12 device during the search,
    // not only the one chosen.
    std::optional<std::string> chosen;  // none: no device
    std::vector<std::string> devicesCreated;
};

// Adapters are ranked by dedicated video memory, and the first one wins a tie. Software and remote
// adapters are skipped, and get no device at all. An adapter whose device creation or shader model
// check fails is skipped. A hardware adapter matching the preferred name stops the search: in that
// case the 16 GiB adapter after it is never tried.
TEST(D3D12DeviceFake, ChoosesTheAdapterWithMostMemoryOrThePreferredOne) {
    FakeAdapter noDevice = fakeAdapter("No device", 16 * GiBytes);
    noDevice.createDevice = E_FAIL;
    FakeAdapter oldShaders = fakeAdapter("Old shaders", 16 * GiBytes);
    oldShaders.shaderModel = E_FAIL;
    FakeAdapter unknownShaderModel = fakeAdapter("Unknown shader model", 2 * GiBytes);
    // E_INVALIDARG from the shader model query still lets the adapter qualify, unlike E_FAIL.
    unknownShaderModel.shaderModel = E_INVALIDARG;
    const std::vector<AdapterRankingCase> cases = {
        {"larger memory",
         {fakeAdapter("4 GiB", 4 * GiBytes), fakeAdapter("8 GiB", 8 * GiBytes)},
         "",
         "8 GiB",
         {"4 GiB", "8 GiB"}},
        {"first of equals", {fakeAdapter("A", 8 * GiBytes), fakeAdapter("B", 8 * GiBytes)}, "", "A", {"A", "B"}},
        {"software skipped",
         {fakeAdapter("GPU", 4 * GiBytes), fakeAdapter("WARP", 64 * GiBytes, DXGI_ADAPTER_FLAG_SOFTWARE)},
         "WARP",
         "GPU",
         {"GPU"}},
        {"remote skipped", {fakeAdapter("Remote", 8 * GiBytes, DXGI_ADAPTER_FLAG_REMOTE)}, "", std::nullopt, {}},
        {"preferred smaller ends the search",
         {fakeAdapter("8 GiB", 8 * GiBytes), fakeAdapter("4 GiB", 4 * GiBytes), fakeAdapter("16 GiB", 16 * GiBytes)},
         "4 GiB",
         "4 GiB",
         {"8 GiB", "4 GiB"}},
        {"no device or old shaders skipped",
         {noDevice, oldShaders, fakeAdapter("GPU", 1 * GiBytes)},
         "",
         "GPU",
         {"No device", "Old shaders", "GPU"}},
        {"shader model query without an answer",
         {unknownShaderModel},
         "",
         "Unknown shader model",
         {"Unknown shader model"}},
        {"nothing qualifies", {noDevice}, "", std::nullopt, {"No device"}},
    };
    for (const AdapterRankingCase& test : cases) {
        SCOPED_TRACE(test.label);
        D3D12FakeAdapters fake(test.adapters);
        ASSERT_NE(fake.renderInterface, nullptr);
        testing::internal::CaptureStderr();
        const auto device = fake.device(test.preferredName);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fake.log.devicesCreated, test.devicesCreated);
        if (!test.chosen) {
            EXPECT_EQ(device, nullptr);
            // The search ends with this message when no adapter qualifies, including when every
            // adapter was skipped.
            EXPECT_EQ(messages, "Unable to create a D3D12 device with the required features.\n");
            continue;
        }
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getDescription().name, *test.chosen);
    }
}

TEST(D3D12DeviceFake, ListsHardwareAdaptersAndReportsTearing) {
    D3D12FakeAdapters fake({fakeAdapter("GPU", 4 * GiBytes), fakeAdapter("WARP", 0, DXGI_ADAPTER_FLAG_SOFTWARE),
                            fakeAdapter("Remote", 0, DXGI_ADAPTER_FLAG_REMOTE), fakeAdapter("iGPU", 0)},
                           true);
    ASSERT_NE(fake.renderInterface, nullptr);
    // Only hardware adapters are listed. "iGPU" appears despite reporting zero memory, while the
    // software and remote ones do not.
    EXPECT_EQ(fake.renderInterface->getDeviceNames(), (std::vector<std::string>{"GPU", "iGPU"}));
    EXPECT_EQ(fake.renderInterface->getCapabilities().shaderFormat, RenderShaderFormat::DXIL);
    EXPECT_TRUE(static_cast<D3D12Interface*>(fake.renderInterface.get())->tearingSupported());

    D3D12FakeAdapters noTearing({fakeAdapter("GPU", 4 * GiBytes)});
    EXPECT_FALSE(static_cast<D3D12Interface*>(noTearing.renderInterface.get())->tearingSupported());
}

TEST(D3D12DeviceFake, FactoryFailureGivesNoInterface) {
    D3D12InterfaceOptions options;
    options.createFactory = [](IDXGIFactory4** factory) {
        *factory = nullptr;
        return static_cast<std::int32_t>(E_FAIL);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateD3D12Interface(options), nullptr);
    // The factory's HRESULT, here E_FAIL, is printed in hex and no interface is returned.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CreateDXGIFactory2 failed with error code 0x80004005.\n");
}

struct AdapterFeatureCase {
    std::string label;
    D3D12_RAYTRACING_TIER raytracingTier;
    HRESULT options5;
    HRESULT options2;
    D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER samplePositionsTier;
    bool raytracing, raytracingStateUpdate, sampleLocations, resolveModes;
};

// Per the table: ray tracing needs a successful OPTIONS5 query and at least tier 1.0, and its
// state-update flag needs tier 1.1. Sample locations need a successful OPTIONS2 query and a
// programmable sample positions tier of at least 1. Resolve modes follow only whether OPTIONS2
// succeeded.
TEST(D3D12DeviceFake, CapabilitiesFollowTheFeatureChecks) {
    const std::vector<AdapterFeatureCase> cases = {
        {"tier 1.0", D3D12_RAYTRACING_TIER_1_0, S_OK, S_OK, D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER_NOT_SUPPORTED,
         true, false, false, true},
        {"tier 1.1", D3D12_RAYTRACING_TIER_1_1, S_OK, S_OK, D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER_1, true, true,
         true, true},
        {"OPTIONS5 fails", D3D12_RAYTRACING_TIER_1_1, E_FAIL, S_OK, D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER_2, false,
         false, true, true},
        {"OPTIONS2 fails", D3D12_RAYTRACING_TIER_NOT_SUPPORTED, S_OK, E_FAIL,
         D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER_2, false, false, false, false},
    };
    for (const AdapterFeatureCase& test : cases) {
        SCOPED_TRACE(test.label);
        FakeAdapter gpu = fakeAdapter("GPU", 4 * GiBytes);
        gpu.raytracingTier = test.raytracingTier;
        gpu.options5 = test.options5;
        gpu.options2 = test.options2;
        gpu.samplePositionsTier = test.samplePositionsTier;
        D3D12FakeAdapters fake({gpu});
        testing::internal::CaptureStderr();
        const auto device = fake.device();
        testing::internal::GetCapturedStderr();
        ASSERT_NE(device, nullptr);
        const RenderDeviceCapabilities& capabilities = device->getCapabilities();
        EXPECT_EQ(capabilities.raytracing, test.raytracing);
        EXPECT_EQ(capabilities.raytracingStateUpdate, test.raytracingStateUpdate);
        EXPECT_EQ(capabilities.sampleLocations, test.sampleLocations);
        EXPECT_EQ(capabilities.resolveModes, test.resolveModes);
        EXPECT_TRUE(capabilities.geometryShader);
        // With ray tracing, the two empty layouts: a global and a local one.
        const auto* global = static_cast<const D3D12PipelineLayout*>(device->rayTracingGlobalLayout());
        const auto* local = static_cast<const D3D12PipelineLayout*>(device->rayTracingLocalLayout());
        // The global and local ray tracing layouts exist exactly when ray tracing is reported.
        ASSERT_EQ(global != nullptr, test.raytracing);
        ASSERT_EQ(local != nullptr, test.raytracing);
        if (test.raytracing) {
            EXPECT_EQ(global->rootCount(), 0u);
            EXPECT_EQ(global->flags(), D3D12_ROOT_SIGNATURE_FLAG_NONE);
            EXPECT_EQ(local->rootCount(), 0u);
            EXPECT_EQ(local->flags(), D3D12_ROOT_SIGNATURE_FLAG_LOCAL_ROOT_SIGNATURE);
        }
    }
}

TEST(D3D12DeviceFake, DescribesTheChosenAdapterAndItsFixedCapabilities) {
    // 0x20000000 bytes is 512 MiB. HDR is preferred only when dedicated memory exceeds it, so one
    // byte more flips the result.
    for (const auto& [memory, preferHDR] : {std::pair{0x20000000ull, false}, std::pair{0x20000001ull, true}}) {
        FakeAdapter gpu = fakeAdapter("GPU", memory);
        gpu.vendorId = 0x1002;
        D3D12FakeAdapters fake({gpu});
        testing::internal::CaptureStderr();
        const auto device = fake.device();
        const std::string messages = testing::internal::GetCapturedStderr();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getDescription().vendorId, 0x1002u);
        EXPECT_EQ(device->getDescription().dedicatedVideoMemory, memory);
        EXPECT_EQ(device->getDescription().driverVersion, 0x1F00020003u);
        const RenderDeviceCapabilities& capabilities = device->getCapabilities();
        EXPECT_EQ(capabilities.preferHDR, preferHDR);
        EXPECT_TRUE(capabilities.presentWait);
        EXPECT_EQ(capabilities.maxTextureSize, 16384u);
        EXPECT_TRUE(capabilities.descriptorIndexing && capabilities.scalarBlockLayout &&
                    capabilities.bufferDeviceAddress && capabilities.samplerMirrorClampToEdge);
        EXPECT_FALSE(capabilities.displayTiming);
        EXPECT_EQ(capabilities.swapChainFormat, RenderFormat::B8G8R8A8_UNORM);

        // The four heaps in order; the fake makes none, and the temporary queue fails.
        ASSERT_EQ(fake.log.descriptorHeaps.size(), 4u);
        // Expected sizes: 65536 view and 1024 sampler descriptors, both shader visible, and 16384
        // each of RTV and DSV descriptors, which are not.
        const std::vector<std::tuple<D3D12_DESCRIPTOR_HEAP_TYPE, UINT, D3D12_DESCRIPTOR_HEAP_FLAGS>> heaps = {
            {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 65536, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE},
            {D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 1024, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE},
            {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 16384, D3D12_DESCRIPTOR_HEAP_FLAG_NONE},
            {D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 16384, D3D12_DESCRIPTOR_HEAP_FLAG_NONE}};
        for (std::size_t i = 0; i < heaps.size(); ++i) {
            EXPECT_EQ(fake.log.descriptorHeaps[i].Type, std::get<0>(heaps[i]));
            EXPECT_EQ(fake.log.descriptorHeaps[i].NumDescriptors, std::get<1>(heaps[i]));
            EXPECT_EQ(fake.log.descriptorHeaps[i].Flags, std::get<2>(heaps[i]));
        }
        // The fake's command queue creation fails, and the frequency is then reported as 1.
        EXPECT_EQ(device->timestampFrequency(), 1u);
        EXPECT_EQ(messages,
                  "CreateDescriptorHeap failed with error code 0x80004001.\n"
                  "CreateDescriptorHeap failed with error code 0x80004001.\n"
                  "CreateDescriptorHeap failed with error code 0x80004001.\n"
                  "CreateDescriptorHeap failed with error code 0x80004001.\n"
                  "CreateCommandQueue failed with error code 0x80004001.\n");
    }
}

TEST(D3D12DeviceFake, OnlyUmaDevicesHaveAGpuUploadPool) {
    RenderBufferDesc gpuUpload;
    gpuUpload.size = 256;
    gpuUpload.heapType = RenderHeapType::GPU_UPLOAD;
    // The GPU upload pool exists only on UMA adapters. A GPU_UPLOAD buffer records that pool,
    // which is null when the adapter is not UMA.
    for (const bool uma : {false, true}) {
        SCOPED_TRACE(uma ? "UMA" : "not UMA");
        FakeAdapter gpu = fakeAdapter("GPU", 4 * GiBytes);
        gpu.uma = uma;
        D3D12FakeAdapters fake({gpu});
        testing::internal::CaptureStderr();
        const auto device = fake.device();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->uma(), uma);
        EXPECT_EQ(device->getCapabilities().uma, uma);
        ASSERT_EQ(device->gpuUploadPool() != nullptr, uma);
        // The fake makes no resource; the buffer still records where it was to go.
        const auto buffer = device->createBuffer(gpuUpload);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(static_cast<const D3D12Buffer&>(*buffer).pool(), device->gpuUploadPool());
        if (uma) {
            EXPECT_EQ(static_cast<const D3D12Pool*>(device->gpuUploadPool())->heapKind(), D3D12HeapKind::UMA_UPLOAD);
        }
    }
}

TEST(D3D12DeviceFake, SampleCountsNeedQualityLevels) {
    FakeAdapter gpu = fakeAdapter("GPU", 4 * GiBytes);
    // Keys are (format, sample count) and values are quality levels. A count is supported only
    // when it has at least one level, so count 2 with 0 levels is excluded.
    gpu.qualityLevels = {{{DXGI_FORMAT_R8G8B8A8_UNORM, 1}, 1},    {{DXGI_FORMAT_R8G8B8A8_UNORM, 2}, 0},
                         {{DXGI_FORMAT_R8G8B8A8_UNORM, 4}, 1},    {{DXGI_FORMAT_R8G8B8A8_UNORM, 8}, 3},
                         {{DXGI_FORMAT_R32G8X24_TYPELESS, 1}, 1}, {{DXGI_FORMAT_R32G8X24_TYPELESS, 4}, 1}};
    D3D12FakeAdapters fake({gpu});
    testing::internal::CaptureStderr();
    const auto device = fake.device();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(device, nullptr);

    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM),
              RenderSampleCount::COUNT_1 | RenderSampleCount::COUNT_4 | RenderSampleCount::COUNT_8);
    // Counts are probed by doubling from 1 up to 64: seven queries per format, in order.
    const std::vector<std::pair<DXGI_FORMAT, UINT>> asked = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 1}, {DXGI_FORMAT_R8G8B8A8_UNORM, 2},  {DXGI_FORMAT_R8G8B8A8_UNORM, 4},
        {DXGI_FORMAT_R8G8B8A8_UNORM, 8}, {DXGI_FORMAT_R8G8B8A8_UNORM, 16}, {DXGI_FORMAT_R8G8B8A8_UNORM, 32},
        {DXGI_FORMAT_R8G8B8A8_UNORM, 64}};
    EXPECT_EQ(fake.log.qualityQueries, asked);

    fake.log.qualityQueries.clear();
    // The depth-stencil format is probed through R32G8X24_TYPELESS, and only counts 1 and 4 have
    // levels there.
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::D32_FLOAT_S8_UINT),
              RenderSampleCount::COUNT_1 | RenderSampleCount::COUNT_4);
    ASSERT_EQ(fake.log.qualityQueries.size(), 7u);
    EXPECT_EQ(fake.log.qualityQueries[0].first, DXGI_FORMAT_R32G8X24_TYPELESS);

    // A format with no quality levels recorded supports no sample count, giving 0.
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::BC1_UNORM), 0u);
}

}  // namespace
}  // namespace tessel
