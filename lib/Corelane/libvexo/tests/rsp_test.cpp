/*
 * Checks vexo::rsp::run_task against a fake microcode. The lookup registered with set_ucode_lookup
 * picks a function by task type. run_task copies the microcode's data and the 64-byte task record
 * from RDRAM into DMEM. It then calls that function with RDRAM and the task's ucode address, and
 * turns the returned exit reason into success or failure. The fake counts its calls and snapshots
 * DMEM on entry, so each test can see exactly what was loaded before the microcode ran; that state
 * lives in globals the fixture resets.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ostrel/tasks.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/rsp.hpp"

namespace {

using vexo::rsp::dmem;
using vexo::rsp::dmem_size;

// RDRAM address where put_task lays out the OSTask record.
constexpr std::uint32_t task_address = 0x80200000;

// What the fake microcode saw and what it answers.
struct UcodeCall {
    int count = 0;
    std::uint8_t* rdram = nullptr;
    std::uint32_t ucode = 0;
    std::vector<std::uint8_t> dmem_at_entry;
};
// These are globals because the microcode and the lookup are plain function pointers with no
// context to carry them; SetUp clears them before each test.
UcodeCall last_call;
// Value fake_ucode returns; as the exit-reason test shows, run_task counts only 1 as success.
std::int32_t exit_reason = 1;
std::uint32_t looked_up_type = 0;

std::int32_t fake_ucode(std::uint8_t* rdram, std::uint32_t ucode) {
    ++last_call.count;
    last_call.rdram = rdram;
    last_call.ucode = ucode;
    // The snapshot is taken on entry, so it shows what run_task loaded before the microcode could
    // change anything.
    last_call.dmem_at_entry.assign(dmem, dmem + dmem_size);
    return exit_reason;
}

// Leaves its mark in the part of DMEM that no task's copy overwrites.
std::int32_t marking_ucode(std::uint8_t* rdram, std::uint32_t ucode) {
    // Covers 0xF80 up to the task record at 0xFC0; the gap test expects the next run_task to leave
    // these 64 bytes as they are.
    std::fill(dmem + 0xF80, dmem + 0xFC0, std::uint8_t{0x5A});
    return fake_ucode(rdram, ucode);
}

vexo::rsp::UcodeFunction audio_only_lookup(const ostrel::OSTask* task) {
    looked_up_type = task->type;
    // Any type other than audio gets nullptr, which run_task must report as a missing microcode.
    return task->type == ostrel::task_type_audio ? fake_ucode : nullptr;
}

class RspTaskTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        last_call = {};
        exit_reason = 1;
        // Some tests install a different lookup, so every test starts again from the audio-only
        // one.
        vexo::rsp::set_ucode_lookup({audio_only_lookup});
    }

    // A task record as the game leaves it in RDRAM.
    ostrel::OSTask* put_task(std::uint32_t type, std::uint32_t ucode, std::uint32_t ucode_data) {
        // All 16 words get distinct values first, so the memcmp of the whole record also covers
        // the fields that are not set below.
        for (std::uint32_t i = 0; i < 16; ++i) put_u32(task_address + 4 * i, 0x11110000u + i);
        put_u32(task_address + 0x00, type);
        put_u32(task_address + 0x10, ucode);
        put_u32(task_address + 0x18, ucode_data);
        put_u32(task_address + 0x1C, 16);  // ucode_data_size: the copy ignores it
        return reinterpret_cast<ostrel::OSTask*>(vexo::host_ptr(rdram, task_address));
    }

    // The microcode's data as a byte stream at a game address.
    std::vector<std::uint8_t> put_data(std::uint32_t addr) {
        std::vector<std::uint8_t> bytes(vexo::rsp::dmem_data_size);
        // The k >> 8 term keeps blocks 256 bytes apart from repeating: k = 0 gives 0, while k =
        // 256 gives 1792 + 1, which truncates to 1.
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + (k >> 8));
        put_bytes(addr, bytes);
        return bytes;
    }
};

// The tests read DMEM with each byte address flipped within its 32-bit word: byte k of the stream
// is at index k ^ 3, so k = 0 reads index 3 and k = 5 reads index 6.
std::uint8_t dmem_byte(const std::vector<std::uint8_t>& memory, std::uint32_t addr) { return memory[addr ^ 3]; }

TEST_F(RspTaskTest, LoadsTheTaskAndItsDataIntoDmemAndRunsTheMicrocode) {
    // The low three bits and the top byte of ucode_data are dropped: data at physical 0x110B58.
    ostrel::OSTask* task = put_task(ostrel::task_type_audio, 0x80001234, 0x80110B5C);
    const std::vector<std::uint8_t> data = put_data(0x80110B58);

    EXPECT_TRUE(vexo::rsp::run_task(rdram, task));

    ASSERT_EQ(last_call.count, 1);
    EXPECT_EQ(last_call.rdram, rdram);
    EXPECT_EQ(last_call.ucode, 0x80001234u);
    for (std::uint32_t k = 0; k < vexo::rsp::dmem_data_size; ++k) {
        ASSERT_EQ(dmem_byte(last_call.dmem_at_entry, k), data[k]) << "DMEM byte " << k;
    }
    // The record lands word for word, as it lies in RDRAM.
    EXPECT_EQ(std::memcmp(last_call.dmem_at_entry.data() + 0xFC0, task, 64), 0);
}

TEST_F(RspTaskTest, ATaskWithoutMicrocodeIsReportedAndLeavesDmemAlone) {
    // Filling DMEM with 0xC3 first lets the last check catch any byte the refused task would have
    // written.
    std::fill(dmem, dmem + dmem_size, std::uint8_t{0xC3});
    ostrel::OSTask* task = put_task(7, 0x80001234, 0x80110B58);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexo::rsp::run_task(rdram, task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No registered RSP ucode for 7 (returned `nullptr`)\n");

    EXPECT_EQ(looked_up_type, 7u);
    EXPECT_EQ(last_call.count, 0);
    EXPECT_TRUE(std::all_of(dmem, dmem + dmem_size, [](std::uint8_t b) { return b == 0xC3; }));
}

TEST_F(RspTaskTest, AnyExitReasonButOneIsAFailure) {
    ostrel::OSTask* task = put_task(ostrel::task_type_audio, 0x80001234, 0x80110B58);
    // Zero, a larger value and a negative one all count as failure; the 2 in the message is the
    // task's type, the same number the missing-lookup test prints for an audio task.
    for (const std::int32_t reason : {0, 3, -1}) {
        exit_reason = reason;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(vexo::rsp::run_task(rdram, task));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "RSP ucode 2 exited unexpectedly. exit_reason: " + std::to_string(reason) + "\n");
    }
}

TEST_F(RspTaskTest, TheGapBetweenDataAndTaskKeepsWhatTheLastTaskLeft) {
    // The first run uses marking_ucode for every type and leaves 0x5A in the gap; the second run
    // goes back to fake_ucode, so its snapshot shows what the second load left there.
    vexo::rsp::set_ucode_lookup({[](const ostrel::OSTask*) -> vexo::rsp::UcodeFunction { return marking_ucode; }});
    ostrel::OSTask* task = put_task(ostrel::task_type_audio, 0x80001234, 0x80110B58);
    put_data(0x80110B58);
    ASSERT_TRUE(vexo::rsp::run_task(rdram, task));

    vexo::rsp::set_ucode_lookup({audio_only_lookup});
    ASSERT_TRUE(vexo::rsp::run_task(rdram, task));
    EXPECT_TRUE(std::all_of(last_call.dmem_at_entry.begin() + 0xF80, last_call.dmem_at_entry.begin() + 0xFC0,
                            [](std::uint8_t b) { return b == 0x5A; }));
}

TEST_F(RspTaskTest, WithoutARegisteredLookupNoTaskRuns) {
    // A lookup that holds no function gives the same message as one that returns nullptr.
    vexo::rsp::set_ucode_lookup({nullptr});
    ostrel::OSTask* task = put_task(ostrel::task_type_audio, 0x80001234, 0x80110B58);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexo::rsp::run_task(rdram, task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No registered RSP ucode for 2 (returned `nullptr`)\n");
}

}  // namespace
