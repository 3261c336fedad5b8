#include <gtest/gtest.h>

#include "ostrel/tasks.hpp"
#include "ostrel/threads.hpp"
#include "runtime_callbacks.hpp"
#include "testkit/game_test.hpp"
#include "ucode/aspmain.hpp"
#include "vexo/memory.hpp"

namespace {

using RuntimeCallbacks = testkit::GameTest;

TEST_F(RuntimeCallbacks, GameThreadsAreNamedByIdAndPriority) {
    constexpr std::uint32_t thread = 0x80100000;
    vexo::store_u32(rdram, thread + ostrel::os_thread::id, 3);
    vexo::store_u32(rdram, thread + ostrel::os_thread::priority, 10);
    const auto& record = *reinterpret_cast<const ostrel::OSThread*>(vexo::host_ptr(rdram, thread));
    EXPECT_STREQ(varkon::game_thread_name(record), "[Game] 3 (priority 10)");

    vexo::store_u32(rdram, thread + ostrel::os_thread::id, static_cast<std::uint32_t>(-7));
    EXPECT_STREQ(varkon::game_thread_name(record), "[Game] -7 (priority 10)");
}

TEST(Microcode, OnlyAudioTasksHaveOne) {
    ostrel::OSTask task{};
    task.type = 2;
    EXPECT_EQ(varkon::lookup_microcode(&task), &ucode::aspMain_run);

    task.type = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(varkon::lookup_microcode(&task), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown task: 1\n");
}

TEST(RenderContext, TheUisContextIsMade) {
    const auto context = varkon::make_render_context(nullptr, {nullptr, 0xFFFFFFFF}, false);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->valid());
}

}  // namespace
