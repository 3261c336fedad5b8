// The vortex element: it drags the frame's actors toward itself along the ground, swallows
// those that come close enough (a burst takes their place), and pushes the first large
// record with a strength that falls off with distance.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace el = effect::element;
using abi::call;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t ambient_sound = 0x1108;
constexpr std::uint32_t capture_sound = 0x1106;
constexpr std::int32_t ambient_odds = 10;  // one chance in eleven a frame

// Objects the vortex reaches: actors of type kind 1 that take part in entries.
constexpr std::int32_t type_kind_actor = 1;
// The capture and the drag both write this position together with the main object position.
constexpr std::uint32_t second_position = 0x1D4;  // f32 x3 of the object
// Set to 1 both on capture and on each drag.
constexpr std::uint32_t vortex_handled = 0x354;   // word of the object
constexpr std::uint32_t dragged_entry = 6;
constexpr std::uint32_t captured_link_event = 1;
constexpr std::uint32_t captured_trigger = 4;
// Kind and effect id of the burst that capture spawns at the swallowed object.
constexpr std::uint32_t burst_kind = 999;
constexpr std::uint32_t burst_effect = 2223;

// Cartridge constants (f32).
constexpr std::uint32_t drag_step = 0x800FA774;
// Compared with dx² + dz², so it is a squared radius, and height plays no part in it.
constexpr std::uint32_t capture_radius_sq = 0x800FA778;
constexpr std::uint32_t drag_length = 0x800FA77C;
// Compared with the squared 3D distance after that distance has been truncated to an integer.
constexpr std::uint32_t push_radius_sq = 0x800FA75C;
constexpr std::uint32_t strength_slope = 0x800FA760;
constexpr std::uint32_t strength_base = 0x800FA764;
constexpr std::uint32_t strength_scale = 0x800FA768;
constexpr std::uint32_t push_length = 0x800FA76C;
constexpr std::uint32_t push_factor = 0x800FA770;

// The message the large record's hook receives.
constexpr std::uint32_t message_words = 5;
constexpr std::uint32_t message_reach = 0x4123D70A;  // 10.24
constexpr std::uint32_t message_kind = 0x80;
// fx_vortex_push_bigrec writes this on every call that finds a large record, inside the radius or
// not.
constexpr std::uint32_t push_vector = 0x15E0;        // f32 x3 of the large record

// The position's three words are passed as raw float bits, with no conversion.
void play_at_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t sound, std::uint32_t element) {
    const std::uint32_t at = element + el::position;
    call(rdram, ctx, snd_req_server_a,
         {sound, load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8), 0, 0xFFFFFFFFu});
}

// The tests run in order and stop at the first failure, so obj_class_test is only called for
// actors of type kind 1 that have the entry-play flag.
bool pulled(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    if (vexo::load_u8(rdram, obj + object::record_class) != object::class_actor) return false;
    if (vexo::load_s32(rdram, load_u32(rdram, obj + object::type_record) + type_record::kind) != type_kind_actor) return false;
    if ((load_u32(rdram, obj + object::flags) & object::flag_entry_play) == 0) return false;
    return call(rdram, ctx, obj_class_test, {obj}) == 0;
}

// The vector v at the length read from `length`, or v itself when it has no length.
math::Vec3 at_length(std::uint8_t* rdram, MipsContext* ctx, math::Vec3 v, std::uint32_t length) {
    const float size = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    if (size == 0.0f) return v;
    const float scale = load_f32(rdram, length) / size;
    return {v.x * scale, v.y * scale, v.z * scale};
}

// Both positions are set to the element's position before the link event, the trigger and the
// release. The burst is therefore spawned at the vortex. Its rotation words are sin 0 and cos 0,
// and the sine is also stored at half_angle_sine.
void capture(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t obj) {
    const math::Vec3 at = math::load_vec3(rdram, element + el::position);
    math::store_vec3(rdram, obj + object::position, at);
    math::store_vec3(rdram, obj + second_position, at);
    store_u32(rdram, obj + object::word_320, 0);
    store_u32(rdram, obj + vortex_handled, 1);
    call(rdram, ctx, objlink_spawn, {obj, captured_link_event, obj});
    const std::uint32_t type = load_u32(rdram, obj + object::type_record);
    call(rdram, ctx, obj_flag_trigger,
         {obj, obj + object::brain, captured_trigger, load_u32(rdram, type + type_record::trigger_word_a),
          load_u32(rdram, type + type_record::trigger_word_b)});
    call(rdram, ctx, obj_release, {obj});
    const float sine = math::call_sinf(rdram, ctx, 0.0f);
    vexo::store_f32(rdram, math::half_angle_sine, sine);
    const float cosine = math::call_cosf(rdram, ctx, 0.0f);
    const std::uint32_t where = obj + object::position;
    call(rdram, ctx, fx_spawn,
         {effect::system::address, burst_kind, 0, 0, 0, 0, burst_effect, 0, 0, 0, 0, math::bits(sine), 0,
          math::bits(cosine), load_u32(rdram, where), load_u32(rdram, where + 4), load_u32(rdram, where + 8), 0,
          0xFFFFFFFFu, 1});
    play_at_element(rdram, ctx, capture_sound, element);
}

// Only x and z change. Every call moves the object drag_length·drag_step toward the element
// whatever the distance, so drag_length 1 and drag_step 2 move it 2 units per frame. Entry 6 is
// restarted on every call.
void drag(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, math::Vec3 toward) {
    const math::Vec3 unit = at_length(rdram, ctx, toward, drag_length);
    const float step = load_f32(rdram, drag_step);
    for (const std::uint32_t at : {obj + object::position, obj + second_position}) {
        vexo::store_f32(rdram, at, load_f32(rdram, at) + unit.x * step);
        vexo::store_f32(rdram, at + 8, load_f32(rdram, at + 8) + unit.z * step);
    }
    call(rdram, ctx, obj_start_entry_by_id, {obj, obj + object::brain, dragged_entry});
    store_u32(rdram, obj + vortex_handled, 1);
}

}  // namespace

// a0 vortex element.
GAME_FUNCTION(fx_vortex_update) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    if (call(rdram, ctx, rand_range, {0, ambient_odds}) == 0) play_at_element(rdram, ctx, ambient_sound, element);
    const std::uint32_t objects = world::record + world::active_list;
    // The count is reloaded on every pass. The list holds 4-byte object addresses.
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, world::record + world::active_count); ++i) {
        const std::uint32_t obj = load_u32(rdram, objects + 4 * static_cast<std::uint32_t>(i));
        if (!pulled(rdram, ctx, obj)) continue;
        // d points from the object toward the vortex, so a drag along it pulls the object inward.
        // At exactly the radius (≤), the object is captured.
        const float dx = load_f32(rdram, element + el::position) - load_f32(rdram, obj + object::position);
        const float dz = load_f32(rdram, element + el::position + 8) - load_f32(rdram, obj + object::position + 8);
        if (dx * dx + dz * dz <= load_f32(rdram, capture_radius_sq)) {
            capture(rdram, ctx, element, obj);
        } else {
            drag(rdram, ctx, obj, {dx, 0.0f, dz});
        }
    }
    // The push runs once per update, after all actors have been handled.
    call(rdram, ctx, fx_vortex_push_bigrec, {element});
}

// a0 vortex element. Without a large record there is nothing to push.
GAME_FUNCTION(fx_vortex_push_bigrec) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    // When no large record is found, the function returns before any message is sent and before
    // push_vector is written.
    const std::uint32_t large = call(rdram, ctx, obj_get_34, {bigrec::holder});
    if (large == 0) return;
    const math::Vec3 e = math::load_vec3(rdram, element + el::position);
    const math::Vec3 l = math::load_vec3(rdram, large + object::position);
    const math::Vec3 d{e.x - l.x, e.y - l.y, e.z - l.z};
    // The squared distance is truncated to an integer, so 99.9 becomes 99. The falloff below works
    // in whole steps.
    const auto q = static_cast<float>(abi::truncate_to_s32(d.x * d.x + d.y * d.y + d.z * d.z));
    if (q < load_f32(rdram, push_radius_sq)) {
        // Strength falls linearly with the squared distance. For example, base 1, slope 0.01 and q
        // 50 give 0.5·scale, which is truncated to s32 for the message.
        const float strength =
            load_f32(rdram, strength_scale) * (load_f32(rdram, strength_base) - q * load_f32(rdram, strength_slope));
        // A 20-byte message is filled by obj_store_record5 and then handed to the large record's
        // hook.
        abi::StackFrame frame(ctx, 4 * message_words);
        call(rdram, ctx, obj_store_record5,
             {frame.at(0), element, static_cast<std::uint32_t>(abi::truncate_to_s32(strength)), message_reach,
              message_kind, 0});
        call(rdram, ctx, obj_call_hook_148, {large, large + object::brain, frame.at(0)});
    }
    // The vector from the large record to the vortex is rescaled to push_length and multiplied by
    // push_factor. When the two positions are equal, a zero vector is stored.
    const math::Vec3 unit = at_length(rdram, ctx, d, push_length);
    const float factor = load_f32(rdram, push_factor);
    math::store_vec3(rdram, large + push_vector, {unit.x * factor, unit.y * factor, unit.z * factor});
}

}  // namespace game
