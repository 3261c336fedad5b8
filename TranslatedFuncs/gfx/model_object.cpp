// Model objects, placed props of the level scenery: the record filled from the placement,
// and the per-frame steps (grow-in and ambient effects of ordinary props, the spin of
// spinning ones).

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "model_object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u16;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
namespace g = model_object_globals;
namespace mo = model_object;
namespace place = model_object::placement;

// Address of the f32 factor that turns the placement's signed yaw byte into the stored yaw: a yaw
// byte of -64 is stored as -64 times this word.
constexpr std::uint32_t yaw_unit = 0x800F9430;
constexpr std::uint32_t initial_scale = 0x800F9434;

// Addresses of the grow-in words: each frame the phase grows by frame time times grow_rate, the
// scale is phase times grow_scale while the phase is below grow_end, and it is set to grown_scale
// once the phase reaches it.
constexpr std::uint32_t grow_rate = 0x800F945C;
constexpr std::uint32_t grow_end = 0x800F9460;
constexpr std::uint32_t grow_scale = 0x800F9464;
constexpr std::uint32_t grown_scale = 0x800F9468;

// Two tables of u32 masks, picked by the u32 at fx_mode_index and the u8 at fx_option_index; a
// type's flags must share a bit with both picked masks before an ambient effect can run.
constexpr std::uint32_t fx_masks_by_mode = 0x800F9440;
constexpr std::uint32_t fx_masks_by_option = 0x800F944C;
constexpr std::uint32_t fx_mode_index = 0x801659CC;   // u32
constexpr std::uint32_t fx_option_index = 0x80165B60;  // u8
// The random value's remainder by 10000 must be at least 8501, so 1499 of the 10000 non-negative
// remainders pass; a negative random value gives a negative remainder and never passes.
constexpr std::int32_t fx_chance_range = 10000;
constexpr std::int32_t fx_chance_below = 8501;
constexpr std::uint32_t ambient_effect = 1220;

// Six words, 24 bytes, copied from vec_pair_source into the object's vec_pair field.
constexpr std::uint32_t vec_pair_words = 6;

// The ease of the spin step: a clamped ramp of the spin input turned through a cosine, one
// set of words for each sign of the input.
struct SpinEase {
    // Clamped ramp t: min((offset - input) * scale, limit) for a positive input, min((input +
    // offset) * scale, limit) for a negative one.
    std::uint32_t ramp_offset;  // f32
    std::uint32_t ramp_scale;   // f32
    std::uint32_t ramp_limit;   // f32
    std::uint32_t one;          // f64
    std::uint32_t angle_scale;  // f64
    std::uint32_t weight;       // f64
};
// The forward set is used when the spin input is above zero and the backward set when it is below;
// each field holds the address of a word, not a value.
constexpr SpinEase ease_forward{0x800F946C, 0x800F9470, 0x800F9474, 0x800F9478, 0x800F9480, 0x800F9488};
constexpr SpinEase ease_backward{0x800F9490, 0x800F9494, 0x800F9498, 0x800F94A0, 0x800F94A8, 0x800F94B0};

// Copies one 32-bit word at a time through the memory helpers; words = 6 copies the bytes from 0
// to 23.
void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t words) {
    for (std::uint32_t i = 0; i < 4 * words; i += 4) store_u32(rdram, to + i, load_u32(rdram, from + i));
}

// The function is called directly, not through abi::call, so the bounds go in the float argument
// registers f12 and f14 and the result is read from f0.
float random_between(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    game::math_rand_range(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

// Does nothing unless flag_growing is set. Example: phase 0.5, frame time 2 and rate 0.1 give a
// phase of 0.7; below grow_end the scale becomes 0.7 * grow_scale.
void grow_in(std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint16_t flags = load_u16(rdram, obj + mo::flags);
    if ((flags & mo::flag_growing) == 0) return;
    const float phase =
        load_f32(rdram, obj + mo::grow_phase) + load_f32(rdram, g::frame_time) * load_f32(rdram, grow_rate);
    store_f32(rdram, obj + mo::grow_phase, phase);
    if (phase < load_f32(rdram, grow_end)) {
        store_f32(rdram, obj + mo::scale, phase * load_f32(rdram, grow_scale));
        return;
    }
    // Clearing the flag makes every later call return at once, with the scale left at grown_scale.
    store_u16(rdram, obj + mo::flags, static_cast<std::uint16_t>(flags & ~mo::flag_growing));
    store_f32(rdram, obj + mo::scale, load_f32(rdram, grown_scale));
}

// The cheap tests come first (mode_word zero, class ids 1705 and 1706 excluded, both masks), so
// math_rand is only called and advanced when all of them allow an effect.
bool ambient_effect_due(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t type) {
    if (load_u32(rdram, g::mode_word) != 0) return false;
    const std::uint32_t class_id = abi::call(rdram, ctx, game::obj_kind_halfword, {obj});
    if (class_id == 1705 || class_id == 1706) return false;
    const std::uint32_t flags = load_u32(rdram, type + mo::prop_type::flags);
    const std::uint32_t mode_mask = load_u32(rdram, fx_masks_by_mode + 4 * load_u32(rdram, fx_mode_index));
    const std::uint32_t option_mask = load_u32(rdram, fx_masks_by_option + 4 * vexo::load_u8(rdram, fx_option_index));
    if ((flags & mode_mask) == 0 || (flags & option_mask) == 0) return false;
    const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, game::math_rand, {}));
    return abi::div_s32_unguarded(r, fx_chance_range).remainder >= fx_chance_below;
}

}  // namespace

// a0 model object, a1 placement record, a2 model file key, a3 base of the 32-byte entries.
GAME_FUNCTION(obj_model_init) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t r = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, game::rec_init_slots, {obj});
    vexo::store_u8(rdram, obj + mo::kind, mo::kind_model_object);
    store_u16(rdram, obj + mo::class_id, load_u16(rdram, r + place::class_id));
    const math::Vec3 pos = math::load_vec3(rdram, r + place::position);
    math::store_vec3(rdram, obj + mo::position, pos);
    store_f32(rdram, obj + mo::yaw,
              static_cast<float>(vexo::load_s8(rdram, r + place::yaw)) * load_f32(rdram, yaw_unit));
    store_f32(rdram, obj + mo::draw_y_offset, 0.0f);
    // The scale starts from initial_scale; grow_in changes it only for objects whose placement
    // flags include flag_growing.
    store_f32(rdram, obj + mo::scale, load_f32(rdram, initial_scale));
    const float radius = load_f32(rdram, r + place::radius);
    // The box is a cube of side 2 * radius around the position: position (10, 0, 5) with radius 2
    // gives min (8, -2, 3) and max (12, 2, 7).
    math::store_vec3(rdram, obj + mo::bbox_min, {pos.x - radius, pos.y - radius, pos.z - radius});
    math::store_vec3(rdram, obj + mo::bbox_max, {pos.x + radius, pos.y + radius, pos.z + radius});
    store_u32(rdram, obj + model_holder::model_key, vexo::arg_u32(ctx, 2));
    // Read back as s32 this is -1, so any variant other than -1 differs and makes obj_model_load
    // read the variant table; chunk_a_key 0 makes that load return 0 until a table has been read.
    store_u32(rdram, obj + model_holder::loaded_variant, 0xFFFFFFFF);
    store_u32(rdram, obj + model_holder::chunk_a_key, 0);
    store_u32(rdram, obj + model_holder::chunk_a_size, 0);

    // A type id that names no world entry gets the default type, as no type id does.
    const std::uint16_t type_id = load_u16(rdram, r + place::type_id);
    std::uint32_t type = type_id == place::none ? 0 : abi::call(rdram, ctx, game::scene_helper_d, {g::world_record, type_id});
    if (type == 0) type = g::default_type;
    store_u32(rdram, obj + mo::type, type);
    const std::uint16_t entry = load_u16(rdram, r + place::entry);
    // Entry n of the 32-byte entries that start at a3: entry 3 gives a3 + 96, and 0xFFFF stores 0.
    store_u32(rdram, obj + mo::entry32, entry == place::none ? 0 : vexo::arg_u32(ctx, 3) + 32u * entry);

    // The placement's flags are kept except for flag_shown, which follows the type's flag_shown
    // bit (0x100 in the type flags becomes 0x0002 here).
    std::uint16_t flags = load_u16(rdram, r + place::flags);
    if ((load_u32(rdram, type + mo::prop_type::flags) & mo::prop_type::flag_shown) != 0) {
        flags |= mo::flag_shown;
    } else {
        flags &= static_cast<std::uint16_t>(~mo::flag_shown);
    }
    store_u16(rdram, obj + mo::flags, flags);
    store_f32(rdram, obj + mo::grow_phase, 0.0f);
    store_f32(rdram, obj + mo::spin_step, 0.0f);
    store_u16(rdram, obj + mo::word_1a6, load_u16(rdram, r + place::word_1a));
    copy_words(rdram, obj + mo::vec_pair, g::vec_pair_source, vec_pair_words);
    // A zero dl_block makes the first draw record the object's display-list block.
    store_u32(rdram, obj + mo::dl_block, 0);
}

// a0 model object of an ordinary type: the grow-in, then now and then an ambient effect
// at a random point of the type's box.
GAME_FUNCTION(obj_model_update) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t type = load_u32(rdram, obj + mo::type);
    // The grow-in runs before the effect test, so an object keeps growing on frames when no effect
    // is due.
    grow_in(rdram, obj);
    if (!ambient_effect_due(rdram, ctx, obj, type)) return;
    const math::Vec3 p = math::load_vec3(rdram, obj + mo::position);
    const float xz = load_f32(rdram, type + mo::prop_type::fx_extent_xz);
    // Random point in the type's box: x and z within plus or minus fx_extent_xz of the position, y
    // from the position up to fx_extent_y above it.
    const float x = random_between(rdram, ctx, p.x - xz, xz + p.x);
    const float y = random_between(rdram, ctx, p.y, p.y + load_f32(rdram, type + mo::prop_type::fx_extent_y));
    const float z = random_between(rdram, ctx, p.z - xz, xz + p.z);
    // The coordinates travel as raw float bit patterns in the integer argument slots.
    abi::call(rdram, ctx, game::obj_emit_fx, {0, ambient_effect, math::bits(x), math::bits(y), math::bits(z), 0});
}

// a0 model object of a spinning type: this frame's spin step, eased by the shared spin
// input.
GAME_FUNCTION(obj_model_spin_update) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t type = load_u32(rdram, obj + mo::type);
    const float input = load_f32(rdram, g::spin_input);
    // Unless eased, the step is spin_rate times frame time; a spin input of exactly zero keeps
    // this value.
    const float r = load_f32(rdram, type + mo::prop_type::spin_rate) * load_f32(rdram, g::frame_time);
    // 1 + cos(scale x (1 - t)), in double precision.
    const auto eased_cosine = [&](const SpinEase& e, float t) {
        const double angle = load_f64(rdram, e.angle_scale) * (load_f64(rdram, e.one) - t);
        return math::call_cosf(rdram, ctx, static_cast<float>(angle)) + load_f64(rdram, e.one);
    };
    const auto at_most = [](float a, float b) { return a < b ? a : b; };
    float step = r;
    if (input > 0.0f) {
        const SpinEase& e = ease_forward;
        const float t = at_most((load_f32(rdram, e.ramp_offset) - input) * load_f32(rdram, e.ramp_scale),
                                load_f32(rdram, e.ramp_limit));
        // With c the eased cosine, the step is r * (1 - weight * c), while the backward branch
        // gives r * weight * c, so the two signs ease in opposite senses.
        step = static_cast<float>(r + eased_cosine(e, t) * (load_f64(rdram, e.weight) * -static_cast<double>(r)));
    } else if (input < 0.0f) {
        const SpinEase& e = ease_backward;
        const float t = at_most((input + load_f32(rdram, e.ramp_offset)) * load_f32(rdram, e.ramp_scale),
                                load_f32(rdram, e.ramp_limit));
        step = static_cast<float>(eased_cosine(e, t) * (load_f64(rdram, e.weight) * r));
    }
    // hand_over_model passes this word to gfx_model_tick for spinning types.
    store_f32(rdram, obj + mo::spin_step, step);
}

}  // namespace game
