// A sequence player's MIDI channels: their reset values, their instruments and the
// channel set-up from a bank; and the cents-to-ratio conversion of pitch bends and keys.

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "seq_player_shared.hpp"
#include "sequence_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

constexpr std::int16_t default_bend_range = 200;
constexpr std::uint8_t centre_pan = 64;
constexpr std::uint8_t default_priority = 5;
constexpr std::uint8_t full_volume = 127;
constexpr std::uint32_t percussion_channel = 9;

// Every value of a channel but its instrument; the bend ratio from the given constant.
void reset_performance(std::uint8_t* rdram, std::uint32_t chan, std::uint32_t bend_constant) {
    put_s16(rdram, chan + chan_state::bendRange, default_bend_range);
    vexo::store_u8(rdram, chan + chan_state::fxId, 0);
    vexo::store_u8(rdram, chan + chan_state::pan, centre_pan);
    vexo::store_u8(rdram, chan + chan_state::priority, default_priority);
    vexo::store_u8(rdram, chan + chan_state::vol, full_volume);
    vexo::store_u8(rdram, chan + chan_state::fxmix, 0);
    vexo::store_u8(rdram, chan + chan_state::sustain, 0);
    vexo::store_u32(rdram, chan + chan_state::pitchBend, vexo::load_u32(rdram, bend_constant));
}

}  // namespace

// a0 player: every channel reset, without instrument.
GAME_FUNCTION(__initChanState) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint8_t channels = vexo::load_u8(rdram, player + seq_player::maxChannels);
    for (std::uint32_t i = 0; i < channels; ++i) {
        const std::uint32_t chan = seqp::channel_state(rdram, player, i);
        vexo::store_u32(rdram, chan + chan_state::instrument, 0);
        reset_performance(rdram, chan, seq_data::bend_init);
    }
}

// a0 player, a1 channel.
GAME_FUNCTION(__resetPerfChanState) {
    reset_performance(rdram, seqp::channel_state(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1) & 0xFF),
                      seq_data::bend_reset);
}

// a0 player, a1 instrument, a2 channel: the channel takes the instrument and its values.
GAME_FUNCTION(__setInstChanState) {
    const std::uint32_t inst = vexo::arg_u32(ctx, 1);
    const std::uint32_t chan = seqp::channel_state(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2) & 0xFF);
    vexo::store_u32(rdram, chan + chan_state::instrument, inst);
    vexo::store_u8(rdram, chan + chan_state::pan, vexo::load_u8(rdram, inst + instrument::pan));
    vexo::store_u8(rdram, chan + chan_state::vol, vexo::load_u8(rdram, inst + instrument::volume));
    vexo::store_u8(rdram, chan + chan_state::priority, vexo::load_u8(rdram, inst + instrument::priority));
    put_s16(rdram, chan + chan_state::bendRange, s16_at(rdram, inst + instrument::bendRange));
}

// a0 player, a1 bank: every channel plays the bank's first instrument; channel 9 its
// percussion, when it has one.
GAME_FUNCTION(__initFromBank) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t bank_addr = vexo::arg_u32(ctx, 1);
    std::uint32_t inst = 0;
    for (std::uint32_t i = 0; inst == 0; ++i) inst = vexo::load_u32(rdram, bank_addr + bank::instArray + 4 * i);
    const std::uint8_t channels = vexo::load_u8(rdram, player + seq_player::maxChannels);
    for (std::uint32_t i = 0; i < channels; ++i) {
        call(rdram, ctx, __resetPerfChanState, {player, i});
        call(rdram, ctx, __setInstChanState, {player, inst, i});
    }
    const std::uint32_t percussion = vexo::load_u32(rdram, bank_addr + bank::percussion);
    if (percussion != 0) {
        call(rdram, ctx, __resetPerfChanState, {player, percussion_channel});
        call(rdram, ctx, __setInstChanState, {player, percussion, percussion_channel});
    }
}

// a0 cents (s32); f0 = the pitch ratio, by squaring the one-cent factor per bit.
GAME_FUNCTION(alCents2Ratio) {
    std::uint32_t bits = vexo::arg_u32(ctx, 0);
    float ratio = vexo::load_f32(rdram, seq_data::cents_unit);
    float factor = vexo::load_f32(rdram, seq_data::cent_up);
    if (static_cast<std::int32_t>(bits) < 0) {
        factor = vexo::load_f32(rdram, seq_data::cent_down);
        bits = 0u - bits;
    }
    for (; bits != 0; bits >>= 1) {
        if ((bits & 1) != 0) ratio *= factor;
        factor *= factor;
    }
    vexo::set_fpr_f32(ctx, 0, ratio);
}

}  // namespace game
