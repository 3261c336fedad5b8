// The level pass of a sweep: a broad phase over the loaded cells and their models that keeps
// up to 128 candidates by where the segment enters their widened bounds, then, nearest first,
// the exact test of each candidate against its collision mesh or its drawing display lists.

#include <algorithm>

#include "../world/world_records.hpp"
#include "../math/game_math.hpp"
#include "../scene/loaded_cells.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
namespace q = sweep::query;
namespace lv = sweep::level;
namespace model = cells::model;

constexpr std::uint32_t world_record = world::record;
constexpr std::uint32_t single_sphere_spacing = 0x800F8C40;  // f32
constexpr std::uint32_t look_at_up = 0x80103A90;             // f32 x 3
constexpr std::uint32_t use_collision_meshes = 0x80102B84;
constexpr std::uint32_t compare_candidates = 0x0022F600;
constexpr std::uint32_t swap_candidates = 0x0022F5C4;

constexpr std::uint32_t max_candidates = 128;
constexpr std::uint32_t candidate_size = 8;  // element, entry fraction (f32)

// Frame layout: the context, the candidates, the widened box and the entry fraction.
constexpr std::uint32_t frame_candidates = lv::size;
// The frame holds the level context at 0, then 128 eight-byte candidate slots, then a 24-byte box,
// then an 8-byte fraction, so frame_box is lv::size + 1024, frame_fraction lv::size + 1048 and
// frame_size lv::size + 1056.
constexpr std::uint32_t frame_box = frame_candidates + max_candidates * candidate_size;
constexpr std::uint32_t frame_fraction = frame_box + 24;
constexpr std::uint32_t frame_size = frame_fraction + 8;

// The sphere column of radius r over height h: n spheres, `spacing` apart.
void set_sphere_column(std::uint8_t* rdram, std::uint32_t query, std::uint32_t context) {
    // The column is read from the query's shape_a and shape_c words; a zero radius keeps one
    // sphere with the spacing taken from game data.
    const float r = load_f32(rdram, query + q::shape_a);
    const float h = load_f32(rdram, query + q::shape_c);
    std::int32_t n = 1;
    float spacing = load_f32(rdram, single_sphere_spacing);
    // With r = 1 and h = 5, h / r truncates to 5, column is 6, so n = 6 and spacing = (5 - 2) / 5
    // = 0.6.
    if (r != 0.0f) {
        // The count wraps as the console's addition does; max() then gives 2.
        const auto column = static_cast<std::int32_t>(static_cast<std::uint32_t>(abi::truncate_to_s32(h / r)) + 1u);
        // When h < r the column is 1 and n is raised to 2, making spacing h - 2r.
        n = std::max<std::int32_t>(2, column);
        spacing = (h - 2.0f * r) / static_cast<float>(n - 1);
    }
    store_u32(rdram, context + lv::sphere_count, static_cast<std::uint32_t>(n));
    store_f32(rdram, context + lv::sphere_spacing, spacing);
}

// The number of whole models that chunk 0 of the cell block holds, at most its count word.
std::int32_t models_held(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t table) {
    const auto bytes = static_cast<std::int32_t>(abi::call(rdram, ctx, chunk_size, {block, cells::block::models}));
    // A chunk shorter than the table header gives 0 rather than a negative quotient, and the count
    // word is capped by what fits, so a count larger than the chunk never reads past it.
    const std::int64_t fit =
        bytes < static_cast<std::int32_t>(cells::table::first) ? 0 : (std::int64_t{bytes} - cells::table::first) / model::size;
    return static_cast<std::int32_t>(std::min<std::int64_t>(vexo::load_s32(rdram, table + cells::table::count), fit));
}

// Gathers candidates straight into the frame's slots; reach_ widens every bound it tests, and both
// loops check full() so count_ never passes 128.
class Collector {
public:
    Collector(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t frame)
        : rdram_(rdram), ctx_(ctx), query_(query), frame_(frame), reach_(load_f32(rdram, query + q::reach)) {}

    std::uint32_t count() const { return count_; }
    bool full() const { return count_ >= max_candidates; }

    void collect_cell(std::int32_t i) {
        const std::uint32_t entry = cells::loaded_entry(world_record, i);
        const std::uint32_t handle = load_u32(rdram_, entry + cells::loaded::handle);
        const std::uint32_t rect = load_u32(rdram_, entry + cells::loaded::cell_entry);
        // Loaded entries with a zero handle or cell pointer are skipped.
        if (handle == 0 || rect == 0) return;
        const float min_x = load_f32(rdram_, rect + cells::grid_cell::min_x) - reach_;
        const float min_z = load_f32(rdram_, rect + cells::grid_cell::min_z) - reach_;
        const float max_x = load_f32(rdram_, rect + cells::grid_cell::max_x) + reach_;
        const float max_z = load_f32(rdram_, rect + cells::grid_cell::max_z) + reach_;
        const auto qr = [&](std::uint32_t k) { return load_f32(rdram_, query_ + q::rect + 4 * k); };
        // Query rect words 0 and 1 are the minimum x and z, words 2 and 3 the maximum; overlap
        // must be strict, so bounds that only touch are rejected, as is any NaN comparison.
        if (!(max_x > qr(0) && qr(2) > min_x && max_z > qr(1) && qr(3) > min_z)) return;
        const std::uint32_t box = frame_ + frame_box;
        store_f32(rdram_, box, min_x);
        store_f32(rdram_, box + 4, min_z);
        store_f32(rdram_, box + 8, max_x);
        store_f32(rdram_, box + 12, max_z);
        // For a cell, the entry fraction written by sweep_rect_xz_entry is not kept; a zero result
        // alone skips the cell's models.
        if (abi::call(rdram_, ctx_, sweep_rect_xz_entry, {query_, box, frame_ + frame_fraction}) == 0) return;

        const std::uint32_t block = load_u32(rdram_, handle);
        const std::uint32_t table = abi::call(rdram_, ctx_, chunk_ptr, {block, cells::block::models});
        const std::int32_t n = models_held(rdram_, ctx_, block, table);
        // Stops partway through a cell's models once 128 candidates are held.
        for (std::int32_t k = 0; k < n && !full(); ++k) collect_model(cells::table_element(table, model::size, k));
    }

private:
    void collect_model(std::uint32_t element) {
        if ((vexo::load_u16(rdram_, element + model::flags) & model::flag_no_collision) != 0) return;
        float lo[3], hi[3];
        for (std::uint32_t a = 0; a < 3; ++a) {
            lo[a] = load_f32(rdram_, element + model::box_min + 4 * a) - reach_;
            hi[a] = load_f32(rdram_, element + model::box_max + 4 * a) + reach_;
        }
        // Axes are tried in the order x, z, y; the first one without strict overlap rejects the
        // model.
        for (const std::uint32_t a : {0u, 2u, 1u}) {
            if (!(hi[a] > load_f32(rdram_, query_ + q::bounds_min + 4 * a) &&
                  load_f32(rdram_, query_ + q::bounds_max + 4 * a) > lo[a]))
                return;
        }
        const std::uint32_t box = frame_ + frame_box;
        // Overwrites the four-float rect with min x, y, z then max x, y, z, the six floats passed
        // to sweep_box_entry.
        for (std::uint32_t a = 0; a < 3; ++a) {
            store_f32(rdram_, box + 4 * a, lo[a]);
            store_f32(rdram_, box + 12 + 4 * a, hi[a]);
        }
        if (abi::call(rdram_, ctx_, sweep_box_entry, {query_, box, frame_ + frame_fraction}) == 0) return;
        // Uses the slot for the current count, then increments it.
        const std::uint32_t slot = frame_ + frame_candidates + candidate_size * count_++;
        store_u32(rdram_, slot, element);
        // The entry fraction is copied as raw bits into the second word, the value the candidate
        // list is sorted by.
        store_u32(rdram_, slot + 4, load_u32(rdram_, frame_ + frame_fraction));
    }

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t query_;
    std::uint32_t frame_;
    // Read once from the query, so later changes to reach do not affect this pass.
    float reach_;
    std::uint32_t count_ = 0;
};

}  // namespace

// a0 query: tests the segment against the level models near it, nearest first.
GAME_FUNCTION(sweep_level_blocks) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, frame_size);
    const std::uint32_t context = frame.at(0);

    store_u32(rdram, context + lv::query, query);
    store_u32(rdram, context + lv::start, query + q::start);
    store_u32(rdram, context + lv::end, query + q::end);
    // The depth is the length covered so far plus the reach: length 10, best fraction 0.5 and
    // reach 1 give 6.
    store_f32(rdram, context + lv::depth,
              load_f32(rdram, query + q::length) * load_f32(rdram, query + q::best_fraction) +
                  load_f32(rdram, query + q::reach));
    set_sphere_column(rdram, query, context);

    // Given the frame base, because the candidate, box and fraction offsets are counted from it.
    Collector collector(rdram, ctx, query, frame.at(0));
    const std::int32_t cells_loaded =
        std::min<std::int32_t>(cells::loaded_count(rdram, world_record), cells::world::loaded_cell_capacity);
    for (std::int32_t i = 0; i < cells_loaded && !collector.full(); ++i) collector.collect_cell(i);
    const std::uint32_t n = collector.count();
    // With no candidates, neither the look-at matrix nor the sort is done.
    if (n == 0) return;

    // The look-at matrix from start to end is stored in the context before any element test runs.
    abi::call(rdram, ctx, math_mtx_lookat, {context + lv::look_at, query + q::start, query + q::end, look_at_up});
    const std::uint32_t candidates = frame.at(frame_candidates);
    abi::call(rdram, ctx, qsort, {candidates, n, candidate_size, compare_candidates, swap_candidates});

    const std::uint32_t filter_bits = load_u32(rdram, load_u32(rdram, query + q::filter) + sweep::filter::bits);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t slot = candidates + candidate_size * i;
        // best_fraction is reread each time because the element tests can lower it; the loop ends
        // at the first candidate whose entry fraction is not below it.
        if (!(load_f32(rdram, query + q::best_fraction) > load_f32(rdram, slot + 4))) break;
        const std::uint32_t element = load_u32(rdram, slot);
        store_u32(rdram, context + lv::element, element);
        const std::uint32_t code = abi::call(rdram, ctx, obj_kind_category, {element});
        store_u32(rdram, context + lv::class_code, code);
        const std::uint32_t mover = load_u32(rdram, query + q::mover);
        // Unless the filter has keep_class_code set, the class code is also stored in the mover,
        // when there is one.
        if ((filter_bits & sweep::filter::keep_class_code) == 0 && mover != 0)
            store_u32(rdram, mover + object::value_3c, code);
        // class_13 is 1 exactly when the code is 13.
        store_u32(rdram, context + lv::class_13, code == 13 ? 1 : 0);
        // The flag is read per candidate; nonzero tests the collision mesh, zero the display
        // lists.
        if (load_u32(rdram, use_collision_meshes) != 0)
            abi::call(rdram, ctx, sweep_elem_mesh, {context});
        else
            abi::call(rdram, ctx, sweep_elem_dlist, {context});
    }
}

}  // namespace game
