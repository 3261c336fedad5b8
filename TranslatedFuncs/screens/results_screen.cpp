// The match results screen: one row per contestant in rank order, each with its controller
// label, portrait, name and a 3D pose model chosen by the rank of its side, and a winner line
// worded at random from the tie table, the single winner's or the winning side's phrases. The
// row widgets learn their contestant through message 200.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "results_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace mr = match_rec;
namespace ps = player_slot;
namespace rs = results_screen;

constexpr std::uint32_t row_templates = 0x0043B5E0;
// Passed with row_templates to ui_obj_create, which builds each results row from them.
constexpr std::uint32_t row_template_count = 16;
constexpr std::uint32_t model_viewport_handler = 0x00439A20;

// msg_contestant carries a contestant number in its first argument to a row's widgets.
// msg_winner_line is sent to the screen once its rows exist.
constexpr std::uint32_t msg_contestant = 200;
constexpr std::uint32_t msg_winner_line = 201;

// Ids inside a row and on the screen.
constexpr std::uint32_t cursor_target_id = 9;
constexpr std::uint32_t port_label_id = 10;
constexpr std::uint32_t portrait_id = 12;
constexpr std::uint32_t name_id = 13;
constexpr std::uint32_t pose_holder_id = 14;
constexpr std::uint32_t winner_line_id = 8;

constexpr std::uint32_t row_style = 0x10;
constexpr std::uint32_t row_y = 0x800F7900;
// Four label-address words, one per controller port, read by port index.
constexpr std::uint32_t port_labels = 0x800F7870;
constexpr std::uint32_t computer_label = 0x800F35B4;
constexpr std::uint32_t port_count = 4;
constexpr std::uint32_t person_text_style = 5;
constexpr std::uint32_t computer_text_style = 6;
// The portrait shown is this number plus the contestant's marker byte.
constexpr std::int32_t first_portrait = 3299;
constexpr std::uint32_t roster_name = 0x08;
constexpr std::uint32_t side_name = 0x04;

// Pose models and their parameter floats.
constexpr std::uint32_t pose_sole_winner = 3702;
constexpr std::uint32_t pose_second = 3703;
constexpr std::uint32_t pose_third = 3704;
constexpr std::uint32_t pose_shared_winner = 3705;
constexpr std::uint32_t pose_last = 3706;
constexpr std::uint32_t pose_plain = 0x800F78FC;
constexpr std::uint32_t pose_sole_winner_speed = 0x800F7904;
constexpr std::uint32_t pose_shared_winner_speed = 0x800F7908;
constexpr std::uint32_t pose_shared_winner_word = 0x800F790C;
constexpr std::uint32_t pose_last_speed = 0x800F7910;
constexpr std::uint32_t pose_second_speed = 0x800F7914;
constexpr std::uint32_t pose_second_word = 0x800F7918;
constexpr std::uint32_t pose_third_speed = 0x800F791C;

// Seven phrase words each: a single winner, a winning side of several, a shared first place.
constexpr std::uint32_t single_winner_phrases = 0x00413900;
constexpr std::uint32_t side_winner_phrases = 0x00413A34;
constexpr std::uint32_t shared_first_phrases = 0x00413AE4;
// The top bound passed to rand_range when picking the phrase index.
constexpr std::uint32_t last_phrase = 6;

// The ready mark, the side box and their constants.
constexpr std::int32_t ready_mark_image = 3350;
constexpr std::uint32_t ready_mark_on_scale = 0x800F7994;
constexpr std::uint32_t ready_mark_off_scale = 0x800F7998;
constexpr std::uint32_t side_box_opacity = 0x800F799C;
constexpr std::uint32_t text20_length = 20;

using screen_helpers::call;
using screen_helpers::put;
using screen_helpers::u32;

std::uint8_t u8(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u8(rdram, addr); }

// A non-zero flag byte in the match record skips the pose models and leaves the winner line
// unwritten.
bool no_ceremony(const std::uint8_t* rdram) { return u8(rdram, mr::at(mr::flag_32)) != 0; }

// The three words passed through a stack frame to the model viewport when it is created: the model
// number and two words taken from game data.
struct Pose {
    std::uint32_t model;
    std::uint32_t speed;
    std::uint32_t word;
};

// The pose of a contestant whose side holds `rank`, shared by `holders` sides, `worst` the
// lowest rank given.
Pose pose_for(const std::uint8_t* rdram, std::int32_t rank, std::int32_t holders, std::int32_t worst) {
    if (rank == 1 && holders == 1) return {pose_sole_winner, u32(rdram, pose_sole_winner_speed), 0};
    if (rank == 1 && holders > 1)
        return {pose_shared_winner, u32(rdram, pose_shared_winner_speed), u32(rdram, pose_shared_winner_word)};
    // This is tested before ranks 3 and 2, so a lone side in the worst place gets the last pose
    // even when that place is 2 or 3. For example, with two sides ranked 1 and 2 and worst rank 2,
    // the second side gets pose_last.
    if (rank == worst && holders == 1) return {pose_last, u32(rdram, pose_last_speed), u32(rdram, pose_plain)};
    if (rank == 3) return {pose_third, u32(rdram, pose_third_speed), u32(rdram, pose_plain)};
    if (rank == 2) return {pose_second, u32(rdram, pose_second_speed), u32(rdram, pose_second_word)};
    // Every other case, such as rank 4 when it is not the worst, gets the last model with the
    // plain word for both values.
    return {pose_last, u32(rdram, pose_plain), u32(rdram, pose_plain)};
}

void add_pose_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t row, std::uint32_t contestant) {
    const std::uint32_t side = u8(rdram, ps::record(contestant) + ps::second_group);
    // Side numbers start at 1; a contestant whose side is outside 1..side_slots gets no model.
    if (side < 1 || side > mr::side_slots) return;
    const std::int32_t rank = u8(rdram, mr::side_entry(mr::side_rank, side, 1));
    // rank_sizes is indexed from rank 1, so rank 1 reads its first byte. A rank outside
    // 1..max_sides counts as held by no side.
    const std::int32_t holders = rank >= 1 && rank <= static_cast<std::int32_t>(mr::max_sides)
                                     ? u8(rdram, mr::at(mr::rank_sizes) + static_cast<std::uint32_t>(rank - 1))
                                     : 0;
    const std::int32_t worst = vexo::load_s8(rdram, mr::at(mr::worst_rank));
    const Pose pose = pose_for(rdram, rank, holders, worst);
    const std::uint32_t holder = call(rdram, ctx, obj_find_by_id, {row, pose_holder_id});
    if (holder == 0) return;
    // The frame lasts for the rest of this function, which includes the create call that receives
    // its address.
    abi::StackFrame frame(ctx, 12);
    put(rdram, frame.at(0), pose.model);
    put(rdram, frame.at(4), pose.speed);
    put(rdram, frame.at(8), pose.word);
    const std::uint32_t model = call(rdram, ctx, ui_obj_create_handler, {0, model_viewport_handler, frame.at(0)});
    call(rdram, ctx, ui_obj_attach, {holder, model});
}

void build_row(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t p) {
    const std::uint32_t rec = ps::record(p);
    // The roster record is found from the contestant's marker byte; a result of 0 leaves the name
    // unset below.
    const std::uint32_t roster = call(rdram, ctx, find_record28, {u8(rdram, rec + ps::marker)});
    // The row id is the contestant number plus one; scr_results_row_handler and parent_contestant
    // subtract the one again.
    const std::uint32_t row = call(rdram, ctx, scr_results_row_create, {p + 1});
    call(rdram, ctx, ui_obj_attach, {screen, row});
    put(rdram, row + uiobj::style, u32(rdram, row + uiobj::style) | row_style);
    put(rdram, row + uiobj::rel_y, u32(rdram, row_y));

    const bool person = u8(rdram, rec + ps::controlled) != 0;
    if (const std::uint32_t label = call(rdram, ctx, obj_find_by_id, {row, port_label_id}); label != 0) {
        const std::int32_t port = vexo::load_s8(rdram, rec + ps::control_entry);
        // Only a person on port 0..3 gets a port label; computers and out-of-range ports show the
        // computer label. The text style depends on the controlled flag alone.
        const bool has_port = person && port >= 0 && port < static_cast<std::int32_t>(port_count);
        put(rdram, label + uiobj::text2,
            has_port ? u32(rdram, port_labels + 4 * static_cast<std::uint32_t>(port)) : computer_label);
        put(rdram, label + uiobj::text_style, person ? person_text_style : computer_text_style);
    }
    if (const std::uint32_t portrait = call(rdram, ctx, obj_find_by_id, {row, portrait_id}); portrait != 0) {
        vexo::store_u16(rdram, portrait + uiobj::image,
                        static_cast<std::uint16_t>(first_portrait + u8(rdram, rec + ps::marker)));
        put(rdram, portrait + uiobj::image_frame, 0);
    }
    if (const std::uint32_t name = call(rdram, ctx, obj_find_by_id, {row, name_id}); name != 0 && roster != 0)
        put(rdram, name + uiobj::text2, u32(rdram, roster + roster_name));

    // Recomputes the ranking before add_pose_model reads ranks, sizes and the worst rank from the
    // match record.
    call(rdram, ctx, match_update_ranking, {});
    if (!no_ceremony(rdram)) add_pose_model(rdram, ctx, row, p);
    // Sent last, after every widget exists, so the ready mark and the score text learn which
    // contestant they show.
    call(rdram, ctx, ui_obj_send_descendants, {row, msg_contestant, p, 0});
}

void build_rows(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    // Holds one word per contestant slot, which rec264_rank_order fills with contestant numbers in
    // rank order.
    abi::StackFrame frame(ctx, 4 * ps::count);
    const std::uint32_t list = frame.at(0);
    const std::uint32_t n = call(rdram, ctx, rec264_rank_order, {list});
    // Both the returned count and each entry are checked against the slot count, so a bad entry
    // skips its row.
    for (std::uint32_t i = 0; i < n && i < ps::count; ++i) {
        const std::uint32_t p = u32(rdram, list + 4 * i);
        if (p >= 1 && p <= ps::count) build_row(rdram, ctx, screen, p);
    }
    // The winner line is requested by message only after all rows are built; the screen handler
    // writes it.
    call(rdram, ctx, obj_send_message, {screen, msg_winner_line, 0, 0});
}

// Reads word k of a phrase table and returns what ptr_or_default makes of it, not the raw word.
std::uint32_t phrase(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t k) {
    return call(rdram, ctx, ptr_or_default, {u32(rdram, table + 4 * k)});
}

void write_winner_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    // The ranking call's result is compared with 2 below as the number of sides; the first
    // rank_order word is the leading side.
    const auto sides = static_cast<std::int32_t>(call(rdram, ctx, match_update_ranking, {}));
    const std::uint32_t leader = u32(rdram, mr::at(mr::rank_order));
    const std::uint32_t line = call(rdram, ctx, obj_find_by_id, {screen, winner_line_id});
    // A screen without its line object has nowhere to write the line.
    if (line == 0) return;
    // The text block is allocated before any early return, so a skipped line still has its text.
    const std::uint32_t text = call(rdram, ctx, obj_alloc_text, {line, 0});
    abi::StackFrame frame(ctx, 4 * ps::count);
    const std::uint32_t list = frame.at(0);
    call(rdram, ctx, rec264_rank_order, {list});
    // With the no-ceremony flag set or fewer than two sides, the text stays as allocated and the
    // phrase index is not stored.
    if (no_ceremony(rdram) || sides < 2) return;

    const auto k = call(rdram, ctx, rand_range, {0, last_phrase});
    // A first place held by more than one side gets a shared-first phrase with no name.
    if (u8(rdram, mr::at(mr::rank_sizes)) > 1) {
        call(rdram, ctx, strcpy, {text, phrase(rdram, ctx, shared_first_phrases, k)});
    } else {
        std::uint32_t name = 0;
        std::uint32_t table = side_winner_phrases;
        // The leader is a single winner when its side entry records exactly one member. The name
        // is then the first ranked contestant's roster name; otherwise it is the side record's
        // name.
        const bool single =
            leader >= 1 && leader <= mr::side_slots && u8(rdram, mr::side_entry(mr::side_sizes, leader, 1)) == 1;
        if (single) {
            table = single_winner_phrases;
            const std::uint32_t first = u32(rdram, list);
            const std::uint32_t roster =
                call(rdram, ctx, find_record28,
                     {first >= 1 && first <= ps::count ? u8(rdram, ps::record(first) + ps::marker) : 0u});
            if (roster != 0) name = u32(rdram, roster + roster_name);
        } else {
            const std::uint32_t side = call(rdram, ctx, find_record8, {leader});
            if (side != 0) name = u32(rdram, side + side_name);
        }
        call(rdram, ctx, strcpy, {text, phrase(rdram, ctx, table, k)});
        // The name also goes through ptr_or_default, so an unset name of 0 reaches that call
        // rather than text_compose directly.
        call(rdram, ctx, text_compose, {text, call(rdram, ctx, ptr_or_default, {name}), 0});
    }
    // The chosen index is kept in results_phrase only when a line was written.
    put(rdram, rs::results_phrase, k);
}

// A widget's contestant is its parent row's id minus one. With no parent the result is 0, which
// is_contestant rejects.
std::uint32_t parent_contestant(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t parent = u32(rdram, obj + uiobj::parent);
    return parent != 0 ? u32(rdram, parent + uiobj::id) - 1 : 0;
}

bool is_contestant(std::uint32_t p) { return p >= 1 && p <= ps::count; }

}  // namespace

// Activate builds the rows, and the last step of that sends msg_winner_line back to this handler.
GAME_FUNCTION(scr_results_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::activate)
        build_rows(rdram, ctx, screen);
    else if (msg == msg_winner_line)
        write_winner_line(rdram, ctx, screen);
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_results_row_create) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    // Returns the new row, or 0 if creation fails, in which case no id is written.
    const std::uint32_t row = call(rdram, ctx, ui_obj_create, {row_templates, row_template_count, 0});
    if (row != 0) put(rdram, row + uiobj::id, id);
    vexo::return_s32(ctx, static_cast<std::int32_t>(row));
}

GAME_FUNCTION(scr_results_row_handler) {
    const std::uint32_t row = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::activate) {
        // Undoes the plus one that build_row added to the id.
        const std::uint32_t p = u32(rdram, row + uiobj::id) - 1;
        // Person-controlled rows get a bracket cursor and focus their child 9. Other rows lose the
        // focusable bit.
        if (is_contestant(p) && u8(rdram, ps::record(p) + ps::controlled) != 0) {
            const std::uint32_t cursor = call(rdram, ctx, ui_cursor_brackets_create, {});
            call(rdram, ctx, ui_obj_attach, {row, cursor});
            put(rdram, row + uiobj::cursor, cursor);
            call(rdram, ctx, ui_focus_child_by_id, {row, cursor_target_id});
        } else {
            put(rdram, row + uiobj::style, u32(rdram, row + uiobj::style) & ~uiobj::style_focusable);
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_results_ready_mark_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    // Four bytes of local data keep the contestant delivered by msg_contestant for later layouts.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, 4});
    if (local != 0 && msg == msg_contestant) {
        put(rdram, local, vexo::arg_u32(ctx, 2));
    } else if (local != 0 && msg == uimsg::layout) {
        const std::uint32_t p = u32(rdram, local);
        // Before its contestant is known the mark stands for nobody and stays off.
        const bool on =
            is_contestant(p) && (u8(rdram, ps::record(p) + ps::computer) != 0 || u32(rdram, rs::ready_flag(p)) != 0);
        vexo::store_u16(rdram, obj + uiobj::image, static_cast<std::uint16_t>(ready_mark_image));
        put(rdram, obj + uiobj::image_frame, 0);
        // The mark shows the same image whether on or off, with a different opacity word for each
        // state. Once on, it also stops being focusable.
        put(rdram, obj + uiobj::opacity, u32(rdram, on ? ready_mark_on_scale : ready_mark_off_scale));
        if (on) put(rdram, obj + uiobj::style, u32(rdram, obj + uiobj::style) & ~uiobj::style_focusable);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_results_side_box_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t p = parent_contestant(rdram, obj);
    // Drawn only for a valid contestant. The border's opacity is the widget's effective opacity
    // times the game data factor, passed as float bits, and find_record8 of the contestant's side
    // number is passed as the second argument.
    if (vexo::arg_u32(ctx, 1) == uimsg::draw && is_contestant(p)) {
        const std::uint32_t side = u8(rdram, ps::record(p) + ps::second_group);
        const float opacity = vexo::load_f32(rdram, obj + uiobj::eff_opacity) * vexo::load_f32(rdram, side_box_opacity);
        call(rdram, ctx, gfx2d_draw_border,
             {obj + uiobj::x, call(rdram, ctx, find_record8, {side}), std::bit_cast<std::uint32_t>(opacity), 0, 0, 1, 1,
              1});
    }
    vexo::return_s32(ctx, 0);
}

// Both text20 handlers allocate a text block of text20_length on create and do nothing else.
GAME_FUNCTION(scr_results_text20_handler_a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::create) call(rdram, ctx, obj_alloc_text, {obj, text20_length});
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_results_text20_handler_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::create) call(rdram, ctx, obj_alloc_text, {obj, text20_length});
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_results_score_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t p = vexo::arg_u32(ctx, 2);
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, text20_length});
    } else if (msg == msg_contestant && is_contestant(p)) {
        const std::uint32_t text = u32(rdram, obj + uiobj::text);
        // The value shown is text_format_value of the selected game mode and the contestant's key1
        // word.
        const std::uint32_t value =
            call(rdram, ctx, text_format_value,
                 {u32(rdram, game_state::state_selected_mode), u32(rdram, ps::record(p) + ps::key1)});
        // The text pointer is read from the object each time; if none was allocated, the formatted
        // value is not copied.
        if (text != 0) call(rdram, ctx, strcpy, {text, value});
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
