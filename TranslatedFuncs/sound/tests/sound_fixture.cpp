/*
 * Extends the server fixture so that the real channel table and sound player can run. SetUp writes
 * the float and double words and the pitch table that the channel routines read, and builds an
 * audio heap and a sound player from a config stored in the manager. It then lays out a small bank
 * whose instrument points to sound records, points the manager at the bank, envelopes and scale
 * bounds, runs set_up_manager and places the listener. The helpers read the player's sound states
 * and queued events, write layer records at `layers`, start channels through snd_chan_start, and
 * fill all sixteen channels by starting a layer on each.
 */
#include "sound_fixture.hpp"

#include "../../audio/records.hpp"
#include "../../audio/sound_player_records.hpp"
#include "vexo/memory.hpp"

namespace sound_test {

namespace {

namespace al = game::al;

// The audio heap spans 0x20000 bytes from this block.
constexpr std::uint32_t heap_block = 0x80600000;
constexpr std::uint32_t heap_length = 0x20000;
constexpr std::uint32_t bank = 0x80530000;
// The bank's first instrument sits at +0x100, and its sound records start at +0x200, 0x20 apart.
constexpr std::uint32_t instrument = bank + 0x100;
constexpr std::uint32_t sounds = bank + 0x200;
constexpr std::uint32_t pitch_table = 0x80102F60;
constexpr std::uint32_t pitch_table_entries = 64;

struct F32Constant {
    std::uint32_t addr;
    float value;
};
struct F64Constant {
    std::uint32_t addr;
    double value;
};

// The game's data words the channel routines read, with values that keep the arithmetic
// of the tests readable.
constexpr F32Constant f32_constants[] = {
    {0x800F97C4, 1.0f},  {0x800F97C8, curve_in}, {0x800F97CC, 1.0f}, {0x800F97D0, 1.0f},
    {0x800F97C0, 1.0f},  // initial doppler factor
    {0x800F96FC, 1.0f},  {0x800F9700, 0.5f},                  // gain and its factor
    {0x800F9704, 0.01f}, {0x800F9708, 1.0f}, {0x800F9718, 1.0f},  // random scale unit, none, non-positional
    {0x800F96E8, 20.0f}, {0x800F96EC, 1000.0f}, {0x800F96F0, -1000.0f}, {0x800F96F4, 0.0f}, {0x800F96F8, 1.0f},
    {0x800F971C, 1.0e6f}, {0x800F9738, 1.0f}, {0x800F973C, 100.0f}, {0x800F9748, 1.0f},
    {0x800F96C0, 1.0f},  {0x800F96C4, 1.0f}, {0x800F96C8, pan_scale},
    {0x800F9758, 1.0f},  {0x800F975C, 1.0f}, {0x800F9770, 1.0f}, {0x800F9798, 1.5f}, {0x800F979C, 0.5f},
    {0x800F97A0, 0.0f},  {0x800F97A4, 1.0f}, {0x800F97E0, 0.0f}, {0x800F97E4, 1.0f},
    {0x800F97E8, 0.01f}, {0x800F97EC, 1.0f},
};
constexpr F64Constant f64_constants[] = {
    {0x800F97B0, priority_scale}, {0x800F97B8, 2147483648.0},
    {0x800F96D0, 4.0}, {0x800F96D8, 2.0}, {0x800F96E0, 1000.0},
    {0x800F9710, 1.0}, {0x800F9740, 1.0}, {0x800F97D8, 1.0}, {0x800F97F0, 1.0},
    {0x800F9720, 1.0}, {0x800F9728, 0.5}, {0x800F9730, 0.5}, {0x800F9750, 0.0}, {0x800F97A8, 0.0},
    {0x800F9760, 0.125}, {0x800F9768, 0.125}, {0x800F9778, 0.25}, {0x800F9780, 1.0}, {0x800F9788, 0.25},
    {0x800F9790, 1.0},
};

}  // namespace

void ChannelTest::SetUp() {
    ServerTest::SetUp();
    for (const F32Constant& c : f32_constants) put_f32(c.addr, c.value);
    for (const F64Constant& c : f64_constants) put_f64(c.addr, c.value);
    // Pitch table entry i holds i * 0.25, so entry 4 is 1.0 and entry 6 is 1.5.
    for (std::uint32_t i = 0; i < pitch_table_entries; ++i) put_f32(pitch_table + 4 * i, static_cast<float>(i) * 0.25f);
    put_f32(al::sndp_data::initial_pitch, 1.0f);

    const std::uint32_t heap = m + mgr::audio_heap;
    // The heap is initialised before the config names it, and all config words are in place before
    // alSndpNew reads them.
    call(game::alHeapInit, {heap, heap_block, heap_length});
    put_u32(m + mgr::player_config + al::sndp_config::maxSounds, max_sounds);
    put_u32(m + mgr::player_config + al::sndp_config::maxEvents, 192);
    put_u32(m + mgr::player_config + al::sndp_config::heap, heap);
    // alSynAddPlayer is faked, so the player is built without a synthesizer to join.
    fake(game::alSynAddPlayer, [](std::uint8_t*, MipsContext*) {});
    call(game::alSndpNew, {player, m + mgr::player_config});

    // The bank's word at +0x0C points at the instrument; the instrument's halfword at +0x0E counts
    // its sounds, and its array at +0x10 points to each record.
    put_u32(bank + 0x0C, instrument);
    put_u16(instrument + 0x0E, static_cast<std::uint16_t>(sound_count));
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(sound_count); ++k) put_u32(instrument + 0x10 + 4 * k, sounds + 0x20 * k);
    put_u32(m + mgr::effects_bank, bank);
    put_u32(m + mgr::volume_envelopes, volume_envelopes);
    put_u32(m + mgr::pitch_envelopes, pitch_envelopes);
    put_u32(m + mgr::pan_envelopes, pan_envelopes);
    // entry_header points at scale bounds owned by the fixture, both set to 100, for starts made
    // without put_definitions.
    put_u32(m + mgr::entry_header, scale_bounds);
    put_u8(scale_bounds, 100);
    put_u8(scale_bounds + 1, 100);
    set_up_manager();
    fake(game::float_helper_1257, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    place_listener(0.0f, 0.0f, 0.0f, 100.0f);
}

// The player's sndState word points at its sound states; slot n lies n state sizes in.
std::uint32_t ChannelTest::sound_state(std::int32_t slot) const {
    return u32_at(player + al::snd_player::sndState) + al::sound_state::size * static_cast<std::uint32_t>(slot);
}

std::int32_t ChannelTest::player_state(std::int32_t slot) const { return s32_at(sound_state(slot) + al::sound_state::state); }

void ChannelTest::set_player_state(std::int32_t slot, std::int32_t state) {
    put_u32(sound_state(slot) + al::sound_state::state, word(state));
}

std::vector<std::int16_t> ChannelTest::queued_kinds() const {
    std::vector<std::int16_t> kinds;
    const std::uint32_t queue = player + al::snd_player::evtq;
    // Allocated events form a list linked through each item's first word and ending at 0; API
    // events are left out.
    for (std::uint32_t item = u32_at(queue + game::evtq::event_queue::allocList); item != 0; item = u32_at(item)) {
        const std::int16_t kind = s16_at(item + game::evtq::event_list_item::evt + game::evtq::event::type);
        if (kind != al::AL_SNDP_API_EVT) kinds.push_back(kind);
    }
    return kinds;
}

std::uint32_t ChannelTest::layer(std::uint32_t n, std::int16_t number, std::int8_t priority, std::uint16_t curve_flags,
                                 std::int8_t chance) {
    // Records sit 0x20 apart and are zeroed whole, so delay and fx_mix stay 0.
    const std::uint32_t rec = layers + 0x20 * n;
    for (std::uint32_t b = 0; b < 0x20; ++b) put_u8(rec + b, 0);
    put_u16(rec + game::snd_layer::sound_number, static_cast<std::uint16_t>(number));
    put_u8(rec + game::snd_layer::priority, static_cast<std::uint8_t>(priority));
    put_u8(rec + game::snd_layer::chance, static_cast<std::uint8_t>(chance));
    put_u16(rec + game::snd_layer::curve_flags, curve_flags);
    put_u16(rec + game::snd_layer::volume_envelope, 0xFFFF);
    put_u16(rec + game::snd_layer::pitch_envelope, 0xFFFF);
    put_u16(rec + game::snd_layer::pan_envelope, 0xFFFF);
    return rec;
}

std::uint32_t ChannelTest::start(std::uint32_t rec, std::uint32_t handle, std::uint32_t entry) {
    // Returns v0 of snd_chan_start, which the callers treat as the channel's address, or 0 when no
    // channel was started.
    call(game::snd_chan_start, {table, rec, entry, handle});
    return v0();
}

std::uint32_t ChannelTest::start_playing(std::uint32_t rec, std::int16_t sound_id) {
    // The manager's current id is set before the start.
    put_u16(m + mgr::current_id, static_cast<std::uint16_t>(sound_id));
    const std::uint32_t chan = start(rec);
    if (chan == 0) return 0;
    const std::int32_t index = s32_at(chan + ch::index);
    call(game::snd_chan_get_state, {table, word(index)});
    call(game::snd_chan_play, {table, word(index)});
    // The start left the pending channel set; it is cleared here, and the player's sound is marked
    // playing so the channel looks started and live.
    put_u16(m + mgr::pending_channel, 0xFFFF);
    set_player_state(channel_sound(index), al::sound_state::playing);
    return chan;
}

void ChannelTest::fill_channels(const std::int8_t (&priorities)[16]) {
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Each start must land on channel i; the assert ends the loop at the first one that does
        // not.
        ASSERT_EQ(start_playing(layer(i, 0, priorities[i])), channel(i));
    }
}

void ChannelTest::put_vec3(std::uint32_t at, float x, float y, float z) {
    put_f32(at, x);
    put_f32(at + 4, y);
    put_f32(at + 8, z);
}

void ChannelTest::place_listener(float x, float y, float z, float range) {
    // The listener's position goes at +0x128, an identity 4x4 matrix at +0x160, and the range at
    // +0x528.
    put_vec3(listener + 0x128, x, y, z);
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) put_f32(listener + 0x160 + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
    }
    put_f32(listener + 0x528, range);
    put_u32(m + mgr::listener, listener);
    // The view lookup is faked to return this listener on every call.
    fake(game::view_nearest_to_point, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(listener)); });
}

}  // namespace sound_test
