// A model element: its matrix for the view, its two data chunks located on first use, and the
// model handed to the draw batch with the element's lighting sample.

#include <cmath>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_draw_records.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
namespace el = effect::element;
namespace md = effect::model_draw;

// Draws one model element by choosing a matrix, finding the model's two data chunks, fetching both
// and handing them to gfx_batch_add with the lighting sample for the current frame buffer. Chunk
// addresses and sizes are cached on the element. The lookup runs only while both cached chunk
// words are zero, so a model whose lookup found nothing is looked up again on every later draw.
// The header and offset table are released with mem_free_block once read, and the first chunk is
// released if the second cannot be fetched.
constexpr std::uint32_t header_load = 1;
constexpr std::uint32_t table_load = 1;
constexpr std::uint32_t chunks_entry = 1;
constexpr std::uint32_t no_variant = 0xFFFFFFFFu;

// The matrix to draw with; 0 when the frame's pool has none left.
std::uint32_t model_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t v) {
    const std::uint32_t parity = load_u32(rdram, effect::globals::frame_buffer_index);
    // In camera mode 1 the element's own matrix slot for this frame buffer parity is used as it
    // stands, so no pool unit is taken and fx_update is not called; with parity 1 the slot is e +
    // draw_matrices + draw_matrix_size.
    if (vexo::load_s32(rdram, effect::globals::camera_mode) == 1) return e + el::draw_matrices + el::draw_matrix_size * parity;
    const std::uint32_t unit = call(rdram, ctx, gfx_mtx_take, {effect::draw::matrix_pool, 1});
    if (unit == 0) return 0;
    abi::StackFrame frame(ctx, 16);
    // The element position is transformed by the view matrix into the stack frame; the third
    // component at offset 8 gives the view depth, taken as an absolute value for fx_update.
    call(rdram, ctx, math_mtx_xform_point, {v + effect::draw::view::matrix, e + el::position, frame.at(0)});
    const float depth = std::fabs(vexo::load_f32(rdram, frame.at(8)));
    call(rdram, ctx, fx_update, {e, unit, v, math::bits(depth)});
    return unit;
}

// Finds the model's two data chunks through its offset tables.
void locate_chunks(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t model) {
    // The first word of the model header holds the value that chunk_ptr_rebased turns into the
    // offset table's address, so the header is released as soon as that word has been read.
    const std::uint32_t header = call(rdram, ctx, res_get, {model, model, md::header_size, 0, 0, 0, md::header_tag, header_load});
    if (header == 0) return;
    const std::uint32_t table_address = call(rdram, ctx, chunk_ptr_rebased, {load_u32(rdram, header), model, chunks_entry});
    call(rdram, ctx, mem_free_block, {header});

    abi::StackFrame frame(ctx, 8);
    const std::uint32_t data_word = frame.at(0);
    // res_load_counted_b writes a pointer to the table data into the stack word; the first word of
    // that data is the entry count.
    const std::uint32_t table = call(rdram, ctx, res_load_counted_b, {data_word, table_address, md::table_tag, table_load});
    if (table == 0) return;
    const std::uint32_t data = load_u32(rdram, data_word);
    const std::uint32_t count = load_u32(rdram, data);
    // A table without entries names no chunks: the element stays unloaded.
    if (count != 0) {
        vexo::store_u32(rdram, e + md::first_chunk,
                        call(rdram, ctx, chunk_ptr_size_rebased, {data, table_address, 0, e + md::first_size}));
        // With a one-entry table, 1 % count is 0 and both chunks come from entry 0; with two or
        // more entries the second chunk comes from entry 1. Each size is written through its
        // pointer argument.
        vexo::store_u32(rdram, e + md::second_chunk,
                        call(rdram, ctx, chunk_ptr_size_rebased, {data, table_address, 1 % count, e + md::second_size}));
    }
    // The table is released whether or not it had entries.
    call(rdram, ctx, mem_free_block, {table});
}

}  // namespace

// a0 element, a1 view record.
GAME_FUNCTION(fx_draw_model) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    // A held element with this id is skipped before a matrix is taken, so it spends no pool unit.
    if (vexo::load_u16(rdram, e + el::effect_id) == md::id_waits_outside && (load_u32(rdram, e + el::flags) & md::flag_hold) != 0)
        return;
    const std::uint32_t matrix = model_matrix(rdram, ctx, e, v);
    // With the pool exhausted the element is not drawn this frame and no chunk lookup is
    // attempted.
    if (matrix == 0) return;
    if (load_u32(rdram, e + md::first_chunk) == 0 && load_u32(rdram, e + md::second_chunk) == 0)
        locate_chunks(rdram, ctx, e, load_u32(rdram, load_u32(rdram, e + el::definition) + effect::draw_pass::def_model));

    const std::uint32_t first = load_u32(rdram, e + md::first_chunk);
    const std::uint32_t second = load_u32(rdram, e + md::second_chunk);
    // Either chunk word can still be zero after the lookup, for example from an empty table, and
    // then nothing is fetched.
    if (first == 0 || second == 0) return;
    const std::uint32_t h0 =
        call(rdram, ctx, res_get, {first, first, load_u32(rdram, e + md::first_size), 0, 0, md::first_loader, md::first_tag, 0});
    if (h0 == 0) return;
    const std::uint32_t h1 = call(rdram, ctx, res_get,
                                  {second, second, load_u32(rdram, e + md::second_size), 0, 0, md::second_loader, md::second_tag, 0});
    if (h1 == 0) {
        // The first chunk is released so it is not left held when the second fetch fails.
        call(rdram, ctx, mem_free_block, {h0});
        return;
    }
    const std::uint32_t parity = load_u32(rdram, effect::globals::frame_buffer_index);
    // The lighting sample is picked by frame buffer parity, the same way as the element's matrix
    // slots.
    call(rdram, ctx, gfx_batch_add,
         {h0, h1, matrix, 0, e + md::lighting_samples + md::lighting_sample_size * parity, 0, no_variant});
}

}  // namespace game
