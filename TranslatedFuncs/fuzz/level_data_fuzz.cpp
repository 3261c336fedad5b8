// Feeds arbitrary bytes to the readers of the level data: the input is a query header
// (level number, a type id, a world entry key and id, a point) and a cartridge image of
// the master directory, installed as the world and scene set-ups leave it. The readers of
// type ids, offset tables, element tables, world entries, paths, floor triangles and
// region records then run over it; each must end and leave no sanitizer report.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_image.hpp"
#include "loader_sandbox.hpp"
#include "vexo/memory.hpp"

namespace {

using game::abi::call;

struct Query {
    std::uint32_t level, type_id, entry_key, entry_id;
    float point[3];
};
constexpr std::size_t query_size = 28;
static_assert(sizeof(Query) == query_size);

constexpr loader_fuzz::LevelImagePlacement placement{};
constexpr std::uint32_t scratch = 0x80F00000;  // the readers' out words and the point
constexpr std::uint32_t levels_tried = 4;
constexpr std::uint32_t indices_tried = 8;
constexpr std::uint32_t triangles_tried = 16;

void read_level(std::uint8_t* rdram, MipsContext* ctx, const Query& q, const loader_fuzz::InstalledLevelImage& level) {
    const std::uint32_t w = placement.world_record;
    call(rdram, ctx, game::scene_find_id, {w, q.type_id});
    for (std::uint32_t i = 0; i < indices_tried; ++i) {
        call(rdram, ctx, game::scene_table58_entry, {w, i});
        call(rdram, ctx, game::scene_table54_entry, {w, i, scratch, scratch + 4});
        call(rdram, ctx, game::scene_indexed_elem, {w, i});
        call(rdram, ctx, game::scene_keyed_elem, {w, i});
        call(rdram, ctx, game::scene_helper_d, {w, i});
    }
    call(rdram, ctx, game::scene_find_entry7c, {w, q.entry_key, q.entry_id});
    call(rdram, ctx, game::scene_find_entry7c, {w, 0xFFFFFFFF, 0xFFFFFFFF});
    for (std::uint32_t k = 0; k < 3; ++k) vexo::store_f32(rdram, scratch + 8 + 4 * k, q.point[k]);
    for (std::uint32_t p = 0; p < std::min(level.path_count, indices_tried); ++p) {
        call(rdram, ctx, game::scene_block80_entry_chunk0, {w, p});
        call(rdram, ctx, game::scene_block80_entry_elem, {w, p, 0});
        call(rdram, ctx, game::scene_block80_nearest, {w, p, scratch + 8});
    }
    for (std::uint32_t i = 0; i < std::min(level.triangle_count, triangles_tried); ++i) {
        const std::uint32_t triangle = call(rdram, ctx, game::scene_rec32_get, {w, i});
        call(rdram, ctx, game::scene_floor_tri_index, {w, triangle});
        call(rdram, ctx, game::scene_rec136_get, {w, triangle});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < query_size) return 0;
    Query q;
    std::memcpy(&q, data, query_size);
    q.level %= levels_tried;
    const std::span<const std::uint8_t> image(data + query_size, size - query_size);

    loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
    std::uint8_t* const rdram = sandbox.rdram();
    static std::uint32_t used_arena_end = placement.arena;
    sandbox.run([&](MipsContext* ctx) {
        std::memset(vexo::host_ptr(rdram, placement.arena), 0, used_arena_end - placement.arena);
        used_arena_end = placement.arena;
        loader_fuzz::InstalledLevelImage level;
        const bool installed = loader_fuzz::install_level_image(rdram, image, q.level, placement, level);
        used_arena_end = level.arena_end;
        if (installed) read_level(rdram, ctx, q, level);
    });
    return 0;
}
