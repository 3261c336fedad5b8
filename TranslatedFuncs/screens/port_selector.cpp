// The controller-port selector: four port items side by side, each showing whether its
// controller answers and which port is current, with the focus moving only between connected
// ports and wrapping at both ends.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "port_settings_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// Selector local data and its creation block: the first item id and the current port.
constexpr std::uint32_t sel_first_id = 0x0;
// The creation block's second word holds an address. build_items passes the address of this field
// to every item as its item_current, so the items write their port straight into the selector's
// local data.
constexpr std::uint32_t sel_port = 0x4;
// The size of the selector's local data, asked of obj_local_data, and of its creation block: the
// two words above.
constexpr std::uint32_t sel_size = 8;
// Item local data and its creation block: the port and the selector's current-port word, then
// whether the item has sized itself and its label.
constexpr std::uint32_t item_port = 0x0;
// Holds an address (the selector's sel_port field), not a port. Layout compares the port found
// there with the item's own to pick frame 2, and focus_gained writes the item's port through it.
constexpr std::uint32_t item_current = 0x4;
// Cleared on activate and set to 1 by the first layout after it, so size_to_image runs once per
// activation.
constexpr std::uint32_t item_sized = 0x8;
// The label object made on activate; layout sets or clears its visible bit by whether the port is
// connected, and skips it while this word is 0.
constexpr std::uint32_t item_label = 0xC;
// Four words: port, current-port address, sized flag and label.
constexpr std::uint32_t item_size = 16;

// The number of items built and the exclusive upper bound for a port that names a label.
constexpr std::int32_t port_count = 4;
// A style bit OR-ed into the selector and into each item it builds.
constexpr std::uint32_t focusable = 0x1;
constexpr std::uint32_t label_style_bits = 0x8;
constexpr std::uint32_t label_text_style = 6;
// An image id passed to ui_obj_set_words_54 along with a float frame: 0 for a disconnected port, 1
// for a connected one, 2 for the connected current one.
constexpr std::uint32_t port_image = 3361;
// Written into both output words before gfx2d_image_size, so whatever the call leaves there is
// scaled below.
constexpr std::int32_t default_image_size = 32;
// Handler addresses passed to ui_obj_create_handler for the selector and for each item.
constexpr std::uint32_t selector_handler = 0x0042CCC8;
constexpr std::uint32_t item_handler = 0x0042CA44;

// Game data.
constexpr std::uint32_t port_labels = 0x800F6420;      // a text address per port
constexpr std::uint32_t selector_extent = 0x800F6664;  // f32
constexpr std::uint32_t centring = 0x800F6604;         // f32
constexpr std::uint32_t screen_scale_x = 0x801149E8;   // f32
constexpr std::uint32_t screen_scale_y = 0x801149EC;   // f32

using screen_helpers::bits;
using screen_helpers::call;

// A read-modify-write, so bits already set in the style word are kept.
void set_style_bits(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t mask) {
    store_u32(rdram, obj + uiobj::style, load_u32(rdram, obj + uiobj::style) | mask);
}

// A negative port passes 0 as the child to ui_focus_child instead of looking one up; otherwise the
// port is the child index.
void focus_port(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t selector, std::int32_t port) {
    const std::uint32_t child =
        port < 0 ? 0 : call(rdram, ctx, ui_obj_child_at, {selector, static_cast<std::uint32_t>(port)});
    call(rdram, ctx, ui_focus_child, {selector, child});
}

// The connected port before or after `from`, wrapping round; -1 when none answers.
std::int32_t step_port(std::uint8_t* rdram, MipsContext* ctx, MipsFunction search, std::int32_t from) {
    // The first search starts from the current port. If it returns -1, a second search starts from
    // -1 to wrap round. If that also finds nothing, -1 comes back and the caller leaves the port
    // alone.
    auto p = static_cast<std::int32_t>(call(rdram, ctx, search, {static_cast<std::uint32_t>(from)}));
    if (p == -1) p = static_cast<std::int32_t>(call(rdram, ctx, search, {0xFFFFFFFFu}));
    return p;
}

void build_items(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t selector, std::uint32_t local) {
    // A nonzero first id gives the items consecutive ids. The settings screen passes 3, so ports 0
    // to 3 get ids 3 to 6. A first id of 0 gives every item id 0.
    std::uint32_t id = load_u32(rdram, local + sel_first_id);
    // One 8-byte stack block is rewritten for each item. The item's create case copies both words
    // out of it into local data, so reusing the block is harmless.
    abi::StackFrame block(ctx, 8);
    for (std::int32_t i = 0; i < port_count; ++i) {
        store_u32(rdram, block.at(0), static_cast<std::uint32_t>(i));
        // Every item gets the same address, the selector's sel_port, so they all share one
        // current-port word.
        store_u32(rdram, block.at(4), local + sel_port);
        const std::uint32_t item = call(rdram, ctx, ui_obj_create_handler, {id, item_handler, block.at(0)});
        call(rdram, ctx, ui_obj_attach, {selector, item});
        set_style_bits(rdram, item, focusable);
        // Ids only advance when counting started from a nonzero id.
        if (id != 0) ++id;
    }
    // Four columns, sizes worked out, no margins.
    call(rdram, ctx, ui_obj_place, {selector, static_cast<std::uint32_t>(port_count), 0, 0, bits(0.0f), bits(0.0f)});
    // The starting port is the settings screen's request if one is set. Otherwise it is the first
    // connected port found searching from -1, and 0 when no port answers.
    auto port = load_s32(rdram, portset::request);
    if (port == portset::no_port) {
        port = static_cast<std::int32_t>(call(rdram, ctx, input_next_connected_port, {0xFFFFFFFFu}));
        if (port == -1) port = 0;
    }
    // Focusing comes first. The store after it leaves sel_port equal to the chosen port, whatever
    // a focus_gained handler wrote through the shared word.
    focus_port(rdram, ctx, selector, port);
    store_u32(rdram, local + sel_port, static_cast<std::uint32_t>(port));
}

// Sizes the item to its port image once, kept centred where the layout put it.
void size_to_image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item, std::uint32_t a2, std::uint32_t a3) {
    // Two stack words receive the image's width and height.
    abi::StackFrame size(ctx, 8);
    store_u32(rdram, size.at(0), default_image_size);
    store_u32(rdram, size.at(4), default_image_size);
    call(rdram, ctx, gfx2d_image_size,
         {static_cast<std::uint32_t>(vexo::load_s16(rdram, item + uiobj::image)), 0, size.at(0), size.at(4)});
    // The image size in pixels times the screen scale gives the size in the layout's units.
    const float w = static_cast<float>(load_s32(rdram, size.at(0))) * load_f32(rdram, screen_scale_x);
    const float h = static_cast<float>(load_s32(rdram, size.at(4))) * load_f32(rdram, screen_scale_y);
    // The default layout runs first, so rel_x, rel_y, w and h hold the laid-out values before they
    // are adjusted.
    call(rdram, ctx, obj_call_handler, {item, uimsg::layout, a2, a3});
    const std::uint32_t parent = load_u32(rdram, item + uiobj::parent);
    // Without a parent there is nothing to be relative to, so the default layout stands.
    if (parent == 0) return;
    const float k = load_f32(rdram, centring);
    const float pw = load_f32(rdram, parent + uiobj::w);
    const float ph = load_f32(rdram, parent + uiobj::h);
    const float iw = load_f32(rdram, item + uiobj::w);
    const float ih = load_f32(rdram, item + uiobj::h);
    // The item moves by k times its spare width as a share of the parent. For example, with a
    // laid-out width of 100, an image width of 64 and a parent of 400, rel_x grows by k×36/400.
    vexo::store_f32(rdram, item + uiobj::rel_x, load_f32(rdram, item + uiobj::rel_x) + k * (iw - w) / pw);
    vexo::store_f32(rdram, item + uiobj::rel_y, load_f32(rdram, item + uiobj::rel_y) + k * (ih - h) / ph);
    // Sizes are stored relative to the parent. The same example gives rel_w = 64/400 = 0.16.
    vexo::store_f32(rdram, item + uiobj::rel_w, w / pw);
    vexo::store_f32(rdram, item + uiobj::rel_h, h / ph);
}

}  // namespace

GAME_FUNCTION(ui_add_port_selector) {
    const std::uint32_t parent = arg_u32(ctx, 0);
    const std::uint32_t first_id = arg_u32(ctx, 1);
    // A null parent returns 0 and creates nothing.
    if (parent == 0) return vexo::return_s32(ctx, 0);
    // The creation block carries the first item id and a starting port of 0. The selector's create
    // case copies both words into its local data.
    abi::StackFrame block(ctx, sel_size);
    store_u32(rdram, block.at(sel_first_id), first_id);
    store_u32(rdram, block.at(sel_port), 0);
    // The selector itself is created with id 0; only its items take ids from first_id.
    const std::uint32_t selector = call(rdram, ctx, ui_obj_create_handler, {0, selector_handler, block.at(0)});
    set_style_bits(rdram, selector, focusable);
    call(rdram, ctx, ui_obj_attach, {parent, selector});
    // Returns the selector's address to the caller.
    vexo::return_s32(ctx, static_cast<std::int32_t>(selector));
}

GAME_FUNCTION(ui_port_selector_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t a2 = arg_u32(ctx, 2);
    // The local data is fetched again on every message, sized to the two selector words.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, sel_size});
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::create: {
            // On create, a2 is the address of the creation block built by ui_add_port_selector.
            store_u32(rdram, local + sel_first_id, load_u32(rdram, a2));
            store_u32(rdram, local + sel_port, load_u32(rdram, a2 + 4));
            // The same extent word is passed for both of ui_obj_set_words_30's values.
            const std::uint32_t s = load_u32(rdram, selector_extent);
            call(rdram, ctx, ui_obj_set_words_30, {obj, s, s});
            break;
        }
        // Items are built on activate, not create, so build_items can attach them to a selector
        // that already has local data.
        case uimsg::activate:
            build_items(rdram, ctx, obj, local);
            break;
        case uimsg::draw: {
            // Whether the selector is in the focus chain from its root is passed as the last
            // argument, so the side markers change with focus.
            const std::uint32_t on = call(rdram, ctx, obj_focus_chain_has, {call(rdram, ctx, ui_obj_root, {obj}), obj});
            call(rdram, ctx, ui_draw_side_markers,
                 {obj + uiobj::x, bits(0.05f), bits(0.5f), load_u32(rdram, obj + uiobj::opacity), 1, 1, 1, on});
            break;
        }
        // When focus comes back, the item for the stored port is focused again.
        case uimsg::focus_gained:
            focus_port(rdram, ctx, obj, load_s32(rdram, local + sel_port));
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right: {
            // Left searches for the previous connected port, right for the next one.
            const MipsFunction search =
                msg == uimsg::navigate_left ? input_prev_connected_port : input_next_connected_port;
            const std::int32_t p = step_port(rdram, ctx, search, load_s32(rdram, local + sel_port));
            // With no connected port, result stays 0 and sel_port is unchanged.
            if (p == -1) break;
            focus_port(rdram, ctx, obj, p);
            store_u32(rdram, local + sel_port, static_cast<std::uint32_t>(p));
            // A nonzero result tells the caller the focus moved. scr_portset_port_handler
            // re-points the edited record only in that case.
            result = 1;
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(ui_port_item_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t a2 = arg_u32(ctx, 2);
    const std::uint32_t a3 = arg_u32(ctx, 3);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, item_size});
    std::int32_t result = 0;
    // The port is read before the switch; the create case does not use it.
    const auto port = load_s32(rdram, local + item_port);
    switch (msg) {
        case uimsg::create:
            store_u32(rdram, local + item_port, load_u32(rdram, a2));
            // Stores the selector's current-port address, not its value.
            store_u32(rdram, local + item_current, load_u32(rdram, a2 + 4));
            break;
        case uimsg::activate: {
            // The label is a child of the item, so it is laid out within it.
            const std::uint32_t label = call(rdram, ctx, ui_obj_new, {});
            call(rdram, ctx, ui_obj_attach, {obj, label});
            store_u32(rdram, label + uiobj::text_style, label_text_style);
            set_style_bits(rdram, label, label_style_bits);
            // The port comes from the item's own record: only 0-3 name a label.
            const std::uint32_t text = port >= 0 && port < port_count
                                           ? load_u32(rdram, port_labels + 4 * static_cast<std::uint32_t>(port))
                                           : 0;
            store_u32(rdram, label + uiobj::text2, text);
            store_u32(rdram, local + item_label, label);
            // Cleared so the next layout sizes the item to its image again.
            store_u32(rdram, local + item_sized, 0);
            break;
        }
        case uimsg::layout: {
            // For example, a connected port equal to the current one gets frame 2.0, a connected
            // other port 1.0, and a port that does not answer 0.0.
            const bool connected = call(rdram, ctx, input_port_connected, {static_cast<std::uint32_t>(port)}) != 0;
            const std::uint32_t current = load_u32(rdram, local + item_current);
            // A zero current-port address never matches, so such an item shows at most frame 1.
            const bool is_current = current != 0 && load_s32(rdram, current) == port;
            const float frame = !connected ? 0.0f : is_current ? 2.0f : 1.0f;
            call(rdram, ctx, ui_obj_set_words_54, {obj, port_image, bits(frame)});
            if (load_u32(rdram, local + item_sized) == 0) {
                size_to_image(rdram, ctx, obj, a2, a3);
                store_u32(rdram, local + item_sized, 1);
                // Only the layout that did the sizing returns 1.
                result = 1;
            }
            const std::uint32_t label = load_u32(rdram, local + item_label);
            // The label shows only while its port answers.
            if (label != 0) {
                const std::uint32_t state = load_u32(rdram, label + uiobj::state);
                store_u32(rdram, label + uiobj::state,
                          connected ? state | uiobj::state_visible : state & ~uiobj::state_visible);
            }
            break;
        }
        case uimsg::focus_gained: {
            const std::uint32_t current = load_u32(rdram, local + item_current);
            // The selector's sel_port then names the focused item, so the next sideways move
            // starts from it.
            if (current != 0) store_u32(rdram, current, static_cast<std::uint32_t>(port));
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
