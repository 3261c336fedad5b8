// Walking a finished display list to count the vertices it loads and the triangles it
// draws, following the lists it calls.

#include "dl_count.hpp"

#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace counter = gfx_state::dl_counter;
using vexo::load_u32;

// The microcode's own limit of nested list calls: a list that calls itself, or nests
// deeper than the microcode can run, stops being followed there instead of recursing
// without end.
constexpr int max_nesting = 18;
thread_local int nesting = 0;

void add_to(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t amount) {
    vexo::store_u32(rdram, addr, load_u32(rdram, addr) + amount);
}

void walk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list, std::uint32_t counts) {
    for (std::uint32_t at = list;; at += 8) {
        const std::uint32_t w0 = load_u32(rdram, at);
        switch (gbi::opcode(w0)) {
        case gbi::op_tri1: add_to(rdram, counts + counter::triangles, 1); break;
        case gbi::op_tri2: add_to(rdram, counts + counter::triangles, 2); break;
        case gbi::op_vtx: add_to(rdram, counts + counter::vertices, gbi::vtx_count(w0)); break;
        case gbi::op_dl:
            if (nesting < max_nesting) abi::call(rdram, ctx, game::gfx_dl_count, {load_u32(rdram, at + 4), counts});
            break;
        case gbi::op_end_dl: return;
        default: break;
        }
    }
}

}  // namespace

GAME_FUNCTION(gfx_dl_count) {
    ++nesting;
    walk(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    --nesting;
}

void gfx_counting::count_drawn_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    for (std::uint32_t word = 0; word < 4; ++word) vexo::store_u32(rdram, gfx_state::dl_counts + 4 * word, 0);
    walk(rdram, ctx, list, gfx_state::dl_counts);
    add_to(rdram, gfx_state::frame_tris, load_u32(rdram, gfx_state::dl_counts + counter::triangles));
    add_to(rdram, gfx_state::frame_verts, load_u32(rdram, gfx_state::dl_counts + counter::vertices));
}

}  // namespace game
