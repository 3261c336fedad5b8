// The audio thread: one audio frame per round of the port's throttle at each
// audio-interface event, each frame synthesized into a command list, run as an audio task
// through the scheduler and queued to the audio interface.

#include "../audio/records.hpp"
#include "../core/os_calls.hpp"
#include "../core/sched_records.hpp"
#include "../support/abi.hpp"
#include "audio_driver_records.hpp"
#include "audio_throttle.hpp"
#include "unsigned_float.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace drv = audio_driver;
namespace fr = audio_frame_record;
namespace cfg = al::syn_config;

using abi::call;

// Read from RDRAM at run time. frame_samples multiplies it by the fields per frame and by the rate
// the audio interface accepted, which may differ from the rate asked for.
constexpr std::uint32_t frame_size_factor = 0x800F9658;  // f32: samples per field and hertz
// Bytes per sample. It sizes each frame record's buffer and the length handed to
// osAiSetNextBuffer.
constexpr std::uint32_t sample_bytes = 4;               // 16-bit stereo
// Stack bytes reserved in audio_thread for the scheduler client record, which sits in front of the
// message slot.
constexpr std::uint32_t sched_client_size = 8;

std::uint32_t load(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
void store(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) { vexo::store_u32(rdram, addr, value); }

// Samples per frame: the rate times the fields per frame times the cartridge's factor,
// rounded up to a whole sample and then to a multiple of 16.
std::int32_t frame_samples(const std::uint8_t* rdram, std::uint32_t fields, std::int32_t rate) {
    // Example: fields 1 times rate 22050 times the factor gives p, the exact sample count as a
    // float.
    const float p = snd::unsigned_to_f32(fields) * static_cast<float>(rate) * vexo::load_f32(rdram, frame_size_factor);
    // Truncates p; the check below rounds up any fraction, so 367.5 becomes 367 and then 368.
    std::uint32_t n = static_cast<std::uint32_t>(abi::truncate_to_s32(p));
    if (snd::unsigned_to_f32(n) < p) ++n;
    // Rounds up to a multiple of 16: 368 stays 368 and 370 becomes 384 (370 & ~15 = 368, plus 16).
    // A value already on a multiple is left alone.
    if ((n & 15) != 0) n = (n & ~15u) + 16;
    return static_cast<std::int32_t>(n);
}

std::uint32_t heap_alloc(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heap, std::uint32_t size) {
    return call(rdram, ctx, alHeapDBAlloc, {0, 0, heap, 1, size});
}

// The 60 buffer records lie back to back, 20 bytes each, so buffer i starts at base + 20 * i.
std::uint32_t dma_buffer(std::uint32_t i) { return drv::dma_buffers + audio_dma_buffer::size * i; }

void make_dma_buffers(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heap) {
    store(rdram, dma_buffer(0) + audio_dma_buffer::next, 0);
    store(rdram, dma_buffer(0) + audio_dma_buffer::prev, 0);
    // Each alLink puts buffer i+1 after buffer i, which chains all 60 in index order. The loop
    // stops one short, so it gives data to buffers 0 to 58 only.
    for (std::uint32_t i = 0; i + 1 < drv::dma_buffer_count; ++i) {
        call(rdram, ctx, alLink, {dma_buffer(i + 1), dma_buffer(i)});
        store(rdram, dma_buffer(i) + audio_dma_buffer::data, heap_alloc(rdram, ctx, heap, drv::dma_buffer_bytes));
    }
    const std::uint32_t last = dma_buffer(drv::dma_buffer_count - 1);
    // The last buffer gets its data here, because the loop above never reaches index 59.
    store(rdram, last + audio_dma_buffer::data, heap_alloc(rdram, ctx, heap, drv::dma_buffer_bytes));
}

void make_frame_records(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heap) {
    // This needs drv::frame_samples already stored, which audio_start_thread does first. Example:
    // 368 samples times 4 gives 1472 bytes per buffer.
    const std::uint32_t buffer_bytes = load(rdram, drv::frame_samples) * sample_bytes;
    for (std::uint32_t i = 0; i < drv::frame_record_count; ++i) {
        const std::uint32_t r = heap_alloc(rdram, ctx, heap, fr::size);
        store(rdram, drv::frame_records + 4 * i, r);
        store(rdram, r + fr::buffer, heap_alloc(rdram, ctx, heap, buffer_bytes));
        // The task type and microcode fields are filled once here; audio_frame later changes only
        // the command pointer and its size.
        store(rdram, r + fr::task_type, fr::audio_task);
        store(rdram, r + fr::task_flags, 0);
        store(rdram, r + fr::boot_code, fr::boot_microcode);
        store(rdram, r + fr::boot_code_size, fr::boot_microcode_size);
        store(rdram, r + fr::code, fr::microcode);
        store(rdram, r + fr::code_size, fr::microcode_size);
        store(rdram, r + fr::code_data, fr::microcode_data);
        store(rdram, r + fr::code_data_size, fr::microcode_data_size);
        for (const std::uint32_t field : {fr::stack, fr::stack_size, fr::output, fr::output_size, fr::yield, fr::yield_size}) {
            store(rdram, r + field, 0);
        }
        store(rdram, r + fr::reply_queue, drv::reply_queue);
        // The reply message is the record itself. After submitting the task, audio_frame blocks on
        // this queue until that reply arrives.
        store(rdram, r + fr::reply_message, r);
    }
}

// Counts down the codebook copies used in earlier rounds; those at 0 may be reused.
void age_codebooks(std::uint8_t* rdram) {
    // Walks the codebook list from its head. A node set to fresh_countdown (3) reaches 0 after
    // three calls here.
    for (std::uint32_t n = load(rdram, drv::codebook_list); n != 0; n = load(rdram, n + audio_codebook::next)) {
        const std::uint16_t countdown = vexo::load_u16(rdram, n + audio_codebook::countdown);
        // A countdown already at 0 is left there, so it never wraps round to 0xFFFF.
        if (countdown != 0) vexo::store_u16(rdram, n + audio_codebook::countdown, countdown - 1);
    }
}

}  // namespace

// a0 ALSynConfig, a1 thread priority, a2 driver configuration {rate, fields per frame,
// commands per list}.
GAME_FUNCTION(audio_start_thread) {
    const std::uint32_t config = vexo::arg_u32(ctx, 0);
    const std::int32_t priority = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t driver = vexo::arg_u32(ctx, 2);

    vexo::store_u8(rdram, drv::dma_state + audio_dma_state::initialised, 0);
    // Replaces the dmaproc the caller stored with audio_dma_new's entry. alInit, called below,
    // uses that routine to set up its voices' DMA.
    store(rdram, config + cfg::dmaproc, drv::dma_new_entry);
    // osAiSetFrequency returns the rate it actually set. That rate, not the requested one, goes
    // into outputRate and the frame size.
    const auto rate = static_cast<std::int32_t>(call(rdram, ctx, osAiSetFrequency, {load(rdram, driver)}));
    store(rdram, config + cfg::outputRate, static_cast<std::uint32_t>(rate));
    store(rdram, drv::frame_samples, static_cast<std::uint32_t>(frame_samples(rdram, load(rdram, driver + 4), rate)));
    call(rdram, ctx, alInit, {drv::synth_globals, config});

    const std::uint32_t heap = load(rdram, config + cfg::heap);
    make_dma_buffers(rdram, ctx, heap);
    const std::uint32_t commands = load(rdram, driver + 8);
    // Two command lists of 8 bytes per command; 2048 commands gives 16384 bytes each.
    // command_index switches audio_frame between the two lists.
    for (std::uint32_t i = 0; i < 2; ++i) store(rdram, drv::command_lists + 4 * i, heap_alloc(rdram, ctx, heap, commands * 8));
    store(rdram, drv::command_list_length, commands);
    make_frame_records(rdram, ctx, heap);

    os::create_queue(rdram, ctx, drv::reply_queue, drv::reply_message_slots, drv::reply_queue_slots);
    os::create_queue(rdram, ctx, drv::frame_queue, drv::frame_message_slots, drv::frame_queue_slots);
    // The DMA queue has one slot for each of the 60 DMA buffers.
    os::create_queue(rdram, ctx, drv::dma_queue, drv::dma_message_slots, drv::dma_buffer_count);
    // Each audio-interface event posts ai_event_message into the same queue the thread reads.
    call(rdram, ctx, osSetEventMesg, {drv::ai_event, drv::frame_queue, drv::ai_event_message});
    store(rdram, drv::codebook_list, 0);
    store(rdram, drv::heap_pointer, heap);

    call(rdram, ctx, memset, {drv::stack, drv::stack_fill, drv::stack_size});
    // The stack top is passed because the stack grows downward from it.
    os::create_and_start_thread(rdram, ctx, drv::thread, drv::thread_id, drv::thread_entry, 0, drv::stack + drv::stack_size,
                                priority);
    // A first event message lets the thread build frames at once, without waiting for the first
    // interface event. Because it does not block, a full queue cannot stall start-up here.
    os::send(rdram, ctx, drv::frame_queue, drv::ai_event_message, os::no_block);
}

// The audio thread's loop: at each audio-interface event, frames while the port's output
// wants them. Scheduler messages arrive here too and are ignored.
GAME_FUNCTION(audio_thread) {
    abi::StackFrame frame(ctx, sched_client_size + 8);
    const std::uint32_t client = frame.at(0);
    const std::uint32_t message = frame.at(sched_client_size);
    // Registering the client makes the scheduler post to the frame queue. That is why the loop
    // below skips any message other than ai_event_message.
    call(rdram, ctx, sched_add_client, {sched::record_address, client, drv::frame_queue});
    for (;;) {
        call(rdram, ctx, osRecvMesg, {drv::frame_queue, message, os::block});
        if (load(rdram, message) != drv::ai_event_message) continue;
        // audio_frame's result is not checked, so only the throttle's full bit ends the run of
        // frames. The frame record is chosen by drv::frame_counter modulo 3.
        while ((call(rdram, ctx, varkon::varkon_audio_throttle, {}) & drv::throttle_full) == 0) {
            const std::uint32_t record = load(rdram, drv::frame_counter) % drv::frame_record_count;
            call(rdram, ctx, audio_frame, {load(rdram, drv::frame_records + 4 * record), 0});
        }
        // Codebooks age once per interface event, not once per frame.
        age_codebooks(rdram);
    }
}

// a0 frame record: v0 = 1 when an audio task ran and its buffer went to the audio
// interface, 0 when the synthesizer had no commands for the frame.
GAME_FUNCTION(audio_frame) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, audio_dma_complete, {});
    const std::uint32_t out = call(rdram, ctx, osVirtualToPhysical, {load(rdram, r + fr::buffer)});
    // Stored as u16 and read back as s16, so the count used is the 16-bit value, for example 368.
    vexo::store_u16(rdram, r + fr::samples, static_cast<std::uint16_t>(load(rdram, drv::frame_samples)));
    const auto samples = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, r + fr::samples)));
    const std::uint32_t list = load(rdram, drv::command_lists + 4 * load(rdram, drv::command_index));

    abi::StackFrame frame(ctx, 8);
    const std::uint32_t count = frame.at(0);
    // The request lock is held only while alAudioFrame builds the list.
    call(rdram, ctx, snd_req_lock, {});
    // alAudioFrame writes the number of commands into count and returns the address just past the
    // last command.
    const std::uint32_t end = call(rdram, ctx, alAudioFrame, {list, count, out, samples});
    call(rdram, ctx, snd_req_unlock, {});
    // With no commands, no task is submitted and no buffer is queued.
    if (load(rdram, count) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }

    store(rdram, r + fr::commands, list);
    // The task's command size is the list's length in bytes, cut down to a multiple of 8.
    store(rdram, r + fr::commands_size, (end - list) & ~7u);
    // Writes the cache back so the task reads the finished command list from memory.
    call(rdram, ctx, osWritebackDCacheAll, {});
    call(rdram, ctx, sched_submit_task, {sched::record_address, r + fr::task});
    // Switches lists, so the next frame is built into the list this task is not using.
    store(rdram, drv::command_index, load(rdram, drv::command_index) ^ 1);
    call(rdram, ctx, snd_req_update, {});
    // Waits for the task's reply before the buffer goes to the audio interface.
    call(rdram, ctx, osRecvMesg, {drv::reply_queue, frame.at(4), os::block});
    call(rdram, ctx, osAiSetNextBuffer, {load(rdram, r + fr::buffer), samples * sample_bytes});
    vexo::return_s32(ctx, 1);
}

}  // namespace game
