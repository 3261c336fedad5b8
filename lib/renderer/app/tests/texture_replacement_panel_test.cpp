/*
 * Drives TextureReplacementPanel for one texture hash in ImGui frames on the debugger fixture,
 * whose harness returns each frame's widgets as text lines. Buttons and combo entries are clicked
 * by activating their ImGui ids for the next frame, and a popup a click opens appears one frame
 * later. Tests fill the replacement map through setPacks, or in PackFolderTest load a real empty
 * pack directory. They then check the lines shown, the dialog runs, and what reached the database
 * and resolved path maps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "debugger_fixture.hpp"
#include "lumora/app/texture_replacement_panel.hpp"

namespace {

using Lumora::ReplacementShift;
using Lumora::TextureReplacementPanel;
using lumora_test::hasLine;
using lumora_test::hasLineWith;
using lumora_test::ImGuiHarness;

class TextureReplacementPanelTest : public lumora_test::DebuggerOnLavapipe {
protected:
    std::vector<std::string> panelFrame(std::uint64_t hash, ReplacementShift shift = ReplacementShift::Auto) {
        // A new panel is made over the shared cache every frame, so whatever persists between
        // frames lives in the cache or in ImGui's state.
        return ui->frame([&] { TextureReplacementPanel(*cache).draw(hash, shift); });
    }

    // Presses the button in the next frame and returns the frame after it, in which a popup
    // it opened shows.
    std::vector<std::string> press(const char* button, std::uint64_t hash) {
        ImGuiHarness::activateNext(ImGuiHarness::id({button}));
        panelFrame(hash);
        return panelFrame(hash);
    }

    Lumora::ReplacementMap& packs() { return cache->textureMap.replacementMap; }

    // Presses the close button of the open popup.
    void closeWith(const char* popup, const char* button, std::uint64_t hash) {
        ImGuiWindow* window = ImGui::FindWindowByName(popup);
        ASSERT_NE(window, nullptr) << popup;
        // The button's id is hashed with the popup window's id as seed, as ImGui does for widgets
        // inside that window.
        ImGuiHarness::activateNext(ImHashStr(button, 0, window->ID));
        panelFrame(hash);
    }

    // Clicks down the left edge of the panel, where its combos start, as a user would; true
    // when a click opened a popup.
    bool clicksDownTheLeftEdgeOpenAPopup(std::uint64_t hash) {
        ImGuiIO& io = ImGui::GetIO();
        bool opened = false;
        // Sixty clicks at x = 20 with y from 0 to 236 in steps of 4, each pressed in one frame and
        // released in the next.
        for (float y = 0.0f; y < 240.0f; y += 4.0f) {
            io.MousePos = ImVec2(20.0f, y);
            io.MouseDown[0] = true;
            panelFrame(hash);
            io.MouseDown[0] = false;
            panelFrame(hash);
            if (ImGui::IsPopupOpen(static_cast<ImGuiID>(0), ImGuiPopupFlags_AnyPopupId)) {
                opened = true;
                // Any opened popup is closed so the next click starts with none.
                ImGui::ClosePopupsOverWindow(nullptr, false);
            }
        }
        return opened;
    }
};

TEST_F(TextureReplacementPanelTest, HashIsShownWithLeadingZerosAndCopiedWithoutPrefix) {
    const std::vector<std::string> lines = panelFrame(1);
    EXPECT_TRUE(hasLine(lines, "Hash: 0x0000000000000001 [ Replace ] [ Copy hash ]"));
    press("Copy hash", 1);
    // The clipboard gets the 16 digits without 0x, and hashText gives lowercase digits.
    EXPECT_STREQ(ImGui::GetClipboardText(), "0000000000000001");
    EXPECT_EQ(TextureReplacementPanel::hashText(0xFEDCBA9876543210ull), "fedcba9876543210");
}

TEST_F(TextureReplacementPanelTest, WithoutAReplacementOnlyTheHashRowShows) {
    setPacks({{record(2, "two.png")}}, true, 5);
    // Only hash 2 has a record, so hash 1 shows no replacement.
    EXPECT_FALSE(hasLineWith(panelFrame(1), "Replacement:"));
    // An entry whose hash field is 0 is a default entry, not a replacement.
    setPacks({{record(0, "zero.png")}}, true, 5);
    {
        const std::lock_guard lock(cache->textureMapMutex);
        // Re-keys the hash 0 record under 3 while holding the map mutex, giving hash 3 a map entry
        // whose record still says 0.
        auto entry = packs().resolvedPathMaps[0].extract(0);
        entry.key() = 3;
        packs().resolvedPathMaps[0].insert(std::move(entry));
    }
    EXPECT_FALSE(hasLineWith(panelFrame(3), "Replacement:"));
}

TEST_F(TextureReplacementPanelTest, TheLaterSourceGivesTheEntry) {
    // Two sources both have hash 7; the later source's second.png is shown and first.png is not.
    setPacks({{record(7, "first.png")}, {record(7, "second.png")}, {record(8, "other.png")}}, false, 5);
    const std::vector<std::string> lines = panelFrame(7);
    EXPECT_TRUE(hasLine(lines, "Replacement: second.png"));
    EXPECT_FALSE(hasLineWith(lines, "first.png"));
}

TEST_F(TextureReplacementPanelTest, AnArchivePackShowsDisabledPropertiesAndTheReason) {
    setPacks({{record(7, "tex/a.png")}}, false, 5);
    std::vector<std::string> lines = panelFrame(7);
    EXPECT_TRUE(hasLine(lines, "Replacement: tex/a.png"));
    // An archive pack still shows the current values, Half and Stream, but its combos cannot be
    // used.
    EXPECT_TRUE(hasLine(lines, "{ Half } Shift"));
    EXPECT_TRUE(hasLine(lines, "{ Stream } Operation"));
    EXPECT_TRUE(hasLine(lines, "Properties can only be edited when loading a texture pack as a single directory."));
    // These combos open no popup however they are clicked.
    EXPECT_FALSE(clicksDownTheLeftEdgeOpenAPopup(7));

    setPacks({{record(7, "tex/a.png")}}, true, 5);
    lines = panelFrame(7);
    EXPECT_FALSE(hasLineWith(lines, "Properties can only be edited"));
    // The same clicks reach the combos once they are enabled.
    EXPECT_TRUE(clicksDownTheLeftEdgeOpenAPopup(7));
}

TEST_F(TextureReplacementPanelTest, ReplaceExplainsWhyItCannotReplace) {
    struct Case {
        const char* name;
        bool singleDirectory;
        std::uint32_t hashVersion;
        const char* popup;
        const char* message;
        const char* close;
    };
    const Case cases[] = {
        {"archive", false, 5, "Replace directory only",
         "Textures can only be replaced when loading a texture pack as a single directory.",
         "Close##replaceDirectoryOnly"},
        {"version 4 folder", true, 4, "Replace outdated",
         "The texture database must be upgraded before being able to do manual replacements (use the texture "
         "hasher tool).",
         "Close##replaceOutdated"},
    };
    for (const Case& c : cases) {
        lumora_test::DialogStandIn dialog((scratch / "pack0" / "a.png").string());
        // One empty source, so the refusal comes from the pack kind or the hash version, not from
        // a record for hash 9.
        setPacks(std::vector<std::vector<Lumora::ReplacementResolvedPath>>(1), c.singleDirectory, c.hashVersion);
        const std::vector<std::string> lines = press("Replace", 9);
        EXPECT_TRUE(hasLine(lines, c.message)) << c.name;
        // The file dialog never runs, so the refusal happens before any file is chosen.
        EXPECT_EQ(dialog.runs(), 0) << c.name;
        closeWith(c.popup, c.close, 9);
        EXPECT_FALSE(ImGui::IsPopupOpen(static_cast<ImGuiID>(0), ImGuiPopupFlags_AnyPopupId)) << c.name;
    }
}

class PackFolderTest : public TextureReplacementPanelTest {
protected:
    void SetUp() override {
        TextureReplacementPanelTest::SetUp();
        if (HasFatalFailure()) return;
        pack = scratch / "pack";
        std::filesystem::create_directories(pack);
        ASSERT_TRUE(cache->loadReplacementDirectory({pack, ""}));
    }

    bool databaseNames(std::uint64_t hash) {
        const std::lock_guard lock(cache->textureMapMutex);
        // True once the database holds a lumora hash for the entry, which is how these tests tell
        // that something was stored.
        return !packs().replacementDatabase.getReplacement(hash).hashes.lumora.empty();
    }

    std::filesystem::path pack;
};

TEST_F(PackFolderTest, AnImageInsideThePackIsAddedWithTheCallersShift) {
    lumora_test::writePng(pack / "sub" / "new.png");
    // The chosen path goes through other/.. and still counts as inside the pack, at sub/new.png.
    lumora_test::DialogStandIn dialog((pack / "other" / ".." / "sub" / "new.png").string());
    ImGuiHarness::activateNext(ImGuiHarness::id({"Replace"}));
    // The press and the draw share one frame, and the shift None passed in becomes the stored
    // shift.
    panelFrame(0x1234, ReplacementShift::None);
    EXPECT_EQ(dialog.runs(), 1);
    const std::lock_guard lock(cache->textureMapMutex);
    const Lumora::ReplacementTexture entry = packs().replacementDatabase.getReplacement(0x1234);
    // The database path drops the extension, while the resolved path map keeps sub/new.png.
    EXPECT_EQ(entry.path, "sub/new");
    EXPECT_EQ(entry.shift, ReplacementShift::None);
    ASSERT_EQ(packs().resolvedPathMaps[0].count(0x1234), 1u);
    EXPECT_EQ(packs().resolvedPathMaps[0].at(0x1234).relativePath, "sub/new.png");
}

TEST_F(PackFolderTest, ShiftAndOperationChangesGoToTheDatabase) {
    lumora_test::writePng(pack / "t.png");
    ASSERT_TRUE(cache->addReplacement(0x42, "t.png", ReplacementShift::None));
    EXPECT_TRUE(hasLine(panelFrame(0x42), "{ None } Shift"));

    // Opens the combo, then picks its entry.
    const auto choose = [this](const char* combo, const char* entry, int index) {
        ImGuiHarness::activateNext(ImGuiHarness::id({combo}));
        panelFrame(0x42);
        // ##Combo_00 is the name ImGui gives the open combo's popup window.
        ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
        ASSERT_NE(popup, nullptr);
        // Each entry's id is its label hashed under a seed made from its index and the popup's id,
        // so Half is index 1 and Stall index 2.
        ImGuiHarness::activateNext(ImHashStr(entry, 0, ImHashData(&index, sizeof(index), popup->ID)));
        panelFrame(0x42);
    };
    choose("Shift", "Half", 1);
    choose("Operation", "Stall", 2);
    const std::lock_guard lock(cache->textureMapMutex);
    const Lumora::ReplacementTexture entry = packs().replacementDatabase.getReplacement(0x42);
    EXPECT_EQ(entry.shift, ReplacementShift::Half);
    EXPECT_EQ(entry.operation, Lumora::ReplacementOperation::Stall);
}

TEST_F(PackFolderTest, AnImageOutsideThePackOpensReplaceErrorAndChangesNothing) {
    lumora_test::writePng(scratch / "outside.png");
    std::filesystem::create_symlink(scratch, pack / "link");
    // Three ways out of the pack: a path outside it, a climb with .., and a symlink inside the
    // pack that points to its parent.
    const std::filesystem::path outside[] = {scratch / "outside.png", pack / ".." / "outside.png",
                                             pack / "link" / "outside.png"};
    for (const std::filesystem::path& image : outside) {
        lumora_test::DialogStandIn dialog(image.string());
        const std::vector<std::string> lines = press("Replace", 0x55);
        // The dialog runs and its answer is refused, storing nothing and opening Replace error.
        EXPECT_EQ(dialog.runs(), 1) << image;
        EXPECT_TRUE(hasLine(lines, "The texture must be relative to the current texture pack's directory.")) << image;
        EXPECT_FALSE(databaseNames(0x55)) << image;
        closeWith("Replace error", "Close##replaceError", 0x55);
        EXPECT_FALSE(ImGui::IsPopupOpen(static_cast<ImGuiID>(0), ImGuiPopupFlags_AnyPopupId)) << image;
    }
}

TEST_F(PackFolderTest, ACancelledDialogChangesNothing) {
    lumora_test::DialogStandIn dialog("");
    const std::vector<std::string> lines = press("Replace", 0x66);
    EXPECT_EQ(dialog.runs(), 1);
    EXPECT_FALSE(databaseNames(0x66));
    EXPECT_FALSE(ImGui::IsPopupOpen(static_cast<ImGuiID>(0), ImGuiPopupFlags_AnyPopupId));
}

TEST(PackRelativePathTest, PathsThatClimbOutOfThePackAreRefused) {
    const std::filesystem::path pack = "/packs/mine";
    EXPECT_EQ(TextureReplacementPanel::packRelativePath("/packs/mine/a/b.png", pack), "a/b.png");
    // A .. that comes back into the pack is accepted, and ..dots.png is a file name, not a climb.
    EXPECT_EQ(TextureReplacementPanel::packRelativePath("/packs/mine/../mine/c.dds", pack), "c.dds");
    EXPECT_EQ(TextureReplacementPanel::packRelativePath("/packs/mine/..dots.png", pack), "..dots.png");
    EXPECT_EQ(TextureReplacementPanel::packRelativePath("/packs/other/a.png", pack), "");
    EXPECT_EQ(TextureReplacementPanel::packRelativePath("/elsewhere.png", pack), "");
    // A relative path and paths outside the pack all give an empty result.
    EXPECT_EQ(TextureReplacementPanel::packRelativePath("relative.png", pack), "");
}

}  // namespace
