// Timed notices and fade boxes: the notices' creation, transitions and timers, and the fade
// boxes' fade to their end value, the three draws there, their removal and the flow they
// continue only when asked.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace notices_fade_boxes_test {
namespace {

// Drives the fade-box and notice handlers through their messages and checks what they store and
// which calls they make. Each message is sent as a direct handler call with the box address, the
// message number and one parameter. A tick stores the elapsed time in guest memory and sends
// message 5 with that address. The close, removal and deferred-flow calls are faked to append a
// word to calls, so the tests compare the order of those words. create fakes ui_obj_create_handler
// so that creation message 1 reaches the handler inside the creator, then sends message 2.
constexpr std::uint32_t box = 0x80400000;
constexpr std::uint32_t elapsed = 0x80380000;
// Guest addresses of the handlers under test. handle calls them directly, and create checks that
// the creator registers the expected one.
constexpr std::uint32_t fade_in = 0x00417944, fade_out = 0x00417AA0;
constexpr std::uint32_t notice_a = 0x004176C8, notice_b = 0x004177FC;

namespace field {
// Byte offsets into the box record. box_alpha is read as a byte, opacity as a float, and timer
// both as a word and as a float.
constexpr std::uint32_t timer = 0x0C, handler = 0x14, box_alpha = 0x67, opacity = 0x68;
}

class NoticesFadeBoxesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The notice tests below expect timers of 3.0 and 5.0, which are the last two values
        // stored here.
        put_f64(0x800F53E0, 0.0);
        put_f64(0x800F53E8, 1.0);
        put_f32(0x800F53F0, 1.0f);
        put_f32(0x800F53F4, 1.0f);
        put_f32(0x800F5414, 1.0f);
        put_f64(0x800F5418, 0.0);
        put_f64(0x800F5420, 1.0);
        put_f32(0x800F5428, 1.0f);
        put_f32(0x800F53B4, 3.0f);
        put_f32(0x800F53B8, 5.0f);
        // Only these three calls are logged, so calls stays empty until a box closes or is
        // removed.
        log(game::obj_send_message3, "close");
        log(game::ui_obj_mark_removed, "removed");
        log(game::ui_run_deferred, "deferred");
    }
    void log(MipsFunction f, std::string what) {
        fake(f, [this, what](std::uint8_t*, MipsContext*) { calls.push_back(what); });
    }
    std::uint32_t handle(std::uint32_t handler, std::uint32_t msg, std::uint32_t param = 0) {
        // The fourth argument is always 0. v0 after the call holds the handler's result.
        call_at(handler, {box, msg, param, 0});
        return v0();
    }
    void tick(std::uint32_t handler, float dt) {
        // Message 5 gets the address of the time step, not its value, so the float must be in
        // guest memory before the call.
        put_f32(elapsed, dt);
        handle(handler, 5, elapsed);
    }
    // A box made through its creator, the creation message delivered as the creator asks.
    void create(MipsFunction creator, std::uint32_t handler, std::int64_t continue_flag) {
        fake(game::ui_obj_create_handler, [this, handler](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), handler);
            // The flag word from the creator is passed on as the parameter of message 1. The
            // fade-out test shows that a zero continue flag drops the deferred-flow call on
            // removal.
            const std::uint32_t flag_word = vexo::arg_u32(c, 2);
            call_at(handler, {box, 1, flag_word, 0});
            vexo::return_s32(c, static_cast<std::int32_t>(box));
        });
        call(creator, {continue_flag});
        EXPECT_EQ(v0(), box);
        handle(handler, 2);
    }

    std::vector<std::string> calls;
};

TEST_F(NoticesFadeBoxesTest, AFadeInBoxReachesFullDrawsThreeTimesThenClosesAndContinuesTheFlow) {
    create(game::ui_fade_box_in_create, fade_in, 1);
    EXPECT_EQ(u8_at(box + field::box_alpha), 255);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 0.0f);
    // Opacity grows by twice the step: a step of 0.25 gives 0.5.
    tick(fade_in, 0.25f);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 0.5f);
    EXPECT_EQ(handle(fade_in, 7), 0u);
    // A further 0.5 would give 1.5, so the value is clamped at 1.0.
    tick(fade_in, 0.5f);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 1.0f) << "held at its end value";
    // Each pass draws with message 7 and then ticks. The close is expected only after the third
    // draw at full and the tick that follows it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(calls.empty()) << "draw " << i;
        EXPECT_EQ(handle(fade_in, 7), 0u) << "drawn at its end value";
        tick(fade_in, 0.1f);
    }
    EXPECT_EQ(calls, std::vector<std::string>{"close"}) << "the tick after the third draw at full";
    // Message 3 removes the box. With continue flag 1, the deferred-flow call follows the removal.
    handle(fade_in, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "removed", "deferred"}));
}

TEST_F(NoticesFadeBoxesTest, AFadeOutBoxSkipsItsDrawsAtZeroAndOnlyRemovesItselfWithoutTheFlag) {
    create(game::ui_fade_box_out_create, fade_out, 0);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 1.0f);
    EXPECT_EQ(u8_at(box + field::box_alpha), 255);
    // Fading out, a step of 0.125 lowers opacity by 0.25, from 1.0 to 0.75.
    tick(fade_out, 0.125f);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 0.75f);
    EXPECT_EQ(handle(fade_out, 7), 0u);
    tick(fade_out, 1.0f);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(calls.empty()) << "draw " << i;
        // A draw at zero opacity returns 1 instead of 0, yet it still counts toward the three
        // draws before the close.
        EXPECT_EQ(handle(fade_out, 7), 1u) << "nothing drawn at zero";
        tick(fade_out, 0.1f);
    }
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    handle(fade_out, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "removed"})) << "continue flag 0";
}

TEST_F(NoticesFadeBoxesTest, AFadeBoxWithoutTimeNeverReachesItsEndValue) {
    create(game::ui_fade_box_in_create, fade_in, 1);
    for (int i = 0; i < 10; ++i) {
        // With zero steps the opacity stays at 0, so no draw happens at the end value and no close
        // is sent.
        tick(fade_in, 0.0f);
        handle(fade_in, 7);
    }
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 0.0f);
    EXPECT_TRUE(calls.empty());
}

class NoticeTest : public NoticesFadeBoxesTest {
protected:
    void SetUp() override {
        NoticesFadeBoxesTest::SetUp();
        // words builds a fake that logs a name and its first n arguments. The first four come from
        // registers and the rest from the stack.
        auto words = [this](std::string name, unsigned n) {
 return [this, name, n](std::uint8_t* ram, MipsContext* c) {
                std::string seen = name;
                for (unsigned i = 0; i < n; ++i)
                    seen += " " + std::to_string(i < 4 ? vexo::arg_u32(c, i) : vexo::stack_arg_u32(ram, c, i - 4));
                calls.push_back(seen);
            };
        };
        fake(game::ui_handler_common_a, words("a", 7));
        // Helper b's fake logs its second and third register arguments and its first two stack
        // arguments.
        fake(game::ui_handler_common_b, [this](std::uint8_t* ram, MipsContext* c) {
            calls.push_back("b " + std::to_string(vexo::arg_u32(c, 1)) + " " + std::to_string(vexo::arg_u32(c, 2)) + " " +
                            std::to_string(vexo::stack_arg_u32(ram, c, 0)) + " " +
                            std::to_string(vexo::stack_arg_u32(ram, c, 1)));
        });
        fake(game::ui_handler_common_c, words("c", 5));
        // The default handler's fake logs its second and fourth arguments and returns 7, so a
        // handler result of 7 shows a notice passed that result back.
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("default " + std::to_string(vexo::arg_u32(c, 1)) + " " + std::to_string(vexo::arg_u32(c, 3)));
            vexo::return_s32(c, 7);
        });
    }
};

TEST_F(NoticeTest, NoticesAreMadeFromOneTemplateWithTheirOwnHandlers) {
    // Both creators are expected to ask for two entries at the same template address with argument
    // 0. Each one then writes its own handler into the box.
    fake(game::ui_obj_create, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x00417560u);
        EXPECT_EQ(vexo::arg_u32(c, 1), 2u);
        EXPECT_EQ(vexo::arg_u32(c, 2), 0u);
        vexo::return_s32(c, static_cast<std::int32_t>(box));
    });
    call(game::ui_notice_a_create);
    EXPECT_EQ(v0(), box);
    EXPECT_EQ(u32_at(box + field::handler), notice_a);
    call(game::ui_notice_b_create);
    EXPECT_EQ(u32_at(box + field::handler), notice_b);
}

TEST_F(NoticeTest, NoticeAStartsItsTimerOnMessageTwentyNineAndClosesWhenItRunsOut) {
    const std::string b = std::to_string(box);
    // Activation runs helpers a and c before the default handler. Notice A passes 1 and 29 to
    // helper a, where notice B passes 0 and 0.
    EXPECT_EQ(handle(notice_a, 2), 7u);
    EXPECT_EQ(calls, (std::vector<std::string>{"a " + b + " 1 29 0 0 1 1", "c " + b + " 0 0 1 1", "default 0 2"}));
    EXPECT_EQ(u32_at(box + field::timer), 0u) << "no timer until message 29";
    handle(notice_a, 29);
    EXPECT_FLOAT_EQ(f32_at(box + field::timer), 3.0f);
    calls.clear();
    // With the timer set, message 12 sends the close before reaching the default handler. Message
    // 3 runs helper b and the default handler, then the deferred flow and the removal, in that
    // order. Message 30 only reaches the default handler.
    handle(notice_a, 12);
    handle(notice_a, 3);
    handle(notice_a, 30);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "default 0 12", "b 0 0 1 1", "default 1 3", "deferred",
                                               "removed", "default 0 30"}));
}

TEST_F(NoticeTest, NoticeBStartsItsTimerOnActivationAndIgnoresMessageTwentyNine) {
    const std::string b = std::to_string(box);
    handle(notice_b, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a " + b + " 0 0 0 0 1 1", "c " + b + " 0 0 1 1", "default 0 2"}));
    EXPECT_FLOAT_EQ(f32_at(box + field::timer), 5.0f);
    handle(notice_b, 29);
    EXPECT_FLOAT_EQ(f32_at(box + field::timer), 5.0f);
    calls.clear();
    // Notice B's message 3 runs helper b with 1 and reaches the default handler, with no removal
    // or deferred-flow call.
    handle(notice_b, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"b 1 0 1 1", "default 0 3"}));
}

}  // namespace
}  // namespace notices_fade_boxes_test
