// The roster and side carousels of a player panel: a window of six items over a circular list
// that scrolls one step at a time, the short way round, towards the entry the panel's
// controller asks for, and stores the choice in the contestant record when it is confirmed.
// Their items zoom in from a rectangle given relative to the carousel and fade in.

#include <bit>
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

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Carousel local data.
constexpr std::uint32_t wanted = 0x00;     // s32, list position the carousel moves to
// The list position currently centred in the window. Each scroll started by scroll_step moves it
// one position towards `wanted`, and msg_refresh sets both to the stored position.
constexpr std::uint32_t shown = 0x04;      // s32, list position in the middle of the window
// start_scroll runs this tween from -1 or +1 towards 0. lay_out reads its start value (+0) to get
// the direction and its current value (+4) as the fraction of one item width still to travel.
constexpr std::uint32_t scroll = 0x08;     // 16-byte tween of the scroll offset
// Cleared on the tick where tween1_step returns nonzero. While it is set, scroll_step starts no
// new step and request_step only shortens the timer.
constexpr std::uint32_t scrolling = 0x18;  // s32, 1 while the scroll runs
// Set up by ui_zero8 at create, fed by ui_input_repeat each tick, armed by ui_input_repeat_init on
// left or right, and cleared by ui_zero8_b when focus is lost.
constexpr std::uint32_t repeat = 0x1C;     // the auto-repeat pair
// 0x1C plus the 8-byte repeat pair gives 36 bytes, which is the size requested from
// obj_local_data.
constexpr std::uint32_t carousel_size = 36;

// Tween fields (one component).
constexpr std::uint32_t tween_start = 0x0;
// lay_out uses this value as the scroll offset, in item widths.
constexpr std::uint32_t tween_current = 0x4;

// Item local data.
constexpr std::uint32_t motion = 0x00;  // 52-byte rectangle motion; current rectangle at +0x10
// While zooming, each layout copies these four words over the item's x, y, w and h.
constexpr std::uint32_t motion_current = 0x10;
// Set to 1 when the zoom starts and back to 0 when tween4_step reports arrival, which is also when
// `zoomed` becomes 1. msg_restart clears both flags, so the next layout starts the zoom again.
constexpr std::uint32_t zooming = 0x44;    // s32
constexpr std::uint32_t zoomed = 0x48;     // s32
// Copied at create from the four words that a2 points to. add_items fills those words from
// Kind::block.
constexpr std::uint32_t zoom_from = 0x4C;  // four f32 factors x, y, w, h
// msg_restart sets this tween from 0 towards 1. At draw time its current value scales the item's
// effective opacity.
constexpr std::uint32_t item_fade = 0x5C;  // 16-byte tween
// 0x5C plus the 16-byte fade tween gives 108 bytes.
constexpr std::uint32_t item_size = 108;

// Handler address given to ui_obj_create_handler for each of the six items.
constexpr std::uint32_t item_handler = 0x004249BC;
// When the carousel is still, the six items show positions middle-3 through middle+2, and the
// first one is hidden. During a scroll all six can be partly visible.
constexpr std::uint32_t item_count = 6;
// A roster item's image id is this base plus the list position, so position 4 shows image 3304.
constexpr std::uint32_t roster_first_image = 3300;
// Messages the carousel sends to itself or to its children. Their handling is in
// carousel_handler's switch.
constexpr std::uint32_t msg_refresh = 26;
constexpr std::uint32_t msg_step_up = 27;
constexpr std::uint32_t msg_step_down = 28;
constexpr std::uint32_t msg_restart = 29;
constexpr std::uint32_t msg_lay_out = 210;
// Both style values are ORed into an object's existing style bits by set_style.
constexpr std::uint32_t style_focus_box = 0x5;
constexpr std::uint32_t style_item = 0x4;

// Side record fields.
constexpr std::uint32_t side_image = 0xA;        // s16
constexpr std::uint32_t side_image_frame = 0xC;  // s32

// What differs between the two carousels. Addresses are f32 game data.
struct Kind {
    // wrap keeps positions in first..first+count-1, which is 0..16 for the roster and 1..18 for
    // the sides.
    std::int32_t count;  // entries of the list
    std::int32_t first;  // list position of the first entry
    // The six items get ids first_item_id to first_item_id+5. lay_out finds the first of them by
    // this id and reaches the rest through their `next` links.
    std::uint32_t first_item_id;
    std::uint32_t name_id;   // object showing the entry's name
    std::uint32_t frame_id;  // the other object drawn over the items
    // Addresses of game values. item_width is used as raw bits for the size of the box and of
    // every item. Item i is placed at i*width + item_x0.
    std::uint32_t item_width, item_x0;
    float item_height;
    // Chooses whether the focus box is attached before the items or after them.
    bool box_first;
    float box_x;
    // Four words stored in a stack block whose address is given to every item when it is created.
    // There they become the item's zoom_from factors.
    std::uint32_t block[4];  // the items' zoom factors, 0 for a literal 0.0
    // Read as a raw word into the carousel's timer when a step changes `wanted`.
    std::uint32_t change_countdown;
    std::uint32_t moving_countdown;  // 0: a request while moving changes nothing
    // The roster starts at x_still minus the item width times roster_x_factor. The side list takes
    // x_forward, x_backward or x_still depending on the scroll direction. back_offset adds to the
    // start only when scrolling backward.
    std::uint32_t x_still, x_forward, x_backward, back_offset, roster_x_factor;
    // The centred item gets shown_alpha and the others get other_alpha. forward_end and
    // backward_end are added to the offset to fade the edge items during a scroll.
    std::uint32_t other_alpha, shown_alpha, forward_end, backward_end;
    bool roster;  // the roster list: pictures by image id and the record's roster byte
};

// 17 roster entries at positions 0..16, with items 39..44, name object 47 and frame 46. The focus
// box is added before the items, and a request made while moving leaves the timer alone.
constexpr Kind roster_kind{17,
                           0,
                           39,
                           47,
                           46,
                           0x800F5F9C,
                           0x800F5FA0,
                           0.74f,
                           true,
                           0.4275f,
                           {0x800F5FA4, 0x800F5FA8, 0x800F5FA4, 0x800F5FAC},
                           0x800F5FB0,
                           0,
                           0x800F5FC0,
                           0x800F5FC0,
                           0x800F5FC0,
                           0x800F5FC8,
                           0x800F5FB8,
                           0x800F5FCC,
                           0x800F5FD0,
                           0x800F5FD4,
                           0x800F5FD8,
                           true};
// 18 sides at positions 1..18, with items 34..39, name object 45 and frame 44. The focus box is
// added after the items, the last two zoom factors are 0.0, and a request made while moving clamps
// the timer.
constexpr Kind side_kind{18,
                         1,
                         34,
                         45,
                         44,
                         0x800F5FDC,
                         0x800F5FE0,
                         0.9f,
                         false,
                         std::bit_cast<float>(0x3EDF15F1u),
                         {0x800F5FE4, 0x800F5FE8, 0, 0},
                         0x800F5FEC,
                         0x800F5FF0,
                         0x800F6000,
                         0x800F5FF4,
                         0x800F5FFC,
                         0x800F5FF8,
                         0,
                         0x800F6004,
                         0x800F6008,
                         0x800F600C,
                         0x800F6010,
                         false};

using screen_helpers::bits;
using screen_helpers::call;

// `position` brought back into the list.
std::int32_t wrap(const Kind& kind, std::int32_t position) {
    // C++ `%` keeps the sign of the dividend, so negative remainders are corrected. For the
    // roster, -1 gives r = -1, which becomes 16. For the sides, position 0 gives (0-1)%18 = -1,
    // which becomes 17+1 = 18.
    const std::int32_t r = (position - kind.first) % kind.count;
    return (r < 0 ? r + kind.count : r) + kind.first;
}

// Reads the panel entry's player index and maps it to that contestant's record through
// rec::record.
std::uint32_t record_of(std::uint8_t* rdram, std::uint32_t entry) {
    return rec::record(static_cast<std::uint32_t>(load_s32(rdram, entry + ss::player)));
}

std::int32_t stored_position(const Kind& kind, std::uint8_t* rdram, std::uint32_t record) {
    // The roster choice is kept one above its list position in the marker byte. store_position
    // writes it back the same way.
    if (kind.roster) return vexo::load_u8(rdram, record + rec::marker) - 1;
    return vexo::load_u8(rdram, record + rec::second_group);
}

void store_position(const Kind& kind, std::uint8_t* rdram, std::uint32_t record, std::int32_t position) {
    if (kind.roster) {
        vexo::store_u8(rdram, record + rec::marker, static_cast<std::uint8_t>(position + 1));
        return;
    }
    // A side choice is written to both the second_group byte and the group byte. The handicap row
    // also reads second_group to pick its border colour.
    vexo::store_u8(rdram, record + rec::second_group, static_cast<std::uint8_t>(position));
    vexo::store_u8(rdram, record + rec::group, static_cast<std::uint8_t>(position));
}

// Adds bits without clearing any style bits already set.
void set_style(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits_to_set) {
    store_u32(rdram, obj + uiobj::style, load_u32(rdram, obj + uiobj::style) | bits_to_set);
}

void add_box(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carousel, std::uint32_t w) {
    // The box has the same size as an item and sits at (box_x, 0). It is made the carousel's
    // focused child, so the draw handler puts its markers around it.
    const std::uint32_t box = call(rdram, ctx, ui_obj_new, {});
    call(rdram, ctx, ui_obj_attach, {carousel, box});
    call(rdram, ctx, ui_obj_set_words_30, {box, w, bits(kind.item_height)});
    call(rdram, ctx, ui_obj_set_words_28, {box, bits(kind.box_x), 0});
    set_style(rdram, box, style_focus_box);
    call(rdram, ctx, ui_focus_child, {carousel, box});
}

void add_items(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carousel, std::uint32_t w) {
    // A 16-byte stack block with the four zoom factors. A zero entry in Kind::block stores the
    // word 0, which is the float 0.0.
    abi::StackFrame block(ctx, 16);
    for (std::uint32_t i = 0; i < 4; ++i)
        store_u32(rdram, block.at(4 * i), kind.block[i] != 0 ? load_u32(rdram, kind.block[i]) : 0);
    const float width = std::bit_cast<float>(w);
    const float x0 = load_f32(rdram, kind.item_x0);
    for (std::uint32_t i = 0; i < item_count; ++i) {
        const std::uint32_t item =
            call(rdram, ctx, ui_obj_create_handler, {kind.first_item_id + i, item_handler, block.at(0)});
        call(rdram, ctx, ui_obj_attach, {carousel, item});
        call(rdram, ctx, ui_obj_set_words_30, {item, w, bits(kind.item_height)});
        // Items are laid side by side: with x0 = item_x0, item 2 starts at 2*width + x0. lay_out
        // later moves them.
        call(rdram, ctx, ui_obj_set_words_28, {item, bits(static_cast<float>(i) * width + x0), 0});
        set_style(rdram, item, style_item);
    }
}

// Moves the object `id` to the end of the carousel's children, so that it is drawn over the items.
void move_to_end(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carousel, std::uint32_t id) {
    // The object can sit deeper than a direct child, so it is detached from its actual parent.
    // Frame is moved first and name second, which leaves the name as the very last child.
    const std::uint32_t obj = call(rdram, ctx, ui_obj_find_descendant, {carousel, id});
    if (obj == 0) return;
    call(rdram, ctx, ui_obj_detach, {load_u32(rdram, obj + uiobj::parent), obj});
    call(rdram, ctx, ui_obj_attach, {carousel, obj});
}

void build(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carousel) {
    // Read as raw bits and passed on unchanged as the width of the box and of every item.
    const std::uint32_t w = load_u32(rdram, kind.item_width);
    if (kind.box_first) add_box(kind, rdram, ctx, carousel, w);
    add_items(kind, rdram, ctx, carousel, w);
    if (!kind.box_first) add_box(kind, rdram, ctx, carousel, w);
    move_to_end(rdram, ctx, carousel, kind.frame_id);
    move_to_end(rdram, ctx, carousel, kind.name_id);
}

// The tween runs from `from` towards 0. lay_out treats a negative start as a forward scroll and a
// positive start as a backward one.
void start_scroll(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local, float from) {
    call(rdram, ctx, tween1_init, {local + scroll, bits(from), bits(0.0f), bits(0.25f)});
}

// First advances any running scroll. Only when idle does it start one new step towards `wanted`,
// so a distant target is reached one position per scroll.
void scroll_step(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local, std::uint32_t dt) {
    if (load_s32(rdram, local + scrolling) != 0 && call(rdram, ctx, tween1_step, {local + scroll, dt, bits(1.0f)}) != 0)
        store_u32(rdram, local + scrolling, 0);
    const std::int32_t target = load_s32(rdram, local + wanted);
    const std::int32_t now = load_s32(rdram, local + shown);
    if (load_s32(rdram, local + scrolling) != 0 || target == now) return;
    // d is the forward distance modulo count. For the roster with now 15 and target 2, d = -13+17
    // = 4. Since 4 < 13, the list steps forward to 16. An exact half, such as d = 9 of 18 sides,
    // steps backward.
    std::int32_t d = target - now;
    if (d < 0) d += kind.count;
    if (d < kind.count - d) {
        store_u32(rdram, local + shown, static_cast<std::uint32_t>(wrap(kind, now + 1)));
        start_scroll(rdram, ctx, local, -1.0f);
    } else {
        store_u32(rdram, local + shown, static_cast<std::uint32_t>(wrap(kind, now - 1)));
        start_scroll(rdram, ctx, local, 1.0f);
    }
    // Set after the new tween starts, so the next tick advances it instead of starting another
    // step.
    store_u32(rdram, local + scrolling, 1);
}

// q is the list position the item shows. For sides, if find_record8 returns 0 the item keeps its
// previous picture and colour.
void show_entry(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item, std::int32_t q) {
    if (kind.roster) {
        vexo::store_u16(rdram, item + uiobj::image,
                        static_cast<std::uint16_t>(roster_first_image + static_cast<std::uint32_t>(q)));
        store_f32(rdram, item + uiobj::image_frame, 0.0f);
        return;
    }
    const std::uint32_t side = call(rdram, ctx, find_record8, {static_cast<std::uint32_t>(q)});
    if (side == 0) return;
    vexo::store_u16(rdram, item + uiobj::image, vexo::load_u16(rdram, side + side_image));
    store_f32(rdram, item + uiobj::image_frame, static_cast<float>(load_s32(rdram, side + side_image_frame)));
    // The first three bytes of the side record become the item's colour. The item handler skips
    // drawing an item whose colour is all zero.
    for (std::uint32_t c = 0; c < 3; ++c)
        vexo::store_u8(rdram, item + uiobj::colour + c, vexo::load_u8(rdram, side + c));
}

// Scales the opacity already written. lay_out calls this only after its loop has set each item's
// base alpha.
void scale_alpha(std::uint8_t* rdram, std::uint32_t item, float factor) {
    store_f32(rdram, item + uiobj::opacity, load_f32(rdram, item + uiobj::opacity) * factor);
}

// Places the six items for the current scroll offset and gives each one its entry and alpha. Item
// widths come from the items themselves, so a layout pass must have sized them first.
void lay_out(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carousel, std::uint32_t local) {
    const std::uint32_t first = call(rdram, ctx, ui_obj_find_descendant, {carousel, kind.first_item_id});
    if (first == 0) return;
    const bool moving = load_s32(rdram, local + scrolling) != 0;
    const float from = load_f32(rdram, local + scroll + tween_start);
    const float offset = load_f32(rdram, local + scroll + tween_current);
    const bool forward = moving && from < 0.0f;
    const bool backward = moving && from > 0.0f;
    const std::int32_t middle = load_s32(rdram, local + shown);
    // Still, or scrolling forward: one more step back, giving middle-3. Scrolling backward: the
    // start stays at middle-2, so the extra entry falls on the right end.
    std::int32_t q = wrap(kind, middle - 2);
    // The first item's width is the unit for the scroll offset. The loop advances x by each item's
    // own width.
    const double w = load_f32(rdram, first + uiobj::rel_w);
    double x;
    if (kind.roster)
        x = static_cast<double>(load_f32(rdram, kind.x_still)) -
            w * static_cast<double>(load_f32(rdram, kind.roster_x_factor));
    else
        x = load_f32(rdram, forward ? kind.x_forward : backward ? kind.x_backward : kind.x_still);
    if (forward) {
        // The forward offset goes from -1 to 0, so the row starts one width to the right and
        // slides left into place.
        x -= w * offset;
        q = wrap(kind, q - 1);
    } else if (backward) {
        // The backward offset goes from 1 to 0, so the row slides right from back_offset-1 widths
        // to back_offset widths.
        x += (static_cast<double>(load_f32(rdram, kind.back_offset)) - offset) * w;
    } else {
        q = wrap(kind, q - 1);
    }
    std::uint32_t last = first;
    std::uint32_t item = first;
    // Stops early if the sibling chain ends before six items.
    for (std::uint32_t i = 0; i < item_count && item != 0; ++i) {
        show_entry(kind, rdram, ctx, item, q);
        store_f32(rdram, item + uiobj::rel_x, static_cast<float>(x));
        x += load_f32(rdram, item + uiobj::rel_w);
        // Only the item showing the centred position gets shown_alpha.
        store_u32(rdram, item + uiobj::opacity, load_u32(rdram, q == middle ? kind.shown_alpha : kind.other_alpha));
        q = wrap(kind, q + 1);
        last = item;
        item = load_u32(rdram, item + uiobj::next);
    }
    // When still, the extra first item is hidden. During a scroll the two edge items fade with the
    // offset: backward scales the last item by `offset`, which falls to 0, and forward scales the
    // first by -offset, which also falls to 0.
    if (!moving) {
        store_f32(rdram, first + uiobj::opacity, 0.0f);
    } else if (backward) {
        scale_alpha(rdram, first, load_f32(rdram, kind.backward_end) - offset);
        scale_alpha(rdram, last, offset);
    } else if (forward) {
        scale_alpha(rdram, first, -offset);
        scale_alpha(rdram, last, load_f32(rdram, kind.forward_end) + offset);
    }
}

// Names the centred entry, not the wanted one. The name follows the scroll one step at a time.
void show_name(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carousel, std::uint32_t local) {
    const std::uint32_t label = call(rdram, ctx, ui_obj_find_descendant, {carousel, kind.name_id});
    if (label == 0) return;
    const auto position = static_cast<std::uint32_t>(load_s32(rdram, local + shown));
    std::uint32_t text;
    if (kind.roster) {
        // The roster's name record is looked up by position+1, the same +1 used for the marker
        // byte, and its text is the word at +0x8. If no record is found, the label keeps its old
        // text.
        const std::uint32_t roster = call(rdram, ctx, find_record28, {position + 1});
        if (roster == 0) return;
        text = load_u32(rdram, roster + 0x8);
    } else {
        text = call(rdram, ctx, record8_word, {position});
    }
    call(rdram, ctx, ui_obj_set_word_38, {label, text});
}

void request_step(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carousel, std::uint32_t local,
                  std::uint32_t msg) {
    // While the window is still moving towards an earlier request, a new one is dropped. For sides
    // the timer is only lowered to the moving_countdown limit, never raised.
    const std::int32_t target = load_s32(rdram, local + wanted);
    if (target != load_s32(rdram, local + shown)) {
        if (kind.moving_countdown != 0) {
            const float limit = load_f32(rdram, kind.moving_countdown);
            const float now = load_f32(rdram, carousel + uiobj::timer);
            store_f32(rdram, carousel + uiobj::timer, now < limit ? now : limit);
        }
        return;
    }
    // Step up moves to the next position and step down to the previous one, wrapping at both ends.
    // The sound plays even when `n` equals the target.
    const std::int32_t n = wrap(kind, target + (msg == msg_step_up ? 1 : -1));
    if (n != target) {
        store_u32(rdram, carousel + uiobj::timer, load_u32(rdram, kind.change_countdown));
        store_u32(rdram, local + wanted, static_cast<std::uint32_t>(n));
    }
    call(rdram, ctx, ui_play_sound_516, {});
}

void carousel_handler(const Kind& kind, std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t carousel = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Local data is the 36-byte block described by the offsets above.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {carousel, carousel_size});
    std::int32_t result = 0;
    const auto send_self = [&](std::uint32_t m) { call(rdram, ctx, obj_send_message, {carousel, m, 0, 0}); };
    switch (msg) {
        case uimsg::create:
            // Clears all local data, then initialises the repeat pair.
            vexo::fill_rdram(rdram, local, 0, carousel_size);
            call(rdram, ctx, ui_zero8, {local + repeat});
            break;
        case uimsg::activate:
            // Builds the children, then sends msg_refresh to load the stored position into the
            // empty local data.
            build(kind, rdram, ctx, carousel);
            send_self(msg_refresh);
            break;
        case uimsg::tick: {
            // a2 points at the tick's time step. The controller port of the carousel's panel
            // drives the auto-repeat, and the repeated steps are sent back to this carousel.
            scroll_step(kind, rdram, ctx, local, load_u32(rdram, a2));
            const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, carousel);
            if (entry == 0) break;
            const std::uint32_t buttons = call(rdram, ctx, ui_port_buttons, {load_u32(rdram, entry + ss::port)});
            call(rdram, ctx, ui_input_repeat, {local + repeat, load_u32(rdram, a2), buttons, carousel, 0});
            break;
        }
        case uimsg::layout:
            // Both lists set the name and lay out the items, in opposite order.
            if (kind.roster) {
                show_name(kind, rdram, ctx, carousel, local);
                send_self(msg_lay_out);
            } else {
                send_self(msg_lay_out);
                show_name(kind, rdram, ctx, carousel, local);
            }
            break;
        case uimsg::draw: {
            // The focus leaf is looked up before the children draw. The side markers then go
            // around its rectangle, drawn at the carousel's opacity.
            const std::uint32_t focused = call(rdram, ctx, obj_focus_leaf, {carousel});
            call(rdram, ctx, obj_call_handler, {carousel, uimsg::draw, a2, a3});
            if (focused != 0)
                call(rdram, ctx, ui_draw_side_markers,
                     {focused + uiobj::x, bits(2.1f), bits(0.5f), load_u32(rdram, carousel + uiobj::opacity), 1, 1, 1,
                      1});
            result = 1;
            break;
        }
        case uimsg::focus_lost:
            call(rdram, ctx, ui_zero8_b, {local + repeat});
            result = 1;
            break;
        case uimsg::action_a:
        case uimsg::action_b: {
            const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, carousel);
            // Confirms the wanted position, even if the scroll has not reached it. msg_refresh
            // then snaps `shown` to it, and the next page is requested.
            if (entry != 0) store_position(kind, rdram, record_of(rdram, entry), load_s32(rdram, local + wanted));
            send_self(msg_refresh);
            call(rdram, ctx, obj_send_to_ancestors, {carousel, ss::msg_next_page, 0, 0});
            break;
        }
        case uimsg::action_c:
            // Reloads the stored position, which drops any unconfirmed choice, then goes back a
            // page.
            send_self(msg_refresh);
            call(rdram, ctx, obj_send_to_ancestors, {carousel, ss::msg_previous_page, 0, 0});
            result = 1;
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
            result = 1;
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            // Left steps down and right steps up. Each press also arms the auto-repeat.
            send_self(msg == uimsg::navigate_left ? msg_step_down : msg_step_up);
            call(rdram, ctx, ui_input_repeat_init, {local + repeat});
            break;
        case msg_refresh: {
            const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, carousel);
            if (entry == 0) break;
            // `wanted` and `shown` are both set to the stored position, so the list jumps there
            // without scrolling.
            const std::int32_t position = stored_position(kind, rdram, record_of(rdram, entry));
            store_u32(rdram, local + wanted, static_cast<std::uint32_t>(position));
            store_u32(rdram, local + shown, static_cast<std::uint32_t>(position));
            store_u32(rdram, local + scrolling, 0);
            store_f32(rdram, carousel + uiobj::timer, 0.0f);
            break;
        }
        case msg_step_up:
        case msg_step_down:
            request_step(kind, rdram, ctx, carousel, local, msg);
            break;
        case msg_restart:
            // Each child gets the message. The items restart their zoom and fade-in.
            call(rdram, ctx, obj_broadcast_children, {carousel, msg_restart, 0, 0});
            break;
        case msg_lay_out:
            lay_out(kind, rdram, ctx, carousel, local);
            result = 1;
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

// The zoom of an item: started on its first layout from the rectangle its factors give, then
// followed until the motion arrives. Returns whether the layout is the item's own.
bool zoom(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item, std::uint32_t local, std::uint32_t a2,
          std::uint32_t a3) {
    // Starts the zoom only on the first layout after create or msg_restart, and only for an item
    // with a parent. The normal layout runs first, so the item's own rectangle is its final one.
    if (load_s32(rdram, local + zooming) == 0 && load_s32(rdram, local + zoomed) == 0) {
        const std::uint32_t parent = load_u32(rdram, item + uiobj::parent);
        if (parent == 0) return false;
        call(rdram, ctx, obj_call_handler, {item, uimsg::layout, a2, a3});
        abi::StackFrame start(ctx, 16);
        const std::uint32_t dims[4][2] = {{uiobj::x, uiobj::w}, {uiobj::y, uiobj::h}, {uiobj::w, 0}, {uiobj::h, 0}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            const float f = load_f32(rdram, local + zoom_from + 4 * i);
            const std::uint32_t field = dims[i][0];
            const std::uint32_t extent = dims[i][1];
            float value;
            // A negative factor is relative to the item itself and a non-negative one to the
            // parent. With factor 0.5, x starts at parent.x + 0.5*parent.w. A width factor of -2
            // starts at twice the item's width.
            if (f < 0.0f)
                value = extent != 0 ? load_f32(rdram, item + field) - f * load_f32(rdram, item + extent)
                                    : -f * load_f32(rdram, item + field);
            else
                value = extent != 0 ? load_f32(rdram, parent + field) + f * load_f32(rdram, parent + extent)
                                    : f * load_f32(rdram, parent + field);
            store_f32(rdram, start.at(4 * i), value);
        }
        // Tweens from the stack rectangle towards the item's laid-out rectangle. Its current value
        // lives at motion+0x10.
        call(rdram, ctx, tween4_init, {local + motion, start.at(0), item + uiobj::x, bits(0.5f)});
        store_u32(rdram, local + zooming, 1);
    }
    // After arrival the item stops overriding its rectangle and returns false.
    if (load_s32(rdram, local + zooming) == 0) return false;
    call(rdram, ctx, obj_call_handler, {item, uimsg::layout, a2, a3});
    for (std::uint32_t i = 0; i < 4; ++i)
        store_u32(rdram, item + uiobj::x + 4 * i, load_u32(rdram, local + motion + motion_current + 4 * i));
    return true;
}

}  // namespace

// Both carousels share one handler, which differs only by the Kind passed in.
GAME_FUNCTION(scr_roster_carousel_handler) { carousel_handler(roster_kind, rdram, ctx); }

GAME_FUNCTION(scr_side_carousel_handler) { carousel_handler(side_kind, rdram, ctx); }

GAME_FUNCTION(scr_carousel_item_handler) {
    const std::uint32_t item = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Without local data the item handler does nothing and returns 0.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {item, item_size});
    std::int32_t result = 0;
    if (local == 0) return vexo::return_s32(ctx, 0);
    switch (msg) {
        case uimsg::create:
            for (std::uint32_t i = 0; i < 4; ++i)
                store_u32(rdram, local + zoom_from + 4 * i, a2 != 0 ? load_u32(rdram, a2 + 4 * i) : 0);
            break;
        case uimsg::tick: {
            const std::uint32_t dt = load_u32(rdram, a2);
            // The motion is stepped only during a zoom, and arrival swaps the two flags. The fade
            // is stepped on every tick.
            if (load_s32(rdram, local + zooming) != 0 && load_s32(rdram, local + zoomed) == 0) {
                const std::uint32_t arrived = call(rdram, ctx, tween4_step, {local + motion, dt, bits(2.0f)});
                store_u32(rdram, local + zoomed, arrived != 0 ? 1 : 0);
                store_u32(rdram, local + zooming, arrived != 0 ? 0 : 1);
            }
            call(rdram, ctx, tween1_step, {local + item_fade, dt, bits(1.0f)});
            break;
        }
        case uimsg::layout:
            result = zoom(rdram, ctx, item, local, a2, a3) ? 1 : 0;
            break;
        case uimsg::draw: {
            // Multiplies the effective opacity by the fade before drawing. Items whose three
            // colour bytes are all zero are not drawn.
            store_f32(rdram, item + uiobj::eff_opacity,
                      load_f32(rdram, item + uiobj::eff_opacity) * load_f32(rdram, local + item_fade + tween_current));
            bool coloured = false;
            for (std::uint32_t c = 0; c < 3; ++c) coloured |= vexo::load_u8(rdram, item + uiobj::colour + c) != 0;
            if (coloured) call(rdram, ctx, obj_draw, {item});
            break;
        }
        case msg_restart:
            // The next layout starts a fresh zoom, and the fade starts again from 0.
            store_u32(rdram, local + zooming, 0);
            store_u32(rdram, local + zoomed, 0);
            call(rdram, ctx, tween1_init, {local + item_fade, bits(0.0f), bits(1.0f), bits(0.5f)});
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
