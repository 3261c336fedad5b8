#pragma once
// The audio library's records in RDRAM: field offsets and sizes, message ids, filter kinds,
// the game addresses of the filter functions and of the library's data. Every audio
// function reads and writes its records through these names.

#include <cstdint>

namespace game::al {

// The word at this game address holds the globals record (whose first member is the
// synthesizer), 0 while the library is closed.
inline constexpr std::uint32_t globals_address = 0x8010BC50;

// Physical addresses are game addresses with the top three bits cleared.
inline constexpr std::uint32_t physical_mask = 0x1FFFFFFF;

namespace link {
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t prev = 0x04;
inline constexpr std::uint32_t size = 8;
}  // namespace link

namespace heap {
inline constexpr std::uint32_t base = 0x00;
inline constexpr std::uint32_t cur = 0x04;
inline constexpr std::uint32_t len = 0x08;
inline constexpr std::uint32_t count = 0x0C;
inline constexpr std::uint32_t size = 16;
}  // namespace heap

namespace syn_config {
inline constexpr std::uint32_t maxPVoices = 0x04;
inline constexpr std::uint32_t maxUpdates = 0x08;
inline constexpr std::uint32_t dmaproc = 0x10;
inline constexpr std::uint32_t heap = 0x14;
inline constexpr std::uint32_t outputRate = 0x18;
inline constexpr std::uint32_t fxType = 0x1C;  // u8
inline constexpr std::uint32_t params = 0x20;
inline constexpr std::uint32_t size = 36;
}  // namespace syn_config

namespace synth {
inline constexpr std::uint32_t head = 0x00;
inline constexpr std::uint32_t pFreeList = 0x04;  // ALLink
inline constexpr std::uint32_t pAllocList = 0x0C;  // ALLink
inline constexpr std::uint32_t pLameList = 0x14;  // ALLink
inline constexpr std::uint32_t paramSamples = 0x1C;
inline constexpr std::uint32_t curSamples = 0x20;
inline constexpr std::uint32_t dma = 0x24;
inline constexpr std::uint32_t heap = 0x28;
inline constexpr std::uint32_t paramList = 0x2C;
inline constexpr std::uint32_t mainBus = 0x30;
inline constexpr std::uint32_t auxBus = 0x34;
inline constexpr std::uint32_t outputFilter = 0x38;
inline constexpr std::uint32_t numPVoices = 0x3C;
inline constexpr std::uint32_t maxAuxBusses = 0x40;
inline constexpr std::uint32_t outputRate = 0x44;
inline constexpr std::uint32_t maxOutSamples = 0x48;
inline constexpr std::uint32_t size = 76;
}  // namespace synth

namespace player {
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t clientData = 0x04;
inline constexpr std::uint32_t handler = 0x08;
inline constexpr std::uint32_t callTime = 0x0C;
inline constexpr std::uint32_t samplesLeft = 0x10;
inline constexpr std::uint32_t size = 20;
}  // namespace player

// ALFilter, the first member of every filter record.
namespace filter {
inline constexpr std::uint32_t source = 0x00;
inline constexpr std::uint32_t handler = 0x04;
inline constexpr std::uint32_t setParam = 0x08;
inline constexpr std::uint32_t inp = 0x0C;   // s16
inline constexpr std::uint32_t outp = 0x0E;  // s16
inline constexpr std::uint32_t type = 0x10;
inline constexpr std::uint32_t size = 20;
}  // namespace filter

namespace load_filter {
inline constexpr std::uint32_t state = 0x14;
inline constexpr std::uint32_t lstate = 0x18;
inline constexpr std::uint32_t loop_start = 0x1C;
inline constexpr std::uint32_t loop_end = 0x20;
inline constexpr std::uint32_t loop_count = 0x24;
inline constexpr std::uint32_t table = 0x28;
inline constexpr std::uint32_t bookSize = 0x2C;
inline constexpr std::uint32_t dma = 0x30;
inline constexpr std::uint32_t dmaState = 0x34;
inline constexpr std::uint32_t sample = 0x38;
inline constexpr std::uint32_t lastsam = 0x3C;
inline constexpr std::uint32_t first = 0x40;
inline constexpr std::uint32_t memin = 0x44;
inline constexpr std::uint32_t size = 72;
}  // namespace load_filter

namespace resampler {
inline constexpr std::uint32_t state = 0x14;
inline constexpr std::uint32_t ratio = 0x18;  // f32
inline constexpr std::uint32_t upitch = 0x1C;
inline constexpr std::uint32_t delta = 0x20;  // f32
inline constexpr std::uint32_t first = 0x24;
inline constexpr std::uint32_t ctrlList = 0x28;
inline constexpr std::uint32_t ctrlTail = 0x2C;
inline constexpr std::uint32_t motion = 0x30;
inline constexpr std::uint32_t size = 52;
}  // namespace resampler

namespace env_mixer {
inline constexpr std::uint32_t state = 0x14;
inline constexpr std::uint32_t pan = 0x18;     // s16
inline constexpr std::uint32_t volume = 0x1A;  // s16
inline constexpr std::uint32_t cvolL = 0x1C;   // s16
inline constexpr std::uint32_t cvolR = 0x1E;   // s16
inline constexpr std::uint32_t dryamt = 0x20;  // s16
inline constexpr std::uint32_t wetamt = 0x22;  // s16
inline constexpr std::uint32_t lratl = 0x24;   // u16
inline constexpr std::uint32_t lratm = 0x26;   // s16
inline constexpr std::uint32_t ltgt = 0x28;    // s16
inline constexpr std::uint32_t rratl = 0x2A;   // u16
inline constexpr std::uint32_t rratm = 0x2C;   // s16
inline constexpr std::uint32_t rtgt = 0x2E;    // s16
inline constexpr std::uint32_t delta = 0x30;
inline constexpr std::uint32_t segEnd = 0x34;
inline constexpr std::uint32_t first = 0x38;
inline constexpr std::uint32_t ctrlList = 0x3C;
inline constexpr std::uint32_t ctrlTail = 0x40;
inline constexpr std::uint32_t sources = 0x44;
inline constexpr std::uint32_t motion = 0x48;
inline constexpr std::uint32_t size = 76;
}  // namespace env_mixer

// ALAuxBus and ALMainBus share their first fields; only the auxiliary bus holds an ALFx.
namespace bus {
inline constexpr std::uint32_t sourceCount = 0x14;
inline constexpr std::uint32_t maxSources = 0x18;
inline constexpr std::uint32_t sources = 0x1C;
inline constexpr std::uint32_t fx = 0x20;
inline constexpr std::uint32_t aux_size = 76;
inline constexpr std::uint32_t main_size = 32;
}  // namespace bus

// ALFx, the effects unit (the `fx` member of the auxiliary bus), and its parts.
namespace fx {
inline constexpr std::uint32_t base = 0x14;
inline constexpr std::uint32_t input = 0x18;
inline constexpr std::uint32_t length = 0x1C;
inline constexpr std::uint32_t delay = 0x20;
inline constexpr std::uint32_t section_count = 0x24;  // u8
inline constexpr std::uint32_t paramHdl = 0x28;
inline constexpr std::uint32_t size = 44;
}  // namespace fx

// ALDelay, one section of the effects unit.
namespace delay {
inline constexpr std::uint32_t input = 0x00;
inline constexpr std::uint32_t output = 0x04;
inline constexpr std::uint32_t ffcoef = 0x08;  // s16
inline constexpr std::uint32_t fbcoef = 0x0A;  // s16
inline constexpr std::uint32_t gain = 0x0C;    // s16
inline constexpr std::uint32_t rsinc = 0x10;   // f32
inline constexpr std::uint32_t rsval = 0x14;   // f32
inline constexpr std::uint32_t rsdelta = 0x18;  // s32
inline constexpr std::uint32_t rsgain = 0x1C;  // f32
inline constexpr std::uint32_t lp = 0x20;
inline constexpr std::uint32_t rs = 0x24;  // an ALResampler of which state, delta and first are used
inline constexpr std::uint32_t size = 40;
}  // namespace delay

// ALLowPass, a section's optional filter.
namespace low_pass {
inline constexpr std::uint32_t fc = 0x00;      // s16
inline constexpr std::uint32_t fgain = 0x02;   // s16
inline constexpr std::uint32_t fccoef = 0x08;  // 16 x s16
inline constexpr std::uint32_t fstate = 0x28;
inline constexpr std::uint32_t first = 0x2C;
inline constexpr std::uint32_t size = 48;
inline constexpr std::uint32_t coefficients = 16;
}  // namespace low_pass

inline constexpr std::uint32_t low_pass_state_size = 8;

// The effect parameter tables: s32 words, section s at word 2 + 8 s.
namespace fx_table {
inline constexpr std::uint32_t section_count = 0;
inline constexpr std::uint32_t length = 1;
inline constexpr std::uint32_t first_section = 2;
inline constexpr std::uint32_t section_words = 8;
// Field order inside a section, also the live parameter ids' order.
enum Field : std::int32_t { input, output, fbcoef, ffcoef, gain, rate, depth, cutoff };
// The game's built-in tables, chosen by the configuration's fxType (1 to 5; the neutral
// table for any type the list does not name).
inline constexpr std::uint32_t for_type_1 = 0x8010CD30;
inline constexpr std::uint32_t for_type_2 = 0x8010CD98;
inline constexpr std::uint32_t for_type_3 = 0x8010CE48;
inline constexpr std::uint32_t for_type_4 = 0x8010CE70;
inline constexpr std::uint32_t for_type_5 = 0x8010CE20;
inline constexpr std::uint32_t neutral = 0x8010CE98;
inline constexpr std::uint8_t custom_type = 6;  // the configuration's own table
}  // namespace fx_table

namespace save {
inline constexpr std::uint32_t dramout = 0x14;
inline constexpr std::uint32_t first = 0x18;
inline constexpr std::uint32_t size = 28;
}  // namespace save

namespace pvoice {
inline constexpr std::uint32_t node = 0x00;  // ALLink
inline constexpr std::uint32_t vvoice = 0x08;
inline constexpr std::uint32_t channelKnob = 0x0C;
inline constexpr std::uint32_t decoder = 0x10;     // ALLoadFilter
inline constexpr std::uint32_t resampler = 0x58;   // ALResampler
inline constexpr std::uint32_t envmixer = 0x8C;    // ALEnvMixer
inline constexpr std::uint32_t offset = 0xD8;
inline constexpr std::uint32_t size = 220;
// Delay of every message to a voice taken by a steal, and the fade of its previous owner.
inline constexpr std::int32_t steal_delay = 512;
inline constexpr std::int32_t steal_fade = steal_delay - 64;
}  // namespace pvoice

namespace voice {
inline constexpr std::uint32_t node = 0x00;  // ALLink
inline constexpr std::uint32_t pvoice = 0x08;
inline constexpr std::uint32_t table = 0x0C;
inline constexpr std::uint32_t clientPrivate = 0x10;
inline constexpr std::uint32_t state = 0x14;       // s16
inline constexpr std::uint32_t priority = 0x16;    // s16
inline constexpr std::uint32_t fxBus = 0x18;       // s16
inline constexpr std::uint32_t unityPitch = 0x1A;  // s16
inline constexpr std::uint32_t size = 28;
}  // namespace voice

namespace voice_config {
inline constexpr std::uint32_t priority = 0x00;    // s16
inline constexpr std::uint32_t fxBus = 0x02;       // s16
inline constexpr std::uint32_t unityPitch = 0x04;  // u8
}  // namespace voice_config

// ALParam and its overlays ALStartParam, ALStartParamAlt and ALFreeParam.
namespace param {
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t delta = 0x04;
inline constexpr std::uint32_t type = 0x08;   // s16
inline constexpr std::uint32_t unity = 0x0A;  // s16
inline constexpr std::uint32_t data = 0x0C;
inline constexpr std::uint32_t moredata = 0x10;
inline constexpr std::uint32_t size = 28;
// ALStartParam (message 14) and ALFreeParam (message 0).
inline constexpr std::uint32_t start_wave = 0x0C;
inline constexpr std::uint32_t free_pvoice = 0x0C;
// ALStartParamAlt (message 13).
inline constexpr std::uint32_t alt_pitch = 0x0C;   // f32
inline constexpr std::uint32_t alt_volume = 0x10;  // s16
inline constexpr std::uint32_t alt_pan = 0x12;     // u8
inline constexpr std::uint32_t alt_fxMix = 0x13;   // u8
inline constexpr std::uint32_t alt_samples = 0x14;
inline constexpr std::uint32_t alt_wave = 0x18;
}  // namespace param

// Message ids: the a1 of a setParam and the type of a parameter record.
enum Message : std::uint32_t {
    AL_FILTER_FREE_VOICE = 0,
    AL_FILTER_SET_SOURCE = 1,
    AL_FILTER_ADD_SOURCE = 2,
    AL_FILTER_ADD_UPDATE = 3,
    AL_FILTER_RESET = 4,
    AL_FILTER_SET_WAVETABLE = 5,
    AL_FILTER_SET_DRAM = 6,
    AL_FILTER_SET_PITCH = 7,
    AL_FILTER_SET_UNITY_PITCH = 8,
    AL_FILTER_START = 9,
    AL_FILTER_SET_VOLUME = 11,
    AL_FILTER_SET_PAN = 12,
    AL_FILTER_START_VOICE_ALT = 13,
    AL_FILTER_START_VOICE = 14,
    AL_FILTER_STOP_VOICE = 15,
    AL_FILTER_SET_FXAMT = 16,
};

// The `type` of a filter.
enum FilterType : std::uint32_t {
    loader_type = 0,
    resampler_type = 1,
    save_type = 3,
    env_mixer_type = 4,
    fx_type = 5,
    aux_bus_type = 6,
    main_bus_type = 7,
};

// Game addresses of the filter functions that the constructors store.
namespace fn {
inline constexpr std::uint32_t alAdpcmPull = 0x002E9040;
inline constexpr std::uint32_t alRaw16Pull = 0x002E9484;
inline constexpr std::uint32_t acodec_pull = 0x002E9808;  // the transform decoder's pull
inline constexpr std::uint32_t alLoadParam = 0x002E9A14;
inline constexpr std::uint32_t alResamplePull = 0x002EA080;
inline constexpr std::uint32_t alResampleParam = 0x002EA240;
inline constexpr std::uint32_t alEnvmixerPull = 0x002E7A60;
inline constexpr std::uint32_t alEnvmixerParam = 0x002E84E8;
inline constexpr std::uint32_t alAuxBusPull = 0x002E8710;
inline constexpr std::uint32_t alAuxBusParam = 0x002E87EC;
inline constexpr std::uint32_t alMainBusPull = 0x002E9E70;
inline constexpr std::uint32_t alMainBusParam = 0x002E9FB0;
inline constexpr std::uint32_t alSavePull = 0x002E9D20;
inline constexpr std::uint32_t alSaveParam = 0x002E9E20;
inline constexpr std::uint32_t alFxPull = 0x002EEC90;
inline constexpr std::uint32_t alFxParam = 0x002EF578;
inline constexpr std::uint32_t alFxParamHdl = 0x002EF034;
}  // namespace fn

// Bank records the loader reads.
namespace wave_table {
inline constexpr std::uint32_t base = 0x00;
inline constexpr std::uint32_t len = 0x04;
inline constexpr std::uint32_t type = 0x08;  // u8
inline constexpr std::uint32_t flags = 0x09;  // u8
inline constexpr std::uint32_t loop = 0x0C;
inline constexpr std::uint32_t book = 0x10;
inline constexpr std::uint8_t adpcm = 0;
inline constexpr std::uint8_t raw16 = 1;
inline constexpr std::uint8_t transform = 2;
}  // namespace wave_table

// ADPCM and raw loops share start, end and count; only the ADPCM loop holds a state.
namespace wave_loop {
inline constexpr std::uint32_t start = 0x00;
inline constexpr std::uint32_t end = 0x04;
inline constexpr std::uint32_t count = 0x08;
inline constexpr std::uint32_t state = 0x0C;
}  // namespace wave_loop

namespace adpcm_book {
inline constexpr std::uint32_t order = 0x00;
inline constexpr std::uint32_t npredictors = 0x04;
inline constexpr std::uint32_t book = 0x08;
}  // namespace adpcm_book

// Sizes of the state blocks the microcode keeps.
inline constexpr std::uint32_t decoder_state_size = 32;
inline constexpr std::uint32_t resampler_state_size = 32;
inline constexpr std::uint32_t env_mixer_state_size = 80;

inline constexpr std::int32_t max_out_samples = 160;

// The library's data in the cartridge image, read at run time.
namespace data {
inline constexpr std::uint32_t samples_per_us_round = 0x800FE878;  // f32, _timeToSamples
inline constexpr std::uint32_t samples_bias_round = 0x800FE87C;    // f32
inline constexpr std::uint32_t samples_per_us = 0x800FE880;        // f32, _timeToSamplesNoRound
inline constexpr std::uint32_t samples_bias = 0x800FE884;          // f32
inline constexpr std::uint32_t initial_ratio = 0x800FEE70;         // f32
inline constexpr std::uint32_t max_ratio = 0x800FEEB0;             // f32
inline constexpr std::uint32_t pitch_scale = 0x800FEEB4;           // f32
inline constexpr std::uint32_t pitch_step = 0x800FEEB8;            // f32
inline constexpr std::uint32_t gain_table = 0x8010CC30;            // 128 s16
// _getRate (f64) and _getVol (f32).
inline constexpr std::uint32_t log2_table = 0x800FED48;  // 8 f64
inline constexpr std::uint32_t rate_one = 0x800FED88;
inline constexpr std::uint32_t rate_floor = 0x800FED90;
inline constexpr std::uint32_t rate_volume_limit = 0x800FED98;
inline constexpr std::uint32_t rate_invn_scale = 0x800FEDA0;
inline constexpr std::uint32_t split_zero = 0x800FEDA8;
inline constexpr std::uint32_t split_upper = 0x800FEDB0;
inline constexpr std::uint32_t split_halve = 0x800FEDB8;
inline constexpr std::uint32_t split_lower = 0x800FEDC0;
inline constexpr std::uint32_t split_sign = 0x800FEDC8;
inline constexpr std::uint32_t rate_index_scale = 0x800FEDD0;
inline constexpr std::uint32_t rate_log_factor = 0x800FEDD8;
inline constexpr std::uint32_t rate_log_divisor = 0x800FEDE0;
inline constexpr std::uint32_t rate_unit = 0x800FEDE8;
inline constexpr std::uint32_t rate_fraction_scale = 0x800FEDF0;
inline constexpr std::uint32_t vol_rate_scale = 0x800FEDF8;  // f32
inline constexpr std::uint32_t vol_unit = 0x800FEDFC;        // f32
// alFxNew.
inline constexpr std::uint32_t fx_new_lp_scale = 0x800FEE48;   // f64
inline constexpr std::uint32_t fx_new_rate_scale = 0x800FEE50;  // f32
inline constexpr std::uint32_t fx_new_two_pow_32 = 0x800FEE58;  // f64
inline constexpr std::uint32_t fx_new_depth_scale = 0x800FEE60;  // f32
inline constexpr std::uint32_t fx_new_mod_start = 0x800FEE64;   // f32
inline constexpr std::uint32_t fx_new_lp_step = 0x800FEE68;     // f64
// init_lpfilter.
inline constexpr std::uint32_t lp_step = 0x800FEE78;   // f64
inline constexpr std::uint32_t lp_scale = 0x800FEE80;  // f64
// alFxParamHdl.
inline constexpr std::uint32_t fx_param_rate_scale = 0x800FF098;  // f32
inline constexpr std::uint32_t fx_param_two_pow_32 = 0x800FF0A0;  // f64
inline constexpr std::uint32_t fx_param_depth_scale = 0x800FF0A8;  // f32
// _loadOutputBuffer and _doModFunc.
inline constexpr std::uint32_t fx_pitch_scale = 0x800FF0AC;  // f32
inline constexpr std::uint32_t fx_pitch_step = 0x800FF0B0;   // f32
inline constexpr std::uint32_t fx_unity_ratio = 0x800FF0B4;  // f32
inline constexpr std::uint32_t fx_mod_limit = 0x800FF0B8;    // f32
inline constexpr std::uint32_t fx_mod_wrap = 0x800FF0BC;     // f32
inline constexpr std::uint32_t fx_mod_centre = 0x800FF0C0;   // f32
// The standard sequence reader.
inline constexpr std::uint32_t seq_quarter_note = 0x800FF0D0;     // f32, alSeqNew
inline constexpr std::uint32_t seq_to_sec_two_pow_32 = 0x800FF0D8;  // f64, alSeqTicksToSec
inline constexpr std::uint32_t seq_to_sec_scale = 0x800FF0E0;     // f32
inline constexpr std::uint32_t seq_to_ticks_scale = 0x800FF0E4;   // f32, alSeqSecToTicks
inline constexpr std::uint32_t seq_to_ticks_two_pow_32 = 0x800FF0E8;  // f64
inline constexpr std::uint32_t seq_to_ticks_two_pow_31 = 0x800FF0F0;  // f32
}  // namespace data

}  // namespace game::al

// The event queue's records.
namespace game::evtq {

namespace event_queue {
inline constexpr std::uint32_t freeList = 0x00;   // ALLink
inline constexpr std::uint32_t allocList = 0x08;  // ALLink
inline constexpr std::uint32_t eventCount = 0x10;
inline constexpr std::uint32_t size = 20;
}  // namespace event_queue

namespace event_list_item {
inline constexpr std::uint32_t node = 0x00;  // ALLink
inline constexpr std::uint32_t delta = 0x08;
inline constexpr std::uint32_t evt = 0x0C;  // ALEvent
inline constexpr std::uint32_t size = 28;
}  // namespace event_list_item

namespace event {
inline constexpr std::uint32_t type = 0x00;  // s16
inline constexpr std::uint32_t msg = 0x04;
inline constexpr std::uint32_t size = 16;
}  // namespace event

// A delta that places an event behind every pending one.
inline constexpr std::int32_t AL_EVTQ_END = 0x7FFFFFFF;

}  // namespace game::evtq
