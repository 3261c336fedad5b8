// The statistics of a results row: the scan of one statistic over the four contestant records,
// and the widget that cycles through a contestant's statistics (label, value, share of the
// total) with a grow / hold / shrink animation, showing a title between cycles.

#include <algorithm>
#include <array>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "results_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ps = player_slot;
namespace sr = results_screen::stat_record;
namespace sw = results_screen::stats_widget;

// Highest statistic index the scan accepts; it matches the 53 entries of `labels`, so
// `labels[index]` stays in range once the scan has checked 0..last_stat.
constexpr std::int32_t last_stat = 52;
// Starting bounds for the scan's minimum and maximum; any real value replaces them, so a scan that
// meets no active contestant stores these numbers unchanged.
constexpr std::int32_t start_minimum = 2000000000;
constexpr std::int32_t start_maximum = -2000000000;
// A contestant whose marker byte equals this takes the alternate label from marked_label where one
// exists.
constexpr std::uint8_t marked_roster_id = 17;

// Sent to the widget itself to move to the next title or statistic; the handler routes it to
// next_cycle.
constexpr std::uint32_t msg_cycle = 27;
constexpr std::uint32_t msg_contestant = 200;
constexpr std::uint32_t button_l = 0x0020;
// Child object ids found through obj_find_by_id: the label, the value text and the share text.
constexpr std::uint32_t label_child = 15;
constexpr std::uint32_t value_child = 16;
constexpr std::uint32_t share_child = 17;

// Formats, title labels, brightness, timers and scales in the game data.
constexpr std::uint32_t percent_format = 0x800F78BC;
constexpr std::uint32_t number_format = 0x800F78C4;
constexpr std::uint32_t normal_brightness = 0x800F78C8;
constexpr std::uint32_t title_brightness = 0x800F78CC;
constexpr std::uint32_t title_time = 0x800F78D0;
constexpr std::uint32_t stat_time = 0x800F78D4;
constexpr std::uint32_t leading_brightness = 0x800F78D8;
constexpr std::uint32_t largest_value_scale = 0x800F78DC;
constexpr std::uint32_t largest_label_scale = 0x800F78E0;
constexpr std::uint32_t title_grow_time = 0x800F78E4;
constexpr std::uint32_t stat_grow_time = 0x800F78E8;
constexpr std::uint32_t hold_time = 0x800F78EC;
constexpr std::uint32_t held_scale = 0x800F78F0;
constexpr std::uint32_t shrink_time = 0x800F78F8;

// The three rows of nine words the ratios and sums are taken from.
constexpr std::uint32_t row_a = ps::kind_counts;
constexpr std::uint32_t row_b = ps::hits_taken;
constexpr std::uint32_t row_c = ps::kind_kills;

// Label per statistic, indexed by the statistic number 0..52 that results_stat_scan receives.
constexpr std::array<std::uint32_t, 53> labels = {
    0x00413308, 0x00413300, 0x004132F4, 0x00413314, 0x004135C0, 0x004135D0, 0x004135E0, 0x004135F4, 0x00413600,
    0x00413610, 0x00413628, 0x00413638, 0x00413648, 0x00413658, 0x0041366C, 0x00413684, 0x00413474, 0x00413480,
    0x004134A0, 0x004134B0, 0x004134C0, 0x004134D0, 0x004134E4, 0x004134FC, 0x00413518, 0x00413320, 0x00413330,
    0x00413340, 0x0041334C, 0x0041336C, 0x00413378, 0x00413388, 0x00413394, 0x004133A4, 0x004133B4, 0x004133CC,
    0x004133E0, 0x004133E8, 0x00413400, 0x0041340C, 0x00413418, 0x00413424, 0x00413434, 0x00413448, 0x00413460,
    0x00413530, 0x00413548, 0x00413554, 0x00413564, 0x00413570, 0x00413580, 0x00413594, 0x004135AC};

// The label a statistic takes for the marked roster entry, 0 where it keeps its own.
std::uint32_t marked_label(std::int32_t k) {
    // Only statistics 17, 27, 28, 37 and 45 have an alternate; 27 and 28 share one, and every
    // other index returns 0 so the default label is kept.
    switch (k) {
        case 17:
            return 0x00413490;
        case 27:
        case 28:
            return 0x0041335C;
        case 37:
            return 0x004133F4;
        case 45:
            return 0x0041353C;
        default:
            return 0;
    }
}

// Result goes into the record's order byte; false only for indices 1, 2, 3, 6, 12, 13 and 26.
bool ordered(std::int32_t k) { return !(k == 1 || k == 2 || k == 3 || k == 6 || k == 12 || k == 13 || k == 26); }

// What take reads for one contestant: the value plus which of value and share the widget prints,
// and whether the value prints with the percent format.
struct Taken {
    std::int32_t value;
    bool show_value;
    bool percent;
    bool show_share;
};

std::int32_t word(const std::uint8_t* rdram, std::uint32_t rec, std::uint32_t offset) {
    return vexo::load_s32(rdram, rec + offset);
}

// Integer percentage numerator*100/denominator truncated toward zero, e.g. 3 and 12 give 300/12 =
// 25. A zero denominator returns 0 without dividing, and only a positive denominator sets
// has_denominator, which take uses as the show-value flag.
std::int32_t ratio(std::int32_t numerator, std::int32_t denominator, bool& has_denominator) {
    has_denominator = denominator > 0;
    if (denominator == 0) return 0;
    // The multiply is done unsigned so an overflowing product wraps instead of being undefined
    // signed overflow.
    const auto scaled = static_cast<std::int32_t>(100u * static_cast<std::uint32_t>(numerator));
    return abi::div_s32_unguarded(scaled, denominator).quotient;
}

// The value of statistic k (0..52) of the contestant record at `rec`.
Taken take(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, std::int32_t k) {
    // The helpers that total or sum the statistics receive the address of the record's statistics
    // block as their only argument.
    const std::uint32_t stats = rec + ps::stats;
    auto total_of = [&](MipsFunction f) { return static_cast<std::int32_t>(abi::call(rdram, ctx, f, {stats})); };
    auto shown = [](std::int32_t v) { return Taken{v, true, false, true}; };
    // Indices 0..3 read four separately placed words of the contestant record.
    if (k <= 3) {
        constexpr std::uint32_t first_four[] = {ps::opponent_kills, ps::key3, ps::suicides, ps::team_kills};
        return shown(word(rdram, rec, first_four[k]));
    }
    // Indices 4..15 read twelve consecutive words starting at retype_count, e.g. k = 7 reads the
    // word at retype_count + 12.
    if (k <= 15) return shown(word(rdram, rec, ps::retype_count + 4 * static_cast<std::uint32_t>(k - 4)));
    // Indices 16..24 are percentages shown without a share: 16 and 17 divide two helper sums, and
    // 18..24 divide row_b by row_a at word k-16, i.e. words 2..8 of each row.
    if (k <= 24) {
        bool has = false;
        std::int32_t v = 0;
        if (k == 16)
            v = ratio(total_of(stats_sum9_b), total_of(stats_sum9_a), has);
        else if (k == 17)
            v = ratio(total_of(stats_sum2_b), total_of(stats_sum2_a), has);
        else {
            const auto i = static_cast<std::uint32_t>(k - 16);
            v = ratio(word(rdram, rec, row_b + 4 * i), word(rdram, rec, row_a + 4 * i), has);
        }
        return Taken{v, has, true, false};
    }
    // Damage words drop their low 8 bits by the shift; these show only the share, never the value
    // itself.
    if (k == 25) return Taken{word(rdram, rec, ps::damage_taken) >> 8, false, false, true};
    if (k == 26) return Taken{word(rdram, rec, ps::damage_dealt) >> 8, false, false, true};
    if (k == 27) return shown(total_of(stats_sum9_a));
    if (k == 28) return shown(total_of(stats_sum2_a));
    // Indices 29..35 read row_a words 2..8, e.g. k = 30 reads row_a + 12; 27 and 28 take helper
    // sums of the same row.
    if (k <= 35) return shown(word(rdram, rec, row_a + 4 * static_cast<std::uint32_t>(k - 27)));
    if (k == 36) return shown(total_of(stats_sum9_b));
    if (k == 37) return shown(total_of(stats_sum2_b));
    // Same layout for row_b: 36 and 37 are sums, 38..44 read words 2..8.
    if (k <= 44) return shown(word(rdram, rec, row_b + 4 * static_cast<std::uint32_t>(k - 36)));
    if (k == 45) return shown(total_of(stats_sum2_c));
    // Reached for 46..52 after 45's sum: row_c words 2..8, e.g. k = 52 reads row_c + 32.
    return shown(word(rdram, rec, row_c + 4 * static_cast<std::uint32_t>(k - 44)));
}

std::uint32_t child(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id) {
    return abi::call(rdram, ctx, obj_find_by_id, {obj, id});
}

// Clears a child's text by writing a terminating zero at its first byte; a missing child or null
// text pointer is skipped.
void empty_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id) {
    const std::uint32_t c = child(rdram, ctx, obj, id);
    const std::uint32_t text = c != 0 ? vexo::load_u32(rdram, c + uiobj::text) : 0;
    if (text != 0) vexo::store_u8(rdram, text, 0);
}

// A label of 0 leaves the child with no label, which begin_showing uses to blank it.
void set_label(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t label) {
    const std::uint32_t c = child(rdram, ctx, obj, label_child);
    if (c != 0) vexo::store_u32(rdram, c + uiobj::text2, label);
}

// Formats `value` into the child's own text buffer through the game's sprintf, so that buffer must
// be large enough for the format's output.
void print_into(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id, std::uint32_t format,
                std::int32_t value) {
    const std::uint32_t c = child(rdram, ctx, obj, id);
    const std::uint32_t text = c != 0 ? vexo::load_u32(rdram, c + uiobj::text) : 0;
    if (text != 0) abi::call(rdram, ctx, sprintf, {text, format, static_cast<std::uint32_t>(value)});
}

// Copies the raw word of a timing constant from game data into the object's timer field; the
// object sends timer_expired later, which drives phase_step.
void set_timer(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t constant) {
    vexo::store_u32(rdram, obj + uiobj::timer, vexo::load_u32(rdram, constant));
}

// What both kinds of showing begin with: scales 0, normal brightness, no label, no value text.
void begin_showing(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local) {
    vexo::store_f32(rdram, local + sw::label_scale, 0.0f);
    vexo::store_f32(rdram, local + sw::value_scale, 0.0f);
    vexo::store_u32(rdram, obj + uiobj::brightness, vexo::load_u32(rdram, normal_brightness));
    vexo::store_u32(rdram, local + sw::written, 0);
    set_label(rdram, ctx, obj, 0);
    empty_text(rdram, ctx, obj, value_child);
}

// Starts a title cycle at phase 0 with the title brightness; a title id of 0, or one table8_entry
// returns no slot for, leaves the label empty.
void show_title(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local) {
    begin_showing(rdram, ctx, obj, local);
    vexo::store_u32(rdram, obj + uiobj::brightness, vexo::load_u32(rdram, title_brightness));
    const std::uint32_t title = vexo::load_u32(rdram, local + sw::title_id);
    if (title != 0) {
        const std::uint32_t slot = abi::call(rdram, ctx, table8_entry, {title});
        if (slot != 0) set_label(rdram, ctx, obj, vexo::load_u32(rdram, slot));
    }
    vexo::store_u32(rdram, local + sw::phase, 0);
    // Keeping showing at title makes phase 0 switch it to statistics, so the next cycle scans
    // statistics instead of showing the title again.
    vexo::store_u32(rdram, local + sw::showing, sw::showing_title);
    set_timer(rdram, obj, title_time);
}

// Starts a statistic cycle from the record results_stat_scan just filled; the value and share
// texts are written only when phase 0's timer expires.
void show_statistic(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local) {
    const std::uint32_t rec = local + sw::record;
    begin_showing(rdram, ctx, obj, local);
    set_label(rdram, ctx, obj, vexo::load_u32(rdram, rec + sr::label));
    vexo::store_u32(rdram, local + sw::phase, 0);
    vexo::store_u32(rdram, local + sw::showing, sw::showing_stats);
    set_timer(rdram, obj, stat_time);
    // The leads byte is set only when the contestant's value is strictly above every other active
    // contestant's, so ties keep normal brightness.
    if (vexo::load_u8(rdram, rec + sr::leads) != 0)
        vexo::store_u32(rdram, obj + uiobj::brightness, vexo::load_u32(rdram, leading_brightness));
    // Advancing past the shown index makes the next cycle resume scanning from the following
    // statistic.
    vexo::store_u32(rdram, local + sw::next_stat, vexo::load_u32(rdram, local + sw::next_stat) + 1);
}

// The next statistic with something to show (any with L held), or the title past the last one.
void next_cycle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local) {
    if (vexo::load_u32(rdram, local + sw::showing) == sw::showing_title) return show_title(rdram, ctx, obj, local);
    const std::uint32_t contestant = vexo::load_u32(rdram, local + sw::contestant);
    // The loop ends because each pass either shows something or advances the index, and the scan
    // returns 0 once the index passes last_stat.
    for (;;) {
        const std::uint32_t held = abi::call(rdram, ctx, ui_active_buttons, {});
        const std::uint32_t index = vexo::load_u32(rdram, local + sw::next_stat);
        // The scan returns 0 past the last statistic or when the contestant is not an active
        // record; either way the index goes back to 0 and the title is shown.
        if (abi::call(rdram, ctx, results_stat_scan, {contestant, index, local + sw::record}) == 0) {
            vexo::store_u32(rdram, local + sw::next_stat, 0);
            return show_title(rdram, ctx, obj, local);
        }
        // A statistic whose total over active contestants is not positive is skipped unless L is
        // held, in which case every statistic is shown.
        if ((held & button_l) != 0 || vexo::load_s32(rdram, local + sw::record + sr::total) > 0)
            return show_statistic(rdram, ctx, obj, local);
        vexo::store_u32(rdram, local + sw::next_stat, index + 1);
    }
}

// Runs at each timer expiry. Title: phase 0 only blanks the texts before growing; statistic: phase
// 0 writes the texts, then 1 grow, 2 hold, 3 shrink and a new cycle.
void phase_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local) {
    const std::uint32_t rec = local + sw::record;
    switch (vexo::load_u32(rdram, local + sw::phase)) {
        case 0: {
            empty_text(rdram, ctx, obj, value_child);
            empty_text(rdram, ctx, obj, share_child);
            if (vexo::load_u32(rdram, local + sw::showing) == sw::showing_title) {
                vexo::store_u32(rdram, local + sw::phase, 1);
                set_timer(rdram, obj, title_grow_time);
                vexo::store_u32(rdram, local + sw::showing, sw::showing_stats);
                break;
            }
            const std::int32_t value = vexo::load_s32(rdram, rec + sr::value);
            const bool percent = vexo::load_u8(rdram, rec + sr::percent) != 0;
            // Percentages print even when 0, plain values only when positive, e.g. a ratio of 0
            // prints with the percent format.
            if (vexo::load_u8(rdram, rec + sr::show_value) != 0 && (value > 0 || percent))
                print_into(rdram, ctx, obj, value_child, percent ? percent_format : number_format, value);
            if (vexo::load_u8(rdram, rec + sr::show_share) != 0 && value > 0) {
                const std::int32_t total = vexo::load_s32(rdram, rec + sr::total);
                // Share is value*100/total truncated, e.g. value 5 of total 20 gives 25; a total
                // of 0 or less prints 0.
                const std::int32_t share =
                    total > 0 ? abi::div_s32_unguarded(
                                    static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 100u), total)
                                    .quotient
                              : 0;
                print_into(rdram, ctx, obj, share_child, percent_format, share);
            }
            set_timer(rdram, obj, stat_grow_time);
            vexo::store_u32(rdram, local + sw::written, 2);
            vexo::store_u32(rdram, local + sw::phase, 1);
            break;
        }
        case 1:
            vexo::store_u32(rdram, local + sw::phase, 2);
            // Snaps both scales to the held size at the end of growing, whatever animate reached.
            vexo::store_u32(rdram, local + sw::label_scale, vexo::load_u32(rdram, held_scale));
            vexo::store_u32(rdram, local + sw::value_scale, vexo::load_u32(rdram, held_scale));
            set_timer(rdram, obj, hold_time);
            break;
        case 2:
            vexo::store_u32(rdram, local + sw::phase, 3);
            set_timer(rdram, obj, shrink_time);
            break;
        case 3:
            // After shrinking the widget messages itself, so next_cycle chooses the following
            // title or statistic.
            abi::call(rdram, ctx, obj_send_message, {obj, msg_cycle, 0, 0});
            break;
        default:
            break;
    }
}

// Moves both scales by twice the tick's value per tick, up in phase 1 and down in phase 3, clamped
// between 0 and each scale's largest value; e.g. a tick of 0.25 adds 0.5 while growing.
void animate(std::uint8_t* rdram, std::uint32_t local, float dt) {
    const std::uint32_t phase = vexo::load_u32(rdram, local + sw::phase);
    if (phase != 1 && phase != 3) return;
    const float step = phase == 1 ? 2.0f * dt : -2.0f * dt;
    const float value = vexo::load_f32(rdram, local + sw::value_scale) + step;
    const float label = vexo::load_f32(rdram, local + sw::label_scale) + step;
    vexo::store_f32(rdram, local + sw::value_scale,
                    std::min(std::max(value, 0.0f), vexo::load_f32(rdram, largest_value_scale)));
    vexo::store_f32(rdram, local + sw::label_scale,
                    std::min(std::max(label, 0.0f), vexo::load_f32(rdram, largest_label_scale)));
}

// Writes the scale's raw float bits into the child's opacity field.
void set_scale(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id, std::uint32_t bits) {
    const std::uint32_t c = child(rdram, ctx, obj, id);
    if (c != 0) vexo::store_u32(rdram, c + uiobj::opacity, bits);
}

}  // namespace

// Fills the 28-byte record at argument 2 for statistic `index` of `contestant` (1-based record
// number) and returns 1 only when that contestant's record was active and the index was 0..52.
GAME_FUNCTION(results_stat_scan) {
    const auto contestant = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    // Zeroing the record first means label, value and flags stay 0 when the contestant is not
    // found.
    for (std::uint32_t i = 0; i < sr::size; ++i) vexo::store_u8(rdram, out + i, 0);
    // best_other covers only active contestants other than the chosen one; with none, it stays at
    // start_maximum, so any value above that leads.
    std::int32_t minimum = start_minimum, maximum = start_maximum, best_other = start_maximum, total = 0;
    std::int32_t value = 0;
    bool found = false;
    if (index >= 0 && index <= last_stat) {
        for (std::uint32_t e = 1; e <= ps::count; ++e) {
            const std::uint32_t rec = ps::record(e);
            if (vexo::load_u8(rdram, rec + ps::active) == 0) continue;
            const Taken t = take(rdram, ctx, rec, index);
            maximum = std::max(maximum, t.value);
            minimum = std::min(minimum, t.value);
            // Total is summed unsigned so it wraps on overflow instead of being undefined signed
            // overflow.
            total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(t.value));
            if (static_cast<std::int32_t>(e) != contestant) {
                best_other = std::max(best_other, t.value);
                continue;
            }
            found = true;
            value = t.value;
            const std::uint32_t marked = marked_label(index);
            const bool use_marked = marked != 0 && vexo::load_u8(rdram, rec + ps::marker) == marked_roster_id;
            vexo::store_u32(rdram, out + sr::label, use_marked ? marked : labels[static_cast<std::size_t>(index)]);
            vexo::store_u32(rdram, out + sr::value, static_cast<std::uint32_t>(t.value));
            vexo::store_u8(rdram, out + sr::order, ordered(index) ? 1 : 0);
            vexo::store_u8(rdram, out + sr::show_value, t.show_value ? 1 : 0);
            vexo::store_u8(rdram, out + sr::percent, t.percent ? 1 : 0);
            vexo::store_u8(rdram, out + sr::show_share, t.show_share ? 1 : 0);
        }
    }
    vexo::store_u32(rdram, out + sr::total, static_cast<std::uint32_t>(total));
    vexo::store_u32(rdram, out + sr::minimum, static_cast<std::uint32_t>(minimum));
    vexo::store_u32(rdram, out + sr::maximum, static_cast<std::uint32_t>(maximum));
    // Minimum, maximum and total cover every active contestant, including the chosen one.
    vexo::store_u8(rdram, out + sr::leads, best_other < value ? 1 : 0);
    vexo::return_s32(ctx, found ? 1 : 0);
}

// Message handler of the statistics widget; a contestant message starts the cycles, and timer and
// self-sent cycle messages then keep them going until another contestant message restarts them.
GAME_FUNCTION(scr_results_stats_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // Local data is requested with the widget's 60-byte size; without it the handler does nothing.
    const std::uint32_t local = abi::call(rdram, ctx, obj_local_data, {obj, sw::size});
    if (local == 0) return vexo::return_s32(ctx, 0);
    if (msg == uimsg::create) {
        // Clearing the title id at creation lets the first contestant message pick a title.
        vexo::store_u32(rdram, local + sw::title_id, 0);
    } else if (msg == msg_contestant) {
        vexo::store_u32(rdram, local + sw::contestant, a2);
        vexo::store_u32(rdram, local + sw::next_stat, 0);
        // A title is picked only while none is set, so later contestant messages keep the first
        // title; when the match flag is set, the id becomes 0 and titles show no label.
        if (vexo::load_u32(rdram, local + sw::title_id) == 0) {
            const bool no_titles = vexo::load_u8(rdram, match_rec::at(match_rec::flag_32)) != 0;
            vexo::store_u32(rdram, local + sw::title_id, no_titles ? 0 : abi::call(rdram, ctx, award_pick, {a2}));
        }
        vexo::store_u32(rdram, local + sw::showing, sw::showing_title);
        // Showing is set to title first, so this first cycle shows the title before any statistic.
        abi::call(rdram, ctx, obj_send_message, {obj, msg_cycle, 0, 0});
    } else if (msg == msg_cycle) {
        next_cycle(rdram, ctx, obj, local);
    } else if (msg == uimsg::timer_expired) {
        phase_step(rdram, ctx, obj, local);
    } else if (msg == uimsg::tick && a2 != 0) {
        animate(rdram, local, vexo::load_f32(rdram, a2));
    } else if (msg == uimsg::layout) {
        // The share text reuses the value scale, so value and share grow and shrink together.
        set_scale(rdram, ctx, obj, label_child, vexo::load_u32(rdram, local + sw::label_scale));
        set_scale(rdram, ctx, obj, value_child, vexo::load_u32(rdram, local + sw::value_scale));
        set_scale(rdram, ctx, obj, share_child, vexo::load_u32(rdram, local + sw::value_scale));
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
