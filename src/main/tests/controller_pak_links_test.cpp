// Pak files behind symbolic links: the image is written to the link's final target, its
// temporary file beside that target, and a loop of links is refused.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller_pak.hpp"
#include "controller_pak_fixture.hpp"
#include "ostrel/records/controller_pak.hpp"

namespace {

using namespace pak_test;
namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;

// v0 is unsigned, so the failure result is cast once for comparisons.
constexpr std::uint32_t failure = static_cast<std::uint32_t>(ostrel::pfs_result::controller_failure);

class PakLinkTest : public PakTest {
protected:
    // The link target lives outside saves, in data_folder_/shared, so writes that follow the links
    // land away from the saves folder.
    void SetUp() override {
        PakTest::SetUp();
        fs::create_directories(saves_folder());
        shared = data_folder_ / "shared" / "mine.mpk";
        fs::create_directories(shared.parent_path());
    }

    fs::path shared;
};

TEST_F(PakLinkTest, TheTemporaryFileIsTheFinalTargetWithTmp) {
    // The chain runs controllerpak_1.mpk to hop to ../shared/mine.mpk, which makes two hops, both
    // relative.
    fs::create_symlink("hop", pak_path());
    fs::create_symlink("../shared/mine.mpk", saves_folder() / "hop");
    fs::path temp = shared;
    temp += ".tmp";
    // A directory where the temporary file must go makes the first save fail.
    fs::create_directory(temp);

    ASSERT_EQ(init(), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(allocate("LINKED", 1), failure);
    // The target is named as the links give it (saves/../shared/mine.mpk).
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                AllOf(HasSubstr("[pak] could not write "), HasSubstr("/shared/mine.mpk.tmp\n")));

    // Once the obstacle is gone, two saves succeed, and the links must still be links afterwards,
    // not files that replaced them.
    fs::remove(temp);
    ASSERT_EQ(allocate("LINKED", 1), 0u);
    ASSERT_EQ(allocate("AGAIN", 1), 0u);
    EXPECT_TRUE(fs::is_symlink(pak_path()));
    EXPECT_TRUE(fs::is_symlink(saves_folder() / "hop"));
    EXPECT_EQ(read_file_bytes(shared).size(), 32768u);
    EXPECT_TRUE(fs::exists(data_folder_ / "shared" / "mine.mpk.bak")) << "the backup lies beside the target";
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(PakLinkTest, ALoopOfLinksIsReportedAndNothingIsWritten) {
    fs::create_symlink("loop", pak_path());
    // The pak link and loop point at each other, so resolving the path never ends.
    fs::create_symlink(pak_path().filename(), saves_folder() / "loop");

    ASSERT_EQ(init(), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(allocate("LOOPED", 1), failure);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[pak] not saving " + pak_path().string() + ": "));
    // Only links and directories may remain, which means no image, temporary file or backup was
    // created.
    for (const auto& entry : fs::recursive_directory_iterator(data_folder_)) {
        EXPECT_TRUE(entry.is_symlink() || entry.is_directory()) << entry.path() << " was written";
    }
}

}  // namespace
