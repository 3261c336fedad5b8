/*
 * Tests the program-wide stack of shown contexts. It checks showing and hiding, the input and
 * mouse capture queries, focus moving to a context's autofocus element or back to the context
 * below, mouse mode, and the errors logged on misuse. It also runs a threaded case where hiding a
 * context races the frame hook, and checks the search for the autofocus element. TearDown hides
 * all contexts and turns mouse mode off, so no shown state carries into the next test. The tests
 * that log errors or start the launcher and UI threads run in a child process, so their output and
 * state stay out of the test process.
 */
#include "vexoui/shown_contexts.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "deadlock_watchdog.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui {
namespace {

using EngineElement = engine::Element;

class ShownContextsTest : public ::testing::Test {
protected:
    void SetUp() override { programconfig::set_program_name("Vexo test"); }
    void TearDown() override {
        hide_all_contexts();
        set_ui_mouse_mode(false);
    }

    // A tab stop appended to the parent (the context's document when none is given).
    static EngineElement* add_button(ContextId context, const char* id, EngineElement* parent = nullptr) {
        // tab-index "auto" makes the button a tab stop, which both the autofocus search and the
        // focus checks look for.
        auto button = std::make_unique<EngineElement>("button");
        button->set_id(id);
        button->set_property("tab-index", "auto");
        // The parent takes ownership, and the returned raw pointer stays valid only as long as the
        // parent keeps the element.
        return (parent != nullptr ? parent : context.get_document())->append_child(std::move(button));
    }
    // A new context whose autofocus element is a button.
    struct ContextWithButton {
        ContextId context;
        EngineElement* button;
    };
    static ContextWithButton context_with_autofocus(const char* id) {
        const ContextId context = create_context();
        EngineElement* button = add_button(context, id);
        context.set_autofocus_element(button);
        return {context, button};
    }
    // Returns the element focused in the context's engine context, or null when nothing is
    // focused.
    static EngineElement* focused(ContextId context) { return context.get_document()->context().focus_element(); }
};

// The capture queries follow the shown contexts. With only b shown, which captures neither input
// nor mouse, both report false. Showing a makes both true, and hiding a while b stays shown makes
// mouse capture false again.
TEST_F(ShownContextsTest, StackAndCaptureQueries) {
    const ContextId a = create_context();
    const ContextId b = create_context();
    b.set_captures_input(false);
    b.set_captures_mouse(false);
    EXPECT_FALSE(is_context_capturing_input());

    show_context(b);
    EXPECT_TRUE(is_context_shown(b));
    EXPECT_TRUE(b.get_document()->is_shown());
    EXPECT_FALSE(is_context_capturing_input());
    EXPECT_FALSE(is_context_capturing_mouse());

    show_context(a);
    EXPECT_TRUE(is_context_capturing_input());
    EXPECT_TRUE(is_context_capturing_mouse());
    hide_context(a);
    EXPECT_FALSE(is_context_shown(a));
    EXPECT_FALSE(a.get_document()->is_shown());
    EXPECT_FALSE(is_context_capturing_mouse());

    hide_all_contexts();
    EXPECT_FALSE(any_context_shown());
    EXPECT_FALSE(b.get_document()->is_shown());
}

// Showing and hiding another context must leave the thread's open context current.
TEST_F(ShownContextsTest, ShowingAndHidingKeepTheThreadsOpenContext) {
    const ContextId open = create_context();
    const ContextId shown = create_context();
    open.open();
    show_context(shown);
    hide_context(shown);
    EXPECT_EQ(get_current_context(), open);
    open.close();
}

// In mouse mode, showing a context focuses nothing. With mouse mode off, showing it focuses its
// autofocus button.
TEST_F(ShownContextsTest, ShowingFocusesTheAutofocusElementUnlessInMouseMode) {
    const auto [context, button] = context_with_autofocus("ok");

    set_ui_mouse_mode(true);
    show_context(context);
    EXPECT_EQ(focused(context), nullptr);
    hide_context(context);

    set_ui_mouse_mode(false);
    show_context(context);
    EXPECT_EQ(focused(context), button);
}

// Hiding the topmost context moves focus back to the autofocus element of the context now on top.
TEST_F(ShownContextsTest, HidingTheTopmostGivesFocusBackToTheContextBelow) {
    const auto [below, below_button] = context_with_autofocus("below");
    const auto [above, above_button] = context_with_autofocus("above");

    show_context(below);
    show_context(above);
    EXPECT_EQ(focused(above), above_button);
    hide_context(above);
    EXPECT_EQ(focused(below), below_button);
}

// Hiding a context lower in the stack leaves focus on the topmost context.
TEST_F(ShownContextsTest, HidingAContextThatIsNotTopmostMovesNoFocus) {
    const ContextId below = context_with_autofocus("below").context;
    const auto [above, above_button] = context_with_autofocus("above");

    show_context(below);
    show_context(above);
    hide_context(below);
    EXPECT_EQ(focused(above), above_button);
}

TEST_F(ShownContextsTest, MisuseIsReportedAndTheStackStaysSound) {
    // Hiding a context that is not shown, or showing one twice, logs an error and leaves the stack
    // unchanged. One hide afterwards is enough to take the context off.
    const testkit::ChildResult result = testkit::run_in_child([] {
        const ContextId context = create_context();
        hide_context(context);
        show_context(context);
        show_context(context);
        hide_context(context);
        // std::_Exit skips cleanup and turns the failed check into exit status 2 for the parent to
        // see.
        if (is_context_shown(context)) std::_Exit(2);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 0);
    // Both errors are written to the child's standard output, in the order the calls were made.
    EXPECT_EQ(result.out,
              "[ERROR] Attemped to hide a context that isn't shown\n"
              "[ERROR] Attemped to show the same context twice\n");
}

// A mod thread with a context open hides another context while the present thread runs the
// frame hook, which holds the UI mutex and opens that same context. Both must get through:
// hide has to let go of the open context before it waits for the UI mutex. The launcher's
// program-wide state stays in the child; a watchdog there turns a deadlock into a failure.
TEST_F(ShownContextsTest, HidingFromAThreadWithAContextOpenWhileFramesRun) {
    const testkit::ChildResult result = testkit::run_in_child([] {
        std::atomic<int> frames = 0;
        // The frame callback counts frames, so the mod thread can line up each round with the next
        // frame.
        set_launcher_frame_callback([&](LauncherMenu*) { frames.fetch_add(1); });
        setup_ui();
        std::atomic<bool> stop = false;
        // Runs UI frames with its own state until stop is set after the mod thread finishes.
        std::thread present([&] {
            UiState state;
            while (!stop.load()) run_ui_frame(state);
        });
        const ContextId launcher = launcher_context_id();
        const ContextId modal = create_context();
        std::atomic<bool> done = false;
        std::thread mod([&] {
            // For 40 rounds, the thread waits until the frame count changes before it opens the
            // launcher context and shows the modal.
            for (int round = 0; round < 40; ++round) {
                const int seen = frames.load();
                while (frames.load() == seen) std::this_thread::yield();
                launcher.open();
                show_context(modal);
                // The next frame takes the UI mutex and waits for the launcher's context.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                hide_context(modal);
                // After hide_context returns, the launcher must still be this thread's current
                // context; exit status 4 marks the failure.
                if (get_current_context() != launcher) std::_Exit(4);
                launcher.close();
            }
            done = true;
        });
        // Waits for done. If it never comes, the watchdog ends the child with this message, so a
        // deadlock shows up as a failed test instead of a hang.
        vexoui_test::end_on_deadlock(done, "hide_context and the frame hook wait for each other");
        stop = true;
        mod.join();
        present.join();
        if (is_context_shown(modal)) std::_Exit(2);
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
}

TEST_F(ShownContextsTest, AutofocusSearch) {
    // The document is shown before searching. update_document is called before each search that
    // depends on the display and focus properties just set, so those properties take effect.
    const ContextId context = create_context();
    engine::Document& document = *context.get_document();
    document.show();
    EXPECT_EQ(find_autofocus_element(document), nullptr) << "nothing focusable";

    EngineElement* hidden = add_button(context, "hidden");
    hidden->set_property("display", "none");
    // focus "none" on this div also hides its inner button from the search.
    EngineElement* unfocusable = document.append_child(std::make_unique<EngineElement>("div"));
    unfocusable->set_property("focus", "none");
    add_button(context, "inner", unfocusable);
    context.get_document()->context().update_document(document, 0);
    EXPECT_EQ(find_autofocus_element(document), nullptr) << "hidden or unfocusable subtrees are skipped";

    EngineElement* first = add_button(context, "first");
    EngineElement* second = add_button(context, "second");
    context.get_document()->context().update_document(document, 0);
    // Without any autofocus attribute the search returns the first tab stop in document order. An
    // autofocus attribute on second wins over that, and one on the document itself returns the
    // document.
    EXPECT_EQ(find_autofocus_element(document), first) << "the first tab stop when nothing carries autofocus";
    second->set_attribute("autofocus", "");
    EXPECT_EQ(find_autofocus_element(document), second);
    document.set_attribute("autofocus", "");
    EXPECT_EQ(find_autofocus_element(document), &document);
    document.hide();
}

}  // namespace
}  // namespace vexoui
