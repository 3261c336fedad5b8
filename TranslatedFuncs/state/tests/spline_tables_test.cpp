// Spline tables: the natural cubic spline solver against a dense solve of the same system,
// the table's arc lengths and second derivatives, the reading at keys (clamped ends, the
// blend of key to length, the cubic between points) and a heap that refuses the scratch
// arrays.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "state/spline_table_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace spline_tables_test {
namespace {

namespace st = game::spline_table;

// Tests the spline routines against reference computations done here in double precision.
// natural_spline solves a natural cubic spline's equations by dense elimination, and cubic_at
// evaluates the resulting piecewise cubic, so the guest's second derivatives and interpolated
// points can be compared within a tolerance. The fixture writes the float constants the routines
// read, and fakes the allocator as a bump heap that can refuse one chosen allocation. It also
// fakes free so that each freed address is recorded, letting tests check that scratch arrays come
// back in the order taken. build lays out the points and keys and calls the table builder, and
// eval reads one point from the table at a key.
constexpr std::uint32_t heap_start = 0x80400000;
// The input and output regions sit 0x400 bytes apart, which leaves room for 256 floats each.
constexpr std::uint32_t values_at = 0x80300000;
constexpr std::uint32_t knots_at = 0x80300400;
constexpr std::uint32_t result_at = 0x80300800;
constexpr std::uint32_t points_at = 0x80301000;
constexpr std::uint32_t keys_at = 0x80301400;
constexpr std::uint32_t table_at = 0x80302000;
constexpr std::uint32_t out_at = 0x80303000;

struct Point {
    float x, y, z;
};

// The second derivatives of the natural cubic spline through (x[i], y[i]), from the
// continuity of the first derivative at each inner knot, solved densely in double.
std::vector<double> natural_spline(const std::vector<double>& x, const std::vector<double>& y) {
    // Both end second derivatives stay 0, which is what makes the spline natural, so fewer than
    // three knots give all zeros.
    const std::size_t n = x.size();
    std::vector<double> m(n, 0.0);
    if (n < 3) return m;
    // There are k unknowns, one for each inner knot; row r belongs to knot r + 1, and column k
    // holds the right-hand side.
    const std::size_t k = n - 2;
    std::vector<std::vector<double>> a(k, std::vector<double>(k + 1, 0.0));
    for (std::size_t r = 0; r < k; ++r) {
        const std::size_t i = r + 1;
        const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
        if (r > 0) a[r][r - 1] = h0;
        a[r][r] = 2.0 * (h0 + h1);
        if (r + 1 < k) a[r][r + 1] = h1;
        // Row i is h0 * m[i-1] + 2(h0 + h1) * m[i] + h1 * m[i+1] = 6 times the change in slope;
        // the end terms drop out because m at the ends is 0.
        a[r][k] = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
    }
    // Forward elimination without pivoting, relying on the diagonal 2(h0 + h1) outweighing its
    // neighbours when the knots strictly increase.
    for (std::size_t c = 0; c < k; ++c) {
        for (std::size_t r = c + 1; r < k; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t q = c; q <= k; ++q) a[r][q] -= f * a[c][q];
        }
    }
    // Back substitution from the last row; results go to m[c + 1] because m[0] is the fixed zero
    // end.
    for (std::size_t c = k; c-- > 0;) {
        double v = a[c][k];
        for (std::size_t q = c + 1; q < k; ++q) v -= a[c][q] * m[q + 1];
        m[c + 1] = v / a[c][c];
    }
    return m;
}

// The cubic through knots j and j + 1 with second derivatives m at s.
double cubic_at(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& m, double s) {
    // Picks the first segment whose right knot lies beyond s, clamped to the last segment, so an s
    // past either end is extrapolated with the end cubic.
    std::size_t j = 0;
    while (j + 2 < x.size() && s >= x[j + 1]) ++j;
    const double h = x[j + 1] - x[j];
    // b is the fraction of the way along the segment and a is the remainder; the m terms add the
    // curvature to the straight blend of the two y values.
    const double b = (s - x[j]) / h, a = 1.0 - b;
    return a * y[j] + b * y[j + 1] + ((a * a * a - a) * m[j] + (b * b * b - b) * m[j + 1]) * h * h / 6.0;
}

class SplineTablesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Writes each float constant the routines read from memory, at the address named for it in
        // the spline table records.
        put_f32(st::zero_diagonal_stand_in, 1.0f);
        put_f32(st::zero_interval_stand_in, 1.0f);
        put_f32(st::rhs_factor, 6.0f);
        put_f32(st::blend_unit, 1.0f);
        put_f32(st::interpolation_unit, 1.0f);
        put_f32(st::curvature_factor, 1.0f / 6.0f);
        // A bump heap: each allocation returns next_block and advances it by the size rounded up
        // to 16 bytes; for example, a size of 20 advances it by 32.
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* ctx) {
            const std::uint32_t size = vexo::arg_u32(ctx, 0);
            ++allocations;
            // allocations counts across every call in a test, so a refusal hits the nth request
            // since the counter was last reset.
            if (allocations == refused_allocation) {
                ctx->gpr[2] = 0;
                return;
            }
            taken.push_back(next_block);
            // Casting through int32 sign-extends the address into the 64-bit register.
            ctx->gpr[2] = static_cast<std::int32_t>(next_block);
            next_block += (size + 15) & ~15u;
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* ctx) { freed.push_back(vexo::arg_u32(ctx, 0)); });
    }

    void put_floats(std::uint32_t addr, const std::vector<double>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            put_f32(addr + 4 * static_cast<std::uint32_t>(i), static_cast<float>(values[i]));
    }

    std::vector<float> second_derivs(const std::vector<double>& x, const std::vector<double>& y) {
        put_floats(knots_at, x);
        put_floats(values_at, y);
        // Pre-filling with 99 exposes any output entry the solver fails to write.
        for (std::uint32_t i = 0; i < x.size(); ++i) put_f32(result_at + 4 * i, 99.0f);
        // Arguments: the count, then the values, the knots and the result array.
        call(game::spline_second_derivs, {static_cast<std::int64_t>(x.size()), values_at, knots_at, result_at});
        std::vector<float> d2;
        for (std::uint32_t i = 0; i < x.size(); ++i) d2.push_back(f32_at(result_at + 4 * i));
        return d2;
    }

    void build(const std::vector<Point>& points, const std::vector<double>& keys) {
        for (std::uint32_t i = 0; i < points.size(); ++i) {
            put_f32(points_at + 12 * i, points[i].x);
            put_f32(points_at + 12 * i + 4, points[i].y);
            put_f32(points_at + 12 * i + 8, points[i].z);
        }
        put_floats(keys_at, keys);
        call(game::spline_table_build, {static_cast<std::int64_t>(points.size()), points_at, keys_at, table_at});
    }

    float field(std::uint32_t i, std::uint32_t offset) {
        // The entries begin at st::entries, each st::entry_bytes long; offset selects a field
        // within an entry.
        return f32_at(table_at + st::entries + st::entry_bytes * i + offset);
    }

    Point eval(std::uint32_t n, float t) {
        // The key goes in as its raw float bits in an integer argument; the routine writes the
        // point to out_at and returns that address.
        call(game::spline_table_eval,
             {out_at, table_at + st::entries, n, static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(t))});
        EXPECT_EQ(v0(), out_at);
        return {f32_at(out_at), f32_at(out_at + 4), f32_at(out_at + 8)};
    }

    std::uint32_t allocations = 0;
    // refused_allocation is compared with allocations after the increment, so 1 refuses the very
    // first request.
    std::uint32_t refused_allocation = 0;  // 1-based; 0 refuses none
    std::uint32_t next_block = heap_start;
    std::vector<std::uint32_t> taken;
    std::vector<std::uint32_t> freed;
};

TEST_F(SplineTablesTest, TheSolverMatchesANaturalSplineAndGivesItsScratchBack) {
    const std::vector<std::vector<double>> knot_sets = {
        {0.0, 2.0, 5.0},
        {0.0, 1.0, 3.0, 4.5},
        {-3.0, -1.0, 0.5, 2.0, 6.0, 7.0},
    };
    for (const auto& x : knot_sets) {
        std::vector<double> y;
        // Using y = 4 sin x + x keeps the data off a straight line, so the inner second
        // derivatives are not 0.
        for (double v : x) y.push_back(std::sin(v) * 4.0 + v);
        taken.clear();
        freed.clear();
        const std::vector<float> d2 = second_derivs(x, y);
        const std::vector<double> expected = natural_spline(x, y);
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(d2[i], expected[i], 1e-4) << x.size() << " knots, " << i;
        EXPECT_EQ(d2.front(), 0.0f);
        EXPECT_EQ(d2.back(), 0.0f);
        // Each solve with three or more knots takes three scratch arrays and frees them in the
        // order taken.
        EXPECT_EQ(taken.size(), 3u);
        EXPECT_EQ(freed, taken) << "given back in the order taken";
    }
}

TEST_F(SplineTablesTest, OnePointOrARepeatedKnotLeavesZeroSecondDerivatives) {
    // A single point gives a zero result and takes no scratch at all.
    EXPECT_EQ(second_derivs({4.0}, {7.0}), std::vector<float>{0.0f});
    EXPECT_EQ(allocations, 0u) << "one point takes no scratch";

    // The repeated knot at 1.0 zeroes the whole result, not only the entries near it, and the
    // scratch is still returned.
    const std::vector<float> d2 = second_derivs({0.0, 1.0, 1.0, 3.0, 4.0}, {0.0, 5.0, 2.0, 8.0, 1.0});
    EXPECT_EQ(d2, std::vector<float>(5, 0.0f));
    EXPECT_EQ(freed, taken);
}

TEST_F(SplineTablesTest, ARefusedScratchArrayLeavesStraightSegments) {
    // Whichever of the three requests is refused, the other two are still made and later freed,
    // and the result falls back to all zeros.
    for (std::uint32_t refused : {1u, 2u, 3u}) {
        allocations = 0;
        refused_allocation = refused;
        taken.clear();
        freed.clear();
        const std::vector<float> d2 = second_derivs({0.0, 1.0, 3.0, 4.0}, {0.0, 5.0, 2.0, 8.0});
        EXPECT_EQ(d2, std::vector<float>(4, 0.0f)) << "refused allocation " << refused;
        EXPECT_EQ(taken.size(), 2u);
        EXPECT_EQ(freed, taken) << "what was taken is given back";
    }
}

TEST_F(SplineTablesTest, ATableHoldsArcLengthsKeysAndTheSplinesOfBoth) {
    // The segments are 5 long (a 3-4-5 step), then 12 along z, then 5 and 5, so the arc lengths
    // run 0, 5, 17, 22, 27.
    const std::vector<Point> points = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}, {6, 8, 12}, {10, 8, 15}};
    const std::vector<double> keys = {0.0, 1.0, 2.5, 3.0, 5.0};
    build(points, keys);
    EXPECT_EQ(u32_at(table_at + st::element_size), 36u);
    EXPECT_EQ(u32_at(table_at + st::count), 5u);

    const std::vector<double> lengths = {0.0, 5.0, 17.0, 22.0, 27.0};
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(field(i, st::length), static_cast<float>(lengths[i]));
        EXPECT_EQ(field(i, st::key), static_cast<float>(keys[i]));
        EXPECT_EQ(field(i, st::point + 8), points[i].z);
    }
    const std::vector<double> xs = {0, 3, 3, 6, 10}, ys = {0, 4, 4, 8, 8}, zs = {0, 0, 12, 12, 15};
    const std::vector<double> coords[] = {xs, ys, zs};
    for (std::uint32_t c = 0; c < 3; ++c) {
        // Each coordinate's second derivatives form the natural spline of that coordinate over arc
        // length.
        const std::vector<double> m = natural_spline(lengths, coords[c]);
        for (std::uint32_t i = 0; i < 5; ++i) EXPECT_NEAR(field(i, st::point_d2 + 4 * c), m[i], 1e-4) << c << " " << i;
    }
    // length_d2 is the natural spline of arc length over the keys, checked with a looser
    // tolerance.
    const std::vector<double> m_length = natural_spline(keys, lengths);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_NEAR(field(i, st::length_d2), m_length[i], 1e-3) << i;
}

TEST_F(SplineTablesTest, ZeroOrOnePointAndAZeroLengthSegment) {
    // Fills the nine words after the first eight bytes so the test can show that an empty build
    // writes only the header.
    for (std::uint32_t i = 0; i < 9; ++i) put_u32(table_at + 8 + 4 * i, 0xA5A5A5A5);
    build({}, {});
    EXPECT_EQ(u32_at(table_at + st::element_size), 36u);
    EXPECT_EQ(u32_at(table_at + st::count), 0u);
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(u32_at(table_at + 8 + 4 * i), 0xA5A5A5A5u) << "only the header is written";

    build({{1, 2, 3}}, {7.0});
    // The lone point's key reads 0 even though 7.0 was passed.
    EXPECT_EQ(field(0, st::key), 0.0f) << "a lone point's key reads 0";
    // With n of 1, any key, even one far outside, gives the lone point back.
    for (float t : {-5.0f, 0.0f, 7.0f, 100.0f}) {
        const Point p = eval(1, t);
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
    }
    // With n of 0, the result is the zero point.
    const Point none = eval(0, 1.0f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);

    // The repeated point makes one zero-length segment, and then every point second derivative is
    // 0, not only those beside it.
    build({{0, 0, 0}, {2, 1, 0}, {2, 1, 0}, {5, 0, 3}}, {0.0, 1.0, 2.0, 3.0});
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(field(i, st::point_d2 + 4 * c), 0.0f) << i << " " << c;
    }
}

TEST_F(SplineTablesTest, KeysOutsideTheTableGiveItsEndPointsExactly) {
    const std::vector<Point> points = {{1, 2, 3}, {4, 9, -1}, {8, 3, 5}, {11, 0, 2}};
    build(points, {1.0, 2.0, 4.0, 6.0});
    // A key at or below the first key gives the first point exactly, and one at or above the last
    // key gives the last point, with no extrapolation.
    for (float t : {-3.0f, 0.5f, 1.0f}) {
        const Point p = eval(4, t);
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
    }
    for (float t : {6.0f, 6.5f, 60.0f}) {
        const Point p = eval(4, t);
        EXPECT_EQ(p.x, 11.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 2.0f);
    }
}

// Points on a straight line: the position is the arc length itself, so the reading shows
// the blend of key to length directly.
TEST_F(SplineTablesTest, TheKeyToLengthBlendEasesAtTheEndsAndIsLinearBetweenLongerNeighbours) {
    const std::vector<double> xs = {0.0, 10.0, 14.0, 30.0};
    // The points lie on the x axis, so x equals the arc length: 0, 10, 14, 30.
    build({{0, 0, 0}, {10, 0, 0}, {14, 0, 0}, {30, 0, 0}}, {0.0, 1.0, 2.0, 3.0});
    // Middle segment (4 long) between longer ones (10 and 16): linear in the key.
    for (float u : {0.25f, 0.5f, 0.75f}) EXPECT_NEAR(eval(4, 1.0f + u).x, 10.0f + 4.0f * u, 1e-4) << u;

    // First segment: tangents 0 at the first point (no segment before it) and the middle
    // segment's 4 at the second, in the usual Hermite basis.
    for (double u : {0.25, 0.5, 0.75}) {
        // These are the cubic Hermite basis functions at fraction u; for example, u = 0.5 gives
        // h01 = 0.5 and h11 = -0.125, so the expected x is 5 - 0.5 = 4.5.
        const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
        const double h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
        const double expected = h00 * 0.0 + h10 * 0.0 + h01 * 10.0 + h11 * 4.0;
        EXPECT_NEAR(eval(4, static_cast<float>(u)).x, expected, 1e-4) << u;
    }
}

TEST_F(SplineTablesTest, InteriorPointsFollowTheNaturalSplineOverTheArcLength) {
    const std::vector<Point> points = {{0, 0, 0}, {6, 8, 0}, {6, 8, 5}, {9, 12, 5}, {9, 12, 30}};
    build(points, {0.0, 1.0, 2.0, 3.0, 4.0});
    // The segment lengths here are 10, 5, 5 and 25.
    const std::vector<double> lengths = {0.0, 10.0, 15.0, 20.0, 45.0};
    const std::vector<double> xs = {0, 6, 6, 9, 9}, ys = {0, 8, 8, 12, 12}, zs = {0, 0, 5, 5, 30};
    // Keys 2..3: the segment of length 5 between neighbours of 5 and 25, so the length
    // runs linearly from 15 to 20.
    for (double u : {0.2, 0.5, 0.9}) {
        // For example, u = 0.5 gives an arc length of 17.5, which is where the reference cubics
        // are evaluated.
        const double s = 15.0 + 5.0 * u;
        const Point p = eval(5, static_cast<float>(2.0 + u));
        EXPECT_NEAR(p.x, cubic_at(lengths, xs, natural_spline(lengths, xs), s), 1e-3) << u;
        EXPECT_NEAR(p.y, cubic_at(lengths, ys, natural_spline(lengths, ys), s), 1e-3) << u;
        EXPECT_NEAR(p.z, cubic_at(lengths, zs, natural_spline(lengths, zs), s), 1e-3) << u;
    }
}

TEST_F(SplineTablesTest, ATableBuiltWithoutScratchHasStraightSegments) {
    // Refusing the second request still gives the right arc lengths, but the point and length
    // second derivatives all come out 0.
    refused_allocation = 2;
    build({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, {0.0, 1.0, 2.0});
    EXPECT_FLOAT_EQ(field(2, st::length), 17.0f);
    for (std::uint32_t i = 0; i < 3; ++i) {
        for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(field(i, st::point_d2 + 4 * c), 0.0f);
        EXPECT_EQ(field(i, st::length_d2), 0.0f);
    }
    EXPECT_EQ(freed, taken);
}

}  // namespace
}  // namespace spline_tables_test
