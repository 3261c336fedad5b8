#include <gtest/gtest.h>

#include "ostrel/threads.hpp"
#include "small_glue.hpp"
#include "testkit/game_test.hpp"

namespace {

using SmallGlue = testkit::GameTest;

constexpr std::uint32_t pfs = 0x80300000;

TEST_F(SmallGlue, RumbleStartUpAnswersFromThePortsAccessories) {
    // Channel 0 holds a controller pak (no rumble pak), the others nothing.
    call(&varkon::varkon_motor_init, {0x80310000, pfs, 0});
    EXPECT_EQ(v0(), 11u);
    for (std::int64_t channel : {1, 2, 3}) {
        call(&varkon::varkon_motor_init, {0x80310000, pfs, channel});
        EXPECT_EQ(v0(), 1u) << channel;
    }
}

TEST_F(SmallGlue, ThreadQueueForwardersKeepPriorityOrder) {
    constexpr std::uint32_t head = 0x80320000;
    const std::uint32_t threads[] = {0x80321000, 0x80322000, 0x80323000};
    const std::int32_t priorities[] = {10, 30, 20};
    for (int i = 0; i < 3; ++i) {
        put_u32(threads[i] + ostrel::os_thread::priority, static_cast<std::uint32_t>(priorities[i]));
        call(&varkon::varkon_thread_queue_insert, {head, threads[i]});
    }
    for (std::uint32_t expected : {threads[1], threads[2], threads[0]}) {
        call(&varkon::varkon_thread_queue_pop, {head});
        EXPECT_EQ(ctx.gpr[2], vexo::sign_extend(expected));
    }
}

TEST_F(SmallGlue, FixedAnswers) {
    for (MipsFunction one : {&varkon::varkon_stub_one_a, &varkon::varkon_stub_one_b, &varkon::varkon_stub_one_c,
                             &varkon::varkon_stub_one_d}) {
        ctx.gpr[2] = 7;
        call(one);
        EXPECT_EQ(ctx.gpr[2], 1u);
    }
    call(&varkon::varkon_stub_minus_one);
    EXPECT_EQ(ctx.gpr[2], ~0ull);
    ctx.gpr[2] = 7;
    call(&varkon::varkon_stub_empty);
    EXPECT_EQ(ctx.gpr[2], 7u);
}

}  // namespace
