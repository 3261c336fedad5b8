// The controller-pak screen on the port's pak images: the game's progress saved into a free
// slot through the screen lands in the pak image, a fresh screen loads it back from there, and
// managing files deletes it from the image.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../../TranslatedFuncs/support/abi.hpp"
#include "controller_pak_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace pak_screen_images_test {
namespace {

// Game data the save layer and the screen read, and the screen's own words, as the game's
// data image and the screen know them.
constexpr std::uint32_t character_table = 0x8011498C;
constexpr std::uint32_t company_text = 0x800F4318;
constexpr std::uint32_t game_code_text = 0x800F431C;
constexpr std::uint32_t game_file_name = 0x800F4324;
constexpr std::uint32_t unit_float = 0x800F5A6C;
constexpr std::uint32_t pending_msg = 0x80102AE0;
constexpr std::uint32_t state_ptr = 0x80102AC4;
constexpr std::uint32_t pak_dir = 0x80102AD4;
constexpr std::uint32_t selected_index = 0x3C8;
constexpr std::uint32_t page_kind = 0x14;
constexpr std::uint32_t object_handler = 0x14;
constexpr std::uint32_t object_text = 0x3C;
constexpr std::uint32_t main_handler = 0x0043E584;
constexpr std::uint32_t option_yes = 0x800F35A4;
constexpr std::uint32_t message_slot_chosen = 203;
constexpr std::uint32_t message_frame = 5;

constexpr std::uint32_t heap = 0x80400000;
constexpr std::uint32_t progress = 0x80300000;
constexpr std::uint32_t frame_time = 0x80310000;
constexpr std::uint32_t free_entries = 0x80310010;
constexpr std::uint32_t save_size = 600;

struct Option {
    std::uint32_t text, routine, arg;
};

class PakScreenImagesTest : public pak_test::PakTest {
protected:
    void SetUp() override {
        PakTest::SetUp();
        put_u8(character_table + 0x0F, ' ');
        for (int c = 0; c < 26; ++c) put_u8(character_table + 0x1A + c, static_cast<std::uint8_t>('A' + c));
        put_text(company_text, "01");
        put_text(game_code_text, "NVXE");
        put_text(game_file_name, "VEXO PROGRESS");
        put_f32(unit_float, 1.0f);
        put_f32(frame_time, 1.0f);
        for (std::uint32_t k = 0; k < save_size; ++k) put_u8(progress + k, static_cast<std::uint8_t>(k * 7 + 3));
        fake_heap();
        fake_controllers();
        fake_progress();
        fake_ui();
        call(game::ui_obj_pool_init);
        call(game::pak_save_init);
    }

    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t k = 0; k <= text.size(); ++k)
            put_u8(addr + static_cast<std::uint32_t>(k), k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0);
    }

    // One plain run of blocks for the save layer's handles and for the front end's heap.
    std::uint32_t take(std::uint32_t size) {
        const std::uint32_t block = next_block;
        next_block += (size + 16 + 15) & ~15u;
        return block;
    }
    void fake_heap() {
        auto nothing = [](std::uint8_t*, MipsContext*) {};
        fake(game::input_queue_take, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        fake(game::input_queue_give, nothing);
        fake(game::input_read_pads, nothing);
        fake(game::mem_purge_all, nothing);
        fake(game::mem_free_block, nothing);
        fake(game::mem_free, nothing);
        fake(game::mem_free_if_set, nothing);
        fake(game::mem_alloc_block, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t handle = take(vexo::arg_u32(c, 0));
            vexo::store_u32(r, handle, handle + 16);
            vexo::return_s32(c, static_cast<std::int32_t>(handle));
        });
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(take(vexo::arg_u32(c, 0))));
        });
        fake(game::text_block_alloc, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t block = take(vexo::arg_u32(c, 0) + 10);
            vexo::store_u32(r, block, block + 4);
            vexo::return_s32(c, static_cast<std::int32_t>(block));
        });
    }
    // One controller, in port 0, whose pak is never changed.
    void fake_controllers() {
        fake(game::input_port_connected,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 0) == 0 ? 1 : 0); });
        fake(game::input_next_connected_port, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)) < 0 ? 0 : -1);
        });
        auto no_event = [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); };
        fake(game::input_take_pak_event, no_event);
        fake(game::input_peek_pak_event, no_event);
    }
    void fake_progress() {
        fake(game::save_file_size, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, save_size); });
        fake(game::save_alloc_size, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 20); });
        fake(game::progress_data_get,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(progress)); });
        fake(game::progress_load_image, [this](std::uint8_t* r, MipsContext* c) {
            loaded.clear();
            for (std::uint32_t k = 0; k < save_size; ++k) loaded.push_back(vexo::load_u8(r, vexo::arg_u32(c, 0) + k));
            vexo::return_s32(c, 1);
        });
    }
    // The screen's own messages reach its handler; dialogs are written down with their options.
    void fake_ui() {
        auto nothing = [](std::uint8_t*, MipsContext*) {};
        fake(game::obj_send_message, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            if (obj == 0 || u32_at(obj + object_handler) != main_handler) return vexo::return_s32(c, 0);
            vexo::return_s32(
                c, static_cast<std::int32_t>(game::abi::call(
                       r, c, game::pakui_main, {obj, vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)})));
        });
        for (MipsFunction f :
             {game::obj_send_message3, game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c,
              game::ui_popup_open, game::text_compose_fmt, game::ui_defer_call, game::ui_run_deferred})
            fake(f, nothing);
        fake(game::ui_ticker_create, [](std::uint8_t* r, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(game::abi::call(r, c, game::ui_obj_create_id, {30})));
        });
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::ui_add_child_a, [](std::uint8_t* r, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(game::abi::call(r, c, game::ui_obj_create_id, {0})));
        });
        fake(game::ui_add_child_b, [this](std::uint8_t* r, MipsContext* c) {
            options.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, static_cast<std::int32_t>(game::abi::call(r, c, game::ui_obj_create_id, {0})));
        });
    }

    std::uint32_t make(std::uint32_t id) {
        call(game::ui_obj_create_id, {id});
        return v0();
    }
    void attach(std::uint32_t parent, std::uint32_t child) { call(game::ui_obj_attach, {parent, child}); }

    // The screen with the children its handler looks for, opened in `mode` and run until it
    // waits for the user.
    void open_screen(std::uint32_t mode) {
        call(game::ui_obj_create_handler, {1, main_handler, mode});
        screen = v0();
        for (const std::uint32_t id : {2u, 5u, 6u, 7u, 8u, 9u, 29u}) attach(screen, make(id));
        const std::uint32_t panel = make(4);
        attach(screen, panel);
        call(game::obj_alloc_text, {panel, 100});
        const std::uint32_t list = make(26);
        attach(screen, list);
        for (std::uint32_t k = 0; k < 16; ++k) attach(list, make(10 + k));
        state = u32_at(state_ptr);
        call(game::pakui_main, {screen, 2, 0, 0});
        run_frames();
    }
    void run_frames() {
        for (int i = 0; i < 40 && u32_at(pending_msg) != 0 && u32_at(state + page_kind) != 2; ++i)
            call(game::pakui_main, {screen, message_frame, frame_time, 0});
    }
    void choose_slot(std::uint32_t k) {
        ASSERT_NE(u32_at(pak_dir), 0u);
        put_u32(u32_at(pak_dir) + selected_index, k);
        call(game::pakui_main, {screen, message_slot_chosen, k, 0});
        run_frames();
    }
    void choose(std::uint32_t text) {
        for (const Option& o : options)
            if (o.text == text) {
                call_at(o.routine, {o.arg});
                put_u32(state + page_kind, 0);
                run_frames();
                return;
            }
        ADD_FAILURE() << "no option " << std::hex << text;
    }
    void close_screen() { call(game::pakui_main, {screen, 4, 0, 0}); }

    std::uint32_t next_block = heap;
    std::uint32_t screen = 0, state = 0;
    std::vector<Option> options;
    std::vector<std::uint8_t> loaded;
};

TEST_F(PakScreenImagesTest, ProgressSavedThroughTheScreenIsLoadedBackAndDeletedOnThePakImage) {
    open_screen(0);
    ASSERT_EQ(u32_at(state + page_kind), 1u) << "the file list of port 0's pak";
    choose_slot(0);
    EXPECT_EQ(u32_at(0x80102AC0), 1u) << "the screen saw its save verified";
    close_screen();

    call(game::pak_save_release);
    call(game::pak_save_init);
    open_screen(1);
    ASSERT_EQ(u32_at(state + page_kind), 1u);
    const std::uint32_t own = u32_at(pak_dir) + 8 + 0x08;
    ASSERT_EQ(u32_at(own), 1u) << "entry 0 is the game's own file";
    choose_slot(0);
    choose(option_yes);
    ASSERT_EQ(loaded.size(), save_size);
    for (std::uint32_t k = 0; k < save_size; ++k) ASSERT_EQ(loaded[k], u8_at(progress + k)) << k;
    close_screen();

    // Managing files, the file is deleted from the image.
    options.clear();
    open_screen(2);
    choose_slot(0);
    choose(option_yes);
    call(game::pak_save_release);
    call(game::pak_save_init);
    call(game::pak_check_port, {0});
    put_u32(free_entries, 0);
    call(game::pak_count_free_entries, {0, free_entries});
    EXPECT_EQ(u32_at(free_entries), 16u);
    close_screen();
}

}  // namespace
}  // namespace pak_screen_images_test
