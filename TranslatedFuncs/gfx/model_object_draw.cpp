// Drawing a model object: its matrix and model are recorded into a display-list block the
// first time in a frame, which the frame's list steps over and then calls; later draws in
// the same frame call the block again. The object's ambient effect and its ground decal.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/float_calls.hpp"
#include "chunk_calls.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "model_object_records.hpp"
#include "placement_matrix.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;
namespace g = model_object_globals;
namespace mo = model_object;

// It is written first with a zero address word; once the block's end is known, branch_at + 4 is
// patched to jump over the block.
constexpr std::uint32_t branch_dl = 0xDE010000;  // G_DL without return
// Addresses of the f32 factors used by obj_model_emit_fx: the height offset, the scale word passed
// to fx_spawn, and the size factor.
constexpr std::uint32_t fx_height_factor = 0x800F94BC;
constexpr std::uint32_t fx_scale_w = 0x800F94B8;
constexpr std::uint32_t fx_size_factor = 0x800F94C0;
// The bit tested in the first word of the second chunk's nested first entry.
constexpr std::uint32_t fx_flag_bit = 0x8000;
constexpr std::uint32_t fx_model_effect = 5001;

// Each (size, drop) pair of f64 words feeds limited(): the first pair decides whether the decal
// has any size at all, and the second pair gives that size.
constexpr std::uint32_t decal_size_a = 0x800F94C8;  // f64
constexpr std::uint32_t decal_drop_a = 0x800F94D0;  // f64
constexpr std::uint32_t decal_threshold = 0x800F94D8;
constexpr std::uint32_t decal_size_b = 0x800F94E0;
constexpr std::uint32_t decal_drop_b = 0x800F94E8;
constexpr std::uint32_t decal_list = 1;
constexpr std::uint32_t decal_alpha = 150;

// Read before and after commands are appended, to find where a recorded block starts and ends.
std::uint32_t dl_ptr(const std::uint8_t* rdram) { return load_u32(rdram, gfx_state::dl_ptr); }

// gfx_dl_stats counts the block's vertices and triangles into dl_counts, and these are added to
// the frame totals; it runs on both the first draw and repeated draws, so each call of the block
// is counted.
void count_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block) {
    abi::call(rdram, ctx, game::gfx_dl_stats, {block, gfx_state::dl_counts});
    const std::uint32_t vertices = load_u32(rdram, gfx_state::dl_counts + gfx_state::dl_counter::vertices);
    const std::uint32_t triangles = load_u32(rdram, gfx_state::dl_counts + gfx_state::dl_counter::triangles);
    store_u32(rdram, gfx_state::frame_tris, load_u32(rdram, gfx_state::frame_tris) + triangles);
    store_u32(rdram, gfx_state::frame_verts, load_u32(rdram, gfx_state::frame_verts) + vertices);
}

// Hands the loaded model to the batch (or, in a play mode, draws ordinary props at once).
void hand_over_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t a, std::uint32_t b,
                     std::uint32_t slot) {
    // Spinning types are ticked with the first word of chunk A and spin_step, and use the type's
    // batch class; other types use the object's batch class and go to gfx_draw_model_a instead of
    // the batch when mode_word is non-zero.
    const std::uint32_t type = load_u32(rdram, obj + mo::type);
    MipsFunction drawer = game::gfx_batch_add;
    std::int32_t class_byte = 0;
    if (vexo::load_s32(rdram, type + mo::prop_type::kind) == mo::prop_type::kind_spinning) {
        abi::call(rdram, ctx, game::gfx_model_tick,
                  {obj, load_u32(rdram, a), load_u32(rdram, obj + mo::spin_step)});
        class_byte = vexo::load_s8(rdram, type + mo::prop_type::batch_class);
    } else {
        class_byte = vexo::load_s8(rdram, obj + mo::batch_class);
        if (load_u32(rdram, g::mode_word) != 0) drawer = game::gfx_draw_model_a;
    }
    // The batch class is sign-extended: a class byte of -1 is passed as 0xFFFFFFFF.
    abi::call(rdram, ctx, drawer, {a, b, slot, 0, obj + mo::vec_pair, 0, static_cast<std::uint32_t>(class_byte)});
}

}  // namespace

// a0 model object.
GAME_FUNCTION(gfx_draw_obj_model) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Both caches are reset on every call, the repeat path included.
    abi::call(rdram, ctx, game::gfx_cache_reset, {});
    abi::call(rdram, ctx, game::tex_cache_reset, {});
    // Repeat draw in this frame: the recorded block is called again without loading or recording
    // anything.
    if (load_u32(rdram, obj + mo::dl_block) != 0) {
        gbi::append(rdram, gbi::call_dl, load_u32(rdram, obj + mo::dl_block));
        count_block(rdram, ctx, load_u32(rdram, obj + mo::dl_block));
        return;
    }
    // The two chunk handles come back through stack words at 0x10 and 0x14 of this 0x18-byte
    // frame.
    abi::StackFrame frame(ctx, 0x18);
    const std::uint32_t a_word = frame.at(0x10);
    const std::uint32_t b_word = frame.at(0x14);
    const auto variant = static_cast<std::int32_t>(vexo::load_s8(rdram, obj + mo::variant));
    // If the model is not resident, nothing is appended and dl_block stays 0, so the next draw
    // tries again.
    if (abi::call(rdram, ctx, game::obj_model_load, {obj, static_cast<std::uint32_t>(variant), a_word, b_word}) == 0) {
        return;
    }
    const std::uint32_t a = load_u32(rdram, a_word);
    const std::uint32_t b = load_u32(rdram, b_word);

    // Layout: a branch at branch_at, the recorded block from branch_at + 8, an end command at
    // end_at, then a call to the block. Example: branch at 0x1000, block from 0x1008, end at
    // 0x1048; the branch is aimed at 0x1050, where the call to 0x1008 is appended.
    const std::uint32_t branch_at = dl_ptr(rdram);
    store_u32(rdram, obj + mo::dl_block, branch_at);
    gbi::append(rdram, branch_dl, 0);
    hand_over_model(rdram, ctx, obj, a, b, placement::write_matrix(rdram, ctx, obj));
    abi::call(rdram, ctx, game::obj_model_emit_fx, {obj, b});

    const std::uint32_t end_at = dl_ptr(rdram);
    gbi::append(rdram, gbi::end_dl, 0);
    const std::uint32_t block = branch_at + 8;
    store_u32(rdram, obj + mo::dl_block, block);
    // Patches the branch's address word so that running the list skips the block and lands just
    // past the end command.
    store_u32(rdram, branch_at + 4, end_at + 8);
    gbi::append(rdram, gbi::call_dl, block);
    count_block(rdram, ctx, block);
}

// a0 model object, a1 handle of its second chunk: the model's effect, when the chunk asks
// for one and effects run.
GAME_FUNCTION(obj_model_emit_fx) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    // Effects are skipped when gfx_state_word returns 0 or the no_effects byte is set.
    if (abi::call(rdram, ctx, game::gfx_state_word, {}) == 0 || vexo::load_u8(rdram, g::no_effects) != 0) return;
    const std::uint32_t bytes = load_u32(rdram, b);
    // Returns before any entry is read when the first word of the chunk data is 0.
    if (load_u32(rdram, bytes) == 0) return;
    const std::uint32_t inner = chunks::entry(rdram, ctx, chunks::entry(rdram, ctx, bytes, 0), 0);
    if ((load_u32(rdram, inner) & fx_flag_bit) == 0) return;

    using world_calls::call_f0;
    math::Vec3 p = math::load_vec3(rdram, obj + mo::position);
    // The spawn point is raised above the position by util_1361's result times fx_height_factor.
    p.y += call_f0(rdram, ctx, game::util_1361, {obj}) * load_f32(rdram, fx_height_factor);
    const std::uint32_t fx = obj + mo::fx_vec;
    abi::call(rdram, ctx, game::fx_spawn,
              {g::effects_system, 0, obj, obj, 0, 0, fx_model_effect, load_u32(rdram, fx), load_u32(rdram, fx + 4),
               load_u32(rdram, fx + 8), 0, 0, 0, load_u32(rdram, fx_scale_w), math::bits(p.x), math::bits(p.y),
               math::bits(p.z), 0, 0xFFFFFFFF, 0});
    // When this read-back is 0, the two size fields are not written.
    const std::uint32_t effect = abi::call(rdram, ctx, game::fx_sys_field_10468, {g::effects_system});
    if (effect == 0) return;
    const float factor = load_f32(rdram, fx_size_factor);
    // Both fields at 0x158 and 0x15C get a value for the object scaled by fx_size_factor.
    vexo::store_f32(rdram, effect + 0x158, call_f0(rdram, ctx, game::util_float_1362, {obj}) * factor);
    vexo::store_f32(rdram, effect + 0x15C, call_f0(rdram, ctx, game::util_1361, {obj}) * factor);
}

// a0 model object: the ground decal under it, smaller the higher it stands above the
// ground and of size 0 past a height.
GAME_FUNCTION(gfx_draw_obj_decal) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const float ground = load_f32(rdram, obj + mo::ground_y);
    // d is the object's height above its ground: position y minus ground_y.
    const double d = load_f32(rdram, obj + mo::position + 4) - ground;
    const double k = world_calls::call_f0(rdram, ctx, game::obj_kind_float, {obj});
    // full = k * size and t = full - drop * d, capped at full. Example: k 1, size 2, drop 0.1 and
    // d 5 give 1.5; t is above full only when drop * d is negative.
    const auto limited = [&](std::uint32_t size, std::uint32_t drop) {
        const double full = k * vexo::load_f64(rdram, size);
        const double t = full - vexo::load_f64(rdram, drop) * d;
        return t > full ? full : t;
    };
    float s = 0.0f;
    // The size stays 0 when the first pair's result is below decal_threshold; a NaN result is not
    // less than it, so it goes on to the second pair.
    if (!(limited(decal_size_a, decal_drop_a) < vexo::load_f64(rdram, decal_threshold))) {
        s = static_cast<float>(limited(decal_size_b, decal_drop_b));
    }

    // The frame holds 0x10 reserved bytes, then the quaternion q, then the point p (a vec3 plus 4
    // bytes), then the 64-byte float matrix m.
    abi::StackFrame frame(ctx, 0x10 + math::quat_bytes + math::vec3_bytes + 4 + 64);
    const std::uint32_t q = frame.at(0x10);
    const std::uint32_t p = q + math::quat_bytes;
    const std::uint32_t m = p + math::vec3_bytes + 4;
    abi::call(rdram, ctx, game::obj_orient_solve, {q, obj});
    // The decal sits at the object's x and z but at ground height.
    math::store_vec3(rdram, p, {load_f32(rdram, obj + mo::position), ground, load_f32(rdram, obj + mo::position + 8)});
    abi::call(rdram, ctx, game::math_vec_op_a, {p, math::bits(g::position_limit)});
    abi::call(rdram, ctx, game::math_quat_to_mtx, {q, m});
    // x and z are scaled by s and y by 1, so s = 0 collapses the decal horizontally.
    abi::call(rdram, ctx, game::math_mtx_scale_rows, {m, math::bits(s), math::bits(1.0f), math::bits(s)});
    const math::Vec3 at = math::load_vec3(rdram, p);
    abi::call(rdram, ctx, game::math_mtx_translate, {m, math::bits(at.x), math::bits(at.y), math::bits(at.z)});
    // Two 64-byte slots chosen by frame_parity: parity 1 writes at decal_mtx + 64, and the other
    // slot is left as it was.
    const std::uint32_t slot = obj + mo::decal_mtx + mo::matrix_bytes * load_u32(rdram, g::frame_parity);
    abi::call(rdram, ctx, game::math_mtx_f2l, {m, slot});
    abi::call(rdram, ctx, game::gfx_load_texture, {slot, decal_list, decal_alpha});
}

}  // namespace game
