// The answers of the "Overwrite Mods?" prompt on a pending installation of real files.

#include "vexoui/overwrite_mods.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {
namespace {

namespace fs = std::filesystem;

// Each test gets real files in a temporary folder: the installed a.vxm holding "old a", and a
// staged a.vxm.new holding "new a". The pending entry names only the installed path and is marked
// replaces_existing, and the tests expect the actions to find and handle the staged file from it.
class OverwriteModsTest : public ::testing::Test {
protected:
    void SetUp() override {
        installed = write("a.vxm", "old a");
        staged = write("a.vxm.new", "new a");
        vexo::mods::ModInstallEntry entry;
        entry.mod_id = "a";
        entry.mod_file = installed;
        entry.replaces_existing = true;
        pending.entries.push_back(entry);
    }
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path path = folder.path() / name;
        // The ofstream is a temporary, so the text is flushed and the file closed at the end of
        // this statement, before the entry refers to it.
        std::ofstream(path) << text;
        return path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        // Reads the whole file. A missing file gives an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    vexoui_test::TempFolder folder;
    fs::path installed, staged;
    vexo::mods::ModInstallation pending;
};

// A context is opened before overwrite() so the test can check that the same context is current
// again afterwards.
TEST_F(OverwriteModsTest, OverwritePutsTheStagedModInPlaceAndReopensTheCallersContext) {
    const ContextId context = create_context();
    context.open();
    make_overwrite_mods_actions(pending).overwrite();
    EXPECT_EQ(get_current_context(), context) << "the caller's context is open again";
    context.close();

    EXPECT_EQ(read(installed), "new a");
    EXPECT_FALSE(fs::exists(staged));
}

TEST_F(OverwriteModsTest, CancelDeletesTheStagedFileAndKeepsTheInstalledOne) {
    const OverwriteModsActions actions = make_overwrite_mods_actions(pending);
    // Clearing pending after the actions are made shows that cancel works from the actions' own
    // copy. If they read pending, cancel would find no entries and the staged file would stay.
    pending.entries.clear();  // the actions own their copy
    actions.cancel();
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_EQ(read(installed), "old a");
}

}  // namespace
}  // namespace vexoui
