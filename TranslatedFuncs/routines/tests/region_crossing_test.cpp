// Crossing between floor areas: the missing neighbour, the restricted access class, and
// the three property borders lifted by filter bits or by the mover's type.

#include "../../world/object_records.hpp"
#include "../../world/type_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"
#include "testkit/level_data.hpp"

namespace routines_test {
namespace {

// Fixture that builds a one-level world of two triangles, plus a mover whose kind, type bits and
// hit points the crossing routine reads.
class RegionCrossTest : public SweepTest {
protected:
    static constexpr std::uint32_t mover = 0x80500000;
    static constexpr std::uint32_t mover_type = 0x80500800;

    // Area 0 is the plain area of triangle 0; triangle 1 lies in the area `next_area`
    // whose record carries the properties given (area 2 has no record).
    void install(std::uint16_t next_flags, std::uint16_t next_area, bool b, bool c) {
        // Two 136-byte region records serve areas 0 and 1; from area 2 up there is no record.
        testkit::LevelData data;
        data.levels.resize(1);
        auto& level = data.levels[0];
        level.regions.assign(2, testkit::LevelBytes(136));
        // Property B is bit 0x400000 of the word at 0x48, and property C is the half-word 0x80 at
        // 0x56. Both are set only on area 1's record.
        if (b) level.regions[1].u32(0x48, 0x400000);
        if (c) level.regions[1].u16(0x56, 0x80);
        // One group of two triangles: triangle 0 in area 0 with no flags, and triangle 1 in
        // next_area with next_flags.
        level.groups.push_back({0, 0, 1, 1, {{0, 0, {}}, {next_area, next_flags, {}}}});
        testkit::LevelPlacement at;
        at.arena = 0x80600000;  // clear of the query
        installed = testkit::install_level_data(rdram, data, at);
        // Pointing triangle 0's word at 0x14 to triangle 1 gives edge 1 its neighbour, while edges
        // 0 and 2 have none.
        put_u32(installed.triangle(0) + 0x14, installed.triangle(1));
    }
    void mover_is(std::int32_t kind, std::uint32_t type_bits, std::int32_t hit_points = 0x100) {
        put_u32(mover + game::object::type_record, mover_type);
        put_u32(mover_type + game::type_record::kind, static_cast<std::uint32_t>(kind));
        put_u32(mover_type + game::type_record::kind1_flags, type_bits);
        put_u32(mover + game::object::hit_points, static_cast<std::uint32_t>(hit_points));
    }
    // The answer for crossing edge 1 of `from` with these filter bits.
    bool crosses(std::uint32_t from, std::uint32_t filter_bits) {
        put_u32(query + sq::mover, mover);
        put_u32(filter, filter_bits);
        call(game::region_cross_allowed, {query, from, 1});
        // The routine answers either 0 or the triangle on the other side, so any other value fails
        // here before the result is reduced to a bool.
        const std::uint32_t to = from == installed.triangle(0) ? installed.triangle(1) : installed.triangle(0);
        EXPECT_TRUE(v0() == 0 || v0() == to);
        return v0() != 0;
    }

    testkit::InstalledLevel installed;
};

TEST_F(RegionCrossTest, AnEdgeWithoutNeighbourIsClosed) {
    install(0, 0, false, false);
    // Even a mover with every type bit set cannot cross an edge that has no neighbour.
    mover_is(1, 0xFFFFFFFF);
    put_u32(query + sq::mover, mover);
    for (std::uint32_t edge : {0u, 2u}) {
        call(game::region_cross_allowed, {query, installed.triangle(0), edge});
        EXPECT_EQ(v0(), 0u) << edge;
    }
    EXPECT_TRUE(crosses(installed.triangle(0), 0));
}

TEST_F(RegionCrossTest, ARestrictedAreaIsEnteredOnlyWithTheFilterBit) {
    // 0xFFFB keeps every flag but 0x4, and 0x6 adds 0x4 to 0x2. Only 0x6 is entered without a
    // filter, so 0x2 restricts the area only while 0x4 is clear.
    for (std::uint16_t flags : {0x2, 0x3, 0xFFFB}) {
        install(flags, 0, false, false);
        mover_is(1, 0xFFFFFFFF);
        // Every filter bit except 0x10 is refused, and 0x10 alone is enough.
        EXPECT_FALSE(crosses(installed.triangle(0), 0xFFFFFFEF)) << flags;
        EXPECT_TRUE(crosses(installed.triangle(0), 0x10)) << flags;
    }
    install(0x6, 0, false, false);
    EXPECT_TRUE(crosses(installed.triangle(0), 0));
}

TEST_F(RegionCrossTest, EachBorderNeedsItsFilterBitOrTheMoversTypeBit) {
    struct Border {
        const char* name;
        std::uint16_t flags;  // of the neighbour
        bool b, c;
        std::uint32_t enter_bit, leave_bit;    // filter
        std::uint32_t may_enter, may_leave;    // type
    };
    const Border borders[] = {
        {"A", 0x1000, false, false, 0x400000, 0x800000, 0x200, 0x400},
        {"B", 0, true, false, 0x1000000, 0x2000000, 0x10, 0x20},
        {"C", 0, false, true, 0x4000000, 0x8000000, 0x800, 0x1000},
    };
    for (const Border& k : borders) {
        SCOPED_TRACE(k.name);
        // The neighbour is area 1, so borders B and C read its region record.
        install(k.flags, 1, k.b, k.c);
        const std::uint32_t plain = installed.triangle(0);
        const std::uint32_t marked = installed.triangle(1);
        // Linking triangle 1 back allows both directions: plain to marked enters the border, and
        // marked to plain leaves it.
        put_u32(marked + 0x14, plain);
        // The filter holds every bit except the border's two and 0x10, the bit that opened the
        // restricted area.
        const std::uint32_t all_but = ~(k.enter_bit | k.leave_bit | 0x10u);
        mover_is(1, ~(k.may_enter | k.may_leave));
        EXPECT_FALSE(crosses(plain, all_but));
        EXPECT_FALSE(crosses(marked, all_but));
        EXPECT_TRUE(crosses(plain, k.enter_bit));
        // The leave bit does not let the mover enter.
        EXPECT_FALSE(crosses(plain, k.leave_bit));
        EXPECT_TRUE(crosses(marked, k.leave_bit));
        // For a kind 1 mover, the may-enter type bit opens the way in but not the way out.
        mover_is(1, k.may_enter);
        EXPECT_TRUE(crosses(plain, 0));
        EXPECT_FALSE(crosses(marked, 0));
        mover_is(1, k.may_leave);
        EXPECT_TRUE(crosses(marked, 0));
        // A mover of another kind crosses only by the filter.
        mover_is(0, 0xFFFFFFFF);
        EXPECT_FALSE(crosses(plain, 0));
        EXPECT_FALSE(crosses(marked, 0));
        // 0xFFFFFFEF contains the enter bit, so the filter alone lets this kind in.
        EXPECT_TRUE(crosses(plain, 0xFFFFFFEF));
    }
}

TEST_F(RegionCrossTest, AMoverWithoutHitPointsEntersBAndCButDoesNotLeaveThem) {
    install(0, 1, true, true);
    // A kind 1 mover with no type bits and zero hit points.
    mover_is(1, 0, 0);
    EXPECT_TRUE(crosses(installed.triangle(0), 0));
    put_u32(installed.triangle(1) + 0x14, installed.triangle(0));
    // Going back from area 1 stays closed, because zero hit points do not stand in for the leave
    // bits.
    EXPECT_FALSE(crosses(installed.triangle(1), 0));
}

TEST_F(RegionCrossTest, AnAreaPastTheRegionRecordsHasNoRegionProperty) {
    // Area 2 has no record: from an area of property B it counts as leaving B.
    install(0, 2, false, false);
    mover_is(1, 0);
    EXPECT_TRUE(crosses(installed.triangle(0), 0));
    // The first half-word of triangle 0 is its area number. Setting it to 1, and giving area 1's
    // record property B, turns the crossing into leaving B.
    put_u16(installed.triangle(0), 1);
    put_u32(installed.region(1) + 0x48, 0x400000);
    EXPECT_FALSE(crosses(installed.triangle(0), 0));
    // 0x2000000 is B's leave bit in the border table.
    EXPECT_TRUE(crosses(installed.triangle(0), 0x2000000));
}

}  // namespace
}  // namespace routines_test
