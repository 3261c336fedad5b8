// Event handlers that change an object's state: switches, bits and flags, animations,
// variants, spawns, retiring, the sound slot, a player's boost counter and a global float.

#include "../support/abi.hpp"
#include "event_args.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ea = event_args;
using math::bits;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;
using vexo::store_u8;

// obj_switch_set writes 1 here for on and 0 for off.
constexpr std::uint32_t switch_state = 0x328;  // brain +0x1A8
// The bit handlers set or clear one bit of this word, but only on actors.
constexpr std::uint32_t actor_bits = 0x360;
constexpr std::uint32_t flag_hold = 0x800;
// Objects of this kind also get held_counter set to 255 and their routine word replaced when flag
// 0x800 is set.
constexpr std::int32_t kind_held_routine = 9;
constexpr std::uint32_t held_counter = 0x2EC;       // brain +0x16C
constexpr std::uint32_t held_routine = 0x002AEEE8;  // game address stored as the brain routine
constexpr std::uint32_t anim_id = 0x248;            // u16, brain +0xC8
constexpr std::uint32_t anim_argument = 0x24A;      // s8, brain +0xCA
constexpr std::uint32_t anim_counter = 0x24B;       // u8, brain +0xCB
constexpr std::uint32_t anim_byte_123 = 0x123;
constexpr std::uint32_t brain_anim_bit = 0x1;
constexpr std::uint32_t brain_retired = 0x20;
// These three flags are cleared from the object's flags word when it is retired.
constexpr std::uint32_t retire_cleared = object::flag_rides_platforms | object::flag_shown | object::flag_entry_play;
constexpr std::int32_t kind_variants = 10;
constexpr std::uint32_t entry_id = 0x1B4;  // s8, brain +0x34
constexpr std::uint32_t typed_spawner = 0x801539B8;
constexpr std::uint32_t world_spawner = 0x8014FCA8;
constexpr std::uint32_t link_event_retire = 1;
// The two set_b088 handlers copy cartridge float a or b into this word.
constexpr std::uint32_t shared_float = 0x8015B088;
constexpr std::uint32_t shared_float_a = 0x800F9E40;  // cartridge f32
constexpr std::uint32_t shared_float_b = 0x800F9E44;
constexpr std::uint32_t boost_range_unit = 0x800F9E34;

// Only the class byte is tested.
bool actor(const std::uint8_t* rdram, std::uint32_t obj) { return object::class_of(rdram, obj) == object::class_actor; }

// Set is applied before clear, so a bit that appears in both ends up cleared.
void set_flags(std::uint8_t* rdram, std::uint32_t at, std::uint32_t set, std::uint32_t clear) {
    store_u32(rdram, at, (load_u32(rdram, at) | set) & ~clear);
}

// The receiver becomes obj_switch_set's a0, the event's a3 and its first two stack words become
// its x, y and z, and the flag becomes its stack argument.
void switch_from_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t flag) {
    abi::call(rdram, ctx, obj_switch_set,
              {ea::receiver(ctx), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0),
               vexo::stack_arg_u32(rdram, ctx, 1), flag});
}

void change_bit(std::uint8_t* rdram, MipsContext* ctx, bool set) {
    const std::uint32_t obj = ea::receiver(ctx);
    if (!actor(rdram, obj)) return;
    // The pair word is masked to 0..31; for example, 33 selects bit 1, value 2.
    const std::uint32_t bit = 1u << (ea::pair1(rdram, ctx) & 31);
    set_flags(rdram, obj + actor_bits, set ? bit : 0, set ? 0 : bit);
}

float squared_distance(const math::Vec3& a, const math::Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// a0 object, a1-a3 a point, sp+0x10 flag: the floor's region and the object's switch set
// or cleared.
GAME_FUNCTION(obj_switch_set) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t x = vexo::arg_u32(ctx, 1);
    const std::uint32_t y = vexo::arg_u32(ctx, 2);
    const std::uint32_t z = vexo::arg_u32(ctx, 3);
    const bool on = vexo::stack_arg_u32(rdram, ctx, 0) != 0;
    std::uint32_t floor = 0;
    {
        // The frame holds a vec3 followed by one word; frame_copy_1405 leaves the floor reference
        // in that word, which is read before the frame is released at the end of this block.
        abi::StackFrame frame(ctx, math::vec3_bytes + 4);
        abi::call(rdram, ctx, frame_copy_1405, {obj, x, y, z, frame.at(0), frame.at(math::vec3_bytes), 0, 0});
        floor = load_u32(rdram, frame.at(math::vec3_bytes));
    }
    // The floor's region flag changes even when the switch state below is left alone.
    abi::call(rdram, ctx, on ? coll_region_flag4_set : coll_region_flag4_clear, {floor});
    const std::int16_t id = vexo::load_s16(rdram, object::type_of(rdram, obj) + type_record::switch_id);
    // A negative switch id means the type has no scene switch, so the state is stored directly.
    if (id < 0) {
        store_u32(rdram, obj + switch_state, on ? 1 : 0);
        return;
    }
    const auto id_word = static_cast<std::uint32_t>(static_cast<std::int32_t>(id));
    // scene_switch_set receives 0 for on and 1 for off, and the state word changes only when it
    // returns a positive value; otherwise the old state is kept.
    if (static_cast<std::int32_t>(abi::call(rdram, ctx, scene_switch_set, {id_word, on ? 0u : 1u})) > 0)
        store_u32(rdram, obj + switch_state, on ? 1 : 0);
}

GAME_FUNCTION(evt_handler_switch_on) { switch_from_event(rdram, ctx, 1); }

GAME_FUNCTION(evt_handler_switch_off) { switch_from_event(rdram, ctx, 0); }

GAME_FUNCTION(evt_handler_bit_set) { change_bit(rdram, ctx, true); }

GAME_FUNCTION(evt_handler_bit_clear) { change_bit(rdram, ctx, false); }

GAME_FUNCTION(evt_handler_flag800_set) {
    const std::uint32_t obj = ea::receiver(ctx);
    set_flags(rdram, obj + object::flags, flag_hold, 0);
    // The 0x800 flag is set for every receiver; the counter and routine change only for kind 9.
    if (object::kind_of(rdram, obj) != kind_held_routine) return;
    store_u32(rdram, obj + held_counter, 255);
    store_u32(rdram, obj + object::routine, held_routine);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(evt_handler_flag800_clear) {
    set_flags(rdram, ea::receiver(ctx) + object::flags, 0, flag_hold);
}

// Pair word 1: the animation to start, 0 none, -1 only stops the current one.
GAME_FUNCTION(evt_handler_animate) {
    const std::uint32_t obj = ea::receiver(ctx);
    const std::uint32_t animation = ea::pair1(rdram, ctx);
    // These three bytes are cleared even when the animation is 0, and the handler then returns.
    for (std::uint32_t at : {object::anim_ended, anim_byte_123, object::entry_started_137})
        store_u8(rdram, obj + at, 0);
    if (animation == 0) return;
    // For -1, no new animation is picked and anim_id keeps its old value, but the brain bit and
    // the counter are still cleared below.
    if (animation != 0xFFFFFFFFu) {
        // The argument byte is sign-extended, used once by obj_anim_pick, and then reset to 0.
        const auto argument =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, obj + anim_argument)));
        abi::call(rdram, ctx, obj_anim_pick, {obj, animation, argument});
        store_u8(rdram, obj + anim_argument, 0);
        // Only the low 16 bits of the pair word are kept.
        vexo::store_u16(rdram, obj + anim_id, static_cast<std::uint16_t>(animation));
    }
    set_flags(rdram, obj + object::brain_flags, 0, brain_anim_bit);
    store_u8(rdram, obj + anim_counter, 0);
}

GAME_FUNCTION(evt_handler_set_variant) {
    const std::uint32_t obj = ea::receiver(ctx);
    const auto variant = static_cast<std::uint8_t>(ea::pair1(rdram, ctx));
    store_u8(rdram, obj + object::type_byte_12, variant);
    if (object::kind_of(rdram, obj) == kind_variants) {
        const std::uint32_t type = object::type_of(rdram, obj);
        // A non-zero entry byte selects variant_busy and zero selects variant_idle, so only one of
        // the two type bytes gets the variant.
        const bool busy = vexo::load_s8(rdram, obj + entry_id) != 0;
        store_u8(rdram, type + (busy ? type_record::variant_busy : type_record::variant_idle), variant);
        store_u8(rdram, obj + object::byte_06, 1);
    }
    // This runs for every receiver, whatever its kind.
    abi::call(rdram, ctx, res_set_sync_frames, {1});
}

// An object of type pair word 1 at the receiver, moving with it; pair word 2 holds the
// scale's bits.
GAME_FUNCTION(evt_handler_spawn_typed) {
    const std::uint32_t obj = ea::receiver(ctx);
    const std::uint32_t scale = ea::pair2(rdram, ctx);
    // Scenery spawns with zero velocity; every other class passes its own velocity to the new
    // object.
    const math::Vec3 v = object::class_of(rdram, obj) != object::class_scenery
                             ? math::load_vec3(rdram, obj + object::velocity)
                             : math::Vec3{0.0f, 0.0f, 0.0f};
    const math::Vec3 p = math::load_vec3(rdram, obj + object::position);
    // Pair word 2 is passed three times, once for each axis of the scale.
    abi::call(rdram, ctx, obj_create_typed,
              {typed_spawner, ea::pair1(rdram, ctx), load_u32(rdram, obj + object::floor_ref), bits(p.x), bits(p.y),
               bits(p.z), 0, bits(v.x), bits(v.y), bits(v.z), scale, scale, scale, 0});
}

// World object pair word 1 at the parameter object; pair word 2 holds the scale's bits.
// The spawn word at +0x2C is written as 0.
GAME_FUNCTION(evt_handler_spawn_world) {
    const math::Vec3 p = math::load_vec3(rdram, ea::parameter(ctx) + object::position);
    const std::uint32_t scale = ea::pair2(rdram, ctx);
    abi::call(rdram, ctx, objpool_spawn,
              {world_spawner, 0, ea::pair1(rdram, ctx), 0, 0, 0, bits(p.x), bits(p.y), bits(p.z), 0, 0, 0, scale, scale,
               scale});
}

// The order is link event, slot release, brain marked retired, and flags cleared. A pooled kind-1
// actor is freed right away; any other kind-1 actor gets obj_link_and_sound first, and the pooled
// test is then repeated.
GAME_FUNCTION(evt_handler_retire) {
    const std::uint32_t obj = ea::receiver(ctx);
    abi::call(rdram, ctx, objlink_spawn, {obj, link_event_retire, obj});
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, obj + object::brain});
    set_flags(rdram, obj + object::brain_flags, brain_retired, 0);
    set_flags(rdram, obj + object::flags, 0, retire_cleared);
    if (object::kind_of(rdram, obj) == type_record::kind_actor) {
        if (object::flags_of(rdram, obj) & object::flag_pooled) {
            abi::call(rdram, ctx, obj_free, {obj});
            return;
        }
        abi::call(rdram, ctx, obj_link_and_sound, {obj, obj + object::brain});
    }
    if (object::flags_of(rdram, obj) & object::flag_pooled) abi::call(rdram, ctx, obj_free, {obj});
}

GAME_FUNCTION(evt_handler_sound_release) {
    const std::uint32_t p = ea::parameter(ctx);
    // Both a zero parameter and a non-actor are skipped.
    if (p != 0 && actor(rdram, p)) abi::call(rdram, ctx, obj_release_slot_10c, {p, p + object::brain});
}

// A player's counter +0x15A8 gains pair word 2, less with the parameter object's distance
// and nothing from pair word 1 range units on.
GAME_FUNCTION(evt_handler_bigrec_boost) {
    const std::uint32_t obj = ea::receiver(ctx);
    // Only player actors whose linked record has a non-zero link_flag gain anything.
    if (!actor(rdram, obj) || (object::flags_of(rdram, obj) & object::flag_player) == 0) return;
    const std::uint32_t record = load_u32(rdram, obj + object::linked_object);
    if (load_u32(rdram, record + bigrec::link_flag) == 0) return;
    // Range is pair word 1 multiplied by the cartridge unit; both pair words are read as signed.
    const float range =
        static_cast<float>(static_cast<std::int32_t>(ea::pair1(rdram, ctx))) * load_f32(rdram, boost_range_unit);
    const float full = static_cast<float>(static_cast<std::int32_t>(ea::pair2(rdram, ctx)));
    const float d2 = squared_distance(math::load_vec3(rdram, record + bigrec::pos),
                                      math::load_vec3(rdram, ea::parameter(ctx) + object::position));
    const float r2 = range * range;
    // Written as !(d2 <= r2), this also returns when the comparison is NaN.
    if (!(d2 <= r2)) return;
    // The gain falls linearly with squared distance. For example, range 10 gives r2 = 100; at d2 =
    // 25 with full = 40, the gain is 75 / 100 × 40 = 30, and only its low 16 bits are sent.
    const auto amount = static_cast<std::uint32_t>(abi::truncate_to_s32((r2 - d2) / r2 * full));
    abi::call(rdram, ctx, bigrec_add_15a8_cap100, {record, amount & 0xFFFF});
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(evt_handler_set_b088_a) {
    vexo::store_f32(rdram, shared_float, load_f32(rdram, shared_float_a));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(evt_handler_set_b088_b) {
    vexo::store_f32(rdram, shared_float, load_f32(rdram, shared_float_b));
}

}  // namespace game
