// The one-pass sweep drivers: how each takes its shape and segment, the own-object flag,
// a zero-length segment, and what a hit and a miss leave behind.

#include <array>
#include <functional>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

// Address of the level-block test. The fixture's filter word 0x4000 selects this test in the pass,
// so every driver call that reaches the pass lands in the fake that `level_test` installs here.
constexpr std::uint32_t level_blocks = 0x0022D2C0;

// Only the level-block test is selected and the result record starts as sentinel. `level_test`
// re-arms, per case, a fake that keeps a copy of the query the driver built.
class SweepDriverTest : public SweepTest {
protected:
    // The object passed to each driver. `target` is only the object named by the fake's hit, so a
    // result naming it proves the hit was handed over.
    static constexpr std::uint32_t mover = 0x80410000;
    static constexpr std::uint32_t target = 0x80420000;

    void SetUp() override {
        SweepTest::SetUp();
        // The numerator the pass divides by the segment length to scale the direction.
        put_f64(0x800F8AB8, 1.0);
        put_u32(filter, 0x4000);
        // Sentinel in the result's first 0x104 bytes lets the zero-length test tell the cleared
        // words from the untouched ones.
        for (std::uint32_t at = 0; at < 0x104; at += 4) put_u32(result + at, sentinel);
    }
    // The level test sees the driver's query: it writes down the query's fields and
    // leaves a stop hit at the middle of the segment when `hit` is set.
    void level_test(bool hit) {
        // The fake copies 0xB0 bytes of the query while it runs. The driver rewrites start and end
        // after the pass (a miss moves the start to the end), so reading the query afterwards
        // would not show what the test was given.
        fake_at(level_blocks, [this, hit](std::uint8_t*, MipsContext* c) {
            seen = vexo::arg_u32(c, 0);
            for (std::uint32_t at = 0; at < 0xB0; at += 4) seen_words[at / 4] = u32_at(seen + at);
            if (!hit) return;
            put_u32(seen + sq::hit + sh::kind, 7);
            put_u32(seen + sq::hit + sh::response, 1);
            put_u32(seen + sq::hit + sh::object, target);
            put_f32(seen + sq::hit + sh::fraction, 0.5f);
            put_vec(seen + sq::hit + sh::contact, {1, 0, 0});
        });
    }
    std::uint32_t seen_word(std::uint32_t field) const { return seen_words[field / 4]; }
    float seen_float(std::uint32_t field) const { return std::bit_cast<float>(seen_word(field)); }

    std::uint32_t seen = 0;
    std::array<std::uint32_t, 0xB0 / 4> seen_words{};
};

// Each driver gets start (0,1,2) and end (3,1,2), built from b0..b3 and the repeated b1, b2. All
// three must fill the query the same way apart from the shape.
TEST_F(SweepDriverTest, EachDriverTakesItsShapeAndSegment) {
    // Reach margin 0.5. The body's reach is 3.0, the larger of 1.5 and 2.5 plus 0.5. The radius
    // driver's reach is the bare 0.75 and the point driver's is 0.
    put_f32(0x800F8B8C, 0.5f);
    struct Case {
        const char* name;
        std::function<void()> run;
        std::array<float, 5> shape;  // A, B, C, D, reach
    };
    const std::uint32_t b0 = bits(0), b1 = bits(1), b2 = bits(2), b3 = bits(3);
    const Case cases[] = {
        {"point", [&] { call(game::sweep_segment_once, {mover, b0, b1, b2, b3, b1, b2, filter}); }, {0, 0, 0, 0, 0}},
        {"radius",
         [&] { call(game::sweep_segment_radius, {mover, b0, b1, b2, b3, b1, b2, filter, bits(0.75f)}); },
         {0.75f, 0.75f, 0.75f, 0, 0.75f}},
        {"body",
         [&] {
             // Four shape values follow the filter; only the first and third enter the reach.
             call(game::s0_float_1240,
                  {mover, b0, b1, b2, b3, b1, b2, filter, bits(1.5f), bits(0.25f), bits(2.5f), bits(-0.5f)});
         },
         {1.5f, 0.25f, 2.5f, -0.5f, 3.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        level_test(false);
        k.run();
        EXPECT_EQ(v0(), 0u);
        ASSERT_NE(seen, 0u);
        EXPECT_EQ(seen_word(sq::mover), mover);
        EXPECT_EQ(seen_float(sq::start), 0.0f);
        EXPECT_EQ(seen_float(sq::start + 8), 2.0f);
        EXPECT_EQ(seen_float(sq::end), 3.0f);
        EXPECT_EQ(seen_float(sq::end + 8), 2.0f);
        EXPECT_EQ(seen_word(sq::filter), filter);
        const std::uint32_t shape_fields[] = {sq::shape_a, sq::shape_b, sq::shape_c, sq::shape_d, sq::reach};
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(seen_float(shape_fields[i]), k.shape[i]) << i;
        // The plain drivers leave the probe, step, velocity, both budgets and the floor triangle
        // at zero.
        for (const std::uint32_t field : {sq::wall_probe, sq::step_flag, sq::velocity_flag, sq::budget_horizontal,
                                          sq::budget_vertical, sq::floor_triangle})
            EXPECT_EQ(seen_word(field), 0u) << field;
        // Cleared so that the next case's ASSERT_NE proves its own driver reached the fake.
        seen = 0;
    }
}

// The flag is 1 only for record class 1 with bit 0x100000 or 0x200000 set. The lower bits
// 0x0FFFFF, class 2 with both bits set, and a null object all give 0.
TEST_F(SweepDriverTest, OwnObjectFlag) {
    struct Case {
        std::uint32_t obj;
        std::uint8_t record_class;
        std::uint32_t flags;
        std::uint32_t own;
    };
    const Case cases[] = {
        {mover, 1, 0x100000, 1}, {mover, 1, 0x200000, 1}, {mover, 1, 0x0FFFFF, 0}, {mover, 2, 0x300000, 0}, {0, 1, 0, 0},
    };
    for (const Case& k : cases) {
        put_u8(mover + game::object::record_class, k.record_class);
        put_u32(mover + game::object::flags, k.flags);
        level_test(false);
        // Start (0,0,0), end (1,0,0); this driver fills the caller's query at `query`.
        call(game::sweep_segment_query, {k.obj, query, bits(0), bits(0), bits(0), bits(1), bits(0), bits(0), filter});
        EXPECT_EQ(u32_at(query + sq::own_object), k.own) << k.flags;
        EXPECT_EQ(u32_at(query + sq::mover), k.obj);
    }
}

// Start and end are both (1,2,3). The driver clears the same seven result words as
// sweep_result_clear and returns 0 without calling the hit reset or the level test, though
// `level_test(true)` would report a hit.
TEST_F(SweepDriverTest, ZeroLengthSegmentOnlyClearsTheResult) {
    level_test(true);
    // The sentinel shows the query driver returns before writing anything to the caller's query.
    put_u32(query + sq::mover, sentinel);
    call(game::sweep_segment_once, {mover, bits(1), bits(2), bits(3), bits(1), bits(2), bits(3), filter});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(seen, 0u);
    EXPECT_TRUE(log.empty());
    for (std::uint32_t at = 0; at < 0x104; at += 4) {
        const bool cleared = at == 0x00 || at == 0x88 || at == 0x9C || at == 0xB0 || at == 0xC4 || at == 0xFC || at == 0x100;
        EXPECT_EQ(u32_at(result + at), cleared ? 0u : sentinel) << at;
    }
    call(game::sweep_segment_query, {mover, query, bits(1), bits(2), bits(3), bits(1), bits(2), bits(3), filter});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(query + sq::mover), sentinel);
}

// The fake's stop hit (kind 7, object `target`, fraction 0.5) reaches the result's object and last
// kind, and stays in the caller's query.
TEST_F(SweepDriverTest, AHitIsHandedOverAndAnsweredInTheCallersQuery) {
    level_test(true);
    call(game::sweep_segment_query, {mover, query, bits(0), bits(0), bits(0), bits(2), bits(0), bits(0), filter});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(result + sr::object), target);
    EXPECT_EQ(u32_at(result + sr::last_kind), 7u);
    EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 7u);
    // The start moves to the contact point and the end to the response's next end (the
    // stop keeps the end: the plain drivers give no budget).
    EXPECT_EQ(vec_at(query + sq::start), vec_at(query + sq::hit + sh::contact));
    EXPECT_EQ(f32_at(query + sq::start + 4), 0.0f);
    EXPECT_EQ(vec_at(query + sq::end), (Vec{2, 0, 0}));
}

// A miss gives the start the end (2,1,0). The clear zeroes the result's object and last kind; the
// contact is not among the cleared words and keeps its sentinel.
TEST_F(SweepDriverTest, AMissMovesTheStartToTheEndAndLeavesTheResultCleared) {
    level_test(false);
    call(game::sweep_segment_query, {mover, query, bits(0), bits(0), bits(0), bits(2), bits(1), bits(0), filter});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(vec_at(query + sq::start), (Vec{2, 1, 0}));
    EXPECT_EQ(u32_at(result + sr::object), 0u);
    EXPECT_EQ(u32_at(result + sr::contact), sentinel);
    EXPECT_EQ(u32_at(result + sr::last_kind), 0u);
}

}  // namespace
}  // namespace routines_test
