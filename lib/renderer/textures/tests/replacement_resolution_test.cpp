// Resolution of entries to files of real folder and zip packs: extension preference, exact zip
// names, first entry wins, the two auto-path schemes, wildcards and filters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lumora/textures/file_system_directory.hpp"
#include "lumora/textures/file_system_zip.hpp"
#include "lumora/textures/replacement_database.hpp"
#include "pack_files.hpp"

namespace {

using namespace Lumora;

// Parses the JSON text and fills a fresh database through nlohmann's get_to; text that fails to
// parse throws and so fails the test that called it.
ReplacementDatabase databaseOf(const char* text) {
    ReplacementDatabase database;
    nlohmann::json::parse(text).get_to(database);
    return database;
}

// Reduces a resolved map to hash → relative path in an ordered std::map, so tests can compare it
// with a literal regardless of the resolved map's own iteration order.
std::map<std::uint64_t, std::string> pathsOf(const ReplacementResolvedMap& resolved) {
    std::map<std::uint64_t, std::string> paths;
    for (const auto& [hash, record] : resolved) paths[hash] = record.relativePath;
    return paths;
}

class ResolutionTest : public ::testing::Test {
protected:
    // Writes each file twice with its own path as its contents: once under the scratch folder's
    // "pack/" directory for the directory pack, and once as an entry of the zip "pack.lmz". The
    // ASSERT_NE below aborts only this helper, not the calling test.
    void makeFiles(const std::vector<std::string>& files) {
        std::vector<PackZipEntry> entries;
        for (const std::string& file : files) {
            folder.write("pack/" + file, file);
            entries.push_back({file, file});
        }
        // The zip pack is rebuilt on every call, after all entries are collected, so it holds
        // exactly the files of this call.
        zip = FileSystemZip::create(folder.write("pack.lmz", packZip(entries)), "");
        ASSERT_NE(zip, nullptr);
    }

    ScratchFolder folder;
    // Members are built in declaration order, so folder already exists when the directory pack is
    // made from its path; the files are written later by makeFiles.
    FileSystemDirectory directory{folder.path() / "pack"};
    std::unique_ptr<FileSystemZip> zip;
};

TEST_F(ResolutionTest, EntryPathsFindTheirFiles) {
    // The files set up each case below: a .dds beside a .png of the same name, a differently cased
    // extension, an unknown extension followed by .png, and two files that only the third of
    // several entries for one hash could reach.
    makeFiles({"tex/a.dds", "tex/a.png", "tex/b.png", "tex/c.PNG", "tex/d.bmp.png", "tex/e.png", "tex/f.png"});
    // Hash 6 has three entries: the first names a missing file, the second and third both exist.
    // Entry 7 climbs out of the pack with "../".
    const ReplacementDatabase database = databaseOf(R"({"textures": [
        {"path": "tex/a.png", "hashes": {"lumora": "1"}},
        {"path": "tex/b", "hashes": {"lumora": "2"}},
        {"path": "tex\\b.png", "hashes": {"lumora": "3"}},
        {"path": "tex/c.PNG", "hashes": {"lumora": "4"}},
        {"path": "tex/d.bmp", "hashes": {"lumora": "5"}},
        {"path": "tex/missing.png", "hashes": {"lumora": "6"}},
        {"path": "tex/e.png", "hashes": {"lumora": "6"}},
        {"path": "tex/f.png", "hashes": {"lumora": "6"}},
        {"path": "../pack/tex/a.png", "hashes": {"lumora": "7"}}]})");
    // Expected by hash: 1 gets the .dds although its entry names a.png; 2 finds b.png from an
    // entry without extension; 3 finds the same file through a backslash; 5 reads d.bmp as a name
    // and finds d.bmp.png; 6 takes e.png, the first entry whose file exists, not f.png. Hash 4
    // resolves to nothing although tex/c.PNG exists.
    const std::map<std::uint64_t, std::string> common = {
        {1, "tex/a.dds"}, {2, "tex/b.png"}, {3, "tex/b.png"}, {5, "tex/d.bmp.png"}, {6, "tex/e.png"}};

    ReplacementResolvedMap fromFolder;
    std::vector<std::uint64_t> missing;
    // The 2 is stored as directoryIndex in every record; false allows files other than .dds; no
    // preload set is passed.
    database.resolvePaths(directory, 2, fromFolder, false, &missing, nullptr);
    EXPECT_EQ(pathsOf(fromFolder), common);
    // Missing hashes come in entry order. Hash 6 is listed because its first entry failed, even
    // though a later entry of the same hash resolved.
    EXPECT_EQ(missing, (std::vector<std::uint64_t>{4, 6, 7}));
    EXPECT_EQ(fromFolder.at(1).directoryIndex, 2u);
    EXPECT_EQ(fromFolder.at(1).hash, 1u);

    ReplacementResolvedMap fromZip;
    missing.clear();
    // The zip gives the same map as the folder, so its entry names are matched by the same rules.
    database.resolvePaths(*zip, 0, fromZip, false, &missing, nullptr);
    EXPECT_EQ(pathsOf(fromZip), common);
    EXPECT_EQ(missing, (std::vector<std::uint64_t>{4, 6, 7}));

    ReplacementResolvedMap ddsOnly;
    missing.clear();
    // With the .dds-only flag only hash 1 resolves. Hashes 2, 3 and 5, which found only .png
    // files, are not added to missing either.
    database.resolvePaths(*zip, 0, ddsOnly, true, &missing, nullptr);
    EXPECT_EQ(pathsOf(ddsOnly), (std::map<std::uint64_t, std::string>{{1, "tex/a.dds"}}));
    EXPECT_EQ(missing, (std::vector<std::uint64_t>{4, 6, 7}));
}

TEST_F(ResolutionTest, LumoraAutoPathsByFileName) {
    // Auto-path candidates: a lower-case hash name, the same hash upper-cased in a subfolder as
    // .dds, a name with a second suffix, a .txt file, a json file and a file that is only an
    // extension.
    makeFiles({"0123456789abcdef.png", "sub/0123456789ABCDEF.dds", "00000000000000aa.extra.png", "00000000000000bb.txt",
               "lumora.json", ".png"});
    // "00000000000000AA" and "00000000000000aa" are the same hash value; bb only has a .txt file.
    const ReplacementDatabase database = databaseOf(R"({"textures": [
        {"hashes": {"lumora": "0123456789abcdef"}},
        {"hashes": {"lumora": "00000000000000AA"}},
        {"hashes": {"lumora": "00000000000000aa"}},
        {"hashes": {"lumora": "00000000000000bb"}}]})");
    // Both pack kinds must give the same answers.
    for (FileSystem* pack : {static_cast<FileSystem*>(&directory), static_cast<FileSystem*>(zip.get())}) {
        ReplacementResolvedMap resolved;
        std::vector<std::uint64_t> missing;
        database.resolvePaths(*pack, 0, resolved, false, &missing, nullptr);
        // Only 0x0123456789abcdef and 0xaa resolve; bb's .txt is not taken. The check on missing
        // below shows auto-path entries that find nothing are not reported.
        ASSERT_EQ(resolved.size(), 2u);
        const std::string& found = resolved.at(0x0123456789abcdef).relativePath;
        // Either candidate is accepted, since both files carry this hash name.
        EXPECT_TRUE(found == "0123456789abcdef.png" || found == "sub/0123456789ABCDEF.dds") << found;
        // The name counts up to its first dot, so "aa.extra.png" is found under hash 0xaa.
        EXPECT_EQ(resolved.at(0xaa).relativePath, "00000000000000aa.extra.png");
        EXPECT_TRUE(missing.empty());
    }
}

TEST_F(ResolutionTest, RiceAutoPathsByFileName) {
    // Rice names carry text before and after the hash part, separated by '#' or '_'.
    makeFiles({"GAME#ABCD1234#3#1_all.png", "GAME_ABCD1234#3.png", "plain.png", "X#ee#1_a_b.dds"});
    // The first entry's lower-case name matches the upper-case file. The third has the same name
    // but resolves to nothing, so its lumora key 6 is absent. The fourth matches neither
    // "GAME_ABCD1234#3.png" nor anything else.
    const ReplacementDatabase database = databaseOf(R"({"configuration": {"autoPath": "rice"}, "textures": [
        {"hashes": {"rice": "abcd1234#3#1"}},
        {"hashes": {"rice": "ee#1_a", "lumora": "5"}},
        {"hashes": {"rice": "ABCD1234#3#1", "lumora": "6"}},
        {"hashes": {"rice": "ABCD1234#3"}}]})");
    ReplacementResolvedMap resolved;
    // Both output pointers may be null when the caller wants neither list.
    database.resolvePaths(*zip, 0, resolved, false, nullptr, nullptr);
    // Entries without a lumora hash are stored under key 0.
    EXPECT_EQ(pathsOf(resolved), (std::map<std::uint64_t, std::string>{{0, "GAME#ABCD1234#3#1_all.png"}, {5, "X#ee#1_a_b.dds"}}));
}

TEST(ReplacementWildcard, Patterns) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    for (const Case& c : std::vector<Case>{{"*", "any/path.png", true},
                                           {"", "a", false},
                                           {"", "", true},
                                           {"**", "", true},
                                           {"?", "", false},
                                           {"textures/*.dds", "textures/ui/a.dds", true},
                                           {"Textures/*", "textures/a.dds", false},
                                           {"ui/?.png", "ui/a.png", true},
                                           {"ui/?.png", "ui/ab.png", false},
                                           {"a*b*c", "axxbyyc", true},
                                           {"a*b*c", "axxbyy", false},
                                           {"*.png", "a.png.dds", false},
                                           {"*x", "*x", true},
                                           {"??", "\xc3\xa9", true}}) {
        EXPECT_EQ(ReplacementDatabase::matchWildcard(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

TEST_F(ResolutionTest, FiltersDecideWhatEntriesLeaveOnAuto) {
    makeFiles({"ui/a.png", "world/b.png", "world/c.png", "world/d.png"});
    // Both operation filters match "ui/a" and it ends with the later one, preload; world entries
    // match only "*" and get stall. Entry d sets its own operation and shift.
    ReplacementDatabase database = databaseOf(R"({
        "configuration": {"configurationVersion": 3, "defaultOperation": "auto"},
        "operationFilters": [{"wildcard": "*", "operation": "stall"}, {"wildcard": "ui/*", "operation": "preload"}],
        "shiftFilters": [{"wildcard": "world/c*", "shift": "none"}],
        "textures": [{"path": "ui/a", "hashes": {"lumora": "1"}},
                     {"path": "world/b", "hashes": {"lumora": "2"}},
                     {"path": "world/c", "hashes": {"lumora": "3"}},
                     {"path": "world/d", "hashes": {"lumora": "4"}, "operation": "stream", "shift": "none"}]})");
    ReplacementResolvedMap resolved;
    std::unordered_set<std::string> preload;
    // The preload set receives the file paths of entries that resolved to Preload.
    database.resolvePaths(*zip, 0, resolved, false, nullptr, &preload);
    EXPECT_EQ(resolved.at(1).operation, ReplacementOperation::Preload);
    EXPECT_EQ(resolved.at(2).operation, ReplacementOperation::Stall);
    EXPECT_EQ(resolved.at(4).operation, ReplacementOperation::Stream);
    // originalOperation keeps what the entry itself said, which lets resolveOperations start again
    // from it.
    EXPECT_EQ(resolved.at(1).originalOperation, ReplacementOperation::Auto);
    EXPECT_EQ(preload, (std::unordered_set<std::string>{"ui/a.png"}));

    database.operationFilters.clear();
    // With no filters left, entry 1 falls back to its original Auto; entry 4's own Stream stays.
    database.resolveOperations(resolved);
    EXPECT_EQ(resolved.at(1).operation, ReplacementOperation::Auto);
    EXPECT_EQ(resolved.at(4).operation, ReplacementOperation::Stream);

    // Entry 2 has no shift filter and ends Half; entry 3 is held at None by "world/c*".
    EXPECT_EQ(resolved.at(2).shift, ReplacementShift::Half);
    EXPECT_EQ(resolved.at(3).shift, ReplacementShift::None);
    // A new default changes every entry that no filter or entry setting fixes.
    database.configuration.defaultShift = ReplacementShift::None;
    database.resolveShifts(resolved);
    EXPECT_EQ(resolved.at(1).shift, ReplacementShift::None);
    EXPECT_EQ(resolved.at(2).shift, ReplacementShift::None);
    database.configuration.defaultShift = ReplacementShift::Half;
    // The new filter would set Half on world/d, but entry 4's own None stays; entry 3 keeps None
    // from its filter.
    database.shiftFilters.push_back({"world/d*", ReplacementShift::Half});
    database.resolveShifts(resolved);
    EXPECT_EQ(resolved.at(3).shift, ReplacementShift::None);
    EXPECT_EQ(resolved.at(4).shift, ReplacementShift::None);
    EXPECT_EQ(resolved.at(2).shift, ReplacementShift::Half);
}

TEST(ReplacementExtensions, KnownExtensionsAreRemoved) {
    // Only a known extension is removed, in any letter case. "a.bmp" keeps its extension, and
    // "png" without a dot is left alone.
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a/B.PNG"), "a/B");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a.Dds"), "a");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a.bmp"), "a.bmp");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("png"), "png");
}

}  // namespace
