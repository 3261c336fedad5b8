// A large record's body: its type entry of the world (re-typing), its models, its place in
// the scene, the update of the object it embeds and points through its transform.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_record_modes.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "rdram_copies.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t body_kind = 11;
constexpr std::uint32_t any = 0xFFFFFFFF;
constexpr std::uint32_t position = bigrec::pos;
constexpr std::uint32_t own = bigrec::companion;

// Words of the 28-byte record (find_record28 answers its address + 4).
constexpr std::uint32_t heal_selector = 0x10;
constexpr std::uint32_t plain_selector = 0xC;
constexpr std::uint32_t model_selector = 0x14;

constexpr std::uint32_t one_player_model = 102;
constexpr std::uint32_t slot_kind = 8;           // u8 of the slot record
constexpr std::uint8_t slot_kind_marked = 17;
constexpr std::uint8_t marked_byte = 4;
constexpr std::uint32_t model_reset_flags = 0x801659CA;  // s16: negative asks the model word reset

constexpr std::uint32_t type_descriptors = 0x8010BAC8;  // address per type id
constexpr std::uint32_t descriptor_model_one_player = 0xC;
constexpr std::uint32_t descriptor_model = 0xE;
constexpr std::uint32_t own_resource = 0x1AC;            // in the embedded object
constexpr std::uint32_t resource_model_word = 0x10;

constexpr std::uint32_t update_word = 0x360;             // of the embedded object
constexpr std::uint32_t update_word_value = 16;
constexpr std::uint32_t flag_update_clear = 0x20000;

constexpr std::uint32_t attached_matrix = 0x160;
constexpr std::uint32_t matrix_bytes = 64;

std::uint32_t find_record28_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id, std::uint32_t word) {
    return load_u32(rdram, call(rdram, ctx, find_record28, {id}) + word);
}

// The body entry of the selector, else the first body entry, else the first entry.
std::uint32_t retype(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t selector) {
    std::uint32_t type = call(rdram, ctx, scene_find_entry7c, {world::record, body_kind, selector});
    if (type == 0) type = call(rdram, ctx, scene_find_entry7c, {world::record, body_kind, any});
    if (type == 0) type = call(rdram, ctx, scene_find_entry7c, {world::record, any, any});
    store_u32(rdram, record + object::type_record, type);
    return type;
}

void copy_type_triple(std::uint8_t* rdram, std::uint32_t record, std::uint32_t type) {
    for (std::uint32_t i = 0; i < 12; i += 4)
        store_u32(rdram, record + bigrec::type_copy + i, load_u32(rdram, type + type_record::kind11_triple + i));
}

// Re-typing by the player's 28-byte record with its copies of the type's bytes and words.
void retype_with_copies(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const std::uint8_t id = bigrec_mode::record28_id(rdram, record);
    const std::uint32_t type = retype(rdram, ctx, record, find_record28_word(rdram, ctx, id, heal_selector));
    vexo::store_u8(rdram, record + 1, vexo::load_u8(rdram, type + type_record::model_near));
    vexo::store_u8(rdram, record + 2, vexo::load_u8(rdram, type + type_record::byte_14));
    copy_type_triple(rdram, record, type);
}

}  // namespace

// a0 large record: re-typed, and its health and copy set to its maximum.
GAME_FUNCTION(bigrec_retype_heal) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    retype_with_copies(rdram, ctx, record);
    const std::uint32_t maximum = call(rdram, ctx, obj_scaled_value, {record}) << 8;
    store_u32(rdram, record + bigrec::value, maximum);
    store_u32(rdram, record + bigrec::mp_health, maximum);
    vexo::store_u8(rdram, record + 3, 255);
}

GAME_FUNCTION(bigrec_retype_plain) { retype_with_copies(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 large record, a1 its new 28-byte record id.
GAME_FUNCTION(bigrec_set_rec28_id) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    vexo::store_u8(rdram, record + bigrec::char_type, static_cast<std::uint8_t>(id));
    copy_type_triple(rdram, record, retype(rdram, ctx, record, find_record28_word(rdram, ctx, id, plain_selector)));
}

GAME_FUNCTION(bigrec_attach_model) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t mode = bigrec_mode::mode(rdram);
    std::uint32_t selector = one_player_model;
    if (mode != 0) {
        if (bigrec_mode::slot_asks_record(rdram, record)) {
            selector = find_record28_word(rdram, ctx, bigrec_mode::slot_record_id, model_selector);
        } else {
            selector = find_record28_word(rdram, ctx, vexo::load_u8(rdram, record + bigrec::char_type), model_selector);
            const std::uint32_t slot = load_u32(rdram, record + bigrec::sel);
            vexo::store_u8(rdram, record + 3, vexo::load_u8(rdram, slot + slot_kind) == slot_kind_marked ? marked_byte : 0);
        }
        if (vexo::load_s16(rdram, model_reset_flags) < 0) {
            store_u32(rdram, record + bigrec::word_118, 0);
            store_u32(rdram, record + bigrec::sub_mode, 0xFFFFFFFF);
        }
    }
    call(rdram, ctx, scene_helper_b, {world::record, record, selector, load_u32(rdram, record + bigrec::sub_mode)});
}

// The embedded object takes the model of the current type (never -1 here).
GAME_FUNCTION(bigrec_sub_attach_model) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t type_id = load_u32(rdram, record + bigrec::cur_kind);
    const std::uint32_t descriptor = load_u32(rdram, type_descriptors + 4 * type_id);
    const std::uint32_t model_offset = bigrec_mode::mode(rdram) == 0 ? descriptor_model_one_player : descriptor_model;
    const std::uint32_t resource = load_u32(rdram, record + own + own_resource);
    call(rdram, ctx, scene_helper_b,
         {world::record, record + own, vexo::load_u16(rdram, descriptor + model_offset),
          load_u32(rdram, resource + resource_model_word)});
}

// a0 large record, a1 position, a2 passed to the region search: v0 1 when a region holds it.
// Both records move even when none does.
GAME_FUNCTION(bigrec_place) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t at = vexo::arg_u32(ctx, 1);
    const std::uint32_t region = call(rdram, ctx, scene_helper_a, {world::record, at, 0, vexo::arg_u32(ctx, 2)});
    rdram_copy::words(rdram, record + position, at, 12);
    rdram_copy::words(rdram, record + own + 8, at, 12);
    store_u32(rdram, record + bigrec::floor_tri, region);
    store_u32(rdram, record + own + bigrec::floor_tri, region);
    vexo::return_s32(ctx, region != 0 ? 1 : 0);
}

// One update of the embedded object; the frame-time factor survives it, and the object
// follows the body's place and orientation afterwards.
GAME_FUNCTION(bigrec_sub_update) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t embedded = record + own;
    const std::uint32_t old_model = load_u32(rdram, record + bigrec::sub_mode);
    store_u32(rdram, embedded + update_word, update_word_value);
    store_u32(rdram, embedded + object::flags, load_u32(rdram, embedded + object::flags) & ~flag_update_clear);
    const std::uint32_t factor = load_u32(rdram, math::frame_time_factor);
    call(rdram, ctx, obj_update_sub180, {embedded});
    call(rdram, ctx, obj_update_frame, {embedded});
    store_u32(rdram, math::frame_time_factor, factor);
    if (load_u32(rdram, record + bigrec::sub_mode) != old_model) vexo::store_u8(rdram, record + bigrec::byte_122, 0);
    rdram_copy::words(rdram, embedded + 8, record + position, 12);
    store_u32(rdram, embedded + bigrec::floor_tri, load_u32(rdram, record + bigrec::floor_tri));
    store_u32(rdram, embedded + bigrec::heading, load_u32(rdram, record + bigrec::heading));
    rdram_copy::words(rdram, embedded + bigrec::orient, record + bigrec::orient, 16);
}

// a0 large record, a1 vector: transformed in place by the attached object's matrix, or by
// the record's own transform when nothing is attached.
GAME_FUNCTION(bigrec_xform_point) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t vector = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, matrix_bytes + 16);
    const std::uint32_t matrix = frame.at(0);
    const std::uint32_t local = frame.at(matrix_bytes);
    rdram_copy::words(rdram, local, vector, 12);
    const std::uint32_t attached = load_u32(rdram, record + bigrec::view);
    std::uint32_t used = matrix;
    if (attached != 0) used = attached + attached_matrix;
    else call(rdram, ctx, obj_build_transform, {record, matrix});
    call(rdram, ctx, math_mtx_xform_point, {used, local, vector});
}

// a0 record, a1 vector: the translation of the record's transform.
GAME_FUNCTION(bigrec_get_translation) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t vector = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, matrix_bytes);
    call(rdram, ctx, obj_build_transform, {record, frame.at(0)});
    call(rdram, ctx, math_mtx_get_translation, {frame.at(0), vector});
}

}  // namespace game
