// The player meeting objects of the world: bumping the object the last move touched,
// letting go of the held object when an area or death demands it, and noting the objects
// of kinds 1900 to 1999 when a pick-up is taken.

#include <cstdint>

#include "../core/object_pool_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "player_states.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s16;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t touched_object = 0x80126FF0;  // object met by the last move, 0 none

constexpr std::uint32_t release_angle = 0x800FDC24;
constexpr std::uint32_t release_set_back = 0x800FDC28;
constexpr std::uint32_t release_lift = 0x800FDC2C;
constexpr std::uint32_t release_throw = 0x800FDC30;
constexpr std::uint32_t release_rise = 0x800FDC34;
constexpr std::uint32_t bump_angle = 0x800FDC38;
constexpr std::uint32_t bump_push = 0x800FDC3C;
constexpr std::uint32_t bump_lift = 0x800FDC40;
constexpr std::uint32_t push_shake = 0x800FDC44;
constexpr std::uint32_t push_shake_time = 0x800FDC48;
constexpr std::uint32_t knock_shake_time = 0x800FDC4C;
constexpr std::uint32_t knock_shake = 0x800FDC50;
constexpr float push_shake_middle = 100.0f;
constexpr float knock_shake_middle = 60.0f;

constexpr std::uint32_t flag_contacts = 0x8000;  // of the state flag word
constexpr std::uint32_t pushable = 0x184;        // of the touched object: non-zero when it can be pushed
constexpr std::uint32_t bumped_mark = 0x1B5;     // u8
constexpr std::uint32_t entry_flag_bumped = 0x200;
constexpr std::int8_t held_code_marks = 47;
constexpr std::uint32_t bumped_entry = 53;
constexpr std::uint32_t movable_type = 1;
constexpr std::uint32_t release_sync_frames = 8;
constexpr std::uint32_t release_state = 6;

// Noted-object entries.
constexpr std::uint32_t note_size = 20;
constexpr std::uint32_t note_kind = 0x00;
constexpr std::uint32_t note_tag = 0x04;
constexpr std::uint32_t note_position = 0x08;
constexpr std::int16_t note_capacity = 10;
constexpr std::uint32_t first_noted_kind = 1900;
constexpr std::uint32_t last_noted_kind = 1999;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

void shake_view(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t mover, float strength,
                float middle, float time) {
    const std::uint32_t pos = mover + bigrec::pos;
    abi::call(rdram, ctx, view_shake_set,
              {load_u32(rdram, record + bigrec::view), math::bits(strength), math::bits(middle), math::bits(strength),
               math::bits(time), 1, load_u32(rdram, pos), load_u32(rdram, pos + 4), load_u32(rdram, pos + 8)});
}

std::uint32_t note_at(std::uint32_t record, std::int32_t index) {
    return record + bigrec::point_entries + note_size * static_cast<std::uint32_t>(index);
}

void move_notes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t to, std::uint32_t from, std::int32_t entries) {
    abi::call(rdram, ctx, memmove, {to, from, note_size * static_cast<std::uint32_t>(entries)});
}

}  // namespace

// a0 player record, a1 the moved record: v0 1 when the touched object was pushed or gave
// feedback, else 0.
GAME_FUNCTION(player_bump_object) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t mover = vexo::arg_u32(ctx, 1);
    const std::uint32_t touched = load_u32(rdram, touched_object);
    const std::uint32_t held = load_u32(rdram, record + bigrec::linked_record);
    vexo::return_s32(ctx, 0);
    if ((load_u32(rdram, record + bigrec::state_flags) & flag_contacts) == 0) return;
    if (touched == 0 || touched == held) return;
    if (vexo::load_u8(rdram, touched + object::record_class) != object::class_actor) return;
    // An actor without a type record is no movable object.
    const std::uint32_t type = load_u32(rdram, touched + object::type_record);
    if (type == 0 || load_u32(rdram, type) != movable_type) return;
    if (held == 0) return;

    if (load_u32(rdram, touched + pushable) != 0) {
        const float speed = f32(rdram, record + bigrec::forward_speed);
        const float g = f32(rdram, mover + bigrec::heading) + f32(rdram, bump_angle);
        const float push = f32(rdram, bump_push);
        store_f32(rdram, touched + object::velocity, math::call_sinf(rdram, ctx, g) * speed * push);
        store_f32(rdram, touched + object::velocity + 4, speed * f32(rdram, bump_lift));
        store_f32(rdram, touched + object::velocity + 8, math::call_cosf(rdram, ctx, g) * speed * push);
        shake_view(rdram, ctx, record, mover, f32(rdram, push_shake), push_shake_middle, f32(rdram, push_shake_time));
        if (vexo::load_s8(rdram, held + object::current_entry_id) == held_code_marks) {
            const std::uint32_t entry_flags = touched + object::brain_flags;
            store_u32(rdram, entry_flags, load_u32(rdram, entry_flags) | entry_flag_bumped);
        }
        vexo::store_u8(rdram, touched + bumped_mark, 255);
        abi::call(rdram, ctx, obj_start_entry_by_id, {touched, touched + object::brain, bumped_entry});
    } else {
        shake_view(rdram, ctx, record, mover, f32(rdram, knock_shake), knock_shake_middle, f32(rdram, knock_shake_time));
    }
    vexo::return_s32(ctx, 1);
}

// a0 player record, a1 the moved record: the held object goes back to the world, the
// player drops into state 6 and is set back and thrown off.
GAME_FUNCTION(player_release_held_object) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t mover = vexo::arg_u32(ctx, 1);
    if ((load_u32(rdram, record + bigrec::state_flags) & flag_contacts) == 0) return;
    // A player holding nothing has nothing to hand over; the rest of the release still runs.
    if (const std::uint32_t held = load_u32(rdram, record + bigrec::linked_record); held != 0)
        abi::call(rdram, ctx, actor_bind_to_record, {held, held + object::brain, record});
    store_u32(rdram, record + bigrec::linked_record, 0);
    store_f32(rdram, record + bigrec::forward_speed, 0.0f);
    store_f32(rdram, record + bigrec::side_speed, 0.0f);
    player_states::enter(rdram, ctx, record, mover, release_state);

    const float g = f32(rdram, mover + bigrec::heading) + f32(rdram, release_angle);
    const float s = math::call_sinf(rdram, ctx, g);
    const float c = math::call_cosf(rdram, ctx, g);
    const float back = f32(rdram, release_set_back);
    math::Vec3 p = math::load_vec3(rdram, mover + bigrec::pos);
    p.x = p.x - s * back;
    p.y = p.y + f32(rdram, release_lift);
    p.z = p.z - c * back;
    math::store_vec3(rdram, mover + bigrec::pos, p);
    const float throw_speed = f32(rdram, release_throw);
    math::store_vec3(rdram, mover + bigrec::vel, {s * throw_speed, f32(rdram, release_rise), c * throw_speed});
    abi::call(rdram, ctx, res_set_sync_frames, {release_sync_frames});
}

// a0 player record, a1 tag: the noted objects of the tag are replaced by the objects of
// kinds 1900 to 1999 that the world holds now, the oldest notes giving way beyond ten.
GAME_FUNCTION(player_note_area_objects) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t tag = vexo::arg_u32(ctx, 1);
    const std::uint32_t count_at = record + bigrec::point_entry_count;
    auto count = [&] { return static_cast<std::int32_t>(load_s16(rdram, count_at)); };
    auto set_count = [&](std::int32_t n) { vexo::store_u16(rdram, count_at, static_cast<std::uint16_t>(n)); };

    for (std::int32_t i = 0; i < count();) {
        if (load_u32(rdram, note_at(record, i) + note_tag) != tag) {
            ++i;
            continue;
        }
        move_notes(rdram, ctx, note_at(record, i), note_at(record, i + 1), count() - i - 1);
        set_count(count() - 1);
    }

    for (std::uint32_t x = load_u32(rdram, objpool::second_active_head); x != 0;
         x = load_u32(rdram, x + objpool::elem::next)) {
        const std::uint32_t kind = abi::call(rdram, ctx, obj_kind_halfword, {x});
        if (kind < first_noted_kind || kind > last_noted_kind) continue;
        if (count() >= note_capacity) {
            move_notes(rdram, ctx, note_at(record, 0), note_at(record, 1), count() - 1);
            set_count(count() - 1);
        }
        set_count(count() + 1);
        const std::uint32_t note = note_at(record, count() - 1);
        store_u32(rdram, note + note_kind, kind);
        store_u32(rdram, note + note_tag, tag);
        for (std::uint32_t w = 0; w < 12; w += 4)
            store_u32(rdram, note + note_position + w, load_u32(rdram, x + object::position + w));
    }
}

}  // namespace game
