// One frame of the front end: the draw pass and the update pass over a screen of 200 objects
// with a box cursor and a view child, in microseconds per frame beside the 16.7 ms of a 60 Hz
// frame (the limit). The objects are real pool records under the real message dispatch;
// the cartridge's images and fonts are absent, so image draws find no image and the objects
// draw their boxes. The game heap is stood in for by a small allocator that reuses freed
// blocks of the same size, so that the particles the view child makes and reaps do not run
// it dry.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "../TranslatedFuncs/frontend/frontend_records.hpp"
#include "../TranslatedFuncs/frontend/screen_stack_records.hpp"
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
constexpr std::uint32_t heap_end = 0x80C00000;
constexpr std::uint32_t display_list = 0x80E00000;
constexpr std::uint32_t full_screen_flags = 12;
constexpr std::uint32_t all_ports = 15;
constexpr std::uint32_t object_count = 200;
constexpr std::uint32_t columns = 10;
constexpr float frame_time = 1.0f / 60.0f;
constexpr double frame_limit_us = 1e6 / 60.0;

namespace o = game::uiobj;

std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = bench_game::rdram_with_game_sections();
    return rdram;
}

std::uint32_t call(std::uint8_t* rdram, MipsContext& ctx, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    return game::abi::call(rdram, &ctx, f, args);
}

// Blocks of the heap stand-in: freed blocks wait by size for the next request of that size.
class BlockHeap {
public:
    std::uint32_t take(std::uint32_t size) {
        size = (size + 15) & ~15u;
        std::vector<std::uint32_t>& spare = free_[size];
        std::uint32_t block = 0;
        if (!spare.empty()) {
            block = spare.back();
            spare.pop_back();
        } else if (next_ + size <= heap_end) {
            block = next_;
            next_ += size;
        }
        if (block != 0) size_of_[block] = size;
        return block;
    }
    void give(std::uint32_t block) {
        const auto it = size_of_.find(block);
        if (it == size_of_.end()) return;
        free_[it->second].push_back(block);
        size_of_.erase(it);
    }

private:
    std::uint32_t next_ = heap_start;
    std::map<std::uint32_t, std::vector<std::uint32_t>> free_;
    std::map<std::uint32_t, std::uint32_t> size_of_;
};

void stand_in_heap(testkit::FakeSet& fakes, BlockHeap& heap) {
    fakes.replace(game::mem_alloc, [&heap](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(heap.take(vexo::arg_u32(c, 0))));
    });
    fakes.replace(game::mem_free, [&heap](std::uint8_t*, MipsContext* c) { heap.give(vexo::arg_u32(c, 0)); });
    fakes.replace(game::mem_free_if_set, [&heap](std::uint8_t*, MipsContext* c) { heap.give(vexo::arg_u32(c, 0)); });
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The game data the passes read: unit sizes, scales and opacities.
void put_constants(std::uint8_t* rdram) {
    vexo::store_u32(rdram, 0x801149E0, 320);
    vexo::store_u32(rdram, 0x801149E4, 240);
    vexo::store_f32(rdram, 0x801149E8, 1.0f);
    vexo::store_f32(rdram, 0x801149EC, 1.0f);
    vexo::store_f32(rdram, o::unit_float, 1.0f);
    vexo::store_f32(rdram, 0x800F59D0, 1.0f);  // a root fills the screen
    vexo::store_f32(rdram, 0x800F5B30, 320.0f);
    vexo::store_f32(rdram, 0x800F5B34, 240.0f);
    vexo::store_f32(rdram, 0x800F5C04, 1.0f);  // opacity limit of a drawn object
    vexo::store_f32(rdram, 0x800F56F8, 1.0f);  // the grid's extent and automatic cell factors
    vexo::store_f32(rdram, 0x800F56FC, 1.0f);
    vexo::store_f32(rdram, 0x800F5700, 1.0f);
}

// A screen root with 200 children in a grid of boxes, the first of them focused, a box cursor
// and a view child bursting every so often; pushed as the front end's only screen.
void build_screen(std::uint8_t* rdram, MipsContext& ctx) {
    const std::uint32_t root = call(rdram, ctx, game::ui_obj_create_id, {1});
    for (std::uint32_t i = 0; i < object_count; ++i) {
        const std::uint32_t child = call(rdram, ctx, game::ui_obj_create_id, {100 + i});
        vexo::store_u32(rdram, child + o::style, vexo::load_u32(rdram, child + o::style) | o::style_focusable);
        vexo::store_u8(rdram, child + o::box_alpha, 128);
        vexo::store_u8(rdram, child + o::box_colour, 40);
        call(rdram, ctx, game::ui_obj_attach, {root, child});
    }
    call(rdram, ctx, game::ui_obj_place, {root, columns, bits(0.0f), bits(0.0f), bits(0.01f), bits(0.01f)});
    call(rdram, ctx, game::ui_obj_attach, {root, call(rdram, ctx, game::ui_cursor_box_create, {})});
    const std::uint32_t view = call(rdram, ctx, game::ui_view_child_create, {root, 100, object_count});
    call(rdram, ctx, game::ui_view_child_set, {view, bits(0.5f), 1000});
    call(rdram, ctx, game::ui_set_enabled_ports, {all_ports});
    call(rdram, ctx, game::ui_push_screen, {root, full_screen_flags, all_ports});
}

// Returns the bytes of commands the draw pass wrote.
std::uint32_t run_frame(std::uint8_t* rdram, MipsContext& ctx) {
    vexo::store_u32(rdram, game::variables::display_list_pointer, display_list);
    call(rdram, ctx, game::ui_frame_draw, {});
    // What a screen's handler does at the end of its draw through the default screen
    // behaviour: the cursor's queued box goes on top.
    call(rdram, ctx, game::ui_box_queue_draw, {});
    const std::uint32_t bytes = vexo::load_u32(rdram, game::variables::display_list_pointer) - display_list;
    vexo::set_fpr_f32(&ctx, 12, frame_time);
    call(rdram, ctx, game::ui_frame_update, {});
    vexo::store_u32(rdram, 0x80104E70, vexo::load_u32(rdram, 0x80104E70) + 1);  // the frame counter
    return bytes;
}

// The screen is built once per process: the benchmark runs its function more than once, and
// every run draws and updates the same front end.
struct Frontend {
    std::uint8_t* rdram = bench_rdram();
    BlockHeap heap;
    testkit::FakeSet fakes;
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    bool drawn = false;

    Frontend() {
        if (rdram == nullptr) return;
        stand_in_heap(fakes, heap);
        call(rdram, ctx, game::ui_obj_pool_init, {});
        put_constants(rdram);
        build_screen(rdram, ctx);
        drawn = run_frame(rdram, ctx) != 0 && vexo::load_s32(rdram, game::ui_stack::screen_count) == 1;
    }
};

void BM_FrontendFrame200Objects(benchmark::State& state) {
    static Frontend frontend;
    if (frontend.rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    if (!frontend.drawn) return state.SkipWithError("the screen was not drawn");
    std::uint8_t* rdram = frontend.rdram;
    MipsContext& ctx = frontend.ctx;
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        bytes = run_frame(rdram, ctx);
        benchmark::ClobberMemory();
    }
    constexpr int frames_per_round = 20;
    const double seconds = fastest_round_seconds(10, [&] {
        for (int i = 0; i < frames_per_round; ++i) benchmark::DoNotOptimize(run_frame(rdram, ctx));
    });
    state.counters["us/frame"] = seconds * 1e6 / frames_per_round;
    state.counters["us/frame_limit"] = frame_limit_us;
    state.counters["bytes/frame"] = bytes;
    state.counters["objects"] = vexo::load_u32(rdram, o::taken_count) - vexo::load_u32(rdram, o::returned_count);
}

}  // namespace

BENCHMARK(BM_FrontendFrame200Objects)->Unit(benchmark::kMicrosecond);
