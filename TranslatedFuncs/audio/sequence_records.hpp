#pragma once
// Records of the sequence readers and players, and of the sound banks they play from:
// field offsets and sizes, the sequence event kinds and their payloads. The wave table of
// a sound is `wave_table` in records.hpp.

#include <cstdint>

namespace game::al {

// ALSeqPlayer; ALCSPlayer has the same layout, with `target` an ALCSeq.
namespace seq_player {
inline constexpr std::uint32_t node = 0x00;  // ALPlayer
inline constexpr std::uint32_t drvr = 0x14;
inline constexpr std::uint32_t target = 0x18;
inline constexpr std::uint32_t curTime = 0x1C;  // s32
inline constexpr std::uint32_t bank = 0x20;
inline constexpr std::uint32_t uspt = 0x24;       // s32
inline constexpr std::uint32_t nextDelta = 0x28;  // s32
inline constexpr std::uint32_t state = 0x2C;      // s32
inline constexpr std::uint32_t chanMask = 0x30;   // u16
inline constexpr std::uint32_t vol = 0x32;        // s16
inline constexpr std::uint32_t maxChannels = 0x34;  // u8
inline constexpr std::uint32_t debugFlags = 0x35;   // u8
inline constexpr std::uint32_t nextEvent = 0x38;    // ALEvent
inline constexpr std::uint32_t evtq = 0x48;         // ALEventQueue
inline constexpr std::uint32_t frameTime = 0x5C;    // s32
inline constexpr std::uint32_t chanState = 0x60;
inline constexpr std::uint32_t vAllocHead = 0x64;
inline constexpr std::uint32_t vAllocTail = 0x68;
inline constexpr std::uint32_t vFreeList = 0x6C;
inline constexpr std::uint32_t initOsc = 0x70;
inline constexpr std::uint32_t updateOsc = 0x74;
inline constexpr std::uint32_t stopOsc = 0x78;
inline constexpr std::uint32_t loopStart = 0x7C;
inline constexpr std::uint32_t loopEnd = 0x80;
inline constexpr std::uint32_t loopCount = 0x84;  // s32
inline constexpr std::uint32_t size = 136;
// Values of `state`.
inline constexpr std::int32_t stopped = 0;
inline constexpr std::int32_t playing = 1;
inline constexpr std::int32_t stopping = 2;
}  // namespace seq_player

// ALSeqpConfig, read by both sequence players' creation.
namespace seqp_config {
inline constexpr std::uint32_t maxVoices = 0x00;  // s32
inline constexpr std::uint32_t maxEvents = 0x04;  // s32
inline constexpr std::uint32_t maxChannels = 0x08;  // u8
inline constexpr std::uint32_t debugFlags = 0x09;   // u8
inline constexpr std::uint32_t heap = 0x0C;
inline constexpr std::uint32_t initOsc = 0x10;
inline constexpr std::uint32_t updateOsc = 0x14;
inline constexpr std::uint32_t stopOsc = 0x18;
inline constexpr std::uint32_t size = 28;
}  // namespace seqp_config

// ALChanState, one per MIDI channel.
namespace chan_state {
inline constexpr std::uint32_t instrument = 0x00;
inline constexpr std::uint32_t bendRange = 0x04;  // s16
inline constexpr std::uint32_t fxId = 0x06;       // u8
inline constexpr std::uint32_t pan = 0x07;        // u8
inline constexpr std::uint32_t priority = 0x08;   // u8
inline constexpr std::uint32_t vol = 0x09;        // u8
inline constexpr std::uint32_t fxmix = 0x0A;      // u8
inline constexpr std::uint32_t sustain = 0x0B;    // u8
inline constexpr std::uint32_t pitchBend = 0x0C;  // f32
inline constexpr std::uint32_t size = 16;
}  // namespace chan_state

// ALVoiceState, one per sounding note.
namespace voice_state {
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t voice = 0x04;  // ALVoice
inline constexpr std::uint32_t sound = 0x20;
inline constexpr std::uint32_t envEndTime = 0x24;  // s32
inline constexpr std::uint32_t pitch = 0x28;       // f32
inline constexpr std::uint32_t vibrato = 0x2C;     // f32
inline constexpr std::uint32_t envGain = 0x30;     // u8
inline constexpr std::uint32_t channel = 0x31;     // u8
inline constexpr std::uint32_t key = 0x32;         // u8
inline constexpr std::uint32_t velocity = 0x33;    // u8
inline constexpr std::uint32_t envPhase = 0x34;    // u8
inline constexpr std::uint32_t phase = 0x35;       // u8
inline constexpr std::uint32_t tremelo = 0x36;     // u8
inline constexpr std::uint32_t flags = 0x37;       // u8
inline constexpr std::uint32_t size = 56;
// Values of `envPhase`.
inline constexpr std::uint8_t env_attack = 0;
inline constexpr std::uint8_t env_decay = 1;
inline constexpr std::uint8_t env_release = 3;
// Values of `phase`.
inline constexpr std::uint8_t note_on = 0;
inline constexpr std::uint8_t sustained = 2;
inline constexpr std::uint8_t released = 3;
inline constexpr std::uint8_t released_sustained = 4;
// Bits of `flags`.
inline constexpr std::uint8_t tremolo_running = 1;
inline constexpr std::uint8_t vibrato_running = 2;
}  // namespace voice_state

// ALSeq, the standard reader's state.
namespace seq {
inline constexpr std::uint32_t base = 0x00;
inline constexpr std::uint32_t trackStart = 0x04;
inline constexpr std::uint32_t curPtr = 0x08;
inline constexpr std::uint32_t lastTicks = 0x0C;  // s32
inline constexpr std::uint32_t len = 0x10;        // s32
inline constexpr std::uint32_t qnpt = 0x14;       // f32
inline constexpr std::uint32_t division = 0x18;   // s16
inline constexpr std::uint32_t lastStatus = 0x1A;  // s16
inline constexpr std::uint32_t size = 28;
}  // namespace seq

// ALSeqMarker.
namespace seq_marker {
inline constexpr std::uint32_t curPtr = 0x00;
inline constexpr std::uint32_t lastTicks = 0x04;  // s32
inline constexpr std::uint32_t curTicks = 0x08;   // s32
inline constexpr std::uint32_t lastStatus = 0x0C;  // s16
inline constexpr std::uint32_t size = 16;
}  // namespace seq_marker

// The compressed sequence data's header.
namespace cseq_data {
inline constexpr std::uint32_t trackOffset = 0x00;  // 16 x u32
inline constexpr std::uint32_t division = 0x40;
inline constexpr std::uint32_t tracks = 16;
}  // namespace cseq_data

// ALCSeq, the compressed reader's state.
namespace cseq {
inline constexpr std::uint32_t base = 0x00;
inline constexpr std::uint32_t validTracks = 0x04;
inline constexpr std::uint32_t qnpt = 0x08;  // f32
inline constexpr std::uint32_t lastTicks = 0x0C;
inline constexpr std::uint32_t lastDeltaTicks = 0x10;
inline constexpr std::uint32_t deltaFlag = 0x14;
inline constexpr std::uint32_t curLoc = 0x18;         // 16 x u32
inline constexpr std::uint32_t curBUPtr = 0x58;       // 16 x u32
inline constexpr std::uint32_t curBULen = 0x98;       // 16 x u8
inline constexpr std::uint32_t lastStatus = 0xA8;     // 16 x u8
inline constexpr std::uint32_t evtDeltaTicks = 0xB8;  // 16 x u32
inline constexpr std::uint32_t size = 248;
}  // namespace cseq

// ALCSeqMarker: ALCSeq's position fields without `base`, `qnpt` and `deltaFlag`.
namespace cseq_marker {
inline constexpr std::uint32_t validTracks = 0x00;
inline constexpr std::uint32_t lastTicks = 0x04;
inline constexpr std::uint32_t lastDeltaTicks = 0x08;
inline constexpr std::uint32_t curLoc = 0x0C;
inline constexpr std::uint32_t curBUPtr = 0x4C;
inline constexpr std::uint32_t curBULen = 0x8C;
inline constexpr std::uint32_t lastStatus = 0x9C;
inline constexpr std::uint32_t evtDeltaTicks = 0xAC;
inline constexpr std::uint32_t size = 236;
}  // namespace cseq_marker

// Bank records, read only.
namespace bank {
inline constexpr std::uint32_t instCount = 0x00;  // s16
inline constexpr std::uint32_t flags = 0x02;      // u8
inline constexpr std::uint32_t sampleRate = 0x04;  // s32
inline constexpr std::uint32_t percussion = 0x08;
inline constexpr std::uint32_t instArray = 0x0C;  // instCount words
}  // namespace bank

namespace instrument {
inline constexpr std::uint32_t volume = 0x00;  // u8, and the bytes up to vibDelay
inline constexpr std::uint32_t pan = 0x01;
inline constexpr std::uint32_t priority = 0x02;
inline constexpr std::uint32_t flags = 0x03;
inline constexpr std::uint32_t tremType = 0x04;
inline constexpr std::uint32_t tremRate = 0x05;
inline constexpr std::uint32_t tremDepth = 0x06;
inline constexpr std::uint32_t tremDelay = 0x07;
inline constexpr std::uint32_t vibType = 0x08;
inline constexpr std::uint32_t vibRate = 0x09;
inline constexpr std::uint32_t vibDepth = 0x0A;
inline constexpr std::uint32_t vibDelay = 0x0B;
inline constexpr std::uint32_t bendRange = 0x0C;   // s16
inline constexpr std::uint32_t soundCount = 0x0E;  // s16
inline constexpr std::uint32_t soundArray = 0x10;  // soundCount words
}  // namespace instrument

namespace sound {
inline constexpr std::uint32_t envelope = 0x00;
inline constexpr std::uint32_t keyMap = 0x04;
inline constexpr std::uint32_t wavetable = 0x08;
inline constexpr std::uint32_t samplePan = 0x0C;     // u8
inline constexpr std::uint32_t sampleVolume = 0x0D;  // u8
inline constexpr std::uint32_t flags = 0x0E;         // u8
}  // namespace sound

namespace envelope {
inline constexpr std::uint32_t attackTime = 0x00;   // s32
inline constexpr std::uint32_t decayTime = 0x04;    // s32; -1 holds the decay level
inline constexpr std::uint32_t releaseTime = 0x08;  // s32
inline constexpr std::uint32_t attackVolume = 0x0C;  // u8
inline constexpr std::uint32_t decayVolume = 0x0D;   // u8
inline constexpr std::int32_t hold = -1;
}  // namespace envelope

namespace key_map {
inline constexpr std::uint32_t velocityMin = 0x00;  // u8
inline constexpr std::uint32_t velocityMax = 0x01;
inline constexpr std::uint32_t keyMin = 0x02;
inline constexpr std::uint32_t keyMax = 0x03;
inline constexpr std::uint32_t keyBase = 0x04;
inline constexpr std::uint32_t detune = 0x05;  // s8, cents
}  // namespace key_map

// The `type` of a sequence player's event.
enum SeqEventKind : std::int16_t {
    AL_SEQ_REF_EVT = 0,
    AL_SEQ_MIDI_EVT = 1,
    AL_SEQP_MIDI_EVT = 2,
    AL_TEMPO_EVT = 3,
    AL_SEQ_END_EVT = 4,
    AL_NOTE_END_EVT = 5,
    AL_SEQP_ENV_EVT = 6,
    AL_SEQP_META_EVT = 7,
    AL_SEQP_PROG_EVT = 8,
    AL_SEQP_API_EVT = 9,
    AL_SEQP_VOL_EVT = 10,
    AL_SEQP_LOOP_EVT = 11,
    AL_SEQP_PRIORITY_EVT = 12,
    AL_SEQP_SEQ_EVT = 13,
    AL_SEQP_BANK_EVT = 14,
    AL_SEQP_PLAY_EVT = 15,
    AL_SEQP_STOP_EVT = 16,
    AL_SEQP_STOPPING_EVT = 17,
    AL_TRACK_END = 18,
    AL_CSP_LOOPSTART = 19,
    AL_CSP_LOOPEND = 20,
    AL_CSP_NOTEOFF_EVT = 21,
    AL_TREM_OSC_EVT = 22,
    AL_VIB_OSC_EVT = 23,
};

// Payloads of the sequence events, offsets from the start of the ALEvent.
namespace midi_event {  // kinds 1, 2 and 21
inline constexpr std::uint32_t ticks = 0x04;  // s32
inline constexpr std::uint32_t status = 0x08;  // u8
inline constexpr std::uint32_t byte1 = 0x09;
inline constexpr std::uint32_t byte2 = 0x0A;
inline constexpr std::uint32_t duration = 0x0C;  // s32, compressed sequences only
}  // namespace midi_event

namespace tempo_event {  // kind 3, and the meta events of kind 4 and 7
inline constexpr std::uint32_t ticks = 0x04;
inline constexpr std::uint32_t status = 0x08;  // 0xFF
inline constexpr std::uint32_t type = 0x09;    // meta type
inline constexpr std::uint32_t len = 0x0A;
inline constexpr std::uint32_t tempo = 0x0B;  // three bytes, most significant first
}  // namespace tempo_event

namespace note_end_event {  // kind 5
inline constexpr std::uint32_t voice = 0x04;
}

namespace env_event {  // kind 6
inline constexpr std::uint32_t voice = 0x04;
inline constexpr std::uint32_t time = 0x08;  // s32
inline constexpr std::uint32_t level = 0x0C;  // u8
}  // namespace env_event

namespace vol_event {  // kind 10
inline constexpr std::uint32_t vol = 0x04;  // s16
}

namespace loop_event {  // kind 11
inline constexpr std::uint32_t start = 0x04;
inline constexpr std::uint32_t end = 0x08;
inline constexpr std::uint32_t count = 0x0C;  // s32
}  // namespace loop_event

namespace priority_event {  // kind 12
inline constexpr std::uint32_t chan = 0x04;  // u8
inline constexpr std::uint32_t priority = 0x05;  // u8
}  // namespace priority_event

namespace seq_event {  // kind 13
inline constexpr std::uint32_t seq = 0x04;
}

namespace bank_event {  // kind 14
inline constexpr std::uint32_t bank = 0x04;
}

namespace osc_event {  // kinds 22 and 23
inline constexpr std::uint32_t voice_state = 0x04;
inline constexpr std::uint32_t osc_state = 0x08;
inline constexpr std::uint32_t chan = 0x0C;  // u8, kind 23
}  // namespace osc_event

// MIDI status bytes and meta types the players and readers act on.
namespace midi {
inline constexpr std::uint8_t note_off = 0x80;
inline constexpr std::uint8_t note_on = 0x90;
inline constexpr std::uint8_t poly_pressure = 0xA0;
inline constexpr std::uint8_t control_change = 0xB0;
inline constexpr std::uint8_t program_change = 0xC0;
inline constexpr std::uint8_t channel_pressure = 0xD0;
inline constexpr std::uint8_t pitch_bend = 0xE0;
inline constexpr std::uint8_t meta = 0xFF;
inline constexpr std::uint8_t meta_tempo = 0x51;
inline constexpr std::uint8_t meta_end_of_track = 0x2F;
inline constexpr std::uint8_t meta_loop_start = 0x2E;
inline constexpr std::uint8_t meta_loop_end = 0x2D;
// Controllers.
inline constexpr std::uint8_t volume_ctrl = 7;
inline constexpr std::uint8_t pan_ctrl = 10;
inline constexpr std::uint8_t priority_ctrl = 16;
inline constexpr std::uint8_t sustain_ctrl = 64;
inline constexpr std::uint8_t fx_ctrl = 91;
}  // namespace midi

// The sequence players' data in the cartridge image, read at run time.
namespace seq_data {
inline constexpr std::uint32_t tremolo_start = 0x800FEF70;    // f32
inline constexpr std::uint32_t vibrato_start = 0x800FEF78;    // f32
inline constexpr std::uint32_t bend_init = 0x800FEF7C;        // f32, channel init
inline constexpr std::uint32_t bend_reset = 0x800FEF80;       // f32, performance reset
inline constexpr std::uint32_t cents_unit = 0x800FEF90;       // f32
inline constexpr std::uint32_t cent_up = 0x800FEF94;          // f32
inline constexpr std::uint32_t cent_down = 0x800FEF98;        // f32
inline constexpr std::uint32_t cseq_qn = 0x800FE938;          // f32, quarter notes over division
inline constexpr std::uint32_t cseq_ticks_to_sec = 0x800FE950;  // f32
inline constexpr std::uint32_t cseq_sec_to_ticks = 0x800FE960;  // f32
}  // namespace seq_data

}  // namespace game::al
