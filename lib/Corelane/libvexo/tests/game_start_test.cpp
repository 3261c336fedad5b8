// One attempt to start a game, run on the test's own thread in place of the game-start
// thread.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "scratch_folder.hpp"
#include "start_test_game.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexo/runtime_start.hpp"
#include "vexo/save.hpp"

namespace {

constexpr const char* stored_image_error = "Error opening stored ROM! Please restart this program.\n";

int entry_calls = 0;
int on_init_calls = 0;
void count_entry(std::uint8_t*, MipsContext*) { ++entry_calls; }
void count_on_init(std::uint8_t*, MipsContext*) { ++on_init_calls; }
void unused_function(std::uint8_t*, MipsContext*) {}

class GameStart : public testkit::RdramTest {
protected:
    // Installs the test game into this test's scratch data folder with the given bytes as its
    // stored image, passing the counting callbacks so each test can see whether the entry and
    // on-init steps ran.
    void install(const std::vector<std::uint8_t>& stored_image) {
        start_test::install_game(data.path(), stored_image, count_entry, count_on_init, nullptr, unused_function,
                                 unused_function);
    }

    // run_game as the game-start thread calls it, with what it printed to stderr.
    bool run_game_capturing(std::string& errors) {
        // Capturing starts just before run_game and is read right after it, so the compared text
        // is only what this one start printed.
        testing::internal::CaptureStderr();
        const bool done = vexo::run_game(rdram, &ctx);
        errors = testing::internal::GetCapturedStderr();
        return done;
    }

    // Exit is requested and the saving thread joined before the base fixture's TearDown, so no
    // saving thread from this test's run is left for the next test.
    void TearDown() override {
        vexo::request_exit();
        vexo::save::join_saving_thread();
        RdramTest::TearDown();
    }

    // Scratch folder that install writes the game into; ctx is a zero-initialised context handed
    // to run_game.
    ScratchFolder data;
    MipsContext ctx{};
};

// The word written at 0x8000030C before the start must read 0 afterwards, which shows the start
// replaces whatever RDRAM held there.
TEST_F(GameStart, StartsTheChosenGameOverWhateverRdramHeld) {
    install(start_test::cartridge_image());
    put_u32(0x8000030C, 0xDEADBEEF);
    vexo::start_game(start_test::game_id, "");

    std::string errors;
    EXPECT_TRUE(run_game_capturing(errors));
    EXPECT_EQ(errors, "");
    EXPECT_EQ(on_init_calls, 1);
    EXPECT_EQ(entry_calls, 1);
    EXPECT_EQ(u32_at(0x8000030C), 0u);
    // The word at 0x80000400 must equal the stored image's word at boot_rom_offset, so it was
    // copied from the installed image.
    EXPECT_EQ(u32_at(0x80000300), 1u);
    EXPECT_EQ(u32_at(0x80000400), start_test::image_word(start_test::boot_rom_offset));
    EXPECT_TRUE(vexo::game_entry_reached());
}

// One unusable stored image case; the name is used as the test's name and printed in place of the
// bytes.
struct UnusableImage {
    const char* name;
    std::vector<std::uint8_t> image;  // empty: no stored image at all
};

void PrintTo(const UnusableImage& c, std::ostream* os) { *os << c.name; }

class UnusableStoredImage : public GameStart, public ::testing::WithParamInterface<UnusableImage> {};

TEST_P(UnusableStoredImage, StopsTheStartAndWaitsForTheNextOne) {
    // For the empty case a full image is installed and its .z64 file is then removed, so the game
    // is installed but has no stored image.
    install(GetParam().image.empty() ? start_test::cartridge_image() : GetParam().image);
    if (GetParam().image.empty()) std::filesystem::remove(data / (std::string(start_test::game_id) + ".z64"));
    vexo::start_game(start_test::game_id, "");

    std::string errors;
    EXPECT_FALSE(run_game_capturing(errors));
    EXPECT_EQ(errors, stored_image_error);
    // The status returning to None, with no callback run and both RDRAM words still 0, is what
    // waiting for the next start means here.
    EXPECT_EQ(vexo::game_status().load(), static_cast<std::uint32_t>(vexo::GameStatus::None));
    EXPECT_EQ(entry_calls, 0);
    EXPECT_EQ(on_init_calls, 0);
    EXPECT_EQ(u32_at(0x80000400), 0u) << "nothing was copied";
    EXPECT_EQ(u32_at(0x80000300), 0u);
}

// The second case keeps only the first 0x100000 bytes of the full image; the lambda turns each
// case's name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableStoredImage,
                         ::testing::Values(UnusableImage{"Missing", {}},
                                           UnusableImage{"ShorterThanTheBootCode",
                                                         std::vector<std::uint8_t>(start_test::cartridge_image().begin(),
                                                                                   start_test::cartridge_image().begin() +
                                                                                       0x100000)}),
                         [](const ::testing::TestParamInfo<UnusableImage>& info) { return info.param.name; });

TEST_F(GameStart, AnExitRequestBeforeAStartEndsTheThreadWithoutTouchingRdram) {
    vexo::request_exit();
    // A null RDRAM pointer is passed, so a true result shows the thread ended without writing to
    // RDRAM.
    EXPECT_TRUE(vexo::run_game(nullptr, &ctx));
}

TEST_F(GameStart, AnExitRequestRightAfterTheStartEndsTheThread) {
    install(start_test::cartridge_image());
    vexo::start_game(start_test::game_id, "");
    vexo::request_exit();
    // With an exit requested right after the start, the first call returns false and the second
    // returns true, and the entry callback never runs.
    EXPECT_FALSE(vexo::run_game(nullptr, &ctx));
    EXPECT_TRUE(vexo::run_game(nullptr, &ctx));
    EXPECT_EQ(entry_calls, 0);
}

TEST(ModLoadErrorText, ListsEveryFailedModWithItsTextAndDetails) {
    using vexo::mods::ModLoadError;
    const std::vector<vexo::mods::ModLoadErrorEntry> errors = {
        {"varkon3", ModLoadError::InvalidGame, ""},
        {"horde", ModLoadError::CodeLoadFailed, "mod_syms.bin:bad symbol"},
    };
    // Expected layout: a header and a blank line, then one line per failed mod as "id: text", with
    // the details in parentheses only when they are not empty.
    EXPECT_EQ(vexo::describe_mod_load_errors(errors),
              "Error loading mods:\n\n"
              "varkon3: Invalid game\n"
              "horde: Failed to load mod code (mod_syms.bin:bad symbol)\n");
}

}  // namespace
