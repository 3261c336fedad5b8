#include "vexoui/prompt.hpp"

#include <gtest/gtest.h>

#include "vexo/lifecycle.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {
namespace {

class PromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        create_prompt_context();
    }
};

TEST_F(PromptTest, QuitPromptTextsStylesAndFocus) {
    open_quit_game_prompt();
    ASSERT_NE(current_prompt(), nullptr);
    const TwoButtonPrompt& prompt = *current_prompt();
    EXPECT_EQ(prompt.header, "Are you sure you want to quit?");
    EXPECT_EQ(prompt.text, "Any progress since your last save will be lost.");
    EXPECT_EQ(prompt.confirm_label, "Quit");
    EXPECT_EQ(prompt.cancel_label, "Cancel");
    EXPECT_EQ(prompt.confirm_style, ButtonStyle::Danger);
    EXPECT_EQ(prompt.cancel_style, ButtonStyle::Tertiary);
    EXPECT_EQ(prompt.focused, PromptButton::Cancel);
    EXPECT_TRUE(is_context_shown(prompt_context_id()));
}

TEST_F(PromptTest, CancellingTheQuitPromptOnlyClosesIt) {
    open_quit_game_prompt();
    answer_prompt(PromptButton::Cancel);
    EXPECT_FALSE(is_context_shown(prompt_context_id()));
    EXPECT_EQ(current_prompt(), nullptr);
    EXPECT_FALSE(vexo::exit_requested());
}

TEST_F(PromptTest, ConfirmingTheQuitPromptRequestsTheExit) {
    open_quit_game_prompt();
    answer_prompt(PromptButton::Confirm);
    EXPECT_FALSE(is_context_shown(prompt_context_id()));
    EXPECT_TRUE(vexo::exit_requested());
}

TEST_F(PromptTest, ANewPromptReplacesAShownOneAndRunsItsCancelAction) {
    int first_cancelled = 0;
    open_two_button_prompt({.header = "First", .cancel_action = [&] { ++first_cancelled; }});
    open_two_button_prompt({.header = "Second"});
    EXPECT_EQ(first_cancelled, 1);
    ASSERT_NE(current_prompt(), nullptr);
    EXPECT_EQ(current_prompt()->header, "Second");
    EXPECT_TRUE(is_context_shown(prompt_context_id()));
    answer_prompt(PromptButton::Cancel);
    EXPECT_EQ(first_cancelled, 1);
    EXPECT_FALSE(is_context_shown(prompt_context_id())) << "one entry on the stack, one hide";
}

}  // namespace
}  // namespace vexoui
