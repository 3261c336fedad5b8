// The controller-pak screen on the port's pak images: the game's progress saved into a free
// slot through the screen lands in the pak image, a fresh screen loads it back from there, and
// managing files deletes it from the image; saving over the own file after the question, a pak
// with exactly enough or one page too few, a write the image never keeps, a damaged image, the
// start-up check, a pak change and a screen without a controller. Last, the game's own progress
// block behind the screen: saved, loaded back and applied, refused with one damaged byte, and
// kept on the pak by an overwrite whose write fails; a refused first load leaves nothing to save.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "controller_pak_fixture.hpp"
#include "controller_pak_image.hpp"
#include "controller_pak_store.hpp"
#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "screens/pak_screen_views.hpp"
#include "state/game_state_records.hpp"
#include "state/progress_records.hpp"
#include "support/abi.hpp"
#include "vexo/safe_file_steps.hpp"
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
        if (progress_stand_in)
            fake_progress();
        else
            fake_progress_surroundings();
        fake_ui();
        call(game::ui_obj_pool_init);
    }

    // The save layer starts on whatever the pak image on disk holds by then: the port reads a
    // pak's image once, on its first use.
    void start() { call(game::pak_save_init); }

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
    // The controllers in `connected`; port 0's pak reports the change in `pak_event` once.
    void fake_controllers() {
        fake(game::input_port_connected, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t p = vexo::arg_u32(c, 0);
            vexo::return_s32(c, p < 4 && connected[p] ? 1 : 0);
        });
        fake(game::input_next_connected_port, [this](std::uint8_t*, MipsContext* c) {
            for (auto p = static_cast<std::int32_t>(vexo::arg_u32(c, 0)) + 1; p < 4; ++p)
                if (connected[static_cast<std::size_t>(p)]) return vexo::return_s32(c, p);
            vexo::return_s32(c, -1);
        });
        fake(game::input_take_pak_event, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t e = vexo::arg_u32(c, 0) == 0 ? pak_event : 0;
            if (vexo::arg_u32(c, 0) == 0) pak_event = 0;
            vexo::return_s32(c, static_cast<std::int32_t>(e));
        });
        fake(game::input_peek_pak_event, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0) == 0 ? pak_event : 0));
        });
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
    // What the game's progress block reads around it: the area table (a largest span of 7 makes
    // the block 2660 bytes, eleven pages) and a player in a known area; no level block.
    void fake_progress_surroundings() {
        fake(game::s1_table16_max_span, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 7); });
        fake(game::s1_table16_lookup, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == known_area ? static_cast<std::int32_t>(area_entry) : 0);
        });
        fake(game::mem_block_mark_100, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_get_34,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(player)); });
        put_u32(area_entry + 4, 0);
        put_u32(area_entry + 8, 0);
        put_u32(player + game::progress::player_area, known_area);
        put_u32(player + game::progress::player_lives, 3);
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
        for (MipsFunction f : {game::obj_send_message3, game::ui_handler_common_a, game::ui_handler_common_c,
                               game::ui_popup_open, game::text_compose_fmt, game::ui_defer_call, game::ui_run_deferred})
            fake(f, nothing);
        fake(game::ui_handler_common_b, [this](std::uint8_t*, MipsContext*) { ++screen_closed; });
        fake(game::ui_ticker_create, [](std::uint8_t* r, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(game::abi::call(r, c, game::ui_obj_create_id, {30})));
        });
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::ui_add_child_a, [this](std::uint8_t* r, MipsContext* c) {
            titles.push_back(vexo::arg_u32(c, 1));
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
    void close_screen() {
        call(game::pakui_main, {screen, 4, 0, 0});
        options.clear();
        titles.clear();
    }
    std::uint32_t last_title() const { return titles.empty() ? 0 : titles.back(); }

    // The game's own files in port 0's pak image on disk, each with the bytes of its pages.
    std::vector<pak_test::Bytes> own_files_on_disk() const {
        namespace pak = varkon::pak;
        const pak::Image image{1, pak_test::read_file_bytes(pak_path())};
        std::vector<pak_test::Bytes> files;
        if (image.bytes.size() != pak::bank_size) return files;
        for (int k = 0; k < pak::directory_entries; ++k) {
            const std::size_t entry = pak::directory_entry_offset(image, k);
            if (!pak::entry_in_use(image, k) || pak::read_u32(image, entry + pak::dir_field::game_code) != own_game_code)
                continue;
            pak_test::Bytes bytes;
            for (const std::uint16_t page :
                 pak::walk_chain(image, pak::read_u16(image, entry + pak::dir_field::first_page))) {
                const auto at = image.bytes.begin() + static_cast<std::ptrdiff_t>(pak::page_offset(page >> 8, page & 0xFF));
                bytes.insert(bytes.end(), at, at + pak::page_size);
            }
            files.push_back(bytes);
        }
        return files;
    }
    bool file_holds_progress(const pak_test::Bytes& file) const {
        if (file.size() < save_size) return false;
        for (std::uint32_t k = 0; k < save_size; ++k)
            if (file[k] != u8_at(progress + k)) return false;
        return true;
    }
    // Another game's file of `pages` pages on port 0's pak, put there before the save layer starts.
    void put_other_file(const std::string& name, std::int32_t pages) {
        ASSERT_EQ(init(0), 0u);
        ASSERT_EQ(allocate(name, pages * 256), 0u);
    }

    // Flips byte `at` of every own file's first page in port 0's pak as the port holds it;
    // returns how many files were changed.
    static int flip_own_files_byte(std::size_t at) {
        namespace pak = varkon::pak;
        std::lock_guard lock(pak::pak_mutex());
        pak::Image& image = pak::port_record(0).image;
        int flipped = 0;
        for (int k = 0; k < pak::directory_entries; ++k) {
            const std::size_t entry = pak::directory_entry_offset(image, k);
            if (!pak::entry_in_use(image, k) ||
                pak::read_u32(image, entry + pak::dir_field::game_code) != own_game_code)
                continue;
            const std::uint16_t first = pak::read_u16(image, entry + pak::dir_field::first_page);
            image.bytes[pak::page_offset(first >> 8, first & 0xFF) + at] ^= 0xFF;
            ++flipped;
        }
        return flipped;
    }

    static constexpr std::uint32_t own_game_code = 0x4E565845;  // "NVXE"
    static constexpr std::uint32_t known_area = 12;
    static constexpr std::uint32_t area_entry = 0x80320000;
    static constexpr std::uint32_t player = 0x80321000;

    bool progress_stand_in = true;

    std::uint32_t next_block = heap;
    std::uint32_t screen = 0, state = 0;
    std::array<bool, 4> connected{true, false, false, false};
    std::uint32_t pak_event = 0;
    int screen_closed = 0;
    std::vector<Option> options;
    std::vector<std::uint32_t> titles;
    std::vector<std::uint8_t> loaded;
};

namespace pk = game::pakscreen;

constexpr std::uint32_t text_saved = 0x00412FC8;
constexpr std::uint32_t text_save_failed = 0x00412FD4;
constexpr std::uint32_t text_not_enough_pages = 0x00412EEC;
constexpr std::uint32_t text_damaged = 0x00412D1C;
constexpr std::uint32_t text_none_fits = 0x00412F90;

TEST_F(PakScreenImagesTest, ProgressSavedThroughTheScreenIsLoadedBackAndDeletedOnThePakImage) {
    start();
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

TEST_F(PakScreenImagesTest, SavingOverTheOwnFileAfterTheQuestionReplacesItInTheImage) {
    start();
    open_screen(pk::mode::save);
    choose_slot(0);
    ASSERT_EQ(last_title(), text_saved);
    close_screen();
    for (std::uint32_t k = 0; k < save_size; ++k) put_u8(progress + k, static_cast<std::uint8_t>(k * 5 + 1));

    open_screen(pk::mode::save);
    ASSERT_EQ(u32_at(state + page_kind), 1u);
    choose_slot(0);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), text_saved), 0) << "the question comes first";
    EXPECT_FALSE(file_holds_progress(own_files_on_disk().at(0)));
    choose(option_yes);
    EXPECT_EQ(last_title(), text_saved);
    const auto files = own_files_on_disk();
    ASSERT_EQ(files.size(), 1u) << "the own file is replaced, not added to";
    EXPECT_TRUE(file_holds_progress(files[0]));
    close_screen();
}

// An empty pak has 123 data pages and the save takes 3: another game's file of 120 pages leaves
// exactly enough, one of 121 pages one page too few. The screen offers no pak one page short for
// the save; a pak that loses its last free page after the list was shown refuses the save.
TEST_F(PakScreenImagesTest, ASaveNeedsItsPagesFreeInTheImage) {
    struct Case {
        const char* what;
        std::int32_t other_pages;
        bool page_taken_after_listing;
        std::uint32_t title;
    };
    const Case cases[] = {
        {"one page short", 121, false, text_none_fits},
        {"one page short once listed", 120, true, text_not_enough_pages},
        {"exactly enough", 120, false, text_saved},
    };
    ASSERT_EQ(init(0), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pak is read once per run: each case puts its files in through the port's calls.
        remove("OTHER");
        remove("LAST");
        ASSERT_EQ(allocate("OTHER", c.other_pages * 256), 0u);
        call(game::pak_save_release);
        start();
        put_u32(pk::saved_flag, 0);
        open_screen(pk::mode::save);
        if (c.title == text_none_fits) {
            EXPECT_EQ(u32_at(state + page_kind), 2u);
        } else {
            ASSERT_EQ(u32_at(state + page_kind), 1u);
            if (c.page_taken_after_listing) {
                ASSERT_EQ(allocate("LAST", 256), 0u);
            }
            choose_slot(2);
        }
        EXPECT_EQ(last_title(), c.title);
        EXPECT_EQ(u32_at(pk::saved_flag), c.title == text_saved ? 1u : 0u);
        const auto files = own_files_on_disk();
        ASSERT_EQ(files.size(), c.title == text_saved ? 1u : 0u);
        if (c.title == text_saved) {
            EXPECT_TRUE(file_holds_progress(files[0]));
        }
        close_screen();
    }
}

// The image refuses the write at its safe write's last step, or loses what was written before
// every read-back: the screen reports the failure and the image keeps no file of the game.
TEST_F(PakScreenImagesTest, AWriteTheImageNeverKeepsShowsTheFailureAndLeavesNoFile) {
    start();
    static int replaces = 0;
    replaces = 0;
    int corrupted = 0;
    struct Case {
        const char* what;
        bool refuse_write;
    };
    for (const Case c : {Case{"the file's write is refused", true}, Case{"the read-back never matches", false}}) {
        SCOPED_TRACE(c.what);
        if (c.refuse_write) {
            // The new file is made, its content's write fails, the file is deleted again.
            vexo::set_safe_write_hook([](vexo::SafeWriteStep step) {
                return step != vexo::SafeWriteStep::Replace || ++replaces != 2;
            });
        } else {
            vexo::set_safe_write_hook(nullptr);
            // Between the write and its read-back the pak loses the file's first byte.
            fake(game::res_get_sync_frames, [&corrupted](std::uint8_t*, MipsContext* c) {
                corrupted += flip_own_files_byte(0);
                vexo::return_s32(c, 1);
            });
        }
        testing::internal::CaptureStderr();
        open_screen(pk::mode::save);
        ASSERT_EQ(u32_at(state + page_kind), 1u);
        choose_slot(0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(last_title(), text_save_failed);
        EXPECT_EQ(u32_at(pk::saved_flag), 0u);
        EXPECT_TRUE(own_files_on_disk().empty());
        if (c.refuse_write) {
            EXPECT_EQ(replaces, 3) << "made, refused, deleted";
        } else {
            EXPECT_EQ(corrupted, 4) << "every try is read back and fails";
        }
        close_screen();
    }
    vexo::set_safe_write_hook(nullptr);
}

// Another game's file whose chain leads into the pak's directory: the port repairs the image
// as it reads it, so the screen shows no damaged pak, lists the file as far as it is intact and
// saves beside it; the damaged image is kept aside on the first save.
TEST_F(PakScreenImagesTest, ADamagedImageIsRepairedAndSavedBeside) {
    namespace pak = varkon::pak;
    pak::Image image;
    pak::format_image(image, 0);
    const std::vector<std::uint16_t> pages = pak::allocate_pages(image, 3);
    ASSERT_EQ(pages.size(), 3u);
    const std::size_t entry = pak::directory_entry_offset(image, 2);
    pak::write_u32(image, entry + pak::dir_field::game_code, pak_test::game_code);
    pak::write_u16(image, entry + pak::dir_field::company_code, pak_test::company);
    pak::write_u16(image, entry + pak::dir_field::first_page, pages[0]);
    image.bytes[entry + pak::dir_field::status] = pak::dir_status_occupied;
    // The second page's link names page 4 of bank 0, a directory page.
    const std::size_t link = pak::page_offset(0, 1) + 2 * (pages[1] & 0xFF);
    image.bytes[link] = 0;
    image.bytes[link + 1] = 4;
    pak::refresh_index(image);
    pak_test::write_file_bytes(pak_path(), image.bytes);

    testing::internal::CaptureStderr();
    start();
    open_screen(pk::mode::save);
    ASSERT_EQ(u32_at(state + page_kind), 1u) << "the file list, not the damaged pak's question";
    EXPECT_EQ(std::count(titles.begin(), titles.end(), text_damaged), 0);
    const std::uint32_t other = pk::entry_at(u32_at(pak_dir), 2);
    EXPECT_EQ(u32_at(other + pk::entry::present), 1u);
    EXPECT_EQ(u32_at(other + pk::entry::own), 0u);
    EXPECT_EQ(u32_at(other + pk::entry::pages), 2u) << "the file as far as its chain is intact";
    choose_slot(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged index"), std::string::npos) << "[" << err << "]";
    EXPECT_EQ(last_title(), text_saved);
    const auto files = own_files_on_disk();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(file_holds_progress(files[0]));
    std::filesystem::path aside = pak_path();
    aside += ".damaged";
    EXPECT_EQ(pak_test::read_file_bytes(aside), image.bytes);
    close_screen();
}

// Port 1 has a controller and no pak (the port gives a pak to the first controller only): the
// check passes it by and takes the summary from the first pak that holds the game's file.
TEST_F(PakScreenImagesTest, TheStartUpCheckTakesTheSummaryOfThePakHoldingTheGamesFile) {
    connected = {true, true, false, false};
    put_other_file("OTHER", 2);
    start();
    constexpr std::uint32_t untouched = 0xA5A5A5A5;
    put_u32(game::game_state::state_progress_word, untouched);
    open_screen(pk::mode::startup_check);
    EXPECT_EQ(u32_at(game::game_state::state_progress_word), untouched) << "only another game's file";
    close_screen();

    open_screen(pk::mode::save);
    choose_slot(1);
    ASSERT_EQ(last_title(), text_saved);
    close_screen();
    open_screen(pk::mode::startup_check);
    // File bytes 12-15 are the summary's progress bytes.
    for (std::uint32_t b = 0; b < 4; ++b)
        EXPECT_EQ(u8_at(game::game_state::state_progress_word + b), u8_at(progress + 12 + b)) << b;
    EXPECT_EQ(u32_at(state + pk::state::scanning), 2u);
    close_screen();
}

TEST_F(PakScreenImagesTest, APakChangeRereadsTheListFromTheImage) {
    start();
    open_screen(pk::mode::save);
    ASSERT_EQ(u32_at(state + page_kind), 1u);
    EXPECT_EQ(u32_at(pk::entry_at(u32_at(pak_dir), 0) + pk::entry::present), 0u);
    put_other_file("NEW", 2);
    pak_event = 1;
    call(game::pakui_main, {screen, message_frame, frame_time, 0});
    run_frames();
    choose(pk::text_ok);
    ASSERT_EQ(u32_at(state + page_kind), 1u);
    const std::uint32_t added = pk::entry_at(u32_at(pak_dir), 0);
    EXPECT_EQ(u32_at(added + pk::entry::present), 1u);
    EXPECT_EQ(u32_at(added + pk::entry::own), 0u);
    EXPECT_EQ(u32_at(added + pk::entry::pages), 2u);
    close_screen();
}

TEST_F(PakScreenImagesTest, WithoutAControllerTheScreenClosesAndWritesNothing) {
    start();
    connected = {false, false, false, false};
    open_screen(pk::mode::save);
    EXPECT_EQ(screen_closed, 1);
    EXPECT_EQ(u32_at(pk::port), static_cast<std::uint32_t>(pk::no_port));
    EXPECT_FALSE(std::filesystem::exists(pak_path())) << "the pak image is never written";
    close_screen();
}

// The game's own progress block behind the screen and the save layer, at its real size.
class PakScreenProgressTest : public PakScreenImagesTest {
protected:
    PakScreenProgressTest() { progress_stand_in = false; }

    std::uint32_t block() const { return u32_at(u32_at(game::progress::handle_word)); }
    pak_test::Bytes block_bytes() const {
        pak_test::Bytes bytes(block_size);
        for (std::uint32_t k = 0; k < block_size; ++k) bytes[k] = u8_at(block() + k);
        return bytes;
    }
    // The progress block captured from the game with `word` as its progress.
    void capture(std::uint32_t word) {
        put_u32(game::game_state::state_progress_word, word);
        call(game::progress_capture);
        ASSERT_NE(block(), 0u);
    }
    // The own file loaded through the screen; whether the screen took it.
    bool load_through_screen() {
        open_screen(pk::mode::load);
        choose_slot(0);
        choose(option_yes);
        const bool taken = last_title() != text_load_failed;
        close_screen();
        return taken;
    }
    // The progress the block puts back into the game.
    std::uint32_t applied_progress() {
        put_u32(game::game_state::state_progress_word, 0);
        call(game::progress_apply);
        return u32_at(game::game_state::state_progress_word);
    }

    static constexpr std::uint32_t block_size = 2660;
    static constexpr std::uint32_t text_load_failed = 0x00413104;
};

TEST_F(PakScreenProgressTest, TheProgressBlockRoundTripsAndADamagedFileLeavesItAlone) {
    start();
    capture(0x11111111);
    open_screen(pk::mode::save);
    choose_slot(0);
    ASSERT_EQ(last_title(), text_saved);
    close_screen();
    const auto saved = own_files_on_disk();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(saved[0].size(), 11u * 256);

    // Loaded back: the seal holds and the saved progress is what the game takes up.
    capture(0x22222222);
    ASSERT_TRUE(load_through_screen());
    EXPECT_EQ(applied_progress(), 0x11111111u);

    // One damaged byte: refused, and the progress held in memory stays as it was.
    capture(0x33333333);
    const pak_test::Bytes held = block_bytes();
    ASSERT_EQ(flip_own_files_byte(0x40), 1);
    EXPECT_FALSE(load_through_screen());
    EXPECT_EQ(block_bytes(), held);
    call(game::progress_store_counters);
    EXPECT_EQ(applied_progress(), 0x33333333u);
    ASSERT_EQ(flip_own_files_byte(0x40), 1);

    // Saving over the own file with room beside it, the new file's write is refused: the pak
    // keeps the old save whole.
    static int replaces = 0;
    replaces = 0;
    vexo::set_safe_write_hook(
        [](vexo::SafeWriteStep step) { return step != vexo::SafeWriteStep::Replace || ++replaces != 2; });
    testing::internal::CaptureStderr();
    open_screen(pk::mode::save);
    choose_slot(0);
    choose(option_yes);
    testing::internal::GetCapturedStderr();
    vexo::set_safe_write_hook(nullptr);
    EXPECT_EQ(last_title(), text_save_failed);
    EXPECT_EQ(own_files_on_disk(), saved);
    close_screen();
}

// The game's file damaged on the pak and no progress in memory yet: the load is refused and
// the block it took from the heap, which holds whatever was there, is given back; a save then
// has no progress to write and the pak keeps its file.
TEST_F(PakScreenProgressTest, ARefusedFirstLoadLeavesNoProgressToSave) {
    start();
    capture(0x11111111);
    open_screen(pk::mode::save);
    choose_slot(0);
    ASSERT_EQ(last_title(), text_saved);
    close_screen();
    call(game::progress_free);
    const auto saved = own_files_on_disk();
    ASSERT_EQ(saved.size(), 1u);

    fake(game::mem_alloc_block, [this](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t handle = take(vexo::arg_u32(c, 0));
        vexo::store_u32(r, handle, handle + 16);
        for (std::uint32_t k = 0; k < vexo::arg_u32(c, 0); ++k) vexo::store_u8(r, handle + 16 + k, 0x2A);
        vexo::return_s32(c, static_cast<std::int32_t>(handle));
    });
    ASSERT_EQ(flip_own_files_byte(0x40), 1);
    EXPECT_FALSE(load_through_screen());
    EXPECT_EQ(u32_at(game::progress::handle_word), 0u);

    open_screen(pk::mode::save);
    choose_slot(0);
    choose(option_yes);
    EXPECT_EQ(last_title(), text_save_failed);
    EXPECT_EQ(own_files_on_disk(), saved);
    close_screen();
}

}  // namespace
}  // namespace pak_screen_images_test
