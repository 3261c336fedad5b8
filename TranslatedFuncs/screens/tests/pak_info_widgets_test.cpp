// The controller-pak information widgets: the numbers they show and their limits, the warning
// pulse of a pak the save does not fit, the file name behind its label, the time and place
// widgets that keep their text outside saving and loading, and the dialog holder's close.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "vexo/native_args.hpp"

namespace pak_info_widgets_test {
namespace {

namespace ob = game::uiobj;
namespace pk = game::pakscreen;

// Tests the controller-pak information widgets by calling each widget's handler with messages on
// objects made by the fixture. SetUp points the state, directory and selected entry at fixed
// buffers and logs every number that is composed. text_compose is faked to append text at the end
// of the buffer, and the save's page count comes from save_pages. A widget is first sent message
// 1, which gives it its text buffer. Later messages (mostly refresh, 6) then fill that buffer or
// change visibility from the shared state. Each test writes the state words it needs before the
// message.
constexpr std::uint32_t state = 0x80300000;
constexpr std::uint32_t directory = 0x80301000;
constexpr std::uint32_t selected = 0x80302000;
constexpr std::uint32_t scene_text = 0x80303000;
constexpr std::uint32_t side_name = 0x80303400;
constexpr std::uint32_t time_text = 0x80303800;
// Message 6 is the refresh message that most widgets answer by rebuilding their text.
constexpr std::uint32_t refresh = 6;

class PakInfoWidgetsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_u32(pk::state_ptr, state);
        put_u32(pk::dir, directory);
        put_u32(pk::selected_entry, selected);
        fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) {
            // Only the number argument is kept. The buffer it would be written into is ignored.
            numbers.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
            vexo::return_s32(c, 0);
        });
        // Appends the text in place of the placeholder, here at the end.
        fake(game::text_compose, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t buffer = vexo::arg_u32(c, 0);
            // The fake appends the second argument's text at the end of the first argument's
            // buffer.
            put_text(buffer, text_at(buffer) + text_at(vexo::arg_u32(c, 1)));
            vexo::return_s32(c, 0);
        });
        // The save's byte size is fixed, and the page conversion answers save_pages. The save-size
        // widget therefore shows save_pages after clamping.
        fake(game::save_file_size, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 2660); });
        fake(game::pak_bytes_to_pages, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, save_pages); });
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
    // A widget made and given its text buffer by its handler.
    std::uint32_t widget(MipsFunction handler) {
        const std::uint32_t obj = make(40);
        // The creation message is sent first, because that is when the handler attaches the
        // widget's text buffer.
        call(handler, {obj, 1, 0, 0});
        return obj;
    }
    std::uint32_t handle(MipsFunction handler, std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call(handler, {obj, msg, a2, 0});
        return v0();
    }
    std::string shown(std::uint32_t obj) { return text_at(field(obj, ob::text)); }
    bool visible(std::uint32_t obj) { return (field(obj, ob::state) & ob::state_visible) != 0; }

    std::vector<std::int32_t> numbers;
    std::int32_t save_pages = 11;
};

TEST_F(PakInfoWidgetsTest, NumbersAreShownWithinTheirLimits) {
    const std::uint32_t free_w = widget(game::pak_free_pages_handler);
    // Free pages are clamped to the range 0 to 9999: -5 shows 0 and 12000 shows 9999.
    for (const auto& [free, expected] : {std::pair{-5, 0}, {0, 0}, {123, 123}, {9999, 9999}, {12000, 9999}}) {
        put_u32(directory + pk::dirrec::free_pages, static_cast<std::uint32_t>(free));
        numbers.clear();
        handle(game::pak_free_pages_handler, free_w, refresh);
        EXPECT_EQ(numbers, std::vector<std::int32_t>{expected}) << free;
    }
    const std::uint32_t pages_w = widget(game::pak_info_pages_handler);
    // A file's page count is clamped to the range 0 to 999.
    for (const auto& [pages, expected] : {std::pair{-1, 0}, {999, 999}, {1000, 999}}) {
        put_u32(selected + pk::entry::pages, static_cast<std::uint32_t>(pages));
        numbers.clear();
        handle(game::pak_info_pages_handler, pages_w, refresh);
        EXPECT_EQ(numbers, std::vector<std::int32_t>{expected}) << pages;
    }
    const std::uint32_t save_w = widget(game::pak_save_size_handler);
    for (const auto& [need, expected] : {std::pair{-3, 0}, {123, 123}, {5000, 999}}) {
        save_pages = need;
        numbers.clear();
        // The save size is refreshed by message 2, not 6, and is clamped the same way: 5000 shows
        // 999.
        handle(game::pak_save_size_handler, save_w, 2);
        EXPECT_EQ(numbers, std::vector<std::int32_t>{expected}) << need;
    }
    const std::uint32_t number_w = widget(game::pak_info_number_handler);
    put_u32(selected + pk::entry::file_no, 15);
    numbers.clear();
    handle(game::pak_info_number_handler, number_w, refresh);
    // The number is shown one higher than the entry's file number: 15 shows 16.
    EXPECT_EQ(numbers, std::vector<std::int32_t>{16});
    // With no selected entry the number widget hides itself.
    put_u32(pk::selected_entry, 0);
    handle(game::pak_info_number_handler, number_w, refresh);
    EXPECT_FALSE(visible(number_w));
}

TEST_F(PakInfoWidgetsTest, FreePagesAndSaveSizeHideWhereOnlyASummaryCounts) {
    const std::uint32_t free_w = widget(game::pak_free_pages_handler);
    const std::uint32_t save_w = widget(game::pak_save_size_handler);
    for (const std::uint32_t mode : {0u, 1u, 2u, 3u, 4u}) {
        put_u32(pk::screen_mode, mode);
        handle(game::pak_free_pages_handler, free_w, refresh);
        // Modes 1 and 3 hide the free pages. In those modes the save-size handler also returns 1
        // for message 7, and 0 in the others.
        const bool summary_only = mode == 1 || mode == 3;
        EXPECT_EQ(visible(free_w), !summary_only) << mode;
        EXPECT_EQ(handle(game::pak_save_size_handler, save_w, 7), summary_only ? 1u : 0u) << mode;
    }
    put_u32(pk::screen_mode, 0);
    // With no directory the free pages hide even in mode 0.
    put_u32(pk::dir, 0);
    handle(game::pak_free_pages_handler, free_w, refresh);
    EXPECT_FALSE(visible(free_w));
}

TEST_F(PakInfoWidgetsTest, FreePagesPulseOnlyWhileTheSaveFitsNowhere) {
    // These four constants are read by the pulse. The test expects 0.25 as the first tween target
    // and 0.9 as the resting opacity.
    put_f32(0x800F7B70, 0.9f);
    put_f32(0x800F7B74, 0.25f);
    put_f32(0x800F7B78, 1.0f);
    put_f32(0x800F7B7C, 0.3f);
    const std::uint32_t w = widget(game::pak_free_pages_handler);
    const std::uint32_t frame_time = 0x80304000;
    put_f32(frame_time, 0.01f);
    const std::uint32_t local = field(w, ob::local_data);

    // 10 free pages are one short of the 11 the save needs, and no own file exists, so the save
    // fits nowhere.
    put_u32(directory + pk::dirrec::free_pages, 10);  // one page short, no own file
    handle(game::pak_free_pages_handler, w, 5, frame_time);
    // Message 5 carries a pointer to the frame time. The local word at 0x10 turns to 1 while the
    // pulse runs.
    EXPECT_EQ(u32_at(local + 0x10), 1u);
    EXPECT_EQ(f32_at(local + 0x08), 0.25f) << "the tween heads for the start target";

    put_u32(directory + pk::dirrec::has_own, 1);
    // Once the pak holds the game's own file, the save fits. The pulse stops and the opacity is
    // set to 0.9.
    handle(game::pak_free_pages_handler, w, 5, frame_time);
    EXPECT_EQ(u32_at(local + 0x10), 0u);
    EXPECT_EQ(f32_at(w + ob::opacity), 0.9f);
}

TEST_F(PakInfoWidgetsTest, ANameWithoutADisplayableFormShowsItsLabelAndExtension) {
    put_text(0x004130A0, "File ");
    put_text(0x00412FF4, "????");
    put_text(selected + pk::entry::name, "SAVE            ");
    put_text(selected + pk::entry::ext, "A   ");
    const std::uint32_t w = widget(game::pak_info_name_handler);
    handle(game::pak_info_name_handler, w, refresh);
    // With no label the text is the template, then the padded name, then the extension.
    EXPECT_EQ(shown(w), "File SAVE            A   ");
    put_u32(selected + pk::entry::label, 0x00412FF4);
    handle(game::pak_info_name_handler, w, refresh);
    // Once a label address is set, it replaces both the template and the name. Only the extension
    // is still appended.
    EXPECT_EQ(shown(w), "????A   ");
}

TEST_F(PakInfoWidgetsTest, TimeAndPlaceOfAnOwnFileShowOnlyWhenSavingOrLoading) {
    put_text(0x800F7B60, "Time ");
    put_text(0x00412AD8, "Side ");
    put_text(time_text, "1:05");
    put_text(scene_text, "Harbour");
    put_text(side_name, "Blue");
    fake(game::text_time_hour_min, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, time_text); });
    fake(game::text_load_world, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, scene_text); });
    // The fake writes the side-name pointer at offset 8 of the record, and it answers the record
    // only for place 2.
    fake(game::find_record28, [](std::uint8_t* r, MipsContext* c) {
        vexo::store_u32(r, 0x80305008, side_name);
        vexo::return_s32(c, vexo::arg_u32(c, 0) == 2 ? 0x80305000 : 0);
    });
    put_u32(selected + pk::entry::own, 1);
    put_u8(selected + pk::entry::summary_place, 2);
    const std::uint32_t time_w = widget(game::pak_info_time_handler);
    const std::uint32_t place_w = widget(game::pak_info_place_handler);

    put_u32(state + pk::state::mode, 1);
    handle(game::pak_info_time_handler, time_w, refresh);
    handle(game::pak_info_place_handler, place_w, refresh);
    EXPECT_EQ(shown(time_w), "Time 1:05");
    // In mode 1 the place reads as the template, then the side name, then the scene name in double
    // quotes.
    EXPECT_EQ(shown(place_w), "Side Blue\"Harbour\"");

    put_u8(selected + pk::entry::summary_place, 0);
    // With the place byte set to 0 (no record), modes 2 to 4 still show the mode-1 text.
    for (const std::uint32_t mode : {2u, 3u, 4u}) {
        put_u32(state + pk::state::mode, mode);
        handle(game::pak_info_place_handler, place_w, refresh);
        EXPECT_EQ(shown(place_w), "Side Blue\"Harbour\"") << mode;
    }
    put_u32(state + pk::state::mode, 0);
    handle(game::pak_info_place_handler, place_w, refresh);
    // In mode 0 only the quoted scene is shown, with no side part.
    EXPECT_EQ(shown(place_w), "\"Harbour\"");
    put_u32(selected + pk::entry::own, 0);
    handle(game::pak_info_place_handler, place_w, refresh);
    // A file that is not the game's own shows no place at all.
    EXPECT_EQ(shown(place_w), "");
}

// A scene name longer than the buffer's 100 characters is cut there, before the closing quote.
TEST_F(PakInfoWidgetsTest, APlaceNeverWritesPastItsBuffer) {
    put_text(scene_text, std::string(300, 'x'));
    fake(game::text_load_world, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, scene_text); });
    put_u32(selected + pk::entry::own, 1);
    const std::uint32_t place_w = widget(game::pak_info_place_handler);
    const std::uint32_t buffer = field(place_w, ob::text);
    // Byte 101 is marked first, so a write past the buffer would change it.
    put_u8(buffer + 101, 0xA5);
    handle(game::pak_info_place_handler, place_w, refresh);
    // The opening quote plus 99 letters fill the 100 characters. The closing quote is dropped.
    EXPECT_EQ(shown(place_w), "\"" + std::string(99, 'x'));
    EXPECT_EQ(u8_at(buffer + 101), 0xA5);
}

TEST_F(PakInfoWidgetsTest, ClosingADialogReturnsToThePanelWithThePortFocused) {
    const std::uint32_t root = make(1);
    const std::uint32_t shade = attach(root, make(29));
    attach(root, make(4));
    const std::uint32_t holder = attach(root, make(5));
    attach(root, make(8));
    // The shade starts with bits 0x10 and 0x01 set, so the close can be seen clearing only 0x01.
    put_u32(shade + ob::style, 0x11);
    put_u32(state + pk::state::page_kind, 2);
    put_u32(pk::port, 2);
    std::vector<std::uint32_t> focused;
    fake(game::ui_focus_child_by_id, [&](std::uint8_t*, MipsContext* c) { focused.push_back(vexo::arg_u32(c, 1)); });
    // Message 3 closes the dialog. It returns 1, resets the page kind to 0, clears the shade's low
    // bit and focuses child 8, the last child of the root.
    EXPECT_EQ(handle(game::pak_dialog_holder_handler, holder, 3), 1u);
    EXPECT_EQ(u32_at(state + pk::state::page_kind), 0u);
    EXPECT_EQ(u32_at(shade + ob::style), 0x10u);
    EXPECT_EQ(focused, std::vector<std::uint32_t>{8});
    // A refresh after the close hides the holder.
    handle(game::pak_dialog_holder_handler, holder, refresh);
    EXPECT_FALSE(visible(holder));
}

}  // namespace
}  // namespace pak_info_widgets_test
