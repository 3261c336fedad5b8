// Commands per second through the display-list walk on a synthetic F3DEX2 frame (segments,
// matrices, viewport, lights, textured and lit quads, texture and fill rectangles) beside a
// bare dispatch-table loop over the same command words (the limit). The goal is at least
// 20 M commands a second. The frame ends with the end-of-list command instead of a full sync:
// nothing consumes the workload ring here, so each round starts the workload afresh.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "fastest_round.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"
#include "testkit/console_records.hpp"
#include "testkit/gbi_commands.hpp"

namespace {

namespace f3dex2 = testkit::f3dex2;
namespace rdp = testkit::rdp;

// Each reported time is the best of this many rounds.
constexpr int rounds = 7;
constexpr std::uint32_t textAddress = 0x8000;
constexpr std::uint32_t dataAddress = 0x9000;
constexpr std::uint32_t microcodeBytes = 0x100;
constexpr std::uint32_t segmentBase = 0x100000;
constexpr std::uint32_t listAddress = 0x10000;
constexpr std::uint32_t objects = 400;
constexpr double goalPerSecond = 20e6;

struct Frame {
    Frame() {
        // Fills 512 bytes from textAddress but hashes only the first 0x100. The data area gets its
        // own pattern.
        for (std::uint32_t i = 0; i < 2 * microcodeBytes; ++i) memory[textAddress + i] = static_cast<std::uint8_t>(i * 31 + 1);
        for (std::uint32_t i = 0; i < microcodeBytes; ++i) memory[dataAddress + i] = static_cast<std::uint8_t>(i * 17 + 5);
        const Lumora::GBIDescriptor* descriptor = Lumora::GBIDatabase::descriptor("F3DEX2.fifo 2.08");
        Lumora::GBIDatabase database;
        // Each entry pairs the byte length with the XXH3 hash of exactly the bytes written above,
        // mapped to the F3DEX2 descriptor.
        database.text = {{microcodeBytes, XXH3_64bits(memory.data() + textAddress, microcodeBytes), {descriptor}}};
        database.data = {{microcodeBytes, XXH3_64bits(memory.data() + dataAddress, microcodeBytes), {descriptor}}};
        interpreter = std::make_unique<Lumora::Interpreter>(std::move(database));
        Lumora::StateSetup setup;
        setup.workloadQueue = &queue;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
        setup.interpreter = interpreter.get();
        // The state gets the queue, both configurations and the interpreter before the interpreter
        // is given the state and the microcode is loaded. Records and the list are written after
        // that.
        state.setup(setup);
        interpreter->setup(&state);
        interpreter->loadUCodeGBI(textAddress, dataAddress, true);
        writeRecords();
        writeList();
    }

    void writeRecords() {
        testkit::ConsoleViewport viewport;
        // Scale and translation are equal on each axis: 640, 480 and 511.
        viewport.scale[0] = viewport.translation[0] = 640;
        viewport.scale[1] = viewport.translation[1] = 480;
        viewport.scale[2] = viewport.translation[2] = 511;
        testkit::write_viewport(memory.data(), segmentBase, viewport);
        // Two matrices at segment offsets 0x40 and 0x80. The first has a 1 at element 11 and a 0
        // at element 15; the second is the identity.
        testkit::write_fixed_matrix(memory.data(), segmentBase + 0x40, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
        testkit::write_fixed_matrix(memory.data(), segmentBase + 0x80, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        testkit::ConsoleLight sun;
        sun.color[0] = 0xFF;
        sun.direction[2] = 127;
        testkit::write_light(memory.data(), segmentBase + 0x100, sun);
        // The zero light sits 0x18 = 24 bytes after the sun, which is the stride the light-count
        // word uses.
        testkit::write_light(memory.data(), segmentBase + 0x118, testkit::ConsoleLight{});
        testkit::write_lit_square(memory.data(), segmentBase + 0x200);
    }

    void writeList() {
        testkit::DisplayListWriter list(memory.data(), listAddress);
        // Segment 1 is mapped to segmentBase, so addresses such as 0x01000100 resolve to
        // segmentBase + 0x100.
        list.add({f3dex2::move_word(f3dex2::wordSegment, 1 * 4, segmentBase), rdp::set_color_image(0, 2, 320, 0x200000),
                  rdp::set_depth_image(0x280000), rdp::set_scissor(0, 0, 1280, 960),
                  f3dex2::move_memory(f3dex2::memoryViewport, 0, 0x01000000),
                  f3dex2::matrix(0x01000040, f3dex2::matrixProjection | f3dex2::matrixLoad | f3dex2::matrixPush),
                  f3dex2::geometry_mode(0, 0x00020004), f3dex2::move_word(f3dex2::wordLightCount, 0, 1 * 24),
                  f3dex2::move_memory(f3dex2::memoryLight, 6, 0x01000100),
                  f3dex2::move_memory(f3dex2::memoryLight, 9, 0x01000118), f3dex2::texture(0, 0, 1, 0xFFFF, 0xFFFF)});
        for (std::uint32_t i = 0; i < objects; ++i) {
            list.add({f3dex2::matrix(0x01000080, f3dex2::matrixLoad), rdp::set_combine(0xFFFFFF, 0xFFFCFE7F),
                      rdp::set_texture_image(0, 2, 1, 0x01000400), rdp::set_tile(7, 0, 2, 0, 0),
                      rdp::load_block(7, 32 * 32 - 1, 0x80), rdp::set_tile(0, 0, 2, 8, 0),
                      rdp::set_tile_size(0, 0, 0, 31 << 2, 31 << 2), f3dex2::vertex(0x01000200, 4, 0),
                      f3dex2::two_triangles(0, 1, 2, 0, 2, 3)});
            rdp::texture_rectangle(list, 40, 40, 168, 168, 0, 0, 0, 1 << 10, 1 << 10, 0xE1, 0xF1);
            list.add({rdp::set_fill_color(0xFFFFFFFF), rdp::fill_rectangle(200, 200, 300, 300)});
        }
        list.add(f3dex2::end_display_list());
        // Every command takes 8 bytes (w0 and w1), so units is the command count the bare loop
        // walks.
        units = (list.next() - listAddress) / 8;
    }

    // Members are built in declaration order. memory and the queue and configurations must come
    // before state, which takes memory.data() when it is constructed.
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(Lumora::State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    Lumora::EmulatorConfiguration emulatorConfig;
    Lumora::EnhancementConfiguration enhancementConfig;
    Lumora::WorkloadQueue queue;
    Lumora::State state{memory.data(), &miIntr, nullptr};
    std::unique_ptr<Lumora::Interpreter> interpreter;
    std::uint32_t units = 0;
};

using BareHandler = void (*)(std::uint64_t& sum, std::uint32_t w1);

// One non-inlined handler per command byte keeps each table entry a distinct, real call.
template <std::uint8_t command>
__attribute__((noinline)) void bareHandler(std::uint64_t& sum, std::uint32_t w1) {
    sum += w1 ^ command;
}

template <std::size_t... bytes>
constexpr std::array<BareHandler, 256> bareTable(std::index_sequence<bytes...>) {
    // Expands the indices 0 to 255 into the 256 table entries.
    return {&bareHandler<static_cast<std::uint8_t>(bytes)>...};
}

void BM_DisplayListWalk(benchmark::State& bench) {
    Frame frame;
    constexpr std::array<BareHandler, 256> table = bareTable(std::make_index_sequence<256>{});
    for (auto _ : bench) {
        double walk = std::numeric_limits<double>::infinity();
        for (int round = 0; round < rounds; ++round) {
            // The workload starts afresh outside the timing, as a full sync would leave it.
            frame.queue.currentWorkload().reset();
            // The RSP state is reset each round too, so every walk starts from the same state.
            frame.state.rsp.reset();
            // Each round times a single walk, keeping the resets out of the timing, and the best
            // round is kept.
            walk = std::min(walk, fastest_round_seconds(1, [&] {
                frame.interpreter->processDisplayLists(frame.memory.data(), listAddress);
            }));
        }
        std::uint64_t sum = 0;
        const double bare = fastest_round_seconds(rounds, [&] {
            const Lumora::RDRAMView& view = frame.state.rdram();
            for (std::uint32_t i = 0; i < frame.units; ++i) {
                std::uint32_t w0 = 0;
                std::uint32_t w1 = 0;
                view.readCommand(listAddress + 8 * i, w0, w1);
                // Dispatches on the top byte of w0, the command byte.
                table[w0 >> 24](sum, w1);
            }
            benchmark::DoNotOptimize(sum);
        });
        // For example, 10,000 commands walked in 0.5 ms gives 20 M a second, exactly the goal.
        bench.counters["walk_commands_per_s"] = frame.units / walk;
        bench.counters["bare_dispatch_per_s_limit"] = frame.units / bare;
        bench.counters["goal_per_s"] = goalPerSecond;
    }
}

}  // namespace

BENCHMARK(BM_DisplayListWalk)->Iterations(1)->Unit(benchmark::kMillisecond);
