// Level object records: filled from a level area's compact or full object definitions
// (placement matrix, bounding box, type and table links, serial number), and faded in
// or out by their distance to a viewer.

#include <bit>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u16;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
using vexo::store_u8;
namespace lo = level_object;

// Fills a level object record from one of two definition layouts, then fades it by distance to a
// viewer. The compact layout gives byte coordinates scaled by a caller's grid, a quarter-turn yaw,
// one uniform scale and signed-byte box offsets. The full layout gives a float position, a
// signed-byte quaternion, a per-axis scale and box offsets held as the top 16 bits of floats. Both
// init entry points call begin_record first, then build the float matrix and box, and call
// finish_record last. lvlobj_fade_step later reads the position, type link and squared radius
// stored by these steps.
constexpr std::uint32_t world_record = 0x8013DC70;
// A counter in game memory that finish_record raises once for each record made by either layout.
constexpr std::uint32_t serial_counter = 0x80102E40;
// If the counter starts below serial_wrap_at, reaching it sends the counter to serial_wrap_to
// rather than 0. The largest serial stored is then 0x3FFFFE, which still fits in 32 bits after the
// shift by 10.
constexpr std::uint32_t serial_wrap_at = 0x3FFFFF;
constexpr std::uint32_t serial_wrap_to = 0x380000;
// The last byte of a big-endian word. finish_record stores one less than it.
constexpr std::uint32_t frame_counter_low_byte = 0x80104E6B;

// These are addresses of constants in game data, read each time they are used. Each bound is
// passed to math::truncate_unsigned with the float it converts.
constexpr std::uint32_t compact_radius_bound = 0x800F9540;
constexpr std::uint32_t compact_height_unit = 0x800F9548;  // f64
constexpr std::uint32_t quarter_turns = 0x800F9550;        // f32 x 3: turns 1, 2, 3
constexpr std::uint32_t compact_fixed_box = 0x800F955C;
constexpr std::uint32_t compact_box_unit = 0x800F9560;
constexpr std::uint32_t compact_box_margin = 0x800F9568;   // f64
constexpr std::uint32_t full_radius_bound = 0x800F9570;
constexpr std::uint32_t full_rotation_unit = 0x800F9578;   // f64
constexpr std::uint32_t full_fixed_box = 0x800F9580;
constexpr std::uint32_t full_box_margin = 0x800F9588;      // f64
constexpr std::uint32_t fade_distance_bound = 0x800F95A0;

// The caller's words for record offsets 0x1C, 0x20 and 0x24, and the base of the 32-byte entry
// table. Both init entry points read them the same way.
struct CallerWords {
    std::uint32_t word_1c, word_20, word_24, table;
};

// Takes a2, a3 and the first two stack words. The compact entry point reads its third stack word
// itself.
CallerWords caller_words(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0),
            vexo::stack_arg_u32(rdram, ctx, 1)};
}

// The fields set alike from both layouts up to the type link and its squared radius. A type
// id that names no world entry leaves the record without a type (0) and nothing to size.
std::uint32_t begin_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, const CallerWords& words,
                           std::uint16_t value_04, std::uint16_t type_id, std::uint32_t radius_bound) {
    // The reset comes before every store below, so none of the values written here are lost to it.
    abi::call(rdram, ctx, game::rec_reset_bytes, {r});
    store_u8(rdram, r + lo::class_byte, 0);
    store_u32(rdram, r + lo::word_1c, words.word_1c);
    store_u32(rdram, r + lo::word_20, words.word_20);
    store_u32(rdram, r + lo::word_f0, 0xFFFFFFFF);
    store_u32(rdram, r + lo::word_f4, 0);
    store_u32(rdram, r + lo::word_f8, 0);
    store_u32(rdram, r + lo::word_104, 0);
    store_u16(rdram, r + lo::value_04, value_04);
    store_u32(rdram, r + lo::word_24, words.word_24);
    // Both callers ignore the returned type and still build the matrix, box and serial for a
    // record whose type is 0.
    const std::uint32_t type = abi::call(rdram, ctx, game::scene_helper_d, {world_record, type_id});
    store_u32(rdram, r + lo::type, type);
    // Every record starts at the created fade level with a viewer distance of 0; lvlobj_fade_step
    // moves it on from there.
    store_u8(rdram, r + lo::fade_level, static_cast<std::uint8_t>(lo::level_created));
    store_u32(rdram, r + lo::viewer_distance_sq, 0);
    if (type == 0) return type;
    // The squared radius goes into the type entry shared by all records of that type, so each
    // record rewrites the same value. It is kept as an unsigned integer: radius 10.0 stores 100.
    const float radius = load_f32(rdram, type + lo::type_fields::radius);
    store_u32(rdram, type + lo::type_fields::radius_sq,
              math::truncate_unsigned(radius * radius, load_f32(rdram, radius_bound)));
    return type;
}

// The matrix derived forms, position, table entry, serial number and frame byte.
void finish_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, math::Vec3 pos, std::uint16_t entry,
                   std::uint32_t table, std::uint16_t value_12e) {
    // math_mtx_f2l turns the float matrix into the fixed form. Both calls need the float matrix
    // finished, so finish_record must follow the matrix and box steps.
    abi::call(rdram, ctx, game::math_mtx_build_a, {r + lo::derived_mtx, r + lo::float_mtx});
    abi::call(rdram, ctx, game::math_mtx_f2l, {r + lo::float_mtx, r + lo::fixed_mtx});
    math::store_vec3(rdram, r + lo::position, pos);
    // Entries lie 32 bytes apart from table: entry 3 on a table at 0x80200000 links 0x80200060,
    // and no_entry leaves the link 0.
    store_u32(rdram, r + lo::entry32, entry == lo::no_entry ? 0 : table + 32u * entry);
    store_u16(rdram, r + lo::value_12e, value_12e);
    // For example, a stored 0x3FFFFE becomes 0x3FFFFF, which equals serial_wrap_at and is replaced
    // by 0x380000. The record then gets 0x380000 << 10, which is 0xE0000000, with its low 10 bits
    // zero.
    std::uint32_t serial = load_u32(rdram, serial_counter) + 1;
    if (serial == serial_wrap_at) serial = serial_wrap_to;
    store_u32(rdram, serial_counter, serial);
    store_u32(rdram, r + lo::serial, serial << 10);
    // The uint8 cast wraps a frame byte of 0 to 255.
    store_u8(rdram, r + lo::frame_byte, static_cast<std::uint8_t>(vexo::load_u8(rdram, frame_counter_low_byte) - 1));
}

// Expects m to already hold the rotation. Each call takes m alone, so the scale, then the
// translation, then the y/z row swap each work on what the call before left.
void place_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, math::Vec3 scale, math::Vec3 pos) {
    abi::call(rdram, ctx, game::math_mtx_scale_rows, {m, math::bits(scale.x), math::bits(scale.y), math::bits(scale.z)});
    abi::call(rdram, ctx, game::math_mtx_translate, {m, math::bits(pos.x), math::bits(pos.y), math::bits(pos.z)});
    abi::call(rdram, ctx, game::math_mtx_swap_rows_yz, {m});
}

// Stores a cube of half-width half around pos, with the low corner at box and the high corner 12
// bytes on. For pos (1, 2, 3) and half 5, the box runs from (-4, -3, -2) to (6, 7, 8).
void store_fixed_box(std::uint8_t* rdram, std::uint32_t r, math::Vec3 pos, float half) {
    math::store_vec3(rdram, r + lo::box, {pos.x - half, pos.y - half, pos.z - half});
    math::store_vec3(rdram, r + lo::box + 12, {pos.x + half, pos.y + half, pos.z + half});
}

// Index 0 gives x, 1 gives y, and any other index gives z.
float axis(math::Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// The low two placement bits count quarter turns. Zero gives angle 0 without a table read, and 1
// to 3 index the table: placement 0x06 has 2 turns and reads quarter_turns + 4.
float quarter_turn_angle(const std::uint8_t* rdram, std::uint8_t placement) {
    const std::uint32_t turns = placement & 3u;
    return turns == 0 ? 0.0f : load_f32(rdram, quarter_turns + 4 * (turns - 1));
}

}  // namespace

// a0 record, a1 compact definition, a2 and a3 words for +0x1C and +0x20; stack: word for
// +0x24, base of the 32-byte entries, float scale of the byte coordinates.
GAME_FUNCTION(lvlobj_init_compact) {
    namespace c = lo::compact;
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t d = vexo::arg_u32(ctx, 1);
    const CallerWords words = caller_words(rdram, ctx);
    // The third stack word carries a float's raw bits; bit_cast keeps those bits instead of
    // converting the integer value.
    const float grid = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 2));
    begin_record(rdram, ctx, r, words, load_u16(rdram, d + c::value_04), load_u16(rdram, d + c::type_id),
                 compact_radius_bound);

    const std::uint8_t placement = vexo::load_u8(rdram, d + c::placement);
    // Each coordinate is an unsigned byte times grid, negated by its placement bit: byte 200, grid
    // 0.5 and x_negative set give x = -100.
    float x = static_cast<float>(vexo::load_u8(rdram, d + c::x)) * grid;
    if ((placement & c::x_negative) != 0) x = -x;
    float z = static_cast<float>(vexo::load_u8(rdram, d + c::z)) * grid;
    if ((placement & c::z_negative) != 0) z = -z;
    // The signed 16-bit height is multiplied by the unit in double and only then narrowed to
    // float.
    const auto y = static_cast<float>(vexo::load_s16(rdram, d + c::height) * load_f64(rdram, compact_height_unit));
    const math::Vec3 pos{x, y, z};
    const std::uint16_t flags = load_u16(rdram, d + c::flags);
    store_u16(rdram, r + lo::flags, flags);

    const std::uint32_t m = r + lo::float_mtx;
    // The yaw rotation is written into the float matrix first; place_matrix then adds the uniform
    // scale and the position.
    abi::call(rdram, ctx, game::math_mtx_rot_y, {m, math::bits(quarter_turn_angle(rdram, placement))});
    const float scale = load_f32(rdram, d + c::scale);
    place_matrix(rdram, ctx, m, {scale, scale, scale}, pos);

    if ((flags & lo::flag_fixed_box) != 0) {
        store_fixed_box(rdram, r, pos, load_f32(rdram, compact_fixed_box));
    } else {
        const float unit = load_f32(rdram, compact_box_unit);
        const double margin = load_f64(rdram, compact_box_margin);
        // Each axis takes a low and a high signed-byte offset at box_offsets + 2i, scaled by unit,
        // added to the position and widened by margin. Offsets -4 and 6, unit 1, pos.x 10 and
        // margin 0.5 give 5.5 and 16.5.
        for (int i = 0; i < 3; ++i) {
            const float low = static_cast<float>(vexo::load_s8(rdram, d + c::box_offsets + 2 * i)) * unit + axis(pos, i);
            const float high =
                static_cast<float>(vexo::load_s8(rdram, d + c::box_offsets + 2 * i + 1)) * unit + axis(pos, i);
            store_f32(rdram, r + lo::box + 4 * i, static_cast<float>(low - margin));
            store_f32(rdram, r + lo::box + 12 + 4 * i, static_cast<float>(high + margin));
        }
    }
    finish_record(rdram, ctx, r, pos, load_u16(rdram, d + c::entry), words.table, load_u16(rdram, d + c::value_12e));
}

// a0 record, a1 full definition, a2 and a3 words for +0x1C and +0x20; stack: word for
// +0x24, base of the 32-byte entries.
GAME_FUNCTION(lvlobj_init_full) {
    namespace f = lo::full;
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t d = vexo::arg_u32(ctx, 1);
    const CallerWords words = caller_words(rdram, ctx);
    begin_record(rdram, ctx, r, words, load_u16(rdram, d + f::value_04), load_u16(rdram, d + f::type_id),
                 full_radius_bound);
    // The full layout keeps its flags in one byte, widened to 16 bits for the record.
    const std::uint16_t flags = vexo::load_u8(rdram, d + f::flags);
    store_u16(rdram, r + lo::flags, flags);
    const math::Vec3 pos = math::load_vec3(rdram, d + f::position);

    {
        // Scratch space on the emulated stack for the quaternion, placed above the 0x10-byte area
        // at the frame's base and scoped to this block.
        abi::StackFrame frame(ctx, 0x10 + math::quat_bytes);
        const std::uint32_t q = frame.at(0x10);
        const double unit = load_f64(rdram, full_rotation_unit);
        // Four signed-byte components are scaled by the unit and then normalized, so only their
        // ratios reach the matrix.
        for (std::uint32_t i = 0; i < 4; ++i) {
            store_f32(rdram, q + 4 * i, static_cast<float>(vexo::load_s8(rdram, d + f::rotation + i) * unit));
        }
        abi::call(rdram, ctx, game::math_quat_normalize, {q});
        abi::call(rdram, ctx, game::math_quat_to_mtx, {q, r + lo::float_mtx});
    }
    // The full layout scales each axis separately with three floats from the definition.
    place_matrix(rdram, ctx, r + lo::float_mtx, math::load_vec3(rdram, d + f::scale), pos);

    if ((flags & lo::flag_fixed_box) != 0) {
        store_fixed_box(rdram, r, pos, load_f32(rdram, full_fixed_box));
    } else {
        const double margin = load_f64(rdram, full_box_margin);
        for (int i = 0; i < 3; ++i) {
            // Each 16-bit offset becomes the top half of a float's bits with a zero low half:
            // 0x3F80 gives 1.0 and 0xC000 gives -2.0. Offsets 0 to 2 are the low corner and 3 to 5
            // the high one.
            const auto half = [&](std::uint32_t k) {
                return std::bit_cast<float>(static_cast<std::uint32_t>(load_u16(rdram, d + f::box_offsets + 2 * k)) << 16);
            };
            store_f32(rdram, r + lo::box + 4 * i, static_cast<float>((half(i) + axis(pos, i)) - margin));
            store_f32(rdram, r + lo::box + 12 + 4 * i, static_cast<float>((half(i + 3) + axis(pos, i)) + margin));
        }
    }
    finish_record(rdram, ctx, r, pos, load_u16(rdram, d + f::entry), words.table, load_u16(rdram, d + f::value_12e));
}

// a0 record, a1 viewer record: the record's distance to the viewer, its near or far model
// by its type's radius, and one step of its fade level; v0 1 while it is shown at all. A
// record without a type has no model to show: it is left as it is, v0 0.
GAME_FUNCTION(lvlobj_fade_step) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t type = load_u32(rdram, r + lo::type);
    if (type == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const math::Vec3 viewer = math::load_vec3(rdram, vexo::arg_u32(ctx, 1) + 0x128);
    const math::Vec3 p = math::load_vec3(rdram, r + lo::position);
    const float dx = viewer.x - p.x;
    const float dy = viewer.y - p.y;
    const float dz = viewer.z - p.z;
    // The squared distance is stored as an unsigned integer; viewer offsets of 3, 4 and 0 give 25.
    const std::uint32_t distance_sq =
        math::truncate_unsigned(dx * dx + dy * dy + dz * dz, load_f32(rdram, fade_distance_bound));
    store_u32(rdram, r + lo::viewer_distance_sq, distance_sq);
    // Near means under twice the type's squared radius, that is, a distance under about 1.41
    // radii. With a stored 100, a distance_sq of 199 is near and 200 is far.
    const bool near = distance_sq < 2u * load_u32(rdram, type + lo::type_fields::radius_sq);
    const std::int8_t model =
        vexo::load_s8(rdram, type + (near ? lo::type_fields::near_model : lo::type_fields::far_model));

    std::int8_t level = vexo::load_s8(rdram, r + lo::fade_level);
    std::uint16_t flags = load_u16(rdram, r + lo::flags);
    const bool no_fading = (flags & lo::flag_no_fading) != 0;
    bool shown = true;
    // A model of -1 means nothing is drawn at this range. The level then drops by one per call
    // while above 0, or goes straight to 0 with no_fading. At level 1 the call still returns 1 and
    // leaves level 0, and the next call returns 0.
    if (model == -1) {
        shown = level > 0 && !no_fading;
        level = shown ? static_cast<std::int8_t>(level - 1) : 0;
        flags |= lo::flag_fading;
    } else if (level < lo::level_shown) {
        if (no_fading) {
            level = lo::level_shown;
            flags &= static_cast<std::uint16_t>(~lo::flag_fading);
        } else {
            ++level;
            flags |= lo::flag_fading;
        }
    } else {
        // At or above the shown level the value is clamped to it, and the fading flag keeps
        // whatever it held.
        level = lo::level_shown;
    }
    store_u8(rdram, r + lo::fade_level, static_cast<std::uint8_t>(level));
    store_u16(rdram, r + lo::flags, flags);
    vexo::return_s32(ctx, shown ? 1 : 0);
}

}  // namespace game
