// The response to a sweep's hit: back-off, step-up, the response kinds with and without
// the velocity flag, the budgets and the medium toggles.

#include <cmath>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

constexpr float tolerance = 1e-5f;

// A kind 4, response 1 hit at fraction 0.5 on an up normal, with both budgets at 5. next_end is
// marked -9 so an unwritten field shows.
class SweepResponseTest : public SweepTest {
protected:
    static constexpr std::uint32_t mover = 0x80410000;
    static constexpr std::uint32_t hit = query + sq::hit;

    void SetUp() override {
        SweepTest::SetUp();
        // The cartridge's constants, chosen so that every factor is visible.
        const std::pair<std::uint32_t, float> constants[] = {
            {0x800F8AC0, 1.0f}, {0x800F8AC4, 0.01f}, {0x800F8AC8, 0.01f}, {0x800F8ACC, 0.5f}, {0x80102B74, 0.2f},
            {0x800F8AD0, 1.0f}, {0x800F8AD4, 0.1f},  {0x800F8AD8, 3.0f},  {0x800F8ADC, 0.2f}, {0x800F8AE0, 1.0f},
            {0x800F8AE4, 0.5f}, {0x800F8AE8, 2.0f},  {0x800F8AEC, 1.0f},  {0x800F8B18, 1.0f}, {0x800F8B24, 1.0f},
            {0x800F8B28, 1.0f}, {0x800F8B2C, 1.0f},  {0x800F8B30, 0.5f},  {0x800F8B34, 0.5f}, {0x800F8B38, 1.0f},
            {0x800F8B3C, 1.0f}, {0x800F8B40, 0.5f},  {0x800F8B44, 1.0f},  {0x800F8B48, 1.0f}, {0x800F8B4C, 0.5f},
            {0x800F8B50, 1.0f}, {0x80102B70, 0.01f},
        };
        for (auto [at, value] : constants) put_f32(at, value);
        put_f64(0x800F8B10, 1.0);
        // Per-filter factor the response reads; the back-off and weak-bounce tests change outcome
        // with it.
        put_f32(filter + 0x0C, 0.5f);
        segment({0, 0, 0}, {4, 2, 2}, 0.5f);
        put_u32(hit + sh::kind, 4);
        put_u32(hit + sh::response, 1);
        put_vec(hit + sh::normal, {0, 1, 0});
        put_u32(query + sq::budget_horizontal, 5);
        put_u32(query + sq::budget_vertical, 5);
        put_vec(query + sq::next_end, {-9, -9, -9});
    }
    // A segment with its delta and length as the pass leaves them, and the hit fraction.
    void segment(Vec start, Vec end, float fraction) {
        put_vec(query + sq::start, start);
        put_vec(query + sq::end, end);
        const Vec d{end.x - start.x, end.y - start.y, end.z - start.z};
        put_vec(query + sq::delta, d);
        put_f32(query + sq::length, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        put_f32(hit + sh::fraction, fraction);
        put_vec(hit + sh::contact, {start.x + d.x * fraction, start.y + d.y * fraction, start.z + d.z * fraction});
    }
    // The response's v0: 1 when the move goes on, 0 when it stops.
    std::uint32_t respond() {
        call(game::sweep_respond, {query});
        return v0();
    }
    void expect_near(Vec actual, Vec expected, float within = tolerance) {
        EXPECT_NEAR(actual.x, expected.x, within);
        EXPECT_NEAR(actual.y, expected.y, within);
        EXPECT_NEAR(actual.z, expected.z, within);
    }
};

// With hit kind 0 nothing is answered and next_end keeps its mark.
TEST_F(SweepResponseTest, NoHitWritesNothing) {
    put_u32(hit + sh::kind, 0);
    EXPECT_EQ(respond(), 0u);
    EXPECT_EQ(vec_at(query + sq::next_end), (Vec{-9, -9, -9}));
}

// Length 10 at 0.5 backs off to 0.5 - 0.1/10 = 0.49. 0.005 - 0.01 falls below 0 and clamps to 0.
// Length 0.05 is shorter than the back-off, so the fraction stays. Response 7 keeps both fraction
// and contact.
TEST_F(SweepResponseTest, BackOffFromTheSurface) {
    struct Case {
        Vec end;
        float fraction;
        std::uint32_t response;
        float fraction_after;
        bool contact_moved;
    };
    // The back-off is 0.2 * 0.5 = 0.1 of length.
    const Case cases[] = {
        {{10, 0, 0}, 0.5f, 1, 0.49f, true},
        {{10, 0, 0}, 0.005f, 1, 0.0f, true},    // backed off behind the start
        {{0.05f, 0, 0}, 0.5f, 1, 0.5f, false},  // shorter than the back-off
        {{10, 0, 0}, 0.5f, 7, 0.5f, false},     // passing through keeps the contact
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fraction);
        segment({1, 1, 1}, {1 + k.end.x, 1, 1}, k.fraction);
        put_u32(hit + sh::response, k.response);
        // The contact is set to 7s, so a moved contact must be recomputed from start, delta and
        // the new fraction.
        put_vec(hit + sh::contact, {7, 7, 7});
        respond();
        EXPECT_NEAR(f32_at(hit + sh::fraction), k.fraction_after, tolerance);
        if (k.contact_moved) {
            expect_near(vec_at(hit + sh::contact), {1 + k.end.x * k.fraction_after, 1, 1});
        } else {
            EXPECT_EQ(vec_at(hit + sh::contact), (Vec{7, 7, 7}));
        }
    }
}

// The normal is halved, then a small positive x or z is cleared. 0.01 becomes 0.005 and is zeroed,
// 0.03 becomes 0.015 and stays, and -0.01 becomes -0.005 and stays.
TEST_F(SweepResponseTest, NormalIsScaledAndSmallPositiveSidesCleared) {
    struct Case {
        Vec normal;
        Vec after;
    };
    const Case cases[] = {
        {{0, 2, 0}, {0, 1, 0}},
        {{0.01f, 2, 0.01f}, {0, 1, 0}},  // x and z fall below the thresholds once scaled
        {{0.03f, 2, 0}, {0.015f, 1, 0}},
        {{-0.01f, 2, 0}, {-0.005f, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}},          // a zero normal stays as it is
    };
    for (const Case& k : cases) {
        put_vec(hit + sh::normal, k.normal);
        respond();
        expect_near(vec_at(hit + sh::normal), k.after, 1e-3f);
        // Exact comparison: a cleared side is 0, not merely near it.
        if (k.after.x == 0) {
            EXPECT_EQ(f32_at(hit + sh::normal), 0.0f);
        }
        if (k.after.z == 0) {
            EXPECT_EQ(f32_at(hit + sh::normal + 8), 0.0f);
        }
    }
}

// With the step flag set, a top of 0.5 lifts to 0.6. A vertical segment, surface bit 0x10000000, a
// top of -0.5 or a top of 1.5 refuse the step, though 1.5 lifts to 1.7 when the mover word at
// +0xCD0 is 10.
TEST_F(SweepResponseTest, StepUpOntoALowFace) {
    struct Case {
        const char* name;
        Vec end;
        std::uint32_t surface;
        float top;
        std::int32_t mover_state;
        float lift;  // 0: no step
    };
    const Case cases[] = {
        {"low face", {2, 0, 0}, 0, 0.5f, 0, 0.6f},
        {"vertical segment", {0, 2, 0}, 0, 0.5f, 0, 0},
        {"no-step surface", {2, 0, 0}, 0x10000000, 0.5f, 0, 0},
        {"too high", {2, 0, 0}, 0, 1.5f, 0, 0},
        {"too high unless climbing", {2, 0, 0}, 0, 1.5f, 10, 1.7f},
        {"not above the start", {2, 0, 0}, 0, -0.5f, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        segment({0, 0, 0}, k.end, 0.5f);
        put_u32(query + sq::step_flag, 1);
        put_u32(query + sq::mover, mover);
        put_u32(query + sq::own_object, 1);
        put_u32(mover + 0xCD0, static_cast<std::uint32_t>(k.mover_state));
        put_u32(query + sq::budget_horizontal, 5);
        put_u32(hit + sh::kind, 3);
        put_u32(hit + sh::response, 1);
        put_u32(hit + sh::surface_flags, k.surface);
        put_u32(hit + sh::vertex_count, 3);
        // The highest vertex is listed second, so the top is not simply the first vertex.
        put_vec(hit + sh::vertices, {0, k.top - 0.2f, 0});
        put_vec(hit + sh::vertices + 12, {0, k.top, 0});
        put_vec(hit + sh::vertices + 24, {0, k.top - 0.1f, 0});
        put_vec(query + sq::velocity, {3, 4, 5});
        const std::uint32_t go_on = respond();
        // On a step the contact rises straight above the start and next_end keeps end.x at the new
        // height. The velocity is copied, the fraction reset to 0 and the horizontal budget left
        // unspent.
        if (k.lift != 0) {
            EXPECT_EQ(go_on, 1u);
            expect_near(vec_at(hit + sh::contact), {0, k.lift, 0});
            expect_near(vec_at(query + sq::next_end), {k.end.x, k.lift, 0});
            EXPECT_EQ(vec_at(query + sq::next_velocity), (Vec{3, 4, 5}));
            EXPECT_EQ(f32_at(hit + sh::fraction), 0.0f);
            EXPECT_EQ(u32_at(query + sq::budget_horizontal), 5u);
        } else {
            EXPECT_EQ(go_on, 0u);  // answered as the stop it is
            // A stop spends one horizontal response, so 5 becomes 4.
            EXPECT_EQ(u32_at(query + sq::budget_horizontal), 4u);
        }
    }
}

// Velocity (1,-1,0) on an up normal with damping 0.25. Responses 1 and 8 zero it and return 0; 2
// and 6 slide with x = 1 - 0.25 = 0.75. Response 3 also turns y up to 0.375, and 4 keeps the full
// speed sqrt 2 along the surface. Response 5 lies between, 7 keeps the velocity, and the unknown 9
// keeps the copy but returns 0.
TEST_F(SweepResponseTest, VelocityByResponseKind) {
    struct Case {
        std::uint32_t response;
        std::uint32_t result;
        Vec velocity;
    };
    const float root2 = std::sqrt(2.0f);
    const Case cases[] = {
        {1, 0, {0, 0, 0}},
        {8, 0, {0, 0, 0}},
        {2, 1, {0.75f, 0, 0}},
        {6, 1, {0.75f, 0, 0}},
        {3, 1, {0.75f, 0.375f, 0}},
        {4, 1, {root2, 0, 0}},
        {5, 1, {0.75f * (1 + (root2 - 1) * 0.5f), 0, 0}},
        {7, 1, {1, -1, 0}},
        {9, 0, {1, -1, 0}},  // unknown: the default copy stays
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.response);
        put_u32(hit + sh::response, k.response);
        put_f32(hit + sh::damping, 0.25f);
        put_vec(hit + sh::normal, {0, 1, 0});
        put_u32(query + sq::velocity_flag, 1);
        put_vec(query + sq::velocity, {1, -1, 0});
        // Marked so that a velocity left unwritten would show -9.
        put_vec(query + sq::next_velocity, {-9, -9, -9});
        EXPECT_EQ(respond(), k.result);
        expect_near(vec_at(query + sq::next_velocity), k.velocity);
    }
}

// rest is the part of delta (4,2,2) left after the contact. A slide moves along the wall and steps
// 0.01 off it, while a bounce reverses z scaled by 0.5 and 0.75. Response 4 rescales the projected
// (4,2,0), of length sqrt 20, to the full sqrt 24, and pass-through keeps the given end.
TEST_F(SweepResponseTest, NextEndByResponseKind) {
    // Start (0,0,0), end (4,2,2), fraction 0.5 backed off to 0.5 - 0.1/|delta|; wall normal z.
    const float fraction = 0.5f - 0.1f / std::sqrt(24.0f);
    const Vec contact{4 * fraction, 2 * fraction, 2 * fraction};
    const float rest = 1.0f - fraction;
    const float keep_length = std::sqrt(24.0f / 20.0f);  // the projection brought back to the length of rest
    struct Case {
        std::uint32_t response;
        Vec next_end;
    };
    const Case cases[] = {
        {1, contact},
        {2, {contact.x + 4 * rest * 0.75f, contact.y + 2 * rest * 0.75f, contact.z + 0.01f}},
        {3, {contact.x + 4 * rest * 0.75f, contact.y + 2 * rest * 0.75f, contact.z - 2 * rest * 0.5f * 0.75f}},
        {4, {contact.x + 4 * rest * keep_length, contact.y + 2 * rest * keep_length, contact.z + 0.01f}},
        {7, {4, 2, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.response);
        segment({0, 0, 0}, {4, 2, 2}, 0.5f);
        put_u32(hit + sh::response, k.response);
        put_f32(hit + sh::damping, 0.25f);
        put_vec(hit + sh::normal, {0, 0, 1});
        respond();
        expect_near(vec_at(query + sq::next_end), k.next_end);
    }
}

// Kind 2 with one vertical response left: the vertical budget drops to 0 and the delta's y is
// zeroed to (4,0,2). The horizontal budget stays 1.
TEST_F(SweepResponseTest, BudgetsZeroTheSpentAxes) {
    put_u32(hit + sh::response, 2);
    put_u32(hit + sh::kind, 2);
    put_vec(hit + sh::normal, {0, 0, 1});
    put_u32(query + sq::budget_horizontal, 1);
    put_u32(query + sq::budget_vertical, 1);
    EXPECT_EQ(respond(), 1u);
    EXPECT_EQ(u32_at(query + sq::budget_vertical), 0u);
    EXPECT_EQ(u32_at(query + sq::budget_horizontal), 1u);
    EXPECT_EQ(vec_at(query + sq::delta), (Vec{4, 0, 2}));
    // The slide runs on the horizontal remainder only.
    const Vec contact = vec_at(hit + sh::contact);
    const float rest = 1.0f - f32_at(hit + sh::fraction);
    expect_near(vec_at(query + sq::next_end), {contact.x + 4 * rest, contact.y, contact.z + 0.01f});

    // A wall hit spends the last horizontal response: nothing is left to move.
    put_u32(hit + sh::kind, 4);
    put_vec(query + sq::next_end, {-9, -9, -9});
    EXPECT_EQ(respond(), 1u);
    // With both budgets spent the delta is all zero and next_end becomes the segment's end
    // (4,2,2).
    EXPECT_EQ(u32_at(query + sq::budget_horizontal), 0u);
    EXPECT_EQ(vec_at(query + sq::delta), (Vec{0, 0, 0}));
    EXPECT_EQ(vec_at(query + sq::next_end), (Vec{4, 2, 2}));
    // A stop after the budgets are spent returns 0 and leaves next_end as it was.
    put_u32(hit + sh::response, 1);
    EXPECT_EQ(respond(), 0u);
    EXPECT_EQ(vec_at(query + sq::next_end), (Vec{4, 2, 2}));
}

TEST_F(SweepResponseTest, WeakBounceBecomesSlideOrStop) {
    put_f32(filter + 0x0C, 0.1f);
    struct Case {
        Vec end;
        std::uint32_t result;
    };
    // Short segments (below length 2): a fast horizontal one slides, a slow one stops.
    for (const Case& k : {Case{{1.5f, 0, 0}, 1}, Case{{0.5f, 0.5f, 0.5f}, 0}}) {
        segment({0, 0, 0}, k.end, 0.5f);
        put_u32(hit + sh::response, 3);
        EXPECT_EQ(respond(), k.result) << k.end.x;
    }
    put_f32(filter + 0x0C, 0.5f);
    segment({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0.5f);
    EXPECT_EQ(respond(), 1u);
}

// The slide's next_end y is pushed 0.01 when the mover's ground normal y is 0.9 or -0.9 and not at
// 0.3 or -0.3; the magnitude decides, not the sign.
TEST_F(SweepResponseTest, SteepGroundKeepsTheSlidePushLevel) {
    put_u32(query + sq::mover, mover);
    put_u32(hit + sh::response, 2);
    for (auto [ground_y, pushed] : {std::pair{0.3f, false}, std::pair{0.9f, true}, std::pair{-0.3f, false},
                                    std::pair{-0.9f, true}}) {
        SCOPED_TRACE(ground_y);
        put_f32(mover + game::object::ground_normal + 4, ground_y);
        segment({0, 0, 0}, {4, 0, 0}, 0.5f);
        put_vec(hit + sh::normal, {0, 1, 0});
        respond();
        EXPECT_NEAR(f32_at(query + sq::next_end + 4), pushed ? 0.01f : 0.0f, tolerance);
    }
}

// Response 7 with medium_toggle set: kind 5 clears bits 0x1000 and 0x8000, and kind 6 sets 0x4000
// and 0x10000. Toggle 0 or kind 4 leaves the move flags alone. Each returns 1.
TEST_F(SweepResponseTest, PassingThroughAMediumTogglesItsVolume) {
    struct Case {
        std::uint32_t hit_kind;
        std::uint32_t toggle;
        std::uint32_t before;
        std::uint32_t after;
    };
    const Case cases[] = {
        {5, 1, 0x1000 | 0x8000, 0},
        {6, 1, 0, 0x4000 | 0x10000},
        {5, 0, 0x1000, 0x1000},
        {4, 1, 0x1000, 0x1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hit_kind);
        put_u32(hit + sh::kind, k.hit_kind);
        put_u32(hit + sh::response, 7);
        put_u32(hit + sh::material, 8);
        put_u32(query + sq::medium_toggle, k.toggle);
        put_u32(query + sq::move_flags, k.before);
        EXPECT_EQ(respond(), 1u);
        EXPECT_EQ(u32_at(query + sq::move_flags), k.after);
    }
}

}  // namespace
}  // namespace routines_test
