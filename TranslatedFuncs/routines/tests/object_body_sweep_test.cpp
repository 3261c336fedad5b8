// The sweep against one object's body: the mover's cylinder bounds, the XZ pre-test, the
// shape pairs, the caps, the side, and pickups.

#include <map>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace cy = game::sweep::cylinder;

// Cap normal y: −1 for the bottom, 1 for the top; they reappear in the committed normals.
constexpr std::uint32_t bottom_normal_y = 0x800F8BA0;
constexpr std::uint32_t top_normal_y = 0x800F8BA4;

struct Committed {
    std::uint32_t response;
    Vec vertex;
    Vec normal;
};

class ObjectBodyTest : public SweepTest {
protected:
    static constexpr std::uint32_t mover = 0x80410000;
    static constexpr std::uint32_t target = 0x80420000;
    static constexpr std::uint32_t mover_type = 0x80430000;
    static constexpr std::uint32_t target_type = 0x80440000;
    static constexpr std::uint32_t held = 0x80450000;
    static constexpr std::uint32_t bounds = 0x80460000;

    // Mover class 1, target class 4, best fraction 1.0 so any hit counts as nearer, and filter
    // response byte 2; the fakes give the target radius 1 and a body 5 high from its y.
    void SetUp() override {
        SweepTest::SetUp();
        put_f32(bottom_normal_y, -1.0f);
        put_f32(top_normal_y, 1.0f);
        put_u8(mover, 1);
        put_u32(mover + game::object::type_record, mover_type);
        put_u8(target, 4);
        put_u32(target + game::object::type_record, target_type);
        put_u32(query + sq::mover, mover);
        put_f32(query + sq::hit + sh::fraction, 1.0f);
        put_u8(filter + 4, 2);
        // The mover: radius 0.5, height 2 from its reference point.
        put_f32(query + sq::shape_b, 0.5f);
        put_f32(query + sq::shape_c, 2.0f);
        put_f32(query + sq::shape_d, 0.0f);
        // The target: radius 1, body from its y up to y + 5.
        float_result(game::util_float_1362, 1.0f);
        float_result(game::obj_kind_value, 0.0f);
        float_result(game::util_1361, 5.0f);
        // Checks each committed cap is kind 7 against the target with 1 as third argument, and
        // records its response, first vertex and normal.
        fake(game::sweep_face, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t contact = vexo::arg_u32(c, 1);
            EXPECT_EQ(vexo::arg_u32(c, 2), 1u);
            EXPECT_EQ(u32_at(contact + sh::kind), 7u);
            EXPECT_EQ(u32_at(contact + sh::object), target);
            caps.push_back({u32_at(contact + sh::response), vec_at(contact + sh::vertices), vec_at(contact + sh::normal)});
        });
        // Keeps the four register and four stack arguments of the last side test, and the response
        // held in the record the third stack argument points at.
        fake(game::sweep_cylinder_side, [this](std::uint8_t* r, MipsContext* c) {
            side.clear();
            for (unsigned i = 0; i < 4; ++i) side.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < 4; ++i) side.push_back(vexo::stack_arg_u32(r, c, i));
            side_response = u32_at(vexo::stack_arg_u32(r, c, 2) + sh::response);
            log.push_back("side");
        });
        fake(game::coll_carrier_test, [this](std::uint8_t*, MipsContext*) { log.push_back("carrier"); });
        fake(game::sweep_obj_shape, [this](std::uint8_t*, MipsContext*) { log.push_back("shape"); });
        // Checks the target comes first and the mover second, then answers can_take.
        fake(game::pickup_can_take, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), target);
            EXPECT_EQ(vexo::arg_u32(c, 1), mover);
            log.push_back("can_take");
            vexo::return_s32(c, can_take);
        });
    }
    void float_result(MipsFunction function, float value) {
        fake(function, [value](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, value); });
    }
    // The mover sweeps from start to end and stands at the start.
    void sweep(Vec start, Vec end, std::uint32_t filter_bits = 0) {
        put_vec(query + sq::start, start);
        put_vec(query + sq::end, end);
        put_vec(query + sq::delta, {end.x - start.x, end.y - start.y, end.z - start.z});
        put_vec(mover + game::object::position, start);
        put_u32(filter, filter_bits);
        call(game::sweep_cyl_bounds, {query, bounds});
        call(game::sweep_obj_body, {query, bounds, target});
    }

    std::vector<Committed> caps;
    std::vector<std::uint32_t> side;
    std::uint32_t side_response = 0;
    std::int32_t can_take = 1;
};

// Top offset is base −1 plus height 2 = 1; start y 10 gives 11 and 9, end y 4 gives 5 and 3; x
// spans min(1, 3) − 0.5 = 0.5 to 3.5, z min(5, 2) − 0.5 = 1.5 to 5.5.
TEST_F(ObjectBodyTest, CylinderBoundsOfTheMover) {
    put_f32(query + sq::shape_b, 0.5f);
    put_f32(query + sq::shape_c, 2.0f);
    put_f32(query + sq::shape_d, -1.0f);
    put_vec(query + sq::start, {1, 10, 5});
    put_vec(query + sq::end, {3, 4, 2});
    put_u32(filter, 0x401);
    call(game::sweep_cyl_bounds, {query, bounds});
    const std::map<std::uint32_t, float> expected = {
        {cy::radius, 0.5f}, {cy::base_offset, -1.0f}, {cy::top_offset, 1.0f}, {cy::start_top, 11.0f},
        {cy::start_base, 9.0f}, {cy::end_top, 5.0f}, {cy::end_base, 3.0f}, {cy::min_x, 0.5f},
        {cy::min_z, 1.5f}, {cy::max_x, 3.5f}, {cy::max_z, 5.5f},
    };
    for (auto [field, value] : expected) EXPECT_EQ(f32_at(bounds + field), value) << field;
    // Of filter 0x401 only the 0x400 bit is kept as the caps word.
    EXPECT_EQ(u32_at(bounds + cy::caps), 0x400u);
}

TEST_F(ObjectBodyTest, TargetsOnlyTouchingTheSweptSquareAreSkipped) {
    // The swept square spans x and z from -0.5 to 10.5; the target's radius is 1.
    struct Case {
        Vec at;
        bool tested;
    };
    // At x 11.5 the target's edge is 11.5 − 1 = 10.5, exactly the square's edge, so it is skipped;
    // 11.4 overlaps by 0.1 and reaches the side test.
    for (const Case& k : {Case{{11.5f, 0, 5}, false}, Case{{11.4f, 0, 5}, true}, Case{{-1.5f, 0, 5}, false},
                          Case{{5, 0, 11.5f}, false}, Case{{5, 0, -1.5f}, false}, Case{{5, 0, -1.4f}, true}}) {
        SCOPED_TRACE(k.at.x);
        log.clear();
        put_vec(target + game::object::position, k.at);
        sweep({0, 0, 0}, {10, 0, 10});
        EXPECT_EQ(log, k.tested ? std::vector<std::string>{"side"} : std::vector<std::string>{});
    }
}

// Type kind is the first word of each type record and class is byte 0 of each object.
TEST_F(ObjectBodyTest, ShapePairsRunTheirOwnTestsAndNothingElse) {
    struct Case {
        const char* name;
        std::int32_t mover_type_kind;
        std::int32_t target_type_kind;
        std::uint8_t mover_class;
        std::uint8_t target_class;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"shape meets an actor", 2, 0, 1, 1, {"carrier"}},
        {"shape meets a pickup", 2, 0, 1, 3, {}},
        {"actor meets a shape", 0, 2, 1, 1, {"shape"}},
        {"element meets a shape", 0, 2, 2, 1, {}},
        {"element of shape kind meets an actor", 2, 0, 2, 1, {"side"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        side.clear();
        put_u32(mover_type, static_cast<std::uint32_t>(k.mover_type_kind));
        put_u32(target_type, static_cast<std::uint32_t>(k.target_type_kind));
        put_u8(mover, k.mover_class);
        put_u8(target, k.target_class);
        put_vec(target + game::object::position, {1, 0, 0});
        // A vertical sweep with caps enabled, so any cap tried would show up in caps.
        sweep({0, 10, 0}, {0, 0, 0}, 0x400);
        EXPECT_EQ(log, k.log);
        if (k.log.empty() || k.log[0] != "side") {
            EXPECT_TRUE(caps.empty());
        }
        caps.clear();
    }
}

TEST_F(ObjectBodyTest, SideTestGetsTheOverlapOfTheBodies) {
    put_vec(target + game::object::position, {1, 3, 0});
    put_u8(filter + 4, 0xFE);
    sweep({-5, 1, 0}, {5, 1, 0});
    ASSERT_EQ(side.size(), 8u);
    // Target body from y 3 to 8, mover from its y to y + 2.
    EXPECT_EQ(side, (std::vector<std::uint32_t>{query, target + 8, bits(1.5f), bits(8.0f), bits(1.0f), 1, side[6], 1}));
    EXPECT_EQ(side_response, 0xFFFFFFFEu);  // the filter's signed byte
}

// At x 0.3 the target is within the 1.5 reach of a mover at x 0 but not of one at x 3.
TEST_F(ObjectBodyTest, CapsOnVerticalSweepsOnly) {
    put_vec(target + game::object::position, {0.3f, 0, 0});
    struct Case {
        const char* name;
        Vec start;
        Vec end;
        std::uint32_t filter_bits;
        std::int8_t filter_response;
        std::uint32_t type_flags;
        std::vector<Committed> caps;
    };
    // Falling onto the top, the vertex sits at the target's top y 5 with the normal up; the
    // response is 7, or the filter's byte when type flag 0x80000000 is set. Rising, the vertex is
    // the target's bottom 0 minus the mover's height 2, so y = −2 with the normal down.
    const Case cases[] = {
        {"down onto the top", {0, 10, 0}, {0, 0, 0}, 0x400, 2, 0, {{7, {0, 5, 0}, {0, 1, 0}}}},
        {"down onto a sliding top", {0, 10, 0}, {0, 0, 0}, 0x400, 2, 0x80000000, {{2, {0, 5, 0}, {0, 1, 0}}}},
        {"down with a stopping filter", {0, 10, 0}, {0, 0, 0}, 0x400, 1, 0x80000000, {{1, {0, 5, 0}, {0, 1, 0}}}},
        {"up against the bottom", {0, -10, 0}, {0, 0, 0}, 0x400, 2, 0, {{7, {0, -2, 0}, {0, -1, 0}}}},
        {"no cap flag", {0, 10, 0}, {0, 0, 0}, 0, 2, 0, {}},
        {"horizontal", {-5, 1, 0}, {5, 1, 0}, 0x400, 2, 0, {}},
        {"outside the reach", {3, 10, 0}, {3, 0, 0}, 0x400, 2, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        caps.clear();
        put_u8(filter + 4, static_cast<std::uint8_t>(k.filter_response));
        put_u32(target_type + 4, k.type_flags);
        sweep(k.start, k.end, k.filter_bits);
        ASSERT_EQ(caps.size(), k.caps.size());
        for (std::size_t i = 0; i < caps.size(); ++i) {
            EXPECT_EQ(caps[i].response, k.caps[i].response);
            EXPECT_EQ(caps[i].vertex, k.caps[i].vertex);
            EXPECT_EQ(caps[i].normal, k.caps[i].normal);
        }
    }
    // A horizontal sweep whose delta y is -0 tests no cap either.
    caps.clear();
    put_vec(query + sq::delta, {10, -0.0f, 0});
    call(game::sweep_obj_body, {query, bounds, target});
    EXPECT_TRUE(caps.empty());
    // A cap no nearer than the best hit is not tried.
    put_f32(query + sq::hit + sh::fraction, 0.5f);
    sweep({0, 10, 0}, {0, 0, 0}, 0x400);
    EXPECT_TRUE(caps.empty());
}

// A class-3 target at x 0.5 is within reach at the start; each case first records a nearer kind-1
// hit at fraction 0.1.
TEST_F(ObjectBodyTest, PickupsAreTestedOnceAndMayBeTouchedAtTheStart) {
    put_u8(target, 3);
    put_vec(target + game::object::position, {0.5f, 0, 0});
    struct Case {
        const char* name;
        std::int32_t can_take;
        std::uint8_t held_class;
        std::vector<std::string> log;
        bool touched;
    };
    const Case cases[] = {
        {"refused", 0, 0, {"can_take"}, false},
        {"a pickup is already held", 1, 3, {"can_take"}, false},
        {"another object is held", 1, 1, {"can_take", "side"}, true},
        {"nothing held", 1, 0, {"can_take", "side"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        can_take = k.can_take;
        put_u8(held, k.held_class);
        // The held object is given through the result record, and its class byte decides whether
        // the touch goes ahead.
        put_u32(result + sr::object, k.held_class != 0 ? held : 0);
        // A nearer hit is already recorded.
        put_u32(query + sq::hit + sh::kind, 1);
        put_f32(query + sq::hit + sh::fraction, 0.1f);
        put_vec(query + sq::hit + sh::normal, {0, 1, 0});
        sweep({0, 1, 0}, {4, 1, 0});
        EXPECT_EQ(log, k.log);
        // A touch replaces the earlier nearer hit: kind 7, element −1, fraction 0, zero normal and
        // contact at the start point.
        if (k.touched) {
            EXPECT_EQ(side_response, 7u);
            EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 7u);
            EXPECT_EQ(u32_at(query + sq::hit + sh::object), target);
            EXPECT_EQ(u32_at(query + sq::hit + sh::element), 0xFFFFFFFFu);
            EXPECT_EQ(f32_at(query + sq::hit + sh::fraction), 0.0f);
            EXPECT_EQ(vec_at(query + sq::hit + sh::normal), (Vec{0, 0, 0}));
            EXPECT_EQ(vec_at(query + sq::hit + sh::contact), (Vec{0, 1, 0}));
        } else {
            EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 1u);
        }
    }
}

TEST_F(ObjectBodyTest, PickupTouchAtTheStartNeedsBothBodiesToOverlap) {
    put_u8(target, 3);
    // The mover spans y 1 to 3 at the start; the reach of the bodies is 1.5.
    struct Case {
        Vec at;
        bool touched;
    };
    // x 1.5 equals the reach and does not touch while 1.4 does; at y 3 the target spans 3 to 8 and
    // only meets the mover's top 3, while at y −4 it spans −4 to 1 and meeting the mover's base 1
    // still counts, and −4.1 falls short.
    for (const Case& k : {Case{{1.5f, 0, 0}, false}, Case{{1.4f, 0, 0}, true}, Case{{1, 3, 0}, false},
                          Case{{1, 2.9f, 0}, true}, Case{{1, -4, 0}, true}, Case{{1, -4.1f, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << k.at.x << " " << k.at.y);
        put_u32(query + sq::hit + sh::kind, 1);
        put_vec(target + game::object::position, k.at);
        sweep({0, 1, 0}, {4, 1, 0});
        EXPECT_EQ(u32_at(query + sq::hit + sh::kind), k.touched ? 7u : 1u);
    }
}

}  // namespace
}  // namespace routines_test
