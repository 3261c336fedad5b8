// Point lights for a view: the light records and the display-list words.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace {

using testkit::DisplayListCommand;

// Head of the light item list; each item links to the next through its +4 word, and 0 ends the
// list.
constexpr std::uint32_t list_head = 0x8015A97C;
// Index of the first record to fill. Each setup call adds 8 to it, even with no lights (32 to 40,
// 8 to 16).
constexpr std::uint32_t first_record = 0x80132D50;
// 16-byte light records; SetUp fills 64 of them with 0xAA, so any byte left unwritten still reads
// as 0xAA.
constexpr std::uint32_t records = 0x80132D60;
constexpr std::uint32_t view = 0x80300000;
constexpr std::uint32_t lights_items = 0x80310000;
constexpr std::uint32_t definitions = 0x80320000;

std::uint32_t item_at(std::uint32_t i) { return lights_items + 0x40 * i; }
std::uint32_t definition_at(std::uint32_t i) { return definitions + 0x20 * i; }
std::uint32_t record_at(std::uint32_t n) { return records + 16 * n; }

class LightTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x800F9CE0, 2147483648.0f);
        put_f32(0x800F9CE4, 1.0f);  // upper flicker limit
        put_f32(0x800F9CE8, 0.5f);
        // Identity with translation (1.5, 0, -2.25) in the last row. Item 0 at (100, -50, 25) ends
        // up at (101.5, -50, 22.75).
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, 0, -2.25f, 1};
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(view + 0x220 + 4 * i, matrix[i]);
        vexo::fill_rdram(rdram, records, 0xAA, 64 * 16);
    }

    // Items linked in order; each with its own definition (steady unless changed).
    void make_lights(std::uint32_t count) {
        // Item fields: +8 is the definition, +0xC the intensity, +0x10 to +0x14 the position (100
        // + i, -50, 25), +0x16 the on flag and +0x18 the flicker factor. Definition fields: +0 and
        // +2 are copied to record +10 and +12, +4 holds the colour, and +8 holds the lower flicker
        // limit.
        put_u32(list_head, count ? item_at(0) : 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t item = item_at(i);
            const std::uint32_t def = definition_at(i);
            put_u32(item + 4, i + 1 < count ? item_at(i + 1) : 0);
            put_u32(item + 8, def);
            put_f32(item + 0xC, 0.5f);
            put_u16(item + 0x10, static_cast<std::uint16_t>(100 + i));
            put_u16(item + 0x12, static_cast<std::uint16_t>(-50));
            put_u16(item + 0x14, 25);
            put_u16(item + 0x16, 1);
            put_f32(item + 0x18, 1.0f);
            put_u16(def, 0x0400);
            put_u16(def + 2, 0x0123);
            const std::uint8_t colour[] = {10, 20, 30, 200};
            for (std::uint32_t c = 0; c < 4; ++c) put_u8(def + 4 + c, colour[c]);
            put_f32(def + 8, 2.0f);  // lower limit above the upper one: steady
        }
    }

    // Returns only the display-list words that gfx_light_setup appends for the view.
    std::vector<DisplayListCommand> setup() {
        auto dl = capture_display_list();
        call(game::gfx_light_setup, {view});
        return dl.commands();
    }
};

// Only the first index advances; record 32's +10 halfword keeps its fill pattern.
TEST_F(LightTest, EmptyListTurnsLightingOffAndStillAdvancesTheBase) {
    make_lights(0);
    put_u32(first_record, 32);
    EXPECT_EQ(setup(), (std::vector<DisplayListCommand>{{0xD9FFFF7F, 0}}));
    EXPECT_EQ(u32_at(first_record), 40u);
    EXPECT_EQ(u16_at(record_at(32) + 10), 0xAAAAu);
}

TEST_F(LightTest, ThreeLightsFillThreeRecordsAndMarkTheOtherFiveEmpty) {
    make_lights(3);
    put_f32(item_at(2) + 0xC, 2.0f);
    put_u32(first_record, 8);
    const auto commands = setup();

    // One leading command, then one per record from 8 to 15, each first word 0x200 above the last
    // and each second word the record's address.
    std::vector<DisplayListCommand> expected = {{0xD9FFFFFF, 0x80}};
    for (std::uint32_t k = 0; k < 8; ++k) expected.push_back({0xDC080C0A + 0x200 * k, record_at(8 + k)});
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(u32_at(first_record), 16u);

    // Light 0: view position (101.5, -50, 22.75), negated x and z truncated.
    const std::uint32_t r0 = record_at(8);
    // -101.5 is truncated toward zero, giving -101; z -22.75 gives -22.
    EXPECT_EQ(u16_at(r0), static_cast<std::uint16_t>(-101));
    EXPECT_EQ(u16_at(r0 + 2), static_cast<std::uint16_t>(-50));
    EXPECT_EQ(u16_at(r0 + 4), static_cast<std::uint16_t>(-22));
    const std::uint8_t half_colour[] = {15, 10, 5, 100};  // bytes 6, 5, 4, 7 at I = 0.5
    for (std::uint32_t c = 0; c < 4; ++c) EXPECT_EQ(u8_at(r0 + 6 + c), half_colour[c]) << c;
    EXPECT_EQ(u16_at(r0 + 10), 0x0400u);
    EXPECT_EQ(u16_at(r0 + 12), 0x0123u);
    EXPECT_EQ(u16_at(r0 + 14), 0x7F80u);
    // Light 1 sits at x = 101 + 1.5 = 102.5, stored as -102.
    EXPECT_EQ(u16_at(record_at(9)), static_cast<std::uint16_t>(-102));

    // Light 2 at I = 2.0: 200 becomes 400, whose low byte 144 is stored.
    const std::uint8_t double_colour[] = {60, 40, 20, 144};
    for (std::uint32_t c = 0; c < 4; ++c) EXPECT_EQ(u8_at(record_at(10) + 6 + c), double_colour[c]) << c;

    // Records past the last light get only 0x8000 at +10; their position, colour and +12 words
    // keep the 0xAA fill.
    for (std::uint32_t n = 11; n < 16; ++n) {
        EXPECT_EQ(u16_at(record_at(n) + 10), 0x8000u) << n;
        EXPECT_EQ(u32_at(record_at(n)), 0xAAAAAAAAu) << n;
        EXPECT_EQ(u32_at(record_at(n) + 4), 0xAAAAAAAAu) << n;
        EXPECT_EQ(u32_at(record_at(n) + 12), 0xAAAAAAAAu) << n;
    }
}

// An item whose +0x16 flag is 0 still uses up record 0, which is marked 0x8000 with no position.
// The next item goes to record 1, and the 1 + 8 commands are unchanged.
TEST_F(LightTest, LightThatIsOffKeepsItsSlotAndTheWalkMovesOn) {
    make_lights(2);
    put_u16(item_at(0) + 0x16, 0);
    put_u32(first_record, 0);
    EXPECT_EQ(setup().size(), 9u);
    EXPECT_EQ(u16_at(record_at(0) + 10), 0x8000u);
    EXPECT_EQ(u16_at(record_at(0)), 0xAAAAu);
    EXPECT_EQ(u16_at(record_at(1)), static_cast<std::uint16_t>(-102));  // the second item, x = 101
    EXPECT_EQ(u16_at(record_at(1) + 10), 0x0400u);
}

// Interval 0 or 1 steps on every call. Interval 2 steps on calls 2, 4 and 6, and interval 3 on
// calls 3 and 6. The item's counter at +0x1C starts at 1.
TEST_F(LightTest, FlickerStepsEveryIntervalCalls) {
    for (std::uint8_t interval : {0, 1, 2, 3}) {
        make_lights(1);
        const std::uint32_t def = definition_at(0);
        // Flicker is on only because 0.25 is below the upper limit of 1.0; the default 2.0 keeps
        // the light steady.
        put_f32(def + 8, 0.25f);  // lower limit below the upper one: flickers
        put_f32(def + 0xC, 0.3f);
        put_f32(def + 0x10, 0.1f);
        put_u8(def + 0x14, interval);
        put_u8(item_at(0) + 0x1C, 1);
        put_f32(item_at(0) + 0x18, 0.5f);
        int steps = 0;
        fake(game::math_rand_b, [&](std::uint8_t*, MipsContext* c) {
            ++steps;
            vexo::set_fpr_f32(c, 0, 0.0f);
        });
        std::vector<int> steps_after;
        for (int call_number = 0; call_number < 6; ++call_number) {
            put_u32(first_record, 0);
            setup();
            steps_after.push_back(steps);
        }
        const std::vector<int> expected = interval <= 1   ? std::vector<int>{1, 2, 3, 4, 5, 6}
                                          : interval == 2 ? std::vector<int>{0, 1, 1, 2, 2, 3}
                                                          : std::vector<int>{0, 0, 1, 1, 1, 2};
        EXPECT_EQ(steps_after, expected) << "interval " << int{interval};
        restore_fakes();
    }
}

// The random walk asks math_rand_b for a value in a range of (0.3 - 0.1) × 2 = 0.4, compares it
// with half of that (0.2), and moves the factor by r + 0.1 up or by -(r + 0.1) down. The result is
// clamped to [0.25, 1.0].
TEST_F(LightTest, FlickerStepMovesTheFactorByTheRandomWalkWithinItsLimits) {
    make_lights(1);
    const std::uint32_t item = item_at(0);
    const std::uint32_t def = definition_at(0);
    put_f32(def + 8, 0.25f);
    put_f32(def + 0xC, 0.3f);
    put_f32(def + 0x10, 0.1f);
    put_u8(def + 0x14, 0);
    const float range = (0.3f - 0.1f) * 2.0f;
    struct Case {
        float factor, r, expected;
    };
    const Case cases[] = {
        {0.5f, 0.35f, 0.5f + (0.35f + 0.1f)},   // r above half the range: up by r + B
        {0.5f, 0.15f, 0.5f + (-0.15f - 0.1f)},  // else down by r + B
        {0.3f, 0.15f, 0.25f},                   // clamped at the lower limit
        {0.9f, 0.35f, 1.0f},                    // clamped at the upper limit
    };
    for (const Case& c : cases) {
        put_f32(item + 0x18, c.factor);
        float asked = 0;
        fake(game::math_rand_b, [&](std::uint8_t*, MipsContext* ctx_) {
            asked = vexo::fpr_f32(ctx_, 12);
            vexo::set_fpr_f32(ctx_, 0, c.r);
        });
        put_u32(first_record, 0);
        setup();
        restore_fakes();
        EXPECT_EQ(asked, range);
        EXPECT_EQ(f32_at(item + 0x18), c.expected) << c.factor << " " << c.r;
        EXPECT_EQ(u8_at(item + 0x1C), 1u);
        // Record +10 holds 1024 × the new factor, truncated; for example 0.95 gives 972.
        EXPECT_EQ(u16_at(record_at(0) + 10), static_cast<std::uint16_t>(static_cast<std::int32_t>(1024.0f * c.expected)));
    }
}

// Swap exchanges the active first index with the word at 0x80103300 and returns the index that was
// active before (0, then 32).
TEST_F(LightTest, SwapAlternatesTheHalvesOfTheLightArea) {
    put_u32(0x80103300, 32);
    call(game::gfx_light_swap);
    EXPECT_EQ(u32_at(first_record), 32u);
    EXPECT_EQ(u32_at(0x80103300), 0u);
    EXPECT_EQ(v0(), 0u);
    call(game::gfx_light_swap);
    EXPECT_EQ(u32_at(first_record), 0u);
    EXPECT_EQ(u32_at(0x80103300), 32u);
    EXPECT_EQ(v0(), 32u);
}

}  // namespace
