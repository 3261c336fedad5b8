// How an element reacts to an object it hits: damage to the hit part, sticking to it, being
// caught by its owner, and the reaction-table row of the object's situation.

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "fx_element_access.hpp"
#include "fx_element_records.hpp"
#include "fx_end_sequence.hpp"
#include "fx_reaction_rows.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using math::Vec3;
using vexo::load_u32;
namespace el = effect::element;
namespace rx = effect::reaction;
namespace contact = effect::contact;
namespace ho = effect::hit_object;
namespace k = effect::reaction_constants;
using effect::access::effect_id;
using effect::access::is_actor;
using effect::access::is_player;
using effect::access::response;
using effect::access::scaled_to;
using effect::access::type_kind;

// This frame space receives the part matrix that hit_part builds. The follow-up sticking at the
// end of fx_element_hit_object reuses it.
constexpr std::uint32_t matrix_bytes = 64;
// These are situation values from obj_kind_category and the contact record. 13 stops part handling
// early, 4 picks the surface row and skips the extra event, and 4 and 10 keep ids 53 and 54 from
// placing marks.
constexpr std::int32_t situation_whole_object = 13;
constexpr std::int32_t situation_surface_object = 4;
constexpr std::int32_t situation_soft = 10;
// An object of one of these type kinds, or with one of these two type ids, is handled as holding
// parts even without the part flags.
constexpr std::int32_t kind_part_holder_a = 10, kind_part_holder_b = 6;
constexpr std::uint16_t object_catcher = 52, object_part_holder = 1615;
// When a part was hit and the row's follow-up is one of these ids, the element that follow-up
// creates is stuck to the part. The second id is the one used while the game mode word is nonzero.
constexpr std::uint16_t follow_up_stuck = 46, follow_up_stuck_in_mode = 4019;

// This is a copy of the contact record's object and point, taken once at entry. Events, sounds and
// marks in each handler use this copy.
struct Hit {
    std::uint32_t object;
    Vec3 point;
};

Hit current_hit(const std::uint8_t* rdram) {
    return {load_u32(rdram, contact::object), math::load_vec3(rdram, contact::object_point)};
}

// Shots that pierce a part and stay in it.
bool lance(std::uint16_t id) { return id == 48 || id == 49 || id == 50 || id == 4004; }

// Only response slots 1 and 2 are tested here. Slot 0 never allows the owner to take the element.
bool owner_takes(const std::uint8_t* rdram, std::uint32_t element) {
    return response(rdram, element, 1) == el::response_owner_takes ||
           response(rdram, element, 2) == el::response_owner_takes;
}

std::uint32_t object_flags(const std::uint8_t* rdram, std::uint32_t obj) { return load_u32(rdram, obj + object::flags); }

bool in_mode(const std::uint8_t* rdram) { return vexo::load_s32(rdram, effect::globals::game_mode) != 0; }

// A fixed element is not removed by either handler's removal at its end, except for a bolt hit
// while in mode.
bool fixed(const std::uint8_t* rdram, std::uint32_t element) {
    return (load_u32(rdram, element + el::flags) & rx::flags_fixed) != 0;
}

// True only when fx_element_alt_slots returns exactly 1; any other value counts as false.
bool surface_bit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    return call(rdram, ctx, fx_element_alt_slots, {element}) == 1;
}

std::int32_t situation_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return static_cast<std::int32_t>(call(rdram, ctx, obj_kind_category, {obj}));
}

// The player that takes the element back at this contact, or 0 when the element ends at its
// next pass instead.
std::uint32_t catching_owner(const std::uint8_t* rdram, std::uint32_t element, bool catchable) {
    // The owner must be a player and the contact must allow catching; otherwise the result is 0.
    const std::uint32_t owner = load_u32(rdram, element + el::owner);
    return catchable && is_player(rdram, owner) ? owner : 0;
}

// The owner's linked object is sent to bigrec_enter_state17 with the address of the element's
// position.
void catch_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, std::uint32_t element) {
    call(rdram, ctx, bigrec_enter_state17, {load_u32(rdram, owner + object::linked_object), element + el::position});
}

void end_next_pass(std::uint8_t* rdram, std::uint32_t element) { vexo::store_u16(rdram, element + el::lifetime, 1); }

// The event of a row at the hit point: to every object when its flags say so (sent with the
// element as the one left out), else to the object hit.
void send_hit_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, const Hit& hit,
                    std::uint16_t event, std::uint32_t word_a, std::uint32_t word_b) {
    // An event to everyone gets the element as its first argument, as the one left out. Any other
    // event goes to the hit object.
    const bool to_all = (rx::event_flags(rdram, event) & rx::event_to_all) != 0;
    rx::send_event(rdram, ctx, to_all ? element : hit.object, element, event, hit.point, word_a, word_b);
}

// The first event word of a scaled event: its low half times the element's event factor.
std::uint32_t scaled_word(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t word) {
    // The low half is read as signed, multiplied, truncated and stored back under an unchanged
    // high half. For example, 0x0003000A with factor 1.5 becomes 0x0003000F.
    const auto low = static_cast<std::int16_t>(word & 0xFFFF);
    const float scaled = static_cast<float>(low) * vexo::load_f32(rdram, element + el::event_factor);
    const auto value = static_cast<std::uint16_t>(abi::truncate_to_s32(scaled));
    return (word & 0xFFFF0000u) | value;
}

// What a hit on a part did: the element may be gone; otherwise the situation of the row.
struct PartOutcome {
    // When removed is true, the element was already removed and the caller must stop. The
    // situation is then meaningless.
    bool removed = false;
    std::int32_t situation = 0;
};

// Builds the hit part's float matrix into `matrix` and applies the hit to the part: damage,
// sticking, and the owner catching the element.
PartOutcome hit_part(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, const Hit& hit,
                     std::int32_t part, std::uint32_t matrix) {
    const std::uint16_t id = effect_id(rdram, element);
    const std::uint32_t h = hit.object;
    // A lance that hits an object with no hit points left is removed at once, before any matrix,
    // event or sound.
    if (lance(id) && vexo::load_s32(rdram, h + object::hit_points) <= 0) {
        rx::remove_element(rdram, ctx, element);
        return {true, 0};
    }
    // The part's matrix is found at the part index times the matrix size into the object's hit
    // matrices.
    call(rdram, ctx, math_mtx_build_d,
         {matrix, load_u32(rdram, h + ho::hit_matrices) + static_cast<std::uint32_t>(part) * ho::matrix_size});
    // Only the whole-object situation returns with the category's value. Every other case uses the
    // contact record's situation byte from here on.
    std::int32_t s = situation_of(rdram, ctx, h);
    if (s == situation_whole_object) return {false, s};
    s = vexo::load_u8(rdram, contact::situation_byte);

    const std::uint32_t flags = object_flags(rdram, h);
    const std::uint16_t object_id = vexo::load_u16(rdram, h + object::type_id);
    const std::int32_t kind = type_kind(rdram, h);
    const bool holder_kind = kind == kind_part_holder_a || kind == kind_part_holder_b;
    const bool special_id = object_id == object_catcher || object_id == object_part_holder;
    // An object with none of the part-record flags that is neither a special id nor a holder kind
    // gets no jolt, no sticking and no catch.
    if ((flags & ho::flags_part_records) == 0 && !special_id && !holder_kind) return {false, s};
    // The jolt receives the part matrix, the hit point, the contact vector and the part index.
    if ((flags & ho::flag_part_hits) != 0) {
        const Vec3 v = math::load_vec3(rdram, contact::vector);
        call(rdram, ctx, obj_node_jolt_start,
             {h, h + object::brain, matrix, math::bits(hit.point.x), math::bits(hit.point.y), math::bits(hit.point.z),
              math::bits(v.x), math::bits(v.y), math::bits(v.z), static_cast<std::uint32_t>(part)});
    }
    if ((flags & ho::flag_holds_parts) == 0 && !holder_kind && !special_id) return {false, s};
    // A lance always sticks to the part. Ids 5 and 23 stick only while the game mode word is zero.
    // Either way the attachments are then released.
    if (lance(id) || (!in_mode(rdram) && (id == 5 || id == 23))) {
        call(rdram, ctx, fx_element_stick_part, {element, matrix, static_cast<std::uint32_t>(s)});
        effect::pool::release_attachments(rdram, ctx, element);
    }
    // Here only the catcher object id makes the element catchable. With any other id, an element
    // its owner could take just gets lifetime 1.
    if (owner_takes(rdram, element)) {
        const std::uint32_t owner = catching_owner(rdram, element, object_id == object_catcher);
        if (owner != 0) {
            call(rdram, ctx, fx_element_stick_part, {element, matrix, static_cast<std::uint32_t>(s)});
            catch_element(rdram, ctx, owner, element);
        } else {
            end_next_pass(rdram, element);
        }
    }
    return {false, s};
}

// Below the top of a large record's body, a hit does not count.
bool under_body(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t h) {
    // Only a player record with a nonzero body_test word is tested. The hit is ignored when the
    // contact height is above that record's y plus the util_1361 height minus body_base.
    if (!is_player(rdram, h) || load_u32(rdram, h + ho::body_test) == 0) return false;
    // The result of util_1361 is read from float register 0 rather than taken from the call.
    call(rdram, ctx, util_1361, {h});
    const float top = vexo::load_f32(rdram, h + object::position + 4) + vexo::fpr_f32(ctx, 0) -
                      vexo::load_f32(rdram, h + ho::body_base);
    return top < vexo::load_f32(rdram, contact::height);
}

}  // namespace

// a0 element: its reaction to the object in the collision result (parts, large records).
GAME_FUNCTION(fx_element_hit_object) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const Hit hit = current_hit(rdram);
    const std::uint32_t h = hit.object;
    if (under_body(rdram, ctx, h)) return;
    // When obj_kind_table_flag returns 1, the element's response comes from slot 1; otherwise it
    // comes from slot 0.
    const bool table_flag = call(rdram, ctx, obj_kind_table_flag, {h}) == 1;
    const std::int8_t resp = response(rdram, element, table_flag ? 1 : 0);
    std::uint32_t follow_up_flag = rx::follow_up_flag;

    abi::StackFrame frame(ctx, matrix_bytes);
    const std::uint32_t matrix = frame.at(0);
    const auto part = vexo::load_s32(rdram, contact::part_index);
    // With no part, the situation comes straight from obj_kind_category, and the part matrix is
    // never built.
    const bool has_part = part != contact::no_part;
    std::int32_t s = 0;
    if (has_part) {
        const PartOutcome o = hit_part(rdram, ctx, element, hit, part, matrix);
        if (o.removed) return;
        s = o.situation;
    } else {
        s = situation_of(rdram, ctx, h);
    }

    // A surface-object situation reads a dedicated row when the element's surface bit is set.
    if (s == situation_surface_object && surface_bit(rdram, ctx, element)) s = rx::row_on_surface_object;
    const rx::Row r = rx::read_row(rdram, element, static_cast<std::uint32_t>(s));
    // An actor's contact hook gets the object, its brain address and the element. A brain flag
    // then stops follow-ups from getting the follow-up flag.
    if (is_actor(rdram, h)) {
        const std::uint32_t hook = load_u32(rdram, h + ho::contact_hook);
        if (hook != 0) abi::call_at(rdram, ctx, hook, {h, h + object::brain, element});
        if ((load_u32(rdram, h + object::brain) & ho::brain_no_follow_up_flag) != 0) follow_up_flag = 0;
    }
    // For an event with the scaled flag, only its first word is scaled by the element's event
    // factor.
    if (r.event != rx::none) {
        const bool scaled = (rx::event_flags(rdram, r.event) & rx::event_scaled) != 0;
        send_hit_event(rdram, ctx, element, hit, r.event,
                       scaled ? scaled_word(rdram, element, r.event_word_a) : r.event_word_a, r.event_word_b);
    }
    // The extra row is skipped for the surface-object situation and for player-body kinds. It is
    // also skipped in mode whenever the chosen response equals slot 1, which always holds when the
    // table flag picked slot 1.
    const bool own_response = in_mode(rdram) && resp == response(rdram, element, 1);
    if (s != situation_surface_object && type_kind(rdram, h) != type_record::kind_player_body && !own_response) {
        const rx::Row extra = rx::read_row(rdram, element, rx::row_extra_event);
        // The extra event is sent only when it carries the scaled flag. Its words are passed
        // exactly as the row stores them.
        if (extra.event != rx::none && (rx::event_flags(rdram, extra.event) & rx::event_scaled) != 0)
            send_hit_event(rdram, ctx, element, hit, extra.event, extra.event_word_a, extra.event_word_b);
    }
    if (r.follow_up != rx::none) {
        const std::uint32_t created = call(rdram, ctx, fx_spawn_from_element,
                                           {element, r.follow_up, static_cast<std::uint32_t>(rx::object_facing), follow_up_flag});
        // A spawn refused while paused leaves the last-created word of an earlier spawn behind:
        // only an element this spawn created is attached.
        const std::uint16_t stuck_follow_up = in_mode(rdram) ? follow_up_stuck_in_mode : follow_up_stuck;
        const std::uint32_t last = load_u32(rdram, effect::system::address + effect::system::last_created);
        // Sticking needs a part hit, the stuck follow-up id for the current mode, a nonzero spawn
        // result and a nonzero last-created word.
        if (has_part && r.follow_up == stuck_follow_up && created != 0 && last != 0)
            call(rdram, ctx, fx_element_stick_part, {last, matrix, static_cast<std::uint32_t>(s)});
    }
    if (r.sound != rx::none) rx::play_sound(rdram, ctx, r.sound, hit.point);

    // A fixed element is never removed here. Any other element is removed when its response says
    // so or when the row's event carries the removes flag.
    if (fixed(rdram, element)) return;
    const bool event_removes = r.event != rx::none && (rx::event_flags(rdram, r.event) & rx::event_removes) != 0;
    if (resp != rx::response_remove && !event_removes) return;
    rx::remove_element(rdram, ctx, element);
}

// a0 element: its reaction to a plain object (scenery) when its collision settings ask for it.
GAME_FUNCTION(fx_element_hit_object_plain) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const Hit hit = current_hit(rdram);
    const std::int32_t s = situation_of(rdram, ctx, hit.object);
    // In mode with the surface bit set, the element runs its end reactions and is removed. No
    // mark, event, sound or catch follows.
    if (in_mode(rdram) && surface_bit(rdram, ctx, element)) {
        call(rdram, ctx, fx_element_end, {element});
        rx::remove_element(rdram, ctx, element);
        return;
    }
    const std::uint16_t id = effect_id(rdram, element);
    bool marks = true;
    // Ids 53 and 54 place no mark on situations 4 and 10. On any other situation, they clear their
    // owner's hold word when they have an owner.
    if (id == 53 || id == 54) {
        marks = s != situation_surface_object && s != situation_soft;
        const std::uint32_t owner = load_u32(rdram, element + el::owner);
        if (marks && owner != 0) vexo::store_u32(rdram, owner + ho::owner_hold_word, 0);
    }
    const std::uint32_t definition = load_u32(rdram, element + el::definition);
    // A mark is placed only on situations 0, 2, 3 and 5, and only when the definition asks for
    // one. The contact's drift is its direction.
    if (marks && (s == 0 || s == 2 || s == 3 || s == 5) &&
        (load_u32(rdram, definition + effect::entry::flags) & rx::def_place_mark) != 0) {
        const Vec3 d = math::load_vec3(rdram, contact::drift);
        call(rdram, ctx, draw3d_mark_spawn,
             {effect::globals::drawing_record, math::bits(hit.point.x), math::bits(hit.point.y), math::bits(hit.point.z),
              math::bits(d.x), math::bits(d.y), math::bits(d.z), static_cast<std::uint32_t>(s), 0});
    }
    if (owner_takes(rdram, element)) {
        // Here the contact record's option bit decides whether the owner may catch the element.
        const bool catchable = (load_u32(rdram, contact::options) & contact::option_catch) != 0;
        const std::uint32_t owner = catching_owner(rdram, element, catchable);
        if (owner != 0) {
            call(rdram, ctx, fx_element_stick_point, {element, static_cast<std::uint32_t>(s)});
            catch_element(rdram, ctx, owner, element);
        } else {
            end_next_pass(rdram, element);
        }
    }
    // Ids 5 and 23 stick at the point and release their attachments in any mode. Only in mode are
    // they also removed after the reactions.
    const bool bolt = id == 5 || id == 23;
    if (bolt) {
        call(rdram, ctx, fx_element_stick_point, {element, static_cast<std::uint32_t>(s)});
        effect::pool::release_attachments(rdram, ctx, element);
    }

    // The element is pushed along the drift vector, given to scaled_to with drift_length and then
    // multiplied by drift_factor.
    const Vec3 v = scaled_to(rdram, ctx, math::load_vec3(rdram, contact::drift), vexo::load_f32(rdram, k::drift_length));
    const float push = vexo::load_f32(rdram, k::drift_factor);
    const Vec3 p = math::load_vec3(rdram, element + el::position);
    math::store_vec3(rdram, element + el::position, {p.x + v.x * push, p.y + v.y * push, p.z + v.z * push});

    // Unlike the part handler, this event is never scaled, and no follow-up element is stuck.
    const rx::Row r = rx::read_row(rdram, element, static_cast<std::uint32_t>(s));
    if (r.event != rx::none) send_hit_event(rdram, ctx, element, hit, r.event, r.event_word_a, r.event_word_b);
    if (r.follow_up != rx::none)
        call(rdram, ctx, fx_spawn_from_element,
             {element, r.follow_up, static_cast<std::uint32_t>(rx::object_facing), rx::follow_up_flag});
    if (r.sound != rx::none) rx::play_sound(rdram, ctx, r.sound, hit.point);

    // A bolt in mode is removed even if fixed. Otherwise only a non-fixed element whose slot-1
    // response is the removal value is removed.
    if (bolt && in_mode(rdram))
        rx::remove_element(rdram, ctx, element);
    else if (!fixed(rdram, element) && response(rdram, element, 1) == rx::response_remove)
        rx::remove_element(rdram, ctx, element);
}

}  // namespace game
