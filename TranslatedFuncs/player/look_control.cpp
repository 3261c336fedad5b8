// Look control: the stick turns the heading and picks a pitch target between level and the
// look limits; the port's mouse aim turns both directly and carries its own pitch offset
// into the target; the pitch then eases toward the target.

#include <bit>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../scene/level_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "aim_hooks.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;

// Look parameter block: six floats.
constexpr std::uint32_t look_turn_gain = 0x00;  // +-0: the stick does not turn
constexpr std::uint32_t look_turn_rate = 0x04;
constexpr std::uint32_t look_pitch_rate_1 = 0x08;
constexpr std::uint32_t look_pitch_rate_2 = 0x0C;
constexpr std::uint32_t look_lowest_pitch = 0x10;
constexpr std::uint32_t look_highest_pitch = 0x14;

// Control settings: 8-byte entries chosen by the signed byte +0x20 of the selection record.
constexpr std::uint32_t control_settings = 0x80166080;
constexpr std::uint32_t control_settings_entry = 8;
constexpr std::uint32_t selection_settings_index = 0x20;
constexpr std::uint32_t settings_turn_sensitivity = 0;
constexpr std::uint32_t settings_look_sensitivity = 1;
constexpr std::uint32_t settings_pitch_rate_mode = 2;
constexpr std::uint32_t settings_keep_plain_pitch_rate = 5;

constexpr std::uint32_t zoom_scale = 0x800FDC54;
constexpr std::uint32_t rate_unit = 0x800FDC58;  // base of the zoom factor, offset of the turn sensitivity
constexpr std::uint32_t turn_sensitivity_scale = 0x800FDC5C;
constexpr std::uint32_t turn_sensitivity_weight = 0x800FDC60, turn_rate_base = 0x800FDC64;
constexpr std::uint32_t look_sensitivity_scale = 0x800FDC68, look_sensitivity_offset = 0x800FDC6C;
constexpr std::uint32_t look_sensitivity_weight = 0x800FDC70, pitch_rate_base = 0x800FDC74;
constexpr std::uint32_t pitch_rate_mode0 = 0x800FDC78, pitch_rate_mode1 = 0x800FDC7C;
constexpr std::uint32_t turn_input_scale = 0x800FDC80, turn_output_scale = 0x800FDC84;
constexpr std::uint32_t look_input_scale = 0x800FDC88;
constexpr std::uint32_t pitch_down_scale = 0x800FDC8C, pitch_up_scale = 0x800FDC90;
constexpr std::uint32_t pitch_target_scale = 0x800FDC94;

// The scene surface whose flags hold the heading against the stick.
constexpr std::uint32_t surface_hold_mask = 0x6000;
constexpr std::uint32_t surface_holds_heading = 0x2000;

constexpr float hook_heading_scale = 1.0f;
constexpr float hook_pitch_scale = 1.0f;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// The settings byte of the record's entry. An index of -1 names no entry, nor does a
// missing selection record; the settings then read as 0.
std::uint32_t settings_byte(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t byte) {
    const std::uint32_t selection = vexo::load_u32(rdram, record + bigrec::sel);
    if (selection == 0) return 0;
    const std::int8_t index = vexo::load_s8(rdram, selection + selection_settings_index);
    if (index == -1) return 0;
    return vexo::load_u8(rdram, control_settings + control_settings_entry * static_cast<std::uint32_t>(index) + byte);
}

void approach(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, float target, float rate) {
    abi::call(rdram, ctx, math_approach_ptr, {at, math::bits(target), math::bits(rate)});
}

}  // namespace

// a0 player record R, a1 the object whose heading turns, a2 look parameter block P.
GAME_FUNCTION(player_read_mouse_look) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    if (vexo::load_u32(rdram, record + bigrec::look_lock) != 0) return;

    const bool computer = vexo::load_u32(rdram, record + bigrec::ai_driven) != 0;
    const float zoom = f32(rdram, rate_unit) - f32(rdram, record + bigrec::zoom) * f32(rdram, zoom_scale);

    const float turn_sensitivity = computer
                                       ? 0.0f
                                       : static_cast<float>(settings_byte(rdram, record, settings_turn_sensitivity)) *
                                                 f32(rdram, turn_sensitivity_scale) -
                                             f32(rdram, rate_unit);
    const float turn_rate = (f32(rdram, turn_rate_base) + f32(rdram, turn_sensitivity_weight) * turn_sensitivity) *
                            (zoom * f32(rdram, block + look_turn_rate));

    const float look_sensitivity = computer
                                       ? 0.0f
                                       : static_cast<float>(settings_byte(rdram, record, settings_look_sensitivity)) *
                                                 f32(rdram, look_sensitivity_scale) -
                                             f32(rdram, look_sensitivity_offset);
    float pitch_rate = (f32(rdram, pitch_rate_base) + f32(rdram, look_sensitivity_weight) * look_sensitivity) *
                       (zoom * f32(rdram, block + look_pitch_rate_1) * f32(rdram, block + look_pitch_rate_2));
    if (!computer) {
        const std::uint32_t mode = settings_byte(rdram, record, settings_pitch_rate_mode);
        if (mode == 1) {
            pitch_rate = f32(rdram, pitch_rate_mode1);
        } else if (mode == 0 && (settings_byte(rdram, record, settings_keep_plain_pitch_rate) == 0 ||
                                 vexo::load_s32(rdram, record + bigrec::zoom_state) != 0)) {
            pitch_rate = f32(rdram, pitch_rate_mode0);
        }
    }

    const std::uint32_t scene = abi::call(rdram, ctx, obj_rec136, {object});
    const bool surface_holds = scene != 0 && (vexo::load_u32(rdram, scene + level::region::surface_flags) &
                                              surface_hold_mask) == surface_holds_heading;
    const float gain = f32(rdram, block + look_turn_gain);
    if (!surface_holds && gain != 0.0f) {
        const float target = f32(rdram, object + bigrec::heading) + f32(rdram, record + bigrec::turn_input) *
                                                                        f32(rdram, turn_input_scale) * gain *
                                                                        f32(rdram, turn_output_scale);
        approach(rdram, ctx, object + bigrec::heading, target, turn_rate);
    }

    const float lowest = f32(rdram, block + look_lowest_pitch);
    const float highest = f32(rdram, block + look_highest_pitch);
    const float look = -f32(rdram, record + bigrec::look_input) * f32(rdram, look_input_scale);
    const float stick_target = look < 0.0f
                                   ? f32(rdram, pitch_target_scale) * (look * f32(rdram, pitch_down_scale) * lowest)
                                   : f32(rdram, pitch_target_scale) * (look * f32(rdram, pitch_up_scale) * highest);

    // The hook takes the target as the register that holds it and may move it.
    std::uint64_t target_register = vexo::sign_extend(std::bit_cast<std::uint32_t>(stick_target));
    varkon::run_mouse_aim_hook(rdram, object + bigrec::heading, hook_heading_scale, record + bigrec::view_pitch,
                               hook_pitch_scale, &target_register, lowest, highest);
    const float target = std::bit_cast<float>(static_cast<std::uint32_t>(target_register));
    approach(rdram, ctx, record + bigrec::view_pitch, target, pitch_rate);
}

}  // namespace game
