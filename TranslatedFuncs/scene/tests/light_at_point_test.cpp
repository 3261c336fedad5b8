// The light record at a point and the small-numbered cell switches, over the loaded cells.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "loaded_cells_fixture.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace {

// SetUp fills the 24 bytes of this record with 0xA0 upward, so a light_at result equal to
// default_bytes() shows that the point got this record rather than a blend.
constexpr std::uint32_t default_light_record = 0x80103310;
// The queried point is three floats written here, and the 24-byte result lands 0x100 further on,
// so input and output never overlap.
constexpr std::uint32_t lit_point = 0x80700000;
constexpr std::uint32_t lit_out = 0x80700100;
// The box spans x 20 to 21 at the bottom corner of the second cell, so the point (20.5, 0.5, 0.5)
// lies inside it.
constexpr scene_test::VolumeBox lit_box{{20.0f, 0.0f, 0.0f}, {21.0f, 1.0f, 1.0f}};

// Runs scene_helper_c over cells added through the fixture, with scene_light_blend replaced by a
// fake that records its arguments, so the tests check which volumes reach the blend rather than
// its arithmetic.
class LightAtPointTest : public scene_test::LoadedCellsFixture {
protected:
    void SetUp() override {
        LoadedCellsFixture::SetUp();
        // Entry i gets 0xA0 + i, so the bytes run from 0xA0 to 0xB7, the same pattern
        // default_bytes() builds.
        for (std::uint32_t i = 0; i < 24; ++i) put_u8(default_light_record + i, static_cast<std::uint8_t>(0xA0 + i));
        // The fake clears blended on each call, so blended always describes the latest blend. When
        // the blend is never reached, blended and blend_out keep their earlier values, which is
        // why the first test can expect blend_out to be 0.
        fake(game::scene_light_blend, [this](std::uint8_t* ram, MipsContext* c) {
            blended.clear();
            const std::uint32_t list = vexo::arg_u32(c, 0);
            // Argument 0 is the list address and argument 1 its count. Each 4-byte word of the
            // list is one volume address.
            for (std::uint32_t i = 0; i < vexo::arg_u32(c, 1); ++i) blended.push_back(vexo::load_u32(ram, list + 4 * i));
            // Arguments 2 and 3 are the point and output addresses, which the tests compare with
            // lit_point and lit_out.
            blend_point = vexo::arg_u32(c, 2);
            blend_out = vexo::arg_u32(c, 3);
        });
    }

    // The output is not cleared before the call, so any byte scene_helper_c leaves unwritten still
    // holds what an earlier call left there.
    std::vector<std::uint8_t> light_at(float x, float y, float z) {
        put_f32(lit_point, x);
        put_f32(lit_point + 4, y);
        put_f32(lit_point + 8, z);
        call(game::scene_helper_c, {world, lit_point, lit_out});
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < 24; ++i) out.push_back(u8_at(lit_out + i));
        return out;
    }

    bool any_volumes() {
        call(game::cells_have_light_volumes, {world});
        return v0() != 0;
    }

    // The volume addresses passed to the most recent fake blend, in list order.
    std::vector<std::uint32_t> blended;
    std::uint32_t blend_point = 0, blend_out = 0;
};

// Builds the same 0xA0 + i pattern that SetUp stores, for comparison with light_at results.
std::vector<std::uint8_t> default_bytes() {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < 24; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return bytes;
}

// Both with no cells and with one cell that has no volumes, the point gets the default record and
// the blend fake is never entered.
TEST_F(LightAtPointTest, WithoutLightVolumesThePointGetsTheDefaultRecord) {
    EXPECT_FALSE(any_volumes());
    EXPECT_EQ(light_at(0.5f, 0.5f, 0.5f), default_bytes());
    add_cell(0.0f, 0.0f, 10.0f, 10.0f, {}, {});
    EXPECT_FALSE(any_volumes());
    EXPECT_EQ(light_at(0.5f, 0.5f, 0.5f), default_bytes());
    EXPECT_EQ(blend_out, 0u);
}

// One cell with a volume turns any_volumes on for the whole world. From then on, a point in the
// cell without volumes also goes through the blend.
TEST_F(LightAtPointTest, OnceAnyLoadedCellHasVolumesTheLightIsBlendedFromTheCellUnderThePoint) {
    add_cell(0.0f, 0.0f, 10.0f, 10.0f, {}, {});
    const std::uint32_t lit = add_cell(20.0f, 0.0f, 30.0f, 10.0f, {}, {light_volume(lit_box)});
    EXPECT_TRUE(any_volumes());

    light_at(20.5f, 0.5f, 0.5f);
    // The only volume passed is the first (k = 0) light volume element of the lit cell's block.
    EXPECT_EQ(blended, std::vector<std::uint32_t>{element(lit, 2, light_volume_size, 0)});
    EXPECT_EQ(blend_point, lit_point);
    EXPECT_EQ(blend_out, lit_out);

    // Under the cell without volumes: a blend of nothing, not the default record.
    const std::vector<std::uint8_t> blended_nothing = light_at(0.5f, 0.5f, 0.5f);
    // An empty list means the blend ran with a count of 0. blend_out equal to lit_out confirms the
    // call happened, and the bytes differing from the default show the default record was not
    // copied out.
    EXPECT_TRUE(blended.empty());
    EXPECT_EQ(blend_out, lit_out);
    EXPECT_NE(blended_nothing, default_bytes());
}

// Type records start at switch_types, 0x40 apart. switch_large is what the obj_get_34 fake
// returns, and request_mode is a word the switch calls set to 1 or 4.
constexpr std::uint32_t switch_types = 0x80720000;
constexpr std::uint32_t switch_large = 0x80730000;
constexpr std::uint32_t switch_object = 0x80740000;
constexpr std::uint32_t request_mode = 0x80128054;

// Two cells hold models tagged with switch ids. Bit 0x100 of the word at +4 of a model's type
// record is read as its shown flag.
class CellSwitchTest : public scene_test::LoadedCellsFixture {
protected:
    void SetUp() override {
        LoadedCellsFixture::SetUp();
        // The fake insists on one fixed argument and returns large. Setting large to 0 makes the
        // switch routines run without that record.
        fake(game::obj_get_34, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x80164770u);
            vexo::return_s32(c, static_cast<std::int32_t>(large));
        });
        // The switching object's type word at +0x18 points at type(9), which starts with bit 0x100
        // set so the switch-on test can see it cleared.
        put_u32(switch_object + 0x18, type(9));
        put_u32(type(9) + 4, 0x100);
        // Cell 0: switch id 63 twice, then 61; cell 1: 63 and 95.
        add_cell(0.0f, 0.0f, 1.0f, 1.0f, {cell_model(63, type(0)), cell_model(63, type(1)), cell_model(61, type(2))},
                         {});
        add_cell(1.0f, 0.0f, 2.0f, 1.0f, {cell_model(63, type(3)), cell_model(95, type(4))}, {});
    }

    // For example, type(9) is switch_types + 0x240.
    static std::uint32_t type(std::uint32_t i) { return switch_types + 0x40 * i; }
    bool shown(std::uint32_t i) const { return (u32_at(type(i) + 4) & 0x100) != 0; }
    // Covers types 0 to 3 only. Type 4 (id 95 in cell 1) is checked on its own with shown(4).
    std::vector<bool> shown_types() const { return {shown(0), shown(1), shown(2), shown(3)}; }

    std::uint32_t large = switch_large;
};

// Switching 3 on shows type 0 (first id-63 model of cell 0) and type 3 (cell 1), but not type 1,
// the second id-63 model. Bit 3 is ORed into the word at +0xBD8 (0x1 becomes 0x9), and the
// object's word at +0x114 gets 0x800.
TEST_F(CellSwitchTest, OnlyTheFirstModelOfEachCellWithTheSwitchChanges) {
    put_u32(switch_large + 0xBD8, 0x1);
    call(game::cell_switch_set, {switch_object, 3, 1});
    EXPECT_EQ(shown_types(), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0x9u);
    EXPECT_EQ(u32_at(switch_object + 0x114), 0x800u);

    // Switching off clears the same two shown flags, takes bit 3 back out (0x9 becomes 0x1),
    // clears 0x800 and writes 1 to request_mode.
    call(game::cell_switch_set, {switch_object, 3, 0});
    EXPECT_EQ(shown_types(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0x1u);
    EXPECT_EQ(u32_at(switch_object + 0x114), 0u);
    EXPECT_EQ(u32_at(request_mode), 1u);
}

// Switch 5 matches no model in either cell. Turning it off leaves the all-ones word, the 0x800
// flag and request_mode 7 exactly as they were.
TEST_F(CellSwitchTest, TurningOffASwitchWithoutModelsChangesNothing) {
    put_u32(switch_large + 0xBD8, 0xFFFFFFFF);
    put_u32(switch_object + 0x114, 0x800);
    put_u32(request_mode, 7);
    call(game::cell_switch_set, {switch_object, 5, 0});
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(switch_object + 0x114), 0x800u);
    EXPECT_EQ(u32_at(request_mode), 7u);
}

// cell_switch_on with 1 shows only type 2, the id-61 model, sets bit 1 (0x2), writes 4 to
// request_mode and clears bit 0x100 of the object's own type, type(9).
TEST_F(CellSwitchTest, SwitchingOnShowsTheModelsAndHidesTheSwitchingObjectsOwnType) {
    call(game::cell_switch_on, {switch_object, 1});
    EXPECT_EQ(shown_types(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0x2u);
    EXPECT_EQ(u32_at(request_mode), 4u);
    EXPECT_FALSE((u32_at(type(9) + 4) & 0x100) != 0);
    EXPECT_EQ(u32_at(switch_object + 0x114), 0u);  // switching on leaves the object's flags alone

    // Switch 35 (id 95) sets bit 35 & 31; without a large record only the models change.
    call(game::cell_switch_on, {switch_object, 35});
    EXPECT_TRUE(shown(4));
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0xAu);
    // With no large record, switching 3 on still shows types 0 and 3, type 2 stays shown from
    // earlier, and the word at +0xBD8 keeps 0xA.
    large = 0;
    call(game::cell_switch_set, {switch_object, 3, 1});
    EXPECT_EQ(shown_types(), (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0xAu);
}

// A model or a switching object without a type record has no shown flag to change; the
// switch is still remembered and the object's flag still follows it.
TEST_F(CellSwitchTest, ModelsAndObjectsWithoutATypeRecordKeepOnlyTheSwitch) {
    // The third cell's only model has type 0, and the object's type word is cleared, so neither
    // has a type record. Switch 4 then sets bit 4 (0x10), and turning it off clears it back to 0.
    add_cell(2.0f, 0.0f, 3.0f, 1.0f, {cell_model(64, 0)}, {});
    put_u32(switch_object + 0x18, 0);
    call(game::cell_switch_on, {switch_object, 4});
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0x10u);
    EXPECT_EQ(u32_at(request_mode), 4u);
    call(game::cell_switch_set, {switch_object, 4, 1});
    EXPECT_EQ(u32_at(switch_object + 0x114), 0x800u);
    call(game::cell_switch_set, {switch_object, 4, 0});
    EXPECT_EQ(u32_at(switch_large + 0xBD8), 0u);
    EXPECT_EQ(u32_at(switch_object + 0x114), 0u);
    EXPECT_EQ(shown_types(), (std::vector<bool>{false, false, false, false}));
}

}  // namespace
