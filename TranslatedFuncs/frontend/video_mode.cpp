// The game's video mode: requests that start a 20-frame switch, the switch's first frame
// on the main thread, the retrace hook that applies the mode on the scheduler thread, and
// the console mode record built from the mode table's size, shift and trim.

#include <algorithm>
#include <cstdint>

#include "../core/game_records.hpp"
#include "../gfx/gfx2d_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "video_mode_records.hpp"

namespace game {

namespace {

namespace fw = frame_words;

constexpr std::uint32_t four_mib = 0x400000;
// Pixels of 16 bits that one frame buffer holds: the small buffers of a 4 MiB console, the
// large ones otherwise.
constexpr std::int64_t small_budget = 63072;
constexpr std::int64_t large_budget = 172800;
// Every row of the mode table has room for three modes.
constexpr std::int32_t modes_per_row = 3;

// Widths above this pick a high-resolution console mode.
constexpr std::uint32_t low_resolution_width = 320;
constexpr std::uint32_t pick_high_resolution = 5;
constexpr std::uint32_t pick_variant = 2;

constexpr std::uint32_t dither_filter_on = 0x40;
constexpr std::uint32_t dither_filter_off = 0x80;
constexpr std::uint32_t divot_off = 0x20;
constexpr std::uint32_t gamma_off = 0x02;

// The console counts horizontal positions in quarter-pixel steps of 1024 per pixel and the
// vertical scale in 2048ths; the picture ends three half-lines before its computed end.
constexpr std::int32_t x_scale_unit = 1024;
constexpr std::int32_t y_scale_unit = 2048;
constexpr std::int32_t v_end_margin = 3;

std::int32_t s32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_s32(rdram, addr); }
using screen_helpers::u32;
void put(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u32(rdram, addr, static_cast<std::uint32_t>(value));
}

// The row of the switch: PAL and MPAL consoles use row 1.
std::uint32_t switch_row(const std::uint8_t* rdram) {
    const std::uint32_t tv = u32(rdram, vmode::tv_type);
    return tv == vmode::tv_pal || tv == vmode::tv_mpal ? 1 : 0;
}

std::uint32_t entry_address(std::uint32_t row, std::int32_t mode) {
    return vmode::table + vmode::row_stride * row + vmode::entry_size * static_cast<std::uint32_t>(mode);
}

std::int64_t entry_pixels(const std::uint8_t* rdram, std::uint32_t entry) {
    return std::int64_t{s32(rdram, entry + vmode::entry::width)} * s32(rdram, entry + vmode::entry::height);
}

// The next mode of the row that fits the budget, searched once round the row; the current
// mode when none fits or the row holds no modes.
std::int32_t next_fitting_mode(const std::uint8_t* rdram, std::uint32_t row, std::int32_t current,
                               std::int64_t budget) {
    const std::int32_t count = std::min(s32(rdram, vmode::count_table + 4 * row), modes_per_row);
    if (count <= 0) return current;
    std::int32_t mode = current;
    for (std::int32_t step = 0; step < count; ++step) {
        mode = abi::div_s32_unguarded(static_cast<std::int32_t>(static_cast<std::uint32_t>(mode) + 1), count).remainder;
        if (mode >= 0 && entry_pixels(rdram, entry_address(row, mode)) <= budget) return mode;
    }
    return current;
}

void set_screen(std::uint8_t* rdram, std::int32_t width, std::int32_t height, float factor_x, float factor_y) {
    put(rdram, fw::screen_width, width);
    put(rdram, fw::screen_height, height);
    vexo::store_f32(rdram, gfx2d::screen_x_factor, static_cast<float>(width) * factor_x);
    vexo::store_f32(rdram, gfx2d::screen_y_factor, static_cast<float>(height) * factor_y);
}

void normalise_unset(std::uint8_t* rdram) {
    if (s32(rdram, vmode::current) != vmode::unset) return;
    put(rdram, vmode::current, 0);
    vexo::store_u8(rdram, vmode::option_byte, 0);
}

struct Placement {
    std::int32_t width, height, x_shift, y_shift, h_trim, v_trim;
};

Placement placement_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)),
            static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)),
            static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)),
            static_cast<std::int32_t>(vexo::arg_u32(ctx, 3)),
            static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0)),
            static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 1))};
}

std::uint32_t call_placed(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, const Placement& p) {
    auto w = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    return abi::call(rdram, ctx, function,
                     {w(p.width), w(p.height), w(p.x_shift), w(p.y_shift), w(p.h_trim), w(p.v_trim)});
}

std::int32_t high_half(std::uint32_t word) { return static_cast<std::int16_t>(word >> 16); }
std::int32_t high_half_unsigned(std::uint32_t word) { return static_cast<std::int32_t>(word >> 16); }
std::int32_t low_half(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFF); }
std::uint32_t pack(std::int32_t start, std::int32_t end) {
    return static_cast<std::uint32_t>(start) << 16 | (static_cast<std::uint32_t>(end) & 0xFFFF);
}
// Products wrap at 32 bits as the console's multiply does.
std::int32_t times(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// A range recentred about the copied one's centre.
struct Range {
    std::int32_t start;
    std::int32_t end;
};

// Sums and differences wrap at 32 bits as the console's do.
std::int32_t wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

Range recentre(std::int32_t start, std::int32_t end, std::int32_t size, std::int32_t shift, std::int32_t trim) {
    const std::int64_t centre = start + (end - start) / 2;
    return {wrap(centre - shift - size / 2 + trim / 2), wrap(centre - shift + size / 2 - std::int64_t{2} * trim)};
}

// size x unit over the range; a range of 0 leaves the record's own scale.
std::int32_t scale_over(std::int32_t size, std::int32_t unit, const Range& r, std::int32_t record_scale) {
    const std::int32_t span = wrap(std::int64_t{r.end} - r.start);
    if (span == 0) return record_scale;
    return abi::div_s32_unguarded(times(size, unit), span).quotient;
}

Range vertical_field(const std::uint8_t* rdram, std::uint32_t field, const Placement& p) {
    const std::uint32_t copied = u32(rdram, vmode::mode_work + field + vmode::vi_record::v_start);
    return recentre(high_half_unsigned(copied), low_half(copied), p.height, p.y_shift, p.v_trim);
}

void store_field(std::uint8_t* rdram, std::uint32_t field, Range r, std::int32_t copied_end, std::uint32_t origin,
                 std::uint32_t y_scale_word) {
    r.end = std::min(wrap(std::int64_t{r.end} - v_end_margin), copied_end);
    const std::uint32_t at = vmode::mode_work + field;
    vexo::store_u32(rdram, at + vmode::vi_record::origin, origin);
    vexo::store_u32(rdram, at + vmode::vi_record::y_scale, y_scale_word);
    vexo::store_u32(rdram, at + vmode::vi_record::v_start, pack(r.start, r.end));
}

}  // namespace

// a0 mode; v0 the countdown of a running switch, 1 for the current mode, else 20.
GAME_FUNCTION(vmode_request) {
    const auto mode = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t running = u32(rdram, vmode::countdown);
    if (running != 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(running));
        return;
    }
    if (mode == s32(rdram, vmode::current)) {
        vexo::return_s32(ctx, 1);
        return;
    }
    // The countdown last: the retrace side acts on it.
    vexo::store_u32(rdram, vmode::request_flag, 1);
    put(rdram, vmode::previous, s32(rdram, vmode::current));
    put(rdram, vmode::current, mode);
    vexo::store_u32(rdram, vmode::countdown, vmode::switch_frames);
    vexo::return_s32(ctx, static_cast<std::int32_t>(vmode::switch_frames));
}

GAME_FUNCTION(vmode_cycle_request) {
    if (u32(rdram, vmode::countdown) == 0) vexo::store_u32(rdram, vmode::countdown, vmode::switch_frames);
}

// a0 mode, applied at once.
GAME_FUNCTION(vmode_set_now) {
    put(rdram, vmode::current, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)));
    abi::call(rdram, ctx, vmode_apply, {});
}

GAME_FUNCTION(vmode_switch_begin) {
    const std::uint32_t row = switch_row(rdram);
    const std::int64_t budget = abi::call(rdram, ctx, util_mem_size, {}) == four_mib ? small_budget : large_budget;
    if (u32(rdram, vmode::request_flag) != 0) {
        vexo::store_u32(rdram, vmode::request_flag, 0);
    } else {
        put(rdram, vmode::current, next_fitting_mode(rdram, row, s32(rdram, vmode::current), budget));
    }
    // Until the retrace applies the new mode, the screen covers both modes.
    const std::uint32_t now = entry_address(row, s32(rdram, vmode::current));
    const std::uint32_t before = entry_address(row, s32(rdram, vmode::previous));
    set_screen(rdram, std::max(s32(rdram, now + vmode::entry::width), s32(rdram, before + vmode::entry::width)),
               std::max(s32(rdram, now + vmode::entry::height), s32(rdram, before + vmode::entry::height)),
               vexo::load_f32(rdram, vmode::switch_factor_x), vexo::load_f32(rdram, vmode::switch_factor_y));
}

GAME_FUNCTION(vmode_on_retrace) {
    normalise_unset(rdram);
    const std::int32_t mode = s32(rdram, vmode::current);
    if (s32(rdram, vmode::countdown) < vmode::apply_below && s32(rdram, vmode::previous) != mode) {
        abi::call(rdram, ctx, vmode_apply, {});
        put(rdram, vmode::previous, s32(rdram, vmode::current));
    }
}

GAME_FUNCTION(vmode_apply) {
    vexo::store_u32(rdram, vmode::camera_word, vmode::camera_word_applied);
    normalise_unset(rdram);
    const std::uint32_t tv = u32(rdram, vmode::tv_type);
    std::uint32_t row = 0;
    if (tv == vmode::tv_pal || tv == vmode::tv_mpal) {
        row = 1;
    } else if (tv != vmode::tv_ntsc) {
        return;
    }
    const std::int32_t mode = s32(rdram, vmode::current);
    const std::uint32_t options = vmode::options_table + vmode::options_size * static_cast<std::uint32_t>(mode);
    vexo::store_u32(rdram, vmode::dither_filter, u32(rdram, options));
    for (std::uint32_t i = 0; i < vmode::render_option_count; ++i) {
        vexo::store_u32(rdram, vmode::render_options + 4 * i, u32(rdram, options + 4 + 4 * i));
    }
    const std::uint32_t e = entry_address(row, mode);
    const Placement p{s32(rdram, e + vmode::entry::width),   s32(rdram, e + vmode::entry::height),
                      s32(rdram, e + vmode::entry::x_shift), s32(rdram, e + vmode::entry::y_shift),
                      s32(rdram, e + vmode::entry::h_trim),  s32(rdram, e + vmode::entry::v_trim)};
    set_screen(rdram, p.width, p.height, vexo::load_f32(rdram, vmode::apply_factor_x),
               vexo::load_f32(rdram, vmode::apply_factor_y));
    call_placed(rdram, ctx, video_pick_mode, p);
    abi::call(rdram, ctx, osViSetSpecialFeatures,
              {u32(rdram, vmode::dither_filter) != 0 ? dither_filter_on : dither_filter_off});
    abi::call(rdram, ctx, osViSetSpecialFeatures, {divot_off});
    abi::call(rdram, ctx, osViSetSpecialFeatures, {gamma_off});
}

// a0 width, a1 height, a2 x shift, a3 y shift; stack: h trim, v trim.
GAME_FUNCTION(video_pick_mode) {
    const Placement p = placement_args(rdram, ctx);
    const std::uint32_t tv = u32(rdram, vmode::tv_type);
    const std::uint32_t tv_class = tv == vmode::tv_pal ? 1 : tv == vmode::tv_mpal ? 2 : 0;
    std::uint32_t pick = static_cast<std::uint32_t>(p.width) > low_resolution_width ? pick_high_resolution : 0;
    if (u32(rdram, vmode::high_variant_option) != 0) pick += pick_variant;
    const std::uint32_t word = vmode::console_pick + vmode::console_pick_row * tv_class + 4 * pick;
    vexo::store_u16(rdram, vmode::console_mode, vexo::load_u16(rdram, word + vmode::console_pick_mode));
    call_placed(rdram, ctx, vi_set_mode, p);

    const float width = static_cast<float>(s32(rdram, fw::screen_width));
    const float height = static_cast<float>(s32(rdram, fw::screen_height));
    auto set_view = [&](std::uint32_t view) {
        vexo::store_f32(rdram, view + vmode::view::width, width);
        vexo::store_f32(rdram, view + vmode::view::height, height);
        vexo::store_f32(rdram, view + vmode::view::offset_x, 0.0f);
        vexo::store_f32(rdram, view + vmode::view::offset_y, 0.0f);
    };
    set_view(vmode::view::first);
    for (std::uint32_t view = u32(rdram, vmode::view::list_head); view != 0;
         view = u32(rdram, view + vmode::view::next)) {
        set_view(view);
    }
}

// a0 width, a1 height, a2 x shift, a3 y shift; stack: h trim, v trim.
GAME_FUNCTION(vi_set_mode) {
    const Placement p = placement_args(rdram, ctx);
    const std::uint32_t work = vmode::mode_work;
    const std::uint32_t record =
        vmode::console_records + vmode::vi_record::size * vexo::load_u16(rdram, vmode::console_mode);
    abi::call(rdram, ctx, memcpy, {work, record, vmode::vi_record::size});

    const std::uint32_t h_start = u32(rdram, work + vmode::vi_record::h_start);
    const std::int32_t he = low_half(h_start);
    Range h = recentre(high_half(h_start), he, p.width, p.x_shift, p.h_trim);
    const std::int32_t x_scale = scale_over(p.width, x_scale_unit, h, s32(rdram, work + vmode::vi_record::x_scale));
    h.end = std::min(h.end, he);

    const std::uint32_t y_word = u32(rdram, work + vmode::vi_record::field0 + vmode::vi_record::y_scale);
    const Range f0 = vertical_field(rdram, vmode::vi_record::field0, p);
    const Range f1 = vertical_field(rdram, vmode::vi_record::field1, p);
    const std::int32_t y_scale = scale_over(p.height, y_scale_unit, f0, static_cast<std::int32_t>(y_word));
    const std::uint32_t y_scale_word = (y_word & 0xFFFF0000u) | (static_cast<std::uint32_t>(y_scale) & 0xFFFF);
    const std::int32_t f0_end = low_half(u32(rdram, work + vmode::vi_record::field0 + vmode::vi_record::v_start));
    const std::int32_t f1_end = low_half(u32(rdram, work + vmode::vi_record::field1 + vmode::vi_record::v_start));

    put(rdram, work + vmode::vi_record::width, p.width);
    put(rdram, work + vmode::vi_record::x_scale, x_scale);
    vexo::store_u32(rdram, work + vmode::vi_record::h_start, pack(h.start, h.end));
    store_field(rdram, vmode::vi_record::field0, f0, f0_end, 0, y_scale_word);
    store_field(rdram, vmode::vi_record::field1, f1, f1_end, static_cast<std::uint32_t>(times(p.width, 2)),
                y_scale_word);
    abi::call(rdram, ctx, osViSetMode, {work});
}

}  // namespace game
