#include <gtest/gtest.h>

#include "small_glue.hpp"
#include "testkit/game_test.hpp"

namespace {

using SmallGlue = testkit::GameTest;

// Game address of the record passed to the rumble start-up.
constexpr std::uint32_t pfs = 0x80300000;

TEST_F(SmallGlue, RumbleStartUpAnswersFromThePortsAccessoriesWithoutTouchingTheRecord) {
    // The record is filled with 0xA5A5A5A5 words, so any write to it shows up in the check below.
    constexpr std::uint32_t pfs_size = 0x68;
    for (std::uint32_t offset = 0; offset < pfs_size; offset += 4) put_u32(pfs + offset, 0xA5A5A5A5);

    // Channel 0 holds a controller pak (no rumble pak), the others nothing.
    call(&varkon::varkon_motor_init, {0x80310000, pfs, 0});
    // Channel 0 answers 11 and channels 1 to 3 answer 1, as the accessories described below lead
    // the test to expect.
    EXPECT_EQ(v0(), 11u);
    for (std::int64_t channel : {1, 2, 3}) {
        call(&varkon::varkon_motor_init, {0x80310000, pfs, channel});
        EXPECT_EQ(v0(), 1u) << channel;
    }
    for (std::uint32_t offset = 0; offset < pfs_size; offset += 4) {
        EXPECT_EQ(u32_at(pfs + offset), 0xA5A5A5A5u) << offset;
    }
}

// The game walks thread queues itself: a head word, then each OSThread's `next` word
// (offset 0) in descending priority (offset 4), a thread ahead of those of equal priority
// that came before it, 0 at the end.
TEST_F(SmallGlue, ThreadQueueForwardersLinkTheGamesRecordsByPriority) {
    constexpr std::uint32_t head = 0x80320000;
    constexpr std::uint32_t next = 0x00;
    constexpr std::uint32_t priority = 0x04;
    const std::uint32_t threads[] = {0x80321000, 0x80322000, 0x80323000, 0x80324000};
    // Two threads share priority 30, which tests the tie rule. The later one, threads[3], must
    // come before threads[1].
    const std::int32_t priorities[] = {10, 30, 20, 30};
    for (int i = 0; i < 4; ++i) {
        put_u32(threads[i] + priority, static_cast<std::uint32_t>(priorities[i]));
        call(&varkon::varkon_thread_queue_insert, {head, threads[i]});
    }

    // The expected order runs 30 (threads[3]), 30 (threads[1]), 20, then 10.
    const std::uint32_t expected_order[] = {threads[3], threads[1], threads[2], threads[0]};
    // The list is walked from the head word through each record's `next` word.
    std::uint32_t link = u32_at(head);
    for (const std::uint32_t expected : expected_order) {
        EXPECT_EQ(link, expected);
        link = u32_at(expected + next);
    }
    EXPECT_EQ(link, 0u);

    for (const std::uint32_t expected : expected_order) {
        call(&varkon::varkon_thread_queue_pop, {head});
        // Each pop returns the current head in v0 as a 64-bit register. Example: 0x80324000 comes
        // back as 0xFFFFFFFF80324000.
        EXPECT_EQ(ctx.gpr[2], 0xFFFFFFFF00000000ull | expected) << "a KSEG0 address comes back sign-extended";
    }
    // After all four pops, the head word is 0 again.
    EXPECT_EQ(u32_at(head), 0u);
}

TEST_F(SmallGlue, FixedAnswersSetOnlyV0) {
    const auto answer_of = [this](MipsFunction stub) {
        // Registers 1 to 28 get distinct values, so any change to one of them shows. gpr[0] and
        // registers 29 to 31 keep their values, and the check below covers all 32.
        for (std::size_t i = 1; i < 29; ++i) ctx.gpr[i] = 0x5A5A5A5A00000000ull + i;  // up to sp
        const MipsContext before = ctx;
        call(stub);
        for (std::size_t i = 0; i < 32; ++i) {
            // Only register 2 (v0) may differ after the call.
            if (i != 2) {
                EXPECT_EQ(ctx.gpr[i], before.gpr[i]) << "register " << i;
            }
        }
        return ctx.gpr[2];
    };
    for (MipsFunction one : {&varkon::varkon_stub_one_a, &varkon::varkon_stub_one_b, &varkon::varkon_stub_one_c,
                             &varkon::varkon_stub_one_d}) {
        EXPECT_EQ(answer_of(one), 1u);
    }
    // The minus-one stub sets all 64 bits of v0.
    EXPECT_EQ(answer_of(&varkon::varkon_stub_minus_one), 0xFFFFFFFFFFFFFFFFull);
    // The empty stub leaves v0 as it was filled: the pattern plus 2, its register number.
    EXPECT_EQ(answer_of(&varkon::varkon_stub_empty), 0x5A5A5A5A00000002ull);
}

}  // namespace
