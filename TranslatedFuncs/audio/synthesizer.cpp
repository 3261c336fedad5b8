// Opening and closing the audio library, and building the synthesizer: the save stage,
// the two buses, the optional effects unit, the physical voices with their filter chains
// and the pool of parameter records, all from the configuration's heap.

#include "calls.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

// a0 globals record, a1 configuration.
GAME_FUNCTION(alInit) {
    const std::uint32_t globals = vexo::arg_u32(ctx, 0);
    const std::uint32_t config = vexo::arg_u32(ctx, 1);
    // When synthesizer(rdram) is already nonzero, alInit returns without storing the globals or
    // building anything.
    if (synthesizer(rdram) != 0) return;
    vexo::store_u32(rdram, globals_address, globals);
    call(rdram, ctx, alSynNew, {globals, config});
}

// a0 globals record.
GAME_FUNCTION(alClose) {
    const std::uint32_t globals = vexo::arg_u32(ctx, 0);
    // With no synthesizer this returns at once; the globals address is cleared only after
    // alSynDelete has been handed the record.
    if (synthesizer(rdram) == 0) return;
    call(rdram, ctx, alSynDelete, {globals});
    vexo::store_u32(rdram, globals_address, 0);
}

// a0 synthesizer: no player is called any more; nothing is freed.
GAME_FUNCTION(alSynDelete) { vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + synth::head, 0); }

namespace {

// Links the voice onto the free list and builds its chain: decoder, then resampler, then envelope
// mixer. Each filter takes the one before it as source, and the mixer is added to the aux bus and
// kept as the channel knob.
void build_voice(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t syn, std::uint32_t pv, std::uint32_t heap) {
    call(rdram, ctx, alLink, {pv, syn + synth::pFreeList});
    vexo::store_u32(rdram, pv + pvoice::vvoice, 0);

    const std::uint32_t decoder = pv + pvoice::decoder;
    const std::uint32_t resampler = pv + pvoice::resampler;
    const std::uint32_t mixer = pv + pvoice::envmixer;
    // The decoder takes the synthesizer's DMA routine, so synth::dma must be stored before any
    // voice is built.
    call(rdram, ctx, alLoadNew, {decoder, vexo::load_u32(rdram, syn + synth::dma), heap});
    set_param(rdram, ctx, decoder, AL_FILTER_SET_SOURCE, 0);
    call(rdram, ctx, alResampleNew, {resampler, heap});
    set_param(rdram, ctx, resampler, AL_FILTER_SET_SOURCE, decoder);
    call(rdram, ctx, alEnvmixerNew, {mixer, heap});
    set_param(rdram, ctx, mixer, AL_FILTER_SET_SOURCE, resampler);
    // The aux bus must already exist; alSynNew allocates it before the voice loop.
    set_param(rdram, ctx, vexo::load_u32(rdram, syn + synth::auxBus), AL_FILTER_ADD_SOURCE, mixer);
    vexo::store_u32(rdram, pv + pvoice::channelKnob, mixer);
}

}  // namespace

// a0 synthesizer, a1 configuration.
GAME_FUNCTION(alSynNew) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t config = vexo::arg_u32(ctx, 1);
    const std::uint32_t heap = vexo::load_u32(rdram, config + syn_config::heap);
    const std::uint32_t max_voices = vexo::load_u32(rdram, config + syn_config::maxPVoices);

    vexo::store_u32(rdram, syn + synth::head, 0);
    vexo::store_u32(rdram, syn + synth::numPVoices, max_voices);
    vexo::store_u32(rdram, syn + synth::curSamples, 0);
    vexo::store_u32(rdram, syn + synth::paramSamples, 0);
    vexo::store_u32(rdram, syn + synth::outputRate, vexo::load_u32(rdram, config + syn_config::outputRate));
    vexo::store_u32(rdram, syn + synth::maxOutSamples, max_out_samples);
    vexo::store_u32(rdram, syn + synth::dma, vexo::load_u32(rdram, config + syn_config::dmaproc));

    // The save stage becomes the output filter, but its source is set only after the voices are
    // built.
    const std::uint32_t save_stage = heap_alloc(rdram, ctx, heap, 1, save::size);
    call(rdram, ctx, alSaveNew, {save_stage});
    vexo::store_u32(rdram, syn + synth::outputFilter, save_stage);

    const std::uint32_t aux_bus = heap_alloc(rdram, ctx, heap, 1, bus::aux_size);
    vexo::store_u32(rdram, syn + synth::auxBus, aux_bus);
    vexo::store_u32(rdram, syn + synth::maxAuxBusses, 1);
    // One 4-byte source slot per voice, since each voice's mixer is added to this bus.
    const std::uint32_t aux_sources = heap_alloc(rdram, ctx, heap, max_voices, 4);
    call(rdram, ctx, alAuxBusNew, {aux_bus, aux_sources, max_voices});

    const std::uint32_t main_bus = heap_alloc(rdram, ctx, heap, 1, bus::main_size);
    vexo::store_u32(rdram, syn + synth::mainBus, main_bus);
    const std::uint32_t main_sources = heap_alloc(rdram, ctx, heap, max_voices, 4);
    call(rdram, ctx, alMainBusNew, {main_bus, main_sources, max_voices});

    // A nonzero effects type hands the aux bus to alSynAllocFX. Otherwise the aux bus feeds the
    // main bus directly.
    if (vexo::load_u8(rdram, config + syn_config::fxType) != 0) {
        call(rdram, ctx, alSynAllocFX, {syn, 0, config, heap});
    } else {
        set_param(rdram, ctx, main_bus, AL_FILTER_ADD_SOURCE, aux_bus);
    }

    // All three list heads are cleared before build_voice links voices into the free list.
    for (std::uint32_t list : {synth::pFreeList, synth::pAllocList, synth::pLameList}) {
        vexo::store_u32(rdram, syn + list + link::next, 0);
        vexo::store_u32(rdram, syn + list + link::prev, 0);
    }

    const std::uint32_t voices = heap_alloc(rdram, ctx, heap, max_voices, pvoice::size);
    // The count is read again as signed from the configuration, so zero or below builds no voice.
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, config + syn_config::maxPVoices); ++i) {
        build_voice(rdram, ctx, syn, voices + static_cast<std::uint32_t>(i) * pvoice::size, heap);
    }

    set_param(rdram, ctx, save_stage, AL_FILTER_SET_SOURCE, main_bus);

    const std::uint32_t max_updates = vexo::load_u32(rdram, config + syn_config::maxUpdates);
    const std::uint32_t records = heap_alloc(rdram, ctx, heap, max_updates, param::size);
    vexo::store_u32(rdram, syn + synth::paramList, 0);
    // Each record is pushed on the front. For three records at R, R+size and R+2·size, the list
    // runs R+2·size, R+size, R, then 0, since paramList was cleared first.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(max_updates); ++i) {
        const std::uint32_t record = records + static_cast<std::uint32_t>(i) * param::size;
        vexo::store_u32(rdram, record + param::next, vexo::load_u32(rdram, syn + synth::paramList));
        vexo::store_u32(rdram, syn + synth::paramList, record);
    }

    vexo::store_u32(rdram, syn + synth::heap, heap);
}

}  // namespace game
