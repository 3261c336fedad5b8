// Texture files loaded from their bytes into upload buffers, in MB/s of texels (and of file
// bytes), beside memcpy of the same texels (the limit: a loader writes every texel at least
// once). A 1024 ×
// 1024 RGBA8 DDS with its whole mip chain, and the same texels as a PNG, which must also
// be inflated and unfiltered. The device keeps its buffers in host memory and records the
// copies, so the figures are the loaders' own work.

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "recording_device.hpp"
#include "texture_files.hpp"

namespace {

using namespace lumora_textures_testing;

constexpr std::uint32_t side = 1024;
constexpr int rounds = 5;

double megabytesPerSecond(std::uint64_t bytes, double seconds) { return double(bytes) / seconds / 1e6; }

Bytes rgbaDdsWithMips() {
    DDSFile file = DDSFile::dx10Of(28, side, side, 11);
    std::uint64_t bytes = 0;
    for (std::uint32_t i = 0; i < 11; ++i) bytes += std::uint64_t(side >> i) * (side >> i) * 4;
    file.data = patternBytes(bytes);
    return file.bytes();
}

// Loads the file into a fresh upload buffer per round, beside memcpy of its texels into a
// buffer allocated per round as well.
void loadBesideMemcpy(benchmark::State& state, const Bytes& file, std::uint64_t texelBytes) {
    const Bytes texels = patternBytes(texelBytes);
    double loaded = 0;  // seconds
    double plain = 0;
    for (auto _ : state) {
        loaded = fastest_round_seconds(rounds, [&] {
            RecordingDevice device;
            RecordingCommandList commands;
            std::unique_ptr<tessel::RenderBuffer> upload;
            const auto texture =
                Lumora::TextureCache::loadTextureFromBytes(&device, &commands, file.data(), file.size(), upload);
            if (texture == nullptr) state.SkipWithError("the file did not load");
            benchmark::DoNotOptimize(upload.get());
        });
        plain = megabytesPerSecond(texelBytes, fastest_round_seconds(rounds, [&] {
                                       std::vector<std::uint8_t> copy(texelBytes);
                                       std::memcpy(copy.data(), texels.data(), texelBytes);
                                       benchmark::DoNotOptimize(copy.data());
                                       benchmark::ClobberMemory();
                                   }));
    }
    state.counters["load_texels_MBps"] = megabytesPerSecond(texelBytes, loaded);
    state.counters["load_file_MBps"] = megabytesPerSecond(file.size(), loaded);
    state.counters["memcpy_texels_MBps_limit"] = plain;
    state.counters["load_share_of_memcpy"] = megabytesPerSecond(texelBytes, loaded) / plain;
}

void BM_DdsBytesIntoUploadBuffer(benchmark::State& state) {
    const Bytes file = rgbaDdsWithMips();
    loadBesideMemcpy(state, file, file.size() - 148);
}

void BM_PngBytesIntoUploadBuffer(benchmark::State& state) {
    const std::uint64_t texelBytes = std::uint64_t(side) * side * 4;
    loadBesideMemcpy(state, pngOf(side, side, patternBytes(texelBytes)), texelBytes);
}

}  // namespace

BENCHMARK(BM_DdsBytesIntoUploadBuffer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngBytesIntoUploadBuffer)->Iterations(1)->Unit(benchmark::kMillisecond);
