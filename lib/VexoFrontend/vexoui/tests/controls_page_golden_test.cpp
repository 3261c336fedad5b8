// The controls page in its single-player view, in a tabbed modal, drawn by the engine's CPU
// reference renderer and compared with its reviewed image.

#include <gtest/gtest.h>

#include <cstdint>

// The engine context every UI document lives in, and its faces.
#include "../src/core/ui_documents.hpp"
#include "golden_image.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/controls_page.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/engine/software_renderer.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/modal.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace vexoui {
namespace controls_page_golden_test {

// Size of the rendered image; the dp ratio below scales a layout made for 1080 rows to this
// height, 720 / 1080 ≈ 0.667.
constexpr int kControlsPageWidth = 1280;
constexpr int kControlsPageHeight = 720;

// Each test starts in single-player mode with the controller profile reset to its defaults. The
// pulse and toggle clocks are pinned at zero, so animated parts draw the same on every run. The
// fonts the page draws with are loaded. TearDown hides the contexts and clears both clocks.
class ControlsPageGolden : public ::testing::Test {
protected:
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        vexoinput::create_sp_profiles();
        vexoinput::reset_profile_to_defaults(vexoinput::get_sp_controller_profile(), vexoinput::DeviceKind::Controller);
        vexoinput::set_single_player_mode(true);
        set_pulse_clock([] { return std::uint64_t{0}; });
        set_toggle_clock([] { return std::uint64_t{0}; });
        engine::FontEngine& fonts = ui_font_engine();
        // The system DejaVu faces and the test asset glyph font must all load; otherwise the test
        // stops here.
        ASSERT_TRUE(fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        ASSERT_TRUE(fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        ASSERT_TRUE(fonts.load_face_file(VEXO_TEST_ASSETS_DIR "/promptfont/promptfont.ttf"));
    }
    void TearDown() override {
        hide_all_contexts();
        set_pulse_clock({});
        set_toggle_clock({});
    }
    // One UI frame: process_updates needs the context open, so it is opened around the call and
    // closed after.
    static void frame(ContextId context) {
        context.open();
        context.process_updates();
        context.close();
    }
};

TEST_F(ControlsPageGolden, TheSinglePlayerBindingsListMatchesItsImage) {
    TabbedModal* modal = TabbedModal::create_modal(ModalType::Default);
    modal->context.open();
    // The tab is added while the modal's context is open; the page's constructor runs when the
    // tab's page is built.
    modal->add_tab(
        "Controls", "controls",
        [](ContextId context, Element* page) { context.create_element<ConfigPageControls>(page); }, nullptr, nullptr);
    modal->context.close();
    modal->open();
    // The first pass builds the page, the second shows the texts queued while building it.
    frame(modal->context);
    frame(modal->context);
    modal->context.open();
    // The instance is read with the context open, and the page must be in its single-player view.
    ASSERT_NE(ConfigPageControls::instance, nullptr);
    EXPECT_FALSE(ConfigPageControls::instance->is_multiplayer());
    modal->context.close();

    // Saves the engine context's size and ratio and renders at 1280×720 with a ratio of about
    // 0.667. It restores them afterwards, so later tests see the old values.
    engine::Context& engine_context = ui_engine_context();
    const int width_before = engine_context.width();
    const int height_before = engine_context.height();
    const float ratio_before = engine_context.dp_ratio();
    engine_context.set_dimensions(kControlsPageWidth, kControlsPageHeight);
    engine_context.set_dp_ratio(static_cast<float>(kControlsPageHeight) / 1080.0f);
    engine::Document& dialog = *modal->context.get_document();
    // Lays the dialog out at the new size and ratio before it is drawn.
    engine_context.update_document(dialog, 0);
    engine::SoftwareRenderer renderer(kControlsPageWidth, kControlsPageHeight);
    engine::DocumentRenderer drawer(renderer, ui_font_engine());
    // Opaque gray background of 90, 90, 90.
    renderer.begin_frame(90, 90, 90, 255);
    drawer.render(dialog);
    engine_context.set_dimensions(width_before, height_before);
    engine_context.set_dp_ratio(ratio_before);

    // The rendered image must match the stored image named controls_page_single_player.
    golden_image::expect_matches_golden(renderer.image(), "controls_page_single_player");
}

}  // namespace controls_page_golden_test
}  // namespace vexoui
