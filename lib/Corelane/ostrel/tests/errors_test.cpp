/*
 * Tests that fatal_exit ends the process with the given status after printing where it was called
 * from. Also tests that show_error always prints and passes its text to show_message when one is
 * set, and that preinit stores every callback record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ostrel/callbacks.hpp"
#include "ostrel/errors.hpp"

namespace {

std::string shown_message;
void record_message(const char* text) { shown_message = text; }

TEST(OstrelErrors, FatalExitPrintsStatusFunctionFileLine) {
    // The expected output is anchored at both ends, so it must be exactly this line: the status in
    // quotes, then the function, then the file and line joined by a colon.
    EXPECT_EXIT(ostrel::fatal_exit("lib/Corelane/ostrel/src/events", 33, "create_render_context", 1),
                testing::ExitedWithCode(1),
                "^Exiting with exit status '1'\\. Function create_render_context, at file "
                "lib/Corelane/ostrel/src/events:33\n$");
}

TEST(OstrelErrors, FatalExitUsesTheGivenStatus) {
    EXPECT_EXIT(ostrel::fatal_exit("f", 7, "g", 42), testing::ExitedWithCode(42), "status '42'");
}

TEST(OstrelErrors, ShowErrorWithoutCallbackOnlyPrints) {
    // Error callbacks are global, so each test sets them before relying on them.
    ostrel::set_error_callbacks({});
    shown_message.clear();
    testing::internal::CaptureStderr();
    ostrel::show_error("Something failed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Something failed\n");
    // With no show_message, the text only goes to stderr.
    EXPECT_TRUE(shown_message.empty());
}

TEST(OstrelErrors, ShowErrorPrintsAndShows) {
    ostrel::set_error_callbacks({record_message});
    testing::internal::CaptureStderr();
    ostrel::show_error("Duplicate manual patch symbol address (syms.ld)!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Duplicate manual patch symbol address (syms.ld)!\n");
    EXPECT_EQ(shown_message, "Duplicate manual patch symbol address (syms.ld)!");
    // Cleared again, so later tests see no callback.
    ostrel::set_error_callbacks({});
}

// Stubs whose addresses alone are compared after preinit; their bodies never run.
void rsp_init() {}
bool run_task(std::uint8_t*, ostrel::OSTask*) { return true; }
std::unique_ptr<ostrel::renderer::RendererContext> create_context(std::uint8_t*, ostrel::renderer::WindowHandle, bool) {
    return nullptr;
}
const char* api_name(ostrel::renderer::GraphicsApi) { return "api"; }
void submit(const std::int16_t*, std::uint64_t) {}
std::uint32_t queued_frames() { return 0; }
void change_rate(std::uint32_t) {}
void errors_refresh() {}
bool read_controller(std::uint32_t, std::uint16_t*, float*, float*) { return false; }
void errors_rumble(std::uint32_t, bool) {}
ostrel::input::DeviceInfo query_device(std::uint32_t) { return {}; }
void on_vi() {}
void on_ready() {}
const char* thread_name(const ostrel::OSThread&) { return "name"; }

// Every field of the seven records the runtime keeps arrives where its users read it.
// The graphics record has no reader here: the runtime start uses it directly.
TEST(OstrelCallbacks, PreinitStoresEveryFieldOfTheSevenRuntimeRecords) {
    // The arguments follow the order rsp, renderer, audio, input, graphics, events, errors,
    // threads. The empty fifth record is the graphics one.
    ostrel::preinit({rsp_init, run_task}, {create_context, api_name}, {submit, queued_frames, change_rate},
                    {errors_refresh, read_controller, errors_rumble, query_device}, {}, {on_vi, on_ready}, {record_message},
                    {thread_name});

    EXPECT_EQ(ostrel::rsp_callbacks().init, &rsp_init);
    EXPECT_EQ(ostrel::rsp_callbacks().run_task, &run_task);
    EXPECT_EQ(ostrel::renderer_callbacks().create_render_context, &create_context);
    EXPECT_EQ(ostrel::renderer_callbacks().api_name, &api_name);
    EXPECT_EQ(ostrel::audio_callbacks().submit_samples, &submit);
    EXPECT_EQ(ostrel::audio_callbacks().queued_frames, &queued_frames);
    EXPECT_EQ(ostrel::audio_callbacks().change_sample_rate, &change_rate);
    EXPECT_EQ(ostrel::input_callbacks().refresh_input, &errors_refresh);
    EXPECT_EQ(ostrel::input_callbacks().read_controller, &read_controller);
    EXPECT_EQ(ostrel::input_callbacks().set_controller_rumble, &errors_rumble);
    EXPECT_EQ(ostrel::input_callbacks().query_device, &query_device);
    EXPECT_EQ(ostrel::event_callbacks().on_vertical_interrupt, &on_vi);
    EXPECT_EQ(ostrel::event_callbacks().on_renderer_ready, &on_ready);
    EXPECT_EQ(ostrel::error_callbacks().show_message, &record_message);
    EXPECT_EQ(ostrel::thread_callbacks().thread_name, &thread_name);

    // Setting the event record afterwards replaces it, so a null field reads back as null.
    ostrel::set_event_callbacks({});
    EXPECT_EQ(ostrel::event_callbacks().on_vertical_interrupt, nullptr);
}

}  // namespace
