// The four-row toggle screen: the view mode of the chosen large record and two flags switch
// between two states, and a row opens a further screen.

#include <cstdint>

#include "../core/texview_records.hpp"
#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "menu_screen_steps.hpp"
#include "record_editor_rows.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ms = menu_screen;
using ms::call;

constexpr std::uint32_t tree_templates = 0x00432EB0;
constexpr std::uint32_t further_templates = 0x00432A14;
constexpr std::uint32_t template_count = 3;
constexpr std::uint32_t push_kind = 12;
constexpr std::uint32_t all_ports = 15;

constexpr std::int32_t eye_view = 1;
constexpr std::int32_t orbit_view = 2;

// Game data texts.
constexpr std::uint32_t no_record_text = 0x800F6A30;
constexpr std::uint32_t eye_view_text = 0x800F6A34;
constexpr std::uint32_t orbit_view_text = 0x800F6A38;
constexpr std::uint32_t flag_a_on_text = 0x800F6A40;
constexpr std::uint32_t flag_a_off_text = 0x800F6A48;
constexpr std::uint32_t flag_b_on_text = 0x800F35A4;
constexpr std::uint32_t flag_b_off_text = 0x800F35A8;

constexpr editor_rows::Row rows[] = {
    {0x00432FD4, 0x00433098, 0x800F6D78},
    {0x00433130, 0x00433188, 0x800F6D80},
    {0x0043356C, 0, 0x800F6D6C},
    {0x004331C0, 0x00433218, 0x800F6D88},
};

bool is_switch(std::uint32_t msg) {
    return msg == uimsg::action_a || msg == uimsg::action_b || msg == uimsg::navigate_left ||
           msg == uimsg::navigate_right;
}

void switch_flag(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t flag) {
    if (is_switch(vexo::arg_u32(ctx, 1))) {
        vexo::store_u32(rdram, flag, vexo::load_u32(rdram, flag) == 0 ? 1 : 0);
        call(rdram, ctx, ui_play_sound_516, {});
    }
    vexo::return_s32(ctx, 0);
}

void show_flag(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t flag, std::uint32_t word, std::uint32_t on,
               std::uint32_t off) {
    if (vexo::arg_u32(ctx, 1) == uimsg::layout)
        vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + word, vexo::load_u32(rdram, flag) != 0 ? on : off);
    vexo::return_s32(ctx, 0);
}

}  // namespace

GAME_FUNCTION(scr_tree_create_b) {
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {tree_templates, template_count, 0})));
}

GAME_FUNCTION(scr_toggle_screen_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::activate)
        for (const editor_rows::Row& r : rows) editor_rows::build(rdram, ctx, screen, r);
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_toggle_mode_handler) {
    if (is_switch(vexo::arg_u32(ctx, 1))) {
        const std::uint32_t rec = ms::chosen_large_record(rdram);
        if (rec != 0) {
            const std::int32_t mode = vexo::load_s32(rdram, rec + bigrec::view_mode);
            if (mode == eye_view || mode == orbit_view)
                vexo::store_u32(rdram, rec + bigrec::view_mode, mode == eye_view ? orbit_view : eye_view);
            call(rdram, ctx, ui_play_sound_516, {});
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_mode_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const std::uint32_t rec = ms::chosen_large_record(rdram);
        std::uint32_t text = no_record_text;
        if (rec != 0)
            text = vexo::load_s32(rdram, rec + bigrec::view_mode) == eye_view ? eye_view_text : orbit_view_text;
        vexo::store_u32(rdram, obj + uiobj::text, text);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_toggle_a_handler) { switch_flag(rdram, ctx, ms::ui_toggle_flag_a); }
GAME_FUNCTION(scr_toggle_b_handler) { switch_flag(rdram, ctx, texview::enabled); }

GAME_FUNCTION(scr_toggle_a_text_handler) {
    show_flag(rdram, ctx, ms::ui_toggle_flag_a, uiobj::text, flag_a_on_text, flag_a_off_text);
}

// The texture viewer's switch shows its state through the object's second text word.
GAME_FUNCTION(scr_toggle_b_text_handler) {
    show_flag(rdram, ctx, texview::enabled, uiobj::text2, flag_b_on_text, flag_b_off_text);
}

GAME_FUNCTION(scr_open_screen_handler) {
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::action_a || msg == uimsg::action_b) {
        const std::uint32_t further = call(rdram, ctx, ui_obj_create, {further_templates, template_count, 0});
        call(rdram, ctx, ui_defer_and_drop, {1});
        call(rdram, ctx, ui_push_screen, {further, push_kind, all_ports});
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
