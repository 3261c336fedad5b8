/*
 * Drives the Vulkan swap chain against FakePresentation, whose fields set what the surface reports
 * and record what the swap chain asks of it. Each test sets capabilities, formats, present modes
 * or injected failures, builds a swap chain through makeSwapChain, calls resize, and checks the
 * recorded create infos, present ids and destroyed handles. Errors go to stderr, so tests that
 * expect one capture it around the failing call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_presentation.hpp"
#include "tessel/render_interface.hpp"
#include "vulkan_swap_chain.hpp"

namespace {

using lumora_testing::FakePresentation;
using lumora_testing::FakeRenderWindow;
using namespace tessel;

class SwapChainFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The interface is built from the fake's options; the fake is declared before the
        // interface members, so it is constructed first and destroyed last.
        renderInterface = CreateVulkanInterface(fake.options());
        ASSERT_NE(renderInterface, nullptr);
        device = renderInterface->createDevice("");
        ASSERT_NE(device, nullptr);
        queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        // Released from the most dependent object back to the interface, before the fake goes with
        // the fixture.
        semaphore.reset();
        queue.reset();
        device.reset();
        renderInterface.reset();
    }

    std::unique_ptr<RenderSwapChain> makeSwapChain(std::uint32_t textureCount, bool waitable = false,
                                                   std::uint32_t maxFrameLatency = 0) {
        RenderSwapChainDesc desc;
        desc.renderWindow = &window;
        desc.format = RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = textureCount;
        desc.waitable = waitable;
        desc.maxFrameLatency = maxFrameLatency;
        return queue->createSwapChain(desc);
    }

    FakePresentation fake;
    FakeRenderWindow window;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandSemaphore> semaphore;
};

TEST_F(SwapChainFakeTest, ImageCountFollowsTheSurfaceWithNoLimitForAMaximumOfZero) {
    struct Case {
        std::uint32_t minImages, maxImages, asked, expected;
    };
    // Each case is min, max, asked, expected: a maximum of 0 leaves the count unbounded (3 stays
    // 3, 16 stays 16), a too small ask rises to the minimum (1 to 2), a too large one falls to the
    // maximum (8 to 4), and when the minimum exceeds the maximum the minimum wins (2 becomes 3).
    const Case cases[] = {{2, 0, 3, 3}, {2, 0, 1, 2}, {2, 4, 8, 4}, {3, 2, 2, 3}, {1, 0, 16, 16}};
    for (const Case& test : cases) {
        fake.capabilities.minImageCount = test.minImages;
        fake.capabilities.maxImageCount = test.maxImages;
        auto swapChain = makeSwapChain(test.asked);
        ASSERT_TRUE(swapChain->resize());
        EXPECT_EQ(fake.swapChainCreates.back().minImageCount, test.expected) << test.asked;
        EXPECT_EQ(swapChain->getTextureCount(), test.expected) << test.asked;
    }
}

TEST_F(SwapChainFakeTest, MoreImagesThanAskedAreAllUsedFewerFail) {
    // The fake returns two more images than requested, so asking for 3 gives 5 textures, all
    // exposed, and index 5 is out of range.
    fake.extraImages = 2;
    auto swapChain = makeSwapChain(3);
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->getTextureCount(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_NE(swapChain->getTexture(i), nullptr) << i;
    EXPECT_EQ(swapChain->getTexture(5), nullptr);

    // One image fewer than the 3 asked, with a new window width to build for; the mismatch fails
    // the resize and leaves the swap chain empty.
    fake.extraImages = -1;
    window.width = 800;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(swapChain->resize());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Image count differs from the texture count.\n");
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_TRUE(swapChain->needsResize());
    EXPECT_EQ(fake.destroyedSwapChains.size(), 2u);  // the old one replaced, the new one dropped
}

TEST_F(SwapChainFakeTest, ResizeClampsToTheSurfaceExtentAndRecreatesFromTheOldSwapChain) {
    auto swapChain = makeSwapChain(2);
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_TRUE(swapChain->needsResize());
    // A width of 5000 exceeds the fake surface's limit and is clamped to 4096, while the height of
    // 100 passes through.
    window.width = 5000;
    window.height = 100;
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->getWidth(), 4096u);
    EXPECT_EQ(swapChain->getHeight(), 100u);
    const VkSwapchainCreateInfoKHR& first = fake.swapChainCreates.back();
    EXPECT_EQ(first.imageExtent.width, 4096u);
    EXPECT_EQ(first.imageUsage, 0x16u);
    EXPECT_EQ(first.oldSwapchain, VK_NULL_HANDLE);
    EXPECT_EQ(first.presentMode, VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(first.compositeAlpha, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    // The stored width is the clamped one, which the window never matches.
    EXPECT_TRUE(swapChain->needsResize());

    window.width = 300;
    ASSERT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->needsResize());
    // The second creation hands over the previous handle as oldSwapchain, and that previous chain
    // is the one destroyed.
    EXPECT_NE(fake.swapChainCreates.back().oldSwapchain, VK_NULL_HANDLE);
    EXPECT_EQ(fake.destroyedSwapChains.size(), 1u);
}

TEST_F(SwapChainFakeTest, AFailedCreationRetiresTheOldSwapChainToo) {
    auto swapChain = makeSwapChain(2);
    ASSERT_TRUE(swapChain->resize());
    fake.vulkan.failures["vkCreateSwapchainKHR"] = VK_ERROR_OUT_OF_DEVICE_MEMORY;
    window.width = 320;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(swapChain->resize());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vkCreateSwapchainKHR failed with error code 0xFFFFFFFE.\n");
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_TRUE(swapChain->needsResize());
    // The handle from the first resize is destroyed even though no replacement was made.
    EXPECT_EQ(fake.destroyedSwapChains.size(), 1u);
    std::uint32_t index = 0;
    semaphore = device->createCommandSemaphore();
    EXPECT_FALSE(swapChain->acquireTexture(semaphore.get(), &index));
    EXPECT_FALSE(swapChain->present(0, nullptr, 0));
}

TEST_F(SwapChainFakeTest, VsyncOffSwitchesToImmediateOnlyWhereOffered) {
    auto fifoOnly = makeSwapChain(2);
    ASSERT_TRUE(fifoOnly->resize());
    // The fake offers only FIFO here, so turning vsync off changes nothing and asks for no
    // rebuild.
    fifoOnly->setVsyncEnabled(false);
    EXPECT_FALSE(fifoOnly->needsResize());
    EXPECT_TRUE(fifoOnly->isVsyncEnabled());
    fifoOnly.reset();

    fake.presentModes = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR};
    auto swapChain = makeSwapChain(2);
    ASSERT_TRUE(swapChain->resize());
    swapChain->setVsyncEnabled(false);
    // The change waits for a rebuild: vsync still reads as enabled until the resize recreates the
    // chain with IMMEDIATE.
    EXPECT_TRUE(swapChain->needsResize());
    EXPECT_TRUE(swapChain->isVsyncEnabled());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(fake.swapChainCreates.back().presentMode, VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_FALSE(swapChain->isVsyncEnabled());
    EXPECT_FALSE(swapChain->needsResize());
}

TEST_F(SwapChainFakeTest, PresentIdsCountAndWaitLagsByTheLatency) {
    // Waitable with a maximum frame latency of 2: each wait after present n waits for id n minus
    // 1, so the first wait has nothing to wait for and five presents leave ids 1 to 4 waited.
    auto swapChain = makeSwapChain(2, true, 2);
    ASSERT_TRUE(swapChain->resize());
    for (int frame = 1; frame <= 5; ++frame) {
        ASSERT_TRUE(swapChain->present(0, nullptr, 0));
        swapChain->wait();
        if (frame == 1) {
            EXPECT_TRUE(fake.waitedPresentIds.empty());
        }
    }
    EXPECT_EQ(fake.presentIds, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(fake.waitedPresentIds, (std::vector<std::uint64_t>{1, 2, 3, 4}));

    window.width = 200;  // ids keep counting across a resize
    ASSERT_TRUE(swapChain->resize());
    ASSERT_TRUE(swapChain->present(0, nullptr, 0));
    EXPECT_EQ(fake.presentIds.back(), 6u);

    // An out-of-date result fails the present, while a suboptimal one still counts as presented.
    fake.vulkan.failures["vkQueuePresentKHR"] = VK_ERROR_OUT_OF_DATE_KHR;
    EXPECT_FALSE(swapChain->present(0, nullptr, 0));
    fake.vulkan.failures["vkQueuePresentKHR"] = VK_SUBOPTIMAL_KHR;
    EXPECT_TRUE(swapChain->present(0, nullptr, 0));
}

TEST_F(SwapChainFakeTest, WithoutWaitableNoIdIsChainedAndWaitDoesNothing) {
    auto swapChain = makeSwapChain(2, false, 2);
    ASSERT_TRUE(swapChain->resize());
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(swapChain->present(0, nullptr, 0));
        swapChain->wait();
    }
    // Every present carries id 0 when the swap chain is not waitable.
    EXPECT_EQ(fake.presentIds, (std::vector<std::uint64_t>{0, 0, 0}));
    EXPECT_TRUE(fake.waitedPresentIds.empty());
}

TEST_F(SwapChainFakeTest, RefreshRateIsTheRoundedRefreshCycle) {
    auto swapChain = makeSwapChain(2);
    EXPECT_EQ(swapChain->getRefreshRate(), 0u) << "no swap chain yet";
    ASSERT_TRUE(swapChain->resize());
    // Durations are in nanoseconds: 1e9 / 16,683,350 is about 59.94, rounded to 60; 1e9 /
    // 6,944,444 is about 144.00, giving 144.
    fake.refreshDuration = 16'683'350;
    EXPECT_EQ(swapChain->getRefreshRate(), 60u);
    fake.refreshDuration = 6'944'444;
    EXPECT_EQ(swapChain->getRefreshRate(), 144u);
    // A zero duration reports 0, as does a failed query, which is also logged.
    fake.refreshDuration = 0;
    EXPECT_EQ(swapChain->getRefreshRate(), 0u);
    fake.vulkan.failures["vkGetRefreshCycleDurationGOOGLE"] = VK_ERROR_OUT_OF_DATE_KHR;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(swapChain->getRefreshRate(), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vkGetRefreshCycleDurationGOOGLE failed with error code 0xC4653214.\n");
}

TEST_F(SwapChainFakeTest, ConstructionFailuresLeaveAnEmptySwapChain) {
    struct Case {
        const char* name;
        void (*breakSurface)(FakePresentation&);
        const char* message;
    };
    const Case cases[] = {
        {"queue cannot present", [](FakePresentation& f) { f.presentSupported = VK_FALSE; },
         "Command queue does not support present.\n"},
        {"no alpha mode", [](FakePresentation& f) { f.capabilities.supportedCompositeAlpha = 0; },
         "No known supported alpha compositing mode\n"},
        {"no matching format", [](FakePresentation& f) { f.formats = {{VK_FORMAT_R8G8B8A8_UNORM}}; },
         "No compatible surface formats were found.\n"},
    };
    for (const Case& test : cases) {
        // The fake's surface fields are saved before each break and restored after it, so each
        // case fails only through its own change.
        const VkBool32 supported = fake.presentSupported;
        const VkSurfaceCapabilitiesKHR capabilities = fake.capabilities;
        const std::vector<VkSurfaceFormatKHR> formats = fake.formats;
        fake.surfaceDestroyed = false;
        test.breakSurface(fake);
        ::testing::internal::CaptureStderr();
        auto swapChain = makeSwapChain(2);
        // The message is printed while the swap chain is being constructed, before any resize.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), test.message) << test.name;
        EXPECT_FALSE(swapChain->resize()) << test.name;
        EXPECT_TRUE(swapChain->isEmpty()) << test.name;
        EXPECT_TRUE(swapChain->needsResize()) << test.name;
        swapChain.reset();
        // Destroying the failed swap chain still destroys its surface.
        EXPECT_TRUE(fake.surfaceDestroyed) << test.name;
        fake.presentSupported = supported;
        fake.capabilities = capabilities;
        fake.formats = formats;
    }
}

TEST_F(SwapChainFakeTest, InheritAlphaIsTakenWithoutOpaque) {
    // With INHERIT the only alpha mode offered, it is chosen when OPAQUE is absent.
    fake.capabilities.supportedCompositeAlpha = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    auto swapChain = makeSwapChain(2);
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(fake.swapChainCreates.back().compositeAlpha, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);
}

}  // namespace
