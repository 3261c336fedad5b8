// The mode-options and item-settings default builders: common defaults, each kind's row, and
// kinds outside the tables.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/functions.hpp"
#include "state/game_state_records.hpp"
#include "testkit/game_test.hpp"

namespace mode_defaults_test {

namespace mo = game::game_state::mode_options;
namespace is = game::game_state::item_settings;

// Tests the two default builders. Each is called on a record at a fixed address that is filled
// with a junk pattern and followed by a guard word. Every word of the result is then compared with
// one expected row per kind. Each float data address gets its own bit pattern, so a row shows
// which address a field was copied from. Kinds 18, 19 and -1 are also checked: their rows equal
// the common row of kind 0.
constexpr std::uint32_t record = 0x80300000;
// Distinct patterns for every float default the game's data holds, by address.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 13> float_data{{{0x800F313C, 0x3F800000},
                                                                               {0x800F318C, 0x11110006},
                                                                               {0x800F3190, 0x11110007},
                                                                               {0x800F3194, 0x11110008},
                                                                               {0x800F3198, 0x11110009},
                                                                               {0x800F319C, 0x1111000B},
                                                                               {0x800F31A0, 0x1111000A},
                                                                               {0x800F31A4, 0x1111000D},
                                                                               {0x800F31A8, 0x111100E1},
                                                                               {0x800F31AC, 0x111100E2},
                                                                               {0x800F31B0, 0x111100E3},
                                                                               {0x800F31B4, 0x1111000F},
                                                                               {0x800F31B8, 0x11110010}}};
// The value every float field holds unless its kind overrides it. It equals the pattern written at
// 0x800F313C, the one data word without a 0x1111 pattern.
constexpr std::uint32_t common = 0x3F800000;

class ModeDefaultsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Data is written before the junk fill, so the builders read these patterns and not
        // zeroes.
        for (auto [addr, bits] : float_data) put_u32(addr, bits);
        // Garbage the builders must overwrite, and a guard word after each record.
        for (std::uint32_t i = 0; i < mo::size; i += 4) put_u32(record + i, 0xDEADBEEF);
        // The guard just past the mode-options record. The helper checks it so that a write past
        // mo::size fails the test.
        put_u32(record + mo::size, 0xA5A5A5A5);
    }
    // The eleven words of a mode-options record built with `kind`.
    std::array<std::uint32_t, 11> mode_options(std::uint32_t kind) {
        // Called with (record, kind). The guard is checked after every build, not only once.
        call(game::state_mode_options_defaults, {record, kind});
        EXPECT_EQ(u32_at(record + mo::size), 0xA5A5A5A5u);
        std::array<std::uint32_t, 11> words{};
        for (std::uint32_t i = 0; i < words.size(); ++i) words[i] = u32_at(record + 4 * i);
        return words;
    }
    // Item-settings records have their own size, so the guard is moved to is::size before each
    // build.
    std::array<std::uint32_t, 10> item_settings(std::uint32_t kind) {
        put_u32(record + is::size, 0xA5A5A5A5);
        call(game::state_item_settings_defaults, {record, kind});
        EXPECT_EQ(u32_at(record + is::size), 0xA5A5A5A5u);
        std::array<std::uint32_t, 10> words{};
        for (std::uint32_t i = 0; i < words.size(); ++i) words[i] = u32_at(record + 4 * i);
        return words;
    }
};

using Words = std::array<std::uint32_t, 11>;

// The common row is the kind in word 0, 100 in words 1 and 2, and common in words 3..10. Each
// change is (byte offset, value) and replaces word offset / 4. For example, {0x04, 400} sets word
// 1 to 400.
Words mode_row(std::uint32_t kind, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> changes) {
    Words w{kind, 100, 100, common, common, common, common, common, common, common, common};
    for (auto [offset, value] : changes) w[offset / 4] = value;
    return w;
}

TEST_F(ModeDefaultsTest, EveryModeOptionKindHasItsRow) {
    const std::array<Words, 21> expected{
        mode_row(0, {}),
        mode_row(1, {}),
        mode_row(2, {{0x04, 400}}),
        mode_row(3, {{0x08, 1}, {0x04, 1000}}),
        mode_row(4, {{0x08, 100}, {0x04, 40}}),
        mode_row(5, {{0x08, 200}, {0x04, 20}}),
        mode_row(6, {{0x28, 0x11110006}}),
        mode_row(7, {{0x28, 0x11110007}}),
        mode_row(8, {{0x28, 0x11110008}}),
        mode_row(9, {{0x28, 0x11110009}}),
        mode_row(10, {{0x24, 0x1111000A}}),
        mode_row(11, {{0x24, 0x1111000B}}),
        mode_row(12, {{0x10, 0}}),
        mode_row(13, {{0x14, 0x1111000D}, {0x18, 0x1111000D}, {0x1C, 0x1111000D}}),
        mode_row(14, {{0x14, 0x111100E1}, {0x18, 0x111100E2}, {0x1C, 0x111100E3}}),
        mode_row(15, {{0x0C, 0x1111000F}}),
        mode_row(16, {{0x0C, 0x11110010}}),
        mode_row(17, {{0x10, 0}, {0x1C, 0}, {0x20, 0}}),
        mode_row(18, {}),
        mode_row(19, {}),
        mode_row(0xFFFFFFFF, {}),  // a negative kind is a large one
    };
    // The kind is passed unsigned and printed as signed, so 0xFFFFFFFF shows as -1 in failure
    // messages.
    for (const Words& row : expected) EXPECT_EQ(mode_options(row[0]), row) << "kind " << static_cast<std::int32_t>(row[0]);
}

TEST_F(ModeDefaultsTest, EveryItemSettingKindHasItsRow) {
    using Items = std::array<std::uint32_t, 10>;
    // Word 0 holds the kind and words 1 and 2 are always 2. Kinds 4..10 set exactly one of words
    // 3..9 to 1 (kind k sets word k - 1) and kind 3 sets none. Kind 1 differs from kind 0 only in
    // word 4, kind 2 sets all to 2, and kinds 11, 12 and -1 match kind 0.
    const std::array<Items, 14> expected{{
        {0, 2, 2, 1, 1, 1, 1, 1, 1, 1},
        {1, 2, 2, 1, 2, 1, 1, 1, 1, 1},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
        {3, 2, 2, 0, 0, 0, 0, 0, 0, 0},
        {4, 2, 2, 1, 0, 0, 0, 0, 0, 0},
        {5, 2, 2, 0, 1, 0, 0, 0, 0, 0},
        {6, 2, 2, 0, 0, 1, 0, 0, 0, 0},
        {7, 2, 2, 0, 0, 0, 1, 0, 0, 0},
        {8, 2, 2, 0, 0, 0, 0, 1, 0, 0},
        {9, 2, 2, 0, 0, 0, 0, 0, 1, 0},
        {10, 2, 2, 0, 0, 0, 0, 0, 0, 1},
        {11, 2, 2, 1, 1, 1, 1, 1, 1, 1},
        {12, 2, 2, 1, 1, 1, 1, 1, 1, 1},
        {0xFFFFFFFF, 2, 2, 1, 1, 1, 1, 1, 1, 1},
    }};
    for (const Items& row : expected) EXPECT_EQ(item_settings(row[0]), row) << "kind " << static_cast<std::int32_t>(row[0]);
}

}  // namespace mode_defaults_test
