// Building the synthesizer: what alSynNew takes from the heap and in which order, the
// filter chain it wires, and opening and closing the library.

#include <gtest/gtest.h>

#include <vector>

#include "audio_test.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "synth_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// Start of the heap given to alInit through alHeapInit; every block address the tests expect is an
// offset from it.
constexpr std::uint32_t heap_base = 0x80200000;

class SynthesizerTest : public AudioTest {
protected:
    // Sets up a configuration for two physical voices and three parameter records on a fresh
    // 0x10000-byte heap, with the DMA setup routine replaced by a fake, so each test can run
    // alInit itself.
    void SetUp() override {
        AudioTest::SetUp();
        write_library_data(rdram);
        // The resampler takes its starting ratio from this value, which the chain test checks as
        // 1.25.
        put_f32(data::initial_ratio, 1.25f);
        // The fake records the address passed in a0, writes dma_state there and returns
        // dma_request, so the tests can see both values land in each decoder and the order of the
        // calls.
        fake_at(dma_new, [this](std::uint8_t* rdram, MipsContext* ctx) {
            dma_new_args.push_back(vexo::arg_u32(ctx, 0));
            vexo::store_u32(rdram, vexo::arg_u32(ctx, 0), dma_state);
            vexo::return_s32(ctx, static_cast<std::int32_t>(dma_request));
        });
        call(game::alHeapInit, {heap_record, heap_base, 0x10000});
        put_u32(config_record + syn_config::maxPVoices, 2);
        put_u32(config_record + syn_config::maxUpdates, 3);
        put_u32(config_record + syn_config::dmaproc, dma_new);
        put_u32(config_record + syn_config::heap, heap_record);
        put_u32(config_record + syn_config::outputRate, 22050);
    }

    // The first 0xB0 bytes go to the save stage (0x20), the auxiliary bus (0x50), its sources
    // (0x10), the main bus (0x20) and its sources (0x10); the voice array follows at pvoice::size
    // bytes per voice.
    std::uint32_t pv(std::uint32_t i) const { return heap_base + 0xB0 + i * pvoice::size; }

    // Addresses passed to the fake DMA routine, in call order.
    std::vector<std::uint32_t> dma_new_args;
};

TEST_F(SynthesizerTest, AlInitBuildsTheChainFromTheHeapInOrder) {
    call(game::alInit, {synth_record, config_record});
    EXPECT_EQ(u32_at(globals_address), synth_record);

    // Every block from the heap, 16-byte rounded, in the order of creation.
    const std::uint32_t save_stage = heap_base;              // 28 bytes
    const std::uint32_t aux = heap_base + 0x20;              // 76
    const std::uint32_t aux_sources = heap_base + 0x70;      // 2 x 4
    const std::uint32_t main = heap_base + 0x80;             // 32
    const std::uint32_t main_sources = heap_base + 0xA0;     // 2 x 4
    // The voice array is one block: 2 x 220 = 440 bytes round up to 448 (0x1C0), so the states
    // begin at 0xB0 + 0x1C0 = 0x270.
    ASSERT_EQ(pv(0), heap_base + 0xB0);                      // 2 x 220
    const std::uint32_t voice_states = heap_base + 0x270;    // 32, 32, 32, 80 per voice
    const std::uint32_t params = heap_base + 0x3D0;          // 3 x 28
    // The three records take 84 bytes, rounded up to 96 (0x60), so 0x3D0 + 0x60 = 0x430 is where
    // the next block would start.
    EXPECT_EQ(u32_at(heap_record + heap::cur), heap_base + 0x430);

    EXPECT_EQ(u32_at(synth_record + synth::outputFilter), save_stage);
    EXPECT_EQ(u32_at(synth_record + synth::auxBus), aux);
    EXPECT_EQ(u32_at(synth_record + synth::mainBus), main);
    EXPECT_EQ(u32_at(aux + bus::sources), aux_sources);
    EXPECT_EQ(u32_at(main + bus::sources), main_sources);
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Each voice's 0xB0 bytes hold the decoder state, decoder lstate, resampler state and
        // mixer state, at +0x00, +0x20, +0x40 and +0x60.
        const std::uint32_t states = voice_states + i * 0xB0;
        EXPECT_EQ(u32_at(pv(i) + pvoice::decoder + load_filter::state), states);
        EXPECT_EQ(u32_at(pv(i) + pvoice::decoder + load_filter::lstate), states + 0x20);
        EXPECT_EQ(u32_at(pv(i) + pvoice::resampler + resampler::state), states + 0x40);
        EXPECT_EQ(u32_at(pv(i) + pvoice::envmixer + env_mixer::state), states + 0x60);
    }
    // The pool is linked from the last record of the array to the first.
    EXPECT_EQ(u32_at(synth_record + synth::paramList), params + 56);
    // Record 2 (params + 56) heads the pool, and each record's first word links to the record 28
    // bytes before it; record 0 ends the list with 0.
    EXPECT_EQ(u32_at(params + 56), params + 28);
    EXPECT_EQ(u32_at(params + 28), params);
    EXPECT_EQ(u32_at(params), 0u);

    EXPECT_EQ(u32_at(synth_record + synth::heap), heap_record);
    EXPECT_EQ(u32_at(synth_record + synth::head), 0u);
    EXPECT_EQ(s32_at(synth_record + synth::numPVoices), 2);
    // The configuration written in SetUp sets neither of these two values; after alInit they read
    // 1 and 160.
    EXPECT_EQ(s32_at(synth_record + synth::maxAuxBusses), 1);
    EXPECT_EQ(s32_at(synth_record + synth::outputRate), 22050);
    EXPECT_EQ(s32_at(synth_record + synth::maxOutSamples), 160);
    EXPECT_EQ(u32_at(synth_record + synth::dma), dma_new);
}

TEST_F(SynthesizerTest, TheChainRunsFromEachVoiceThroughTheBusesToTheSaveStage) {
    call(game::alInit, {synth_record, config_record});
    const std::uint32_t save_stage = u32_at(synth_record + synth::outputFilter);
    const std::uint32_t aux = u32_at(synth_record + synth::auxBus);
    const std::uint32_t main = u32_at(synth_record + synth::mainBus);

    // The expected handler address, set-parameter routine address and type code for one filter
    // record; the type also serves as the trace label.
    struct FilterHead {
        std::uint32_t record, handler, set_param, type;
    };
    const FilterHead heads[] = {
        {save_stage, 0x002E9D20, 0x002E9E20, 3},
        {aux, 0x002E8710, 0x002E87EC, 6},
        {main, 0x002E9E70, 0x002E9FB0, 7},
        {pv(0) + pvoice::decoder, 0x002E9040, 0x002E9A14, 0},
        {pv(0) + pvoice::resampler, 0x002EA080, 0x002EA240, 1},
        {pv(0) + pvoice::envmixer, 0x002E7A60, 0x002E84E8, 4},
    };
    for (const FilterHead& h : heads) {
        SCOPED_TRACE(h.type);
        EXPECT_EQ(u32_at(h.record + filter::handler), h.handler);
        EXPECT_EQ(u32_at(h.record + filter::setParam), h.set_param);
        EXPECT_EQ(u32_at(h.record + filter::type), h.type);
    }

    // The save stage reads the main bus. The main bus has the auxiliary bus as its only source.
    // The auxiliary bus is full, with one envelope mixer per voice.
    EXPECT_EQ(u32_at(save_stage + filter::source), main);
    EXPECT_EQ(s32_at(main + bus::sourceCount), 1);
    EXPECT_EQ(u32_at(u32_at(main + bus::sources)), aux);
    EXPECT_EQ(s32_at(aux + bus::sourceCount), 2);
    EXPECT_EQ(s32_at(aux + bus::maxSources), 2);
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t mixer = pv(i) + pvoice::envmixer;
        // Source slot i of the auxiliary bus holds voice i's mixer. channelKnob points at the same
        // mixer, which is where voice messages are posted.
        EXPECT_EQ(u32_at(u32_at(aux + bus::sources) + 4 * i), mixer);
        EXPECT_EQ(u32_at(pv(i) + pvoice::channelKnob), mixer);
        // Within a voice, the mixer reads the resampler and the resampler reads the decoder; the
        // decoder has no source and starts the chain.
        EXPECT_EQ(u32_at(mixer + filter::source), pv(i) + pvoice::resampler);
        EXPECT_EQ(u32_at(pv(i) + pvoice::resampler + filter::source), pv(i) + pvoice::decoder);
        EXPECT_EQ(u32_at(pv(i) + pvoice::decoder + filter::source), 0u);
        EXPECT_EQ(u32_at(pv(i) + pvoice::decoder + load_filter::dma), dma_request);
        EXPECT_EQ(u32_at(pv(i) + pvoice::decoder + load_filter::dmaState), dma_state);
        // Each filter starts with its first flag set; the mixer starts at volume 1 and lratm 1,
        // with motion 0.
        EXPECT_EQ(u32_at(pv(i) + pvoice::decoder + load_filter::first), 1u);
        EXPECT_EQ(f32_at(pv(i) + pvoice::resampler + resampler::ratio), 1.25f);
        EXPECT_EQ(u32_at(pv(i) + pvoice::resampler + resampler::first), 1u);
        EXPECT_EQ(u32_at(mixer + env_mixer::first), 1u);
        EXPECT_EQ(s16_at(mixer + env_mixer::volume), 1);
        EXPECT_EQ(s16_at(mixer + env_mixer::lratm), 1);
        EXPECT_EQ(u32_at(mixer + env_mixer::motion), 0u);
    }
    // The DMA routine ran once per voice, in array order, each time with the address of that
    // decoder's dmaState field.
    EXPECT_EQ(dma_new_args, (std::vector<std::uint32_t>{pv(0) + pvoice::decoder + load_filter::dmaState,
                                                        pv(1) + pvoice::decoder + load_filter::dmaState}));
    // The free list runs in reverse array order; the other lists are empty.
    EXPECT_EQ(u32_at(synth_record + synth::pFreeList), pv(1));
    // Each voice was linked in front of the one before it, so pv(1) comes first on the free list
    // and is the first handed out.
    EXPECT_EQ(u32_at(pv(1) + link::next), pv(0));
    EXPECT_EQ(u32_at(pv(0) + link::next), 0u);
    EXPECT_EQ(u32_at(synth_record + synth::pAllocList), 0u);
    EXPECT_EQ(u32_at(synth_record + synth::pLameList), 0u);
}

TEST_F(SynthesizerTest, AnEffectTypeHandsTheBusToTheEffectsUnit) {
    // A nonzero effect type makes alInit call alSynAllocFX instead of making the auxiliary bus the
    // main bus's source.
    put_u8(config_record + syn_config::fxType, 2);
    std::vector<std::uint32_t> args;
    // The fake records the four register arguments and builds nothing.
    fake(game::alSynAllocFX, [&](std::uint8_t*, MipsContext* ctx) {
        for (unsigned i = 0; i < 4; ++i) args.push_back(vexo::arg_u32(ctx, i));
    });
    call(game::alInit, {synth_record, config_record});
    // The arguments are the synthesizer, 0, the configuration and the heap.
    EXPECT_EQ(args, (std::vector<std::uint32_t>{synth_record, 0, config_record, heap_record}));
    // The main bus gets its source from the effects unit, not the auxiliary bus.
    EXPECT_EQ(s32_at(u32_at(synth_record + synth::mainBus) + bus::sourceCount), 0);
}

TEST_F(SynthesizerTest, ASecondInitChangesNothingAndCloseAllowsANewOne) {
    call(game::alInit, {synth_record, config_record});
    const std::uint32_t heap_after_first = u32_at(heap_record + heap::cur);
    // A second alInit while one is open, even on another record, leaves the global pointer and the
    // heap untouched.
    call(game::alInit, {synth_record + 0x100, config_record});
    EXPECT_EQ(u32_at(globals_address), synth_record);
    EXPECT_EQ(u32_at(heap_record + heap::cur), heap_after_first);

    // A nonzero player head, so the test can see alClose clear it.
    put_u32(synth_record + synth::head, 0x80123450);
    call(game::alClose, {synth_record});
    EXPECT_EQ(u32_at(globals_address), 0u);
    EXPECT_EQ(u32_at(synth_record + synth::head), 0u);

    call(game::alInit, {synth_record + 0x100, config_record});
    EXPECT_EQ(u32_at(globals_address), synth_record + 0x100);
    // alClose gives nothing back to the heap, so the new chain's first block, the save stage,
    // starts where the first alInit stopped.
    EXPECT_EQ(u32_at(synth_record + 0x100 + synth::outputFilter), heap_after_first);
}

}  // namespace
}  // namespace audio_test
