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

// Scale and hold time (or hold factor) of each posting routine, game data.
constexpr std::uint32_t plain_scale = 0x800FB668;
constexpr std::uint32_t plain_hold_time = 0x800FB66C;
constexpr std::uint32_t timed_scale = 0x800FB828;
constexpr std::uint32_t timed_hold_factor = 0x800FB82C;
constexpr std::uint32_t keyed_scale = 0x800FB830;
constexpr std::uint32_t keyed_hold_factor = 0x800FB834;
constexpr std::uint32_t get_keyed_scale = 0x800FB838;
constexpr std::uint32_t get_keyed_hold_factor = 0x800FB83C;
constexpr std::uint32_t full_scale = 0x800FB88C;
constexpr std::uint32_t full_hold_factor = 0x800FB890;

constexpr std::int32_t line_y_above_bottom = 80;

struct Posting {
    std::uint32_t set;
    std::uint32_t camera;
    std::uint32_t text;
    std::uint32_t state;
    std::uint32_t key;
    float scale;
    float hold_time;
};

// Takes a free node for the line starting at `line`; 0 when the pool is empty.
std::uint32_t take_node(std::uint8_t* rdram, MipsContext* ctx, const Posting& post, std::uint32_t line) {
    const std::uint32_t node = abi::call(rdram, ctx, hud_msg_take_blank, {post.set, post.camera});
    if (node == 0) return 0;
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
std::uint32_t post_lines(std::uint8_t* rdram, MipsContext* ctx, const Posting& post) {
    std::uint32_t text = post.text;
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

std::uint32_t first_message(const std::uint8_t* rdram, std::uint32_t camera) {
    return vexo::load_u32(rdram, camera + cs::camera_messages);
}

std::uint32_t next_message(const std::uint8_t* rdram, std::uint32_t node) {
    return vexo::load_u32(rdram, node + msg::next);
}

std::uint32_t first_with_key(const std::uint8_t* rdram, std::uint32_t camera, std::uint32_t key) {
    for (std::uint32_t n = first_message(rdram, camera); n != 0; n = next_message(rdram, n))
        if (vexo::load_u32(rdram, n + msg::key) == key) return n;
    return 0;
}

void release_with_key(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t camera,
                      std::uint32_t key) {
    for (std::uint32_t n = first_message(rdram, camera); n != 0;) {
        const std::uint32_t next = next_message(rdram, n);
        if (vexo::load_u32(rdram, n + msg::key) == key) abi::call(rdram, ctx, hud_msg_release_node, {set, camera, n});
        n = next;
    }
}

// While a sequence runs, the lines on show vanish and the new ones wait for them.
std::uint32_t sequence_start_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t camera) {
    if (abi::call(rdram, ctx, current_rec_field38, {}) == 0 || first_message(rdram, camera) == 0)
        return msg::state_appearing;
    for (std::uint32_t n = first_message(rdram, camera); n != 0; n = next_message(rdram, n))
        vexo::store_u32(rdram, n + msg::state, msg::state_vanishing);
    return msg::state_waiting;
}

float arg_f32(const MipsContext* ctx, unsigned n) { return std::bit_cast<float>(vexo::arg_u32(ctx, n)); }

float stack_f32(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n) {
    return std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, n));
}

void return_node(MipsContext* ctx, std::uint32_t node) { vexo::return_s32(ctx, static_cast<std::int32_t>(node)); }

// a0 camera set, a1 camera, a2 text; read before any call can change the registers.
Posting posting_of(const std::uint8_t* rdram, const MipsContext* ctx, std::uint32_t state, std::uint32_t key,
                   std::uint32_t scale_at, float hold_time) {
    return {vexo::arg_u32(ctx, 0),
            vexo::arg_u32(ctx, 1),
            vexo::arg_u32(ctx, 2),
            state,
            key,
            vexo::load_f32(rdram, scale_at),
            hold_time};
}

// a3 key, sp+0x10 hold factor (float).
Posting keyed_posting_of(const std::uint8_t* rdram, const MipsContext* ctx, std::uint32_t scale_at,
                         std::uint32_t hold_factor_at) {
    return posting_of(rdram, ctx, msg::state_appearing, vexo::arg_u32(ctx, 3), scale_at,
                      stack_f32(rdram, ctx, 0) * vexo::load_f32(rdram, hold_factor_at));
}

}  // namespace

// a0 camera set, a1 camera, a2 text: v0 the last node or 0.
GAME_FUNCTION(hud_msg_post) {
    Posting post =
        posting_of(rdram, ctx, msg::state_appearing, msg::no_key, plain_scale, vexo::load_f32(rdram, plain_hold_time));
    if (post.camera == 0) return return_node(ctx, 0);
    post.state = sequence_start_state(rdram, ctx, post.camera);
    return_node(ctx, post_lines(rdram, ctx, post));
}

// As `hud_msg_post`; the last node posted is marked (+0x20 = 1).
GAME_FUNCTION(hud_msg_post_flagged) {
    const std::uint32_t node =
        abi::call(rdram, ctx, hud_msg_post, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)});
    if (node != 0) vexo::store_u32(rdram, node + msg::flag, 1);
    return_node(ctx, node);
}

// a0 camera set, a1 camera, a2 text, a3 hold factor (float): v0 the last node or 0.
GAME_FUNCTION(hud_msg_post_timed) {
    const Posting post = posting_of(rdram, ctx, msg::state_appearing, msg::no_key, timed_scale,
                                    arg_f32(ctx, 3) * vexo::load_f32(rdram, timed_hold_factor));
    return_node(ctx, post.camera == 0 ? 0 : post_lines(rdram, ctx, post));
}

// a0 camera set, a1 camera, a2 text, a3 key, sp+0x10 hold factor (float): the camera's
// lines of that key make way for the new ones.
GAME_FUNCTION(hud_msg_post_keyed) {
    const Posting post = keyed_posting_of(rdram, ctx, keyed_scale, keyed_hold_factor);
    if (post.camera == 0) return return_node(ctx, 0);
    release_with_key(rdram, ctx, post.set, post.camera, post.key);
    return_node(ctx, post_lines(rdram, ctx, post));
}

// As `hud_msg_post_keyed`, but a line of that key already on show is the result instead.
GAME_FUNCTION(hud_msg_get_keyed) {
    const Posting post = keyed_posting_of(rdram, ctx, get_keyed_scale, get_keyed_hold_factor);
    if (post.camera == 0) return return_node(ctx, 0);
    const std::uint32_t shown = first_with_key(rdram, post.camera, post.key);
    return_node(ctx, shown != 0 ? shown : post_lines(rdram, ctx, post));
}

// a0 camera set, a1 camera, a2 text, a3 start state, sp+0x10 hold factor (float), sp+0x14 key.
GAME_FUNCTION(hud_msg_post_full) {
    const Posting post = posting_of(rdram, ctx, vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 1), full_scale,
                                    stack_f32(rdram, ctx, 0) * vexo::load_f32(rdram, full_hold_factor));
    return_node(ctx, post.camera == 0 ? 0 : post_lines(rdram, ctx, post));
}

}  // namespace game
