/*
 * Tests finishing and cancelling a pending mod installation, given as pairs of an installed path
 * and a staged path inside a temporary folder. Finishing moves each staged file into place and
 * keeps a replaced file under an ".old" suffix. Cancelling deletes only the staged files. Failures
 * are appended to the caller's error vector instead of being thrown.
 */
#include "vexo/mods/mod_installation.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.hpp"

namespace vexo::mods {
namespace {

namespace fs = std::filesystem;

class ModInstallationTest : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path is used.
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path path = folder.path() / name;
        std::ofstream(path) << text;
        return path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    vexoui_test::TempFolder folder;
};

TEST_F(ModInstallationTest, FinishKeepsTheReplacedFileAsOldAndPutsTheStagedOneInPlace) {
    const fs::path installed = write("a.nrm", "old a");
    // The first pair replaces an existing file; the second has no installed file yet, so no ".old"
    // copy is made for b.
    const PendingModInstallation installation{{
        {installed, write("a.nrm.new", "new a")},
        {folder.path() / "b.nrm", write("b.nrm.new", "new b")},
    }};
    std::vector<std::string> errors;
    finish_mod_installation(installation, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(read(installed), "new a");
    EXPECT_EQ(read(folder.path() / "a.nrm.old"), "old a");
    EXPECT_EQ(read(folder.path() / "b.nrm"), "new b");
    EXPECT_FALSE(fs::exists(folder.path() / "a.nrm.new"));
}

TEST_F(ModInstallationTest, AStagedFileThatCannotBePutInPlaceLeavesTheInstalledModWhereItWas) {
    const fs::path installed = write("a.nrm", "old a");
    std::vector<std::string> errors;
    // The staged file does not exist, which yields one error starting "Unable to rename " and
    // leaves the installed file as it was.
    finish_mod_installation({{{installed, folder.path() / "missing.new"}}}, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Unable to rename ", 0), 0u) << errors[0];
    EXPECT_EQ(read(installed), "old a");
}

TEST_F(ModInstallationTest, CancelRemovesOnlyTheStagedFiles) {
    const fs::path installed = write("a.nrm", "old a");
    const fs::path staged = write("a.nrm.new", "new a");
    std::vector<std::string> errors;
    cancel_mod_installation({{{installed, staged}}}, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_EQ(read(installed), "old a");
}

}  // namespace
}  // namespace vexo::mods
