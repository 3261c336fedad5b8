// Light volumes: which volumes of which loaded cell hold a point, and their blend into a
// light record.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "game/functions.hpp"
#include "loaded_cells_fixture.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace {

// The point, the volume list and its count sit 0x100 apart.
constexpr std::uint32_t region_point = 0x80700000;
constexpr std::uint32_t region_list = 0x80700100;
constexpr std::uint32_t region_count = 0x80700200;

class RegionAtPointTest : public scene_test::LoadedCellsFixture {
protected:
    // The listed volumes for a point.
    std::vector<std::uint32_t> volumes_at(float x, float y, float z) {
        put_f32(region_point, x);
        put_f32(region_point + 4, y);
        put_f32(region_point + 8, z);
        // The count is preset to all ones, so a count the routine fails to write cannot pass for a
        // small stale value.
        put_u32(region_count, 0xFFFFFFFF);
        call(game::scene_region_at_point, {world, region_point, region_list, region_count});
        std::vector<std::uint32_t> listed;
        for (std::uint32_t i = 0; i < u32_at(region_count); ++i) listed.push_back(u32_at(region_list + 4 * i));
        return listed;
    }
    // The address of light volume k in a cell's block, the form in which the routine lists
    // volumes.
    std::uint32_t volume(std::uint32_t block, std::uint32_t k) const { return element(block, 2, light_volume_size, k); }
};

// Spans ±100 on every axis, so only the choice of cell decides whether the volume is listed.
constexpr scene_test::VolumeBox everywhere{{-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f}};

// (10, 0, 5) lies on the edge x = 10 shared by a and b and lists only a's volume. (15, 0, 10) on
// b's far edge z = 10 still lists b's volume, so a cell holds its maximum edges.
TEST_F(RegionAtPointTest, APointOnACellBorderBelongsToTheFirstCellThatHoldsIt) {
    const std::uint32_t a = add_cell(0.0f, 0.0f, 10.0f, 10.0f, {}, {light_volume(everywhere)});
    const std::uint32_t b = add_cell(10.0f, 0.0f, 20.0f, 10.0f, {}, {light_volume(everywhere)});
    EXPECT_EQ(volumes_at(10.0f, 0.0f, 5.0f), std::vector<std::uint32_t>{volume(a, 0)});
    EXPECT_EQ(volumes_at(15.0f, 0.0f, 10.0f), std::vector<std::uint32_t>{volume(b, 0)});
    EXPECT_TRUE(volumes_at(25.0f, 0.0f, 5.0f).empty());
    EXPECT_TRUE(volumes_at(5.0f, 0.0f, -0.5f).empty());
}

// The box runs from (0, 0, 0) to (1, 2, 3). The minimum corner is inside, while x = 1, y = 2 or z
// = 3 each puts the point outside, as does x = -0.01.
TEST_F(RegionAtPointTest, AVolumeHoldsItsMinimumFacesButNotItsMaximumFaces) {
    const std::uint32_t block =
        add_cell(-10.0f, -10.0f, 10.0f, 10.0f, {}, {light_volume({{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}})});
    struct Case {
        float x, y, z;
        bool inside;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, true},   {0.5f, 1.0f, 1.5f, true},  {1.0f, 1.0f, 1.5f, false},
        {0.5f, 2.0f, 1.5f, false},  {0.5f, 1.0f, 3.0f, false}, {-0.01f, 1.0f, 1.5f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volumes_at(c.x, c.y, c.z).size(), c.inside ? 1u : 0u) << c.x << " " << c.y << " " << c.z;
    }
    EXPECT_EQ(volumes_at(0.0f, 0.0f, 0.0f), std::vector<std::uint32_t>{volume(block, 0)});
}

// All eleven volumes hold the point, but only the first ten are listed, and the word for an
// eleventh (region_list + 40, that is 10 × 4) stays 0.
TEST_F(RegionAtPointTest, AnEleventhVolumeIsIgnored) {
    const std::vector<testkit::LevelBytes> eleven(11, light_volume(everywhere));
    const std::uint32_t block = add_cell(0.0f, 0.0f, 10.0f, 10.0f, {}, eleven);
    std::vector<std::uint32_t> first_ten;
    for (std::uint32_t k = 0; k < 10; ++k) first_ten.push_back(volume(block, k));
    EXPECT_EQ(volumes_at(1.0f, 1.0f, 1.0f), first_ten);
    EXPECT_EQ(u32_at(region_list + 40), 0u);
}

// Blend: volumes with identity matrices; the sampled weight and offset, the wave factor and
// the enable bit come from fakes of the volume routines.
constexpr std::uint32_t blend_list = 0x80700000;
constexpr std::uint32_t blend_point = 0x80700100;
constexpr std::uint32_t blend_out = 0x80700200;
constexpr std::uint32_t blend_volumes = 0x80710000;

// What the coll_volume_sample fake reports for one volume. The inside flag becomes its return
// value, and the weight and offset are written through its two stack-argument pointers.
struct Sample {
    bool inside = true;
    float weight = 1.0f;
    float offset[3] = {0.0f, 0.0f, 0.0f};
};

// One volume's setup. subtracts is stored at +0xB8 and kind at +0xBA, and enabled is what the
// wave_blink_bit fake answers for that volume.
struct BlendVolume {
    float colour[3];
    std::uint8_t kind = 0;
    bool subtracts = false;
    Sample sample{};
    bool enabled = true;
};

// Ambient, light colour and direction as the record holds them.
struct Light {
    std::array<std::uint8_t, 3> ambient, colour;
    std::array<std::int8_t, 3> direction;
    bool operator==(const Light&) const = default;
};

// gtest uses this to print a Light. The unary + shows each byte as a number rather than as a
// character.
void PrintTo(const Light& l, std::ostream* os) {
    *os << "ambient " << +l.ambient[0] << "," << +l.ambient[1] << "," << +l.ambient[2] << " light " << +l.colour[0]
        << "," << +l.colour[1] << "," << +l.colour[2] << " direction " << +l.direction[0] << "," << +l.direction[1]
        << "," << +l.direction[2];
}

class LightBlendTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Fixed floats stored before every blend. The expected records in the tests are computed
        // with these values as set.
        const std::pair<std::uint32_t, float> constants[] = {
            {0x800FAE60, 0.5f}, {0x800FAE64, 1.0f},   {0x800FAE68, 1.0f}, {0x800FAE6C, 2.0f},
            {0x800FAE70, 1.0f}, {0x800FAE74, 1.0f},   {0x800FAE78, 0.5f}, {0x800FAE7C, 0.0f},
            {0x800FAE80, 255.0f}, {0x800FAE84, 0.0f}, {0x800FAE88, 1.0f}, {0x800FAEA4, 100.0f},
            {0x800FA384, 1.0f},  // the projection's w scale
        };
        for (const auto& [at, value] : constants) put_f32(at, value);
        for (std::uint32_t c = 0; c < 6; ++c) put_f32(0x800FAE8C + 4 * c, 2147483648.0f);
        // Looks the volume up by its address (argument 0). samples.at throws for an address
        // blend() did not register, so every listed volume must come from the volumes vector.
        fake(game::coll_volume_sample, [this](std::uint8_t* ram, MipsContext* c) {
            const Sample& s = samples.at(vexo::arg_u32(c, 0));
            const std::uint32_t offset = vexo::stack_arg_u32(ram, c, 0), weight = vexo::stack_arg_u32(ram, c, 1);
            for (std::uint32_t a = 0; a < 3; ++a) put_f32(offset + 4 * a, s.offset[a]);
            put_f32(weight, s.weight);
            vexo::return_s32(c, s.inside ? 1 : 0);
        });
        // Every volume gets the same wave factor, 60.0, returned in float register 0.
        fake(game::coll_volume_wave, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 60.0f); });
        fake(game::wave_blink_bit, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, enabled.at(vexo::arg_u32(c, 0)) ? 1 : 0);
        });
    }

    // Lays the volumes out 192 bytes apart. Writing 1.0 every 20 bytes fills the four diagonal
    // floats of the 4x4 matrices at +0x20 and +0x60.
    Light blend(const std::vector<BlendVolume>& volumes) {
        for (std::uint32_t i = 0; i < volumes.size(); ++i) {
            const std::uint32_t v = blend_volumes + 192 * i;
            const BlendVolume& b = volumes[i];
            put_f32(v + 0x04, 1.0f);  // intensity
            for (std::uint32_t a = 0; a < 3; ++a) put_f32(v + 0x08 + 4 * a, b.colour[a]);
            for (std::uint32_t d = 0; d < 4; ++d) {
                put_f32(v + 0x20 + 20 * d, 1.0f);
                put_f32(v + 0x60 + 20 * d, 1.0f);
            }
            put_u8(v + 0xB8, b.subtracts ? 1 : 0);
            put_u8(v + 0xBA, b.kind);
            put_u32(blend_list + 4 * i, v);
            samples[v] = b.sample;
            enabled[v] = b.enabled;
        }
        // The point is (3, 4, 5). Only the sampled offsets from the fake decide the direction.
        put_f32(blend_point, 3.0f);
        put_f32(blend_point + 4, 4.0f);
        put_f32(blend_point + 8, 5.0f);
        // Filling with 0xEE makes every byte the blend leaves alone show up in the checks below.
        for (std::uint32_t i = 0; i < 24; ++i) put_u8(blend_out + i, 0xEE);
        call(game::scene_light_blend, {blend_list, static_cast<std::int64_t>(volumes.size()), blend_point, blend_out});
        Light l{};
        // Ambient bytes sit at 0 to 2 and repeat at 4 to 6. Light colour sits at 8 to 10 and
        // repeats at 12 to 14. Direction is three signed bytes from 0x10.
        for (std::uint32_t c = 0; c < 3; ++c) {
            l.ambient[c] = u8_at(blend_out + c);
            l.colour[c] = u8_at(blend_out + 8 + c);
            l.direction[c] = static_cast<std::int8_t>(u8_at(blend_out + 0x10 + c));
            EXPECT_EQ(u8_at(blend_out + 4 + c), l.ambient[c]);
            EXPECT_EQ(u8_at(blend_out + 12 + c), l.colour[c]);
        }
        // The fourth byte of each colour group, plus bytes 19, 20 and 23, must keep 0xEE.
        for (std::uint32_t untouched : {3u, 7u, 11u, 15u, 19u, 20u, 23u}) EXPECT_EQ(u8_at(blend_out + untouched), 0xEE);
        return l;
    }

    std::map<std::uint32_t, Sample> samples;
    std::map<std::uint32_t, bool> enabled;
};

// A volume whose sampled offset points along -z: its direction from the point is +z.
const BlendVolume facing{{100.0f, 50.0f, 10.0f}, 0, false, {true, 1.0f, {0.0f, 0.0f, -1.0f}}};

// One facing volume puts its colour 100, 50, 10 into both ambient and light, with a direction of
// +z at 100. Outside, disabled and empty lists give all zeros. A kind-3 volume follows its enable
// bit.
TEST_F(LightBlendTest, VolumesBlendIntoAmbientLightAndDirection) {
    struct Case {
        const char* name;
        std::vector<BlendVolume> volumes;
        Light expected;
    };
    const BlendVolume subtracting{{40.0f, 40.0f, 40.0f}, 0, true};
    const BlendVolume ambient_share{{0.0f, 0.0f, 0.0f}, 1};
    BlendVolume outside = facing;
    outside.sample.inside = false;
    BlendVolume switched_off = facing;
    switched_off.kind = 3;
    switched_off.enabled = false;
    BlendVolume switched_on = switched_off;
    switched_on.enabled = true;
    const Case cases[] = {
        {"one volume", {facing}, {{100, 50, 10}, {100, 50, 10}, {0, 0, 100}}},
        // Subtracting lowers the ambient colour; the negative blue channel moves into the light.
        {"subtracting", {facing, subtracting}, {{60, 10, 0}, {80, 30, 0}, {0, 0, 100}}},
        {"ambient share", {ambient_share}, {{60, 60, 60}, {30, 30, 30}, {0, 0, 0}}},
        {"outside", {outside}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"conditional off", {switched_off}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"conditional on", {switched_on}, {{100, 50, 10}, {100, 50, 10}, {0, 0, 100}}},
        {"none", {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(blend(c.volumes), c.expected) << c.name;
}

// With the word at 0x801659C0 set to 2, red becomes 0.5 × 100 + 127.5 = 177.5, stored as 177, so
// the fraction is dropped. The direction is unchanged.
TEST_F(LightBlendTest, OutsideTheNormalModeColoursAreLiftedTowardTheMaximum) {
    put_u32(0x801659C0, 2);
    // (1 - 0.5) x channel + 0.5 x 255
    EXPECT_EQ(blend({facing}), (Light{{177, 152, 132}, {177, 152, 132}, {0, 0, 100}}));
}

}  // namespace
