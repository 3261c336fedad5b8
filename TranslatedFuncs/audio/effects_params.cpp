// The effects unit's parameters: its source, and the live changes of one section's taps,
// gains, sweep and cutoff.

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "unsigned_f64.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

// a0 unit, a1 message id, a2 word: only the source is set here.
GAME_FUNCTION(alFxParam) {
    if (vexo::arg_u32(ctx, 1) == AL_FILTER_SET_SOURCE) {
        vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + filter::source, vexo::arg_u32(ctx, 2));
    }
    vexo::return_s32(ctx, 0);
}

// a0 unit, a1 id = 2 + 8 x section + field, a2 address of an s32 value. An id whose section
// the unit does not have changes nothing, so a wrong id cannot write outside the sections.
GAME_FUNCTION(alFxParamHdl) {
    const std::uint32_t unit = vexo::arg_u32(ctx, 0);
    const std::int32_t id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1) - 2);
    const std::int32_t value = vexo::load_s32(rdram, vexo::arg_u32(ctx, 2));
    const std::int32_t field = id % static_cast<std::int32_t>(fx_table::section_words);
    const std::int32_t section = id / static_cast<std::int32_t>(fx_table::section_words);
    vexo::return_s32(ctx, 0);
    if (field < 0 || section < 0 || section >= vexo::load_u8(rdram, unit + fx::section_count)) return;

    const std::uint32_t d = vexo::load_u32(rdram, unit + fx::delay) + static_cast<std::uint32_t>(section) * delay::size;
    switch (field) {
    case fx_table::input: put_s32(rdram, d + delay::input, value & ~7); break;
    case fx_table::output: put_s32(rdram, d + delay::output, value & ~7); break;
    case fx_table::fbcoef: put_s16(rdram, d + delay::fbcoef, value); break;
    case fx_table::ffcoef: put_s16(rdram, d + delay::ffcoef, value); break;
    case fx_table::gain: put_s16(rdram, d + delay::gain, value); break;
    case fx_table::rate: {
        const float output_rate = static_cast<float>(vexo::load_s32(rdram, synthesizer(rdram) + synth::outputRate));
        vexo::store_f32(rdram, d + delay::rsinc,
                        (static_cast<float>(value) * vexo::load_f32(rdram, data::fx_param_rate_scale) * 2.0f) /
                            output_rate);
        break;
    }
    case fx_table::depth: {
        const std::uint32_t span = vexo::load_u32(rdram, d + delay::output) - vexo::load_u32(rdram, d + delay::input);
        const auto length = static_cast<float>(unsigned_to_f64(rdram, span, data::fx_param_two_pow_32));
        vexo::store_f32(rdram, d + delay::rsgain,
                        length * vexo::load_f32(rdram, data::fx_param_depth_scale) *
                            static_cast<float>(value));
        break;
    }
    case fx_table::cutoff: {
        const std::uint32_t lp = vexo::load_u32(rdram, d + delay::lp);
        if (lp != 0) {
            put_s16(rdram, lp + low_pass::fc, value);
            call(rdram, ctx, init_lpfilter, {lp});
            vexo::return_s32(ctx, 0);
        }
        break;
    }
    default: break;
    }
}

}  // namespace game
