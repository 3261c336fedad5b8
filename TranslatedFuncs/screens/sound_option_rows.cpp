// The sound screen's rows: three level rows (music, effects, streams) each with a level bar, and
// the music selection row with its name text. Every change of a level or of the selection lets
// the player hear it through a preview request.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "repeat_steps.hpp"
#include "screen_helpers.hpp"
#include "settings_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace ss = settings_screen;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;

// Each level row finds its entry in level_rows by the object's id and drives a u8 level word. Left
// and right become step messages through repeat_steps. A step adds a float from game data, clamps
// the result to 0..255 and sends msg_apply to the same object, and msg_apply plays the row's
// preview. On layout the row sends msg_show_level to its bar child, which sizes its fill and picks
// a label text. The music row steps the setup_word_b10 selection through -1, 0 and the track
// table's entries, updating the preview and screen music words, and the name object shows the
// selection's text.
constexpr std::uint32_t msg_step_up = 27;
constexpr std::uint32_t msg_step_down = 28;
// Sent by a row to itself after a change, so the preview or music request is made in one place.
constexpr std::uint32_t msg_apply = 29;
constexpr std::uint32_t msg_show_level = 200;  // param: the level, extra: the preview word
constexpr std::uint32_t repeat_size = 8;
constexpr std::uint32_t level_row_size = 12;  // the repeat pair, then the preview countdown
// The byte offset of the float countdown within the 12 bytes of local data.
constexpr std::uint32_t preview_countdown = 8;
// The sound left playing when a level row gains focus; every other sound is stopped.
constexpr std::uint32_t focus_sound = 514;
// Passed to snd_req_stop_all_except on focus loss, and as the third argument of every stream
// start.
constexpr std::uint32_t stop_all = 0xFFFFFFFFu;
// In the selection, -1 is random and 0 is none. -1 is also the music request that stops the music.
constexpr std::int32_t no_music = -1;
constexpr std::int32_t random_track = -1;
// Levels are bytes, so every stored or shown level is clamped to 0..255.
constexpr std::int32_t max_level = 255;

// Game data.
constexpr std::uint32_t countdown_period = 0x800F8234;  // f32
constexpr std::uint32_t step_down = 0x800F8238;         // f32, the step of message 28
constexpr std::uint32_t step_up = 0x800F823C;           // f32, the step of message 27
constexpr std::uint32_t bar_unit = 0x800F8248;          // f32, the bar's length per unit
constexpr std::uint32_t bar_size = 0x800F824C;          // f32
constexpr std::uint32_t fill_unit = 0x800F8250;         // f32, the fill per level step
constexpr std::uint32_t opacity_silent = 0x800F8254;    // f32
constexpr std::uint32_t opacity_audible = 0x800F8258;   // f32
// Label and name texts: silent at level 0, full at 255, and random or none for the selection.
constexpr std::uint32_t silent_text = 0x800F35B0;
constexpr std::uint32_t full_text = 0x800F35C4;
constexpr std::uint32_t random_text = 0x800F3678;
constexpr std::uint32_t none_text = 0x800F35C8;

// The bar's label child.
constexpr std::uint32_t label_id = 12;
constexpr std::uint32_t label_style = 6;
constexpr std::uint32_t label_style_bits = 0x6;

// Which sound request a level row's preview makes.
enum class Preview { music, effect, stream };

// One level row: its object id, the address of its level byte, the id of its bar child and the
// word its preview plays.
struct LevelRow {
    std::uint32_t id;
    std::uint32_t level;  // u8 address
    std::uint32_t bar_id;
    std::uint32_t preview_word;
    Preview preview;
};

// Rows 5, 6 and 7 own bars 9, 10 and 11. An object whose id matches none of them ignores every
// message.
constexpr LevelRow level_rows[] = {
    {5, gs::option_music, 9, ss::preview_music, Preview::music},
    {6, gs::option_effects, 10, ss::preview_effect, Preview::effect},
    {7, gs::option_streams, 11, ss::preview_stream, Preview::stream},
};

using screen_helpers::bits;
using screen_helpers::call;

// The console's 32-bit add: a word from the record wraps as it does there, never a host overflow.
std::int32_t add_s32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A music choice also goes to the screen music word only when a mode is set and the keep-music
// flag is on.
bool keeps_music(const std::uint8_t* rdram) {
    return load_s32(rdram, gs::state_mode) != 0 && load_u8(rdram, ss::keep_music_flag) != 0;
}

void request_music(std::uint8_t* rdram, MipsContext* ctx, std::int32_t music) {
    call(rdram, ctx, snd_req_music_set, {static_cast<std::uint32_t>(music)});
}

// The music level's preview: the preview music, never "no music".
void preview_music(std::uint8_t* rdram, MipsContext* ctx) {
    // Example: a preview word of 0 or -1 requests music 1 instead.
    const std::int32_t music = load_s32(rdram, ss::preview_music);
    request_music(rdram, ctx, music > 1 ? music : 1);
}

// The time word is the tick's elapsed time, passed on with the active buttons.
void repeat(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local, std::uint32_t time) {
    call(rdram, ctx, ui_input_repeat, {local, time, call(rdram, ctx, ui_active_buttons, {}), obj, 0});
}

void step_level(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const LevelRow& row, std::uint32_t msg) {
    // The level moves by a float from game data, one for each direction, and the sum is truncated
    // before clamping. Example: a level of 250 plus a step of 10.0 gives 260, which is stored as
    // 255.
    const float moved = static_cast<float>(load_u8(rdram, row.level)) +
                        load_f32(rdram, msg == msg_step_up ? step_up : step_down);
    const std::int32_t n = abi::truncate_to_s32(moved);
    vexo::store_u8(rdram, row.level, static_cast<std::uint8_t>(n <= 0 ? 0 : n > max_level ? max_level : n));
    // The preview is not played here; the msg_apply case of the row handler plays it.
    call(rdram, ctx, obj_send_message, {obj, msg_apply, 0, 0});
}

void preview(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local, const LevelRow& row) {
    switch (row.preview) {
        case Preview::music:
            preview_music(rdram, ctx);
            break;
        case Preview::effect:
            // The effect preview passes the low 16 bits of its preview word, sign-extended.
            call(rdram, ctx, snd_req_server_a_ex,
                 {static_cast<std::uint32_t>(static_cast<std::int16_t>(load_u32(rdram, row.preview_word)))});
            break;
        case Preview::stream:
            // At most one stream preview per period while the level is held.
            if (load_f32(rdram, local + preview_countdown) > 0.0f) break;
            call(rdram, ctx, snd_req_stream_start, {load_u32(rdram, row.preview_word), bits(1.0f), stop_all});
            // The countdown is set only when a stream starts, and ticks subtract from it until it
            // is no longer positive.
            store_f32(rdram, local + preview_countdown, load_f32(rdram, countdown_period));
            break;
    }
}

void step_selection(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t msg, bool first_press) {
    // Selections run from -1 to count, where count is what track_table_count reports.
    const std::int32_t count = static_cast<std::int32_t>(call(rdram, ctx, track_table_count, {}));
    std::int32_t n = add_s32(load_s32(rdram, gs::setup_word_b10), msg == msg_step_up ? 1 : -1);
    // A first press wraps between -1 and count, while a held step stops at them. Example with a
    // count of 10: 10 up gives 11, which wraps to -1 on a press and stays 10 when held; from -1
    // down, a press gives count.
    if (first_press)
        n = n < random_track ? count : n > count ? random_track : n;
    else
        n = n < 0 ? random_track : n >= count ? count : n;
    // The music is stopped before every change, so choosing none leaves it silent.
    request_music(rdram, ctx, no_music);
    store_u32(rdram, gs::setup_word_b10, static_cast<std::uint32_t>(n));
    if (n != 0) {
        // Random and real tracks both get a sequence from state_pick_track. It becomes the preview
        // music and is played at once.
        const std::uint32_t music = call(rdram, ctx, state_pick_track, {});
        store_u32(rdram, ss::preview_music, music);
        if (keeps_music(rdram)) store_u32(rdram, ss::screen_music, music);
        request_music(rdram, ctx, load_s32(rdram, ss::preview_music));
        return;
    }
    // None clears kept_music, and also the screen music when music is kept. The preview word then
    // follows the screen music without a new request.
    store_u32(rdram, ss::kept_music, static_cast<std::uint32_t>(no_music));
    if (keeps_music(rdram)) store_u32(rdram, ss::screen_music, static_cast<std::uint32_t>(no_music));
    store_u32(rdram, ss::preview_music, load_u32(rdram, ss::screen_music));
}

// The sequence of the chosen track, or "no music" for random and none.
std::int32_t chosen_music(std::uint8_t* rdram, MipsContext* ctx) {
    const std::int32_t track = load_s32(rdram, gs::setup_word_b10);
    return track > 0 ? static_cast<std::int32_t>(call(rdram, ctx, track_table_word0, {static_cast<std::uint32_t>(track)}))
                     : no_music;
}

}  // namespace

GAME_FUNCTION(ui_level_row_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, level_row_size});
    // The row is chosen by the object's id on every message. The ids in level_rows differ, so at
    // most one entry matches.
    const std::uint32_t id = load_u32(rdram, obj + uiobj::id);
    const LevelRow* row = nullptr;
    for (const LevelRow& r : level_rows)
        if (r.id == id) row = &r;
    if (row != nullptr) switch (msg) {
            case uimsg::create:
                call(rdram, ctx, memset, {local, 0, level_row_size});
                call(rdram, ctx, ui_zero8, {local});
                break;
            case uimsg::tick: {
                const std::uint32_t time = load_u32(rdram, a2);
                repeat(rdram, ctx, obj, local, time);
                // The countdown shrinks only while positive. The time word is read as a float
                // here, after being passed as raw bits to the repeat.
                if (const float left = load_f32(rdram, local + preview_countdown); left > 0.0f)
                    store_f32(rdram, local + preview_countdown, left - std::bit_cast<float>(time));
                break;
            }
            case uimsg::layout:
                // The bar child gets the level and the preview word as the message's two
                // parameters.
                call(rdram, ctx, obj_send_message,
                     {call(rdram, ctx, obj_find_by_id, {obj, row->bar_id}), msg_show_level, load_u8(rdram, row->level),
                      load_u32(rdram, row->preview_word)});
                break;
            case uimsg::focus_gained:
                call(rdram, ctx, snd_req_stop_all_except, {focus_sound});
                if (row->preview == Preview::music) {
                    // The music row restarts the preview music only when the playing key differs
                    // from preview_music or is not positive, so refocusing does not restart a
                    // track that is already playing.
                    const auto playing = static_cast<std::int32_t>(call(rdram, ctx, snd_req_music_key, {}));
                    if (!(playing == load_s32(rdram, ss::preview_music) && playing > 0)) preview_music(rdram, ctx);
                }
                break;
            case uimsg::focus_lost:
                repeat_steps::stop(rdram, ctx, local);
                // Leaving stops the repeat and every sound.
                call(rdram, ctx, snd_req_stop_all_except, {stop_all});
                break;
            case uimsg::navigate_left:
            case uimsg::navigate_right:
                // Steps go through repeat_steps with 0 as the sixth argument, where the music row
                // passes 1.
                repeat_steps::step(rdram, ctx, obj, msg, msg_step_up, msg_step_down, 0, local);
                break;
            case msg_step_up:
            case msg_step_down:
                step_level(rdram, ctx, obj, *row, msg);
                break;
            case msg_apply:
                preview(rdram, ctx, local, *row);
                break;
            default:
                break;
        }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_level_bar_handler) {
    const std::uint32_t bar = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t id = load_u32(rdram, bar + uiobj::id);
    if (msg == uimsg::activate) {
        // Bar lengths in units: 195 for bar 9, 258 for bars 10 and 11, and 131 for any other id.
        // The frame's length is units times bar_unit.
        const std::uint32_t units = id == 9 ? 195 : id == 10 || id == 11 ? 258 : 131;
        const std::uint32_t p = load_u32(rdram, bar_size);
        const std::uint32_t frame =
            call(rdram, ctx, ui_create_panel, {p, p, p, bits(static_cast<float>(units) * load_f32(rdram, bar_unit))});
        call(rdram, ctx, ui_obj_attach, {bar, frame});
        // The frame is kept in link_a4, and show_level reaches the fill through the frame's own
        // link_a4.
        store_u32(rdram, bar + uiobj::link_a4, frame);
        const std::uint32_t label = call(rdram, ctx, ui_obj_new, {});
        call(rdram, ctx, ui_obj_attach, {bar, label});
        // The label child gets id 12 so that show_level can find it with ui_obj_find_descendant.
        store_u32(rdram, label + uiobj::id, label_id);
        store_u32(rdram, label + uiobj::text_style, label_style);
        store_u32(rdram, label + uiobj::style, load_u32(rdram, label + uiobj::style) | label_style_bits);
        vexo::return_s32(ctx, 0);
        return;
    }
    if (msg != msg_show_level) {
        vexo::return_s32(ctx, 0);
        return;
    }
    std::int32_t v = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    // The level parameter arrives as a word and is clamped to 0..255 here.
    v = v < 0 ? 0 : v > max_level ? max_level : v;
    const std::uint32_t frame = load_u32(rdram, bar + uiobj::link_a4);
    const std::uint32_t fill = frame != 0 ? load_u32(rdram, frame + uiobj::link_a4) : 0;
    const std::uint32_t label = call(rdram, ctx, ui_obj_find_descendant, {bar, label_id});
    if (fill != 0) {
        // The width is (v + 3) fill units, so level 0 still gets 3 units. Visibility follows
        // whether that width is positive.
        const float width = static_cast<float>(v + 3) * load_f32(rdram, fill_unit);
        store_f32(rdram, fill + uiobj::rel_w, width);
        const std::uint32_t state = load_u32(rdram, fill + uiobj::state);
        store_u32(rdram, fill + uiobj::state, width > 0.0f ? state | uiobj::state_visible : state & ~uiobj::state_visible);
        // The bar takes the silent opacity at level 0.
        store_f32(rdram, bar + uiobj::opacity, load_f32(rdram, v == 0 ? opacity_silent : opacity_audible));
    }
    // The label shows the silent text at 0, the full text at 255 and no text (0) in between. This
    // step runs even when no fill was found.
    call(rdram, ctx, ui_obj_set_word_38, {label, v == 0 ? silent_text : v == max_level ? full_text : 0});
    // show_level returns 1; every other message returns 0.
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(ui_music_row_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, repeat_size});
    // The selection is read before the switch. msg_apply checks this value, and chosen_music then
    // reads the word again.
    const std::int32_t track = load_s32(rdram, gs::setup_word_b10);
    switch (msg) {
        case uimsg::create:
            call(rdram, ctx, memset, {local, 0, repeat_size});
            call(rdram, ctx, ui_zero8, {local});
            break;
        case uimsg::tick:
            repeat(rdram, ctx, obj, local, load_u32(rdram, a2));
            break;
        case uimsg::focus_gained: {
            // Focus plays the chosen track if it is not already playing; random and none stop the
            // music.
            const std::int32_t music = chosen_music(rdram, ctx);
            if (music > 0) {
                if (static_cast<std::int32_t>(call(rdram, ctx, snd_req_music_key, {})) != music)
                    request_music(rdram, ctx, music);
            } else {
                request_music(rdram, ctx, no_music);
            }
            break;
        }
        case uimsg::focus_lost:
            repeat_steps::stop(rdram, ctx, local);
            request_music(rdram, ctx, no_music);
            break;
        case uimsg::action_b:
            // action_b replays the current selection through msg_apply.
            call(rdram, ctx, obj_send_message, {obj, msg_apply, 0, 0});
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            repeat_steps::step(rdram, ctx, obj, msg, msg_step_up, msg_step_down, 1, local);
            break;
        case msg_step_up:
        case msg_step_down:
            // A nonzero a2 marks a first press, which wraps.
            step_selection(rdram, ctx, msg, a2 != 0);
            break;
        case msg_apply:
            // Apply plays only a real track; random and none request no music.
            request_music(rdram, ctx, track > 0 ? chosen_music(rdram, ctx) : no_music);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_music_name_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        // Both text words are cleared first, so exactly one of them is set afterwards.
        store_u32(rdram, obj + uiobj::text, 0);
        store_u32(rdram, obj + uiobj::text2, 0);
        const std::int32_t track = load_s32(rdram, gs::setup_word_b10);
        // A negative selection shows the random text, 0 shows the none text, and a track shows the
        // word that track_table_word4 returns.
        if (track < 0)
            store_u32(rdram, obj + uiobj::text2, random_text);
        else if (track == 0)
            store_u32(rdram, obj + uiobj::text2, none_text);
        else
            store_u32(rdram, obj + uiobj::text,
                      call(rdram, ctx, track_table_word4, {static_cast<std::uint32_t>(track)}));
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
