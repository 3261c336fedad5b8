// The ground mark under an element: the ray, the orientation on the surface, its size and alpha
// by height and life, the matrix, and the commands around the mark's texture.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "../fx_draw_records.hpp"
#include "fx_fixture.hpp"
#include "game/variables.hpp"

namespace fx_ground_mark_test {

namespace el = game::effect::element;
namespace gm = game::effect::ground_mark;
using Args = std::vector<std::uint32_t>;

std::uint32_t fb(float f) { return std::bit_cast<std::uint32_t>(f); }

struct Call {
    std::string name;
    Args args;
};

// One element on list 0 at (3, 10, -4) with size 1.5 and age 5 of lifetime 20, plus tuning globals
// chosen so that each size and alpha step shows in the numbers. Services are faked to record their
// arguments in call order.
class FxGroundMark : public behaviour_test::FxFixture {
protected:
    static constexpr std::uint32_t definition = 0x80520000;
    static constexpr std::uint32_t sizes = 0x80520100;
    static constexpr std::uint32_t unit = 0x80590000;
    static constexpr std::uint32_t list = 0x80600000;

    void SetUp() override {
        FxFixture::SetUp();
        call(game::fx_element_alloc, {system, 0});
        e = v0();
        put_u32(e + el::definition, definition);
        put_u32(definition + gm::size_record, sizes);
        put_f32(sizes + gm::mark_size, 2.0f);
        put_f32(e + el::position, 3.0f);
        put_f32(e + el::position + 4, 10.0f);
        put_f32(e + el::position + 8, -4.0f);
        put_f32(e + el::velocity, 7.0f);
        put_f32(e + el::sizes + 8, 1.5f);
        put_u16(e + el::lifetime, 20);
        put_f32(e + el::age, 5.0f);
        put_f32(gm::ray_lift, 1.0f);
        put_f32(gm::ray_reach, 50.0f);
        put_f32(gm::turn_angle, 0.5f);
        put_f32(gm::alpha_base, 200.0f);
        put_f32(gm::alpha_falloff, 4.0f);
        put_f32(gm::alpha_cap, 180.0f);
        put_f32(gm::size_scale, 2.0f);
        put_f32(gm::model_size_scale, 3.0f);
        put_f32(gm::size_falloff, 0.25f);
        put_u32(game::variables::display_list_pointer, list);
        // The draw gets this matrix unit; setting pool_unit to 0 makes it get none.
        fake(game::gfx_mtx_take, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(pool_unit)); });
        // Records the ray's end points from a1..a3 and the first stack word, along with the body
        // record's y and velocity x as they are at the call. It then reports the hit and its
        // height through the globals.
        fake(game::s0_float_1237, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t body = vexo::arg_u32(c, 0);
            calls.push_back({"ray", {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                                     vexo::stack_arg_u32(r, c, 0), u32_at(body + el::position + 4), u32_at(body + el::velocity)}});
            put_u32(gm::hit, hit ? 1 : 0);
            put_f32(gm::hit_height, ground);
        });
        // Sine and cosine use different factors so their results can be told apart: a turn angle
        // of 0.5 gives 0.25 and 0.75.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 0.5f); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 1.5f); });
        fake(game::math_quat_from_dir, [this](std::uint8_t*, MipsContext* c) { calls.push_back({"dir", {vexo::arg_u32(c, 1)}}); });
        fake(game::math_quat_mul, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t b = vexo::arg_u32(c, 1);
            calls.push_back({"mul", {u32_at(b), u32_at(b + 4), u32_at(b + 8), u32_at(b + 12)}});
        });
        fake(game::math_vec_op_a, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t v = vexo::arg_u32(c, 0);
            calls.push_back({"bound", {u32_at(v), u32_at(v + 4), u32_at(v + 8), vexo::arg_u32(c, 1)}});
        });
        // The matrix conversion records no registers, scale and translate record a1..a3, and the
        // fixed-point conversion records a1 only.
        log(game::math_quat_to_mtx, "to matrix", 0);
        log(game::math_mtx_scale_rows, "scale", 4, 1);
        log(game::math_mtx_translate, "translate", 4, 1);
        log(game::math_mtx_f2l, "fixed", 2, 1);
        // Writes one 8-byte command in place of the texture load, so the checks can see where it
        // lands among the draw's own commands.
        fake(game::gfx_load_texture, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"texture", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)}});
            const std::uint32_t at = u32_at(game::variables::display_list_pointer);
            put_u32(at, 0xC5000000);
            put_u32(game::variables::display_list_pointer, at + 8);
        });
    }

    // Records the registers from `from` up to `registers` - 1.
    void log(MipsFunction f, std::string name, unsigned registers, unsigned from = 0) {
        fake(f, [this, name, registers, from](std::uint8_t*, MipsContext* c) {
            Args a;
            for (unsigned i = from; i < registers; ++i) a.push_back(vexo::arg_u32(c, i));
            calls.push_back({name, a});
        });
    }
    // Returns the first recorded call of that name; if there is none, the test fails and an empty
    // call is returned.
    const Call& find(const std::string& name) const {
        for (const Call& c : calls)
            if (c.name == name) return c;
        static const Call none;
        ADD_FAILURE() << "no call " << name;
        return none;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.name);
        return out;
    }

    void draw() { call(game::fx_draw_ground_mark, {e, 0x80570000}); }

    std::uint32_t e = 0;
    std::uint32_t pool_unit = unit;
    // hit and ground decide what the ray fake reports.
    bool hit = true;
    float ground = 2.0f;
    std::vector<Call> calls;
};

TEST_F(FxGroundMark, AMarkLiesOnTheSurfaceBelowTheElement) {
    draw();
    ASSERT_EQ(names(), (std::vector<std::string>{"ray", "dir", "mul", "bound", "to matrix", "scale", "translate", "fixed",
                                                 "texture"}));
    // From 11 (1 above) down to -39, the body's own direction cleared.
    EXPECT_EQ(calls[0].args, (Args{fb(3.0f), fb(-39.0f), fb(-4.0f), 0x80126E20, fb(11.0f), 0}));
    EXPECT_EQ(calls[1].args, Args{gm::hit_normal});
    EXPECT_EQ(calls[2].args, (Args{fb(0.25f), 0, 0, fb(0.75f)}));  // (sin a, 0, 0, cos a)
    // The bound is centred on the element's x and z, at the hit height 2.
    EXPECT_EQ(calls[3].args, (Args{fb(3.0f), fb(2.0f), fb(-4.0f), fb(20000.0f)}));
    // h = 8: size 1.5 * 2 * 2 = 6, less 8 * 0.25 = 4; alpha 200 - 32 = 168.
    EXPECT_EQ(calls[5].args, (Args{fb(4.0f), fb(1.0f), fb(4.0f)}));
    EXPECT_EQ(calls[6].args, (Args{fb(3.0f), fb(2.0f), fb(-4.0f)}));
    EXPECT_EQ(calls[7].args, Args{unit});
    EXPECT_EQ(calls[8].args, (Args{unit, 1, 168}));
    // Two commands come before the texture's marker and two after, making five 8-byte commands,
    // hence the pointer ends 40 bytes on.
    const std::uint32_t expected[] = {0xE7000000, 0, 0xE3000A01, 0x100000, 0xC5000000, 0, 0xE7000000, 0, 0xE3000A01, 0};
    for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(u32_at(list + 4 * i), expected[i]) << i;
    EXPECT_EQ(u32_at(game::variables::display_list_pointer), list + 40);
}

TEST_F(FxGroundMark, SizeAndAlphaByHeightModelAndLife) {
    struct Case {
        float ground, age;
        std::uint32_t def_flags, model;
        float size;
        std::uint32_t alpha;
    };
    // With y at 10, h is 10 minus the ground. The size is 6 (18 for a model) less h * 0.25, held
    // between 0 and that full size. The alpha is 200 - 4h, held between 0 and 180, and with flag
    // 0x1 it is scaled by the remaining life: 168 * 15/20 = 126.
    const Case cases[] = {
        {9.0f, 0.0f, 0, 0, 5.75f, 180},          // h = 1: alpha 196 held at its cap
        {-50.0f, 0.0f, 0, 0, 0.0f, 0},           // h = 60: both held at 0
        {2.0f, 0.0f, 0, 1, 16.0f, 168},          // a model's mark is three times as large
        {2.0f, 5.0f, 0x1, 0, 4.0f, 126},         // fading with life
        {14.0f, 0.0f, 0, 0, 6.0f, 180},          // below the hit: never larger than its full size
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.ground << " " << k.model);
        // Each case starts from a fresh display list and call log; word 0 of the definition holds
        // its flags.
        calls.clear();
        put_u32(game::variables::display_list_pointer, list);
        ground = k.ground;
        put_f32(e + el::age, k.age);
        put_u32(definition, k.def_flags);
        put_u32(definition + game::effect::draw_pass::def_model, k.model);
        draw();
        EXPECT_EQ(find("scale").args, (Args{fb(k.size), fb(1.0f), fb(k.size)}));
        EXPECT_EQ(find("texture").args[2], k.alpha);
    }
}

// With no hit, only the ray is cast and the list stays untouched. With no matrix unit, not even
// the ray is cast, so the unit is taken before the ray.
TEST_F(FxGroundMark, NoMarkWithoutAMatrixUnitOrAHit) {
    hit = false;
    draw();
    EXPECT_EQ(names(), std::vector<std::string>{"ray"});
    EXPECT_EQ(u32_at(game::variables::display_list_pointer), list);
    calls.clear();
    hit = true;
    pool_unit = 0;
    draw();
    EXPECT_TRUE(calls.empty());
}

}  // namespace fx_ground_mark_test
