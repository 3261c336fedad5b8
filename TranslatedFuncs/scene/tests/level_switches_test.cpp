// Switch ids of level pieces, the large record's switch bit set, and the pulse decay.

#include <gtest/gtest.h>

#include <cstdint>

#include "world_pass_fixture.hpp"

namespace {

class LevelSwitchesTest : public scene_test::WorldPassFixture {
protected:
    // Ten words of switch bits inside the owner record.
    static constexpr std::uint32_t switch_bits = owner + 0xBDC;
    // Type-record flag, in the word at +4, without which a model is not switched.
    static constexpr std::uint32_t switchable = 0x1000;
    // Type-record flag that scene_switch_set sets for on and clears for off.
    static constexpr std::uint32_t shown = 0x100;

    // A nonzero `set` sets the id's bit; zero clears it.
    void set_bit(std::uint32_t id, std::uint32_t set) { call(game::bigrec_switch_bit_set, {id, set, owner}); }

    void fake_first_large_record(std::uint32_t record) {
        // Stands in for the first-large-record lookup: it checks the single argument and returns
        // `record`, where 0 means none.
        fake(game::obj_get_34, [record](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x80164770u);
            vexo::return_s32(c, static_cast<std::int32_t>(record));
        });
    }
};

struct SwitchBitCase {
    std::uint32_t id;
    std::uint32_t word;
    std::uint32_t bit;
};

// Each id reaches one bit of one word: 5033 and 5065 both land on bit 0 of word 5, and 5100 lands
// on bit 3, since 5100 - 5033 = 67 and 67 mod 32 = 3.
TEST_F(LevelSwitchesTest, SwitchIdsMapOntoTheirWordAndBit) {
    const SwitchBitCase cases[] = {
        {5001, 0, 0}, {5032, 0, 31}, {5033, 5, 0},  {5064, 5, 31}, {5065, 5, 0},  {5100, 5, 3},
        {5101, 1, 0}, {5232, 2, 31}, {5333, 8, 0},  {5401, 4, 0},  {5433, 9, 0},  {5449, 9, 16},
    };
    for (const SwitchBitCase& c : cases) {
        SCOPED_TRACE(c.id);
        // The 0xA5 pattern makes both a set and a clear visible, and it shows any write to a wrong
        // word.
        for (std::uint32_t w = 0; w < 10; ++w) put_u32(switch_bits + 4 * w, 0xA5A5A5A5);
        set_bit(c.id, 7);
        for (std::uint32_t w = 0; w < 10; ++w)
            EXPECT_EQ(u32_at(switch_bits + 4 * w), w == c.word ? (0xA5A5A5A5 | 1u << c.bit) : 0xA5A5A5A5) << w;
        set_bit(c.id, 0);
        EXPECT_EQ(u32_at(switch_bits + 4 * c.word), 0xA5A5A5A5 & ~(1u << c.bit));
    }
}

TEST_F(LevelSwitchesTest, IdsWithoutABitLeaveTheSetAlone) {
    // Ids below 5001 or above 5449 have no bit here, and a set request with them must leave all
    // ten words at zero.
    for (const std::uint32_t id : {0u, 60u, 5000u, 5450u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        set_bit(id, 1);
        for (std::uint32_t w = 0; w < 10; ++w) EXPECT_EQ(u32_at(switch_bits + 4 * w), 0u);
    }
}

TEST_F(LevelSwitchesTest, NoLoadedCellAnswersMinusOne) {
    fake_first_large_record(0);
    call(game::scene_switch_set, {5001, 1});
    // Without a first large record, the call answers -1.
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
}

// Only 1 turns pieces on; the models with the id and the switchable bit are counted and the
// first large record keeps the switch in mode 0.
TEST_F(LevelSwitchesTest, SwitchingTurnsTheSwitchableModelsOfTheIdOnOrOff) {
    const Cell a = load_cell(3, 0);
    const Cell b = load_cell(1, 0);
    const std::uint32_t lever = type_record(piece | switchable);
    const std::uint32_t other_lever = type_record(piece | switchable);
    const std::uint32_t fixed = type_record(piece | shown);
    // lever's record is shared by models in both cells, so two models count for id 5040; fixed
    // lacks the switchable bit, and other_lever carries id 5041.
    put_model(a.models[0], lever, 0, 5040);
    put_model(a.models[1], fixed, 0, 5040);
    put_model(a.models[2], other_lever, 0, 5041);
    put_model(b.models[0], lever, 0, 5040);
    fake_first_large_record(owner);

    struct Case {
        std::uint32_t on;
        bool shown;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.on);
        // The count of matching switchable models stays 2 whether the call turns the switch on or
        // off.
        call(game::scene_switch_set, {5040, c.on});
        EXPECT_EQ(v0(), 2u);
        EXPECT_EQ((u32_at(lever + 4) & shown) != 0, c.shown);
        // Id 5040 maps to bit 7 of word 5 (5040 - 5033 = 7), which follows the shown flag.
        EXPECT_EQ((u32_at(switch_bits + 4 * 5) & 1u << 7) != 0, c.shown);
    }
    EXPECT_EQ(u32_at(other_lever + 4), piece | switchable);
    EXPECT_EQ(u32_at(fixed + 4), piece | shown);
}

TEST_F(LevelSwitchesTest, AModelWithoutATypeRecordIsNotSwitched) {
    const Cell a = load_cell(2, 0);
    const std::uint32_t lever = type_record(piece | switchable);
    // A model with type record 0 is skipped and not counted.
    put_model(a.models[0], 0, 0, 5040);
    put_model(a.models[1], lever, 0, 5040);
    fake_first_large_record(owner);
    call(game::scene_switch_set, {5040, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(lever + 4), piece | switchable | shown);
}

TEST_F(LevelSwitchesTest, OutsideModeZeroNoLargeRecordKeepsTheSwitch) {
    const Cell a = load_cell(1, 0);
    const std::uint32_t lever = type_record(piece | switchable);
    put_model(a.models[0], lever, 0, 5001);
    // With mode word 2, the call switches models but never asks for a large record, so the switch
    // bits stay zero.
    put_u32(mode_word, 2);
    fake(game::obj_get_34, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "no large record is asked for"; });
    call(game::scene_switch_set, {5001, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(lever + 4), piece | switchable | shown);
    EXPECT_EQ(u32_at(switch_bits), 0u);
}

class PulseDecayTest : public scene_test::WorldPassFixture {
protected:
    // Value that scene_pulse_decay steps each call.
    static constexpr std::uint32_t pulse = world + 0x1D418;
    // Anchor object; while it is zero, a call searches instead of stepping.
    static constexpr std::uint32_t anchor = world + 0x1D41C;

    void SetUp() override {
        WorldPassFixture::SetUp();
        put_f32(0x80104E78, 1.0f);    // frame time
        put_f32(0x800FAE5C, 0.25f);   // rest value from above
    }
};

TEST_F(PulseDecayTest, StepsTowardRestFromAboveAndZeroFromBelow) {
    struct Case {
        float before, dt, after;
    };
    // Steps are 1 per unit of frame time: values above 0.25 fall toward it and stop there, a
    // positive value below it (0.1) is raised to 0.25, negative values rise toward 0 without
    // passing it, and 0 stays.
    const Case cases[] = {
        {-0.5f, 1.0f, 0.0f}, {-3.0f, 1.0f, -2.0f}, {3.0f, 1.0f, 2.0f},
        {1.0f, 1.0f, 0.25f}, {0.1f, 0.5f, 0.25f},  {0.0f, 1.0f, 0.0f},
    };
    // A nonzero anchor, so each call steps rather than searches.
    put_u32(anchor, 0x80123450);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        put_f32(0x80104E78, c.dt);
        put_f32(pulse, c.before);
        call(game::scene_pulse_decay, {world});
        EXPECT_EQ(f32_at(pulse), c.after);
    }
}

// Without an anchor a call only looks for one: the first object of kind 12 in each cell, a
// later cell's find replacing an earlier one.
TEST_F(PulseDecayTest, FindsTheAnchorBeforeStepping) {
    const Cell a = load_cell(0, 3);
    const Cell b = load_cell(0, 2);
    const Cell c = load_cell(0, 1);
    const std::uint32_t plain = type_record(piece, 11);
    const std::uint32_t anchor_kind = type_record(piece, 12);
    put_u32(a.objects[0] + 0x18, plain);
    put_u32(a.objects[1] + 0x18, anchor_kind);
    put_u32(a.objects[2] + 0x18, anchor_kind);
    put_u32(b.objects[0] + 0x18, plain);
    put_u32(b.objects[1] + 0x18, anchor_kind);
    put_u32(c.objects[0] + 0x18, plain);
    put_f32(pulse, 2.0f);

    // The first call only stores b's kind-12 object and leaves the pulse at 2.0; the second steps
    // it down by SetUp's frame time of 1.0.
    call(game::scene_pulse_decay, {world});
    EXPECT_EQ(u32_at(anchor), b.objects[1]);
    EXPECT_EQ(f32_at(pulse), 2.0f);
    call(game::scene_pulse_decay, {world});
    EXPECT_EQ(f32_at(pulse), 1.0f);
}

TEST_F(PulseDecayTest, ZeroPulseLooksForNothing) {
    const Cell a = load_cell(0, 1);
    put_u32(a.objects[0] + 0x18, type_record(piece, 12));
    // A zero pulse skips the search, so the anchor stays 0.
    call(game::scene_pulse_decay, {world});
    EXPECT_EQ(u32_at(anchor), 0u);
}

}  // namespace
