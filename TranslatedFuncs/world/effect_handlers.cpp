// Event handlers that show or start something: a message with its sound, effects at the
// event point, rumble, a colour flash of the views that see the point, a light, a model
// part, the player's event point and the nodes of the shared effect record.

#include <array>

#include "../support/abi.hpp"
#include "event_args.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_access.hpp"
#include "play_modes.hpp"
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

// Passed first both when posting a message and when adding a node, so both kinds of handler feed
// the same record.
constexpr std::uint32_t shared_effects = 0x801647C0;
constexpr std::uint32_t default_message_target = 0x80164800;
// Indexed by the first pair word: entry 3 is at 0x80102138 + 24 = 0x80102150, with its text-array
// address at +0 and its sound at +4.
constexpr std::uint32_t message_table = 0x80102138;  // 8-byte entries
constexpr std::uint32_t message_texts = 0x0;         // address of the text array
constexpr std::uint32_t message_sound = 0x4;
// Selects one pointer from an entry's text array, four bytes apart, so the same message number
// shows the text of the current variant.
constexpr std::uint32_t text_variant = 0x800FFE00;  // s32
// Views are linked through the word at +4 of each view, and the list ends at 0.
constexpr std::uint32_t first_view = 0x801647E0;
constexpr std::uint32_t next_view = 0x4;
constexpr std::uint32_t world_rumble_header = 0x80131CB0;
// Offset from a player's pad pointer to the header that its rumble goes to.
constexpr std::uint32_t controller_rumble_header = 0x140;
constexpr std::uint32_t light_table = 0x800F9D68;  // four 24-byte entries
constexpr std::uint32_t light_entries = 4;
constexpr std::uint32_t light_entry_size = 24;
constexpr std::uint32_t model_part_target = 0x8015B168;
constexpr std::uint32_t zone_enable = 0x18C;  // brain +0x0C
// Cartridge f32 scales.
constexpr std::uint32_t node_scale_a = 0x800F9E00;
constexpr std::uint32_t node_scale_b = 0x800F9E04;
constexpr std::uint32_t rumble_radius_unit = 0x800F9E08;
constexpr std::uint32_t rumble_strength_unit = 0x800F9E0C;
constexpr std::uint32_t light_b3_scale = 0x800F9E38;
constexpr std::uint32_t light_b0_scale = 0x800F9E3C;

// False for a zero object without reading memory; otherwise it needs both the actor class and the
// player flag.
bool player_actor(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj != 0 && object::class_of(rdram, obj) == object::class_actor &&
           (object::flags_of(rdram, obj) & object::flag_player) != 0;
}

std::uint32_t large_record_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::linked_object);
}

// Reads the point back from memory, so it must be given the address of three consecutive words,
// such as the one point_in_place returns.
void emit_at_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t receiver, std::uint32_t point) {
    abi::call(rdram, ctx, obj_emit_fx,
              {receiver, ea::pair1(rdram, ctx), load_u32(rdram, point), load_u32(rdram, point + 4),
               load_u32(rdram, point + 8)});
}

float byte_float(std::uint32_t word, unsigned n) { return static_cast<float>(ea::byte_of(word, n)); }

// Each pair half is read as signed 16 bits and becomes a float: w1 = 0x0010FFF0 gives 16.0 and
// -16.0. Only the lower half of the second word is multiplied by the scale.
void take_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t scale, std::uint32_t flag) {
    const std::uint32_t w1 = ea::pair1(rdram, ctx);
    const std::uint32_t w2 = ea::pair2(rdram, ctx);
    const math::Vec3 p = ea::point(rdram, ctx);
    const float last = static_cast<float>(ea::lower_half(w2)) * load_f32(rdram, scale);
    abi::call(
        rdram, ctx, shake_source_add,
        {shared_effects, bits(static_cast<float>(ea::upper_half(w1))), bits(static_cast<float>(ea::lower_half(w1))),
         bits(static_cast<float>(ea::upper_half(w2))), bits(last), flag, bits(p.x), bits(p.y), bits(p.z)});
}

}  // namespace

// A player actor's message goes to the view of its large record and is dropped when that view is
// 0. Any other parameter, including 0, posts to the default target. The sound is requested either
// way.
GAME_FUNCTION(evt_handler_message) {
    const std::uint32_t p = ea::parameter(ctx);
    const std::uint32_t entry = message_table + 8 * ea::pair1(rdram, ctx);
    const std::uint32_t texts = load_u32(rdram, entry + message_texts);
    const std::uint32_t text = load_u32(rdram, texts + 4 * load_u32(rdram, text_variant));
    if (player_actor(rdram, p)) {
        const std::uint32_t attached = load_u32(rdram, large_record_of(rdram, p) + bigrec::view);
        if (attached != 0) abi::call(rdram, ctx, hud_msg_post, {shared_effects, attached, text});
    } else {
        abi::call(rdram, ctx, hud_msg_post, {shared_effects, default_message_target, text});
    }
    const std::uint32_t sound = load_u32(rdram, entry + message_sound);
    // A zero sound word means the entry has no sound.
    if (sound != 0) abi::call(rdram, ctx, snd_req_stream_start, {sound, bits(1.0f), 0xFFFFFFFFu});
}

// Not while the one player's own object is out of play (a sequence runs or it takes no
// hits).
GAME_FUNCTION(evt_handler_fx_pulled) {
    const std::uint32_t receiver = ea::receiver(ctx);
    const std::uint32_t p = ea::parameter(ctx);
    // Writes x beside y and z so the point is three words in a row. The pull call runs first and
    // may move it, and emit_at_point then reads the point as that call left it.
    const std::uint32_t point = ea::point_in_place(rdram, ctx);
    // The check applies only in one-player mode with a non-zero array pointer. Even then, only the
    // companion of the first object is turned away, and only while it is out of play.
    if (play_mode::one_player(rdram) && load_u32(rdram, bigrec::array_ptr) != 0) {
        const std::uint32_t first = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
        const bool out_of_play =
            abi::call(rdram, ctx, current_rec_field38, {}) != 0 || load_f32(rdram, first + bigrec::no_hit_time) > 0.0f;
        if (out_of_play && p == first + bigrec::companion) return;
    }
    abi::call(rdram, ctx, evt_hit_pull_point, {p, point});
    emit_at_point(rdram, ctx, receiver, point);
}

GAME_FUNCTION(evt_handler_fx_zone) {
    const std::uint32_t p = ea::parameter(ctx);
    const std::uint32_t gate = ea::pair2(rdram, ctx);
    // A zero parameter gets a class that matches neither test below, so its effects are emitted,
    // as are those of any other class.
    const std::uint8_t cls = p != 0 ? object::class_of(rdram, p) : 0xFF;
    // An actor needs bit (gate & 31) of its zone mask to be set: gate 33 tests bit 1.
    if (cls == object::class_actor && ((load_u32(rdram, p + zone_enable) >> (gate & 31)) & 1) == 0) return;
    // Scenery compares the receiver's signed type byte, not the parameter's, with the whole gate
    // word.
    if (cls == object::class_scenery &&
        vexo::load_s8(rdram, ea::receiver(ctx) + object::type_byte_12) != static_cast<std::int32_t>(gate))
        return;
    emit_at_point(rdram, ctx, ea::receiver(ctx), ea::point_in_place(rdram, ctx));
}

GAME_FUNCTION(evt_handler_rumble) {
    const std::uint32_t receiver = ea::receiver(ctx);
    const std::uint32_t w2 = ea::pair2(rdram, ctx);
    std::uint32_t header = world_rumble_header;
    math::Vec3 at = ea::point(rdram, ctx);
    // A player receiver rumbles through its own pad's header at the origin instead of at the event
    // point.
    if (player_actor(rdram, receiver)) {
        header = load_u32(rdram, large_record_of(rdram, receiver) + bigrec::pad) + controller_rumble_header;
        at = {0.0f, 0.0f, 0.0f};
    }
    // w2 = 0x0064C800 gives radius 100 from the signed upper half and strength 200 from unsigned
    // byte 2, before the two units are applied.
    const float radius = static_cast<float>(ea::upper_half(w2)) * load_f32(rdram, rumble_radius_unit);
    const float strength = byte_float(w2, 2) * load_f32(rdram, rumble_strength_unit);
    abi::call(rdram, ctx, obj_find_keyed_entry,
              {world::record, header, ea::pair1(rdram, ctx), bits(at.x), bits(at.y), bits(at.z), bits(radius),
               bits(strength)});
}

GAME_FUNCTION(evt_handler_view_flash) {
    const std::uint32_t w1 = ea::pair1(rdram, ctx);
    const std::uint32_t w2 = ea::pair2(rdram, ctx);
    const math::Vec3 p = ea::point(rdram, ctx);
    // Only views for which the visibility test returns non-zero flash; the four bytes of w1 and
    // the first three of w2 are passed unchanged.
    for (std::uint32_t v = load_u32(rdram, first_view); v != 0; v = load_u32(rdram, v + next_view)) {
        if (abi::call(rdram, ctx, view_point_visible, {v, bits(p.x), bits(p.y), bits(p.z)}) == 0) continue;
        abi::call(rdram, ctx, hud_helper_a,
                  {v, ea::byte_of(w1, 0), ea::byte_of(w1, 1), ea::byte_of(w1, 2), ea::byte_of(w1, 3),
                   ea::byte_of(w2, 0), ea::byte_of(w2, 1), ea::byte_of(w2, 2)});
    }
}

// The light table has four entries; a larger index lights nothing.
GAME_FUNCTION(evt_handler_light) {
    const std::uint32_t w1 = ea::pair1(rdram, ctx);
    const std::uint32_t w2 = ea::pair2(rdram, ctx);
    // Byte 2 of w2 picks the light: w2 = 0x00000200 picks entry 2, at offset 48 of the copy.
    const std::uint32_t index = ea::byte_of(w2, 2);
    if (index >= light_entries) return;
    const std::uint32_t point = ea::point_in_place(rdram, ctx);
    // The 96-byte table is copied word by word into the stack frame. The callee gets addresses
    // into this copy, the two 12-byte halves of the chosen entry, rather than into the table.
    abi::StackFrame frame(ctx, light_entries * light_entry_size);
    for (std::uint32_t i = 0; i < light_entries * light_entry_size; i += 4)
        vexo::store_u32(rdram, frame.at(i), load_u32(rdram, light_table + i));
    const std::uint32_t entry = frame.at(light_entry_size * index);
    // The first two values go in f12 and f14, not in the word list, whose first two words are
    // zeros.
    vexo::set_fpr_f32(ctx, 12, byte_float(w1, 0) * load_f32(rdram, light_b0_scale));
    vexo::set_fpr_f32(ctx, 14, byte_float(w2, 0));
    abi::call(
        rdram, ctx, warp_ripple_start,
        {0, 0, bits(byte_float(w2, 1)), bits(byte_float(w1, 1)),
         bits(byte_float(w1, 3) * load_f32(rdram, light_b3_scale)), bits(byte_float(w1, 2)), entry, entry + 12, point});
}

GAME_FUNCTION(evt_handler_model_part) {
    const std::uint32_t receiver = ea::receiver(ctx);
    const std::uint32_t part = ea::pair1(rdram, ctx);
    // Only actors take a part, and a part word of 0xFFFFFFFF means none.
    if (object::class_of(rdram, receiver) != object::class_actor || part == 0xFFFFFFFFu) return;
    // The signed type byte is sign-extended, so a byte of 0xFF becomes 0xFFFFFFFF.
    const auto model =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, receiver + object::type_byte_12)));
    abi::StackFrame frame(ctx, 8);
    // The load fills the block word at the start of the frame; a zero result leaves nothing to
    // draw.
    if (abi::call(rdram, ctx, res_load_1339, {receiver, model, frame.at(0), frame.at(4)}) == 0) return;
    const std::uint32_t block = load_u32(rdram, frame.at(0));
    const std::uint32_t chunk2 = abi::call(rdram, ctx, chunk_ptr, {block, 2});
    const std::uint32_t chunk3 = abi::call(rdram, ctx, chunk_ptr, {block, 3});
    // Both chunks must hold data: the word at +4 of chunk 2 and the first word of chunk 3.
    if (load_u32(rdram, chunk2 + 4) == 0 || load_u32(rdram, chunk3) == 0) return;
    // The part index selects a sub-chunk of chunk 3, and chunk 2's data past its first 8 bytes is
    // passed with it.
    abi::call(rdram, ctx, draw3d_trail_spawn,
              {model_part_target, receiver, abi::call(rdram, ctx, chunk_ptr, {chunk3, part}), chunk2 + 8});
}

// The parameter is a player's object: its large record keeps the point.
GAME_FUNCTION(evt_handler_player_point) {
    const std::uint32_t p = ea::parameter(ctx);
    // The point is stored before the carry call, which gets the object, its brain and the first
    // pair word.
    math::store_vec3(rdram, large_record_of(rdram, p) + bigrec::event_point, ea::point(rdram, ctx));
    abi::call(rdram, ctx, carry_use_or_stop, {p, p + object::brain, ea::pair1(rdram, ctx)});
}

// Node a adds with flag 1 and scale a; node b adds with flag 0 and scale b.
GAME_FUNCTION(evt_handler_node_a) { take_node(rdram, ctx, node_scale_a, 1); }

GAME_FUNCTION(evt_handler_node_b) { take_node(rdram, ctx, node_scale_b, 0); }

}  // namespace game
