// The object move with collision against scripted sweep passes: the early return, pass
// counts and budgets, the facing-wall hit and its saved copy, the ground probe, the wall
// push and the floor triangle; and the heading of a horizontal direction.

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>

#include "../../world/large_records.hpp"
#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// What one scripted sweep pass finds; kind 0 is a miss.
struct Pass {
    std::uint32_t kind = 0;
    std::uint32_t response = 2;
    Vec normal{0, 1, 0};
    Vec contact{};
    Vec next_end{};
    bool go_on = true;
    std::uint32_t material = 0;
    std::uint32_t surface = 0;
    std::uint32_t object = 0;
};

// What the move's query held when a pass ran.
struct Seen {
    std::uint32_t filter, filter_bits, horizontal, vertical, wall_probe;
    Vec start, end;
};

class ObjectMoveTest : public SweepTest {
protected:
    static constexpr std::uint32_t mover = 0x80500000;
    static constexpr std::uint32_t probe = 0x80127160;
    static constexpr std::uint32_t triangle = 0x80510000;
    static constexpr std::uint32_t other = 0x80520000;

    void SetUp() override {
        SweepTest::SetUp();
        put_u8(mover, 1);
        put_vec(mover + ob::position, {0, 10, 0});
        put_vec(mover + ob::velocity, {0, 0, 0});
        put_vec(mover + ob::ground_normal, {0, 1, 0});
        put_u32(mover + ob::floor_ref, sentinel);
        put_f32(0x800F8D34, 0.5f);   // wall height factor
        put_f64(0x800F8D38, -0.5);   // facing limit
        put_f32(0x800F8D44, 4.0f);   // probe depth
        put_f32(0x800F8D48, 0.5f);   // steep snap normal
        put_f32(0x800F8D4C, 1.0f);   // snap height
        put_f32(0x800F8D50, 2.0f);   // landing height
        put_f32(0x800F8D54, 3.0f);   // wall probe length
        put_u32(probe, 0x8);
        // The shape values answer by kind; the velocity step moves nothing here.
        for (auto [routine, value] : {std::pair<MipsFunction, float>{game::obj_kind_value_b, 1.0f},
                                      std::pair<MipsFunction, float>{game::util_float_1362, 2.0f},
                                      std::pair<MipsFunction, float>{game::util_1361, 3.0f},
                                      std::pair<MipsFunction, float>{game::obj_kind_value, 4.0f}})
            fake(routine, [value](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, value); });
        // The library's sine and cosine take their coefficients from the cartridge.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::obj_motion_step_00226A50, [this](std::uint8_t*, MipsContext*) { log.push_back("velocity"); });
        fake(game::move_follow_ground, [this](std::uint8_t*, MipsContext*) { log.push_back("follow"); });
        fake(game::sweep_test_pass, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, next_pass(vexo::arg_u32(c, 0))); });
        fake(game::sweep_respond, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t q = vexo::arg_u32(c, 0);
            log.push_back("respond");
            put_vec(q + sq::next_end, responded.next_end);
            put_vec(q + sq::next_velocity, vec_at(q + sq::velocity));
            vexo::return_s32(c, responded.go_on ? 1 : 0);
        });
        fake(game::scene_floor_query, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("floor");
            vexo::return_s32(c, static_cast<std::int32_t>(floor));
        });
    }

    // Pops the next scripted pass into the query's hit.
    std::int32_t next_pass(std::uint32_t q) {
        const std::uint32_t f = u32_at(q + sq::filter);
        seen.push_back({f, u32_at(f), u32_at(q + sq::budget_horizontal), u32_at(q + sq::budget_vertical),
                        u32_at(q + sq::wall_probe), vec_at(q + sq::start), vec_at(q + sq::end)});
        log.push_back("pass");
        Pass p;
        if (!passes.empty()) {
            p = passes.front();
            passes.pop_front();
        }
        responded = p;
        put_u32(q + sq::hit + sh::kind, p.kind);
        if (p.kind == 0) return 0;
        put_u32(q + sq::hit + sh::response, p.response);
        put_vec(q + sq::hit + sh::normal, p.normal);
        put_vec(q + sq::hit + sh::contact, p.contact);
        put_u32(q + sq::hit + sh::material, p.material);
        put_u32(q + sq::hit + sh::surface_flags, p.surface);
        put_u32(q + sq::hit + sh::object, p.object);
        return 1;
    }

    std::uint32_t move(Vec target, std::uint32_t filter_bits) {
        put_u32(filter, filter_bits);
        call(game::s0_float_1237, {mover, bits(target.x), bits(target.y), bits(target.z), filter});
        return v0();
    }

    std::deque<Pass> passes;
    Pass responded;
    std::vector<Seen> seen;
    std::uint32_t floor = 0;
    std::array<std::uint32_t, 4> shape{};
};

TEST_F(ObjectMoveTest, StandingStillWithoutOwnFlagOnlyClearsTwoFlagsAndTheResult) {
    put_u32(mover + ob::mode_bits, 0xFFFFFFFF);
    put_vec(mover + ob::velocity, {0.5f, 0, 0});
    put_u32(result + sr::object, sentinel);
    EXPECT_EQ(move({0, 10, 0}, 0xFFFFFFFF), 0u);
    EXPECT_EQ(u32_at(mover + ob::mode_bits), 0xFFFFFFE7u);
    EXPECT_EQ(vec_at(mover + ob::position), (Vec{0, 10, 0}));
    EXPECT_EQ(vec_at(mover + ob::velocity), (Vec{0.5f, 0, 0}));
    EXPECT_EQ(u32_at(mover + ob::floor_ref), sentinel);
    EXPECT_EQ(u32_at(result + sr::object), 0u);
    EXPECT_EQ(vec_at(result + sr::start_velocity), (Vec{0.5f, 0, 0}));
    EXPECT_TRUE(seen.empty());
    // A player's own object sweeps even then.
    put_u32(mover + ob::flags, 0x100000);
    move({0, 10, 0}, 0);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ObjectMoveTest, PassCountsAndBudgetsByTypeAndFilter) {
    struct Case {
        const char* name;
        std::uint8_t record_class;
        std::uint32_t bits;
        std::uint8_t kind_byte;
        std::size_t passes;
        std::uint32_t horizontal, vertical;
    };
    const Case cases[] = {
        {"actor", 1, 0, 0, 4, 2, 3},
        {"actor, single pass", 1, 0x804, 0, 1, 1, 2},
        {"actor, three passes", 1, 0x800, 0, 3, 2, 3},
        {"element with kind byte 7", 2, 0x4, 7, 2, 2, 3},
        {"element", 2, 0, 0, 1, 1, 2},
        {"scenery", 0, 0, 7, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_u8(mover, c.record_class);
        put_u8(filter + 5, c.kind_byte);
        put_vec(mover + ob::position, {0, 10, 0});
        // Every pass hits and goes on: the pass count alone ends the sweep.
        for (int i = 0; i < 6; ++i) passes.push_back({.kind = 3, .contact = {1, 10, 0}, .next_end = {2, 10, 0}});
        seen.clear();
        EXPECT_EQ(move({5, 10, 0}, c.bits), c.passes);
        ASSERT_EQ(seen.size(), c.passes);
        EXPECT_EQ(seen[0].horizontal, c.horizontal);
        EXPECT_EQ(seen[0].vertical, c.vertical);
        EXPECT_EQ(seen[0].start, (Vec{0, 10, 0}));
        EXPECT_EQ(seen[0].end, (Vec{5, 10, 0}));
        if (c.passes > 1) EXPECT_EQ(seen[1].start, (Vec{1, 10, 0}));
        EXPECT_EQ(vec_at(mover + ob::position), (Vec{1, 10, 0}));
        passes.clear();
    }
}

TEST_F(ObjectMoveTest, TheShapeComesFromTheObjectOrTheFixedFilter) {
    fake(game::sweep_query_shape, [this](std::uint8_t*, MipsContext* c) {
        shape = {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(rdram, c, 0)};
    });
    move({1, 10, 0}, 0);
    EXPECT_EQ(shape, (std::array<std::uint32_t, 4>{bits(1), bits(2), bits(3), bits(4)}));
    put_f32(0x800F8D30, 0.75f);
    call(game::s0_float_1237, {mover, bits(1), bits(10), bits(0), 0x80126EE0});
    EXPECT_EQ(shape, (std::array<std::uint32_t, 4>{bits(0.75f), bits(0.75f), bits(5.0f), 0}));
}

TEST_F(ObjectMoveTest, AFacedWallIsSavedAndPushesTheObjectAlongIt) {
    // At heading 0 the object looks along -z (sin 0, cos 1): a wall whose normal points +z
    // faces it.
    fake(game::math_approach_ptr, [this](std::uint8_t*, MipsContext* c) {
        log.push_back("turn");
        put_f32(vexo::arg_u32(c, 0), 0.25f);
    });
    const Pass wall{.kind = 4, .normal = {0, 0, 1}, .contact = {0, 10, -1}, .next_end = {0, 10, -1}, .go_on = false,
                    .surface = 0x40000000};
    passes = {wall, wall};
    EXPECT_EQ(move({0, 10, -5}, 0x4), 1u);
    // The wall check reuses the saved hit: no probe pass runs, and the push is answered.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(u32_at(mover + ob::mode_bits) & 0x580u, 0x580u);
    EXPECT_EQ(f32_at(mover + ob::heading), 0.25f);

    // The same wall seen at a glancing angle is not faced: no wall bits, no push.
    passes = {Pass{.kind = 4, .normal = {1, 0, 0}, .contact = {0, 10, -1}, .next_end = {0, 10, -1}, .go_on = false}};
    log.clear();
    seen.clear();
    put_u32(mover + ob::mode_bits, 0);
    EXPECT_EQ(move({0, 10, -5}, 0x4), 1u);
    EXPECT_EQ(u32_at(mover + ob::mode_bits) & 0xF80u, 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "respond"), 1);
}

TEST_F(ObjectMoveTest, ASavedWallHitComesBackWhenTheSweepEndsWithoutAHit) {
    passes = {Pass{.kind = 4, .normal = {0, 0, 1}, .contact = {0, 10, -1}, .next_end = {1, 10, -1}, .surface = 0x80000000},
              Pass{}};
    put_u32(mover + ob::flags, 0);
    EXPECT_EQ(move({0, 10, -5}, 0x0), 1u);
    ASSERT_EQ(seen.size(), 2u);
    // The object ended at the second pass's end, then was pushed to the saved contact's x, z.
    EXPECT_EQ(vec_at(mover + ob::position), (Vec{0, 10, -1}));
    EXPECT_EQ(u32_at(mover + ob::mode_bits) & 0xF80u, 0x980u);
}

TEST_F(ObjectMoveTest, TheGroundProbeLandsOnItsFirstHitUnlessThatIsAMedium) {
    put_u32(filter, 0);
    const Pass ground{.kind = 2, .normal = {0, 0.8f, 0.6f}, .contact = {0, 9, 0}, .go_on = false, .material = 6};
    passes = {Pass{}, ground, ground};
    EXPECT_EQ(move({0, 10, 2}, 0x40000 | 0x180008), 0u);
    ASSERT_EQ(seen.size(), 2u);
    // The probe runs from the end straight down with the fixed filter and the caller's bits.
    EXPECT_EQ(seen[1].filter_bits, 0x180008u);
    EXPECT_NE(seen[1].filter, filter);
    EXPECT_EQ(seen[1].start, (Vec{0, 10, 2}));
    EXPECT_EQ(seen[1].end, (Vec{0, 6, 2}));
    EXPECT_EQ(seen[1].horizontal + seen[1].vertical, 0u);
    EXPECT_EQ(f32_at(mover + ob::height_value), 9.0f);
    EXPECT_EQ(vec_at(mover + ob::ground_normal), (Vec{0, 0.8f, 0.6f}));
    EXPECT_EQ(u32_at(mover + ob::mode_bits) & 0x4u, 0x4u);
    EXPECT_EQ(u32_at(mover + ob::value_3c), 6u);

    // A medium surface within landing height lets the probe go on from its contact, now
    // without the media bit of its filter.
    const Pass medium{.kind = 5, .response = 7, .contact = {0, 9.5f, 2}, .go_on = true, .material = 7};
    passes = {Pass{}, medium, ground, ground};
    seen.clear();
    put_u32(mover + ob::mode_bits, 0);
    put_vec(mover + ob::position, {0, 10, 0});
    move({0, 10, 2}, 0x40008);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].start, (Vec{0, 9.5f, 2}));
    EXPECT_EQ(seen[2].filter_bits, 0u);
    EXPECT_EQ(u32_at(mover + ob::mode_bits) & 0x2004u, 0x2004u);
    EXPECT_EQ(f32_at(mover + ob::height_value), 9.0f);
}

TEST_F(ObjectMoveTest, TheProbeSnapsAGroundFollowerAndMarksTheObjectItStandsOn) {
    put_u8(other, 1);
    put_u32(mover + ob::flags, 0x200000);  // own object
    const Pass platform{.kind = 7, .contact = {0, 9.5f, 2}, .go_on = false, .object = other};
    passes = {Pass{}, platform};
    move({0, 10, 2}, 0x40000 | 0x200);
    EXPECT_EQ(f32_at(mover + ob::position + 4), 9.5f);
    EXPECT_EQ(u32_at(mover + ob::platform), other);
    EXPECT_EQ(u32_at(other + ob::mode_bits), 0x60u);
    EXPECT_EQ(u32_at(mover + ob::mode_bits) & 0x7u, 0x2u);
}

TEST_F(ObjectMoveTest, TheFloorTriangleIsKeptOnlyWithItsFilterBit) {
    floor = triangle;
    move({1, 10, 0}, 0);
    EXPECT_EQ(u32_at(mover + ob::floor_ref), sentinel);
    EXPECT_EQ(std::count(log.begin(), log.end(), "floor"), 0);
    fake(game::scene_rec136_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::coll_tri_point_query, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    move({2, 10, 0}, 0x80000);
    EXPECT_EQ(u32_at(mover + ob::floor_ref), triangle);
    // Once per pass and once at the end.
    EXPECT_EQ(std::count(log.begin(), log.end(), "floor"), 2);
    floor = 0;
    move({3, 10, 0}, 0x80000);
    EXPECT_EQ(u32_at(mover + ob::floor_ref), 0u);
}

TEST_F(ObjectMoveTest, AFloorVolumeSetsTheVolumeBitsByTheObjectsHeight) {
    // A volume triangle whose lower surface is at 8 and upper at 10; the wall height is
    // 3 * 0.5 = 1.5 (shape C from util_1361).
    floor = triangle;
    put_u16(triangle + 2, 0x41);
    fake(game::coll_tri_point_query, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 8.0f); });
    fake(game::coll_tri_plane_height, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 10.0f); });
    fake(game::move_flags_from_region, [this](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), triangle);
        log.push_back("region");
    });
    struct Case {
        float y;
        std::uint32_t bits;
        bool region;
    };
    // Below the lower surface nothing is set; at or under the top 0x4000, and within the
    // wall height of it 0x1000.
    for (const Case& c : {Case{7.0f, 0, false}, Case{9.0f, 0x5000, true}, Case{11.0f, 0x1000, true}, Case{12.0f, 0, true}}) {
        log.clear();
        put_vec(mover + ob::position, {0, c.y, 0});
        put_u32(mover + ob::mode_bits, 0x3D000);
        move({1, c.y, 0}, 0x80000);
        EXPECT_EQ(u32_at(mover + ob::mode_bits) & 0x3D000u, c.bits) << c.y;
        EXPECT_EQ(std::count(log.begin(), log.end(), "region"), c.region ? 1 : 0) << c.y;
        EXPECT_EQ(u32_at(mover + ob::floor_ref), triangle);
    }
}

TEST_F(ObjectMoveTest, AVerticalHitEndsTheWallProbeAndMarksAnOwnObjectInState15) {
    put_u32(mover + ob::flags, 0x100000);
    put_u32(mover + game::bigrec::player_state, 15);
    put_f32(0x800F8D40, 2.5f);
    passes = {Pass{.kind = 1, .contact = {1, 10, 0}, .next_end = {1, 10, 0}, .go_on = false}};
    EXPECT_EQ(move({3, 10, 0}, 0x2), 1u);
    EXPECT_EQ(f32_at(mover + game::bigrec::vertical_hit_value), 2.5f);
    // The wall probe the filter asked for was called off: only the main pass ran.
    EXPECT_EQ(seen.size(), 1u);
    passes = {Pass{}};
    seen.clear();
    move({5, 10, 0}, 0x2);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].filter, 0x80127160u);
}

TEST_F(ObjectMoveTest, HeadingOfAHorizontalDirection) {
    const std::uint32_t v = 0x80530000;
    fake(game::math_trig_table, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) + 10.0f); });
    struct Case {
        Vec dir;
        float heading;
    };
    for (const Case& c : {Case{{0, 5, 0}, 0.0f}, Case{{0, 0, 2}, -11.0f}, Case{{3, 0, 4}, 10.8f}, Case{{-3, 0, -4}, -9.2f}}) {
        put_vec(v + sh::normal, c.dir);
        call(game::vec_heading_xz, {v});
        EXPECT_FLOAT_EQ(f0(), c.heading) << c.dir.x;
    }
}

}  // namespace
}  // namespace routines_test
