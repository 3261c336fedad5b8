// Conversions between a sequence's ticks and seconds at a tempo in microseconds per
// quarter note, in single precision with the factors from the game's data.

#include "game/functions.hpp"
#include "records.hpp"
#include "sequence_records.hpp"
#include "truncate.hpp"
#include "unsigned_f64.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

float division_of(const std::uint8_t* rdram, std::uint32_t sequence) {
    return static_cast<float>(vexo::load_s16(rdram, sequence + seq::division));
}

}  // namespace

// a0 reader, a1 ticks (s32), a2 tempo (u32); f0 = seconds.
GAME_FUNCTION(alSeqTicksToSec) {
    const std::uint32_t sequence = vexo::arg_u32(ctx, 0);
    const auto ticks = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const auto tempo = static_cast<float>(unsigned_to_f64(rdram, vexo::arg_u32(ctx, 2), data::seq_to_sec_two_pow_32));
    vexo::set_fpr_f32(ctx, 0,
                      (static_cast<float>(ticks) * tempo) /
                          (vexo::load_f32(rdram, data::seq_to_sec_scale) * division_of(rdram, sequence)));
}

// a0 reader, f12 seconds, a2 tempo (u32); v0 = ticks (u32).
GAME_FUNCTION(alSeqSecToTicks) {
    const std::uint32_t sequence = vexo::arg_u32(ctx, 0);
    const float seconds = vexo::fpr_f32(ctx, 12);
    const auto tempo = static_cast<float>(unsigned_to_f64(rdram, vexo::arg_u32(ctx, 2), data::seq_to_ticks_two_pow_32));
    const float ticks =
        seconds * (division_of(rdram, sequence) * vexo::load_f32(rdram, data::seq_to_ticks_scale)) / tempo;
    const float two_pow_31 = vexo::load_f32(rdram, data::seq_to_ticks_two_pow_31);
    const std::uint32_t result = ticks >= two_pow_31
                                     ? static_cast<std::uint32_t>(truncate_to_s32(ticks - two_pow_31)) | 0x80000000u
                                     : static_cast<std::uint32_t>(truncate_to_s32(ticks));
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
