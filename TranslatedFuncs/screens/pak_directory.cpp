// The controller-pak screens' copy of the current pak's directory and the port queries they
// share: one entry read as text with its ownership, the whole directory with the progress
// summaries of the game's own files, whether a pak can take the save, and the port's class.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "pak_screen_records.hpp"
#include "pak_screen_views.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace pk = pakscreen;
using vexo::arg_u32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;

// Game data: the game's company code (2 characters), game code (4) and file name.
constexpr std::uint32_t company_code_text = 0x800F4318;
constexpr std::uint32_t game_code_text = 0x800F431C;
constexpr std::uint32_t game_file_name = 0x800F4324;

// Texts an entry shows in place of its name.
constexpr std::uint32_t label_unprintable_name = 0x00412FF4;
constexpr std::uint32_t label_no_file = 0x00412FEC;

constexpr std::uint32_t name_length = 16;
constexpr std::uint32_t ext_length = 4;
constexpr std::uint32_t summary_unread = 0xFFFFFFFFu;
constexpr std::int32_t status_no_pak = -2;

using screen_helpers::call;

void zero_entry(std::uint8_t* rdram, std::uint32_t e) {
    for (std::uint32_t w = 0; w < pk::entry::size; w += 4) store_u32(rdram, e + w, 0);
}

void reset_summary(std::uint8_t* rdram, std::uint32_t e) {
    for (std::uint32_t w = 0; w < 16; w += 4) store_u32(rdram, e + pk::entry::summary + w, 0);
    store_u32(rdram, e + pk::entry::summary, summary_unread);
}

// From the first NUL on, the text is padded with blanks to `length` characters and ended.
void pad_text(std::uint8_t* rdram, std::uint32_t text, std::uint32_t length) {
    bool ended = false;
    for (std::uint32_t i = 0; i <= length; ++i) {
        if (load_u8(rdram, text + i) == 0) ended = true;
        if (ended) store_u8(rdram, text + i, ' ');
    }
    store_u8(rdram, text + length, 0);
}

bool text_is(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::uint32_t length, std::uint32_t expected) {
    return call(rdram, ctx, strlen, {text}) == length &&
           call(rdram, ctx, strcmp, {text, call(rdram, ctx, ptr_or_default, {expected})}) == 0;
}

bool codes_are_the_games(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t company, std::uint32_t code) {
    return text_is(rdram, ctx, company, 2, company_code_text) && text_is(rdram, ctx, code, 4, game_code_text);
}

}  // namespace

namespace pakscreen {

std::int32_t query_free_space(std::uint8_t* rdram, MipsContext* ctx, std::int32_t port, std::int32_t& pages,
                              std::int32_t& files) {
    const auto p = static_cast<std::uint32_t>(port);
    call(rdram, ctx, pak_check_port, {p});
    auto status = static_cast<std::int32_t>(call(rdram, ctx, pak_port_status, {p}));
    pages = files = 0;
    if (status != 0) return status;
    const std::uint32_t bit = call(rdram, ctx, util_bit_mask, {p});
    abi::StackFrame frame(ctx, 8);
    store_u32(rdram, frame.at(0), 0);
    store_u32(rdram, frame.at(4), 0);
    status = static_cast<std::int32_t>(call(rdram, ctx, pak_count_free_entries, {p, frame.at(0)}));
    if (status == 0) status = static_cast<std::int32_t>(call(rdram, ctx, pak_free_pages, {p, frame.at(4)}));
    if (status == 0) {
        files = load_s32(rdram, frame.at(0));
        pages = load_s32(rdram, frame.at(4));
    }
    if (call(rdram, ctx, util_return_zero_c, {bit}) != 0) pages = 0;
    if (call(rdram, ctx, util_return_zero_d, {bit}) != 0) files = 0;
    return status;
}

std::int32_t classify_port(std::uint8_t* rdram, MipsContext* ctx, std::int32_t port, bool take_event) {
    const auto p = static_cast<std::uint32_t>(port);
    const std::uint32_t event = call(rdram, ctx, take_event ? input_take_pak_event : input_peek_pak_event, {p});
    call(rdram, ctx, pak_check_port, {p});
    if (static_cast<std::int32_t>(call(rdram, ctx, pak_port_status, {p})) == status_no_pak) return port_no_pak;
    if (event != 0) return port_pak_event;
    if (call(rdram, ctx, pak_port_is_damaged, {p}) != 0 ||
        call(rdram, ctx, util_return_zero_b, {call(rdram, ctx, util_bit_mask, {p})}) != 0)
        return port_damaged;
    return port_ready;
}

bool holds_game_file(std::uint8_t* rdram, MipsContext* ctx, std::int32_t port) {
    return call(rdram, ctx, pak_find_name,
                {call(rdram, ctx, ptr_or_default, {game_file_name}), static_cast<std::uint32_t>(port), 0}) != 0;
}

std::int32_t save_pages(std::uint8_t* rdram, MipsContext* ctx) {
    return static_cast<std::int32_t>(call(rdram, ctx, pak_bytes_to_pages, {call(rdram, ctx, save_file_size, {})}));
}

}  // namespace pakscreen

// a0 port, a1 file number, a2 entry: v0 the status of the file query (0 ok).
GAME_FUNCTION(pak_read_entry) {
    const std::uint32_t port = arg_u32(ctx, 0);
    const std::uint32_t file = arg_u32(ctx, 1);
    const std::uint32_t e = arg_u32(ctx, 2);
    zero_entry(rdram, e);
    constexpr std::uint32_t exists = 0x00, pages = 0x04, company = 0x08, code = 0x0C;
    abi::StackFrame frame(ctx, 0x18);
    for (std::uint32_t w = 0; w < 0x18; w += 4) store_u32(rdram, frame.at(w), 0);
    const auto status =
        static_cast<std::int32_t>(call(rdram, ctx, pak_file_info,
                                       {port, file, frame.at(exists), e + pk::entry::name, e + pk::entry::ext,
                                        frame.at(pages), frame.at(company), frame.at(code)}));
    if (status != 0) {
        zero_entry(rdram, e);
        return vexo::return_s32(ctx, status);
    }
    if (load_u32(rdram, frame.at(exists)) == 0) {
        zero_entry(rdram, e);
        store_u32(rdram, e + pk::entry::label, label_no_file);
        return vexo::return_s32(ctx, 0);
    }
    store_u32(rdram, e + pk::entry::present, 1);
    store_u32(rdram, e + pk::entry::pages, load_u32(rdram, frame.at(pages)));
    store_u32(rdram, e + pk::entry::own, codes_are_the_games(rdram, ctx, frame.at(company), frame.at(code)) ? 1 : 0);
    reset_summary(rdram, e);
    pad_text(rdram, e + pk::entry::name, name_length);
    pad_text(rdram, e + pk::entry::ext, ext_length);
    store_u32(
        rdram, e + pk::entry::label,
        call(rdram, ctx, pak_text_has_tilde, {e + pk::entry::name, name_length}) != 0 ? label_unprintable_name : 0);
    vexo::return_s32(ctx, 0);
}

// v0 0, or the last status other than 0; the directory of pak_port becomes valid only on 0.
GAME_FUNCTION(pak_read_directory) {
    const auto port = static_cast<std::uint32_t>(load_u32(rdram, pk::port));
    const std::uint32_t d = load_u32(rdram, pk::dir_buffer);
    store_u32(rdram, pk::dir, 0);
    // The buffer lives only while the main screen does.
    if (d == 0) return vexo::return_s32(ctx, -1);
    std::int32_t result = 0;
    std::uint32_t free_pages = 0;
    {
        abi::StackFrame frame(ctx, 8);
        store_u32(rdram, frame.at(0), 0);
        const auto s = static_cast<std::int32_t>(call(rdram, ctx, pak_free_pages, {port, frame.at(0)}));
        if (s != 0)
            result = s;
        else
            free_pages = load_u32(rdram, frame.at(0));
    }
    store_u32(rdram, d + pk::dirrec::has_own, 0);
    store_u32(rdram, d + pk::dirrec::selected_index, static_cast<std::uint32_t>(-1));
    store_u32(rdram, d + pk::dirrec::free_pages, free_pages);
    for (std::int32_t i = 0; i < pk::dirrec::entry_count; ++i) {
        const std::uint32_t e = pk::entry_at(d, i);
        const auto s =
            static_cast<std::int32_t>(call(rdram, ctx, pak_read_entry, {port, static_cast<std::uint32_t>(i), e}));
        store_u32(rdram, e + pk::entry::file_no, static_cast<std::uint32_t>(i));
        if (s != 0)
            result = s;
        else if (load_u32(rdram, e + pk::entry::own) != 0)
            store_u32(rdram, d + pk::dirrec::has_own, 1);
    }
    for (std::int32_t i = 0; i < pk::dirrec::entry_count; ++i) {
        const std::uint32_t e = pk::entry_at(d, i);
        if (load_u32(rdram, e + pk::entry::own) == 0) continue;
        const std::uint32_t n = call(rdram, ctx, save_alloc_size, {});
        const std::uint32_t b = call(rdram, ctx, mem_alloc, {n});
        reset_summary(rdram, e);
        if (b == 0) continue;
        if (call(rdram, ctx, pak_load_game, {port, load_u32(rdram, e + pk::entry::file_no), b, n}) == 0)
            call(rdram, ctx, rec_copy_words_1_4, {b, e + pk::entry::summary});
        call(rdram, ctx, mem_free, {b});
    }
    if (result == 0) store_u32(rdram, pk::dir, d);
    vexo::return_s32(ctx, result);
}

// a0 port: v0 1 when the pak can take the save (or already holds the game's file).
GAME_FUNCTION(pak_can_save) {
    const auto port = static_cast<std::int32_t>(arg_u32(ctx, 0));
    std::int32_t pages = 0, files = 0;
    if (pk::query_free_space(rdram, ctx, port, pages, files) != 0) return vexo::return_s32(ctx, 0);
    if (pk::holds_game_file(rdram, ctx, port)) return vexo::return_s32(ctx, 1);
    vexo::return_s32(ctx, pages >= pk::save_pages(rdram, ctx) && files > 0 ? 1 : 0);
}

// a0 company code text, a1 game code text: v0 1 when both are the game's.
GAME_FUNCTION(pak_codes_match) {
    vexo::return_s32(ctx, codes_are_the_games(rdram, ctx, arg_u32(ctx, 0), arg_u32(ctx, 1)) ? 1 : 0);
}

// a0 port, a1 non-zero to take the pak event: v0 the port's class (ready, no pak, event, damaged).
GAME_FUNCTION(pak_classify_port) {
    vexo::return_s32(ctx,
                     pk::classify_port(rdram, ctx, static_cast<std::int32_t>(arg_u32(ctx, 0)), arg_u32(ctx, 1) != 0));
}

}  // namespace game
