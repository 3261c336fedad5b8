// The result reset and the fixed filters built from their source table.

#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

// Source records of 40 bytes start at `sources`, each naming its destination filter in its first
// word; a zero destination ends the table. Both destinations and the result start as sentinel.
class SweepFilterBuildTest : public SweepTest {
protected:
    static constexpr std::uint32_t sources = 0x004480E0;
    static constexpr std::uint32_t scale = 0x80124EC4;
    static constexpr std::uint32_t first = 0x80127160;
    static constexpr std::uint32_t second = 0x80126E00;

    void SetUp() override {
        SweepTest::SetUp();
        for (std::uint32_t at = 0; at < sr::size; at += 4) put_u32(result + at, sentinel);
        for (std::uint32_t at = 0; at < 28; at += 4) {
            put_u32(first + at, sentinel);
            put_u32(second + at, sentinel);
        }
        // Gravity is multiplied by this scale, so 3.0 becomes 1.5 and -8.0 becomes -4.0 below.
        put_f32(scale, 0.5f);
    }
    // A source record with recognisable words: `seed` runs through them.
    void source(std::uint32_t i, std::uint32_t to, std::uint32_t seed, float gravity) {
        // Ten words per record. Word 0 is the destination and words 1 to 9 are seed + 0x01010101
        // times their index. Word 5, at +0x14, is then overwritten by the gravity.
        const std::uint32_t at = sources + 40 * i;
        put_u32(at, to);
        for (std::uint32_t w = 1; w < 10; ++w) put_u32(at + 4 * w, seed + 0x01010101u * w);
        put_f32(at + 0x14, gravity);
    }
    // The reset zeroes six words and sets +0x14 to all ones. Any other word still holding the
    // sentinel proves it was left alone.
    bool result_reset_only() const {
        for (std::uint32_t at = 0; at < sr::size; at += 4) {
            const bool cleared = at == 0x00 || at == 0x88 || at == 0x9C || at == 0xB0 || at == 0xB4 || at == 0xC4;
            const std::uint32_t want = at == 0x14 ? 0xFFFFFFFFu : cleared ? 0u : sentinel;
            if (u32_at(result + at) != want) return false;
        }
        return true;
    }
};

TEST_F(SweepFilterBuildTest, ResetClearsTheResultSlotsOnly) {
    call(game::sweep_result_reset);
    EXPECT_TRUE(result_reset_only());
}

TEST_F(SweepFilterBuildTest, ResetPointsBackAtTheOwnRecordAndBuildsEveryFilter) {
    put_u32(game::sweep::result_pointer, 0x80450000);
    source(0, first, 0x10203040, 3.0f);
    source(1, second, 0x50607080, -8.0f);
    // A zero destination ends the table, so only two filters are built.
    source(2, 0, 0x11111111, 1.0f);
    call(game::s0_entries_reset);
    EXPECT_EQ(u32_at(game::sweep::result_pointer), result);
    EXPECT_TRUE(result_reset_only());
    for (auto [to, seed, gravity] : {std::tuple{first, 0x10203040u, 1.5f}, std::tuple{second, 0x50607080u, -4.0f}}) {
        SCOPED_TRACE(to);
        // Destination word 0 is source word 1.
        EXPECT_EQ(u32_at(to), seed + 0x01010101u);
        // The low byte of the words +0x08, +0x0C, +0x10; byte +0x07 is left alone.
        EXPECT_EQ(u8_at(to + 4), static_cast<std::uint8_t>(seed + 0x02020202u));
        EXPECT_EQ(u8_at(to + 5), static_cast<std::uint8_t>(seed + 0x03030303u));
        EXPECT_EQ(u8_at(to + 6), static_cast<std::uint8_t>(seed + 0x04040404u));
        EXPECT_EQ(u8_at(to + 7), 0x5A);
        EXPECT_EQ(f32_at(to + 8), gravity);
        // Destination words +0x0C to +0x18 copy source words 6 to 9, past the gravity word.
        for (std::uint32_t w = 0; w < 4; ++w) EXPECT_EQ(u32_at(to + 0x0C + 4 * w), seed + 0x01010101u * (6 + w));
    }
}

TEST_F(SweepFilterBuildTest, AnEmptyTableChangesNothingAndAUnitScaleCopiesTheGravity) {
    // With no records the build writes nothing, the result record included; only s0_entries_reset
    // resets it.
    call(game::s0_entries_build, {sources});
    for (std::uint32_t at = 0; at < sr::size; at += 4) EXPECT_EQ(u32_at(result + at), sentinel) << at;
    EXPECT_EQ(u32_at(first), sentinel);

    // A scale of 1.0 copies 0.1 bit for bit.
    put_f32(scale, 1.0f);
    source(0, first, 0, 0.1f);
    source(1, 0, 0, 0.0f);
    call(game::s0_entries_build, {sources});
    EXPECT_EQ(f32_at(first + 8), 0.1f);
}

}  // namespace
}  // namespace routines_test
