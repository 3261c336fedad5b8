// The SI and PI access locks and the small getters of the console library.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/runtime.hpp"

namespace {

// Tests the SI and PI access locks against faked message-queue calls, then checks the library's
// small getters and a power-of-two scaling routine. SetUp replaces osCreateMesgQueue, osSendMesg
// and osRecvMesg with recorders that push a name and the first three arguments into calls. Each
// test compares that exact call sequence. Clearing calls between steps keeps each step's calls
// apart.
class AccessLockTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each fake stores 0 in v0, so the lock code sees every queue call succeed. The name must
        // be a string literal, since only its pointer is kept.
        auto record = [this](const char* name) {
            return [this, name](std::uint8_t*, MipsContext* c) {
                calls.push_back({name, static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]),
                                 static_cast<std::uint32_t>(c->gpr[vexo::reg::a1]),
                                 static_cast<std::uint32_t>(c->gpr[vexo::reg::a2])});
                c->gpr[vexo::reg::v0] = 0;
            };
        };
        fake(game::osCreateMesgQueue, record("create"));
        fake(game::osSendMesg, record("send"));
        fake(game::osRecvMesg, record("recv"));
    }

    struct Call {
        std::string name;
        std::uint32_t a0, a1, a2;
    };
    std::vector<Call> calls;
};

TEST_F(AccessLockTest, GetCreatesTheQueueOnceThenTakesTheTokenAndReleaseReturnsIt) {
    struct Lock {
        MipsFunction get, release;
        std::uint32_t flag, queue, buffer;
    };
    const Lock locks[] = {
        {game::__osSiGetAccess, game::__osSiRelAccess, 0x80110610, 0x80175CD0, 0x80175CC0},
        {game::__osPiGetAccess, game::__osPiRelAccess, 0x80110690, 0x80176FB0, 0x80176FA0},
    };
    // Both locks go through the same steps. The flag word becomes 1 on the first get, and the
    // queue is created with one message slot.
    for (const Lock& lock : locks) {
        calls.clear();
        call(lock.get);
        EXPECT_EQ(u32_at(lock.flag), 1u);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].name, "create");
        EXPECT_EQ(calls[0].a0, lock.queue);
        EXPECT_EQ(calls[0].a1, lock.buffer);
        EXPECT_EQ(calls[0].a2, 1u);
        EXPECT_EQ(calls[1].name, "send");
        EXPECT_EQ(calls[1].a0, lock.queue);
        EXPECT_EQ(calls[1].a1, 0u);
        EXPECT_EQ(calls[1].a2, 0u);  // no blocking
        EXPECT_EQ(calls[2].name, "recv");
        EXPECT_EQ(calls[2].a0, lock.queue);
        EXPECT_EQ(calls[2].a2, 1u);  // blocking

        // With the flag already 1, a second get skips creating the queue and only waits for the
        // token, so it records a single recv.
        calls.clear();
        call(lock.get);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "recv");

        // Release posts the token back without blocking, so a later get can take it again.
        calls.clear();
        call(lock.release);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "send");
        EXPECT_EQ(calls[0].a0, lock.queue);
        EXPECT_EQ(calls[0].a2, 0u);
    }
}

using GetterTest = testkit::GameTest;

TEST_F(GetterTest, LibraryGettersReadTheirWords) {
    put_u32(0x80110680, 0xFEDCBA98);
    call(game::func_002ED670);
    EXPECT_EQ(v0(), 0xFEDCBA98u);

    put_u32(0x80200004, 7);
    call(game::func_002ED680, {0x80200000});
    EXPECT_EQ(v0(), 7u);
    // With a0 zero, the routine takes its base from the word at 0x8010CB90 and returns the word 4
    // past that base, 42 here.
    put_u32(0x8010CB90, 0x80200100);
    put_u32(0x80200104, 42);
    call(game::func_002ED680, {0});
    EXPECT_EQ(v0(), 42u);

    ctx.cop0_status = 0x34000001;
    call(game::func_002E75E0);
    EXPECT_EQ(v0(), static_cast<std::uint32_t>(vexo::read_status_register(&ctx)));
}

TEST_F(GetterTest, ScaleByPowerOfTwo) {
    struct Case {
        double value;
        std::int32_t n;
        double expected;
    };
    // The expected value is value × 2^n: 1.5 × 8 = 12, −3 × ¼ = −0.75, and 1.0 × 2^1024 overflows
    // a double to infinity. The value goes in through set_d12 and n as a2.
    for (const Case c : {Case{1.5, 0, 1.5}, Case{1.5, 3, 12.0}, Case{-3.0, -2, -0.75}, Case{1.0, 1024, INFINITY}}) {
        set_d12(c.value);
        call(game::func_002E86E4, {0, 0, c.n});
        EXPECT_EQ(d0(), c.expected) << c.value << " " << c.n;
    }
}

}  // namespace
