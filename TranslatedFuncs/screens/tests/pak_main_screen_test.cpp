// The controller-pak screen end to end on paks held in the test: saving into a free slot, over
// the game's own file after the question, with too few pages and with a read-back that never
// matches; loading a file and starting play through the deferred actions; deleting; repairing;
// the start-up check; a pak change; no controller; and a heap without room for its blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "screens/pak_screen_views.hpp"
#include "screens/tests/pak_screen_fixture.hpp"
#include "state/game_state_records.hpp"

namespace pak_main_screen_test {
namespace {

namespace pk = game::pakscreen;
using pak_screen_fixture::PakScreenTest;

// Addresses of the screen's texts. Dialog titles and options are compared against these addresses,
// and SetUp writes readable strings only at those whose composed wording a test checks.
constexpr std::uint32_t text_checking = 0x00412C34;
constexpr std::uint32_t text_saving = 0x004130C4;
constexpr std::uint32_t text_saved = 0x00412FC8;
constexpr std::uint32_t text_save_failed = 0x00412FD4;
constexpr std::uint32_t text_not_enough_pages = 0x00412EEC;
constexpr std::uint32_t text_overwrite = 0x00413030;
constexpr std::uint32_t text_delete = 0x00413004;
constexpr std::uint32_t text_deleted = 0x00413070;
constexpr std::uint32_t text_load_failed = 0x00413104;
constexpr std::uint32_t text_no_controller = 0x00412CC4;
constexpr std::uint32_t text_deleting = 0x004130F0;
constexpr std::uint32_t text_yes = 0x800F35A4;
constexpr std::uint32_t text_damaged = 0x00412D1C;
constexpr std::uint32_t text_repair = 0x00412E5C;
constexpr std::uint32_t text_repaired = 0x00412F20;
constexpr std::uint32_t text_empty_line = 0x800F35A0;

class PakMainScreenTest : public PakScreenTest {
protected:
    void SetUp() override {
        PakScreenTest::SetUp();
        // The strings let `composed` be checked by wording. `composed` pairs each notice's text
        // with a file number that is the slot plus one: slot 1 reads ("SAVED AS FILE", 2), and
        // slot 5 reads ("OVERWRITE FILE", 6).
        for (const auto& [addr, text] : {std::pair{text_checking, "CHECKING"},
                                         {text_saving, "SAVING"},
                                         {text_saved, "SAVED AS FILE"},
                                         {text_overwrite, "OVERWRITE FILE"},
                                         {text_delete, "DELETE FILE"},
                                         {text_deleting, "DELETING FILE"},
                                         {text_no_controller, "NO CONTROLLER"},
                                         {text_empty_line, ""}})
            put_text(addr, text);
        // Fills the game's save data with a repeating pattern (0x70, 0x71 ... 0x76, then 0x70
        // again), so `file_holds_progress` can tell a written save from any other bytes on the
        // pak.
        for (std::uint32_t i = 0; i < save_size; ++i)
            put_u8(progress_data + i, static_cast<std::uint8_t>(0x70 + i % 7));
        // Only port 0 keeps a controller, so each test works on the first pak unless it turns
        // another port on.
        ports[1].controller = ports[2].controller = ports[3].controller = false;
    }

    // True only when the file exists, has exactly `save_size` bytes and every byte matches the
    // SetUp pattern. A short or partly written file fails the check.
    bool file_holds_progress(std::uint32_t port, std::uint32_t k) {
        const auto& f = ports[port].files[k];
        if (!f.exists || f.data.size() != save_size) return false;
        for (std::uint32_t i = 0; i < save_size; ++i)
            if (f.data[i] != static_cast<std::uint8_t>(0x70 + i % 7)) return false;
        return true;
    }
    // Collects the parameter of every recorded message of kind `msg` sent to the screen object, in
    // send order. The tests count these to see how many closes, rereads or scans were asked for.
    std::vector<std::uint32_t> sent_to_screen(std::uint32_t msg) {
        std::vector<std::uint32_t> params;
        for (const auto& m : messages)
            if (m.obj == screen && m.msg == msg) params.push_back(m.param);
        return params;
    }
};

// Slot 0 is taken by another game's file, so slot 1 is the first free one. Slot k has id 10 + k,
// which is why focus is expected on 11.
TEST_F(PakMainScreenTest, SavingIntoAFreeSlot) {
    put_file(0, 0, 2, false, "OTHER GAME");
    open(pk::mode::save);
    ASSERT_EQ(page_kind(), pk::state::page_list);
    EXPECT_EQ(port(), 0);
    EXPECT_EQ(st(pk::state::scanning), 0);
    EXPECT_EQ(focus_id(), 11u) << "the list opens on the first free slot";

    // A free slot is written straight away with no question, so the single store happens here.
    slot_chosen(1);
    EXPECT_EQ(store_calls, 1);
    EXPECT_TRUE(file_holds_progress(0, 1));
    EXPECT_EQ(stored_name, "VEXO PROGRESS");
    EXPECT_EQ(stored_code, "NVXE");
    ASSERT_EQ(last_titles(), std::vector<std::uint32_t>{text_saved});
    EXPECT_EQ(composed.back(), (std::pair<std::string, std::uint32_t>{"SAVED AS FILE", 2}));
    EXPECT_EQ(page_kind(), pk::state::page_dialog);
    // After a save, the directory keeps the written slot selected. The entry copy becomes the
    // selected entry and is marked both present and own, as a file of this game would be.
    EXPECT_EQ(u32_at(pk::saved_flag), 1u);
    const std::uint32_t dir = u32_at(pk::dir);
    ASSERT_NE(dir, 0u);
    EXPECT_EQ(u32_at(dir + pk::dirrec::selected_index), 1u);
    EXPECT_EQ(u32_at(pk::selected_entry), u32_at(pk::entry_copy));
    EXPECT_EQ(u32_at(u32_at(pk::entry_copy) + pk::entry::present), 1u);
    EXPECT_EQ(u32_at(u32_at(pk::entry_copy) + pk::entry::own), 1u);
}

// Runs two failures in turn, each on a fresh empty pak: first too few free pages, then a read-back
// that never matches.
TEST_F(PakMainScreenTest, SavingWithTooFewPagesOrAReadBackThatNeverMatchesLeavesNoFile) {
    for (const bool pages_short : {true, false}) {
        ports[0] = {};
        ports[1].controller = false;
        dialogs.clear();
        open(pk::mode::save);
        ASSERT_EQ(page_kind(), pk::state::page_list);
        // The shortage is set only after the list has opened, so the check made when the slot is
        // chosen is what stops the save.
        if (pages_short)
            ports[0].free_pages = 2;
        else
            read_back_fails = true;
        slot_chosen(0);
        EXPECT_FALSE(ports[0].files[0].exists);
        EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{pages_short ? text_not_enough_pages : text_save_failed});
        EXPECT_EQ(last_options(), std::vector<std::uint32_t>{pk::text_ok});
        // Too few pages stops the save before anything is stored. A failed read-back stores once
        // and still leaves no file and no saved flag.
        EXPECT_EQ(store_calls, pages_short ? 0 : 1);
        EXPECT_EQ(u32_at(pk::saved_flag), 0u);
        send_main(4);
    }
}

// Every slot holds another game's one-page file except slot 5, which is this game's three-page
// file. No free pages remain.
TEST_F(PakMainScreenTest, SavingOverTheOwnFileAfterTheQuestion) {
    for (std::uint32_t k = 0; k < 16; ++k) put_file(0, k, 1, false, "OTHER");
    put_file(0, 5, 3, true);
    ports[0].free_pages = 0;
    open(pk::mode::save);
    ASSERT_EQ(page_kind(), pk::state::page_list);
    // With no free slot, focus goes to slot 5 (id 10 + 5).
    EXPECT_EQ(focus_id(), 15u) << "without room the list opens on the own file";

    // Choosing the own file asks first: two options, naming file 6. Nothing is stored until yes is
    // chosen.
    slot_chosen(5);
    ASSERT_EQ(last_options().size(), 2u);
    EXPECT_EQ(composed.back(), (std::pair<std::string, std::uint32_t>{"OVERWRITE FILE", 6}));
    EXPECT_EQ(store_calls, 0);
    choose(text_yes);
    EXPECT_EQ(store_calls, 1);
    // With no free pages, the new save lands in slot 5 itself. The next test shows that with room
    // it goes to the first free entry instead.
    EXPECT_TRUE(file_holds_progress(0, 5));
    EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{text_saved});
}

// With room beside the own file, the new file is written first and the old one deleted after
// it: a save that fails keeps the old file, and so does a file that is no longer the one the
// user confirmed (here another game's file in its place by the time the save is made).
TEST_F(PakMainScreenTest, SavingOverTheOwnFileWithRoomDeletesItOnlyAfterTheNewOne) {
    // `old_kept` is the expected state of slot 5 after yes; `replaced_meanwhile` swaps in another
    // game's file between the question and the answer.
    struct Case {
        const char* what;
        bool save_fails, replaced_meanwhile, old_kept;
    };
    const Case cases[] = {
        {"saved", false, false, false},
        {"the save fails", true, false, true},
        {"another file in its place", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty pak and a zero store count, so only this case's own store
        // is counted.
        ports[0] = {};
        store_calls = 0;
        read_back_fails = c.save_fails;
        put_file(0, 5, 3, true);
        open(pk::mode::save);
        ASSERT_EQ(page_kind(), pk::state::page_list);
        slot_chosen(5);
        ASSERT_EQ(composed.back(), (std::pair<std::string, std::uint32_t>{"OVERWRITE FILE", 6}));
        if (c.replaced_meanwhile) put_file(0, 5, 3, false, "OTHER");
        // Kept so a surviving old file can be shown to be byte for byte untouched.
        const std::vector<std::uint8_t> old_data = ports[0].files[5].data;
        choose(text_yes);
        EXPECT_EQ(store_calls, 1);
        EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{c.save_fails ? text_save_failed : text_saved});
        EXPECT_EQ(ports[0].files[5].exists, c.old_kept);
        if (c.old_kept) {
            EXPECT_EQ(ports[0].files[5].data, old_data);
        }
        EXPECT_EQ(file_holds_progress(0, 0), !c.save_fails) << "the new file takes the first free entry";
        send_main(4);
    }
}

// All slots are taken, and slot 2 is this game's one-page file with one free page beside it.
// Together that is two pages, which the earlier test showed is too few for a save.
TEST_F(PakMainScreenTest, AnOwnFileThatCannotTakeTheSaveIsOnlyOfferedForDeleting) {
    for (std::uint32_t k = 0; k < 16; ++k) put_file(0, k, 1, false, "OTHER");
    put_file(0, 2, 1, true);
    ports[0].free_pages = 1;
    open(pk::mode::save);
    ASSERT_EQ(page_kind(), pk::state::page_list);
    // Selects slot 2 by hand and asks for the save directly, skipping the slot choice.
    put_u32(u32_at(pk::dir) + pk::dirrec::selected_index, 2);
    const std::size_t before = dialogs.size();
    send_main(pk::msg::save_into_slot);
    EXPECT_EQ(dialogs.size(), before) << "the file and the free pages are too small: no question";
    // Choosing the same slot through the list offers deletion of file 3 instead.
    slot_chosen(2);
    EXPECT_EQ(composed.back(), (std::pair<std::string, std::uint32_t>{"DELETE FILE", 3}));
}

TEST_F(PakMainScreenTest, LoadingAnOwnFileStartsPlayThroughTheDeferredActions) {
    put_file(0, 0, 1, false, "OTHER");
    put_file(0, 3, 3, true);
    open(pk::mode::load);
    ASSERT_EQ(page_kind(), pk::state::page_list);
    // Slot 0 is another game's file, so focus goes to the own file in slot 3 (id 13).
    EXPECT_EQ(focus_id(), 13u) << "the list opens on the first own file";
    slot_chosen(0);
    EXPECT_TRUE(dialogs.empty()) << "another game's file is not offered";
    // The port set here is the one the loaded game is started for, as `loaded_for_port` shows
    // below.
    put_u32(pk::chooser_port, 2);
    slot_chosen(3);
    choose(text_yes);
    EXPECT_EQ(loaded_first_byte, 4u);
    EXPECT_EQ(loaded_for_port, 2u);
    EXPECT_EQ(closes_sent, 1);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x0021EE44, 0x00419204}));
    EXPECT_EQ(deferred_runs, 1);
    EXPECT_EQ(u32_at(0x801027B0), 1u);
    EXPECT_EQ(u32_at(0x801027B4), 2u);

    // A file whose seal fails is not played.
    deferred.clear();
    // A failing load result turns the same choice into the load-failed notice, with no deferred
    // actions queued.
    load_result = -1;
    slot_chosen(3);
    choose(text_yes);
    EXPECT_TRUE(deferred.empty());
    EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{text_load_failed});
}

TEST_F(PakMainScreenTest, DeletingAFileAfterTheQuestion) {
    put_file(0, 6, 2, false, "OTHER");
    open(pk::mode::manage);
    ASSERT_EQ(page_kind(), pk::state::page_list);
    // In manage mode any file can be deleted. Slot 6 is named as file 7.
    slot_chosen(6);
    EXPECT_EQ(composed.back(), (std::pair<std::string, std::uint32_t>{"DELETE FILE", 7}));
    choose(text_yes);
    EXPECT_FALSE(ports[0].files[6].exists);
    EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{text_deleted});
    // After a delete, the directory pointer is cleared.
    EXPECT_EQ(u32_at(pk::dir), 0u);
}

// The delete and overwrite notices name the selected file of the directory; without one the
// selection would be read at a low address, outside game memory.
TEST_F(PakMainScreenTest, TheDeleteNoticesDoNothingWithoutADirectory) {
    put_file(0, 6, 2, false, "OTHER");
    open(pk::mode::manage);
    // Selects slot 6 in the directory, then clears the directory pointer, so the notices have no
    // directory to read the selection from.
    put_u32(u32_at(pk::dir) + pk::dirrec::selected_index, 6);
    put_u32(pk::dir, 0);
    const std::string panel_before = panel_text();
    for (const std::uint32_t msg : {pk::msg::delete_ask, pk::msg::overwrite_ask}) {
        send_main(msg);
        // Neither notice leaves a pending message or changes the panel, and the later delete
        // request leaves the file in place.
        EXPECT_EQ(u32_at(pk::pending_msg), 0u) << msg;
        EXPECT_EQ(panel_text(), panel_before) << msg;
    }
    send_main(pk::msg::delete_file);
    EXPECT_TRUE(ports[0].files[6].exists);
}

TEST_F(PakMainScreenTest, ADamagedPakIsRepairedAfterTheQuestion) {
    ports[0].damaged = true;
    open(pk::mode::save);
    // A damaged pak shows its notice with three options. Repair then asks again, and yes clears
    // the damage and shows the repaired notice on the dialog page.
    ASSERT_EQ(last_titles(), std::vector<std::uint32_t>{text_damaged});
    EXPECT_EQ(last_options().size(), 3u);
    choose(text_repair);
    choose(text_yes);
    EXPECT_FALSE(ports[0].damaged);
    EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{text_repaired});
    EXPECT_TRUE(dialogs.back().shown);
    EXPECT_EQ(page_kind(), pk::state::page_dialog);
}

TEST_F(PakMainScreenTest, TheStartUpCheckTakesTheSummaryOfTheFirstPakHoldingTheGamesFile) {
    // Ports 0, 1 and 2 have controllers, and only ports 1 and 2 hold this game's file. The check
    // must take port 1's file, not port 2's.
    ports[1].controller = ports[2].controller = true;
    auto& first = put_file(1, 4, 3, true);
    auto& second = put_file(2, 0, 3, true);
    for (std::uint32_t b = 0; b < 4; ++b) {
        // File bytes 12-15 are the summary's progress bytes.
        first.data[12 + b] = static_cast<std::uint8_t>(1 + b);
        second.data[12 + b] = static_cast<std::uint8_t>(9 + b);
    }
    open(pk::mode::startup_check);
    // The progress bytes become 1, 2, 3, 4 from port 1's file rather than 9, 10, 11, 12 from port
    // 2's.
    for (std::uint32_t b = 0; b < 4; ++b) EXPECT_EQ(u8_at(game::game_state::state_progress_word + b), 1 + b) << b;
    EXPECT_EQ(st(pk::state::scanning), 2);
    EXPECT_EQ(st(pk::state::closing), 1);
    // Once every port has been seen, no port stays chosen and the screen is closed exactly once.
    EXPECT_EQ(port(), -1);
    EXPECT_EQ(sent_to_screen(pk::msg::close).size(), 1u) << "the check closes the screen once every port was seen";
}

TEST_F(PakMainScreenTest, APakChangeRereadsTheList) {
    open(pk::mode::save);
    ASSERT_EQ(page_kind(), pk::state::page_list);
    // A change event on port 0, together with a new file in slot 8, must make the screen reread
    // the pak rather than keep its old list.
    ports[0].event = 1;
    put_file(0, 8, 2, false, "NEW");
    send_main(5, frame_time);
    run_frames();
    EXPECT_EQ(sent_to_screen(pk::msg::reread).size(), 1u);
    // Three titles are shown before the list returns. After OK, the reread directory has entry 8
    // present.
    ASSERT_EQ(last_titles().size(), 3u) << "the changed pak is announced first";
    choose(pk::text_ok);
    ASSERT_EQ(page_kind(), pk::state::page_list);
    EXPECT_EQ(u32_at(pk::entry_at(u32_at(pk::dir), 8) + pk::entry::present), 1u);
}

TEST_F(PakMainScreenTest, WithoutAControllerTheScreenClosesUnlessItChecksAtStartUp) {
    ports[0].controller = false;
    // Both modes show the no-controller panel with nothing focused and the screen locked. Only
    // save mode closes, while the start-up check leaves no pending message.
    for (const std::int32_t mode : {pk::mode::save, pk::mode::startup_check}) {
        open(static_cast<std::uint32_t>(mode));
        EXPECT_EQ(panel_text(), "NO CONTROLLER");
        EXPECT_EQ(focus_id(), 0u);
        EXPECT_EQ(st(pk::state::lock), 1);
        EXPECT_NE(u32_at(screen + game::uiobj::state) & 0x20000000u, 0u);
        if (mode == pk::mode::save) {
            EXPECT_EQ(sent_to_screen(pk::msg::close).size(), 1u);
            EXPECT_EQ(screen_closed, 1);
        } else {
            EXPECT_EQ(u32_at(pk::pending_msg), 0u);
        }
        send_main(4);
        // Clears the message log and close count so the second mode is judged on its own.
        messages.clear();
        screen_closed = 0;
    }
}

// Without its directory blocks the screen would scan and write the directory at address 0.
TEST_F(PakMainScreenTest, WithoutRoomForItsBlocksTheScreenClosesAgain) {
    std::uint32_t directory_block = 0;
    // Entry-sized requests fail with 0, and every other size gets a real block. The directory
    // block's address is recorded to check that it is freed.
    fake(game::mem_alloc, [&](std::uint8_t*, MipsContext* c) {
        const std::uint32_t size = vexo::arg_u32(c, 0);
        if (size == pk::entry::size) return vexo::return_s32(c, 0);
        const std::uint32_t block = take(size);
        if (size == pk::dirrec::size) directory_block = block;
        vexo::return_s32(c, static_cast<std::int32_t>(block));
    });
    build_screen(pk::mode::save);
    ASSERT_NE(directory_block, 0u);
    EXPECT_EQ(live_blocks.count(directory_block), 0u) << "the directory block is given back at once";
    send_main(2);
    EXPECT_EQ(screen_closed, 1);
    // Without its entry block, the screen closes without asking for a scan and leaves both the
    // directory buffer and the entry copy at 0.
    EXPECT_TRUE(sent_to_screen(pk::msg::start_scan).empty());
    EXPECT_EQ(u32_at(pk::dir_buffer), 0u);
    EXPECT_EQ(u32_at(pk::entry_copy), 0u);
    send_main(4);
}

TEST_F(PakMainScreenTest, CloseRequestsGoBackToTheModeTheScreenStartedIn) {
    struct Case {
        // `rescans` lists the parameters of the scan messages expected after the close request. An
        // empty list with `closed` at 1 means the screen closes instead of scanning again.
        std::int32_t start, mode, leave;
        std::vector<std::uint32_t> rescans;
        int closed;
    };
    const Case cases[] = {
        {pk::mode::startup_check, pk::mode::startup_manage, 0, {3}, 0},
        {pk::mode::startup_check, pk::mode::startup_manage, 1, {}, 1},
        {pk::mode::save, pk::mode::manage, 0, {0}, 0},
        {pk::mode::load, pk::mode::load, 0, {}, 1},
    };
    for (const Case& c : cases) {
        ports[0].controller = false;
        build_screen(static_cast<std::uint32_t>(c.start));
        // The mode and leave flag are written straight into the state after building, so the close
        // request sees a mode other than the one the screen was built in.
        put_u32(state + pk::state::mode, static_cast<std::uint32_t>(c.mode));
        put_u32(state + pk::state::leave_after, static_cast<std::uint32_t>(c.leave));
        messages.clear();
        screen_closed = 0;
        send_main(pk::msg::close);
        EXPECT_EQ(last_handled, 1u);
        EXPECT_EQ(sent_to_screen(pk::msg::start_scan), c.rescans) << c.start << " " << c.mode;
        EXPECT_EQ(screen_closed, c.closed) << c.start << " " << c.mode;
        send_main(4);
    }
}

TEST_F(PakMainScreenTest, AHeldButtonOrActionATurnsTheStartUpCheckIntoManaging) {
    // With this button bit held when the check opens, the screen scans in startup_manage mode and
    // records that mode in its state and in `screen_mode`.
    put_u32(held_buttons, 0x1000);
    open(pk::mode::startup_check);
    EXPECT_EQ(sent_to_screen(pk::msg::start_scan), std::vector<std::uint32_t>{pk::mode::startup_manage});
    EXPECT_EQ(st(pk::state::mode), pk::mode::startup_manage);
    EXPECT_EQ(u32_at(pk::screen_mode), static_cast<std::uint32_t>(pk::mode::startup_manage));
    send_main(4);

    put_u32(held_buttons, 0);
    ports[0].controller = false;
    // The second half holds no button and has no controller. A message sent directly to the screen
    // then gives the same switch and is reported as handled.
    build_screen(pk::mode::startup_check);
    messages.clear();
    send_main(17, 0);
    EXPECT_EQ(last_handled, 1u);
    EXPECT_EQ(sent_to_screen(pk::msg::start_scan), std::vector<std::uint32_t>{pk::mode::startup_manage});
}

TEST_F(PakMainScreenTest, TheHelpTextFollowsTheModeAndTheFocusedSlot) {
    put_file(0, 0, 3, true);
    put_file(0, 1, 3, false, "OTHER");
    // The screen writes the help text's address into this word. It is cleared before each request
    // so that "no text" reads as 0.
    const std::uint32_t out = 0x80340000;
    struct Case {
        std::int32_t mode;
        std::uint32_t own, other, empty;
    };
    const Case cases[] = {
        {pk::mode::save, 0x00410AC8, 0x00410B00, 0x00410B34},
        {pk::mode::load, 0x004109F4, 0x00410A44, 0x00410A84},
        {pk::mode::manage, 0x00410BCC, 0x00410BCC, 0x00410C24},
    };
    for (const Case& c : cases) {
        open(static_cast<std::uint32_t>(c.mode));
        ASSERT_EQ(page_kind(), pk::state::page_list);
        // Ids 10, 11 and 12 are slots 0, 1 and 2: this game's file, another game's file and an
        // empty slot. Id 6 expects the same text in every mode, and manage mode uses one text for
        // both kinds of file.
        for (const auto& [id, text] : {std::pair{10u, c.own}, {11u, c.other}, {12u, c.empty}, {6u, 0x00410B84u}}) {
            call(game::ui_focus_child_by_id, {screen, id});
            put_u32(out, 0);
            send_main(24, out);
            EXPECT_EQ(u32_at(out), text) << c.mode << " " << id;
        }
        // With the directory pointer cleared, the same request on slot 0 writes nothing.
        put_u32(pk::dir, 0);
        call(game::ui_focus_child_by_id, {screen, 10});
        put_u32(out, 0);
        send_main(24, out);
        EXPECT_EQ(u32_at(out), 0u) << "without a directory the text is left";
        send_main(4);
    }
}

}  // namespace
}  // namespace pak_main_screen_test
