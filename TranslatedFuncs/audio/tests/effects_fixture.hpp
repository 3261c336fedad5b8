#pragma once
// Effect data for tests and benchmarks: the effects unit's constants written into RDRAM
// with the meaning the library gives them, and effect parameter tables built from sections.

#include <cstdint>
#include <vector>

namespace audio_test {

struct FxSection {
    std::int32_t input = 0, output = 0, fbcoef = 0, ffcoef = 0, gain = 0, rate = 0, depth = 0, cutoff = 0;
};

// The constants of alFxNew, init_lpfilter, alFxParamHdl and the pull. Values chosen so that
// results are exact in binary floating point, and so that the set-up's factors differ from
// init_lpfilter's and alFxParamHdl's:
//   alFxNew: rate x 0.5, depth x 0.25, oscillator start 1.0, low-pass f = q / 16384, x 16384
//   init_lpfilter: f = q / 8192, x 4096;  alFxParamHdl: rate x 0.125, depth x 0.5
//   pull: pitch 32768 steps of 1/32768 around 1.0; oscillator wraps above 1.0 by 2.0,
//   centred on 0.5
void write_effect_data(std::uint8_t* rdram);

// Writes a parameter table (section count, line length in samples, the sections).
void write_effect_table(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t length,
                        const std::vector<FxSection>& sections);

}  // namespace audio_test
