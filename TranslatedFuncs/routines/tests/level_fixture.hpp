#pragma once
// Fixture for the level passes of a sweep: a query with its segment, bounds and shape, the
// level sweep context the element tests receive, and level data laid into RDRAM from the
// test kit's builders.

#include <cmath>
#include <cstdint>

#include "../../math/game_math.hpp"
#include "../sweep_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"
#include "testkit/level_bytes.hpp"

namespace routines_test {

namespace lv = game::sweep::level;

class LevelSweepTest : public SweepTest {
protected:
    static constexpr std::uint32_t context = 0x80410000;
    static constexpr std::uint32_t mover = 0x80411000;
    static constexpr std::uint32_t world = 0x8013DC70;

    void SetUp() override {
        SweepTest::SetUp();
        put_u32(query + sq::mover, mover);
        put_u32(context + lv::query, query);
    }

    void install(std::uint32_t at, const testkit::LevelBytes& bytes) { put_bytes(at, bytes.data()); }

    // A handle whose word +0 is the data and word +4 its size.
    void put_handle(std::uint32_t handle, std::uint32_t data, std::uint32_t size) {
        put_u32(handle, data);
        put_u32(handle + 4, size);
    }

    // The segment with what a test pass leaves: delta, length, bounds, XZ rectangle, an empty
    // hit part; the shape: sphere radius a, body radius b, height c, reach.
    void make_query(Vec start, Vec end, float a = 0.0f, float b = 0.0f, float c = 0.0f, float reach = 0.0f,
                    float best = 1.0f) {
        put_vec(query + sq::start, start);
        put_vec(query + sq::end, end);
        const Vec d{end.x - start.x, end.y - start.y, end.z - start.z};
        put_vec(query + sq::delta, d);
        put_f32(query + sq::length, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        put_vec(query + sq::bounds_min, {std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z)});
        put_vec(query + sq::bounds_max, {std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z)});
        put_f32(query + sq::rect, std::fmin(start.x, end.x));
        put_f32(query + sq::rect + 4, std::fmin(start.z, end.z));
        put_f32(query + sq::rect + 8, std::fmax(start.x, end.x));
        put_f32(query + sq::rect + 12, std::fmax(start.z, end.z));
        put_f32(query + sq::shape_a, a);
        put_f32(query + sq::shape_b, b);
        put_f32(query + sq::shape_c, c);
        put_f32(query + sq::reach, reach);
        put_u32(query + sq::hit + sh::kind, 0);
        put_f32(query + sq::best_fraction, best);
    }
};

}  // namespace routines_test
