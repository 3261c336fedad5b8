// Ground marks: placing, recycling, drawing inside the visible box and retiring.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "trail_fixture.hpp"

namespace {
namespace ground_marks_cases {

using testkit::DisplayListCommand;
using trail_testing::free_marks;
using trail_testing::mark_at;
using trail_testing::mark_kind_list;
using trail_testing::system;

// Only the address is passed to the draw routine; no camera data is written there.
constexpr std::uint32_t camera = 0x80450000;
constexpr std::uint32_t combine_cache = 0x80103A20;

// Commands each drawn group starts with; only the colour and the list address differ between the
// regular group and the faint kind-5 group.
std::vector<DisplayListCommand> mark_setup(std::uint32_t colour, std::uint32_t list) {
    return {{0xE7000000, 0},          {0xE3000A01, 0x00100000}, {0xFD900000, 0x80103920}, {0xF5900000, 0x07080200},
            {0xE6000000, 0},          {0xF3000000, 0x0707F400}, {0xE7000000, 0},          {0xF5880400, 0x00080200},
            {0xF2000000, 0x0003C03C}, {0xFA000000, colour},     {0xDE000000, list}};
}

// Three commands per drawn mark; the expected lists in the tests use each mark's address + 8 as
// the matrix.
void append_quad(std::vector<DisplayListCommand>& out, std::uint32_t matrix) {
    out.push_back({0xDA380003, matrix});
    out.push_back({0x01004008, 0x8013D400});
    out.push_back({0x06000204, 0x00040600});
}

class GroundMarkTest : public trail_testing::TrailTest {
protected:
    void SetUp() override {
        TrailTest::SetUp();
        put_matrix_constants();
        put_f32(0x800FA2C0, 1.0f);  // direction routine: no-rotation w, unit, the along limits
        put_f32(0x800FA2C4, 1.0f);
        put_f32(0x800FA2C8, 0.5f);
        put_f32(0x800FA2CC, 0.5f);
        put_f32(0x800FA3D4, 1.0f);
        put_f32(0x800FA3D8, 1.0f);
        put_f32(0x800F1FC0, 1.0f);  // normal length
        put_f32(0x800F1FC4, 2.0f);  // lift along the normal
        put_f32(0x800F1FC8, 3.0f);  // quad scale
        // Three minima at 0x8016A4E0 and three maxima at 0x8016A4EC make the visible box; ±100
        // keeps every placed mark inside unless a test narrows it.
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(0x8016A4E0 + 4 * i, -100.0f);
            put_f32(0x8016A4EC + 4 * i, 100.0f);
        }
        // A value other than all ones shows whether a draw reset the combine cache.
        put_u32(combine_cache, 7);
    }

    // The nine arguments are set directly: system, x, y, z, two zeros, 1.0, kind and owner key;
    // the result is the mark's address, or 0 when no mark can be had.
    std::uint32_t place(std::uint32_t kind, float x, float y, float z, std::uint32_t key = 0) {
        set_args({system, std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                  std::bit_cast<std::uint32_t>(z), 0, 0, std::bit_cast<std::uint32_t>(1.0f), kind, key});
        call(game::draw3d_mark_spawn);
        return v0();
    }

    // Count of free marks; the pool holds 100.
    std::uint32_t free_count() const { return u32_at(free_marks + 0x10); }
};

TEST_F(GroundMarkTest, PlacedMarkSitsAboveTheSurface) {
    const std::uint32_t mark = place(3, 10.5f, -20.0f, 30.0f, 0xBEEF);
    EXPECT_EQ(mark, mark_at(0));
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(mark + 0x20)), 10);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(mark + 0x22)), -20);
    // x 10.5 is stored truncated to 10, and z 30 is lifted 2 along the normal to 32.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(mark + 0x24)), 32);
    EXPECT_EQ(u32_at(mark + 0x48), 0xBEEFu);
    EXPECT_EQ(u32_at(mark_kind_list(3) + 0x10), 1u);
    EXPECT_EQ(free_count(), 99u);
}

TEST_F(GroundMarkTest, FullPoolRecyclesTheOldestOfTheKind) {
    for (std::uint32_t i = 0; i < 100; ++i) ASSERT_EQ(place(3, 0, 0, 0, i), mark_at(i));
    EXPECT_EQ(free_count(), 0u);
    // With the pool empty, a new kind-3 mark takes mark 0, the oldest of that kind, and moves it
    // to the tail of the kind's list.
    EXPECT_EQ(place(3, 1.0f, 0, 0, 100), mark_at(0));
    EXPECT_EQ(u32_at(mark_kind_list(3)), mark_at(1));  // new head: the next oldest
    EXPECT_EQ(u32_at(mark_kind_list(3) + 4), mark_at(0));
    EXPECT_EQ(u32_at(mark_at(0) + 0x48), 100u);
    // A kind with no marks of its own has nothing to recycle, so placing it fails with 0 and its
    // list stays empty.
    EXPECT_EQ(place(4, 0, 0, 0), 0u);
    EXPECT_EQ(u32_at(mark_kind_list(4) + 0x10), 0u);
}

TEST_F(GroundMarkTest, NothingDrawnWhileAllMarksAreFree) {
    auto dl = capture_display_list();
    call(game::draw3d_mark_draw_all, {system, camera});
    EXPECT_TRUE(dl.commands().empty());
    EXPECT_EQ(u32_at(combine_cache), 7u);  // not even the cache reset
}

TEST_F(GroundMarkTest, BoxMaximumRetiresAndMinimumDraws) {
    put_f32(0x8016A4E0, -5.0f);
    put_f32(0x8016A4EC, 5.0f);
    const std::uint32_t at_min = place(2, -5.0f, 0, -2.0f);  // lifted to z = 0
    const std::uint32_t at_max = place(2, 5.0f, 0, -2.0f);
    auto dl = capture_display_list();
    call(game::draw3d_mark_draw_all, {system, camera});
    std::vector<DisplayListCommand> expected = mark_setup(0xFFFFFFC8, 0x800FFA70);
    append_quad(expected, at_min + 8);
    for (const auto& c : mark_setup(0xFFFFFF32, 0x800FFB28)) expected.push_back(c);
    // The mark on the box minimum draws and the one on the maximum is retired, so the faint
    // group's setup is written with no quad after it.
    EXPECT_EQ(dl.commands(), expected);
    EXPECT_EQ(u32_at(mark_kind_list(2) + 0x10), 1u);
    // The retired mark is put on the free list and its kind keeps one mark.
    EXPECT_EQ(u32_at(free_marks + 4), at_max);
    // The two totals that gfx_frame_reset clears are counted up by this draw.
    EXPECT_EQ(u32_at(0x801381F0), 4u);
    EXPECT_EQ(u32_at(0x801381E0), 2u);
    EXPECT_EQ(u32_at(combine_cache), 0xFFFFFFFFu);
}

TEST_F(GroundMarkTest, KindFiveComesLastAndFainter) {
    const std::uint32_t faint = place(5, 1.0f, 1.0f, 1.0f);
    const std::uint32_t late_kind = place(13, 2.0f, 2.0f, 2.0f);
    const std::uint32_t early_kind = place(0, 3.0f, 3.0f, 3.0f);
    auto dl = capture_display_list();
    call(game::draw3d_mark_draw_all, {system, camera});
    std::vector<DisplayListCommand> expected = mark_setup(0xFFFFFFC8, 0x800FFA70);
    // Kinds draw in kind order, 0 before 13, whatever order they were placed in; kind 5 waits for
    // the faint group.
    append_quad(expected, early_kind + 8);
    append_quad(expected, late_kind + 8);
    for (const auto& c : mark_setup(0xFFFFFF32, 0x800FFB28)) expected.push_back(c);
    append_quad(expected, faint + 8);
    EXPECT_EQ(dl.commands(), expected);
}

TEST_F(GroundMarkTest, RemovingAnOwnerFreesOnlyItsMarks) {
    place(1, 0, 0, 0, 7);
    const std::uint32_t kept = place(1, 0, 0, 0, 8);
    place(9, 0, 0, 0, 7);
    call(game::draw3d_mark_remove_owner, {system, 7});
    // Two of the three marks had key 7, so 100 − 3 + 2 = 99 are free, and kind 1's list now starts
    // with the kept mark.
    EXPECT_EQ(free_count(), 99u);
    EXPECT_EQ(u32_at(mark_kind_list(1)), kept);
    EXPECT_EQ(u32_at(mark_kind_list(9) + 0x10), 0u);
}

TEST_F(GroundMarkTest, SingleQuadUsesTheCallersMatrix) {
    auto dl = capture_display_list();
    call(game::draw3d_textured_dl, {0x80460000});
    std::vector<DisplayListCommand> expected = mark_setup(0, 0);
    // This routine keeps only the first nine setup commands, then sets its own colour and list and
    // draws one quad with the caller's matrix.
    expected.resize(9);
    expected.push_back({0xFA00FFFF, 0xC8000096});
    expected.push_back({0xDE000000, 0x800FFB28});
    append_quad(expected, 0x80460000);
    EXPECT_EQ(dl.commands(), expected);
    EXPECT_EQ(u32_at(combine_cache), 0xFFFFFFFFu);
}

}  // namespace ground_marks_cases
}  // namespace
