// The zip pack on archives assembled byte by byte: names, methods, the pack root inside the
// archive, and archives whose headers claim what their bytes do not hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "lumora/textures/file_system_zip.hpp"
#include "pack_files.hpp"

namespace {

using Lumora::FileSystemZip;

class ZipPackTest : public ::testing::Test {
protected:
    // Writes packZip's archive as pack.lmz (overwriting any earlier one) and opens it with the
    // given base. Returns nullptr when create refuses the archive.
    std::unique_ptr<FileSystemZip> open(const std::vector<PackZipEntry>& entries, const std::string& base = "") {
        return FileSystemZip::create(folder.write("pack.lmz", packZip(entries)), base);
    }

    static std::string read(FileSystemZip& pack, const std::string& path) {
        const std::uint64_t size = pack.getSize(path);
        std::string bytes(size, '\0');
        if (!pack.load(path, reinterpret_cast<std::uint8_t*>(bytes.data()), size)) return "<load failed>";
        return bytes;
    }

    // Same walk as the folder test: begin to end via equals and increment.
    static std::set<std::string> walk(FileSystemZip& pack) {
        std::set<std::string> paths;
        for (auto at = pack.begin(), end = pack.end(); !at->equals(*end); at->increment()) paths.insert(at->value());
        return paths;
    }

    ScratchFolder folder;
};

TEST_F(ZipPackTest, EveryMethodReadsBackItsBytes) {
    const std::string large = patternedBytes(300 * 1024, 1);
    // Methods are 0 stored, 8 raw deflate and 93 zstd, as packZip encodes them. The 300 KiB
    // entries are larger than the small ones, and each method also gets an empty entry.
    auto pack = open({{"s.png", "stored bytes", 0},
                      {"d.png", "deflated deflated deflated", 8},
                      {"z.dds", "zstd zstd zstd zstd", 93},
                      {"large/d.dds", large, 8},
                      {"large/z.dds", large, 93},
                      {"empty.png", "", 0},
                      {"empty.dds", "", 93},
                      {"empty.deflate", "", 8}});
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(read(*pack, "s.png"), "stored bytes");
    EXPECT_EQ(read(*pack, "d.png"), "deflated deflated deflated");
    EXPECT_EQ(read(*pack, "z.dds"), "zstd zstd zstd zstd");
    EXPECT_EQ(read(*pack, "large/d.dds"), large);
    EXPECT_EQ(read(*pack, "large/z.dds"), large);
    EXPECT_TRUE(pack->exists("empty.png"));
    EXPECT_EQ(read(*pack, "empty.png"), "");
    EXPECT_EQ(read(*pack, "empty.dds"), "");
    EXPECT_EQ(read(*pack, "empty.deflate"), "");
}

TEST_F(ZipPackTest, NamesAreNormalisedAndMatchedExactly) {
    // The backslash name must be found only under its slashed form. The "folder/" entry must not
    // appear as a file, and matching is case-sensitive. The later of two dup.png entries wins.
    // Method 12 is stored raw by packZip, but the pack treats it as missing.
    auto pack = open({{"textures\\a.png", "a"},
                      {"folder/", ""},
                      {"tex/A.PNG", "upper"},
                      {"dup.png", "first"},
                      {"odd.png", "bzip2", 12},
                      {"dup.png", "second", 8}});
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(read(*pack, "textures/a.png"), "a");
    EXPECT_FALSE(pack->exists("textures\\a.png"));
    EXPECT_FALSE(pack->exists("tex/a.png"));
    EXPECT_EQ(read(*pack, "dup.png"), "second");
    EXPECT_FALSE(pack->exists("odd.png"));
    EXPECT_EQ(pack->getSize("odd.png"), 0u);
    EXPECT_EQ(pack->getSize("missing.png"), 0u);
    // Unlike the folder pack, a missing path canonicalises to itself rather than to "".
    EXPECT_EQ(pack->makeCanonical("missing/x.png"), "missing/x.png");
    EXPECT_EQ(walk(*pack), (std::set<std::string>{"textures/a.png", "tex/A.PNG", "dup.png"}));
}

TEST_F(ZipPackTest, BasePathSelectsThePackRoot) {
    // With base "pack", entries under "pack/" lose that prefix and everything else is hidden.
    // "packed/e.dds" shares the letters but not the folder, so it stays out.
    auto pack = open({{"pack/b.dds", "b"}, {"other/c.dds", "c"}, {"pack/sub/d.dds", "d"}, {"packed/e.dds", "e"}}, "pack");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(read(*pack, "b.dds"), "b");
    EXPECT_EQ(read(*pack, "sub/d.dds"), "d");
    EXPECT_FALSE(pack->exists("other/c.dds"));
    EXPECT_FALSE(pack->exists("c.dds"));
    EXPECT_EQ(walk(*pack), (std::set<std::string>{"b.dds", "sub/d.dds"}));
}

TEST_F(ZipPackTest, LoadNeedsABufferOfExactlyTheFileSize) {
    auto pack = open({{"s.png", "0123456789"}, {"d.png", "0123456789", 8}, {"z.png", "0123456789", 93}});
    ASSERT_NE(pack, nullptr);
    for (const char* path : {"s.png", "d.png", "z.png"}) {
        std::uint8_t buffer[11] = {};
        // Both a buffer one byte short and one byte long fail for every method; only exactly 10
        // bytes succeed. The folder pack, by contrast, accepts a shorter buffer.
        EXPECT_FALSE(pack->load(path, buffer, 9)) << path;
        EXPECT_FALSE(pack->load(path, buffer, 11)) << path;
        EXPECT_TRUE(pack->load(path, buffer, 10)) << path;
    }
    std::uint8_t byte = 0;
    // Even a zero-byte load of a missing entry reports failure.
    EXPECT_FALSE(pack->load("missing.png", &byte, 0));
}

TEST_F(ZipPackTest, ArchivesThatCannotBeIndexedAreRefused) {
    std::vector<std::uint8_t> zip = packZip({{"a.png", "aaaa"}, {"b.png", "bbbb"}});
    // The end record packZip writes is 22 bytes, so cutting 30 removes it along with the last 8
    // bytes of the central directory.
    zip.resize(zip.size() - 30);
    EXPECT_EQ(FileSystemZip::create(folder.write("truncated.lmz", zip), ""), nullptr);
    EXPECT_EQ(FileSystemZip::create(folder.write("text.lmz", std::string("not a zip archive at all, not at all")), ""), nullptr);
    EXPECT_EQ(FileSystemZip::create(folder.path() / "missing.lmz", ""), nullptr);
}

// Sizes and offsets from the central directory that the archive's bytes do not back.
TEST_F(ZipPackTest, EntriesTheirBytesDoNotBackFailToLoad) {
    const std::string ten = "0123456789";
    struct Case {
        const char* what;
        PackZipEntry entry;
    };
    // After the method come the claimed size, claimed compressed size, local header offset and
    // CRC, each overriding what packZip would compute. For example, "short inflate" claims 11
    // bytes for 10 that inflate.
    const std::vector<Case> cases = {
        {"stored sizes disagree", {"x", ten, 0, std::nullopt, 4}},
        {"stored data beyond the archive", {"x", ten, 0, 100000, 100000}},
        {"deflate data beyond the archive", {"x", ten, 8, std::nullopt, 100000}},
        {"zstd data beyond the archive", {"x", ten, 93, std::nullopt, 100000}},
        {"local header beyond the archive", {"x", ten, 0, std::nullopt, std::nullopt, 1u << 20}},
        {"local header offset at no header", {"x", ten, 0, std::nullopt, std::nullopt, 60}},
        {"short inflate", {"x", ten, 8, 11}},
        {"long inflate", {"x", ten, 8, 9}},
        {"short zstd", {"x", ten, 93, 11}},
        {"long zstd", {"x", ten, 93, 9}},
        {"zstd cut short", {"x", patternedBytes(5000, 2), 93, std::nullopt, 12}},
        {"stored CRC", {"x", ten, 0, std::nullopt, std::nullopt, std::nullopt, 1234}},
        {"deflate CRC", {"x", ten, 8, std::nullopt, std::nullopt, std::nullopt, 1234}},
        {"zstd CRC", {"x", ten, 93, std::nullopt, std::nullopt, std::nullopt, 1234}},
    };
    for (const Case& c : cases) {
        // A well-formed entry follows each bad one and must still load, so one broken entry leaves
        // the rest of the pack usable.
        auto pack = open({c.entry, {"after.png", "after"}});
        ASSERT_NE(pack, nullptr) << c.what;
        const std::uint64_t size = pack->getSize("x");
        std::vector<std::uint8_t> buffer(size);
        EXPECT_FALSE(pack->load("x", buffer.data(), size)) << c.what;
        EXPECT_EQ(read(*pack, "after.png"), "after") << c.what;
    }
}

// Another program truncates the archive while the pack is open: the entries whose bytes are
// gone fail to load, those still in the file load, and the process lives on.
TEST_F(ZipPackTest, AnArchiveThatShrinksWhileOpenLosesOnlyTheEntriesItNoLongerHolds) {
    // 256 KiB, so every large entry extends far past the 8192-byte cut below.
    const std::string large = patternedBytes(256 * 1024, 5);
    const std::vector<PackZipEntry> entries = {
        {"front.png", "front"}, {"s.png", large}, {"d.png", large, 8}, {"z.dds", large, 93}};
    const std::filesystem::path path = folder.write("pack.lmz", packZip(entries));
    auto pack = FileSystemZip::create(path, "");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(read(*pack, "z.dds"), large);
    // Past the first entry and far short of the others, then nothing at all.
    for (const std::uintmax_t size : {std::uintmax_t{8192}, std::uintmax_t{0}}) {
        SCOPED_TRACE(size);
        std::filesystem::resize_file(path, size);
        // front.png is the first entry and only a few dozen bytes long, so it survives the cut to
        // 8192 but not the cut to 0.
        EXPECT_EQ(read(*pack, "front.png"), size == 0 ? "<load failed>" : "front");
        for (const char* lost : {"s.png", "d.png", "z.dds"}) EXPECT_EQ(read(*pack, lost), "<load failed>") << lost;
        // Loads on several threads at once open more handles over the shrunk archive.
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) threads.emplace_back([&] { EXPECT_EQ(read(*pack, "d.png"), "<load failed>"); });
        for (std::thread& thread : threads) thread.join();
        // The size still comes from the index read at create, even though the bytes behind it are
        // gone.
        EXPECT_EQ(pack->getSize("d.png"), large.size());
    }
}

TEST_F(ZipPackTest, FilesAboveTwoGigabytesAreMissing) {
    constexpr std::uint64_t limit = std::uint64_t{2} << 30;
    // Sizes below 0xFFFFFFFF, including huge32's 0xFFFFFFF0, go in the 32-bit header fields.
    // huge.dds's 64 GiB claim reaches 0xFFFFFFFF, so packZip writes it through a zip64 extra
    // field.
    auto pack = open({{"at-limit.dds", "x", 0, limit, limit},
                      {"above-limit.dds", "x", 0, limit + 1, limit + 1},
                      {"huge.dds", "x", 8, std::uint64_t{64} << 30},
                      {"huge32.dds", "x", 0, 0xFFFFFFF0u, 0xFFFFFFF0u}});
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getSize("at-limit.dds"), limit);
    std::uint8_t byte = 0;
    // at-limit.dds is indexed with its claimed 2 GiB size, but the one-byte buffer does not match
    // it, so the load fails.
    EXPECT_FALSE(pack->load("at-limit.dds", &byte, 1));
    for (const char* path : {"above-limit.dds", "huge.dds", "huge32.dds"}) {
        EXPECT_EQ(pack->getSize(path), 0u) << path;
        EXPECT_FALSE(pack->exists(path)) << path;
    }
    EXPECT_EQ(walk(*pack), (std::set<std::string>{"at-limit.dds"}));
}

TEST_F(ZipPackTest, ThreadsLoadAtTheSameTime) {
    const std::string deflated = patternedBytes(64 * 1024, 3);
    const std::string zstd = patternedBytes(64 * 1024, 4);
    auto pack = open({{"d.png", deflated, 8}, {"z.dds", zstd, 93}, {"s.png", "stored"}});
    ASSERT_NE(pack, nullptr);
    std::vector<std::thread> threads;
    // Each thread counts into its own slot, so no two threads write the same int.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                failures[t] += read(*pack, "d.png") != deflated;
                failures[t] += read(*pack, "z.dds") != zstd;
                failures[t] += read(*pack, "s.png") != "stored";
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(6, 0));
}

}  // namespace
