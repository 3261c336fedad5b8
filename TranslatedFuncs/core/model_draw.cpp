// Drawing object models: the detail choice, the slot hooks with the object's private grid,
// the draw itself, the per-frame touch and the model's point events.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "model_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace o = model::object;
using abi::call;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t slot_records = 0x80125440;  // four of 124 bytes; word 0 = hook index or -1
constexpr std::uint32_t slot_record_size = 124;
constexpr std::uint32_t slot_count = 4;
constexpr std::uint32_t hooks = 0x801026E8;  // 28-byte entries: drawing function, condition function
constexpr std::uint32_t hook_size = 28;
constexpr std::uint32_t hook_condition = 4;
constexpr std::uint32_t far_scale = 0x800F95C0;      // f32
constexpr std::uint32_t default_scale = 0x800F95C4;  // f32
// Detail steps above 7 draw in mode 0 at far_scale; steps 1 to 7 draw in mode 1 at step times
// step_scale, so step 3 gives a scale of 96.
constexpr std::int32_t finest_step = 7;
constexpr std::int32_t step_scale = 32;
constexpr std::uint32_t points_index = 3;
// Point records follow an eight-byte header whose second word is the count. In each record, the
// halfword at +2 is the event type, +8 is the point before the matrix is applied, and the words at
// +0x14 and +0x18 go to the event.
constexpr std::uint32_t point_record_size = 28;
constexpr std::uint16_t point_event_default = 8;

// model::frame_byte reduces the frame counter to one byte; objects store it in touched_frame to
// mark that they were drawn this frame.
std::uint8_t frame_byte(const std::uint8_t* rdram) { return model::frame_byte(load_u32(rdram, model::frame_counter)); }

// Reads a signed byte at the field offset of the object's type record; -1 marks an absent slot.
std::int32_t type_slot(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t field) {
    return load_s8(rdram, load_u32(rdram, obj + o::type) + field);
}

bool far_detail(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t threshold = load_u32(rdram, load_u32(rdram, obj + o::type) + model::type::detail_threshold);
    // Unsigned compare against twice the type's threshold: with a threshold of 100, a measure of
    // 200 picks the far slot and 199 picks the near one.
    return load_u32(rdram, obj + o::detail_measure) >= 2 * threshold;
}

std::int32_t lod_slot(const std::uint8_t* rdram, std::uint32_t obj) {
    return type_slot(rdram, obj, far_detail(rdram, obj) ? model::type::far_slot : model::type::near_slot);
}

// A nonzero mode makes obj_model_draw draw at once through gfx_draw_model_a; mode 0 adds the model
// to the batch instead.
void set_draw_mode(std::uint8_t* rdram, std::uint32_t mode, float scale) {
    store_u32(rdram, model::draw_mode, mode);
    vexo::store_f32(rdram, model::draw_scale, scale);
}

std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The hooks of the four slot records, each with the object's private grid, built on the
// model block the first time a hook needs it.
void run_slot_hooks(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t model_block) {
    abi::StackFrame frame(ctx, 12);
    const std::uint32_t variant = frame.at(0), grid = frame.at(4), grid_header = frame.at(8);
    // Zeroed so that the grid reads 0, and every hook is skipped, if obj_grid_get leaves it
    // unwritten.
    store_u32(rdram, grid, 0);
    // The grid is fetched at most once per call, and only when some hook passes its condition.
    bool tried = false;
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        const auto hook = vexo::load_s32(rdram, slot_records + slot_record_size * i);
        if (hook == -1) continue;
        const std::uint32_t entry = hooks + hook_size * static_cast<std::uint32_t>(hook);
        const std::uint32_t condition = load_u32(rdram, entry + hook_condition);
        // A null condition means the hook always runs; otherwise the condition gets the object and
        // the slot index, and a zero return skips the hook.
        if (condition != 0 && abi::call_at(rdram, ctx, condition, {obj, i}) == 0) continue;
        if (!tried) {
            tried = true;
            store_u32(rdram, grid_header, 0);
            call(rdram, ctx, obj_grid_get, {obj, variant, grid, model_block, grid_header});
        }
        if (load_u32(rdram, grid) == 0) continue;
        abi::call_at(rdram, ctx, load_u32(rdram, entry), {obj, load_u32(rdram, variant), load_u32(rdram, grid), i});
    }
}

void draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t slot, std::int32_t second_slot) {
    call(rdram, ctx, obj_model_draw, {obj, 0, word(slot), word(second_slot)});
}

// The model block, the entry's second range in *second; 0 when not resident yet.
std::uint32_t find_or_load(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t second,
                           bool& go_on) {
    // The wanted entry is a signed byte, so -1 widens to 0xFFFFFFFF.
    const std::uint32_t entry = word(load_s8(rdram, obj + o::wanted_entry));
    const std::uint32_t data = load_u32(rdram, obj + o::data);
    const std::uint32_t found = call(rdram, ctx, res_find, {data});
    // A resident block needs only the entry switch. Otherwise res_switch_entry takes a scratch
    // word, and if it returns 1, res_get is asked for the block as evictable model data; res_get
    // may return 0.
    if (found != 0) {
        go_on = call(rdram, ctx, res_switch_entry_b, {obj, entry, second}) == 1;
        return found;
    }
    abi::StackFrame frame(ctx, 4);
    go_on = call(rdram, ctx, res_switch_entry, {obj, entry, frame.at(0), second}) == 1;
    if (!go_on) return 0;
    return call(rdram, ctx, res_get,
                {data, data, load_u32(rdram, obj + o::data_size), model::evictable, obj, model::job_model, 0, 0});
}

}  // namespace

// a0 object, a2 slot, a3 second slot: finds or loads the model and draws it.
GAME_FUNCTION(obj_model_draw) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 2);
    const std::uint32_t second_slot = vexo::arg_u32(ctx, 3);
    if (!model::has_model(rdram, obj)) return;
    abi::StackFrame frame(ctx, 4);
    // Zeroed so the second range stays 0 when the entry switch writes none.
    store_u32(rdram, frame.at(0), 0);
    bool go_on = false;
    const std::uint32_t model_block = find_or_load(rdram, ctx, obj, frame.at(0), go_on);
    if (!go_on) return;
    if (model_block != 0) {
        // Variant 1 is chosen on the object's first draw this frame, and 0 on any later draw in
        // the same frame.
        call(rdram, ctx, block_select_variant,
             {model_block, vexo::load_u8(rdram, obj + o::touched_frame) != frame_byte(rdram) ? 1u : 0u});
        run_slot_hooks(rdram, ctx, obj, model_block);
        const std::uint32_t second = load_u32(rdram, frame.at(0));
        if (load_u32(rdram, model::draw_mode) != 0)
            call(rdram, ctx, gfx_draw_model_a, {model_block, second, slot, second_slot, 0, 0, 0});
        else
            call(rdram, ctx, gfx_batch_add, {model_block, second, slot, second_slot, 0, 0, 0});
    }
    // Stamped even when the model is not resident yet, but not when the entry switch failed. The
    // stamp also makes obj_model_touch skip the object for the rest of this frame.
    vexo::store_u8(rdram, obj + o::touched_frame, frame_byte(rdram));
}

// a0 object: near or far model by the detail measure, faded in by the detail step.
GAME_FUNCTION(obj_model_draw_lod) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (!model::has_model(rdram, obj)) return;
    std::int32_t slot = lod_slot(rdram, obj);
    const std::int32_t step = load_s8(rdram, obj + o::detail_step);
    // When the chosen slot is -1, a step of 0 or less draws nothing, and a positive step fades in
    // the near slot instead. A valid slot with a step above 7 draws in mode 0 at far_scale;
    // otherwise it draws in mode 1 at step × 32, so step 4 gives 128.
    if (slot == -1) {
        if (step <= 0) return;
        set_draw_mode(rdram, 1, static_cast<float>(step * step_scale));
        slot = type_slot(rdram, obj, model::type::near_slot);
    } else if (step > finest_step) {
        set_draw_mode(rdram, 0, vexo::load_f32(rdram, far_scale));
    } else {
        set_draw_mode(rdram, 1, static_cast<float>(step * step_scale));
    }
    // The aux slot goes in as the first slot and the chosen one as the second.
    draw(rdram, ctx, obj, type_slot(rdram, obj, model::type::aux_slot), slot);
    // Restores mode 0 and the default scale, so later draws are not affected by this object's
    // fade.
    set_draw_mode(rdram, 0, vexo::load_f32(rdram, default_scale));
}

GAME_FUNCTION(obj_model_draw_type) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // There is no has_model check here; obj_model_draw makes it.
    draw(rdram, ctx, obj, type_slot(rdram, obj, model::type::aux_slot), type_slot(rdram, obj, model::type::near_slot));
}

GAME_FUNCTION(obj_model_draw_mode) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Front-end mode always draws the near slot; otherwise the detail choice decides, matching
    // obj_model_lod_slot_b.
    if (load_u32(rdram, model::frontend_mode) != 0) call(rdram, ctx, obj_model_draw_type, {obj});
    else call(rdram, ctx, obj_model_draw_lod, {obj});
}

GAME_FUNCTION(obj_model_aux_slot) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Returns 0, not -1, when the object has no model.
    vexo::return_s32(ctx, model::has_model(rdram, obj) ? type_slot(rdram, obj, model::type::aux_slot) : 0);
}

GAME_FUNCTION(obj_model_base_slot) {
    vexo::return_s32(ctx, type_slot(rdram, vexo::arg_u32(ctx, 0), model::type::near_slot));
}

GAME_FUNCTION(obj_model_lod_slot) { vexo::return_s32(ctx, lod_slot(rdram, vexo::arg_u32(ctx, 0))); }

GAME_FUNCTION(obj_model_lod_slot_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, load_u32(rdram, model::frontend_mode) != 0 ? type_slot(rdram, obj, model::type::near_slot)
                                                                      : lod_slot(rdram, obj));
}

// a0 object: keeps the private grid's cache stamp fresh, once per frame.
GAME_FUNCTION(obj_model_touch) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (!model::has_model(rdram, obj)) return;
    if (vexo::load_u8(rdram, obj + o::touched_frame) == frame_byte(rdram)) return;
    // The key is the object's grid key ORed with the shared derived bits. No stamp is written
    // here, so touching does not stop a later draw this frame from selecting variant 1.
    call(rdram, ctx, res_touch_key, {load_u32(rdram, obj + o::grid_key) | load_u32(rdram, model::derived_key_bits)});
}

// a0 object, a1 all: sends the events of the model's point records (all of them, or those
// of type 8) at the points carried by the object's matrix.
GAME_FUNCTION(obj_model_points) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const bool all = vexo::arg_u32(ctx, 1) != 0;
    const std::uint32_t file = load_u32(rdram, obj + o::file);
    // Only the first 32 bytes of the object's file are fetched, as the head from which
    // chunk_ptr_size_rebased finds chunk 3 and writes its size into the frame.
    const std::uint32_t head = call(rdram, ctx, res_get, {file, file, 32, model::head_flags, 0, 0, 0, 0});
    if (head == 0) return;
    abi::StackFrame frame(ctx, 16);
    // point takes the 12 bytes after size in the 16-byte frame and receives each transformed
    // point.
    const std::uint32_t size = frame.at(0), point = frame.at(4);
    const std::uint32_t address = call(rdram, ctx, chunk_ptr_size_rebased,
                                       {load_u32(rdram, head + heap::block::mem), file, points_index, size});
    const std::uint32_t records = call(rdram, ctx, res_get, {address, address, load_u32(rdram, size), 0, 0, 0, 0, 0});
    // If either fetch returns 0, the call ends with no events sent.
    if (records == 0) return;
    const std::uint32_t data = load_u32(rdram, records + heap::block::mem);
    const std::uint32_t count = load_u32(rdram, data + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t rec = data + 8 + point_record_size * i;
        const std::uint16_t type = vexo::load_u16(rdram, rec + 2);
        if (!all && type != point_event_default) continue;
        call(rdram, ctx, math_mtx_xform_point, {obj + o::matrix, rec + 8, point});
        call(rdram, ctx, evt_dispatch, {obj, type, obj, point, load_u32(rdram, rec + 0x14), load_u32(rdram, rec + 0x18)});
    }
}

}  // namespace game
