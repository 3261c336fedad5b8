// The envelope mixer: the last filter of a voice. It takes the voice's parameter records
// at their sample times, ramps the volume, pans, and adds the voice to the main (dry) and
// auxiliary (wet) buffers.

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

namespace em = env_mixer;

// alEnvmixerPull's input and output offsets, which _pullSubFrame advances.
constexpr std::uint32_t frame_inp = 0x10;    // s16
// The output offset is counted in bytes from the start of the main and auxiliary buffers.
// _pullSubFrame adds it to each bus offset.
constexpr std::uint32_t frame_loutp = 0x12;  // s16
// The stack room alEnvmixerPull reserves for the two s16 offsets, so their addresses can be passed
// to _pullSubFrame.
constexpr std::uint32_t frame_size = 0x18;

// _getRate's stack arguments: samples, fraction address.
constexpr std::uint32_t rate_frame_size = 0x18;

// Indexes are a pan or mix value and 127 minus it, so one table gives both sides of a balance.
std::int32_t gain(const std::uint8_t* rdram, std::int32_t index) {
    return vexo::load_s16(rdram, data::gain_table + 2 * static_cast<std::uint32_t>(index));
}

// (volume x gain) >> 15: the left side uses gain[pan], the right side gain[127 - pan].
std::int32_t panned(const std::uint8_t* rdram, std::int32_t volume, std::int32_t index) {
    // For example, volume 16384 and gain 23170 give 379617280 >> 15 = 11585.
    return (volume * gain(rdram, index)) >> 15;
}

// A 32-bit product that wraps as the console's multiply does.
std::int32_t squared(std::int32_t volume) {
    const auto v = static_cast<std::uint32_t>(volume);
    // For example, 32767 squared is 0x3FFF0001, and shifting by 15 gives 32766. A larger s32 value
    // wraps in the unsigned product before the signed shift.
    return static_cast<std::int32_t>(v * v) >> 15;
}

void set_mix(std::uint8_t* rdram, std::uint32_t mixer, std::int32_t mix) {
    // Dry takes gain[mix] and wet takes gain[127 - mix], so raising the mix shifts level from one
    // bus to the other.
    put_s16(rdram, mixer + em::dryamt, gain(rdram, mix));
    put_s16(rdram, mixer + em::wetamt, gain(rdram, 127 - mix));
}

std::int16_t get_rate(std::uint8_t* rdram, MipsContext* ctx, std::int16_t volume, std::int16_t target,
                      std::int32_t samples, std::uint32_t fraction_addr) {
    // Offsets 0x10 and 0x14 of this frame are where _getRate reads its sample count and fraction
    // address as stack words.
    StackFrame frame(ctx, rate_frame_size);
    // Both volumes go in as doubles in f12 and f14, which is where _getRate reads them.
    vexo::set_fpr_f64(ctx, 12, volume);
    vexo::set_fpr_f64(ctx, 14, target);
    put_s32(rdram, frame.at(0x10), samples);
    vexo::store_u32(rdram, frame.at(0x14), fraction_addr);
    _getRate(rdram, ctx);
    // Only the integer part comes back in v0. _getRate stores the 16-bit fraction itself at
    // fraction_addr.
    return static_cast<std::int16_t>(ctx->gpr[vexo::reg::v0]);
}

std::int16_t get_vol(std::uint8_t* rdram, MipsContext* ctx, std::int16_t volume, std::int32_t samples,
                     std::int16_t rate_integer, std::uint16_t rate_fraction) {
    vexo::set_fpr_f32(ctx, 12, volume);
    // The word arguments are sign-extended into the registers. The u16 fraction needs no
    // extension.
    ctx->gpr[vexo::reg::a1] = vexo::sign_extend(static_cast<std::uint32_t>(samples));
    ctx->gpr[vexo::reg::a2] = vexo::sign_extend(static_cast<std::uint32_t>(static_cast<std::int32_t>(rate_integer)));
    ctx->gpr[vexo::reg::a3] = rate_fraction;
    _getVol(rdram, ctx);
    // The float result is truncated toward zero into the s16 volume.
    return static_cast<std::int16_t>(truncate_to_s32(vexo::fpr_f32(ctx, 0)));
}

// A volume, pan or mix change: the current volumes become what the ramp has reached (or
// its targets once it has ended), then the change applies and the next playing sub-chunk
// starts a new ramp.
void change_envelope(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mixer, std::uint32_t record,
                     std::int16_t type) {
    const std::int32_t volume = s16_at(rdram, mixer + em::volume);
    const std::int32_t pan = s16_at(rdram, mixer + em::pan);
    const std::int32_t elapsed = s32_at(rdram, mixer + em::delta);
    const std::int32_t seg_end = s32_at(rdram, mixer + em::segEnd);
    // The ramp has ended, so the current volumes jump to the panned targets and the elapsed count
    // is held at the ramp's end.
    if (elapsed >= seg_end) {
        const std::int32_t left = panned(rdram, volume, pan);
        const std::int32_t right = panned(rdram, volume, 127 - pan);
        put_s16(rdram, mixer + em::ltgt, left);
        put_s16(rdram, mixer + em::rtgt, right);
        put_s32(rdram, mixer + em::delta, seg_end);
        put_s16(rdram, mixer + em::cvolL, left);
        put_s16(rdram, mixer + em::cvolR, right);
    } else {
        // cvolL and cvolR still hold the volumes at the ramp's start, so running the stored rate
        // for the elapsed samples gives the level reached now. That level becomes the start of the
        // next ramp.
        put_s16(rdram, mixer + em::cvolL,
                get_vol(rdram, ctx, s16_at(rdram, mixer + em::cvolL), elapsed, s16_at(rdram, mixer + em::lratm),
                        vexo::load_u16(rdram, mixer + em::lratl)));
        put_s16(rdram, mixer + em::cvolR,
                get_vol(rdram, ctx, s16_at(rdram, mixer + em::cvolR), elapsed, s16_at(rdram, mixer + em::rratm),
                        vexo::load_u16(rdram, mixer + em::rratl)));
    }
    // A current volume of 0 is stored as 1, the same lowest start alEnvmixerNew and
    // start_with_params use.
    for (std::uint32_t side : {em::cvolL, em::cvolR}) {
        if (s16_at(rdram, mixer + side) == 0) put_s16(rdram, mixer + side, 1);
    }

    const std::int32_t data = s32_at(rdram, record + param::data);
    switch (type) {
    case AL_FILTER_SET_PAN: put_s16(rdram, mixer + em::pan, data); break;
    // A volume change starts a new ramp: elapsed goes back to 0, the level is squared, and
    // moredata gives the ramp's length in samples.
    case AL_FILTER_SET_VOLUME:
        put_s32(rdram, mixer + em::delta, 0);
        put_s16(rdram, mixer + em::volume, squared(data));
        put_s32(rdram, mixer + em::segEnd, s32_at(rdram, record + param::moredata));
        break;
    // From alEnvmixerPull only AL_FILTER_SET_FXAMT reaches this branch, so the data is the effects
    // mix.
    default: set_mix(rdram, mixer, data); break;
    }
    // Setting first makes the next _pullSubFrame work out new targets and rates from the changed
    // volume, pan or mix.
    put_s32(rdram, mixer + em::first, 1);
}

// Unity pitch when asked, the wave table, then start: through the mixer's own setParam,
// which forwards them down the chain.
void start_wave(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mixer, std::uint32_t record,
                std::uint32_t wave) {
    // A nonzero unity flag sends unity pitch before the wave table and start.
    if (s16_at(rdram, record + param::unity) != 0) {
        call(rdram, ctx, alEnvmixerParam, {mixer, AL_FILTER_SET_UNITY_PITCH, 0});
    }
    call(rdram, ctx, alEnvmixerParam, {mixer, AL_FILTER_SET_WAVETABLE, wave});
    call(rdram, ctx, alEnvmixerParam, {mixer, AL_FILTER_START, 0});
}

void start_with_params(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mixer, std::uint32_t record) {
    start_wave(rdram, ctx, mixer, record, vexo::load_u32(rdram, record + param::alt_wave));
    const std::int32_t attack = s32_at(rdram, record + param::alt_samples);
    const std::int32_t volume = squared(s16_at(rdram, record + param::alt_volume));
    const std::int32_t pan = vexo::load_u8(rdram, record + param::alt_pan);
    put_s32(rdram, mixer + em::first, 1);
    put_s32(rdram, mixer + em::delta, 0);
    // The attack length becomes the ramp's length.
    put_s32(rdram, mixer + em::segEnd, attack);
    put_s16(rdram, mixer + em::volume, volume);
    put_s16(rdram, mixer + em::pan, pan);
    set_mix(rdram, mixer, vexo::load_u8(rdram, record + param::alt_fxMix));
    // With an attack, the volumes start at 1 and ramp up. With none, they start at their panned
    // targets, and _getRate's zero-sample case gives the rate.
    if (attack != 0) {
        put_s16(rdram, mixer + em::cvolL, 1);
        put_s16(rdram, mixer + em::cvolR, 1);
    } else {
        put_s16(rdram, mixer + em::cvolL, panned(rdram, volume, pan));
        put_s16(rdram, mixer + em::cvolR, panned(rdram, volume, 127 - pan));
    }
    const std::uint32_t source = vexo::load_u32(rdram, mixer + filter::source);
    // The pitch goes straight to the source rather than through alEnvmixerParam. It is skipped
    // when the mixer has no source.
    if (source != 0) set_param(rdram, ctx, source, AL_FILTER_SET_PITCH, vexo::load_u32(rdram, record + param::alt_pitch));
}

std::uint32_t pull_sub_frame(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mixer, std::uint32_t inp,
                             std::uint32_t loutp, std::int32_t count, std::int32_t sample_offset,
                             std::uint32_t command) {
    return call(rdram, ctx, _pullSubFrame,
                {mixer, inp, loutp, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(sample_offset), command});
}

}  // namespace

// a0 mixer, a1 heap.
GAME_FUNCTION(alEnvmixerNew) {
    const std::uint32_t mixer = vexo::arg_u32(ctx, 0);
    const std::uint32_t heap = vexo::arg_u32(ctx, 1);
    // Registers this mixer's pull and parameter handlers with the filter base, so the voice chain
    // calls them.
    call(rdram, ctx, alFilterNew, {mixer, fn::alEnvmixerPull, fn::alEnvmixerParam, env_mixer_type});
    // The ramp state is allocated once from the heap. Its address is later passed to every
    // env_mixer command.
    vexo::store_u32(rdram, mixer + em::state, heap_alloc(rdram, ctx, heap, 1, env_mixer_state_size));
    put_s32(rdram, mixer + em::first, 1);
    // motion 0 leaves the mixer silent: _pullSubFrame emits nothing until AL_FILTER_START sets it
    // to 1.
    put_s32(rdram, mixer + em::motion, 0);
    for (std::uint32_t field : {em::volume, em::ltgt, em::rtgt, em::cvolL, em::cvolR}) put_s16(rdram, mixer + field, 1);
    put_s16(rdram, mixer + em::dryamt, 0);
    put_s16(rdram, mixer + em::wetamt, 0);
    put_s16(rdram, mixer + em::lratm, 1);
    put_s16(rdram, mixer + em::lratl, 0);
    put_s32(rdram, mixer + em::delta, 0);
    put_s32(rdram, mixer + em::segEnd, 0);
    put_s16(rdram, mixer + em::pan, 0);
    put_s32(rdram, mixer + em::ctrlList, 0);
    put_s32(rdram, mixer + em::ctrlTail, 0);
    put_s32(rdram, mixer + em::sources, 0);
}

// a0 mixer, a1 message id, a2 word.
GAME_FUNCTION(alEnvmixerParam) {
    const std::uint32_t mixer = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t word = vexo::arg_u32(ctx, 2);
    const auto forward = [&] {
        const std::uint32_t source = vexo::load_u32(rdram, mixer + filter::source);
        if (source != 0) set_param(rdram, ctx, source, id, word);
    };
    switch (id) {
    case AL_FILTER_ADD_UPDATE:
        // Records are appended at the tail of a singly linked list through param::next. The
        // record's own next word is not cleared here.
        if (vexo::load_u32(rdram, mixer + em::ctrlList) == 0) {
            vexo::store_u32(rdram, mixer + em::ctrlList, word);
        } else {
            vexo::store_u32(rdram, vexo::load_u32(rdram, mixer + em::ctrlTail) + param::next, word);
        }
        vexo::store_u32(rdram, mixer + em::ctrlTail, word);
        break;
    case AL_FILTER_SET_SOURCE: vexo::store_u32(rdram, mixer + filter::source, word); break;
    // A reset stops the mixer and asks for a fresh ramp. It is also forwarded so the source resets
    // too.
    case AL_FILTER_RESET:
        put_s32(rdram, mixer + em::first, 1);
        put_s32(rdram, mixer + em::motion, 0);
        put_s16(rdram, mixer + em::volume, 1);
        forward();
        break;
    case AL_FILTER_START:
        put_s32(rdram, mixer + em::motion, 1);
        forward();
        break;
    // Any other id passes through unchanged to the source, when there is one.
    default: forward(); break;
    }
    vexo::return_s32(ctx, 0);
}

// The mixer's pull: the chunk is cut at the time of every due parameter record; each
// piece is pulled and mixed before the record applies.
GAME_FUNCTION(alEnvmixerPull) {
    const std::uint32_t mixer = vexo::arg_u32(ctx, 0);
    std::int32_t count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const auto sample_offset = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t syn = synthesizer(rdram);

    StackFrame frame(ctx, frame_size);
    const std::uint32_t inp = frame.at(frame_inp);
    const std::uint32_t loutp = frame.at(frame_loutp);
    put_s16(rdram, inp, 0);
    put_s16(rdram, loutp, 0);

    std::int32_t this_offset = sample_offset;
    // Each record's delta is an absolute sample time. samples is the gap from the previous cut,
    // and the first gap is measured from sample_offset. For example, with sample_offset 0, count
    // 184, a volume record at 40 and a pan record at 100: first 40 samples are mixed and count
    // drops to 144, then 60 more are mixed and count drops to 84, and the last 84 are mixed after
    // the loop.
    for (std::uint32_t record; (record = vexo::load_u32(rdram, mixer + em::ctrlList)) != 0;) {
        const std::int32_t last_offset = this_offset;
        this_offset = s32_at(rdram, record + param::delta);
        const std::int32_t samples = this_offset - last_offset;
        // A record beyond this chunk stays at the head of the list for a later pull.
        if (samples > count) break;

        const std::int16_t type = s16_at(rdram, record + param::type);
        switch (type) {
        // Freeing a voice and the two start cases mix no sub-chunk before they apply. The output
        // offset and count still move past their samples.
        case AL_FILTER_FREE_VOICE: {
            const std::uint32_t pv = vexo::load_u32(rdram, record + param::free_pvoice);
            vexo::store_u32(rdram, pv + pvoice::offset, 0);
            call(rdram, ctx, _freePVoice, {syn, pv});
            break;
        }
        case AL_FILTER_SET_VOLUME:
        case AL_FILTER_SET_PAN:
        case AL_FILTER_SET_FXAMT:
            command = pull_sub_frame(rdram, ctx, mixer, inp, loutp, samples, sample_offset, command);
            change_envelope(rdram, ctx, mixer, record, type);
            break;
        case AL_FILTER_START_VOICE_ALT: start_with_params(rdram, ctx, mixer, record); break;
        case AL_FILTER_START_VOICE:
            start_wave(rdram, ctx, mixer, record, vexo::load_u32(rdram, record + param::start_wave));
            break;
        case AL_FILTER_STOP_VOICE:
            command = pull_sub_frame(rdram, ctx, mixer, inp, loutp, samples, sample_offset, command);
            // The samples before the stop are mixed first. The reset then sets motion to 0, so the
            // rest of the chunk adds nothing.
            call(rdram, ctx, alEnvmixerParam, {mixer, AL_FILTER_RESET, 0});
            break;
        default:
            command = pull_sub_frame(rdram, ctx, mixer, inp, loutp, samples, sample_offset, command);
            call(rdram, ctx, alEnvmixerParam,
                 {mixer, static_cast<std::uint32_t>(static_cast<std::int32_t>(type)), vexo::load_u32(rdram, record + param::data)});
            break;
        }

        // The output offset advances in bytes so the next piece lands after this one.
        // _pullSubFrame advances the input offset itself.
        put_s16(rdram, loutp, s16_at(rdram, loutp) + 2 * samples);
        count -= samples;

        const std::uint32_t next = vexo::load_u32(rdram, record + param::next);
        vexo::store_u32(rdram, mixer + em::ctrlList, next);
        // Clearing the tail when the list empties makes the next AL_FILTER_ADD_UPDATE store its
        // record as the head.
        if (next == 0) vexo::store_u32(rdram, mixer + em::ctrlTail, 0);
        call(rdram, ctx, __freeParam, {record});
    }

    command = pull_sub_frame(rdram, ctx, mixer, inp, loutp, count, sample_offset, command);
    // The elapsed count is held at the ramp's end, so change_envelope's ended test compares
    // against a bounded value.
    if (s32_at(rdram, mixer + em::segEnd) < s32_at(rdram, mixer + em::delta)) {
        put_s32(rdram, mixer + em::delta, s32_at(rdram, mixer + em::segEnd));
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(command));
}

// a0 mixer, a1 address of the input offset, a2 address of the output offset, a3 samples,
// stack words: sample offset, command pointer. Pulls the resampler and mixes its output
// into the buses; a new ramp first sets the volumes, targets, rates and gains.
GAME_FUNCTION(_pullSubFrame) {
    const std::uint32_t mixer = vexo::arg_u32(ctx, 0);
    const std::uint32_t inp_addr = vexo::arg_u32(ctx, 1);
    const std::uint32_t loutp_addr = vexo::arg_u32(ctx, 2);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    const auto sample_offset = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 1);

    // A mixer that is not playing, or a zero-length piece, leaves the command pointer unchanged
    // and pulls nothing from the source.
    if (s32_at(rdram, mixer + em::motion) != 1 || count == 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(command));
        return;
    }
    command = pull(rdram, ctx, vexo::load_u32(rdram, mixer + filter::source), inp_addr, count, sample_offset, command);

    const auto inp = static_cast<std::uint32_t>(s16_at(rdram, inp_addr));
    const auto loutp = static_cast<std::uint32_t>(s16_at(rdram, loutp_addr));
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(count);
    CommandWriter out(rdram, command);
    // One set_buffer names the input and the main left bus. The aux form names the other three
    // buses, all shifted by the same output offset.
    out.put(cmd::set_buffer(inp, dmem::main_left + loutp, bytes));
    out.put(cmd::set_buffer_aux(dmem::main_right + loutp, dmem::aux_left + loutp, dmem::aux_right + loutp));

    const std::uint32_t state = vexo::load_u32(rdram, mixer + em::state) & physical_mask;
    // On a new ramp, the targets are the panned volume. The rates are computed over segEnd, which
    // is the full ramp length and not this piece's length. The current volumes, targets with
    // rates, and dry and wet amounts are then loaded before an env_mixer that initialises its
    // state.
    if (s32_at(rdram, mixer + em::first) != 0) {
        put_s32(rdram, mixer + em::first, 0);
        const std::int32_t volume = s16_at(rdram, mixer + em::volume);
        const std::int32_t pan = s16_at(rdram, mixer + em::pan);
        const std::int32_t seg_end = s32_at(rdram, mixer + em::segEnd);
        put_s16(rdram, mixer + em::ltgt, panned(rdram, volume, pan));
        put_s16(rdram, mixer + em::lratm,
                get_rate(rdram, ctx, s16_at(rdram, mixer + em::cvolL), s16_at(rdram, mixer + em::ltgt), seg_end,
                         mixer + em::lratl));
        put_s16(rdram, mixer + em::rtgt, panned(rdram, volume, 127 - pan));
        put_s16(rdram, mixer + em::rratm,
                get_rate(rdram, ctx, s16_at(rdram, mixer + em::cvolR), s16_at(rdram, mixer + em::rtgt), seg_end,
                         mixer + em::rratl));

        auto u16_at = [&](std::uint32_t field) -> std::uint32_t { return vexo::load_u16(rdram, mixer + field); };
        out.put(cmd::set_vol(cmd::setvol_left_volume, u16_at(em::cvolL), 0));
        out.put(cmd::set_vol(cmd::setvol_right_volume, u16_at(em::cvolR), 0));
        out.put(cmd::set_vol(cmd::setvol_left_rate, u16_at(em::ltgt), cmd::halves(u16_at(em::lratm), u16_at(em::lratl))));
        out.put(cmd::set_vol(cmd::setvol_right_rate, u16_at(em::rtgt), cmd::halves(u16_at(em::rratm), u16_at(em::rratl))));
        out.put(cmd::set_vol(cmd::setvol_aux, u16_at(em::dryamt), u16_at(em::wetamt)));
        out.put(cmd::env_mixer(cmd::envmixer_init_aux, state));
    } else {
        // Without a new ramp, the env_mixer continues from the state the earlier commands left in
        // the state block.
        out.put(cmd::env_mixer(cmd::envmixer_aux, state));
    }

    // The input offset moves 2 bytes per sample, and elapsed grows by the samples this piece
    // mixed.
    put_s16(rdram, inp_addr, static_cast<std::int32_t>(inp) + 2 * count);
    put_s32(rdram, mixer + em::delta, s32_at(rdram, mixer + em::delta) + count);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
