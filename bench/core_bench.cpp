// Unpacking 1 MiB of resource data by both methods through the RDRAM accessors, beside
// zlib's inflate of the same size (a well-kept decoder of the same kind) and memcpy (the
// limit); and resource-cache hits on keys that share one hash chain, beside a host hash
// map's look-up.

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "game/functions.hpp"
#include "game/tables.hpp"
#include "rnc_packer.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

// 1 << 20 is 1,048,576 bytes. It is both the output length each decoder is asked for and the byte
// count credited to every iteration.
constexpr std::size_t unpacked_size = 1 << 20;
// The packed block is copied here. Output starts 2 MiB higher, at output_address.
constexpr std::uint32_t packed_address = 0x80400000;
constexpr std::uint32_t output_address = 0x80600000;
// The stack top sits above both the packed block and the output.
constexpr std::uint32_t stack_pointer = 0x80FF0000;
// These bytes lead each packed block. Method 1 is handed the address just past them, method 2 the
// block's start, and both get a packed length without them.
constexpr std::uint32_t rnc_header_size = 18;

// The static local reserves RDRAM once per process and every benchmark in this file shares it. A
// null result is checked by each caller before use.
std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = vexo::reserve_rdram();
    return rdram;
}

// Built on first use and kept, so both unpack methods, zlib and memcpy all work on identical
// bytes.
const std::vector<std::uint8_t>& sample() {
    static const std::vector<std::uint8_t> data = core_test::sample_text(unpacked_size, 5);
    return data;
}

// Value-initialised, then reset. Only the stack pointer is set; arguments come later through
// set_args.
MipsContext fresh_context() {
    MipsContext ctx{};
    vexo::reset_context(ctx);
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(stack_pointer);
    return ctx;
}

// Fills a0, a1, a2 and so on in order. Every caller in this file passes at most four values.
void set_args(MipsContext& ctx, std::initializer_list<std::uint32_t> args) {
    unsigned n = 0;
    for (std::uint32_t a : args) ctx.gpr[vexo::reg::a0 + n++] = vexo::sign_extend(a);
}

// Checks every 4099th byte: offsets 0, 4099, 8198 up to 1,045,245, which is 256 probes over the 1
// MiB output.
bool unpacked_correctly(const std::uint8_t* rdram) {
    for (std::size_t i = 0; i < unpacked_size; i += 4099) {
        if (vexo::load_u8(rdram, output_address + static_cast<std::uint32_t>(i)) != sample()[i]) return false;
    }
    return true;
}

// Method 1 through its entry, method 2 through its decoder (the entry reaches it through the
// function lookup, which this program does not set up).
void unpack(benchmark::State& state, const std::vector<std::uint8_t>& block, MipsFunction decoder,
            std::uint32_t input) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    // The block is copied once, outside the timed loop. Every iteration decodes the same input
    // into the same output range.
    vexo::copy_to_rdram(rdram, packed_address, block.data(), block.size());
    const auto packed = static_cast<std::uint32_t>(block.size() - rnc_header_size);
    MipsContext ctx = fresh_context();
    for (auto _ : state) {
        // Arguments are set afresh each iteration, since the call may leave other values in the
        // argument registers.
        set_args(ctx, {input, output_address, packed, static_cast<std::uint32_t>(unpacked_size)});
        decoder(rdram, &ctx);
        // Keeps the decoder's RDRAM writes from being treated as dead between iterations.
        benchmark::ClobberMemory();
    }
    // Only the last call is checked: its v0 must be 0 and the sampled output bytes must match.
    if (static_cast<std::uint32_t>(ctx.gpr[vexo::reg::v0]) != 0 || !unpacked_correctly(rdram)) {
        state.SkipWithError("the block did not unpack");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unpacked_size));
}

void BM_UnpackMethod1(benchmark::State& state) {
    // Packed once, on the first run of this benchmark, not per repetition.
    static const std::vector<std::uint8_t> block = core_test::pack_huffman(sample());
    unpack(state, block, game::decomp_bits_call, packed_address + rnc_header_size);
}

void BM_UnpackMethod2(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = core_test::pack_lz(sample());
    unpack(state, block, game::decomp_lz, packed_address);
}

void BM_ZlibInflate(benchmark::State& state) {
    // compressBound gives the worst-case packed size. compress2 then shrinks packed_size to the
    // real length.
    std::vector<std::uint8_t> packed(compressBound(unpacked_size));
    uLongf packed_size = packed.size();
    if (compress2(packed.data(), &packed_size, sample().data(), unpacked_size, Z_BEST_COMPRESSION) != Z_OK) {
        return state.SkipWithError("zlib could not pack the sample");
    }
    std::vector<std::uint8_t> out(unpacked_size);
    for (auto _ : state) {
        uLongf out_size = out.size();
        // out_size is reset each time because uncompress overwrites it with the count it wrote.
        uncompress(out.data(), &out_size, packed.data(), packed_size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unpacked_size));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> out(unpacked_size);
    for (auto _ : state) {
        std::memcpy(out.data(), sample().data(), unpacked_size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unpacked_size));
}

BENCHMARK(BM_UnpackMethod1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnpackMethod2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

// The number of keys placed on the one chain, and so the number of items cached.
constexpr std::uint32_t chain_length = 16;
constexpr std::uint32_t manager_lock = 0x80128018;
constexpr std::uint32_t requests = 0x80300000;
constexpr std::uint32_t headers = 0x80310000;
constexpr std::uint32_t table_address = 0x80200000;

// Mixes the key by shifts and xors. For example, hash(2) = (2 << 5) ^ 1 = 65.
std::uint32_t hash(std::uint32_t k) { return (k << 5) ^ (k >> 1) ^ (k >> 9) ^ (k >> 17); }

// Keys that all start at one primary slot of a 2048-slot table.
std::vector<std::uint32_t> colliding_keys() {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t k = 0x10001000; keys.size() < chain_length; ++k) {
        // The mask 2046 keeps hash bits 1 to 10 and drops bit 0. Hashes differing only in bit 0
        // therefore count as one slot. The start key always matches itself, so it is the first of
        // the sixteen.
        if ((hash(k) & 2046) == (hash(0x10001000) & 2046)) keys.push_back(k);
    }
    return keys;
}

// The cache's lock and hash table with a chain of cached items. The benchmark sets up no game
// heap, so a stand-in for the region allocator gives the table a fixed address.
void set_up_cache(std::uint8_t* rdram, testkit::FakeSet& fakes) {
    // Any region allocation made during setup returns table_address in v0.
    fakes.replace(game::mem_region_alloc, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(table_address));
    });
    MipsContext ctx = fresh_context();
    set_args(ctx, {manager_lock});
    // The lock is set up first, then the table, then the inserts.
    game::lock_init(rdram, &ctx);
    set_args(ctx, {1024});
    game::res_hash_init(rdram, &ctx);
    const std::vector<std::uint32_t> keys = colliding_keys();
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        // Requests lie 44 bytes apart and headers 28 apart. For 16 keys they span 704 and 448
        // bytes, far inside their 64 KiB regions.
        const std::uint32_t r = requests + 44 * i, h = headers + 28 * i;
        // Each request's first word points at its header. Each header's first word holds a
        // distinct address 0x100 apart.
        vexo::store_u32(rdram, r, h);
        vexo::store_u32(rdram, h, 0x80400000 + 0x100 * i);
        set_args(ctx, {keys[i], r});
        game::res_hash_insert(rdram, &ctx);
    }
}

void BM_ResourceCacheHitsOnOneChain(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    set_up_cache(rdram, fakes);
    // The same deterministic search gives the same sixteen keys that were inserted.
    const std::vector<std::uint32_t> keys = colliding_keys();
    MipsContext ctx = fresh_context();
    std::size_t next = 0;
    for (auto _ : state) {
        set_args(ctx, {keys[next]});
        game::res_find(rdram, &ctx);
        benchmark::DoNotOptimize(ctx.gpr[vexo::reg::v0]);
        // Walks the keys in insertion order and wraps after the sixteenth, so lookups land at
        // every depth of the chain.
        next = (next + 1) % keys.size();
    }
    // Only the final lookup's v0 is checked; a zero there is reported as a missing key.
    if (static_cast<std::uint32_t>(ctx.gpr[vexo::reg::v0]) == 0) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_HostHashMapHits(benchmark::State& state) {
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    const std::vector<std::uint32_t> keys = colliding_keys();
    // Keyed exactly as in the cache, with the index as value.
    for (std::uint32_t i = 0; i < keys.size(); ++i) map[keys[i]] = i;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[next]));
        next = (next + 1) % keys.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_ResourceCacheHitsOnOneChain);
BENCHMARK(BM_HostHashMapHits);

}  // namespace
