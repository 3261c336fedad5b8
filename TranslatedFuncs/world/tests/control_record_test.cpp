// The control record: values and masks by control scheme, clearing, the type restriction
// and the mask bit swap.

#include <cstdint>

#include "../control_records.hpp"
#include "../large_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

namespace cr = game::control;

// Scratch addresses for the control record, its input block, the player record and the slot. SetUp
// chains them so ctl_map_input reaches scheme entry scheme_index through the player's sel slot.
constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t input = 0x80300100;
constexpr std::uint32_t player = 0x80310000;
constexpr std::uint32_t slot = 0x80320000;
constexpr std::uint32_t frame_time = 0x80104E78;
constexpr std::uint32_t scheme_index = 2;
constexpr std::uint32_t scheme = cr::scheme::table + cr::scheme::entry_size * scheme_index;

class ControlRecordTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(player + game::bigrec::sel, slot);
        put_u8(slot + cr::slot_scheme_index, scheme_index);
        // ctl_map_input reads the buttons and stick through this pointer in the record.
        put_u32(record + cr::input_record, input);
        // The rate s: (0 + 1 x (3 x 1 - 1)) x (0.5 x 1 x (1 - 0 x lowering)) = 1.
        put_u8(scheme + cr::scheme::q_rate_step, 3);
        put_f32(0x800F9B30, 1.0f);
        put_f32(0x800F9B34, 1.0f);
        put_f64(0x800F9B38, 1.0);
        put_f32(0x800F9B40, 0.0f);
        put_f64(0x800F9B48, 1.0);
        put_f64(0x800F9B50, 0.0);
        put_f32(frame_time, 0.5f);
        // Mode 0.
        put_f32(0x800F9B58, 3.0f);
        put_f32(0x800F9B5C, -3.0f);
        put_f32(0x800F9B60, 0.5f);
        put_f32(0x800F9B64, 7.0f);
        put_f32(0x800F9B68, -7.0f);
        put_f32(0x800F9B6C, 0.125f);
        put_f32(0x800F9B70, 0.25f);
        put_f64(0x800F9B78, 10.0);
        put_f32(0x800F9B80, 9.0f);
        put_f64(0x800F9B88, -10.0);
        put_f32(0x800F9B90, -9.0f);
        // Mode 1.
        put_f32(0x800F9B94, 0.25f);
        put_f32(0x800F9B98, 5.0f);
        put_f32(0x800F9B9C, -5.0f);
        put_f32(0x800F9BA0, 0.5f);
        put_f64(0x800F9BA8, 2.0);
        put_f64(0x800F9BB0, 4.0);
        put_f32(0x800F9BB8, 3.5f);
        put_f64(0x800F9BC0, 2.0);
        put_f64(0x800F9BC8, -4.0);
        put_f32(0x800F9BD0, -3.5f);
        put_f64(0x800F9BD8, 0.5);
        put_f32(0x800F9BE0, 0.0f);
        // Buttons: 0x8000 -> bits 0x1 and 0x8, 0x4000 -> 0x2, 0x1000 -> 0x100.
        const std::uint32_t table[] = {0x8000, 0x9, 0x4000, 0x2, 0x1000, 0x100, 0, 0};
        // Four (button, bits) pairs with a zero pair at the end; the comment above gives the
        // mapping used in the expectations.
        for (std::uint32_t i = 0; i < 8; ++i) put_u32(cr::button_table + 4 * i, table[i]);
    }
    // Writes all four scheme flags each time, so a case never inherits flags from the previous
    // one.
    void set_scheme(std::uint8_t mode, bool raw = false, bool invert = false, bool stick_q = false) {
        put_u8(scheme + cr::scheme::mode, mode);
        put_u8(scheme + cr::scheme::raw_buttons, raw ? 1 : 0);
        put_u8(scheme + cr::scheme::invert_q, invert ? 1 : 0);
        put_u8(scheme + cr::scheme::stick_drives_q, stick_q ? 1 : 0);
    }
    void set_input(std::uint32_t buttons1, std::int8_t x, std::int8_t y) {
        put_u32(input + cr::input::buttons, buttons1);
        put_u8(input + cr::input::stick_x, static_cast<std::uint8_t>(x));
        put_u8(input + cr::input::stick_y, static_cast<std::uint8_t>(y));
    }
    // Runs one frame of ctl_map_input from a given Q and returns the new Q. Each call is a
    // separate frame.
    float q_after(float q) {
        put_f32(record + cr::q, q);
        call(game::ctl_map_input, {record, player});
        return f32_at(record + cr::q);
    }
    std::uint32_t mask(std::uint32_t i) const { return u32_at(record + cr::masks + 4 * i); }
};

// Every word is filled with the bits of 1.0f first, so any word left unwritten would stay
// non-zero. With ai_driven set, the pressed button and stick still give all zeros, except for
// input_record.
TEST_F(ControlRecordTest, SwitchedOffControlsZeroEverythingButTheInputAddress) {
    for (std::uint32_t field = 0; field < cr::size; field += 4) put_u32(record + field, 0x3F800000);
    put_u32(player + game::bigrec::ai_driven, 1);
    set_scheme(0);
    set_input(0x8000, 40, 40);
    call(game::ctl_map_input, {record, player});
    for (std::uint32_t field = 0; field < cr::size; field += 4) {
        EXPECT_EQ(u32_at(record + field), field == cr::input_record ? 0x3F800000u : 0u) << field;
    }
}

// Input word 0 is 0x9000 and word 1 is 0x4000. Word 4 is 0x1001 and word 2 stays 0. In modes 0 and
// 1, 0x9000 = 0x8000 | 0x1000 maps to 0x9 | 0x100 = 0x109, and 0x1001 gives 0x100 because 0x1 has
// no table entry. Raw schemes and mode 2 copy the words unchanged.
TEST_F(ControlRecordTest, ButtonsAreTranslatedUnlessTheSchemeTakesThemRaw) {
    put_u32(input + cr::input::buttons + 4, 0x4000);
    put_u32(input + cr::input::buttons + 16, 0x1001);
    struct Case {
        std::uint8_t mode;
        bool raw;
        std::uint32_t mask1, mask2, mask5;
    };
    for (const Case& c : {Case{0, false, 0x109, 0x2, 0x100}, Case{1, false, 0x109, 0x2, 0x100},
                          Case{0, true, 0x9000, 0x4000, 0x1001}, Case{2, false, 0x9000, 0x4000, 0x1001}}) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << c.raw);
        set_scheme(c.mode, c.raw);
        put_u32(input + cr::input::buttons, 0x9000);
        call(game::ctl_map_input, {record, player});
        EXPECT_EQ(mask(0), c.mask1);
        EXPECT_EQ(mask(1), c.mask2);
        EXPECT_EQ(mask(2), 0u);
        EXPECT_EQ(mask(4), c.mask5);
    }
}

// Button 0x8000 sets mask bits 0x1 and 0x8, which give r = 3 and s = 7. p_cubed and r_cubed are
// the cubes of p and r, and s_copy repeats s.
TEST_F(ControlRecordTest, ModeZeroValuesAndTheirShapedForms) {
    set_scheme(0, false, true);
    set_input(0x8000, -4, 0);  // bits 0x1 and 0x8 in mask 1
    call(game::ctl_map_input, {record, player});
    EXPECT_EQ(f32_at(record + cr::p), -2.0f);
    EXPECT_EQ(f32_at(record + cr::r), 3.0f);
    EXPECT_EQ(f32_at(record + cr::s), 7.0f);
    EXPECT_EQ(f32_at(record + cr::p_cubed), -8.0f);
    EXPECT_EQ(f32_at(record + cr::r_cubed), 27.0f);
    EXPECT_EQ(f32_at(record + cr::s_copy), 7.0f);

    // Button 0x4000 (bit 0x2) turns r to -3 and s to 0. Because invert_q is set, q_shown is the
    // negated Q while Q itself is kept.
    set_input(0x4000, 0, 0);
    EXPECT_EQ(q_after(1.5f), 1.5f);  // stick y at rest keeps Q
    EXPECT_EQ(f32_at(record + cr::q_shown), -1.5f);
    EXPECT_EQ(f32_at(record + cr::r), -3.0f);
    EXPECT_EQ(f32_at(record + cr::s), 0.0f);
}

TEST_F(ControlRecordTest, ModeZeroQAccumulatesWithClampOrFollowsTheStick) {
    set_scheme(0);
    set_input(0, 0, 8);  // + 8 x s x 0.25 = + 2 per frame
    EXPECT_EQ(q_after(1.0f), 3.0f);
    // 9 + 2 = 11 passes the high limit of 10, so Q becomes 9. Likewise 12 becomes 9.
    EXPECT_EQ(q_after(9.0f), 9.0f);  // 11 is above 10: the high value
    EXPECT_EQ(q_after(12.0f), 9.0f);
    set_input(0, 0, 0);
    EXPECT_EQ(q_after(-12.0f), -9.0f);  // clamped even at rest

    // With look_lock set, Q is left exactly as given, with no clamp.
    put_u32(player + game::bigrec::look_lock, 1);
    EXPECT_EQ(q_after(-12.0f), -12.0f);

    // With stick_drives_q set, Q comes from the stick alone and the old value 5 is ignored, unless
    // zoom_state is set.
    set_scheme(0, false, false, true);
    set_input(0, 0, 16);
    EXPECT_EQ(q_after(5.0f), 2.0f);  // 16 x 0.125
    put_u32(player + game::bigrec::zoom_state, 1);
    put_u32(player + game::bigrec::look_lock, 0);
    EXPECT_EQ(q_after(5.0f), 9.0f);  // accumulated (+ 4) and clamped
}

TEST_F(ControlRecordTest, ModeOneQStepsHoldsAndReturnsToRest) {
    set_scheme(1, true, false, true);
    struct Case {
        std::uint32_t buttons;
        std::int8_t stick_y;
        float q, expected;
    };
    // Raw masks: 0x10 hold, 0x8 up by 2 x s (4 is the high limit), 0x4 down, else rest:
    // rate = S x 0.5 x 1 with S = stick y x 0.5, moved toward 0 by rate x 0.5.
    for (const Case& c : {Case{0x18, 0, 1.0f, 1.0f}, Case{0x8, 0, 1.0f, 3.0f}, Case{0x8, 0, 2.5f, 3.5f},
                          Case{0x4, 0, -1.0f, -3.0f}, Case{0x4, 0, -2.5f, -3.5f}, Case{0x0, 8, 3.0f, 2.0f},
                          Case{0x0, -8, 3.0f, 2.0f}, Case{0x0, 0, 3.0f, 3.0f}}) {
        SCOPED_TRACE(testing::Message() << c.buttons << " " << int{c.stick_y} << " " << c.q);
        set_input(c.buttons, 0, c.stick_y);
        EXPECT_EQ(q_after(c.q), c.expected);
    }
    // After the last case with no buttons and no stick, s is 0. Then mask bit 0x1 with stick (12,
    // -6) gives p 3, r 5 and s -3.
    EXPECT_EQ(f32_at(record + cr::s), 0.0f);
    set_input(0x1, 12, -6);
    call(game::ctl_map_input, {record, player});
    EXPECT_EQ(f32_at(record + cr::p), 3.0f);
    EXPECT_EQ(f32_at(record + cr::r), 5.0f);
    EXPECT_EQ(f32_at(record + cr::s), -3.0f);
}

// Mode 2 ignores the stick and buttons for p, s and Q, yet still derives p_cubed (2^3 = 8) and
// s_copy from the kept values.
TEST_F(ControlRecordTest, ModeTwoKeepsTheValues) {
    set_scheme(2);
    put_f32(record + cr::p, 2.0f);
    put_f32(record + cr::s, -1.0f);
    set_input(0x8000, 100, 100);
    EXPECT_EQ(q_after(0.5f), 0.5f);
    EXPECT_EQ(f32_at(record + cr::p), 2.0f);
    EXPECT_EQ(f32_at(record + cr::p_cubed), 8.0f);
    EXPECT_EQ(f32_at(record + cr::s_copy), -1.0f);
}

// rec_clear zeroes every word except input_record. rec_init_clear also zeroes the record, and it
// stores its second argument as input_record.
TEST_F(ControlRecordTest, ClearKeepsTheInputAddressAndInitSetsIt) {
    for (std::uint32_t field = 0; field < cr::size; field += 4) put_u32(record + field, 0xFFFFFFFF);
    call(game::rec_clear, {record});
    for (std::uint32_t field = 0; field < cr::size; field += 4) {
        EXPECT_EQ(u32_at(record + field), field == cr::input_record ? 0xFFFFFFFFu : 0u) << field;
    }
    put_f32(record + cr::q, 4.0f);
    call(game::rec_init_clear, {record, 0x80123450});
    EXPECT_EQ(u32_at(record + cr::q), 0u);
    EXPECT_EQ(u32_at(record + cr::input_record), 0x80123450u);
}

// For types 5, 7 and 24, the first input word keeps 0x3000 of 0xFFFF; for type 6 it keeps 0x1000.
// Every later word keeps only 0x1000. Each mask is ANDed the same way, for example 0x3000 & 0x1F0F
// = 0x1000. Q and s_copy are zeroed.
TEST_F(ControlRecordTest, TypeRestrictionKeepsStartAndForSomeTypesZ) {
    struct Case {
        std::int32_t type;
        std::uint32_t first;
    };
    for (const Case& c : {Case{5, 0x3000}, Case{7, 0x3000}, Case{24, 0x3000}, Case{6, 0x1000}}) {
        SCOPED_TRACE(c.type);
        put_u32(player + game::bigrec::cur_kind, static_cast<std::uint32_t>(c.type));
        for (std::uint32_t i = 0; i < cr::mask_count; ++i) {
            put_u32(input + cr::input::buttons + 4 * i, 0xFFFF);
            put_u32(record + cr::masks + 4 * i, 0x1F0F);
        }
        put_f32(record + cr::q, 2.0f);
        put_f32(record + cr::s_copy, 2.0f);
        call(game::ctl_mask_by_type, {record, player});
        EXPECT_EQ(u32_at(input + cr::input::buttons), c.first);
        EXPECT_EQ(mask(0), c.first & 0x1F0F);
        for (std::uint32_t i = 1; i < cr::mask_count; ++i) {
            EXPECT_EQ(u32_at(input + cr::input::buttons + 4 * i), 0x1000u);
            EXPECT_EQ(mask(i), 0x1000u);
        }
        EXPECT_EQ(f32_at(record + cr::q), 0.0f);
        EXPECT_EQ(f32_at(record + cr::s_copy), 0.0f);
    }
}

TEST_F(ControlRecordTest, SwapBitsExchangesThreeWithSixteenAndTwoWithNineteen) {
    struct Case {
        std::uint32_t in, out;
    };
    // Bits 3 and 16 trade places, as do bits 2 and 19. Others are untouched: 0x10003 has bit 16
    // move to bit 3, giving 0x8 | 0x3 = 0xB. 0x9000C has all four bits set, so it is unchanged.
    for (const Case& c : {Case{0x8, 0x10000}, Case{0x4, 0x80000}, Case{0x10000, 0x8}, Case{0x80000, 0x4},
                          Case{0x9000C, 0x9000C}, Case{0xF0000003u, 0xF0000003u}, Case{0x10003, 0xB}}) {
        call(game::ctl_swap_bits, {c.in});
        EXPECT_EQ(v0(), c.out) << std::hex << c.in;
    }
}

}  // namespace
