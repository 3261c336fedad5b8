// The cached face normal, the nearer-hit twins and the vector store callbacks.

#include <cmath>

#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

// Fixture with a candidate hit record and the fixed addresses of the tolerance and of the two
// factors that the nearer-hit twins read.
class SweepCallbackTest : public SweepTest {
protected:
    static constexpr std::uint32_t candidate = 0x80410000;
    static constexpr std::uint32_t tolerance = 0x80102B78;
    static constexpr std::uint32_t factor_a = 0x800F8B94;
    static constexpr std::uint32_t factor_b = 0x800F8C74;

    // The twin's answer for a candidate of this kind, response and fraction.
    std::uint32_t better(MipsFunction twin, std::uint32_t kind, std::uint32_t response, float fraction) {
        // Only kind, response and fraction are written, so the candidate's other words keep
        // whatever earlier calls left there.
        put_u32(candidate + sh::kind, kind);
        put_u32(candidate + sh::response, response);
        put_f32(candidate + sh::fraction, fraction);
        call(twin, {query, candidate});
        return v0();
    }
};

TEST_F(SweepCallbackTest, AKeptNormalIsTheSameUntilAComponentDiffers) {
    put_vec(candidate + sh::normal, {0.25f, -1.0f, 0.0f});
    call(game::sweep_query_normal_keep, {query, candidate});
    EXPECT_EQ(vec_at(query + sq::cached_normal), (Vec{0.25f, -1.0f, 0.0f}));
    call(game::sweep_query_normal_same, {query, candidate});
    EXPECT_EQ(v0(), 1u);
    // -0 equals 0; a NaN never equals itself.
    for (std::uint32_t axis : {0u, 4u, 8u}) {
        put_vec(candidate + sh::normal, {0.25f, -1.0f, -0.0f});
        call(game::sweep_query_normal_same, {query, candidate});
        EXPECT_EQ(v0(), 1u);
        put_f32(candidate + sh::normal + axis, 0.5f);
        call(game::sweep_query_normal_same, {query, candidate});
        EXPECT_EQ(v0(), 0u) << axis;
    }
    // Once a NaN is kept in the cache, the comparison fails even against the same candidate.
    put_f32(candidate + sh::normal, NAN);
    call(game::sweep_query_normal_keep, {query, candidate});
    call(game::sweep_query_normal_same, {query, candidate});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(SweepCallbackTest, ACandidateMustBeStrictlyNearerAndNotTooFarBehindTheStart) {
    // A candidate may lie up to tolerance * factor length units behind the start: 2 * 1 = 2 for
    // twin a and 2 * 3 = 6 for twin b. With length 4, a fraction f is 4f units.
    put_f32(tolerance, 2.0f);
    put_f32(factor_a, 1.0f);
    put_f32(factor_b, 3.0f);
    put_f32(query + sq::length, 4.0f);
    put_f32(query + sq::best_fraction, 0.5f);
    for (MipsFunction twin : {game::sweep_hit_better_a, game::sweep_hit_better_b}) {
        EXPECT_EQ(better(twin, 3, 2, 0.25f), 1u);
        // A fraction equal to the best is not nearer, so it is refused.
        EXPECT_EQ(better(twin, 3, 2, 0.5f), 0u);
        EXPECT_EQ(better(twin, 3, 2, 0.75f), 0u);
        // At or behind the start: pass-through and kinds 5 and 6 are refused outright.
        EXPECT_EQ(better(twin, 3, 2, 0.0f), 1u);
        EXPECT_EQ(better(twin, 3, 7, 0.0f), 0u);
        EXPECT_EQ(better(twin, 5, 2, 0.0f), 0u);
        EXPECT_EQ(better(twin, 6, 2, -0.1f), 0u);
        // Kind 7 with response 7 is taken ahead of the start, so the response 7 refusal applies
        // only at or behind it.
        EXPECT_EQ(better(twin, 7, 7, 0.25f), 1u);
        // Exactly the tolerance behind (twin a: 2 of 4 length units) is still taken.
        EXPECT_EQ(better(twin, 3, 2, -0.5f), 1u);
    }
    // The twins differ only in their factor: 2 * 1 against 2 * 3 length units behind.
    EXPECT_EQ(better(game::sweep_hit_better_a, 3, 2, -1.0f), 0u);
    // -1.0 is 4 units, over twin a's 2 but within twin b's 6. -1.5 is exactly 6 and still taken,
    // while -1.75 is 7 and refused.
    EXPECT_EQ(better(game::sweep_hit_better_b, 3, 2, -1.0f), 1u);
    EXPECT_EQ(better(game::sweep_hit_better_b, 3, 2, -1.5f), 1u);
    EXPECT_EQ(better(game::sweep_hit_better_b, 3, 2, -1.75f), 0u);
}

TEST_F(SweepCallbackTest, VectorCallbacksStoreTheWordsTheyWereGiven) {
    const std::uint32_t out = 0x80420000;
    const std::uint32_t record = 0x80430000;
    // Args 1 to 3 are stored through the pointer in arg 6 and 1 is returned; args 0, 4 and 5 do
    // not appear in the result.
    call(game::s0_vec_out_cb_a, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, out});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(out), 0x2222u);
    EXPECT_EQ(u32_at(out + 4), 0x3333u);
    EXPECT_EQ(u32_at(out + 8), 0x4444u);
    put_u32(record + 0x14, 0x8765);
    // Args 2 to 4 go through the pointer in arg 7, and the returned value is the word at 0x14 of
    // the record in arg 0.
    call(game::s0_vec_out_cb_b, {record, 0x2222, 0x7, 0x8, 0x9, 0x5555, 0x6666, out});
    EXPECT_EQ(v0(), 0x8765u);
    EXPECT_EQ(u32_at(out), 0x7u);
    EXPECT_EQ(u32_at(out + 4), 0x8u);
    EXPECT_EQ(u32_at(out + 8), 0x9u);
}

}  // namespace
}  // namespace routines_test
