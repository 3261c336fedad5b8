// The RDRAM image is reset between tests: contents and mapped ranges do not leak.

#include <cstdio>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "testkit/child_process.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace {

using RdramResetTest = testkit::RdramTest;

constexpr std::uint32_t mapped_addr = 0x10000000;

TEST_F(RdramResetTest, AResetZeroesTheImageAndUnmapsWhatATestMapped) {
    put_u32(0x80000000, 0xDEADBEEF);
    put_u32(0x9FFFFFFC, 0x12345678);
    ASSERT_TRUE(vexo::commit_mapped_memory(rdram, mapped_addr, 0x1000));
    put_u32(mapped_addr, 1);

    TearDown();
    SetUp();

    EXPECT_EQ(u32_at(0x80000000), 0u);
    EXPECT_EQ(u32_at(0x9FFFFFFC), 0u);
    // The write faults: a plain build dies of SIGSEGV, a sanitizer build reports and exits.
    const auto touch = testkit::run_in_child([&] {
        vexo::store_u32(rdram, mapped_addr, 1);
        std::printf("written");
    });
    EXPECT_EQ(touch.out, "");
    EXPECT_FALSE(touch.exited && touch.exit_status == 0);
}

TEST_F(RdramResetTest, TheImageIsTheRuntimesOwnReservation) {
    ASSERT_TRUE(vexo::commit_mapped_memory(rdram, 0x7FFFF000, 0x1000));
    put_u32(0x7FFFFFFC, 0xA5A5A5A5);
    std::uint32_t last_host_word;
    std::memcpy(&last_host_word, rdram + 0xFFFFFFFCull, 4);
    EXPECT_EQ(last_host_word, 0xA5A5A5A5u) << "the image spans the whole 4 GiB range";
}

}  // namespace
