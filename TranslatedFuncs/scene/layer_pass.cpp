// Drawing a camera's area texture layers: the drawing state is set once, then the layers
// above the eye are drawn from the highest down and those below from the lowest up, so
// that the layers farthest from the eye come first.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "layer_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_u32;

constexpr std::uint32_t cmp_desc_address = 0x00295938;
constexpr std::uint32_t cmp_asc_address = 0x00295964;
constexpr std::uint32_t swap_address = 0x00295924;
constexpr std::uint32_t layer_matrix = 0x80166190;
constexpr std::uint32_t layer_render_mode = 13;

struct Command {
    std::uint32_t w0, w1;
};

constexpr Command setup_commands_before_render_mode[] = {
    {0xE7000000, 0},           // pipe sync
    {0xDA380003, layer_matrix}, // model-view matrix
    {0xDB040004, 2},           // clip ratio 2
    {0xDB04000C, 2},
    {0xDB040014, 0xFFFE},
    {0xDB04001C, 0xFFFE},
    {0xD9FEFFFF, 0},           // fog off
    {0xE3000A01, 0},           // one-cycle
};

constexpr Command setup_commands_after_render_mode[] = {
    {0xD9F9FBFF, 0},           // no texture generation, lighting or back-face culling
    {0xD9FFFFFF, 0x00200004},  // smooth shading, shading
    {0xE3000C00, 0x00080000},  // perspective texture correction
    {0xE3001201, 0x00002000},  // bilinear filtering
};

float node_height(const std::uint8_t* rdram, std::uint32_t node_pointer) {
    return load_f32(rdram, load_u32(rdram, node_pointer) + layer::node::height);
}

// Up to four nodes on the game stack, where qsort can reach them.
struct NodeList {
    std::uint32_t at;
    std::uint32_t count = 0;
};

void push(std::uint8_t* rdram, NodeList& list, std::uint32_t node) {
    if (list.count == layer::set::node_count) return;
    vexo::store_u32(rdram, list.at + 4 * list.count, node);
    ++list.count;
}

void sort_and_draw(std::uint8_t* rdram, MipsContext* ctx, const NodeList& list, std::uint32_t compare,
                   std::uint32_t camera_record) {
    abi::call(rdram, ctx, qsort, {list.at, list.count, 4, compare, swap_address});
    for (std::uint32_t i = 0; i < list.count; ++i)
        abi::call(rdram, ctx, layer_draw, {load_u32(rdram, list.at + 4 * i), camera_record});
}

}  // namespace

// a0 layer set, a1 camera.
GAME_FUNCTION(layer_pass_draw) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera_record = vexo::arg_u32(ctx, 1);
    if (load_u32(rdram, set + layer::set::draw_enabled) == 0 || load_u32(rdram, camera_record + camera::static_effect) != 0)
        return;
    for (const Command& c : setup_commands_before_render_mode) dl::append(rdram, c.w0, c.w1);
    abi::call(rdram, ctx, gfx_set_rendermode, {layer_render_mode});
    for (const Command& c : setup_commands_after_render_mode) dl::append(rdram, c.w0, c.w1);

    abi::StackFrame frame(ctx, 8 * layer::set::node_count);
    NodeList upper{frame.at(0)};
    NodeList lower{frame.at(4 * layer::set::node_count)};
    const float eye_height = load_f32(rdram, camera_record + camera::eye + 4);
    for (std::uint32_t node = load_u32(rdram, set + layer::set::active_list + layer::set::list_head); node != 0;
         node = load_u32(rdram, node + layer::node::next))
        push(rdram, load_f32(rdram, node + layer::node::height) > eye_height ? upper : lower, node);
    sort_and_draw(rdram, ctx, upper, cmp_desc_address, camera_record);
    sort_and_draw(rdram, ctx, lower, cmp_asc_address, camera_record);
}

// a0, a1 addresses of two words: exchanges them.
GAME_FUNCTION(layer_ptr_swap) {
    const std::uint32_t a = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t first = load_u32(rdram, a);
    vexo::store_u32(rdram, a, load_u32(rdram, b));
    vexo::store_u32(rdram, b, first);
}

// a0, a1 addresses of node pointers: -1 puts the higher node first, equal heights give 1.
GAME_FUNCTION(layer_cmp_desc) {
    vexo::return_s32(ctx, node_height(rdram, vexo::arg_u32(ctx, 1)) < node_height(rdram, vexo::arg_u32(ctx, 0)) ? -1 : 1);
}

// The same with the lower node first.
GAME_FUNCTION(layer_cmp_asc) {
    vexo::return_s32(ctx, node_height(rdram, vexo::arg_u32(ctx, 1)) > node_height(rdram, vexo::arg_u32(ctx, 0)) ? -1 : 1);
}

}  // namespace game
