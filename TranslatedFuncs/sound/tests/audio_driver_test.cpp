// The audio start-up, the audio thread's rounds of frames under the port's throttle and
// one audio frame from synthesis to the audio interface.

#include <array>
#include <bit>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "../audio_driver_records.hpp"
#include "audio_throttle.hpp"
#include "ostrel/messages.hpp"
#include "rom_mapping.hpp"
#include "server_fixture.hpp"

namespace sound_test {
namespace {

namespace drv = game::audio_driver;
namespace fr = game::audio_frame_record;

constexpr std::uint32_t heap = 0x80470000;
constexpr std::uint32_t heap_memory = 0x80600000;
constexpr std::uint32_t synth_config = 0x80480000;
constexpr std::uint32_t driver_config = 0x80480100;
// Address of the f32 that, multiplied by the rate osAiSetFrequency returns, gives the frame size:
// 22050 / 60 = 367.5, which the start-up rounds up to 368.
constexpr std::uint32_t frame_size_factor = 0x800F9658;

class AudioStartTest : public ServerTest {
protected:
    // One MiB of heap at heap_memory. The driver configuration supplies the rate 22050, the value
    // 1 and a command-list length of 2048.
    void SetUp() override {
        ServerTest::SetUp();
        call(game::alHeapInit, {heap, heap_memory, 0x100000});
        put_u32(synth_config + 0x14, heap);
        put_u32(driver_config + 0, 22050);
        put_u32(driver_config + 4, 1);
        put_u32(driver_config + 8, 2048);
        put_f32(frame_size_factor, 1.0f / 60.0f);
        // Returns rate instead of the requested frequency, so a test can control the frame size
        // through the returned rate.
        fake(game::osAiSetFrequency, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"frequency", {vexo::arg_u32(c, 0)}});
            vexo::return_s32(c, rate);
        });
        log_calls(game::alInit, "al_init", 2);
        log_calls(game::osSetEventMesg, "event", 3);
        log_calls(game::osCreateThread, "thread", 6);
        log_calls(game::osStartThread, "start", 1);
    }

    // Priority 12 shows up as the last argument of osCreateThread.
    void start() { call(game::audio_start_thread, {synth_config, 12, driver_config}); }

    std::int32_t rate = 22050;
};

TEST_F(AudioStartTest, TheStartUpBuildsTheBuffersAndStartsTheThreadWithAFramePending) {
    start();
    EXPECT_EQ(calls, (std::vector<Call>{{"frequency", {22050}},
                                        {"al_init", {drv::synth_globals, synth_config}},
                                        {"event", {6, drv::frame_queue, 7}},
                                        {"thread", {drv::thread, 8, 0x00243EC0, 0, 0x801227E0, 12}},
                                        {"start", {drv::thread}}}));
    EXPECT_EQ(u32_at(synth_config + 0x10), 0x00244220u);
    EXPECT_EQ(u32_at(synth_config + 0x18), 22050u);
    EXPECT_EQ(s32_at(drv::frame_samples), 368);  // 367.5 rounded up to a multiple of 16

    // DMA buffer records are 20 bytes, linked through their first word with a null at the end, and
    // each points to its own 0x300-byte buffer taken from the heap in order.
    for (std::uint32_t i = 0; i < drv::dma_buffer_count; ++i) {
        const std::uint32_t rec = drv::dma_buffers + 20 * i;
        EXPECT_EQ(u32_at(rec + 0x10), heap_memory + 0x300 * i) << i;
        EXPECT_EQ(u32_at(rec + 0x00), i + 1 < drv::dma_buffer_count ? rec + 20 : 0u) << i;
    }
    const std::uint32_t lists = heap_memory + 60 * 0x300;
    EXPECT_EQ(u32_at(drv::command_lists), lists);
    // Two command lists of 2048 eight-byte commands each, placed one after the other after the DMA
    // buffers.
    EXPECT_EQ(u32_at(drv::command_lists + 4), lists + 2048 * 8);
    EXPECT_EQ(u32_at(drv::command_list_length), 2048u);
    // Three frame records follow, each made of its header (fr::size bytes) and then a buffer of
    // 368 samples at 4 bytes each.
    std::uint32_t next = lists + 2 * 2048 * 8;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t r = u32_at(drv::frame_records + 4 * i);
        EXPECT_EQ(r, next);
        EXPECT_EQ(u32_at(r + fr::buffer), r + fr::size);
        next = r + fr::size + 368 * 4;
        EXPECT_EQ(u32_at(r + fr::task_type), 2u);
        EXPECT_EQ(u32_at(r + fr::code), 0x80112DD0u);
        EXPECT_EQ(u32_at(r + fr::code_data_size), 0x800u);
        EXPECT_EQ(u32_at(r + fr::reply_queue), drv::reply_queue);
        EXPECT_EQ(u32_at(r + fr::reply_message), r);
    }
    EXPECT_EQ(u32_at(drv::heap_pointer), heap);
    // The thread stack is filled with 0x08 at both ends.
    EXPECT_EQ(u8_at(drv::stack), 0x08);
    EXPECT_EQ(u8_at(drv::stack + drv::stack_size - 1), 0x08);
    // A receive with flag 0 does not block; the 0 result shows a message was already queued.
    call(game::osRecvMesg, {drv::frame_queue, 0x80480200, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(0x80480200), 7u);  // the first frame is built without an event
}

TEST_F(AudioStartTest, TheFrameSizeIsRoundedUpToAWholeSampleAndAMultipleOf16) {
    // With a rate of 1 the frame size equals the factor, so the cases test the rounding alone:
    // 368.1 becomes 384 and 0.5 becomes 16.
    rate = 1;  // the frame size is then the factor itself
    for (const auto& [factor, samples] : {std::pair{367.5f, 368}, std::pair{368.0f, 368}, std::pair{368.1f, 384},
                                          std::pair{16.0f, 16}, std::pair{0.5f, 16}}) {
        put_f32(frame_size_factor, factor);
        start();
        EXPECT_EQ(s32_at(drv::frame_samples), samples) << factor;
    }
}

// Thrown by the osRecvMesg fake when its script is empty, to break out of the audio thread's loop.
struct EndOfScript {};

class AudioThreadTest : public ServerTest {
protected:
    static constexpr std::uint32_t records[3] = {0x80700000, 0x80700100, 0x80700200};
    static constexpr std::uint32_t nodes[3] = {0x80710000, 0x80710100, 0x80710200};

    void SetUp() override {
        ServerTest::SetUp();
        for (std::uint32_t i = 0; i < 3; ++i) put_u32(drv::frame_records + 4 * i, records[i]);
        // The counter starts at 4; the checks show frames 4 and 5 using records 1 and 2, the
        // counter modulo 3.
        put_u32(drv::frame_counter, 4);
        log_calls(game::sched_add_client, "client", 3);
        fake(game::osRecvMesg, [this](std::uint8_t*, MipsContext* c) {
            if (messages.empty()) throw EndOfScript{};
            put_u32(vexo::arg_u32(c, 1), messages.front());
            messages.pop_front();
            vexo::return_s32(c, 0);
        });
        // Each answer is popped in turn. When the script is exhausted the fake returns
        // ai_status_full, so the thread stops building frames.
        fake(varkon::varkon_audio_throttle, [this](std::uint8_t*, MipsContext* c) {
            std::uint32_t answer = varkon::ai_status_full;
            if (!throttle.empty()) {
                answer = throttle.front();
                throttle.pop_front();
            }
            vexo::return_u32_zero_extended(c, answer);
        });
        // Advances the frame counter the way a real frame would, so the next frame picks the next
        // record.
        fake(game::audio_frame, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"frame", {vexo::arg_u32(c, 0)}});
            put_u32(drv::frame_counter, u32_at(drv::frame_counter) + 1);
            vexo::return_s32(c, 1);
        });
        // Three codebook copies with their countdowns.
        put_u32(drv::codebook_list, nodes[0]);
        put_u32(nodes[0], nodes[1]);
        put_u32(nodes[1], nodes[2]);
        // Countdowns 3, 0 and 1. After two rounds they read 1, 0 and 0, so a countdown already at
        // 0 stays at 0.
        for (std::uint32_t i = 0; i < 3; ++i) put_u16(nodes[i] + 8, static_cast<std::uint16_t>(std::array{3, 0, 1}[i]));
    }

    void run() {
        // The thread only returns through EndOfScript, once every scripted message is used.
        EXPECT_THROW(call(game::audio_thread, {0}), EndOfScript);
    }

    std::deque<std::uint32_t> messages;
    std::deque<std::uint32_t> throttle;
};

TEST_F(AudioThreadTest, EachAudioEventBuildsFramesUntilTheThrottleRefuses) {
    constexpr std::uint32_t retrace = 0x80139020;  // a scheduler message: a pointer
    // The first event builds frames until the throttle answers 0x80000000. The second event gets
    // that answer at once.
    messages = {retrace, 7, 1, 4, 7};
    throttle = {0, 0, 0x80000000, 0x80000000};
    run();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().name, "client");
    EXPECT_EQ(calls.front().args[0], 0x80139020u);
    EXPECT_EQ(calls.front().args[2], drv::frame_queue);
    // Frames 4 and 5 use records 1 and 2; the second event gets no frame.
    EXPECT_EQ(std::vector<Call>(calls.begin() + 1, calls.end()),
              (std::vector<Call>{{"frame", {records[1]}}, {"frame", {records[2]}}}));
    EXPECT_EQ(u16_at(nodes[0] + 8), 1u);  // two rounds: counted down twice
    EXPECT_EQ(u16_at(nodes[1] + 8), 0u);
    EXPECT_EQ(u16_at(nodes[2] + 8), 0u);
}

class AudioFrameTest : public ServerTest {
protected:
    static constexpr std::uint32_t record = 0x80720000;
    static constexpr std::uint32_t buffer = 0x80730000;
    static constexpr std::uint32_t lists[2] = {0x80740000, 0x80750000};

    // With command index 1 the frame uses lists[1], and after submitting it sets the index to 0.
    void SetUp() override {
        ServerTest::SetUp();
        put_u32(record + fr::buffer, buffer);
        put_u32(drv::frame_samples, 368);
        put_u32(drv::command_lists, lists[0]);
        put_u32(drv::command_lists + 4, lists[1]);
        put_u32(drv::command_index, 1);
        log_calls(game::audio_dma_complete, "dma_complete", 0);
        log_calls(game::snd_req_lock, "lock", 0);
        log_calls(game::snd_req_unlock, "unlock", 0);
        // Writes the command count through the second argument and returns a pointer past the
        // commands.
        fake(game::alAudioFrame, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"synthesize", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)}});
            put_u32(vexo::arg_u32(c, 1), commands);
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0) + 8 * commands + 3));
        });
        log_calls(game::osWritebackDCacheAll, "writeback", 0);
        log_calls(game::sched_submit_task, "submit", 2);
        log_calls(game::snd_req_update, "update", 0);
        log_calls(game::osRecvMesg, "wait", 1);
        log_calls(game::osAiSetNextBuffer, "ai_buffer", 2);
    }

    std::uint32_t commands = 40;
};

// Order: DMA completion, synthesis under the request lock, cache writeback, task submission,
// request update, wait for the reply, and then the buffer is handed to the audio interface.
// Synthesis gets the buffer address with its top three bits cleared, while the audio interface
// gets the address itself and 368 × 4 bytes.
TEST_F(AudioFrameTest, AFrameRunsOneAudioTaskAndQueuesOneBufferOfTheFrameSize) {
    call(game::audio_frame, {record, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(calls, (std::vector<Call>{{"dma_complete", {}},
                                        {"lock", {}},
                                        {"synthesize", {lists[1], buffer & 0x1FFFFFFF, 368}},
                                        {"unlock", {}},
                                        {"writeback", {}},
                                        {"submit", {0x80139020, record + fr::task}},
                                        {"update", {}},
                                        {"wait", {drv::reply_queue}},
                                        {"ai_buffer", {buffer, 368 * 4}}}));
    EXPECT_EQ(u16_at(record + fr::samples), 368u);
    EXPECT_EQ(u32_at(record + fr::commands), lists[1]);
    EXPECT_EQ(u32_at(record + fr::commands_size), 40u * 8);
    EXPECT_EQ(u32_at(drv::command_index), 0u);
}

// With no commands the frame stops after unlocking: no task, no buffer, a return value of 0, and
// the command index left as it was.
TEST_F(AudioFrameTest, AFrameWithoutCommandsGivesNoTaskAndNoBuffer) {
    commands = 0;
    call(game::audio_frame, {record, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(call_names(), (std::vector<std::string>{"dma_complete", "lock", "synthesize", "unlock"}));
    EXPECT_EQ(u32_at(drv::command_index), 1u);
}

}  // namespace
}  // namespace sound_test
