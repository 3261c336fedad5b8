// The item screen: each row's state images by mode and its stepping, the texts that follow the
// focused item (name, linked names bounded by the chain and the buffer, state text), and the
// model preview's fade and drawing.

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
#include "world/type_descriptors.hpp"

namespace item_rows_test {
namespace {

namespace gs = game::game_state;
namespace ss = game::settings_screen;
namespace ob = game::uiobj;
namespace td = game::type_desc;

// Tests the item screen's handlers by calling them on fake objects in emulated memory and checking
// what they write back or which calls they make. ItemRowsTest's SetUp replaces the 2D image draw
// with a recorder that logs id, x and size. It makes object 0 the screen that every child() hangs
// under. descriptor() and focus_item() then lay out the type descriptors, name lists and focus
// that the handlers read. The subclasses add a 100-byte link buffer followed by guard bytes, and a
// preview object whose inline data holds the model id, the fade and two angles.
constexpr std::uint32_t link_format = 0x800F8984;
constexpr std::uint32_t descriptors = 0x80650000;
constexpr std::uint32_t name_lists = 0x80660000;

// Item settings are one 32-bit word per item, so item 4's word sits 16 bytes past the base.
std::uint32_t state_word(std::uint32_t item) { return gs::state_item_settings + 4 * item; }

class ItemRowsTest : public settings_screens_fixture::SettingsScreensTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The draw's third argument points at a record whose first float is x and whose float 8
        // bytes later is the size; only those two are kept.
        fake(game::gfx2d_draw_image_at, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t r = vexo::arg_u32(c, 2);
            images.push_back({vexo::arg_u32(c, 0), f32_at(r), f32_at(r + 8)});
        });
        record(game::ui_play_sound_516, "change_sound", 0);
        put_text(game::print::lower_digits, "0123456789abcdef");
        put_text(link_format, "%s ");
        // The language word is set to 1 so that descriptor() places each name in the name list
        // slot the handlers read, which is 4 bytes past the list start.
        put_u32(game::progress::language, 1);
        screen = object(0);
    }

    // Descriptor `index` named `name` in text set 1, linked to `next`, listed or not.
    void descriptor(std::int32_t index, const std::string& name, std::int32_t next, bool listed) {
        // Descriptors are spaced 0x40 apart and name lists 0x100 apart, so no two indices overlap
        // for the indices these tests use (0 to 11).
        const std::uint32_t d = descriptors + 0x40 * static_cast<std::uint32_t>(index);
        const std::uint32_t list = name_lists + 0x100 * static_cast<std::uint32_t>(index);
        put_u32(td::descriptor_slot(static_cast<std::uint32_t>(index)), d);
        put_u32(d + td::next, static_cast<std::uint32_t>(next));
        put_u32(d + td::name_texts, list);
        put_u32(d + td::flags, listed ? td::flag_listed : 0);
        // The list slot holds a pointer to the text 16 bytes further on, not the text itself.
        put_u32(list + 4, list + 0x10);
        put_text(list + 0x10, name);
    }
    // Item `item` (1..9) uses descriptor `index`, and a row with its id has the screen's focus.
    std::uint32_t focus_item(std::uint32_t item, std::int32_t index) {
        put_u32(ss::item_record_index + 4 * item, static_cast<std::uint32_t>(index));
        // The row's object id is the item number, which is how the handlers map a focused row back
        // to its item.
        const std::uint32_t row = object(item);
        put_u32(screen + ob::focus, row);
        return row;
    }
    // Each child is parented to the screen, which is how the text, links and preview handlers find
    // the screen's focus.
    std::uint32_t child() {
        const std::uint32_t c = object(0);
        put_u32(c + ob::parent, screen);
        return c;
    }

    struct Image {
        std::uint32_t id;
        float x, size;
        bool operator==(const Image&) const = default;
    };
    std::uint32_t screen = 0;
    std::vector<Image> images;
};

// Message 7 draws the row. The side images are drawn at 117 because the row size is 10 * 2 = 20,
// the side size is 3 * 2 = 6, and 100 + 20 - 0.5 * 6 = 117.
TEST_F(ItemRowsTest, RowsDrawTheirStateImagesByMode) {
    put_f32(0x801149E8, 2.0f);
    put_f32(0x800F8978, 10.0f);  // the row's size: 20
    put_f32(0x800F897C, 3.0f);   // the side image's size: 6
    put_f32(0x800F8980, 0.5f);   // inset: the side image starts at x + 20 - 3
    const std::uint32_t row = object(4);
    put_f32(row + ob::x, 100.0f);
    const Image side_off{3600, 117.0f, 6.0f}, on{3601, 100.0f, 20.0f}, side_alt{3602, 117.0f, 6.0f};
    const Image label{3612, 100.0f, 20.0f};
    const struct {
        std::int32_t mode, state;
        std::vector<Image> drawn;
    } cases[] = {
        {8, 0, {side_off, label}}, {8, 1, {on, label}},  {8, 2, {on, label}}, {6, 0, {side_off, label}},
        {6, 1, {label}},           {6, 2, {label}},      {0, 0, {side_off, label}}, {3, 1, {on, label}},
        {3, 2, {side_alt, label}}, {3, 3, {label}},
    };
    for (const auto& c : cases) {
        put_u32(gs::state_mode, static_cast<std::uint32_t>(c.mode));
        put_u32(state_word(4), static_cast<std::uint32_t>(c.state));
        images.clear();
        EXPECT_EQ(handle(game::ui_item_row_handler, row, 7), 0u);
        EXPECT_EQ(images, c.drawn) << "mode " << c.mode << " state " << c.state;
    }
}

TEST_F(ItemRowsTest, RowsStepTheirStateWithWrap) {
    const struct {
        std::int32_t mode, from;
        std::uint32_t msg;
        std::int32_t to;
    } cases[] = {{0, 0, 22, 2}, {0, 2, 23, 0}, {0, 1, 23, 2}, {0, 1, 22, 0}, {0, 5, 23, 0},
                 {8, 0, 22, 1}, {8, 1, 23, 0}, {8, 2, 23, 0}, {6, 0, 23, 1}, {6, 2, 22, 0}};
    const std::uint32_t row = object(9);
    for (const auto& c : cases) {
        put_u32(gs::state_mode, static_cast<std::uint32_t>(c.mode));
        put_u32(state_word(9), static_cast<std::uint32_t>(c.from));
        calls.clear();
        handle(game::ui_item_row_handler, row, c.msg);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(state_word(9))), c.to) << c.mode << " " << c.from;
        // Each step plays the change sound once, including the wraps and the out-of-range resets.
        EXPECT_EQ(named("change_sound").size(), 1u);
    }
    // A row whose id names no item touches no record word.
    const std::uint32_t stray = object(10);
    // Offset 40 is the word state_word(10) would use, seeded with 7 so that any write to it shows.
    put_u32(gs::state_item_settings + 40, 7);
    handle(game::ui_item_row_handler, stray, 23);
    handle(game::ui_item_row_handler, stray, 7);
    EXPECT_EQ(u32_at(gs::state_item_settings + 40), 7u);
    // Neither the step message nor the draw message reaches the image draw for an id past 9.
    EXPECT_TRUE(images.empty());
}

TEST_F(ItemRowsTest, TextsFollowTheFocusedItem) {
    descriptor(4, "Lamp", -1, true);
    const std::uint32_t name = child(), state = child();
    const struct {
        std::int32_t mode, value;
        std::uint32_t text;
    } cases[] = {{6, 1, 0x004122BC}, {6, 0, 0x0041228C}, {8, 2, 0x00412338}, {8, 0, 0x00412308},
                 {1, 0, 0x00412274}, {1, 2, 0x00412244}, {1, 1, 0x00412260}, {1, 4, 0x800F35A0}};
    // Item 3 uses descriptor 4 ("Lamp"), and the same focus holds for every case; only the mode
    // and item 3's state word change.
    focus_item(3, 4);
    for (const auto& c : cases) {
        put_u32(gs::state_mode, static_cast<std::uint32_t>(c.mode));
        put_u32(state_word(3), static_cast<std::uint32_t>(c.value));
        handle(game::ui_item_state_text_handler, state, 6);
        EXPECT_EQ(u32_at(state + ob::text2), c.text) << c.mode << " " << c.value;
    }
    handle(game::ui_item_name_handler, name, 6);
    // The name handler stores a pointer to the descriptor's text rather than a copy, so text_at
    // reads "Lamp" back through it.
    EXPECT_EQ(text_at(u32_at(name + ob::text)), "Lamp");

    // A focused object that is no item clears the name and leaves the state text at its default.
    put_u32(screen + ob::focus, object(12));
    handle(game::ui_item_name_handler, name, 6);
    handle(game::ui_item_state_text_handler, state, 6);
    EXPECT_EQ(u32_at(name + ob::text), 0u);
    EXPECT_EQ(u32_at(state + ob::text2), 0x800F35A0u);
}

class ItemLinksTest : public ItemRowsTest {
protected:
    void SetUp() override {
        ItemRowsTest::SetUp();
        links = child();
        put_u32(links + ob::text, buffer);
        // Guard bytes right after the 100-byte buffer.
        for (std::uint32_t k = 0; k < 16; ++k) put_u8(buffer + 100 + k, 0xEE);
    }
    std::string shown() {
        // Message 6 rebuilds the buffer from the current focus on each call, so shown() can be
        // called again after the chain changes.
        handle(game::ui_item_links_handler, links, 6);
        return text_at(buffer);
    }
    bool guard_intact() {
        for (std::uint32_t k = 0; k < 16; ++k)
            if (u8_at(buffer + 100 + k) != 0xEE) return false;
        return true;
    }
    static constexpr std::uint32_t buffer = 0x80670000;
    std::uint32_t links = 0;
};

TEST_F(ItemLinksTest, LinkedNamesListTheChainsListedDescriptors) {
    // The chain 2 → 5 → 7 → 1 → end. The item's own name is never shown, unlisted "Hidden" is
    // skipped while its link is still followed, and -1 ends the walk.
    descriptor(2, "Own", 5, true);
    descriptor(5, "Rope", 7, true);
    descriptor(7, "Hidden", 1, false);
    descriptor(1, "Hook", -1, true);
    focus_item(2, 2);
    EXPECT_EQ(shown(), "Rope Hook ");
    // A fresh object 0 has id 0, which names no item, so the buffer comes out empty.
    put_u32(screen + ob::focus, object(0));
    EXPECT_EQ(shown(), "") << "no item focused";
}

TEST_F(ItemLinksTest, AChainThatLoopsEndsTheWalk) {
    descriptor(2, "Own", 5, true);
    descriptor(5, "Rope", 7, true);
    // 7 links back to 5, the first linked descriptor, and the walk stops there instead of
    // repeating "Rope Hook " until the buffer fills.
    descriptor(7, "Hook", 5, true);
    focus_item(2, 2);
    EXPECT_EQ(shown(), "Rope Hook ");
    EXPECT_TRUE(guard_intact());
    // Linking 7 back to the item's own descriptor 2 also ends the walk, with the same text.
    descriptor(7, "Hook", 2, true);
    EXPECT_EQ(shown(), "Rope Hook ") << "back to the item's own descriptor";
}

TEST_F(ItemLinksTest, AppendingStopsAtTheBuffersEnd) {
    // Entries of 10 characters with the separator: nine fill 90 bytes; a tenth fits exactly with
    // its terminator only when it is one character shorter.
    const std::string long_name(9, 'n');
    descriptor(0, "Own", 1, true);
    // Descriptors 1 to 11 form one chain of 9-character names; item 1 uses descriptor 0, so the
    // chain starts at descriptor 1.
    for (std::int32_t k = 1; k <= 11; ++k) descriptor(k, long_name, k < 11 ? k + 1 : -1, true);
    focus_item(1, 0);
    std::string nine;
    for (int k = 0; k < 9; ++k) nine += long_name + " ";
    // The tenth entry would need 90 + 10 + 1 = 101 bytes, so it is not appended, and the eleventh
    // is not either.
    EXPECT_EQ(shown(), nine) << "the tenth entry would need 101 bytes";
    EXPECT_TRUE(guard_intact());

    // Shortening the tenth name to 8 characters gives 90 + 9 = 99 characters plus the terminator,
    // exactly 100; the eleventh is still left out.
    descriptor(10, std::string(8, 'm'), 11, true);
    EXPECT_EQ(shown(), nine + std::string(8, 'm') + " ") << "99 characters and the terminator fit";
    EXPECT_TRUE(guard_intact());
}

class ItemPreviewTest : public ItemRowsTest {
protected:
    void SetUp() override {
        ItemRowsTest::SetUp();
        // The fade restart records four arguments: the tween at inline offset 8, its start, its
        // end, and a fourth value.
        record(game::tween1_init, "fade_restart", 4);
        put_f32(0x800F89AC, 2.0f);  // first-axis speed
        put_f32(0x800F89B8, 0.8f);  // opacity
        put_f32(0x800F89BC, 10.0f); // full turn
        put_f32(0x800F89C0, 0.5f);  // dimming of an item that is off
        preview = child();
        // Items 1 to 9 map to models 3701 to 3709 through a table indexed by item - 1.
        for (std::uint32_t k = 1; k <= 9; ++k) put_u32(ss::item_models + 4 * (k - 1), 3700 + k);
    }
    void frame(float dt) {
        put_f32(0x80730000, dt);
        // Message 5 advances the preview by the frame step that its third argument points to.
        handle(game::ui_item_preview_handler, preview, 5, 0x80730000);
    }
    std::uint32_t local(std::uint32_t offset) { return preview + ob::inline_data + offset; }
    std::uint32_t preview = 0;
};

TEST_F(ItemPreviewTest, TheFadeRestartsWhenTheItemOrItsStateChanges) {
    focus_item(3, 0);
    put_u32(state_word(3), 1);
    frame(0.5f);
    // Inline offset 0 receives item 3's model, 3703.
    EXPECT_EQ(u32_at(local(0)), 3703u);
    EXPECT_EQ(named("fade_restart").size(), 1u);
    frame(0.5f);
    EXPECT_EQ(named("fade_restart").size(), 1u) << "nothing changed";
    put_u32(state_word(3), 0);
    frame(0.5f);
    // Only the state word changed between these frames, and that alone restarts the fade.
    EXPECT_EQ(named("fade_restart").size(), 2u) << "the state changed";
    focus_item(5, 0);
    frame(0.5f);
    EXPECT_EQ(named("fade_restart").size(), 3u) << "the item changed";
    put_u32(screen + ob::focus, object(11));
    frame(0.5f);
    // With no item the model word goes to 0, and that change also restarts the fade.
    EXPECT_EQ(u32_at(local(0)), 0u) << "no item, no model";
    EXPECT_EQ(named("fade_restart").size(), 4u);
    // Each restart runs the fade at inline offset 8 from 0 to 1.
    EXPECT_EQ(named("fade_restart")[0].args,
              (std::vector<std::uint32_t>{local(8), 0, std::bit_cast<std::uint32_t>(1.0f),
                                          std::bit_cast<std::uint32_t>(0.4f)}));
}

TEST_F(ItemPreviewTest, OpacityDimsAnItemThatIsOffAndTheAngleWraps) {
    focus_item(2, 0);
    put_u32(state_word(2), 0);
    put_f32(local(12), 1.0f);  // the fade at its end: current and target 1
    put_f32(local(16), 1.0f);
    // Offset 28 is the first-axis angle, set one unit short of the full turn of 10.
    put_f32(local(28), 9.0f);
    frame(1.0f);
    // Item 2 is off (state 0), so opacity is 0.8 * fade 1 * dimming 0.5 = 0.4.
    EXPECT_FLOAT_EQ(f32_at(preview + ob::opacity), 0.4f);
    // With dt 1 the angle gains the speed of 2, and 9 + 2 = 11 minus the full turn of 10 gives 1.
    EXPECT_FLOAT_EQ(f32_at(local(28)), 1.0f) << "9 + 2 wraps by the full turn";
    EXPECT_FLOAT_EQ(f32_at(local(32)), 0.0f) << "no second axis without the flag";
    put_u32(state_word(2), 1);
    frame(0.0f);
    // Once the item is on, no dimming applies, and with dt 0 the opacity is just 0.8 times the
    // current fade.
    EXPECT_FLOAT_EQ(f32_at(preview + ob::opacity), 0.8f * f32_at(local(12)));
}

TEST_F(ItemPreviewTest, DrawingWithoutAModelDrawsOnlyTheObjectAndItsChildren) {
    record(game::obj_draw, "draw", 2);
    record(game::obj_draw_children, "children", 2);
    // The scene lookup returns -1 here, meaning the model is not found.
    record(game::scene_find_id, "find", 2, 0xFFFFFFFFu);
    record(game::frame_fill_dl, "fill", 1);
    record(game::gfx2d_reset_state, "reset", 0);
    // Message 7 draws and returns 1, with the model word still 0 from SetUp.
    EXPECT_EQ(handle(game::ui_item_preview_handler, preview, 7), 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"draw", "children"}));
    // With a model that the scene does not hold: the backdrop only.
    put_u32(local(0), 3704);
    calls.clear();
    // The word is set to 5 so the test can check that the draw path resets it to 0 even when no
    // model is found.
    put_u32(0x80103A50, 5);
    handle(game::ui_item_preview_handler, preview, 7);
    EXPECT_EQ(names(), (std::vector<std::string>{"draw", "find", "fill", "reset", "children"}));
    // The scene lookup searches the scene at 0x8013DC70 for the model id stored at inline offset
    // 0.
    EXPECT_EQ(named("find")[0].args, (std::vector<std::uint32_t>{0x8013DC70, 3704}));
    EXPECT_EQ(u32_at(0x80103A50), 0u);
}

TEST_F(ItemPreviewTest, AModelTheSceneHoldsIsDrawnTurnedInTheFramesMatrixSlot) {
    const struct {
        MipsFunction f;
        const char* name;
        unsigned args;
    } drawing[] = {
        {game::obj_draw, "draw", 2},
        {game::obj_draw_children, "children", 2},
        {game::frame_fill_dl, "fill", 6},
        {game::tex_set_palette_mode, "texture_state", 0},
        {game::view_setup_dl, "view", 2},
        {game::math_mtx_translation, "translate", 4},
        {game::math_mtx_scale_rows, "scale", 4},
        {game::math_mtx_prerotate_y, "turn_y", 2},
        {game::math_mtx_prerotate_z, "turn_z", 2},
        {game::math_mtx_swap_rows_yz, "swap", 1},
        {game::math_mtx_f2l, "fixed", 2},
        {game::gfx_state_clear, "clear", 0},
        {game::gfx_draw_model_set1, "model", 5},
        {game::gfx_draw_model_pair, "finish", 0},
        {game::gfx2d_reset_state, "reset", 0},
    };
    // Every drawing step is recorded under one name, so names() gives their exact call order.
    for (const auto& d : drawing) record(d.f, d.name, d.args);
    record(game::scene_find_id, "find", 2, 2);
    // The lookup finds the model at index 2, and the table entry for that index supplies the model
    // data pointer passed on to the model draw.
    record(game::scene_table58_entry, "entry", 2, 0x80690000);
    put_f32(0x800F89C4, 0.6f);   // fog level
    put_f32(0x800F89C8, 7.0f);   // depth
    put_f32(0x800F89CC, 3.0f);   // model scale
    put_f32(0x800F89D0, 0.5f);   // angle unit
    put_u32(0x801149E0, 320);
    put_u32(0x801149E4, 240);
    // This word set to 1 selects the matrix slot 64 bytes past the base, checked on the converted
    // matrix and the model draw.
    put_u32(0x80104E6C, 1);
    put_u32(local(0), 3702);
    put_f32(local(28), 4.0f);
    put_f32(local(32), 6.0f);
    // An effective opacity of 2 is above the fog level, which shows the alpha clamp to 0.6.
    put_f32(preview + ob::eff_opacity, 2.0f);
    EXPECT_EQ(handle(game::ui_item_preview_handler, preview, 7), 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"draw", "find", "fill", "texture_state", "view", "translate", "scale",
                                                 "turn_y", "turn_z", "swap", "fixed", "entry", "clear", "model",
                                                 "finish", "reset", "children"}));
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(f32_at(0x80103A54 + 4 * c), 0.6f);
    EXPECT_EQ(f32_at(0x80103A60), 0.6f) << "the alpha is limited to the level";
    EXPECT_EQ(f32_at(0x80164D30), 7.0f);
    EXPECT_EQ(named("fill")[0].args, (std::vector<std::uint32_t>{0x8013D8C0, 0, 320, 0, 240, 0}));
    EXPECT_EQ(named("translate")[0].args[1], std::bit_cast<std::uint32_t>(-60.0f));
    EXPECT_EQ(named("translate")[0].args[3], std::bit_cast<std::uint32_t>(-400.0f));
    EXPECT_EQ(named("scale")[0].args[2], std::bit_cast<std::uint32_t>(3.0f));
    // Each turn is the stored angle times the angle unit: 4 * 0.5 = 2 for y and 6 * 0.5 = 3 for z.
    EXPECT_EQ(named("turn_y")[0].args[1], std::bit_cast<std::uint32_t>(2.0f));
    EXPECT_EQ(named("turn_z")[0].args[1], std::bit_cast<std::uint32_t>(3.0f));
    const std::uint32_t slot = 0x80125FE0 + 64;
    EXPECT_EQ(named("fixed")[0].args[1], slot);
    EXPECT_EQ(named("entry")[0].args, (std::vector<std::uint32_t>{0x8013DC70, 2}));
    // The model draw receives the entry's data, the selected matrix slot, a fixed pointer, 0 and
    // -1.
    EXPECT_EQ(named("model")[0].args, (std::vector<std::uint32_t>{0x80690000, slot, 0x80103328, 0, 0xFFFFFFFFu}));
    EXPECT_EQ(named("children")[0].args, (std::vector<std::uint32_t>{preview, 1}));
    EXPECT_EQ(u32_at(0x80103A50), 0u);
}

TEST_F(ItemRowsTest, TheListMakesRowsThreeToNineAndHighlightsTheFocusedRow) {
    record(game::ui_create_child_row, "rows", 7);
    record(game::ui_obj_place, "place", 6);
    record(game::ui_draw_side_markers, "highlight", 8);
    const std::uint32_t list = child();
    // Message 2 creates the rows and places the list.
    handle(game::ui_item_list_handler, list, 2);
    EXPECT_EQ(named("rows")[0].args, (std::vector<std::uint32_t>{list, 7, 1, 3, 0x004470D0, 0, 0}));
    EXPECT_EQ(named("place")[0].args, (std::vector<std::uint32_t>{list, 1, 0, 0, 0, 0}));

    handle(game::ui_item_list_handler, list, 7);
    // The highlight needs both the screen's focus on the list and the list's own focus on a row.
    EXPECT_TRUE(named("highlight").empty()) << "the list has no focus";
    put_u32(screen + ob::focus, list);
    handle(game::ui_item_list_handler, list, 7);
    EXPECT_TRUE(named("highlight").empty()) << "no row of it has the focus";
    const std::uint32_t row = object(5);
    put_u32(list + ob::focus, row);
    put_f32(list + ob::opacity, 0.75f);
    handle(game::ui_item_list_handler, list, 7);
    ASSERT_EQ(named("highlight").size(), 1u);
    // The highlight is drawn at the focused row's x, takes the list's opacity of 0.75 as its
    // fourth argument, and is followed by four 1 flags.
    EXPECT_EQ(named("highlight")[0].args,
              (std::vector<std::uint32_t>{row + ob::x, std::bit_cast<std::uint32_t>(0.05f), std::bit_cast<std::uint32_t>(0.5f),
                                          std::bit_cast<std::uint32_t>(0.75f), 1, 1, 1, 1}));
}

}  // namespace
}  // namespace item_rows_test
