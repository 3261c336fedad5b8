/*
 * Tests the shared prompt: the quit prompt's texts, styles and autofocus, which action a press, a
 * replacement or a hide runs, and whether opening prompts on one thread while another presses
 * buttons can lock up. Each case starts with the prompt context created and every context hidden,
 * and hides them all again when it ends. Presses go through click, which dispatches a click the
 * way a frame does. Results are read back from current_prompt, the prompt's two buttons and
 * whether its context is shown.
 */
#include "vexoui/prompt.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../src/ui_mutex.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {
namespace {

class PromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        // Hiding every context clears anything an earlier case left shown, so each case starts
        // with no prompt on screen.
        create_prompt_context();
        hide_all_contexts();
    }
    void TearDown() override { hide_all_contexts(); }
    // A button pressed as the frame presses it: the UI lock held, the prompt's context open.
    static void click(Button* button) {
        // The lock covers open, dispatch and close, so the button's action runs inside it. The
        // frame thread in the lock-up case already holds this lock when it calls click, so that
        // case takes it twice on one thread.
        std::lock_guard ui(ui_mutex());
        const ContextId context = prompt_context_id();
        // The context is opened only for the dispatch and closed again before the lock is
        // released.
        context.open();
        button->dispatch_event({EventType::Click, EventClick{}});
        context.close();
    }
};

TEST_F(PromptTest, QuitPromptTextsStylesAndFocus) {
    open_quit_game_prompt();
    const PromptView view = current_prompt();
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.header, "Are you sure you want to quit?");
    EXPECT_EQ(view.content, "Any progress since your last save will be lost.");
    EXPECT_EQ(view.confirm_text, "Quit");
    EXPECT_EQ(view.cancel_text, "Cancel");
    // The quit prompt marks its confirm button as dangerous and puts the autofocus on Cancel, so a
    // stray confirm key does not quit.
    EXPECT_EQ(prompt_confirm_button()->style(), ButtonStyle::Danger);
    EXPECT_EQ(prompt_cancel_button()->style(), ButtonStyle::Tertiary);
    EXPECT_EQ(prompt_context_id().get_autofocus_element(), prompt_cancel_button()->rml_element());
    EXPECT_TRUE(is_context_shown(prompt_context_id()));
}

TEST_F(PromptTest, CancellingTheQuitPromptOnlyClosesItAndConfirmingRequestsTheExit) {
    open_quit_game_prompt();
    // Cancel only closes the prompt; exit_requested stays false until Confirm is pressed.
    click(prompt_cancel_button());
    EXPECT_FALSE(current_prompt().shown);
    EXPECT_FALSE(vexo::exit_requested());
    open_quit_game_prompt();
    click(prompt_confirm_button());
    EXPECT_FALSE(is_context_shown(prompt_context_id()));
    EXPECT_TRUE(vexo::exit_requested());
}

TEST_F(PromptTest, AReplacedPromptRunsItsCancelActionOnceAndNeverItsConfirm) {
    std::vector<std::string> ran;
    open_two_button_prompt("First", "", "Yes", "No", [&] { ran.push_back("first confirm"); },
                           [&] { ran.push_back("first cancel"); }, ButtonStyle::Primary, ButtonStyle::Primary, false);
    // With these arguments the autofocus goes to the confirm button, unlike the quit prompt.
    EXPECT_EQ(prompt_context_id().get_autofocus_element(), prompt_confirm_button()->rml_element());
    // Opening Second while First is still shown replaces First: only First's cancel action runs,
    // and it runs once.
    open_two_button_prompt("Second", "", "Yes", "No", [&] { ran.push_back("second confirm"); },
                           [&] { ran.push_back("second cancel"); }, ButtonStyle::Success, ButtonStyle::Warning, false);
    EXPECT_EQ(ran, (std::vector<std::string>{"first cancel"}));
    EXPECT_EQ(current_prompt().header, "Second");
    // The replacing prompt's styles take effect, not First's.
    EXPECT_EQ(prompt_cancel_button()->style(), ButtonStyle::Warning);
    click(prompt_confirm_button());
    EXPECT_EQ(ran, (std::vector<std::string>{"first cancel", "second confirm"}));
    EXPECT_FALSE(is_context_shown(prompt_context_id())) << "one entry on the stack, one hide";

    // Opened while hidden: the dismissed prompt's cancel action never runs.
    open_two_button_prompt("Third", "", "Yes", "No", [] {}, [&] { ran.push_back("third cancel"); },
                           ButtonStyle::Primary, ButtonStyle::Primary, true);
    // Third is dismissed by hiding all contexts, and then Fourth replaces it while it is hidden;
    // the count staying at 2 shows that neither step ran Third's cancel.
    hide_all_contexts();
    open_message_prompt("Fourth", "");
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(PromptTest, OneButtonAndMessageForms) {
    int pressed = 0;
    // The one-button form puts its single button in the cancel slot, so the confirm button is
    // hidden and Cancel shows "OK".
    open_one_button_prompt("Done", "Installed.", "OK", [&] { ++pressed; }, ButtonStyle::Secondary);
    PromptView view = current_prompt();
    EXPECT_FALSE(view.confirm_visible);
    EXPECT_TRUE(view.cancel_visible);
    EXPECT_EQ(view.cancel_text, "OK");
    EXPECT_EQ(prompt_cancel_button()->style(), ButtonStyle::Secondary);
    EXPECT_EQ(prompt_context_id().get_autofocus_element(), prompt_cancel_button()->rml_element());
    click(prompt_cancel_button());
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(current_prompt().shown);

    open_one_button_prompt("Done", "", "OK", [&] { ++pressed; }, ButtonStyle::Secondary);
    // Hiding a shown one-button prompt runs its action just as a press would.
    hide_prompt();
    EXPECT_EQ(pressed, 2);
    EXPECT_FALSE(current_prompt().shown);
    hide_prompt();  // not shown: nothing
    EXPECT_EQ(pressed, 2);

    // A message prompt has no buttons, and hiding it runs nothing.
    open_message_prompt("Installing", "Please wait.");
    view = current_prompt();
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(view.confirm_visible);
    EXPECT_FALSE(view.cancel_visible);
    EXPECT_EQ(view.content, "Please wait.");
    hide_prompt();
    EXPECT_EQ(pressed, 2);
    EXPECT_FALSE(current_prompt().shown);
}

// The main thread opens and replaces prompts while the frame thread, holding the UI lock as the
// frame does, presses their buttons. A wrong lock order stops both threads; the watchdog ends the
// process then rather than letting the run hang.
TEST_F(PromptTest, OpeningFromOneThreadWhileFramesPressButtonsNeverLocksUp) {
    constexpr int kRounds = 10'000;
    std::mutex done_mutex;
    std::condition_variable done_changed;
    bool done = false;
    // The predicate covers spurious wakeups and a notify that comes before the wait; a false
    // result means 60 seconds passed without done being set.
    std::thread watchdog([&] {
        std::unique_lock lock(done_mutex);
        if (!done_changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "the prompt's threads locked each other\n");
            std::abort();
        }
    });

    std::atomic<bool> stop{false};
    std::atomic<int> actions{0};
    std::thread frames([&] {
        // The buttons are fetched once, so the same two buttons serve every prompt the main thread
        // opens.
        Button* confirm = prompt_confirm_button();
        Button* cancel = prompt_cancel_button();
        for (int round = 0; !stop.load(); ++round) {
            // The shown check and the press happen under one hold of the lock, as they would in a
            // frame.
            std::lock_guard ui(ui_mutex());
            if (!current_prompt().shown) continue;
            // round also advances on skipped iterations, so the button chosen follows the loop
            // count, not the number of presses.
            click(round % 2 == 0 ? confirm : cancel);
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        auto counted = [&] { actions.fetch_add(1); };
        // Both actions share one counter, and the last argument alternates between rounds.
        open_two_button_prompt("Question " + std::to_string(round), "", "Yes", "No", counted, counted,
                               ButtonStyle::Primary, ButtonStyle::Danger, round % 2 == 0);
    }
    // The frame thread may still press the last prompt until it sees stop.
    stop.store(true);
    frames.join();
    {
        // done is set under done_mutex before the notify, so the watchdog's predicate cannot miss
        // it.
        std::lock_guard lock(done_mutex);
        done = true;
    }
    done_changed.notify_all();
    watchdog.join();
    // Every prompt ends by a press or by being replaced, except the last one still shown.
    EXPECT_LE(actions.load(), kRounds);
    // A count above zero shows that the frame thread's presses reached at least one prompt.
    EXPECT_GT(actions.load(), 0);
}

}  // namespace
}  // namespace vexoui
