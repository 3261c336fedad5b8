// Texts posted to a camera's message list: split at line feeds, one pooled 64-byte node
// per non-empty line, each pointing into the posted text.

#include <bit>
#include <cstdint>

#include "../core/game_records.hpp"
#include "../support/abi.hpp"
#include "camera_set_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cs = camera_set;
namespace msg = camera_set::message;

constexpr std::uint32_t timed_scale = 0x800FB828;
constexpr std::uint32_t timed_hold_factor = 0x800FB82C;
constexpr std::int32_t line_y_above_bottom = 80;

struct Posting {
    std::uint32_t set;
    std::uint32_t camera;
    std::uint32_t state;
    std::uint32_t key;
    float scale;
    float hold_time;
};

// Takes the first free node for the line starting at `line`; 0 when the pool is empty.
std::uint32_t take_node(std::uint8_t* rdram, MipsContext* ctx, const Posting& post, std::uint32_t line) {
    const std::uint32_t free_list = post.set + cs::free_messages;
    const std::uint32_t node = vexo::load_u32(rdram, free_list);
    if (node == 0) return 0;
    abi::call(rdram, ctx, hud_msg_reset, {node});
    abi::call(rdram, ctx, list_remove, {free_list, node});
    abi::call(rdram, ctx, list_push_back, {post.camera + cs::camera_messages, node});
    vexo::store_u32(rdram, node + msg::state, post.state);
    vexo::store_u32(rdram, node + msg::text, line);
    vexo::store_u32(rdram, node + msg::alpha, 0);
    vexo::store_f32(rdram, node + msg::scale, post.scale);
    vexo::store_f32(rdram, node + msg::hold_time, post.hold_time);
    vexo::store_u32(rdram, node + msg::key, post.key);
    vexo::store_u32(rdram, node + msg::flag, 0);
    vexo::store_f32(rdram, node + msg::phase, 0.0f);
    vexo::store_u32(rdram, node + msg::word_2c, 0);
    vexo::store_f32(rdram, node + msg::scale_copies, post.scale);
    vexo::store_f32(rdram, node + msg::scale_copies + 4, post.scale);
    const std::int32_t width = vexo::load_s32(rdram, frame_words::screen_width);
    const std::int32_t height = vexo::load_s32(rdram, frame_words::screen_height);
    vexo::store_f32(rdram, node + msg::x, static_cast<float>(width / 2));
    vexo::store_f32(rdram, node + msg::y, static_cast<float>(height - line_y_above_bottom));
    return node;
}

// The node of the last line, or 0 when that line found no free node or nothing was posted.
std::uint32_t post_lines(std::uint8_t* rdram, MipsContext* ctx, const Posting& post, std::uint32_t text) {
    if (post.camera == 0) return 0;
    if (text == vexo::load_u32(rdram, cs::replaced_text)) text = vexo::load_u32(rdram, cs::replacement_text);
    if (vexo::load_u8(rdram, text) == 0) return 0;
    std::uint32_t result = 0;
    std::uint32_t start = text;
    for (std::uint32_t p = text + 1;; ++p) {
        const std::uint8_t c = vexo::load_u8(rdram, p);
        if (c != 0 && c != '\n') continue;
        if (start < p) result = take_node(rdram, ctx, post, start);
        start = p + 1;
        if (c == 0) return result;
    }
}

}  // namespace

// a0 message node.
GAME_FUNCTION(hud_msg_reset) {
    const std::uint32_t node = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, node + msg::state, 0);
    vexo::store_u32(rdram, node + msg::key, 0);
}

// a0 camera set, a1 camera, a2 text, a3 hold factor (float); v0 the last node or 0.
GAME_FUNCTION(hud_msg_post_timed) {
    const Posting post{vexo::arg_u32(ctx, 0),
                       vexo::arg_u32(ctx, 1),
                       msg::state_appearing,
                       msg::no_key,
                       vexo::load_f32(rdram, timed_scale),
                       std::bit_cast<float>(vexo::arg_u32(ctx, 3)) * vexo::load_f32(rdram, timed_hold_factor)};
    vexo::return_s32(ctx, static_cast<std::int32_t>(post_lines(rdram, ctx, post, vexo::arg_u32(ctx, 2))));
}

}  // namespace game
