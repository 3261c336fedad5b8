// The console library's replacements, reached as game code reaches them: through the
// function lookup at the address of the function they replace, with the console's ABI.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <semaphore>
#include <string>
#include <thread>

#include "game/tables.hpp"
#include "ostrel/audio.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/controllers.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "ostrel/time.hpp"
#include "ostrel/timers.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/runtime.hpp"

namespace {

// Addresses of the replaced functions in the game's address space. call_at reaches each
// replacement through the function lookup at these addresses.
constexpr std::uint32_t osCreateThread = 0x002DDB30;
constexpr std::uint32_t osStartThread = 0x002DDA10;
constexpr std::uint32_t osCreateMesgQueue = 0x002DDD20;
constexpr std::uint32_t osRecvMesg = 0x002DDE80;
constexpr std::uint32_t osGetCount = 0x002E7730;
constexpr std::uint32_t osGetTime = 0x002DED40;
constexpr std::uint32_t osSetTimer = 0x002DF150;
constexpr std::uint32_t osVirtualToPhysical = 0x002DFCA0;
constexpr std::uint32_t osAiSetFrequency = 0x002DF410;
constexpr std::uint32_t osAiSetNextBuffer = 0x002DFBC0;
constexpr std::uint32_t osContInit = 0x002E4380;
constexpr std::uint32_t osSpTaskYielded = 0x002E5310;
constexpr std::uint32_t osViSwapBuffer = 0x002E4E30;
constexpr std::uint32_t osViGetCurrentFramebuffer = 0x002E4CD0;

using Replacements = testkit::GameTest;

// A name missing from the coverage table stops the test, while every unbuilt entry is reported.
TEST_F(Replacements, EveryReplacementIsBuilt) {
    const std::string replaced[] = {
        "osInitialize", "osCreateThread", "osStartThread", "osDestroyThread", "osSetThreadPri", "osGetThreadPri",
        "osCreateMesgQueue", "osRecvMesg", "osSendMesg", "osJamMesg", "osSetEventMesg", "osViSetEvent",
        "osGetCount", "osGetTime", "osSetTimer", "osVirtualToPhysical", "osInvalDCache", "osInvalICache",
        "osWritebackDCache", "osWritebackDCacheAll", "osSetIntMask", "__osDisableInt", "__osRestoreInt",
        "__osSetFpcCsr", "osSpTaskLoad", "osSpTaskStartGo", "osSpTaskYield", "osSpTaskYielded", "func_002ED4E0",
        "osAiSetFrequency", "osAiSetNextBuffer", "osContInit", "osContStartReadData", "osContGetReadData",
        "osContStartQuery", "osContGetQuery", "osMotorStart", "osMotorStop", "osViSetYScale", "osCreateViManager",
        "osViBlack", "osViSetSpecialFeatures", "osViGetCurrentFramebuffer", "osViSwapBuffer", "osViSetMode",
        "osDpSetNextBuffer"};
    for (const std::string& name : replaced) {
        const auto entry = std::find_if(game::coverage().begin(), game::coverage().end(),
                                        [&](const game::CoverageEntry& e) { return name == e.name; });
        ASSERT_NE(entry, game::coverage().end()) << name;
        EXPECT_TRUE(entry->built) << name;
    }
}

// MIPS direct-mapped segments: 0x80700000 (KSEG0) and 0xB0000000 (KSEG1) lose their top three
// bits, and 0xBFFFFFFF becomes 0x1FFFFFFF at the end of KSEG1. 0x00200400 (KUSEG) and 0xC0000000
// (KSEG2) pass through unchanged.
TEST_F(Replacements, VirtualToPhysicalMasksOnlyTheDirectMappedSegments) {
    const std::uint32_t cases[][2] = {{0x80700000, 0x00700000}, {0xB0000000, 0x10000000}, {0x00200400, 0x00200400},
                                      {0xBFFFFFFF, 0x1FFFFFFF}, {0xC0000000, 0xC0000000}};
    for (const auto& c : cases) {
        call_at(osVirtualToPhysical, {static_cast<std::int32_t>(c[0])});
        // v0 holds the full 64-bit register, so a sign-extended 0x80… result would fail here.
        EXPECT_EQ(ctx.gpr[vexo::reg::v0], c[1]) << std::hex << c[0];  // zero-extended
    }
}

TEST_F(Replacements, CountIsZeroExtendedAndTimeIsSplitOverV0AndV1) {
    call_at(osGetCount);
    EXPECT_EQ(ctx.gpr[vexo::reg::v0] >> 32, 0u);

    // Bracketing the call between two get_time readings shows that the 64-bit value assembled from
    // v0 and v1 comes from the same clock.
    const std::uint64_t before = ostrel::get_time();
    call_at(osGetTime);
    const std::uint64_t after = ostrel::get_time();
    EXPECT_GE(v0_v1(), before);
    EXPECT_LE(v0_v1(), after);
}

TEST_F(Replacements, CreateMesgQueueWritesAllSixFields) {
    constexpr std::uint32_t mq = 0x80300000;
    // Six words are poisoned with 0xDEADBEEF first, so any field the replacement skips would show
    // up. The expected layout is four zero words, the capacity 8, then the ring address.
    for (std::uint32_t offset = 0; offset < 0x18; offset += 4) put_u32(mq + offset, 0xDEADBEEF);
    call_at(osCreateMesgQueue, {static_cast<std::int32_t>(mq), static_cast<std::int32_t>(0x80300100), 8});
    const std::uint32_t expected[] = {0, 0, 0, 0, 8, 0x80300100};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u32_at(mq + 4 * i), expected[i]) << "field " << i;
}

TEST_F(Replacements, SetTimerTakesCountdownFromA2A3AndTheRestFromTheStack) {
    constexpr std::uint32_t timer = 0x80300200;
    // Countdown 0 with an interval: the first expiry is one interval ahead.
    const std::uint64_t interval = 0x0000000100000010ull;
    const std::uint64_t before = ostrel::get_time();
    // The register arguments are timer in a0, an unused a1, and the zero countdown in a2/a3. Then
    // come the interval's high and low words, the queue and the message from the stack.
    call_at(osSetTimer, {static_cast<std::int32_t>(timer), 0, 0, 0, static_cast<std::int32_t>(interval >> 32),
                         static_cast<std::int32_t>(interval), static_cast<std::int32_t>(0x80300300), 77});
    const std::uint64_t after = ostrel::get_time();
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(ostrel::load_timer_u64(rdram, timer + ostrel::os_timer::interval), interval);
    const std::uint64_t value = ostrel::load_timer_u64(rdram, timer + ostrel::os_timer::value);
    // With countdown 0, the stored expiry lies between before + interval and after + interval.
    EXPECT_GE(value, before + interval);
    EXPECT_LE(value, after + interval);
    EXPECT_EQ(u32_at(timer + ostrel::os_timer::mq), 0x80300300u);
    EXPECT_EQ(u32_at(timer + ostrel::os_timer::msg), 77u);
}

// These live at file scope so the capture-free callbacks below can write them.
std::uint32_t last_rate = 0;
std::uint64_t submitted_samples = 0;

TEST_F(Replacements, AudioFrequencyIsEchoedZeroExtendedAndBuffersAreSubmitted) {
    ostrel::set_audio_callbacks({[](const std::int16_t*, std::uint64_t count) { submitted_samples = count; }, nullptr,
                                 [](std::uint32_t rate) { last_rate = rate; }});
    // Bit 31 is set, so a sign-extended result would fill v0's upper half. The value must reach
    // both v0 and the rate callback unchanged.
    call_at(osAiSetFrequency, {static_cast<std::int32_t>(0x80000000u | 32000)});
    EXPECT_EQ(ctx.gpr[vexo::reg::v0], 0x80000000u | 32000);
    EXPECT_EQ(last_rate, 0x80000000u | 32000);

    call_at(osAiSetNextBuffer, {static_cast<std::int32_t>(0x80700000), 8});
    EXPECT_EQ(v0(), 0u);
    // 8 bytes of 16-bit samples give a count of 4.
    EXPECT_EQ(submitted_samples, 4u);
    // The callbacks are cleared so later tests do not call into this test's lambdas.
    ostrel::set_audio_callbacks({});
}

TEST_F(Replacements, ContInitStoresTheBitPatternByteAtA1) {
    // Even ports report 1 in the first field and odd ports report 0. Ports 0 and 2 account for the
    // expected bits 0 and 2, which make 0x05.
    ostrel::input::set_callbacks({nullptr, nullptr, nullptr, [](std::uint32_t port) {
                                      return port % 2 == 0 ? ostrel::input::DeviceInfo{1, 0}
                                                           : ostrel::input::DeviceInfo{0, 0};
                                  }});
    constexpr std::uint32_t pattern = 0x80300403;  // an odd address: a byte store
    // The surrounding word is filled first so the next checks can show that only the byte at
    // 0x80300403 changed: 0x44 becomes 0x05 and 0x112233 is kept.
    put_u32(pattern & ~3u, 0x11223344);
    call_at(osContInit, {0, static_cast<std::int32_t>(pattern), static_cast<std::int32_t>(0x80300500)});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u8_at(pattern), 0x05);
    EXPECT_EQ(u32_at(pattern & ~3u), 0x11223305u);
    ostrel::input::set_callbacks({});
}

TEST_F(Replacements, TasksNeverYieldAndTheSwappedFramebufferShowsOnlyAfterTheNextTick) {
    // A yielded check on any task answers 0.
    call_at(osSpTaskYielded, {static_cast<std::int32_t>(0x80300600)});
    EXPECT_EQ(v0(), 0u);

    call_at(osViGetCurrentFramebuffer);
    const std::uint32_t shown = v0();
    call_at(osViSwapBuffer, {static_cast<std::int32_t>(0x80400000)});
    call_at(osViGetCurrentFramebuffer);
    // No tick runs between the swap and this read, so the framebuffer shown is still the old one.
    EXPECT_EQ(v0(), shown);
}

// The road of a message: a game thread created and started through the replacements
// blocks in osRecvMesg; a host thread posts; the idle thread delivers it and the waiting
// thread runs again with the message.
TEST_F(Replacements, AGameThreadBlocksInRecvMesgAndResumesOnAHostPost) {
    constexpr std::uint32_t receiver_entry = 0x80500000;
    constexpr std::uint32_t idle_entry = 0x80500010;
    constexpr std::uint32_t receiver = 0x80310000;
    constexpr std::uint32_t idle = 0x80310200;
    constexpr std::uint32_t mq = 0x80310400;
    constexpr std::uint32_t ring = 0x80310500;
    constexpr std::uint32_t received_at = 0x80310600;

    // These are static so the receiver's game thread and the test thread share them without
    // capture.
    static std::atomic<bool> blocked{false};
    static std::binary_semaphore resumed{0};

    auto call_replacement = [](std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr,
                               std::initializer_list<std::uint32_t> args) {
        unsigned n = 0;
        // Arguments go into a0 upward, sign-extended to 64 bits as the console's ABI holds 32-bit
        // values.
        for (std::uint32_t a : args) ctx->gpr[vexo::reg::a0 + n++] = vexo::sign_extend(a);
        vexo::lookup_function(addr)(rdram, ctx);
    };

    // The idle body only waits; per the road above, the host post is delivered from this thread.
    fake_at(idle_entry, [](std::uint8_t* rdram, MipsContext*) { ostrel::wait_forever(rdram); });
    fake_at(receiver_entry, [&](std::uint8_t* rdram, MipsContext* ctx) {
        call_replacement(rdram, ctx, osStartThread, {idle});
        // `blocked` is set just before osRecvMesg, so it means "about to block". The 50 ms check
        // below confirms the receive really waits.
        blocked = true;
        call_replacement(rdram, ctx, osRecvMesg, {mq, received_at, ostrel::mesg_block});
        resumed.release();
    });

    call_at(osCreateMesgQueue, {static_cast<std::int32_t>(mq), static_cast<std::int32_t>(ring), 4});
    // Marking the test thread as a game thread lets osCreateThread and osStartThread act on the
    // run queue directly from it.
    ostrel::mark_current_thread_as_game_thread();
    // osCreateThread(thread, id, entry, arg, stack, priority): the last two on the stack.
    call_at(osCreateThread, {static_cast<std::int32_t>(idle), 1, static_cast<std::int32_t>(idle_entry), 0,
                             static_cast<std::int32_t>(0x80340000), 0});
    call_at(osCreateThread, {static_cast<std::int32_t>(receiver), 2, static_cast<std::int32_t>(receiver_entry), 0,
                             static_cast<std::int32_t>(0x80350000), 10});
    call_at(osStartThread, {static_cast<std::int32_t>(receiver)});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!blocked && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(resumed.try_acquire_for(std::chrono::milliseconds(50)));  // nothing posted yet

    // Posting from a separate host thread sends the message through the external queue rather than
    // straight into the ring.
    std::thread host([] { ostrel::enqueue_external_message(mq, 0xC0FFEE, false, ostrel::MessageSource::VI); });
    host.join();
    ASSERT_TRUE(resumed.try_acquire_for(std::chrono::seconds(10)));
    // The resumed receive stored the posted word at `received_at`.
    EXPECT_EQ(u32_at(received_at), 0xC0FFEEu);
}

}  // namespace
