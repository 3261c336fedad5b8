// Building the effects unit from an effect parameter table: the delay line, its sections
// with their optional swept output taps and low-pass filters, all from the audio heap.

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "truncate.hpp"
#include "unsigned_f64.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

// fgain, first and fccoef from fc: the coefficient row is the powers of the cutoff factor,
// scaled to the microcode's fixed point. `step` and `scale` are f64 data addresses.
void fill_low_pass(std::uint8_t* rdram, std::uint32_t lp, std::uint32_t step, std::uint32_t scale) {
    // The cutoff is halved with an arithmetic shift, so its sign is kept. For example, fc 8192
    // gives q 4096, and fgain (next line) becomes 16384 - 4096 = 12288.
    const std::int32_t q = s16_at(rdram, lp + low_pass::fc) >> 1;
    put_s16(rdram, lp + low_pass::fgain, 0x4000 - q);
    vexo::store_u32(rdram, lp + low_pass::first, 1);
    // Coefficients 0 to 7 are zeroed, and coefficient 8 takes q unscaled.
    for (std::uint32_t i = 0; i < 8; ++i) put_s16(rdram, lp + low_pass::fccoef + 2 * i, 0);
    put_s16(rdram, lp + low_pass::fccoef + 2 * 8, q);
    // p starts at f and is multiplied by f once per step, so coefficient i holds f to the power (i
    // - 7) times the scale. Coefficient 9 gets f², coefficient 10 gets f³, and so on up to
    // low_pass::coefficients - 1.
    const double f = static_cast<double>(q) * vexo::load_f64(rdram, step);
    double p = f;
    for (std::uint32_t i = 9; i < low_pass::coefficients; ++i) {
        p = p * f;
        put_s16(rdram, lp + low_pass::fccoef + 2 * i, truncate_to_s32(p * vexo::load_f64(rdram, scale)));
    }
}

// Types 1 to 5 pick built-in tables, and the custom type takes a table address from the
// configuration's params word. Any other type value falls back to the neutral table.
std::uint32_t table_for(const std::uint8_t* rdram, std::uint32_t config) {
    switch (vexo::load_u8(rdram, config + syn_config::fxType)) {
    case 1: return fx_table::for_type_1;
    case 2: return fx_table::for_type_2;
    case 3: return fx_table::for_type_3;
    case 4: return fx_table::for_type_4;
    case 5: return fx_table::for_type_5;
    case fx_table::custom_type: return vexo::load_u32(rdram, config + syn_config::params);
    default: return fx_table::neutral;
    }
}

// Reads consecutive 32-bit words from a table in game memory. The 16-bit index wraps at 65536
// words, both when advancing and when skipping.
class TableReader {
public:
    TableReader(const std::uint8_t* rdram, std::uint32_t table) : rdram_(rdram), table_(table) {}
    // Does not advance. alFxNew uses it to test whether a section's optional modulation or filter
    // block is present.
    std::uint32_t peek() const { return vexo::load_u32(rdram_, table_ + 4u * index_); }
    std::uint32_t next() {
        const std::uint32_t word = peek();
        ++index_;
        return word;
    }
    // Advances past the words of an absent block, so the next section's fields are still read from
    // the right place.
    void skip(std::uint16_t words) { index_ = static_cast<std::uint16_t>(index_ + words); }

private:
    const std::uint8_t* rdram_;
    std::uint32_t table_;
    std::uint16_t index_ = 0;
};

// Consumes exactly two table words, rate then depth. rsinc is rate × scale × 2 / outputRate.
// rsgain scales the depth by the distance between the section's input and output positions.
void build_modulation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t d, std::uint32_t config,
                      std::uint32_t heap, TableReader& table) {
    const auto rate = static_cast<std::int32_t>(table.next());
    const float output_rate = static_cast<float>(vexo::load_s32(rdram, config + syn_config::outputRate));
    vexo::store_f32(rdram, d + delay::rsinc,
                    (static_cast<float>(rate) * vexo::load_f32(rdram, data::fx_new_rate_scale) * 2.0f) / output_rate);
    // The difference is taken and converted as an unsigned 32-bit value. If output is below input,
    // it wraps to a large positive length rather than going negative.
    const std::uint32_t span = vexo::load_u32(rdram, d + delay::output) - vexo::load_u32(rdram, d + delay::input);
    const auto length = static_cast<float>(unsigned_to_f64(rdram, span, data::fx_new_two_pow_32));
    const auto depth = static_cast<float>(static_cast<std::int32_t>(table.next()));
    vexo::store_f32(rdram, d + delay::rsgain, vexo::load_f32(rdram, data::fx_new_depth_scale) * length * depth);
    vexo::store_u32(rdram, d + delay::rsval, vexo::load_u32(rdram, data::fx_new_mod_start));
    put_s32(rdram, d + delay::rsdelta, 0);
    const std::uint32_t rs = heap_alloc(rdram, ctx, heap, 1, resampler::size);
    vexo::store_u32(rdram, d + delay::rs, rs);
    vexo::store_u32(rdram, rs + resampler::state, heap_alloc(rdram, ctx, heap, 1, resampler_state_size));
    vexo::store_f32(rdram, rs + resampler::delta, 0.0f);
    vexo::store_u32(rdram, rs + resampler::first, 1);
}

// Consumes one table word, the cutoff.
void build_low_pass(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t d, std::uint32_t heap, TableReader& table) {
    const std::uint32_t lp = heap_alloc(rdram, ctx, heap, 1, low_pass::size);
    vexo::store_u32(rdram, d + delay::lp, lp);
    vexo::store_u32(rdram, lp + low_pass::fstate, heap_alloc(rdram, ctx, heap, 1, low_pass_state_size));
    // fc must be stored before fill_low_pass, because that function reads it from the record to
    // derive fgain and the coefficients.
    put_s16(rdram, lp + low_pass::fc, static_cast<std::int32_t>(table.next()));
    fill_low_pass(rdram, lp, data::fx_new_lp_step, data::fx_new_lp_scale);
}

}  // namespace

// a0 synthesizer, a1 auxiliary bus index (s16), a2 configuration, a3 heap; v0 = the unit.
GAME_FUNCTION(alSynAllocFX) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int16_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t config = vexo::arg_u32(ctx, 2);
    const std::uint32_t heap = vexo::arg_u32(ctx, 3);
    // The index is sign-extended from 16 bits before being scaled by the bus record size, and the
    // effects unit lives inside that aux bus record.
    const std::uint32_t aux_bus =
        vexo::load_u32(rdram, syn + synth::auxBus) + static_cast<std::uint32_t>(index) * bus::aux_size;
    const std::uint32_t unit = aux_bus + bus::fx;
    call(rdram, ctx, alFxNew, {unit, config, heap});
    // Wiring order gives the chain aux bus → effects unit → main bus. The unit pulls from its aux
    // bus, and the main bus gains the unit as an added source.
    set_param(rdram, ctx, unit, AL_FILTER_SET_SOURCE, aux_bus);
    set_param(rdram, ctx, vexo::load_u32(rdram, syn + synth::mainBus), AL_FILTER_ADD_SOURCE, unit);
    vexo::return_s32(ctx, static_cast<std::int32_t>(unit));
}

// a0 unit, a1 configuration, a2 heap. Heap order: sections, delay line, then per section
// its resampler and resampler state, then its low-pass record and state.
GAME_FUNCTION(alFxNew) {
    const std::uint32_t unit = vexo::arg_u32(ctx, 0);
    const std::uint32_t config = vexo::arg_u32(ctx, 1);
    const std::uint32_t heap = vexo::arg_u32(ctx, 2);
    call(rdram, ctx, alFilterNew, {unit, 0, fn::alFxParam, fx_type});
    vexo::store_u32(rdram, unit + filter::handler, fn::alFxPull);
    vexo::store_u32(rdram, unit + fx::paramHdl, fn::alFxParamHdl);

    TableReader table(rdram, table_for(rdram, config));
    // Table layout: section count, line length in samples, then eight words per section. These are
    // input, output, fbcoef, ffcoef, gain, rate, depth and fc. The count is narrowed to 8 bits.
    const auto sections = static_cast<std::uint8_t>(table.next());
    vexo::store_u8(rdram, unit + fx::section_count, sections);
    const std::uint32_t length = table.next();
    vexo::store_u32(rdram, unit + fx::length, length);

    const std::uint32_t delays = heap_alloc(rdram, ctx, heap, sections, delay::size);
    vexo::store_u32(rdram, unit + fx::delay, delays);
    // The line holds length 16-bit samples, and the write position starts at its base.
    const std::uint32_t base = heap_alloc(rdram, ctx, heap, length, 2);
    vexo::store_u32(rdram, unit + fx::base, base);
    vexo::store_u32(rdram, unit + fx::input, base);
    // A 32-bit index: the 16-bit one of the original never ends for 65536 samples or more.
    for (std::uint32_t i = 0; i < length; ++i) vexo::store_u16(rdram, base + 2 * i, 0);

    for (std::uint16_t i = 0; i < sections; ++i) {
        const std::uint32_t d = delays + static_cast<std::uint32_t>(i) * delay::size;
        vexo::store_u32(rdram, d + delay::input, table.next());
        vexo::store_u32(rdram, d + delay::output, table.next());
        put_s16(rdram, d + delay::fbcoef, static_cast<std::int32_t>(table.next()));
        put_s16(rdram, d + delay::ffcoef, static_cast<std::int32_t>(table.next()));
        put_s16(rdram, d + delay::gain, static_cast<std::int32_t>(table.next()));
        // A zero rate word means no modulation. The skip covers that zero word and the unused
        // depth word.
        if (table.peek() != 0) {
            build_modulation(rdram, ctx, d, config, heap, table);
        } else {
            vexo::store_u32(rdram, d + delay::rs, 0);
            table.skip(2);
        }
        // A zero fc word means no low-pass filter for the section, and the skip of one word passes
        // over it.
        if (table.peek() != 0) {
            build_low_pass(rdram, ctx, d, heap, table);
        } else {
            vexo::store_u32(rdram, d + delay::lp, 0);
            table.skip(1);
        }
    }
}

// a0 low-pass record: its filter from its cutoff `fc`.
GAME_FUNCTION(init_lpfilter) { fill_low_pass(rdram, vexo::arg_u32(ctx, 0), data::lp_step, data::lp_scale); }

}  // namespace game
