// Widgets that draw a 3D model inside a front-end screen: one turns a model of its choice slowly
// about two axes, the other shows one fixed model turned with the widget's age. Both fill the
// frame area, set up the front-end view and draw the model while the environment colour follows
// the widget's opacity, so the model fades with the screen.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../gfx/model_object_records.hpp"
#include "../scene/camera_records.hpp"
#include "../scene/frame_driver_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "results_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace rs = results_screen;
namespace vp = results_screen::viewport;
namespace mg = model_object_globals;
namespace fd = frame_driver;

// The front-end view is the main camera record, so draw_model overwrites its fe_view_word_120 and
// fe_view_value before each model draw that finds its model.
constexpr std::uint32_t fe_view = camera::main_camera;
// When this bit of the game state's active bits is set, the turning widget yaws at the fast rate
// and also pitches; when it is clear, the widget only yaws, at the plain rate.
constexpr std::uint32_t turn_fast_bit = 0x10000;

// Constants of the turning widget in the game data.
constexpr std::uint32_t yaw_rate = 0x800F7880;
constexpr std::uint32_t fast_yaw_rate = 0x800F7884;
constexpr std::uint32_t fast_pitch_rate = 0x800F7888;
// Yaw and pitch are kept below this value by wrapped; draw multiplies them by the angle factor
// before they reach the matrix.
constexpr std::uint32_t full_turn = 0x800F788C;
// The colour override stays off only while the widget's effective opacity exactly equals this
// value.
constexpr std::uint32_t plain_opacity = 0x800F7890;
constexpr std::uint32_t viewport_colour = 0x800F7894;
constexpr std::uint32_t viewport_view_value = 0x800F7898;
// The vertical placement is placement_base - parent_y * placement_factor / screen height, so the
// model moves with its parent; e.g. base 10, factor 240, parent y 60 and height 240 give y = 10 -
// 60 = -50.
constexpr std::uint32_t placement_factor = 0x800F789C;
constexpr std::uint32_t placement_base = 0x800F78A0;
constexpr std::uint32_t viewport_scale = 0x800F78A4;
constexpr std::uint32_t viewport_angle_factor = 0x800F78A8;
// And of the fixed model.
constexpr std::int32_t fixed_model_id = 3600;
constexpr std::uint32_t fixed_colour = 0x800F79A0;
constexpr std::uint32_t fixed_view_value = 0x800F79A4;
constexpr std::uint32_t fixed_scale = 0x800F79A8;
constexpr std::uint32_t fixed_angle_factor = 0x800F79AC;

constexpr float viewport_x = 70.0f;
constexpr float model_z = -400.0f;
constexpr float fixed_y = -60.0f;

using screen_helpers::bits;
using screen_helpers::f32;

// The inputs of one draw_model call, filled fresh by each draw message from game data and the
// widget's state.
struct ModelDraw {
    std::int32_t model_id;
    float colour_level;
    float view_value;
    // One of two matrix buffers, picked by frame parity, so consecutive frames write different
    // buffers.
    std::uint32_t matrix_out;
    // This value is written to model_env_override only around the draw itself, and that word is
    // zeroed again afterwards.
    bool override_colour;
    float x, y, z, scale;
    float yaw;
    // When false, only the yaw rotation goes into the matrix.
    bool with_pitch;
    float pitch;
};

// Fills the frame area and, when the model library holds the model, draws it with the matrix
// built from the placement, scale and angles; the colour override is on only around the draw.
void draw_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const ModelDraw& d) {
    // The 64-byte frame on the emulated stack has room for a 4 by 4 float matrix and lasts until
    // draw_model returns.
    abi::StackFrame frame(ctx, 64);
    const std::uint32_t matrix = frame.at(0);
    abi::call(rdram, ctx, math_mtx_identity, {matrix});
    vexo::store_u32(rdram, rs::scene_draw_flag, 0);
    // scene_find_id gives -1 when the model library lacks the id, which skips the whole model draw
    // below.
    const auto index = static_cast<std::int32_t>(
        abi::call(rdram, ctx, scene_find_id, {world::record, static_cast<std::uint32_t>(d.model_id)}));
    const float level = d.colour_level;
    // Alpha is level * opacity, clamped to at least 0 and at most level; with level 1.0, an
    // opacity of 0.5 gives 0.5, 1.2 gives 1.0 and -0.1 gives 0.
    const float alpha = std::min(std::max(level * f32(rdram, obj + uiobj::eff_opacity), 0.0f), level);
    // Red, green and blue all take the colour level, so only alpha follows the opacity.
    for (std::uint32_t c = 0; c < 3; ++c) vexo::store_f32(rdram, rs::model_env_color + 4 * c, level);
    vexo::store_f32(rdram, rs::model_env_color + 12, alpha);
    // The frame fill covers the whole screen, from 0 to the screen width and height, whether or
    // not the model is found.
    abi::call(
        rdram, ctx, frame_fill_dl,
        {fd::main_record, 0, vexo::load_u32(rdram, fd::screen_width), 0, vexo::load_u32(rdram, fd::screen_height), 0});
    if (index != -1) {
        vexo::store_u32(rdram, rs::model_env_override, d.override_colour ? 1u : 0u);
        vexo::store_u32(rdram, fe_view + rs::fe_view_word_120, 0);
        vexo::store_f32(rdram, fe_view + rs::fe_view_value, d.view_value);
        abi::call(rdram, ctx, tex_set_palette_mode, {});
        // The view setup runs after the two view fields are written, so it takes up this widget's
        // values.
        abi::call(rdram, ctx, view_setup_dl, {fe_view, 0});
        abi::call(rdram, ctx, math_mtx_identity, {matrix});
        // The matrix gets its translation first, then a uniform scale, then the yaw and the
        // optional pitch through the prerotate calls.
        abi::call(rdram, ctx, math_mtx_translation, {matrix, bits(d.x), bits(d.y), bits(d.z)});
        abi::call(rdram, ctx, math_mtx_scale_rows, {matrix, bits(d.scale), bits(d.scale), bits(d.scale)});
        abi::call(rdram, ctx, math_mtx_prerotate_y, {matrix, bits(d.yaw)});
        if (d.with_pitch) abi::call(rdram, ctx, math_mtx_prerotate_x, {matrix, bits(d.pitch)});
        // Rows y and z are exchanged before math_mtx_f2l writes the result into matrix_out, which
        // the model draw then uses.
        abi::call(rdram, ctx, math_mtx_swap_rows_yz, {matrix});
        abi::call(rdram, ctx, math_mtx_f2l, {matrix, d.matrix_out});
        const std::uint32_t entry =
            abi::call(rdram, ctx, scene_table58_entry, {world::record, static_cast<std::uint32_t>(index)});
        abi::call(rdram, ctx, gfx_state_clear, {});
        abi::call(rdram, ctx, gfx_draw_model_set1, {entry, d.matrix_out, rs::model_draw_params, 0, 0xFFFFFFFFu});
        abi::call(rdram, ctx, gfx_draw_model_pair, {});
    }
    // The 2D state reset and the override clear run on both paths, so later drawing does not
    // inherit this widget's settings.
    abi::call(rdram, ctx, gfx2d_reset_state, {});
    vexo::store_u32(rdram, rs::model_env_override, 0);
}

// Bit 0 of the frame parity word selects buffer 0 or 1 for the matrix.
std::uint32_t parity(const std::uint8_t* rdram) { return vexo::load_u32(rdram, mg::frame_parity) & 1; }

// An angle that reached a full turn loses one turn; a step longer than a turn is caught up on
// the following updates.
float wrapped(float angle, float turn) { return angle >= turn ? angle - turn : angle; }

}  // namespace

// The create message stores the setup words, tick advances the angles, and draw draws the model;
// every message returns 0.
GAME_FUNCTION(scr_model_viewport_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // A local block of vp::size bytes per object; each branch needs a nonzero block, and create
    // and tick also need a nonzero a2.
    const std::uint32_t local = abi::call(rdram, ctx, obj_local_data, {obj, vp::size});
    if (local != 0 && msg == uimsg::create && a2 != 0) {
        // The create argument points at three words: the model id, the turning speed and a word
        // kept in word_10.
        vexo::store_u32(rdram, local + vp::model_id, vexo::load_u32(rdram, a2));
        vexo::store_u32(rdram, local + vp::speed, vexo::load_u32(rdram, a2 + 4));
        vexo::store_u32(rdram, local + vp::word_10, vexo::load_u32(rdram, a2 + 8));
    } else if (local != 0 && msg == uimsg::tick && a2 != 0) {
        // Each tick adds rate * speed * dt to each angle; e.g. a rate of 2, a speed of 1.5 and a
        // dt of 0.5 add 1.5.
        const bool fast = (vexo::load_u32(rdram, game_state::state_active_bits) & turn_fast_bit) != 0;
        const float ry = fast ? f32(rdram, fast_yaw_rate) : f32(rdram, yaw_rate);
        // The pitch rate is 0 unless the fast bit is set, so the pitch holds still at the plain
        // rate.
        const float rx = fast ? f32(rdram, fast_pitch_rate) : 0.0f;
        const float speed = f32(rdram, local + vp::speed);
        const float dt = f32(rdram, a2);
        const float turn = f32(rdram, full_turn);
        // Only one turn is taken off per tick; with a turn of 360, an angle of 350 plus a step of
        // 20 gives 370, which is stored as 10.
        vexo::store_f32(rdram, local + vp::yaw, wrapped(f32(rdram, local + vp::yaw) + ry * speed * dt, turn));
        vexo::store_f32(rdram, local + vp::pitch, wrapped(f32(rdram, local + vp::pitch) + rx * speed * dt, turn));
    } else if (local != 0 && msg == uimsg::draw) {
        const std::uint32_t parent = vexo::load_u32(rdram, obj + uiobj::parent);
        // A widget without a parent is placed as if its parent's y were 0.
        const float parent_y = parent != 0 ? f32(rdram, parent + uiobj::y) : 0.0f;
        const float height = static_cast<float>(vexo::load_s32(rdram, fd::screen_height));
        const float angle_factor = f32(rdram, viewport_angle_factor);
        ModelDraw d{};
        d.model_id = vexo::load_s32(rdram, local + vp::model_id);
        d.colour_level = f32(rdram, viewport_colour);
        d.view_value = f32(rdram, viewport_view_value);
        d.matrix_out = local + vp::matrices + vp::matrix_size * parity(rdram);
        // The override is on whenever the screen is fading, that is, whenever the opacity differs
        // from the plain value.
        d.override_colour = f32(rdram, obj + uiobj::eff_opacity) != f32(rdram, plain_opacity);
        d.x = viewport_x;
        d.y = f32(rdram, placement_base) - parent_y * f32(rdram, placement_factor) / height;
        d.z = model_z;
        d.scale = f32(rdram, viewport_scale);
        d.yaw = f32(rdram, local + vp::yaw) * angle_factor;
        d.with_pitch = true;
        d.pitch = f32(rdram, local + vp::pitch) * angle_factor;
        draw_model(rdram, ctx, obj, d);
    }
    vexo::return_s32(ctx, 0);
}

// Only the draw message does any work: it draws the object, the model over it, then the children,
// and returns 1.
GAME_FUNCTION(scr_fixed_model_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg != uimsg::draw) return vexo::return_s32(ctx, 0);
    abi::call(rdram, ctx, obj_draw, {obj});
    ModelDraw d{};
    d.model_id = fixed_model_id;
    d.colour_level = f32(rdram, fixed_colour);
    d.view_value = f32(rdram, fixed_view_value);
    d.matrix_out = rs::fixed_model_matrices + vp::matrix_size * parity(rdram);
    // Unlike the turning widget, this model always draws with the override colour.
    d.override_colour = true;
    d.x = 0.0f;
    d.y = fixed_y;
    d.z = model_z;
    d.scale = f32(rdram, fixed_scale);
    // The yaw grows with the object's age, and with_pitch stays false from value initialisation,
    // so the model only turns about one axis.
    d.yaw = f32(rdram, obj + uiobj::age) * f32(rdram, fixed_angle_factor);
    draw_model(rdram, ctx, obj, d);
    abi::call(rdram, ctx, obj_draw_children, {obj, 1});
    vexo::return_s32(ctx, 1);
}

}  // namespace game
