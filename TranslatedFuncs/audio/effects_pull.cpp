// The effects unit's chunk: the auxiliary bus folded to mono into the delay line, then every
// section's taps mixed with their feed-forward and feedback gains, optionally low-pass
// filtered and read at a swept position, and summed into the unit's output.

#include <cmath>
#include <utility>

#include "calls.hpp"
#include "commands.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "truncate.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

// (left + right) x 0.7071 into aux left: aux left x -9597/32768 added to itself, then aux
// right x 23170/32768.
constexpr std::uint32_t fold_self_gain = 0xDA83;
constexpr std::uint32_t fold_other_gain = 0x5A82;

class UnitCalls {
public:
    // The unit, context and sample count are fixed when the object is built, so every load, save
    // and filter call in one pull moves the same number of samples. Each method returns the
    // command pointer the callee hands back, which the caller passes to out.move_to before
    // appending more.
    UnitCalls(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t unit, std::int32_t count)
        : rdram_(rdram), ctx_(ctx), unit_(unit), count_(static_cast<std::uint32_t>(count)) {}

    std::uint32_t save(std::uint32_t position, std::uint32_t dmem_offset, std::uint32_t command) {
        return call(rdram_, ctx_, _saveBuffer, {unit_, position, dmem_offset, count_, command});
    }
    std::uint32_t load(std::uint32_t position, std::uint32_t dmem_offset, std::uint32_t command) {
        return call(rdram_, ctx_, _loadBuffer, {unit_, position, dmem_offset, count_, command});
    }
    // The second argument is the section record's address, not an index.
    std::uint32_t load_output(std::uint32_t section, std::uint32_t dmem_offset, std::uint32_t command) {
        return call(rdram_, ctx_, _loadOutputBuffer, {unit_, section, dmem_offset, count_, command});
    }
    // Takes the low-pass record instead of the unit.
    std::uint32_t filter(std::uint32_t lp, std::uint32_t dmem_offset, std::uint32_t command) {
        return call(rdram_, ctx_, _filterBuffer, {lp, dmem_offset, count_, command});
    }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t unit_;
    std::uint32_t count_;
};

}  // namespace

// Pull signature: a0 unit, a1 address of the s16 output offset, a2 samples, a3 sample
// offset, stack word 5 command pointer; v0 = the advanced pointer.
GAME_FUNCTION(alFxPull) {
    const std::uint32_t unit = vexo::arg_u32(ctx, 0);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(count);
    // The source's commands go into the list first, so the auxiliary bus the fold below reads
    // holds this chunk's samples before the fold runs.
    std::uint32_t command = pull(rdram, ctx, vexo::load_u32(rdram, unit + filter::source), vexo::arg_u32(ctx, 1),
                                 count, static_cast<std::int32_t>(vexo::arg_u32(ctx, 3)), vexo::stack_arg_u32(rdram, ctx, 0));
    UnitCalls calls(rdram, ctx, unit, count);

    CommandWriter out(rdram, command);
    // Sets the byte count, 2 per sample, that the mixer commands after it use.
    out.put(cmd::set_buffer(0, 0, bytes));
    out.put(cmd::mixer(fold_self_gain, dmem::aux_left, dmem::aux_left));
    out.put(cmd::mixer(fold_other_gain, dmem::aux_right, dmem::aux_left));
    const std::uint32_t input = vexo::load_u32(rdram, unit + fx::input);
    // The folded mono signal is written into the delay line at the current input position. The
    // save call returns where its own commands end, so the writer continues from there.
    out.move_to(calls.save(input, dmem::aux_left, out.end()));
    // Aux right becomes the sum of every section's gain-scaled output (see the gain mix below), so
    // it has to start at zero.
    out.put(cmd::clear_buffer(dmem::aux_right, bytes));

    // The two work buffers can trade roles from one section to the next. buff1 holds a section's
    // input tap and buff2 its output tap. prev starts at 0, so the first section always loads its
    // input unless its input pointer is 0.
    std::uint32_t buff1 = dmem::fx_work_1;
    std::uint32_t buff2 = dmem::fx_work_2;
    std::uint32_t prev = 0;
    const std::uint32_t delays = vexo::load_u32(rdram, unit + fx::delay);
    for (std::int16_t i = 0; i < vexo::load_u8(rdram, unit + fx::section_count); ++i) {
        const std::uint32_t d = delays + static_cast<std::uint32_t>(i) * delay::size;
        const std::uint32_t in_tap = vexo::load_u32(rdram, d + delay::input);
        const std::uint32_t out_tap = vexo::load_u32(rdram, d + delay::output);
        // Taps are counted in samples behind the write position, at 2 bytes a sample. For example,
        // input 0x80100000 and in_tap 100 give in_ptr 0x800FFF38.
        const std::uint32_t in_ptr = input - 2 * in_tap;
        const std::uint32_t out_ptr = input - 2 * out_tap;
        const std::uint32_t lp = vexo::load_u32(rdram, d + delay::lp);
        const std::uint32_t rs = vexo::load_u32(rdram, d + delay::rs);

        // When this section's input pointer equals prev, no load is issued. Instead the buffers
        // swap, so the data the previous section left in buff2 becomes this section's input in
        // buff1.
        if (in_ptr == prev) {
            std::swap(buff1, buff2);
        } else {
            out.move_to(calls.load(in_ptr, buff1, out.end()));
        }
        // The output tap is read through the section's resampler when rs is set, and read straight
        // from the line otherwise.
        out.move_to(calls.load_output(d, buff2, out.end()));
        const std::int16_t ffcoef = s16_at(rdram, d + delay::ffcoef);
        if (ffcoef != 0) {
            // Feed-forward: buff2 += buff1 x ffcoef. When the section has neither resampler nor
            // low-pass, the result is written back to the output tap at once.
            out.put(cmd::mixer(static_cast<std::uint32_t>(ffcoef), buff1, buff2));
            if (rs == 0 && lp == 0) out.move_to(calls.save(out_ptr, buff2, out.end()));
        }
        const std::int16_t fbcoef = s16_at(rdram, d + delay::fbcoef);
        if (fbcoef != 0) {
            // Feedback: buff1 += buff2 x fbcoef. It is then written back at the input tap, so the
            // line carries the fed-back signal into later chunks.
            out.put(cmd::mixer(static_cast<std::uint32_t>(fbcoef), buff2, buff1));
            out.move_to(calls.save(in_ptr, buff1, out.end()));
        }
        // The filter works in place on buff2, so the save and gain mix that follow see the
        // filtered samples.
        if (lp != 0) out.move_to(calls.filter(lp, buff2, out.end()));
        // A swept section (rs nonzero) never writes its output tap back.
        if (rs == 0) out.move_to(calls.save(out_ptr, buff2, out.end()));
        const std::int16_t gain = s16_at(rdram, d + delay::gain);
        if (gain != 0) out.put(cmd::mixer(static_cast<std::uint32_t>(gain), buff2, dmem::aux_right));
        // Recorded for the next section's comparison with its own in_ptr.
        prev = input + 2 * out_tap;
    }

    const std::uint32_t base = vexo::load_u32(rdram, unit + fx::base);
    const std::uint32_t line_bytes = 2 * vexo::load_u32(rdram, unit + fx::length);
    std::uint32_t next_input = input + bytes;
    // The write position moves on by one chunk and wraps back by the line's length in bytes once
    // it passes the end. For example, base 0x1000 and length 0x800 give line_bytes 0x1000. Input
    // 0x1F80 plus 0x100 bytes gives 0x2080, which is past 0x2000, so it wraps to 0x1080. A
    // position exactly at the end does not wrap.
    if (next_input > base + line_bytes) next_input -= line_bytes;
    vexo::store_u32(rdram, unit + fx::input, next_input);

    // The summed section outputs are copied into aux left, which replaces the folded input there.
    out.put(cmd::dmem_move(dmem::aux_right, dmem::aux_left, bytes));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

// a0 unit, a1 section, a2 DMEM offset, a3 samples, stack word 5 command pointer. A swept
// section reads around its output tap at a speed near 1 through its resampler.
GAME_FUNCTION(_loadOutputBuffer) {
    const std::uint32_t unit = vexo::arg_u32(ctx, 0);
    const std::uint32_t d = vexo::arg_u32(ctx, 1);
    const std::uint32_t dmem_offset = vexo::arg_u32(ctx, 2);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    const std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t input = vexo::load_u32(rdram, unit + fx::input);
    const std::uint32_t out_tap = vexo::load_u32(rdram, d + delay::output);
    const std::uint32_t rs = vexo::load_u32(rdram, d + delay::rs);

    // An unswept section is read directly at input - 2 x out_tap.
    if (rs == 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, _loadBuffer,
                                                             {unit, input - 2 * out_tap, dmem_offset,
                                                              static_cast<std::uint32_t>(count), command})));
        return;
    }

    // The section's length in samples. It scales the oscillator's movement into a fraction of the
    // section.
    const auto span = static_cast<std::int32_t>(out_tap - vexo::load_u32(rdram, d + delay::input));
    call(rdram, ctx, _doModFunc, {d, static_cast<std::uint32_t>(count)});
    // _doModFunc leaves the tap movement in f0.
    const float sweep = vexo::fpr_f32(ctx, 0) / static_cast<float>(span);
    const float pitch_scale = vexo::load_f32(rdram, data::fx_pitch_scale);
    // The ratio is quantised: the sweep is scaled by pitch_scale and truncated to an integer
    // before it is multiplied by the step. That keeps it in the same units as the integer pitch
    // handed to the resample command.
    const float ratio =
        vexo::load_f32(rdram, data::fx_unity_ratio) -
        static_cast<float>(truncate_to_s32(sweep * pitch_scale)) * vexo::load_f32(rdram, data::fx_pitch_step);
    // The fractional read position carries over between chunks. For example, a stored delta of
    // 0.25, a ratio of 1.01 and a count of 160 give a position of 161.85. That means 161 input
    // samples are read and 0.85 is stored for the next chunk.
    const float position = vexo::load_f32(rdram, rs + resampler::delta) + ratio * static_cast<float>(count);
    const std::int32_t in_count = truncate_to_s32(position);
    vexo::store_f32(rdram, rs + resampler::delta, position - static_cast<float>(in_count));

    const std::int32_t rsdelta = s32_at(rdram, d + delay::rsdelta);
    // rsdelta moves the read point away from the fixed output tap by the drift the earlier chunks
    // have built up.
    const std::uint32_t p = input - 2 * (out_tap - static_cast<std::uint32_t>(rsdelta));
    // align is how many samples p lies past an 8-byte boundary (0 to 3). The load starts at that
    // boundary and reads those extra samples. The set_buffer then skips them: for example, p & 7 =
    // 6 gives align 3, a load from p - 6, and input taken from 6 bytes into the resample area.
    const std::uint32_t align = (p & 7) >> 1;
    CommandWriter out(rdram, call(rdram, ctx, _loadBuffer,
                                  {unit, p - 2 * align, dmem::fx_resample_in,
                                   static_cast<std::uint32_t>(in_count) + align, command}));
    out.put(cmd::set_buffer(dmem::fx_resample_in + 2 * align, dmem_offset, 2 * static_cast<std::uint32_t>(count)));
    out.put(cmd::resample(vexo::load_u32(rdram, rs + resampler::first),
                          static_cast<std::uint32_t>(truncate_to_s32(ratio * pitch_scale)),
                          vexo::load_u32(rdram, rs + resampler::state) & physical_mask));
    // first is cleared after the command is built, so later chunks continue from the saved
    // resampler state instead of starting it fresh.
    vexo::store_u32(rdram, rs + resampler::first, 0);
    // The drift grows by the samples read minus the samples produced, so a ratio above 1 walks the
    // read point one way and below 1 the other. The sum is done unsigned so that it wraps.
    put_s32(rdram, d + delay::rsdelta,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(rsdelta) + static_cast<std::uint32_t>(in_count) -
                                      static_cast<std::uint32_t>(count)));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

// a0 section, a1 samples; f0 = the output tap's movement for this chunk, in samples. The
// oscillator is a sawtooth folded into a triangle by the absolute value.
GAME_FUNCTION(_doModFunc) {
    const std::uint32_t d = vexo::arg_u32(ctx, 0);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    // The phase advances by rsinc per sample. alFxParamHdl sets rsinc from the rate value divided
    // by the output rate.
    float value = vexo::load_f32(rdram, d + delay::rsval) + vexo::load_f32(rdram, d + delay::rsinc) * static_cast<float>(count);
    // Only one wrap amount is subtracted per call.
    if (value > vexo::load_f32(rdram, data::fx_mod_limit)) value -= vexo::load_f32(rdram, data::fx_mod_wrap);
    vexo::store_f32(rdram, d + delay::rsval, value);
    // The absolute value of the sawtooth minus the centre gives a triangle around zero. rsgain,
    // set from the section length and the depth value, scales it into samples.
    vexo::set_fpr_f32(ctx, 0, (std::fabs(value) - vexo::load_f32(rdram, data::fx_mod_centre)) * vexo::load_f32(rdram, d + delay::rsgain));
}

// a0 low-pass record, a1 DMEM offset, a2 samples, a3 command pointer: filters in place.
GAME_FUNCTION(_filterBuffer) {
    const std::uint32_t lp = vexo::arg_u32(ctx, 0);
    const std::uint32_t dmem_offset = vexo::arg_u32(ctx, 1);
    CommandWriter out(rdram, vexo::arg_u32(ctx, 3));
    // Input and output offsets are the same, so the pole filter overwrites the buffer it reads.
    out.put(cmd::set_buffer(dmem_offset, dmem_offset, 2 * vexo::arg_u32(ctx, 2)));
    // Loads the record's coefficient block for the polef command that follows.
    out.put(cmd::load_adpcm(2 * low_pass::coefficients, (lp + low_pass::fccoef) & physical_mask));
    out.put(cmd::polef(vexo::load_u32(rdram, lp + low_pass::first), static_cast<std::uint32_t>(s16_at(rdram, lp + low_pass::fgain)),
                       vexo::load_u32(rdram, lp + low_pass::fstate) & physical_mask));
    // Cleared so the next call keeps the saved filter state instead of restarting it.
    vexo::store_u32(rdram, lp + low_pass::first, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
