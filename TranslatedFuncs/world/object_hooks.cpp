// Routines called around an object: its own hook routine, its one positional sound slot,
// and a few small records (five words, a cyclic list of halfwords, a fresh small record).

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t event_hit = 0x800000;  // the link event a hook run answers
constexpr std::uint32_t hook_routine = 0x148;  // in the brain
constexpr std::uint32_t sound_slot = 0x10C;    // in the brain: a sound-list handle, 0 empty
constexpr std::uint32_t handle_sound_id = 0x0C;
constexpr std::uint32_t unfollowed_sound = 2100;

// Cyclic list of signed halfwords ended by -1.
constexpr std::uint32_t seq_start = 0x0;
constexpr std::uint32_t seq_cursor = 0x4;
constexpr std::int16_t seq_end = -1;

// Brain fields of the target memory.
constexpr std::uint32_t brain_target = 0x78;
constexpr std::uint32_t brain_target_time = 0x7C;

// The owner of an object's sounds; classes above 2 have none (`none` differs by caller).
std::uint32_t sound_owner(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t none) {
    const std::uint8_t cls = object::class_of(rdram, obj);
    if (cls == object::class_scenery) return load_u32(rdram, obj + object::sound_owner);
    if (cls == object::class_actor || cls == object::class_element) return obj;
    return none;
}

}  // namespace

// a0 object, a1 its brain, a2 the record passed on: spawns the object's hit links, then
// runs its hook routine when it has one.
GAME_FUNCTION(obj_call_hook_148) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t brain = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    call(rdram, ctx, objlink_spawn, {obj, event_hit, obj});
    const std::uint32_t hook = load_u32(rdram, brain + hook_routine);
    if (hook != 0) abi::call_at(rdram, ctx, hook, {obj, brain, param});
}

// a0 record; a1, a2, a3, sp+0x10, sp+0x14 its five words.
GAME_FUNCTION(obj_store_record5) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    store_u32(rdram, record + 0x00, vexo::arg_u32(ctx, 1));
    store_u32(rdram, record + 0x04, vexo::arg_u32(ctx, 2));
    store_u32(rdram, record + 0x08, vexo::arg_u32(ctx, 3));
    store_u32(rdram, record + 0x0C, vexo::stack_arg_u32(rdram, ctx, 0));
    store_u32(rdram, record + 0x10, vexo::stack_arg_u32(rdram, ctx, 1));
}

// a0 source object, a1 the record holding the slot, a2 sound id. A sound already playing
// under the same id is kept.
GAME_FUNCTION(obj_sound_slot_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t holder = vexo::arg_u32(ctx, 1);
    const std::uint32_t id = vexo::arg_u32(ctx, 2);
    const std::uint32_t slot = load_u32(rdram, holder + sound_slot);
    if (slot != 0) {
        if (load_u32(rdram, slot + handle_sound_id) == id) return;
        call(rdram, ctx, snd_list_remove, {call(rdram, ctx, snd_state_addr, {}), slot});
    }
    const std::uint32_t owner = sound_owner(rdram, obj, 0xFFFFFFFFu);
    const std::uint32_t position = obj + object::position;
    const std::uint32_t follow = id == unfollowed_sound ? 0 : position;
    const std::uint32_t state = call(rdram, ctx, snd_state_addr, {});
    store_u32(rdram, holder + sound_slot, call(rdram, ctx, snd_list_add, {state, id, position, follow, owner}));
}

// a0 object, a1 the record holding the slot: stops the owner's sounds and empties the slot.
GAME_FUNCTION(obj_release_slot_10c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t holder = vexo::arg_u32(ctx, 1);
    const std::uint32_t owner = sound_owner(rdram, obj, 0);
    if (load_u32(rdram, holder + sound_slot) == 0) return;
    call(rdram, ctx, snd_req_stop_owner, {owner, 0xFFFFFFFFu});
    const std::uint32_t slot = load_u32(rdram, holder + sound_slot);
    if (slot == 0) return;
    call(rdram, ctx, snd_list_remove, {call(rdram, ctx, snd_state_addr, {}), slot});
    store_u32(rdram, holder + sound_slot, 0);
}

// a0 sequence record, a1 list address.
GAME_FUNCTION(seq16_init) {
    const std::uint32_t seq = vexo::arg_u32(ctx, 0);
    store_u32(rdram, seq + seq_start, vexo::arg_u32(ctx, 1));
    store_u32(rdram, seq + seq_cursor, vexo::arg_u32(ctx, 1));
}

// a0 sequence record: v0 the value under the cursor; the cursor moves on and wraps to the
// start at the end mark.
GAME_FUNCTION(seq16_next) {
    const std::uint32_t seq = vexo::arg_u32(ctx, 0);
    const std::uint32_t cursor = load_u32(rdram, seq + seq_cursor);
    const std::int16_t value = vexo::load_s16(rdram, cursor);
    const std::uint32_t next = cursor + 2;
    store_u32(rdram, seq + seq_cursor,
              vexo::load_s16(rdram, next) == seq_end ? load_u32(rdram, seq + seq_start) : next);
    vexo::return_s32(ctx, value);
}

// Stores a2 and a3 in the caller's home slots of its arguments.
GAME_FUNCTION(util_vararg_nop) {
    const auto sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
    store_u32(rdram, sp + 0x8, vexo::arg_u32(ctx, 2));
    store_u32(rdram, sp + 0xC, vexo::arg_u32(ctx, 3));
}

// a0 record: word +0 = 0, word +4 = 1, u16 +0x10 = 0, byte +0x12 = 0, byte +0x16 = 255; v0 = -1.
GAME_FUNCTION(rec_init_small) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    store_u32(rdram, record + 0x00, 0);
    store_u32(rdram, record + 0x04, 1);
    vexo::store_u16(rdram, record + 0x10, 0);
    vexo::store_u8(rdram, record + 0x12, 0);
    vexo::store_u8(rdram, record + 0x16, 0xFF);
    vexo::return_s32(ctx, -1);
}

// a0 not read, a1 brain, a2 target object, a3 its memory time (float bits).
GAME_FUNCTION(obj_timer_set) {
    const std::uint32_t brain = vexo::arg_u32(ctx, 1);
    store_u32(rdram, brain + brain_target, vexo::arg_u32(ctx, 2));
    store_u32(rdram, brain + brain_target_time, vexo::arg_u32(ctx, 3));
}

}  // namespace game
