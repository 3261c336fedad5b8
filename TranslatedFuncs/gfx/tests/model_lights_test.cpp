// The lights of a model draw: the model's light record, or the fixed light aimed at the
// first large record for highlighted materials in the special mode.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

constexpr std::uint32_t fixed_matrix = 0x80400000;
constexpr std::uint32_t light_set = 0x80410000;
constexpr std::uint32_t material = 0x80420000;
constexpr std::uint32_t large_record = 0x80430000;
// The direction bytes the highlight case writes sit at +0x10 of this record, 0x80103A80 to
// 0x80103A82.
constexpr std::uint32_t fixed_record = 0x80103A70;

class ModelLightsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x800FA078, 1.0f);
        put_f32(0x800FA07C, 100.0f);
        // Points the word at +0x34 of 0x80164770 to large_record, whose position at +0xD88
        // place_player sets.
        put_u32(0x80164770 + 0x34, large_record);
        // The model's origin at (1, 2, 3).
        fake(game::math_mtx_l2f, [this](std::uint8_t*, MipsContext* c) {
            // Fails the test unless the fixed matrix passed to gfx_lights is the one converted.
            EXPECT_EQ(vexo::arg_u32(c, 1), fixed_matrix);
            const std::uint32_t m = vexo::arg_u32(c, 0);
            const float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
            for (std::uint32_t i = 0; i < 16; ++i) put_f32(m + 4 * i, values[i]);
        });
    }

    void place_player(float x, float y, float z) {
        put_f32(large_record + 0xD88, x);
        put_f32(large_record + 0xD8C, y);
        put_f32(large_record + 0xD90, z);
    }

    // Sets the material's first word to the flags, then calls gfx_lights(fixed_matrix, record,
    // material) and returns what it wrote.
    Commands lights_for(std::uint32_t record, std::uint32_t material_flags) {
        put_u32(material, material_flags);
        auto dl = capture_display_list();
        call(game::gfx_lights, {fixed_matrix, record, material});
        return dl.commands();
    }

    static Commands one_light(std::uint32_t record) {
        return {{0xDB020000, 0x18}, {0xDC08060A, record + 8}, {0xDC08090A, record}};
    }
};

TEST_F(ModelLightsTest, TheModelsRecordOrNothing) {
    // Outside the special mode (0x801331D0 = 0), even a highlighted material just gets its own
    // record, and v0 is 0.
    EXPECT_EQ(lights_for(light_set, 0x8000), one_light(light_set));  // highlight outside the special mode
    EXPECT_EQ(v0(), 0u);
    // A null record with no highlight writes nothing.
    EXPECT_TRUE(lights_for(0, 0).empty());
    EXPECT_EQ(v0(), 0u);
    put_u32(0x801331D0, 1);
    EXPECT_EQ(lights_for(light_set, 0x40), one_light(light_set));  // special mode, no highlight
}

TEST_F(ModelLightsTest, HighlightInTheSpecialModePointsTheFixedLightAtThePlayer) {
    put_u32(0x801331D0, 1);
    struct Case {
        float x, y, z;
        std::uint8_t dx, dy, dz;
    };
    const std::vector<Case> cases = {
        {4, 6, 3, 60, 80, 0},
        {-2, -2, 3, 0xC4, 0xB0, 0},  // -60, -80
        {1, 2, 3, 0, 0, 0},          // at the origin: no direction
    };
    for (const Case& c : cases) {
        place_player(c.x, c.y, c.z);
        // The fixed record is used even though the record argument is 0, and v0 becomes 1.
        EXPECT_EQ(lights_for(0, 0x8000), one_light(fixed_record));
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(u8_at(0x80103A80), c.dx) << c.x;
        EXPECT_EQ(u8_at(0x80103A81), c.dy) << c.x;
        EXPECT_EQ(u8_at(0x80103A82), c.dz) << c.x;
    }
}

}  // namespace
