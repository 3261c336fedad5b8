// The text labels of a player panel, each showing a field of the panel's contestant record: the
// roster name, the controller port, the handicap as a table text, and the control kind and the
// handicap as lines composed into a template's TAB runs. Each rebuilds its text on layout.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "setup_slot_records.hpp"
#include "setup_slots.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = setup_slots;
namespace rec = player_slot;

using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t roster_name = 0x8;  // text word of a roster record
constexpr std::int32_t port_count = 4;
constexpr std::uint32_t number_chars = 24;

// Game data: texts, templates and tables of text addresses.
constexpr std::uint32_t handicap_template = 0x004125D0;
constexpr std::uint32_t control_template = 0x004125AC;
constexpr std::uint32_t handicap_format = 0x800F6018;
constexpr std::uint32_t controller_text = 0x800F6014;  // control and level text of a controlled record
constexpr std::uint32_t computer_text = 0x800F4198;
constexpr std::uint32_t level_low = 0x800F41A8;              // a computer's handicap below -19
constexpr std::uint32_t level_middle = 0x800F41B4;           // -19 .. -10
constexpr std::uint32_t level_high = 0x800F41BC;             // -9 and above
constexpr std::uint32_t handicap_texts_middle = 0x800F4354;  // entry for 0 of 19, by handicap / 10
constexpr std::uint32_t free_name = 0x800F35A0;
constexpr std::uint32_t computer_port_text = 0x800F35B4;
constexpr std::uint32_t port_texts = 0x800F5E10;  // one per controller port

using screen_helpers::call;

// The contestant record of `label`'s panel and its entry; a record of 0 when there is none.
struct Panel {
    std::uint32_t entry = 0, record = 0;
};

Panel panel_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t label) {
    Panel p;
    p.entry = ss::scr_slot_of(rdram, ctx, label);
    if (p.entry != 0) p.record = rec::record(static_cast<std::uint32_t>(load_s32(rdram, p.entry + ss::player)));
    return p;
}

bool flag(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return vexo::load_u8(rdram, record + field) != 0;
}

void show(std::uint8_t* rdram, std::uint32_t label, std::uint32_t text) {
    store_u32(rdram, label + uiobj::text2, text);
}

// The label's own text buffer, filled from the template at `templ`.
std::uint32_t start_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t label, std::uint32_t templ) {
    const std::uint32_t buffer = call(rdram, ctx, obj_field_3c, {label});
    if (buffer == 0) return 0;
    call(rdram, ctx, strcpy, {buffer, call(rdram, ctx, ptr_or_default, {templ})});
    return buffer;
}

void control_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t label, std::uint32_t record) {
    const std::uint32_t kind =
        flag(rdram, record, rec::computer) ? call(rdram, ctx, ptr_or_default, {computer_text}) : controller_text;
    const std::uint32_t buffer = start_line(rdram, ctx, label, control_template);
    if (buffer != 0) call(rdram, ctx, text_compose, {buffer, kind, 0});
}

void handicap_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t label, std::uint32_t record) {
    const std::int32_t h = vexo::load_s8(rdram, record + rec::percent_adjust);
    std::uint32_t level = controller_text;
    if (flag(rdram, record, rec::computer)) {
        const std::uint32_t text = h < -19 ? level_low : h < -9 ? level_middle : level_high;
        level = call(rdram, ctx, ptr_or_default, {text});
    }
    abi::StackFrame numbers(ctx, 2 * number_chars);
    const std::uint32_t first = numbers.at(0);
    const std::uint32_t second = numbers.at(number_chars);
    call(rdram, ctx, text_sprintf_copy, {first, handicap_format, static_cast<std::uint32_t>(h)});
    call(rdram, ctx, text_sprintf_copy, {second, handicap_format, static_cast<std::uint32_t>(h)});
    const std::uint32_t buffer = start_line(rdram, ctx, label, handicap_template);
    if (buffer == 0) return;
    for (const std::uint32_t text : {level, first, second}) call(rdram, ctx, text_compose, {buffer, text, 0});
}

std::uint32_t port_text(std::uint8_t* rdram, const Panel& p) {
    if (flag(rdram, p.record, rec::computer)) return computer_port_text;
    if (load_s32(rdram, p.entry + ss::ready) != 0) return 0;
    // 0xFF marks a record without a port: only 0..3 name an entry of the table.
    const std::int32_t port = vexo::load_s8(rdram, p.record + rec::control_entry);
    if (port < 0 || port >= port_count) return 0;
    return load_u32(rdram, port_texts + 4 * static_cast<std::uint32_t>(port));
}

}  // namespace

GAME_FUNCTION(scr_roster_name_label_handler) {
    const std::uint32_t label = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const Panel p = panel_of(rdram, ctx, label);
        if (p.record != 0) {
            std::uint32_t text = free_name;
            if (flag(rdram, p.record, rec::active)) {
                const std::uint32_t roster =
                    call(rdram, ctx, find_record28, {vexo::load_u8(rdram, p.record + rec::marker)});
                text = roster != 0 ? load_u32(rdram, roster + roster_name) : 0;
            }
            show(rdram, label, text);
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_port_label_handler) {
    const std::uint32_t label = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const Panel p = panel_of(rdram, ctx, label);
        if (p.record != 0 && flag(rdram, p.record, rec::active)) {
            const std::uint32_t side =
                call(rdram, ctx, find_record8, {vexo::load_u8(rdram, p.record + rec::second_group)});
            for (std::uint32_t c = 0; c < 3 && side != 0; ++c)
                vexo::store_u8(rdram, label + uiobj::colour + c, vexo::load_u8(rdram, side + c));
            show(rdram, label, port_text(rdram, p));
        } else if (p.record != 0) {
            show(rdram, label, 0);
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_handicap_text_label_handler) {
    const std::uint32_t label = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const Panel p = panel_of(rdram, ctx, label);
        if (p.record != 0) {
            // C division: the quotient is truncated towards zero.
            const std::int32_t tens = vexo::load_s8(rdram, p.record + rec::percent_adjust) / 10;
            show(rdram, label, load_u32(rdram, handicap_texts_middle + 4 * static_cast<std::uint32_t>(tens)));
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_control_label_handler) {
    const std::uint32_t label = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::create) call(rdram, ctx, obj_alloc_text, {label, 0});
    if (msg == uimsg::layout)
        if (const Panel p = panel_of(rdram, ctx, label); p.record != 0) control_line(rdram, ctx, label, p.record);
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_handicap_label_handler) {
    const std::uint32_t label = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::create) call(rdram, ctx, obj_alloc_text, {label, 0});
    if (msg == uimsg::layout)
        if (const Panel p = panel_of(rdram, ctx, label); p.record != 0) handicap_line(rdram, ctx, label, p.record);
    vexo::return_s32(ctx, 0);
}

}  // namespace game
