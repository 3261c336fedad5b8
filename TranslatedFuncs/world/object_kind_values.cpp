// Size and tuning values of an object by the kind of its type record: heights, radii and
// the kind-specific floats behaviour code asks for.

#include <algorithm>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_record_links.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace tr = type_record;
using vexo::load_f32;

// Type record floats read by kind (the type record names their roles for kinds 1 and 4).
constexpr std::uint32_t type_selector = 0x1C;  // u16 for kind 2; f32 for kinds 5 and 8
// Offsets in the type record. Type_selector and type_value_1c share +0x1C and are read as a u16 or
// an f32 depending on kind.
constexpr std::uint32_t type_value_1c = 0x1C;
constexpr std::uint32_t type_value_20 = 0x20;
constexpr std::uint32_t type_value_24 = 0x24;
constexpr std::uint32_t type_value_40 = 0x40;
constexpr std::uint32_t kind11_radius = tr::kind11_values;            // +0xF0
constexpr std::uint32_t kind11_value = tr::kind11_values + 4;         // +0xF4
constexpr std::uint32_t kind11_height = tr::kind11_values + 8;        // +0xF8
constexpr std::uint32_t kind11_dead_height = tr::kind11_values + 12;  // +0xFC

// Cartridge constants.
constexpr std::uint32_t element_height = 0x800F92C4;
// Addresses of constant floats read with load_f32, except wide_radius_scale, which is read as a
// double.
constexpr std::uint32_t kind8_height = 0x800F92C8;
constexpr std::uint32_t kind6_height = 0x800F92CC;
constexpr std::uint32_t linked_player_radius = 0x800F930C;
constexpr std::uint32_t wide_radius_scale = 0x800F9310;  // f64
constexpr std::uint32_t kind2_default = 0x800F941C;
constexpr std::uint32_t kind8_default = 0x800F9420;
constexpr std::uint32_t other_kind_default = 0x800F9424;
constexpr std::uint32_t marked_element_value = 0x800F9428;

// Element kind ids compared with the object's halfword at object::kind_id.
constexpr std::uint16_t marked_element_a = 4011;
constexpr std::uint16_t marked_element_b = 19;

// The unsigned cast makes every negative kind fail, so only kinds 0 through 14 pass.
bool kind_in_table(std::int32_t kind) { return static_cast<std::uint32_t>(kind) <= 14; }

float type_f32(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t field) {
    return load_f32(rdram, object::type_of(rdram, obj) + field);
}

// Places the result in floating register 0, where the callers read it back.
void return_f32(MipsContext* ctx, float value) { vexo::set_fpr_f32(ctx, 0, value); }

// Only kinds 1, 4 and the player-body kind have a dead height; every other kind gives 0.
float dead_height(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::int32_t kind = object::kind_of(rdram, obj);
    if (kind == 1 || kind == 4) return type_f32(rdram, obj, tr::dead_height);
    if (kind == tr::kind_player_body) return type_f32(rdram, obj, kind11_dead_height);
    return 0.0f;
}

// A dead actor's height is what `obj_kind_float_38` says.
float height_by_kind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // A dead actor (hit points at or below 0) goes through obj_kind_float_38, which returns
    // dead_height in f0 that is read back here, instead of taking its kind's height.
    if (object::class_of(rdram, obj) == object::class_actor && object::is_dead(rdram, obj)) {
        abi::call(rdram, ctx, obj_kind_float_38, {obj});
        return vexo::fpr_f32(ctx, 0);
    }
    const std::int32_t kind = object::kind_of(rdram, obj);
    if (!kind_in_table(kind)) return 0.0f;
    switch (kind) {
        case 0:
            // For kind 0, element-class objects share one constant height; all other classes use
            // the type's +0x20.
            return object::class_of(rdram, obj) == object::class_element ? load_f32(rdram, element_height)
                                                                         : type_f32(rdram, obj, type_value_20);
        case 1:
        case 4:
            return type_f32(rdram, obj, tr::body_height);
        case 2:
        case 3:
        case 9:
            return 0.0f;
        case 6:
            return load_f32(rdram, kind6_height);
        case 7:
            return type_f32(rdram, obj, type_value_24);
        case 8:
            // Bit 0 of the kind-8 flags chooses the constant height over the type's +0x20.
            return (vexo::load_u32(rdram, object::type_of(rdram, obj) + tr::kind_flags) & 1) != 0
                       ? load_f32(rdram, kind8_height)
                       : type_f32(rdram, obj, type_value_20);
        case 11: {
            // A player object with a large record takes its linked_size as height; otherwise it
            // uses the type's +0xF8.
            const std::uint32_t large = large_record::of_player_object(rdram, obj);
            return large != 0 ? load_f32(rdram, large + bigrec::linked_size) : type_f32(rdram, obj, kind11_height);
        }
        // Covers kinds 5, 10, 12, 13 and 14.
        default:
            return type_f32(rdram, obj, type_value_20);
    }
}

float radius_by_kind(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::int32_t kind = object::kind_of(rdram, obj);
    if (!kind_in_table(kind)) return 0.0f;
    switch (kind) {
        case 0:
            // Kind 0 elements have no radius, while other classes use +0x1C.
            return object::class_of(rdram, obj) == object::class_element ? 0.0f : type_f32(rdram, obj, type_value_1c);
        case 1:
        case 4:
            return type_f32(rdram, obj, tr::kind_radius);
        case 2: {
            const std::uint32_t type = object::type_of(rdram, obj);
            // Kind 2 with a selector other than 2 uses +0x20. With selector 2, the widest of
            // +0x24, +0x20 and kind_radius is scaled, so a widest of 8.0 and a scale s give 8s.
            if (vexo::load_u16(rdram, type + type_selector) != 2) return load_f32(rdram, type + type_value_20);
            const float widest = std::max({load_f32(rdram, type + type_value_24), load_f32(rdram, type + type_value_20),
                                           load_f32(rdram, type + tr::kind_radius)});
            // The product is formed in double precision and then narrowed to float.
            return static_cast<float>(static_cast<double>(widest) * vexo::load_f64(rdram, wide_radius_scale));
        }
        case 3:
        case 6:
        case 9:
            return 0.0f;
        case 7:
            return type_f32(rdram, obj, type_value_20);
        case 11:
            // Radius is keyed on the linked object, while height is keyed on the large record. A
            // player with a link takes one shared constant radius.
            return large_record::linked_object_of_player(rdram, obj) != 0 ? load_f32(rdram, linked_player_radius)
                                                                          : type_f32(rdram, obj, kind11_radius);
        // Covers kinds 5, 8, 10, 12, 13 and 14.
        default:
            return type_f32(rdram, obj, type_value_1c);
    }
}

// There is no range check here: any kind not listed, including 4 and negative kinds, gets
// other_kind_default.
float kind_float(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t type = object::type_of(rdram, obj);
    switch (object::kind_of(rdram, obj)) {
        case 1:
            return load_f32(rdram, type + tr::value_b);
        case 2:
            // A nonzero kind-2 selector reads +0x20 and a zero selector uses kind2_default, so the
            // same offset is read as a u16 here and as a float elsewhere.
            return vexo::load_u16(rdram, type + type_selector) != 0 ? load_f32(rdram, type + type_value_20)
                                                                    : load_f32(rdram, kind2_default);
        case 5:
            return load_f32(rdram, type + type_value_1c);
        case 8:
            // Bit 0 of the kind flags chooses the constant over the type's +0x1C, the reverse of
            // the order used for height.
            return (vexo::load_u32(rdram, type + tr::kind_flags) & 1) != 0 ? load_f32(rdram, kind8_default)
                                                                           : load_f32(rdram, type + type_value_1c);
        case 11:
            // Reads +0xF0, the same field radius_by_kind uses for kind 11.
            return load_f32(rdram, type + kind11_radius);
        default:
            return load_f32(rdram, other_kind_default);
    }
}

// Kind 11 player objects hand the question on to their linked object. The links come
// from level data: a cycle ends after one link per player record, on the kind-11 object
// reached, as if it had no link.
constexpr int max_player_links = 5;

// The loop follows player links up to the cap. For example, if A and B are player objects linked
// to each other, starting at A the loop reaches B when links == 5 and returns B's +0xF4.
float kind_value_following_links(const std::uint8_t* rdram, std::uint32_t obj) {
    for (int links = 0;; ++links) {
        const std::int32_t kind = object::kind_of(rdram, obj);
        if (kind == 1 || kind == 4) return type_f32(rdram, obj, tr::value_b);
        if (kind == 5) return type_f32(rdram, obj, type_value_1c);
        if (kind == tr::kind_player_body) {
            const std::uint32_t linked = large_record::linked_object_of_player(rdram, obj);
            // With no link, or with the cap reached, the player object answers from its own +0xF4.
            if (linked == 0 || links == max_player_links) return type_f32(rdram, obj, kind11_value);
            obj = linked;
            continue;
        }
        // Any object that is not kind 1, 4, 5 or a player body gets 0, unless it is an element
        // with one of the two marked kind ids, which gets a shared constant.
        const std::uint16_t element_kind = vexo::load_u16(rdram, obj + object::kind_id);
        const bool marked = object::class_of(rdram, obj) == object::class_element &&
                            (element_kind == marked_element_a || element_kind == marked_element_b);
        return marked ? load_f32(rdram, marked_element_value) : 0.0f;
    }
}

}  // namespace

// Returns the kind-based height in f0.
GAME_FUNCTION(util_1361) { return_f32(ctx, height_by_kind(rdram, ctx, vexo::arg_u32(ctx, 0))); }

// Returns the kind-based radius in f0.
GAME_FUNCTION(util_float_1362) { return_f32(ctx, radius_by_kind(rdram, vexo::arg_u32(ctx, 0))); }

GAME_FUNCTION(obj_kind_float) { return_f32(ctx, kind_float(rdram, vexo::arg_u32(ctx, 0))); }

// Returns the dead height; height_by_kind also calls this for dead actors.
GAME_FUNCTION(obj_kind_float_38) { return_f32(ctx, dead_height(rdram, vexo::arg_u32(ctx, 0))); }

// Class 1: its own value at +0x70; kind 0: the type's +0x24.
GAME_FUNCTION(obj_kind_value) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    float value = 0.0f;
    // Checks class before kind, so an actor never reaches the kind-0 test, and any non-actor of
    // another kind gives 0.
    if (object::class_of(rdram, obj) == object::class_actor)
        value = load_f32(rdram, obj + object::height_offset);
    else if (object::kind_of(rdram, obj) == 0)
        value = type_f32(rdram, obj, type_value_24);
    return_f32(ctx, value);
}

GAME_FUNCTION(obj_kind_value_b) { return_f32(ctx, kind_value_following_links(rdram, vexo::arg_u32(ctx, 0))); }

GAME_FUNCTION(obj_kind1_float_54) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Only kind 1 reads value_54; every other kind returns 0.
    return_f32(ctx, object::kind_of(rdram, obj) == 1 ? type_f32(rdram, obj, tr::value_54) : 0.0f);
}

GAME_FUNCTION(obj_kind1_float_40) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Only kind 1 reads the type's +0x40; every other kind returns 0.
    return_f32(ctx, object::kind_of(rdram, obj) == 1 ? type_f32(rdram, obj, type_value_40) : 0.0f);
}

}  // namespace game
