/*
 * Renders real frames through the swap chain of an SDL window on the fixture's Xvfb server, with
 * lavapipe as the Vulkan device. SetUp builds the window, an interface with SDL's surface
 * extension, the queue, command list, fence, two semaphores and an unsized swap chain. Each test
 * calls resize, then presentClear once per frame, and reads back window pixels with
 * pixelAfterPresent. TearDown drains the queue, frees the objects in reverse order and turns each
 * validation error into a test failure.
 */
#include <gtest/gtest.h>

#include <memory>

#include <SDL_vulkan.h>

#include "lavapipe_fixture.hpp"
#include "lumora/app/sdl_render_window.hpp"
#include "platform/time.hpp"
#include "sdl_x11_fixture.hpp"
#include "tessel/render_interface.hpp"
#include "vulkan_texture.hpp"

namespace {

using namespace tessel;

// A swap chain of an SDL window on a private X server, presented by lavapipe with the
// validation layer on.
class SwapChainLavapipeTest : public lumora_testing::SdlX11Test {
protected:
    void SetUp() override {
        SdlX11Test::SetUp();
        // An assertion failing inside the base SetUp only leaves that function, so the fatal
        // failure is checked here before SDL is used.
        if (HasFatalFailure()) return;
        sdlWindow = SDL_CreateWindow("Lumora", 0, 0, 320, 240, SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        renderWindow = std::make_unique<Lumora::SdlRenderWindow>(sdlWindow);

        VulkanInterfaceOptions options = tessel::test_support::lavapipeOptions(validation);
        // The instance gets the surface extension SDL asks for on this window.
        options.surfaceExtension = surfaceExtension();
        renderInterface = CreateVulkanInterface(options);
        ASSERT_NE(renderInterface, nullptr);
        device = renderInterface->createDevice("");
        ASSERT_NE(device, nullptr);
        queue = device->createCommandQueue(RenderCommandListType::DIRECT);
        list = queue->createCommandList();
        fence = device->createCommandFence();
        acquired = device->createCommandSemaphore();
        rendered = device->createCommandSemaphore();

        RenderSwapChainDesc desc;
        desc.renderWindow = renderWindow.get();
        desc.format = RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = 2;
        swapChain = queue->createSwapChain(desc);
    }

    void TearDown() override {
        // A present may still wait on the rendered semaphore once the frame's fence has
        // signalled; a later fenced submission on the queue retires it before the semaphores go.
        if (queue != nullptr && fence != nullptr) {
            queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
            queue->waitForCommandFence(fence.get());
        }
        // The swap chain and framebuffer go before the semaphores and device they were made from.
        swapChain.reset();
        framebuffer.reset();
        rendered.reset();
        acquired.reset();
        fence.reset();
        list.reset();
        queue.reset();
        device.reset();
        renderInterface.reset();
        // Validation errors are read only after every Vulkan object is destroyed, so errors raised
        // during destruction fail the test too.
        for (const std::string& error : validation.errors()) ADD_FAILURE() << "validation: " << error;
        // The SDL window outlives the Vulkan objects built on it and goes before SDL_Quit in the
        // base TearDown.
        if (sdlWindow != nullptr) SDL_DestroyWindow(sdlWindow);
        SdlX11Test::TearDown();
    }

    // The window system's surface extension besides VK_KHR_surface, as SDL names it.
    std::string surfaceExtension() const {
        unsigned int count = 0;
        // Two-call query: the first call gives the count, the second fills the names.
        SDL_Vulkan_GetInstanceExtensions(sdlWindow, &count, nullptr);
        std::vector<const char*> names(count);
        SDL_Vulkan_GetInstanceExtensions(sdlWindow, &count, names.data());
        for (const char* name : names) {
            if (std::string(name) != "VK_KHR_surface") return name;
        }
        return {};
    }

    // One frame cleared to `color`, presented; waits until the GPU work is done.
    void presentClear(RenderColor color) {
        std::uint32_t index = 0;
        ASSERT_TRUE(swapChain->acquireTexture(acquired.get(), &index));
        RenderTexture* texture = swapChain->getTexture(index);
        ASSERT_NE(texture, nullptr);
        RenderTexture* colors[] = {texture};
        RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = colors;
        framebufferDesc.colorAttachmentsCount = 1;
        // Each frame builds a new framebuffer for the acquired texture; assigning it drops the
        // previous frame's one, whose work the earlier fence wait has already finished.
        framebuffer = device->createFramebuffer(framebufferDesc);

        list->begin();
        const RenderTextureBarrier toColorWrite{texture, RenderTextureLayout::COLOR_WRITE};
        // The texture moves to COLOR_WRITE before the clear and to PRESENT after it, the layout
        // the present needs.
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toColorWrite, 1);
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, color);
        const RenderTextureBarrier toPresent{texture, RenderTextureLayout::PRESENT};
        list->barriers(RenderBarrierStage::NONE, nullptr, 0, &toPresent, 1);
        list->end();
        RenderCommandList* lists[] = {list.get()};
        RenderCommandSemaphore* waits[] = {acquired.get()};
        RenderCommandSemaphore* signals[] = {rendered.get()};
        // The submission waits on the acquire semaphore and signals rendered, which the present
        // then waits on; the fence marks when the GPU work is done.
        queue->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
        EXPECT_TRUE(swapChain->present(index, signals, 1));
        queue->waitForCommandFence(fence.get());
    }

    // The window's pixel once the presented image has reached the X server (presents
    // complete asynchronously); the last value read when it never matches.
    std::uint32_t pixelAfterPresent(int x, int y, std::uint32_t expected) {
        std::uint32_t pixel = 0;
        // Polls up to 200 times with 10 ms between tries, about two seconds, and stops early on a
        // match.
        for (int attempt = 0; attempt < 200; ++attempt) {
            pixel = lumora_testing::windowPixel(display->name(), x11Window(sdlWindow), x, y);
            if (pixel == expected) break;
            platform::sleep_ms(10);
        }
        return pixel;
    }

    tessel::test_support::ValidationLog validation;
    SDL_Window* sdlWindow = nullptr;
    std::unique_ptr<Lumora::SdlRenderWindow> renderWindow;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> list;
    std::unique_ptr<RenderCommandFence> fence;
    std::unique_ptr<RenderCommandSemaphore> acquired;
    std::unique_ptr<RenderCommandSemaphore> rendered;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<RenderSwapChain> swapChain;
};

TEST_F(SwapChainLavapipeTest, ClearedFrameAppearsInTheWindow) {
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->isEmpty());
    EXPECT_FALSE(swapChain->needsResize());
    EXPECT_EQ(swapChain->getWidth(), 320u);
    EXPECT_EQ(swapChain->getHeight(), 240u);
    EXPECT_GE(swapChain->getTextureCount(), 2u);

    presentClear({1.0f, 0.0f, 0.0f, 1.0f});
    // Each clear must fill the whole image: the first is checked at the centre, the second near
    // the bottom left corner.
    EXPECT_EQ(pixelAfterPresent(160, 120, 0xFF0000u), 0xFF0000u);
    presentClear({0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(pixelAfterPresent(10, 230, 0x0000FFu), 0x0000FFu);
}

TEST_F(SwapChainLavapipeTest, ResizedWindowRebuildsTheTextures) {
    ASSERT_TRUE(swapChain->resize());
    presentClear({0.0f, 1.0f, 0.0f, 1.0f});
    SDL_SetWindowSize(sdlWindow, 400, 300);
    // Pumping events lets the window's new size be seen before needsResize is asked.
    SDL_PumpEvents();
    EXPECT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->getWidth(), 400u);
    EXPECT_EQ(swapChain->getHeight(), 300u);
    for (std::uint32_t i = 0; i < swapChain->getTextureCount(); ++i) {
        auto* texture = static_cast<VulkanTexture*>(swapChain->getTexture(i));
        // Rebuilt textures start in the UNKNOWN layout at the new width, so presentClear's barrier
        // moves them from a fresh state.
        EXPECT_EQ(texture->layout, RenderTextureLayout::UNKNOWN) << i;
        EXPECT_EQ(texture->desc().width, 400u) << i;
    }
    presentClear({0.0f, 1.0f, 0.0f, 1.0f});
    // Pixel (390, 290) lies outside the old 320 by 240 image, so it only turns green from the
    // enlarged one.
    EXPECT_EQ(pixelAfterPresent(390, 290, 0x00FF00u), 0x00FF00u);
}

TEST_F(SwapChainLavapipeTest, HiddenWindowIsEmptyAndNeedsNoResize) {
    ASSERT_TRUE(swapChain->resize());
    SDL_HideWindow(sdlWindow);
    EXPECT_TRUE(swapChain->needsResize());
    // A hidden window gives resize nothing to build: it fails, leaves the swap chain empty and
    // stops asking for a resize until the window is shown again.
    EXPECT_FALSE(swapChain->resize());
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_FALSE(swapChain->needsResize());
    SDL_ShowWindow(sdlWindow);
    EXPECT_TRUE(swapChain->needsResize());
    EXPECT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->isEmpty());
}

TEST_F(SwapChainLavapipeTest, VsyncOffSwitchesThePresentModeAtTheNextResize) {
    ASSERT_TRUE(swapChain->resize());
    EXPECT_TRUE(swapChain->isVsyncEnabled());
    swapChain->setVsyncEnabled(false);
    ASSERT_TRUE(swapChain->needsResize()) << "lavapipe's X11 surface offers IMMEDIATE";
    ASSERT_TRUE(swapChain->resize());
    // Vsync reads as off only after the resize has made the IMMEDIATE chain.
    EXPECT_FALSE(swapChain->isVsyncEnabled());
    EXPECT_FALSE(swapChain->needsResize());
    presentClear({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(pixelAfterPresent(5, 5, 0xFFFFFFu), 0xFFFFFFu);
}

}  // namespace
