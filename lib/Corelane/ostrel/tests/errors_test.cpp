#include <gtest/gtest.h>

#include <string>

#include "ostrel/callbacks.hpp"
#include "ostrel/errors.hpp"

namespace {

std::string shown_message;
void record_message(const char* text) { shown_message = text; }

TEST(OstrelErrors, FatalExitPrintsStatusFunctionFileLine) {
    EXPECT_EXIT(ostrel::fatal_exit("lib/Corelane/ostrel/src/events", 33, "create_render_context", 1),
                testing::ExitedWithCode(1),
                "^Exiting with exit status '1'\\. Function create_render_context, at file "
                "lib/Corelane/ostrel/src/events:33\n$");
}

TEST(OstrelErrors, FatalExitUsesTheGivenStatus) {
    EXPECT_EXIT(ostrel::fatal_exit("f", 7, "g", 42), testing::ExitedWithCode(42), "status '42'");
}

TEST(OstrelErrors, ShowErrorWithoutCallbackOnlyPrints) {
    ostrel::set_error_callbacks({});
    shown_message.clear();
    testing::internal::CaptureStderr();
    ostrel::show_error("Something failed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Something failed\n");
    EXPECT_TRUE(shown_message.empty());
}

TEST(OstrelErrors, ShowErrorPrintsAndShows) {
    ostrel::set_error_callbacks({record_message});
    testing::internal::CaptureStderr();
    ostrel::show_error("Duplicate manual patch symbol address (syms.ld)!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Duplicate manual patch symbol address (syms.ld)!\n");
    EXPECT_EQ(shown_message, "Duplicate manual patch symbol address (syms.ld)!");
    ostrel::set_error_callbacks({});
}

void on_vi() {}
void on_ready() {}
void submit(const std::int16_t*, std::uint64_t) {}

TEST(OstrelCallbacks, PreinitStoresEveryRecordButGraphics) {
    ostrel::RspCallbacks rsp{};
    ostrel::renderer::RendererCallbacks renderer{};
    ostrel::AudioCallbacks audio{submit, nullptr, nullptr};
    ostrel::InputCallbacks input{};
    ostrel::GfxCallbacks gfx{};
    ostrel::EventCallbacks events{on_vi, on_ready};
    ostrel::ErrorCallbacks errors{record_message};
    ostrel::ThreadCallbacks threads{};
    ostrel::preinit(rsp, renderer, audio, input, gfx, events, errors, threads);

    EXPECT_EQ(ostrel::audio_callbacks().submit_samples, &submit);
    EXPECT_EQ(ostrel::audio_callbacks().queued_frames, nullptr);
    EXPECT_EQ(ostrel::event_callbacks().on_vertical_interrupt, &on_vi);
    EXPECT_EQ(ostrel::event_callbacks().on_renderer_ready, &on_ready);
    EXPECT_EQ(ostrel::error_callbacks().show_message, &record_message);

    ostrel::set_event_callbacks({});
    EXPECT_EQ(ostrel::event_callbacks().on_vertical_interrupt, nullptr);
}

}  // namespace
