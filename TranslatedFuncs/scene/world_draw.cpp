// The per-camera world pass: the level pieces of the loaded cells in the camera's frustum,
// drawn, deferred to the model list or queued as emitters, with the camera owner's switch
// state applied; then the per-camera world updates.

#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "cell_block_records.hpp"
#include "game/functions.hpp"
#include "level_chunks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_pass.hpp"
#include "world_pass_records.hpp"

namespace game {

namespace {

namespace wp = world_pass;
namespace et = wp::element_type;
namespace cm = cells::model;
using abi::call;
using vexo::load_u16;
using vexo::load_u32;

constexpr std::uint16_t emitter_only_in_mode0 = 51;  // type id whose models queue only for an owned camera
constexpr std::int32_t first_shown_id = 60;
constexpr std::int32_t last_shown_id = 74;

struct Pass {
    std::uint32_t world;
    std::uint32_t camera;
    std::uint32_t owner;                 // large record owning the camera, or 0
    std::int32_t emitter_only_in_mode0;  // its type index, -1 when the level has none
    bool queue_that_type;
    std::uint32_t shown_ids;
    wp::KindMasks masks;
    wp::FrustumBox view;
};

// The id's first position among the ids the loaded table holds, or -1.
std::int32_t type_index_of(const std::uint8_t* rdram, std::uint32_t world, std::uint16_t id) {
    const std::uint32_t table = load_u32(rdram, world + wp::world::type_id_table);
    const std::int32_t count = level::counted_held(rdram, table, 2);
    for (std::int32_t i = 0; i < count; ++i)
        if (load_u16(rdram, table + 8 + 2 * static_cast<std::uint32_t>(i)) == id) return i;
    return -1;
}

void queue_emitter(std::uint8_t* rdram, const Pass& pass, std::uint32_t model) {
    const bool that_type = load_u16(rdram, model + cm::type_index) == pass.emitter_only_in_mode0;
    if (that_type && !pass.queue_that_type) return;
    wp::append_capped(rdram, pass.world + wp::world::emitters, pass.world + wp::world::emitter_count, model);
}

bool in_planes(std::uint8_t* rdram, MipsContext* ctx, const Pass& pass, std::uint32_t box) {
    return call(rdram, ctx, view_helper_a, {pass.camera + camera::frustum_planes, box}) != 0;
}

// The owner's switch bit set decides whether a model with a switch id 5001-5449 is shown.
void apply_switch_bits(std::uint8_t* rdram, const Pass& pass, std::uint32_t type, std::uint16_t id) {
    if (pass.owner == 0 || id < wp::first_bit_switch || id > wp::last_bit_switch) return;
    const wp::SwitchBit bit = wp::switch_bit(pass.owner, id);
    const std::uint32_t bits = wp::kind_bits(rdram, type);
    wp::set_kind_bits(rdram, type, (load_u32(rdram, bit.word) & bit.mask) != 0 ? bits | et::shown : bits & ~et::shown);
}

// Switch ids 60-74 follow the shown-ids word: shown, or cleared of every switch bit.
void apply_shown_ids(std::uint8_t* rdram, const Pass& pass, std::uint32_t type, std::uint16_t id) {
    const auto signed_id = static_cast<std::int16_t>(id);
    if (signed_id < first_shown_id || signed_id > last_shown_id) return;
    const std::uint32_t bits = wp::kind_bits(rdram, type);
    if ((pass.shown_ids >> (signed_id - first_shown_id) & 1) != 0)
        wp::set_kind_bits(rdram, type, bits | et::shown);
    else
        wp::set_kind_bits(rdram, type, bits & ~(et::shown | et::switchable | et::never_drawn));
}

// A model without a type record has no kind bits to admit it or switch state to show it:
// the pass leaves it alone.
void draw_cell_model(std::uint8_t* rdram, MipsContext* ctx, const Pass& pass, std::uint32_t cell, std::uint32_t model,
                     std::uint32_t index) {
    const std::uint32_t type = load_u32(rdram, model + cm::type_record);
    if (type == 0 || !pass.masks.admit(wp::kind_bits(rdram, type))) return;
    vexo::store_u32(rdram, model + cm::cell_handle, load_u32(rdram, cell + cells::loaded::handle));
    if (load_u32(rdram, wp::keep_model_entries) == 0) call(rdram, ctx, obj_reload_model, {model, pass.camera});

    const bool emitter = (load_u16(rdram, model + cm::flags) & cm::flag_emitter) != 0;
    const bool queued = emitter && (load_u32(rdram, type + et::event_bits) & et::event_when_hidden) != 0;
    if (queued) queue_emitter(rdram, pass, model);

    if (load_u32(rdram, pass.world + wp::world::camera_cell_loaded) != 0) {
        const auto column = static_cast<std::uint32_t>(vexo::load_s16(rdram, cell + cells::loaded::column));
        const auto row = static_cast<std::uint32_t>(vexo::load_s16(rdram, cell + cells::loaded::row));
        if (call(rdram, ctx, cellgrid_test, {pass.world + wp::world::camera_cell, column, row, index}) == 0) return;
    }
    if (!wp::box_overlaps(rdram, model + cm::box_min, pass.view) || !in_planes(rdram, ctx, pass, model + cm::box_min)) return;
    if (emitter && !queued) queue_emitter(rdram, pass, model);

    const std::uint16_t id = load_u16(rdram, model + cm::switch_id);
    apply_switch_bits(rdram, pass, type, id);
    if ((wp::kind_bits(rdram, type) & (et::switchable | et::never_drawn)) != 0) return;
    apply_shown_ids(rdram, pass, type, id);
    if ((wp::kind_bits(rdram, type) & (et::shown | et::always_shown)) == 0) return;
    if ((load_u16(rdram, model + cm::flags) & cm::flag_sorted) == 0)
        call(rdram, ctx, obj_model_draw_lod, {model, pass.camera});
    else
        wp::append_capped(rdram, pass.world + cells::world::model_list, pass.world + cells::world::model_list_count, model);
}

void draw_cell(std::uint8_t* rdram, MipsContext* ctx, const Pass& pass, std::uint32_t cell) {
    const std::uint32_t data = load_u32(rdram, load_u32(rdram, cell + cells::loaded::handle));
    const wp::Elements models = wp::cell_elements(rdram, ctx, data, cells::block::models);
    for (std::uint32_t k = 0; k < models.count; ++k) draw_cell_model(rdram, ctx, pass, cell, models.first + cm::size * k, k);
    wp::draw_cell_objects(rdram, ctx, pass.world, pass.camera, cell, pass.masks, pass.view);
}

// The region countdown steps only for a camera whose owner does not hold it; a camera no
// large record owns holds it too.
bool countdown_runs(std::uint8_t* rdram, MipsContext* ctx, const Pass& pass) {
    if (!(vexo::load_f32(rdram, pass.world + wp::world::countdown) > 0.0f)) return false;
    if (call(rdram, ctx, current_rec_field38, {}) != 0) return false;
    return pass.owner != 0 && vexo::load_f32(rdram, pass.owner + wp::large::countdown_hold) <= 0.0f;
}

}  // namespace

// a0 world record, a1 camera record.
GAME_FUNCTION(scene_draw_world) {
    Pass pass{};
    pass.world = vexo::arg_u32(ctx, 0);
    pass.camera = vexo::arg_u32(ctx, 1);
    pass.masks = wp::kind_masks(rdram);
    vexo::store_u32(rdram, pass.world + cells::world::model_list_count, 0);
    const std::uint32_t mode = load_u32(rdram, wp::mode_word);
    if (load_u32(rdram, wp::per_cell_always) == 0 && mode != 0) {
        call(rdram, ctx, scene_draw_static_dl, {pass.world, pass.camera});
        return;
    }
    pass.owner = call(rdram, ctx, bigrec_find_by_camera, {pass.camera});
    pass.emitter_only_in_mode0 = type_index_of(rdram, pass.world, emitter_only_in_mode0);
    if (pass.owner != 0) {
        pass.queue_that_type = pass.emitter_only_in_mode0 != -1 && mode == 0;
        pass.shown_ids = load_u32(rdram, pass.owner + wp::large::shown_ids);
    }
    pass.view = wp::frustum_box(rdram, pass.camera);

    wp::write_pass_start(rdram);
    call(rdram, ctx, gfx_state_clear, {});
    vexo::store_u32(rdram, pass.world + cells::world::model_list_count, 0);
    wp::write_clip_ratio(rdram, pass.owner != 0 &&
                                    (load_u32(rdram, pass.owner + wp::large::view_flags) & wp::large::clip_ratio_one) != 0);
    for (std::uint32_t i = 0, cells = wp::loaded_cell_count(rdram, pass.world); i < cells; ++i) {
        const std::uint32_t cell = wp::loaded_cell_at(pass.world, i);
        if (wp::cell_overlaps(rdram, load_u32(rdram, cell + cells::loaded::cell_entry), pass.view))
            draw_cell(rdram, ctx, pass, cell);
    }
    call(rdram, ctx, gfx_draw_model_pair, {});

    call(rdram, ctx, view_weather_update, {pass.world});
    call(rdram, ctx, view_water_step, {});
    call(rdram, ctx, scene_pulse_decay, {pass.world});
    if (countdown_runs(rdram, ctx, pass)) call(rdram, ctx, scene_countdown_step, {pass.world});
}

}  // namespace game
