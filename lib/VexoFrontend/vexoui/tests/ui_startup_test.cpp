/*
 * Checks that on_renderer_init builds the process-wide UI state, the base style sheet and four
 * contexts in a fixed order, all hidden, and that on_renderer_deinit removes the state so that a
 * later frame records nothing. A start without a primary font throws and installs nothing. The
 * fixture supplies the render_interface, device and list handed to the hooks, and each case runs
 * in its own process because fonts, contexts and state are process-wide. Further cases cover
 * replacing the primary font, registering the hooks with Lumora, and how the event listener
 * instancer splits and caches attribute values.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumora/app/render_hooks.hpp"
#include "ui_lavapipe_frame.hpp"
#include "vexoui/assign_players_modal.hpp"
#include "vexoui/base_style_sheet.hpp"
#include "temp_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui::testing {
namespace {

// The slot and page of a context id: ids made one after another in a fresh process count up.
std::uint32_t creation_rank(ContextId id) { return id.id & 0xFFFFFu; }

// Each case starts the UI in a process of its own: the fonts, the contexts and the state are process-wide.
class UiStartup : public UiLavapipeSuite {};

TEST_F(UiStartup, InitBuildsTheStateTheSheetAndTheContextsInOrderAndDeinitTakesThemDown) {
    register_primary_font("Primary.ttf", "Primary");
    programconfig::set_program_name("Vexo test");
    // Every call before the init hook must cope with no UI at all: null state and sheet, no
    // assign-players id, a modal getter that throws, a hide that does nothing and a refused image
    // release.
    ASSERT_EQ(ui_state(), nullptr);
    ASSERT_EQ(base_style_sheet(), nullptr);
    ASSERT_TRUE(assign_players_context_id().is_none());
    EXPECT_THROW(config::get_modal_context(), std::runtime_error) << "no modal before the set-up";
    hide_assign_players_modal();  // never created: nothing to hide
    EXPECT_FALSE(release_image("?/before")) << "no UI to release it in";
    // The program loads its configurations before the renderer starts; the modal needs them.
    vexoui_test::TempFolder data;
    vexo::set_data_folder(data.path());
    config::finalize();
    on_renderer_init(render_interface.get(), device.get());
    UiState* state = ui_state();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->render_interface.get_render_interface(), nullptr);
    ASSERT_NE(state->context, nullptr);
    EXPECT_FALSE(state->mouse_mode);
    EXPECT_FALSE(state->mode_known);
    EXPECT_NE(base_style_sheet(), nullptr) << "the base style sheet is loaded by the set-up";
    // Each creation_rank has to exceed the one before it, which holds only if the launcher,
    // prompt, assign-players and config modal contexts were created in that order.
    const ContextId in_order[] = {launcher_context_id(), prompt_context_id(), assign_players_context_id(),
                                  config::get_modal_context()};
    for (std::size_t i = 0; i < std::size(in_order); ++i) {
        ASSERT_FALSE(in_order[i].is_none()) << "context " << i;
        if (i > 0) EXPECT_LT(creation_rank(in_order[i - 1]), creation_rank(in_order[i])) << "context " << i;
    }
    for (const ContextId& context : in_order) EXPECT_FALSE(is_context_shown(context)) << "built hidden";
    // A second open_modal leaves the modal on the shown stack just once.
    config::open_modal();
    config::open_modal();
    EXPECT_EQ(shown_context_stack(), std::vector<ContextId>{config::get_modal_context()}) << "shown once";
    show_context(assign_players_context_id());
    hide_assign_players_modal();
    EXPECT_FALSE(is_context_shown(assign_players_context_id()));
    // With the UI up, the release is accepted instead of refused.
    EXPECT_TRUE(release_image("?/running")) << "queued for the drawing thread";

    on_renderer_deinit();
    EXPECT_EQ(ui_state(), nullptr);
    // Nothing is drawn once the state is gone: the list was never begun, so any recording into it
    // would be reported by the validation layer.
    auto target = device->createTexture(tessel::singleLevelTextureDesc(tessel::RenderTextureDimension::TEXTURE_2D, 8, 8,
                                                                       device->getCapabilities().swapChainFormat,
                                                                       tessel::RenderTextureFlag::RENDER_TARGET));
    tessel::RenderTexture* colors[] = {target.get()};
    tessel::RenderFramebufferDesc framebuffer;
    framebuffer.colorAttachments = colors;
    framebuffer.colorAttachmentsCount = 1;
    // The frame hook gets a list that was never begun and a fresh 8×8 framebuffer; with the state
    // gone it must record nothing into either.
    on_renderer_frame(list.get(), device->createFramebuffer(framebuffer).get());
}

TEST_F(UiStartup, NoPrimaryFontFailsTheInitAndInstallsNoState) {
    // Only a plain font is registered, so the init hook finds no primary font and throws before
    // the set-up runs.
    register_font("Extra.ttf");
    try {
        on_renderer_init(render_interface.get(), device.get());
        FAIL() << "the init hook accepted a start without a primary font";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No primary font was registered with vexoui::register_primary_font");
    }
    EXPECT_EQ(ui_state(), nullptr);
    EXPECT_EQ(base_style_sheet(), nullptr) << "the set-up did not run";
}

TEST_F(UiStartup, RegisteredHooksReachTheRenderer) {
    // The three hooks are handed to Lumora, read back, and then cleared with nulls.
    register_renderer_hooks();
    EXPECT_EQ(Lumora::getRenderHookInit(), &on_renderer_init);
    EXPECT_EQ(Lumora::getRenderHookDraw(), &on_renderer_frame);
    EXPECT_EQ(Lumora::getRenderHookDeinit(), &on_renderer_deinit);
    Lumora::registerRenderHooks(nullptr, nullptr, nullptr);
}

TEST(UiFonts, ASecondPrimaryRegistrationReplacesTheFirst) {
    register_primary_font("First.ttf", "First");
    register_primary_font("Second.ttf", "Second");
    // The later registration replaces both the file and the family.
    EXPECT_EQ(get_primary_font_file(), "Second.ttf");
    EXPECT_EQ(get_primary_font_family(), "Second");
}

TEST(UiEventListenerInstancing, AttributesOfRegisteredNamesShareOneListenerWithTheirArgument) {
    UiEventListenerInstancer instancer;
    std::vector<std::string> calls;
    instancer.register_callback("go", [&](const std::string& argument, engine::Event&) { calls.push_back(argument); });

    struct Case {
        const char* value;
        bool listens;
        const char* argument;
    };
    // The cases show a value matching when its text before the first colon is a registered name,
    // with the rest, colon included, as the argument: "go:page:2" gives ":page:2", while
    // "stop:page" and the empty value give no listener.
    const Case cases[] = {
        {"go:page:2", true, ":page:2"}, {"go", true, ""}, {"go:", true, ":"}, {"stop:page", false, ""}, {"", false, ""},
    };
    for (const Case& c : cases) {
        UiEventListener* listener = instancer.instance_event_listener(c.value);
        ASSERT_EQ(listener != nullptr, c.listens) << c.value;
        if (listener == nullptr) continue;
        EXPECT_EQ(listener->argument(), c.argument) << c.value;
        EXPECT_EQ(instancer.instance_event_listener(c.value), listener) << "one listener per value";
    }
    // Each of the three matching values is cached once, and the two refused values leave nothing
    // in the cache.
    EXPECT_EQ(instancer.cached_listener_count(), 3u);
}

}  // namespace
}  // namespace vexoui::testing
