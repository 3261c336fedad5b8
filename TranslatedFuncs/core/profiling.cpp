// Frame-time profiling records: counts of the 46.875 MHz count register (low words of
// two u64 at +0 and +8) turned into microseconds and smoothed.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace prof {
constexpr std::uint32_t start_low = 0x04;
constexpr std::uint32_t count = 0x08;  // u64: end or accumulated count
constexpr std::uint32_t count_low = 0x0C;
constexpr std::uint32_t frame_stamp = 0x10;       // s32, -1 = none
constexpr std::uint32_t previous_samples = 0x14;  // or the last frame's microseconds (f32)
constexpr std::uint32_t samples = 0x18;
constexpr std::uint32_t smoothed_frame = 0x1C;  // f32
constexpr std::uint32_t previous_total = 0x20;  // f32
constexpr std::uint32_t total = 0x24;           // f32, microseconds
constexpr std::uint32_t smoothed_total = 0x28;  // f32
}  // namespace prof

constexpr std::uint32_t frame_counter = 0x80104E68;
constexpr std::uint32_t sample_keep = 0x800FAA70;  // f32
constexpr std::uint32_t sample_take = 0x800FAA74;  // f32
constexpr std::uint32_t frame_keep = 0x800FAA78;   // f32
constexpr std::uint32_t frame_take = 0x800FAA7C;   // f32

// Count units to microseconds: 64 / 3000 = 1 / 46.875.
constexpr std::uint64_t count_scale = 64;
constexpr std::uint64_t count_divisor = 3000;

float load_f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

// (counts * 64) / 3000 through the game's 64-bit support routines, as an unsigned float:
// a value with the top bit set is halved (keeping its low bit), converted and doubled.
float microseconds(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t counts) {
    const std::uint64_t us = abi::call_u64(rdram, ctx, __udivdi3, counts * count_scale, count_divisor);
    const bool top_bit_set = abi::call_u64(rdram, ctx, __cmpdi2, us, 0) >> 32 == 0;
    const std::uint64_t converted = top_bit_set ? (us >> 1) | (us & 1) : us;
    abi::call_u64(rdram, ctx, __floatdisf, converted, 0);
    const float value = vexo::fpr_f32(ctx, 0);
    return top_bit_set ? value + value : value;
}

}  // namespace

// a0 record: adds the count between +4 and +0xC as one sample, first rolling the totals
// over when the stamp is not the frame counter.
GAME_FUNCTION(prof_sample_add) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t elapsed = vexo::load_u32(rdram, rec + prof::count_low) - vexo::load_u32(rdram, rec + prof::start_low);
    if (vexo::load_u32(rdram, rec + prof::frame_stamp) != vexo::load_u32(rdram, frame_counter)) {
        const float kept = load_f32(rdram, sample_keep) * load_f32(rdram, rec + prof::smoothed_total);
        const float taken = load_f32(rdram, sample_take) * load_f32(rdram, rec + prof::total);
        vexo::store_f32(rdram, rec + prof::smoothed_total, kept + taken);
        vexo::store_u32(rdram, rec + prof::previous_total, vexo::load_u32(rdram, rec + prof::total));
        vexo::store_u32(rdram, rec + prof::previous_samples, vexo::load_u32(rdram, rec + prof::samples));
        vexo::store_u32(rdram, rec + prof::frame_stamp, 0);
        vexo::store_u32(rdram, rec + prof::total, 0);
        vexo::store_u32(rdram, rec + prof::samples, 0);
    }
    const float us = microseconds(rdram, ctx, elapsed);
    vexo::store_f32(rdram, rec + prof::total, load_f32(rdram, rec + prof::total) + us);
    vexo::store_u32(rdram, rec + prof::samples, vexo::load_u32(rdram, rec + prof::samples) + 1);
}

// a0 record.
GAME_FUNCTION(prof_init) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    vexo::store_u64(rdram, rec + prof::count, 0);
    vexo::store_u32(rdram, rec + prof::samples, 0);
    vexo::store_u32(rdram, rec + prof::frame_stamp, 0xFFFFFFFF);
    vexo::store_u32(rdram, rec + prof::previous_samples, 0);
}

// a0 record: once per frame, the accumulated count becomes the frame's microseconds and
// feeds the smoothed value.
GAME_FUNCTION(prof_frame_sample) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t frame = vexo::load_u32(rdram, frame_counter);
    if (vexo::load_u32(rdram, rec + prof::frame_stamp) == frame) return;
    const float us = microseconds(rdram, ctx, vexo::load_u32(rdram, rec + prof::count_low));
    vexo::store_f32(rdram, rec + prof::previous_samples, us);
    const float kept = load_f32(rdram, frame_keep) * load_f32(rdram, rec + prof::smoothed_frame);
    vexo::store_f32(rdram, rec + prof::smoothed_frame, kept + us * load_f32(rdram, frame_take));
    vexo::store_u64(rdram, rec + prof::count, 0);
    vexo::store_u32(rdram, rec + prof::frame_stamp, frame);
}

}  // namespace game
