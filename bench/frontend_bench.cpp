// One frame of a front-end screen: the update pass and the draw pass over a screen whose root
// holds 10 panels of 19 items each (200 objects below the root), a box cursor gliding between
// items and a view child firing its bursts, in microseconds per frame beside the 16.7 ms of a
// 60 Hz frame (the limit). The items draw their filled boxes; the images carry no data, so
// the cursor and the particles find nothing to draw but walk the whole way to that answer.
// The focus moves every 20 frames, so the cursor keeps gliding.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "../TranslatedFuncs/support/abi.hpp"
#include "fastest_round.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "game_memory.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr std::uint32_t heap_start = 0x80500000;
constexpr std::uint32_t heap_end = 0x80A00000;
constexpr std::uint32_t display_list = 0x80E00000;
constexpr std::uint32_t frame_list_record = 0x80DF0000;  // the frame's display-list record
constexpr std::uint32_t frame_record_ptr = 0x8013DC68;
constexpr std::uint32_t list_record_start = 0x114;
constexpr std::uint32_t list_capacity_word = 0x801149D4;  // in commands
constexpr std::uint32_t list_capacity = 0x10000;
constexpr double frame_limit_us = 1e6 / 60.0;
constexpr float frame_time = 1.0f / 60.0f;
constexpr std::uint32_t panels = 10;
constexpr std::uint32_t items_per_panel = 19;

// Object record fields the set-up writes (the front end's object record).
constexpr std::uint32_t obj_style = 0x10;
constexpr std::uint32_t obj_rel_x = 0x28;
constexpr std::uint32_t obj_box_alpha = 0x67;
constexpr std::uint32_t obj_cursor = 0xA8;
constexpr std::uint32_t obj_focus = 0xE0;
constexpr std::uint32_t style_focusable = 0x1;
constexpr std::uint32_t unit_float = 0x800F5A6C;

std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = bench_game::rdram_with_game_sections();
    return rdram;
}

std::uint32_t call(std::uint8_t* rdram, MipsContext& ctx, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    return game::abi::call(rdram, &ctx, f, args);
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The heap: blocks are cut from a range of their own and given back by size, so the
// particles the bursts keep making and freeing reuse their blocks frame after frame.
void stand_in_heap(testkit::FakeSet& fakes) {
    static std::uint32_t next = heap_start;
    static std::map<std::uint32_t, std::uint32_t> size_of;
    static std::map<std::uint32_t, std::vector<std::uint32_t>> free_blocks;
    fakes.replace(game::mem_alloc, [](std::uint8_t*, MipsContext* c) {
        const std::uint32_t size = (vexo::arg_u32(c, 0) + 15) & ~15u;
        std::uint32_t block = 0;
        if (auto& spare = free_blocks[size]; !spare.empty()) {
            block = spare.back();
            spare.pop_back();
        } else if (next + size <= heap_end) {
            block = next;
            next += size;
            size_of[block] = size;
        }
        vexo::return_s32(c, static_cast<std::int32_t>(block));
    });
    const testkit::Fake give_back = [](std::uint8_t*, MipsContext* c) {
        const std::uint32_t block = vexo::arg_u32(c, 0);
        if (const auto it = size_of.find(block); it != size_of.end()) free_blocks[it->second].push_back(block);
    };
    fakes.replace(game::mem_free, give_back);
    fakes.replace(game::mem_free_if_set, give_back);
}

struct Screen {
    std::uint32_t root = 0;
    std::uint32_t first_panel = 0;
    std::uint32_t items[items_per_panel] = {};
};

Screen build_screen(std::uint8_t* rdram, MipsContext& ctx) {
    vexo::store_f32(rdram, unit_float, 1.0f);
    vexo::store_u32(rdram, 0x801149E0, 320);  // screen size and scale
    vexo::store_u32(rdram, 0x801149E4, 240);
    vexo::store_f32(rdram, 0x801149E8, 1.0f);
    vexo::store_f32(rdram, 0x801149EC, 1.0f);
    vexo::store_f32(rdram, 0x800F59D0, 1.0f);   // a root fills the screen
    vexo::store_f32(rdram, 0x800F5B30, 320.0f);  // the root's width and height at scale 1
    vexo::store_f32(rdram, 0x800F5B34, 240.0f);
    vexo::store_f32(rdram, 0x800F5C04, 1.0f);    // the drawing's opacity limit
    vexo::store_f32(rdram, 0x800F2054, 0.5f);   // the cursor's growth share
    vexo::store_f32(rdram, 0x800F5154, 0.05f);  // the view child's pauses and bursts
    vexo::store_f32(rdram, 0x800F5158, 0.2f);
    vexo::store_f32(rdram, 0x800F51DC, 0.5f);
    vexo::store_f32(rdram, 0x800F51E0, 1.0f);
    vexo::store_u32(rdram, frame_record_ptr, frame_list_record);
    vexo::store_u32(rdram, frame_list_record + list_record_start, display_list);
    vexo::store_u32(rdram, list_capacity_word, list_capacity);
    call(rdram, ctx, game::ui_obj_pool_init, {});
    Screen s;
    s.root = call(rdram, ctx, game::ui_obj_create_id, {1});
    for (std::uint32_t p = 0; p < panels; ++p) {
        const std::uint32_t panel = call(rdram, ctx, game::ui_obj_create_id, {10 + p});
        vexo::store_u32(rdram, panel + obj_style, style_focusable);
        vexo::store_f32(rdram, panel + obj_rel_x + 4, 0.1f * static_cast<float>(p));
        vexo::store_f32(rdram, panel + obj_rel_x + 8, 1.0f);
        vexo::store_f32(rdram, panel + obj_rel_x + 12, 0.1f);
        call(rdram, ctx, game::ui_obj_attach, {s.root, panel});
        if (p == 0) s.first_panel = panel;
        for (std::uint32_t i = 0; i < items_per_panel; ++i) {
            const std::uint32_t item = call(rdram, ctx, game::ui_obj_create_id, {100 + p * items_per_panel + i});
            vexo::store_u32(rdram, item + obj_style, style_focusable);
            vexo::store_f32(rdram, item + obj_rel_x, 0.05f * static_cast<float>(i));
            vexo::store_f32(rdram, item + obj_rel_x + 8, 0.05f);
            vexo::store_f32(rdram, item + obj_rel_x + 12, 1.0f);
            vexo::store_u8(rdram, item + obj_box_alpha, 128);
            call(rdram, ctx, game::ui_obj_attach, {panel, item});
            if (p == 0) s.items[i] = item;
        }
    }
    const std::uint32_t cursor = call(rdram, ctx, game::ui_cursor_box_create, {});
    call(rdram, ctx, game::ui_obj_attach, {s.root, cursor});
    vexo::store_u32(rdram, s.root + obj_cursor, cursor);
    const std::uint32_t view = call(rdram, ctx, game::ui_view_child_create, {s.root, 100, 40});
    call(rdram, ctx, game::ui_view_child_set, {view, bits(-1.0f), 0});
    call(rdram, ctx, game::ui_push_screen, {s.root, 12, 15});
    call(rdram, ctx, game::obj_send_message, {s.root, 2, 0, 0});
    vexo::store_u32(rdram, s.root + obj_focus, s.first_panel);
    return s;
}

std::uint32_t run_frame(std::uint8_t* rdram, MipsContext& ctx, const Screen& s, std::uint32_t frame) {
    vexo::store_u32(rdram, s.first_panel + obj_focus, s.items[(frame / 20) % items_per_panel]);
    vexo::store_u32(rdram, game::variables::display_list_pointer, display_list);
    vexo::set_fpr_f32(&ctx, 12, frame_time);
    call(rdram, ctx, game::ui_frame_update, {});
    call(rdram, ctx, game::ui_frame_draw, {});
    return vexo::load_u32(rdram, game::variables::display_list_pointer) - display_list;
}

void BM_FrontendFrame(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    stand_in_heap(fakes);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    // The screen is built once; the library calls this function more than once.
    static const Screen screen = build_screen(rdram, ctx);
    static std::uint32_t frame = 0;
    std::uint32_t bytes = 0;
    for (int warm = 0; warm < 120; ++warm) bytes = run_frame(rdram, ctx, screen, frame++);
    if (bytes == 0) return state.SkipWithError("the draw pass drew nothing");
    for (auto _ : state) {
        bytes = run_frame(rdram, ctx, screen, frame++);
        benchmark::ClobberMemory();
    }
    constexpr int frames_per_round = 20;
    const double seconds = fastest_round_seconds(10, [&] {
        for (int i = 0; i < frames_per_round; ++i) benchmark::DoNotOptimize(run_frame(rdram, ctx, screen, frame++));
    });
    state.counters["us/frame"] = seconds * 1e6 / frames_per_round;
    state.counters["us/frame_limit"] = frame_limit_us;
    state.counters["bytes/frame"] = bytes;
}

}  // namespace

BENCHMARK(BM_FrontendFrame)->Unit(benchmark::kMicrosecond);
