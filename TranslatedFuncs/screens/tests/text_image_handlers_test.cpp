// The small text and image handlers: the fixed text by index, the count and time texts of the
// current record, the text rows (at most seven, empty slots skipped), the forward of the confirm
// message and the image list.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "libc/print_record.hpp"
#include "screens/settings_screen_records.hpp"
#include "screens/tests/settings_screens_fixture.hpp"
#include "state/game_state_records.hpp"
#include "state/progress_records.hpp"
#include "vexo/native_args.hpp"

namespace text_image_handlers_test {
namespace {

namespace ss = game::settings_screen;
namespace ob = game::uiobj;

// Checks the small text and image handlers, each called through handle() with an object and a
// message number, mostly 2 to open. The obj_get_34 fake hands back the current record:
// player_record, or 0 once a test clears current. It also checks that it was asked for the
// progress player slot. obj_alloc_text gives each request its own buffer 0x100 bytes after the
// last, stores it in the object's text field and logs the requested size. SetUp fills the digit
// table and the formats the count text uses.
constexpr std::uint32_t player_record = 0x80640000;
constexpr std::uint32_t buffers = 0x80680000;

class TextImageHandlersTest : public settings_screens_fixture::SettingsScreensTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::obj_get_34, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), game::progress::player_slot);
            vexo::return_s32(c, static_cast<std::int32_t>(current));
        });
        // Each object's text buffer at its own place; the request is written down.
        fake(game::obj_alloc_text, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            // The nth request gets buffers + 0x100 * n, so texts built one after another never
            // overlap.
            const std::uint32_t buf = buffers + 0x100 * static_cast<std::uint32_t>(allocated.size());
            allocated.push_back(vexo::arg_u32(c, 1));
            put_u32(obj + ob::text, buf);
            vexo::return_s32(c, static_cast<std::int32_t>(buf));
        });
        put_text(game::print::lower_digits, "0123456789abcdef");
        put_text(0x800F8098, "%d pts");
        put_text(0x800F3644, "none");
    }
    std::uint32_t current = player_record;
    std::vector<std::uint32_t> allocated;
};

TEST_F(TextImageHandlersTest, TheIndexedTextExistsOnlyForTheFourChoices) {
    const std::uint32_t obj = object(0);
    for (const auto& [choice, text] : {std::pair{0u, 0x00412940u}, std::pair{3u, 0x00412958u}, std::pair{4u, 0u},
                                       std::pair{0xFFFFFFFFu, 0u}}) {
        // A sentinel in text2 shows that the handler writes the field even for choices without a
        // text, storing 0 there.
        put_u32(obj + ob::text2, 0xAAAA);
        put_u32(game::game_state::state_menu_choice, choice);
        handle(game::ui_text_by_index_handler, obj, 2);
        EXPECT_EQ(u32_at(obj + ob::text2), text) << choice;
    }
}

TEST_F(TextImageHandlersTest, CountAndTimeOfTheCurrentRecord) {
    const std::uint32_t obj = object(0);
    for (const auto& [count, shown] : {std::pair{12, "12 pts"}, std::pair{0, "none"}, std::pair{-3, "none"}}) {
        // The count is a 16-bit field read as signed: 12 prints through "%d pts", while 0 and -3
        // both fall back to "none".
        put_u16(player_record + 0xCCE, static_cast<std::uint16_t>(count));
        handle(game::ui_count_text_handler, obj, 2);
        EXPECT_EQ(text_at(u32_at(obj + ob::text)), shown);
    }
    fake(game::text_time_hour_min, [this](std::uint8_t*, MipsContext* c) {
        put_text(0x80125250, std::to_string(vexo::arg_u32(c, 0)) + "s");
        vexo::return_s32(c, static_cast<std::int32_t>(0x80125250));
    });
    put_u32(player_record + 0xBCC, 95);
    handle(game::ui_time_text_handler, obj, 2);
    EXPECT_EQ(text_at(u32_at(obj + ob::text)), "95s");
    // The time text asks for a 20-byte buffer.
    EXPECT_EQ(allocated.back(), 20u);

    // Without a current record neither makes a buffer.
    current = 0;
    const std::size_t made = allocated.size();
    handle(game::ui_count_text_handler, obj, 2);
    handle(game::ui_time_text_handler, obj, 2);
    EXPECT_EQ(allocated.size(), made);
}

TEST_F(TextImageHandlersTest, TextRowsSkipEmptySlotsAndStopAtSeven) {
    const std::uint32_t list = 0x80630000;
    // Every table lookup yields the same list, whose eight signed id bytes start at +0xB0C.
    fake(game::table_word_at, [list](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(list)); });
    record(game::ui_obj_attach, "attach", 2);
    fake(game::ui_obj_new, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(object(0))); });
    put_u32(game::progress::language, 0);
    for (std::uint32_t id = 0; id < 12; ++id) {
        // Each id has an 8-byte entry pointing at a pointer to its text. Language 0 picks the
        // first of these, giving "t<id>".
        put_u32(ss::texts_by_id + 8 * id, 0x80620000 + 0x20 * id);
        put_u32(0x80620000 + 0x20 * id, 0x80620010 + 0x20 * id);
        put_text(0x80620010 + 0x20 * id, "t" + std::to_string(id));
    }
    put_u8(0x801029EC, 10);
    put_u8(0x801029ED, 20);
    put_u8(0x801029EE, 30);
    put_f32(0x800F81BC, 0.25f);
    const struct {
        std::vector<std::int8_t> ids;
        std::vector<std::string> rows;
    } cases[] = {{{1, -1, 2, -1, -1, 3, -1, -1}, {"t1", "t2", "t3"}},
                 {{1, 2, 3, 4, 5, 6, 7, 8}, {"t1", "t2", "t3", "t4", "t5", "t6", "t7"}},
                 {{-1, 9, 10, 11, 4, 5, 6, 7}, {"t9", "t10", "t11", "t4", "t5", "t6", "t7"}},
                 // Ids below -1 name no text: nothing before the table is read for them.
                 {{-2, 1, -128, 2, -1, -127, 3, -3}, {"t1", "t2", "t3"}}};
    // Valid pointers at the indices before the table, for ids -2, -3, -127 and -128, so any read
    // of them would add a "t11" row to the last case.
    for (const std::int32_t before : {-2, -3, -127, -128})
        put_u32(ss::texts_by_id + 8 * static_cast<std::uint32_t>(before), 0x80620000 + 0x20 * 11);
    for (const auto& c : cases) {
        calls.clear();
        for (std::uint32_t k = 0; k < 8; ++k) put_u8(list + 0xB0C + k, static_cast<std::uint8_t>(c.ids[k]));
        const std::uint32_t obj = object(0);
        handle(game::ui_text_rows_handler, obj, 2);
        std::vector<std::string> rows;
        for (const auto& a : named("attach")) {
            EXPECT_EQ(a.args[0], obj);
            const std::uint32_t row = a.args[1];
            rows.push_back(text_at(u32_at(row + ob::text)));
            // Every row gets text style 6, the third colour byte (30), the x offset 0.25 read from
            // memory, and style 0x10.
            EXPECT_EQ(u32_at(row + ob::text_style), 6u);
            EXPECT_EQ(u8_at(row + ob::colour + 2), 30);
            EXPECT_EQ(f32_at(row + ob::rel_x), 0.25f);
            EXPECT_EQ(u32_at(row + ob::style), 0x10u);
        }
        EXPECT_EQ(rows, c.rows);
    }
    // Row texts ask for 100-byte buffers.
    EXPECT_EQ(allocated.back(), 100u);
}

TEST_F(TextImageHandlersTest, ConfirmIsForwardedAndTheImageListDrawn) {
    record(game::obj_call_handler, "class", 4);
    const std::uint32_t obj = object(0);
    // Message 17 returns 0 and forwards nothing. Message 18 returns 1 and passes the object and
    // both arguments unchanged to obj_call_handler.
    EXPECT_EQ(handle(game::ui_select_forward_handler, obj, 17, 5, 6), 0u);
    EXPECT_EQ(handle(game::ui_select_forward_handler, obj, 18, 5, 6), 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"class"}));
    EXPECT_EQ(named("class")[0].args, (std::vector<std::uint32_t>{obj, 18, 5, 6}));

    record(game::obj_draw, "draw", 2);
    record(game::hud_draw_image_list, "images", 5);
    put_f32(obj + ob::x, 12.9f);
    put_f32(obj + ob::y, -3.7f);
    put_f32(obj + ob::eff_opacity, 0.5f);
    // Message 6 returns 0. On draw (7) the images are placed at the position truncated toward
    // zero: 12.9 becomes 12 and -3.7 becomes -3, shown as 0xFFFFFFFD. The object's effective
    // opacity and two zeros follow.
    EXPECT_EQ(handle(game::ui_image_list_handler, obj, 6), 0u);
    EXPECT_EQ(handle(game::ui_image_list_handler, obj, 7), 1u);
    EXPECT_EQ(named("images")[0].args,
              (std::vector<std::uint32_t>{12, 0xFFFFFFFDu, std::bit_cast<std::uint32_t>(0.5f), 0, 0}));
}

TEST_F(TextImageHandlersTest, TheNameTextCopiesTheWorldsName) {
    put_text(0x8015A92C, "Harbour");
    const std::uint32_t obj = object(0);
    handle(game::ui_name_text_handler, obj, 2);
    EXPECT_EQ(text_at(u32_at(obj + ob::text)), "Harbour");
    // The name text asks for a buffer of size 0, and the copied name still reads back in full.
    EXPECT_EQ(allocated, (std::vector<std::uint32_t>{0}));
}

}  // namespace
}  // namespace text_image_handlers_test
