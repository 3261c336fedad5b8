// Keyframe animations: decoding a 1 MiB stored animation in each stream mode through the
// game's decoder (stream bytes per second), beside memcpy of the same bytes (the limit);
// and joint samples per second (a translation and a rotation each) through the frame
// locator of a bound, decoded animation.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "../TranslatedFuncs/support/abi.hpp"
#include "animation_writer.hpp"
#include "game/functions.hpp"
#include "game_memory.hpp"
#include "game/tables.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

// The stored animation block is written here; chunk 5 of its table holds the track chunk that the
// stream benchmarks decode.
constexpr std::uint32_t stored_address = 0x80400000;  // the writer's work space follows at +2 MiB
// The decoded track chunk table; prepare_decoded builds it, and bind_decoded takes its size from
// the word at +16 when it becomes chunk 5.
constexpr std::uint32_t decoded_tracks = 0x81000000;
constexpr std::uint32_t decoded_block = 0x80200000;
constexpr std::uint32_t block_header = 0x80100000;
constexpr std::uint32_t track = 0x80100100;
constexpr std::uint32_t locator = 0x80100200;
constexpr std::uint32_t sample_out = 0x80100300;
constexpr std::uint32_t stack_pointer = 0x80FF0000;
// The stream size aimed for is 1 << 20 = 1 MiB; write_megabyte divides it by one track's stream
// bytes to choose the track count.
constexpr std::uint32_t stream_target = 1 << 20;
constexpr std::int32_t frames = 64;
// Joints sampled per locate; each joint maps to track j % tracks.
constexpr std::uint32_t joints = 64;

// The game's code sections entered in the function map, as at a game start: the track-set
// decoder reaches the component decoders through the function lookup.
std::uint8_t* bench_rdram() {
    // The static lambda runs once per process, so every benchmark shares one image, and writes
    // from an earlier benchmark remain in memory.
    static std::uint8_t* const rdram = [] {
        std::uint8_t* memory = bench_game::rdram_with_game_sections();
        // A null image is returned as is; each benchmark checks for it and skips with an error.
        if (memory == nullptr) return memory;
        const std::pair<std::uint32_t, float> constants[] = {
            {0x800F99A8, 1.0f}, {0x800F99D0, 1.0f / 3.0f}, {0x800F99D4, 0.5f}, {0x800F99E0, 1.0f}, {0x800F99E4, 0.0f},
            {0x800F9A08, 0.5f}, {0x800F9A38, -128.0f},     {0x800F9A3C, 127.0f}, {0x800F9A40, anim_test::rotation_lo},
            {0x800F9A44, anim_test::rotation_hi},         {0x800FA3D4, 1.0f},  {0x800FA274, 1.0f}, {0x800F9A98, 1.0f},
            {0x800F9A9C, 1.0f}, {0x800F9AC8, 1.0f}, {0x800F9A0C, 1.0f / 32768.0f}};
        // Each pair's value is stored as a 32-bit float at its address before any game call runs.
        for (auto [address, value] : constants) vexo::store_f32(memory, address, value);
        return memory;
    }();
    return rdram;
}

// The host's sine and arccosine for the game's table-driven ones, whose tables the
// benchmark does not load.
void host_trig(testkit::FakeSet& fakes) {
    // The fakes take their argument from FPR 12 and return the result in FPR 0.
    fakes.replace(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    fakes.replace(game::math_trig_table,
                  [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12))); });
}

// Each track gets a translation of three ramps and a rotation of four, with starts that vary with
// t % 50; with one track, every joint uses track 0.
anim_test::Animation animation(std::int32_t mode, std::uint32_t tracks) {
    anim_test::Animation a;
    a.frames = frames;
    a.mode = mode;
    for (std::uint32_t t = 0; t < tracks; ++t) {
        const auto f = static_cast<float>(t % 50);
        a.translations.push_back({anim_test::Ramp{f, 0.5f}, anim_test::Ramp{-f, 1.0f}, anim_test::Ramp{3, -0.25f}});
        a.rotations.push_back({anim_test::Ramp{0.5f, 0.001f * f}, anim_test::Ramp{-0.5f, 0.002f},
                               anim_test::Ramp{0.25f, -0.001f}, anim_test::Ramp{0.5f, 0.0f}});
    }
    for (std::uint32_t j = 0; j < joints; ++j) {
        a.joints.push_back({static_cast<std::int16_t>(j % tracks), static_cast<std::int16_t>(j % tracks)});
    }
    a.pose_positions.resize(joints);
    a.pose_rotations.resize(joints);
    a.yaws.assign(frames, 0);
    a.loop_frame = 8;
    return a;
}

// Chunk i's address is the table plus the offset word at table + 4 + 4*i; for example, offset 0x40
// in a table at 0x80400000 gives 0x80400040.
std::uint32_t chunk(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t i) {
    return table + vexo::load_u32(rdram, table + 4 + 4 * i);
}

// A stored animation whose two streams hold about 1 MiB in the mode; returns its stream
// bytes and leaves the block at stored_address.
std::uint32_t write_megabyte(std::uint8_t* rdram, MipsContext& ctx, std::int32_t mode) {
    // The two streams of one track give the per-track cost; for example, 4096 bytes per track
    // gives 1 MiB / 4096 = 256 tracks, about 1 MiB in all.
    const anim_test::Animation one = animation(mode, 1);
    const std::uint32_t per_track = anim_test::write_stream(rdram, &ctx, stored_address, one, false) +
                                    anim_test::write_stream(rdram, &ctx, stored_address, one, true);
    anim_test::write_animation(rdram, &ctx, stored_address, animation(mode, stream_target / per_track));
    // The returned count is the offset word of chunk 3 minus that of chunk 1 in the streams table,
    // which are the words at +16 and +8.
    const std::uint32_t streams = chunk(rdram, stored_address, 5);
    return vexo::load_u32(rdram, streams + 4 + 12) - vexo::load_u32(rdram, streams + 4 + 4);
}

// The decoded track chunk's table, as the completion callback prepares it.
void prepare_decoded(std::uint8_t* rdram, MipsContext& ctx, std::uint32_t stored_tracks) {
    const std::uint32_t header = chunk(rdram, stored_tracks, 0);
    // The track count t comes from the header's word at +0x10.
    const std::uint32_t t = vexo::load_u32(rdram, header + 0x10);
    // Each set is 4*t + 15 rounded down to a multiple of 8, plus 16 bytes per track per frame; for
    // example, t = 2 gives 16 + 2048 = 2064 bytes.
    const std::uint32_t set = ((4 * t + 15) & ~7u) + 16 * t * frames;
    // The table gets three chunks: the 32-byte header first, then two sets of the computed size
    // appended with a null source.
    game::abi::call(rdram, &ctx, game::chunk_table_init, {decoded_tracks, 3});
    game::abi::call(rdram, &ctx, game::chunk_table_append, {decoded_tracks, header, 32});
    game::abi::call(rdram, &ctx, game::chunk_table_append, {decoded_tracks, 0, set});
    game::abi::call(rdram, &ctx, game::chunk_table_append, {decoded_tracks, 0, set});
    // The frame count is also written to two fixed game words before any decode.
    vexo::store_u32(rdram, 0x80131BD0, frames);
    vexo::store_u32(rdram, 0x80131BF0, frames);
}

void BM_DecodeStreams(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    host_trig(fakes);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    const auto mode = static_cast<std::int32_t>(state.range(0));
    const std::uint32_t stream_bytes = write_megabyte(rdram, ctx, mode);
    const std::uint32_t stored_tracks = chunk(rdram, stored_address, 5);
    prepare_decoded(rdram, ctx, stored_tracks);
    std::uint32_t ok = 1;
    // Because of the &=, ok stays 1 only while every decode returns a value with the low bit set;
    // otherwise the run is marked as an error after timing.
    for (auto _ : state) ok &= game::abi::call(rdram, &ctx, game::anim_decode_streams, {stored_tracks, decoded_tracks});
    if (ok != 1) state.SkipWithError("the streams did not decode");
    // The rate counts stream bytes, not decoded bytes, so it compares directly with the memcpy of
    // stream_target bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream_bytes);
    state.counters["stream_bytes"] = stream_bytes;
}

void BM_MemcpyStreamBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> in(stream_target, 0x5A);
    std::vector<std::uint8_t> out(stream_target);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        // These two calls keep the copy from being removed as dead work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream_target);
}

// A decoded block bound to a track: the stored chunks with the decoded track chunk in
// place of the streams, under a block header marked present.
void bind_decoded(std::uint8_t* rdram, MipsContext& ctx) {
    // Mode 2 is used here, and its returned stream byte count is not needed.
    write_megabyte(rdram, ctx, 2);
    const std::uint32_t stored_tracks = chunk(rdram, stored_address, 5);
    prepare_decoded(rdram, ctx, stored_tracks);
    game::abi::call(rdram, &ctx, game::anim_decode_streams, {stored_tracks, decoded_tracks});
    game::abi::call(rdram, &ctx, game::chunk_table_init, {decoded_block, 7});
    for (std::uint32_t c = 0; c < 7; ++c) {
        // Chunk 5 is swapped for the decoded track table; every other chunk's size is the gap to
        // the next stored chunk's address, so chunk 6 reads offset word 7.
        const std::uint32_t source = c == 5 ? decoded_tracks : chunk(rdram, stored_address, c);
        const std::uint32_t size = c == 5 ? vexo::load_u32(rdram, decoded_tracks + 16)
                                          : chunk(rdram, stored_address, c + 1) - chunk(rdram, stored_address, c);
        game::abi::call(rdram, &ctx, game::chunk_table_append, {decoded_block, source, size});
    }
    // The block header points at the new table, and the track fields are written after
    // anim_track_init, so those values are what the locator sees.
    vexo::store_u32(rdram, block_header, decoded_block);
    vexo::store_u32(rdram, block_header + 8, 0x100);
    game::abi::call(rdram, &ctx, game::anim_track_init, {track});
    vexo::store_u32(rdram, track + 0x10, block_header);
    vexo::store_u16(rdram, track + 0x08, frames);
    vexo::store_u32(rdram, track + 0x0C, 8);
}

void BM_LocatorJointSamples(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    host_trig(fakes);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    bind_decoded(rdram, ctx);
    float time = 0.0f;
    for (auto _ : state) {
        // The track's float time at offset 0 is set before each locate; it advances 0.37 frames
        // per iteration and wraps below 64 via fmod.
        vexo::store_f32(rdram, track, time);
        game::abi::call(rdram, &ctx, game::anim_track_locate, {track, locator});
        for (std::uint32_t j = 0; j < joints; ++j) {
            // Each joint's translation lands at sample_out and its rotation at sample_out + 12,
            // overwriting the previous joint's values.
            game::abi::call(rdram, &ctx, game::anim_locator_sample_pos, {locator, j, sample_out});
            game::abi::call(rdram, &ctx, game::anim_locator_sample_rot, {locator, j, sample_out + 12});
        }
        time = std::fmod(time + 0.37f, static_cast<float>(frames));
    }
    // Only the first float of the last rotation is checked, after timing ends.
    if (!std::isfinite(vexo::load_f32(rdram, sample_out + 12))) state.SkipWithError("a sample was not a number");
    // Each item is one joint, meaning one translation and one rotation sample.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * joints);
}

// Modes 0, 1 and 2 each write and decode their own roughly 1 MiB animation.
BENCHMARK(BM_DecodeStreams)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyStreamBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocatorJointSamples)->Unit(benchmark::kMicrosecond);

}  // namespace
