// Entering the selected mode: the contestants' names and speed factors, the match record
// reset and filled for the mode (options, item sets, time), teams split by side size, and
// the restarts of a running match.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "match_calls.hpp"
#include "match_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace gs = game_state;
namespace mr = match_rec;
namespace ps = player_slot;

// Speed-factor constants in the game's data: the most, the base and the step per handicap point.
constexpr std::uint32_t speed_most = 0x800F17D0;
constexpr std::uint32_t speed_base = 0x800F17D4;
constexpr std::uint32_t speed_step = 0x800F17D8;
constexpr std::int32_t handicap_offset = 20;
constexpr std::uint32_t name_characters = 15;
constexpr std::uint32_t roster_name = 0x08;  // word of the roster record's data: the name text
constexpr std::uint32_t item_kept_out_of_set_b = 7;

std::int32_t s32_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_s32(rdram, addr); }
void put_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u32(rdram, addr, static_cast<std::uint32_t>(value));
}
std::int32_t mode(const std::uint8_t* rdram) { return s32_at(rdram, gs::state_mode); }
bool active(const std::uint8_t* rdram, std::uint32_t k) {
    return vexo::load_u8(rdram, ps::record(k) + ps::active) != 0;
}

// Minutes as the match's seconds, the product wrapping in 32 bits as the console's does.
float seconds_of(std::int32_t minutes) {
    return static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(minutes) * 60u));
}

// A computer contestant's speed factor rises from the base with its handicap, up to the most.
float computer_speed(std::int8_t handicap, float most, float base, float step) {
    const float x = static_cast<float>(handicap + handicap_offset) * step * base + base;
    if (base >= x) return base;
    if (x >= most) return most;
    return x;
}

void prepare_contestant(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t k, float most, float base, float step) {
    const std::uint32_t record = ps::record(k);
    const std::uint32_t data = abi::call(rdram, ctx, find_record28, {vexo::load_u8(rdram, record + ps::marker)});
    const std::uint32_t port = abi::call(rdram, ctx, util_return_arg, {k - 1});
    vexo::store_u8(rdram, record + ps::control_entry, static_cast<std::uint8_t>(port));
    vexo::store_u8(rdram, record + ps::group, vexo::load_u8(rdram, record + ps::second_group));
    const std::uint32_t name = abi::call(rdram, ctx, ptr_or_default, {vexo::load_u32(rdram, data + roster_name)});
    abi::call(rdram, ctx, strncpy, {record + ps::name, name, name_characters});
    vexo::store_u32(rdram, record, 0);
    float speed = most;
    if (vexo::load_u8(rdram, record + ps::computer) != 0)
        speed = computer_speed(vexo::load_s8(rdram, record + ps::percent_adjust), most, base, step);
    vexo::store_f32(rdram, record + ps::base_skill, speed);
}

void reset_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t entry) {
    abi::call(rdram, ctx, memset, {entry, 0, mr::item_entry_size});
    put_s32(rdram, entry + mr::item_entry::word_4, -1);
    put_s32(rdram, entry + mr::item_entry::word_8, -1);
    vexo::store_u8(rdram, entry + mr::item_entry::enabled, 1);
    vexo::store_u8(rdram, entry + mr::item_entry::second, 1);
}

void clear_side_words(std::uint8_t* rdram) {
    for (std::uint32_t s = 0; s < mr::side_slots; ++s) put_s32(rdram, mr::at(mr::side_words) + 4 * s, -1);
}

// Items: their entries, the list of enabled ones, and the two item sets of the mode.
void set_up_items(std::uint8_t* rdram, MipsContext* ctx) {
    const std::int32_t m = mode(rdram);
    abi::call(rdram, ctx, memset, {mr::at(mr::set_b_flags), 0, mr::item_slots});
    abi::call(rdram, ctx, memset, {mr::at(mr::set_a_flags), 0, mr::item_slots});
    vexo::store_u8(rdram, mr::at(mr::set_a_count), 0);
    vexo::store_u8(rdram, mr::at(mr::set_b_count), 0);
    put_s32(rdram, mr::at(mr::item_count), 0);
    const float set_b_scale = vexo::load_f32(rdram, mr::at(mr::live_options + gs::mode_options::float_1c));
    for (std::uint32_t n = 1; n <= gs::item_settings::item_count; ++n) {
        const std::int32_t v = s32_at(rdram, gs::state_item_settings + gs::item_settings::item(n));
        if (n >= mr::first_entry_item) {
            const std::uint32_t entry = mr::at(mr::item_entry_at(n));
            std::uint8_t enabled = v != 0 ? 1 : 0;
            std::uint8_t second = v == 1 ? 1 : 0;
            if (m == gs::mode_lives) {
                enabled = 0;
                second = 0;
            } else if (m == gs::mode_all_items) {
                second = v != 0 ? 1 : 0;
            }
            vexo::store_u8(rdram, entry + mr::item_entry::enabled, enabled);
            vexo::store_u8(rdram, entry + mr::item_entry::second, second);
            if (v != 0) {
                const std::int32_t count = s32_at(rdram, mr::at(mr::item_count));
                put_s32(rdram, mr::at(mr::item_list) + 4 * static_cast<std::uint32_t>(count),
                        static_cast<std::int32_t>(n));
                put_s32(rdram, mr::at(mr::item_count), count + 1);
            }
        }
        const bool in_set_a = m != gs::mode_lives && (v == 1 || (v == 2 && m == gs::mode_all_items));
        if (in_set_a) {
            vexo::store_u8(rdram, mr::at(mr::set_a_flags) + n - 1, 1);
            vexo::store_u8(rdram, mr::at(mr::set_a_count), vexo::load_u8(rdram, mr::at(mr::set_a_count)) + 1);
        }
        if (v != 0 && set_b_scale > 0.0f && !(in_set_a && m != gs::mode_all_items)) {
            vexo::store_u8(rdram, mr::at(mr::set_b_flags) + n - 1, 1);
            vexo::store_u8(rdram, mr::at(mr::set_b_count), vexo::load_u8(rdram, mr::at(mr::set_b_count)) + 1);
        }
    }
    // The one item never offered from set B, though it stays counted there.
    vexo::store_u8(rdram, mr::at(mr::set_b_flags) + item_kept_out_of_set_b - 1, 0);
}

// Contestants per side, 0 for an id outside the side slots.
std::uint32_t side_size(const std::uint8_t* rdram, std::int32_t side) {
    if (side < 1 || side > static_cast<std::int32_t>(mr::side_slots)) return 0;
    return vexo::load_u8(rdram, mr::side_entry(mr::side_sizes, static_cast<std::uint32_t>(side), 1));
}

}  // namespace

// a0 match record: zeroed, then every item entry and the per-side words in their idle form.
GAME_FUNCTION(match_rec_reset) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, memset, {r, 0, mr::size});
    for (std::uint32_t offset : mr::further_entries) reset_entry(rdram, ctx, r + offset);
    for (std::uint32_t n = mr::first_entry_item; n <= mr::item_slots; ++n)
        reset_entry(rdram, ctx, r + mr::item_entry_at(n));
    vexo::store_u8(rdram, r + mr::flag_33, 1);
    for (std::uint32_t i = 0; i < mr::item_slots; ++i) vexo::store_u8(rdram, r + mr::set_a_flags + i, 1);
    put_s32(rdram, r + mr::item_count, 0);
    put_s32(rdram, r + mr::word_1f8, 0);
    put_s32(rdram, r + mr::word_1fc, -1);
    put_s32(rdram, r + mr::word_40, -1);
    for (std::uint32_t s = 0; s < mr::side_slots; ++s) put_s32(rdram, r + mr::side_words + 4 * s, -1);
}

// The match record reset and filled for the active mode.
GAME_FUNCTION(match_setup) {
    abi::call(rdram, ctx, match_rec_reset, {mr::base});
    abi::call(rdram, ctx, state_collect_groups, {});
    vexo::store_u8(rdram, mr::at(mr::match_flag_2d), 1);
    vexo::store_u8(rdram, mr::at(mr::match_running), 1);
    vexo::store_u8(rdram, mr::at(mr::flag_2e), 1);
    vexo::store_u8(rdram, mr::at(mr::flag_32), 0);
    vexo::store_u8(rdram, mr::at(mr::flag_82), 1);
    if (mode(rdram) == gs::mode_none)
        abi::call(rdram, ctx, state_mode_options_defaults, {mr::at(mr::live_options), 1});
    else
        abi::call(rdram, ctx, memcpy, {mr::at(mr::live_options), gs::state_mode_options, gs::mode_options::size});
    set_up_items(rdram, ctx);
    const float option_10 = vexo::load_f32(rdram, mr::at(mr::live_options + gs::mode_options::float_10));
    vexo::store_u8(rdram, mr::at(mr::flag_33), option_10 == 0.0f ? 0 : 1);  // a NaN counts as set
    vexo::store_f32(rdram, mr::at(mr::time_left), seconds_of(s32_at(rdram, gs::state_mode_minutes)));
}

// The ranking keys and every contestant's statistics back to zero.
GAME_FUNCTION(match_clear_stats) {
    for (std::uint32_t keys : {mr::key1, mr::key2, mr::key3})
        abi::call(rdram, ctx, memset, {mr::at(keys), 0, 4 * mr::side_slots});
    for (std::uint32_t k = 1; k <= ps::count; ++k)
        abi::call(rdram, ctx, memset, {ps::record(k) + ps::stats, 0, ps::stats_bytes});
}

// The sides, largest first, each into the team that leaves the two closer in size; a side
// fitting both equally goes to team 1.
GAME_FUNCTION(match_split_teams) {
    const std::int32_t listed = s32_at(rdram, mr::at(mr::side_count));
    const auto c = static_cast<std::uint32_t>(std::clamp<std::int32_t>(listed, 0, mr::max_sides));
    std::array<std::int32_t, mr::max_sides> sides{};
    for (std::uint32_t i = 0; i < c; ++i) sides[i] = s32_at(rdram, mr::at(mr::side_list) + 4 * i);
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (std::uint32_t i = 1; i < c; ++i) {
            if (side_size(rdram, sides[i - 1]) < side_size(rdram, sides[i])) {
                std::swap(sides[i - 1], sides[i]);
                swapped = true;
            }
        }
    }
    std::int32_t a = 0;
    std::int32_t b = 0;
    for (std::uint32_t i = 0; i < c; ++i) {
        const auto z = static_cast<std::int32_t>(side_size(rdram, sides[i]));
        const std::uint8_t team = std::abs(a + z - b) >= std::abs(b + z - a) ? 1 : 0;
        for (std::uint32_t k = 1; k <= ps::count; ++k) {
            if (active(rdram, k) && vexo::load_u8(rdram, ps::record(k) + ps::second_group) == sides[i])
                vexo::store_u8(rdram, ps::record(k) + ps::side, team);
        }
        (team == 1 ? b : a) += z;
    }
}

// The selected mode made the active one, its contestants and match record prepared.
GAME_FUNCTION(state_enter_mode) {
    const float most = vexo::load_f32(rdram, speed_most);
    const float base = vexo::load_f32(rdram, speed_base);
    const std::int32_t selected = s32_at(rdram, gs::state_selected_mode);
    put_s32(rdram, gs::state_mode, selected);
    abi::call(rdram, ctx, state_collect_groups, {});
    put_s32(rdram, gs::state_mode, selected);
    const float step = vexo::load_f32(rdram, speed_step);
    for (std::uint32_t k = 1; k <= ps::count; ++k)
        if (active(rdram, k)) prepare_contestant(rdram, ctx, k, most, base, step);
    abi::call(rdram, ctx, match_setup, {});

    const std::uint32_t data = abi::call(rdram, ctx, find_record48, {static_cast<std::uint32_t>(selected)});
    if (vexo::load_u8(rdram, data + gs::mode_data::extra_time) == 0 || s32_at(rdram, gs::state_mode_minutes) <= 0)
        put_s32(rdram, gs::state_extra_minutes, 0);
    abi::call(rdram, ctx, match_clear_stats, {});
    vexo::store_u32(rdram, mr::restart_word, 0);
    abi::call(rdram, ctx, match_set_flag_2d, {});

    if (mode(rdram) == gs::mode_teams) {
        abi::call(rdram, ctx, match_split_teams, {});
    } else if (mode(rdram) == gs::mode_lives) {
        // Everyone starts with one point more than there are items; the start copies keep it.
        for (std::uint32_t k = 1; k <= ps::count; ++k) {
            if (!active(rdram, k)) continue;
            const std::int32_t points = s32_at(rdram, mr::at(mr::item_count)) + 1;
            abi::call(rdram, ctx, state_add_score, {k, static_cast<std::uint32_t>(points), 0});
        }
        for (std::uint32_t k = 1; k <= ps::count; ++k) {
            const std::uint32_t score = vexo::load_u32(rdram, ps::record(k) + ps::key1);
            vexo::store_u32(rdram, ps::record(k) + ps::start_score_a, score);
            vexo::store_u32(rdram, ps::record(k) + ps::start_score_b, score);
        }
    }
    abi::call(rdram, ctx, match_update_ranking, {});
}

// The live values of a restarted match. The active mode's data says whether the time starts
// again; outside play there is no mode to ask and the time is left as it is.
GAME_FUNCTION(match_reset_live) {
    const std::int32_t m = mode(rdram);
    std::uint32_t data = 0;
    if (m >= 1 && m <= gs::mode_count) data = abi::call(rdram, ctx, find_record48, {static_cast<std::uint32_t>(m)});
    put_s32(rdram, mr::at(mr::word_1f8), 0);
    put_s32(rdram, mr::at(mr::word_1fc), -1);
    put_s32(rdram, mr::at(mr::word_40), -1);
    clear_side_words(rdram);
    vexo::store_u8(rdram, mr::at(mr::match_flag_2d), 1);
    vexo::store_u8(rdram, mr::at(mr::flag_2e), 1);
    vexo::store_u8(rdram, mr::at(mr::flag_2f), 0);
    vexo::store_u8(rdram, mr::at(mr::match_over), 0);
    put_s32(rdram, mr::at(mr::word_44), 0);
    put_s32(rdram, mr::at(mr::restart_count), s32_at(rdram, mr::at(mr::restart_count)) + 1);
    if (data != 0 && vexo::load_u8(rdram, data + gs::mode_data::time_reset) != 0)
        vexo::store_f32(rdram, mr::at(mr::time_left), seconds_of(s32_at(rdram, gs::state_mode_minutes)));
}

VEXO_GAME_FUNCTION_ATTRIBUTES void match_restart(std::uint8_t* rdram, MipsContext* ctx) {
    vexo::store_u32(rdram, mr::restart_word, 0);
    abi::call(rdram, ctx, match_set_flag_2d, {});
    abi::call(rdram, ctx, match_reset_live, {});
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        if (!active(rdram, k)) continue;
        const std::uint32_t record = ps::record(k);
        vexo::store_u32(rdram, record + ps::stat_28, 0);
        vexo::store_u8(rdram, record + ps::group, vexo::load_u8(rdram, record + ps::second_group));
        vexo::store_u32(rdram, record, 0);
    }
}

}  // namespace game
