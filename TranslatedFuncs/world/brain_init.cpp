// A new actor's brain: hit points and per-type bytes from the type record (scaled by the
// difficulty setting), the record's start values, and its home point and node.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace tr = type_record;

// Read as an s32 and matched against the setting_ values below; only actor and counted kinds are
// scaled by it.
constexpr std::uint32_t setting_word = 0x801659CC;  // s32
// The graph path_nearest_node searches when brain_init picks the home node from the home point.
constexpr std::uint32_t nav_graph = 0x8015ABD0;

// Routines every brain starts with (the object's draw and run routines).
constexpr std::uint32_t default_run_routine = 0x00238B60;
// brain_init stores both routines after brain_stats_init returns, so the init record's routine is
// the only later step here that can replace them.
constexpr std::uint32_t default_draw_routine = 0x00238EF0;

namespace constant {
// Starting hp and type_byte_10 when there is no type record or the kind matches none of the cases
// in stats_init.
constexpr std::uint32_t default_hit_points = 0x800FCDD8;   // f32, also byte +0x10
constexpr std::uint32_t default_byte_cc = 0x800FCDDC;      // f32
// unsigned_word adds one of these to a hit-point word that is negative as an s32; counted and
// actor kinds use separate biases.
constexpr std::uint32_t unsigned_bias_kind4 = 0x800FCDE0;  // f64
constexpr std::uint32_t unsigned_bias_kind1 = 0x800FCDE8;  // f64
constexpr std::uint32_t easy_scale = 0x800FCDF0;           // f64
// On the easy setting, a scaled hp below easy_floor is replaced by easy_minimum.
constexpr std::uint32_t easy_floor = 0x800FCDF8;           // f64
constexpr std::uint32_t easy_minimum = 0x800FCE00;         // f32
constexpr std::uint32_t hard_scale = 0x800FCE08;           // f64
constexpr std::uint32_t harder_scale = 0x800FCE10;         // f64
// Replaces type_byte_cc on both the hard and harder settings.
constexpr std::uint32_t hard_byte_cc = 0x800FCE18;         // f32
// reset_fields writes this to anim_speed_factor, anim_speed and float_18.
constexpr std::uint32_t unit_speed = 0x800FCE1C;           // f32
constexpr std::uint32_t value_d0 = 0x800FCE20;             // f32
}  // namespace constant

// Values of the type record's kind word: the counted kind reads hp as an unsigned word and the
// short kind as an s16, both at tr::hit_points.
constexpr std::int32_t kind_counted = 4;
constexpr std::int32_t kind_short = 7;
// Values of setting_word; any other value leaves hp and byte_cc as the type gave them.
constexpr std::int32_t setting_easy = 0;
constexpr std::int32_t setting_hard = 2;
constexpr std::int32_t setting_harder = 3;
// reset_fields stores this in brain byte_13.
constexpr std::uint8_t initial_byte_13 = 20;
// Number of image_choices bytes copied into type_bytes_134.
constexpr std::uint32_t per_type_byte_count = 5;

// A hit-point word read as unsigned: the double bias added when its top bit is set.
float unsigned_word(const std::uint8_t* rdram, std::uint32_t word_at, std::uint32_t bias) {
    const std::int32_t w = vexo::load_s32(rdram, word_at);
    double d = static_cast<double>(w);
    // A negative s32 means the top bit was set, the only case the bias is added for; the sum is
    // formed in double and narrowed to float afterwards.
    if (w < 0) d += vexo::load_f64(rdram, bias);
    return static_cast<float>(d);
}

float scaled(float value, const std::uint8_t* rdram, std::uint32_t factor) {
    // The product is formed in double and only then narrowed to float, so it is rounded once.
    return static_cast<float>(static_cast<double>(value) * vexo::load_f64(rdram, factor));
}

// Keeps the low 8 bits of the word math::truncate_word gives, so larger values wrap.
std::uint8_t truncated_byte(float value) { return static_cast<std::uint8_t>(math::truncate_word(value)); }

// Each store helper writes one value at every listed offset from at; the s16 one stores the
// two's-complement pattern, so -1 becomes 0xFFFF.
void store_f32s(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<std::uint32_t> offsets, float value) {
    for (std::uint32_t offset : offsets) vexo::store_f32(rdram, at + offset, value);
}

void store_u32s(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<std::uint32_t> offsets,
                std::uint32_t value) {
    for (std::uint32_t offset : offsets) vexo::store_u32(rdram, at + offset, value);
}

void store_s16s(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<std::uint32_t> offsets,
                std::int16_t value) {
    for (std::uint32_t offset : offsets) vexo::store_u16(rdram, at + offset, static_cast<std::uint16_t>(value));
}

void store_u8s(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<std::uint32_t> offsets,
               std::uint8_t value) {
    for (std::uint32_t offset : offsets) vexo::store_u8(rdram, at + offset, value);
}

// b is the brain, type the type record or 0, and obj the object whose three type bytes are copied
// from the record or zeroed.
void stats_init(std::uint8_t* rdram, std::uint32_t b, std::uint32_t type, std::uint32_t obj) {
    float hp = vexo::load_f32(rdram, constant::default_hit_points);
    float byte_10 = hp;
    float byte_cc = vexo::load_f32(rdram, constant::default_byte_cc);
    vexo::store_u32(rdram, b + brain::word_0c, 0xFFFFFFFF);
    store_s16s(rdram, b, {brain::part_bits}, -1);
    store_u8s(rdram, b, {brain::byte_11c, brain::byte_11d, brain::byte_11}, 0);
    // With no type record kind stays -1, so the difficulty switch below does not run.
    std::int32_t kind = -1;
    if (type != 0) {
        vexo::store_u8(rdram, obj + object::type_byte_12, vexo::load_u8(rdram, type + tr::model_near));
        vexo::store_u8(rdram, obj + object::type_byte_14, vexo::load_u8(rdram, type + tr::byte_14));
        vexo::store_u8(rdram, obj + object::type_byte_16, vexo::load_u8(rdram, type + tr::byte_16));
        kind = vexo::load_s32(rdram, type + tr::kind);
        if (kind == kind_counted) {
            hp = unsigned_word(rdram, type + tr::hit_points, constant::unsigned_bias_kind4);
        } else if (kind == kind_short) {
            hp = static_cast<float>(vexo::load_s16(rdram, type + tr::hit_points));
        } else if (kind == tr::kind_actor) {
            hp = unsigned_word(rdram, type + tr::hit_points, constant::unsigned_bias_kind1);
            byte_10 = static_cast<float>(vexo::load_u8(rdram, type + tr::brain_byte_45));
            byte_cc = static_cast<float>(vexo::load_u8(rdram, type + tr::brain_byte_44));
        }
    } else {
        store_u8s(rdram, obj, {object::type_byte_12, object::type_byte_14, object::type_byte_16}, 0);
    }
    // Short kinds and unmatched kinds skip difficulty scaling and keep their raw hp.
    if (kind == tr::kind_actor || kind == kind_counted) {
        switch (vexo::load_s32(rdram, setting_word)) {
            case setting_easy: {
                // Easy: hp times easy_scale. A product below easy_floor becomes easy_minimum, and
                // type_byte_cc is cleared.
                const double p = static_cast<double>(hp) * vexo::load_f64(rdram, constant::easy_scale);
                hp = vexo::load_f64(rdram, constant::easy_floor) > p ? vexo::load_f32(rdram, constant::easy_minimum)
                                                                     : static_cast<float>(p);
                byte_cc = 0.0f;
                break;
            }
            // Hard and harder set the same cc value and differ only in the hp factor.
            case setting_hard:
                hp = scaled(hp, rdram, constant::hard_scale);
                byte_cc = vexo::load_f32(rdram, constant::hard_byte_cc);
                break;
            case setting_harder:
                hp = scaled(hp, rdram, constant::harder_scale);
                byte_cc = vexo::load_f32(rdram, constant::hard_byte_cc);
                break;
            default:
                break;
        }
    }
    // Hit points are 24.8 fixed point: the truncated word is shifted left 8, so a word of 12
    // becomes 3072 with a zero fraction byte. The current and initial hp both get this value.
    const std::uint32_t fixed = math::truncate_word(hp) << 8;
    store_u32s(rdram, b, {brain::hit_points, brain::initial_hit_points}, fixed);
    vexo::store_u8(rdram, b + brain::type_byte_10, truncated_byte(byte_10));
    vexo::store_u8(rdram, b + brain::type_byte_cc, truncated_byte(byte_cc));
}

// Position, heading and cell words as the brain first records them.
void record_start_place(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t b) {
    // The object's current position becomes the previous, frame-start, creation and home points
    // alike.
    const math::Vec3 position = math::load_vec3(rdram, obj + object::position);
    for (std::uint32_t at :
         {brain::previous_position, brain::frame_start_position, brain::creation_position, brain::home_point})
        math::store_vec3(rdram, b + at, position);
    store_u32s(rdram, b,
               {brain::words_6c, brain::words_6c + 4, brain::words_6c + 8, brain::word_64, brain::target,
                brain::word_7c, brain::reference_object, brain::word_84, brain::word_88},
               0);
    // The object's heading seeds the previous, goal and creation headings, and its y becomes the
    // goal height.
    store_f32s(rdram, b, {brain::previous_heading, brain::goal_heading, brain::creation_heading},
               vexo::load_f32(rdram, obj + object::heading));
    vexo::store_f32(rdram, b + brain::goal_height, position.y);
    // The object's floor_ref word is taken as both the creation cell and the home cell.
    store_u32s(rdram, b, {brain::creation_cell, brain::home_cell}, vexo::load_u32(rdram, obj + object::floor_ref));
}

void reset_fields(std::uint8_t* rdram, std::uint32_t b) {
    // Per the record's comments, 0xFF and -1 mean none for anim_index, anim_id and the node
    // fields.
    store_u8s(rdram, b,
              {brain::anim_index, brain::animated_id, brain::bytes_14, brain::bytes_14 + 1, brain::bytes_14 + 2,
               brain::bytes_14 + 3, brain::world_ref + 1},
              0xFF);
    vexo::store_u8(rdram, b + brain::byte_13, initial_byte_13);
    store_s16s(rdram, b,
               {brain::anim_id, brain::part_bits, brain::world_ref + 2, brain::current_node, brain::node_112,
                brain::goal_node, brain::next_node},
               -1);
    store_u8s(
        rdram, b,
        {brain::finished_count, brain::byte_12, brain::byte_11c, brain::byte_11d, brain::byte_11, brain::world_ref}, 0);
    store_u32s(rdram, b,
               {brain::word_d4, brain::word_44, brain::words_1c, brain::words_1c + 4, brain::words_1c + 8,
                brain::words_1c + 12},
               0);
    // Only flag_anim_finished is cleared; flag_initial and any other bits already set stay.
    vexo::store_u32(rdram, b + brain::flags, vexo::load_u32(rdram, b + brain::flags) & ~brain::flag_anim_finished);
    store_f32s(rdram, b, {brain::anim_speed_factor, brain::anim_speed, brain::float_18},
               vexo::load_f32(rdram, constant::unit_speed));
    vexo::store_f32(rdram, b + brain::float_d0, vexo::load_f32(rdram, constant::value_d0));
}

void copy_per_type_bytes(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t b) {
    // Kind and type come from the object itself. Non-actors get zeros in all five bytes.
    const bool actor = object::kind_of(rdram, obj) == tr::kind_actor;
    const std::uint32_t type = object::type_of(rdram, obj);
    for (std::uint32_t i = 0; i < per_type_byte_count; ++i)
        vexo::store_u8(rdram, b + brain::type_bytes_134 + i,
                       actor ? vexo::load_u8(rdram, type + tr::image_choices + i) : std::uint8_t{0});
}

}  // namespace

// a0 brain, a1 type record or 0, a2 a3 stack +0x10 the position (unused), stack +0x14 object.
GAME_FUNCTION(brain_stats_init) {
    // The object is the second stack word (+0x14), after the position's z word at +0x10.
    stats_init(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::stack_arg_u32(rdram, ctx, 1));
}

// a0 object, a1 its brain, a2 an init record (word +0 a routine) or 0.
GAME_FUNCTION(brain_init) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t init = vexo::arg_u32(ctx, 2);
    // linked_object is saved before memset clears all 480 bytes and written back afterwards, so an
    // existing link survives re-initialisation.
    const std::uint32_t linked = vexo::load_u32(rdram, b + brain::linked_object);
    abi::call(rdram, ctx, memset, {b, 0, brain::size});
    vexo::store_u32(rdram, b + brain::flags, brain::flag_initial);
    vexo::store_u32(rdram, b + brain::linked_object, linked);
    const std::uint32_t type = object::type_of(rdram, obj);
    // The position words go in as raw bits in a2, a3 and stack +0x10 to fit brain_stats_init's
    // argument layout; it ignores them and reads obj.
    abi::call(
        rdram, ctx, brain_stats_init,
        {b, type, vexo::load_u32(rdram, obj + object::position), vexo::load_u32(rdram, obj + object::position + 4),
         vexo::load_u32(rdram, obj + object::position + 8), obj});
    vexo::store_u32(rdram, b + brain::run_routine, default_run_routine);
    vexo::store_u32(rdram, b + brain::draw_routine, default_draw_routine);
    vexo::store_u32(rdram, b + brain::word_15c, 0);
    store_u8s(rdram, b, {brain::current_id, brain::animated_id}, 0xFF);
    vexo::store_u32(rdram, b + brain::current_entry, 0);
    record_start_place(rdram, obj, b);
    const std::uint32_t cell = vexo::load_u32(rdram, obj + object::floor_ref);
    // Only types with flag_floor_query, on an object with a floor cell, redo the home height. The
    // query takes the home x and z bits and returns a height in f0, which replaces home y.
    if ((vexo::load_u32(rdram, type + tr::flags) & tr::flag_floor_query) != 0 && cell != 0) {
        abi::call(
            rdram, ctx, coll_tri_point_query,
            {cell, vexo::load_u32(rdram, b + brain::home_point), vexo::load_u32(rdram, b + brain::home_point + 8)});
        vexo::store_f32(rdram, b + brain::home_point + 4, vexo::fpr_f32(ctx, 0));
    }
    // reset_fields runs after the home point is settled and does not touch home_point or
    // home_node.
    reset_fields(rdram, b);
    // The home node comes from the home point after any floor adjustment, and only the low 16 bits
    // of the result are kept.
    const std::uint32_t home_node = abi::call(rdram, ctx, path_nearest_node, {nav_graph, b + brain::home_point});
    vexo::store_u16(rdram, b + brain::home_node, static_cast<std::uint16_t>(home_node));
    vexo::store_u32(rdram, b + brain::sound_slot, 0);
    // Objects of the marker type id place their marker element from marker_source at
    // marker_length_bits; all other objects get 0.
    if (vexo::load_u16(rdram, obj + object::type_id) == brain::marker_type_id) {
        abi::call(rdram, ctx, obj_marker_place_002BDE90,
                  {obj, b + brain::marker_element, brain::marker_source, brain::marker_length_bits});
    } else {
        vexo::store_u32(rdram, b + brain::marker_element, 0);
    }
    // The init record's routine can override any default set above, except the three writes that
    // follow it: finished_count when the flag is set, word_13c and type_bytes_134.
    if (init != 0) {
        const std::uint32_t routine = vexo::load_u32(rdram, init);
        if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, b});
    }
    // Objects with flag_count_entries start with finished_count 1 instead of the 0 reset_fields
    // wrote.
    if ((object::flags_of(rdram, obj) & object::flag_count_entries) != 0)
        vexo::store_u8(rdram, b + brain::finished_count, 1);
    vexo::store_u32(rdram, b + brain::word_13c, 0);
    copy_per_type_bytes(rdram, obj, b);
}

}  // namespace game
