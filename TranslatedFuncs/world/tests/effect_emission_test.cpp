// Effects emitted at objects behind the view gate, the watch cone and the scaled floats.

#include <bit>
#include <cstdint>
#include <vector>

#include "../large_records.hpp"
#include "../math/game_math.hpp"
#include "object_fixture.hpp"
#include "trig_fakes.hpp"

namespace object_test {
namespace {

using game::math::bits;
namespace big = game::bigrec;

// The word at this address points to the view record; SetUp points it at view_record, and writing
// 0 leaves no view.
constexpr std::uint32_t view_word = 0x801647E0;
constexpr std::uint32_t view_record = 0x80600000;

// One fx_spawn call: its argument 2 and its 16 stack words.
struct SpawnCall {
    std::uint32_t owner;
    std::vector<std::uint32_t> request;  // words +0x10 .. +0x4C
};

class EmitTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_u32(view_word, view_record);
        put_f32(0x800FCF60, 1.0f);
        put_f32(0x800FCF64, -1.0f);
        fake(game::fx_spawn, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013F838u);
            // Every spawn must pass the owner in both a2 and a3, with a0 fixed at 0x8013F838.
            EXPECT_EQ(vexo::arg_u32(c, 2), vexo::arg_u32(c, 3));
            SpawnCall s{vexo::arg_u32(c, 2), {}};
            // Stack word i lands at request offset 0x10 + 4 × i.
            for (unsigned i = 0; i < 16; ++i) s.request.push_back(vexo::stack_arg_u32(r, c, i));
            spawns.push_back(s);
        });
        // Stands in for the plane test: records (planes, box) and answers with box_visible.
        fake(game::view_helper_a, [this](std::uint8_t*, MipsContext* c) {
            gate_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
            vexo::return_s32(c, box_visible ? 1 : 0);
        });
    }
    void emit(std::uint32_t obj, std::uint32_t id) {
        // The three trailing floats are passed as their bit patterns in registers.
        call(game::obj_emit_fx, {obj, id, bits(1.0f), bits(2.0f), bits(3.0f)});
    }
    float word_f(std::size_t spawn, std::uint32_t offset) const {
        // Turns a request offset into an index, e.g. (0x34 - 0x10) / 4 = 9.
        return std::bit_cast<float>(spawns[spawn].request[(offset - 0x10) / 4]);
    }
    std::uint32_t word(std::size_t spawn, std::uint32_t offset) const {
        return spawns[spawn].request[(offset - 0x10) / 4];
    }

    std::vector<SpawnCall> spawns;
    std::vector<std::uint32_t> gate_args;
    bool box_visible = false;
};

// Without a view, the object call spawns nothing, while the null object spawns with owner 0. Its
// id goes to 0x18 and its three floats to 0x38..0x40. Offset 0x34 gets the -1.0 placed at
// 0x800FCF64, 0x48 all ones and 0x4C 1.
TEST_F(EmitTest, WithoutViewOnlyObjectlessCallsEmit) {
    put_u32(view_word, 0);
    emit(object(0, 0, 5), 7);
    EXPECT_TRUE(spawns.empty());
    emit(0, 9);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].owner, 0u);
    EXPECT_EQ(word(0, 0x10), 0u);
    EXPECT_EQ(word(0, 0x14), 0u);
    EXPECT_EQ(word(0, 0x18), 9u);
    EXPECT_EQ(word_f(0, 0x34), -1.0f);
    EXPECT_EQ(word_f(0, 0x38), 1.0f);
    EXPECT_EQ(word_f(0, 0x3C), 2.0f);
    EXPECT_EQ(word_f(0, 0x40), 3.0f);
    EXPECT_EQ(word(0, 0x44), 0u);
    EXPECT_EQ(word(0, 0x48), 0xFFFFFFFFu);
    EXPECT_EQ(word(0, 0x4C), 1u);
}

// The gate receives view_record + 0x2F0 and boxed + 0xFC; refused, nothing spawns, and obj_in_view
// returns the gate's answer. object(1, 2, 5) spawns even with the gate refusing.
TEST_F(EmitTest, KindTwoObjectsAreTestedAgainstTheViewPlanes) {
    const std::uint32_t boxed = object(0, 2, 2);
    emit(boxed, 7);
    EXPECT_TRUE(spawns.empty());
    EXPECT_EQ(gate_args, (std::vector<std::uint32_t>{view_record + 0x2F0, boxed + 0xFC}));
    box_visible = true;
    call(game::obj_in_view, {boxed});
    EXPECT_EQ(v0(), 1u);
    box_visible = false;
    emit(object(1, 2, 5), 7);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(word_f(0, 0x34), 1.0f);  // classes 0 and 2: identity, no velocity
    EXPECT_EQ(word(0, 0x1C), 0u);

    // With the word at +0x18 zeroed, obj_in_view returns 0.
    const std::uint32_t untyped = object(2, 1, 1);
    put_u32(untyped + 0x18, 0);
    call(game::obj_in_view, {untyped});
    EXPECT_EQ(v0(), 0u);
}

// The quaternion fake writes 10, 11, 12 and 13 to its output. The request carries 10 at 0x28 and
// 13 at 0x34. The word at obj + 0x200 goes to 0x14, and the floats at +0x1C and +0x24 to the same
// request offsets.
TEST_F(EmitTest, ActorsGiveVelocityOrientationAndReference) {
    const std::uint32_t obj = object(0, 1, 1);
    put_f32(obj + 0x1C, 4.0f);
    put_f32(obj + 0x24, 6.0f);
    put_u32(obj + 0x200, 0x80409000);
    fake(game::obj_orient_quat, [obj](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), obj);
        for (std::uint32_t i = 0; i < 4; ++i)
            vexo::store_f32(r, vexo::arg_u32(c, 0) + 4 * i, 10.0f + static_cast<float>(i));
    });
    emit(obj, 3);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].owner, obj);
    EXPECT_EQ(word(0, 0x14), 0x80409000u);
    EXPECT_EQ(word_f(0, 0x1C), 4.0f);
    EXPECT_EQ(word_f(0, 0x24), 6.0f);
    EXPECT_EQ(word_f(0, 0x28), 10.0f);
    EXPECT_EQ(word_f(0, 0x34), 13.0f);
    EXPECT_EQ(word_f(0, 0x38), 1.0f);
    EXPECT_EQ(word_f(0, 0x40), 3.0f);
}

// The solve fake writes 0.5 at offset 12 of its output, which reaches 0x34. The float at +0x20 is
// copied, the reference word stays 0, and obj_orient_and_return returns its argument.
TEST_F(EmitTest, LevelObjectsSolveTheirOrientationFirst) {
    const std::uint32_t obj = object(0, 3, 1);
    put_f32(obj + 0x20, 5.0f);
    fake(game::obj_orient_solve, [obj](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), obj);
        vexo::store_f32(r, vexo::arg_u32(c, 0) + 12, 0.5f);
    });
    emit(obj, 3);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(word_f(0, 0x20), 5.0f);
    EXPECT_EQ(word_f(0, 0x34), 0.5f);
    EXPECT_EQ(word(0, 0x14), 0u);
    call(game::obj_orient_and_return, {obj});
    EXPECT_EQ(v0(), obj);
}

using ViewBoxTest = ObjectTest;

TEST_F(ViewBoxTest, BoxAgainstSixPlanes) {
    constexpr std::uint32_t planes = 0x80600000;
    constexpr std::uint32_t box = 0x80610000;
    // The cube of half-size 10 about the origin.
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint32_t plane = planes + 16 * i;
        put_f32(plane + 4 * (i / 2), i % 2 == 0 ? 1.0f : -1.0f);
        put_f32(plane + 12, 10.0f);
    }
    struct Case {
        float min_x, max_x;
        std::uint32_t visible;
    };
    // Only the box's x range changes, and its other corners stay 0. A box touching the face at 10
    // or spanning the cube counts as visible, while [11, 12] and [-12, -10.5] do not.
    const Case cases[] = {{0, 5, 1}, {11, 12, 0}, {10, 12, 1}, {-20, 20, 1}, {-12, -10.5f, 0}};
    for (const Case& c : cases) {
        put_f32(box, c.min_x);
        put_f32(box + 12, c.max_x);
        call(game::view_helper_a, {planes, box});
        EXPECT_EQ(v0(), c.visible) << c.min_x << " .. " << c.max_x;
    }
}

class WatchTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // Sine and cosine run on the host, arccos records each cosine it receives, and the rotated
        // offset is the forward vector. obj_type_short returns stock.
        fake(game::sinf, host_float_function(host_sin));
        fake(game::cosf, host_float_function(host_cos));
        fake(game::math_trig_table, recording_arccos(cosines));
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { game::math::return_f32(c, 0.0f); });
        fake(game::obj_rotate_offset,
             [this](std::uint8_t* r, MipsContext* c) { game::math::store_vec3(r, vexo::arg_u32(c, 0), forward); });
        fake(game::obj_type_short, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, stock); });
        for (std::uint32_t a : {0x800FCF30u, 0x800FCF38u, 0x800FCF40u}) {
            put_f32(a, 1.0f);
            put_f32(a + 4, -1.0f);
        }
        put_f32(0x800FCF48, 1.0f);
        put_f32(0x800FCF4C, 2.0f);
        put_f32(0x800FCF50, 1.0f);
        put_f32(0x800FCF54, 1.0f);
        put_f64(0x800FCF58, 1.0);
        target = object(0, 1, 5);
        watcher = object(1, 1, 1);
        put_f32(watcher + 0x10, -10.0f);  // straight ahead of the target
        put_u16(watcher + 0x248, 4300);
    }
    // Returns v0 as signed: -1 or 1 for a side, 0 for no result.
    std::int32_t side(float half_angle) {
        call(game::obj_target_angles, {target, 0, watcher, bits(half_angle)});
        return s32_v0();
    }
    std::vector<float> cosines;
    game::math::Vec3 forward{0.0f, 0.0f, 1.0f};
    std::int32_t stock = 1;
    std::uint32_t target = 0, watcher = 0;
};

// Animation 4300 on the watcher gives 1, 4299 gives 0, and a null watcher gives 0.
TEST_F(WatchTest, KindOneWatcherFromAnimation4300) {
    EXPECT_EQ(side(1.0f), 1);  // cross product exactly 0
    put_u16(watcher + 0x248, 4299);
    EXPECT_EQ(side(1.0f), 0);
    call(game::obj_target_angles, {target, 0, 0, bits(1.0f)});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(WatchTest, ConeAndSide) {
    // A forward of (0.6, 0, 0.8) against a straight-ahead target has cosine 0.8, so the angle is
    // inside a half-angle of 1.0 but not 0.5. Mirroring x flips the side to -1.
    forward = {0.6f, 0.0f, 0.8f};
    EXPECT_EQ(side(1.0f), 1);
    EXPECT_EQ(side(0.5f), 0);  // the angle is about 0.64
    forward = {-0.6f, 0.0f, 0.8f};
    EXPECT_EQ(side(1.0f), -1);
    put_f32(0x800FCF48, -1.0f);
    put_f32(0x800FCF4C, 1.0f);
    EXPECT_EQ(side(1.0f), 0);  // the facing angle lies in the dead zone
}

TEST_F(WatchTest, OtherWatchers) {
    // For type 4, the byte at +0x1B4 must exceed 64. Type 5 gives 1 only when +0x114 holds
    // 0x200000 and the record at +0x1E8 has 0x2000 in buttons_held, and then only while stock is
    // non-zero.
    put_u32(type_of(watcher), 4);
    put_u8(watcher + 0x1B4, 64);
    EXPECT_EQ(side(1.0f), 0);
    put_u8(watcher + 0x1B4, 65);
    EXPECT_EQ(side(1.0f), 1);
    put_u32(type_of(watcher), 5);
    EXPECT_EQ(side(1.0f), 0);

    constexpr std::uint32_t record = 0x80600000;
    put_u32(watcher + 0x114, 0x200000);
    put_u32(watcher + 0x1E8, record);
    EXPECT_EQ(side(1.0f), 0);
    put_u32(record + big::buttons_held, 0x2000);
    EXPECT_EQ(side(1.0f), 1);
    stock = 0;
    EXPECT_EQ(side(1.0f), 0);
}

using ScaleTest = ObjectTest;

TEST_F(ScaleTest, FactorsByRecordIdAndStateBit) {
    struct Case {
        std::uint8_t id;
        bool state_bit;
        float p1, p2, p3;
    };
    const Case cases[] = {{2, true, 2, 2, 2},  {2, false, 3, 3, 1}, {1, true, 4, 4, 4},
                          {1, false, 1, 1, 1}, {3, true, 5, 5, 6},  {0, false, 1, 1, 1}};
    constexpr std::uint32_t record = 0x80600000;
    constexpr std::uint32_t floats = 0x80610000;
    constexpr std::uint32_t state_word = 0x80620000;
    // The factors 2..6 sit at 0x800FCF98.. in order. player_state 3 picks entry 3 of the 24-byte
    // table at 0x8010A664, whose word points at state_word with bit 0x80 tested.
    const float factors[] = {2, 3, 4, 5, 6};
    for (std::uint32_t i = 0; i < 5; ++i) put_f32(0x800FCF98 + 4 * i, factors[i]);
    put_u32(record + big::player_state, 3);
    put_u32(0x8010A664 + 24 * 3, state_word);
    // Id 2 with the bit scales all three floats by 2, and without it the first two by 3. Id 1 with
    // the bit scales by 4, and id 3 with the bit by 5, 5 and 6. The remaining cases leave 1.0.
    for (const Case& c : cases) {
        put_u8(record + big::char_type, c.id);
        put_u32(state_word, c.state_bit ? 0x80 : 0x7F);
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(floats + 4 * i, 1.0f);
        call(game::bigrec_scale_floats, {record, floats, floats + 4, floats + 8});
        EXPECT_EQ(f32_at(floats), c.p1) << int{c.id} << c.state_bit;
        EXPECT_EQ(f32_at(floats + 4), c.p2) << int{c.id} << c.state_bit;
        EXPECT_EQ(f32_at(floats + 8), c.p3) << int{c.id} << c.state_bit;
    }
}

}  // namespace
}  // namespace object_test
