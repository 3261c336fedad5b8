#include <gtest/gtest.h>

#include "vexoui/renderer/placeholder_context.hpp"
#include "vexoui/renderer/render_context.hpp"

namespace {

using ostrel::renderer::GraphicsConfig;

std::unique_ptr<ostrel::renderer::RendererContext> make_context() {
    std::unique_ptr<ostrel::renderer::RendererContext> context;
    vexoui::renderer::create_render_context(context, nullptr, {nullptr, 0xFFFFFFFF}, true, true);
    return context;
}

TEST(RenderContext, IsValidAndReadsTheCopyFlagWhenMade) {
    EXPECT_TRUE(vexoui::renderer::get_copy_frames_to_ram());
    vexoui::renderer::set_copy_frames_to_ram(false);
    auto context = make_context();
    vexoui::renderer::set_copy_frames_to_ram(true);

    ASSERT_TRUE(context->valid());
    auto& placeholder = dynamic_cast<vexoui::renderer::PlaceholderContext&>(*context);
    EXPECT_FALSE(placeholder.copy_frames_to_ram());
    EXPECT_TRUE(placeholder.developer_mode());
    EXPECT_EQ(context->get_setup_result(), ostrel::renderer::SetupResult::Success);
    // Without a window the display does not tell its rate.
    EXPECT_EQ(context->get_display_framerate(), 60u);
}

TEST(RenderContext, TakesOverOnlyChangedSettings) {
    auto context = make_context();
    GraphicsConfig old_config;
    GraphicsConfig new_config;
    EXPECT_FALSE(context->update_config(old_config, new_config));
    new_config.rr_manual_value = 90;
    EXPECT_TRUE(context->update_config(old_config, new_config));
}

TEST(RenderContext, ResolutionScaleFollowsTheSettings) {
    struct Case {
        std::uint32_t resolution;
        std::uint32_t downsampling;
        int window_height;
        float scale;
    };
    const Case cases[] = {
        {0, 0, 720, 1.0f}, {0, 4, 720, 4.0f}, {1, 0, 720, 2.0f}, {1, 2, 720, 4.0f},
        {2, 4, 720, 3.0f}, {2, 0, 721, 4.0f}, {2, 0, 0, 1.0f},   {7, 0, 720, 1.0f},
    };
    for (const Case& c : cases) {
        GraphicsConfig config;
        config.res_option = c.resolution;
        config.ds_option = c.downsampling;
        EXPECT_EQ(vexoui::renderer::resolution_scale(config, c.window_height), c.scale)
            << c.resolution << " " << c.downsampling << " " << c.window_height;
    }
}

}  // namespace
