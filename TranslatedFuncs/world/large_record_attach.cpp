// A large record's link to another record and the object created to go with it.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "rdram_copies.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t object_pool = 0x801539B8;
constexpr std::uint32_t attached_scale = 0x8010A9F8;  // f32
// Character types 1, 2 and 3 map to object types 104, 105 and 106. Any other char_type gives type
// 0.
constexpr std::uint32_t first_attached_type = 104;   // for 28-byte records 1, 2 and 3
constexpr std::uint32_t resource_sync_link = 2;
constexpr std::uint32_t position = bigrec::pos;

}  // namespace

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(obj_flag_15ac) {
    // v0 1 while a linked record is saved, else 0.
    vexo::return_s32(ctx, load_u32(rdram, vexo::arg_u32(ctx, 0) + bigrec::link_saved_record) != 0 ? 1 : 0);
}

// a0 large record, a1 record to link, a2 link value. Only a non-zero value moves the record
// onto the linked one and creates its attached object.
GAME_FUNCTION(bigrec_link_15ac) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t linked = vexo::arg_u32(ctx, 1);
    const std::uint32_t value = vexo::arg_u32(ctx, 2);
    // The current position, linked record, value and heading are saved before the value test, so a
    // zero value still records them.
    rdram_copy::words(rdram, record + bigrec::link_saved_position, record + position, 12);
    store_u32(rdram, record + bigrec::link_saved_record, linked);
    store_u32(rdram, record + bigrec::link_saved_value, value);
    store_u32(rdram, record + bigrec::saved_heading, load_u32(rdram, record + bigrec::heading));
    if (value == 0) return;

    // The attached object is created before the move, so it appears at the record's old position
    // and heading.
    call(rdram, ctx, bigrec_create_attached, {record});
    rdram_copy::words(rdram, record + position, linked + position, 12);
    // Both the position and the pending position take the linked record's position.
    rdram_copy::words(rdram, record + bigrec::pending_pos, linked + position, 12);
    call(rdram, ctx, obj_reset_slot, {record + bigrec::ring});
    store_u32(rdram, record + bigrec::look_lock, 0);
    // A set link_flag is consumed here: it is cleared, link_flag_seen becomes 1, and the record's
    // sound is released with a sync of 2 frames. A clear flag just zeroes link_flag_seen.
    if (load_u32(rdram, record + bigrec::link_flag) == 0) {
        store_u32(rdram, record + bigrec::link_flag_seen, 0);
        return;
    }
    store_u32(rdram, record + bigrec::link_flag, 0);
    store_u32(rdram, record + bigrec::link_flag_seen, 1);
    call(rdram, ctx, rec_release_snd_1364, {record});
    call(rdram, ctx, res_set_sync_frames, {resource_sync_link});
}

// a0 large record: v0 1 when it has an attached object afterwards.
GAME_FUNCTION(bigrec_create_attached) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // An existing attached object answers 1 without creating another, so repeated calls never make
    // a second one.
    if (load_u32(rdram, record + bigrec::attached_created) != 0) {
        vexo::return_s32(ctx, 1);
        return;
    }
    const std::uint8_t id = vexo::load_u8(rdram, record + bigrec::char_type);
    const std::uint32_t type = id >= 1 && id <= 3 ? first_attached_type + id - 1 : 0;
    const std::uint32_t scale = load_u32(rdram, attached_scale);
    // The arguments are the pool, the type, the record's position words and heading, three zeros,
    // a uniform scale from attached_scale on all three axes, and a trailing 0.
    const std::uint32_t created = call(rdram, ctx, obj_create_typed,
                                       {object_pool, type, 0, load_u32(rdram, record + position),
                                        load_u32(rdram, record + position + 4), load_u32(rdram, record + position + 8),
                                        load_u32(rdram, record + bigrec::heading), 0, 0, 0, scale, scale, scale, 0});
    // A failed creation stores 0, so a later call tries again.
    store_u32(rdram, record + bigrec::attached_created, created);
    vexo::return_s32(ctx, created != 0 ? 1 : 0);
}

GAME_FUNCTION(bigrec_free_attached) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t attached = load_u32(rdram, record + bigrec::attached_created);
    // Nothing is freed when no object is attached. The word is cleared after freeing so
    // bigrec_create_attached makes a fresh one.
    if (attached == 0) return;
    call(rdram, ctx, obj_free, {attached});
    store_u32(rdram, record + bigrec::attached_created, 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(bigrec_get_attached) {
    // v0 is the attached object word as stored, 0 when none.
    vexo::return_s32(ctx, vexo::load_s32(rdram, vexo::arg_u32(ctx, 0) + bigrec::attached_created));
}

}  // namespace game
