// The render context on a real renderer: lavapipe with the validation layer, in a window on a
// private X server. One context serves the whole suite: setting a renderer up under the
// sanitizers takes long.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include <SDL.h>
#include <SDL_vulkan.h>

#include "lavapipe_fixture.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/interpreter/state.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "temp_folder.hpp"
#include "vexo/config/config.hpp"
#include "vexo/config/schema.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/renderer/lumora_context.hpp"
#include "vexoui/ui_state.hpp"
#include "xvfb_display.hpp"

namespace {

using ostrel::renderer::GraphicsConfig;
namespace renderer = vexoui::renderer;

// RDRAM offset of the placeholder frame; the test fills 320 × 242 × 2 = 154,880 bytes from here,
// which ends well inside rdram_size.
constexpr std::uint32_t framebuffer_address = 0x100000;
// 8 × 2^20 = 8,388,608 zeroed bytes: the RDRAM the context is built on and the placeholder frame
// is read back from.
constexpr std::size_t rdram_size = 8 << 20;
constexpr std::uint32_t red_fill = 0xF801F801;  // two RGBA16 red pixels

// Builds the Vulkan interface on lavapipe, with the validation layer reporting into log. SDL is
// asked twice, first for the count and then for the names. The surface extension kept is the last
// name that is not the generic VK_KHR_surface.
std::unique_ptr<tessel::RenderInterface> make_lavapipe(tessel::test_support::ValidationLog& log, SDL_Window* window) {
    tessel::VulkanInterfaceOptions options = tessel::test_support::lavapipeOptions(log);
    unsigned int count = 0;
    SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr);
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(window, &count, names.data());
    for (const char* name : names) {
        if (std::string(name) != "VK_KHR_surface") options.surfaceExtension = name;
    }
    return tessel::CreateVulkanInterface(options);
}

// Every member is static. SetUpTestSuite builds the X server, SDL, the settings, RDRAM and one
// LumoraContext once, and each test reuses them in turn. A change one test makes, to the published
// configuration, RDRAM or the fill colour, is still there in the tests after it.
class LumoraContextLavapipe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Points XDG_DATA_HOME at the temporary folder before SDL or the UI starts, so what they
        // look up there comes from that folder.
        folder = new vexoui_test::TempFolder();
        ::setenv("XDG_DATA_HOME", folder->path().c_str(), 1);
        // Started before SDL_Init, which the x11 hint makes use an X server; only the first test
        // checks whether it came up.
        display = new lumora_testing::XvfbDisplay(800, 600);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        SDL_Init(SDL_INIT_VIDEO);
        vexoui::programconfig::set_program_name("Vexo test");
        vexoui::register_primary_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans");
        vexoui::config::create_graphics_tab("Graphics");

        // The stored settings the context starts from. The first test expects Vulkan, res_option 1
        // and ds_option 2 to come out as a manual resolution multiplier of 4 and a downsample of
        // 2.
        GraphicsConfig config;
        config.api_option = static_cast<std::uint32_t>(ostrel::renderer::GraphicsApi::Vulkan);
        config.res_option = 1;
        config.ds_option = 2;
        ostrel::renderer::set_graphics_config(config);

        rdram = new std::vector<std::uint8_t>(rdram_size, 0);
        validation = new tessel::test_support::ValidationLog();
        // The context asks this factory for an interface for each API it tries. Every request is
        // recorded in tried. Only Vulkan gets an interface and any other API gets nullptr, so the
        // first test can see that Vulkan was asked for first. The lambda captures nothing and
        // reaches the log through the static member.
        auto factory = [](Lumora::UserConfiguration::GraphicsAPI api,
                          SDL_Window* window) -> std::unique_ptr<tessel::RenderInterface> {
            tried.push_back(api);
            if (api != Lumora::UserConfiguration::GraphicsAPI::Vulkan) return nullptr;
            return make_lavapipe(*validation, window);
        };
        // Built last: the factory it calls needs validation, and rdram must exist for its data
        // pointer.
        context = new renderer::LumoraContext(rdram->data(), {nullptr, static_cast<std::uint32_t>(SDL_ThreadID())}, 1,
                                              false, factory);
    }

    // Undone in reverse order. shutdown runs only on a context that set up, and the X server is
    // removed after SDL_Quit.
    static void TearDownTestSuite() {
        if (context->valid()) context->shutdown();
        delete context;
        delete validation;
        delete rdram;
        SDL_Quit();
        delete display;
        delete folder;
    }

    // Each test must leave the validation log without errors. The streamed message is evaluated
    // only when the expectation fails, so front() is never called on an empty list.
    void TearDown() override { EXPECT_TRUE(validation->errors().empty()) << validation->errors().front(); }

    static Lumora::Application& app() { return *context->application(); }
    // A copy of the configuration the context published to its shared resources. The copy is made
    // before the lock_guard is destroyed, so it is read wholly under configurationMutex.
    static Lumora::UserConfiguration published_user_config() {
        std::lock_guard lock(app().sharedResources->configurationMutex);
        return app().sharedResources->userConfig;
    }

    static inline vexoui_test::TempFolder* folder = nullptr;
    static inline lumora_testing::XvfbDisplay* display = nullptr;
    static inline std::vector<std::uint8_t>* rdram = nullptr;
    static inline tessel::test_support::ValidationLog* validation = nullptr;
    static inline renderer::LumoraContext* context = nullptr;
    // Every API handed to the suite's factory, in order; the failed context's factory in the
    // second test does not add to it.
    static inline std::vector<Lumora::UserConfiguration::GraphicsAPI> tried;
};

// Checks the suite context against the settings stored in SetUpTestSuite, and checks that the UI
// was created during setup.
TEST_F(LumoraContextLavapipe, SetsTheRendererUpWithTheStoredSettings) {
    ASSERT_TRUE(display->started()) << display->error();
    ASSERT_TRUE(context->valid());
    EXPECT_EQ(context->get_setup_result(), ostrel::renderer::SetupResult::Success);
    EXPECT_EQ(context->get_chosen_api(), ostrel::renderer::GraphicsApi::Vulkan);
    ASSERT_FALSE(tried.empty());
    EXPECT_EQ(tried.front(), Lumora::UserConfiguration::GraphicsAPI::Vulkan);

    EXPECT_EQ(app().userConfig.resolution, Lumora::UserConfiguration::Resolution::Manual);
    EXPECT_EQ(app().userConfig.resolutionMultiplier, 4.0);
    EXPECT_EQ(app().userConfig.downsampleMultiplier, 2);
    EXPECT_EQ(app().userConfig.displayBuffering, 1);
    EXPECT_TRUE(app().enhancementConfig.forceBranch);
    EXPECT_TRUE(app().enhancementConfig.scaleLOD);
    EXPECT_EQ(app().enhancementConfig.presentationMode, Lumora::EnhancementConfiguration::PresentationMode::SkipBuffering);
    EXPECT_FALSE(app().appConfig.useConfigurationFile) << "no lumora.json of its own";
    EXPECT_EQ(context->get_resolution_scale(), 4.0f);
    // Lavapipe has no programmable sample locations.
    EXPECT_EQ(renderer::get_max_msaa_level(), 0);
    EXPECT_NE(vexoui::ui_state(), nullptr) << "the UI started in the renderer's init hook";
}

// A second context whose factory returns no interface for any API. Setup fails and no application
// is made, but the API that was tried is still reported.
TEST_F(LumoraContextLavapipe, AFailedSetUpIsNotValidAndNamesTheApiTried) {
    renderer::LumoraContext failed(rdram->data(), {nullptr, static_cast<std::uint32_t>(SDL_ThreadID())}, 1, false,
                                   [](Lumora::UserConfiguration::GraphicsAPI, SDL_Window*) {
                                       return std::unique_ptr<tessel::RenderInterface>();
                                   });
    EXPECT_FALSE(failed.valid());
    EXPECT_EQ(failed.application(), nullptr);
    EXPECT_EQ(failed.get_setup_result(), ostrel::renderer::SetupResult::GraphicsApiFailure);
    EXPECT_EQ(failed.get_chosen_api(), ostrel::renderer::GraphicsApi::Vulkan);
    EXPECT_TRUE(context->valid()) << "the working renderer is left alone";
}

// update_config returns whether it handed the application's userConfig over to the shared
// resources. The published configuration stays as this test leaves it for the tests that follow.
TEST_F(LumoraContextLavapipe, SettingsChangesAreTakenOverOnlyWhenSomethingDiffers) {
    ASSERT_TRUE(context->valid());
    GraphicsConfig old_config = ostrel::renderer::get_graphics_config();
    GraphicsConfig new_config = old_config;

    app().userConfig.refreshRateTarget = 75;  // not handed over unless the settings change
    // With equal configs nothing is handed over, so the local refreshRateTarget of 75 does not
    // reach the published copy.
    EXPECT_FALSE(context->update_config(old_config, new_config));
    EXPECT_NE(published_user_config().refreshRateTarget, 75);

    new_config.developer_mode = true;
    EXPECT_TRUE(context->update_config(old_config, new_config));
    // Once something differs, the whole local userConfig is published, including the
    // refreshRateTarget of 75 set above.
    EXPECT_EQ(published_user_config(), app().userConfig);
    EXPECT_FALSE(app().userConfig.developerMode) << "developer mode takes effect at the next start";

    old_config = new_config;
    // Now only res_option differs. Option 2 gives a window integer scale and a downsample of 1,
    // even though ds_option is still 2, and the multiplier of 4 from option 1 stays.
    new_config.res_option = 2;
    EXPECT_TRUE(context->update_config(old_config, new_config));
    EXPECT_EQ(published_user_config().resolution, Lumora::UserConfiguration::Resolution::WindowIntegerScale);
    EXPECT_EQ(published_user_config().resolutionMultiplier, 4.0) << "kept from before";
    EXPECT_EQ(published_user_config().downsampleMultiplier, 1);
    std::uint32_t height = 0;
    {
        std::lock_guard lock(app().sharedResources->configurationMutex);
        height = app().sharedResources->swapChainHeight;
    }
    // The expected scale is worked out from the application's userConfig and the swap chain
    // height, read under the same mutex as the published configuration.
    EXPECT_EQ(context->get_resolution_scale(), renderer::resolution_scale(app().userConfig, height));
}

// Fills 242 rows of 320 16-bit pixels with 0x55, so the 240 checked rows and the two below them
// start from a known value.
TEST_F(LumoraContextLavapipe, ThePlaceholderFrameFillsTheWholeImageInRdram) {
    ASSERT_TRUE(context->valid());
    std::fill(rdram->begin() + framebuffer_address, rdram->begin() + framebuffer_address + 320 * 242 * 2, 0x55);
    app().state->rdp.setFillColor(red_fill);
    context->send_dummy_workload(framebuffer_address);
    // A second frame makes the first one's copy to RDRAM land.
    context->send_dummy_workload(framebuffer_address);

    int wrong = 0;
    for (std::uint32_t pixel = 0; pixel < 320 * 240; ++pixel) {
        const std::uint32_t offset = framebuffer_address + pixel * 2;
        // RDRAM holds each 32-bit word in host order, with its bytes reversed against game order.
        // The game's halfword at offset therefore sits at offset ^ 2 as a little-endian pair. For
        // pixel 0 the low byte is at 0x100002 and the high byte at 0x100003.
        const std::uint16_t value = static_cast<std::uint16_t>((*rdram)[(offset ^ 2) + 1] << 8 | (*rdram)[offset ^ 2]);
        if (value != 0xF801) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // A fill rectangle's lower right edge is inclusive: the RDP fills one row more.
    EXPECT_EQ((*rdram)[framebuffer_address + 320 * 241 * 2 + 8], 0x55) << "nothing further";
}

// update_screen reads the displayRefreshRate published in the shared resources and reports it as
// the display framerate. It rewrites the rr_option description only when the rate differs from the
// last one it saw.
TEST_F(LumoraContextLavapipe, EachNewDisplayRateReachesTheSettingsOnce) {
    ASSERT_TRUE(context->valid());
    vexo::config::Config& graphics = vexoui::config::get_config("graphics");
    auto description = [&] {
        const vexo::config::Schema& schema = graphics.get_schema();
        // Looked up again on every call, by option name through option_index, so it shows what
        // set_option_description left.
        return schema.options[schema.option_index.at("rr_option")].description;
    };
    auto publish = [](std::uint32_t rate) {
        std::lock_guard lock(app().sharedResources->configurationMutex);
        app().sharedResources->displayRefreshRate = rate;
    };
    publish(73);
    context->update_screen();
    EXPECT_EQ(context->get_display_framerate(), 73u);
    EXPECT_NE(description().find("Detected display refresh rate: 73hz"), std::string::npos) << description();

    // A marker description shows whether the next update_screen rewrote it.
    graphics.set_option_description("rr_option", "marker");
    context->update_screen();
    EXPECT_EQ(description(), "marker") << "the same rate is not handed over again";

    // Publishing 0 in between makes 73 differ from the last rate seen, so it is written again.
    publish(0);
    context->update_screen();
    publish(73);
    context->update_screen();
    EXPECT_NE(description().find("73hz"), std::string::npos) << "0 was seen in between: 73 is new again";
}

}  // namespace
