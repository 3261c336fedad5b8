// The default builders of the mode-options and item-settings records: common defaults, then
// the changes of the numbered kind a preset asks for. Float defaults lie in the game's data
// and are copied as their 32-bit patterns.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mo = game_state::mode_options;
namespace is = game_state::item_settings;

// Float defaults in the game's data.
constexpr std::uint32_t float_default = 0x800F313C;
// Each kind's float lies at its own address; kind 11's value sits before kind 10's in the data, so
// the two names do not follow address order.
constexpr std::uint32_t float_kind_6 = 0x800F318C;
constexpr std::uint32_t float_kind_7 = 0x800F3190;
constexpr std::uint32_t float_kind_8 = 0x800F3194;
constexpr std::uint32_t float_kind_9 = 0x800F3198;
constexpr std::uint32_t float_kind_11 = 0x800F319C;
constexpr std::uint32_t float_kind_10 = 0x800F31A0;
constexpr std::uint32_t float_kind_13 = 0x800F31A4;
constexpr std::uint32_t float_kind_14_a = 0x800F31A8;
constexpr std::uint32_t float_kind_14_b = 0x800F31AC;
constexpr std::uint32_t float_kind_14_c = 0x800F31B0;
constexpr std::uint32_t float_kind_15 = 0x800F31B4;
constexpr std::uint32_t float_kind_16 = 0x800F31B8;

// The kinds each builder's table has rows for; any other kind keeps the common defaults.
constexpr std::uint32_t mode_option_kinds = 19;
constexpr std::uint32_t item_setting_kinds = 12;

// A raw 32-bit word copy: the float's bit pattern goes across unchanged, with no float conversion
// on the way.
void copy_word(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    vexo::store_u32(rdram, to, vexo::load_u32(rdram, from));
}

// Runs after the common defaults, so each case overwrites only the fields it names and every other
// field keeps its default.
void apply_mode_option_kind(std::uint8_t* rdram, std::uint32_t r, std::uint32_t kind) {
    const auto set_int = [&](std::uint32_t field, std::int32_t value) { vexo::store_u32(rdram, r + field, static_cast<std::uint32_t>(value)); };
    const auto set_float = [&](std::uint32_t field, std::uint32_t source) { copy_word(rdram, r + field, source); };
    switch (kind) {
        // Kind 2 writes only the word at 0x04; the word at 0x08 keeps its common default.
        case 2: set_int(0x04, 400); break;
        case 3: set_int(0x08, 1); set_int(0x04, 1000); break;
        case 4: set_int(0x08, 100); set_int(0x04, 40); break;
        case 5: set_int(0x08, 200); set_int(0x04, 20); break;
        case 6: set_float(0x28, float_kind_6); break;
        case 7: set_float(0x28, float_kind_7); break;
        case 8: set_float(0x28, float_kind_8); break;
        case 9: set_float(0x28, float_kind_9); break;
        case 10: set_float(0x24, float_kind_10); break;
        case 11: set_float(0x24, float_kind_11); break;
        case 12: set_int(0x10, 0); break;
        case 13:
            // One shared value goes into all three float fields, where kind 14 gives each field
            // its own value.
            for (std::uint32_t field : {0x14u, 0x18u, 0x1Cu}) set_float(field, float_kind_13);
            break;
        case 14:
            set_float(0x14, float_kind_14_a);
            set_float(0x18, float_kind_14_b);
            set_float(0x1C, float_kind_14_c);
            break;
        case 15: set_float(0x0C, float_kind_15); break;
        case 16: set_float(0x0C, float_kind_16); break;
        case 17:
            // Zeroes these three words whatever the common defaults put there, int or float.
            for (std::uint32_t field : {0x10u, 0x1Cu, 0x20u}) set_int(field, 0);
            break;
        default: break;  // 0, 1 and 18 keep the common defaults
    }
}

}  // namespace

GAME_FUNCTION(state_mode_options_defaults) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t kind = vexo::arg_u32(ctx, 1);
    // The record is cleared first, so any field the steps below leave alone reads as zero.
    abi::call(rdram, ctx, memset, {r, 0, mo::size});
    vexo::store_u32(rdram, r + mo::kind, kind);
    vexo::store_u32(rdram, r + mo::int_first, 100);
    vexo::store_u32(rdram, r + mo::int_second, 100);
    // Every float slot starts from the same default pattern before a kind changes some of them.
    for (std::uint32_t i = 0; i < mo::float_count; ++i) copy_word(rdram, r + mo::floats + 4 * i, float_default);
    if (kind < mode_option_kinds) apply_mode_option_kind(rdram, r, kind);
}

GAME_FUNCTION(state_item_settings_defaults) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t kind = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, memset, {r, 0, is::size});
    vexo::store_u32(rdram, r + is::kind, kind);
    const auto set_item = [&](std::uint32_t n, std::int32_t value) { vexo::store_u32(rdram, r + is::item(n), static_cast<std::uint32_t>(value)); };
    // Items 1 and 2 start at 2 and every later item at 1; for example, item 5 gets 1.
    for (std::uint32_t n = 1; n <= is::item_count; ++n) set_item(n, n <= 2 ? 2 : 1);
    // Larger kinds return here with the common defaults only.
    if (kind >= item_setting_kinds) return;
    switch (kind) {
        // Kind 1 raises item 4 from 1 to 2.
        case 1: set_item(4, 2); break;
        case 2:
            for (std::uint32_t n = 1; n <= is::item_count; ++n) set_item(n, 2);
            break;
        case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
            // Kinds 4..10 leave one item on: items 3..9 in order.
            for (std::uint32_t n = 3; n <= is::item_count; ++n) set_item(n, 0);
            // The one item left on is kind - 1: kind 4 gives item 3 and kind 10 gives item 9.
            if (kind >= 4) set_item(kind - 1, 1);
            break;
        default: break;  // 0 and 11 keep the common defaults
    }
}

}  // namespace game
