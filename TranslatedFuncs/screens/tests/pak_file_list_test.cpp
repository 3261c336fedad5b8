// The controller-pak file slots, the file list and the port panel: what a slot shows for the
// game's own file, another game's file and an empty number (also without a directory), the
// entry it selects when it gains the focus, the chosen slot handed to the screen, and the port
// the panel switches to.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "vexo/native_args.hpp"

namespace pak_file_list_test {
namespace {

namespace ob = game::uiobj;
namespace pk = game::pakscreen;

// Tests the controller-pak file slots, the file list and the port panel by delivering messages to
// their handlers inside a small object tree. The screen object is created with a handler address
// that a fake answers, which logs every message it receives. Each slot carries its file number as
// its creation parameter and has a pages child and a number child. A slot reads its entry from the
// directory that pk::dir points to, composes its numbers through text_compose_fmt (which is
// logged), and reports a choice to its screen. The tests set pk::dir, pk::selected_entry, pk::port
// and the state words directly before each message.
constexpr std::uint32_t slot_handler = 0x00440620;
constexpr std::uint32_t number_handler = 0x00441F70;
constexpr std::uint32_t pages_handler = 0x00442040;
constexpr std::uint32_t panel_handler = 0x00441B1C;
constexpr std::uint32_t screen_handler = 0x80223000;  // a stand-in that writes down what it gets
constexpr std::uint32_t directory = 0x80300000;
constexpr std::uint32_t entry_copy = 0x80301000;
constexpr float own_frame = 3.0f;
constexpr float other_frame = 5.0f;

class PakFileListTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // Set in the constructor so the flag is already in place when the fixture's SetUp runs.
    PakFileListTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        // The slot handler reads these constants as the image frames for the game's own file and
        // for another game's file.
        put_f32(0x800F7F50, own_frame);
        put_f32(0x800F7F4C, other_frame);
        // These two texts are the templates that the number and pages children show.
        put_text(0x004130B8, "No.");
        put_text(0x004130BC, "Pages");
        // Focusing a slot copies its entry into the buffer this word points to.
        put_u32(pk::entry_copy, entry_copy);
        fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) {
            // Each compose is logged as (target text, number) and writes nothing, so the children
            // keep their template text.
            composed.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
            vexo::return_s32(c, 0);
        });
        fake_at(screen_handler, [this](std::uint8_t*, MipsContext* c) {
            screen_got.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), 0});
            vexo::return_s32(c, 0);
        });
        fake(game::ui_play_sound_504, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        // The screen is created with number 1 and the recording handler, so messages sent up to
        // the screen can be checked in screen_got.
        screen = ret(game::ui_obj_create_handler, {1, screen_handler, 0});
    }

    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    std::string text_at(std::uint32_t addr) {
        std::string s;
        for (std::uint8_t c; (c = u8_at(addr + static_cast<std::uint32_t>(s.size()))) != 0;)
            s.push_back(static_cast<char>(c));
        return s;
    }

    void put_entry(std::int32_t k, std::uint32_t present, std::uint32_t own, std::uint32_t pages) {
        const std::uint32_t e = pk::entry_at(directory, k);
        put_u32(e + pk::entry::file_no, static_cast<std::uint32_t>(k));
        put_u32(e + pk::entry::present, present);
        put_u32(e + pk::entry::own, own);
        put_u32(e + pk::entry::pages, pages);
    }

    struct Slot {
        std::uint32_t obj, pages, number;
    };
    Slot make_slot(std::int32_t k, std::uint32_t parent = 0) {
        // A slot's object number is 10 plus its file number, and the file number itself goes in as
        // the creation parameter. The children are numbered 27 (pages) and 28 (number).
        Slot s{ret(game::ui_obj_create_handler, {10 + k, slot_handler, k}),
               ret(game::ui_obj_create_handler, {27, pages_handler, 0}),
               ret(game::ui_obj_create_handler, {28, number_handler, 0})};
        // A slot hangs under the given parent, or under the screen when none is given, so it can
        // reach the screen handler either way.
        attach(parent != 0 ? parent : screen, s.obj);
        attach(s.obj, s.pages);
        attach(s.obj, s.number);
        return s;
    }
    void send(std::uint32_t obj, std::uint32_t msg, std::uint32_t a = 0) {
        call(game::obj_send_message, {obj, msg, a, 0});
    }
    bool visible(std::uint32_t obj) { return (field(obj, ob::state) & ob::state_visible) != 0; }
    std::uint32_t text_of(std::uint32_t obj) { return field(obj, ob::text); }

    std::uint32_t screen = 0;
    int sounds = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> composed;
    std::vector<object_tree_fixture::Message> screen_got;
};

TEST_F(PakFileListTest, ASlotShowsItsFileKindNumberAndPagesUpTo999) {
    put_u32(pk::dir, directory);
    struct Case {
        std::uint32_t present, own, pages;
        float frame;
        bool shown;
        std::uint32_t pages_shown;
    };
    const Case cases[] = {
        {1, 1, 1200, own_frame, true, 999},
        {1, 0, 3, other_frame, true, 3},
        {0, 0, 0, 0.0f, false, 0},
    };
    const std::int32_t k = 6;
    const Slot s = make_slot(k);
    for (const Case& c : cases) {
        put_entry(k, c.present, c.own, c.pages);
        composed.clear();
        send(s.obj, pk::msg::refresh_list);
        EXPECT_EQ(f32_at(s.obj + ob::image_frame), c.frame);
        EXPECT_EQ(visible(s.pages), c.shown);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{text_of(s.pages), c.pages_shown}};
        // An empty number still composes its pages value (0), but composes no file number.
        if (c.present != 0) expected.emplace_back(text_of(s.number), k + 1);
        EXPECT_EQ(composed, expected) << "present " << c.present << " own " << c.own;
        EXPECT_EQ(text_at(text_of(s.pages)), "Pages");
        // An empty slot clears the number child's text, while the pages child keeps its template
        // even when hidden.
        EXPECT_EQ(text_at(text_of(s.number)), c.present != 0 ? "No." : "");
    }
}

// Without a directory the entry would be read at low addresses outside game memory.
TEST_F(PakFileListTest, WithoutADirectoryASlotShowsEmpty) {
    put_u32(pk::dir, 0);
    const Slot s = make_slot(15);
    // The frame is set to 7 first, so the test proves the slot resets it to 0 when no directory
    // exists.
    put_f32(s.obj + ob::image_frame, 7.0f);
    send(s.obj, pk::msg::refresh_list);
    EXPECT_EQ(f32_at(s.obj + ob::image_frame), 0.0f);
    EXPECT_FALSE(visible(s.pages));
    EXPECT_EQ(text_at(text_of(s.number)), "");
}

TEST_F(PakFileListTest, FocusOnASlotSelectsACopyOfItsEntryOnlyWithADirectory) {
    const Slot s = make_slot(4);
    put_u32(pk::dir, 0);
    // Message 10 is the focus message. Without a directory it selects nothing and
    // pk::selected_entry stays 0.
    send(s.obj, 10);
    EXPECT_EQ(u32_at(pk::selected_entry), 0u);

    put_u32(pk::dir, directory);
    put_u32(directory + pk::dirrec::selected_index, 0xFFFFFFFFu);
    put_entry(4, 1, 1, 9);
    put_text(pk::entry_at(directory, 4) + pk::entry::name, "SAVED GAME");
    send(s.obj, 10);
    // With a directory the focused slot records its index and copies its entry. pk::selected_entry
    // then points at the copy and not into the directory.
    EXPECT_EQ(u32_at(directory + pk::dirrec::selected_index), 4u);
    EXPECT_EQ(u32_at(pk::selected_entry), entry_copy);
    EXPECT_EQ(u32_at(entry_copy + pk::entry::pages), 9u);
    EXPECT_EQ(text_at(entry_copy + pk::entry::name), "SAVED GAME");
}

TEST_F(PakFileListTest, AChosenSlotHandsItsIndexAndThePortToTheScreen) {
    const Slot s = make_slot(11);
    screen_got.clear();
    // Message 18 carries the port in its argument. It is stored in pk::chooser_port before the
    // screen is told the slot's index, 11.
    send(s.obj, 18, 2);
    EXPECT_EQ(u32_at(pk::chooser_port), 2u);
    ASSERT_FALSE(screen_got.empty());
    EXPECT_EQ(screen_got.back().msg, pk::msg::slot_chosen);
    EXPECT_EQ(screen_got.back().param, 11u);
}

TEST_F(PakFileListTest, TheListShowsOnlyOnItsPageAndRefreshesEverySlot) {
    const std::uint32_t list = attach(screen, ret(game::ui_obj_create_handler, {26, 0x00441E08, 0}));
    constexpr std::uint32_t state = 0x80302000;
    for (const auto& [state_ptr, page, shown] :
         {std::tuple{state, 1u, true}, {state, 0u, false}, {state, 2u, false}, {0u, 1u, false}}) {
        put_u32(pk::state_ptr, state_ptr);
        put_u32(state + pk::state::page_kind, page);
        send(list, 6);
        EXPECT_EQ(visible(list), shown) << state_ptr << " " << page;
    }
    put_u32(pk::dir, directory);
    std::vector<std::uint32_t> slots;
    for (std::int32_t k = 0; k < 16; ++k) {
        slots.push_back(make_slot(k, list).obj);
        // Odd numbers are the game's own files, so the frames alternate and show that every slot
        // got the refresh.
        put_entry(k, 1, static_cast<std::uint32_t>(k % 2), 1);
    }
    // One refresh sent to the list reaches all sixteen slots under it.
    send(list, pk::msg::refresh_list);
    for (std::size_t k = 0; k < slots.size(); ++k)
        EXPECT_EQ(f32_at(slots[k] + ob::image_frame), k % 2 != 0 ? own_frame : other_frame) << k;
}

TEST_F(PakFileListTest, MovingBetweenPortItemsSwitchesThePortAndGoesBack) {
    const std::uint32_t panel = attach(screen, ret(game::ui_obj_create_handler, {3, panel_handler, 0}));
    const std::uint32_t item = attach(panel, make(8));
    put_u32(panel + ob::focus, item);
    put_u32(pk::port, 0);
    put_u32(pk::dir, directory);
    put_u32(pk::selected_entry, entry_copy);
    // Every handler called through obj_call_handler answers 1 here.
    fake(game::obj_call_handler, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    screen_got.clear();
    // Message 23 switches from port 0 to port 2. It clears the directory and the selected entry,
    // sends the screen the back message, plays one sound and returns 1.
    call(game::pak_port_panel_handler, {panel, 23, 0, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(pk::port), 2u);
    EXPECT_EQ(u32_at(pk::dir), 0u);
    EXPECT_EQ(u32_at(pk::selected_entry), 0u);
    ASSERT_FALSE(screen_got.empty());
    EXPECT_EQ(screen_got.back().msg, pk::msg::back);
    EXPECT_EQ(sounds, 1);
}

}  // namespace
}  // namespace pak_file_list_test
