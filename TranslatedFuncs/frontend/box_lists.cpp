// The box lists of screen transitions: sorting in reading order, splitting the tallest box,
// and matching an old screen's boxes to a new screen's items so that the counts agree and
// side-by-side boxes turn into side-by-side boxes.

#include <array>
#include <cmath>
#include <cstdint>

#include "../support/abi.hpp"
#include "box_list_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace bl = boxlist;

struct Box {
    float x, y, w, h;
};

// The list as the game keeps it in RDRAM. The count is read as stored; the routines below
// never index past the five boxes whatever it says.
class List {
public:
    List(std::uint8_t* rdram, std::uint32_t addr) : rdram_(rdram), addr_(addr) {}
    std::int32_t count() const { return vexo::load_s32(rdram_, addr_ + bl::count); }
    void set_count(std::int32_t n) { vexo::store_u32(rdram_, addr_ + bl::count, static_cast<std::uint32_t>(n)); }
    Box get(std::uint32_t i) const {
        const std::uint32_t b = addr_ + bl::box_size * i;
        return {vexo::load_f32(rdram_, b + bl::box_x), vexo::load_f32(rdram_, b + bl::box_y),
                vexo::load_f32(rdram_, b + bl::box_w), vexo::load_f32(rdram_, b + bl::box_h)};
    }
    void put(std::uint32_t i, const Box& box) {
        const std::uint32_t b = addr_ + bl::box_size * i;
        vexo::store_f32(rdram_, b + bl::box_x, box.x);
        vexo::store_f32(rdram_, b + bl::box_y, box.y);
        vexo::store_f32(rdram_, b + bl::box_w, box.w);
        vexo::store_f32(rdram_, b + bl::box_h, box.h);
    }
    // Boxes at and after `at` move one place on, the last dropped when the list is full.
    void insert(std::uint32_t at, const Box& box) {
        const std::uint32_t n = used();
        for (std::uint32_t i = n < bl::capacity ? n : bl::capacity - 1; i > at; --i) put(i, get(i - 1));
        put(at, box);
        set_count(static_cast<std::int32_t>(n + 1));
    }
    // The count limited to the list's capacity, for indexing.
    std::uint32_t used() const {
        const std::int32_t n = count();
        return n < 0 ? 0 : (n > static_cast<std::int32_t>(bl::capacity) ? bl::capacity : static_cast<std::uint32_t>(n));
    }
    std::uint32_t tallest() const {
        std::uint32_t t = 0;
        for (std::uint32_t i = 1; i < used(); ++i)
            if (get(i).h > get(t).h) t = i;
        return t;
    }

private:
    std::uint8_t* rdram_;
    std::uint32_t addr_;
};

void split(std::uint8_t* rdram, List& list, std::int32_t n) {
    if (n > static_cast<std::int32_t>(bl::capacity)) n = bl::capacity;
    const float factor = vexo::load_f32(rdram, bl::split_height_factor);
    for (std::int32_t k = 0; k < n && list.count() >= 1; ++k) {
        const std::uint32_t t = list.tallest();
        Box part = list.get(t);
        part.h *= factor;
        list.put(t, part);
        part.y += part.h;
        if (list.count() < static_cast<std::int32_t>(bl::capacity)) list.insert(t + 1, part);
    }
}

// When `cut`'s boxes i and i+1 are stacked in one column while `other`'s stand side by side,
// `cut`'s two boxes become two columns of the summed height.
void pair_columns(std::uint8_t* rdram, List& cut, const List& other, std::uint32_t i, std::uint32_t tolerance_at,
                  std::uint32_t factor_at) {
    const float e = vexo::load_f32(rdram, tolerance_at);
    const float k = vexo::load_f32(rdram, factor_at);
    Box a = cut.get(i);
    Box b = cut.get(i + 1);
    const Box oa = other.get(i);
    const Box ob = other.get(i + 1);
    const bool stacked = a.x == b.x && a.w == b.w && std::fabs(a.y + a.h - b.y) < e;
    const bool side_by_side = ob.x - e >= oa.x + oa.w;
    if (!stacked || !side_by_side) return;
    const float w = a.w * k;
    const float h = a.h + b.h;
    a.w = w;
    a.h = h;
    b = {a.x + w, a.y, w, h};
    cut.put(i, a);
    cut.put(i + 1, b);
}

}  // namespace

// a0 list: boxes ascending by y, then by x; equal boxes keep their order.
GAME_FUNCTION(ui_box_list_sort) {
    List list(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t n = list.used();
    if (n < 2) return;
    for (std::uint32_t i = 0; i + 1 < n;) {
        const Box a = list.get(i), b = list.get(i + 1);
        if (b.y < a.y || (b.y == a.y && b.x < a.x)) {
            list.put(i, b);
            list.put(i + 1, a);
            i = 0;  // every exchange starts the scan again
        } else {
            ++i;
        }
    }
}

// a0 list, a1 n: the tallest box split n times (at most 5) into an upper and a lower part.
GAME_FUNCTION(ui_box_list_split) {
    List list(rdram, vexo::arg_u32(ctx, 0));
    split(rdram, list, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
}

// a0 old list, a1 new list, a2 index array or 0: the lists made comparable, and for each old
// box the index of the new item it goes to.
GAME_FUNCTION(ui_box_list_match) {
    List a(rdram, vexo::arg_u32(ctx, 0));
    List b(rdram, vexo::arg_u32(ctx, 1));
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    std::array<std::uint32_t, bl::capacity> idx{};
    if (b.count() >= 1) {
        if (b.count() < a.count()) {
            const std::int32_t extra = a.count() - b.count();
            const std::uint32_t s = b.count() == 1 ? 0 : b.tallest();
            Box band = b.get(s);
            band.h /= static_cast<float>(extra + 1);
            b.put(s, band);
            for (std::int32_t j = 1; j <= extra && b.count() < static_cast<std::int32_t>(bl::capacity); ++j) {
                band.y += band.h;
                b.insert(s + static_cast<std::uint32_t>(j), band);
            }
            for (std::uint32_t i = 1; i < a.used(); ++i) {
                const std::int64_t prev = static_cast<std::int64_t>(i) - 1;
                const bool same_item = s <= prev && prev <= static_cast<std::int64_t>(s) + extra - 1;
                idx[i] = idx[i - 1] + (same_item ? 0 : 1);
            }
        } else {
            split(rdram, a, b.count());
            for (std::uint32_t i = 0; i < a.used(); ++i) idx[i] = i;
        }
        for (std::uint32_t i = 0; i + 1 < a.used(); ++i)
            pair_columns(rdram, b, a, i, bl::first_pass_tolerance, bl::first_pass_width_factor);
        for (std::uint32_t i = 0; i + 1 < a.used(); ++i)
            pair_columns(rdram, a, b, i, bl::second_pass_tolerance, bl::second_pass_width_factor);
    }
    if (out != 0)
        for (std::uint32_t i = 0; i < bl::capacity; ++i) vexo::store_u32(rdram, out + 4 * i, idx[i]);
}

}  // namespace game
