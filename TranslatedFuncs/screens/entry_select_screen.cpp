// The entry selection screen: the root that owns the entry list its grid shows, places the
// grid and its focus on the preselected entry when it opens, and carries the choice between the
// screens of a choose-and-start through four game-state words.

#include <algorithm>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "entry_select_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "menu_screen_steps.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace es = entry_select;
namespace ob = uiobj;
using math::bits;

constexpr std::uint32_t templates_a = 0x00422774;
constexpr std::uint32_t templates_b = 0x00422A14;
constexpr std::uint32_t template_count = 8;

constexpr std::uint32_t ticker_partner_id = 2;
constexpr std::uint32_t ticker_id = 3;
constexpr std::uint32_t entry_texts = 0x800F5C60;
constexpr std::uint32_t default_text = 0x00411E64;
constexpr float ticker_default_delay = -1.0f;

// Bundles the memory base, the call context and the root object so the helpers below can reach the
// entry list. Every field access loads entry_list_ptr again, so these accessors only work between
// create (allocate_list stores the pointer) and destroy (which sets it back to 0).
struct Screen {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t obj;

    std::uint32_t call(MipsFunction f, std::initializer_list<std::uint32_t> args = {}) const {
        return abi::call(rdram, ctx, f, args);
    }
    std::uint32_t list() const { return vexo::load_u32(rdram, es::entry_list_ptr); }
    std::int32_t s32(std::uint32_t field) const { return vexo::load_s32(rdram, list() + field); }
    void put(std::uint32_t field, std::int32_t value) const {
        vexo::store_u32(rdram, list() + field, static_cast<std::uint32_t>(value));
    }
    void send(std::uint32_t msg) const { call(obj_send_message, {obj, msg, 0, 0}); }
    void clear_timer() const { vexo::store_u32(rdram, obj + ob::timer, 0); }

    // Writes ids 1..25 in order and sets count to 25, so after a fill index i holds id i + 1. For
    // example, id 7 is found at index 6.
    void fill() const {
        for (std::uint32_t i = 0; i < es::list::id_slots; ++i)
            put(es::list::ids + 4 * i, static_cast<std::int32_t>(i + 1));
        put(es::list::count, static_cast<std::int32_t>(es::list::id_slots));
    }
    // The first index holding `id`, -1 when the list has none.
    std::int32_t find(std::int32_t id) const {
        // Clamps count to the 25 slots so that a larger stored count cannot read past the ids
        // array. A count of zero or less skips the loop and returns -1.
        const std::int32_t count = std::min(s32(es::list::count), static_cast<std::int32_t>(es::list::id_slots));
        for (std::int32_t i = 0; i < count; ++i)
            if (s32(es::list::ids + 4 * static_cast<std::uint32_t>(i)) == id) return i;
        return -1;
    }
};

// Handles the create message. The list is allocated, its address is published in entry_list_ptr
// and then all 116 bytes are zeroed, so first, cancelled and opened_current start at 0.
void allocate_list(const Screen& s) {
    const std::uint32_t list = s.call(mem_alloc, {es::list::size});
    if (list == 0) heap_exhausted("scr_entry_select_handler", "entry list", 1, "list", es::list::size);
    vexo::store_u32(s.rdram, es::entry_list_ptr, list);
    s.call(memset, {list, 0, es::list::size});
}

// Scrolls the grid so that index `i` lies in the first three of its four columns.
void scroll_to(const Screen& s, std::int32_t i) {
    // The window runs from first to first + 8, cut at count - 1. Each pass moves first forward by
    // one column of 3. Example: i = 13 with first = 0 tests 0..8, then 3..11, then 6..14, and
    // stops at first = 6. first only grows, and open calls this right after setting first to 0.
    for (;;) {
        const std::int32_t first = s.s32(es::list::first);
        const std::int32_t last = std::min(first + es::window_ids - 1, s.s32(es::list::count) - 1);
        if (i >= first && i <= last) return;
        s.put(es::list::first, first + es::column_ids);
    }
}

// Handles activate. A current entry of 0 is raised to 1 before it is saved as opened_current,
// which the pick mode cycler later reads.
std::uint32_t open(const Screen& s, std::uint32_t a2, std::uint32_t a3) {
    if (vexo::load_s32(s.rdram, gs::state_entry_current) == 0) vexo::store_u32(s.rdram, gs::state_entry_current, 1);
    s.put(es::list::opened_current, vexo::load_s32(s.rdram, gs::state_entry_current));

    const std::int32_t chosen = vexo::load_s32(s.rdram, gs::state_entry_chosen);
    // A non-zero confirmed word is set by the confirmation screen's accept. The screen then makes
    // the chosen entry current, restarts the playlist from it in pick modes 1 and 2, and closes at
    // once without building its grid.
    if (vexo::load_s32(s.rdram, gs::state_entry_confirmed) != 0) {
        // Back from an accepted confirmation: take the chosen entry and go on with the sequence.
        vexo::store_u32(s.rdram, gs::state_entry_current, static_cast<std::uint32_t>(chosen));
        const std::int32_t pick = vexo::load_s32(s.rdram, gs::state_entry_pick_mode);
        if (pick == 1 || pick == 2) s.call(state_playlist_restart, {static_cast<std::uint32_t>(chosen)});
        s.send(menu_screen::msg_closing_done);
        s.clear_timer();
        return 0;
    }

    // A non-zero chosen entry takes priority over the current one for placing the focus.
    const std::int32_t preselected = chosen != 0 ? chosen : vexo::load_s32(s.rdram, gs::state_entry_current);
    // The default activate result becomes this handler's return value, which the entry point
    // passes on to ui_default_handler as taken.
    const std::uint32_t taken = s.call(obj_call_handler, {s.obj, uimsg::activate, a2, a3});
    s.fill();
    s.put(es::list::first, 0);
    s.send(es::msg_refresh);
    std::int32_t i = s.find(preselected);
    // If the entry is missing after the first fill and refresh, the list is filled and refreshed
    // once more before the search is given up.
    if (i < 0) {
        s.fill();
        s.send(es::msg_refresh);
        i = s.find(preselected);
    }
    if (i >= 0) {
        scroll_to(s, i);
        s.send(es::msg_refresh);
        // d is the slot 0..8 inside the window. Example: i = 13 and first = 6 give d = 7, and
        // cell_of_slot(7) = 10 + 2 + 4 = 16.
        const auto d = static_cast<std::uint32_t>(i - s.s32(es::list::first));
        s.call(ui_focus_child_by_id, {s.obj, es::cell_of_slot(d)});
    } else {
        // With no match, focus goes to cell 10, the slot showing list index first.
        s.call(ui_focus_child_by_id, {s.obj, es::first_cell_id});
    }

    s.call(ui_handler_common_a, {s.obj, 0, 0, 0, 1, 5, 2});
    s.call(ui_handler_common_c, {s.obj, 1, 2, 5, 2});
    const std::uint32_t ticker =
        s.call(ui_ticker_create, {ticker_id, s.obj, ticker_partner_id, bits(ticker_default_delay)});
    s.call(ui_obj_attach, {s.obj, ticker});
    // Zeroes the object's timer word, as the button messages also do. timer_expired closes the
    // screen as left backwards.
    s.clear_timer();
    return taken;
}

std::uint32_t handle(const Screen& s, std::uint32_t msg, std::uint32_t a2, std::uint32_t a3) {
    switch (msg) {
        case uimsg::create:
            allocate_list(s);
            return 0;
        case uimsg::activate:
            return open(s, a2, a3);
        case uimsg::changed: {
            // forward is 1 unless action_c set cancelled, so leaving with back passes 0 to the
            // closing transition.
            const std::uint32_t forward = s.s32(es::list::cancelled) == 0 ? 1 : 0;
            s.call(ui_handler_common_b, {s.obj, 0, forward, menu_screen::msg_closing_done, 5, 2});
            return 1;
        }
        // Frees the list and clears the global pointer. The pick mode handler checks that pointer
        // for 0 before reading opened_current.
        case uimsg::destroy:
            s.call(mem_free, {s.list()});
            vexo::store_u32(s.rdram, es::entry_list_ptr, 0);
            return 0;
        case uimsg::button_down:
        case uimsg::button_up:
            s.call(obj_send_message,
                   {s.call(ui_obj_find_descendant, {s.obj, ticker_id}), menu_screen::msg_closing_done, 0, 0});
            s.clear_timer();
            return 0;
        case uimsg::timer_expired:
            vexo::store_u32(s.rdram, s.obj + menu_screen::close_flags,
                            vexo::load_u32(s.rdram, s.obj + menu_screen::close_flags) | menu_screen::left_backwards);
            s.call(obj_send_message3, {s.obj});
            return 0;
        // Records the back exit in the list, so that the changed message later passes forward 0.
        case uimsg::action_c:
            s.put(es::list::cancelled, 1);
            s.call(obj_send_message3, {s.obj});
            return 0;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            menu_screen::move_focus(s.rdram, s.ctx, s.obj, msg, a2, a3);
            return 1;
        // Answers the text request by writing a text address to the word at a2. The focused leaf's
        // id is looked up in the entry text pairs, with ptr_or_default(default_text) as the
        // fallback. When nothing is focused, nothing is written.
        case menu_screen::msg_text_request: {
            const std::uint32_t leaf = s.call(obj_focus_leaf, {s.obj});
            if (leaf == 0) return 0;
            const std::uint32_t text = s.call(ui_lookup_pair, {entry_texts, vexo::load_u32(s.rdram, leaf + ob::id)});
            vexo::store_u32(s.rdram, a2, text != 0 ? text : s.call(ptr_or_default, {default_text}));
            return 0;
        }
        case es::msg_refresh: {
            s.fill();
            const std::int32_t first = s.s32(es::list::first);
            // Resets first to 0 when it lies outside 0..count - 1, then forwards the refresh and
            // its arguments to every descendant.
            if (first < 0 || first > s.s32(es::list::count) - 1) s.put(es::list::first, 0);
            s.call(ui_obj_send_descendants, {s.obj, es::msg_refresh, a2, a3});
            return 0;
        }
        case menu_screen::msg_closing_done:
            s.call(ui_obj_mark_removed, {s.obj});
            s.call(ui_run_deferred);
            return 0;
        default:
            return 0;
    }
}

std::uint32_t create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t templates) {
    return abi::call(rdram, ctx, ui_obj_create, {templates, template_count, 0});
}

}  // namespace

// Passes the root object, message and two arguments to handle. Whatever handle returns goes to
// ui_default_handler as taken, with 1 as the next argument, and that handler's result is what this
// entry returns.
GAME_FUNCTION(scr_entry_select_handler) {
    const Screen s{rdram, ctx, vexo::arg_u32(ctx, 0)};
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const std::uint32_t taken = handle(s, msg, a2, a3);
    vexo::return_s32(ctx, static_cast<std::int32_t>(s.call(ui_default_handler, {s.obj, taken, 1, msg, a2, a3})));
}

// The two creators differ only in the 8-entry template table given to ui_obj_create.
GAME_FUNCTION(scr_entry_select_create_a) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, templates_a)));
}

GAME_FUNCTION(scr_entry_select_create_b) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, templates_b)));
}

}  // namespace game
