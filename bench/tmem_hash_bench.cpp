// TMEM hashes (version 5) of a 64 × 64 16-bit texture per second, with its rows contiguous and
// with a padded stride that hashes row by row, each beside XXH3-64 of the same byte sequence
// (the limit).

#include <cstdint>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "lumora/textures/tmem_hash.hpp"

namespace {

constexpr std::uint16_t textureSize = 64;

const std::vector<std::uint8_t>& tmemBytes() {
    static const std::vector<std::uint8_t> tmem = [] {
        std::vector<std::uint8_t> bytes(4096);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 167 + 1);
        return bytes;
    }();
    return tmem;
}

Lumora::TileDescriptor tileWithLine(std::uint16_t line) {
    Lumora::TileDescriptor tile;
    tile.fmt = 0;
    tile.siz = 2;
    tile.line = line;
    return tile;
}

// The sequence the hash reads: 128-byte rows at the stride, wrapping at the end of TMEM the
// way a row that crosses it does, then the 12 parameter bytes.
std::vector<std::uint8_t> hashedSequence(std::uint16_t line) {
    const std::vector<std::uint8_t>& tmem = tmemBytes();
    std::vector<std::uint8_t> sequence;
    const std::uint32_t stride = line * 8u;
    const std::uint32_t rowBytes = textureSize * 2;
    if (stride <= rowBytes) {
        sequence = tmem;  // 8,192 bytes of rows do not fit: all of TMEM from 0
    } else {
        for (std::uint32_t row = 0; row < textureSize; ++row) {
            const std::uint32_t start = (row * stride) & 4095;
            for (std::uint32_t i = 0; i < rowBytes; ++i) sequence.push_back(tmem[(start + i) & 4095]);
        }
    }
    const std::uint8_t parameters[12] = {textureSize, 0, textureSize, 0, 0, 0, 0, 0,
                                         static_cast<std::uint8_t>(line), 0, 2, 0};
    sequence.insert(sequence.end(), std::begin(parameters), std::end(parameters));
    return sequence;
}

void hashTexture(benchmark::State& state, std::uint16_t line) {
    const std::span<const std::uint8_t, 4096> tmem(tmemBytes().data(), 4096);
    const Lumora::TileDescriptor tile = tileWithLine(line);
    const std::vector<std::uint8_t> sequence = hashedSequence(line);
    if (Lumora::hashTMEM(tmem, tile, textureSize, textureSize, 0, 5) != XXH3_64bits(sequence.data(), sequence.size())) {
        return state.SkipWithError("the hash is not XXH3-64 of the expected sequence");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Lumora::hashTMEM(tmem, tile, textureSize, textureSize, 0, 5));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sequence.size()));
}

void hashSequence(benchmark::State& state, std::uint16_t line) {
    const std::vector<std::uint8_t> sequence = hashedSequence(line);
    for (auto _ : state) benchmark::DoNotOptimize(XXH3_64bits(sequence.data(), sequence.size()));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sequence.size()));
}

void BM_HashTMEMContiguous64x64(benchmark::State& state) { hashTexture(state, 16); }
void BM_XXH3OfContiguousSequence(benchmark::State& state) { hashSequence(state, 16); }
void BM_HashTMEMRows64x64(benchmark::State& state) { hashTexture(state, 17); }
void BM_XXH3OfRowsSequence(benchmark::State& state) { hashSequence(state, 17); }

BENCHMARK(BM_HashTMEMContiguous64x64);
BENCHMARK(BM_XXH3OfContiguousSequence);
BENCHMARK(BM_HashTMEMRows64x64);
BENCHMARK(BM_XXH3OfRowsSequence);

}  // namespace
