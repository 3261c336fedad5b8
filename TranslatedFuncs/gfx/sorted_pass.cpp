// The sorted model pass: the opaque nodes in key order, then the second layer of those
// that ask for one, then the blended nodes; each node's material is set up once for all
// of its draw items.

#include <cstdint>

#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "draw_batch_records.hpp"
#include "game/functions.hpp"
#include "material_flags.hpp"
#include "model_block_records.hpp"
#include "model_instance.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;
namespace node = draw_batch::node;
namespace item = draw_batch::item;

// The texture scales last written for the node being drawn.
struct TextureScales {
    std::uint16_t s = 0;
    std::uint16_t t = 0;
};

void append_texture_scales(std::uint8_t* rdram, std::uint32_t drawn, TextureScales& last) {
    const TextureScales scales{vexo::load_u16(rdram, drawn + item::scale_s), vexo::load_u16(rdram, drawn + item::scale_t)};
    if (scales.s == 0 || (scales.s == last.s && scales.t == last.t)) return;
    gbi::append(rdram, gbi::texture_on_tile0, static_cast<std::uint32_t>(scales.s) << 16 | scales.t);
    last = scales;
}

// Every item of the node; texture scales only when `scales` is given.
void draw_items(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, TextureScales* scales) {
    const std::uint32_t material_record = load_u32(rdram, owner + node::material);
    for (std::uint32_t drawn = load_u32(rdram, owner + node::first_item); drawn != 0;
         drawn = load_u32(rdram, drawn + item::next)) {
        const std::uint32_t matrix = load_u32(rdram, drawn + item::matrix);
        abi::call(rdram, ctx, game::gfx_lights, {matrix, load_u32(rdram, drawn + item::lights), material_record});
        model_instance::append_matrix(rdram, matrix, load_u32(rdram, drawn + item::segment1_flag));
        model_instance::append_segment2(rdram, load_u32(rdram, drawn + item::segment2_base));
        if (scales != nullptr) append_texture_scales(rdram, drawn, *scales);
        model_instance::append_part_list(rdram, ctx, load_u32(rdram, drawn + item::display_list));
    }
}

bool set_up_material(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner) {
    const auto selector = static_cast<std::int8_t>(vexo::load_u8(rdram, owner + node::selector_byte));
    return abi::call(rdram, ctx, game::gfx_material,
                     {load_u32(rdram, owner + node::material), static_cast<std::uint32_t>(selector)}) != 0;
}

// One key-ordered list; with `layer_chain`, nodes whose material asks for a second layer
// are pushed onto that chain through their next words.
void draw_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t head_word, std::uint32_t* layer_chain) {
    std::uint32_t owner = load_u32(rdram, head_word);
    while (owner != 0) {
        const std::uint32_t next = load_u32(rdram, owner + node::next);
        if (load_u32(rdram, owner + node::first_item) != 0 && set_up_material(rdram, ctx, owner)) {
            TextureScales scales;
            draw_items(rdram, ctx, owner, &scales);
            const std::uint32_t material_record = load_u32(rdram, owner + node::material);
            if (layer_chain != nullptr &&
                (load_u32(rdram, material_record + material::flags) & material::flag::second_layer) != 0) {
                vexo::store_u32(rdram, owner + node::next, *layer_chain);
                *layer_chain = owner;
            }
        }
        owner = next;
    }
}

void draw_second_layer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chain) {
    if (chain == 0) return;
    abi::call(rdram, ctx, game::gfx_load_texture_b, {});
    for (std::uint32_t owner = chain; owner != 0; owner = load_u32(rdram, owner + node::next)) {
        const std::uint32_t material_record = load_u32(rdram, owner + node::material);
        gbi::append(rdram, gbi::set_prim_color, vexo::load_u8(rdram, material_record + material::second_alpha));
        draw_items(rdram, ctx, owner, nullptr);
    }
}

}  // namespace

GAME_FUNCTION(gfx_draw_model_full) {
    std::uint32_t layer_chain = 0;
    draw_list(rdram, ctx, draw_batch::opaque_list, &layer_chain);
    draw_second_layer(rdram, ctx, layer_chain);
    draw_list(rdram, ctx, draw_batch::blended_list, nullptr);
}

// The body is shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_draw_model_pair) {
    abi::call(rdram, ctx, game::gfx_batch_flush, {});
    abi::call(rdram, ctx, game::gfx_draw_model_full, {});
}

// a0 display list, a1 four counter words: cleared, then the list's vertices and
// triangles.
GAME_FUNCTION(gfx_dl_stats) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t counters = vexo::arg_u32(ctx, 1);
    for (std::uint32_t word = 0; word < 4; ++word) vexo::store_u32(rdram, counters + 4 * word, 0);
    abi::call(rdram, ctx, game::gfx_dl_count, {list, counters});
}

}  // namespace game
