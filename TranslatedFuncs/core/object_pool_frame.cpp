// The scene object pool's frame: life and culling, each element's step, drawing inside the
// view, and collecting candidates for the scene's queries.

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_pool_boxes.hpp"
#include "object_pool_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace e = objpool::elem;
using abi::call;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t heavy_kind = 0x7AA;     // moves back to where it was
constexpr std::uint32_t lasting_kinds = 1900;   // 1900..1999 keep their timer and are never culled
constexpr std::uint32_t lasting_kind_count = 100;
constexpr std::uint32_t timed_kinds = 2250;     // 2250..2255 in front-end mode 8
constexpr std::uint32_t timed_kind_count = 6;
constexpr std::uint32_t timed_mode = 8;
constexpr std::uint32_t kind_entries = 0x80125080;  // 32-byte entries
constexpr std::uint32_t kind_entry_size = 32;

constexpr std::uint32_t life_floor = 0x800FB040;      // f64
constexpr std::uint32_t timed_life = 0x800FB048;      // f32
constexpr std::uint32_t step_half_size = 0x800FB04C;  // f32
constexpr std::uint32_t fade_life = 0x800FB050;       // f64
constexpr std::uint32_t fade_scale = 0x800FB058;      // f64
constexpr std::uint32_t draw_fade_flag = 0x80103A50;
constexpr std::uint32_t draw_fade_value = 0x80103A60;  // f32

// Movement records for the mover.
constexpr std::uint32_t move_plain = 0x80127280;
constexpr std::uint32_t move_dust_play = 0x80126EA0;
constexpr std::uint32_t move_dust_frontend = 0x80126E40;
constexpr std::uint8_t draw_list_dusty = 0x04;  // in the byte at draw list + 4

constexpr std::int32_t dust_rolls = 10000;
constexpr std::int32_t dust_above = 8500;
constexpr std::uint32_t dust_effect = 0x4C4;
constexpr std::uint32_t dust_half_size = 0x1C;  // f32 in the draw list record
constexpr std::uint32_t dust_height = 0x20;     // f32

bool in_play(const std::uint8_t* rdram) { return load_u32(rdram, objpool::frontend_mode) == 0; }

float random_between(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    call(rdram, ctx, math_rand_range, {});
    return vexo::fpr_f32(ctx, 0);
}

// Now and then a puff of dust somewhere inside the draw list's dust volume.
void maybe_emit_dust(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t elem, std::uint32_t draw_list) {
    const auto roll = static_cast<std::int32_t>(call(rdram, ctx, math_rand, {}));
    if (abi::div_s32_unguarded(roll, dust_rolls).remainder <= dust_above) return;
    const float x = load_f32(rdram, elem + e::position);
    const float y = load_f32(rdram, elem + e::position + 4);
    const float z = load_f32(rdram, elem + e::position + 8);
    const float half = load_f32(rdram, draw_list + dust_half_size);
    const float height = load_f32(rdram, draw_list + dust_height);
    const float px = random_between(rdram, ctx, x - half, x + half);
    const float py = random_between(rdram, ctx, y, y + height);
    const float pz = random_between(rdram, ctx, z - half, z + half);
    call(rdram, ctx, obj_emit_fx,
         {0, dust_effect, std::bit_cast<std::uint32_t>(px), std::bit_cast<std::uint32_t>(py),
          std::bit_cast<std::uint32_t>(pz), 0});
}

std::uint32_t movement_record(const std::uint8_t* rdram, std::uint32_t draw_list) {
    if ((vexo::load_u8(rdram, draw_list + 4) & draw_list_dusty) == 0) return move_plain;
    return in_play(rdram) ? move_dust_play : move_dust_frontend;
}

bool lasting(std::uint32_t kind) { return kind - lasting_kinds < lasting_kind_count; }

// In front-end mode 8 an idle timed kind gets a fresh life when it has none or too much.
void refresh_timed_life(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t elem, std::uint32_t kind) {
    if (load_u32(rdram, objpool::frontend_mode) != timed_mode || kind - timed_kinds >= timed_kind_count) return;
    const std::uint32_t slot = call(rdram, ctx, table20_find_w8, {kind});
    if (slot == 0) return;
    const std::uint32_t entry = kind_entries + kind_entry_size * slot;
    if (load_u32(rdram, entry + 0x0C) != 0 || load_u32(rdram, entry + 0x04) != 0xFFFFFFFFu) return;
    const float life = load_f32(rdram, elem + e::life);
    const float fresh = load_f32(rdram, timed_life);
    if (life == 0.0f || life > fresh) store_f32(rdram, elem + e::life, fresh);
}

// One element's frame: true when it has run out or left the scene.
bool expires(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t elem) {
    const std::uint32_t kind = call(rdram, ctx, obj_kind_halfword, {elem});
    bool expired = false;
    if (!lasting(kind)) {
        const double floor = load_f64(rdram, life_floor);
        const float life = load_f32(rdram, elem + e::life);
        if (static_cast<double>(life) > floor) {
            const float left = life - load_f32(rdram, objpool::time_step);
            store_f32(rdram, elem + e::life, left);
            expired = static_cast<double>(left) <= floor;
        }
    }
    refresh_timed_life(rdram, ctx, elem, kind);
    if (in_play(rdram) && !lasting(kind) &&
        !objpool::boxes_overlap(rdram, elem + e::box, objpool::scene_visibility_box) &&
        (vexo::load_u16(rdram, elem + e::flags) & objpool::flag_never_culled) == 0)
        expired = true;
    return expired;
}

void draw_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t elem) {
    store_u32(rdram, draw_fade_flag, 0);
    const float life = load_f32(rdram, elem + e::life);
    if (life > 0.0f && static_cast<double>(life) <= load_f64(rdram, fade_life)) {
        store_u32(rdram, draw_fade_flag, 1);
        store_f32(rdram, draw_fade_value, static_cast<float>(life * load_f64(rdram, fade_scale)));
    }
    call(rdram, ctx, gfx_draw_obj_model, {elem});
    store_u32(rdram, draw_fade_flag, 0);
}

}  // namespace

// a0 pool: every active element's frame, the next link read before the element is handled.
GAME_FUNCTION(objpool_update) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    for (std::uint32_t elem = load_u32(rdram, pool + objpool::active_head); elem != 0;) {
        const std::uint32_t next = load_u32(rdram, elem + e::next);
        if (expires(rdram, ctx, elem)) call(rdram, ctx, objpool_free, {pool, elem});
        else call(rdram, ctx, objpool_step, {elem});
        elem = next;
    }
}

// a0 element: dust, draw preparation, the move and the box.
GAME_FUNCTION(objpool_step) {
    const std::uint32_t elem = vexo::arg_u32(ctx, 0);
    const std::uint32_t draw_list = load_u32(rdram, elem + e::draw_list);
    const std::uint32_t movement = movement_record(rdram, draw_list);
    if (in_play(rdram)) maybe_emit_dust(rdram, ctx, elem, draw_list);
    call(rdram, ctx, obj_prepare_draw, {elem});
    if (load_u32(rdram, elem + e::draw_list) != objpool::draw_list_play) {
        for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, elem + e::velocity + 4 * i, 0);
    }
    std::uint32_t saved[3];
    for (std::uint32_t i = 0; i < 3; ++i) saved[i] = load_u32(rdram, elem + e::position + 4 * i);
    call(rdram, ctx, s0_float_1237, {elem, saved[0], saved[1], saved[2], movement});
    if (call(rdram, ctx, obj_kind_halfword, {elem}) == heavy_kind) {
        for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, elem + e::position + 4 * i, saved[i]);
    }
    objpool::set_box_around(rdram, elem, load_f32(rdram, step_half_size));
}

// a0 pool, a1 view record: the drawable elements inside the view.
GAME_FUNCTION(objpool_draw) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    call(rdram, ctx, gfx_state_clear, {});
    for (std::uint32_t elem = load_u32(rdram, pool + objpool::active_head); elem != 0;
         elem = load_u32(rdram, elem + e::next)) {
        if ((vexo::load_u16(rdram, elem + e::flags) & objpool::flag_drawable) == 0) continue;
        if (!objpool::boxes_overlap(rdram, elem + e::box, view + objpool::view_box)) continue;
        if (call(rdram, ctx, view_helper_a, {view + objpool::view_cull_record, elem + e::box}) == 0) continue;
        draw_element(rdram, ctx, elem);
    }
    call(rdram, ctx, gfx_draw_model_pair, {});
}

// a0 pool, a1 result record: appends the collectable elements inside the scene, at most 512.
GAME_FUNCTION(objpool_collect) {
    constexpr std::uint32_t drawable_alone = 0x30000;  // the flags' two low bits, in the word
    constexpr std::uint32_t drawable_only = 0x20000;
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    for (std::uint32_t elem = load_u32(rdram, pool + objpool::active_head); elem != 0;
         elem = load_u32(rdram, elem + e::next)) {
        call(rdram, ctx, obj_clear_dl_1c8, {elem});
        if ((load_u32(rdram, elem + e::flags) & drawable_alone) != drawable_only) continue;
        if (call(rdram, ctx, obj_kind_predicate, {elem}) == 0) continue;
        if (vexo::load_u16(rdram, elem + e::flags) & objpool::flag_not_collectable) continue;
        if (!objpool::boxes_overlap(rdram, elem + e::box, objpool::scene_visibility_box)) continue;
        const std::uint32_t count = load_u32(rdram, out + objpool::collect_count);
        if (count == objpool::collect_limit) continue;
        store_u32(rdram, out + objpool::collect_entries + 4 * count, elem);
        store_u32(rdram, out + objpool::collect_count, count + 1);
    }
}

}  // namespace game
