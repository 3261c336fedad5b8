// The four-player set-up screen: four player panels that the controller ports join, the slot
// table binding ports to panels, and the moment when everybody taking part is ready, which
// either asks a question (one player alone, or everybody on one side) or goes on.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "setup_screen_records.hpp"
#include "setup_slot_records.hpp"
#include "setup_slots.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = setup_slots;
namespace rec = player_slot;
namespace su = setup_screen;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Root local data.
constexpr std::uint32_t pending_message = 0x0;  // s32, sent to the root when the timer runs out
constexpr std::uint32_t pending_timer = 0x4;    // f32 seconds
constexpr std::uint32_t extra_flag = 0x8;       // s32, the hidden combination was held at the start
constexpr std::uint32_t leaving = 0xC;          // s32, a prompt, start or exit has begun
// Covers the four 4-byte words above.
constexpr std::uint32_t local_size = 16;

// Template tables and their counts passed to ui_obj_create: one for the screen root, one for each
// player panel.
constexpr std::uint32_t screen_templates = 0x00428634;
constexpr std::uint32_t screen_template_count = 4;
constexpr std::uint32_t panel_templates = 0x00428784;
constexpr std::uint32_t panel_template_count = 24;
// For example, player 3's title gets id 14.
constexpr std::uint32_t panel_title_id = 12;  // renamed to 11 + the player
// Panels are attached under the object with this id, and each panel's own id is its player number
// plus 3, so player 1's panel gets id 4.
constexpr std::uint32_t panel_container_id = 3;
constexpr std::uint32_t ticker_id = 16;
// Passed unchanged to both shared handler helpers, in activate and in the changed message.
constexpr std::uint32_t screen_ports = 12;
constexpr std::uint32_t screen_kind = 4;
// Deferred in frame_step when no records are active, after the input block and leave countdown are
// set.
constexpr std::uint32_t leave_action = 0x00418868;
constexpr std::uint32_t screen_text = 0x00411410;

// The root's handler flags word and its bits.
constexpr std::uint32_t flag_started = 0x40000000;
// Cleared from each prompt popup's screen flags after it opens.
constexpr std::uint32_t popup_stack_flag = 0x4;

// The handler's own messages: a port joins a panel (player in a2, port in a3), the two prompt
// outcomes, and the exit request.
constexpr std::uint32_t msg_join = 201;
constexpr std::uint32_t msg_one_side = 211;
constexpr std::uint32_t msg_one_player = 212;
constexpr std::uint32_t msg_exit = 213;

// Prompts: text, sound, the content's y float.
struct Prompt {
    // message is what scr_setup_prompt returns; frame_step sends it to the root once the prompt's
    // delay has run out.
    std::uint32_t text, sound, y, message;
};
constexpr Prompt one_player_prompt{0x00412578, 11056, 0x800F6190, msg_one_player};
constexpr Prompt one_side_prompt{0x00412594, 11054, 0x800F6194, msg_one_side};
constexpr std::uint32_t prompt_fade = 0x800F6198;  // f32

// f32 game data.
constexpr std::uint32_t panel_height = 0x800F619C;
constexpr std::uint32_t panel_y = 0x800F61A0;
constexpr std::uint32_t leave_delay = 0x800F61A4;
constexpr std::uint32_t prompt_delay = 0x800F61A8;
constexpr std::uint32_t prompt_countdown = 0x800F61AC;
constexpr std::uint32_t start_countdown = 0x800F61B0;
constexpr std::uint32_t one_side_countdown = 0x800F61B4;
constexpr std::uint32_t one_player_countdown = 0x800F61B8;
constexpr std::uint32_t exit_prompt_delay = 0x800F61BC;
constexpr std::uint32_t exit_prompt_countdown = 0x800F61C0;

using screen_helpers::bits;
using screen_helpers::call;

// Player numbers run from 1 to ss::entry_count. Any other value, including no_player, fails.
bool valid_player(std::int32_t n) { return n >= 1 && n <= static_cast<std::int32_t>(ss::entry_count); }

// Reads a byte flag from player n's record. An out-of-range n gives false instead of reading a
// record.
bool record_flag(const std::uint8_t* rdram, std::int32_t n, std::uint32_t field) {
    return valid_player(n) && vexo::load_u8(rdram, rec::record(static_cast<std::uint32_t>(n)) + field) != 0;
}

void set_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset, std::uint32_t mask) {
    store_u32(rdram, obj + offset, load_u32(rdram, obj + offset) | mask);
}

// Built fresh for each handler call. table is read from the global slot-table pointer and is 0
// before create and after destroy. The entry accessors use table without checking it.
struct Screen {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t root, local, table;

    std::uint32_t entry(std::int32_t n) const { return ss::entry(table, static_cast<std::uint32_t>(n)); }
    std::int32_t port_of(std::int32_t n) const { return load_s32(rdram, entry(n) + ss::port); }
    std::uint32_t panel_of(std::int32_t n) const { return load_u32(rdram, entry(n) + ss::panel); }
    bool ready(std::int32_t n) const { return load_s32(rdram, entry(n) + ss::ready) != 0; }
    void set_ready(std::int32_t n, bool value) const { store_u32(rdram, entry(n) + ss::ready, value ? 1 : 0); }
    void set_port(std::int32_t n, std::int32_t port) const {
        store_u32(rdram, entry(n) + ss::port, static_cast<std::uint32_t>(port));
    }
    std::uint32_t send(std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0, std::uint32_t a3 = 0) const {
        return call(rdram, ctx, obj_send_message, {obj, msg, a2, a3});
    }
    // The player whose panel holds `port`, -1 when none does.
    std::int32_t holder_of(std::int32_t port) const {
        // Scans players 1 to entry_count in order and returns the first whose entry holds port.
        if (table == 0) return ss::no_player;
        for (std::int32_t n = 1; n <= static_cast<std::int32_t>(ss::entry_count); ++n)
            if (port_of(n) == port) return n;
        return ss::no_player;
    }
    void block_input() const {
        // Blocks input on the root of the tree that root belongs to, not on root itself.
        set_flags(rdram, call(rdram, ctx, ui_obj_root, {root}), uiobj::state, uiobj::state_input_blocked);
    }
    // Copies a countdown's raw float bits into the root's timer; its expiry arrives as
    // timer_expired.
    void set_countdown(std::uint32_t address) const { store_u32(rdram, root + uiobj::timer, load_u32(rdram, address)); }
};

void drop_port(const Screen& s, std::int32_t n) { ss::drop_port(s.rdram, s.ctx, s.table, n); }

// Wipes the slot entry but keeps its panel pointer. The player number is restored, the port is set
// to none, and the zero fill clears ready.
void reset_entry(const Screen& s, std::int32_t n) {
    const std::uint32_t panel = s.panel_of(n);
    vexo::fill_rdram(s.rdram, s.entry(n), 0, ss::entry_size);
    store_u32(s.rdram, s.entry(n) + ss::player, static_cast<std::uint32_t>(n));
    s.set_port(n, ss::no_port);
    store_u32(s.rdram, s.entry(n) + ss::panel, panel);
}

// Always binds with mode 2 and the screen root.
void rebind(const Screen& s, std::int32_t n, std::int32_t q) {
    ss::bind_port(s.rdram, s.ctx, s.table, n, q, 2, s.root);
}

// Blocks input, queues message for frame_step to send after delay, and starts the root's
// countdown.
void start_prompt_wait(const Screen& s, std::uint32_t message, std::uint32_t delay, std::uint32_t countdown) {
    s.block_input();
    store_u32(s.rdram, s.local + pending_message, message);
    store_u32(s.rdram, s.local + pending_timer, load_u32(s.rdram, delay));
    s.set_countdown(countdown);
}

// Builds one panel per player and fills its slot entry. A second pass then loads ready and port
// from the player records.
void activate(const Screen& s) {
    store_u32(s.rdram, su::marker_count, 0);
    const std::uint32_t container = call(s.rdram, s.ctx, obj_find_by_id, {s.root, panel_container_id});
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(ss::entry_count); ++n) {
        const std::uint32_t panel = call(s.rdram, s.ctx, scr_setup_panel_create, {static_cast<std::uint32_t>(n)});
        store_u32(s.rdram, panel + uiobj::rel_h, load_u32(s.rdram, panel_height));
        // Player 1's panel sits at relative y 0.0; every later panel takes the same panel_y value.
        store_u32(s.rdram, panel + uiobj::rel_y, n == 1 ? bits(0.0f) : load_u32(s.rdram, panel_y));
        store_u32(s.rdram, panel + uiobj::id, static_cast<std::uint32_t>(n) + panel_container_id);
        call(s.rdram, s.ctx, ui_obj_attach, {container, panel});
        vexo::fill_rdram(s.rdram, s.entry(n), 0, ss::entry_size);
        store_u32(s.rdram, s.entry(n) + ss::player, static_cast<std::uint32_t>(n));
        s.set_port(n, ss::no_port);
        store_u32(s.rdram, s.entry(n) + ss::panel, panel);
    }
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(ss::entry_count); ++n) {
        const std::uint32_t record = rec::record(static_cast<std::uint32_t>(n));
        store_u32(s.rdram, s.entry(n) + ss::player, static_cast<std::uint32_t>(n));
        // Computer players start ready. A controlled record takes its stored control entry as its
        // port; any other record has no port.
        s.set_ready(n, vexo::load_u8(s.rdram, record + rec::computer) != 0);
        s.set_port(n, vexo::load_u8(s.rdram, record + rec::controlled) != 0
                          ? vexo::load_s8(s.rdram, record + rec::control_entry)
                          : ss::no_port);
    }
    call(s.rdram, s.ctx, ui_handler_common_a, {s.root, 0, 0, 0, 0, screen_ports, screen_kind});
    call(s.rdram, s.ctx, ui_handler_common_c, {s.root, 1, 2, screen_ports, screen_kind});
    const std::uint32_t ticker = call(s.rdram, s.ctx, ui_ticker_create, {ticker_id, s.root, 2, bits(-1.0f)});
    call(s.rdram, s.ctx, ui_obj_attach, {s.root, ticker});
    // Resets the root's timer to 0 at the end of activation.
    store_u32(s.rdram, s.root + uiobj::timer, 0);
}

// dt_address points to the frame's time step as a float.
void frame_step(const Screen& s, std::uint32_t dt_address) {
    const float timer = load_f32(s.rdram, s.local + pending_timer);
    if (timer > 0.0f) {
        const float left = timer - load_f32(s.rdram, dt_address);
        store_f32(s.rdram, s.local + pending_timer, left);
        // Written as !(left > 0) so a timer reaching exactly zero also fires. For example, 0.05
        // left with a 0.1 step gives −0.05 and sends the message. The message is cleared before
        // sending so it fires only once.
        if (!(left > 0.0f)) {
            const std::uint32_t message = load_u32(s.rdram, s.local + pending_message);
            store_u32(s.rdram, s.local + pending_message, 0);
            if (message != 0) s.send(s.root, message);
        }
    }
    // Once the screen has started, leaving or prompting, the readiness check below is skipped.
    if ((load_u32(s.rdram, s.root + menu_screen::close_flags) & flag_started) != 0) return;
    // With no active records the screen leaves: input is blocked, the leave countdown starts, and
    // leave_action is deferred.
    if (call(s.rdram, s.ctx, rec264_count_active, {}) == 0) {
        s.block_input();
        s.set_countdown(leave_delay);
        set_flags(s.rdram, s.root, menu_screen::close_flags, flag_started);
        store_u32(s.rdram, s.local + leaving, 1);
        call(s.rdram, s.ctx, ui_defer_call, {leave_action});
        return;
    }
    // Counts players whose records are active and whose entries are ready. The screen moves on
    // only when this count equals mode_flag_test's result. For example, a result of 2 needs
    // exactly two such players.
    std::int32_t ready_players = 0;
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(ss::entry_count); ++n)
        if (record_flag(s.rdram, n, rec::active) && s.ready(n)) ++ready_players;
    if (ready_players != static_cast<std::int32_t>(call(s.rdram, s.ctx, mode_flag_test, {}))) return;
    s.block_input();
    set_flags(s.rdram, s.root, menu_screen::close_flags, flag_started);
    // A nonzero result is the message of an opened prompt, sent after prompt_delay. Zero means no
    // prompt was needed, and the start countdown runs.
    const std::uint32_t m = call(s.rdram, s.ctx, scr_setup_prompt, {});
    if (m == 0)
        s.set_countdown(start_countdown);
    else
        start_prompt_wait(s, m, prompt_delay, prompt_countdown);
    store_u32(s.rdram, s.local + leaving, 1);
    // The buttons held at this moment decide extra_flag; the changed message then turns every
    // record into a computer player.
    const std::uint32_t held = call(s.rdram, s.ctx, ui_active_buttons, {});
    if ((held & su::hidden_combination) == su::hidden_combination) store_u32(s.rdram, s.local + extra_flag, 1);
}

// Start on port p: join the panel of player p + 1, or leave the ready state there.
void start_button(const Screen& s, std::int32_t p, std::uint32_t a2, std::uint32_t a3) {
    // Port p belongs to player p + 1; no_port maps to no_player and the call does nothing.
    const std::int32_t n = p == ss::no_port ? ss::no_player : p + 1;
    if (!valid_player(n)) return;
    // An inactive or computer record is taken over by this port through a join message.
    if (!record_flag(s.rdram, n, rec::active) || record_flag(s.rdram, n, rec::computer)) {
        s.send(s.root, msg_join, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(p));
        return;
    }
    if (!s.ready(n)) {
        // An active human who is not ready: any panel that port p currently drives gets action_a
        // and a reset and loses its port. Then player n's own panel is reset and its slot
        // released.
        const std::int32_t k = s.holder_of(p);
        if (k != ss::no_player) {
            s.send(s.panel_of(k), uimsg::action_a, a2, a3);
            s.send(s.panel_of(k), ss::msg_reset_panel);
            drop_port(s, k);
        }
        s.send(s.panel_of(n), ss::msg_reset_panel);
        call(s.rdram, s.ctx, scr_slot_release, {static_cast<std::uint32_t>(n)});
        return;
    }
    s.set_ready(n, false);
    // A ready player drops back to not ready, and a controlled record gets its own port (n − 1)
    // bound back.
    if (record_flag(s.rdram, n, rec::controlled)) rebind(s, n, n - 1);
}

// Back on port p; returns whether the screen is to be left.
bool back_button(const Screen& s, std::int32_t p, std::uint32_t a2, std::uint32_t a3) {
    // A driven panel decides through action_c, and an unhandled result (0) means leave. Without a
    // panel, a controlled player p + 1 leaves when not ready, or else drops out of ready. Leaving
    // also happens whenever no records are active.
    const std::int32_t k = s.holder_of(p);
    bool exit = false;
    if (k != ss::no_player) {
        exit = s.send(s.panel_of(k), uimsg::action_c, a2, a3) == 0;
    } else {
        const std::int32_t n = p + 1;
        if (record_flag(s.rdram, n, rec::controlled)) {
            if (!s.ready(n)) {
                exit = true;
            } else {
                s.set_ready(n, false);
                rebind(s, n, n - 1);
            }
        }
    }
    return exit || call(s.rdram, s.ctx, rec264_count_active, {}) == 0;
}

// Port p joins the panel of player n.
void join(const Screen& s, std::int32_t n, std::int32_t p) {
    if (!valid_player(n)) return;
    // q is the port player n held before. Clearing it moves focus back to child 0 of that panel.
    const std::int32_t q = s.port_of(n);
    if (q != ss::no_port) {
        s.set_port(n, ss::no_port);
        call(s.rdram, s.ctx, ui_focus_child, {s.panel_of(n), 0});
    }
    // A panel that held a port, or an active record, starts afresh.
    if (q != ss::no_port || record_flag(s.rdram, n, rec::active)) {
        call(s.rdram, s.ctx, rec264_clear, {static_cast<std::uint32_t>(n)});
        reset_entry(s, n);
    }
    // The displaced port goes back to its own panel.
    if (q != ss::no_port && valid_player(q + 1)) rebind(s, q + 1, q);
    rebind(s, n, p);
    // own holds when the port joins its own panel, such as port 0 joining player 1. Only then does
    // the record get the port, focus go to the first row, and the start pages open.
    const bool own = n - 1 == p;
    const std::uint32_t panel = s.panel_of(n);
    if (!record_flag(s.rdram, n, rec::active)) {
        const std::uint32_t index =
            vexo::load_u8(s.rdram, rec::record(static_cast<std::uint32_t>(n)) + rec::player_index);
        // 0xFFFFFFFF is passed in place of a port when another port joins this panel.
        call(s.rdram, s.ctx, rec264_init, {index, 1, own ? static_cast<std::uint32_t>(p) : 0xFFFFFFFFu});
        if (own)
            call(s.rdram, s.ctx, ui_focus_by_id, {panel, ss::panel_first_row, 2});
        else
            call(s.rdram, s.ctx, ui_focus_child_by_id, {panel, ss::panel_second_row});
    }
    if (own) {
        s.send(panel, ss::msg_start_pages);
        store_u32(s.rdram, su::ui_gate_flag, 1);
    }
}

void exit_request(const Screen& s) {
    // Marks the close as backwards. Unless a deferred call is waiting and a prompt opens, the root
    // is closed at once.
    set_flags(s.rdram, s.root, menu_screen::close_flags, menu_screen::left_backwards);
    if (call(s.rdram, s.ctx, ui_deferred_top, {}) != 0) {
        if (const std::uint32_t m = call(s.rdram, s.ctx, scr_setup_prompt, {}); m != 0) {
            start_prompt_wait(s, m, exit_prompt_delay, exit_prompt_countdown);
            store_u32(s.rdram, s.local + leaving, 1);
            return;
        }
    }
    call(s.rdram, s.ctx, obj_send_message3, {s.root});
}

void draw_markers(const Screen& s) {
    // Draws the markers gathered since the last draw, capped at marker_capacity, then empties the
    // list; activate also empties it.
    const std::uint32_t count = load_u32(s.rdram, su::marker_count);
    for (std::uint32_t i = 0; i < count && i < su::marker_capacity; ++i) {
        const std::uint32_t marker = load_u32(s.rdram, su::markers + 4 * i);
        call(s.rdram, s.ctx, obj_draw, {marker});
        call(s.rdram, s.ctx, obj_draw_children, {marker, 1});
    }
    store_u32(s.rdram, su::marker_count, 0);
}

}  // namespace

GAME_FUNCTION(scr_setup_create) {
    // Reserves a stack word for the input port. Its address goes to ui_obj_create, and the create
    // message reads it back as a2.
    abi::StackFrame frame(ctx, 4);
    auto p = static_cast<std::int32_t>(abi::call(rdram, ctx, ui_input_port_get, {}));
    vexo::store_u32(rdram, frame.at(0), static_cast<std::uint32_t>(p));
    const std::uint32_t root =
        abi::call(rdram, ctx, ui_obj_create, {screen_templates, screen_template_count, frame.at(0)});
    // Only when no records are active does the screen activate itself and join one port. It uses
    // the input port, else the next connected port, else port 0, and joins player p + 1.
    if (abi::call(rdram, ctx, rec264_count_active, {}) == 0) {
        if (p == ss::no_port) {
            p = static_cast<std::int32_t>(abi::call(rdram, ctx, input_next_connected_port, {0xFFFFFFFFu}));
            if (p == ss::no_port) p = 0;
        }
        abi::call(rdram, ctx, obj_send_message, {root, uimsg::activate, 0, 0});
        abi::call(rdram, ctx, obj_send_message,
                  {root, msg_join, static_cast<std::uint32_t>(p + 1), static_cast<std::uint32_t>(p)});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(root));
}

GAME_FUNCTION(scr_setup_panel_create) {
    const std::uint32_t n = vexo::arg_u32(ctx, 0);
    const std::uint32_t panel = abi::call(rdram, ctx, ui_obj_create, {panel_templates, panel_template_count, n});
    const std::uint32_t title = abi::call(rdram, ctx, ui_obj_find_descendant, {panel, panel_title_id});
    // The title id becomes n + 11, so panel n's title is told apart from the other panels'.
    if (title != 0) vexo::store_u32(rdram, title + uiobj::id, n + panel_title_id - 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(panel));
}

GAME_FUNCTION(scr_setup_prompt) {
    const Prompt* prompt = nullptr;
    // mode_flag_test returning 1 selects the one-player prompt. Otherwise exactly one group
    // selects the one-side prompt, and anything else opens no prompt and returns 0.
    if (abi::call(rdram, ctx, mode_flag_test, {}) == 1)
        prompt = &one_player_prompt;
    else if (abi::call(rdram, ctx, rec264_count_groups_b26, {}) == 1)
        prompt = &one_side_prompt;
    if (prompt == nullptr) return vexo::return_s32(ctx, 0);
    const std::uint32_t box = abi::call(rdram, ctx, ui_popup_create, {0});
    const std::uint32_t content = abi::call(rdram, ctx, ui_popup_content, {box});
    // Moves the popup's content to the prompt's y value.
    if (content != 0) vexo::store_u32(rdram, content + uiobj::rel_y, vexo::load_u32(rdram, prompt->y));
    abi::call(rdram, ctx, ui_add_child_a, {box, prompt->text});
    abi::call(rdram, ctx, snd_req_stream_start, {prompt->sound, bits(1.0f), 0xFFFFFFFFu});
    const std::uint32_t fade = vexo::load_u32(rdram, prompt_fade);
    abi::call(rdram, ctx, ui_popup_scale_alpha, {box, fade, 0});
    abi::call(rdram, ctx, ui_popup_open, {box, 0, fade});
    const std::uint32_t flags = abi::call(rdram, ctx, ui_screen_flags_of, {box});
    // The popup keeps its other screen flags; only popup_stack_flag is removed.
    abi::call(rdram, ctx, ui_set_screen_flags, {box, flags & ~popup_stack_flag});
    vexo::return_s32(ctx, static_cast<std::int32_t>(prompt->message));
}

GAME_FUNCTION(scr_setup_handler) {
    const std::uint32_t root = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // s.table holds the global pointer as it was on entry. During create it is still the old
    // value, so create uses the new table directly.
    const Screen s{rdram, ctx, root, call(rdram, ctx, obj_local_data, {root, local_size}),
                   load_u32(rdram, ss::player_slot_table)};
    std::uint32_t handled = 0;
    const auto port = static_cast<std::int32_t>(a2);
    switch (msg) {
        case uimsg::create: {
            const std::uint32_t table = call(rdram, ctx, mem_alloc, {ss::table_size});
            // A failed allocation goes to heap_exhausted before the table is used.
            if (table == 0) heap_exhausted("scr_setup_handler", "player slot table", 1, "table", ss::table_size);
            vexo::fill_rdram(rdram, table, 0, ss::table_size);
            store_u32(rdram, ss::player_slot_table, table);
            // a2 is the address that scr_setup_create filled with the input port. The port is
            // copied into the table, or 0 when no address is given.
            store_u32(rdram, table + ss::creator_value, a2 != 0 ? load_u32(rdram, a2) : 0);
            store_u32(rdram, s.local + pending_message, 0);
            store_f32(rdram, s.local + pending_timer, 0.0f);
            break;
        }
        case uimsg::activate:
            if (s.table != 0) activate(s);
            break;
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b,
                 {root, 0, 0, menu_screen::msg_closing_done, screen_ports, screen_kind});
            set_flags(rdram, root, menu_screen::close_flags, flag_started);
            handled = 1;
            // extra_flag was set in frame_step when the hidden combination was held.
            if (load_u32(rdram, s.local + extra_flag) != 0) call(rdram, ctx, rec264_all_to_computer, {});
            break;
        case uimsg::destroy:
            if (s.table != 0) call(rdram, ctx, mem_free, {s.table});
            // The global pointer is cleared so later messages see no table and skip the table
            // work.
            store_u32(rdram, ss::player_slot_table, 0);
            break;
        case uimsg::tick:
            if (s.table != 0) frame_step(s, a2);
            break;
        case uimsg::draw:
            call(rdram, ctx, obj_call_handler, {root, uimsg::draw, 0, 0});
            handled = 1;
            draw_markers(s);
            break;
        case uimsg::button_down:
        case uimsg::button_up: {
            // Buttons are routed by the port in the buttons record at a3 to the panel that port
            // drives. Unless the screen is leaving, any button also resets the root's timer to 0.
            const std::int32_t k = a3 != 0 ? s.holder_of(load_s32(rdram, a3 + uimsg::buttons_port)) : ss::no_player;
            if (k != ss::no_player) handled = s.send(s.panel_of(k), msg, a2, a3);
            if (load_u32(rdram, s.local + leaving) == 0) store_f32(rdram, root + uiobj::timer, 0.0f);
            break;
        }
        case uimsg::timer_expired:
            // After a prompt, start or leave, the countdown closes the root. Otherwise it counts
            // as leaving backwards through msg_exit.
            if (load_u32(rdram, s.local + leaving) != 0) {
                call(rdram, ctx, obj_send_message3, {root});
            } else {
                set_flags(rdram, root, menu_screen::close_flags, menu_screen::left_backwards);
                s.send(root, msg_exit);
            }
            break;
        case uimsg::action_a:
            if (s.table != 0) start_button(s, port, a2, a3);
            handled = 1;
            break;
        case uimsg::action_b:
            // A port that drives no panel has its confirm treated as the start button for the same
            // port.
            if (const std::int32_t k = s.holder_of(port); k != ss::no_player)
                s.send(s.panel_of(k), msg, a2, a3);
            else
                s.send(root, uimsg::action_a, a2, a3);
            handled = 1;
            break;
        case uimsg::action_c:
            if (s.table != 0 && back_button(s, port, a2, a3)) s.send(root, msg_exit);
            handled = 1;
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            if (const std::int32_t k = s.holder_of(port); k != ss::no_player) s.send(s.panel_of(k), msg, a2, a3);
            handled = 1;
            break;
        case su::msg_text_request:
            // a2 is the address that receives the screen's text pointer.
            store_u32(rdram, a2, call(rdram, ctx, ptr_or_default, {screen_text}));
            break;
        case menu_screen::msg_closing_done:
            call(rdram, ctx, ui_obj_mark_removed, {root});
            call(rdram, ctx, ui_run_deferred_or_back,
                 {(load_u32(rdram, root + menu_screen::close_flags) & menu_screen::left_backwards) == 0 ? 1u : 0u});
            break;
        case msg_join:
            if (s.table != 0) join(s, static_cast<std::int32_t>(a2), static_cast<std::int32_t>(a3));
            break;
        case msg_one_side:
            // Renumbers the sides before the countdown runs out and the screen is left.
            call(rdram, ctx, rec264_renumber_sides, {});
            s.block_input();
            s.set_countdown(one_side_countdown);
            store_u32(rdram, s.local + leaving, 1);
            break;
        case msg_one_player:
            s.block_input();
            call(rdram, ctx, rec264_add_computer, {});
            s.set_countdown(one_player_countdown);
            store_u32(rdram, s.local + leaving, 1);
            break;
        case msg_exit:
            exit_request(s);
            break;
        default:
            break;
    }
    // The result from menu_screen::finish is returned in place of handled, with the message and
    // its arguments passed along.
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, root, handled, msg, a2, a3)));
}

}  // namespace game
