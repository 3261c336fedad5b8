// The folder pack on real folders: the walk, reads, sizes, canonical paths, and paths that try
// to leave the pack.
#include <gtest/gtest.h>

#include <set>

#include "lumora/textures/file_system_directory.hpp"
#include "pack_files.hpp"

namespace {

namespace fs = std::filesystem;
using Lumora::FileSystemDirectory;

// Fixture: root is declared before pack, so the scratch folder exists when pack is built from
// root.path(). The three files are written only afterwards, in the constructor body, so the pack
// must not need its files at construction. The pack is rooted at root/pack, and outside.png sits
// one level above it.
class FolderPackTest : public ::testing::Test {
protected:
    FolderPackTest() : pack(root.path() / "pack") {
        root.write("pack/a.png", std::string("aaaa"));
        root.write("pack/sub/deeper/b.dds", std::string("bbbbbb"));
        root.write("outside.png", std::string("secret"));
    }

    // Steps from begin() to end() with equals and increment and collects each value(). A set is
    // used so the order of the walk does not matter.
    std::set<std::string> walk() {
        std::set<std::string> paths;
        for (auto at = pack.begin(), end = pack.end(); !at->equals(*end); at->increment()) paths.insert(at->value());
        return paths;
    }

    // Sizes the buffer with getSize and then loads into it. A failed load comes back as the marker
    // "<load failed>" so that tests can compare plain strings.
    std::string read(const std::string& path) {
        const std::uint64_t size = pack.getSize(path);
        std::string bytes(size, '\0');
        if (!pack.load(path, reinterpret_cast<std::uint8_t*>(bytes.data()), size)) return "<load failed>";
        return bytes;
    }

    ScratchFolder root;
    FileSystemDirectory pack;
};

TEST_F(FolderPackTest, WalkYieldsOnlyFilesRelativeToThePack) {
    // An empty nested folder is added to show that the walk yields files only, never folders.
    fs::create_directories(root.path() / "pack/empty/folder");
    EXPECT_EQ(walk(), (std::set<std::string>{"a.png", "sub/deeper/b.dds"}));
}

TEST_F(FolderPackTest, EmptyAndMissingFolders) {
    fs::create_directories(root.path() / "empty");
    FileSystemDirectory empty(root.path() / "empty");
    EXPECT_TRUE(empty.begin()->equals(*empty.end()));
    FileSystemDirectory missing(root.path() / "missing");
    // Only begin() throws for a folder that does not exist, while getSize and exists just report
    // the file as absent.
    EXPECT_THROW(missing.begin(), fs::filesystem_error);
    EXPECT_EQ(missing.getSize("a.png"), 0u);
    EXPECT_FALSE(missing.exists("a.png"));
}

TEST_F(FolderPackTest, ReadsSizesAndCanonicalPaths) {
    EXPECT_EQ(read("a.png"), "aaaa");
    EXPECT_EQ(read("sub/deeper/b.dds"), "bbbbbb");
    EXPECT_EQ(pack.getSize("missing.png"), 0u);
    EXPECT_FALSE(pack.exists(""));
    // exists is true for a folder inside the pack, but false for the empty path.
    EXPECT_TRUE(pack.exists("sub"));
    EXPECT_EQ(pack.makeCanonical("missing.png"), "");
    // A "." segment is dropped; a missing file gets an empty canonical path.
    EXPECT_EQ(pack.makeCanonical("sub/./deeper/b.dds"), "sub/deeper/b.dds");
    EXPECT_EQ(pack.makeCanonical("a.png"), "a.png");
}

TEST_F(FolderPackTest, LoadIsTrueOnlyWhenTheBufferIsFilled) {
    std::uint8_t buffer[8] = {};
    EXPECT_TRUE(pack.load("a.png", buffer, 3));
    EXPECT_EQ(std::string(buffer, buffer + 3), "aaa");
    // Three bytes of the 4-byte a.png fill a prefix and succeed. Five bytes cannot be filled from
    // it, so that load fails.
    EXPECT_FALSE(pack.load("a.png", buffer, 5));
    EXPECT_FALSE(pack.load("missing.png", buffer, 1));

    // The file shrinks between getSize and load.
    const std::uint64_t size = pack.getSize("sub/deeper/b.dds");
    // b.dds goes from 6 bytes to 2, so a load of the 6 bytes reported earlier can no longer be
    // filled.
    fs::resize_file(root.path() / "pack/sub/deeper/b.dds", 2);
    std::vector<std::uint8_t> bytes(size);
    EXPECT_FALSE(pack.load("sub/deeper/b.dds", bytes.data(), size));
}

TEST_F(FolderPackTest, PathsLeavingThePackAreNotFound) {
    // One file link and one folder link point outside the pack; dir-out points at root itself, so
    // dir-out/outside.png reaches the outside file. link-in.png is a relative link that stays
    // inside.
    fs::create_symlink(root.path() / "outside.png", root.path() / "pack/link-out.png");
    fs::create_directory_symlink(root.path(), root.path() / "pack/dir-out");
    fs::create_symlink("a.png", root.path() / "pack/link-in.png");
    const std::string absolute = (root.path() / "outside.png").string();
    // Every path here is refused, including "sub/../a.png", whose ".." would end back inside the
    // pack.
    for (const std::string& path : {std::string("../outside.png"), std::string("sub/../../outside.png"),
                                    std::string("sub/../a.png"), absolute, std::string("link-out.png"),
                                    std::string("dir-out/outside.png"), std::string("..")}) {
        // Six bytes are exactly the size of outside.png's content.
        std::uint8_t buffer[6] = {};
        EXPECT_FALSE(pack.exists(path)) << path;
        EXPECT_EQ(pack.getSize(path), 0u) << path;
        EXPECT_EQ(pack.makeCanonical(path), "") << path;
        EXPECT_FALSE(pack.load(path, buffer, sizeof buffer)) << path;
    }
    EXPECT_EQ(read("link-in.png"), "aaaa");
    // A link inside the pack canonicalises to its target, yet the walk lists it under its own
    // name.
    EXPECT_EQ(pack.makeCanonical("link-in.png"), "a.png");
    EXPECT_EQ(walk(), (std::set<std::string>{"a.png", "link-in.png", "sub/deeper/b.dds"}));
}

TEST_F(FolderPackTest, FilesAboveTwoGigabytesAreMissing) {
    // limit is 2 GiB, 2147483648 bytes. A file of exactly that size is reported, while one byte
    // more makes getSize return 0.
    constexpr std::uint64_t limit = std::uint64_t{2} << 30;
    // Sparse files: no disk space is used.
    root.write("pack/at-limit.dds", std::string());
    root.write("pack/above-limit.dds", std::string());
    fs::resize_file(root.path() / "pack/at-limit.dds", limit);
    fs::resize_file(root.path() / "pack/above-limit.dds", limit + 1);
    EXPECT_EQ(pack.getSize("at-limit.dds"), limit);
    EXPECT_EQ(pack.getSize("above-limit.dds"), 0u);
}

}  // namespace
