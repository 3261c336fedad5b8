// Taking a pickup: the dispatch through the seven tables' handlers with the counter
// pickup as the fall-back, the touch of a player's record, and the test the body sweep
// asks before it lets a record touch a pickup.

#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "pickup_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;

constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::uint32_t mode_mask_index = 0x80165B60;  // u8, 1-based, read in mode 0
constexpr std::uint32_t mode_masks = 0x800F2630;

constexpr std::int16_t counter_sound = 1;
constexpr std::int16_t message_sound = 808;
constexpr std::uint32_t first_message_id = 1900;
constexpr std::uint32_t last_message_id = 1999;
constexpr std::uint32_t taken_event = 0x400;

// Text arrays of the counter pickups 1900 to 1999; any other of them takes the first.
struct CounterText {
    std::uint32_t id;
    std::uint32_t text;
};
constexpr std::uint32_t counter_text_default = 0x80101E4C;
constexpr CounterText counter_texts[] = {
    {1900, 0x80101E50}, {1901, 0x80101E54}, {1921, 0x80101E58}, {1922, 0x80101E60}, {1924, 0x80101E5C},
    {1925, 0x80101E68}, {1932, 0x80101E64}, {1940, 0x80101E6C}, {1941, 0x80101E70}, {1942, 0x80101E74},
    {1943, 0x80101E78}, {1944, 0x80101E7C}, {1945, 0x80101E80}, {1946, 0x80101E84}, {1947, 0x80101E88},
    {1948, 0x80101E8C}, {1960, 0x80101E90}, {1961, 0x80101E90}, {1962, 0x80101E94}, {1963, 0x80101E98},
    {1964, 0x80101E9C}, {1965, 0x80101EA0},
};

std::uint32_t counter_text(std::uint32_t id) {
    for (const CounterText& t : counter_texts)
        if (t.id == id) return t.text;
    return counter_text_default;
}

// What the handlers of one table are given after the taker and the entry.
enum class Extra { none, take, object };

struct Step {
    const pickup::Table* table;
    Extra extra;
};

constexpr Step search_order[] = {
    {&pickup::table_a, Extra::take}, {&pickup::table_b, Extra::none}, {&pickup::table_c, Extra::take},
    {&pickup::table_d, Extra::take}, {&pickup::table_e, Extra::none}, {&pickup::table_f, Extra::object},
    {&pickup::table_g, Extra::none},
};

std::uint32_t run_handler(std::uint8_t* rdram, MipsContext* ctx, const Step& step, std::uint32_t entry,
                          std::uint32_t taker, std::uint32_t obj) {
    const std::uint32_t handler = load_u32(rdram, entry + pickup::handler_of(*step.table));
    switch (step.extra) {
    case Extra::take:
        return abi::call_at(rdram, ctx, handler, {taker, entry, 0});
    case Extra::object:
        return abi::call_at(rdram, ctx, handler, {taker, entry, obj});
    case Extra::none:
        break;
    }
    return abi::call_at(rdram, ctx, handler, {taker, entry});
}

bool player_own(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u8(rdram, record + object::record_class) == object::class_actor &&
           (load_u32(rdram, record + object::flags) & object::flag_player) != 0;
}

}  // namespace

// a0 taker, a1 pickup object, a2 pickup id: v0 the taking handler's result, 1 for a
// counter pickup, 0 when nothing took it.
GAME_FUNCTION(pickup_dispatch) {
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t id = vexo::arg_u32(ctx, 2);
    for (const Step& step : search_order) {
        const std::uint32_t entry = pickup::find(rdram, *step.table, id);
        if (entry == 0) continue;
        const std::uint32_t taken = run_handler(rdram, ctx, step, entry, taker, obj);
        if (taken != 0) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(taken));
            return;
        }
    }
    if (abi::call(rdram, ctx, bigrec_counter_id_valid, {taker, id}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, bigrec_bump_counter, {taker, id});
    const bool message = id >= first_message_id && id <= last_message_id;
    pickup::give_feedback(rdram, ctx, taker, message ? counter_text(id) : 0, message ? message_sound : counter_sound, 0, 0);
    vexo::return_s32(ctx, 1);
}

// a0 taker (a large record), a1 pickup object: takes the pickup once and removes it.
GAME_FUNCTION(pickup_touch) {
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint16_t state = vexo::load_u16(rdram, obj + object::pickup_state);
    const bool listed = (state & object::pickup_listed) != 0;
    if (!listed && (state & object::pickup_taken) != 0) return;
    if (listed && (load_u32(rdram, obj + object::pickup_active) & 1) == 0) return;
    if (vexo::load_s32(rdram, taker + bigrec::value) <= 0) return;

    const std::uint32_t id = abi::call(rdram, ctx, obj_kind_halfword, {obj});
    if (abi::call(rdram, ctx, pickup_dispatch, {taker, obj, id}) == 0) return;
    const auto now = static_cast<std::uint16_t>(vexo::load_u16(rdram, obj + object::pickup_state) | object::pickup_taken);
    vexo::store_u16(rdram, obj + object::pickup_state, now);
    if ((now & object::pickup_listed) != 0) {
        abi::call(rdram, ctx, objpool2_free, {obj});
        return;
    }
    abi::call(rdram, ctx, scene_flag1_set_obj, {world::record, obj, 1});
    abi::call(rdram, ctx, objlink_spawn_b, {load_u32(rdram, obj + object::floor_ref), taken_event, taker});
}

// a0 pickup object, a1 the record touching it: v0 non-zero when it may take the pickup.
// Outside mode 0 anything but a player's own record may; in mode 0 only a player's own
// record, and only a pickup of the current mode.
GAME_FUNCTION(pickup_can_take) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t toucher = vexo::arg_u32(ctx, 1);
    const bool own = player_own(rdram, toucher);
    if (load_u32(rdram, game_mode) != 0) {
        if (!own) {
            vexo::return_s32(ctx, 1);
            return;
        }
    } else {
        const std::uint32_t type = load_u32(rdram, obj + object::type_record);
        const std::uint32_t mask =
            load_u32(rdram, mode_masks + 4 * (static_cast<std::uint32_t>(vexo::load_u8(rdram, mode_mask_index)) - 1));
        if (!own || type == 0 || (mask & load_u32(rdram, type + type_record::flags)) == 0) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    const std::uint32_t id = abi::call(rdram, ctx, obj_kind_halfword, {obj});
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, player_try_pickup, {toucher, id})));
}

}  // namespace game
