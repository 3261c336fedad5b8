// The scrolling page of the page sequence: rows of three text columns move up through the
// page's rectangle, clipped to it, at a speed the held buttons choose; when every row has left
// the top edge the page closes and tells its owner. The scissor is set back to the whole
// screen after every draw, whether a row was drawn or not.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../gfx/gfx_state_records.hpp"
#include "../scene/camera_hud_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "page_columns.hpp"
#include "page_order.hpp"
#include "page_sequence_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ps = page_sequence;
namespace loc = page_sequence::scroll_local;

constexpr std::uint32_t page_size = 0x800F670C;             // f32
constexpr std::uint32_t start_position = 0x800F6710;        // f32
constexpr std::uint32_t normal_speed = 0x800F6714;          // f32
constexpr std::uint32_t fast_speed = 0x800F6718;            // f32
constexpr std::uint32_t scissor_scale = 0x800F671C;         // f32
constexpr std::uint32_t screen_scissor_scale = 0x800F6720;  // f32

constexpr std::uint32_t all_ports = 15;
// A combination counts only when all of its bits are held. This one keeps normal speed even if the
// fast or stop buttons are held too, and fast wins over stop.
constexpr std::uint32_t keep_speed_buttons = 0x0102;
constexpr std::uint32_t fast_buttons = 0x0808;
constexpr std::uint32_t stop_buttons = 0x0404;

// RDP set-scissor command word. Coordinates are ORed into two 12-bit fields, with the top-left
// corner in the first word and the bottom-right corner in the second.
constexpr std::uint32_t set_scissor = 0xED000000;

bool all_held(std::uint32_t held, std::uint32_t combination) { return (held & combination) == combination; }

// Writes two words at the display-list pointer and advances it by 8. No bound is checked, so the
// list must have room.
void append_command(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = vexo::load_u32(rdram, gfx_state::dl_ptr);
    vexo::store_u32(rdram, at, w0);
    vexo::store_u32(rdram, at + 4, w1);
    vexo::store_u32(rdram, gfx_state::dl_ptr, at + 8);
}

// Truncates to a whole value, scales it, truncates again and keeps 12 bits. For example, 10.7 with
// a scale of 4 gives 10, then 40, then 0x028.
std::uint32_t coordinate(float v, float scale) {
    const auto whole = static_cast<float>(abi::truncate_to_s32(v));
    return static_cast<std::uint32_t>(abi::truncate_to_s32(whole * scale)) & 0xFFF;
}

// The position is a fraction of the page height that falls by speed times dt each tick. The close
// test depends on first_row, which only draw_rows advances, so the page closes only after rows
// have been drawn past the top.
void scroll(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t page, std::uint32_t local, float dt) {
    const std::uint32_t held = abi::call(rdram, ctx, input_buttons_of_mask, {all_ports});
    float speed = vexo::load_f32(rdram, normal_speed);
    if (!all_held(held, keep_speed_buttons)) {
        if (all_held(held, fast_buttons))
            speed = vexo::load_f32(rdram, fast_speed);
        else if (all_held(held, stop_buttons))
            speed = 0.0f;
    }
    vexo::store_f32(rdram, local + loc::position, vexo::load_f32(rdram, local + loc::position) - speed * dt);
    // With a count of 0, the first tick already sends the close.
    if (vexo::load_s32(rdram, local + loc::first_row) >= vexo::load_s32(rdram, local + ps::params::count))
        abi::call(rdram, ctx, obj_send_message3, {page});
}

// The first visible row starts at y + h * position, truncated. Rows are drawn from first_row
// downward until one ends at or below the bottom edge.
void draw_rows(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local, float y, float h) {
    const std::uint32_t first = vexo::load_u32(rdram, local + loc::columns);
    const std::uint32_t order = vexo::load_u32(rdram, local + loc::order);
    const std::int32_t count = vexo::load_s32(rdram, local + ps::params::count);
    float top = static_cast<float>(abi::truncate_to_s32(y + h * vexo::load_f32(rdram, local + loc::position)));
    const float bottom = y + h;
    // A position that puts the start at or below the bottom draws nothing this frame.
    if (bottom <= top) return;
    for (std::int32_t j = vexo::load_s32(rdram, local + loc::first_row); j < count; ++j) {
        const std::uint32_t text = ps::ordered_entry(rdram, local, order, static_cast<std::uint32_t>(j));
        std::uint32_t col = first;
        // The three columns are reached through the link_a4 chain from the first, and each gets
        // the column text style before the new text is split in.
        for (int n = 0; n < 3; ++n, col = vexo::load_u32(rdram, col + uiobj::link_a4))
            vexo::store_u32(rdram, col + uiobj::text_style, ps::column_text_style);
        ps::split_into_columns(rdram, ctx, first, text);
        ps::lay_out_columns(rdram, ctx, first);
        ps::draw_columns_at(rdram, ctx, first, top);
        const float row_height = ps::tallest_column(rdram, first);
        top += row_height;
        // Raising the position by row_height / h moves the start of the next draw to where the
        // following row already is. For example, with h 200 and a 20-high row, the position rises
        // by 0.1.
        if (top <= y) {
            // The row has passed the top edge: later draws start below it.
            vexo::store_u32(rdram, local + loc::first_row,
                            static_cast<std::uint32_t>(vexo::load_s32(rdram, local + loc::first_row) + 1));
            vexo::store_f32(rdram, local + loc::position,
                            vexo::load_f32(rdram, local + loc::position) + row_height / h);
        }
        if (bottom <= top) break;
    }
}

// The default object draw comes first, and the rows are clipped to the page rectangle. Afterwards
// the scissor spans (0,0) to the frame's last pixel, scaled by its own factor.
void draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t page, std::uint32_t local) {
    abi::call(rdram, ctx, obj_draw, {page});
    const float x = vexo::load_f32(rdram, page + uiobj::x);
    const float y = vexo::load_f32(rdram, page + uiobj::y);
    const float w = vexo::load_f32(rdram, page + uiobj::w);
    const float h = vexo::load_f32(rdram, page + uiobj::h);
    const float c = vexo::load_f32(rdram, scissor_scale);
    append_command(rdram, set_scissor | coordinate(x, c) << 12 | coordinate(y, c),
                   coordinate(x + w, c) << 12 | coordinate(y + h, c));
    draw_rows(rdram, ctx, local, y, h);
    const float d = vexo::load_f32(rdram, screen_scissor_scale);
    const auto width = static_cast<float>(vexo::load_s32(rdram, camera_hud::frame_width) - 1);
    const auto height = static_cast<float>(vexo::load_s32(rdram, camera_hud::frame_height) - 1);
    append_command(rdram, set_scissor,
                   (static_cast<std::uint32_t>(abi::truncate_to_s32(width * d)) & 0xFFF) << 12 |
                       (static_cast<std::uint32_t>(abi::truncate_to_s32(height * d)) & 0xFFF));
}

}  // namespace

GAME_FUNCTION(scr_scroll_page_handler) {
    const std::uint32_t page = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // The local block is loc::size bytes; its first ps::params::size bytes are the parameters
    // copied in at create.
    const std::uint32_t local = abi::call(rdram, ctx, obj_local_data, {page, loc::size});
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::create: {
            // At create, a2 points at the caller's parameter block, which is copied word by word.
            for (std::uint32_t off = 0; off < ps::params::size; off += 4)
                vexo::store_u32(rdram, local + off, vexo::load_u32(rdram, a2 + off));
            vexo::store_u32(rdram, local + loc::columns, ps::create_columns(rdram, ctx, page));
            const std::uint32_t size = vexo::load_u32(rdram, page_size);
            abi::call(rdram, ctx, ui_obj_set_words_30, {page, size, size});
            // The display order allocated here is freed at destroy.
            vexo::store_u32(rdram, local + loc::order,
                            ps::build_display_order(rdram, ctx, local, "scr_scroll_page_handler"));
            break;
        }
        case uimsg::activate:
            // Each activation restarts the scroll from the first row at the start position.
            vexo::store_u32(rdram, local + loc::first_row, 0);
            vexo::store_u32(rdram, local + loc::position, vexo::load_u32(rdram, start_position));
            break;
        case uimsg::changed:
            // The owner is told only when a nonzero owner message was given; the page is marked
            // removed either way.
            if (const std::uint32_t message = vexo::load_u32(rdram, local + ps::params::owner_message); message != 0)
                abi::call(rdram, ctx, obj_send_message,
                          {vexo::load_u32(rdram, local + ps::params::owner), message, 0, 0});
            abi::call(rdram, ctx, ui_obj_mark_removed, {page});
            break;
        case uimsg::destroy:
            abi::call(rdram, ctx, mem_free, {vexo::load_u32(rdram, local + loc::order)});
            break;
        case uimsg::tick:
            // At tick, a2 points at the frame time as a float.
            scroll(rdram, ctx, page, local, vexo::load_f32(rdram, a2));
            break;
        case uimsg::draw:
            draw(rdram, ctx, page, local);
            // Only the draw message reports itself handled.
            result = 1;
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
