// The level-record editor: seven rows that change, live, six values of the level record under
// the chosen large record, and a switch that writes every change into all level records too.
// Each row steps its field on the left and right directions (held ones repeat) and hands the
// field's address to its value text, which prints it or the placeholder when there is none.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../scene/level_chunks.hpp"
#include "../scene/level_records.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "menu_screen_steps.hpp"
#include "record_editor_rows.hpp"
#include "repeat_steps.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ms = menu_screen;
namespace rg = level::region;
using ms::call;

// Bytes of each field row's local data, used as the auto-repeat {timer, interval} pair.
constexpr std::uint32_t repeat_size = 8;
constexpr std::uint32_t rows_container_id = 2;
constexpr std::int32_t byte_max = 255;
// Words step by word_step and wrap inside 0..word_max; bytes step by one and wrap inside
// 0..byte_max.
constexpr std::int32_t word_max = 2000;
constexpr std::int32_t word_step = 10;

// Game data: the placeholder shown without a record, the value formats and the scale of row 5.
constexpr std::uint32_t placeholder = 0x800F6A3C;
constexpr std::uint32_t byte_format = 0x800F6AC4;
constexpr std::uint32_t word_format = 0x800F6ACC;
constexpr std::uint32_t float_format = 0x800F6AD4;
constexpr std::uint32_t scaled_factor = 0x800F6D98;
constexpr std::uint32_t apply_all_on_text = 0x800F6D2C;
constexpr std::uint32_t apply_all_off_text = 0x800F6D30;

// How a field is stored: an unsigned byte, a signed 32-bit word, or a float.
enum class Width { byte, word, real };

// A float row's steps and bounds: game data floats.
struct FloatBounds {
    std::uint32_t up, down, below_zero, top;
};

// One edited field: its offset in the level record, how it is stored, and, for floats only, the
// game addresses of the up step, the down step, the value used when a step goes below zero, and
// the top bound. Non-float fields leave the bounds zero.
struct EditedField {
    std::uint32_t offset;
    Width width;
    FloatBounds bounds;
};

constexpr EditedField byte0{rg::byte_00, Width::byte, {}};
constexpr EditedField byte1{rg::byte_01, Width::byte, {}};
constexpr EditedField byte2{rg::byte_02, Width::byte, {}};
constexpr EditedField word8{rg::word_08, Width::word, {}};
constexpr EditedField float10{rg::float_10, Width::real, {0x800F6C9C, 0x800F6CA0, 0x800F6CA4, 0x800F6CA8}};
constexpr EditedField float14{rg::float_14, Width::real, {0x800F6D1C, 0x800F6D20, 0x800F6D24, 0x800F6D28}};

// Rows are built in this order under the rows container. Each entry gives the row handler, the
// value text handler and the label text. Rows that share a value handler print alike.
constexpr editor_rows::Row rows[] = {
    {0x00430D70, 0x00433250, 0x800F6D38}, {0x004310FC, 0x00433250, 0x800F6D3C}, {0x00431488, 0x00433250, 0x800F6D44},
    {0x00431814, 0x004332E0, 0x800F6D4C}, {0x00431BA0, 0x00433408, 0x800F6D58}, {0x00431F80, 0x00433370, 0x800F6D60},
    {0x004334AC, 0x00433504, 0x800F6D64},
};

void show(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t row, const EditedField& f) {
    const std::uint32_t rec = ms::chosen_level_record(rdram, ctx);
    // Sends the field's address to every descendant of the row so the value text prints it. With
    // no chosen record it sends 0, which leaves the placeholder.
    call(rdram, ctx, ui_obj_send_descendants, {row, ms::msg_show_value, rec != 0 ? rec + f.offset : 0u, 0});
}

// The field's next value as the word it is stored as.
std::uint32_t stepped(const std::uint8_t* rdram, std::uint32_t field, const EditedField& f, bool up) {
    switch (f.width) {
        case Width::byte: {
            const std::int32_t v = vexo::load_u8(rdram, field) + (up ? 1 : -1);
            // Bytes wrap both ways: 0 stepped down gives -1 and becomes 255, and 255 stepped up
            // gives 256 and becomes 0.
            return static_cast<std::uint32_t>(v < 0 ? byte_max : v > byte_max ? 0 : v);
        }
        case Width::word: {
            const std::int32_t v = vexo::load_s32(rdram, field) + (up ? word_step : -word_step);
            // Words wrap onto the ends of the range: 0 stepped down gives -10 and becomes 2000,
            // and 1995 stepped up gives 2005, which is above 2000, so it becomes 0.
            return static_cast<std::uint32_t>(v < 0 ? word_max : v > word_max ? 0 : v);
        }
        case Width::real:
            break;
    }
    const float step = vexo::load_f32(rdram, up ? f.bounds.up : f.bounds.down);
    // Floats drop their fraction before the step is added, so with an up step of 1.0 a stored 3.7
    // becomes 4.0, not 4.7. Below zero the value takes the below_zero float, and above the top
    // float it restarts at 0.
    float v = static_cast<float>(abi::truncate_to_s32(vexo::load_f32(rdram, field))) + step;
    if (v < 0.0f)
        v = vexo::load_f32(rdram, f.bounds.below_zero);
    else if (v > vexo::load_f32(rdram, f.bounds.top))
        v = 0.0f;
    // Returns the float's bits so put can store them as a plain word.
    return std::bit_cast<std::uint32_t>(v);
}

// Bytes store only the low eight bits of the value; words and floats store all 32.
void put(std::uint8_t* rdram, std::uint32_t rec, const EditedField& f, std::uint32_t value) {
    if (f.width == Width::byte)
        vexo::store_u8(rdram, rec + f.offset, static_cast<std::uint8_t>(value));
    else
        vexo::store_u32(rdram, rec + f.offset, value);
}

// Every level record of the records' chunk, as far as the chunk holds them.
void put_everywhere(std::uint8_t* rdram, const EditedField& f, std::uint32_t value) {
    const level::Extent records = level::world_block_chunk(rdram, world::record, level::world::collision_block,
                                                           level::collision_block::region_records);
    // An extent too small even for the chunk header has no records to change.
    if (!records.holds(0, level::collision_block::chunk_header)) return;
    const std::int32_t count = vexo::load_s32(rdram, records.at + level::counted::count);
    for (std::int32_t i = 0; i < count; ++i) {
        // The offset is computed in 64 bits so a large count cannot wrap it back inside the
        // extent. The first record that would run past the extent ends the loop, so a count larger
        // than the chunk is cut short.
        const std::uint64_t at =
            level::collision_block::chunk_header + std::uint64_t{rg::size} * static_cast<std::uint32_t>(i);
        if (!records.holds(at, rg::size)) return;
        put(rdram, records.at + static_cast<std::uint32_t>(at), f, value);
    }
}

// Does nothing without a chosen record. With apply-all on, the value stepped from the chosen
// record is written to every level record; each record is not stepped from its own value.
void step(std::uint8_t* rdram, MipsContext* ctx, const EditedField& f, bool up) {
    const std::uint32_t rec = ms::chosen_level_record(rdram, ctx);
    if (rec == 0) return;
    const std::uint32_t value = stepped(rdram, rec + f.offset, f, up);
    put(rdram, rec, f, value);
    if (vexo::load_u32(rdram, ms::ui_edit_apply_all) != 0) put_everywhere(rdram, f, value);
}

// Shared body of the six field rows. It answers 1 to activate and 0 to every other message.
void edit_row(std::uint8_t* rdram, MipsContext* ctx, const EditedField& f) {
    const std::uint32_t row = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {row, repeat_size});
    std::int32_t result = 0;
    if (msg == uimsg::activate) {
        // Passes activate on through obj_call_handler first, then asks the row to show its value
        // so the text is filled from the start.
        call(rdram, ctx, obj_call_handler, {row, msg, a2, a3});
        call(rdram, ctx, obj_send_message, {row, ms::msg_show_value, 0, 0});
        result = 1;
    } else if (msg == uimsg::tick) {
        const std::uint32_t buttons = call(rdram, ctx, ui_active_buttons, {});
        // a2 holds the address of the frame time. Held directions come back to this row as
        // messages and land in the step branch below.
        call(rdram, ctx, ui_input_repeat, {local, vexo::load_u32(rdram, a2), buttons, row, 0});
    } else if (msg == uimsg::focus_lost) {
        repeat_steps::stop(rdram, ctx, local);
    } else if (msg == uimsg::action_a || msg == uimsg::action_b || msg == uimsg::navigate_right ||
               msg == uimsg::navigate_left) {
        // navigate_left sends msg_step_down, and the other three messages send msg_step_up to the
        // row itself. The repeat pair then restarts its first delay.
        repeat_steps::step(rdram, ctx, row, msg, ms::msg_step_up, ms::msg_step_down, 0, local);
        call(rdram, ctx, ui_play_sound_516, {});
    } else if (msg == ms::msg_show_value) {
        show(rdram, ctx, row, f);
    } else if (msg == ms::msg_step_up || msg == ms::msg_step_down) {
        // Each step is shown at once, so a held direction displays every value it passes through.
        step(rdram, ctx, f, msg == ms::msg_step_up);
        call(rdram, ctx, obj_send_message, {row, ms::msg_show_value, 0, 0});
    }
    vexo::return_s32(ctx, result);
}

// A value text: a fresh text block on opening, then the placeholder or the formatted value.
using FieldValue = std::uint32_t (*)(const std::uint8_t* rdram, std::uint32_t field);

// Shared body of the four value handlers: `capacity` is the text block size requested, `format` is
// the sprintf format, and `value` turns the field address into the word that is printed.
void value_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t capacity, std::uint32_t format, FieldValue value) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t field = vexo::arg_u32(ctx, 2);
    if (msg == uimsg::activate) {
        call(rdram, ctx, obj_alloc_text, {obj, capacity});
    } else if (msg == ms::msg_show_value) {
        const std::uint32_t text = call(rdram, ctx, obj_field_3c, {obj});
        if (text != 0) {
            // The placeholder is copied in first. A non-zero field address then overwrites it with
            // the formatted value, so a missing record leaves the placeholder showing.
            call(rdram, ctx, strcpy, {text, placeholder});
            if (field != 0) call(rdram, ctx, sprintf, {text, format, value(rdram, field)});
        }
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace

// On activate the screen fills the rows container in table order, then gets a cursor box that is
// attached to it and stored in its cursor field.
GAME_FUNCTION(scr_record_editor_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::activate) {
        const std::uint32_t container = call(rdram, ctx, ui_obj_find_descendant, {screen, rows_container_id});
        for (const editor_rows::Row& r : rows) editor_rows::build(rdram, ctx, container, r);
        const std::uint32_t cursor = call(rdram, ctx, ui_cursor_box_create, {});
        call(rdram, ctx, ui_obj_attach, {screen, cursor});
        vexo::store_u32(rdram, screen + uiobj::cursor, cursor);
    } else if (msg == uimsg::changed) {
        // On changed the screen marks itself removed and runs the deferred work straight away.
        call(rdram, ctx, ui_obj_mark_removed, {screen});
        call(rdram, ctx, ui_run_deferred, {});
    } else if (msg == uimsg::action_a || msg == uimsg::action_c) {
        call(rdram, ctx, obj_send_message3, {screen});
    }
    vexo::return_s32(ctx, 0);
}

// Each field row binds edit_row to one field; the row table, not these handlers, decides which
// value text the row uses.
GAME_FUNCTION(scr_edit_byte0_handler) { edit_row(rdram, ctx, byte0); }
GAME_FUNCTION(scr_edit_byte1_handler) { edit_row(rdram, ctx, byte1); }
GAME_FUNCTION(scr_edit_byte2_handler) { edit_row(rdram, ctx, byte2); }
GAME_FUNCTION(scr_edit_word8_handler) { edit_row(rdram, ctx, word8); }
GAME_FUNCTION(scr_edit_float10_handler) { edit_row(rdram, ctx, float10); }
GAME_FUNCTION(scr_edit_float14_handler) { edit_row(rdram, ctx, float14); }

GAME_FUNCTION(scr_value_byte_handler) {
    value_text(rdram, ctx, 10, byte_format, [](const std::uint8_t* rdram, std::uint32_t f) -> std::uint32_t {
        return std::uint32_t{vexo::load_u8(rdram, f)};
    });
}

GAME_FUNCTION(scr_value_word_handler) {
    value_text(rdram, ctx, 30, word_format,
               [](const std::uint8_t* rdram, std::uint32_t f) -> std::uint32_t { return vexo::load_u32(rdram, f); });
}

// Float values print as the integer that abi::truncate_to_s32 makes of them.
GAME_FUNCTION(scr_value_float_handler) {
    value_text(rdram, ctx, 30, float_format, [](const std::uint8_t* rdram, std::uint32_t f) -> std::uint32_t {
        return static_cast<std::uint32_t>(abi::truncate_to_s32(vexo::load_f32(rdram, f)));
    });
}

GAME_FUNCTION(scr_value_scaled_handler) {
    value_text(rdram, ctx, 30, float_format, [](const std::uint8_t* rdram, std::uint32_t f) -> std::uint32_t {
        // The float is multiplied by the game data factor before truncation, so a fraction of the
        // stored value can still show: with a factor of 10, 0.35 prints as 3.
        const float scaled = vexo::load_f32(rdram, f) * vexo::load_f32(rdram, scaled_factor);
        return static_cast<std::uint32_t>(abi::truncate_to_s32(scaled));
    });
}

GAME_FUNCTION(scr_apply_all_handler) {
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::action_a || msg == uimsg::action_b || msg == uimsg::navigate_left ||
        msg == uimsg::navigate_right) {
        // Any of the four messages flips the shared apply-all word between 0 and 1; step reads
        // this word on every change.
        vexo::store_u32(rdram, ms::ui_edit_apply_all, vexo::load_u32(rdram, ms::ui_edit_apply_all) == 0 ? 1 : 0);
        call(rdram, ctx, ui_play_sound_516, {});
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_apply_all_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    // Activate allocates a text block of 10. Every layout then points the text at one of two game
    // strings, so the shown state follows the switch without a separate message.
    if (msg == uimsg::activate)
        call(rdram, ctx, obj_alloc_text, {obj, 10});
    else if (msg == uimsg::layout)
        vexo::store_u32(rdram, obj + uiobj::text,
                        vexo::load_u32(rdram, ms::ui_edit_apply_all) != 0 ? apply_all_on_text : apply_all_off_text);
    vexo::return_s32(ctx, 0);
}

}  // namespace game
