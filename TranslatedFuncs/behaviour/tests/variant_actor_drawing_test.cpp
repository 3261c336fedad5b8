// The variant actor's draw handler with its fade, its transform with the tilt angles and
// the carrier, the joint callback's range, and the reactions to touching elements.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Exercises the variant actor's drawing, transform, joint and contact routines on a memory image
// where object+0x18 points at a sub record and the actor block sits at object+0x180. The draw
// tests fake every draw routine with one recorder, which logs a label plus the mode and alpha
// globals as they stand during the call. Each case can then list which routines ran, in order, and
// the fade each one saw. The transform tests log the matrix calls' arguments as raw bits, with
// sine and cosine computed by the host library so the quaternion can be checked. The contact
// fixture builds on the drawing fixture, adding fakes whose answers each case sets through fields
// before touch calls the contact hook.
constexpr std::uint32_t vdraw_object = 0x80300000;
constexpr std::uint32_t vdraw_actor = vdraw_object + 0x180;
constexpr std::uint32_t vdraw_sub = 0x80310000;
constexpr std::uint32_t vdraw_context = 0x80320000;
constexpr std::uint32_t vdraw_element = 0x80330000;
constexpr std::uint32_t vdraw_carrier = 0x80340000;
constexpr std::uint32_t vdraw_large = 0x80350000;
constexpr std::uint32_t vdraw_attached = 0x80360000;
constexpr std::uint32_t vdraw_joint = 0x80370000;
constexpr std::uint32_t vdraw_model = 0x80380000;

// One draw call: which routine, the draw mode and alpha it saw.
struct VdrawCall {
    std::string what;
    std::uint32_t mode;
    float alpha;
    bool operator==(const VdrawCall&) const = default;
};

class VariantDrawingTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Sine and cosine read f12 and answer in f0 with host values, so the angles in the
        // transform test give known results.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        put_u32(vdraw_object + 0x18, vdraw_sub);
        put_u32(vdraw_actor + 0x04, 256);
        // Draw enable at actor+0x1A0 and state 10 select the default draw path; the draw cases
        // override both.
        put_u32(vdraw_actor + 0x1A0, 1);
        put_u8(vdraw_actor + 0x34, 10);
        put_f32(0x80104E78, 1.0f);
        fake(game::obj_start_entry_by_id,
             [this](std::uint8_t*, MipsContext* c) { started.push_back(vexo::arg_u32(c, 2)); });
    }
    // Every recorded routine logs the mode word at 0x80103A50 and the alpha float at 0x80103A60 as
    // they are during its call.
    void record_draw(MipsFunction f, const char* what) {
        fake(f, [this, what](std::uint8_t* r, MipsContext*) {
            draws.push_back({what, vexo::load_u32(r, 0x80103A50), vexo::load_f32(r, 0x80103A60)});
        });
    }
    std::vector<std::uint32_t> started;
    std::vector<VdrawCall> draws;
};

TEST_F(VariantDrawingTest, DrawRoutesByStateFadeAndSubRecord) {
    record_draw(game::actor_draw_tinted, "tinted");
    record_draw(game::gfx_draw_model_b, "model");
    record_draw(game::gfx_draw_model_fx, "model fx");
    record_draw(game::s0_1311, "faded copy");
    record_draw(game::gfx_draw_model_direct, "direct");
    record_draw(game::s0_1330, "second pass");
    record_draw(game::obj_spawn_model_fx, "spawn fx");
    record_draw(game::gfx_draw_obj_simple, "simple");
    // Fade constants for the timer at actor+0x188. With these, a timer of 1.0 splits alpha into
    // 155 for the faded copy and 100 for the direct draw, while 10.0 draws only directly, at 255.
    put_f32(0x800FBA04, 10.0f);
    put_f32(0x800FBA08, 100.0f);
    put_u32(vdraw_context + 0x00, 1);
    put_u32(vdraw_context + 0x04, 1);
    struct Case {
        const char* what;
        std::uint32_t enable;
        std::int8_t state;
        std::uint16_t type;
        float fade;
        std::uint8_t cycles;
        std::uint32_t sub_flags;
        std::vector<VdrawCall> draws;
    };
    // A zero enable draws nothing, whatever the state. State 62 draws tinted unless the type at
    // object+0xF8 is 700, and state 32 draws the model and then its effect. State 25 and a running
    // fade timer split alpha between the faded copy and the direct draw in mode 1, with the two
    // alphas adding to 255 (128 + 127 after two cycles at actor+0xCB). Sub flag 0x200000 takes the
    // second pass, and a negative timer draws the simple way.
    const Case cases[] = {
        {"draw enable 0 in state 62", 0, 62, 1, 0.0f, 0, 0, {}},
        {"draw enable 0 fading", 0, 10, 1, 1.0f, 0, 0, {}},
        {"draw enable 0", 0, 10, 1, 0.0f, 0, 0x200000, {}},
        {"state 62 tinted", 1, 62, 1, 1.0f, 0, 0, {{"tinted", 0, 0}}},
        {"state 62 of type 700", 1, 62, 700, 1.0f, 0, 0, {}},
        {"state 32", 1, 32, 1, 1.0f, 0, 0, {{"model", 0, 0}, {"model fx", 0, 0}}},
        {"state 25 without a cycle: the faded copy only", 1, 25, 1, 1.0f, 0, 0, {{"faded copy", 1, 255}}},
        {"state 25 after two cycles", 1, 25, 1, 1.0f, 2, 0, {{"faded copy", 1, 128}, {"direct", 1, 127}}},
        {"fade timer past full", 1, 10, 1, 10.0f, 0, 0, {{"direct", 1, 255}}},
        {"fade timer partly", 1, 10, 1, 1.0f, 0, 0, {{"faded copy", 1, 155}, {"direct", 1, 100}}},
        {"second pass", 1, 10, 1, 0.0f, 0, 0x200000, {{"second pass", 0, 0}, {"model", 0, 0}, {"spawn fx", 0, 0}}},
        {"plain", 1, 10, 1, -1.0f, 0, 0, {{"simple", 0, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        draws.clear();
        put_u32(0x80103A50, 0);
        put_f32(0x80103A60, 0.0f);
        put_u32(vdraw_actor + 0x1A0, k.enable);
        put_u8(vdraw_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u16(vdraw_object + 0xF8, k.type);
        put_f32(vdraw_actor + 0x188, k.fade);
        put_u8(vdraw_actor + 0xCB, k.cycles);
        put_u32(vdraw_sub + 0x18, k.sub_flags);
        call(game::actor_a_draw, {vdraw_object, vdraw_actor, vdraw_context});
        EXPECT_EQ(draws, k.draws);
        // Whichever path ran, the mode word must be back at 0 afterwards.
        EXPECT_EQ(u32_at(0x80103A50), 0u);
    }
}

TEST_F(VariantDrawingTest, ModelDrawTakesTheFrameSlotAndTheSignedByte) {
    std::vector<std::uint32_t> args;
    fake(game::gfx_draw_model_b, [&args](std::uint8_t* r, MipsContext* c) {
        args = {vexo::arg_u32(c, 0),          vexo::arg_u32(c, 1),          vexo::arg_u32(c, 2),
                vexo::arg_u32(c, 3),          vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1),
                vexo::stack_arg_u32(r, c, 2), vexo::stack_arg_u32(r, c, 3)};
    });
    fake(game::gfx_draw_model_fx, [](std::uint8_t*, MipsContext*) {});
    // The global frame slot and the byte at object+0x03 reach the model draw as its fifth and
    // eighth arguments. 0xFE arrives sign-extended as 0xFFFFFFFE, and object+0x168 is passed as
    // the sixth.
    put_u32(0x80104E6C, 1);
    put_u32(vdraw_context + 0x0C, 0xC0C0);
    put_u32(vdraw_context + 0x10, 0x1010);
    put_u32(vdraw_object + 0xB4, 0xB4B4);
    put_u8(vdraw_object + 0x03, 0xFE);
    put_u8(vdraw_actor + 0x34, 32);
    call(game::actor_a_draw, {vdraw_object, vdraw_actor, vdraw_context});
    EXPECT_EQ(args, (std::vector<std::uint32_t>{0xC0C0, 0x1010, vdraw_object, 0xB4B4, 1, vdraw_object + 0x150 + 24, 0,
                                                0xFFFFFFFE}));
}

TEST_F(VariantDrawingTest, TransformTiltsTurnsScalesAndPlacesTheModel) {
    std::vector<std::vector<std::uint32_t>> calls;
    // Each faked matrix call is logged as its tag followed by its first words arguments. Floats
    // are kept as bits so they compare exactly.
    auto record = [this, &calls](MipsFunction f, std::uint32_t tag, int words) {
        fake(f, [&calls, tag, words](std::uint8_t*, MipsContext* c) {
            std::vector<std::uint32_t> v{tag};
            for (int i = 0; i < words; ++i) v.push_back(vexo::arg_u32(c, static_cast<unsigned>(i)));
            calls.push_back(v);
        });
    };
    record(game::math_mtx_rot_z, 1, 2);
    record(game::math_mtx_postrotate_x, 2, 2);
    record(game::math_mtx_build_b, 3, 3);
    record(game::math_mtx_scale_rows, 4, 4);
    record(game::math_vec_op_a, 5, 2);
    record(game::math_mtx_translate, 6, 4);
    record(game::math_mtx_swap_rows_yz, 7, 1);
    std::vector<float> quaternion;
    // The multiply's second argument is the built quaternion, so its four floats are captured; the
    // result must go to object+0x5C.
    fake(game::math_quat_mul, [&quaternion](std::uint8_t* r, MipsContext* c) {
        for (std::uint32_t i = 0; i < 4; ++i) quaternion.push_back(vexo::load_f32(r, vexo::arg_u32(c, 1) + 4 * i));
        EXPECT_EQ(vexo::arg_u32(c, 2), vdraw_object + 0x5C);
    });
    fake(game::math_quat_to_mtx, [](std::uint8_t*, MipsContext*) {});
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };

    put_f32(0x800FBA24, 0.25f);
    put_f32(0x800FBA28, 0.5f);
    // While the global at 0x801659C8 is nonzero, the scale (1.5, 2, 3) is multiplied by this 2.0,
    // giving (3, 4, 6). When the global is zero, the scale passes through unchanged.
    put_f64(0x800FBA30, 2.0);
    // An angle of π yields (0, 1, 0, 0) up to rounding: the sine and cosine of half the angle land
    // in the second and last slots.
    put_f32(vdraw_object + 0x6C, 3.14159265f);
    put_f32(vdraw_object + 0x50, 1.5f);
    put_f32(vdraw_object + 0x54, 2.0f);
    put_f32(vdraw_object + 0x58, 3.0f);
    put_f32(vdraw_object + 0x08, 7.0f);
    put_f32(vdraw_object + 0x0C, 8.0f);
    put_f32(vdraw_object + 0x10, 9.0f);
    // The tilt at actor+0x164 feeds the z rotation and the tilt at actor+0x160 feeds the x
    // rotation.
    put_f32(vdraw_actor + 0x160, 0.5f);
    put_f32(vdraw_actor + 0x164, -0.1f);
    put_u32(0x801659C8, 0x100);
    call(game::actor_a_transform, {vdraw_object, vdraw_actor});

    // A living actor keeps its tilt.
    EXPECT_EQ(f32_at(vdraw_actor + 0x160), 0.5f);
    // There are seven calls, in this order: rotate z, rotate x, build into object+0x74 from the
    // temporary, scale, the vector op on the placement, translate to (7, 8, 9), then swap rows y
    // and z.
    ASSERT_EQ(calls.size(), 7u);
    // The temporary matrix address is taken from the first call so the next two can be checked
    // against it.
    const std::uint32_t t = calls[0][1];
    EXPECT_EQ(calls[0], (std::vector<std::uint32_t>{1, t, bits(-0.1f)}));
    EXPECT_EQ(calls[1], (std::vector<std::uint32_t>{2, t, bits(0.5f)}));
    EXPECT_EQ(calls[2][1], vdraw_object + 0x74);
    EXPECT_EQ(calls[2][2], t);
    EXPECT_EQ(calls[3], (std::vector<std::uint32_t>{4, vdraw_object + 0x74, bits(3.0f), bits(4.0f), bits(6.0f)}));
    EXPECT_EQ(calls[4], (std::vector<std::uint32_t>{5, vdraw_object + 0x08, bits(20000.0f)}));
    EXPECT_EQ(calls[5], (std::vector<std::uint32_t>{6, vdraw_object + 0x74, bits(7.0f), bits(8.0f), bits(9.0f)}));
    EXPECT_EQ(calls[6], (std::vector<std::uint32_t>{7, vdraw_object + 0x74}));
    ASSERT_EQ(quaternion.size(), 4u);
    EXPECT_EQ(quaternion[0], 0.0f);
    EXPECT_NEAR(quaternion[1], 1.0f, 1e-6);
    EXPECT_EQ(quaternion[2], 0.0f);
    EXPECT_NEAR(quaternion[3], 0.0f, 1e-6);
    EXPECT_EQ(f32_at(0x80138670), quaternion[1]);

    // A dead actor's tilts return toward 0 without passing it.
    put_u32(vdraw_actor + 0x04, 0);
    put_u32(0x801659C8, 0);
    calls.clear();
    // Once dead, the tilt at +0x160 drops by 0.25, from 0.5 to 0.25. The -0.1 at +0x164 would pass
    // 0 with either step, so it stops at 0. Scaling also stops once the global is zeroed.
    call(game::actor_a_transform, {vdraw_object, vdraw_actor});
    EXPECT_EQ(f32_at(vdraw_actor + 0x160), 0.25f);
    EXPECT_EQ(f32_at(vdraw_actor + 0x164), 0.0f);
    EXPECT_EQ(calls[3], (std::vector<std::uint32_t>{4, vdraw_object + 0x74, bits(1.5f), bits(2.0f), bits(3.0f)}));
}

TEST_F(VariantDrawingTest, CarriedActorTakesItsCarriersPlace) {
    fake(game::math_mtx_rot_z, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_mtx_postrotate_x, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_mtx_build_b, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_mtx_scale_rows, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_vec_op_a, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_mtx_translate, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_mtx_swap_rows_yz, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_quat_mul, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_quat_to_mtx, [](std::uint8_t*, MipsContext*) {});
    // The transformed point comes back as (1, 2, -3) in the third argument.
    fake(game::math_mtx_xform_point, [](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x80106A30u);
        vexo::store_f32(r, vexo::arg_u32(c, 2), 1.0f);
        vexo::store_f32(r, vexo::arg_u32(c, 2) + 4, 2.0f);
        vexo::store_f32(r, vexo::arg_u32(c, 2) + 8, -3.0f);
    });
    // Flag 0x10000 with a carrier in the holder slot makes the transform take its place from the
    // carrier.
    put_u32(vdraw_actor + 0x3C, 0x10000);
    put_u32(vdraw_actor + 0x168, vdraw_carrier);
    put_u32(vdraw_carrier + 0x1E8, vdraw_large);
    put_u32(vdraw_large + 0x6DC, vdraw_attached);
    put_f32(0x800FBC20, 2.0f);
    put_f32(0x800FBC28, 10.0f);
    put_f32(vdraw_large + 0xF7C, 1.0f);
    put_f32(vdraw_large + 0xF80, 1.5f);
    put_f32(vdraw_large + 0xF84, 2.5f);
    put_f32(vdraw_carrier + 0x6C, 0.75f);
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(vdraw_carrier + 0x5C + 4 * i, 0.1f * static_cast<float>(i + 1));
    put_u32(vdraw_carrier + 0x14, 9);
    put_f32(vdraw_attached + 0x128, 100.0f);
    put_f32(vdraw_attached + 0x12C, 200.0f);
    put_f32(vdraw_attached + 0x130, 300.0f);
    // The floats at +0x50 become the large record's (1, 1.5, 2.5) times 2.0, giving (2, 3, 5). The
    // angle, the quaternion and the word at +0x14 are copied from the carrier. The placement is
    // the attached record's (100, 200, 300) plus the point times 10.0, giving (110, 220, 270).
    call(game::actor_a_transform, {vdraw_object, vdraw_actor});
    EXPECT_EQ(f32_at(vdraw_object + 0x50), 2.0f);
    EXPECT_EQ(f32_at(vdraw_object + 0x54), 3.0f);
    EXPECT_EQ(f32_at(vdraw_object + 0x58), 5.0f);
    EXPECT_EQ(f32_at(vdraw_object + 0x6C), 0.75f);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(f32_at(vdraw_object + 0x5C + 4 * i), 0.1f * static_cast<float>(i + 1));
    EXPECT_EQ(u32_at(vdraw_object + 0x14), 9u);
    EXPECT_EQ(f32_at(vdraw_object + 0x08), 110.0f);
    EXPECT_EQ(f32_at(vdraw_object + 0x0C), 220.0f);
    EXPECT_EQ(f32_at(vdraw_object + 0x10), 270.0f);
}

TEST_F(VariantDrawingTest, JointCallbackTurnsOnlyTheJointsOfTheModelsRange) {
    std::vector<std::uint32_t> turns;
    fake(game::math_mtx_postrotate_z,
         [&turns](std::uint8_t*, MipsContext* c) { turns.push_back(vexo::arg_u32(c, 1)); });
    fake(game::math_mtx_postrotate_x,
         [&turns](std::uint8_t*, MipsContext* c) { turns.push_back(vexo::arg_u32(c, 1)); });
    put_u32(vdraw_joint + 0x08, vdraw_object);
    put_u32(vdraw_joint + 0x1C, vdraw_model);
    put_f32(vdraw_object + 0x1A4, 0.25f);
    put_f32(vdraw_object + 0x1A8, -0.5f);
    struct Case {
        std::int8_t first, last;
        std::int32_t joint;
        bool turned;
    };
    // A joint index at +0x04 turns when it lies between the model's first and last bytes
    // inclusive, both read signed. For the range 2..4, joints 2 and 4 turn while 1 and 5 do not.
    // For the range -1..-1, only joint -1 turns.
    const Case cases[] = {{2, 4, 1, false}, {2, 4, 2, true},    {2, 4, 4, true},
                          {2, 4, 5, false}, {-1, -1, 0, false}, {-1, -1, -1, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.joint);
        turns.clear();
        put_u8(vdraw_model + 0x18, static_cast<std::uint8_t>(k.first));
        put_u8(vdraw_model + 0x19, static_cast<std::uint8_t>(k.last));
        put_u32(vdraw_joint + 0x04, static_cast<std::uint32_t>(k.joint));
        call(game::actor_joint_rotate, {0x80390000, vdraw_joint});
        const std::vector<std::uint32_t> expected{std::bit_cast<std::uint32_t>(0.25f),
                                                  std::bit_cast<std::uint32_t>(-0.5f)};
        // A turn applies the object's two angles at +0x1A4 and +0x1A8, logged in that order.
        EXPECT_EQ(turns, k.turned ? expected : std::vector<std::uint32_t>{});
    }
}

class VariantContactTest : public VariantDrawingTest {
protected:
    void SetUp() override {
        VariantDrawingTest::SetUp();
        // The distance fake logs the point it measured from and always answers the current
        // distance field.
        fake(game::math_vec3_dist, [this](std::uint8_t*, MipsContext* c) {
            dist_points.push_back(vexo::arg_u32(c, 1));
            vexo::set_fpr_f32(c, 0, distance);
        });
        fake(game::obj_typeflag_100, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, immune_flag); });
        // The class test is caught by address; a nonzero answer stops the id-40 flash.
        fake_at(0x0029ABDC, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, class_answer); });
        fake(game::snd_req_server_a, [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        fake(game::actor_give_to_holder, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), vdraw_element);
            gives.push_back(vexo::arg_u32(c, 2));
        });
        fake(game::obj_set_67c, [this](std::uint8_t*, MipsContext* c) {
            grabs.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // The large record pointer passed to the grab call.
        put_u32(0x801647A4, vdraw_large);
        put_f32(vdraw_sub + 0x68, 10.0f);
        put_f32(0x800FBABC, 2.0f);
        put_f32(0x800FBAC0, 4.0f);
        // Variant 1 is the default; the cases set 3, 13, 14 and 15 to show the exceptions.
        put_u8(vdraw_actor + 0x184, 1);
    }
    void touch(std::uint16_t id) {
        put_u16(vdraw_element + 0x04, id);
        call(game::actor_a_contact_hook, {vdraw_object, vdraw_actor, vdraw_element});
    }
    std::vector<std::uint32_t> dist_points, sounds, gives;
    std::vector<std::vector<std::uint32_t>> grabs;
    float distance = 100.0f;
    std::int32_t immune_flag = 0, class_answer = 0;
};

TEST_F(VariantContactTest, TouchAlertsFromTheOwnerOrTheElementWithinReach) {
    put_f32(vdraw_element + 0x08, 1.0f);
    put_f32(vdraw_element + 0x0C, 2.0f);
    put_f32(vdraw_element + 0x10, 3.0f);
    distance = 15.0f;  // a quarter of the way in: a level of 1
    // The element has no owner, so the distance is measured from the element's own float at +0x08.
    // The alert level at actor+0x44 rises to 1 and the globals are set with it.
    touch(0);
    EXPECT_EQ(dist_points, (std::vector<std::uint32_t>{vdraw_element + 8}));
    EXPECT_EQ(f32_at(vdraw_actor + 0x44), 1.0f);
    EXPECT_EQ(f32_at(0x8010594C), 1.0f);
    EXPECT_EQ(f32_at(0x80105954), 3.0f);

    // With an owner at +0x134, the owner's floats are measured instead. At a distance of 20 the
    // level would not exceed 1, so neither the level nor the global changes.
    put_u32(vdraw_element + 0x134, vdraw_carrier);
    put_f32(vdraw_carrier + 0x08, 5.0f);
    distance = 20.0f;
    touch(0);
    EXPECT_EQ(dist_points.back(), vdraw_carrier + 8u);
    EXPECT_EQ(f32_at(vdraw_actor + 0x44), 1.0f);  // not above the current level
    EXPECT_EQ(f32_at(0x8010594C), 1.0f);
    // Variant 3 hears nothing, nor a dead actor.
    put_u8(vdraw_actor + 0x184, 3);
    distance = 0.0f;
    touch(0);
    put_u8(vdraw_actor + 0x184, 1);
    put_u32(vdraw_actor + 0x04, 0);
    touch(0);
    // Only the first two touches measured anything: variant 3 and zero hit points both return
    // before measuring.
    EXPECT_EQ(dist_points.size(), 2u);
    EXPECT_EQ(f32_at(vdraw_actor + 0x44), 1.0f);
}

TEST_F(VariantContactTest, ReactionsByElementId) {
    put_f32(0x800FBB58, 3.0f);
    put_f32(0x800FBB5C, 5.0f);
    struct Case {
        const char* what;
        std::uint16_t id;
        std::int8_t variant;
        std::int32_t immune, class_answer;
        std::vector<std::uint32_t> started;
        std::vector<std::uint32_t> gives;
        std::size_t grabs;
        float flash;
    };
    // Id 33 starts state 32 unless the type flag answers nonzero or the variant is 13. Id 40
    // raises the flash at actor+0xD4 by 3 and plays sound 3980, unless the class test answers. Ids
    // 48 and 49 hand over with mode 1 and mode 0. Id 63 starts state 61 and passes the large
    // record and the object to the grab call.
    const Case cases[] = {
        {"33 stuns", 33, 1, 0, 0, {32}, {}, 0, 1.0f},
        {"33 on an immune object", 33, 1, 1, 0, {}, {}, 0, 1.0f},
        {"33 on a resisting variant", 33, 13, 0, 0, {}, {}, 0, 1.0f},
        {"33 on variant 14", 33, 14, 0, 0, {32}, {}, 0, 1.0f},
        {"40 flashes up to the limit", 40, 1, 0, 0, {}, {}, 0, 4.0f},
        {"40 on the tested class", 40, 1, 0, 1, {}, {}, 0, 1.0f},
        {"48 holds", 48, 1, 0, 0, {}, {1}, 0, 1.0f},
        {"49 drops", 49, 1, 0, 0, {}, {0}, 0, 1.0f},
        {"63 grabs", 63, 1, 0, 0, {61}, {}, 1, 1.0f},
        {"64 on a resisting variant", 64, 15, 0, 0, {}, {}, 0, 1.0f},
        {"another id", 41, 1, 0, 0, {}, {}, 0, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        gives.clear();
        grabs.clear();
        put_u8(vdraw_actor + 0x184, static_cast<std::uint8_t>(k.variant));
        immune_flag = k.immune;
        class_answer = k.class_answer;
        put_f32(vdraw_actor + 0xD4, 1.0f);
        touch(k.id);
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(gives, k.gives);
        ASSERT_EQ(grabs.size(), k.grabs);
        if (k.grabs != 0) {
            EXPECT_EQ(grabs[0], (std::vector<std::uint32_t>{vdraw_large, vdraw_object}));
        }
        EXPECT_EQ(f32_at(vdraw_actor + 0xD4), k.flash);
    }
    // The flash is capped at 5.0, since 3 + 3 would give 6. This touch plays the second 3980.
    put_f32(vdraw_actor + 0xD4, 3.0f);
    touch(40);
    EXPECT_EQ(f32_at(vdraw_actor + 0xD4), 5.0f);
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{3980, 3980}));
}

TEST_F(VariantContactTest, LiftingElementLiftsShakesOrDoesNothingWithoutAWatchedObject) {
    // Id 50 needs the watched pointer at 0x80126FF0, which is still null, so this first touch
    // changes nothing.
    put_f32(0x800FBB54, 1.0f);
    put_f64(0x800FBB48, 0.5);
    put_f32(0x800FBB50, 0.25f);
    put_f32(vdraw_object + 0x258, 11.0f);
    put_f32(vdraw_element + 0x08, 99.0f);
    put_f32(0x801270E0, 4.0f);
    put_f32(0x801270E8, 6.0f);
    put_u32(vdraw_sub + 0x18, 0x400);
    touch(50);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(f32_at(vdraw_element + 0x08), 99.0f);

    // With a watched object and sub flag 0x400, the touch starts state 33 and plays 3960. It moves
    // the element's float at +0x08 to the object's +0x258 and copies two globals into actor+0xE4
    // and +0xEC.
    put_u32(0x80126FF0, 0x80390000);
    touch(50);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{33}));
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{3960}));
    EXPECT_EQ(f32_at(vdraw_element + 0x08), 11.0f);
    EXPECT_EQ(f32_at(vdraw_actor + 0xE4), 4.0f);
    EXPECT_EQ(f32_at(vdraw_actor + 0xEC), 6.0f);

    // Lifted further in state 33: the blend byte rises by 20 up to 255.
    put_u8(vdraw_actor + 0x34, 33);
    put_u8(vdraw_actor + 0xCC, 240);
    put_u8(0x8012706D, 0x5);  // the contact's part keeps the element where it is
    put_f32(vdraw_element + 0x08, 99.0f);
    touch(50);
    // The blend byte goes from 240 up by 20 and is capped at 255. actor+0x64 becomes 1.0 + (0.5 ×
    // 255) × 0.25 = 32.875, and no new state starts.
    EXPECT_EQ(u8_at(vdraw_actor + 0xCC), 255);
    EXPECT_EQ(f32_at(vdraw_actor + 0x64), 1.0f + static_cast<float>(0.5 * 255) * 0.25f);
    EXPECT_EQ(f32_at(vdraw_element + 0x08), 99.0f);
    EXPECT_EQ(started.size(), 1u);

    // In state 33, sub flag 0x2000 in place of 0x400 starts state 34.
    put_u32(vdraw_sub + 0x18, 0x2000);
    touch(50);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{33, 34}));
}

}  // namespace
}  // namespace behaviour_test
