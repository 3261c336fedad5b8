// Changing the antialiasing at run time: nothing happens on a device without sample
// locations (lavapipe); with them (faked here) the queues are drained (the present thread has
// shown the last present and gone idle) before everything built for the old multisampling is
// dropped. Choosing another antialiasing item in the game editor does the same once the
// editor's frame has ended.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "application_fixture.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
namespace {

// Lavapipe's device with its capabilities overridden.
class CapabilitiesOverride final : public tessel::RenderDevice {
public:
    // Members initialise in declaration order, so inner_ (declared first) is filled before
    // capabilities_ copies the inner device's capabilities; swapping the two fields would read
    // through an empty pointer. Only sampleLocations is changed in the copy.
    CapabilitiesOverride(std::unique_ptr<tessel::RenderDevice> inner, bool sampleLocations)
        : inner_(std::move(inner)), capabilities_(inner_->getCapabilities()) {
        capabilities_.sampleLocations = sampleLocations;
    }

    // Each create call below forwards unchanged to the wrapped device, so everything the
    // application builds is still made by lavapipe.
    std::unique_ptr<tessel::RenderCommandQueue> createCommandQueue(tessel::RenderCommandListType type) override {
        return inner_->createCommandQueue(type);
    }
    std::unique_ptr<tessel::RenderBuffer> createBuffer(const tessel::RenderBufferDesc& desc) override {
        return inner_->createBuffer(desc);
    }
    std::unique_ptr<tessel::RenderTexture> createTexture(const tessel::RenderTextureDesc& desc) override {
        return inner_->createTexture(desc);
    }
    std::unique_ptr<tessel::RenderPool> createPool(const tessel::RenderPoolDesc& desc) override {
        return inner_->createPool(desc);
    }
    std::unique_ptr<tessel::RenderCommandFence> createCommandFence() override { return inner_->createCommandFence(); }
    std::unique_ptr<tessel::RenderCommandSemaphore> createCommandSemaphore() override {
        return inner_->createCommandSemaphore();
    }
    std::unique_ptr<tessel::RenderDescriptorSet> createDescriptorSet(
        const tessel::RenderDescriptorSetDesc& desc) override {
        return inner_->createDescriptorSet(desc);
    }
    std::unique_ptr<tessel::RenderShader> createShader(const void* data, std::uint64_t size, const char* entry,
                                                       tessel::RenderShaderFormat format) override {
        return inner_->createShader(data, size, entry, format);
    }
    std::unique_ptr<tessel::RenderSampler> createSampler(const tessel::RenderSamplerDesc& desc) override {
        return inner_->createSampler(desc);
    }
    std::unique_ptr<tessel::RenderPipeline> createComputePipeline(
        const tessel::RenderComputePipelineDesc& desc) override {
        return inner_->createComputePipeline(desc);
    }
    std::unique_ptr<tessel::RenderPipeline> createGraphicsPipeline(
        const tessel::RenderGraphicsPipelineDesc& desc) override {
        return inner_->createGraphicsPipeline(desc);
    }
    std::unique_ptr<tessel::RenderPipelineLayout> createPipelineLayout(
        const tessel::RenderPipelineLayoutDesc& desc) override {
        return inner_->createPipelineLayout(desc);
    }
    std::unique_ptr<tessel::RenderFramebuffer> createFramebuffer(const tessel::RenderFramebufferDesc& desc) override {
        return inner_->createFramebuffer(desc);
    }
    std::unique_ptr<tessel::RenderQueryPool> createQueryPool(std::uint32_t count) override {
        return inner_->createQueryPool(count);
    }
    // The one method that does not forward: it returns the copy holding the test's sampleLocations
    // value.
    const tessel::RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const tessel::RenderDeviceDescription& getDescription() const override { return inner_->getDescription(); }
    tessel::RenderSampleCounts getSampleCountsSupported(tessel::RenderFormat format) const override {
        return inner_->getSampleCountsSupported(format);
    }

private:
    std::unique_ptr<tessel::RenderDevice> inner_;
    tessel::RenderDeviceCapabilities capabilities_;
};

// Lavapipe's interface, handing out devices with the override.
class OverridingInterface final : public tessel::RenderInterface {
public:
    OverridingInterface(std::unique_ptr<tessel::RenderInterface> inner, bool sampleLocations)
        : inner_(std::move(inner)), sampleLocations_(sampleLocations) {}
    // A null device from lavapipe stays null rather than being wrapped; every other device is
    // wrapped with this interface's flag.
    std::unique_ptr<tessel::RenderDevice> createDevice(const std::string& name) override {
        auto device = inner_->createDevice(name);
        if (device == nullptr) return nullptr;
        return std::make_unique<CapabilitiesOverride>(std::move(device), sampleLocations_);
    }
    const std::vector<std::string>& getDeviceNames() const override { return inner_->getDeviceNames(); }
    const tessel::RenderInterfaceCapabilities& getCapabilities() const override { return inner_->getCapabilities(); }

private:
    std::unique_ptr<tessel::RenderInterface> inner_;
    bool sampleLocations_;
};

// Runs each test twice through the bool parameter: false keeps lavapipe without sample locations,
// true fakes them.
class ApplicationMultisamplingTest : public lumora_testing::ApplicationTest,
                                     public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // Stops after a fatal failure in the base setup, so no application is built on top of it.
        if (HasFatalFailure()) return;
        const ApplicationConfiguration config = configuration();
        const bool sampleLocations = GetParam();
        auto lavapipe = lavapipeFactory();
        app = std::make_unique<Application>(
            memory.bindings(), config,
            [lavapipe, sampleLocations](UserConfiguration::GraphicsAPI api,
                                        SDL_Window* window) -> std::unique_ptr<tessel::RenderInterface> {
                // Whatever interface lavapipe returns is wrapped, and a null interface passes
                // through as null.
                auto inner = lavapipe(api, window);
                if (inner == nullptr) return nullptr;
                return std::make_unique<OverridingInterface>(std::move(inner), sampleLocations);
            });
        // Vulkan is chosen before setup(0), and setup must report Ok or the test stops here.
        app->userConfig.graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
        ASSERT_EQ(app->setup(0), Application::SetupResult::Ok);
        // The tests build their render target key from this same standard VI.
        memory.setVI(lumora_testing::standardVI());
    }
};

TEST_P(ApplicationMultisamplingTest, RebuildsOnlyWithSampleLocations) {
    const bool sampleLocations = GetParam();
    // A shown screen update leaves the render target of its framebuffer behind.
    app->updateScreen();
    // Waiting for the last present id and then for idle ensures the present thread is done with
    // the update before its render target is checked.
    app->presentQueue->waitForPresentId(app->state->lastPresentId);
    app->presentQueue->waitForIdle();
    const VI vi = lumora_testing::standardVI();
    // The key is built from the VI that the memory holds, so it names the target that screen
    // update left behind.
    const RenderTargetKey key(vi.fbAddress(), vi.width, vi.fbSiz(), 1);
    ASSERT_FALSE(app->sharedResources->renderTargetManager.get(key, true)->isEmpty());

    const ShaderLibrary& library = *app->shaderLibrary;
    // The pipeline pointer is kept so that a rebuild shows up later as a different pointer.
    const tessel::RenderPipeline* drawColor = library.fbChangesDrawColor.pipeline.get();
    ASSERT_NE(drawColor, nullptr);

    // Only the setting changes here; nothing is rebuilt until updateMultisampling runs.
    app->userConfig.antialiasing = UserConfiguration::Antialiasing::MSAA4X;
    // Reads entry 0 under interpolationMutex; endedShort is the state the rebuild leaves, so
    // seeing it early means the rebuild has begun.
    const auto ended = [this] {
        std::lock_guard lock(app->sharedResources->interpolationMutex);
        return app->sharedResources->interpolation[0].state == InterpolationEntry::endedShort;
    };
    std::future<void> changed;
    {
        // The present thread is held inside the frame of a newer present: the rebuild waits
        // until that present is shown and the thread has gone idle.
        std::unique_lock inspector(app->presentQueue->inspectorMutex);
        updateScreenAgain();
        // Runs on its own thread because this thread still holds inspectorMutex; calling it here
        // would block the test against itself whenever sample locations make it wait.
        changed = std::async(std::launch::async, [this] { app->updateMultisampling(); });
        if (sampleLocations) {
            // With sample locations the call must still be waiting after 200 ms; without them
            // nothing is checked, since the change rebuilds nothing.
            EXPECT_EQ(changed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
            EXPECT_FALSE(ended()) << "the rebuild began while a present was still being shown";
        }
    }
    // Leaving the block released inspectorMutex and let the present finish; get waits for the
    // rebuild and rethrows anything it threw.
    changed.get();
    // With sample locations, the newest present has already been announced when the rebuild
    // returns, showing the drain reached that present.
    if (sampleLocations) EXPECT_EQ(app->presentQueue->lastAnnouncedPresentId(), app->state->lastPresentId);
    app->presentQueue->waitForPresentId(app->state->lastPresentId);

    // The draw-colour pipeline is replaced exactly when sample locations exist, and kept
    // otherwise.
    EXPECT_EQ(library.fbChangesDrawColor.pipeline.get() != drawColor, sampleLocations)
        << "the library's multisampling pipelines follow the change";

    EXPECT_EQ(app->sharedResources->renderTargetManager.get(key, true)->isEmpty(), sampleLocations)
        << "render targets of the old multisampling are dropped";
    std::lock_guard lock(app->sharedResources->interpolationMutex);
    // Every entry is checked, not only entry 0: each is endedShort after a rebuild and still
    // producing when none ran.
    for (const InterpolationEntry& entry : app->sharedResources->interpolation) {
        EXPECT_EQ(entry.state, sampleLocations ? InterpolationEntry::endedShort : InterpolationEntry::producing)
            << "nothing may wait for interpolated frames across the rebuild";
    }
}

TEST_P(ApplicationMultisamplingTest, AnotherAntialiasingItemInTheEditorRebuildsAfterItsFrame) {
    const bool sampleLocations = GetParam();
    const tessel::RenderPipeline* drawColor = app->shaderLibrary->fbChangesDrawColor.pipeline.get();
    ASSERT_NE(drawColor, nullptr);
    // Developer mode lets F1 open the editor; sdlEventFilter returns true, consuming the key, and
    // the present queue then holds an inspector.
    app->userConfig.developerMode = true;
    SDL_Event f1{};
    f1.type = SDL_KEYDOWN;
    f1.key.keysym.scancode = SDL_SCANCODE_F1;
    ASSERT_TRUE(app->sdlEventFilter(&f1));
    ASSERT_NE(app->presentQueue->inspector, nullptr);

    // The editor's frames as full syncs build them, each item activated as by the keyboard
    // (which ImGui 1.86 lets through a disabled combo: the device without sample locations
    // then shows that the change alone rebuilds nothing).
    const auto inspectPressing = [this](ImGuiID item) {
        {
            // Requests the activation under inspectorMutex, the lock the present thread's editor
            // frames take, then runs one editor frame in which ImGui activates the item.
            std::lock_guard lock(app->presentQueue->inspectorMutex);
            GImGui->NavNextActivateId = item;
        }
        app->state->inspect();
    };
    // Rebuilds the combo's ImGui ID: each label is hashed with the previous hash as seed,
    // following the window, tab bar, tab and combo nesting; a size of 0 hashes up to the
    // terminating zero.
    ImGuiID seed = ImHashStr("Game editor");
    for (const char* element : {"##tabs", "Configuration", "Antialiasing"}) seed = ImHashStr(element, 0, seed);
    // Two frames with nothing activated come before the press, so the editor has drawn the combo.
    app->state->inspect();
    app->state->inspect();
    inspectPressing(seed);
    app->state->inspect();  // the list appears
    // The list item is hashed inside the popup seeded by "##Combo_00", the popup ImGui opens for a
    // combo.
    inspectPressing(ImHashStr("MSAA 4X", 0, ImHashStr("##Combo_00")));

    // The setting changes in both runs; the pipelines are rebuilt after the frame only when sample
    // locations exist.
    EXPECT_EQ(app->userConfig.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
    EXPECT_EQ(app->shaderLibrary->fbChangesDrawColor.pipeline.get() != drawColor, sampleLocations)
        << "the multisampling pipelines were rebuilt after the frame";
}

// ::testing::Bool runs every test in the suite once with false and once with true.
INSTANTIATE_TEST_SUITE_P(SampleLocations, ApplicationMultisamplingTest, ::testing::Bool());

}  // namespace
}  // namespace Lumora
