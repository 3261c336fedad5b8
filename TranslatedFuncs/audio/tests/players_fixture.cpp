/*
 * Builds the fixture the players' tests run on. SetUp writes the library constants into memory,
 * starts an audio heap, points the globals word at the synthesizer record and swaps each
 * synthesizer voice function for a fake that appends a VoiceCall to calls_. The builders lay
 * envelope, key map, sound, instrument and bank records one after another from records_area, and
 * each returns its address so later records can point at earlier ones. take_calls hands over the
 * recorded calls and empties the list, and pending walks an event queue. SetUp must run before any
 * builder, because sound links the wave record that SetUp allocates.
 */
#include "players_fixture.hpp"

#include <bit>

#include "calls.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "sequence_records.hpp"
#include "sound_player_records.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace audio_test {

using namespace game::al;

// Lets gtest print a mismatched call as {op 0xvoice args}, with the voice in hex; std::dec is
// restored so the arguments and any later output are decimal.
void PrintTo(const VoiceCall& call, std::ostream* os) {
    *os << "{" << call.op << " 0x" << std::hex << call.voice << std::dec;
    for (std::int64_t arg : call.args) *os << " " << arg;
    *os << "}";
}

void PrintTo(const Pending& pending, std::ostream* os) {
    *os << "{kind " << pending.kind << " due " << pending.due << " word 0x" << std::hex << pending.word << std::dec << "}";
}

// Widens a float's raw bit pattern so it can be compared with a recorded pitch word, which the
// fakes keep as an integer; bits(1.0f) is 0x3F800000.
std::int64_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

void PlayersTest::SetUp() {
    // The base fixture runs first; every write below lands in the memory it prepares.
    AudioTest::SetUp();
    put_f32(sndp_data::initial_pitch, initial_pitch);
    put_f32(sndp_data::min_pitch, min_pitch);
    put_f64(sndp_data::division_limit, 2147483647.0);
    put_f32(seq_data::tremolo_start, tremolo_start);
    put_f32(seq_data::vibrato_start, 1.0f);
    put_f32(seq_data::bend_init, 1.0f);
    put_f32(seq_data::bend_reset, 1.0f);
    put_f32(seq_data::cents_unit, 1.0f);
    // The cents test later overwrites these two factors and cents_unit with exact values.
    put_f32(seq_data::cent_up, 1.00057779f);
    put_f32(seq_data::cent_down, 0.99942254f);
    put_f32(seq_data::cseq_qn, 1.0f);
    // The globals word holds the synthesizer record's address, which is how library code finds the
    // synthesizer.
    put_u32(globals_address, synth_addr);
    // The heap's record sits at heap_addr and manages heap_length bytes from heap_block; the
    // sequence player's config points at this heap.
    call(game::alHeapInit, {heap_addr, heap_block, heap_length});
    // Taken from the record region before any test record, so every sound built later shares this
    // one wave.
    wave = alloc(wave_table::book + 4);

    // arg zero-extends a register argument, while s16_arg reads its low 16 bits as signed, so
    // 0xFFFF becomes -1 for volumes and priorities.
    auto arg = [](MipsContext* ctx, unsigned n) { return static_cast<std::int64_t>(vexo::arg_u32(ctx, n)); };
    auto s16_arg = [](MipsContext* ctx, unsigned n) { return static_cast<std::int64_t>(static_cast<std::int16_t>(vexo::arg_u32(ctx, n))); };
    fake(game::alSynAllocVoice, [this](std::uint8_t* rdram, MipsContext* ctx) {
        // The third argument is a voice config record, so the priority the caller asked for is
        // read from it in memory; the fake then returns 1.
        record("alloc", vexo::arg_u32(ctx, 1), {vexo::load_s16(rdram, vexo::arg_u32(ctx, 2) + voice_config::priority)});
        vexo::return_s32(ctx, 1);
    });
    fake(game::alSynStartVoice, [this, arg](std::uint8_t*, MipsContext* ctx) { record("start", vexo::arg_u32(ctx, 1), {arg(ctx, 2)}); });
    // Only the low byte of pan and of the FX mix is kept, so whatever sits in the register's upper
    // bits cannot affect comparisons.
    fake(game::alSynSetPan, [this, arg](std::uint8_t*, MipsContext* ctx) { record("pan", vexo::arg_u32(ctx, 1), {arg(ctx, 2) & 0xFF}); });
    fake(game::alSynSetVol, [this, arg, s16_arg](std::uint8_t*, MipsContext* ctx) {
        record("vol", vexo::arg_u32(ctx, 1), {s16_arg(ctx, 2), static_cast<std::int32_t>(arg(ctx, 3))});
    });
    fake(game::alSynSetPitch, [this, arg](std::uint8_t*, MipsContext* ctx) { record("pitch", vexo::arg_u32(ctx, 1), {arg(ctx, 2)}); });
    fake(game::alSynSetFXMix, [this, arg](std::uint8_t*, MipsContext* ctx) { record("fx", vexo::arg_u32(ctx, 1), {arg(ctx, 2) & 0xFF}); });
    fake(game::alSynStopVoice, [this](std::uint8_t*, MipsContext* ctx) { record("stop", vexo::arg_u32(ctx, 1), {}); });
    fake(game::alSynFreeVoice, [this](std::uint8_t*, MipsContext* ctx) { record("free", vexo::arg_u32(ctx, 1), {}); });
    fake(game::alSynSetPriority, [this, s16_arg](std::uint8_t*, MipsContext* ctx) { record("priority", vexo::arg_u32(ctx, 1), {s16_arg(ctx, 2)}); });
    // Two register arguments, then four stack arguments: a signed 16-bit value, two single bytes
    // and a signed 32-bit value, in the order the caller passed them.
    fake(game::alSynStartVoiceParams, [this, arg](std::uint8_t* rdram, MipsContext* ctx) {
        record("params", vexo::arg_u32(ctx, 1),
               {arg(ctx, 2), arg(ctx, 3), static_cast<std::int16_t>(vexo::stack_arg_u32(rdram, ctx, 0)),
                vexo::stack_arg_u32(rdram, ctx, 1) & 0xFF, vexo::stack_arg_u32(rdram, ctx, 2) & 0xFF,
                static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 3))});
    });
}

void PlayersTest::record(std::string op, std::uint32_t voice, std::vector<std::int64_t> args) {
    calls_.push_back({std::move(op), voice, std::move(args)});
}

std::uint32_t PlayersTest::alloc(std::uint32_t bytes) {
    const std::uint32_t addr = next_record_;
    // Rounds the next free address up to 16 bytes. From 0x80400000, alloc(8) returns 0x80400000
    // and moves on to 0x80400010; alloc(16) also moves on to 0x80400010.
    next_record_ = (next_record_ + bytes + 15) & ~15u;
    return addr;
}

std::uint32_t PlayersTest::envelope(std::int32_t attack, std::int32_t decay, std::int32_t release, std::uint8_t attack_volume,
                                    std::uint8_t decay_volume) {
    const std::uint32_t env = alloc(16);
    put_u32(env + envelope::attackTime, static_cast<std::uint32_t>(attack));
    put_u32(env + envelope::decayTime, static_cast<std::uint32_t>(decay));
    put_u32(env + envelope::releaseTime, static_cast<std::uint32_t>(release));
    put_u8(env + envelope::attackVolume, attack_volume);
    put_u8(env + envelope::decayVolume, decay_volume);
    return env;
}

std::uint32_t PlayersTest::key_map(std::uint8_t key_min, std::uint8_t key_max, std::uint8_t key_base, std::int8_t detune,
                                   std::uint8_t velocity_min, std::uint8_t velocity_max) {
    const std::uint32_t map = alloc(8);
    put_u8(map + key_map::velocityMin, velocity_min);
    put_u8(map + key_map::velocityMax, velocity_max);
    put_u8(map + key_map::keyMin, key_min);
    put_u8(map + key_map::keyMax, key_max);
    put_u8(map + key_map::keyBase, key_base);
    // The cast keeps the signed byte's bit pattern, so a detune of -5 is stored as 0xFB.
    put_u8(map + key_map::detune, static_cast<std::uint8_t>(detune));
    return map;
}

std::uint32_t PlayersTest::sound(std::uint32_t env, std::uint32_t map, std::uint8_t pan, std::uint8_t volume) {
    const std::uint32_t snd = alloc(16);
    put_u32(snd + sound::envelope, env);
    put_u32(snd + sound::keyMap, map);
    put_u32(snd + sound::wavetable, wave);
    put_u8(snd + sound::samplePan, pan);
    put_u8(snd + sound::sampleVolume, volume);
    return snd;
}

std::uint32_t PlayersTest::instrument(std::initializer_list<std::uint32_t> sounds, std::uint8_t volume, std::uint8_t pan,
                                      std::uint8_t priority, std::int16_t bend_range) {
    // The record's size is its header up to soundArray plus one 4-byte pointer per sound; two
    // sounds add 8 bytes.
    const std::uint32_t inst = alloc(instrument::soundArray + 4 * static_cast<std::uint32_t>(sounds.size()));
    put_u8(inst + instrument::volume, volume);
    put_u8(inst + instrument::pan, pan);
    put_u8(inst + instrument::priority, priority);
    put_u16(inst + instrument::bendRange, static_cast<std::uint16_t>(bend_range));
    put_u16(inst + instrument::soundCount, static_cast<std::uint16_t>(sounds.size()));
    std::uint32_t at = inst + instrument::soundArray;
    // Pointers are written in the list's order, so a sound's index in the array is its position in
    // the initializer list.
    for (std::uint32_t snd : sounds) {
        put_u32(at, snd);
        at += 4;
    }
    return inst;
}

std::uint32_t PlayersTest::bank(std::initializer_list<std::uint32_t> instruments, std::uint32_t percussion) {
    // Sized like an instrument: the header up to instArray plus a 4-byte pointer per entry,
    // written in order so the index is the program number.
    const std::uint32_t b = alloc(bank::instArray + 4 * static_cast<std::uint32_t>(instruments.size()));
    put_u16(b + bank::instCount, static_cast<std::uint16_t>(instruments.size()));
    put_u32(b + bank::percussion, percussion);
    std::uint32_t at = b + bank::instArray;
    for (std::uint32_t inst : instruments) {
        put_u32(at, inst);
        at += 4;
    }
    return b;
}

std::vector<VoiceCall> PlayersTest::take_calls() {
    std::vector<VoiceCall> taken;
    // Swapping leaves calls_ empty, so the next take returns only the calls made after this one.
    taken.swap(calls_);
    return taken;
}

std::vector<Pending> PlayersTest::pending(std::uint32_t queue) const {
    std::vector<Pending> list;
    std::int32_t due = 0;
    // Each item's first word links to the next one, and the walk ends at 0.
    for (std::uint32_t item = u32_at(queue + game::evtq::event_queue::allocList); item != 0; item = u32_at(item)) {
        // Each item's delta counts from the item before it, so a running sum gives times from the
        // head: deltas 10000 and 0 give due times 10000 and 10000.
        due += s32_at(item + game::evtq::event_list_item::delta);
        const std::uint32_t evt = item + game::evtq::event_list_item::evt;
        list.push_back({s16_at(evt + game::evtq::event::type), due, u32_at(evt + game::evtq::event::msg)});
    }
    return list;
}

}  // namespace audio_test
