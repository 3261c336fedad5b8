// Starting an object: the record reset, the start description copied in, the orientation
// on its floor, fresh animation tracks, the flags, the kind's part from +0x180, the
// placement marker, the model binding and the serial number; and the start from a placement
// record of the level data.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;
using vexo::store_u8;

// The common head of a record.
constexpr std::uint32_t head_words = 0x1C;
// The zeroing loop at rec_init_slots stops before this offset; the next word, head_minus_one,
// shares the same offset and is set to all ones, so the cleared words are +0x1C to +0x38.
constexpr std::uint32_t head_words_end = 0x3C;
constexpr std::uint32_t head_minus_one = 0x3C;
constexpr std::uint32_t head_word_40 = 0x40;
constexpr std::uint32_t head_word_44 = 0x44;
constexpr std::uint32_t head_float_48 = 0x48;
constexpr std::uint32_t head_word_4c = 0x4C;
// This is an address: rec_init_slots copies the word stored there into +0x48, not this number
// itself.
constexpr std::uint32_t head_float_48_value = 0x800F8DFC;

// The world words read when a model is bound and when a placed object's item table entry is
// fetched.
constexpr std::uint32_t world_type_entry_table = 0x8013DCC8;
constexpr std::uint32_t world_type_entry_base = 0x8013DC98;
constexpr std::uint32_t world_level_directory = 0x8013DCD4;
constexpr std::uint32_t world_level_directory_address = 0x8013DC90;

constexpr std::uint32_t kind_descriptors = 0x80102BB0;  // one word per kind below 16
constexpr std::uint32_t second_half_descriptor = 0x8010AEF4;
constexpr std::uint32_t init_template = 0x80103328;  // 24 bytes
constexpr std::uint32_t init_template_bytes = 24;
constexpr std::uint32_t init_routine = 0x0023807C;
constexpr std::uint32_t unplaced_height = 0xC7800074;  // -65536.90625

constexpr std::uint32_t kind_count = 16;
constexpr std::uint32_t kind_plain = 0;
constexpr std::uint32_t kind_9 = 9;
constexpr std::uint32_t kind_13 = 13;
// Kind-specific bits of the type record's kind_flags word that start() tests, and the brain flag
// that one of them sets.
constexpr std::uint32_t kind9_no_root_motion = 0x2;
constexpr std::uint32_t kind13_brain_bit = 0x4;
constexpr std::uint32_t brain_flag_kind13 = 0x800000;
constexpr std::uint32_t type_marks_twice = 0x400000;  // kind 1, type word +4
constexpr std::uint8_t marker_marked_twice = 2;

constexpr std::uint32_t flags_cleared = 0x2500;
constexpr std::uint32_t flags_set = 0x2100;
constexpr std::uint32_t flag_collides = object::flag_rides_platforms;  // 0x10000
constexpr std::uint32_t flag_root_motion = object::flag_created;       // 0x20000

// The temporary key is shifted left by this much before it is stored, so a key of 5 becomes 5 <<
// 10 = 5120 (0x1400), with the low ten bits zero.
constexpr std::uint32_t serial_shift = 10;
constexpr std::uint32_t brain_marker = object::brain + brain::world_ref;      // +0x214
constexpr std::uint32_t brain_last_anim = object::brain + brain::anim_index;  // +0x24A, s8
constexpr std::uint32_t brain_entry = object::brain + brain::current_entry;   // +0x1B0
constexpr std::uint32_t brain_run_routine = object::brain + brain::run_routine;

// Placement record of the level data.
namespace placement {
// Offsets into a placement record; obj_spawn_placed reads each one and passes it on to obj_start.
constexpr std::uint32_t passed_on = 0x00;
constexpr std::uint32_t position = 0x04;
constexpr std::uint32_t scale = 0x10;
constexpr std::uint32_t table_index = 0x1C;  // u16
constexpr std::uint32_t id = 0x1E;           // u16
constexpr std::uint32_t floor_index = 0x20;  // u16, 0xFFFF none
constexpr std::uint32_t type_index = 0x22;   // u16
constexpr std::uint32_t heading = 0x24;      // s16, angle units
constexpr std::uint32_t flags = 0x26;        // u8
constexpr std::uint32_t marker_slot = 0x27;  // u8, 0xFF none
constexpr std::uint16_t no_floor = 0xFFFF;
constexpr std::uint8_t no_slot = 0xFF;
}  // namespace placement
constexpr std::uint32_t heading_units = 0x800F8E5C;
constexpr std::uint32_t height_lift = 0x800F8E60;
constexpr std::uint32_t spawn_tag = 0x800F8E50;
// Index of the level directory entry that holds the item table, and the object fields that receive
// the item pointer and its size.
constexpr std::uint32_t item_table_entry = 14;
constexpr std::uint32_t item_table_item = 0x0F0;
constexpr std::uint32_t item_table_size = 0x0F4;

// The start description: a0 to a2 and the caller's stack words.
struct StartDescription {
    // The object record to start, which every step of start() writes into.
    std::uint32_t obj;
    // The kind id; -1 makes start() look it up from id through scene_find_id.
    std::int32_t index;
    std::uint32_t id;
    std::uint32_t type;
    // The marker slot; -1 leaves the placement marker unset.
    std::int32_t slot;
    std::uint32_t floor;
    std::uint32_t heading;
    std::uint32_t position[3];
    std::uint32_t flags;
    std::uint32_t scale[3];
    std::uint32_t velocity[3];
};

// Registers a0 to a2 give the first three fields; stack words 0 to 13 fill the rest in declaration
// order, three words each for position, scale and velocity.
StartDescription read_description(const std::uint8_t* rdram, const MipsContext* ctx) {
    const auto word = [&](unsigned n) { return vexo::stack_arg_u32(rdram, ctx, n); };
    return {vexo::arg_u32(ctx, 0),
            static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)),
            vexo::arg_u32(ctx, 2),
            word(0),
            static_cast<std::int32_t>(word(1)),
            word(2),
            word(3),
            {word(4), word(5), word(6)},
            word(7),
            {word(8), word(9), word(10)},
            {word(11), word(12), word(13)}};
}

void set_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t value) {
    store_u32(rdram, obj + object::flags, value);
}
std::uint32_t flags_of(const std::uint8_t* rdram, std::uint32_t obj) { return load_u32(rdram, obj + object::flags); }

// Copies three words, such as a position, scale or velocity, into consecutive words starting at
// at.
void store_words(std::uint8_t* rdram, std::uint32_t at, const std::uint32_t (&words)[3]) {
    for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, at + 4 * i, words[i]);
}

// The descriptor that sets up the object's part from +0x180: by kind, except that the
// second half of a player's large record has one of its own and the first half none.
std::uint32_t kind_descriptor(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t kind) {
    // Kinds 16 and above get no descriptor; this includes the kind_count value that start() uses
    // when there is no type record.
    if (kind >= kind_count) return 0;
    if (kind == static_cast<std::uint32_t>(type_record::kind_player_body)) {
        const std::int32_t count = vexo::load_s32(rdram, bigrec::count);
        const std::uint32_t base = load_u32(rdram, bigrec::array_ptr);
        // Each large record holds two objects back to back. An object at a record's start gets no
        // descriptor, and one at record + object::size gets the second half's. A player body found
        // in no record falls through to the kind table.
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t record = base + bigrec::size * static_cast<std::uint32_t>(i);
            if (obj == record) return 0;
            if (obj == record + object::size) return second_half_descriptor;
        }
    }
    return load_u32(rdram, kind_descriptors + 4 * kind);
}

void start(std::uint8_t* rdram, MipsContext* ctx, const StartDescription& d) {
    const std::uint32_t obj = d.obj;
    // The animation-table flag is cleared before the id lookup, so it stays cleared even when the
    // lookup fails and nothing else is written.
    set_flags(rdram, obj, flags_of(rdram, obj) & ~object::flag_anim_table);
    std::int32_t index = d.index;
    if (index == -1) {
        index = static_cast<std::int32_t>(abi::call(rdram, ctx, scene_find_id, {world::record, d.id}));
        // The id is not in the scene, so the object is left unstarted.
        if (index == -1) return;
    }
    // The head is reset before any field is written, so the stores below are not undone by the
    // reset.
    abi::call(rdram, ctx, rec_init_slots, {obj});

    store_u8(rdram, obj + object::record_class, object::class_actor);
    vexo::store_u16(rdram, obj + object::kind_id, static_cast<std::uint16_t>(index));
    store_u32(rdram, obj + object::type_record, d.type);
    store_u32(rdram, obj + object::floor_ref, d.floor);
    store_u32(rdram, obj + object::heading, d.heading);
    store_words(rdram, obj + object::position, d.position);
    set_flags(rdram, obj, d.flags);
    store_words(rdram, obj + object::scale, d.scale);
    store_words(rdram, obj + object::velocity, d.velocity);
    vexo::store_u16(rdram, obj + object::type_id, static_cast<std::uint16_t>(d.id));

    {
        // The orientation is solved into a scratch frame and then copied word by word into the
        // object. The solver reads the object, so it sees the floor, heading and position stored
        // just above.
        abi::StackFrame frame(ctx, math::quat_bytes);
        abi::call(rdram, ctx, obj_orient_solve, {frame.at(0), obj});
        for (std::uint32_t i = 0; i < math::quat_bytes; i += 4)
            store_u32(rdram, obj + object::orientation + i, load_u32(rdram, frame.at(i)));
    }
    store_u32(rdram, obj + object::height_offset, 0);
    store_u8(rdram, obj + object::anim_entry_count, 0);
    store_u8(rdram, obj + object::pair_count, 0);
    store_u8(rdram, obj + object::blend_end_slope, 0);
    store_u8(rdram, obj + object::blend_start_slope, 0);
    // The float bit pattern of unplaced_height is stored raw into this word.
    store_u32(rdram, obj + object::flags2, unplaced_height);

    // Both tracks are reset before animation 0 is requested. obj_set_anim compares it with
    // anim_index to decide whether to mark a change.
    abi::call(rdram, ctx, anim_track_init, {obj + object::anim_time});
    abi::call(rdram, ctx, anim_track_init, {obj + object::previous_track});
    abi::call(rdram, ctx, obj_set_anim, {obj, 0});

    // Net effect on the flags: bit 0x400 is cleared and bits 0x2000 and 0x100 are set. For
    // example, 0x400 becomes 0x2100.
    set_flags(rdram, obj, (flags_of(rdram, obj) & ~flags_cleared) | flags_set);
    abi::call(rdram, ctx, math_mtx_identity, {obj + object::matrix});
    for (const std::uint32_t word : {object::matrix_word, object::part_poses, object::raised_node_matrices, object::pose_word_c0})
        store_u32(rdram, obj + word, 0);
    store_u8(rdram, obj + object::node_attachments, 0);

    // An absent type record leaves the kind unknown: the steps that test the kind are
    // skipped, and the part from +0x180 gets no descriptor.
    const std::uint32_t type = d.type;
    const auto kind = type != 0 ? vexo::load_u32(rdram, type + type_record::kind) : kind_count;
    const std::uint32_t kind_flags = type != 0 ? load_u32(rdram, type + type_record::kind_flags) : 0;
    // Every started object gets the collide flag. The root-motion flag is removed again for
    // class-1 query objects, for plain kind 0, and for kind 9 when its type sets bit 0x2.
    std::uint32_t flags = flags_of(rdram, obj) | flag_collides | flag_root_motion;
    if ((flags & object::flag_class1_query) != 0 || kind == kind_plain ||
        (kind == kind_9 && (kind_flags & kind9_no_root_motion) != 0))
        flags &= ~flag_root_motion;
    set_flags(rdram, obj, flags);

    abi::call(rdram, ctx, brain_init, {obj, obj + object::brain, kind_descriptor(rdram, obj, kind)});
    std::int32_t first = 0;
    // Only when brain_init left a current entry does the model binding get the negated last
    // animation index. A stored s8 of 3 passes -3 (0xFFFFFFFD); otherwise 0 is passed.
    if (load_u32(rdram, obj + brain_entry) != 0) first = -vexo::load_s8(rdram, obj + brain_last_anim);
    store_u32(rdram, obj + object::linked_object, 0);

    if (d.slot != -1) {
        // The marker is started at the brain's world reference with the object's position. For an
        // actor whose type word has bit 0x400000, the marker's first byte is then overwritten with
        // 2.
        abi::call(rdram, ctx, world_ref_start,
                  {obj + brain_marker, static_cast<std::uint32_t>(d.slot), obj + object::position});
        if (kind == static_cast<std::uint32_t>(type_record::kind_actor) &&
            (load_u32(rdram, type + type_record::flags) & type_marks_twice) != 0)
            store_u8(rdram, obj + brain_marker, marker_marked_twice);
    }
    // Kind 13 types with bit 0x4 in kind_flags set bit 0x800000 in the object's brain flags.
    if (kind == kind_13 && (kind_flags & kind13_brain_bit) != 0)
        store_u32(rdram, obj + object::brain_flags, load_u32(rdram, obj + object::brain_flags) | brain_flag_kind13);

    abi::call(rdram, ctx, obj_bind_model,
              {obj, load_u32(rdram, world_type_entry_table), load_u32(rdram, world_type_entry_base),
               static_cast<std::uint32_t>(first)});
    // A fresh temporary key, shifted as serial_shift describes, becomes the object's serial
    // number.
    store_u32(rdram, obj + object::word_364, abi::call(rdram, ctx, res_next_temp_key, {}) << serial_shift);

    // When the object carries init blocks, it gets the fixed routine and two back-to-back copies
    // of the 24-byte template, 48 bytes in all.
    if ((flags_of(rdram, obj) & object::flag_init_blocks) != 0) {
        store_u32(rdram, obj + object::routine, init_routine);
        for (std::uint32_t copy = 0; copy < 2; ++copy)
            for (std::uint32_t i = 0; i < init_template_bytes; i += 4)
                store_u32(rdram, obj + object::init_blocks + copy * init_template_bytes + i,
                          load_u32(rdram, init_template + i));
    }
    // Clears the five zone accumulator words, last to first.
    for (std::uint32_t i = 5; i-- > 0;) store_u32(rdram, obj + object::zone_accumulators + 4 * i, 0);
}

}  // namespace

// a0 record: resets its common head; v0 = -1.
GAME_FUNCTION(rec_init_slots) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    // rec_reset_bytes runs first; the explicit stores below then set the head words after it.
    abi::call(rdram, ctx, rec_reset_bytes, {rec});
    for (std::uint32_t at = head_words; at < head_words_end; at += 4) store_u32(rdram, rec + at, 0);
    store_u32(rdram, rec + head_minus_one, 0xFFFFFFFFu);
    store_u32(rdram, rec + head_word_40, 0);
    store_u32(rdram, rec + head_word_44, 0);
    store_u32(rdram, rec + head_word_4c, 0);
    store_u32(rdram, rec + head_float_48, load_u32(rdram, head_float_48_value));
    // Always returns -1.
    vexo::return_s32(ctx, -1);
}

// a0 object, a1 animation index: requests it on the current track, marked as a change when
// it is not the index playing.
GAME_FUNCTION(obj_set_anim) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    // The request is always written and the end marker cleared, even when the index is already
    // playing; only the change byte depends on the comparison.
    vexo::store_u16(rdram, obj + object::anim_playing, static_cast<std::uint16_t>(index));
    store_u8(rdram, obj + object::anim_ended, 0);
    if (vexo::load_s16(rdram, obj + object::anim_index) != index) store_u8(rdram, obj + object::entry_started_123, 1);
}

// The start description in a0 to a2 and the stack words (see StartDescription).
GAME_FUNCTION(obj_start) { start(rdram, ctx, read_description(rdram, ctx)); }

// a0 object, a1 placement record, a3 entry of the level's item table 14.
GAME_FUNCTION(obj_spawn_placed) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t p = vexo::arg_u32(ctx, 1);
    const std::uint32_t entry = vexo::arg_u32(ctx, 3);

    // type_index is resolved through the scene; a result of 0 means no type record, and then no
    // height lift is applied.
    const std::uint32_t type =
        abi::call(rdram, ctx, scene_helper_d, {world::record, vexo::load_u16(rdram, p + placement::type_index)});
    const std::uint16_t floor_index = vexo::load_u16(rdram, p + placement::floor_index);
    // The floor index 0xFFFF gives a floor reference of 0.
    const std::uint32_t floor =
        floor_index == placement::no_floor ? 0 : abi::call(rdram, ctx, scene_rec32_get, {world::record, floor_index});
    // The heading is stored as a signed 16-bit count and converted to a float by the unit read
    // from heading_units.
    const float heading =
        static_cast<float>(vexo::load_s16(rdram, p + placement::heading)) * vexo::load_f32(rdram, heading_units);
    math::Vec3 position = math::load_vec3(rdram, p + placement::position);
    if (type != 0) {
        const std::int32_t kind = vexo::load_s32(rdram, type + type_record::kind);
        // Actors and player bodies start raised by the float at height_lift above their placed
        // height.
        if (kind == type_record::kind_actor || kind == type_record::kind_player_body)
            position.y = position.y + vexo::load_f32(rdram, height_lift);
    }
    const std::uint8_t slot = vexo::load_u8(rdram, p + placement::marker_slot);
    const math::Vec3 scale = math::load_vec3(rdram, p + placement::scale);
    // The marker slot byte 0xFF becomes -1 (no marker). The three trailing zeros start the object
    // with zero velocity.
    abi::call(rdram, ctx, obj_start,
              {obj, vexo::load_u16(rdram, p + placement::table_index), vexo::load_u16(rdram, p + placement::id),
               load_u32(rdram, p + placement::passed_on), type, slot == placement::no_slot ? 0xFFFFFFFFu : slot, floor,
               math::bits(heading), math::bits(position.x), math::bits(position.y), math::bits(position.z),
               vexo::load_u8(rdram, p + placement::flags), math::bits(scale.x), math::bits(scale.y),
               math::bits(scale.z), 0, 0, 0});

    // The object's entry of the level's item table, checked against the loaded table.
    const std::uint32_t directory = load_u32(rdram, world_level_directory);
    // The directory's first word must exceed 14, so entry 14 must exist. A missing directory skips
    // the lookup.
    if (directory == 0 || load_u32(rdram, directory) <= item_table_entry) return;
    const std::uint32_t key = abi::call(rdram, ctx, chunk_ptr_rebased,
                                        {directory, load_u32(rdram, world_level_directory_address), item_table_entry});
    abi::StackFrame frame(ctx, 8);
    // The loaded table's address is written into the frame word, and the returned block is freed
    // at the end.
    const std::uint32_t loaded = abi::call(rdram, ctx, res_load_counted, {frame.at(0), key, spawn_tag});
    // Nothing was loaded, so there is nothing to free.
    if (loaded == 0) return;
    const std::uint32_t table = load_u32(rdram, frame.at(0));
    // The entry is used only when it is below the table's first word; otherwise the item word is
    // left as it was, but the block is still freed.
    if (entry < load_u32(rdram, table))
        store_u32(rdram, obj + item_table_item,
                  abi::call(rdram, ctx, chunk_ptr_size_rebased, {table, key, entry, obj + item_table_size}));
    abi::call(rdram, ctx, mem_free_block, {loaded});
}

}  // namespace game
