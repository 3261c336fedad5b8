// The resampler: changes a voice's pitch by pulling more or fewer input samples than it
// delivers, carrying the fractional input position from chunk to chunk.

#include <algorithm>

#include "calls.hpp"
#include "commands.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "truncate.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

namespace rs = resampler;

// alResamplePull's input offset, which the loader advances.
constexpr std::uint32_t frame_inp = 0x10;  // s16
constexpr std::uint32_t frame_size = 0x18;

// Hands a message on to the upstream filter through set_param. When no source is set the message
// is dropped, so a resampler that is not yet wired ignores RESET, START and every forwarded id.
void forward(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t id, std::uint32_t word) {
    const std::uint32_t source = vexo::load_u32(rdram, record + filter::source);
    if (source != 0) set_param(rdram, ctx, source, id, word);
}

}  // namespace

// a0 resampler, a1 heap.
GAME_FUNCTION(alResampleNew) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t heap = vexo::arg_u32(ctx, 1);
    // The common ALFilter header is filled first, with the pull and param handlers and
    // resampler_type. The resampler's own fields, which start at 0x14, are set after it.
    call(rdram, ctx, alFilterNew, {record, fn::alResamplePull, fn::alResampleParam, resampler_type});
    // Takes one 32-byte state block from the heap. The resample command reads and writes its
    // history there between chunks.
    vexo::store_u32(rdram, record + rs::state, heap_alloc(rdram, ctx, heap, 1, resampler_state_size));
    // delta carries the fractional input position from one pull to the next. first marks the next
    // resample command as the opening chunk.
    vexo::store_f32(rdram, record + rs::delta, 0.0f);
    vexo::store_u32(rdram, record + rs::first, 1);
    vexo::store_u32(rdram, record + rs::motion, 0);
    // The starting ratio is copied as a raw word from the library's data.
    vexo::store_u32(rdram, record + rs::ratio, vexo::load_u32(rdram, data::initial_ratio));
    vexo::store_u32(rdram, record + rs::upitch, 0);
    vexo::store_u32(rdram, record + rs::ctrlList, 0);
    vexo::store_u32(rdram, record + rs::ctrlTail, 0);
}

// a0 resampler, a1 message id, a2 word.
GAME_FUNCTION(alResampleParam) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t word = vexo::arg_u32(ctx, 2);
    switch (id) {
    case AL_FILTER_SET_SOURCE: vexo::store_u32(rdram, record + filter::source, word); break;
    // Clears the carried position, motion and unity flag and re-arms first, but keeps the ratio.
    // Forwarding the reset lets the loader behind this stage reset as well.
    case AL_FILTER_RESET:
        vexo::store_f32(rdram, record + rs::delta, 0.0f);
        vexo::store_u32(rdram, record + rs::first, 1);
        vexo::store_u32(rdram, record + rs::motion, 0);
        vexo::store_u32(rdram, record + rs::upitch, 0);
        forward(rdram, ctx, record, AL_FILTER_RESET, 0);
        break;
    // The word holds the f32 bits of the new ratio and is stored unconverted.
    case AL_FILTER_SET_PITCH: vexo::store_u32(rdram, record + rs::ratio, word); break;
    // Sets the flag whatever the word holds. Only a reset clears it again.
    case AL_FILTER_SET_UNITY_PITCH: vexo::store_u32(rdram, record + rs::upitch, 1); break;
    case AL_FILTER_START:
        vexo::store_u32(rdram, record + rs::motion, 1);
        forward(rdram, ctx, record, AL_FILTER_START, 0);
        break;
    // Any other id, such as a wavetable or DRAM message, passes upstream unchanged.
    default: forward(rdram, ctx, record, id, word); break;
    }
    vexo::return_s32(ctx, 0);
}

// Pull signature. Unity pitch moves the loader's samples into place; any other pitch
// resamples them, the ratio quantised to the step the command carries.
GAME_FUNCTION(alResamplePull) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // a1 is the address of an s16 output offset, not the offset itself. The fourth argument, the
    // command pointer, comes from the stack.
    const auto outp = static_cast<std::uint32_t>(vexo::load_s16(rdram, vexo::arg_u32(ctx, 1)));
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const auto sample_offset = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    const std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 0);

    StackFrame frame(ctx, frame_size);
    const std::uint32_t inp_addr = frame.at(frame_inp);
    // The offset is preset to the loader's output area before any pull. The source may then
    // rewrite it with where its samples actually land.
    vexo::store_u16(rdram, inp_addr, dmem::loader_out);
    // With nothing to produce, no command is emitted and the list comes back unchanged.
    if (count == 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(command));
        return;
    }
    const std::uint32_t source = vexo::load_u32(rdram, record + filter::source);
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(count);

    // At unity pitch, exactly count samples are pulled and moved into place. delta and first are
    // left untouched.
    if (vexo::load_u32(rdram, record + rs::upitch) != 0) {
        CommandWriter out(rdram, pull(rdram, ctx, source, inp_addr, count, sample_offset, command));
        out.put(cmd::dmem_move(static_cast<std::uint32_t>(vexo::load_s16(rdram, inp_addr)), outp, bytes));
        vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
        return;
    }

    const float scale = vexo::load_f32(rdram, data::pitch_scale);
    float ratio = std::min(vexo::load_f32(rdram, record + rs::ratio), vexo::load_f32(rdram, data::max_ratio));
    // The ratio is clamped to max_ratio, then quantised through the s32 step. It is stored back so
    // that later pulls start from the quantised value.
    ratio = static_cast<float>(truncate_to_s32(ratio * scale)) * vexo::load_f32(rdram, data::pitch_step);
    vexo::store_f32(rdram, record + rs::ratio, ratio);
    // Example: delta 0.25, ratio 1.5, count 160 gives position 240.25. So 240 input samples are
    // pulled and 0.25 carries over.
    const float position = vexo::load_f32(rdram, record + rs::delta) + ratio * static_cast<float>(count);
    const std::int32_t in_count = truncate_to_s32(position);
    vexo::store_f32(rdram, record + rs::delta, position - static_cast<float>(in_count));

    CommandWriter out(rdram, pull(rdram, ctx, source, inp_addr, in_count, sample_offset, command));
    out.put(cmd::set_buffer(static_cast<std::uint32_t>(vexo::load_s16(rdram, inp_addr)), outp, bytes));
    out.put(cmd::resample(vexo::load_u32(rdram, record + rs::first),
                          static_cast<std::uint32_t>(truncate_to_s32(ratio * scale)),
                          vexo::load_u32(rdram, record + rs::state) & physical_mask));
    // After the first chunk, later commands continue from the saved state.
    vexo::store_u32(rdram, record + rs::first, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
