// The per-frame work on a camera's area texture layers: nodes are taken up for the layers
// the camera's area enables, every active node fades, scrolls, drifts and follows its
// height, and nodes whose layer has faded out return to the free list.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "layer_records.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Game-data addresses read each frame; those marked f64 are read as doubles, the rest as floats.
constexpr std::uint32_t frame_time = math::frame_time_factor;
constexpr std::uint32_t scroll_time = 0x80104E84;
constexpr std::uint32_t limit_share = 0x800FB91C;
constexpr std::uint32_t limit_share_cap = 0x800FB920;
constexpr std::uint32_t new_node_start = 0x800FB924;
constexpr std::uint32_t fade_maximum = 0x800FB8A0;  // f64
constexpr std::uint32_t fade_maximum_value = 0x800FB8A8;
constexpr std::uint32_t fade_floor = 0x800FB8B0;    // f64
constexpr std::uint32_t scroll_factor_s = 0x800FB8B8;  // f64
constexpr std::uint32_t scroll_factor_t = 0x800FB8C8;  // f64
constexpr std::uint32_t scroll_wrap = 0x800FB8C0;

// The four starting values that fill_node writes. take_up_layers uses one loaded value for three
// of them and 0 for the base height, while layer_node_init takes all four from its arguments.
struct NodeStart {
    float drift_factor;
    float offset_scale;
    float base_height;
    float opacity_scale;
};

// Binds the node to its table entry and layer bit, hands its texture slot to tex_helper_a, then
// zeroes scroll, fade and drift. A new node therefore starts fully transparent and unscrolled, and
// step_fade ramps it in.
void fill_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t node, std::uint32_t entry, std::uint32_t bit,
               const NodeStart& start) {
    store_u32(rdram, node + layer::node::entry, entry);
    vexo::store_u16(rdram, node + layer::node::bit, static_cast<std::uint16_t>(bit));
    // The texture id is read as a signed halfword and sign-extended before it is passed as a word
    // argument.
    abi::call(rdram, ctx, tex_helper_a,
              {node + layer::node::texture,
               static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, entry + layer::entry::texture_id)))});
    for (std::uint32_t field : {layer::node::scroll_s, layer::node::scroll_t, layer::node::fade, layer::node::drift})
        store_f32(rdram, node + field, 0.0f);
    store_f32(rdram, node + layer::node::drift_factor, start.drift_factor);
    store_f32(rdram, node + layer::node::start_a, start.offset_scale);
    store_f32(rdram, node + layer::node::base_height, start.base_height);
    store_f32(rdram, node + layer::node::start_b, start.opacity_scale);
}

// The first free node moved to the back of the active list, or 0.
std::uint32_t take_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set) {
    // The free list's head word doubles as its emptiness test: 0 means no free node, and nothing
    // is moved.
    const std::uint32_t node = load_u32(rdram, set + layer::set::free_list + layer::set::list_head);
    if (node == 0) return 0;
    // The node is unlinked from the free list before it is appended to the active list, so it is
    // never linked into both at once.
    abi::call(rdram, ctx, list_remove, {set + layer::set::free_list, node});
    abi::call(rdram, ctx, list_push_back, {set + layer::set::active_list, node});
    return node;
}

// The inverse of take_node. Pushing to the front of the free list makes this node the next one
// take_node hands out.
void release_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t node) {
    abi::call(rdram, ctx, list_remove, {set + layer::set::active_list, node});
    abi::call(rdram, ctx, list_push_front, {set + layer::set::free_list, node});
}

// What the camera's area says about the layers this frame.
struct AreaView {
    // The defaults (floor 0, not above, no offset) are what read_area returns when the camera has
    // no floor triangle or the triangle has no region record.
    float floor = 0.0f;
    bool above = false;
    float limit_offset = 0.0f;
};

AreaView read_area(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t camera_record) {
    AreaView area;
    const std::uint32_t tri = load_u32(rdram, camera_record + camera::floor_triangle);
    if (tri == 0) return area;
    const std::uint32_t region = abi::call(rdram, ctx, scene_rec136_get, {level::world_record, tri});
    if (region == 0) return area;
    // The query gets the triangle and the camera's x and z words (position and position + 8). It
    // leaves the floor height under the camera in f0, which the next line reads.
    abi::call(rdram, ctx, coll_tri_point_query,
              {tri, load_u32(rdram, camera_record + camera::position), load_u32(rdram, camera_record + camera::position + 8)});
    area.floor = vexo::fpr_f32(ctx, 0);
    // The limit offset is worked out only while the region's state bit is on. Example: eye 10,
    // limit 30, share factor 0.5 gives share 10; a cap of 4 lowers it to 4, so limit_offset is 26
    // and above is true.
    if ((load_u32(rdram, region + level::region::state) & level::region::state_on) != 0) {
        // The 16-byte frame holds the vector vec3_set_from_obj fills; its second float, at +4, is
        // taken as the eye height.
        abi::StackFrame frame(ctx, 0x10);
        abi::call(rdram, ctx, vec3_set_from_obj, {frame.at(0), camera_record});
        const float eye_height = load_f32(rdram, frame.at(4));
        const float limit = load_f32(rdram, region + level::region::level);
        float share = load_f32(rdram, limit_share) * (limit - eye_height);
        const float cap = load_f32(rdram, limit_share_cap);
        // The cap only lowers the share. With the eye above the limit the share is negative and
        // passes through unchanged.
        if (cap < share) share = cap;
        area.above = limit > eye_height;
        area.limit_offset = limit - share;
    }
    // The area bits are published only here, so on either early return the global keeps the
    // previous frame's bits.
    vexo::store_u16(rdram, layer::area_bits, vexo::load_u16(rdram, region + layer::region_layer_bits));
    return area;
}

// Each table entry i whose bit the area enables, that has a texture and that is not yet active,
// gets a node. The bit is marked active whether or not a node was filled.
void take_up_layers(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t area_bits) {
    const std::uint32_t table = load_u32(rdram, layer::table);
    const auto count = static_cast<std::int32_t>(load_u32(rdram, layer::table_count));
    const NodeStart start{load_f32(rdram, new_node_start), load_f32(rdram, new_node_start), 0.0f,
                          load_f32(rdram, new_node_start)};
    // Stopping at 32 keeps 1u << i within the width of the bit word.
    for (std::int32_t i = 0; i < count && i < 32; ++i) {
        const std::uint32_t bit = 1u << i;
        const std::uint32_t entry = table + layer::entry::size * static_cast<std::uint32_t>(i);
        const std::int16_t texture_id = vexo::load_s16(rdram, entry + layer::entry::texture_id);
        // The active bits are reread on every pass, so bits set on earlier passes are kept in the
        // store below.
        const std::uint16_t active = vexo::load_u16(rdram, set + layer::set::active_bits);
        if ((area_bits & bit) == 0 || texture_id == layer::entry::no_texture || (active & bit) != 0) continue;
        const std::uint32_t node = take_node(rdram, ctx, set);
        if (node != 0 && texture_id != layer::entry::unset_texture) fill_node(rdram, ctx, node, entry, bit, start);
        vexo::store_u16(rdram, set + layer::set::active_bits, static_cast<std::uint16_t>(active | bit));
    }
}

// Fading in, the fade is clamped to fade_maximum_value once it passes the f64 maximum. Fading out,
// it snaps to exactly 0 below fade_floor, and layer_node_update treats that exact 0 as "faded
// out".
void step_fade(std::uint8_t* rdram, std::uint32_t node, float change, bool fading_in) {
    float fade = load_f32(rdram, node + layer::node::fade);
    if (fading_in) {
        fade = fade + change;
        if (static_cast<double>(fade) > vexo::load_f64(rdram, fade_maximum)) fade = load_f32(rdram, fade_maximum_value);
    } else {
        fade = fade - change;
        if (static_cast<double>(fade) < vexo::load_f64(rdram, fade_floor)) fade = 0.0f;
    }
    store_f32(rdram, node + layer::node::fade, fade);
}

// The wrap is applied by one subtraction, so only upward overflow is handled. A single step larger
// than the wrap leaves the value still above it.
void step_scroll(std::uint8_t* rdram, std::uint32_t at, std::uint32_t factor, float k) {
    const float wrap = load_f32(rdram, scroll_wrap);
    float value = static_cast<float>(static_cast<double>(load_f32(rdram, at)) + vexo::load_f64(rdram, factor) * k);
    if (value > wrap) value -= wrap;
    store_f32(rdram, at, value);
}

}  // namespace

// a0 layer set, a1 camera.
GAME_FUNCTION(view_model_pass) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera_record = vexo::arg_u32(ctx, 1);
    // Nothing happens unless the world record holds the ready value and layers are not disabled.
    if (load_u32(rdram, level::world_record) != layer::world_state_ready || load_u32(rdram, layer::disabled) != 0) return;
    const AreaView area = read_area(rdram, ctx, camera_record);
    // This is the global, not the AreaView: either the bits read_area just stored or the previous
    // frame's.
    const std::uint32_t area_bits = vexo::load_u16(rdram, layer::area_bits);
    take_up_layers(rdram, ctx, set, area_bits);
    // With no area bits, active nodes are not stepped at all this frame, so their fades neither
    // fall nor reach the release below.
    if (area_bits == 0) return;
    std::uint32_t node = load_u32(rdram, set + layer::set::active_list + layer::set::list_head);
    while (node != 0) {
        // The successor is saved before the update, because release_node may unlink this node.
        const std::uint32_t next = load_u32(rdram, node + layer::node::next);
        const std::uint32_t faded_out =
            abi::call(rdram, ctx, layer_node_update,
                      {node, area_bits, math::bits(area.floor), area.above ? 1u : 0u, math::bits(area.limit_offset), camera_record});
        if (faded_out == 1) {
            const std::uint16_t active = vexo::load_u16(rdram, set + layer::set::active_bits);
            // Only this node's bit is cleared, so its layer can be taken up again on a later frame
            // if the area enables it.
            vexo::store_u16(rdram, set + layer::set::active_bits,
                            static_cast<std::uint16_t>(active & ~vexo::load_u16(rdram, node + layer::node::bit)));
            release_node(rdram, ctx, set, node);
        }
        node = next;
    }
}

// a0 node, a1 area layer bits, a2 floor height, a3 eye above the area's limit, stack: the
// height added above the limit, the camera. v0 = 1 once the node has faded out.
GAME_FUNCTION(layer_node_update) {
    const std::uint32_t node = vexo::arg_u32(ctx, 0);
    const std::uint32_t area_bits = vexo::arg_u32(ctx, 1);
    const float floor = math::float_arg(ctx, 2);
    const bool above = vexo::arg_u32(ctx, 3) != 0;
    const float limit_offset = math::stack_float_arg(rdram, ctx, 0);
    const std::uint32_t camera_record = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t entry = load_u32(rdram, node + layer::node::entry);
    const float dt = load_f32(rdram, frame_time);

    const bool shown = (area_bits & vexo::load_u16(rdram, node + layer::node::bit)) != 0;
    // A hidden node whose fade is already 0 reports 1 at once. A node whose fade reaches 0 this
    // frame still returns 0 and is released on the next pass.
    if (!shown && load_f32(rdram, node + layer::node::fade) == 0.0f) {
        vexo::return_s32(ctx, 1);
        return;
    }
    // The fade changes by the entry's rate times the frame time: upward while the area enables the
    // node's bit, downward otherwise.
    step_fade(rdram, node, load_f32(rdram, entry + layer::entry::fade_rate) * dt, shown);
    // Drift only accumulates and has no bound.
    store_f32(rdram, node + layer::node::drift,
              load_f32(rdram, node + layer::node::drift) +
                  dt * load_f32(rdram, entry + layer::entry::drift_rate) * load_f32(rdram, node + layer::node::drift_factor));
    // Both axes share k and differ only by their f64 factors.
    const float k = load_f32(rdram, scroll_time) * dt * load_f32(rdram, entry + layer::entry::scroll_speed);
    step_scroll(rdram, node + layer::node::scroll_s, scroll_factor_s, k);
    step_scroll(rdram, node + layer::node::scroll_t, scroll_factor_t, k);

    // Example: base 0 plus entry offset 2, with the eye above the limit and the camera unposed,
    // adds limit_offset 26 and stores 28. Otherwise following the camera takes precedence over
    // following the floor.
    float height = load_f32(rdram, node + layer::node::base_height) + load_f32(rdram, entry + layer::entry::height_offset);
    const bool camera_posed = load_u32(rdram, camera_record + camera::pose_word) != 0;
    const std::uint8_t flags = vexo::load_u8(rdram, entry + layer::entry::flags);
    if (!above || camera_posed) {
        if ((flags & layer::entry::follows_camera) != 0)
            height += load_f32(rdram, camera_record + camera::eye + 4) * load_f32(rdram, entry + layer::entry::camera_factor);
        else if ((flags & layer::entry::follows_floor) != 0)
            height += floor;
    }
    if (above && !camera_posed) height += limit_offset;
    store_f32(rdram, node + layer::node::height, height);
    vexo::return_s32(ctx, 0);
}

// a0 node, a1 entry, a2 bit, a3 drift factor, stack: offset scale, base height, opacity scale.
GAME_FUNCTION(layer_node_init) {
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    // An entry whose texture id is unset leaves the node untouched.
    if (vexo::load_s16(rdram, entry + layer::entry::texture_id) == layer::entry::unset_texture) return;
    // a3 arrives in a float register and the other three values come from stack slots 0 to 2.
    fill_node(rdram, ctx, vexo::arg_u32(ctx, 0), entry, vexo::arg_u32(ctx, 2),
              {math::float_arg(ctx, 3), math::stack_float_arg(rdram, ctx, 0), math::stack_float_arg(rdram, ctx, 1),
               math::stack_float_arg(rdram, ctx, 2)});
}

// a0 layer set: v0 = a node moved from the free to the active list, or 0.
GAME_FUNCTION(layer_node_take) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(take_node(rdram, ctx, vexo::arg_u32(ctx, 0))));
}

// a0 layer set, a1 active node: back to the front of the free list.
GAME_FUNCTION(layer_node_release) { release_node(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

}  // namespace game
