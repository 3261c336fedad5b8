/*
 * Puts effect test data into emulated RDRAM through vexo's stores. write_effect_data fills the
 * constants the effects code reads at their data addresses. write_effect_table lays out sections
 * in the word layout that alFxNew reads from a parameter table.
 */
#include "effects_fixture.hpp"

#include "records.hpp"
#include "vexo/memory.hpp"

namespace audio_test {

using namespace game::al;

// Each constant goes to its own address with the width the library reads: doubles for the low-pass
// and 2^32 factors, floats for the rest.
void write_effect_data(std::uint8_t* rdram) {
    vexo::store_f64(rdram, data::fx_new_lp_scale, 16384.0);
    vexo::store_f32(rdram, data::fx_new_rate_scale, 0.5f);
    vexo::store_f64(rdram, data::fx_new_two_pow_32, 4294967296.0);
    vexo::store_f32(rdram, data::fx_new_depth_scale, 0.25f);
    vexo::store_f32(rdram, data::fx_new_mod_start, 1.0f);
    vexo::store_f64(rdram, data::fx_new_lp_step, 1.0 / 16384.0);
    vexo::store_f64(rdram, data::lp_step, 1.0 / 8192.0);
    vexo::store_f64(rdram, data::lp_scale, 4096.0);
    vexo::store_f32(rdram, data::fx_param_rate_scale, 0.125f);
    vexo::store_f64(rdram, data::fx_param_two_pow_32, 4294967296.0);
    vexo::store_f32(rdram, data::fx_param_depth_scale, 0.5f);
    vexo::store_f32(rdram, data::fx_pitch_scale, 32768.0f);
    vexo::store_f32(rdram, data::fx_pitch_step, 1.0f / 32768.0f);
    vexo::store_f32(rdram, data::fx_unity_ratio, 1.0f);
    vexo::store_f32(rdram, data::fx_mod_limit, 1.0f);
    vexo::store_f32(rdram, data::fx_mod_wrap, 2.0f);
    vexo::store_f32(rdram, data::fx_mod_centre, 0.5f);
}

// Writes 32-bit words from addr on: the section count, the line length, then eight words per
// section in the FxSection field order. A table therefore takes 8 + 32 x sections bytes.
void write_effect_table(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t length,
                        const std::vector<FxSection>& sections) {
    std::uint32_t at = addr;
    auto put = [&](std::int32_t word) {
        vexo::store_u32(rdram, at, static_cast<std::uint32_t>(word));
        at += 4;
    };
    put(static_cast<std::int32_t>(sections.size()));
    put(static_cast<std::int32_t>(length));
    for (const FxSection& s : sections) {
        for (std::int32_t word : {s.input, s.output, s.fbcoef, s.ffcoef, s.gain, s.rate, s.depth, s.cutoff}) put(word);
    }
}

}  // namespace audio_test
