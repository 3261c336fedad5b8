// The handler of the item-kind pickups (table a): the kind becomes owned with an amount of
// its stock, may become the taker's current kind, and in the multi-player modes follows the
// rules of the shared mode-8 records.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "pickup_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_s32;
using vexo::load_u32;

constexpr std::uint32_t kind_names = 0x800F34D0;  // word per kind: name-table index, 0 none
constexpr std::uint32_t line_value = 0x800F2758;  // f32
constexpr std::int32_t unswitched_kind = 25;      // never made current by a pickup
constexpr std::int32_t amountless_kind = 17;      // taken when owned even without an amount
constexpr std::uint32_t second_preference_flag = 0x1000;
constexpr std::uint32_t first_preference = 1;
constexpr std::uint32_t second_preference = 2;
constexpr std::uint32_t mode_selected = 5;
constexpr std::uint32_t mode_no_owned_pickups = 6;
constexpr std::uint32_t mode_shared_records = 8;

// The mode-8 records: 32 bytes each, from record 1 to 9.
namespace shared {
constexpr std::uint32_t base = 0x80125080;
constexpr std::uint32_t size = 32;
constexpr std::uint32_t holder = 0x4;      // s32 player index, -1 none
constexpr std::uint32_t owner = 0x8;       // s32 player index, -1 none
constexpr std::uint32_t hold_time = 0x14;  // f32
constexpr std::uint32_t amount = 0x1C;     // s32
constexpr std::int32_t first_id = 2100;
constexpr std::int32_t last_id = 2120;
constexpr std::uint32_t first_held_checked = 3;
constexpr std::uint32_t last_held_checked = 9;
constexpr std::uint32_t hold_limit = 0x800F2750;  // f64
constexpr std::uint32_t owner_side = 0x1B;        // u8 of the selection record
}  // namespace shared

std::uint32_t slot_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + bigrec::sel);
}

std::int32_t player_of(const std::uint8_t* rdram, std::uint32_t taker) {
    return vexo::load_s8(rdram, slot_of(rdram, taker) + player_slot::player_index);
}

bool preferred(const std::uint8_t* rdram, std::uint32_t taker, std::int32_t kind) {
    const std::uint32_t record = load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)));
    if (record == 0) return false;
    const std::uint32_t bit = (load_u32(rdram, taker + object::mode_bits) & second_preference_flag) != 0
                                  ? second_preference
                                  : first_preference;
    return (load_u32(rdram, record + type_desc::flags) & bit) != 0;
}

// The rules of the mode-8 record a pickup names: whether it refuses the taker, and the
// record (0 none). A taker on the owner's side gets the record's amount.
struct SharedRule {
    bool refused;
    std::uint32_t record;
};

SharedRule shared_rule(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::int32_t id,
                       std::int32_t& amount) {
    if (id < shared::first_id || id > shared::last_id) return {false, 0};
    const std::uint32_t n = abi::call(rdram, ctx, table20_find, {static_cast<std::uint32_t>(id)});
    if (n == 0) return {false, 0};
    const std::uint32_t record = shared::base + shared::size * n;
    const std::int32_t player = player_of(rdram, taker);
    const std::int32_t owner = load_s32(rdram, record + shared::owner);
    if (player == owner && !(static_cast<double>(vexo::load_f32(rdram, record + shared::hold_time)) >
                             vexo::load_f64(rdram, shared::hold_limit)))
        return {true, record};
    for (std::uint32_t i = shared::first_held_checked; i <= shared::last_held_checked; ++i)
        if (player == load_s32(rdram, shared::base + shared::size * i + shared::holder)) return {true, record};
    if (owner != -1) {
        const std::uint32_t other = abi::call(rdram, ctx, table_word_at, {static_cast<std::uint32_t>(owner)});
        if (other != 0 && vexo::load_u8(rdram, slot_of(rdram, taker) + shared::owner_side) ==
                              vexo::load_u8(rdram, slot_of(rdram, other) + shared::owner_side))
            amount = load_s32(rdram, record + shared::amount);
    }
    return {false, record};
}

}  // namespace

// a0 taker (a large record), a1 entry of table a, a2 query flag: v0 = 1 when the pickup is
// (or would be) taken. With the query flag nothing is written.
GAME_FUNCTION(pickup_take_kind) {
    namespace ke = pickup::kind_entry;
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const bool query = vexo::arg_u32(ctx, 2) != 0;
    const auto refuse = [ctx] { vexo::return_s32(ctx, 0); };

    if (load_u32(rdram, pickup::state_word) == pickup::refusing) return refuse();
    // A kind outside the 27 a record can own is no pickup at all.
    const std::int32_t kind = load_s32(rdram, entry + ke::kind);
    if (kind < 0 || kind >= type_desc::type_ids) return refuse();
    const auto k = static_cast<std::uint32_t>(kind);
    const std::uint32_t mode = load_u32(rdram, pickup::mode_word);
    const bool owned = vexo::load_s8(rdram, taker + bigrec::owned + k) != 0;
    std::int32_t amount = vexo::load_s16(rdram, entry + (owned ? ke::owned_amount : ke::new_amount));
    const std::uint32_t name = load_u32(rdram, kind_names + 4 * k);
    const std::int32_t stock = load_s32(rdram, entry + ke::stock);
    bool quiet = mode != 0 && owned;
    bool added = false;
    std::uint32_t shared_record = 0;

    if (mode != 0)
        amount = static_cast<std::int32_t>(
            abi::call(rdram, ctx, owned ? mode_scaled_int_c : mode_scaled_int_b, {static_cast<std::uint32_t>(amount)}));
    if (vexo::load_u8(rdram, taker + bigrec::char_type) == pickup::refusing_class) return refuse();

    const bool selected = mode == mode_selected && vexo::load_u8(rdram, slot_of(rdram, taker) + player_slot::pending_retype) != 0;
    if (!selected) {
        if (owned) {
            if (amount <= 0) {
                if (kind != amountless_kind) return refuse();
            } else if (stock != pickup::no_stock) {
                if (query) return vexo::return_s32(ctx, pickup::stock_has_room(rdram, ctx, taker, stock) ? 1 : 0);
                if (abi::call(rdram, ctx, rec_add_kind_count,
                              {taker, static_cast<std::uint32_t>(stock), static_cast<std::uint32_t>(amount)}) == 0)
                    return refuse();
                added = true;
            }
        }
        if (mode == mode_no_owned_pickups) return refuse();
        if (mode == mode_shared_records) {
            const SharedRule rule = shared_rule(rdram, ctx, taker, vexo::load_s16(rdram, entry + pickup::id), amount);
            if (rule.refused) return refuse();
            shared_record = rule.record;
        }
    }
    if (query) return vexo::return_s32(ctx, 1);

    vexo::store_u8(rdram, taker + bigrec::owned + k, 1);
    if (!owned && mode != 0)
        abi::call(rdram, ctx, obj_give_enabled_ids, {static_cast<std::uint32_t>(player_of(rdram, taker)), k});
    if (kind != unswitched_kind && kind > load_s32(rdram, taker + bigrec::cur_kind) && preferred(rdram, taker, kind) &&
        !owned && !(vexo::load_f32(rdram, taker + bigrec::kind_time) > 0.0f)) {
        vexo::store_u32(rdram, taker + bigrec::restored_type, k);
        quiet = true;
        if (mode != 0) {
            const std::int32_t redirect = vexo::load_s8(rdram, taker + bigrec::slot_kind + 4 * k);
            if (redirect != -1) vexo::store_u32(rdram, taker + bigrec::restored_type, static_cast<std::uint32_t>(redirect));
        }
    }
    pickup::give_entry_feedback(rdram, ctx, taker, entry, !quiet, line_value);
    if (!added)
        abi::call(rdram, ctx, rec_add_kind_count, {taker, static_cast<std::uint32_t>(stock), static_cast<std::uint32_t>(amount)});
    if (mode != 0 && owned && name != 0) pickup::show_amount_name(rdram, ctx, taker, name, amount);
    if (shared_record != 0)
        abi::call(rdram, ctx, rec18_init_linked, {shared_record, static_cast<std::uint32_t>(player_of(rdram, taker)), 0});
    vexo::return_s32(ctx, 1);
}

}  // namespace game
