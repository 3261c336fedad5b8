#pragma once
// Fixture for the collision face and sweep tests: a query and hit records in a scratch area of
// RDRAM, the game constants they read, and helpers to lay out faces and segments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "../../math/game_math.hpp"
#include "../sweep_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace face_test {

using game::math::bits;
using game::math::Vec3;

class FaceTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t query = 0x80400000;
    static constexpr std::uint32_t face = 0x80401000;
    static constexpr std::uint32_t other_face = 0x80402000;
    static constexpr std::uint32_t points = 0x80403000;  // scratch points, 16 bytes apart
    static constexpr std::uint32_t fraction_out = 0x80404000;

    static constexpr std::uint32_t fraction_behind = 0x800F8C18;
    static constexpr std::uint32_t band_edge_end = 0x800F8C08;
    static constexpr std::uint32_t normal_length = 0x800F8C00;
    static constexpr std::uint32_t initial_best = 0x800F8C14;
    static constexpr std::uint32_t start_tolerance = 0x80102B78;

    void SetUp() override {
        GameTest::SetUp();
        put_f32(fraction_behind, 7.5f);
        put_f32(band_edge_end, 1.0f);
        put_f32(normal_length, 1.0f);
        put_f32(initial_best, 2.0f);
        put_f32(start_tolerance, 0.5f);
        // The hit tests' factors of the start tolerance, and the numerator of the cylinder
        // test's inverse length.
        for (std::uint32_t k : {0x800F8B54u, 0x800F8B58u, 0x800F8B60u, 0x800F8B90u, 0x800F8B5Cu}) put_f32(k, 1.0f);
    }

    void put_vec(std::uint32_t at, Vec3 v) { game::math::store_vec3(rdram, at, v); }
    Vec3 vec_at(std::uint32_t at) { return game::math::load_vec3(rdram, at); }
    std::uint32_t point(std::uint32_t n, Vec3 v) {
        put_vec(points + 16 * n, v);
        return points + 16 * n;
    }
    void expect_vec(std::uint32_t at, Vec3 v, const char* what = "") {
        const Vec3 got = vec_at(at);
        EXPECT_NEAR(got.x, v.x, 1e-5f) << what;
        EXPECT_NEAR(got.y, v.y, 1e-5f) << what;
        EXPECT_NEAR(got.z, v.z, 1e-5f) << what;
    }

    // A face of the given vertices and normal, active (response kind 1), hit kind `kind`.
    void make_face(std::uint32_t at, std::initializer_list<Vec3> vertices, Vec3 normal, std::int32_t kind = 1,
                   std::int32_t response = 1) {
        namespace h = game::sweep::hit;
        put_u32(at + h::kind, static_cast<std::uint32_t>(kind));
        put_u32(at + h::response, static_cast<std::uint32_t>(response));
        put_u32(at + h::vertex_count, static_cast<std::uint32_t>(vertices.size()));
        std::uint32_t i = 0;
        for (const Vec3& v : vertices) put_vec(at + h::vertex(i++), v);
        put_vec(at + h::normal, normal);
    }
    // The square |x| <= 1, |z| <= 1 at height y, facing up.
    void make_floor(std::uint32_t at, float y = 0.0f, std::int32_t kind = 1, std::int32_t response = 1) {
        make_face(at, {{-1, y, -1}, {1, y, -1}, {1, y, 1}, {-1, y, 1}}, {0, 1, 0}, kind, response);
    }

    // The query's segment, its delta and length, and an empty hit part with best fraction 2.
    void make_segment(Vec3 start, Vec3 end) {
        namespace q = game::sweep::query;
        put_vec(query + q::start, start);
        put_vec(query + q::end, end);
        const Vec3 d{end.x - start.x, end.y - start.y, end.z - start.z};
        put_vec(query + q::delta, d);
        put_f32(query + q::length, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        put_u32(query + q::hit + game::sweep::hit::kind, 0);
        put_f32(query + q::best_fraction, 2.0f);
    }
};

}  // namespace face_test
