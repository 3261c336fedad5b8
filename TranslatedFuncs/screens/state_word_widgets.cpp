// Widgets of the set-up screens that show or change one word of the game state: the item
// preset cycler with its custom slot, the switch of the word that holds 100 or 0, labels and
// texts composed from state words, a pulsing object, a box in a side's colour and the strip of
// the players in participant order.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/section0_table_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../gfx/front_records.hpp"
#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace ob = uiobj;
namespace t = s0table;
using math::bits;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// Handlers for the set-up screens that read or change single words of the game state and reflect
// them in labels, text buffers, opacity, inactivity or drawn borders. Label widgets set their
// second text word on the layout message; text widgets share text_widget, which allocates a buffer
// on creation and fills it on layout through a per-widget lambda. Several widgets read flags from
// the selected mode's record via mode_byte and the mode's table entry, so they all follow
// gs::state_selected_mode. The pulse and colour box keep their own state in object local data, the
// player strip builds rows on activation, and its B action defers the step that opens the set-up.
constexpr std::int32_t custom_preset = 11;
constexpr std::int32_t percent_full = 100;

namespace me = front_records::mode_entry;

constexpr std::uint32_t percent_on_label = 0x800F35A4;
constexpr std::uint32_t off_text = 0x800F35A8;
constexpr std::uint32_t extra_minutes_format = 0x800F3778;
constexpr std::uint32_t minutes_format_reset = 0x800F4214;
constexpr std::uint32_t minutes_format = 0x800F4228;
constexpr std::uint32_t extra_until_decided = 0x800F423C;
constexpr std::uint32_t no_minutes_text = 0x800F42D4;
constexpr std::int32_t extra_minutes_most = 10;
constexpr std::int32_t extra_until_decided_value = 11;

constexpr std::uint32_t pulse_peak = 0x800F7860;   // f32
constexpr std::uint32_t box_opacity = 0x800F7864;  // f32
constexpr std::uint32_t rows_spread = 0x800F7868;  // f32
constexpr float pulse_rise_time = 0.6f;
constexpr std::uint32_t open_setup_step = 0x0041959C;  // ui_step_open_setup

// The pulse's tween and the box's side id, in the objects' local data.
constexpr std::uint32_t tween_start = 0x0;
constexpr std::uint32_t tween_current = 0x4;
constexpr std::uint32_t tween_target = 0x8;
constexpr std::uint32_t tween_size = 16;
constexpr std::uint32_t box_side = 0x0;
constexpr std::uint32_t box_local_size = 4;

using screen_helpers::call;

// Read directly from the state, so every widget here reflects the selection at the moment it
// handles its message.
std::uint32_t selected_mode(const std::uint8_t* rdram) { return load_u32(rdram, gs::state_selected_mode); }

// A byte of the selected mode's record, 0 when the mode has none.
std::uint8_t mode_byte(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    const std::uint32_t record = call(rdram, ctx, find_record48, {selected_mode(rdram)});
    // A missing record counts as a zero flag, which makes the text widgets show their off texts
    // and the percent switch show as disabled.
    return record == 0 ? 0 : vexo::load_u8(rdram, record + field);
}

// No groups, or as many groups as active players: nobody shares a side.
bool plain_sides(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t groups = call(rdram, ctx, rec264_count_groups);
    // The group count is compared with whatever mode_flag_test returns; equal counts, or no groups
    // at all, count as plain sides.
    return groups == 0 || groups == call(rdram, ctx, mode_flag_test);
}

void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    // Copies in 4-byte steps, so a byte count that is not a multiple of 4 copies one extra partial
    // word's worth up to the next multiple.
    for (std::uint32_t i = 0; i < bytes; i += 4) store_u32(rdram, to + i, load_u32(rdram, from + i));
}

void set_label(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t label) {
    store_u32(rdram, obj + ob::text2, label);
}

// The text buffer a text widget made on creation, 0 when it has none.
std::uint32_t text_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // The buffer pointer is read through obj_field_3c rather than straight from the object, and a
    // 0 result means no buffer was allocated.
    return call(rdram, ctx, obj_field_3c, {obj});
}

// The text widgets make their buffer on message 1 and fill it on message 6.
template <typename Fill>
void text_widget(std::uint8_t* rdram, MipsContext* ctx, Fill fill) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::create) call(rdram, ctx, obj_alloc_text, {obj, 0});
    // Filling happens on every layout message, so the text is rebuilt from the state each time the
    // screen lays out.
    if (msg == uimsg::layout) {
        const std::uint32_t text = text_of(rdram, ctx, obj);
        if (text != 0) fill(text);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace

// Left and right step the preset 1..11 round; 11 is the player's own settings, kept aside while
// another preset is shown and brought back when 11 is chosen again.
GAME_FUNCTION(scr_item_preset_cycle_handler) {
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        const std::uint32_t kind = gs::state_item_settings + gs::item_settings::kind;
        const std::int32_t old = load_s32(rdram, kind);
        // Stepping wraps at both ends: from 1 left gives 0, which becomes 11; from 11 right gives
        // 12, which becomes 1.
        std::int32_t next = old + (msg == uimsg::navigate_left ? -1 : 1);
        if (next <= 0) next = custom_preset;
        if (next > custom_preset) next = 1;
        // The custom settings are saved before anything overwrites the live settings, so leaving
        // 11 keeps the player's own values in the saved copy.
        if (old == custom_preset)
            copy_words(rdram, gs::state_item_settings_saved, gs::state_item_settings, gs::item_settings::size);
        // Coming back to 11 restores the saved copy; any other preset has its defaults written
        // over the live settings by state_item_settings_defaults.
        if (next == custom_preset)
            copy_words(rdram, gs::state_item_settings, gs::state_item_settings_saved, gs::item_settings::size);
        else
            call(rdram, ctx, state_item_settings_defaults, {gs::state_item_settings, static_cast<std::uint32_t>(next)});
        // The kind word is written last, after the settings, so it ends as next even if the
        // restored copy or the defaults wrote a different kind into the live settings.
        store_u32(rdram, kind, static_cast<std::uint32_t>(next));
        call(rdram, ctx, ui_play_sound_516);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_item_preset_label_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout)
        set_label(rdram, obj, call(rdram, ctx, item_preset_label, {load_u32(rdram, gs::state_item_settings)}));
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_mode_label_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const std::uint32_t entry = call(rdram, ctx, id_table28_slot, {selected_mode(rdram)});
        if (entry != 0) set_label(rdram, obj, load_u32(rdram, entry + me::label));
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_entry_label_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const std::uint32_t entry = call(rdram, ctx, table24_entry, {load_u32(rdram, gs::state_entry_current)});
        // The entry is used without a zero check, so table24_entry must return a valid entry for
        // the current index.
        set_label(rdram, obj, load_u32(rdram, entry + t::table24_name));
    }
    vexo::return_s32(ctx, 0);
}

// Grows from nothing to full size, then swings between the peak and nothing as long as it is
// updated.
GAME_FUNCTION(scr_scale_pulse_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::activate || msg == uimsg::tick) {
        // The tween lives in 16 bytes of the object's local data and is set up afresh on every
        // activation.
        const std::uint32_t tween = call(rdram, ctx, obj_local_data, {obj, tween_size});
        if (msg == uimsg::activate) {
            // The first leg runs from 0 to 1 over 0.6, after which the tick branch swings between
            // 0 and the peak.
            call(rdram, ctx, tween1_init, {tween, bits(0.0f), bits(1.0f), bits(pulse_rise_time)});
        } else {
            const std::uint32_t peak = load_u32(rdram, pulse_peak);
            // The word pointed to by the third argument is the step passed to tween1_step; a
            // nonzero result means the current leg is over.
            if (call(rdram, ctx, tween1_step, {tween, load_u32(rdram, vexo::arg_u32(ctx, 2)), peak}) != 0) {
                // A finished leg that was rising (target above start) is followed by a fall from
                // the peak to 0 that also takes the peak value as its time; a falling leg is
                // followed by a rise from 0 to the peak over 0.6.
                const bool rising =
                    vexo::load_f32(rdram, tween + tween_target) > vexo::load_f32(rdram, tween + tween_start);
                if (rising)
                    call(rdram, ctx, tween1_init, {tween, peak, bits(0.0f), peak});
                else
                    call(rdram, ctx, tween1_init, {tween, bits(0.0f), peak, bits(pulse_rise_time)});
            }
            store_u32(rdram, obj + ob::opacity, load_u32(rdram, tween + tween_current));
        }
    }
    vexo::return_s32(ctx, 0);
}

// A box over the object's rectangle in the colour of the side it was created for.
GAME_FUNCTION(scr_colour_box_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::int32_t result = 0;
    if (msg == uimsg::create) {
        // The third argument of the create message is stored as the side whose colour the box
        // uses.
        store_u32(rdram, call(rdram, ctx, obj_local_data, {obj, box_local_size}) + box_side, a2);
    } else if (msg == uimsg::draw) {
        // The draw message is first passed to obj_call_handler, then the border is drawn over that
        // result.
        call(rdram, ctx, obj_call_handler, {obj, uimsg::draw, a2, a3});
        const std::uint32_t side = load_u32(rdram, call(rdram, ctx, obj_local_data, {obj, box_local_size}) + box_side);
        const std::uint32_t colour = call(rdram, ctx, find_record8, {side});
        // The border's opacity is the object's effective opacity scaled by the box_opacity factor,
        // so a half-faded object gives half of that factor.
        const float opacity = vexo::load_f32(rdram, obj + ob::eff_opacity) * vexo::load_f32(rdram, box_opacity);
        // Sides with no colour record get no border, but the draw message is still reported as
        // handled.
        if (colour != 0) call(rdram, ctx, gfx2d_draw_border, {obj + ob::x, colour, bits(opacity), 0, 0, 1, 1, 1});
        // Only the draw message returns 1; creation and all other messages return 0.
        result = 1;
    }
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(scr_player_rows_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::activate) {
        // 16 bytes of stack hold the list that state_list_players_by_group fills, and its return
        // is the count passed to the row builder.
        abi::StackFrame list(ctx, 16);
        const std::uint32_t n = call(rdram, ctx, state_list_players_by_group, {list.at(0)});
        // Row and box ids start at 0 here, unlike the ranking rows, which start at 4 and 8.
        call(rdram, ctx, player_rows_build, {obj, list.at(0), n, 1, 0, 0, load_u32(rdram, rows_spread)});
    } else if (msg == uimsg::action_b) {
        // The deferred set-up step is queued after ui_defer_and_drop is called with 0, and then
        // obj_send_message3 is called on the strip.
        call(rdram, ctx, ui_defer_and_drop, {0});
        call(rdram, ctx, ui_defer_call, {open_setup_step});
        call(rdram, ctx, obj_send_message3, {obj});
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_setup_limit_text_handler) {
    text_widget(rdram, ctx, [&](std::uint32_t text) {
        const std::uint32_t mode = selected_mode(rdram);
        const std::uint32_t limit = load_u32(rdram, gs::state_mode_limit);
        const std::uint32_t entry = call(rdram, ctx, id_table28_slot, {mode});
        // Without a table entry for the mode the buffer is left as it was.
        if (entry == 0) return;
        // A nonzero limit takes the entry's limit format, zero the no-limit format; ptr_or_default
        // stands between that word and strcpy.
        const std::uint32_t format = load_u32(rdram, entry + (limit != 0 ? me::limit_format : me::no_limit_format));
        call(rdram, ctx, strcpy, {text, call(rdram, ctx, ptr_or_default, {format})});
        call(rdram, ctx, text_compose, {text, call(rdram, ctx, text_format_value, {mode, limit}), 0});
    });
}

GAME_FUNCTION(scr_mode_minutes_text_handler) {
    text_widget(rdram, ctx, [&](std::uint32_t text) {
        // Modes whose record sets time_reset use the reset variant of the minutes format.
        const bool resets = mode_byte(rdram, ctx, gs::mode_data::time_reset) != 0;
        const std::int32_t minutes = load_s32(rdram, gs::state_mode_minutes);
        // Zero or negative minutes show the no-minutes text instead of a formatted count.
        if (minutes > 0) {
            call(rdram, ctx, strcpy, {text, resets ? minutes_format_reset : minutes_format});
            call(rdram, ctx, text_compose_fmt, {text, static_cast<std::uint32_t>(minutes), 0});
        } else {
            call(rdram, ctx, strcpy, {text, no_minutes_text});
        }
    });
}

GAME_FUNCTION(scr_extra_minutes_text_handler) {
    text_widget(rdram, ctx, [&](std::uint32_t text) {
        // Extra time counts as on only when the mode allows it and a positive match length is set.
        const bool on =
            mode_byte(rdram, ctx, gs::mode_data::extra_time) != 0 && load_s32(rdram, gs::state_mode_minutes) > 0;
        const std::int32_t extra = load_s32(rdram, gs::state_extra_minutes);
        // Values 1 to 10 are formatted as minutes, and 11 shows the until-decided text.
        if (on && extra >= 1 && extra <= extra_minutes_most) {
            call(rdram, ctx, strcpy, {text, extra_minutes_format});
            call(rdram, ctx, text_compose_fmt, {text, static_cast<std::uint32_t>(extra), 0});
        } else if (on && extra == extra_until_decided_value) {
            call(rdram, ctx, strcpy, {text, extra_until_decided});
        } else if (!on || extra == 0) {
            call(rdram, ctx, strcpy, {text, off_text});
        }
    });
}

// Switches the word between 100 and 0 (any other value v becomes 100 - v); shown disabled while
// the mode does not share or nobody shares a side.
GAME_FUNCTION(scr_percent_switch_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::layout) {
        // The switch stays editable only when the mode's shares_percent flag is set and some
        // players share a side.
        const bool disabled = mode_byte(rdram, ctx, gs::mode_data::shares_percent) == 0 || plain_sides(rdram, ctx);
        call(rdram, ctx, ui_obj_set_inactive, {obj, disabled ? 1u : 0u});
    } else if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        const std::int32_t value = load_s32(rdram, gs::state_percent_switch);
        // Left and right do the same thing, so 100 becomes 0, 0 becomes 100 and 30 becomes 70.
        store_u32(rdram, gs::state_percent_switch, static_cast<std::uint32_t>(percent_full - value));
        call(rdram, ctx, ui_play_sound_516);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_percent_switch_label_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        // Uses the same conditions as the switch's disabled state, so a disabled switch always
        // reads as off, as does a value of 0.
        const bool on = mode_byte(rdram, ctx, gs::mode_data::shares_percent) != 0 && !plain_sides(rdram, ctx) &&
                        load_s32(rdram, gs::state_percent_switch) != 0;
        // The off text is the same string the extra minutes widget uses.
        set_label(rdram, obj, on ? percent_on_label : off_text);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
