// Health of a large record, its maxima and small counter, the timed blocks and the derived
// float factors.

#include <bit>
#include <cstdint>

#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using game::math::bits;
namespace big = game::bigrec;

// Percentage applied to the type record's word at 0x1C for the maximum outside mode 0: 150 × 50 /
// 100 = 75.
constexpr std::uint32_t percentage = 0x80124EA8;
// Factor the raise amount is multiplied by before it is added to health.
constexpr std::uint32_t raise_factor = 0x800FE1B0;

class HealthTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t record = 0x80300000;
    static constexpr std::uint32_t type = 0x80310000;
    static constexpr std::uint32_t slot = 0x80320000;

    // The large record points at its type record and at a slot; the raise factor starts neutral.
    void SetUp() override {
        GameTest::SetUp();
        put_u32(record + big::type_rec, type);
        put_u32(record + big::sel, slot);
        put_f32(raise_factor, 1.0f);
    }
    void set_mode(std::uint32_t mode) { put_u32(game::play_mode::multiplayer, mode); }
    // Health is fixed point with 8 fraction bits, so a maximum of 100 points is 100 << 8 = 25600.
    std::int32_t health() const { return static_cast<std::int32_t>(u32_at(record + big::value)); }
};

// In mode 0 obj_scaled_value returns the single-player maximum, 80, and bigrec_scaled_or_100
// returns 100. In mode 1 both return the type's 150 scaled by 50 percent, 75.
TEST_F(HealthTest, MaximumByMode) {
    put_u16(record + big::max_health_single, 80);
    put_u32(type + 0x1C, 150);
    put_u32(percentage, 50);
    call(game::obj_scaled_value, {record});
    EXPECT_EQ(v0(), 80u);
    call(game::bigrec_scaled_or_100, {record});
    EXPECT_EQ(v0(), 100u);

    set_mode(1);
    call(game::obj_scaled_value, {record});
    EXPECT_EQ(v0(), 75u);
    call(game::bigrec_scaled_or_100, {record});
    EXPECT_EQ(v0(), 75u);
    // The product is divided as an unsigned word.
    put_u32(type + 0x1C, static_cast<std::uint32_t>(-100));
    put_u32(percentage, 1);
    call(game::obj_scaled_value, {record});
    // -100 as an unsigned word is 0xFFFFFF9C; times 1 and divided by 100 it gives a large positive
    // quotient.
    EXPECT_EQ(v0(), 0xFFFFFF9Cu / 100);
}

// The fixed-point health is compared with the maximum shifted left by 8: 25599 is below 100 points
// and 25600 is not.
TEST_F(HealthTest, BelowMaximumComparesFixedPoint) {
    put_u16(record + big::max_health_single, 100);
    put_u32(record + big::value, (100 << 8) - 1);
    call(game::bigrec_below_max, {record});
    EXPECT_EQ(v0(), 1u);
    put_u32(record + big::value, 100 << 8);
    call(game::bigrec_below_max, {record});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(HealthTest, RaiseUnderEachCap) {
    // Selector -1 caps at the maximum and -2 at 100 points above it; a positive selector is a cap
    // in whole points. test_only asks whether a raise is possible without storing it.
    struct Case {
        std::uint32_t mode;
        std::int32_t health;
        float amount;
        float factor;
        std::int32_t selector;
        std::uint32_t test_only;
        std::uint32_t result;
        std::int32_t stored;
    };
    const Case cases[] = {
        {0, 100 << 8, 50.0f, 1.0f, -1, 1, 0, 100 << 8},     // at the cap, even only testing
        {0, 1000, 50.0f, 1.0f, -1, 1, 1, 1000},             // test only: unchanged
        {0, 100 << 8, 30000.0f, 1.0f, -2, 0, 1, 200 << 8},  // 100 above the maximum
        {0, 1000, 30000.0f, 1.0f, 50, 0, 1, 12800},         // explicit cap in points
        {0, 1000, 2.0f, 1.45f, -1, 0, 1, 1002},             // 2.9 loses its fraction
        {1, 1000, 10.0f, 2.0f, -1, 0, 1, 1020},
        {0, 12800, 10.0f, 1.0f, 50, 0, 0, 12800},
    };
    put_u16(record + big::max_health_single, 100);
    put_u32(type + 0x1C, 100);
    put_u32(percentage, 100);
    for (const Case& c : cases) {
        set_mode(c.mode);
        put_u32(record + big::value, static_cast<std::uint32_t>(c.health));
        // Sentinel: mp_health keeps 7 unless the raise succeeded for real outside mode 0, in which
        // case it mirrors the new health.
        put_u32(record + big::mp_health, 7);
        put_f32(raise_factor, c.factor);
        call(game::bigrec_raise_6e8, {record, bits(c.amount), c.selector, c.test_only});
        EXPECT_EQ(v0(), c.result) << c.health << " selector " << c.selector;
        EXPECT_EQ(health(), c.stored) << c.health << " selector " << c.selector;
        const bool copied = c.mode != 0 && c.result == 1 && c.test_only == 0;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(record + big::mp_health)), copied ? c.stored : 7);
    }
}

TEST_F(HealthTest, CounterKeptAtMostHundred) {
    // Each row is start, addition and result: 90 + 20 and 5 + 0xFFF0 clamp to 100, while 30 + 20
    // stays 50.
    const std::uint32_t cases[][3] = {{90, 20, 100}, {30, 20, 50}, {5, 0xFFF0, 100}, {100, 0, 100}};
    for (const auto& c : cases) {
        put_u16(record + big::capped_value, static_cast<std::uint16_t>(c[0]));
        call(game::bigrec_add_15a8_cap100, {record, c[1]});
        EXPECT_EQ(u16_at(record + big::capped_value), c[2]) << c[0] << " + " << c[1];
    }
}

// Each setter stores its float argument times its own factor, 6 × 0.5 = 3, and zeroes the next two
// words. It keeps the low byte of its third argument, 0x34 of 0x1234, and zeroes the byte after
// it.
TEST_F(HealthTest, TimedBlocksClearAndScale) {
    const struct {
        MipsFunction set;
        std::uint32_t block;
        std::uint32_t factor;
    } blocks[] = {{game::bigrec_set_block_cf8, big::protect_time, 0x800FE170},
                  {game::bigrec_set_block_d08, big::glow_time, 0x800FE174},
                  {game::bigrec_set_block_d18, big::kind_time, 0x800FE178}};
    for (const auto& b : blocks) {
        const std::uint32_t at = record + b.block;
        // The block is filled with 0xFF first so any byte a setter does not write would show up.
        for (std::uint32_t i = 0; i < 16; i += 4) put_u32(at + i, 0xFFFFFFFF);
        put_f32(b.factor, 0.5f);
        call(b.set, {record, bits(6.0f), 0x1234});
        EXPECT_EQ(f32_at(at), 3.0f);
        EXPECT_EQ(u32_at(at + 4), 0u);
        EXPECT_EQ(u32_at(at + 8), 0u);
        EXPECT_EQ(u8_at(at + 0xC), 0x34);
        EXPECT_EQ(u8_at(at + 0xD), 0);
    }
}

TEST_F(HealthTest, BlockD08Test) {
    struct Case {
        float value;
        std::uint32_t mode;
        std::uint8_t slot_flag;
        std::uint32_t result;
    };
    // A time of 0 or below gives 1, as does a NaN time in mode 1. For a positive time, 1 comes
    // back in modes 2 and 4 with the slot byte set, and 0 in mode 0 or 3 or with the byte clear.
    const Case cases[] = {{0.0f, 0, 0, 1}, {-1.0f, 0, 0, 1}, {std::bit_cast<float>(0x7FC00000u), 1, 0, 1},
                          {1.0f, 0, 1, 0}, {1.0f, 2, 1, 1},  {1.0f, 4, 1, 1},
                          {1.0f, 3, 1, 0}, {1.0f, 4, 0, 0}};
    for (const Case& c : cases) {
        put_f32(record + big::glow_time, c.value);
        set_mode(c.mode);
        put_u8(slot, c.slot_flag);
        call(game::bigrec_block_d08_test, {record});
        EXPECT_EQ(v0(), c.result) << c.value << " mode " << c.mode << " flag " << int{c.slot_flag};
    }
}

// obj_type_scaled_f8 returns the type float at 0xF8 times 0.5, giving 2. bigrec_type_scaled_f8_b
// multiplies the same float by 0.25, or by 3 once second_factor is nonzero, giving 1 or 12.
TEST_F(HealthTest, TypeScaledFactors) {
    put_f32(type + 0xF8, 4.0f);
    put_f32(0x800FE15C, 0.5f);
    put_f32(0x800FE160, 9.0f);
    put_f32(0x800FE1B4, 0.25f);
    put_f32(0x800FE1B8, 3.0f);
    put_f32(0x800FE1BC, 7.0f);
    call(game::obj_type_scaled_f8, {record});
    EXPECT_EQ(f0(), 2.0f);
    call(game::bigrec_type_scaled_f8_b, {record});
    EXPECT_EQ(f0(), 1.0f);
    put_u32(record + big::second_factor, 1);
    call(game::bigrec_type_scaled_f8_b, {record});
    EXPECT_EQ(f0(), 12.0f);

    // Without a type record both fall back to their own constants, 9 and 7.
    put_u32(record + big::type_rec, 0);
    call(game::obj_type_scaled_f8, {record});
    EXPECT_EQ(f0(), 9.0f);
    call(game::bigrec_type_scaled_f8_b, {record});
    EXPECT_EQ(f0(), 7.0f);
}

// With a type record the value is whatever util_1361 returns for the record. Without one it is the
// constant 5.5 and util_1361 is not called.
TEST_F(HealthTest, TypeValueIsTheHeightByKind) {
    put_f32(0x800FE164, 5.5f);
    std::uint32_t asked = 0;
    fake(game::util_1361, [&asked](std::uint8_t*, MipsContext* c) {
        asked = vexo::arg_u32(c, 0);
        game::math::return_f32(c, 8.25f);
    });
    call(game::bigrec_type_value, {record});
    EXPECT_EQ(f0(), 8.25f);
    EXPECT_EQ(asked, record);
    asked = 0;
    put_u32(record + big::type_rec, 0);
    call(game::bigrec_type_value, {record});
    EXPECT_EQ(f0(), 5.5f);
    EXPECT_EQ(asked, 0u);
}

TEST_F(HealthTest, SmoothingStepsTowardsTheRegionValue) {
    constexpr std::uint32_t region = 0x80330000;
    std::uint32_t answer = region;
    fake(game::obj_rec136,
         [&answer](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(answer)); });
    put_f64(0x800FE1C0, 0.25);
    put_f32(region + 0x30, 10.0f);
    put_f32(record + big::smoothed_value, 2.0f);
    call(game::bigrec_smooth_e94, {record, record});
    EXPECT_EQ(f32_at(record + big::smoothed_value), 4.0f);
    answer = 0;
    call(game::bigrec_smooth_e94, {record, record});
    EXPECT_EQ(f32_at(record + big::smoothed_value), 4.0f);
}

class SpeedTest : public HealthTest {
protected:
    static constexpr std::uint32_t body = 0x80340000;
    static constexpr std::uint32_t other = 0x80350000;
    // Player state 2 selects the normal path; kind_bits is what the faked obj_kind1_low_bits
    // reports.
    void SetUp() override {
        HealthTest::SetUp();
        put_f32(0x800FE1C8, 0.125f);
        put_f64(0x800FE1D0, 3.0);
        put_f64(0x800FE1D8, 5.0);
        put_f32(0x80165A78, 2.0f);
        put_u32(body + big::type_rec, type);
        put_f32(type + 0x20, 1.5f);
        put_f32(other + 0x34, 10.0f);
        put_u32(record + big::player_state, 2);
        fake(game::obj_kind1_low_bits, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, kind_bits); });
    }
    // Every speed check runs the full update with the record, the body and the optional other
    // record, then reads the stored factor.
    float speed() {
        call(game::bigrec_update_speed_e98, {record, body, other});
        return f32_at(record + big::speed_factor);
    }
    std::int32_t kind_bits = 0;
};

// Player state 1 gives the fixed 0.125 whatever the kind bits say.
TEST_F(SpeedTest, FixedBeforePlay) {
    put_u32(record + big::player_state, 1);
    kind_bits = 1;
    EXPECT_EQ(speed(), 0.125f);
}

// The plain speed is the type float 1.5; kind bits of 1 give 15, ten times it, which matches
// other's float at 0x34. With no other record the result falls back to 1.5.
TEST_F(SpeedTest, ModeFactorsAndOptionalRecord) {
    EXPECT_EQ(speed(), 1.5f);
    kind_bits = 1;
    EXPECT_EQ(speed(), 15.0f);
    put_u32(body + 0x38, 2);  // low bits set: the optional record is not consulted
    EXPECT_EQ(speed(), 1.5f);
    put_u32(body + 0x38, 0);
    kind_bits = 0;
    // Halfword bit 0x800 of the other record gives the 15 result even with the kind bits clear.
    put_u16(other + 0x56, 0x800);
    EXPECT_EQ(speed(), 15.0f);
    call(game::bigrec_update_speed_e98, {record, body, 0});
    EXPECT_EQ(f32_at(record + big::speed_factor), 1.5f);

    put_u16(other + 0x56, 0);
    // In mode 1 the speed doubles to 3 unless a kind time is running, which gives 15 again. Mode 4
    // with the slot byte set gives 9.
    set_mode(1);
    EXPECT_EQ(speed(), 3.0f);
    put_f32(record + big::kind_time, 1.0f);
    EXPECT_EQ(speed(), 15.0f);
    set_mode(4);
    put_u8(slot, 1);
    EXPECT_EQ(speed(), 9.0f);
}

}  // namespace
