// The developer inspector in the renderer application on lavapipe under a private X server:
// F1 creates and destroys it, its layout file, its input filter, the lock order of its
// drawing, and its windows drawn over the game image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>

#include <imgui.h>
#include <imgui_internal.h>

#include "application_fixture.hpp"
#include "lumora/app/developer_panel.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "platform/time.hpp"
#include "xvfb_display.hpp"

namespace Lumora {
namespace {

// A command list that only counts what is recorded into it.
class CountingCommandList final : public tessel::RenderCommandList {
public:
    void begin() override {}
    void end() override {}
    void barriers(tessel::RenderBarrierStages, const tessel::RenderBufferBarrier*, std::uint32_t,
                  const tessel::RenderTextureBarrier*, std::uint32_t) override {
        ++calls;
    }
    void copyBufferRegion(tessel::RenderBufferReference, tessel::RenderBufferReference, std::uint64_t) override {
        ++calls;
    }
    void copyBuffer(const tessel::RenderBuffer*, const tessel::RenderBuffer*) override { ++calls; }
    void dispatch(std::uint32_t, std::uint32_t, std::uint32_t) override { ++calls; }
    void drawInstanced(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { ++calls; }
    void drawIndexedInstanced(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t) override {
        ++calls;
        ++draws;
    }
    void setPipeline(const tessel::RenderPipeline*) override { ++calls; }
    void setComputePipelineLayout(const tessel::RenderPipelineLayout*) override { ++calls; }
    void setComputePushConstants(std::uint32_t, const void*, std::uint32_t, std::uint32_t) override { ++calls; }
    void setComputeDescriptorSet(tessel::RenderDescriptorSet*, std::uint32_t) override { ++calls; }
    void setGraphicsPipelineLayout(const tessel::RenderPipelineLayout*) override { ++calls; }
    void setGraphicsPushConstants(std::uint32_t, const void*, std::uint32_t, std::uint32_t) override { ++calls; }
    void setGraphicsDescriptorSet(tessel::RenderDescriptorSet*, std::uint32_t) override { ++calls; }
    void setIndexBuffer(const tessel::RenderIndexBufferView*) override { ++calls; }
    void setVertexBuffers(std::uint32_t, const tessel::RenderVertexBufferView*, std::uint32_t,
                          const tessel::RenderInputSlot*) override {
        ++calls;
    }
    void setViewports(const tessel::RenderViewport*, std::uint32_t) override { ++calls; }
    void setScissors(const tessel::RenderRect*, std::uint32_t) override { ++calls; }
    void setFramebuffer(const tessel::RenderFramebuffer*) override { ++calls; }
    void setDepthBias(float, float, float) override { ++calls; }
    void clearColor(std::uint32_t, tessel::RenderColor, const tessel::RenderRect*, std::uint32_t) override { ++calls; }
    void clearDepth(bool, bool, float, std::uint32_t, const tessel::RenderRect*, std::uint32_t) override { ++calls; }
    void copyTextureRegion(const tessel::RenderTextureCopyLocation&, const tessel::RenderTextureCopyLocation&,
                           std::uint32_t, std::uint32_t, std::uint32_t, const tessel::RenderBox*) override {
        ++calls;
    }
    void copyTexture(const tessel::RenderTexture*, const tessel::RenderTexture*) override { ++calls; }
    void resolveTexture(const tessel::RenderTexture*, const tessel::RenderTexture*) override { ++calls; }
    void resolveTextureRegion(const tessel::RenderTexture*, std::uint32_t, std::uint32_t, const tessel::RenderTexture*,
                              const tessel::RenderRect*, tessel::RenderResolveMode) override {
        ++calls;
    }
    void resetQueryPool(const tessel::RenderQueryPool*, std::uint32_t, std::uint32_t) override { ++calls; }
    void writeTimestamp(const tessel::RenderQueryPool*, std::uint32_t) override { ++calls; }

    int calls = 0;
    int draws = 0;
};

class InspectorApplicationTest : public lumora_testing::ApplicationTest {
protected:
    void openInspector(bool withConfigurationFolder = true) {
        app = withConfigurationFolder ? makeApplication() : nullptr;
        if (!withConfigurationFolder) {
            ApplicationConfiguration config = configuration();
            config.appDataPath.clear();
            app = std::make_unique<Application>(memory.bindings(), config, lavapipeFactory());
        }
        app->userConfig.developerMode = true;
        ASSERT_EQ(app->setup(0), Application::SetupResult::Ok);
        ASSERT_TRUE(pressF1());
        ASSERT_NE(app->presentQueue->inspector, nullptr);
    }

    bool pressF1() { return sendKey(SDL_SCANCODE_F1, SDL_KEYDOWN); }

    bool sendKey(SDL_Scancode key, Uint32 type) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = key;
        return app->sdlEventFilter(&event);
    }

    bool sendEvent(Uint32 type) {
        SDL_Event event{};
        event.type = type;
        return app->sdlEventFilter(&event);
    }

    Inspector& inspector() { return *app->presentQueue->inspector; }

    // One UI frame built as the State builds the game editor's, under both locks.
    template <typename Build>
    void frame(Build build) {
        std::lock_guard lock(app->presentQueue->inspectorMutex);
        inspector().newFrame();
        build();
        inspector().endFrame();
    }
};

TEST_F(InspectorApplicationTest, F1CreatesAFreshContextEachTimeWithTheLayoutInTheRendererFolder) {
    openInspector();
    ImGuiContext* first = inspector().context();
    EXPECT_EQ(ImGui::GetCurrentContext(), first);
    EXPECT_EQ(std::filesystem::path(ImGui::GetIO().IniFilename), app->paths.imguiIniPath);
    EXPECT_EQ(app->paths.imguiIniPath.filename(), "lumora-imgui.ini");
    frame([] {
        ImGui::SetNextWindowPos(ImVec2(30, 40));
        ImGui::Begin("Layout probe");
        ImGui::End();
    });
    EXPECT_EQ(ImGui::GetFrameCount(), 1);

    ASSERT_TRUE(pressF1());
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "the context went with the inspector";
    ASSERT_TRUE(std::filesystem::exists(app->paths.imguiIniPath)) << "the layout is saved when the inspector closes";

    ASSERT_TRUE(pressF1());
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    EXPECT_EQ(ImGui::GetFrameCount(), 0) << "a new context, not the old one kept";
    frame([] {
        ImGui::Begin("Layout probe");
        EXPECT_EQ(ImGui::GetWindowPos().x, 30.0f) << "the saved layout was loaded";
        ImGui::End();
    });
}

TEST_F(InspectorApplicationTest, WithoutAConfigurationFolderImGuisDefaultLayoutFileApplies) {
    openInspector(false);
    EXPECT_TRUE(inspector().iniFilename().empty());
    EXPECT_STREQ(ImGui::GetIO().IniFilename, "imgui.ini");
    // An empty path keeps no layout file (nor leaves one in the test's working folder).
    inspector().setIniFilename({});
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
}

TEST_F(InspectorApplicationTest, DrawRecordsNothingBeforeTheFirstFrameEnds) {
    openInspector();
    // A second inspector on the same device and swap chain, never presented, so that what it
    // records goes only to the counting list.
    std::lock_guard lock(app->presentQueue->inspectorMutex);
    Inspector probe(app->device.get(), app->swapChain.get(), static_cast<std::uint32_t>(app->chosenGraphicsAPI),
                    nullptr);
    ASSERT_TRUE(probe.hasRenderer());
    CountingCommandList list;
    probe.draw(&list);
    EXPECT_EQ(list.calls, 0);

    // Without a window the caller gives ImGui its display.
    ImGui::GetIO().DisplaySize = ImVec2(320.0f, 240.0f);
    // A new window is measured in its first frame and drawn from its second.
    for (int i = 0; i < 2; ++i) {
        probe.newFrame();
        ImGui::Begin("Drawn");
        ImGui::Text("text");
        ImGui::End();
        probe.endFrame();
    }
    probe.draw(&list);
    EXPECT_GT(list.draws, 0);
}

TEST_F(InspectorApplicationTest, KeyEventsAreConsumedOnlyWhileImGuiWantsTheKeyboard) {
    openInspector();
    // Without a focused text field ImGui leaves the keyboard to the renderer: F1 closes.
    frame([] {});
    EXPECT_FALSE(sendKey(SDL_SCANCODE_A, SDL_KEYDOWN));

    static char text[16] = "";
    const auto textField = [] {
        ImGui::Begin("Typing");
        ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##field", text, sizeof(text));
        ImGui::End();
    };
    // Focus is asked for in one frame, taken in the next and reported from the one after.
    for (int i = 0; i < 5 && !ImGui::GetIO().WantCaptureKeyboard; ++i) frame(textField);
    ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
    EXPECT_TRUE(sendKey(SDL_SCANCODE_A, SDL_KEYDOWN));
    EXPECT_TRUE(sendKey(SDL_SCANCODE_A, SDL_KEYUP));
    EXPECT_TRUE(pressF1()) << "consumed by the inspector";
    EXPECT_NE(app->presentQueue->inspector, nullptr) << "the renderer's F1 did not see it";
    EXPECT_FALSE(sendEvent(SDL_MOUSEBUTTONDOWN)) << "the keyboard wanted, not the mouse";
    EXPECT_FALSE(sendEvent(SDL_TEXTINPUT)) << "other kinds are never consumed";
    EXPECT_FALSE(sendEvent(SDL_WINDOWEVENT));
}

TEST_F(InspectorApplicationTest, MouseEventsAreConsumedOnlyWhileImGuiWantsTheMouse) {
    openInspector();
    frame([] {});
    const Uint32 mouseKinds[] = {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL};
    for (Uint32 kind : mouseKinds) EXPECT_FALSE(sendEvent(kind)) << kind;

    // ImGui computes the flag in its frames; the IO is where the filter reads it.
    ImGui::GetIO().WantCaptureMouse = true;
    for (Uint32 kind : mouseKinds) EXPECT_TRUE(sendEvent(kind)) << kind;
    EXPECT_FALSE(sendKey(SDL_SCANCODE_B, SDL_KEYDOWN)) << "the mouse wanted, not the keyboard";
    EXPECT_FALSE(sendEvent(SDL_TEXTINPUT));

    app->userConfig.developerMode = false;
    EXPECT_FALSE(sendEvent(SDL_MOUSEWHEEL)) << "input is offered only in developer mode";
}

TEST_F(InspectorApplicationTest, DrawTakesThePresentQueuesMutexBeforeTheInspectorsOwn) {
    openInspector();
    placeWindow(320, 240);
    updateScreenAgain();
    app->presentQueue->waitForPresentId(app->state->lastPresentId);
    app->presentQueue->waitForIdle();

    // The inspector's own lock is held (a frame being built) while a present comes.
    inspector().newFrame();
    auto presented = std::async(std::launch::async, [this] {
        updateScreenAgain();
        app->presentQueue->waitForPresentId(app->state->lastPresentId);
    });
    // The present thread takes the queue's mutex and then waits for the inspector's.
    bool queueMutexTaken = false;
    for (int attempt = 0; attempt < 2000 && !queueMutexTaken; ++attempt) {
        std::unique_lock attemptLock(app->presentQueue->inspectorMutex, std::try_to_lock);
        queueMutexTaken = !attemptLock.owns_lock();
        if (!queueMutexTaken) platform::sleep_ms(5);
    }
    EXPECT_TRUE(queueMutexTaken) << "the present thread holds the queue's mutex while it waits to draw";
    EXPECT_EQ(presented.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    inspector().endFrame();
    presented.get();
}

TEST_F(InspectorApplicationTest, GameEditorWindowIsDrawnOverTheGameImage) {
    const VI vi = lumora_testing::standardVI();
    for (std::uint32_t i = 0; i < 320 * 240; ++i) memory.writeHalfword(vi.fbAddress() + i * 2, 0xF801);  // red
    memory.setVI(vi);
    openInspector();
    SDL_Event f3{};
    f3.type = SDL_KEYDOWN;
    f3.key.keysym.scancode = SDL_SCANCODE_F3;
    app->sdlEventFilter(&f3);  // every present shown from RDRAM
    placeWindow(640, 480);
    ASSERT_EQ(updateScreenUntil(400, 400, 0xFF0000), 0xFF0000u);

    // A full sync in developer mode builds the game editor's frame; two of them, as a new
    // window is measured in its first frame and shown from its second.
    for (int i = 0; i < 2; ++i) app->state->inspect();
    EXPECT_EQ(ImGui::GetFrameCount(), 2);
    ImVec2 position;
    ImVec2 size;
    {
        std::lock_guard lock(app->presentQueue->inspectorMutex);
        ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
        ASSERT_NE(window, nullptr);
        position = window->Pos;
        size = window->Size;
    }
    ASSERT_GT(size.x, 20.0f);
    ASSERT_GT(size.y, 40.0f);
    // The window's background, read in its left padding just above its bottom or the screen's,
    // whichever comes first (the editor's window can be taller than this small screen): dark
    // grey at 94% over red.
    const int x = std::max(static_cast<int>(position.x), 0) + 4;
    const int y = std::min(static_cast<int>(position.y + size.y), 480) - 4;
    ASSERT_GT(y, static_cast<int>(position.y) + 20) << "the window's body lies on the screen";
    std::uint32_t background = 0xFF0000u;
    for (int attempt = 0; attempt < 200 && background == 0xFF0000u; ++attempt) {
        updateScreenAgain();
        app->presentQueue->waitForPresentId(app->state->lastPresentId);
        app->presentQueue->waitForIdle();
        background = windowPixel(x, y);
    }
    const int red = static_cast<int>(background >> 16);
    const int green = static_cast<int>((background >> 8) & 0xFF);
    const int blue = static_cast<int>(background & 0xFF);
    EXPECT_NEAR(red, 30, 2) << std::hex << background;
    EXPECT_NEAR(green, 14, 2) << std::hex << background;
    EXPECT_NEAR(blue, 14, 2) << std::hex << background;
    EXPECT_EQ(windowPixel(400, 400), 0xFF0000u) << "the game image around the window is untouched";

    if (const char* folder = std::getenv("VEXO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(lumora_testing::saveWindowImage(display->name(), x11Window(app->appWindow->sdlWindow()), 640, 480,
                                                    std::filesystem::path(folder) / "inspector-over-game.ppm"));
    }
}

TEST_F(InspectorApplicationTest, F1OpensTheGameEditorWhoseFilteringReachesTheNextPresentAndF1ClosesIt) {
    // Red left of native column 160, blue from it: at twice the size, window column 319 samples
    // between the two under linear filtering and only red under nearest.
    const VI vi = lumora_testing::standardVI();
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            memory.writeHalfword(vi.fbAddress() + (y * 320 + x) * 2, x < 160 ? 0xF801 : 0x003F);
        }
    }
    memory.setVI(vi);
    app = makeApplication();
    app->userConfig.developerMode = true;
    app->userConfig.filtering = UserConfiguration::Filtering::Nearest;
    ASSERT_EQ(app->setup(0), Application::SetupResult::Ok);
    SDL_Event f3{};
    f3.type = SDL_KEYDOWN;
    f3.key.keysym.scancode = SDL_SCANCODE_F3;
    app->sdlEventFilter(&f3);  // every present shown from RDRAM
    placeWindow(640, 480);
    // Above the editor window, which opens at (60, 60).
    constexpr int column = 319;
    constexpr int row = 30;
    ASSERT_EQ(updateScreenUntil(column, row, 0xFF0000), 0xFF0000u);

    ASSERT_TRUE(pressF1());
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    const ImGuiID tabBar = ImHashStr("##tabs", 0, ImHashStr("Game editor"));
    const ImGuiID filtering = ImHashStr("Filtering", 0, ImHashStr("Configuration", 0, tabBar));
    const ImGuiID linear = ImHashStr("Linear", 0, ImHashStr("##Combo_00"));
    app->state->inspect();
    // The combo opens, its list appears, then the item is chosen.
    for (ImGuiID item : {filtering, ImGuiID{0}, linear}) {
        {
            std::lock_guard lock(app->presentQueue->inspectorMutex);
            GImGui->NavNextActivateId = item;
        }
        app->state->inspect();
    }
    EXPECT_EQ(app->userConfig.filtering, UserConfiguration::Filtering::Linear);

    std::uint32_t pixel = 0xFF0000u;
    for (int attempt = 0; attempt < 200 && pixel == 0xFF0000u; ++attempt) {
        updateScreenAgain();
        app->presentQueue->waitForPresentId(app->state->lastPresentId);
        app->presentQueue->waitForIdle();
        pixel = windowPixel(column, row);
    }
    EXPECT_GT(pixel & 0xFF, 0u) << std::hex << pixel << ": blue blended in";
    EXPECT_GT(pixel >> 16, 0u) << std::hex << pixel;
    if (const char* folder = std::getenv("VEXO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(lumora_testing::saveWindowImage(display->name(), x11Window(app->appWindow->sdlWindow()), 640, 480,
                                                    std::filesystem::path(folder) / "game-editor-linear.ppm"));
    }

    ASSERT_TRUE(pressF1());
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
}

}  // namespace
}  // namespace Lumora
