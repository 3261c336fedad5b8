// Event handlers that play sounds: positional sounds owned by the parameter object, gated
// by zone bits, varied by the receiver's state and ground, in the parameter's sound slot,
// and nearby sounds with id ranges, distance gain and a throttle.

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "event_args.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {

namespace {

namespace ea = event_args;
using math::bits;
using vexo::load_f32;
using vexo::load_u32;

// A non-zero byte here makes every handler that calls silenced return before playing anything;
// evt_handler_sound_near never reads it.
constexpr std::uint32_t sounds_off = match_rec::at(match_rec::match_flag_2d);  // u8, silences the gated sounds
constexpr std::uint32_t settings = 0x801659C8;
constexpr std::uint32_t settings_volume_a = 0x100;
constexpr std::uint32_t settings_volume_b = 0x40;
constexpr std::uint32_t near_throttle = 0x801037B0;  // s32

// An all-ones word is sent as the owner when the parameter object supplies none;
// evt_handler_sound_zone keeps it for actors, and evt_handler_sound_variant keeps it for
// everything except scenery.
constexpr std::uint32_t no_owner = 0xFFFFFFFFu;
constexpr std::uint32_t zone_enable = 0x18C;   // brain +0x0C
constexpr std::uint32_t entry_id = 0x1B4;      // s8, brain +0x34
constexpr std::uint32_t silent_entry = 0x32C;  // s32
constexpr std::uint32_t silent_word = 0x328;   // s32, -1 silent
// This bit is tested in the parameter actor's mode_bits word; when it is set,
// evt_handler_sound_variant replaces the computed id with heavy_step_sound.
constexpr std::uint32_t heavy_step = 0x4000;   // object word +0x38
constexpr std::uint32_t ground_flags = 0x48;   // word of the 136-byte region record
// This bit is tested in the region record found from the parameter's floor; it is applied after
// the heavy-step test, so soft ground wins when both hold.
constexpr std::uint32_t ground_soft = 0x400000;
constexpr std::uint32_t heavy_step_sound = 14982;
constexpr std::uint32_t soft_ground_sound = 16175;
constexpr std::uint32_t unfollowed_sound = 2100;

// These are three cartridge addresses of f32 volumes: plain is the default, and setting_a or
// setting_b is chosen from the bits of the settings word.
struct Volumes {
    std::uint32_t plain, setting_a, setting_b;  // cartridge f32
};
constexpr Volumes at_point_volumes{0x800F9DD8, 0x800F9DDC, 0x800F9DE0};
constexpr Volumes zone_volumes{0x800F9E10, 0x800F9E14, 0x800F9E18};
constexpr Volumes variant_volumes{0x800F9E28, 0x800F9E2C, 0x800F9E30};
constexpr std::uint32_t near_volume = 0x800F9DE4;

bool silenced(const std::uint8_t* rdram) { return vexo::load_u8(rdram, sounds_off) != 0; }

bool of_class(const std::uint8_t* rdram, std::uint32_t obj, std::uint8_t cls) {
    return obj != 0 && object::class_of(rdram, obj) == cls;
}

bool actor_of_kind1(const std::uint8_t* rdram, std::uint32_t obj) {
    return of_class(rdram, obj, object::class_actor) && object::kind_of(rdram, obj) == type_record::kind_actor;
}

// The first setting that holds picks the volume.
float setting_volume(const std::uint8_t* rdram, const Volumes& v) {
    const std::uint32_t s = load_u32(rdram, settings);
    if (s & settings_volume_a) return load_f32(rdram, v.setting_a);
    if (s & settings_volume_b) return load_f32(rdram, v.setting_b);
    return load_f32(rdram, v.plain);
}

// The point's components and the volume go out as raw float bits, the fifth argument is always 0,
// and the owner word is passed through unchanged.
void play_at(std::uint8_t* rdram, MipsContext* ctx, const math::Vec3& p, std::uint32_t id, std::uint32_t owner,
             float volume) {
    abi::call(rdram, ctx, snd_req_server_a_alt, {id, bits(p.x), bits(p.y), bits(p.z), 0, owner, bits(volume)});
}

// Only the lower half of the pair word reaches the sound request, widened to 32 bits through a
// signed cast; the upper half is dropped.
std::uint32_t signed_low_half(std::uint32_t word) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(ea::lower_half(word)));
}

// The result may be 0 when the holder has no entry; evt_handler_sound_near tests it for 0 before
// reading char_type.
std::uint32_t first_large_record(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
}

// The bounds are inclusive, so ids 472, 473 and 474 all share the single near_throttle counter.
bool throttled_sound(std::uint32_t id) { return id >= 472 && id <= 474; }

}  // namespace

// Which owner is used depends on the parameter's class: an actor or element owns the sound itself,
// scenery passes its sound_owner word, and anything else, including 0, plays unowned at the plain
// volume.
GAME_FUNCTION(evt_handler_sound_at_point) {
    if (silenced(rdram)) return;
    const math::Vec3 point = ea::point(rdram, ctx);
    const std::uint32_t p = ea::parameter(ctx);
    float volume = load_f32(rdram, at_point_volumes.plain);
    std::uint32_t owner = no_owner;
    if (of_class(rdram, p, object::class_actor)) {
        const std::int32_t kind = object::kind_of(rdram, p);
        if (kind == type_record::kind_actor) volume = setting_volume(rdram, at_point_volumes);
        // A kind-6 actor stays silent when its entry byte equals its silent_entry word or its
        // silent_word is -1; the handler returns before owner is set.
        if (kind == 6 && (vexo::load_s8(rdram, p + entry_id) == vexo::load_s32(rdram, p + silent_entry) ||
                          vexo::load_s32(rdram, p + silent_word) == -1))
            return;
        owner = p;
    } else if (of_class(rdram, p, object::class_element)) {
        owner = p;
    } else if (of_class(rdram, p, object::class_scenery)) {
        owner = load_u32(rdram, p + object::sound_owner);
    }
    play_at(rdram, ctx, point, signed_low_half(ea::pair1(rdram, ctx)), owner, volume);
}

GAME_FUNCTION(evt_handler_sound_zone) {
    if (silenced(rdram)) return;
    const math::Vec3 point = ea::point(rdram, ctx);
    const std::uint32_t p = ea::parameter(ctx);
    // For actors, pair word 2 is a bit index masked to 0..31; for scenery, it is compared with the
    // receiver type's model_near byte.
    const std::uint32_t gate = ea::pair2(rdram, ctx);
    float volume = load_f32(rdram, zone_volumes.plain);
    std::uint32_t owner = no_owner;
    if (of_class(rdram, p, object::class_actor)) {
        if (object::kind_of(rdram, p) == type_record::kind_actor) volume = setting_volume(rdram, zone_volumes);
        // A zero bit stops the sound. For example, gate 35 masks to 35 & 31 = 3, so bit 3 of
        // zone_enable decides.
        if (((load_u32(rdram, p + zone_enable) >> (gate & 31)) & 1) == 0) return;
    } else if (of_class(rdram, p, object::class_scenery)) {
        // The type is taken from the receiver, not from the parameter object whose owner is used
        // below.
        const std::uint32_t type = object::type_of(rdram, ea::receiver(ctx));
        if (vexo::load_s8(rdram, type + type_record::model_near) != static_cast<std::int32_t>(gate)) return;
        owner = load_u32(rdram, p + object::sound_owner);
    }
    play_at(rdram, ctx, point, signed_low_half(ea::pair1(rdram, ctx)), owner, volume);
}

GAME_FUNCTION(evt_handler_sound_variant) {
    if (silenced(rdram)) return;
    const math::Vec3 point = ea::point(rdram, ctx);
    const std::uint32_t p = ea::parameter(ctx);
    std::uint32_t id = ea::pair1(rdram, ctx);
    // The receiver's state picks an offset from pair word 1: for example, id 100 in state 2
    // becomes 102, in state 0 or 14 becomes 104, in state 3 stays 100, and in any other state
    // nothing plays.
    switch (static_cast<std::int32_t>(abi::call(rdram, ctx, obj_kind1_word_3c, {ea::receiver(ctx)}))) {
        case 0:
        case 14:
            id += 4;
            break;
        case 2:
            id += 2;
            break;
        case 3:
            break;
        default:
            return;
    }
    // The heavy-step override discards the state offset computed above.
    if (of_class(rdram, p, object::class_actor) && (load_u32(rdram, p + object::mode_bits) & heavy_step) != 0)
        id = heavy_step_sound;
    // A zero parameter skips the region lookup, and so does a parameter with no floor.
    const std::uint32_t floor = p != 0 ? load_u32(rdram, p + object::floor_ref) : 0;
    if (floor != 0) {
        const std::uint32_t region = abi::call(rdram, ctx, scene_rec136_get, {world::record, floor});
        if (region != 0 && (load_u32(rdram, region + ground_flags) & ground_soft) != 0) id = soft_ground_sound;
    }
    float volume = load_f32(rdram, variant_volumes.plain);
    // Unlike setting_volume, both bits are tested one after the other, so when both are set,
    // setting_b is the volume used.
    if (actor_of_kind1(rdram, p)) {
        const std::uint32_t s = load_u32(rdram, settings);
        if (s & settings_volume_a) volume = load_f32(rdram, variant_volumes.setting_a);
        if (s & settings_volume_b) volume = load_f32(rdram, variant_volumes.setting_b);
    }
    const std::uint32_t owner =
        of_class(rdram, p, object::class_scenery) ? load_u32(rdram, p + object::sound_owner) : no_owner;
    play_at(rdram, ctx, point, signed_low_half(id), owner, volume);
}

GAME_FUNCTION(evt_handler_sound_slot) {
    if (silenced(rdram)) return;
    const std::uint32_t p = ea::parameter(ctx);
    const std::uint32_t id = ea::pair1(rdram, ctx);
    const math::Vec3 v = ea::point(rdram, ctx);
    const std::uint32_t point = ea::point_in_place(rdram, ctx);
    // Only unfollowed_sound with a non-zero point first tries to move an existing request to p; a
    // non-zero result means that succeeded, and nothing more is done.
    if (id == unfollowed_sound && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) &&
        abi::call(rdram, ctx, snd_req_move_owner, {unfollowed_sound, p, point}) != 0)
        return;
    // A non-actor parameter gets neither the slot start nor the owner move.
    if (!of_class(rdram, p, object::class_actor)) return;
    abi::call(rdram, ctx, obj_sound_slot_start, {p, p + object::brain, id});
    // After the slot starts, the owner move is issued again with unfollowed_sound's id whatever id
    // was started.
    abi::call(rdram, ctx, snd_req_move_owner, {unfollowed_sound, p, point});
}

GAME_FUNCTION(evt_handler_sound_near) {
    const std::uint32_t p = ea::parameter(ctx);
    const std::uint32_t point = ea::point_in_place(rdram, ctx);
    std::uint32_t id = ea::pair1(rdram, ctx);
    float volume = load_f32(rdram, near_volume);
    const std::uint32_t first = first_large_record(rdram, ctx);
    // When the first record's char_type is 2, ids 301..399 are raised by 100; for example, 305
    // becomes 405.
    if (id >= 301 && id <= 399 && first != 0 && vexo::load_u8(rdram, first + bigrec::char_type) == 2) id += 100;
    // The range test uses the id after the shift: a raised 362 becomes 462 and still skips
    // distance attenuation, while a raised 399 becomes 499 and gets it.
    if (abi::call(rdram, ctx, current_rec_field38, {}) == 0 && !(id >= 300 && id <= 462)) {
        // A busy stream drops the sound entirely instead of waiting.
        if (abi::call(rdram, ctx, snd_req_stream_busy, {}) != 0) return;
        const float g = world_calls::call_f0(rdram, ctx, snd_distance_attenuation,
                                             {point, first + bigrec::pos});
        // The attenuation gain is squared, so a gain of 0.5 plays at 0.25.
        volume = g * g;
    }
    if (throttled_sound(id)) {
        // The counter grows on every throttled request, and only those whose previous count is a
        // multiple of 5 play: counts 0, 5 and 10 play, while 1 through 4 are dropped.
        const std::int32_t count = vexo::load_s32(rdram, near_throttle);
        vexo::store_u32(rdram, near_throttle, static_cast<std::uint32_t>(count) + 1);
        if (count % 5 != 0) return;
    }
    abi::call(rdram, ctx, snd_req_stream_start, {id, bits(volume), p});
}

}  // namespace game
