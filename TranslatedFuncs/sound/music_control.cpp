// The music: one compressed sequence at a time on the music bank, chosen by key, faded
// out before another starts, its volume kept in step with the music level and the duck
// ramp. The state machine and the fade step run on the audio thread.

#include <bit>

#include "../audio/sequence_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "music_records.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mus = snd_music;
namespace mgr = snd_manager;
namespace pc = al::seqp_config;

using abi::call;

// Sizes of the sequence player that snd_music_init builds: 20 voices, 192 events and 20 MIDI
// channels; prepare also sets an FX mix of 0 on each of those 20 channels.
constexpr std::int32_t player_voices = 20;
constexpr std::int32_t player_events = 192;
constexpr std::uint8_t player_channels = 20;
constexpr std::int32_t initial_base_level = 50;
// A byte of the match record: while it is nonzero, apply_running_volume skips the duck setting's
// reduction even when the manager's duck_enable is on.
constexpr std::uint32_t game_byte_no_duck = match_rec::at(match_rec::match_flag_2d);

// Cartridge constants (f32 unless said).
constexpr std::uint32_t initial_fade_time = 0x800F9878;  // also the initial duck factor and target
constexpr std::uint32_t initial_fade_step = 0x800F987C;
constexpr std::uint32_t default_fade_control = 0x800F9830;
constexpr std::uint32_t default_fade_load = 0x800F9888;
constexpr std::uint32_t default_fade_find = 0x800F989C;
constexpr std::uint32_t duck_step_down = 0x800F9880;
constexpr std::uint32_t duck_step_up = 0x800F9884;
constexpr std::uint32_t released_duck_target = 0x800F9898;
constexpr std::uint32_t set_level_scale = 0x800F98A0;

// Volume of a starting piece: an f64 factor of the music level, and the level's scale to
// player volume.
struct StartVolume {
    // Used by prepare as level = base_level * (factor * music_level). The player gets the low 16
    // bits of level * scale, truncated.
    std::uint32_t factor;  // f64
    std::uint32_t scale;
};
constexpr StartVolume control_start{0x800F9838, 0x800F9840};
constexpr StartVolume prepare_start{0x800F98D0, 0x800F98D8};

// The running volume: ducked, and otherwise with its f64 reduction while the duck
// setting is on.
struct RunningVolume {
    std::uint32_t duck_factor;  // f64
    std::uint32_t duck_scale;
    std::uint32_t factor;  // f64
    std::uint32_t duck_setting_factor;  // f64
    std::uint32_t scale;
};
constexpr RunningVolume control_volume{0x800F9848, 0x800F9850, 0x800F9858, 0x800F9860, 0x800F9868};
constexpr RunningVolume plain_volume{0x800F98A8, 0x800F98B0, 0x800F98B8, 0x800F98C0, 0x800F98C8};

// A fade's start: the level's scale to fade volume, the shortest fade time and the frames
// per unit of fade time.
struct FadeStart {
    std::uint32_t volume_scale;
    std::uint32_t min_time;
    std::uint32_t frames_per_time;
};
constexpr FadeStart control_fade{0x800F986C, 0x800F9870, 0x800F9874};
constexpr FadeStart requested_fade{0x800F988C, 0x800F9890, 0x800F9894};

// A view of one music record at q in RDRAM. It holds no state of its own, only the address, and
// every field read or write goes straight to memory. Each game function builds a fresh one per
// call.
class Music {
public:
    Music(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t q) : rdram_(rdram), ctx_(ctx), q_(q) {}

    std::int32_t s32(std::uint32_t field) const { return vexo::load_s32(rdram_, q_ + field); }
    std::uint32_t u32(std::uint32_t field) const { return vexo::load_u32(rdram_, q_ + field); }
    float f32(std::uint32_t field) const { return vexo::load_f32(rdram_, q_ + field); }
    void put(std::uint32_t field, std::uint32_t value) { vexo::store_u32(rdram_, q_ + field, value); }
    void put_s32(std::uint32_t field, std::int32_t value) { put(field, static_cast<std::uint32_t>(value)); }
    void put_f32(std::uint32_t field, float value) { vexo::store_f32(rdram_, q_ + field, value); }
    float constant(std::uint32_t addr) const { return vexo::load_f32(rdram_, addr); }
    double constant64(std::uint32_t addr) const { return vexo::load_f64(rdram_, addr); }
    std::uint32_t manager() const { return u32(mus::manager); }
    // The manager's f32 music level, widened so that it multiplies with the f64 cartridge factors
    // in double precision.
    double music_level() const { return vexo::load_f32(rdram_, manager() + mgr::music_level); }

    // A call of the sequence player with up to two further arguments.
    std::uint32_t player_call(MipsFunction function, std::uint32_t a1 = 0, std::uint32_t a2 = 0) {
        return call(rdram_, ctx_, function, {u32(mus::player), a1, a2});
    }

    void set_player_volume(float level, float scale) {
        // Truncated to s32 and then narrowed to s16, so only the low 16 bits reach alCSPSetVol.
        const auto volume = static_cast<std::int16_t>(abi::truncate_to_s32(level * scale));
        player_call(alCSPSetVol, static_cast<std::uint32_t>(static_cast<std::int32_t>(volume)));
    }

    // The piece of key k: its data address (0 when the key is not in the table), with its
    // base level and fade time loaded.
    std::uint32_t look_up(std::uint32_t key, std::uint32_t default_fade, bool& found) {
        const std::uint32_t m = manager();
        const auto i = static_cast<std::int32_t>(call(rdram_, ctx_, util_bsearch_index,
            {vexo::load_u32(rdram_, m + mgr::stream_music_keys), vexo::load_u32(rdram_, m + mgr::stream_music_key_count), key}));
        found = i != -1;
        if (!found) return 0;
        const std::uint32_t table = vexo::load_u32(rdram_, m + mgr::key_data_table);
        const std::uint32_t data = call(rdram_, ctx_, chunk_ptr, {table, 2 * static_cast<std::uint32_t>(i) + 1});
        const std::uint32_t info = call(rdram_, ctx_, chunk_ptr, {table, 2 * static_cast<std::uint32_t>(i)});
        put(mus::base_level, vexo::load_u32(rdram_, info + mus::info_base_level));
        // The fade time is stored as the top 16 bits of an f32: 0x4000 becomes 0x40000000, which
        // is 2.0f.
        const float fade = std::bit_cast<float>(std::uint32_t{vexo::load_u16(rdram_, info + mus::info_fade_time)} << 16);
        // Zero, negative and NaN times all take the default, which differs per caller (control,
        // load or find).
        put_f32(mus::fade_time, fade > 0.0f ? fade : constant(default_fade));
        return data;
    }

    // The sequence set on the player with the level of a starting piece.
    void prepare(const StartVolume& start) {
        // The sequence must be built from mus::data before the player is given it. The bank is the
        // word 4 bytes into the bank file.
        call(rdram_, ctx_, alCSeqNew, {u32(mus::sequence), u32(mus::data)});
        player_call(alCSPSetSeq, u32(mus::sequence));
        player_call(alCSPSetBank, vexo::load_u32(rdram_, u32(mus::bank_file) + 4));
        for (std::uint32_t c = 0; c < player_channels; ++c) player_call(alCSPSetChlFXMix, c, 0);
        const auto level = static_cast<float>(static_cast<double>(s32(mus::base_level)) *
                                              (constant64(start.factor) * music_level()));
        set_player_volume(level, constant(start.scale));
        // The stored level is what start_fade scales into a fade volume and what
        // apply_running_volume compares against.
        put_f32(mus::level, level);
    }

    // Plays the prepared piece and settles the state machine in playing. current_key is a fixed
    // RDRAM address, not a field of q, so it records the requested key for every music record.
    void start() {
        prepare(control_start);
        player_call(alCSPPlay);
        put(mus::flags, 0);
        put_s32(mus::state, mus::playing);
        vexo::store_u32(rdram_, mus::current_key, u32(mus::requested_key));
    }

    void apply_running_volume(const RunningVolume& v) {
        const double base = s32(mus::base_level);
        // While ducked, the ramped duck_factor multiplies the level, and the player is set on
        // every call because the ramp may have moved.
        if (s32(mus::duck_active) != 0) {
            const auto level = static_cast<float>(base * (constant64(v.duck_factor) * music_level()) *
                                                  static_cast<double>(f32(mus::duck_factor)));
            set_player_volume(level, constant(v.duck_scale));
            put_f32(mus::level, level);
            return;
        }
        auto level = static_cast<float>(base * (constant64(v.factor) * music_level()));
        if (vexo::load_u32(rdram_, manager() + mgr::duck_enable) != 0 && vexo::load_u8(rdram_, game_byte_no_duck) == 0) {
            level = static_cast<float>(static_cast<double>(level) * constant64(v.duck_setting_factor));
        }
        // Undocked, the player is called only when the level changed, so an unchanged level costs
        // no player call each frame.
        if (level == f32(mus::level)) return;
        set_player_volume(level, constant(v.scale));
        put_f32(mus::level, level);
    }

    // Replacing flags with fading_out alone also clears fade_done, which control_fading waits for.
    void start_fade(const FadeStart& fade) {
        put(mus::flags, mus::fading_out);
        put_s32(mus::state, mus::fading);
        const std::int32_t volume = abi::truncate_to_s32(f32(mus::level) * constant(fade.volume_scale));
        put_s32(mus::fade_volume, volume);
        float time = f32(mus::fade_time);
        // Written as a negated >= so that a NaN time also falls to the minimum.
        if (!(time >= constant(fade.min_time))) time = constant(fade.min_time);
        put_f32(mus::fade_time, time);
        // The step spreads the volume over frames_per_time * time frames. Volume 100 over 50
        // frames gives a step of 2; snd_music_fade_step then sets 100, 98, ..., 2 and stops on the
        // next value, 0.
        put_f32(mus::fade_step, static_cast<float>(volume) / (constant(fade.frames_per_time) * time));
    }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t q_;
};

std::int32_t current_key(const std::uint8_t* rdram) { return vexo::load_s32(rdram, mus::current_key); }
void set_current_key(std::uint8_t* rdram, std::int32_t key) {
    vexo::store_u32(rdram, mus::current_key, static_cast<std::uint32_t>(key));
}

// A requested key of -1 means no piece is wanted. A found piece passes through starting, and
// start() sets playing in the same call. A miss goes to not_found, with its global retry counter
// reset.
void control_load_requested(std::uint8_t* rdram, Music& q) {
    const std::int32_t key = q.s32(mus::requested_key);
    if (key == -1) {
        q.put_s32(mus::state, mus::playing);
        return;
    }
    bool found = false;
    const std::uint32_t data = q.look_up(static_cast<std::uint32_t>(key), default_fade_control, found);
    if (found && data != 0) {
        q.put(mus::data, data);
        q.put_s32(mus::state, mus::starting);
        q.put(mus::found, 1);
        q.start();
        return;
    }
    q.put(mus::data, 0);
    q.put_s32(mus::state, mus::not_found);
    vexo::store_u32(rdram, mus::retries, 0);
    q.put(mus::flags, 0);
}

// The counter is a fixed RDRAM word. On the tenth frame, current_key becomes -1 and the lookup of
// the requested key is tried again.
void control_not_found(std::uint8_t* rdram, Music& q) {
    constexpr std::int32_t retry_frames = 10;
    const std::int32_t retries = vexo::load_s32(rdram, mus::retries) + 1;
    vexo::store_u32(rdram, mus::retries, static_cast<std::uint32_t>(retries));
    if (retries >= retry_frames) {
        set_current_key(rdram, -1);
        q.put_s32(mus::state, mus::load_requested);
    }
}

// Waits until snd_music_fade_step has set fade_done, then drops the current key. A negative
// requested key ends in playing; any other key is loaded.
void control_fading(std::uint8_t* rdram, Music& q) {
    if ((q.u32(mus::flags) & mus::fade_done) == 0) return;
    q.put(mus::flags, 0);
    set_current_key(rdram, -1);
    q.put_s32(mus::state, q.s32(mus::requested_key) < 0 ? mus::playing : mus::load_requested);
}

void control_playing(std::uint8_t* rdram, Music& q) {
    // A positive current key whose player reports state 0 has ended: both keys become 0, so they
    // match and nothing is reloaded.
    if (current_key(rdram) > 0 && q.player_call(alCSPGetState) == 0) {
        set_current_key(rdram, 0);
        q.put_s32(mus::requested_key, 0);
    } else {
        q.apply_running_volume(control_volume);
    }
    if (q.s32(mus::requested_key) == current_key(rdram)) return;
    // With no piece current (0 or -1), the request loads at once; otherwise the current piece
    // fades out first, and control_fading loads the request when the fade is done.
    if (current_key(rdram) <= 0) {
        q.put_s32(mus::state, mus::load_requested);
        q.put(mus::flags, 0);
        return;
    }
    q.start_fade(control_fade);
}

}  // namespace

// a0 music record, a1 manager record.
GAME_FUNCTION(snd_music_init) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = vexo::arg_u32(ctx, 1);
    Music music(rdram, ctx, q);
    music.put(mus::manager, m);
    music.put_s32(mus::state, mus::playing);
    music.put_s32(mus::requested_key, -1);
    music.put(mus::flags, 0);
    {
        // The player config lives in a stack frame that is released at the end of this block,
        // after alCSPNew has read it.
        abi::StackFrame frame(ctx, pc::size);
        const std::uint32_t config = frame.at(0);
        vexo::store_u32(rdram, config + pc::maxVoices, player_voices);
        vexo::store_u32(rdram, config + pc::maxEvents, player_events);
        vexo::store_u8(rdram, config + pc::maxChannels, player_channels);
        vexo::store_u8(rdram, config + pc::debugFlags, 0);
        // Player and sequence are both allocated from the manager's audio heap.
        vexo::store_u32(rdram, config + pc::heap, m + mgr::audio_heap);
        for (const std::uint32_t osc : {pc::initOsc, pc::updateOsc, pc::stopOsc}) vexo::store_u32(rdram, config + osc, 0);
        music.put(mus::player, call(rdram, ctx, alHeapDBAlloc, {0, 0, m + mgr::audio_heap, 1, mus::player_size}));
        call(rdram, ctx, alCSPNew, {music.u32(mus::player), config});
    }
    music.put(mus::sequence, call(rdram, ctx, alHeapDBAlloc, {0, 0, m + mgr::audio_heap, 1, mus::sequence_size}));
    music.put_s32(mus::base_level, initial_base_level);
    music.put(mus::duck_active, 0);
    music.put_f32(mus::fade_time, music.constant(initial_fade_time));
    music.put_f32(mus::fade_step, music.constant(initial_fade_step));
    // Duck factor and target start equal, so the ramp in snd_music_fade_step has nothing to move
    // until a duck sets a new target.
    music.put_f32(mus::duck_factor, music.constant(initial_fade_time));
    music.put_f32(mus::duck_target, music.constant(initial_fade_time));
}

// a0 music record: one frame of the music's state machine.
GAME_FUNCTION(snd_sequence_control) {
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    // Any state other than the four listed, playing included, runs control_playing.
    switch (q.s32(mus::state)) {
        case mus::load_requested: control_load_requested(rdram, q); break;
        case mus::starting: q.start(); break;
        case mus::not_found: control_not_found(rdram, q); break;
        case mus::fading: control_fading(rdram, q); break;
        default: control_playing(rdram, q); break;
    }
}

// a0 music record: one frame of the fade, or else of the duck ramp.
GAME_FUNCTION(snd_music_fade_step) {
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    // A fade takes precedence: while fading_out is set, the duck ramp does not advance.
    if ((q.u32(mus::flags) & mus::fading_out) != 0) {
        const std::int32_t volume = q.s32(mus::fade_volume);
        // The current volume is set before the step is taken, so the last positive volume is heard
        // before the player stops.
        q.player_call(alCSPSetVol, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(volume))));
        const std::int32_t next = abi::truncate_to_s32(static_cast<float>(volume) - q.f32(mus::fade_step));
        if (next > 0) {
            q.put_s32(mus::fade_volume, next);
            return;
        }
        q.put_s32(mus::fade_volume, 0);
        q.player_call(alCSPStop);
        // Setting fade_done hands the stop to control_fading on the next control frame.
        q.put(mus::flags, q.u32(mus::flags) | mus::fade_done);
        return;
    }
    // The ramp moves duck_factor toward duck_target by a fixed step per frame, clamped so it never
    // passes the target, and only while duck_active is nonzero.
    if (q.s32(mus::duck_active) == 0) return;
    const float factor = q.f32(mus::duck_factor);
    const float target = q.f32(mus::duck_target);
    if (factor > target) {
        const float lowered = factor - q.constant(duck_step_down);
        q.put_f32(mus::duck_factor, lowered < target ? target : lowered);
    } else if (factor < target) {
        const float raised = factor + q.constant(duck_step_up);
        q.put_f32(mus::duck_factor, raised > target ? target : raised);
    }
}

// a0 music record: fades the piece out and requests no other.
GAME_FUNCTION(snd_music_fade_out) {
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    // After the fade, requested key 0 is not negative, so control_fading goes on to load_requested
    // with key 0.
    q.start_fade(requested_fade);
    q.put_s32(mus::requested_key, 0);
}

// Padded like the layer accessors. A target of 0 makes the ramp lower duck_factor by
// duck_step_down each frame until it reaches 0.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_music_duck) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, q + mus::duck_active, 1);
    vexo::store_f32(rdram, q + mus::duck_target, 0.0f);
}

// Clears duck_active, which also stops the ramp in snd_music_fade_step, and sets the target to the
// cartridge's released value.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_music_unduck) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, q + mus::duck_active, 0);
    vexo::store_f32(rdram, q + mus::duck_target, vexo::load_f32(rdram, released_duck_target));
}

// Stops at once, with no fade. current_key is left as it was, so once the player reports state 0,
// control_playing sets both keys to 0.
GAME_FUNCTION(snd_music_stop) {
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    q.put_s32(mus::requested_key, -1);
    q.player_call(alCSPStop);
}

// a0 music record, a1 key: v0 = 1 with the piece's data stored, 0 when the key is not in
// the table (the data word then 0).
GAME_FUNCTION(snd_music_load) {
    // mus::data is written even on a miss, as 0. A found key with no data still returns 1.
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    bool found = false;
    q.put(mus::data, q.look_up(vexo::arg_u32(ctx, 1), default_fade_load, found));
    vexo::return_s32(ctx, found ? 1 : 0);
}

// a0 music record, a1 key: v0 = the piece's data, or 0.
GAME_FUNCTION(snd_music_find) {
    // Leaves mus::data alone, but look_up still writes the piece's base level and fade time into
    // the record.
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    bool found = false;
    vexo::return_s32(ctx, static_cast<std::int32_t>(q.look_up(vexo::arg_u32(ctx, 1), default_fade_find, found)));
}

// a0 music record, a1 level (f32 bits).
GAME_FUNCTION(snd_music_set_level) {
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    const float level = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    // The level is taken as given, with no base level or music level applied. Storing it lets the
    // next apply_running_volume detect a change.
    q.set_player_volume(level, q.constant(set_level_scale));
    q.put_f32(mus::level, level);
}

GAME_FUNCTION(snd_music_apply_volume) {
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    // The same running-volume rule as the control frame, with the plain set of cartridge
    // constants.
    q.apply_running_volume(plain_volume);
}

GAME_FUNCTION(snd_music_prepare) {
    Music q(rdram, ctx, vexo::arg_u32(ctx, 0));
    // Sets up sequence, bank and volume without playing or changing the state or keys.
    q.prepare(prepare_start);
}

}  // namespace game
