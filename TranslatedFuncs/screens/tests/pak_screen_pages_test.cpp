// The controller-pak screen's port pages: what the end of a scan offers in each mode (managing
// the first ready pak when none suits the save), the dialog of a changed pak, a damaged pak
// met during the start-up check, and the result of a repair that fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "screens/pak_screen_views.hpp"
#include "screens/tests/pak_screen_fixture.hpp"

namespace pak_screen_pages_test {
namespace {

namespace pk = game::pakscreen;
namespace opt = game::pakscreen::option;
using pak_screen_fixture::PakScreenTest;

// Addresses of texts the screen hands to the dialog builders. The tests compare them only as
// numbers.
constexpr std::uint32_t text_none_fits = 0x00412F90;
constexpr std::uint32_t text_no_pak_found = 0x00412DAC;
constexpr std::uint32_t text_no_game_file = 0x00412DD4;
constexpr std::uint32_t text_empty_line = 0x800F35A0;
constexpr std::uint32_t text_rescan = 0x00412E4C;
constexpr std::uint32_t text_close = 0x00412E44;
constexpr std::uint32_t text_close_leave = 0x00412E14;
constexpr std::uint32_t text_manage = 0x00412CA0;
// Address of a float that SetUp sets to 2.5. The none-fits dialog's second option is expected to
// carry that value at offset 0x2C.
constexpr std::uint32_t float_none_fits = 0x800F7B5C;

class PakScreenPagesTest : public PakScreenTest {
protected:
    void SetUp() override {
        PakScreenTest::SetUp();
        // Only ports 0 and 1 have controllers, so each scan covers just those two.
        ports[2].controller = ports[3].controller = false;
        put_f32(float_none_fits, 2.5f);
    }
    // Needs at least one dialog, because it reads dialogs.back() without checking.
    std::vector<std::uint32_t> routines() {
        std::vector<std::uint32_t> list;
        for (const auto& o : dialogs.back().options) list.push_back(o.routine);
        return list;
    }
    // at() fails the test by throwing when the last dialog has fewer than k + 1 options.
    float option_float(std::size_t k) { return f32_at(dialogs.back().options.at(k).obj + 0x2C); }
};

TEST_F(PakScreenPagesTest, WhenNoPakTakesTheSaveTheFirstReadyPakIsOfferedForManaging) {
    // With no free pages on either port, neither can take the 600-byte, three-page save.
    for (std::uint32_t p = 0; p < 2; ++p) ports[p].free_pages = 0;
    open(pk::mode::save);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{text_none_fits});
    EXPECT_EQ(last_options(), (std::vector<std::uint32_t>{text_manage, text_close_leave, text_rescan}));
    EXPECT_EQ(routines(), (std::vector<std::uint32_t>{opt::manage, opt::close_leave, opt::back}));
    EXPECT_EQ(option_float(1), 2.5f);
    EXPECT_EQ(port(), 0) << "the lowest ready port";
    EXPECT_EQ(u32_at(pk::dir), 0u);

    // Managing keeps port 0, switches the mode from save to manage and opens the list page.
    choose(text_manage);
    EXPECT_EQ(st(pk::state::mode), pk::mode::manage);
    EXPECT_EQ(page_kind(), pk::state::page_list);
    EXPECT_EQ(port(), 0);
}

TEST_F(PakScreenPagesTest, TheEndOfAScanOffersARescanByMode) {
    struct Case {
        std::int32_t mode;
        bool pak;
        std::vector<std::uint32_t> titles, options, routines;
        std::uint32_t back;
    };
    const Case cases[] = {
        {pk::mode::load,
         true,
         {text_no_game_file, text_empty_line},
         {text_rescan, text_close},
         {opt::rescan, opt::close},
         opt::close},
        {pk::mode::save,
         false,
         {text_no_pak_found},
         {text_rescan, text_close_leave},
         {opt::rescan, opt::close_leave},
         opt::close},
        {pk::mode::manage,
         false,
         {text_no_pak_found},
         {text_rescan, text_close_leave},
         {opt::rescan, opt::close_leave},
         opt::close},
        {pk::mode::startup_manage,
         false,
         {text_no_pak_found},
         {text_rescan, text_close_leave},
         {opt::rescan, opt::close_leave},
         opt::rescan},
    };
    for (const Case& c : cases) {
        // Each case starts from default ports with no files, so in load mode a pak is present but
        // holds no game file.
        ports[0] = {};
        ports[1] = {};
        ports[0].pak = ports[1].pak = c.pak;
        // Clearing the dialogs keeps last_titles and routines on this case's dialog.
        dialogs.clear();
        open(static_cast<std::uint32_t>(c.mode));
        ASSERT_FALSE(dialogs.empty()) << c.mode;
        EXPECT_EQ(last_titles(), c.titles) << c.mode;
        EXPECT_EQ(last_options(), c.options) << c.mode;
        EXPECT_EQ(routines(), c.routines) << c.mode;
        // The page's own routine field: close in load, save and manage, and rescan only in
        // startup_manage.
        EXPECT_EQ(u32_at(dialogs.back().page + game::uiobj::routine), c.back) << c.mode;
        EXPECT_EQ(port(), -1) << c.mode;
        // Message 4 goes to this case's screen before the next case builds another.
        send_main(4);
    }
}

TEST_F(PakScreenPagesTest, AChangedPakIsAnnouncedWithItsPortsTitle) {
    ports[0].pak = false;
    ports[1].event = 1;
    // The value stored here comes back as the first title of the dialog.
    put_u32(0x800F7B14, 0x00412100);
    open(pk::mode::save);
    EXPECT_EQ(last_titles(), (std::vector<std::uint32_t>{0x00412100, 0x00412D98, text_empty_line}));
    EXPECT_EQ(routines(), std::vector<std::uint32_t>{opt::back});
    EXPECT_EQ(ports[1].event, 0u) << "the port check takes the event";
    EXPECT_EQ(port(), 1);
}

TEST_F(PakScreenPagesTest, TheStartUpCheckShowsADamagedPakBeforeAskingAboutIt) {
    ports[0].damaged = true;
    ports[1].controller = false;
    build_screen(pk::mode::startup_check);
    send_main(2);
    // Sends single frames, at most three, until the damaged message is pending, so it can check
    // that no dialog has been built yet.
    for (int i = 0; i < 3 && u32_at(pk::pending_msg) != pk::msg::damaged; ++i) send_main(5, frame_time);
    EXPECT_EQ(u32_at(pk::pending_msg), pk::msg::damaged);
    EXPECT_TRUE(dialogs.empty());
    // The remaining frames build the dialog.
    run_frames();
    EXPECT_EQ(last_titles(), std::vector<std::uint32_t>{0x00412D1C});
    EXPECT_EQ(routines(), (std::vector<std::uint32_t>{opt::repair_ask, opt::retry, opt::next_port_leave}));
}

TEST_F(PakScreenPagesTest, ARepairThatFailsSaysSoAndGoesBack) {
    ports[0].damaged = true;
    repair_works = false;
    build_screen(pk::mode::load);
    // Port 0 is set by hand, because the page is built directly without a scan.
    put_u32(pk::port, 0);
    call(game::pak_repair_page, {screen});
    const std::uint32_t page = v0();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().page, page);
    EXPECT_EQ(last_titles(), (std::vector<std::uint32_t>{0x00412F58, text_empty_line}));
    EXPECT_EQ(routines(), std::vector<std::uint32_t>{opt::back});
    // The back option's argument is the repair page itself.
    EXPECT_EQ(dialogs.back().options[0].arg, page);
    EXPECT_FALSE(dialogs.back().shown) << "the caller shows the page";
    EXPECT_TRUE(ports[0].damaged);
}

}  // namespace
}  // namespace pak_screen_pages_test
