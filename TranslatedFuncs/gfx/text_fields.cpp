// Front-end texts built on the TAB field: a run of TABs in a template is replaced by a
// string, cut to the field or aligned in it. Time texts, value texts and formatted copies
// are made this way.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::load_u8;

constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t space = 0x20;

constexpr std::uint32_t value_text = 0x80124E90;
constexpr std::uint32_t min_sec_text = 0x80125230;
constexpr std::uint32_t hour_min_text = 0x80125250;
constexpr std::uint32_t world_text = 0x80125270;
constexpr std::uint32_t world_text_capacity = 49;

constexpr std::uint32_t value_format = 0x800F2000;
constexpr std::uint32_t number_format = 0x800F2060;
constexpr std::uint32_t padded_time_format = 0x800F2064;
constexpr std::uint32_t plain_time_format = 0x800F206C;
constexpr std::uint32_t min_sec_template = 0x800F3744;
constexpr std::uint32_t hour_min_template = 0x800F3730;
constexpr std::int32_t time_value_kind = 4;

constexpr std::uint32_t format_buffer_size = 56;
// Room for any 32-bit number in a time field with its sign and NUL, whatever the value.
constexpr std::uint32_t number_buffer_size = 16;

std::uint32_t text_length(const std::uint8_t* rdram, std::uint32_t text) {
    std::uint32_t n = 0;
    while (load_u8(rdram, text + n) != 0) ++n;
    return n;
}

std::uint32_t find_tab(const std::uint8_t* rdram, std::uint32_t text) {
    for (std::uint32_t at = text;; ++at) {
        const std::uint8_t c = load_u8(rdram, at);
        if (c == tab) return at;
        if (c == 0) return 0;
    }
}

void fill_field(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t templ, std::uint32_t string, bool align) {
    if (templ == 0) return;
    const std::uint32_t field = find_tab(rdram, templ);
    if (field == 0) return;
    std::uint32_t width = 0;
    while (load_u8(rdram, field + width) == tab) vexo::store_u8(rdram, field + width++, space);
    const std::uint32_t len = string == 0 ? 0 : text_length(rdram, string);
    if (len >= width) {
        abi::call(rdram, ctx, memmove, {field, string, width});
    } else if (align) {
        abi::call(rdram, ctx, memmove, {field + (width - len), string, len});
    } else {
        const std::uint32_t rest = field + width;
        abi::call(rdram, ctx, memmove, {field + len, rest, text_length(rdram, rest) + 1});
        abi::call(rdram, ctx, memmove, {field, string, len});
    }
}

void sink(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text) {
    abi::call(rdram, ctx, text_sink, {text, text_length(rdram, text)});
}

// Minutes and seconds (or hours and minutes) into the two fields of the template.
void time_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, std::uint32_t templ, std::int32_t major,
               std::int32_t minor, bool padded) {
    abi::StackFrame frame(ctx, 2 * number_buffer_size);
    const std::uint32_t first = frame.at(0);
    const std::uint32_t second = frame.at(number_buffer_size);
    abi::call(rdram, ctx, sprintf,
              {first, padded ? padded_time_format : plain_time_format, static_cast<std::uint32_t>(major)});
    abi::call(rdram, ctx, sprintf, {second, padded_time_format, static_cast<std::uint32_t>(minor)});
    abi::call(rdram, ctx, strcpy, {out, templ});
    fill_field(rdram, ctx, out, first, false);
    fill_field(rdram, ctx, out, second, false);
    sink(rdram, ctx, out);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

std::int32_t div60(std::int32_t v) { return v / 60; }  // truncating, as the console divides

}  // namespace

// a0 template (changed in place) or 0, a1 string or 0, a2 align flag.
GAME_FUNCTION(text_compose) {
    fill_field(rdram, ctx, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2) != 0);
    vexo::return_s32(ctx, 0);
}

// a0 template or 0, a1 number, a2 align flag.
GAME_FUNCTION(text_compose_fmt) {
    const std::uint32_t templ = arg_u32(ctx, 0);
    const std::uint32_t number = arg_u32(ctx, 1);
    const bool align = arg_u32(ctx, 2) != 0;
    abi::StackFrame frame(ctx, format_buffer_size);
    abi::call(rdram, ctx, sprintf, {frame.at(0), number_format, number});
    fill_field(rdram, ctx, templ, frame.at(0), align);
    vexo::return_s32(ctx, 0);
}

// a0 seconds, a1 pad the minutes.
GAME_FUNCTION(text_time_min_sec) {
    const auto v = static_cast<std::int32_t>(arg_u32(ctx, 0));
    const std::int32_t m = div60(v);
    time_text(rdram, ctx, min_sec_text, min_sec_template, m, v - 60 * m, arg_u32(ctx, 1) != 0);
}

// a0 seconds, a1 pad the hours.
GAME_FUNCTION(text_time_hour_min) {
    const std::int32_t u = div60(static_cast<std::int32_t>(arg_u32(ctx, 0)));
    const std::int32_t h = div60(u);
    time_text(rdram, ctx, hour_min_text, hour_min_template, h, u - 60 * h, arg_u32(ctx, 1) != 0);
}

// a0 kind, a1 value.
GAME_FUNCTION(text_format_value) {
    const auto kind = static_cast<std::int32_t>(arg_u32(ctx, 0));
    const std::uint32_t value = arg_u32(ctx, 1);
    if (kind == time_value_kind) {
        const std::uint32_t text = abi::call(rdram, ctx, text_time_min_sec, {value, 1});
        abi::call(rdram, ctx, strcpy, {value_text, text});
    } else {
        abi::call(rdram, ctx, sprintf, {value_text, value_format, value});
        abi::call(rdram, ctx, text_measure_pass, {value_text});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(value_text));
}

// a0 text or 0; v0 its length.
GAME_FUNCTION(text_measure_pass) {
    const std::uint32_t text = arg_u32(ctx, 0);
    if (text == 0) return;
    const std::uint32_t n = text_length(rdram, text);
    abi::call(rdram, ctx, text_sink, {text, n});
    vexo::return_s32(ctx, static_cast<std::int32_t>(n));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(text_sink) {
    (void)rdram;
    (void)ctx;
}

// a0 destination, a1 format, a2 and a3 its values; v0 the destination.
GAME_FUNCTION(text_sprintf_copy) {
    const std::uint32_t dest = arg_u32(ctx, 0);
    const std::uint32_t format = arg_u32(ctx, 1);
    const std::uint32_t first = arg_u32(ctx, 2);
    const std::uint32_t second = arg_u32(ctx, 3);
    abi::StackFrame frame(ctx, format_buffer_size);
    abi::call(rdram, ctx, sprintf, {frame.at(0), format, first, second});
    sink(rdram, ctx, frame.at(0));
    abi::call(rdram, ctx, memcpy, {dest, frame.at(0), text_length(rdram, frame.at(0)) + 1});
    vexo::return_s32(ctx, static_cast<std::int32_t>(dest));
}

// a0 text id, a1 keep everything before the first '#'.
GAME_FUNCTION(text_load_world) {
    const std::uint32_t id = arg_u32(ctx, 0);
    const std::uint32_t keep = arg_u32(ctx, 1);
    abi::call(rdram, ctx, scene_name_get, {world::record, id, world_text, world_text_capacity, keep});
    vexo::return_s32(ctx, static_cast<std::int32_t>(world_text));
}

}  // namespace game
