/*
 * Checks the D3D12 swap chain against a fake DXGI factory that records, in the fixture's log, each
 * swap chain description, frame latency, present and ResizeBuffers flag value it receives.
 * makeDevice builds an interface whose factory hook returns the fake with one adapter, with or
 * without tearing support. swapChain then makes a three-buffer B8G8R8A8 swap chain for a
 * SizedWindow whose client size the tests change directly. The tests cover the description sent to
 * DXGI, the sync interval and flags each present uses, resizing to and from an empty window, and a
 * failed window association.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "d3d12_device.hpp"
#include "d3d12_resources.hpp"
#include "d3d12_swap_chain.hpp"
#include "fake_dxgi.hpp"
#include "tessel/d3d12_interface.hpp"
#include "tessel/render_window.hpp"

namespace tessel {
namespace {

// A window whose client area the test sets; it makes no surface.
class SizedWindow final : public RenderWindow {
public:
    // Reads the public fields, so a test changes the window size by assigning them.
    void getClientSize(std::uint32_t& width, std::uint32_t& height) const override {
        width = width_;
        height = height_;
    }
    bool createVulkanSurface(VkInstance, VkSurfaceKHR&) const override { return false; }

    std::uint32_t width_ = 640;
    std::uint32_t height_ = 480;
};

// Swap chains of the recorded factory, with or without tearing support.
class D3D12SwapChainFake : public ::testing::Test {
protected:
    // Can be called again after the members are reset; each call installs a new interface, device
    // and queue.
    void makeDevice(bool tearing) {
        test_support::FakeAdapter gpu;
        gpu.name = "GPU";
        gpu.dedicatedVideoMemory = 1ull << 30;
        gpu.descriptorHeaps = true;
        D3D12InterfaceOptions options;
        // The lambda copies the adapter and the tearing choice, and points the fake at this
        // fixture's log.
        options.createFactory = [this, gpu, tearing](IDXGIFactory4** factory) {
            *factory = test_support::makeFakeFactory({gpu}, &log, tearing);
            return S_OK;
        };
        renderInterface = CreateD3D12Interface(options);
        ASSERT_NE(renderInterface, nullptr);
        // Stderr printed during device and queue creation is captured and thrown away, keeping it
        // out of the test output.
        testing::internal::CaptureStderr();
        device.reset(static_cast<D3D12Device*>(renderInterface->createDevice("").release()));
        ASSERT_NE(device, nullptr);
        queue = device->createCommandQueue(RenderCommandListType::DIRECT);
        testing::internal::GetCapturedStderr();
    }
    std::unique_ptr<RenderSwapChain> swapChain(bool waitable) {
        RenderSwapChainDesc desc;
        desc.renderWindow = &window;
        desc.format = RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = 3;
        // Whether the chain is waitable is the only thing that varies between calls.
        desc.waitable = waitable;
        desc.maxFrameLatency = 2;
        return queue->createSwapChain(desc);
    }

    test_support::FakeDxgiLog log;
    SizedWindow window;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<D3D12Device> device;
    std::unique_ptr<RenderCommandQueue> queue;
};

TEST_F(D3D12SwapChainFake, IsDescribedForTheWindowWithTheLatencyObject) {
    makeDevice(false);
    auto made = swapChain(true);
    ASSERT_EQ(log.swapChains.size(), 1u);
    const DXGI_SWAP_CHAIN_DESC1& desc = log.swapChains[0];
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(desc.BufferCount, 3u);
    EXPECT_EQ(desc.BufferUsage, 0x20u);
    EXPECT_EQ(desc.SampleDesc.Count, 1u);
    EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_DISCARD);
    EXPECT_EQ(desc.Scaling, DXGI_SCALING_STRETCH);
    EXPECT_EQ(desc.Flags, 0x40u);
    // The latency of 2 from the description is sent to DXGI exactly once.
    EXPECT_EQ(log.maximumFrameLatencies, (std::vector<UINT>{2}));
    EXPECT_FALSE(made->isEmpty());
    EXPECT_FALSE(made->needsResize());
    ASSERT_EQ(made->getTextureCount(), 3u);
    const auto* texture = static_cast<const D3D12Texture*>(made->getTexture(2));
    EXPECT_EQ(texture->layout, RenderTextureLayout::PRESENT);
    EXPECT_EQ(texture->resourceStates, D3D12_RESOURCE_STATE_COMMON);
    EXPECT_EQ(texture->desc().width, 640u);
    EXPECT_EQ(texture->desc().flags, RenderTextureFlag::RENDER_TARGET);
    std::uint32_t index = 0;
    // With the fake, a new chain reports buffer 1 on acquire.
    EXPECT_TRUE(made->acquireTexture(nullptr, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(made->getRefreshRate(), 0u);
}

TEST_F(D3D12SwapChainFake, PresentsChooseSyncIntervalAndTearingByVsyncAndPacing) {
    struct Case {
        bool tearing;
        bool waitable;
        bool vsync;
        UINT syncInterval;
        UINT flags;
    };
    // Only vsync without a waitable chain gives interval 1. The 0x200 flag appears only with
    // tearing support and vsync off: {true, false, false} gives 0 and 0x200, while {false, false,
    // false} gives 0 and 0.
    const Case cases[] = {
        {false, false, true, 1, 0},     {false, true, true, 0, 0},     {true, true, true, 0, 0},
        {true, false, false, 0, 0x200}, {true, true, false, 0, 0x200}, {false, false, false, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "tearing " << test.tearing << " waitable " << test.waitable << " vsync "
                                        << test.vsync);
        log.presents.clear();
        log.swapChains.clear();
        makeDevice(test.tearing);
        auto made = swapChain(test.waitable);
        ASSERT_EQ(log.swapChains.size(), 1u);
        // The creation flags depend only on tearing support, not on vsync or the waitable choice.
        EXPECT_EQ(log.swapChains[0].Flags, test.tearing ? 0x840u : 0x40u);
        EXPECT_TRUE(made->isVsyncEnabled());
        made->setVsyncEnabled(test.vsync);
        EXPECT_EQ(made->isVsyncEnabled(), test.vsync);
        EXPECT_FALSE(made->needsResize());  // a vsync change needs no new buffers
        EXPECT_TRUE(made->present(0, nullptr, 0));
        ASSERT_EQ(log.presents.size(), 1u);
        EXPECT_EQ(log.presents[0].first, test.syncInterval);
        EXPECT_EQ(log.presents[0].second, test.flags);
        // Torn down from swap chain to interface so the next makeDevice starts clean; the log
        // lists were cleared at the top of the loop.
        made.reset();
        queue.reset();
        device.reset();
        renderInterface.reset();
    }
}

TEST_F(D3D12SwapChainFake, AnEmptyWindowKeepsTheBuffersAndResizeReplacesThem) {
    makeDevice(true);
    auto made = swapChain(false);
    // With a zero client area, resize reports failure without calling ResizeBuffers, but it stores
    // the 0 x 0 size, so needsResize turns false.
    window.width_ = 0;
    window.height_ = 0;
    EXPECT_TRUE(made->needsResize());
    EXPECT_FALSE(made->resize());
    EXPECT_TRUE(log.resizeBufferFlags.empty());
    EXPECT_TRUE(made->isEmpty());
    EXPECT_FALSE(made->needsResize());  // the stored size is the client area's
    EXPECT_EQ(made->getWidth(), 0u);

    window.width_ = 800;
    window.height_ = 600;
    EXPECT_TRUE(made->needsResize());
    EXPECT_TRUE(made->resize());
    // One ResizeBuffers call, passing the same flags the tearing-capable chain was created with.
    EXPECT_EQ(log.resizeBufferFlags, (std::vector<UINT>{0x840}));
    EXPECT_FALSE(made->isEmpty());
    EXPECT_EQ(made->getWidth(), 800u);
    const auto* texture = static_cast<const D3D12Texture*>(made->getTexture(0));
    EXPECT_EQ(texture->desc().width, 800u);
    EXPECT_EQ(texture->desc().height, 600u);
    EXPECT_EQ(texture->layout, RenderTextureLayout::PRESENT);
}

TEST_F(D3D12SwapChainFake, AFailedWindowAssociationKeepsNoSwapChain) {
    makeDevice(false);
    // The fake fails MakeWindowAssociation with E_FAIL, whose code appears in the logged message.
    // The chain keeps its texture count of 3 but has no textures, and present and resize both fail
    // without reaching DXGI.
    log.makeWindowAssociation = E_FAIL;
    testing::internal::CaptureStderr();
    auto made = swapChain(false);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("MakeWindowAssociation failed with error code 0x80004005."), std::string::npos) << messages;
    EXPECT_TRUE(made->isEmpty());
    EXPECT_TRUE(made->needsResize());
    EXPECT_EQ(made->getTextureCount(), 3u);
    EXPECT_EQ(made->getTexture(0), nullptr);
    EXPECT_FALSE(made->present(0, nullptr, 0));
    EXPECT_FALSE(made->resize());
    EXPECT_TRUE(log.presents.empty());
}

}  // namespace
}  // namespace tessel
