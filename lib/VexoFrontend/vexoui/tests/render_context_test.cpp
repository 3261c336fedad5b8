// The graphics settings as the renderer's configuration, the resolution scale the game reads and
// the MSAA level the device allows.
#include <gtest/gtest.h>

#include "vexoui/renderer/lumora_context.hpp"

namespace {

using Lumora::UserConfiguration;
using ostrel::renderer::GraphicsConfig;
namespace renderer = vexoui::renderer;

TEST(RenderContextSettings, ResolutionAndDownsampling) {
    struct Case {
        std::uint32_t res_option;
        std::uint32_t ds_option;
        UserConfiguration::Resolution resolution;
        double multiplier;
        std::int32_t downsample;
    };
    // A "Auto" choice keeps the multiplier it found (5.0 here).
    const Case cases[] = {
        {0, 0, UserConfiguration::Resolution::Manual, 1.0, 1},
        {0, 2, UserConfiguration::Resolution::Manual, 2.0, 2},
        {1, 4, UserConfiguration::Resolution::Manual, 8.0, 4},
        {1, 0, UserConfiguration::Resolution::Manual, 2.0, 1},
        {1, 1, UserConfiguration::Resolution::Manual, 2.0, 1},
        {2, 4, UserConfiguration::Resolution::WindowIntegerScale, 5.0, 1},
        {9, 4, UserConfiguration::Resolution::WindowIntegerScale, 5.0, 1},
    };
    for (const Case& c : cases) {
        UserConfiguration user;
        // The starting values show which fields are overwritten: the downsample of 3 never
        // survives, and 5.0 survives only under Auto.
        user.resolutionMultiplier = 5.0;
        user.downsampleMultiplier = 3;
        GraphicsConfig config;
        config.res_option = c.res_option;
        config.ds_option = c.ds_option;
        renderer::apply_graphics_settings(user, config);
        EXPECT_EQ(user.resolution, c.resolution) << c.res_option << " " << c.ds_option;
        EXPECT_EQ(user.resolutionMultiplier, c.multiplier) << c.res_option << " " << c.ds_option;
        EXPECT_EQ(user.downsampleMultiplier, c.downsample) << c.res_option << " " << c.ds_option;
    }
}

TEST(RenderContextSettings, HudColourFormatAndCopiedFields) {
    struct Case {
        std::uint32_t hr_option;
        std::uint32_t hpfb_option;
        UserConfiguration::AspectRatio hud;
        UserConfiguration::InternalColorFormat format;
    };
    // hr_option 0 to 2 map to Original, Manual and Expand, and hpfb_option 0 to 2 map to
    // Automatic, High and Standard. A value of 3 on either falls back to the first choice.
    const Case cases[] = {
        {0, 0, UserConfiguration::AspectRatio::Original, UserConfiguration::InternalColorFormat::Automatic},
        {1, 1, UserConfiguration::AspectRatio::Manual, UserConfiguration::InternalColorFormat::High},
        {2, 2, UserConfiguration::AspectRatio::Expand, UserConfiguration::InternalColorFormat::Standard},
        {3, 3, UserConfiguration::AspectRatio::Original, UserConfiguration::InternalColorFormat::Automatic},
    };
    for (const Case& c : cases) {
        UserConfiguration user;
        // Only hr_option 1 replaces this target, with 16/9. The other choices leave the 1.25 set
        // here.
        user.extAspectTarget = 1.25;
        GraphicsConfig config;
        config.hr_option = c.hr_option;
        config.hpfb_option = c.hpfb_option;
        // These options do not vary, so every case checks the same copied results: aspect Manual,
        // MSAA2X, manual refresh at 144, and display buffering always 1.
        config.ar_option = 2;
        config.msaa_option = 1;
        config.rr_option = 2;
        config.rr_manual_value = 144;
        renderer::apply_graphics_settings(user, config);
        EXPECT_EQ(user.extAspectRatio, c.hud) << c.hr_option;
        // The exact comparison holds because 16/9 is computed in double and compared with the same
        // double literal.
        EXPECT_EQ(user.extAspectTarget, c.hr_option == 1 ? 1.7777777777777777 : 1.25) << c.hr_option;
        EXPECT_EQ(user.internalColorFormat, c.format) << c.hpfb_option;
        EXPECT_EQ(user.aspectRatio, UserConfiguration::AspectRatio::Manual);
        EXPECT_EQ(user.antialiasing, UserConfiguration::Antialiasing::MSAA2X);
        EXPECT_EQ(user.refreshRate, UserConfiguration::RefreshRate::Manual);
        EXPECT_EQ(user.refreshRateTarget, 144);
        EXPECT_EQ(user.displayBuffering, 1);
    }
}

TEST(RenderContextSettings, GraphicsApiAsked) {
    EXPECT_EQ(renderer::configured_graphics_api(0), UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(renderer::configured_graphics_api(1), UserConfiguration::GraphicsAPI::D3D12);
    EXPECT_EQ(renderer::configured_graphics_api(2), UserConfiguration::GraphicsAPI::Vulkan);
    EXPECT_EQ(renderer::configured_graphics_api(3), UserConfiguration::GraphicsAPI::Metal);
    // Values beyond the known APIs, up to the largest uint32, fall back to Automatic.
    EXPECT_EQ(renderer::configured_graphics_api(4), UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(renderer::configured_graphics_api(0xFFFFFFFF), UserConfiguration::GraphicsAPI::Automatic);
}

TEST(RenderContextSettings, SameOptionsComparesEveryField) {
    const GraphicsConfig base;
    EXPECT_TRUE(renderer::same_options(base, base));
    // Each change sets a single field away from its default, and each one alone must make
    // same_options false. Only the fields listed here are covered, so a new GraphicsConfig field
    // needs its own entry.
    void (*changes[])(GraphicsConfig&) = {
        [](GraphicsConfig& c) { c.developer_mode = true; }, [](GraphicsConfig& c) { c.res_option = 1; },
        [](GraphicsConfig& c) { c.wm_option = 1; },         [](GraphicsConfig& c) { c.hr_option = 1; },
        [](GraphicsConfig& c) { c.api_option = 1; },        [](GraphicsConfig& c) { c.ar_option = 1; },
        [](GraphicsConfig& c) { c.msaa_option = 1; },       [](GraphicsConfig& c) { c.rr_option = 1; },
        [](GraphicsConfig& c) { c.hpfb_option = 1; },       [](GraphicsConfig& c) { c.rr_manual_value = 1; },
        [](GraphicsConfig& c) { c.ds_option = 1; },
    };
    for (auto change : changes) {
        GraphicsConfig changed;
        change(changed);
        EXPECT_FALSE(renderer::same_options(base, changed));
    }
}

TEST(RenderContextSettings, ResolutionScale) {
    UserConfiguration user;
    user.resolution = UserConfiguration::Resolution::WindowIntegerScale;
    // Under WindowIntegerScale the cases fit height/240 rounded up with a floor of 1: 241 gives 2,
    // 720 gives 3, and 0 or 1 give 1.
    const std::pair<std::uint32_t, float> heights[] = {{240, 1.0f}, {241, 2.0f}, {720, 3.0f}, {0, 1.0f}, {1, 1.0f}};
    for (const auto& [height, scale] : heights) EXPECT_EQ(renderer::resolution_scale(user, height), scale) << height;

    user.resolution = UserConfiguration::Resolution::Manual;
    user.resolutionMultiplier = 2.5;
    // Manual returns the configured multiplier as a float, and Original returns 1 whatever the
    // height.
    EXPECT_EQ(renderer::resolution_scale(user, 720), 2.5f);
    user.resolution = UserConfiguration::Resolution::Original;
    EXPECT_EQ(renderer::resolution_scale(user, 720), 1.0f);
}

TEST(RenderContextSettings, MsaaLevelFromBothFormats) {
    struct Case {
        bool sample_locations;
        std::uint32_t colour;
        std::uint32_t depth;
        int level;
    };
    // The two masks are combined bit by bit, and the level counts the steps of two, four and eight
    // samples present in both, stopping at the first gap. For example 0xF with 0x7 leaves 0x7,
    // giving 2. 0xB keeps two and eight but not four, so it stops at 1.
    const Case cases[] = {
        {false, 0xF, 0xF, 0},  // eight samples without sample locations count for nothing
        {true, 0x1, 0x1, 0},  {true, 0x3, 0x1, 0}, {true, 0x3, 0x3, 1},
        {true, 0x7, 0x7, 2},  // two and four, not eight
        {true, 0xF, 0x7, 2},  {true, 0xF, 0xF, 3}, {true, 0xB, 0xF, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderer::msaa_level_for(c.sample_locations, c.colour, c.depth), c.level)
            << c.sample_locations << " " << c.colour << " " << c.depth;
    }
}

}  // namespace
