/*
 * A table-driven test of how `applyGraphicsSettings` turns the UI's numbered options into the user
 * configuration record. Each case edits default-constructed `Settings` and then calls the mapping.
 * The `Config` it maps onto is seeded with Vulkan as its graphics API. The result is compared with
 * `mappedDefaults()` after the case has made its own edits to that expected record. The
 * `creatingContext` flag decides whether the expected API starts as the mapped default or as the
 * seeded Vulkan.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lumora/app/graphics_settings.hpp"

namespace {

using Config = Lumora::UserConfiguration;
using Settings = ostrel::renderer::GraphicsConfig;

// Both lambdas are deltas: `settings` edits a freshly constructed `Settings`, and `expected` edits
// the record built by `mappedDefaults()`, so a case lists only what differs.
struct MappingCase {
    const char* name;
    std::function<void(Settings&)> settings;  // changes to the UI's defaults
    // Passed straight to the mapping; when false, the expected API starts as the seeded Vulkan
    // instead of Automatic.
    bool creatingContext;
    std::function<void(Config&)> expected;  // changes to the mapped defaults
};

// The UI's default settings (all options 0) map onto the record's defaults like this.
Config mappedDefaults() {
    // Fields not assigned here, such as `extAspectRatio`, keep `Config`'s own defaults, and only
    // the `hr_option` cases expect them changed.
    Config config;
    config.resolution = Config::Resolution::Manual;
    config.resolutionMultiplier = 1.0;
    config.downsampleMultiplier = 1;
    config.aspectRatio = Config::AspectRatio::Original;
    config.antialiasing = Config::Antialiasing::None;
    config.refreshRate = Config::RefreshRate::Original;
    config.refreshRateTarget = 0;
    config.internalColorFormat = Config::InternalColorFormat::Automatic;
    config.displayBuffering = 1;
    config.graphicsAPI = Config::GraphicsAPI::Automatic;
    return config;
}

TEST(GraphicsSettings, UiOptionsMapOntoTheUserConfiguration) {
    // The multiplier is the resolution factor times the downsample option. Option 0 with
    // `ds_option` 4 gives 1 × 4 = 4.0, and `res_option` 1 with 3 gives 2 × 3 = 6.0. Window integer
    // scale gives 2.0 and leaves the downsample at 1.
    const MappingCase cases[] = {
        {"defaults", [](Settings&) {}, true, [](Config&) {}},
        {"native resolution with downsampling", [](Settings& s) { s.ds_option = 4; }, true,
         [](Config& c) { c.resolutionMultiplier = 4.0, c.downsampleMultiplier = 4; }},
        {"downsample option 1 counts as none", [](Settings& s) { s.ds_option = 1; }, true, [](Config&) {}},
        {"double resolution", [](Settings& s) { s.res_option = 1, s.ds_option = 3; }, true,
         [](Config& c) { c.resolutionMultiplier = 6.0, c.downsampleMultiplier = 3; }},
        {"window scale keeps the multiplier", [](Settings& s) { s.res_option = 2, s.ds_option = 4; }, true,
         [](Config& c) { c.resolution = Config::Resolution::WindowIntegerScale, c.resolutionMultiplier = 2.0; }},
        {"manual extended aspect", [](Settings& s) { s.hr_option = 1; }, true,
         [](Config& c) { c.extAspectRatio = Config::AspectRatio::Manual, c.extAspectTarget = 16.0 / 9.0; }},
        {"expanded aspect", [](Settings& s) { s.hr_option = 2; }, true,
         [](Config& c) { c.extAspectRatio = Config::AspectRatio::Expand; }},
        {"unknown aspect option", [](Settings& s) { s.hr_option = 9; }, true, [](Config&) {}},
        {"numbers passed through",
         [](Settings& s) { s.ar_option = 2, s.msaa_option = 3, s.rr_option = 2, s.rr_manual_value = 144; }, true,
         [](Config& c) {
             // Here the option numbers come through as enum choices: `ar_option` 2 is Manual and
             // `msaa_option` 3 is MSAA8X, while `rr_manual_value` is copied verbatim as the
             // target.
             c.aspectRatio = Config::AspectRatio::Manual, c.antialiasing = Config::Antialiasing::MSAA8X;
             c.refreshRate = Config::RefreshRate::Manual, c.refreshRateTarget = 144;
         }},
        {"high-precision framebuffers", [](Settings& s) { s.hpfb_option = 1; }, true,
         [](Config& c) { c.internalColorFormat = Config::InternalColorFormat::High; }},
        {"standard framebuffers", [](Settings& s) { s.hpfb_option = 2; }, true,
         [](Config& c) { c.internalColorFormat = Config::InternalColorFormat::Standard; }},
        {"first API option", [](Settings& s) { s.api_option = 1; }, false,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::D3D12; }},
        {"second API option", [](Settings& s) { s.api_option = 2; }, false,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Vulkan; }},
        {"third API option", [](Settings& s) { s.api_option = 3; }, false,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Metal; }},
        {"unknown API option on an update keeps the API", [](Settings& s) { s.api_option = 7; }, false,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Vulkan; }},
    };
    for (const MappingCase& test : cases) {
        Settings settings;
        test.settings(settings);
        Config config;
        // Seeding a non-default API separates "kept" from "written". Cases with `creatingContext`
        // true still expect Automatic at option 0, so creation overwrites the seed.
        config.graphicsAPI = Config::GraphicsAPI::Vulkan;  // what an update finds
        Lumora::applyGraphicsSettings(settings, test.creatingContext, config);
        Config expected = mappedDefaults();
        // On an update the seed is expected to survive unless the case sets an API itself.
        if (!test.creatingContext) expected.graphicsAPI = Config::GraphicsAPI::Vulkan;
        test.expected(expected);
        // `EXPECT_EQ` rather than an assert keeps the loop going, and the streamed name identifies
        // which case failed.
        EXPECT_EQ(config, expected) << test.name;
    }
}

}  // namespace
