// A tabbed settings dialog with its bar of button prompts, and a two-button question over it, drawn
// by the engine's CPU reference renderer and compared with its reviewed image.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The engine context every UI document lives in, and its faces.
#include "../src/core/ui_documents.hpp"
#include "golden_image.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/engine/software_renderer.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/modal.hpp"

namespace vexoui {
namespace modal_prompt_golden_test {

using vexoinput::GameInput;
using vexoinput::InputType;

constexpr int kPageWidth = 1280;
constexpr int kPageHeight = 720;

// Keyboard scancodes.
constexpr std::int32_t kEscape = 41;
constexpr std::int32_t kQ = 20;
constexpr std::int32_t kE = 8;

class ModalPromptGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        if (vexoinput::get_sp_keyboard_profile() == vexoinput::no_profile) vexoinput::create_sp_profiles();
        vexoinput::set_single_player_mode(true);
        set_prompt_input_query([] { return false; });
        // The focused button's ring pulses: drawn at the start of a period, as SecondaryL.
        set_pulse_clock([] { return std::uint64_t{0}; });
        const std::int32_t keyboard = vexoinput::get_sp_keyboard_profile();
        for (int input = static_cast<int>(GameInput::TOGGLE_MENU); input <= static_cast<int>(GameInput::TAB_RIGHT_MENU); ++input)
            vexoinput::clear_input_bindings(keyboard, static_cast<GameInput>(input));
        vexoinput::set_input_binding(keyboard, GameInput::TOGGLE_MENU, 0, {InputType::Keyboard, kEscape});
        vexoinput::set_input_binding(keyboard, GameInput::TAB_LEFT_MENU, 0, {InputType::Keyboard, kQ});
        vexoinput::set_input_binding(keyboard, GameInput::TAB_RIGHT_MENU, 0, {InputType::Keyboard, kE});

        engine::FontEngine& fonts = ui_font_engine();
        ASSERT_TRUE(fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        ASSERT_TRUE(fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        ASSERT_TRUE(fonts.load_face_file(VEXO_TEST_ASSETS_DIR "/promptfont/promptfont.ttf"));
    }
    void TearDown() override {
        hide_all_contexts();
        set_prompt_input_query({});
        set_pulse_clock({});
    }
    // One update pass of a context, as the frame runs it.
    static void frame(ContextId context) {
        context.open();
        context.process_updates();
        context.close();
    }
};

TEST_F(ModalPromptGoldenTest, ATabbedModalWithItsPromptBarAndAQuestionOverItMatchesItsImage) {
    create_prompt_context();
    TabbedModal* modal = TabbedModal::create_modal(ModalType::Default);
    modal->context.open();
    for (const char* name : {"General", "Controls", "Sound"}) {
        modal->add_tab(
            name, name,
            [name](ContextId context, Element* page) {
                context.create_element<Label>(page, std::string(name) + " settings", LabelStyle::Normal);
            },
            nullptr, nullptr);
    }
    modal->context.close();
    modal->open();
    // The first pass builds the page, the second shows the texts queued while building it.
    frame(modal->context);
    frame(modal->context);

    open_two_button_prompt("Discard changes?", "The settings on this page have not been applied.", "Discard",
                           "Keep editing", [] {}, [] {}, ButtonStyle::Danger, ButtonStyle::Tertiary, true);
    frame(prompt_context_id());
    ASSERT_TRUE(is_context_shown(modal->context));
    ASSERT_TRUE(is_context_shown(prompt_context_id()));

    engine::Context& engine_context = ui_engine_context();
    const int width_before = engine_context.width();
    const int height_before = engine_context.height();
    const float ratio_before = engine_context.dp_ratio();
    engine_context.set_dimensions(kPageWidth, kPageHeight);
    engine_context.set_dp_ratio(static_cast<float>(kPageHeight) / 1080.0f);
    engine::Document& dialog = *modal->context.get_document();
    engine::Document& question = *prompt_context_id().get_document();
    engine_context.update_document(dialog, 0);
    engine_context.update_document(question, 0);
    engine::SoftwareRenderer renderer(kPageWidth, kPageHeight);
    engine::DocumentRenderer drawer(renderer, ui_font_engine());
    // A mid grey stands for the game under the dialog.
    renderer.begin_frame(90, 90, 90, 255);
    drawer.render(dialog);
    drawer.render(question);
    engine_context.set_dimensions(width_before, height_before);
    engine_context.set_dp_ratio(ratio_before);
    const engine::RgbaImage& drawn = renderer.image();

    golden_image::expect_matches_golden(drawn, "tabbed_modal_prompt");
}

}  // namespace modal_prompt_golden_test
}  // namespace vexoui
