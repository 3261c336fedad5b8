// The level-record editor and the toggle screen beside it: the rows they build, the chosen
// large record and its level record, the wrapping steps, apply-all, the placeholder without a
// record, and the toggles' rows.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/texview_records.hpp"
#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "libc/print_record.hpp"
#include "scene/level_records.hpp"
#include "screens/menu_screen_records.hpp"
#include "screens/tests/menu_screen_fixture.hpp"
#include "vexo/native_args.hpp"
#include "world/large_records.hpp"

namespace record_editor_screen_test {
namespace {

namespace ms = game::menu_screen;
namespace ob = game::uiobj;
namespace rg = game::level::region;
namespace br = game::bigrec;

// These tests build a level chunk in emulated memory and send messages to the record editor and
// toggle screen handlers, then check what those handlers write into level records and UI objects.
// SetUp points world + 0x70 at a block that holds three level records. It also links two large
// records, and each one's view floor halfword names a region. ms::ui_bigrec_key picks one large
// record by its selection key, and that record's region is the level record being edited. The step
// helper sends a stepping message to a row and then replays the show-value message the row sent.
// The faked ui_obj_send_descendants records that message's field address into shown.
constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t block = 0x80300000;
// The level records start 0x40 into the block, which is the same offset SetUp writes at block + 4.
constexpr std::uint32_t records = block + 0x40;
constexpr std::uint32_t record_count = 3;
constexpr std::uint32_t first_large = 0x80310000;
constexpr std::uint32_t second_large = first_large + br::size;

// The record area opens with an 8-byte header (the record size, then the count), and records of
// rg::size bytes follow it. So region(1) is records + 8 + rg::size, and region(record_count) is
// the first address past the chunk.
constexpr std::uint32_t region(std::uint32_t n) { return records + 8 + rg::size * n; }

class RecordEditorTest : public menu_screen_fixture::MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        put_u32(world + 0x70, block);
        put_u32(block, 1);
        put_u32(block + 4, 0x40);
        // This end offset fits exactly record_count records. That is why apply-all never reaches
        // region(record_count), even after the test raises the count past three.
        put_u32(block + 8, 0x40 + 8 + rg::size * record_count);
        put_u32(records, rg::size);
        put_u32(records + 4, record_count);
        // Two large records: the first on region 1 with key 0, the second on region 2 with key 2.
        put_u32(br::list_head, first_large);
        large(first_large, 0, 1, second_large);
        large(second_large, 2, 2, 0);
        // An all-ones key selects the same level record as key 0, region 1 of the first large
        // record, as the first test case shows.
        put_u32(ms::ui_bigrec_key, 0xFFFFFFFFu);
        // Only show-value messages are kept, and only their third argument: the field address the
        // row gives its value text, or 0 for the placeholder.
        fake(game::ui_obj_send_descendants, [this](std::uint8_t*, MipsContext* c) {
            if (vexo::arg_u32(c, 1) == ms::msg_show_value) shown.push_back(vexo::arg_u32(c, 2));
        });
    }
    // The selection, view and floor sit at fixed distances past rec. A next of 0 ends the list
    // that starts at br::list_head. A key is stored as a byte, so key 2 matches a ui_bigrec_key of
    // 2.
    void large(std::uint32_t rec, std::int8_t key, std::uint16_t area, std::uint32_t next) {
        const std::uint32_t sel = rec + 0x1000, view = rec + 0x1100, floor = rec + 0x1200;
        put_u32(rec + br::sel, sel);
        put_u8(sel + ms::selection_key, static_cast<std::uint8_t>(key));
        put_u32(rec + br::view, view);
        put_u32(view + ms::view_floor, floor);
        put_u16(floor, area);
        put_u32(rec + br::next_player, next);
    }
    // Steps the row's field, then lets the row show it as the row's own message 26 would.
    void step(MipsFunction row_handler, std::uint32_t msg) {
        const std::uint32_t row = make(0);
        handle(row_handler, row, msg);
        // The row must already have sent its own show-value message for the step. Otherwise the
        // replay below would be showing something the row never asked for.
        ASSERT_FALSE(of_number(ms::msg_show_value).empty());
        EXPECT_EQ(of_number(ms::msg_show_value).back().obj, row);
        handle(row_handler, row, ms::msg_show_value);
    }
    // The field address the row last handed to its value text.
    std::uint32_t shown_field() { return shown.empty() ? 0xFFFFFFFFu : shown.back(); }
    // These are field addresses in the order they were sent. They persist across steps unless a
    // test clears them.
    std::vector<std::uint32_t> shown;
};

TEST_F(RecordEditorTest, TheEditorBuildsSevenRowsAndItsCursor) {
    const std::uint32_t screen = make(0);
    const std::uint32_t container = make(2);
    attach(screen, container);
    put_u8(0x801029EC, 10);
    put_u8(0x801029ED, 20);
    put_u8(0x801029EE, 30);
    // Message 2 builds the rows into the container attached to the screen, and each row gets a
    // label part and a value part. The value parts' colour byte + 2 takes the third of the three
    // bytes written just above.
    handle(game::scr_record_editor_handler, screen, 2);
    const auto rows = children(container);
    ASSERT_EQ(rows.size(), 7u);
    // The value handlers are listed in row order: the first three rows share one handler, and the
    // other four each have their own.
    const std::uint32_t value_handlers[] = {0x00433250, 0x00433250, 0x00433250, 0x004332E0,
                                            0x00433408, 0x00433370, 0x00433504};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto parts = children(rows[i]);
        ASSERT_EQ(parts.size(), 2u);
        // Every row must have both style bits 0x11 set, not just one of them.
        EXPECT_EQ(field(rows[i], ob::style) & 0x11, 0x11u);
        EXPECT_EQ(field(parts[1], ob::handler), value_handlers[i]) << i;
        EXPECT_EQ(u8_at(parts[1] + ob::colour + 2), 30u);
    }
    EXPECT_EQ(field(children(rows[0])[0], ob::text), 0x800F6D38u);
    EXPECT_EQ(field(rows[6], ob::handler), 0x004334ACu);
    EXPECT_NE(field(screen, ob::cursor), 0u);
    // The cursor object is attached after the rows, so it is the screen's last child.
    EXPECT_EQ(children(screen).back(), field(screen, ob::cursor));
}

TEST_F(RecordEditorTest, TheKeyChoosesTheLargeRecordWhoseLevelRecordIsEdited) {
    // Key all-ones and key 0 both reach region 1 through the first large record, and key 2 reaches
    // region 2 through the second. Each case steps byte 1 from 0 to 1 and then resets it, so the
    // next case starts from 0 again.
    const struct { std::uint32_t key, region; } cases[] = {{0xFFFFFFFFu, 1}, {0, 1}, {2, 2}};
    for (const auto& c : cases) {
        put_u32(ms::ui_bigrec_key, c.key);
        step(game::scr_edit_byte1_handler, 27);
        EXPECT_EQ(shown_field(), region(c.region) + rg::byte_01) << c.key;
        EXPECT_EQ(u8_at(region(c.region) + rg::byte_01), 1u) << c.key;
        put_u8(region(c.region) + rg::byte_01, 0);
    }
}

TEST_F(RecordEditorTest, BytesAndTheWordWrapAtTheirEnds) {
    const struct {
        MipsFunction row;
        std::uint32_t offset;
        bool word;
        // Message 27 steps up and 28 steps down. The word moves by 10 in the range 0..2000: 1990 +
        // 10 = 2000 stays, 1995 + 10 = 2005 wraps to 0, and 5 - 10 falls below 0 and wraps to
        // 2000. Bytes wrap as unsigned 8-bit values (255 up goes to 0, 0 down goes to 255), while
        // byte 2 just moves 7 to 6.
        std::uint32_t from, msg, to;
    } cases[] = {
        {game::scr_edit_byte0_handler, rg::byte_00, false, 255, 27, 0},
        {game::scr_edit_byte0_handler, rg::byte_00, false, 0, 28, 255},
        {game::scr_edit_byte2_handler, rg::byte_02, false, 7, 28, 6},
        {game::scr_edit_word8_handler, rg::word_08, true, 2000, 27, 0},
        {game::scr_edit_word8_handler, rg::word_08, true, 0, 28, 2000},
        {game::scr_edit_word8_handler, rg::word_08, true, 1995, 27, 0},
        {game::scr_edit_word8_handler, rg::word_08, true, 5, 28, 2000},
        {game::scr_edit_word8_handler, rg::word_08, true, 1990, 27, 2000},
    };
    for (const auto& c : cases) {
        const std::uint32_t at = region(1) + c.offset;
        if (c.word)
            put_u32(at, c.from);
        else
            put_u8(at, static_cast<std::uint8_t>(c.from));
        // Byte 1 holds a sentinel, so a write wider than the edited field would change it and fail
        // the check below.
        put_u8(region(1) + rg::byte_01, 0x5A);
        step(c.row, c.msg);
        EXPECT_EQ(c.word ? u32_at(at) : u8_at(at), c.to) << c.from << " by " << c.msg;
        EXPECT_EQ(u8_at(region(1) + rg::byte_01), 0x5Au) << "the neighbouring byte stays";
    }
}

// The float row drops the fraction before stepping, using the values written here. 3.9 up gives 3
// + 2.5 = 5.5, and 3.9 down gives 3 - 2.5 = 0.5. For 1.5 down, 1 - 2.5 is below 0 and becomes
// 90.0. For 98.7 up, 98 + 2.5 = 100.5 passes 100.0 and becomes 0, while 97 + 2.5 = 99.5 stays.
TEST_F(RecordEditorTest, FloatsStepFromTheirWholePartAndWrapAtTheGameBounds) {
    put_f32(0x800F6C9C, 2.5f);
    put_f32(0x800F6CA0, -2.5f);
    put_f32(0x800F6CA4, 90.0f);
    put_f32(0x800F6CA8, 100.0f);
    const struct {
        float from;
        std::uint32_t msg;
        float to;
    } cases[] = {{3.9f, 27, 5.5f}, {3.9f, 28, 0.5f}, {1.5f, 28, 90.0f}, {98.7f, 27, 0.0f}, {97.0f, 27, 99.5f}};
    for (const auto& c : cases) {
        put_f32(region(1) + rg::float_10, c.from);
        step(game::scr_edit_float10_handler, c.msg);
        EXPECT_EQ(f32_at(region(1) + rg::float_10), c.to) << c.from << " by " << c.msg;
    }
    // With 1.0 and 50.0 written here, float_14 at 50 stepped up gives 51, which passes 50 and
    // wraps to 0.
    put_f32(0x800F6D1C, 1.0f);
    put_f32(0x800F6D28, 50.0f);
    put_f32(region(1) + rg::float_14, 50.0f);
    step(game::scr_edit_float14_handler, 27);
    EXPECT_EQ(f32_at(region(1) + rg::float_14), 0.0f);
}

TEST_F(RecordEditorTest, ApplyAllWritesTheNewValueIntoEveryLevelRecord) {
    // The three records start at 0, 100 and 200. The new value is computed from the selected
    // record only: region 1 goes from 100 to 110, and 110 is then copied into every record.
    for (std::uint32_t n = 0; n < record_count; ++n) put_u32(region(n) + rg::word_08, 100 * n);
    put_u32(region(record_count) + rg::word_08, 0xA5A5A5A5);  // past the chunk's records
    put_u32(ms::ui_edit_apply_all, 1);
    step(game::scr_edit_word8_handler, 27);
    for (std::uint32_t n = 0; n < record_count; ++n) EXPECT_EQ(u32_at(region(n) + rg::word_08), 110u) << n;
    EXPECT_EQ(u32_at(region(record_count) + rg::word_08), 0xA5A5A5A5u);

    // A count larger than the chunk holds stops at the chunk's end.
    put_u32(records + 4, record_count + 5);
    step(game::scr_edit_word8_handler, 27);
    // The second step starts from 110 and gives 120, and the word past the chunk still holds its
    // sentinel.
    EXPECT_EQ(u32_at(region(0) + rg::word_08), 120u);
    EXPECT_EQ(u32_at(region(record_count) + rg::word_08), 0xA5A5A5A5u);
}

TEST_F(RecordEditorTest, WithoutALevelRecordNothingChangesAndThePlaceholderShows) {
    // No large record has key 7, so there is no level record to edit. The step leaves byte 0
    // unchanged and shows the placeholder with address 0.
    put_u32(ms::ui_bigrec_key, 7);
    put_u8(region(1) + rg::byte_00, 9);
    step(game::scr_edit_byte0_handler, 27);
    EXPECT_EQ(u8_at(region(1) + rg::byte_00), 9u);
    EXPECT_EQ(shown_field(), 0u);

    put_u32(ms::ui_bigrec_key, 0);
    put_u32(first_large + br::view, 0);  // a large record without a view
    // Clearing here makes the placeholder check below rest on this step alone, not on what the
    // first half recorded.
    shown.clear();
    step(game::scr_edit_byte0_handler, 28);
    EXPECT_EQ(u8_at(region(1) + rg::byte_00), 9u);
    EXPECT_EQ(shown_field(), 0u);
}

// Each value handler formats the word at the address it is shown. Given address 0, it prints the
// "--" placeholder instead.
TEST_F(RecordEditorTest, ValueTextsPrintTheFieldOrThePlaceholder) {
    const char digits[] = "0123456789abcdef";
    // The lower-case digit table has to be in memory before %d can print anything.
    for (std::uint32_t i = 0; i < sizeof digits; ++i)
        put_u8(game::print::lower_digits + i, static_cast<std::uint8_t>(digits[i]));
    put_text(0x800F6A3C, "--");
    for (std::uint32_t format : {0x800F6AC4u, 0x800F6ACCu, 0x800F6AD4u}) put_text(format, "%d");
    put_f32(0x800F6D98, 10.0f);
    const std::uint32_t value_at = take(16);
    put_u8(value_at, 200);
    const struct {
        MipsFunction handler;
        std::uint32_t word;
        std::string text;
    } cases[] = {{game::scr_value_byte_handler, 0, "200"},
                 {game::scr_value_word_handler, 1995, "1995"},
                 {game::scr_value_float_handler, std::bit_cast<std::uint32_t>(-7.9f), "-7"},
                 {game::scr_value_scaled_handler, std::bit_cast<std::uint32_t>(1.25f), "12"}};
    for (const auto& c : cases) {
        if (c.handler != game::scr_value_byte_handler) put_u32(value_at, c.word);
        const std::uint32_t obj = make(0);
        // Message 2 gives the object its text block, and both show-value messages write into that
        // block.
        handle(c.handler, obj, 2);
        handle(c.handler, obj, ms::msg_show_value, value_at);
        EXPECT_EQ(text_at(field(obj, ob::text)), c.text);
        handle(c.handler, obj, ms::msg_show_value, 0);
        EXPECT_EQ(text_at(field(obj, ob::text)), "--");
    }
}

// A value that is shown before it was opened has no text block yet: nothing is copied or
// printed through address 0.
TEST_F(RecordEditorTest, AValueShownBeforeItsTextBlockWritesNothing) {
    put_text(0x800F6A3C, "--");
    put_text(0x800F6AC4, "%d");
    const std::uint32_t value_at = take(4);
    for (MipsFunction handler : {game::scr_value_byte_handler, game::scr_value_word_handler}) {
        const std::uint32_t obj = make(0);
        // A freshly made object has no text block until message 2 allocates one.
        ASSERT_EQ(field(obj, ob::text), 0u);
        handle(handler, obj, ms::msg_show_value, value_at);
        handle(handler, obj, ms::msg_show_value, 0);
        EXPECT_EQ(field(obj, ob::text), 0u);
    }
}

TEST_F(RecordEditorTest, TheApplyAllRowSwitchesAndShowsItsState) {
    const std::uint32_t row = make(0);
    // Messages 17, 18, 22 and 23 each flip the apply-all flag. After each flip, message 6 to the
    // text handler picks one of two texts depending on the flag's new state.
    for (std::uint32_t msg : {17u, 18u, 22u, 23u}) {
        const std::uint32_t before = u32_at(ms::ui_edit_apply_all);
        handle(game::scr_apply_all_handler, row, msg);
        EXPECT_EQ(u32_at(ms::ui_edit_apply_all), before == 0 ? 1u : 0u) << msg;
        handle(game::scr_apply_all_text_handler, row, 6);
        EXPECT_EQ(field(row, ob::text), before == 0 ? 0x800F6D2Cu : 0x800F6D30u);
    }
    handle(game::scr_apply_all_handler, row, 19);
    // Message 19 neither flips the flag nor plays a sound, so the count stays at the four flips.
    EXPECT_EQ(change_sounds, 4);
}

TEST_F(RecordEditorTest, TheEditorClosesOnItsButtons) {
    const std::uint32_t screen = make(0);
    // All three messages return 0, but only 17 and 18 close the screen, so closes records it
    // twice.
    for (std::uint32_t msg : {17u, 19u, 18u}) EXPECT_EQ(handle(game::scr_record_editor_handler, screen, msg), 0u);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen, screen}));
    // Message 3 continues with 'F' and sets the marked bit in the screen's tree flags.
    handle(game::scr_record_editor_handler, screen, 3);
    EXPECT_EQ(continued, (std::vector<char>{'F'}));
    EXPECT_NE(field(screen, ob::tree_flags) & ob::tree_marked, 0u);
}

TEST_F(RecordEditorTest, TheToggleScreenSwitchesTheViewModeAndTheFlags) {
    const std::uint32_t screen = make(0);
    // On this screen, message 2 attaches its four rows directly to the screen rather than to a
    // container.
    handle(game::scr_toggle_screen_handler, screen, 2);
    const auto rows = children(screen);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(field(rows[2], ob::handler), 0x0043356Cu);
    EXPECT_EQ(field(children(rows[3])[1], ob::handler), 0x00433218u);

    const std::uint32_t row = make(0);
    // Mode 1 and mode 2 swap with each other, and any other mode is left as it is. These toggles
    // act on the first large record, because SetUp's all-ones key selects it.
    const struct { std::uint32_t from, to; } modes[] = {{1, 2}, {2, 1}, {3, 3}};
    for (const auto& m : modes) {
        put_u32(first_large + br::view_mode, m.from);
        change_sounds = 0;
        handle(game::scr_toggle_mode_handler, row, 23);
        EXPECT_EQ(u32_at(first_large + br::view_mode), m.to);
        EXPECT_EQ(change_sounds, 1) << "the sound plays even for a mode it leaves alone";
    }
    // Messages 19, 20 and 21 change neither the mode nor either flag.
    for (std::uint32_t msg : {19u, 20u, 21u}) {
        handle(game::scr_toggle_mode_handler, row, msg);
        handle(game::scr_toggle_a_handler, row, msg);
        handle(game::scr_toggle_b_handler, row, msg);
    }
    EXPECT_EQ(u32_at(first_large + br::view_mode), 3u);
    EXPECT_EQ(u32_at(ms::ui_toggle_flag_a), 0u);
    EXPECT_EQ(u32_at(game::texview::enabled), 0u);

    // Message 17 sets flag a, and message 22 sets texview::enabled, each from 0 to 1.
    handle(game::scr_toggle_a_handler, row, 17);
    handle(game::scr_toggle_b_handler, row, 22);
    EXPECT_EQ(u32_at(ms::ui_toggle_flag_a), 1u);
    EXPECT_EQ(u32_at(game::texview::enabled), 1u);
    const std::uint32_t value = make(0);
    handle(game::scr_toggle_a_text_handler, value, 6);
    EXPECT_EQ(field(value, ob::text), 0x800F6A40u);
    handle(game::scr_toggle_b_text_handler, value, 6);
    EXPECT_EQ(field(value, ob::text2), 0x800F35A4u) << "the second flag shows through the second text word";
    EXPECT_EQ(field(value, ob::text), 0x800F6A40u);

    put_u32(first_large + br::view_mode, 1);
    handle(game::scr_mode_text_handler, value, 6);
    EXPECT_EQ(field(value, ob::text), 0x800F6A34u);
    // Key 9 matches no large record, so the mode text switches to the no-record text.
    put_u32(ms::ui_bigrec_key, 9);
    handle(game::scr_mode_text_handler, value, 6);
    EXPECT_EQ(field(value, ob::text), 0x800F6A30u);
    change_sounds = 0;
    handle(game::scr_toggle_mode_handler, row, 18);
    EXPECT_EQ(change_sounds, 0) << "nothing happens without a large record";
}

TEST_F(RecordEditorTest, TheOpeningRowPushesTheFurtherScreen) {
    std::vector<std::uint32_t> created, pushed;
    // The fake records the create arguments and returns a fixed object address, so the push can be
    // checked against that address.
    fake(game::ui_obj_create, [&](std::uint8_t*, MipsContext* c) {
        created = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        vexo::return_s32(c, 0x80450000);
    });
    fake(game::ui_push_screen, [&](std::uint8_t*, MipsContext* c) {
        pushed = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    const std::uint32_t row = make(0);
    handle(game::scr_open_screen_handler, row, 22);
    EXPECT_TRUE(pushed.empty());
    // Only message 18 opens the screen, and message 22 above pushed nothing. Opening creates an
    // object with a fixed handler, defers one drop marker and pushes the created object with 12
    // and 15.
    handle(game::scr_open_screen_handler, row, 18);
    EXPECT_EQ(created, (std::vector<std::uint32_t>{0x00432A14, 3, 0}));
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{drop_marker + 1}));
    EXPECT_EQ(pushed, (std::vector<std::uint32_t>{0x80450000, 12, 15}));
    // scr_tree_create_b creates its own object with a different handler but the same 3 and 0
    // arguments.
    call(game::scr_tree_create_b);
    EXPECT_EQ(created, (std::vector<std::uint32_t>{0x00432EB0, 3, 0}));
}

}  // namespace
}  // namespace record_editor_screen_test
