// The draw routine of a player character's world object: the character and the model of
// the kind it holds, in the plain, shielded or glowing look, and the carried item of the
// item-holding modes.

#include <cstdint>

#include "../gfx/gfx_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;

// Word whose value picks which of the object's 24-byte draw blocks is used. draw_block multiplies
// it by the block size, so a value of 1 selects the block 24 bytes past bigrec::draw_blocks.
constexpr std::uint32_t frame_parity = 0x80104E6C;
constexpr std::uint32_t draw_block_size = 24;
// First argument of gfx_draw_model_mat in the shielded look. The same value is used for the
// character body and for the held model, so both take that look together.
constexpr std::uint32_t shielded_look = 0x8015AB7C;
constexpr std::uint32_t held_model_id = 0x10;       // u16 of the kind descriptor
constexpr std::uint32_t type_model_variant = 0x12;  // u8 of the type record

// Carried-item records: word +4 the holder's player number, word +0xC the model (0 none).
constexpr std::uint32_t carried_mode_4 = 0x801251C0;
// Mode 2 has two carried records instead of one. The selection's byte at sel_second_side chooses
// between this one and the one below.
constexpr std::uint32_t carried_mode_2 = 0x801251E4;
constexpr std::uint32_t carried_mode_2_second = 0x80125204;
constexpr std::uint32_t carried_holder = 0x4;
constexpr std::uint32_t carried_model = 0xC;
constexpr std::uint32_t sel_second_side = 0x22;  // u8, picks the second mode-2 record

// Draw context: the two model words of the shielded character, and a word the glow clears.
constexpr std::uint32_t context_glow_word = 0x4;
constexpr std::uint32_t context_model_a = 0xC;
constexpr std::uint32_t context_model_b = 0x10;

// Glow curve (cartridge floats).
constexpr std::uint32_t glow_window = 0x800FD834;
// The first rate applies to the glow timer and the second to the elapsed glow word. Each gives
// (glow_base - t * rate) * glow_scale, but only while t is below glow_window.
constexpr std::uint32_t glow_rate_first = 0x800FD838;
constexpr std::uint32_t glow_rate_second = 0x800FD83C;
constexpr std::uint32_t glow_base = 0x800FD840;
constexpr std::uint32_t glow_scale = 0x800FD844;
// These shape the flicker that takes over once the timed glow is over. The rise multiplies
// countdown values 1 to 3, and the fall lowers flicker_base once per step above 3.
constexpr std::uint32_t flicker_rise = 0x800FD848;
constexpr std::uint32_t flicker_fall = 0x800FD84C;
constexpr std::uint32_t flicker_base = 0x800FD850;
constexpr std::uint32_t flicker_scale = 0x800FD854;
// Bounds passed to rand_range when the flicker countdown runs out, so it starts again from a
// random count.
constexpr std::int32_t flicker_pause_least = 15, flicker_pause_most = 30;

// Mode value in which the carried item comes from one of two records.
constexpr std::int32_t mode_two_sides = 2;

// The object's self word holds the address of its player record. Every draw routine here reaches
// the timers, kind and selection through it.
std::uint32_t player_of(const std::uint8_t* rdram, std::uint32_t object) {
    return load_u32(rdram, object + bigrec::self);
}

std::uint32_t selection(const std::uint8_t* rdram, std::uint32_t player) {
    return load_u32(rdram, player + bigrec::sel);
}

std::int32_t mode(const std::uint8_t* rdram) { return load_s32(rdram, player::mode_word); }

// Example: with a base of object + bigrec::draw_blocks and a parity word of 0, the first block is
// used; with 1, the block 24 bytes on.
std::uint32_t draw_block(const std::uint8_t* rdram, std::uint32_t object) {
    return object + bigrec::draw_blocks + draw_block_size * load_u32(rdram, frame_parity);
}

// The glow and the shield share one look flag byte, so a look is on only when its own timer is
// positive and that flag is also set.
bool look_on(const std::uint8_t* rdram, std::uint32_t player, std::uint32_t timer) {
    return load_f32(rdram, player + timer) > 0.0f && load_u8(rdram, player + bigrec::look_flag) != 0;
}

// The model of the carried item, over its holder in the item-holding modes.
void draw_carried_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    const std::uint32_t sel = selection(rdram, player);
    // Nothing is drawn unless the selection's holds_special byte is set.
    if (load_u8(rdram, sel + player::sel::holds_special) == 0) return;
    std::uint32_t carried;
    // Only mode 4 and mode 2 have carried records. Every other mode returns without drawing.
    if (mode(rdram) == player::mode_item_hold)
        carried = carried_mode_4;
    else if (mode(rdram) == mode_two_sides)
        carried = load_u8(rdram, sel + sel_second_side) != 0 ? carried_mode_2_second : carried_mode_2;
    else
        return;
    const std::uint32_t model = load_u32(rdram, carried + carried_model);
    // The item is drawn only over its own holder: the holder word must equal the selection's
    // signed player number. A zero model word means there is no item.
    if (load_s32(rdram, carried + carried_holder) == vexo::load_s8(rdram, sel + player::sel::player_number) &&
        model != 0)
        abi::call(rdram, ctx, gfx_draw_obj_model, {model});
}

// The held model of a living player's kind; none for a kind outside the descriptor table.
std::int32_t held_model(const std::uint8_t* rdram, std::uint32_t player) {
    // In the item-hold and special-type modes, a player who holds the special gets no held model
    // at all.
    const std::int32_t m = mode(rdram);
    if ((m == player::mode_item_hold || m == player::mode_special_type) &&
        load_u8(rdram, selection(rdram, player) + player::sel::holds_special) != 0)
        return -1;
    // A value of zero or below counts as not living, so no model is returned.
    if (load_s32(rdram, player + bigrec::value) <= 0) return -1;
    const std::int32_t kind = load_s32(rdram, player + bigrec::cur_kind);
    // The kind indexes the descriptor table, so a kind outside 0 to type_ids - 1 gives -1 rather
    // than a wild read.
    if (kind < 0 || kind >= type_desc::type_ids) return -1;
    const std::uint32_t descriptor = load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)));
    // The id is a u16, so it is never negative and cannot be mistaken for the -1 that means none.
    return vexo::load_u16(rdram, descriptor + held_model_id);
}

}  // namespace

// a0 world object, a1 held model id (negative: none).
GAME_FUNCTION(bigrec_draw_held) {
    const std::uint32_t object = vexo::arg_u32(ctx, 0);
    const auto model = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    // held_model's -1 arrives here as 0xFFFFFFFF, which reads back as negative and ends the call
    // before anything is loaded.
    if (model < 0) return;
    const std::uint32_t player = player_of(rdram, object);
    // The two frame words receive outputs of res_load_1339. They are read back as d0 and d1 only
    // when the load returns nonzero.
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t loaded =
        abi::call(rdram, ctx, res_load_1339, {object, static_cast<std::uint32_t>(model), frame.at(0), frame.at(4)});

    std::int32_t variant;
    // Kinds 16 and 19 force variant 1, and kinds 15 and 20 force variant 2. Any other kind uses
    // the object's signed held_variant byte.
    switch (load_s32(rdram, player + bigrec::cur_kind)) {
        case 16:
        case 19:
            variant = 1;
            break;
        case 15:
        case 20:
            variant = 2;
            break;
        default:
            variant = vexo::load_s8(rdram, object + bigrec::held_variant);
    }
    if (loaded == 0) return;
    const std::uint32_t d0 = load_u32(rdram, frame.at(0));
    const std::uint32_t d1 = load_u32(rdram, frame.at(4));
    const std::uint32_t matrix_word = load_u32(rdram, object + object::matrix_word);
    const auto v = static_cast<std::uint32_t>(variant);
    // The shielded look is used only while the glow timer is not positive. When the glow routine
    // calls this with the glow timer running, the held model is drawn plainly under the glow's fog
    // settings.
    if (look_on(rdram, player, bigrec::protect_time) && load_f32(rdram, player + bigrec::glow_time) <= 0.0f)
        abi::call(rdram, ctx, gfx_draw_model_mat,
                  {shielded_look, d0, d1, matrix_word, 1, draw_block(rdram, object), 0, v});
    else
        abi::call(rdram, ctx, gfx_draw_model_a, {d0, d1, matrix_word, 1, draw_block(rdram, object), 0, v});
}

// a0 world object, a1 and a2 the draw routine's arguments (a2 the draw context), a3 held
// model id: the glow that fades out with the glow timers, then flickers.
GAME_FUNCTION(bigrec_draw_held_glow) {
    const std::uint32_t object = vexo::arg_u32(ctx, 0);
    const std::uint32_t routine_arg = vexo::arg_u32(ctx, 1);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    const std::uint32_t model = vexo::arg_u32(ctx, 3);
    const std::uint32_t player = player_of(rdram, object);
    // Unlike look_on, this tests only the protect timer, not the look flag.
    const bool shielded = load_f32(rdram, player + bigrec::protect_time) > 0.0f;

    float g = 0.0f;
    const float window = load_f32(rdram, glow_window);
    // Example: a glow timer of 0 that is below the window gives g = glow_base * glow_scale. If
    // both timers have reached the window, g stays 0 and the flicker decides.
    if (const float t = load_f32(rdram, player + bigrec::glow_time); t < window)
        g = (load_f32(rdram, glow_base) - t * load_f32(rdram, glow_rate_first)) * load_f32(rdram, glow_scale);
    else if (const float t2 = load_f32(rdram, player + bigrec::glow_elapsed); t2 < window)
        g = (load_f32(rdram, glow_base) - t2 * load_f32(rdram, glow_rate_second)) * load_f32(rdram, glow_scale);
    // This context word is cleared on every call, whether or not anything is drawn.
    store_u32(rdram, context + context_glow_word, 0);

    if (g == 0.0f) {
        // The flicker countdown lives in the player record and drops by one on each call that has
        // no timed glow.
        const std::int32_t n = load_s32(rdram, player + bigrec::glow_flicker) - 1;
        store_u32(rdram, player + bigrec::glow_flicker, static_cast<std::uint32_t>(n));
        // At 0 or below, the countdown is reloaded from rand_range and g stays 0 for this call.
        // Above 6, g also stays 0 until the count falls back to 6.
        if (n < 1) {
            store_u32(rdram, player + bigrec::glow_flicker,
                      abi::call(rdram, ctx, rand_range, {flicker_pause_least, flicker_pause_most}));
        } else if (n < 4) {
            g = load_f32(rdram, flicker_rise) * static_cast<float>(n);
        } else if (n <= 6) {
            // Example: n = 5 gives (flicker_base - 2 * flicker_fall) * flicker_scale.
            g = (load_f32(rdram, flicker_base) - static_cast<float>(n - 3) * load_f32(rdram, flicker_fall)) *
                load_f32(rdram, flicker_scale);
        }
    }
    // While shielded, or with no glow this call, the routine returns here, so neither the
    // character nor the held model is drawn on this path.
    if (shielded || g == 0.0f) return;
    // The fog colour words are zeroed, fog mode 1 is set, and the fourth float carries the glow
    // strength g.
    store_u32(rdram, gfx_state::fog_colour, 0);
    vexo::store_f32(rdram, gfx_state::fog_colour + 4, 0.0f);
    vexo::store_f32(rdram, gfx_state::fog_colour + 8, 0.0f);
    store_u32(rdram, gfx_state::fog_mode, 1);
    vexo::store_f32(rdram, gfx_state::fog_colour + 12, g);
    abi::call(rdram, ctx, s0_1311, {object, routine_arg, context});
    // Fog mode 1 is stored again after the first draw call so that the held model is also drawn
    // under it. It is reset to 0 afterwards, so later draws are unaffected.
    store_u32(rdram, gfx_state::fog_mode, 1);
    abi::call(rdram, ctx, bigrec_draw_held, {object, model});
    store_u32(rdram, gfx_state::fog_mode, 0);
}

// a0 world object of a player character, a1 passed on, a2 draw context.
GAME_FUNCTION(bigrec_obj_draw) {
    const std::uint32_t object = vexo::arg_u32(ctx, 0);
    const std::uint32_t routine_arg = vexo::arg_u32(ctx, 1);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    const std::uint32_t player = player_of(rdram, object);
    // A -1 from held_model becomes 0xFFFFFFFF here, and bigrec_draw_held reads it back as none.
    const auto model = static_cast<std::uint32_t>(held_model(rdram, player));

    // The glow is checked first, so a player with both timers running gets only the glow path.
    if (look_on(rdram, player, bigrec::glow_time)) {
        abi::call(rdram, ctx, bigrec_draw_held_glow, {object, routine_arg, context, model});
        draw_carried_item(rdram, ctx, player);
        return;
    }
    // This branch runs only when the glow look is off while the shared flag is set, so the glow
    // timer is not positive. bigrec_draw_held therefore picks the shielded look for the held model
    // as well.
    if (look_on(rdram, player, bigrec::protect_time)) {
        abi::call(
            rdram, ctx, gfx_draw_model_mat,
            {shielded_look, load_u32(rdram, context + context_model_a), load_u32(rdram, context + context_model_b),
             load_u32(rdram, object + object::matrix_word), 1, draw_block(rdram, object), 0,
             static_cast<std::uint32_t>(vexo::load_s8(rdram, object + bigrec::held_variant))});
        abi::call(rdram, ctx, bigrec_draw_held, {object, model});
        draw_carried_item(rdram, ctx, player);
        return;
    }

    // On the plain path the carried item is drawn before the down checks, so it still appears when
    // the checks below hide the character.
    draw_carried_item(rdram, ctx, player);
    const bool down = load_s32(rdram, player + bigrec::value) < 1;
    if (down && mode(rdram) == player::mode_special_type &&
        load_u8(rdram, selection(rdram, player) + player::sel::holds_special) != 0)
        return;
    // Outside single-player mode, a down player with a nonzero word_13a8 is not drawn.
    if (down && mode(rdram) != player::mode_single && load_u32(rdram, player + bigrec::word_13a8) != 0) return;
    // The type record's model-variant byte is copied into the object before gfx_draw_obj_simple
    // runs.
    vexo::store_u8(rdram, object + bigrec::model_variant,
                   load_u8(rdram, load_u32(rdram, object + bigrec::type_rec) + type_model_variant));
    abi::call(rdram, ctx, gfx_draw_obj_simple, {object, object + bigrec::obj_state, context});
    abi::call(rdram, ctx, bigrec_draw_held, {object, model});
}

}  // namespace game
