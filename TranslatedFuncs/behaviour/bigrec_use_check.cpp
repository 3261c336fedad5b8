// Whether a toucher may use an object (open it, for example): the object names the item a
// use requires, the accept and refuse sounds and the message shown to a refused player.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/link_records.hpp"
#include "../world/object_access.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Sub-record parameters of a usable object.
constexpr std::uint32_t sub_required_item = 0x2E;  // s16 counter id, 0 none
constexpr std::uint32_t sub_message = 0x30;        // s16, negative none
constexpr std::uint32_t sub_refuse_sound = 0x34;   // s16
constexpr std::uint32_t sub_accept_sound = 0x36;   // s16

constexpr std::uint32_t hud_groups = 0x801647C0;
constexpr std::uint32_t text_language = 0x800FFE00;
constexpr std::uint32_t message_hold = 0x800FC5E0;  // f32

// A toucher that holds items: an object of a large record.
bool item_holder(const std::uint8_t* rdram, std::uint32_t toucher) {
    return object::class_of(rdram, toucher) == object::class_actor &&
           (vexo::load_u32(rdram, toucher + object::flags) & object::flag_player) != 0;
}

void play_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t field) {
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const std::uint32_t at = obj + object::position;
    abi::call(rdram, ctx, snd_req_server_a,
              {static_cast<std::uint32_t>(vexo::load_s16(rdram, sub + field)), vexo::load_u32(rdram, at),
               vexo::load_u32(rdram, at + 4), vexo::load_u32(rdram, at + 8), at, obj});
}

void show_message(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t large) {
    const std::int32_t k = vexo::load_s16(rdram, vexo::load_u32(rdram, obj + object::type_record) + sub_message);
    if (k < 0) return;
    const std::uint32_t texts = vexo::load_u32(rdram, link_record::hud_sound_table + 8 * static_cast<std::uint32_t>(k));
    const std::uint32_t text = vexo::load_u32(rdram, texts + 4 * vexo::load_u32(rdram, text_language));
    abi::call(rdram, ctx, hud_msg_post_keyed,
              {hud_groups, vexo::load_u32(rdram, large + bigrec::view), text, static_cast<std::uint32_t>(k),
               vexo::load_u32(rdram, message_hold)});
}

}  // namespace

// a0 object, a1 its actor record, a2 the toucher. v0 1 when the use is allowed.
GAME_FUNCTION(actor_bigrec_interact) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t toucher = vexo::arg_u32(ctx, 2);
    const bool holder = item_holder(rdram, toucher);
    const std::uint32_t large = holder ? vexo::load_u32(rdram, toucher + object::linked_object) : 0;

    // A player that is linked to a record may use nothing.
    if (holder && abi::call(rdram, ctx, obj_flag_15ac, {large}) != 0 &&
        vexo::load_u32(rdram, large + bigrec::link_saved_value) != 0) {
        vexo::return_s32(ctx, 0);
        return;
    }

    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const std::int32_t need = vexo::load_s16(rdram, sub + sub_required_item);
    // Only an object that has not started its use answers with a sound.
    if (vexo::load_s8(rdram, actor + brain::current_id) != 0 || (need != 0 && !holder)) {
        vexo::return_s32(ctx, 1);
        return;
    }
    if (need == 0 || abi::call(rdram, ctx, bigrec_counter_nibble, {large, static_cast<std::uint32_t>(need)}) != 0) {
        play_sound(rdram, ctx, obj, sub_accept_sound);
        vexo::return_s32(ctx, 1);
        return;
    }
    play_sound(rdram, ctx, obj, sub_refuse_sound);
    show_message(rdram, ctx, obj, large);
    vexo::return_s32(ctx, 0);
}

}  // namespace game
