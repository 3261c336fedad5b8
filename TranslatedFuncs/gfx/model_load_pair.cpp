// Keeping a model object's current variant resident: the variant's two chunks are found
// in the model file's variant table and requested from the resource cache.

#include <cstdint>

#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "game/functions.hpp"
#include "model_holder_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;
using vexo::store_u32;
namespace holder = model_holder;

constexpr std::uint32_t division_check = 0x0023D064;
constexpr std::uint32_t file_header_size = 0x20;
constexpr std::uint32_t variant_table_entry = 1;
constexpr std::uint32_t tag_header = 0x800F94F0;
constexpr std::uint32_t tag_table = 0x800F9504;
constexpr std::uint32_t tag_chunk_a = 0x800F9518;
constexpr std::uint32_t tag_chunk_b = 0x800F952C;

// Records the cartridge address and size of variant table entry `index`.
void record_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t base, std::int32_t index,
                  std::uint32_t key_field, std::uint32_t size_field) {
    const std::uint32_t key = abi::call(rdram, ctx, game::chunk_ptr_size_rebased,
                                        {table, base, static_cast<std::uint32_t>(index), size_field});
    store_u32(rdram, key_field, key);
}

// Reads the chunk keys of variant `v` from the model file; keeps the old ones when the
// file's tables are not at hand.
void read_variant(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t v) {
    const std::uint32_t key = load_u32(rdram, obj + holder::model_key);
    const std::uint32_t h = abi::call(rdram, ctx, game::res_get, {key, key, file_header_size, 0, 0, 0, tag_header, 1});
    if (h == 0) return;
    const std::uint32_t table_at =
        abi::call(rdram, ctx, game::chunk_ptr_rebased, {load_u32(rdram, h), key, variant_table_entry});
    chunks::release(rdram, ctx, h);

    abi::StackFrame frame(ctx, 0x18);
    const std::uint32_t table_word = frame.at(0x10);
    const std::uint32_t h2 = abi::call(rdram, ctx, game::res_load_counted_b, {table_word, table_at, tag_table, 1});
    if (h2 == 0) return;
    const std::uint32_t table = load_u32(rdram, table_word);
    const auto count = static_cast<std::int32_t>(load_u32(rdram, table));
    if (count == 0) {  // an empty table cannot be read: the recorded keys stay
        chunks::release(rdram, ctx, h2);
        return;
    }
    const std::int32_t first = abi::div_s32(static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(v)), count,
                                            division_check).remainder;
    const std::int32_t second = abi::div_s32(static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(v) + 1),
                                             count, division_check).remainder;
    record_chunk(rdram, ctx, table, table_at, first, obj + holder::chunk_a_key, obj + holder::chunk_a_size);
    record_chunk(rdram, ctx, table, table_at, second, obj + holder::chunk_b_key, obj + holder::chunk_b_size);
    store_u32(rdram, obj + holder::loaded_variant, static_cast<std::uint32_t>(v));
    chunks::release(rdram, ctx, h2);
}

std::uint32_t request_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t key_field,
                            std::uint32_t size_field, std::uint32_t callback, std::uint32_t tag) {
    const std::uint32_t key = load_u32(rdram, obj + key_field);
    return abi::call(rdram, ctx, game::res_get, {key, key, load_u32(rdram, obj + size_field), 0, 0, callback, tag, 0});
}

}  // namespace

// a0 model object, a1 variant (signed byte value), a2 and a3 words that receive the
// handles of chunks A and B; v0 1 when both are resident.
GAME_FUNCTION(obj_model_load) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const auto v = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t out_a = vexo::arg_u32(ctx, 2);
    const std::uint32_t out_b = vexo::arg_u32(ctx, 3);
    if (v != vexo::load_s32(rdram, obj + holder::loaded_variant)) read_variant(rdram, ctx, obj, v);
    if (load_u32(rdram, obj + holder::chunk_a_key) == 0 || load_u32(rdram, obj + holder::chunk_b_key) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t a = request_chunk(rdram, ctx, obj, holder::chunk_a_key, holder::chunk_a_size,
                                          model_callbacks::trim_with_end_marker, tag_chunk_a);
    store_u32(rdram, out_a, a);
    if (a == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t b = request_chunk(rdram, ctx, obj, holder::chunk_b_key, holder::chunk_b_size,
                                          model_callbacks::compile_model, tag_chunk_b);
    store_u32(rdram, out_b, b);
    if (b == 0) {
        chunks::release(rdram, ctx, a);
        store_u32(rdram, out_a, 0);
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, 1);
}

}  // namespace game
