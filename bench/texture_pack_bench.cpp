// Texture-pack entries read per second through the zip pack (deflate and zstd, 1 MiB each,
// into the caller's buffer), beside zlib and zstd decompressing the same bytes directly (the
// limit); it borrows the texture tests' archive writer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include "lumora/textures/file_system_zip.hpp"
#include "pack_files.hpp"

namespace {

// Every entry in the pack, both direct decoders and each readback check take one entry to
// decompress to exactly this many bytes, 1,048,576.
constexpr std::size_t entrySize = 1 << 20;

// The bytes are built once on first use and shared by all four benchmarks, so the pack and the
// direct decoders work on the same content.
const std::string& content() {
    static const std::string bytes = patternedBytes(entrySize, 7);
    return bytes;
}

struct BenchPack {
    ScratchFolder folder;
    std::unique_ptr<Lumora::FileSystemZip> pack;
};

// The BenchPack is allocated once and never deleted, so its scratch folder and the open pack stay
// alive for every benchmark that calls this, and no destructor runs for them at exit.
BenchPack& benchPack() {
    static BenchPack* const made = [] {
        auto* bench = new BenchPack;
        // The third field is the zip compression method: 8 is deflate and 93 is zstd, which
        // matches the benchmarks that read d.png and z.dds.
        const std::vector<std::uint8_t> zip = packZip({{"d.png", content(), 8}, {"z.dds", content(), 93}});
        // create can yield a null pack, and throughPack checks for that before timing.
        bench->pack = Lumora::FileSystemZip::create(bench->folder.write("pack.lmz", zip), "");
        return bench;
    }();
    return *made;
}

void throughPack(benchmark::State& state, const char* path) {
    Lumora::FileSystemZip* pack = benchPack().pack.get();
    if (pack == nullptr) return state.SkipWithError("the archive did not open");
    // The output buffer is allocated once, outside the loop, so the timed loop measures only the
    // load into the caller's memory.
    std::string out(entrySize, '\0');
    for (auto _ : state) {
        if (!pack->load(path, reinterpret_cast<std::uint8_t*>(out.data()), out.size())) {
            return state.SkipWithError("the entry did not load");
        }
        // DoNotOptimize and ClobberMemory keep the compiler from dropping the decompressed writes
        // as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The check runs after timing, so it costs the figures nothing, and it sees only the last
    // iteration's output.
    if (out != content()) state.SkipWithError("the entry read back wrong");
    state.SetItemsProcessed(state.iterations());
    // One item is one 1 MiB entry, so 1,000 iterations report 1,048,576,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entrySize));
}

void BM_PackDeflateEntry(benchmark::State& state) { throughPack(state, "d.png"); }
void BM_PackZstdEntry(benchmark::State& state) { throughPack(state, "z.dds"); }

// Negative window bits select raw deflate with no zlib header. Setting up and ending the stream
// happens inside the loop, so those costs are timed with each inflate.
void BM_ZlibInflateDirect(benchmark::State& state) {
    const std::string packed = deflateRaw(content());
    std::string out(entrySize, '\0');
    for (auto _ : state) {
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        stream.avail_in = static_cast<uInt>(packed.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        // The whole input and the whole 1 MiB output go to a single Z_FINISH call, and
        // Z_STREAM_END comes back only if the stream decoded completely within that buffer.
        const int status = inflate(&stream, Z_FINISH);
        // The stream is released before the status is checked, so a failed round does not leak
        // zlib state.
        inflateEnd(&stream);
        if (status != Z_STREAM_END) return state.SkipWithError("zlib could not inflate");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out != content()) state.SkipWithError("zlib inflated wrong bytes");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entrySize));
}

void BM_ZstdDecompressDirect(benchmark::State& state) {
    const std::string packed = zstdFrame(content());
    std::string out(entrySize, '\0');
    for (auto _ : state) {
        // ZSTD_decompress returns either the decompressed size or an error code, and both an error
        // and a short frame fail the comparison with entrySize.
        const std::size_t size = ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size());
        if (size != entrySize) return state.SkipWithError("zstd could not decompress");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out != content()) state.SkipWithError("zstd decompressed wrong bytes");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entrySize));
}

// The registration order puts each pack benchmark directly before its direct-decoder limit.
BENCHMARK(BM_PackDeflateEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibInflateDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackZstdEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZstdDecompressDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
