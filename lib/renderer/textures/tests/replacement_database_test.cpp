// The replacement database's JSON form (defaults by version, names, round trips, key order,
// type errors) and its hash index.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lumora/textures/replacement_database.hpp"

namespace {

using namespace Lumora;
using nlohmann::json;

// get_to fills a default-constructed database through its JSON conversion, so keys the text omits
// keep the defaults that conversion chooses; parse and type errors propagate as exceptions.
ReplacementDatabase readDatabase(const char* text) {
    ReplacementDatabase database;
    json::parse(text).get_to(database);
    return database;
}

TEST(ReplacementDatabaseJson, DefaultsDependOnWhatTheFileSays) {
    struct Case {
        const char* text;
        ReplacementShift shift;
        std::uint32_t hashVersion;
    };
    // Each row pairs a file with the default shift and hash version expected after reading. An
    // empty object yields Half and 5. An empty configuration yields None and 1, and so does
    // configurationVersion 2. Version 3 switches the shift to Half, and so does 4.9. A boolean
    // hashVersion still yields 1, while hashVersion 4 alone keeps shift None.
    for (const Case& c : std::vector<Case>{{R"({})", ReplacementShift::Half, 5},
                                           {R"({"configuration": {}})", ReplacementShift::None, 1},
                                           {R"({"configuration": {"configurationVersion": 2}})", ReplacementShift::None, 1},
                                           {R"({"configuration": {"configurationVersion": 3}})", ReplacementShift::Half, 1},
                                           {R"({"configuration": {"configurationVersion": 4.9, "hashVersion": true}})",
                                            ReplacementShift::Half, 1},
                                           {R"({"configuration": {"hashVersion": 4}})", ReplacementShift::None, 4}}) {
        const ReplacementDatabase database = readDatabase(c.text);
        EXPECT_EQ(database.configuration.autoPath, ReplacementAutoPath::Lumora) << c.text;
        EXPECT_EQ(database.configuration.defaultOperation, ReplacementOperation::Stream) << c.text;
        EXPECT_EQ(database.configuration.defaultShift, c.shift) << c.text;
        EXPECT_EQ(database.configuration.hashVersion, c.hashVersion) << c.text;
        // Whatever version the file states, the database reads back as version 3, so the stated
        // version only steers the defaults above.
        EXPECT_EQ(database.configuration.configurationVersion, 3u) << c.text;
    }
}

TEST(ReplacementDatabaseJson, EmptyObjectWritesEveryKeyInOrder) {
    // Every key is written even when its list is empty, and keys appear in alphabetical order
    // rather than in declaration order.
    EXPECT_EQ(json(readDatabase("{}")).dump(),
              R"({"configuration":{"autoPath":"lumora","configurationVersion":3,"defaultOperation":"stream",)"
              R"("defaultShift":"half","hashVersion":5},"extraFiles":[],"operationFilters":[],"shiftFilters":[],"textures":[]})");
}

TEST(ReplacementDatabaseJson, RoundTripKeepsWhatItUnderstands) {
    // The input mixes unknown keys at both levels, a backslash wildcard, an empty filter object,
    // and the older lumorav1 hash key, alone and beside lumora.
    const ReplacementDatabase database = readDatabase(R"({
        "configuration": {"configurationVersion": 1, "autoPath": "rice", "defaultOperation": "stall",
                          "defaultShift": "half", "hashVersion": 2, "unknown": 1},
        "textures": [{"path": "a", "hashes": {"lumora": "00ff"}},
                     {"path": "b", "hashes": {"lumorav1": "v1", "rice": "r"}, "operation": "stall", "shift": "none"},
                     {"path": "c", "hashes": {"lumorav1": "old", "lumora": "new"}}],
        "operationFilters": [{"wildcard": "textures\\ui\\*", "operation": "preload"}, {}],
        "shiftFilters": [{"shift": "none", "wildcard": "x/*"}],
        "extraFiles": ["notes.txt"],
        "unknown": [1, 2]})");
    // Unknown keys are dropped and the version becomes 3. Backslashes turn into forward slashes,
    // and the empty filter gets operation stream and an empty wildcard. Each lumorav1 value moves
    // into lumora unless lumora is already set, as entry c shows. A missing rice hash is written
    // as an empty string. Operation and shift appear only on the entry that gave them.
    const json expected = json::parse(R"({
        "configuration": {"autoPath": "rice", "configurationVersion": 3, "defaultOperation": "stall",
                          "defaultShift": "half", "hashVersion": 2},
        "extraFiles": ["notes.txt"],
        "operationFilters": [{"operation": "preload", "wildcard": "textures/ui/*"}, {"operation": "stream", "wildcard": ""}],
        "shiftFilters": [{"shift": "none", "wildcard": "x/*"}],
        "textures": [{"hashes": {"lumora": "00ff", "rice": ""}, "path": "a"},
                     {"hashes": {"lumora": "v1", "rice": "r"}, "operation": "stall", "path": "b", "shift": "none"},
                     {"hashes": {"lumora": "new", "rice": ""}, "path": "c"}]})");
    // Comparing indented dumps shows the differing key on failure instead of one long line.
    EXPECT_EQ(json(database).dump(4), expected.dump(4));
    ReplacementDatabase again;
    // Reading the written form back must produce the same JSON, so the written form is a fixed
    // point.
    json(database).get_to(again);
    EXPECT_EQ(json(again), json(database));
}

TEST(ReplacementDatabaseJson, UnknownNamesTakeTheFirstValue) {
    const ReplacementDatabase database = readDatabase(R"({
        "configuration": {"autoPath": "Rice", "defaultOperation": 1, "defaultShift": "quarter"},
        "textures": [{"operation": "Stream", "shift": "HALF"}]})");
    EXPECT_EQ(database.configuration.autoPath, ReplacementAutoPath::Lumora);
    // A number where a name belongs maps to Preload, the first value, and the capitalised texture
    // names below also fall back, so name matching is case-sensitive.
    EXPECT_EQ(database.configuration.defaultOperation, ReplacementOperation::Preload);
    EXPECT_EQ(database.configuration.defaultShift, ReplacementShift::None);
    EXPECT_EQ(database.textures.at(0).operation, ReplacementOperation::Preload);
    EXPECT_EQ(database.textures.at(0).shift, ReplacementShift::None);
    ReplacementTexture outOfRange;
    // Writing works the same way in reverse: an out-of-range enum value is written as the first
    // name.
    outOfRange.operation = static_cast<ReplacementOperation>(9);
    EXPECT_EQ(json(outOfRange)["operation"], "preload");
}

TEST(ReplacementDatabaseJson, WrongTypesFailTheRead) {
    // Every text here is valid JSON with one value of the wrong type, such as a string
    // hashVersion; a boolean hashVersion was accepted in the defaults test above.
    for (const char* text : {R"([])", R"({"textures": {}})", R"({"textures": ["a"]})", R"({"configuration": []})",
                             R"({"configuration": {"hashVersion": "5"}})", R"({"textures": [{"path": 3}]})",
                             R"({"textures": [{"hashes": []}]})", R"({"textures": [{"hashes": {"lumora": 5}}]})",
                             R"({"operationFilters": [{"wildcard": null}]})", R"({"extraFiles": [1]})",
                             R"({"shiftFilters": {}})"}) {
        ReplacementDatabase database;
        // Only json::type_error satisfies this, so a read that failed with some other exception
        // would fail the test.
        EXPECT_THROW(json::parse(text).get_to(database), json::type_error) << text;
    }
}

TEST(ReplacementDatabaseIndex, LaterEntriesAndEqualNumbersWin) {
    // "00ABCDEF" and "abcdef" parse to the same number, so the two entries collide in the hash
    // index.
    ReplacementDatabase database = readDatabase(R"({"textures": [
        {"path": "first", "hashes": {"lumora": "00ABCDEF"}},
        {"path": "second", "hashes": {"lumora": "abcdef"}},
        {"path": "unhashed", "hashes": {"lumora": ""}}]})");
    EXPECT_EQ(database.textures.size(), 3u);
    // For equal hashes, the entry later in the list is the one indexed.
    EXPECT_EQ(database.getReplacement(0xABCDEF).path, "second");
    // An entry whose hash text is empty is not found under 0, so the lookup yields an empty entry
    // with no path.
    EXPECT_EQ(database.getReplacement(0).hashes.lumora, "");
    EXPECT_EQ(database.getReplacement(0).path, "");

    ReplacementTexture replacement;
    replacement.path = "replaced";
    replacement.hashes.lumora = "0x00abcdef";
    // The "0x" prefix and leading zeros still match 0xABCDEF, so the entry indexed for it, at
    // position 1, is overwritten in place and its index returned, while "first" stays.
    EXPECT_EQ(database.addReplacement(replacement), 1u);
    EXPECT_EQ(database.textures[0].path, "first");
    EXPECT_EQ(database.textures[1].path, "replaced");
    replacement.hashes.lumora = "1";
    // A hash not yet present is appended, so the returned index is the old size, 3.
    EXPECT_EQ(database.addReplacement(replacement), 3u);
    EXPECT_EQ(database.getReplacement(1).path, "replaced");
}

TEST(ReplacementDatabaseIndex, HashTexts) {
    struct Case {
        const char* text;
        std::uint64_t hash;
    };
    // Leading spaces, an 0X prefix and mixed case are accepted. Parsing stops at the first non-hex
    // character, and text with no hex digits gives 0. Too many digits saturate to all ones. A
    // minus sign wraps modulo 2^64, so "-2" becomes all ones minus 1.
    for (const Case& c : std::vector<Case>{{"", 0},
                                           {"0123456789abcdef", 0x0123456789abcdef},
                                           {"  0XFFfe", 0xfffe},
                                           {"12zz", 0x12},
                                           {"zz", 0},
                                           {"1ffffffffffffffff", ~std::uint64_t{0}},
                                           {"-1", ~std::uint64_t{0}},
                                           {"-2", ~std::uint64_t{0} - 1}}) {
        EXPECT_EQ(ReplacementDatabase::stringToHash(c.text), c.hash) << c.text;
    }
    // Hashes are always written as 16 lowercase hex digits, zero-padded on the left.
    EXPECT_EQ(ReplacementDatabase::hashToString(0), "0000000000000000");
    EXPECT_EQ(ReplacementDatabase::hashToString(~std::uint64_t{0}), "ffffffffffffffff");
    EXPECT_EQ(ReplacementDatabase::hashToString(0xABC), "0000000000000abc");
}

}  // namespace
