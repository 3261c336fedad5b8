// Front-end texts and records: TAB-field fills, time texts, id-slot look-ups and the
// timed control record.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "print_tables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Fixed RAM addresses for the template and the fill string; text_compose edits the template in
// place, so each result is read back from tf_template.
constexpr std::uint32_t tf_template = 0x80430000;
constexpr std::uint32_t tf_string = 0x80431000;

// The base GameTest with print tables installed, plus byte-wise helpers that write and read
// zero-terminated texts in the emulated memory.
class TextFieldTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The two writers are bound to this fixture, so the tables land in the same memory the
        // calls read. This must follow GameTest::SetUp.
        gfx_test_support::put_print_tables([this](std::uint32_t at, const std::string& t) { put_text(at, t); },
                                           [this](std::uint32_t at, std::uint32_t w) { put_u32(at, w); });
    }

    void put_text(std::uint32_t at, const std::string& text) {
        // The loop runs up to and including text.size(), so the terminating zero is written too;
        // "AB" takes three bytes: 'A', 'B', 0.
        for (std::uint32_t i = 0; i <= text.size(); ++i) put_u8(at + i, i < text.size() ? text[i] : 0);
    }

    std::string text_at(std::uint32_t at) const {
        std::string s;
        // The current length of s doubles as the read offset, so no separate counter is needed. A
        // zero byte at `at` gives an empty string.
        for (std::uint8_t c; (c = u8_at(at + static_cast<std::uint32_t>(s.size()))) != 0;) s += static_cast<char>(c);
        return s;
    }
};

TEST_F(TextFieldTest, TabFieldIsCutAlignedOrShrunk) {
    struct Case {
        const char* templ;
        const char* string;  // nullptr: no string
        int align;
        const char* result;
    };
    // Three tabs mark a field three wide. With align 0 the fill sits flush left and unused tab
    // width is dropped ("A12B"). With align 1 it is right-aligned with spaces ("A 12B"). A longer
    // fill is cut to the width ("12345" gives "123"). A null fill gives three spaces with align 1
    // and nothing with align 0. A template with no tab is left as it is.
    const Case cases[] = {
        {"A\t\t\tB", "12", 0, "A12B"},   {"A\t\t\tB", "12", 1, "A 12B"}, {"A\t\t\tB", "12345", 0, "A123B"},
        {"A\t\t\tB", "12345", 1, "A123B"}, {"A\t\t\tB", nullptr, 1, "A   B"}, {"A\t\t\tB", nullptr, 0, "AB"},
        {"no field", "12", 0, "no field"},
    };
    for (const Case& c : cases) {
        put_text(tf_template, c.templ);
        if (c.string) put_text(tf_string, c.string);
        // The arguments are the template address, the string address or 0, and the alignment.
        call(game::text_compose, {tf_template, c.string ? tf_string : 0, c.align});
        EXPECT_EQ(text_at(tf_template), c.result) << c.templ << " / " << (c.string ? c.string : "none") << c.align;
        EXPECT_EQ(v0(), 0u);
    }
    // Only checks that a zero template address returns without touching memory.
    call(game::text_compose, {0, tf_string, 0});  // no template: nothing to do

    // There are two fields, two and three tabs wide. "7" fills the first field flush left. The
    // second call finds the first field's tabs gone, so "89" goes right-aligned into the
    // three-wide field as " 89".
    put_text(tf_template, "\t\t-\t\t\t!");
    put_text(tf_string, "7");
    call(game::text_compose, {tf_template, tf_string, 0});
    put_text(tf_string, "89");
    call(game::text_compose, {tf_template, tf_string, 1});
    EXPECT_EQ(text_at(tf_template), "7- 89!") << "the second fill takes the next field";
}

TEST_F(TextFieldTest, TimeTextsSplitAndTruncateTowardZero) {
    // The format strings and two-field templates the time texts are built from; each field is two
    // characters wide.
    put_text(0x800F2064, "%02d");
    put_text(0x800F206C, "%d");
    put_text(0x800F3744, "\t\t:\t\t");
    put_text(0x800F3730, "\t\th\t\t");
    struct Case {
        MipsFunction function;
        std::int32_t value;
        int padded;
        const char* text;
    };
    // 125 s is 2 min 5 s, so "02:05" padded and "2:05" unpadded. -61 truncates toward zero to -1
    // and -1. 7322 s is 2 h plus 122 s, which is 2 min. INT_MIN / 60 is -35791394 remainder -8,
    // and "-35791394" is cut to "-3".
    const Case cases[] = {
        {game::text_time_min_sec, 125, 1, "02:05"},
        {game::text_time_min_sec, 125, 0, "2:05"},
        {game::text_time_min_sec, -61, 0, "-1:-1"},
        {game::text_time_hour_min, 7322, 1, "02h02"},
        {game::text_time_min_sec, -2147483647 - 1, 0, "-3:-8"},  // a long number is cut to its field
    };
    for (const Case& c : cases) {
        call(c.function, {c.value, c.padded});
        // v0 holds the address of the built text.
        EXPECT_EQ(text_at(v0()), c.text) << c.value;
    }
    // Kind 1 formats through "<%d>" into the buffer at 0x80124E90 and returns its address. Kind 4
    // reuses that buffer for a padded min:sec text, so 61 gives "01:01".
    put_text(0x800F2000, "<%d>");
    call(game::text_format_value, {1, 42});
    EXPECT_EQ(v0(), 0x80124E90u);
    EXPECT_EQ(text_at(0x80124E90), "<42>");
    call(game::text_format_value, {4, 61});
    EXPECT_EQ(text_at(0x80124E90), "01:01");
}

TEST_F(TextFieldTest, FormattedNumberFillsAField) {
    // The number is formatted with "%d" and placed right-aligned in the four-wide field, so "-5"
    // gets two leading spaces.
    put_text(0x800F2060, "%d");
    put_text(tf_template, "x\t\t\t\ty");
    call(game::text_compose_fmt, {tf_template, -5, 1});
    EXPECT_EQ(text_at(tf_template), "x  -5y");
    put_text(0x80440000, "%d/%d");
    // The arguments are destination, format and two values; the destination address is returned.
    call(game::text_sprintf_copy, {0x80450000, 0x80440000, 3, 4});
    EXPECT_EQ(v0(), 0x80450000u);
    EXPECT_EQ(text_at(0x80450000), "3/4");
}

TEST_F(TextFieldTest, IdLookUpMovesTheRecordIntoItsSlot) {
    // Eight 48-byte slots, each an id word followed by its body. Here id 10+i goes in slot i, and
    // the last body word is 0xA0+i so moved bodies can be traced.
    constexpr std::uint32_t slots = 0x800FFB90;
    for (std::uint32_t i = 0; i < 8; ++i) {
        put_u32(slots + 48 * i, 10 + i);
        put_u32(slots + 48 * i + 44, 0xA0 + i);  // last body word
    }
    // Slot 2 now holds id 5 and slot 6 holds id 3. Looking up 3 swaps whole records, so id 3 and
    // body 0xA6 end up in slot 2 (id minus one), id 5 and body 0xA2 go to slot 6, and v0 points
    // just past slot 2's id word.
    put_u32(slots + 48 * 2, 5);
    put_u32(slots + 48 * 6, 3);
    call(game::find_record48, {3});
    EXPECT_EQ(v0(), slots + 48 * 2 + 4);
    EXPECT_EQ(u32_at(slots + 48 * 2), 3u);
    EXPECT_EQ(u32_at(slots + 48 * 2 + 44), 0xA6u);
    EXPECT_EQ(u32_at(slots + 48 * 6), 5u);
    EXPECT_EQ(u32_at(slots + 48 * 6 + 44), 0xA2u);
    // In the 28-byte table at 0x800FFD10, id 8 is held by no slot, so the result is slot 7's body:
    // 0x800FFD10 + 28 × 7 + 4.
    call(game::id_table28_slot, {8});
    EXPECT_EQ(v0(), 0x800FFD10u + 28 * 7 + 4) << "an id no slot holds gives its own slot";

    // The word at 0x801659C0 selects id 3, whose record now sits in slot 2; rec18_flag14 returns
    // byte 0x14 of that record's body. With the word at 0 it returns 0.
    put_u32(0x801659C0, 3);
    put_u8(slots + 48 * 2 + 4 + 0x14, 1);
    call(game::rec48_flag14);
    EXPECT_EQ(v0(), 1u);
    put_u32(0x801659C0, 0);
    call(game::rec48_flag14);
    EXPECT_EQ(v0(), 0u);

    // Index 0 yields 0, while index 1 yields a fixed table address.
    call(game::table28_entry, {0});
    EXPECT_EQ(v0(), 0u);
    call(game::table28_entry, {1});
    EXPECT_EQ(v0(), 0x800F20E8u);
}

TEST_F(TextFieldTest, TimedRecordLimitsAndRelease) {
    constexpr std::uint32_t r = 0x80460000;
    put_f64(0x800F2010, 0.5);
    // Float arguments are passed as their bit patterns, since the argument lists hold integers.
    const auto bits = [](float f) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(f)); };
    struct Case {
        std::uint32_t target;
        float limit, expected;
    };
    // With a target, a non-zero limit gets the double 0.5 at 0x800F2010 added (2.0 becomes 2.5). A
    // zero limit stays 0. Without a target the limit is kept as given.
    for (const Case& c : {Case{0x80470000, 0.0f, 0.0f}, Case{0x80470000, 2.0f, 2.5f}, Case{0, 2.0f, 2.0f}}) {
        // The arguments are record, target, the word stored at +8, the byte stored at +2, and the
        // limit; every init sets +4 to 0xFFFFFFFF.
        call(game::rec18_init, {r, c.target, 7, 3, bits(c.limit)});
        EXPECT_FLOAT_EQ(f32_at(r + 0x18), c.expected) << c.target << " " << c.limit;
        EXPECT_EQ(u32_at(r + 4), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(r + 8), 7u);
        EXPECT_EQ(u8_at(r + 2), 3);
    }
    // The last init had target 0, so release reports 0xFFFFFFFF. With a target it returns 1, sets
    // byte +1 and clears word +0xC.
    call(game::rec18_release, {r});
    EXPECT_EQ(v0(), 0xFFFFFFFFu) << "no target";
    call(game::rec18_init, {r, 0x80470000, 7, 3, bits(0)});
    call(game::rec18_release, {r});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(r + 1), 1);
    EXPECT_EQ(u32_at(r + 0xC), 0u);

    // rec18_init_linked stores its key (9) at +4. rec18_retarget acts only when its key matches: 8
    // returns 0 and leaves +4 alone, while 9 returns 1 and sets byte +1.
    call(game::rec18_init_linked, {r, 9, 0});
    call(game::rec18_retarget, {r, 8, 0, bits(1)});
    EXPECT_EQ(v0(), 0u) << "wrong key";
    EXPECT_EQ(u32_at(r + 4), 9u);
    call(game::rec18_retarget, {r, 9, 0, bits(1)});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(r + 1), 1);
}

TEST_F(TextFieldTest, RetargetDrivesTheNewTargetWithAKindEightType) {
    constexpr std::uint32_t r = 0x80460000;
    constexpr std::uint32_t obj = 0x80470000;
    constexpr std::uint32_t type = 0x80480000;
    put_u32(obj + 0x18, type);
    put_u32(type, 2);
    put_f32(0x800F201C, 3.0f);
    put_f64(0x800F2020, 1.0);
    // The fake returns 0x80490000 plus its second argument, so the word written at obj+0x18 shows
    // which entry was asked for.
    fake(game::scene_find_entry7c, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(0x80490000 + vexo::arg_u32(c, 1)));
    });
    // The type's first word is 2. After the retarget, obj+0x18 holds entry 8, the float at +0x1D0
    // is 2.0 × 3.0 (the float at 0x800F201C), the record's +0x18 takes 3.0, and byte +1 stays 0.
    call(game::rec18_init_linked, {r, 4, 0});
    call(game::rec18_retarget, {r, 4, obj, std::bit_cast<std::uint32_t>(2.0f)});
    EXPECT_EQ(u32_at(obj + 0x18), 0x80490008u);
    EXPECT_EQ(u32_at(obj + 0x1D8), 0x10000u);
    EXPECT_EQ(u16_at(obj + 0x1A4), 2u);
    EXPECT_FLOAT_EQ(f32_at(obj + 0x1D0), 6.0f);
    EXPECT_FLOAT_EQ(f32_at(r + 0x18), 3.0f);
    EXPECT_EQ(u32_at(r + 8), 4u);
    EXPECT_EQ(u8_at(r + 1), 0);

    // Linking an object at init asks for entry 0 and clears obj+0x1D8 and obj+0x1A4.
    call(game::rec18_init_linked, {r, 5, obj});
    EXPECT_EQ(u32_at(obj + 0x18), 0x80490000u);
    EXPECT_EQ(u32_at(obj + 0x1D8), 0u);
    EXPECT_EQ(u16_at(obj + 0x1A4), 0u);
}

TEST_F(TextFieldTest, WorldTextIsLoadedIntoItsBufferWithItsCapacity) {
    std::vector<std::uint32_t> seen;
    // The fifth argument is read from the stack, since only the first four travel in registers.
    fake(game::scene_name_get, [&seen](std::uint8_t* ram, MipsContext* c) {
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                vexo::stack_arg_u32(ram, c, 0)};
    });
    call(game::text_load_world, {12, 1});
    EXPECT_EQ(v0(), 0x80125270u);
    // The text is loaded into the buffer that is returned, with 49 as the capacity; the id and the
    // second argument are passed through.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x8013DC70, 12, 0x80125270, 49, 1}));
}

TEST_F(TextFieldTest, StateSlotNeedsAGroupWithFewerThanTwo) {
    // The ranking update is stubbed out, so only the slot choice is checked.
    fake(game::match_update_ranking, [](std::uint8_t*, MipsContext*) {});
    // The word at 0x8012506C is 3, and the second byte table holds 1 at index 2. While that count
    // is below two the call returns 3; raising it to 2 makes it return 0.
    put_u32(0x8012506C, 3);
    put_u8(0x80124EA0 + 0x1DB + 3, 2);
    put_u8(0x80124EA0 + 0x1ED + 2, 1);
    call(game::state_reset_get_slot, {0});
    EXPECT_EQ(v0(), 3u);
    put_u8(0x80124EA0 + 0x1ED + 2, 2);
    call(game::state_reset_get_slot, {0});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
