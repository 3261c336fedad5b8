// The collision pass of a flying element: the level query along its velocity, the direction
// away from the first contact, and the handlers of each contact the query reported.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "fx_element_records.hpp"
#include "fx_element_update_steps.hpp"
#include "fx_system_records.hpp"
#include "fx_update_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::effect::update {
namespace {

namespace el = element;
using vexo::load_s32;
using vexo::load_u32;

// Shots that the collision query gives its extra test while the game-mode switch is on.
bool extra_tested(std::uint16_t id) {
    // Ids 10 and 14..16 are not in the list, so an element with id 10 answers false and its query
    // runs without the extra test.
    switch (id) {
        case 6: case 7: case 8: case 9: case 11: case 12: case 13: case 17: return true;
        default: return false;
    }
}

// Reads a word of the contact record at its fixed address, so the answer reflects whatever the
// latest level query left there.
bool present(const std::uint8_t* rdram, std::uint32_t field) { return load_s32(rdram, contact::record + field) != 0; }

// The flags word is read fresh on each call, so a change made by a handler called in between is
// seen at the next check.
bool reactions_on(const std::uint8_t* rdram, std::uint32_t element) {
    return (load_u32(rdram, element + el::flags) & el::flag_reactions) != 0;
}

// The first contact point the query reported, in order of precedence; none leaves the
// direction as it was.
void aim_away_from_contact(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    // point holds the offset of the chosen point inside the contact record; it stays 0 when no
    // branch matches.
    std::uint32_t point = 0;
    // The object contact is tested by its record address rather than by a present word, and it
    // wins over every other contact.
    if (load_u32(rdram, contact::record + contact::object) != 0) {
        point = contact::object_point;
    } else if (present(rdram, contact::b_present)) {
        point = contact::b_point;
    } else if (present(rdram, contact::c_present)) {
        point = contact::c_point;
    } else if (present(rdram, contact::d_present)) {
        point = contact::d_point;
        // Contact D also gives the element a facing, but only when it has none yet; an element
        // that already faces some way keeps that facing.
        if (vexo::load_s8(rdram, element + el::facing) == el::facing_none)
            vexo::store_u8(rdram, element + el::facing, static_cast<std::uint8_t>(el::facing_ground_near));
    } else if (present(rdram, contact::surface_present)) {
        point = contact::surface_point;
    }
    // With no chosen point, the current direction is only brought back to the set length.
    math::Vec3 d = math::load_vec3(rdram, element + el::direction);
    if (point != 0) {
        const math::Vec3 at = math::load_vec3(rdram, element + el::position);
        const math::Vec3 p = math::load_vec3(rdram, contact::record + point);
        // Points from the contact to the element: an element at (10,0,0) with a contact at (4,0,0)
        // gives (6,0,0).
        d = {at.x - p.x, at.y - p.y, at.z - p.z};
    }
    const float length = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero-length vector is stored unscaled, which avoids dividing by zero when the element sits
    // exactly on the contact point.
    if (length != 0.0f) {
        // Scales to the shared direction_length: a length of 6 with a direction_length of 3 gives
        // a scale of 0.5, which turns (6,0,0) into (3,0,0).
        const float scale = vexo::load_f32(rdram, direction_length) / length;
        d = {d.x * scale, d.y * scale, d.z * scale};
    }
    math::store_vec3(rdram, element + el::direction, d);
}

void mark_response(std::uint8_t* rdram, std::uint32_t element, std::uint32_t definition_flags) {
    // Response slot 1 is set even when def_no_contact_c skipped contact C's own handler.
    if ((definition_flags & def_hits_mark_response) != 0) vexo::store_u8(rdram, element + el::responses + 1, 1);
}

// Contact C, the object hit and contact D, each only while the element still reacts: a
// handler that removes the element clears its reaction flag.
void react_to_contacts(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    // The definition flags are read once, before any handler runs, so all three contacts are
    // judged by the same flags.
    const std::uint32_t definition_flags =
        load_u32(rdram, load_u32(rdram, element + el::definition) + effect::entry::flags);
    if (!reactions_on(rdram, element)) return;
    if (present(rdram, contact::c_present)) {
        if ((definition_flags & def_no_contact_c) == 0) abi::call(rdram, ctx, fx_element_hit_contact_c, {element});
        mark_response(rdram, element, definition_flags);
    }
    if (!reactions_on(rdram, element)) return;
    const std::uint32_t hit_object = load_u32(rdram, contact::record + contact::object);
    if (hit_object != 0) {
        // Only a scenery hit with the plain-hit setting takes the plain handler; any other class,
        // or the setting off, takes the full object handler.
        const bool plain = (load_u32(rdram, element + el::collision_settings) & settings_plain_hit) != 0 &&
                           vexo::load_u8(rdram, hit_object + object::record_class) == object::class_scenery;
        abi::call(rdram, ctx, plain ? fx_element_hit_object_plain : fx_element_hit_object, {element});
        mark_response(rdram, element, definition_flags);
    }
    if (!reactions_on(rdram, element)) return;
    // The first kind value goes to d1 and any other non-zero kind goes to d2; unlike C and the
    // object hit, contact D sets no response byte.
    const std::int32_t d_kind = load_s32(rdram, contact::record + contact::d_kind);
    if (d_kind != 0 && (definition_flags & def_no_contact_d) == 0) {
        abi::call(rdram, ctx, d_kind == contact::d_kind_first ? fx_element_hit_contact_d1 : fx_element_hit_contact_d2,
                  {element});
    }
}

}  // namespace

void run_collision_pass(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    // With the switch off, the extra-test words are left untouched both before and after the
    // query.
    const bool switched = load_s32(rdram, extra_test_switch) != 0;
    if (switched) {
        const bool extra = extra_tested(vexo::load_u16(rdram, element + el::effect_id));
        // Ids outside the list clear extra_test_on; only listed ids also reset extra_test_done to
        // 0 before the query.
        vexo::store_u32(rdram, extra_test_on, extra ? 1 : 0);
        if (extra) vexo::store_u32(rdram, extra_test_done, 0);
    }
    const std::uint32_t hit = query_level(rdram, ctx, element);
    if (switched) {
        // After the query, every switched element turns the extra test off and marks it done,
        // whether its id is listed or not.
        vexo::store_u32(rdram, extra_test_on, 0);
        vexo::store_u32(rdram, extra_test_done, 1);
    }
    // Copied whether or not the query hit, so a miss clears a flag_surface left from an earlier
    // frame.
    copy_surface_bit(rdram, element);
    if (hit != 0) aim_away_from_contact(rdram, ctx, element);
    // The link handler runs on every pass, hit or miss, before any contact handler.
    abi::call(rdram, ctx, fx_element_link_hit, {element});
    // The surface handler runs before react_to_contacts and does not depend on the reaction flag.
    if (present(rdram, contact::surface_present)) abi::call(rdram, ctx, fx_element_hit_surface, {element});
    react_to_contacts(rdram, ctx, element);
}

}  // namespace game::effect::update
