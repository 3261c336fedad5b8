// The pose of an object's jointed model: one G_MTX matrix per model node from the object's
// two animation tracks, taken from the matrix pool into +0xB4; then the raised copy of one
// class of object, the model height offset, marker points, node attachments and the
// object's lighting record for the frame.

#include <array>
#include <optional>

#include "../math/anim_records.hpp"
#include "../math/game_math.hpp"
#include "../math/matrix_layout.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "pose_keys.hpp"
#include "pose_math.hpp"
#include "pose_node_pass.hpp"
#include "pose_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;
using vexo::store_u32;
namespace cx = pose::context;

constexpr std::uint32_t matrix_pool = 0x8013DD98;
constexpr std::uint32_t game_flags = 0x801659C8;
constexpr std::uint32_t frame_buffer_index = 0x80104E6C;
constexpr std::uint32_t world_record = 0x8013DC70;
constexpr std::uint32_t attachment_list = 0x8015B168;
constexpr std::uint32_t model_tag = 0x800F8E64;
constexpr std::uint32_t animation_table_tag = 0x800F8F74;
constexpr std::uint32_t request_flags = 4;

// The model item's animation id table: entry size, count, ids.
constexpr std::uint32_t id_table_chunk = 1;
constexpr std::uint32_t id_table_count = 0x04;
constexpr std::uint32_t id_table_first = 0x08;

constexpr std::uint32_t output_scale_start = 0x800F9004;
constexpr std::uint32_t output_scale_mode = 0x800F9008;
constexpr std::uint32_t output_scale_ceiling = 0x800F900C;
constexpr std::uint32_t root_scale = 0x800F9010;
constexpr std::uint32_t raise_factor_a = 0x800F9040;
constexpr std::uint32_t raise_factor_b = 0x800F9044;
constexpr std::uint32_t raise_factor_c = 0x800F9048;
constexpr std::uint32_t raised_packing_limit = 0x800F904C;
constexpr std::uint32_t height_depth_factor = 0x800F9050;  // f64
constexpr std::uint32_t height_node_factor = 0x800F9058;
constexpr std::uint32_t height_lowering = 0x800F905C;
constexpr std::uint32_t light_depth_factor = 0x800F9060;  // f64

// Game flags: hide the listed node kinds, rescale node flag 1, scale the output.
constexpr std::uint32_t game_flag_rescale_h4 = 0x40;
constexpr std::uint32_t game_flag_scaled = 0x200;
constexpr std::uint32_t game_flag_hide = 0x400;
constexpr std::array<std::int32_t, 4> hidden_node_flags = {0xC3, 0xC7, 0xC2, 0xC6};

// Animation ids whose root keeps its horizontal motion on a kind-9 object.
constexpr std::uint32_t rooted_ids_first = 11100;
constexpr std::uint32_t rooted_ids_count = 800;

constexpr std::int32_t kind_raised = 1;
constexpr std::int32_t kind_fixed_height = 4;
constexpr std::int32_t kind_rooted_ids = 9;
constexpr std::int32_t kind_player_body = 11;
constexpr std::int8_t raised_entry = 62;

constexpr std::uint32_t floor_flags = 0x02;  // u16 of the floor triangle
constexpr std::uint32_t floor_ceiling = 0x40;
constexpr std::uint32_t lighting_record_bytes = 24;

float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    abi::call(rdram, ctx, function, args);
    return vexo::fpr_f32(ctx, 0);
}

// The node table, when the model's data can be posed: at most max_nodes nodes, each record
// inside the table's chunk, and every parent either the object or an earlier node, so that
// the pass only ever reads finished entries of its matrix array.
std::optional<std::uint32_t> checked_node_count(const std::uint8_t* rdram, std::uint32_t data, std::uint32_t table) {
    if (load_u32(rdram, data) <= pose::node_table_chunk) return std::nullopt;
    const std::uint64_t begin = load_u32(rdram, data + 4 + 4 * pose::node_table_chunk);
    const std::uint64_t end = load_u32(rdram, data + 8 + 4 * pose::node_table_chunk);
    if (begin > end || end - begin < pose::node_table::first) return std::nullopt;
    const std::uint32_t count = load_u32(rdram, table + pose::node_table::count);
    if (count > pose::max_nodes) return std::nullopt;
    const std::uint64_t stride = load_u32(rdram, table + pose::node_table::stride);
    if (count != 0 && pose::node_table::first + (count - 1) * stride + pose::node::bytes_read > end - begin)
        return std::nullopt;
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::int32_t parent = vexo::load_s8(
            rdram, table + pose::node_table::first + n * static_cast<std::uint32_t>(stride) + pose::node::parent);
        if (parent < -1 || parent >= static_cast<std::int32_t>(n)) return std::nullopt;
    }
    return count;
}

// The id of the object's current animation from the model item's id table, or -1 when the
// table does not hold it.
std::int32_t current_animation_id(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t model = load_u32(rdram, obj + object::model_item);
    const std::uint32_t handle =
        abi::call(rdram, ctx, res_get, {model, model, load_u32(rdram, obj + object::model_item_size), request_flags, 0, 0,
                                        model_tag, 1});
    if (handle == 0) return -1;
    const auto ids = item_chunks::chunk(rdram, handle, id_table_chunk);
    const std::int32_t index = vexo::load_s16(rdram, obj + object::anim_index);
    if (!ids || index < 0 || id_table_first + 4 * (static_cast<std::uint64_t>(index) + 1) > ids->bytes ||
        static_cast<std::uint32_t>(index) >= load_u32(rdram, ids->address + id_table_count))
        return -1;
    return vexo::load_s32(rdram, ids->address + id_table_first + 4 * static_cast<std::uint32_t>(index));
}

bool bind_track(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t track, std::uint32_t table_data,
                std::uint32_t table_key) {
    abi::call(rdram, ctx, anim_track_bind_a, {track, table_data, table_key, 0, 0, 0});
    return abi::call(rdram, ctx, anim_track_ready, {track}) != 0;
}

// The streams stay bound only for the call.
void release_tracks(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t current, std::uint32_t previous) {
    if (previous != 0) abi::call(rdram, ctx, anim_track_unbind, {previous});
    abi::call(rdram, ctx, anim_track_unbind, {current});
}

// Steps of the options: which node keeps its horizontal root motion, how keys are blended,
// which nodes are hidden and how the output is scaled.
struct Options {
    std::array<std::int32_t, 5> hide_list{-1, -1, -1, -1, -1};
    bool output_scaled = false;
};

Options choose_options(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t x, std::int32_t kind) {
    Options o;
    const float c = load_f32(rdram, output_scale_start);
    float scale[3] = {c, c, c};

    std::uint32_t f = object::flags_of(rdram, obj);
    if ((f & object::flag_player) != 0) {
        store_u32(rdram, x + cx::root_flag, (f >> 20) & 1);
        if (abi::call(rdram, ctx, float_helper_1257, {}) != 0) store_u32(rdram, x + cx::root_flag, 0);
    }
    std::uint32_t spherical = 1;
    if (abi::call(rdram, ctx, float_helper_1257, {}) == 0) {
        const bool changed = vexo::load_u8(rdram, obj + object::anim_time + anim::track::active) != 0 ||
                             vexo::load_u8(rdram, obj + object::previous_track + anim::track::active) != 0;
        spherical = changed && kind != kind_raised ? 1 : 0;
    }
    store_u32(rdram, x + cx::spherical_keys, spherical);

    f = object::flags_of(rdram, obj);
    if ((f & object::flag_player_own) == 0 && (kind == kind_raised || kind == kind_player_body)) {
        const std::uint32_t g = load_u32(rdram, game_flags);
        if ((g & game_flag_hide) != 0) std::copy(hidden_node_flags.begin(), hidden_node_flags.end(), o.hide_list.begin());
        if ((g & game_flag_rescale_h4) != 0) o.hide_list[4] = 1;
        if ((g & game_flag_scaled) != 0) {
            for (float& s : scale) s *= load_f32(rdram, output_scale_mode);
            o.output_scaled = true;
        }
        const float own = load_f32(rdram, obj + object::output_scale);
        if (kind == kind_raised && own < load_f32(rdram, output_scale_ceiling)) {
            for (float& s : scale) s *= own;
            o.output_scaled = true;
        }
    }
    math::store_vec3(rdram, x + cx::output_scale, {scale[0], scale[1], scale[2]});
    return o;
}

// The object's matrix scaled into fixed-point units, column 3 (0, 0, 0, c).
void store_root_matrix(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t root) {
    const float c = load_f32(rdram, root_scale);
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t k = 0; k < 3; ++k)
            math::store_element(rdram, root, r, k, c * math::load_element(rdram, obj + object::matrix, r, k));
        math::store_element(rdram, root, r, 3, r == 3 ? c : 0.0f);
    }
}

// The raised copy for class-1 objects of entry 62: false when the pool has no block for it.
bool build_raised_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t array,
                        std::uint32_t count) {
    const std::uint32_t block = abi::call(rdram, ctx, gfx_mtx_take, {matrix_pool, count});
    store_u32(rdram, obj + object::raised_node_matrices, block);
    if (block == 0) return false;
    const float h = load_f32(rdram, raise_factor_c) *
                    (load_f32(rdram, raise_factor_b) *
                     (load_f32(rdram, raise_factor_a) * load_f32(rdram, obj + object::raise_amount)));
    const float limit = load_f32(rdram, raised_packing_limit);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t m = array + n * math::matrix_bytes;
        abi::call(rdram, ctx, math_mtx_translate, {m, 0, math::bits(h), 0});
        pose::pack_affine(rdram, m, block + n * math::matrix_bytes, limit);
    }
    return true;
}

void set_height_offset(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t array,
                       std::int32_t kind) {
    const std::uint32_t offset = obj + object::height_offset;
    if (kind == kind_fixed_height) {
        store_u32(rdram, offset, load_u32(rdram, object::type_of(rdram, obj) + type_record::fixed_height));
        return;
    }
    if (kind != kind_raised && kind != kind_player_body) {
        vexo::store_f32(rdram, offset, 0.0f);
        return;
    }
    const float depth = call_f0(rdram, ctx, util_1361, {obj});
    const std::uint32_t root_y = array + math::element(3, 1);
    const float y = load_f32(rdram, obj + object::position + 4);
    const double d = static_cast<double>((load_f32(rdram, height_node_factor) * load_f32(rdram, root_y)) - y) -
                     load_f64(rdram, height_depth_factor) * static_cast<double>(depth);
    vexo::store_f32(rdram, offset, d < 0.0 ? 0.0f : static_cast<float>(d));

    const std::uint32_t floor = load_u32(rdram, obj + object::floor_ref);
    if ((object::flags_of(rdram, obj) & object::flag_ceiling_clamp) == 0 || floor == 0 ||
        (vexo::load_u16(rdram, floor + floor_flags) & floor_ceiling) == 0)
        return;
    const float plane = call_f0(rdram, ctx, coll_tri_plane_height,
                                {floor, load_u32(rdram, obj + object::position), load_u32(rdram, obj + object::position + 8)});
    const float excess = ((y + load_f32(rdram, offset)) + depth) - plane;
    if (excess > 0.0f) {
        vexo::store_f32(rdram, root_y, load_f32(rdram, root_y) - excess * load_f32(rdram, height_lowering));
        vexo::store_f32(rdram, offset, load_f32(rdram, offset) - excess);
    }
}

void run_marker_points(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data,
                       std::uint32_t array, std::uint32_t node_table) {
    if (load_u32(rdram, obj + object::flags2) == 0) return;
    const auto pair = static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_12));
    if ((load_u32(rdram, obj + object::part_mask) & (1u << (pair & 31))) == 0) return;
    const std::uint32_t markers = abi::call(rdram, ctx, chunk_ptr, {data, pose::marker_table_chunk});
    const std::uint32_t count = load_u32(rdram, markers + pose::marker_table::count);
    if (count != 0)
        abi::call(rdram, ctx, obj_marker_points, {markers + pose::marker_table::first, count, array, obj, node_table});
}

void update_lighting(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    if ((object::flags_of(rdram, obj) & object::flag_init_blocks) != 0) return;
    Vec3 q = math::load_vec3(rdram, obj + object::position);
    q.y += load_f32(rdram, obj + object::height_offset);
    const float depth = call_f0(rdram, ctx, util_1361, {obj});
    q.y = static_cast<float>(static_cast<double>(q.y) + load_f64(rdram, light_depth_factor) * static_cast<double>(depth));
    abi::StackFrame frame(ctx, math::vec3_bytes + 4);
    math::store_vec3(rdram, frame.at(0), q);
    abi::call(rdram, ctx, scene_helper_c,
              {world_record, frame.at(0),
               obj + object::init_blocks + lighting_record_bytes * load_u32(rdram, frame_buffer_index)});
}

// A pose that could not be built gives its block up; one whose raised block the pool could
// not give keeps its node block.
enum class Outcome { built, failed, no_raised_block };

// Everything after the matrix block was taken.
Outcome build(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data, std::uint32_t caller_word,
           std::uint32_t node_table, std::uint32_t count, std::uint32_t block) {
    const std::uint32_t f = object::flags_of(rdram, obj);
    const std::int32_t id = (f & object::flag_anim_table) != 0 ? current_animation_id(rdram, ctx, obj) : -1;
    const bool kind9 = object::kind_of(rdram, obj) == kind_rooted_ids;
    const bool rooted_id = static_cast<std::uint32_t>(id) - rooted_ids_first < rooted_ids_count;

    const std::uint32_t table_key = load_u32(rdram, obj + object::anim_item);
    const std::uint32_t table_size =
        (4 * static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::anim_entry_count)) + 15) & ~7u;
    const std::uint32_t table =
        abi::call(rdram, ctx, res_get, {table_key, table_key, table_size, request_flags, 0, 0, animation_table_tag, 0});
    if (table == 0) return Outcome::failed;
    const std::uint32_t table_data = load_u32(rdram, table);
    const std::uint32_t current = obj + object::anim_time;
    const std::uint32_t previous = obj + object::previous_track;
    if (!bind_track(rdram, ctx, current, table_data, table_key)) return Outcome::failed;
    const bool previous_active =
        (f & object::flag_blending) != 0 && bind_track(rdram, ctx, previous, table_data, table_key);

    abi::StackFrame frame(ctx, pose::context::size + math::matrix_bytes * (pose::max_nodes + 1));
    const std::uint32_t x = frame.at(0);
    const std::uint32_t root = frame.at(pose::context::size);
    const std::uint32_t array = root + math::matrix_bytes;
    store_u32(rdram, x + cx::object, obj);
    store_u32(rdram, x + cx::matrix_block, block);
    store_u32(rdram, x + cx::matrix_array, array);
    store_u32(rdram, x + cx::node_table, node_table);
    store_u32(rdram, x + cx::pair_data, data);
    store_u32(rdram, x + cx::caller_word, caller_word);
    store_u32(rdram, x + cx::current_track, current);
    store_u32(rdram, x + cx::previous_track, previous);
    store_u32(rdram, x + cx::previous_active, previous_active ? 1 : 0);
    store_u32(rdram, x + cx::root_flag, ((f & object::flag_class1_query) == 0 || kind9) && !rooted_id ? 1 : 0);
    abi::call(rdram, ctx, anim_track_locate, {current, x + cx::current_sample});
    abi::call(rdram, ctx, anim_track_locate, {previous, x + cx::previous_sample});
    if (!pose::animation_covers_nodes(rdram, current, x + cx::current_sample, count) ||
        (previous_active && !pose::animation_covers_nodes(rdram, previous, x + cx::previous_sample, count))) {
        release_tracks(rdram, ctx, current, previous_active ? previous : 0);
        return Outcome::failed;
    }

    const std::int32_t kind = object::kind_of(rdram, obj);
    const Options options = choose_options(rdram, ctx, obj, x, kind);
    store_root_matrix(rdram, obj, root);
    pose::NodePass pass{obj, x, array, node_table, count, block, options.hide_list, options.output_scaled};
    pose::run_node_pass(rdram, ctx, pass);

    if (kind == kind_raised && vexo::load_s8(rdram, obj + object::current_entry_id) == raised_entry &&
        !build_raised_block(rdram, ctx, obj, array, count))
        return Outcome::no_raised_block;
    release_tracks(rdram, ctx, current, previous_active ? previous : 0);

    set_height_offset(rdram, ctx, obj, array, kind);
    run_marker_points(rdram, ctx, obj, data, array, node_table);
    if (vexo::load_u8(rdram, obj + object::node_attachments) != 0)
        abi::call(rdram, ctx, draw3d_trail_add_from_bones, {attachment_list, obj, array});
    update_lighting(rdram, ctx, obj);
    store_u32(rdram, obj + object::flags, object::flags_of(rdram, obj) | object::flag_pose_built);
    return Outcome::built;
}

}  // namespace

// a0 object, a1 data of the pair's first item, a2 a word handed to the node routine: v0 = 1
// when the node matrices were built into a fresh block at +0xB4. A model of more nodes than
// the pass holds, or whose node table names a parent that is not an earlier node, gets no
// block and no pose; an animation that lacks a node's tables, streams or keys gives up the
// block it took.
GAME_FUNCTION(obj_pose_build) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t data = vexo::arg_u32(ctx, 1);
    const std::uint32_t node_table = abi::call(rdram, ctx, chunk_ptr, {data, pose::node_table_chunk});
    const std::optional<std::uint32_t> count = checked_node_count(rdram, data, node_table);
    const std::uint32_t block = count ? abi::call(rdram, ctx, gfx_mtx_take, {matrix_pool, *count}) : 0;
    store_u32(rdram, obj + object::matrix_word, block);
    if (block == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const Outcome outcome = build(rdram, ctx, obj, data, vexo::arg_u32(ctx, 2), node_table, *count, block);
    if (outcome == Outcome::failed) store_u32(rdram, obj + object::matrix_word, 0);
    vexo::return_s32(ctx, outcome == Outcome::built ? 1 : 0);
}

}  // namespace game
