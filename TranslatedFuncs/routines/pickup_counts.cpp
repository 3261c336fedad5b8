// The handlers of counted pickups: a stock amount (table c), life up to a cap (table d)
// and tokens, a hundred of which raise the life maximum.

#include <bit>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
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

constexpr std::uint32_t stock_line_value = 0x800F275C;  // f32
constexpr std::uint32_t life_line_value = 0x800F2768;   // f32
constexpr std::uint32_t token_line_value = 0x800F276C;  // f32
constexpr std::uint32_t name_kinds = 0x800F34A4;        // word per name index: the item kind it goes with
constexpr std::uint32_t mode_owned_only_a = 6;
constexpr std::uint32_t mode_owned_only_b = 8;
constexpr std::uint32_t life_factor = 0x80124EB0;      // f32
constexpr std::uint32_t life_rounding = 0x800F2760;    // f64
constexpr std::uint32_t life_amount_text = 0x800F409C;
constexpr std::uint32_t maximum_text = 0x80101E30;     // text array
constexpr std::int32_t tokens_per_raise = 100;
constexpr std::int16_t highest_maximum = 200;
constexpr std::int16_t maximum_step = 10;
constexpr std::int32_t life_unit = 256;
constexpr std::uint32_t raise_sound = 594;

bool owns(const std::uint8_t* rdram, std::uint32_t taker, std::int32_t kind) {
    if (kind < 0 || kind >= type_desc::type_ids) return false;
    return vexo::load_u8(rdram, taker + bigrec::owned + static_cast<std::uint32_t>(kind)) != 0;
}

// The name index of a stock in the multi-player modes (none in the one-player game). A
// stock of none reads the word before the first record, as the game does.
std::uint32_t stock_name(const std::uint8_t* rdram, std::uint32_t mode, std::int32_t stock) {
    if (mode == 0 || stock < pickup::no_stock || stock >= static_cast<std::int32_t>(type_desc::kinds)) return 0;
    return load_u32(rdram, type_desc::kind_table + type_desc::kind_entry_size * static_cast<std::uint32_t>(stock) +
                               type_desc::kind_name);
}

}  // namespace

// a0 taker, a1 entry of table c, a2 query flag: v0 non-zero when the stock is (or would be)
// taken. A stock of none is taken without counting.
GAME_FUNCTION(pickup_take_stock) {
    namespace se = pickup::stock_entry;
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const bool query = vexo::arg_u32(ctx, 2) != 0;
    const std::uint32_t mode = load_u32(rdram, pickup::mode_word);
    const std::int32_t stock = load_s32(rdram, entry + se::stock);
    std::int32_t amount = vexo::load_s16(rdram, entry + se::amount);
    const std::uint32_t name = stock_name(rdram, mode, stock);
    std::int32_t result = 1;

    if (load_u32(rdram, pickup::state_word) == pickup::refusing ||
        vexo::load_u8(rdram, taker + bigrec::char_type) == pickup::refusing_class)
        return vexo::return_s32(ctx, 0);
    if (name != 0 && (mode == mode_owned_only_a || mode == mode_owned_only_b) &&
        !owns(rdram, taker, load_s32(rdram, name_kinds + 4 * name)))
        return vexo::return_s32(ctx, 0);
    if (stock == pickup::no_stock) {
        if (query) return vexo::return_s32(ctx, 1);
    } else {
        if (mode != 0)
            amount = static_cast<std::int32_t>(abi::call(rdram, ctx, mode_scaled_int_c, {static_cast<std::uint32_t>(amount)}));
        if (query) return vexo::return_s32(ctx, pickup::stock_has_room(rdram, ctx, taker, stock) ? 1 : 0);
        result = static_cast<std::int32_t>(abi::call(
            rdram, ctx, rec_add_kind_count, {taker, static_cast<std::uint32_t>(stock), static_cast<std::uint32_t>(amount)}));
        if (result == 0) return vexo::return_s32(ctx, 0);
    }
    pickup::give_entry_feedback(rdram, ctx, taker, entry, true, stock_line_value);
    if (name != 0) pickup::show_amount_name(rdram, ctx, taker, name, amount);
    vexo::return_s32(ctx, result);
}

// a0 taker, a1 entry of table d, a2 query flag: v0 non-zero when life is (or would be) given.
GAME_FUNCTION(pickup_take_life) {
    namespace le = pickup::life_entry;
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const std::uint32_t query = vexo::arg_u32(ctx, 2);
    const std::uint32_t mode = load_u32(rdram, pickup::mode_word);
    if (load_u32(rdram, pickup::state_word) == pickup::refusing) return vexo::return_s32(ctx, 0);

    std::int32_t amount = load_s32(rdram, entry + le::amount);
    if (mode != 0) {
        const float scaled = static_cast<float>(amount) * vexo::load_f32(rdram, life_factor);
        amount = abi::truncate_to_s32(static_cast<double>(scaled) + vexo::load_f64(rdram, life_rounding));
    }
    const std::uint32_t result =
        abi::call(rdram, ctx, bigrec_raise_6e8,
                  {taker, std::bit_cast<std::uint32_t>(static_cast<float>(amount)), load_u32(rdram, entry + le::cap), query});
    if (query != 0 || result == 0) return vexo::return_s32(ctx, static_cast<std::int32_t>(result));
    pickup::give_entry_feedback(rdram, ctx, taker, entry, true, life_line_value);
    if (mode != 0)
        abi::call(rdram, ctx, hud_show_number,
                  {taker, abi::call(rdram, ctx, ptr_or_default, {life_amount_text}), static_cast<std::uint32_t>(amount), 0});
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 taker, a1 token entry: v0 = 1. One hundred tokens are consumed per pickup, however
// many there are; each hundred raises the life maximum by a step, up to its highest.
GAME_FUNCTION(pickup_take_token) {
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const auto sum = static_cast<std::uint16_t>(vexo::load_u16(rdram, taker + bigrec::tokens) +
                                                vexo::load_u16(rdram, entry + pickup::field));
    vexo::store_u16(rdram, taker + bigrec::tokens, sum);
    bool raised = false;
    if (static_cast<std::int16_t>(sum) >= tokens_per_raise) {
        vexo::store_u16(rdram, taker + bigrec::tokens, static_cast<std::uint16_t>(sum - tokens_per_raise));
        const std::int16_t maximum = vexo::load_s16(rdram, taker + bigrec::max_health_single);
        if (maximum < highest_maximum) {
            abi::call(rdram, ctx, snd_req_server_a_ex, {raise_sound});
            const std::int16_t raised_maximum =
                maximum <= highest_maximum - maximum_step ? static_cast<std::int16_t>(maximum + maximum_step) : highest_maximum;
            vexo::store_u16(rdram, taker + bigrec::max_health_single, static_cast<std::uint16_t>(raised_maximum));
            const std::int32_t full = raised_maximum * life_unit;
            if (load_s32(rdram, taker + bigrec::value) < full)
                vexo::store_u32(rdram, taker + bigrec::value, static_cast<std::uint32_t>(full));
            raised = true;
        }
    }
    pickup::give_entry_feedback(rdram, ctx, taker, entry, true, token_line_value);
    if (raised) {
        const std::uint32_t text = load_u32(rdram, maximum_text + 4 * load_u32(rdram, pickup::language));
        abi::call(rdram, ctx, hud_msg_post, {pickup::hud_list, load_u32(rdram, taker + bigrec::view), text});
    }
    vexo::return_s32(ctx, 1);
}

}  // namespace game
