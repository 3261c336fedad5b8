// The Euler-angle order conversions: the output angles composed in the output order give
// the input rotation, the pairs of conversions return the input angles, the gimbal case
// sets its outer angle to exactly 0, and an arcsine argument pushed beyond the clamp gives
// the arcsine of the limit, never a NaN.

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "math_library_fixture.hpp"

namespace routines_test {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Multiplies a by b as 3x3 matrices; each element of the zero-initialised m sums row i of a
// against column j of b.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}
// A rotation about x by a radians; the y and z builders follow the same pattern, so each maps an
// axis vector by the usual right-hand rule.
Matrix rotation_x(double a) { return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}}; }
Matrix rotation_y(double b) { return {{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}}; }
Matrix rotation_z(double c) { return {{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}}; }

struct EulerAngles {
    float x, y, z;
};

// Each name reads left to right as the factors appear in compose: zyx builds Rz·Ry·Rx, so the x
// rotation acts on a vector first.
enum class Order { zyx, yxz, yzx };

// The rotation of the angles composed in an order, the right-most factor applied first.
Matrix compose(const EulerAngles& a, Order order) {
    // Every enumerator returns from the switch, so the empty matrix at the end is reached only for
    // a value outside the enum.
    switch (order) {
        case Order::zyx:
            return product(rotation_z(a.z), product(rotation_y(a.y), rotation_x(a.x)));
        case Order::yxz:
            return product(rotation_y(a.y), product(rotation_x(a.x), rotation_z(a.z)));
        case Order::yzx:
            return product(rotation_y(a.y), product(rotation_z(a.z), rotation_x(a.x)));
    }
    return {};
}

// Ties a routine to the order of the angles it reads and the order of the angles it writes;
// constants is the base of four floats at offsets 0, 4, 8 and 12, as write_limits stores them.
struct Conversion {
    MipsFunction routine;
    Order from;
    Order to;
    std::uint32_t constants;  // upper clamp, lower clamp, upper band, lower band
};
// Built once on first use; the clamp test pairs these entries with its middles array by position,
// so their order matters.
const std::vector<Conversion>& conversions() {
    static const std::vector<Conversion> all = {
        {game::math_euler_zyx_to_yxz, Order::zyx, Order::yxz, 0x800F49C8},
        {game::math_euler_zyx_to_yzx, Order::zyx, Order::yzx, 0x800F49D8},
        {game::math_euler_yzx_to_zyx, Order::yzx, Order::zyx, 0x800F49E8},
        {game::math_euler_yxz_to_zyx, Order::yxz, Order::zyx, 0x800F49F8},
    };
    return all;
}

class EulerOrderTest : public MathLibraryTest {
protected:
    // The scratch area holds the three angles at offsets 0, 4 and 8, then a guard word at offset
    // 12.
    static constexpr std::uint32_t triple = 0x80500000;
    static constexpr double accuracy = 2e-5;

    // Every conversion starts with clamps of ±1 and bands of ±1e-3; only the last test lowers a
    // clamp.
    void SetUp() override {
        MathLibraryTest::SetUp();
        write_trig_constants();
        for (const Conversion& c : conversions()) write_limits(c.constants, 1.0f);
    }
    void write_limits(std::uint32_t at, float clamp) {
        put_f32(at, clamp);
        put_f32(at + 4, -clamp);
        put_f32(at + 8, 1e-3f);
        put_f32(at + 12, -1e-3f);
    }
    // The routine receives a pointer to the triple as its only argument and converts in place; the
    // guard word shows whether it wrote past the third float.
    EulerAngles convert(MipsFunction routine, const EulerAngles& in) {
        put_f32(triple, in.x);
        put_f32(triple + 4, in.y);
        put_f32(triple + 8, in.z);
        put_u32(triple + 12, 0xA5A5A5A5);
        call(routine, {triple});
        EXPECT_EQ(u32_at(triple + 12), 0xA5A5A5A5u) << "only the three floats are written";
        return {f32_at(triple), f32_at(triple + 4), f32_at(triple + 8)};
    }
    // Rotations are compared rather than angles because different angle triples can give the same
    // matrix, for example near the gimbal case.
    static void expect_same_rotation(const Matrix& a, const Matrix& b, const char* what) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-4) << what << " element " << i << j;
    }
};

// The inputs include the zero rotation and outer angles near ±3, close to a half turn; every
// middle angle stays below 1.3 in magnitude.
const std::vector<EulerAngles> euler_inputs = {
    {0.3f, 0.2f, 0.1f},  {-1.0f, 0.7f, 2.0f},  {2.5f, -1.2f, -2.8f}, {0.0f, 0.0f, 0.0f},
    {-2.9f, 1.3f, 0.4f}, {1.2f, -0.5f, -1.7f}, {3.0f, 0.05f, -3.0f},
};

TEST_F(EulerOrderTest, OutputAnglesComposedInTheOutputOrderGiveTheInputRotation) {
    for (const Conversion& c : conversions())
        for (const EulerAngles& in : euler_inputs) {
            const EulerAngles out = convert(c.routine, in);
            expect_same_rotation(compose(out, c.to), compose(in, c.from), "");
        }
}

// Each pair goes from zyx to another order and back, so two conversions add their error; the bound
// is ten times accuracy, that is 2e-4.
TEST_F(EulerOrderTest, ConversionsThereAndBackReturnTheInputAngles) {
    const std::pair<MipsFunction, MipsFunction> pairs[] = {
        {game::math_euler_zyx_to_yzx, game::math_euler_yzx_to_zyx},
        {game::math_euler_zyx_to_yxz, game::math_euler_yxz_to_zyx},
    };
    for (const auto& [there, back] : pairs)
        for (const EulerAngles& in : euler_inputs) {
            const EulerAngles round = convert(back, convert(there, in));
            EXPECT_NEAR(round.x, in.x, accuracy * 10) << in.x << " " << in.y << " " << in.z;
            EXPECT_NEAR(round.y, in.y, accuracy * 10) << in.x << " " << in.y << " " << in.z;
            EXPECT_NEAR(round.z, in.z, accuracy * 10) << in.x << " " << in.y << " " << in.z;
        }
}

// With the middle angle at a quarter turn, the outer angles in the output order are no longer
// separable. Zero names the angle that must be exactly 0, and whole names the angle that takes the
// combined turn, for example -0.4 for zyx to yxz.
TEST_F(EulerOrderTest, GimbalCaseSetsTheListedOuterAngleToExactlyZero) {
    struct Case {
        MipsFunction routine;
        EulerAngles in;
        // Pointers to members, read as out.*zero, let one loop check a different component for
        // each routine.
        float EulerAngles::*zero;
        float EulerAngles::*whole;
        float whole_angle;
    };
    const float quarter = pi / 2;
    const std::vector<Case> cases = {
        {game::math_euler_zyx_to_yxz, {quarter, 0.4f, 0}, &EulerAngles::y, &EulerAngles::z, -0.4f},
        {game::math_euler_zyx_to_yzx, {0.4f, 0, quarter}, &EulerAngles::y, &EulerAngles::x, 0.4f},
        {game::math_euler_yzx_to_zyx, {0.4f, quarter, 0}, &EulerAngles::z, &EulerAngles::x, -0.4f},
        {game::math_euler_yxz_to_zyx, {0.4f, quarter, 0}, &EulerAngles::z, &EulerAngles::x, 0.4f},
    };
    for (const Case& c : cases) {
        const EulerAngles out = convert(c.routine, c.in);
        // Exact equality, so an angle that is only nearly zero fails.
        EXPECT_EQ(out.*c.zero, 0.0f);
        EXPECT_NEAR(out.*c.whole, c.whole_angle, 1e-4);
    }
}

TEST_F(EulerOrderTest, ArcsineArgumentBeyondTheClampNeverGivesANaN) {
    // Near the gimbal case float error pushes the argument past one; at a clamp of 0.5 it
    // lies beyond it for any middle angle above a twelfth of a turn.
    const std::vector<EulerAngles> near_gimbal = {
        {pi / 2, 0.4f, 0}, {0.4f, 0, pi / 2}, {0.4f, pi / 2, 0}, {-pi / 2, 1.0f, 0.3f}, {0.3f, -pi / 2, 0.2f},
    };
    // These calls use the default clamp of 1.0 from SetUp.
    for (const Conversion& c : conversions())
        for (const EulerAngles& in : near_gimbal) {
            const EulerAngles out = convert(c.routine, in);
            EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.y) || std::isnan(out.z));
        }
    // Inputs whose arcsine argument lies near +-0.93: the middle angle is the arcsine of 0.5.
    struct Middle {
        EulerAngles in;
        float EulerAngles::*angle;
    };
    const Middle middles[] = {
        {{1.2f, 0, 0}, &EulerAngles::x},
        {{0.3f, 0, 1.2f}, &EulerAngles::z},
        {{0.3f, 1.2f, 0}, &EulerAngles::y},
        {{0.3f, 1.2f, 0}, &EulerAngles::y},
    };
    // The expected value comes from the game's own arcsine, so EXPECT_FLOAT_EQ compares like with
    // like.
    const float sixth = call_f(game::math_fasin, 0.5f);
    // Index i pairs conversions()[i] with middles[i], so both lists must keep the same order and
    // length. Each clamp is lowered to 0.5 just before its routine runs.
    for (std::size_t i = 0; i < conversions().size(); ++i) {
        write_limits(conversions()[i].constants, 0.5f);
        const EulerAngles out = convert(conversions()[i].routine, middles[i].in);
        // Only the magnitude is compared, so either sign of the clamped argument passes.
        EXPECT_FLOAT_EQ(std::fabs(out.*middles[i].angle), sixth) << i;
    }
}

}  // namespace
}  // namespace routines_test
