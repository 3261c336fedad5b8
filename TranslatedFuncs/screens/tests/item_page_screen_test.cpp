// The item page: entries from the pair list of its table entry under a numbered title, the
// chosen entry handed to the main game record, and the way back only marked by message 19.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/game_records.hpp"
#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/item_list_records.hpp"
#include "vexo/native_args.hpp"

namespace item_page_screen_test {
namespace {

namespace il = game::item_list;
namespace ob = game::uiobj;

constexpr std::uint32_t page_handler = 0x0042A21C;
// Page rows are 28 bytes apart. The page_pairs field of a row points at its pair list.
constexpr std::uint32_t table28 = 0x800F20CC;
constexpr std::uint32_t pairs = 0x80410000;
constexpr std::uint32_t title_text = 0x800F393C;
// The four chosen words sit at offset 0x28840 of the main game record. SetUp fills them with
// 0xEEEEEEEE, so unwritten words remain visible.
constexpr std::uint32_t chosen = game::game_record::address + 0x28840;

class ItemPageTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (MipsFunction f :
             {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c, game::ui_play_sound_504})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { deferred.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_run_deferred_or_back,
             [this](std::uint8_t*, MipsContext* c) { continued.push_back(vexo::arg_u32(c, 0)); });
        fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) {
            composed.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // The create call records its first two arguments and returns 0x00123450, which open()
        // checks.
        fake(game::ui_obj_create, [this](std::uint8_t*, MipsContext* c) {
            created.push_back(vexo::arg_u32(c, 0));
            created.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, 0x00123450);
        });
        put_u8(title_text, 0);
        // The chosen words are filled before each test, so any write by the page shows.
        for (std::uint32_t w = 0; w < 4; ++w) put_u32(chosen + 4 * w, 0xEEEEEEEE);
    }
    // Page `index` lists the pairs given, ended by id -1.
    void page(std::uint32_t index, std::initializer_list<std::int32_t> ids) {
        // Every page shares the one pairs block, so a later page() call replaces the list of any
        // earlier page.
        put_u32(table28 + 28 * index + il::page_pairs, pairs);
        std::uint32_t p = pairs;
        for (const std::int32_t id : ids) {
            put_u32(p + il::pair_id, static_cast<std::uint32_t>(id));
            put_u32(p + il::pair_text, 0x00500000u + static_cast<std::uint32_t>(id));
            p += il::pair_size;
        }
        // The end marker follows the last pair, so an empty list holds only the marker.
        put_u32(p + il::pair_id, static_cast<std::uint32_t>(il::pairs_end));
    }
    // scr_itempage_create must return the created object. The test then builds the root, the list
    // (id 32) and the title (id 2) itself and sends message 2 to fill them.
    void open(std::uint32_t index) {
        call(game::scr_itempage_create, {index});
        EXPECT_EQ(v0(), 0x00123450u);
        root = make(1);
        list = attach(root, make(32));
        title = attach(root, make(2));
        send(2);
    }
    std::uint32_t send(std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(page_handler, {root, msg, a2, 0});
        return v0();
    }
    struct Composed {
        std::uint32_t buffer, number;
        bool operator==(const Composed&) const = default;
    };
    std::uint32_t root = 0, list = 0, title = 0;
    std::vector<std::uint32_t> closes, deferred, continued, created;
    std::vector<Composed> composed;
};

// Page 3 stores its index, creates the page with the handler address and 3, and lists ids 41, 7
// and 12 in order with their texts and style bits 0x13. The title is composed with the number 3.
TEST_F(ItemPageTest, ThePageListsItsPairsUnderItsNumberAndHandsOnTheChosenEntry) {
    page(3, {41, 7, 12});
    open(3);
    EXPECT_EQ(u32_at(il::ui_item_page_index), 3u);
    EXPECT_EQ(created, (std::vector<std::uint32_t>{0x0042A564, 3}));
    const auto entries = children(list);
    ASSERT_EQ(entries.size(), 3u);
    const std::uint32_t ids[] = {41, 7, 12};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(u32_at(entries[i] + ob::id), ids[i]);
        EXPECT_EQ(u32_at(entries[i] + ob::text2), 0x00500000u + ids[i]);
        EXPECT_EQ(u32_at(entries[i] + ob::style) & 0x13u, 0x13u);
    }
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].buffer, u32_at(title + ob::text));
    EXPECT_EQ(composed[0].number, 3u);
    put_u32(root + ob::focus, list);
    put_u32(list + ob::focus, entries[1]);
    // Confirming entry 1 (id 7) writes {7, 0, 1, 0} into the chosen words, queues one deferred
    // call and closes the root. Message 30 then continues with 1.
    send(18);
    EXPECT_EQ(u32_at(chosen), 7u);
    EXPECT_EQ(u32_at(chosen + 4), 0u);
    EXPECT_EQ(u32_at(chosen + 8), 1u);
    EXPECT_EQ(u32_at(chosen + 12), 0u);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x0021ED44}));
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{root}));
    send(30);
    EXPECT_EQ(continued, (std::vector<std::uint32_t>{1}));
}

TEST_F(ItemPageTest, AnEmptyPageOffersNothingToChoose) {
    // Both a list holding only the end marker and a null pairs pointer give no entries. Confirming
    // then neither defers nor writes the chosen words.
    for (const bool without_list : {false, true}) {
        page(2, {});
        if (without_list) put_u32(table28 + 28 * 2 + il::page_pairs, 0);
        open(2);
        EXPECT_TRUE(children(list).empty());
        send(18);
        EXPECT_TRUE(deferred.empty());
        EXPECT_EQ(u32_at(chosen), 0xEEEEEEEEu);
    }
    open(0);
    EXPECT_TRUE(children(list).empty()) << "index 0 has no table entry";
}

TEST_F(ItemPageTest, AnEntryWithTheEndIdCannotBeChosen) {
    page(1, {5});
    open(1);
    // An entry given the end id by hand, once focused, is refused on confirm: nothing is deferred
    // and nothing closes.
    const std::uint32_t odd = attach(list, make(static_cast<std::uint32_t>(il::pairs_end)));
    put_u32(root + ob::focus, list);
    put_u32(list + ob::focus, odd);
    send(18);
    EXPECT_TRUE(deferred.empty());
    EXPECT_TRUE(closes.empty());
}

TEST_F(ItemPageTest, BackOnlyMarksTheWayBackWhichTheClosingThenTakes) {
    page(1, {5});
    open(1);
    // Message 19 closes nothing. It sets bit 0x20000000 at offset 0xAC, and the later message 30
    // continues with 0.
    send(19);
    EXPECT_TRUE(closes.empty());
    EXPECT_NE(u32_at(root + 0xAC) & 0x20000000u, 0u);
    send(30);
    EXPECT_EQ(continued, (std::vector<std::uint32_t>{0}));
    const std::uint32_t answer = take(4);
    // Message 24 writes the page's fixed answer 0x00412034 into the word at a2.
    send(24, answer);
    EXPECT_EQ(u32_at(answer), 0x00412034u);
}

}  // namespace
}  // namespace item_page_screen_test
