/*
 * Builds a synthesizer in emulated RDRAM for tests. write_library_data stores the library's
 * constants. The constructor installs fakes for the DMA setup, the sample fetch, the codebook copy
 * and the player handler. build runs alHeapInit, alInit and alSynAddPlayer; the fetch fakes return
 * the physical form of the requested address, so the library reads sample bytes where
 * add_adpcm_wave wrote them. start_voice and frame pass synth_record, which build sets up, and
 * frame decodes the command list that alAudioFrame writes.
 */
#include "synth_fixture.hpp"

#include <bit>
#include <cmath>

#include "calls.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace audio_test {

using namespace game::al;

namespace {

// Masks a game address with physical_mask; the fetch fakes return this as the address the library
// reads from.
constexpr std::uint32_t physical(std::uint32_t addr) { return addr & physical_mask; }

void put_f64(std::uint8_t* rdram, std::uint32_t addr, double value) { vexo::store_f64(rdram, addr, value); }

}  // namespace

// The gains fall from 0x7FFF at index 0 down to 0x7FFF - 0x7F00 = 0xFF at 127, so every entry is
// distinct and positive.
std::int32_t test_gain(std::int32_t index) { return 0x7FFF - 0x100 * index; }

void write_library_data(std::uint8_t* rdram) {
    vexo::store_f32(rdram, data::samples_per_us_round, 1e-6f);
    vexo::store_f32(rdram, data::samples_bias_round, 0.5f);
    vexo::store_f32(rdram, data::samples_per_us, 1e-6f);
    vexo::store_f32(rdram, data::samples_bias, 0.5f);
    vexo::store_f32(rdram, data::initial_ratio, 1.0f);
    vexo::store_f32(rdram, data::max_ratio, 1.99996f);
    vexo::store_f32(rdram, data::pitch_scale, 32768.0f);
    vexo::store_f32(rdram, data::pitch_step, 1.0f / 32768.0f);
    for (std::int32_t i = 0; i < 128; ++i) {
        vexo::store_u16(rdram, data::gain_table + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(test_gain(i)));
    }
    // Eight doubles, from log2(8/16) = -1 up to log2(15/16), which is about -0.093.
    for (std::uint32_t i = 0; i < 8; ++i) put_f64(rdram, data::log2_table + 8 * i, std::log2((8.0 + i) / 16.0));
    put_f64(rdram, data::rate_one, 1.0);
    put_f64(rdram, data::rate_floor, 1.0);
    put_f64(rdram, data::rate_volume_limit, 0.0);
    put_f64(rdram, data::rate_invn_scale, 65536.0);
    put_f64(rdram, data::split_zero, 0.0);
    put_f64(rdram, data::split_upper, 1.0);
    put_f64(rdram, data::split_halve, 0.5);
    put_f64(rdram, data::split_lower, 0.5);
    put_f64(rdram, data::split_sign, 0.0);
    put_f64(rdram, data::rate_index_scale, 16.0);
    put_f64(rdram, data::rate_log_factor, std::log(2.0));
    put_f64(rdram, data::rate_log_divisor, 65536.0);
    put_f64(rdram, data::rate_unit, 1.0);
    put_f64(rdram, data::rate_fraction_scale, 65536.0);
    vexo::store_f32(rdram, data::vol_rate_scale, 1.0f / 65536.0f);
    vexo::store_f32(rdram, data::vol_unit, 1.0f);
}

SynthFixture::SynthFixture(std::uint8_t* rdram, MipsContext* ctx) : rdram_(rdram), ctx_(ctx) {
    // The DMA setup fake writes dma_state through its pointer argument and returns dma_request as
    // the fetch function.
    fakes_.replace_at(dma_new, [](std::uint8_t* rdram, MipsContext* ctx) {
        vexo::store_u32(rdram, vexo::arg_u32(ctx, 0), dma_state);
        vexo::return_s32(ctx, static_cast<std::int32_t>(dma_request));
    });
    // Reads only its first argument and returns that address, physically masked.
    fakes_.replace_at(dma_request, [](std::uint8_t*, MipsContext* ctx) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(physical(vexo::arg_u32(ctx, 0))));
    });
    fakes_.replace(game::audio_codebook_copy, [](std::uint8_t*, MipsContext* ctx) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(physical(vexo::arg_u32(ctx, 0))));
    });
    fakes_.replace_at(player_handler,
                      [](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, player_period_us); });
}

void SynthFixture::build(std::int32_t voices, std::int32_t max_updates, std::uint8_t fx_type) {
    write_library_data(rdram_);
    // The heap is initialised before alInit, whose configuration names it through
    // syn_config::heap.
    call(rdram_, ctx_, game::alHeapInit, {heap_record, heap_block, heap_length});
    vexo::store_u32(rdram_, config_record + syn_config::maxPVoices, static_cast<std::uint32_t>(voices));
    vexo::store_u32(rdram_, config_record + syn_config::maxUpdates, static_cast<std::uint32_t>(max_updates));
    vexo::store_u32(rdram_, config_record + syn_config::dmaproc, dma_new);
    vexo::store_u32(rdram_, config_record + syn_config::heap, heap_record);
    vexo::store_u32(rdram_, config_record + syn_config::outputRate, static_cast<std::uint32_t>(output_rate));
    vexo::store_u8(rdram_, config_record + syn_config::fxType, fx_type);
    call(rdram_, ctx_, game::alInit, {synth_record, config_record});

    vexo::store_u32(rdram_, player_record + player::handler, player_handler);
    call(rdram_, ctx_, game::alSynAddPlayer, {synth_record, player_record});
}

// Lays out the wave from next_wave_: the wave table first, the codebook 0x20 bytes on, and the
// sample bytes at 0x60 plus misalign.
std::uint32_t SynthFixture::add_adpcm_wave(std::int32_t frames, std::uint32_t misalign) {
    const std::uint32_t table = next_wave_;
    const std::uint32_t book = table + 0x20;
    const std::uint32_t base = table + 0x60 + misalign;
    const auto length = static_cast<std::uint32_t>(9 * frames);
    vexo::store_u32(rdram_, table + wave_table::base, base);
    vexo::store_u32(rdram_, table + wave_table::len, length);
    vexo::store_u8(rdram_, table + wave_table::type, wave_table::adpcm);
    vexo::store_u32(rdram_, table + wave_table::loop, 0);
    vexo::store_u32(rdram_, table + wave_table::book, book);
    vexo::store_u32(rdram_, book + adpcm_book::order, 2);
    vexo::store_u32(rdram_, book + adpcm_book::npredictors, 1);
    // 16 = order 2 × 8 × one predictor, with entries repeating 0, 0x0800, 0x1000.
    for (std::uint32_t i = 0; i < 16; ++i) {
        vexo::store_u16(rdram_, book + adpcm_book::book + 2 * i, static_cast<std::uint16_t>(0x0800 * (i % 3)));
    }
    // Sample byte i is i × 37 + 11 modulo 256.
    for (std::uint32_t i = 0; i < length; ++i) vexo::store_u8(rdram_, base + i, static_cast<std::uint8_t>(i * 37 + 11));
    // Rounds up onto a 16-byte boundary at least 16 bytes past the data. 4 frames at 0x80400060
    // end at 0x80400084, so the next wave starts at 0x804000A0.
    next_wave_ = (base + length + 0x1F) & ~0xFu;
    return table;
}

void SynthFixture::start_voice(std::int32_t index, std::uint32_t wave, const VoiceStart& start) {
    vexo::store_u16(rdram_, voice_config_record + voice_config::priority, 1);
    vexo::store_u16(rdram_, voice_config_record + voice_config::fxBus, 0);
    vexo::store_u8(rdram_, voice_config_record + voice_config::unityPitch, 0);
    call(rdram_, ctx_, game::alSynAllocVoice, {synth_record, voice(index), voice_config_record});
    // The pitch travels as its float bit pattern in an integer argument.
    call(rdram_, ctx_, game::alSynStartVoiceParams,
         {synth_record, voice(index), wave, std::bit_cast<std::uint32_t>(start.pitch),
          static_cast<std::uint32_t>(start.volume), start.pan, start.fx_mix, static_cast<std::uint32_t>(start.ramp_us)});
}

std::vector<Command> SynthFixture::frame(std::int32_t samples) {
    // alAudioFrame returns the address just past the last command it wrote.
    const std::uint32_t end = call(rdram_, ctx_, game::alAudioFrame,
                                   {command_buffer, command_count, output_buffer, static_cast<std::uint32_t>(samples)});
    return read_commands(rdram_, command_buffer, end);
}

std::vector<Command> read_commands(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end) {
    std::vector<Command> commands;
    // Commands are 8 bytes of two words each; an end at or before start gives an empty list.
    for (std::uint32_t at = start; at < end; at += 8) {
        commands.push_back({vexo::load_u32(rdram, at), vexo::load_u32(rdram, at + 4)});
    }
    return commands;
}

}  // namespace audio_test
