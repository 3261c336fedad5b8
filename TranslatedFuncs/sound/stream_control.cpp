// The stream sound: one transform-coded clip at a time, picked at random among the clips
// of a key and played through one sound of the sound player. Requests come from game
// threads; the state machine runs once per audio frame; both hold the sound lock.

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "sound_manager_records.hpp"
#include "stream_records.hpp"
#include "unsigned_float.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace str = snd_stream;
namespace mgr = snd_manager;

using abi::call;

// Game addresses of f32 constants, read when used. start_clip passes level_to_factor and
// snd_stream_clip_info passes info_level_to_factor to load_clip_info, so the two entry points can
// scale the same base level by different factors.
constexpr std::uint32_t level_to_factor = 0x800F9808;  // f32, when a clip starts
// start_clip multiplies the header word that acodec_open writes by this f32 to get the pitch it
// hands to alSndpSetPitch.
constexpr std::uint32_t pitch_per_unit = 0x800F980C;   // f32
// snd_stream_play multiplies the caller's f32 volume by this f32 and truncates the product into
// the record's s32 volume field.
constexpr std::uint32_t request_volume_scale = 0x800F9814;  // f32
constexpr std::uint32_t info_level_to_factor = 0x800F9820;  // f32, snd_stream_clip_info
// The second argument to acodec_open, after the clip's data.
constexpr std::uint32_t decoder_rate = 22050;
// The priority handed to alSndpSetPriority each time a clip starts.
constexpr std::uint32_t stream_priority = 127;
// Written into pan_word by init and by every play request. start_clip hands only the low byte (the
// pan field) to alSndpSetPan.
constexpr std::int32_t centre_pan = 64;
// In draw, each candidate entry covers this many values of the random remainder, which fixes the
// ratios given in draw's comment.
constexpr std::int32_t pick_weight = 100;

// Field accessors on a record at s. put stores the signed value as its two's-complement bit
// pattern, so -1 is stored as 0xFFFFFFFF.
std::uint32_t word(const std::uint8_t* rdram, std::uint32_t s, std::uint32_t field) { return vexo::load_u32(rdram, s + field); }
std::int32_t s32(const std::uint8_t* rdram, std::uint32_t s, std::uint32_t field) { return vexo::load_s32(rdram, s + field); }
void put(std::uint8_t* rdram, std::uint32_t s, std::uint32_t field, std::int32_t value) {
    vexo::store_u32(rdram, s + field, static_cast<std::uint32_t>(value));
}
// The stream record's first word is the manager address set by snd_stream_init. player and
// piece_table both depend on it, so init has to run before any other entry point.
std::uint32_t manager(const std::uint8_t* rdram, std::uint32_t s) { return word(rdram, s, str::manager); }
// The player is embedded in the manager record, so this is address arithmetic, not a load.
std::uint32_t player(const std::uint8_t* rdram, std::uint32_t s) { return manager(rdram, s) + mgr::player; }
// chunk_ptr indexes this table with two pieces per entry (see load_clip_info).
std::uint32_t piece_table(const std::uint8_t* rdram, std::uint32_t s) {
    return vexo::load_u32(rdram, manager(rdram, s) + mgr::key_data_table);
}
// Reads the s16 half of the id word that init stored sign-extended, then widens it again for the
// register argument; an id of -1 goes out as 0xFFFFFFFF.
std::uint32_t sound_id(const std::uint8_t* rdram, std::uint32_t s) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, s + str::sound_id_low)));
}

// Result of a key search: whether the key was present, and the inclusive entry bounds lo..hi of
// its clips.
struct Range {
    bool found;
    std::int32_t lo;
    std::int32_t hi;
};

// util_bsearch_int searches the manager's stream/music key array and writes lo and hi into the two
// words of an 8-byte stack frame. The loads in the return statement run before frame is destroyed,
// so the words are still valid. lo and hi are read even when the key is missing, so callers test
// found first.
Range find_key(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s, std::int16_t key) {
    const std::uint32_t m = manager(rdram, s);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t found = call(rdram, ctx, util_bsearch_int,
        {vexo::load_u32(rdram, m + mgr::stream_music_keys), vexo::load_u32(rdram, m + mgr::stream_music_key_count),
         static_cast<std::uint32_t>(static_cast<std::int32_t>(key)), frame.at(0), frame.at(4)});
    return {found != 0, vexo::load_s32(rdram, frame.at(0)), vexo::load_s32(rdram, frame.at(4))};
}

// One of lo..hi drawn with math_rand: lo covers 101 of 100 x (hi - lo + 1) values, hi 99,
// every other entry 100.
std::int32_t draw(std::uint8_t* rdram, MipsContext* ctx, const Range& range) {
    // For lo=3, hi=5 the total is 300. Remainder 0..100 gives 3. For c=4, 200 >= r covers
    // 101..200. Remainder 201..299 falls through to 5.
    const std::int32_t total = pick_weight * (range.hi - range.lo + 1);
    // The remainder of math_rand's value by total selects the slot.
    const auto r = abi::div_s32_unguarded(static_cast<std::int32_t>(call(rdram, ctx, math_rand, {})), total).remainder;
    if (r <= pick_weight) return range.lo;
    // Only the entries strictly between lo and hi are tested. When hi is lo+1, any remainder above
    // pick_weight goes to hi.
    for (std::int32_t c = range.lo + 1; c < range.hi; ++c) {
        if (pick_weight * (c - range.lo + 1) >= r) return c;
    }
    return range.hi;
}

// Returns -1 for an unknown key. A key with one clip returns it without calling math_rand, so the
// random sequence advances only when there is a real choice.
std::int32_t pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s, std::int16_t key) {
    const Range range = find_key(rdram, ctx, s, key);
    if (!range.found) return -1;
    if (range.lo == range.hi) return range.lo;
    return draw(rdram, ctx, range);
}

// Does nothing when the stream is idle or already stopping. Otherwise it marks the stream as
// stopping and stops the player's sound; finish_stop later waits until the player reports the
// sound stopped. alSndpStop acts on the sound last selected with alSndpSetSound, so the stream's
// sound is selected first.
void stop_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s) {
    const std::int32_t state = s32(rdram, s, str::state);
    if (state == str::idle || state == str::stopping) return;
    put(rdram, s, str::state, str::stopping);
    call(rdram, ctx, alSndpSetSound, {player(rdram, s), sound_id(rdram, s)});
    call(rdram, ctx, alSndpStop, {player(rdram, s)});
}

// Loads entry's volume factor (its base level times the f32 at `factor`) and effect mix;
// returns the clip's data.
std::uint32_t load_clip_info(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s, std::uint32_t entry,
                             std::uint32_t factor) {
    // Each entry owns two consecutive pieces: 2*entry is its information record and 2*entry+1 its
    // data. For entry 3 these are pieces 6 and 7.
    const std::uint32_t info = call(rdram, ctx, chunk_ptr, {piece_table(rdram, s), 2 * entry});
    // The base level is converted as an unsigned word, so a value with the top bit set becomes a
    // large positive float.
    const float level = snd::unsigned_to_f32(vexo::load_u32(rdram, info + str::info_base_level));
    vexo::store_f32(rdram, s + str::volume_factor, level * vexo::load_f32(rdram, factor));
    // The effect mix is kept as a float here; start_clip truncates it back and keeps only the low
    // byte.
    vexo::store_f32(rdram, s + str::fx_mix, static_cast<float>(vexo::load_u16(rdram, info + str::info_fx_mix)));
    return call(rdram, ctx, chunk_ptr, {piece_table(rdram, s), 2 * entry + 1});
}

// Rewrites the single wave table at its fixed address for each clip: length 0, transform-coded
// type, flags 0, and the clip's data as the base. The player is then set up and started in one
// pass.
void start_clip(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s) {
    vexo::store_u32(rdram, str::wave_table + str::wave_length, 0);
    vexo::store_u8(rdram, str::wave_table + str::wave_type, str::transform_coded);
    vexo::store_u32(rdram, str::wave_table + str::wave_flags, 0);
    const std::uint32_t data = load_clip_info(rdram, ctx, s, word(rdram, s, str::entry), level_to_factor);
    vexo::store_u32(rdram, str::wave_table + str::wave_base, data);

    // acodec_open returns a duration, which becomes the decay time of the stream's envelope, and
    // writes a header word into frame slot 0 that sets the pitch. The inner block releases the
    // stack frame before the player calls.
    std::int32_t header = 0;
    {
        abi::StackFrame frame(ctx, 8);
        const std::uint32_t duration = call(rdram, ctx, acodec_open, {data, decoder_rate, frame.at(0)});
        // The ALSound's first word points to its envelope, and the decay time is at +4 within that
        // envelope.
        vexo::store_u32(rdram, vexo::load_u32(rdram, str::sound) + str::envelope_decay, duration);
        header = vexo::load_s32(rdram, frame.at(0));
    }
    // started_user_value copies the pending request's user value only now, so
    // snd_stream_user_value reports the request whose clip actually started.
    put(rdram, s, str::state, str::playing);
    put(rdram, s, str::started_user_value, s32(rdram, s, str::user_value));

    const std::uint32_t p = player(rdram, s);
    const float pitch = static_cast<float>(header) * vexo::load_f32(rdram, pitch_per_unit);
    const float volume = static_cast<float>(s32(rdram, s, str::volume)) * vexo::load_f32(rdram, s + str::volume_factor);
    // Truncated to an integer, then only the low byte is passed to alSndpSetFXMix.
    const auto fx_mix = static_cast<std::uint32_t>(abi::truncate_to_s32(vexo::load_f32(rdram, s + str::fx_mix))) & 0xFF;
    call(rdram, ctx, alSndpSetSound, {p, sound_id(rdram, s)});
    call(rdram, ctx, alSndpSetPitch, {p, std::bit_cast<std::uint32_t>(pitch)});
    call(rdram, ctx, alSndpSetVol, {p, static_cast<std::uint32_t>(static_cast<std::int16_t>(abi::truncate_to_s32(volume)))});
    call(rdram, ctx, alSndpSetPan, {p, vexo::load_u8(rdram, s + str::pan)});
    // Unlike the other setters, this call names the sound explicitly instead of relying on the
    // selected one.
    call(rdram, ctx, alSndpSetPriority, {p, sound_id(rdram, s), stream_priority});
    call(rdram, ctx, alSndpSetFXMix, {p, fx_mix});
    call(rdram, ctx, alSndpPlay, {p});
    // Clearing the pending key marks the request as consumed. finish_stop uses a pending key >= 0
    // to tell whether a new request arrived during a stop.
    put(rdram, s, str::pending_key, -1);
}

// Called on every frame while stopping. It changes nothing until the player reports state 0 for
// the stream's sound. It then stops the decoder and either restarts (a request is pending) or goes
// idle.
void finish_stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s) {
    call(rdram, ctx, alSndpSetSound, {player(rdram, s), sound_id(rdram, s)});
    if (call(rdram, ctx, alSndpGetState, {player(rdram, s)}) != 0) return;
    call(rdram, ctx, acodec_stop, {});
    put(rdram, s, str::state, s32(rdram, s, str::pending_key) >= 0 ? str::start_requested : str::idle);
}

}  // namespace

// a0 stream record, a1 manager record.
GAME_FUNCTION(snd_stream_init) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = vexo::arg_u32(ctx, 1);
    put(rdram, s, str::manager, static_cast<std::int32_t>(m));
    // Starting at -1 means the first snd_stream_play returns request number 0.
    put(rdram, s, str::request_count, -1);
    put(rdram, s, str::state, str::idle);
    put(rdram, s, str::pending_key, -1);
    put(rdram, s, str::volume, 0);
    put(rdram, s, str::pan_word, centre_pan);
    put(rdram, s, str::user_value, -1);
    put(rdram, s, str::started_user_value, -1);
    // Allocates the stream's one sound from the manager's player. The id is cut to s16 and stored
    // sign-extended, so sound_id_low holds it.
    const auto id = static_cast<std::int16_t>(call(rdram, ctx, alSndpAllocate, {m + mgr::player, str::sound}));
    put(rdram, s, str::sound_id, id);
}

// a0 stream record: one frame of the stream's state machine.
GAME_FUNCTION(snd_sound_control) {
    // Advances the state at most one step per call: start_requested starts the clip and becomes
    // playing. playing becomes stopping once the decoder has no blocks left, without calling
    // alSndpStop. stopping waits in finish_stop. idle does nothing. A new request therefore takes
    // at least one frame to start.
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = manager(rdram, s);
    call(rdram, ctx, snd_lock, {m});
    switch (s32(rdram, s, str::state)) {
        case str::start_requested: start_clip(rdram, ctx, s); break;
        case str::playing:
            if (call(rdram, ctx, acodec_blocks_left, {}) == 0) put(rdram, s, str::state, str::stopping);
            break;
        case str::stopping: finish_stop(rdram, ctx, s); break;
        default: break;
    }
    call(rdram, ctx, snd_unlock, {m});
}

// a0 stream record, a1 key, a2 volume (f32 bits), stack word 0 user value: v0 = the
// request's number, or -1 when no clip has the key.
GAME_FUNCTION(snd_stream_play) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::arg_u32(ctx, 1);
    const float volume = std::bit_cast<float>(vexo::arg_u32(ctx, 2));
    const std::uint32_t user = vexo::stack_arg_u32(rdram, ctx, 0);
    // The pick, with its bsearch and math_rand, runs before the lock is taken. An unknown key
    // returns -1 without touching the record.
    const std::int32_t entry = pick(rdram, ctx, s, static_cast<std::int16_t>(key));
    if (entry == -1) {
        vexo::return_s32(ctx, -1);
        return;
    }
    const std::uint32_t m = manager(rdram, s);
    call(rdram, ctx, snd_lock, {m});
    put(rdram, s, str::pending_key, static_cast<std::int32_t>(key));
    put(rdram, s, str::entry, entry);
    put(rdram, s, str::user_value, static_cast<std::int32_t>(user));
    // The request number increments from request_count, so successive requests return 0, 1, 2...
    const std::int32_t number = s32(rdram, s, str::request_count) + 1;
    put(rdram, s, str::request_count, number);
    // The game draws a second number that it does not use; the random sequence keeps it.
    const Range again = find_key(rdram, ctx, s, vexo::load_s16(rdram, s + str::pending_key_low));
    if (again.found && again.hi != again.lo) call(rdram, ctx, math_rand, {});
    put(rdram, s, str::pan_word, centre_pan);
    put(rdram, s, str::volume, abi::truncate_to_s32(volume * vexo::load_f32(rdram, request_volume_scale)));
    const std::int32_t state = s32(rdram, s, str::state);
    // A playing or starting stream is first stopped; finish_stop later sees the pending key and
    // returns to start_requested with the new entry. From idle or stopping, the state goes
    // straight to start_requested, so the next frame starts the new clip.
    if (state == str::playing || state == str::start_requested) {
        stop_step(rdram, ctx, s);
    } else {
        put(rdram, s, str::state, str::start_requested);
    }
    call(rdram, ctx, snd_unlock, {m});
    // Returns the request number, also when the request only queued a stop.
    vexo::return_s32(ctx, number);
}

GAME_FUNCTION(snd_stream_stop) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = manager(rdram, s);
    call(rdram, ctx, snd_lock, {m});
    stop_step(rdram, ctx, s);
    call(rdram, ctx, snd_unlock, {m});
}

// Same as snd_stream_stop but takes no lock, so the caller must already hold the sound lock.
GAME_FUNCTION(snd_stream_stop_unlocked) { stop_step(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// patchable_function_entry(16) reserves 16 no-op instructions at the function entry. Returns 1
// only in the idle state.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_stream_is_idle) {
    vexo::return_s32(ctx, s32(rdram, vexo::arg_u32(ctx, 0), str::state) == str::idle ? 1 : 0);
}

// Returns -1 until the first clip has started, because init sets the field to -1.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_stream_user_value) {
    vexo::return_s32(ctx, s32(rdram, vexo::arg_u32(ctx, 0), str::started_user_value));
}

// a0 stream record, a1 key (s16), a2 previous pick: a random entry of the key that is not
// the previous pick (when the key has several and prev's low half is non-zero), or -1.
GAME_FUNCTION(snd_stream_pick) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t prev = vexo::arg_u32(ctx, 2);
    const Range range = find_key(rdram, ctx, s, static_cast<std::int16_t>(vexo::arg_u32(ctx, 1)));
    if (!range.found) {
        vexo::return_s32(ctx, -1);
        return;
    }
    if (range.lo == range.hi) {
        vexo::return_s32(ctx, range.lo);
        return;
    }
    // Consumes one math_rand value, like pick does for a multi-clip key.
    std::int32_t i = draw(rdram, ctx, range);
    // Only the low 16 bits of the previous pick count. A previous pick of 0 is never avoided.
    const auto previous = static_cast<std::int16_t>(prev);
    // A repeat moves to a neighbour: down from hi, otherwise up. For range 4..6, a drawn 6 with
    // previous 6 gives 5, and a drawn 4 with previous 4 gives 5.
    if (previous != 0 && i == previous) i = i == range.hi ? i - 1 : i + 1;
    vexo::return_s32(ctx, i);
}

// a0 stream record, a1 entry: loads the clip's volume factor and effect mix; v0 = the
// clip's data.
GAME_FUNCTION(snd_stream_clip_info) {
    // Same loading as at clip start, but scaled by info_level_to_factor. The returned value is the
    // address of the clip's data.
    const std::uint32_t data = load_clip_info(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), info_level_to_factor);
    vexo::return_s32(ctx, static_cast<std::int32_t>(data));
}

}  // namespace game
