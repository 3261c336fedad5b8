// A moving shape against a smaller object it meets: the lift through a nested sweep, the press
// from above, the push from the side, and what the query and the outer result keep.

#include <optional>
#include <vector>

#include "shape_fixture.hpp"

namespace face_test {
namespace {

namespace h = game::sweep::hit;
namespace q = game::sweep::query;
namespace ob = game::object;

// The filter the moving shape sweeps with, and the caller's result record, which the nested sweep
// must leave as it is.
constexpr std::uint32_t carrier_filter = 0x8040A000;
constexpr std::uint32_t outer_result = 0x8040B000;
// Lift margins above the reached height: 0.25 for a box, 0.125 for a cylinder, and 0.0625 for the
// stand-alone lift onto a face.
constexpr std::uint32_t box_lift = 0x800F8C30;
constexpr std::uint32_t cylinder_lift = 0x800F8C34;
constexpr std::uint32_t standalone_lift = 0x800F8C38;

// Captures the nested sweep's twelve argument words (four in registers, eight on the stack) and
// the result record that was current when it ran.
struct NestedSweep {
    std::uint32_t args[12];
    std::uint32_t result_record;
};

class CarrierTest : public ShapeTest {
protected:
    void SetUp() override {
        ShapeTest::SetUp();
        put_f32(box_lift, 0.25f);
        put_f32(cylinder_lift, 0.125f);
        put_f32(standalone_lift, 0.0625f);
        put_u32(carrier_filter + game::sweep::filter::bits, game::sweep::filter::test_moving_shapes);
        put_u32(game::sweep::result_pointer, outer_result);
        // Each word of the outer result gets a distinct pattern, so any write to it shows up.
        for (std::uint32_t at = 0; at < game::sweep::result::size; at += 4) put_u32(outer_result + at, 0xC0DE0000 + at);
        // Returns 7.0 in f0, which comes back as the nested sweep's ninth argument.
        fake(game::obj_kind_value_b, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 7.0f); });
        // The nested sweep writes 0xBAD into whatever record the result pointer names, so a nested
        // run into the outer record would fail expect_outer_result_kept. Its return value,
        // `nested_blocked`, says whether S was stopped.
        fake(game::s0_float_1240, [this](std::uint8_t* r, MipsContext* c) {
            NestedSweep n{};
            for (unsigned i = 0; i < 4; ++i) n.args[i] = vexo::arg_u32(c, i);
            for (unsigned i = 0; i < 8; ++i) n.args[4 + i] = vexo::stack_arg_u32(r, c, i);
            n.result_record = vexo::load_u32(r, game::sweep::result_pointer);
            // The nested sweep hands its hit over into the current result record.
            vexo::store_u32(r, n.result_record, 0xBAD);
            nested = n;
            vexo::return_s32(c, static_cast<std::int32_t>(nested_blocked));
        });
    }

    // The moving shape: a box 5.5 wide (half size 2 grown by 1.5 x S's radius 0.5) and 2 high
    // at the origin, or a cylinder of radius 1.
    std::uint32_t carrier(std::uint16_t type) { return shaped(0, type, {0, 0, 0}, 1, 4, 2, 4); }
    // The met object S, radius 0.5, as a class-1 object with the given flags.
    std::uint32_t met_object(Vec3 position, std::uint32_t flags = 0) {
        // S starts with a downward speed of 3, mode bits 0x13 and no platform, so each part that a
        // lift, press or push changes can be seen.
        const std::uint32_t s = shaped(1, 0, position, 0, 0, 0, 0);
        sizes[s] = {0.5f, 0.0f, 0.0f};
        put_u8(s + ob::record_class, 1);
        put_u32(s + ob::flags, flags);
        put_vec(s + ob::velocity, {0, -3, 0});
        put_u32(s + ob::mode_bits, 0x13);
        put_u32(s + ob::platform, 0);
        return s;
    }
    // The segment's start at (100, 200, 300) plays no part in the contact fractions, which follow
    // from the shape at the origin and the delta.
    void move(std::uint32_t shape_owner, Vec3 delta) {
        put_u32(query + q::mover, shape_owner);
        put_u32(query + q::filter, carrier_filter);
        put_u32(query + q::move_flags, 0);
        make_segment({100, 200, 300}, {100 + delta.x, 200 + delta.y, 300 + delta.z});
        put_f32(query + q::best_fraction, 1.0f);
    }
    // After the call, start, end and delta must still equal the segment that move set.
    void expect_query_segment_kept(Vec3 delta, const char* what) {
        expect_vec(query + q::start, {100, 200, 300}, what);
        expect_vec(query + q::end, {100 + delta.x, 200 + delta.y, 300 + delta.z}, what);
        expect_vec(query + q::delta, delta, what);
    }
    // The result pointer must point back at the outer record and every word must still hold its
    // pattern, which shows the nested sweep wrote to a record of its own.
    void expect_outer_result_kept() {
        EXPECT_EQ(u32_at(game::sweep::result_pointer), outer_result);
        for (std::uint32_t at = 0; at < game::sweep::result::size; at += 4)
            ASSERT_EQ(u32_at(outer_result + at), 0xC0DE0000 + at) << at;
    }

    std::optional<NestedSweep> nested;
    std::uint32_t nested_blocked = 0;
};

TEST_F(CarrierTest, ShapeMovingUpLiftsTheObjectOntoItsTop) {
    for (std::uint16_t type : {2, 1}) {
        nested.reset();
        const std::uint32_t m = carrier(type);
        // S's base at 2.2 is 0.2 above the shape's top at 2, within the upward move of 0.5, and
        // its x of 0.5 lies over the shape.
        const std::uint32_t s = met_object({0.5f, 2.2f, 0}, ob::flag_player_body);
        move(m, {0, 0.5f, 0});
        call(game::coll_carrier_test, {query, s});
        ASSERT_TRUE(nested.has_value()) << type;
        // The nested sweep carries S straight up, from its position to the top of 2 plus the lift
        // margin.
        const float lifted_to = 2.0f + (type == 2 ? 0.25f : 0.125f);
        // Arguments: S, its start point, the lifted point, the carrier_lift filter, the 7.0 from
        // obj_kind_value_b, S's radius 0.5, then two zeros.
        const std::uint32_t expected[12] = {s, bits(0.5f), bits(2.2f), bits(0.0f), bits(0.5f), bits(lifted_to), bits(0.0f),
                                            game::sweep::filter::carrier_lift, bits(7.0f), bits(0.5f), bits(0.0f), bits(0.0f)};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(nested->args[i], expected[i]) << type << " argument " << i;
        EXPECT_NE(nested->result_record, outer_result) << type;
        expect_outer_result_kept();
        EXPECT_FLOAT_EQ(f32_at(s + ob::position + 4), lifted_to) << type;
        EXPECT_EQ(f32_at(s + ob::velocity + 4), 0.0f) << type << ": the downward speed is cleared";
        EXPECT_EQ(u32_at(s + ob::platform), m) << type;
        // Lifting clears bit 0x1 of S's mode bits, turning 0x13 into 0x12, and makes the shape S's
        // platform.
        EXPECT_EQ(u32_at(s + ob::mode_bits), 0x12u) << type;
        EXPECT_EQ(u32_at(query + q::move_flags), 0x60u) << type << ": lifted, and a player's object";
        EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u) << type << ": the shape moves on";
        EXPECT_EQ(f32_at(query + q::best_fraction), 1.0f) << type;
        expect_query_segment_kept({0, 0.5f, 0}, "lift");
    }
    // An upward speed is kept; an object that is not a player's sets only the lift bit.
    const std::uint32_t m = carrier(2);
    const std::uint32_t s = met_object({0.5f, 2.2f, 0});
    put_f32(s + ob::velocity + 4, 4.0f);
    move(m, {0, 0.5f, 0});
    call(game::coll_carrier_test, {query, s});
    EXPECT_EQ(f32_at(s + ob::velocity + 4), 4.0f);
    EXPECT_EQ(u32_at(query + q::move_flags), 0x20u);
}

TEST_F(CarrierTest, ObjectThatCannotRiseStopsTheShapeAndIsPressed) {
    // The nested sweep reports S as blocked, so S stays at 2.2 and becomes an obstacle for the
    // shape.
    nested_blocked = 1;
    const std::uint32_t m = carrier(2);
    const std::uint32_t s = met_object({0.5f, 2.2f, 0});
    move(m, {0, 0.5f, 0});
    call(game::coll_carrier_test, {query, s});
    ASSERT_TRUE(nested.has_value());
    expect_outer_result_kept();
    EXPECT_FLOAT_EQ(f32_at(s + ob::position + 4), 2.2f);
    EXPECT_EQ(u32_at(s + ob::mode_bits), 0x13u);  // pressed, 0x10, was already set with 0x3
    EXPECT_EQ(u32_at(query + q::move_flags), 0x8u);
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 3u);
    EXPECT_EQ(u32_at(query + q::hit + h::object), s);
    EXPECT_EQ(u32_at(query + q::hit + h::response), 1u);
    // Contact comes after the 0.2 gap of the 0.5 rise, a fraction of 0.4, with an upward normal
    // and response 1.
    EXPECT_FLOAT_EQ(f32_at(query + q::best_fraction), 0.4f);
    expect_vec(query + q::hit + h::normal, {0, 1, 0});
    expect_query_segment_kept({0, 0.5f, 0}, "blocked lift");
}

TEST_F(CarrierTest, PressAndPushTable) {
    struct Case {
        const char* what;
        std::uint16_t type;
        Vec3 delta;
        Vec3 s;
        std::uint32_t kind;  // 0: S is not met
        float t;
        bool pushed;
    };
    // Going down, the bottom at 0 meets S at height -0.2 after 0.2 of 0.5, so t = 0.4. The box
    // reaches x 2.75, 0.25 short of S at 3, so a move of 1 hits at 0.25 and a move of 2 along z
    // hits at 0.125. The cylinder reaches 1 + 0.5 = 1.5, 0.5 short of S at 2.
    const Case cases[] = {
        {"box down onto S", 2, {0, -0.5f, 0}, {0, -0.2f, 0}, 2, 0.4f, false},
        {"cylinder down onto S", 1, {0, -0.5f, 0}, {0.5f, -0.2f, 0}, 2, 0.4f, false},
        {"box sideways into S", 2, {1, 0, 0}, {3, 1, 0}, 3, 0.25f, true},
        {"box sideways into S along z", 2, {0, 0, -2}, {0, 1, -3}, 3, 0.125f, true},
        {"cylinder sideways into S", 1, {1, 0, 0}, {2, 1, 0}, 3, 0.5f, true},
        {"cylinder sideways away from S", 1, {-1, 0, 0}, {2, 1, 0}, 0, 0, false},
        {"box sideways short of S", 2, {1, 0, 0}, {4, 1, 0}, 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::uint32_t m = carrier(c.type);
        const std::uint32_t s = met_object(c.s);
        put_u32(s + ob::mode_bits, 0);
        move(m, c.delta);
        call(game::coll_carrier_test, {query, s});
        // Neither a press nor a push runs the nested sweep.
        EXPECT_FALSE(nested.has_value()) << c.what;
        EXPECT_EQ(u32_at(query + q::hit + h::kind), c.kind) << c.what;
        expect_query_segment_kept(c.delta, c.what);
        // A miss leaves the move flags and S's speed untouched.
        if (c.kind == 0) {
            EXPECT_EQ(u32_at(query + q::move_flags), 0u) << c.what;
            expect_vec(s + ob::velocity, {0, -3, 0}, c.what);
            continue;
        }
        EXPECT_NEAR(f32_at(query + q::best_fraction), c.t, 1e-5f) << c.what;
        EXPECT_EQ(u32_at(query + q::hit + h::object), s) << c.what;
        // Both a press and a push set move flag 0x8. A press also sets S's mode bit 0x10, while a
        // push leaves the bits at 0.
        EXPECT_EQ(u32_at(query + q::move_flags), 0x8u) << c.what;
        EXPECT_EQ(u32_at(s + ob::mode_bits), c.pushed ? 0u : 0x10u) << c.what;
        // A push adds the whole delta, not the part left after the contact.
        const Vec3 v = c.pushed ? Vec3{c.delta.x, -3 + c.delta.y, c.delta.z} : Vec3{0, -3, 0};
        expect_vec(s + ob::velocity, v, c.what);
    }
}

TEST_F(CarrierTest, FilterWithoutMovingShapesTestsNothing) {
    const std::uint32_t m = carrier(2);
    const std::uint32_t s = met_object({3, 1, 0});
    move(m, {1, 0, 0});
    // All filter bits but test_moving_shapes are set, and with that bit missing no press or push
    // happens.
    put_u32(carrier_filter + game::sweep::filter::bits, ~game::sweep::filter::test_moving_shapes);
    call(game::coll_carrier_test, {query, s});
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u);
    EXPECT_EQ(u32_at(query + q::move_flags), 0u);
    expect_vec(s + ob::velocity, {0, -3, 0});
    expect_query_segment_kept({1, 0, 0}, "filter");
}

TEST_F(CarrierTest, StandAloneOutcomes) {
    const std::uint32_t m = carrier(2);
    const std::uint32_t s = met_object({0.5f, 2.2f, 0});
    move(m, {0.5f, 1, -1});
    // With a floor face at height 3, the stand-alone lift takes S to the face's height plus
    // 0.0625, which is 3.0625, not to the shape's top.
    make_floor(face, 3.0f, 3);
    call(game::coll_carrier_lift, {query, m, s, face});
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->args[5], bits(3.0625f));
    EXPECT_FLOAT_EQ(f32_at(s + ob::position + 4), 3.0625f);
    expect_outer_result_kept();

    put_u32(query + q::move_flags, 0x1);
    put_u32(s + ob::mode_bits, 0x2);
    // The press ORs 0x8 into the move flags and 0x10 into S's mode bits, keeping the bits already
    // set.
    call(game::coll_carrier_pressed, {query, s});
    EXPECT_EQ(u32_at(query + q::move_flags), 0x9u);
    EXPECT_EQ(u32_at(s + ob::mode_bits), 0x12u);

    put_u32(query + q::move_flags, 0);
    put_vec(s + ob::velocity, {1, 2, 3});
    // The push adds the move's delta (0.5, 1, -1) to S's speed, so (1, 2, 3) becomes (1.5, 3, 2).
    call(game::coll_carrier_push, {query, s});
    EXPECT_EQ(u32_at(query + q::move_flags), 0x8u);
    expect_vec(s + ob::velocity, {1.5f, 3, 2});
}

}  // namespace
}  // namespace face_test
