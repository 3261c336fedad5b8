// Floats a large record derives from its type record and mode: scaled type values, the
// value smoothed towards its region's and the speed factor.

#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;

// Cartridge constants.
constexpr std::uint32_t scaled_f8_factor = 0x800FE15C;
constexpr std::uint32_t scaled_f8_untyped = 0x800FE160;
constexpr std::uint32_t type_value_untyped = 0x800FE164;
constexpr std::uint32_t scaled_f8_b_factor = 0x800FE1B4;
constexpr std::uint32_t scaled_f8_b_second_factor = 0x800FE1B8;
constexpr std::uint32_t scaled_f8_b_untyped = 0x800FE1BC;
constexpr std::uint32_t smoothing = 0x800FE1C0;          // f64
constexpr std::uint32_t speed_before_play = 0x800FE1C8;  // f32, states 0 and 1
constexpr std::uint32_t speed_slot_mode4 = 0x800FE1D0;   // f64
constexpr std::uint32_t speed_timed_d18 = 0x800FE1D8;    // f64

constexpr std::uint32_t mode_speed_factor = 0x80165A78;  // f32
constexpr std::uint32_t region_target = 0x30;            // f32 of the 136-byte region record
constexpr std::uint32_t state_playing = 2;               // states below it keep the fixed speed
constexpr std::uint32_t object_kind_word = 0x38;         // its low two bits
constexpr std::uint32_t other_flags = 0x56;              // u16 of the optional record
constexpr std::uint32_t other_flag_scaled = 0x800;
constexpr std::uint32_t other_speed = 0x34;  // f32 of the optional record
constexpr std::uint32_t mode_slot_speed = 4;

std::uint32_t type_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + bigrec::type_rec);
}

float factor_base(const std::uint8_t* rdram, std::uint32_t type) {
    return load_f32(rdram, type + type_record::kind11_factor_base);
}

bool slot_flag_in_mode(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t mode) {
    if (load_u32(rdram, play_mode::multiplayer) != mode) return false;
    return vexo::load_u8(rdram, load_u32(rdram, record + bigrec::sel)) != 0;
}

float multiplayer_speed(const std::uint8_t* rdram, std::uint32_t record, float base) {
    const float v = base * load_f32(rdram, mode_speed_factor);
    if (slot_flag_in_mode(rdram, record, mode_slot_speed))
        return static_cast<float>(load_f64(rdram, speed_slot_mode4) * static_cast<double>(v));
    if (load_f32(rdram, record + bigrec::kind_time) > 0.0f)
        return static_cast<float>(load_f64(rdram, speed_timed_d18) * static_cast<double>(v));
    return v;
}

}  // namespace

// a0 record: f0 the type's base value scaled, a constant without a type record.
GAME_FUNCTION(obj_type_scaled_f8) {
    const std::uint32_t type = type_of(rdram, vexo::arg_u32(ctx, 0));
    math::return_f32(ctx, type != 0 ? factor_base(rdram, type) * load_f32(rdram, scaled_f8_factor)
                                    : load_f32(rdram, scaled_f8_untyped));
}

// a0 record: f0 the record's height by kind, a constant without a type record.
GAME_FUNCTION(bigrec_type_value) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (type_of(rdram, record) == 0) {
        math::return_f32(ctx, load_f32(rdram, type_value_untyped));
        return;
    }
    math::return_f32(ctx, world_calls::call_f0(rdram, ctx, util_1361, {record}));
}

// a0 large record: f0 the type's base value by one of two factors (word +0xDC8 chooses).
GAME_FUNCTION(bigrec_type_scaled_f8_b) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t type = type_of(rdram, record);
    if (type == 0) {
        math::return_f32(ctx, load_f32(rdram, scaled_f8_b_untyped));
        return;
    }
    const std::uint32_t factor =
        load_u32(rdram, record + bigrec::second_factor) != 0 ? scaled_f8_b_second_factor : scaled_f8_b_factor;
    math::return_f32(ctx, factor_base(rdram, type) * load_f32(rdram, factor));
}

// a0 large record, a1 record in a region: +0xE94 moves a step towards the region's value.
GAME_FUNCTION(bigrec_smooth_e94) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t region = abi::call(rdram, ctx, obj_rec136, {vexo::arg_u32(ctx, 1)});
    if (region == 0) return;
    const float current = load_f32(rdram, record + bigrec::smoothed_value);
    const float step = load_f32(rdram, region + region_target) - current;
    vexo::store_f32(
        rdram, record + bigrec::smoothed_value,
        static_cast<float>(static_cast<double>(current) + load_f64(rdram, smoothing) * static_cast<double>(step)));
}

// a0 large record, a1 record with a type record, a2 optional record: +0xE98 anew.
GAME_FUNCTION(bigrec_update_speed_e98) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t typed = vexo::arg_u32(ctx, 1);
    const std::uint32_t other = vexo::arg_u32(ctx, 2);
    const std::uint32_t speed = record + bigrec::speed_factor;
    if (load_u32(rdram, record + bigrec::player_state) < state_playing) {
        vexo::store_f32(rdram, speed, load_f32(rdram, speed_before_play));
        return;
    }
    const float base = load_f32(rdram, load_u32(rdram, typed + bigrec::type_rec) + type_record::base_speed);
    vexo::store_f32(rdram, speed, play_mode::one_player(rdram) ? base : multiplayer_speed(rdram, record, base));
    if ((load_u32(rdram, typed + object_kind_word) & 3) != 0 || other == 0) return;
    const bool scaled = abi::call(rdram, ctx, obj_kind1_low_bits, {typed}) != 0 ||
                        (vexo::load_u16(rdram, other + other_flags) & other_flag_scaled) != 0;
    if (scaled) vexo::store_f32(rdram, speed, load_f32(rdram, speed) * load_f32(rdram, other + other_speed));
}

}  // namespace game
