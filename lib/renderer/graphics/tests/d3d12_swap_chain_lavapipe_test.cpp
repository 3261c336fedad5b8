// The DXGI swap chain on lavapipe through vkd3d, presenting to a window of an X server of the
// test's own (Xvfb), whose pixels are read back from the server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "d3d12_lavapipe_fixture.hpp"
#include "d3d12_resources.hpp"
#include "d3d12_swap_chain.hpp"
#include "tessel/render_window.hpp"

// After volk, which brings the core declarations the Xlib surface needs.
#include <vulkan/vulkan_xlib.h>

extern char** environ;

namespace tessel {
namespace {

// A plain X window; its surface is made through the instance it is given.
class XlibWindow final : public RenderWindow {
public:
    XlibWindow(Display* display, unsigned width, unsigned height) : display_(display) {
        window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, window_);
        XSync(display, False);
    }
    ~XlibWindow() override { XDestroyWindow(display_, window_); }

    void getClientSize(std::uint32_t& width, std::uint32_t& height) const override {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window_, &attributes);
        width = static_cast<std::uint32_t>(attributes.width);
        height = static_cast<std::uint32_t>(attributes.height);
    }
    bool createVulkanSurface(VkInstance instance, VkSurfaceKHR& surface) const override {
        const auto create =
            reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(vkGetInstanceProcAddr(instance, "vkCreateXlibSurfaceKHR"));
        if (create == nullptr) return false;
        VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
        info.dpy = display_;
        info.window = window_;
        return create(instance, &info, nullptr, &surface) == VK_SUCCESS;
    }

    void resize(unsigned width, unsigned height) {
        XResizeWindow(display_, window_, width, height);
        XSync(display_, False);
    }
    // The window's pixel as the server holds it, 0x00RRGGBB.
    unsigned long pixel(int x, int y) const {
        XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0xFFFFFFFFul;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFul;
        XDestroyImage(image);
        return value;
    }

private:
    Display* display_;
    Window window_ = 0;
};

// Starts Xvfb on a free display number, which it reports once it takes clients.
class D3D12SwapChainLavapipe : public test_support::D3D12LavapipeTest {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<std::string> arguments = {
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "320x240x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&server_, "Xvfb", nullptr, nullptr, argv.data(), environ);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            server_ = -1;
            FAIL() << "cannot run Xvfb: " << std::strerror(spawned);
        }
        std::string number;
        pollfd poller{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&poller, 1, 20000) > 0) {
            char buffer[16];
            const ssize_t count = read(fds[0], buffer, sizeof buffer);
            if (count <= 0) break;
            number.append(buffer, static_cast<std::size_t>(count));
        }
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb reported no display";
        display_ = XOpenDisplay((":" + number.substr(0, number.find('\n'))).c_str());
        ASSERT_NE(display_, nullptr);
        test_support::D3D12LavapipeTest::SetUp();
    }
    void TearDown() override {
        test_support::D3D12LavapipeTest::TearDown();
        if (display_ != nullptr) XCloseDisplay(display_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            int status = 0;
            waitpid(server_, &status, 0);
        }
    }

    // Clears the texture to draw into and presents it.
    void clearAndPresent(RenderSwapChain& swapChain, RenderCommandQueue& queue, const RenderColor& color) {
        std::uint32_t index = 0;
        ASSERT_TRUE(swapChain.acquireTexture(nullptr, &index));
        RenderTexture* target = swapChain.getTexture(index);
        ASSERT_NE(target, nullptr);
        RenderTexture* targets[] = {target};
        RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = targets;
        framebufferDesc.colorAttachmentsCount = 1;
        auto framebuffer = device->createFramebuffer(framebufferDesc);
        auto list = queue.createCommandList();
        auto fence = device->createCommandFence();
        list->begin();
        const RenderTextureBarrier toTarget{target, RenderTextureLayout::COLOR_WRITE};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, color);
        const RenderTextureBarrier toPresent{target, RenderTextureLayout::PRESENT};
        list->barriers(RenderBarrierStage::NONE, nullptr, 0, &toPresent, 1);
        list->end();
        RenderCommandList* lists[] = {list.get()};
        queue.executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        queue.waitForCommandFence(fence.get());
        EXPECT_TRUE(swapChain.present(index, nullptr, 0));
    }

    Display* display_ = nullptr;
    pid_t server_ = -1;
};

TEST_F(D3D12SwapChainLavapipe, AClearedFramePresentsAndResizeReplacesTheBuffers) {
    XlibWindow window(display_, 64, 48);
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    RenderSwapChainDesc desc;
    desc.renderWindow = &window;
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    desc.waitable = true;
    desc.maxFrameLatency = 1;
    auto swapChain = queue->createSwapChain(desc);
    ASSERT_FALSE(swapChain->isEmpty());
    EXPECT_EQ(swapChain->getWidth(), 64u);
    ASSERT_EQ(swapChain->getTextureCount(), 2u);
    ASSERT_NE(static_cast<const D3D12Texture*>(swapChain->getTexture(0))->resource(), nullptr);

    swapChain->wait();  // the latency object starts signalled for one frame
    clearAndPresent(*swapChain, *queue, {1, 0, 0, 1});
    EXPECT_EQ(window.pixel(10, 10), 0xFF0000ul);
    EXPECT_EQ(window.pixel(63, 47), 0xFF0000ul);
    swapChain->wait();  // signalled again by the finished present

    window.resize(96, 72);
    EXPECT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->needsResize());
    EXPECT_EQ(swapChain->getWidth(), 96u);
    const auto* texture = static_cast<const D3D12Texture*>(swapChain->getTexture(1));
    EXPECT_NE(texture->resource(), nullptr);
    EXPECT_EQ(texture->resource()->GetDesc().Width, 96u);
    EXPECT_EQ(texture->layout, RenderTextureLayout::PRESENT);
    clearAndPresent(*swapChain, *queue, {0, 1, 0, 1});
    EXPECT_EQ(window.pixel(90, 70), 0x00FF00ul);
    swapChain.reset();
}

// A present waits for the blank (the Vulkan swap chain under it is FIFO) only with vsync on and
// no pacing by the caller; with vsync off, or paced on the latency object, frames replace each
// other at the blank without waiting (MAILBOX, as this factory allows no tearing). Each frame
// still reaches the window when the mode changes between presents.
TEST_F(D3D12SwapChainLavapipe, OnlyVsyncWithoutPacingWaitsForTheBlank) {
    XlibWindow window(display_, 64, 48);
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    struct Case {
        const char* name;
        bool waitable;
        bool vsync;
        VkPresentModeKHR mode;
        RenderColor color;
        unsigned long pixel;
    };
    const Case cases[] = {
        {"vsync on", false, true, VK_PRESENT_MODE_FIFO_KHR, {1, 0, 0, 1}, 0xFF0000ul},
        {"vsync off", false, false, VK_PRESENT_MODE_MAILBOX_KHR, {0, 1, 0, 1}, 0x00FF00ul},
        {"vsync on again", false, true, VK_PRESENT_MODE_FIFO_KHR, {0, 0, 1, 1}, 0x0000FFul},
        {"paced with vsync on", true, true, VK_PRESENT_MODE_MAILBOX_KHR, {1, 1, 0, 1}, 0xFFFF00ul},
        {"paced with vsync off", true, false, VK_PRESENT_MODE_MAILBOX_KHR, {0, 1, 1, 1}, 0x00FFFFul},
    };
    std::unique_ptr<RenderSwapChain> swapChain;
    bool waitable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (swapChain == nullptr || c.waitable != waitable) {
            swapChain.reset();
            RenderSwapChainDesc desc;
            desc.renderWindow = &window;
            desc.format = RenderFormat::B8G8R8A8_UNORM;
            desc.textureCount = 2;
            desc.waitable = c.waitable;
            desc.maxFrameLatency = c.waitable ? 1 : 0;
            swapChain = queue->createSwapChain(desc);
            ASSERT_FALSE(swapChain->isEmpty());
            waitable = c.waitable;
        }
        swapChain->setVsyncEnabled(c.vsync);
        if (c.waitable) swapChain->wait();
        clearAndPresent(*swapChain, *queue, c.color);
        EXPECT_EQ(dxgiPresentMode(static_cast<D3D12SwapChain&>(*swapChain).swapChain()), c.mode);
        EXPECT_EQ(window.pixel(10, 10), c.pixel);
        EXPECT_EQ(window.pixel(63, 47), c.pixel);
    }
    // DXGI's own limits: at most four blanks, and tearing only on a swap chain made for it.
    IDXGISwapChain3* dxgiSwapChain = static_cast<D3D12SwapChain&>(*swapChain).swapChain();
    EXPECT_EQ(dxgiSwapChain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(dxgiSwapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING), DXGI_ERROR_INVALID_CALL);
    swapChain.reset();
}

}  // namespace
}  // namespace tessel
