/*
 * Tests the UI context registry: creating contexts, opening and closing the current one, looking
 * up a context's document and autofocus element, its capture flags, and blocking between threads.
 * Misuse ends the program, so each misuse runs in a child process and the test reads the child's
 * exit status and output. A child also gives a check a registry with no contexts in it yet. On one
 * thread, opening a second context while one is open is fatal, while a second thread opening a
 * held context waits.
 */
#include "vexoui/ui_context.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "context_error_case.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/context_errors.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/program_config.hpp"

namespace vexoui {
namespace {

class UiContextTest : public ::testing::Test {
protected:
    void SetUp() override { programconfig::set_program_name("Vexo test"); }
};

// A fresh process per case, so the first context made is the first of the registry.
TEST_F(UiContextTest, FirstContextHasIndexZeroGenerationOne) {
    // Exit codes 2 and 3 tell which of the two ids was wrong, and 0 means consecutive creations
    // got consecutive ids.
    const testkit::ChildResult result = testkit::run_in_child([] {
        if (create_context().id != 1048576u) std::_Exit(2);
        if (create_context().id != 1048577u) std::_Exit(3);
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0);
}

TEST_F(UiContextTest, OpenCloseAndTheCurrentContext) {
    const ContextId context = create_context();
    // With no context open, this returns a none id rather than ending the program.
    EXPECT_TRUE(close_current_context_if_open().is_none());
    context.open();
    EXPECT_EQ(get_current_context(), context);
    EXPECT_FALSE(context.open_unless_open()) << "already open: nothing to do";
    // Returns the context it closed, leaving none open.
    EXPECT_EQ(close_current_context_if_open(), context);
    // True here because this call opened the context, which the close on the next line then
    // closes.
    EXPECT_TRUE(context.open_unless_open());
    context.close();
    EXPECT_TRUE(close_current_context_if_open().is_none());
}

TEST_F(UiContextTest, RegistryLookups) {
    const ContextId context = create_context();
    engine::Document* document = context.get_document();
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->is_shown()) << "contexts start hidden";
    EXPECT_EQ(get_context_of_document(document), context);
    // A null document maps to a none id without an error.
    EXPECT_TRUE(get_context_of_document(nullptr).is_none());

    EXPECT_EQ(context.get_autofocus_element(), nullptr);
    // Any element can be the autofocus target; the document itself is used here.
    context.set_autofocus_element(document);
    EXPECT_EQ(context.get_autofocus_element(), document);
}

TEST_F(UiContextTest, CaptureFlagsDefaultOnAndAreQuietForUnknownIds) {
    const ContextId context = create_context();
    EXPECT_TRUE(context.captures_input());
    EXPECT_TRUE(context.captures_mouse());
    context.set_captures_mouse(false);
    EXPECT_FALSE(context.captures_mouse());
    // Mouse capture and input capture are separate flags.
    EXPECT_TRUE(context.captures_input());

    // A default-constructed id names no context. Its flags read false and setting them does
    // nothing, unlike get_document, which ends the program for it.
    const ContextId none;
    EXPECT_FALSE(none.captures_input());
    EXPECT_FALSE(none.captures_mouse());
    none.set_captures_mouse(true);
    none.set_captures_input(true);
    EXPECT_FALSE(none.captures_mouse());
}

TEST_F(UiContextTest, ASecondThreadWaitsToOpenAContextTheFirstHolds) {
    const ContextId context = create_context();
    context.open();
    std::atomic<bool> opened{false};
    std::thread second([&] {
        context.open();
        opened = true;
        context.close();
    });
    // 50 ms gives the second thread time to reach open, and it must still be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened.load());
    context.close();
    second.join();
    // join returns only after the second thread has opened and closed the context, so the flag is
    // set.
    EXPECT_TRUE(opened.load());
}

TEST_P(ContextErrorTest, EndsTheProgramWithItsMessage) {
    const ErrorCase& error = GetParam();
    const testkit::ChildResult result = testkit::run_in_child(error.misuse);
    // Each misuse must print "[ERROR] Fatal error in mod - ", then the code's text and a period,
    // and exit with status 1.
    const std::string message = std::string("Fatal error in mod - ") + context_error_text(error.code) + ".";
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("[ERROR] " + message + "\n"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Misuse, ContextErrorTest,
    ::testing::Values(
        ErrorCase{"OpenSameTwice", 0,
                  [] {
                      const ContextId context = create_context();
                      context.open();
                      // Opening the same context twice on one thread ends the program, where a
                      // second thread would wait instead.
                      context.open();
                  }},
        ErrorCase{"OpenWhileAnotherOpen", 0,
                  [] {
                      const ContextId first = create_context();
                      const ContextId second = create_context();
                      first.open();
                      // Opening a second context while the first is open uses the same code 0 as
                      // the double open.
                      second.open();
                  }},
        ErrorCase{"CreateWhileOpen", 0,
                  [] {
                      create_context().open();
                      // Creating a context while one is open is also fatal, with code 0.
                      create_context();
                  }},
        // The last slot of the registry: never handed out, however many contexts the process made.
        ErrorCase{"OpenInvalid", 1,
                  [] { ContextId{id_bits::make(id_bits::kSlotsPerPage * id_bits::kMaxPages - 1, 1)}.open(); }},
        ErrorCase{"CloseNoneOpen", 2, [] { create_context().close(); }},
        ErrorCase{"CloseDifferent", 3,
                  [] {
                      const ContextId first = create_context();
                      const ContextId second = create_context();
                      first.open();
                      // Closing a context other than the open one is code 3, while closing with
                      // none open is code 2.
                      second.close();
                  }},
        ErrorCase{"CurrentNoneOpen", 5, [] { get_current_context(); }},
        ErrorCase{"DocumentOfNone", 17, [] { ContextId{}.get_document(); }},
        ErrorCase{"AutofocusOfNone", 18, [] { ContextId{}.get_autofocus_element(); }},
        ErrorCase{"SetAutofocusOfNone", 19, [] { ContextId{}.set_autofocus_element(nullptr); }},
        ErrorCase{"Unknown", 21, [] { context_error(21); }}),
    error_case_name);

TEST(ContextErrorText, UnknownCodes) {
    // Codes outside the known set, negatives included, share one fallback text, while 20 has its
    // own.
    EXPECT_STREQ(context_error_text(21), "Unknown UI context error");
    EXPECT_STREQ(context_error_text(-1), "Unknown UI context error");
    EXPECT_STREQ(context_error_text(20), "Internal error in UI context");
}

}  // namespace
}  // namespace vexoui
