// The scene transition: fade out to a colour of the fade table, load the requested scene at
// the top of the fade, fade back in; and the full-screen rectangle that shows the fade.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_set_records.hpp"
#include "frame_driver_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace fd = frame_driver;
using abi::call;

// Arguments to world_index_entries: match any entry with the given id, and stop at the first
// match.
constexpr std::uint32_t any_entry = 0xFFFFFFFFu;
constexpr std::uint32_t first_match_only = 1;
constexpr std::uint32_t hud_source_camera = 0x6DC;  // word of the HUD source record

void set_state(std::uint8_t* rdram, std::uint32_t w, std::int32_t state) {
    vexo::store_u32(rdram, w + fd::world::transition_state, static_cast<std::uint32_t>(state));
}

// Each fade kind selects one fixed-size record of the fade table, holding its target level and
// colour.
std::uint32_t fade_entry(const std::uint8_t* rdram, std::uint32_t w) {
    return fd::fade_table + fd::fade_entry_size * vexo::load_u32(rdram, w + fd::world::fade_kind);
}

float fade_target(const std::uint8_t* rdram, std::uint32_t w) {
    return vexo::load_f32(rdram, fade_entry(rdram, w) + fd::fade_target);
}

// A non-zero result means found. world_index_entries is given the world's index_entry word, and
// load_requested then reads the scene index from that entry.
std::uint32_t find_request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, std::uint32_t id) {
    return call(rdram, ctx, world_index_entries, {w, any_entry, id, w + fd::world::index_entry, first_match_only});
}

// The requested scene replaces the loaded one: by its world-index entry when the id was
// found there, else by the id taken as a scene index.
void load_requested(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w) {
    const std::uint32_t requested = vexo::load_u32(rdram, w + fd::world::requested_id);
    // The id is recorded as loaded before scene_setup runs.
    vexo::store_u32(rdram, w + fd::world::loaded_request, requested);
    const std::uint32_t found = vexo::load_u32(rdram, w + fd::world::request_found);
    // The entry's scene number is a signed 16-bit value widened to 32 bits.
    const std::uint32_t index =
        found != 0 ? static_cast<std::uint32_t>(vexo::load_s16(rdram, w + fd::world::index_entry_scene)) : requested;
    call(rdram, ctx, scene_setup, {w, index, found});
}

void load_held(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w) {
    set_state(rdram, w, fd::fade_in_held);
    // A negative id is taken as the complement of a scene index with no lookup: -4 becomes 3, and
    // found is 0. A non-negative id is looked up in the world index.
    const std::int32_t requested = vexo::load_s32(rdram, w + fd::world::requested_id);
    if (requested < 0) {
        vexo::store_u32(rdram, w + fd::world::requested_id, static_cast<std::uint32_t>(~requested));
        vexo::store_u32(rdram, w + fd::world::request_found, 0);
    } else {
        vexo::store_u32(rdram, w + fd::world::request_found,
                        find_request(rdram, ctx, w, static_cast<std::uint32_t>(requested)));
    }
    load_requested(rdram, ctx, w);
    // The world copies both state words from the globals only when the first one differs and
    // game_mode_is_one is non-zero.
    const std::uint32_t state_c4 = vexo::load_u32(rdram, fd::state_word_c4);
    if (vexo::load_u32(rdram, w + fd::world::state_word_c4) != state_c4 && call(rdram, ctx, game_mode_is_one, {}) != 0) {
        vexo::store_u32(rdram, w + fd::world::state_word_c4, state_c4);
        vexo::store_u32(rdram, w + fd::world::state_word_c8, vexo::load_u32(rdram, fd::state_word_c8));
    }
}

// Always looks the id up, then posts the scene name to the HUD after loading, but only when
// table_word_at gives a source record.
void load_running(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w) {
    set_state(rdram, w, fd::fade_in_running);
    vexo::store_u32(rdram, w + fd::world::request_found,
                    find_request(rdram, ctx, w, vexo::load_u32(rdram, w + fd::world::requested_id)));
    load_requested(rdram, ctx, w);
    const std::uint32_t source = call(rdram, ctx, table_word_at, {0});
    if (source == 0) return;
    const std::uint32_t name = w + fd::world::scene_name;
    call(rdram, ctx, hud_msg_post_keyed,
         {camera_set::record, vexo::load_u32(rdram, source + hud_source_camera), name, name,
          vexo::load_u32(rdram, fd::name_hold_time)});
}

// Fading out: the level climbs to the target; a level at the target loads the scene.
void fade_out(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, std::int32_t state) {
    // Each step adds frame_time_factor and clamps at the target, so the level lands exactly on it
    // and the inequality ends. With target 1.0, level 0.9 and a factor of 0.25, one step stores
    // 1.0 and the next step loads. The load functions switch the state to fade-in before
    // scene_setup runs.
    const float level = vexo::load_f32(rdram, w + fd::world::fade_level);
    const float target = fade_target(rdram, w);
    if (level != target) {
        const float next = level + vexo::load_f32(rdram, math::frame_time_factor);
        vexo::store_f32(rdram, w + fd::world::fade_level, next > target ? target : next);
        return;
    }
    if (state == fd::fade_out_held) {
        load_held(rdram, ctx, w);
    } else {
        load_running(rdram, ctx, w);
    }
}

// Each step subtracts frame_time_factor, clamped at 0; the state returns to idle on the step after
// the level reaches 0.
void fade_in(std::uint8_t* rdram, std::uint32_t w) {
    const float level = vexo::load_f32(rdram, w + fd::world::fade_level);
    if (level == 0.0f) {
        set_state(rdram, w, fd::idle);
        return;
    }
    const float next = level - vexo::load_f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, w + fd::world::fade_level, next < 0.0f ? 0.0f : next);
}

// Alpha is the level's share of the target times a scale: the held states use a double scale, the
// running states a float scale. A level at half the target gives half the scale, truncated toward
// zero and then cut to its low 8 bits.
std::uint8_t fade_alpha(const std::uint8_t* rdram, std::uint32_t w, std::int32_t state, float target) {
    const float level = vexo::load_f32(rdram, w + fd::world::fade_level);
    double alpha = 0.0;
    if (state == fd::fade_out_held || state == fd::fade_in_held) {
        alpha = static_cast<double>(level) * vexo::load_f64(rdram, fd::fade_scale_held) / static_cast<double>(target);
    } else {
        alpha = level * vexo::load_f32(rdram, fd::fade_scale_running) / target;
    }
    return static_cast<std::uint8_t>(abi::truncate_to_s32(alpha));
}

}  // namespace

// a0 world record.
GAME_FUNCTION(scene_transition_step) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    // States other than the four fade states are left unchanged.
    const std::int32_t state = vexo::load_s32(rdram, w + fd::world::transition_state);
    if (state == fd::fade_out_held || state == fd::fade_out_running) {
        fade_out(rdram, ctx, w, state);
    } else if (state == fd::fade_in_held || state == fd::fade_in_running) {
        fade_in(rdram, w);
    }
}

// a0 world record.
GAME_FUNCTION(scene_fade_draw) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::int32_t state = vexo::load_s32(rdram, w + fd::world::transition_state);
    // Only states from fade_out_held through fade_in_running are drawn. A zero target is skipped,
    // which keeps fade_alpha from dividing by zero.
    if (state < fd::fade_out_held || state > fd::fade_in_running) return;
    const float target = fade_target(rdram, w);
    if (target == 0.0f) return;

    const std::uint32_t entry = fade_entry(rdram, w);
    // The 8-byte stack frame holds the RGBA colour passed by address: RGB from the fade entry,
    // alpha from the fade level.
    const abi::StackFrame frame(ctx, 8);
    const std::uint32_t colour = frame.at(0);
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, colour + i, vexo::load_u8(rdram, entry + fd::fade_colour + i));
    vexo::store_u8(rdram, colour + 3, fade_alpha(rdram, w, state, target));
    // The rectangle covers the screen from 0,0 to the current screen width and height.
    call(rdram, ctx, frame_overlay_dl,
         {fd::main_record, colour, 0, 0, vexo::load_u32(rdram, fd::screen_width), vexo::load_u32(rdram, fd::screen_height)});
}

}  // namespace game
