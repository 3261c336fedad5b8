// From the entry function to the main loop: the boot routine's memory clear and
// signature, the boot threads, the main thread's start-up, and the first two retraces,
// which start two frames whose graphics tasks reach the scheduler.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core_services.hpp"
#include "ostrel/threads.hpp"

namespace {

using core_test::CoreTest;

constexpr std::uint32_t R = 0x8013D8C0;
constexpr std::uint32_t main_queue = 0x8013D3D0;
constexpr std::uint32_t sched = 0x80139020;
constexpr std::uint32_t frame_buffers[] = {0x80700000, 0x80720000};
constexpr std::uint32_t width = 64, height = 48;
constexpr std::uint32_t mode_table = 0x80104EC0;
constexpr std::uint32_t mode_switch_pending = 0x00286808;
constexpr std::int32_t thread0_priority = 50, thread0_idle_priority = 1, thread1_priority = 10,
                       sched_priority = 30, boot_priority = 5;
constexpr char signature[] = "SIGNATURE-TEXT!";  // 15 bytes

class BootTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        for (std::uint32_t i = 0; i < 15; ++i) put_u8(0x800F2180 + i, static_cast<std::uint8_t>(signature[i]));
        put_u32(0x80104F20, thread0_idle_priority);
        put_u32(0x80104F24, thread0_priority);
        put_u32(0x80104F34, thread1_priority);
        put_u32(0x80104F48, sched_priority);
        put_u32(0x80000300, 1);  // NTSC
        put_f32(0x800FB0C0, 50.0f);
        put_f32(0x800FB0C4, 60.0f);
        put_u32(0x800FB09C, 0);  // empty start-up text
    }

    // The later subsystems' start-up and frame routines do nothing; the video set-up
    // leaves two small frame buffers and the display-list halves.
    void fake_later_subsystems() {
        for (MipsFunction quiet :
             {game::xfer_start_threads, game::cartdev_set_query_hook, game::viewset_clear, game::plist_clear,
              game::s0_entries_reset, game::viewset_init, game::plist_build, game::world_load_level,
              game::nametab_load, game::input_init, game::s1_rec_clear_9c, game::pak_save_init,
              game::ui_frontend_start, game::input_watch_all, game::state_defaults_init, game::current_rec_reset,
              game::main_quad_init, game::main_dir_init, game::audio_init_caller, game::input_stub,
              game::input_stub_e, game::frame_user_begin, game::tex_cache_reset, game::gfx_frame_reset,
              game::gfx_light_swap, game::input_pak_scan, game::view_cameras_update, game::input_latch_all,
              game::ui_input_dispatch, game::ui_frame_update, game::gfx_set_rendermode, game::gfx_set_combine,
              game::gfx_cache_reset, game::video_mode_word, game::current_rec_frame, game::mem_frame_tick,
              game::float_helper_1257, game::current_rec_release, game::snd_req_stop_all_except,
              game::input_rumble_req_a, game::vmode_on_retrace, game::input_start_read}) {
            fake(quiet, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        }
        fake(game::rom_block_word, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x4000ABCD); });
        fake(game::frame_user_end, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        fake(game::gfx_buffers_clear_record, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx_buffers_setup, [this](std::uint8_t*, MipsContext*) {
            put_u32(0x801149D0, 2);
            put_u32(0x801149E0, width);
            put_u32(0x801149E4, height);
            put_u32(0x80177660, frame_buffers[0]);
            put_u32(0x80177664, frame_buffers[1]);
            put_u32(0x80177650, 0x80740000);  // z-buffer
            put_u32(0x80177620, 0x80760000);  // display-list halves: starts and bounds
            put_u32(0x80177630, 0x80768000);
            put_u32(0x80177640, 0x80770000);
            put_u32(0x80177610, 0x80778000);
            put_u32(0x80177680, 0x80780000);  // RDP output
            put_u32(0x801775D0, 0x8000);
        });
        fake(game::osSpTaskStartGo, [this](std::uint8_t*, MipsContext* c) { started_.push_back(vexo::arg_u32(c, 0)); });
    }

    // Runs the boot from a thread below every game thread, then `after` on that thread.
    void boot(std::function<void(MipsContext*)> after) {
        const std::uint32_t idle = spawn_idle(99, 0);
        const std::uint32_t booting = spawn_with_context(100, boot_priority, [this, idle, after](MipsContext* c) {
            ostrel::start_thread(rdram, idle);
            game::abi::call(rdram, c, game::boot_entry, {});
            after(c);
            finish();
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        });
        ostrel::start_thread(rdram, booting);
        ASSERT_TRUE(wait_finished());
    }

    std::vector<std::uint32_t> started_;
};

TEST_F(BootTest, TheBootRoutineWritesTheSignatureAndClearsTheDynamicMemory) {
    fake(game::boot_start_threads, [](std::uint8_t*, MipsContext*) {});
    for (std::uint32_t addr : {0x80114B60u, 0x80130000u, 0x8018FFFCu, 0x801252B0u}) put_u32(addr, 0xDEADBEEF);
    put_u32(0x80190000, 0xDEADBEEF);
    call(game::boot_init, {});
    EXPECT_EQ(v0(), 0u);
    std::string text;
    for (std::uint32_t i = 0; i < 16; ++i) text.push_back(static_cast<char>(u8_at(0x800FFE10 + i)));
    EXPECT_EQ(text, std::string(signature, 16));
    // The count rate is stored after the clear, inside the cleared range.
    EXPECT_EQ(u32_at(0x80171B40 + 4), 46875000u);
    put_u32(0x80171B40 + 4, 0);
    for (std::uint32_t addr = 0x80114B60; addr < 0x80190000; addr += 4) {
        if (u32_at(addr) != (addr == 0x801252B0 ? 1u : 0u)) ADD_FAILURE() << std::hex << addr;
    }
    EXPECT_EQ(u32_at(0x80190000), 0xDEADBEEFu);
}

TEST_F(BootTest, OnlyTheSignatureAndTheBootFlagAreKeptFromAClear) {
    for (auto [addr, clearable] : {std::pair{0x000FFE10u, 0u}, {0x800FFE1Fu, 0u}, {0x800FFE20u, 1u},
                                   {0x800FFE0Cu, 1u}, {0x001252B0u, 0u}, {0x801252B4u, 1u}}) {
        call(game::boot_is_clearable_addr, {addr});
        EXPECT_EQ(v0(), clearable) << std::hex << addr;
    }
}

TEST_F(BootTest, BootReachesTheMainLoopWhichStartsFramesOnRetracesAndFadesOutOnPreReset) {
    fake_later_subsystems();
    put_u32(mode_table + 12 * 3 + 4, mode_switch_pending);  // the transition mode moves on
    std::int32_t main_priority = 0, idle_priority = 0, sched_thread_priority = 0;
    std::uint32_t credit_after_start = 0, mode_after_retraces = 0, credit_after_retraces = 0,
                  credit_after_task_done = 0;
    std::vector<std::string> rumble;
    fake(game::input_rumble_stop_ports, [&rumble](std::uint8_t*, MipsContext*) { rumble.push_back("stop ports"); });
    // The image's data may hold a controller count; the controllers are still set up while the
    // console library has reported no pattern of them.
    put_u8(0x80103282, 4);
    put_u8(0x80103281, 0);
    bool controllers_set_up = false;
    fake(game::input_init, [&controllers_set_up](std::uint8_t*, MipsContext* c) {
        controllers_set_up = true;
        vexo::return_s32(c, 0);
    });
    boot([&](MipsContext* c) {
        main_priority = ostrel::get_thread_priority(rdram, 0x8013D680);
        idle_priority = ostrel::get_thread_priority(rdram, 0x8013D440);
        sched_thread_priority = ostrel::get_thread_priority(rdram, sched + 0xB0);
        credit_after_start = u32_at(R + 0x28870);
        for (int retrace = 0; retrace < 2; ++retrace) {
            game::abi::call(rdram, c, game::osSendMesg, {main_queue, sched, 1});
        }
        mode_after_retraces = u32_at(R + 0x2881C);
        credit_after_retraces = u32_at(R + 0x28870);
        // In the transition mode a finished frame only adds credit.
        put_u32(R + 0x2881C, 3);
        game::abi::call(rdram, c, game::osSendMesg, {main_queue, R + 0x138 + 0xF0, 1});
        credit_after_task_done = u32_at(R + 0x28870);
        game::abi::call(rdram, c, game::osSendMesg, {main_queue, sched + 0x20, 1});  // pre-reset
    });

    // Start-up: threads, queues, scheduler, game record and frame ring.
    EXPECT_EQ(u32_at(0x801252B0), 1u);
    EXPECT_EQ(main_priority, thread1_priority);
    EXPECT_EQ(idle_priority, thread0_idle_priority);
    EXPECT_EQ(sched_thread_priority, sched_priority);
    EXPECT_EQ(u8_at(0x801157E0), 1);  // the stacks' fill bytes
    EXPECT_EQ(u8_at(0x8011D7E0), 7);
    EXPECT_EQ(u32_at(main_queue + 0x10), 4096u);
    EXPECT_EQ(u32_at(main_queue + 0x14), 0x801393D0u);
    EXPECT_EQ(u32_at(sched + 0x2E0), 0x8013D670u);
    EXPECT_EQ(u32_at(0x8013D670 + 4), main_queue);
    EXPECT_EQ(f32_at(0x8013D8B0), 60.0f);
    EXPECT_EQ(u32_at(R + 0x3AC), 0x0000ABCDu);
    EXPECT_EQ(credit_after_start, 2u);
    EXPECT_TRUE(controllers_set_up);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t f = R + 0x138 * i, other = R + 0x138 * (1 - i);
        EXPECT_EQ(u16_at(f + 0xF0), 2u);
        EXPECT_EQ(u32_at(f + 0x110), frame_buffers[i]);
        EXPECT_EQ(u32_at(f + 0x128), other);
        EXPECT_EQ(u32_at(f + 0x12C), other);
    }

    // Two retraces: the transition mode gave way to mode 2 and both credits were spent.
    EXPECT_EQ(mode_after_retraces, 2u);
    EXPECT_EQ(credit_after_retraces, 0u);
    EXPECT_EQ(u32_at(0x80104E70), 3u);  // frames submitted, the start-up's step included
    // The first frame (record 1, built in display-list half 1) runs on the RSP; the second
    // waits at the head of the graphics list.
    const std::uint32_t first = R + 0x138, second = R;
    ASSERT_EQ(started_, std::vector<std::uint32_t>{first + 0x30});
    const std::uint32_t t = first + 0x30;
    EXPECT_EQ(u32_at(t), 1u);               // graphics task
    EXPECT_EQ(u32_at(t + 0x10), 0x801108B0u);  // microcode
    // The task's data: the frame's display list, from its start in half 1, and its length.
    EXPECT_EQ(u32_at(first + 0x114), 0x80770000u);
    EXPECT_EQ(u32_at(t + 0x30), 0x80770000u);
    EXPECT_EQ(u32_at(t + 0x34), u32_at(first + 0x11C));
    EXPECT_NE(u32_at(t + 0x34), 0u);
    EXPECT_EQ(u32_at(sched + 0x2F4), first + 0x20);
    EXPECT_EQ(u32_at(sched + 0x2E8), second + 0x20);
    EXPECT_EQ(u32_at(second + 0x114), 0x80760000u);
    EXPECT_EQ(credit_after_task_done, 1u);
    EXPECT_EQ(u32_at(0x8013D3F0), R + 0x138);

    // The pre-reset: the signature's first byte goes, rumble stops and a fast fade-out
    // towards the transition mode starts with the reset pending.
    EXPECT_EQ(u8_at(0x800FFE10), 0);
    EXPECT_EQ(u8_at(0x800FFE11), static_cast<std::uint8_t>(signature[1]));
    EXPECT_EQ(rumble, std::vector<std::string>{"stop ports"});
    EXPECT_EQ(u8_at(R + 0x28824), 1);
    EXPECT_EQ(u8_at(R + 0x28825), 2);
    EXPECT_EQ(u32_at(R + 0x28820), 3u);
    EXPECT_EQ(u32_at(R + 0x28830), 1u);

    // Each list was opened at its start and closed with a full sync and an end.
    for (std::uint32_t f : {first, second}) {
        const std::uint32_t end = u32_at(f + 0x114) + u32_at(f + 0x11C);
        EXPECT_EQ(u32_at(u32_at(f + 0x114)), 0xDB060000u);
        EXPECT_EQ(u32_at(end - 16), 0xE9000000u);
        EXPECT_EQ(u32_at(end - 8), 0xDF000000u);
    }
}

}  // namespace
