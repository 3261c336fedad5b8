// The present thread against a swap chain whose acquires and presents can be made to fail:
// a failure makes the next present resize the swap chain first. And the image it shows: the
// render target frame building drew for the VI's framebuffer, else the framebuffer's RDRAM,
// with what the CPU drew into that framebuffer since, or its depth side, drawn into the target
// first.

#include <gtest/gtest.h>

#include <atomic>

#include "application_fixture.hpp"
#include "lumora/app/application_window.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/sdl_render_window.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/render_target.hpp"
#include "xvfb_display.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
namespace {

// Passes everything to the real swap chain, counting resizes and presents, and reports
// the next acquire or present as failed when told to.
class FlakySwapChain final : public tessel::RenderSwapChain {
public:
    // Takes ownership of the real swap chain, and every override below forwards to it.
    explicit FlakySwapChain(std::unique_ptr<tessel::RenderSwapChain> inner) : inner_(std::move(inner)) {}

    // Every call is counted, including failed ones, and the inner present always runs. A forced
    // failure changes only the result returned, and exchange clears the flag so just one present
    // reports it.
    bool present(std::uint32_t index, tessel::RenderCommandSemaphore* const* waits, std::uint32_t count) override {
        ++presents;
        const bool presented = inner_->present(index, waits, count);
        return !failNextPresent.exchange(false) && presented;
    }
    void wait() override { inner_->wait(); }
    // Counts each call whatever the inner resize returns.
    bool resize() override {
        ++resizes;
        return inner_->resize();
    }
    bool needsResize() const override { return inner_->needsResize(); }
    void setVsyncEnabled(bool enabled) override { inner_->setVsyncEnabled(enabled); }
    bool isVsyncEnabled() const override { return inner_->isVsyncEnabled(); }
    std::uint32_t getWidth() const override { return inner_->getWidth(); }
    std::uint32_t getHeight() const override { return inner_->getHeight(); }
    tessel::RenderTexture* getTexture(std::uint32_t index) const override { return inner_->getTexture(index); }
    std::uint32_t getTextureCount() const override { return inner_->getTextureCount(); }
    bool acquireTexture(tessel::RenderCommandSemaphore* signal, std::uint32_t* index) override {
        // A forced failure returns before the inner acquire, so no texture is taken and *index is
        // left untouched, and only one acquire fails.
        if (failNextAcquire.exchange(false)) return false;
        return inner_->acquireTexture(signal, index);
    }
    tessel::RenderWindow* getWindow() const override { return inner_->getWindow(); }
    bool isEmpty() const override { return inner_->isEmpty(); }
    std::uint32_t getRefreshRate() const override { return inner_->getRefreshRate(); }

    // Atomics, because the present thread updates them while the test thread reads them.
    std::atomic<int> presents{0};
    std::atomic<int> resizes{0};
    std::atomic<bool> failNextPresent{false};
    std::atomic<bool> failNextAcquire{false};

private:
    std::unique_ptr<tessel::RenderSwapChain> inner_;
};

class PresentQueueLavapipeTest : public lumora_testing::ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // A fatal failure in the base fixture leaves nothing to build on, so setup stops here.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(window.create("Lumora", nullptr));
        renderWindow = std::make_unique<SdlRenderWindow>(window.sdlWindow());
        renderInterface = lavapipeFactory()(UserConfiguration::GraphicsAPI::Vulkan, window.sdlWindow());
        ASSERT_NE(renderInterface, nullptr);
        device = renderInterface->createDevice("");
        ASSERT_NE(device, nullptr);
        worker = std::make_unique<RenderWorker>(device.get(), "Present Graphics", tessel::RenderCommandListType::DIRECT);
        tessel::RenderSwapChainDesc desc;
        desc.renderWindow = renderWindow.get();
        desc.format = device->getCapabilities().swapChainFormat;
        desc.textureCount = 2;
        // The wrapper is built around the swap chain the worker's queue creates, and it is the
        // wrapper that the present queue is given.
        swapChain = std::make_unique<FlakySwapChain>(worker->commandQueue->createSwapChain(desc));
        library = std::make_unique<ShaderLibrary>(false, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        shared = std::make_unique<SharedQueueResources>();
        queue = std::make_unique<PresentQueue>();
        PresentQueueSetup setup;
        setup.window = &window;
        setup.device = device.get();
        setup.swapChain = swapChain.get();
        setup.presentGraphicsWorker = worker.get();
        setup.workloadQueue = &workloadQueue;
        setup.sharedResources = shared.get();
        setup.shaderLibrary = library.get();
        // The present queue is set up only once everything it points at exists.
        queue->setup(setup);
        // The State reads RDRAM from the fixture's memory and sends its screen updates to this
        // queue.
        state = std::make_unique<State>(memory.rdram.data(), &memory.miIntr, nullptr);
        StateSetup stateSetup;
        stateSetup.presentQueue = queue.get();
        state->setup(stateSetup);
    }

    // Torn down in reverse order: the State before the queue it presents to, and the queue before
    // the shared resources, swap chain and device it uses.
    void TearDown() override {
        state.reset();
        queue.reset();
        shared.reset();
        library.reset();
        swapChain.reset();
        worker.reset();
        device.reset();
        renderInterface.reset();
        ApplicationTest::TearDown();
    }

    // Waits for this update's present id and then for the queue to go idle, so the counters and
    // window pixels read afterwards reflect this present.
    void showOneUpdate() {
        state->updateScreen(lumora_testing::standardVI(), true);
        queue->waitForPresentId(state->lastPresentId);
        queue->waitForIdle();
    }

    // The VI's framebuffer as frame building leaves it: its render target cleared black and
    // readable by shaders.
    Framebuffer& drawnFramebuffer(const VI& vi) {
        // framebufferMutex is held while the framebuffer and target are prepared, since the
        // present thread reads both.
        std::lock_guard lock(shared->framebufferMutex);
        Framebuffer& framebuffer = shared->framebufferManager.get(vi.fbAddress(), 2, 320, 240);
        // Marking the framebuffer as a colour target is what makes the present show the render
        // target instead of RDRAM.
        framebuffer.renderTargetKind = Framebuffer::ColorTarget;
        RenderTarget* target = shared->renderTargetManager.get({vi.fbAddress(), 320, 2, RenderTarget::Color});
        RenderWorkerExecution execution(worker.get());
        target->setupColor(worker.get(), 320, 240);
        target->clearColorTarget(worker.get());
        // The cleared target is moved to SHADER_READ so the present can sample it.
        const tessel::RenderTextureBarrier barrier{target->texture.get(), tessel::RenderTextureLayout::SHADER_READ};
        worker->commandList->barriers(tessel::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        return framebuffer;
    }

    std::uint32_t centrePixel() {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window.sdlWindow(), &width, &height);
        // The window's centre pixel as the X server holds it, compared as 0xRRGGBB.
        return lumora_testing::windowPixel(display->name(), x11Window(window.sdlWindow()), width / 2, height / 2);
    }

    ApplicationWindow window;
    std::unique_ptr<SdlRenderWindow> renderWindow;
    std::unique_ptr<tessel::RenderInterface> renderInterface;
    std::unique_ptr<tessel::RenderDevice> device;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<FlakySwapChain> swapChain;
    std::unique_ptr<ShaderLibrary> library;
    WorkloadQueue workloadQueue;
    std::unique_ptr<SharedQueueResources> shared;
    std::unique_ptr<PresentQueue> queue;
    std::unique_ptr<State> state;
};

TEST_F(PresentQueueLavapipeTest, FailedPresentMakesTheNextPresentResizeFirst) {
    // The first update resizes once, which builds the swap chain, and presents once.
    showOneUpdate();
    ASSERT_EQ(swapChain->resizes, 1) << "the first present builds the swap chain";
    ASSERT_EQ(swapChain->presents, 1);
    showOneUpdate();
    EXPECT_EQ(swapChain->resizes, 1) << "no resize while presents succeed";

    // Only the present of the next update reports failure, and that present still goes through to
    // the inner swap chain.
    swapChain->failNextPresent = true;
    showOneUpdate();
    // The failed present is counted (3), but the resize waits for the following update.
    EXPECT_EQ(swapChain->presents, 3);
    EXPECT_EQ(swapChain->resizes, 1);
    // The next update resizes first (2) and then presents (4).
    showOneUpdate();
    EXPECT_EQ(swapChain->resizes, 2);
    EXPECT_EQ(swapChain->presents, 4) << "presenting resumes after the resize";
}

TEST_F(PresentQueueLavapipeTest, FailedAcquireDrawsNothingAndResizesNextTime) {
    showOneUpdate();
    // The acquire fails, so no present call follows and the count stays at 1.
    swapChain->failNextAcquire = true;
    showOneUpdate();
    EXPECT_EQ(swapChain->presents, 1) << "nothing to present without a texture";
    // Even with nothing drawn, the present id is still announced, so waitForPresentId does not
    // hang.
    EXPECT_EQ(queue->lastAnnouncedPresentId(), state->lastPresentId) << "the present is still announced";
    EXPECT_EQ(swapChain->resizes, 1);
    // The update after the failed acquire resizes first and then presents again.
    showOneUpdate();
    EXPECT_EQ(swapChain->resizes, 2);
    EXPECT_EQ(swapChain->presents, 2);
}

TEST_F(PresentQueueLavapipeTest, TheShownFramebuffersRenderTargetIsShownInsteadOfItsRDRAM) {
    const VI vi = lumora_testing::standardVI();
    // RDRAM holds a red image.
    for (std::uint32_t i = 0; i < 320 * 240; ++i) memory.writeHalfword(vi.fbAddress() + 2 * i, 0xF801);
    // No target exists yet for the framebuffer, so the red RDRAM image is shown.
    showOneUpdate();
    EXPECT_EQ(centrePixel(), 0xFF0000u) << "nothing drawn by frame building: RDRAM is shown";

    // Frame building drew the framebuffer into its render target (cleared black here).
    drawnFramebuffer(vi);
    // Once the target exists and is marked as colour, the present shows it (black) instead of
    // RDRAM.
    showOneUpdate();
    EXPECT_EQ(centrePixel(), 0x000000u);

    // The F3 switch shows RDRAM again.
    queue->showRAMOnly = 1;
    // showRAMOnly switches the present back to RDRAM even though the target exists.
    showOneUpdate();
    EXPECT_EQ(centrePixel(), 0xFF0000u);
}

TEST_F(PresentQueueLavapipeTest, WhatTheCPUDrewIntoTheShownFramebufferIsDrawnIntoItsTargetAndThenShown) {
    const VI vi = lumora_testing::standardVI();
    for (std::uint32_t i = 0; i < 320 * 240; ++i) memory.writeHalfword(vi.fbAddress() + 2 * i, 0xF801);
    // RDRAM is red while the target is black, so the expected white can only come from the change
    // drawn into the target.
    Framebuffer& framebuffer = drawnFramebuffer(vi);
    // The draw of a framebuffer's changes follows the targets' sample count.
    library->setupMultisamplingShaders(renderInterface.get(), device.get(), shared->renderTargetManager.multisampling());

    // The screen update hands the CPU's white image over as a change of the whole framebuffer.
    Present& present = queue->writeSlot();
    // The write slot is reset to defaults first, since it may still hold an earlier present.
    present = Present{};
    {
        const std::vector<std::uint8_t> white(320 * 240 * 2, 0xFF);
        // texturePoolMutex is held while the change is uploaded into the operations texture pool
        // the present thread reads from.
        std::lock_guard lock(queue->texturePoolMutex);
        RenderWorkerExecution execution(worker.get());
        const TexturePool::Entry* changes = framebuffer.uploadConsoleRAM(
            worker.get(), *queue->operationsTexturePool, 1, 0, white.data(), white.size(), 240, *library);
        // A null entry means no upload was made, and then there is nothing for the present to
        // draw.
        ASSERT_NE(changes, nullptr);
        // The operation names the framebuffer by address and the uploaded change by its pool entry
        // id.
        present.framebufferOperations = {FramebufferOperation::writeChanges(vi.fbAddress(), changes->id)};
    }
    present.vi = vi;
    // The id comes from incrementing the State's last id, so waitForPresentId below waits for this
    // very present.
    present.presentId = ++state->lastPresentId;
    // Publishes the slot to the present thread.
    queue->advanceToNextPresent();
    queue->waitForPresentId(state->lastPresentId);
    queue->waitForIdle();

    EXPECT_EQ(centrePixel(), 0xFFFFFFu) << "the target with the change, not RDRAM (red) nor the target before it";
    // The frame samples the target in the command list after the one that drew the change.
    EXPECT_TRUE(validation.errors().empty());
}

TEST_F(PresentQueueLavapipeTest, AFramebufferLastDrawnAsDepthIsCopiedIntoItsColourTargetAndThenShown) {
    const VI vi = lumora_testing::standardVI();
    for (std::uint32_t i = 0; i < 320 * 240; ++i) memory.writeHalfword(vi.fbAddress() + 2 * i, 0xF801);
    // The colour target starts cleared black, so a shown black pixel would mean the depth copy did
    // not happen.
    drawnFramebuffer(vi);
    library->setupMultisamplingShaders(renderInterface.get(), device.get(), shared->renderTargetManager.multisampling());
    {
        // A later pair used the same image as its depth buffer and cleared it.
        std::lock_guard lock(shared->framebufferMutex);
        Framebuffer& framebuffer = shared->framebufferManager.get(vi.fbAddress(), 2, 320, 240);
        // Marking the framebuffer as a depth target over its whole area makes the present copy the
        // depth side into the colour target before showing it.
        framebuffer.renderTargetKind = Framebuffer::DepthTarget;
        // The whole 320 by 240 area, each edge shifted left by 2 as FixedRect is given here.
        framebuffer.modifiedArea = FixedRect(0, 0, 320 << 2, 240 << 2);
        RenderTarget* depth = shared->renderTargetManager.get({vi.fbAddress(), 320, 2, RenderTarget::Depth});
        RenderWorkerExecution execution(worker.get());
        depth->setupDepth(worker.get(), 320, 240);
        // The depth target is cleared, and that cleared value is what the copy carries into
        // colour.
        depth->clearDepthTarget(worker.get());
    }
    showOneUpdate();

    const std::uint32_t shown = centrePixel();
    // Any pixel other than red shows the render target was used, not RDRAM.
    EXPECT_NE(shown, 0xFF0000u) << "the render target, not RDRAM";
    // A pixel other than black shows the colour target was overwritten by the copied depth.
    EXPECT_NE(shown, 0x000000u) << "the cleared depth copied over the colour";
    // The frame samples the colour target in the command list after the one that copied into it.
    EXPECT_TRUE(validation.errors().empty());
}

}  // namespace
}  // namespace Lumora
