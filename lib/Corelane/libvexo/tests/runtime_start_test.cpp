// The whole runtime start with a synthetic game, one start per process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <string>

#include "ostrel/threads.hpp"
#include "platform/thread.hpp"
#include "recording_renderer.hpp"
#include "scratch_folder.hpp"
#include "start_test_game.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"
#include "vexo/overlays.hpp"
#include "vexo/runtime.hpp"
#include "vexo/runtime_start.hpp"

namespace {

using namespace std::chrono_literals;
using ostrel_test::RendererCallKind;

// Game addresses for the thread that game_entry starts after the exit request: its record, the top
// of its stack, and the word it writes once the runtime start has returned.
constexpr std::uint32_t late_thread_record = 0x80200000;
constexpr std::uint32_t late_thread_stack = 0x80280000;
constexpr std::uint32_t late_thread_argument = 0x1234;
constexpr std::uint32_t late_write_address = 0x80200800;
// init_video returns this token; the test expects the same value in open_window and frame_update,
// which shows it is passed through unchanged.
constexpr std::uintptr_t video_token = 42;

// The sentinel starting values (-1 and 0xFF) show any field that the game code never reached.
struct Observed {
    std::uint8_t* rdram = nullptr;
    int on_init_calls = 0;
    int on_init_calls_at_entry = -1;
    int entry_calls = 0;
    bool entry_on_game_thread = false;
    std::string entry_thread_name;
    std::uint8_t entry_fpu_mode = 0xFF;
    // It is atomic because a game thread increments it while the test thread reads it.
    std::atomic<int> thread_setup_calls{0};
    std::uint64_t late_a0 = 0;
    std::uint64_t late_sp = 0;
    std::uint8_t late_fpu_mode = 0xFF;
    std::uintptr_t frame_update_token = 0;
    std::uintptr_t open_window_token = 0;
} observed;

// Hand-offs between threads: late_thread_started goes from the late thread to game_entry,
// runtime_returned goes from the test to the late thread, and late_thread_wrote goes back to the
// test. Nothing releases never, so the late thread stays blocked and never returns.
std::binary_semaphore late_thread_started{0};
std::binary_semaphore runtime_returned{0};
std::binary_semaphore late_thread_wrote{0};
std::binary_semaphore never{0};

void count_start_on_init(std::uint8_t* rdram, MipsContext*) {
    ++observed.on_init_calls;
    // The test expects this init hook to run exactly once, before the entry.
    start_test::map_game_section(rdram);
}

void switch_to_64bit_fpu(std::uint8_t*, MipsContext* ctx) {
    ++observed.thread_setup_calls;
    // Thread set-up hook. The test expects one call, for the late thread only, so that thread sees
    // mode 1 while the entry thread sees 0.
    vexo::set_fpu_64bit_mode(ctx);
}

// A game thread started after the exit request: it still runs once the runtime start
// has returned, and writes to RDRAM then.
void late_thread(std::uint8_t* rdram, MipsContext* ctx) {
    observed.late_a0 = ctx->gpr[vexo::reg::a0];
    observed.late_sp = ctx->gpr[vexo::reg::sp];
    observed.late_fpu_mode = ctx->fpu_64bit_mode;
    late_thread_started.release();
    // Waits until start_runtime has returned, so the store below shows that RDRAM can still be
    // used afterwards.
    runtime_returned.acquire();
    vexo::store_u32(rdram, late_write_address, 0xC0FFEE00);
    late_thread_wrote.release();
    never.acquire();
}

void mapped_function(std::uint8_t*, MipsContext*) {}

// The game's entry: asks the program to end at once, then starts one more game thread
// (the current game is gone by then) and returns when that thread runs.
void game_entry(std::uint8_t* rdram, MipsContext* ctx) {
    ++observed.entry_calls;
    observed.rdram = rdram;
    observed.entry_on_game_thread = ostrel::is_game_thread();
    observed.entry_thread_name = platform::current_thread_name();
    observed.entry_fpu_mode = ctx->fpu_64bit_mode;
    observed.on_init_calls_at_entry = observed.on_init_calls;

    // Exit is requested before the thread is created, so the test also shows that a thread created
    // after the request is still set up and runs.
    vexo::request_exit();
    ostrel::create_thread(rdram, late_thread_record, 5, start_test::boot_function_vram, late_thread_argument,
                          late_thread_stack, 10);
    ostrel::start_thread(rdram, late_thread_record);
    // On a timeout, 0xEE replaces the recorded mode, so the expectation of 1 fails instead of the
    // test hanging.
    if (!late_thread_started.try_acquire_for(10s)) observed.late_fpu_mode = 0xEE;
}

std::uintptr_t init_video() { return video_token; }

int window_marker = 0;
ostrel::renderer::WindowHandle open_window(std::uintptr_t token) {
    observed.open_window_token = token;
    // The test expects this window pointer to reach the renderer's context creation.
    return {&window_marker, 7};
}

void record_frame_update(std::uintptr_t token) { observed.frame_update_token = token; }
// Used when no game is chosen: the first frame update ends the start.
void exit_on_frame_update(std::uintptr_t) { vexo::request_exit(); }

class RuntimeStart : public ::testing::Test {
protected:
    void SetUp() override {
        ostrel_test::use_renderer_script(&script);
        // Installs the synthetic game under the scratch folder, with the functions above as its
        // entry, init hook, thread set-up, late thread and mapped function.
        start_test::install_game(data.path(), start_test::cartridge_image(), game_entry, count_start_on_init,
                                 switch_to_64bit_fpu, late_thread, mapped_function);
        config.renderer_callbacks = {ostrel_test::create_recording_context, nullptr};
        config.gfx_callbacks = {init_video, open_window, record_frame_update};
    }

    void start(std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "program");
        config.argc = static_cast<std::int32_t>(arguments.size());
        // argv points into the local vector, which lives until the synchronous start_runtime call
        // returns.
        config.argv = arguments.data();
        vexo::start_runtime(config);
    }

    ScratchFolder data;
    ostrel_test::RendererScript script;
    vexo::StartConfig config;
};

TEST_F(RuntimeStart, GameOptionStartsTheGameAndAnExitRequestEndsTheStartWithItsThreadsJoined) {
    start({"--game", start_test::mod_game_id});

    ASSERT_EQ(observed.entry_calls, 1);
    EXPECT_TRUE(observed.entry_on_game_thread);
    EXPECT_EQ(observed.entry_thread_name, "Game Start Thread");
    EXPECT_EQ(observed.on_init_calls_at_entry, 1);
    EXPECT_EQ(observed.entry_fpu_mode, 0);
    EXPECT_EQ(script.count(RendererCallKind::Shutdown), 1u) << "the Gfx thread ended after the main loop";
    EXPECT_EQ(observed.open_window_token, video_token);
    EXPECT_EQ(script.created_with_window, &window_marker);
    EXPECT_EQ(observed.frame_update_token, video_token);

    std::uint8_t* rdram = observed.rdram;
    // Fixed words that the start stores in low RDRAM before the game runs.
    EXPECT_EQ(vexo::load_u32(rdram, 0x80000300), 1u);
    EXPECT_EQ(vexo::load_u32(rdram, 0x80000308), 0xB0000000u);
    EXPECT_EQ(vexo::load_u32(rdram, 0x8000030C), 0u);
    EXPECT_EQ(vexo::load_u32(rdram, 0x80000318), 0x00800000u);
    // The boot copy covers 1 MiB from 0x80000400; offsets 0 through 0xFFFFC check its first and
    // last words and some words in between.
    for (std::uint32_t offset : {0u, 4u, 0x100u, 0x7FFF0u, 0xFFFFCu}) {
        EXPECT_EQ(vexo::load_u32(rdram, 0x80000400 + offset), start_test::image_word(start_test::boot_rom_offset + offset))
            << "boot copy at +" << offset;
    }
    for (std::size_t i = 0; i < start_test::patch_data().size(); ++i) {
        EXPECT_EQ(vexo::load_u8(rdram, vexo::overlays::patch_section_vram + static_cast<std::uint32_t>(i)),
                  start_test::patch_data()[i]);
    }
    // The mapped section is checked at its first word, one word inside and its last word at
    // 0xFFFC.
    for (std::uint32_t offset : {0u, 0x100u, 0xFFFCu}) {
        EXPECT_EQ(vexo::load_u32(rdram, start_test::mapped_vram + offset),
                  start_test::image_word(start_test::mapped_rom_offset + offset))
            << "mapped section at +" << offset;
    }
    EXPECT_EQ(vexo::overlays::find_function(start_test::mapped_function_vram), &mapped_function);

    EXPECT_EQ(observed.thread_setup_calls.load(), 1) << "the late thread found the game's thread set-up";
    EXPECT_EQ(observed.late_fpu_mode, 1);
    EXPECT_EQ(observed.late_a0, late_thread_argument);
    // The thread's sp sits 16 bytes below the stack top passed to create_thread, sign-extended to
    // 64 bits.
    EXPECT_EQ(observed.late_sp, vexo::sign_extend(late_thread_stack - 16));

    // A game thread outlives the start: RDRAM must still be there for it.
    runtime_returned.release();
    ASSERT_TRUE(late_thread_wrote.try_acquire_for(10s));
    EXPECT_EQ(vexo::load_u32(rdram, late_write_address), 0xC0FFEE00u);
}

TEST_F(RuntimeStart, AnExitRequestBeforeAnyGameEndsTheStartWithoutRunningTheGame) {
    // With no --game the start keeps running its main loop; this frame callback requests exit so
    // the start ends.
    config.gfx_callbacks.frame_update = exit_on_frame_update;
    start({});
    EXPECT_EQ(observed.entry_calls, 0);
    EXPECT_EQ(observed.on_init_calls, 0);
    EXPECT_FALSE(vexo::game_entry_reached());
    EXPECT_EQ(vexo::game_status().load(), static_cast<std::uint32_t>(vexo::GameStatus::Quitting));
    // The Gfx side still shuts down exactly once, even though no game ran.
    EXPECT_EQ(script.count(RendererCallKind::Shutdown), 1u);
}

}  // namespace
