// The scheduler thread's message loop: a pre-reset silences sound, tells the clients, and
// twenty retraces later the video output is switched off for good.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core_services.hpp"

namespace {

using core_test::CoreTest;
using Notes = std::vector<std::string>;

// Runs the scheduler as a thread in the main scenario and feeds its event queue one message of
// 669, then twenty of 666. The sound and video calls it makes are faked to append notes. The
// expected notes show the sound calls right after the first message and the video calls only after
// the last, ending in osViSetSpecialFeatures, whose fake ends the scenario. A client queue
// registered with the scheduler captures the first two notices it sends.
constexpr std::uint32_t scheduler_thread_rec = 0x80139020;
constexpr std::uint32_t event_queue = scheduler_thread_rec + 0x40;
constexpr std::uint32_t client = 0x80200000;
constexpr std::uint32_t sched_stack_top = 0x8011F7E0;
constexpr std::int32_t sched_priority = 30;

class SchedulerThreadTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        // The float stored here is what osViSetYScale receives, as the "y scale 1.500000" note
        // shows.
        put_f32(0x800FAFE0, 1.5f);
        for (auto [function, name] : std::initializer_list<std::pair<MipsFunction, const char*>>{
                 {game::snd_req_stop_all_except, "stop sounds"},
                 {game::snd_list_stop_all, "stop list"}, {game::osViSetMode, "mode"}, {game::osViBlack, "black"}}) {
            // Each fake notes its name and its first argument as a signed number.
            fake(function, [this, name = std::string(name)](std::uint8_t*, MipsContext* c) {
                note(name + " " + std::to_string(static_cast<std::int32_t>(core_test::arg(c, 0))));
            });
        }
        fake(game::snd_req_music_fade, [this](std::uint8_t*, MipsContext*) { note("music fade"); });
        // 0x1234 is 4660, the argument the "stop list" note expects, so the list stop is handed
        // this address.
        fake(game::snd_state_addr, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x1234); });
        fake(game::osViSetYScale, [this](std::uint8_t*, MipsContext* c) {
            note("y scale " + std::to_string(vexo::fpr_f32(c, 12)));
        });
        // The last call before the thread idles for good ends the scenario.
        fake(game::osViSetSpecialFeatures, [this](std::uint8_t*, MipsContext* c) {
            // The retrace count at rec + 0x2FC is read while this last call runs; the expected
            // note shows 19 there on the twentieth 666 message.
            note("features " + std::to_string(core_test::arg(c, 0)) + " after " +
                 std::to_string(u32_at(scheduler_thread_rec + 0x2FC)) + " retraces");
            finish();
        });
        for (MipsFunction quiet : {game::video_mode_word, game::vmode_on_retrace, game::input_start_read}) {
            fake(quiet, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        }
    }
};

TEST_F(SchedulerThreadTest, APreResetBlanksTheVideoOnTheTwentiethRetrace) {
    std::uint32_t client_queue = 0;
    std::vector<std::uint32_t> received;
    run_main([&](MipsContext* c) {
        call_on(c, game::sched_create, {scheduler_thread_rec, sched_stack_top, sched_priority, 0, 1});
        client_queue = make_queue(8);
        call_on(c, game::sched_add_client, {scheduler_thread_rec, client, client_queue});
        call_on(c, game::osSendMesg, {event_queue, 669, 1});
        for (int retrace = 0; retrace < 19; ++retrace) {
            call_on(c, game::osSendMesg, {event_queue, 666, 1});
            // Only the first two notices are taken from the client queue: the rec + 0x20 notice,
            // then one carrying rec.
            if (retrace < 2) received.push_back(receive(client_queue));
        }
        note("19 retraces handled");
        call_on(c, game::osSendMesg, {event_queue, 666, 1});
    });
    EXPECT_EQ(notes(), (Notes{"music fade", "stop sounds -1", "stop list 4660", "19 retraces handled",
                              "y scale 1.500000", "mode " + std::to_string(static_cast<std::int32_t>(0x8010BE20)), "black 1", "features 2 after 19 retraces"}));
    // The pre-reset notice came first, then the retrace notices.
    EXPECT_EQ(received, (std::vector<std::uint32_t>{scheduler_thread_rec + 0x20, scheduler_thread_rec}));
    // The halfword at rec + 0x20, the notice the client received first, holds 4 afterwards.
    EXPECT_EQ(u16_at(scheduler_thread_rec + 0x20), 4u);
}

}  // namespace
