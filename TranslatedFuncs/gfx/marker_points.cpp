// The marker points of an object's model: each sits on a bone and, by its kind, records
// its world position in the object, starts an effect there or sends the object an event.

#include <cstdint>
#include <optional>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/float_calls.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::load_u8;

namespace marker {
// Each 20-byte marker entry holds its point at 0, a kind word at 0x0C and a bone index at 0x10.
// That one index picks both the bone's 64-byte matrix and its bone record, so both tables are
// indexed the same way.
inline constexpr std::uint32_t point = 0x00;  // f32 x 3, bone space
inline constexpr std::uint32_t kind = 0x0C;
inline constexpr std::uint32_t bone = 0x10;   // u16
inline constexpr std::uint32_t size = 20;
}  // namespace marker

namespace bone {
// The table's first word is the size of each record, and the records begin 8 bytes in. With a
// record size of 0x40, bone 3's record is at the table plus 8 + 0xC0.
inline constexpr std::uint32_t record_size = 0x00;  // in the table's first word
inline constexpr std::uint32_t first = 0x08;
inline constexpr std::uint32_t part = 0x65;         // bits 0-1 class, bit 2 alternate
inline constexpr std::uint32_t effect_mark = 0x66;  // 10 marks a flagged effect
inline constexpr std::uint32_t matrix_bytes = 64;
}  // namespace bone

// Each marker's kind is ANDed with this word of the object. A marker whose kind shares no set bit
// with it is skipped before its point is transformed.
constexpr std::uint32_t enabled_kinds = 0x360;
constexpr std::uint32_t sub_kind = 0x1B4;
constexpr std::uint32_t linked_state = 0xCD0;

// This word is read as a float to scale each marker point, and passed as raw bits to the matrix
// row scaling in part_effect_marker.
constexpr std::uint32_t world_scale = 0x800FA120;
constexpr std::uint32_t direction_length = 0x800FA124;
constexpr std::uint32_t strength_numerator = 0x800FA128;
constexpr std::uint32_t strength_factor = 0x800FA12C;
constexpr std::uint32_t effects_system = 0x8013F838;

// Passed to evt_dispatch after the object, which is given twice.
constexpr std::uint32_t hit_event = 3;
constexpr std::uint32_t flagged_bone = 10;
// Compared with the sub-kind byte of a type-1 object, and with the state word of a type-11
// object's linked object.
constexpr std::uint32_t marked_state = 0x21;

// Each kind is one bit of the marker's kind word. obj_marker_points tests it as a mask against the
// object's enabled kinds, but act switches on the whole word, so a marker does something only when
// it carries exactly one of these bits.
enum Kind : std::uint32_t {
    muzzle = 0x00000040,
    point_b = 0x00000004,
    spark = 0x00000002,
    part_effect = 0x00000008,
    event_5 = 0x00800000,
    event_10 = 0x01000000,
    event_15 = 0x02000000,
    event_20 = 0x04000000,
    point_c = 0x40000000,
    point_d = 0x80000000,
};

// Holds the guest addresses of the object, the marker's bone matrix and its bone record. p is the
// marker point after the bone-matrix transform and the world-scale multiply.
struct Marker {
    std::uint32_t obj;
    std::uint32_t bone_matrix;
    std::uint32_t bone_record;
    math::Vec3 p;
};

// Effect ids a part-effect marker starts, by the bone's part class and the object's
// part-state bits.
std::optional<std::uint32_t> part_effect_id(std::uint8_t part, std::uint16_t state) {
    // Class 1 gives 0x8C9 unless state bit 0x100 is set, and class 0 gives nothing. Classes 2 and
    // 3 test state bits 0x8 then 0x2, or 0x80 then 0x20. The alternate bit skips the first test:
    // part 0x02 with state 0 gives 0x8C7, while part 0x06 with state 0x0008 reaches the second
    // test, finds bit 0x2 clear and gives 0x8C8.
    const std::uint32_t part_class = part & 3u;
    const bool alternate = (part & 4u) != 0;
    if (part_class == 1) return (state & 0x100) == 0 ? std::optional<std::uint32_t>(0x8C9) : std::nullopt;
    if (part_class == 0) return std::nullopt;
    const std::uint16_t main_bit = part_class == 2 ? 0x8 : 0x80;
    const std::uint16_t other_bit = part_class == 2 ? 0x2 : 0x20;
    if (!alternate && (state & main_bit) == 0) return 0x8C7;
    if ((state & other_bit) == 0) return 0x8C8;
    return std::nullopt;
}

// The quaternion at turn is passed as its four words and the position as float bits, so both must
// be written before the call. The object goes in twice, and the word before the flags is all ones.
void start_effect(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id, std::uint32_t turn,
                  math::Vec3 at, std::uint32_t flags) {
    abi::call(rdram, ctx, game::fx_spawn,
              {effects_system, 0, obj, obj, 0, 0, id, 0, 0, 0, load_u32(rdram, turn), load_u32(rdram, turn + 4),
               load_u32(rdram, turn + 8), load_u32(rdram, turn + 12), math::bits(at.x), math::bits(at.y),
               math::bits(at.z), 0, 0xFFFFFFFF, flags});
}

bool muzzle_effect_due(const std::uint8_t* rdram, std::uint32_t obj) {
    // The type number is the first word of the object's type record; only types 1 and 11 can start
    // the muzzle effect.
    const std::int32_t type_number = vexo::load_s32(rdram, load_u32(rdram, obj + object::type_record));
    if (type_number == 1) return load_u8(rdram, obj + sub_kind) == marked_state;
    // A type-11 object takes the state from the object its linked_object word points at, not from
    // itself.
    if (type_number == 11) return load_u32(rdram, load_u32(rdram, obj + object::linked_object) + linked_state) == marked_state;
    return false;
}

void muzzle_marker(std::uint8_t* rdram, MipsContext* ctx, const Marker& m) {
    // The point is stored before the test, so the object's marker position updates every time,
    // even when no effect starts.
    math::store_vec3(rdram, m.obj + object::marker_point_40, m.p);
    if (!muzzle_effect_due(rdram, m.obj)) return;
    // Above the first 0x20 bytes, the frame holds the effect position, one word at floor and the
    // quaternion, in that order.
    abi::StackFrame frame(ctx, 0x20 + math::vec3_bytes + 4 + math::quat_bytes);
    const std::uint32_t at = frame.at(0x20);
    const std::uint32_t floor = at + math::vec3_bytes;
    const std::uint32_t turn = floor + 4;
    // The effect position is read back from at after this call, so it is what frame_copy_1405
    // writes there from the marker point, not m.p itself.
    abi::call(rdram, ctx, game::frame_copy_1405,
              {m.obj, math::bits(m.p.x), math::bits(m.p.y), math::bits(m.p.z), at, floor, 0, 0});
    // The effect's orientation comes from the object's stored marker direction, not from the bone
    // matrix.
    abi::call(rdram, ctx, game::math_quat_from_dir, {turn, m.obj + object::marker_direction});
    start_effect(rdram, ctx, m.obj, 0x33, turn, math::load_vec3(rdram, at), 1);
}

void part_effect_marker(std::uint8_t* rdram, MipsContext* ctx, const Marker& m) {
    // With no effect id, the method returns before opening a stack frame or touching any matrix.
    const auto id = part_effect_id(load_u8(rdram, m.bone_record + bone::part), vexo::load_u16(rdram, m.obj + object::part_bits));
    if (!id) return;
    const std::uint32_t flags = load_u8(rdram, m.bone_record + bone::effect_mark) == flagged_bone ? 3 : 1;
    // Above 0x10 bytes, the frame holds the matrix copy, the local vector, the rotated direction
    // and the quaternion, in that order.
    abi::StackFrame frame(ctx, 0x10 + bone::matrix_bytes + 2 * math::vec3_bytes + math::quat_bytes);
    const std::uint32_t mtx = frame.at(0x10);
    const std::uint32_t along = mtx + bone::matrix_bytes;
    const std::uint32_t dir = along + math::vec3_bytes;
    const std::uint32_t turn = dir + math::vec3_bytes;
    // The scaling is done on a copy, so the bone matrix itself stays unchanged for later markers.
    abi::call(rdram, ctx, game::math_mtx_copy, {mtx, m.bone_matrix});
    const std::uint32_t scale = load_u32(rdram, world_scale);
    abi::call(rdram, ctx, game::math_mtx_scale_rows, {mtx, scale, scale, scale});
    const float length = load_f32(rdram, direction_length);
    // Rotating (0, 0, length) through the copy gives the bone's third axis, stretched by the scale
    // applied to the rows.
    math::store_vec3(rdram, along, {0.0f, 0.0f, length});
    abi::call(rdram, ctx, game::math_mtx_rotate_vec, {mtx, along, dir});
    math::Vec3 d = math::load_vec3(rdram, dir);
    // The direction is rescaled back to the configured length. With a length of 10 and a rotated
    // vector measuring 20, k is 0.5 and the stored direction measures 10 again. A zero-length
    // result is left as it is rather than divided by zero.
    const float current = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);
    if (current != 0.0f) {
        const float k = length / current;
        d = {d.x * k, d.y * k, d.z * k};
        math::store_vec3(rdram, dir, d);
    }
    abi::call(rdram, ctx, game::math_quat_from_dir, {turn, dir});
    // The effect starts at the marker point; the bone direction only sets its orientation.
    start_effect(rdram, ctx, m.obj, *id, turn, m.p, flags);
}

void event_marker(std::uint8_t* rdram, MipsContext* ctx, const Marker& m, std::uint32_t code) {
    // The model float divides the configured numerator, so a larger value gives a smaller
    // strength.
    const float scale = world_calls::call_f0(rdram, ctx, game::obj_model_float_1e, {m.obj});
    const float strength = load_f32(rdram, strength_numerator) / scale * load_f32(rdram, strength_factor);
    // The strength, truncated to an integer, fills the upper 16 bits, and the code fills bits
    // 8-15. A numerator of 100, a model float of 2 and a factor of 0.5 give 25, and code 10 then
    // gives 0x00190A00.
    const std::uint32_t pair1 = (math::truncate_word(strength) << 16) | ((code << 8) & 0xFFFF);
    abi::call(rdram, ctx, game::evt_dispatch,
              {m.obj, m.obj, hit_event, 0xFFFFFFFF, math::bits(m.p.x), math::bits(m.p.y), math::bits(m.p.z), pair1, 0});
}

void act(std::uint8_t* rdram, MipsContext* ctx, const Marker& m, std::uint32_t kind) {
    // The cases compare the whole kind word, so dispatch is by equality, not by bit test.
    switch (kind) {
        case muzzle: muzzle_marker(rdram, ctx, m); break;
        // point_b, point_c and point_d only record the marker point in their own slot of the
        // object.
        case point_b: math::store_vec3(rdram, m.obj + object::marker_point_4, m.p); break;
        case spark:
            // The spark effect id and the scaled point go to obj_emit_fx without any orientation.
            abi::call(rdram, ctx, game::obj_emit_fx,
                      {m.obj, 0x8CA, math::bits(m.p.x), math::bits(m.p.y), math::bits(m.p.z)});
            break;
        case part_effect: part_effect_marker(rdram, ctx, m); break;
        case event_5: event_marker(rdram, ctx, m, 5); break;
        case event_10: event_marker(rdram, ctx, m, 10); break;
        case event_15: event_marker(rdram, ctx, m, 15); break;
        case event_20: event_marker(rdram, ctx, m, 20); break;
        case point_c: math::store_vec3(rdram, m.obj + object::marker_point_40000000, m.p); break;
        case point_d: math::store_vec3(rdram, m.obj + object::marker_point_80000000, m.p); break;
        default: break;  // kind 0x10 does nothing, nor does a kind of more than one bit
    }
}

}  // namespace

// a0 marker array, a1 count, a2 bone matrices (64 bytes each), a3 object; stack: the bone
// record table.
GAME_FUNCTION(obj_marker_points) {
    const std::uint32_t markers = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    const std::uint32_t matrices = vexo::arg_u32(ctx, 2);
    const std::uint32_t obj = vexo::arg_u32(ctx, 3);
    // The fifth argument, the bone record table, comes from the caller's stack.
    const std::uint32_t bones = vexo::stack_arg_u32(rdram, ctx, 0);
    // Read once, since every record in the table has this size.
    const std::uint32_t record_size = load_u32(rdram, bones + bone::record_size);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = markers + marker::size * i;
        const std::uint32_t kind = load_u32(rdram, entry + marker::kind);
        // The enabled-kinds word is re-read for each marker, so a change made by one marker's
        // action affects the markers after it.
        if ((kind & load_u32(rdram, obj + enabled_kinds)) == 0) continue;
        const std::uint32_t index = vexo::load_u16(rdram, entry + marker::bone);
        // Bone index 3 selects the matrix at matrices + 192 and the record at bones + 8 + 3 ×
        // record_size; p is filled below.
        Marker m{obj, matrices + bone::matrix_bytes * index, bones + bone::first + record_size * index, {}};
        {
            // The inner block frees this frame before act runs, so marker actions open their own
            // frames from the same stack depth.
            abi::StackFrame frame(ctx, 0x10 + math::vec3_bytes + 4);
            // The marker point is transformed into the frame slot at 0x10 and read back before the
            // frame closes.
            abi::call(rdram, ctx, game::math_mtx_xform_point, {m.bone_matrix, entry + marker::point, frame.at(0x10)});
            m.p = math::load_vec3(rdram, frame.at(0x10));
        }
        const float scale = load_f32(rdram, world_scale);
        // The float world scale multiplies the transformed point, so every marker action sees the
        // scaled position.
        m.p = {m.p.x * scale, m.p.y * scale, m.p.z * scale};
        act(rdram, ctx, m, kind);
    }
}

}  // namespace game
