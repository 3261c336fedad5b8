// Runs the generator on small fixture trees.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* function_list =
    "address\tsection\tname\tkind\tsize\n"
    "0x00200400\t0\talpha\ttranslated\t8\n"
    "0x00200408\t0\tbeta\tnative\t0\n"
    "0x00400000\t1\tgamma\ttranslated\t4\n";

// alpha is defined; the other mentions are a comment, a string, a preprocessor line and a
// declaration, and the tests folder is not game code.
constexpr const char* game_source =
    "#include \"game/functions.hpp\"\n"
    "#define WRAP GAME_FUNCTION(beta) {}\n"
    "namespace game {\n"
    "// GAME_FUNCTION(beta) { }\n"
    "/* GAME_FUNCTION(beta) { } */\n"
    "const char* text = \"GAME_FUNCTION(beta) {\";\n"
    "const char* raw = R\"x(\" GAME_FUNCTION(beta) {)x\";\n"
    "GAME_FUNCTION(gamma);\n"
    "GAME_FUNCTION( alpha )\n"
    "{ ctx->gpr[2] = 1'000; }\n"
    "}\n";

// Each test gets a fresh fixture tree: the function list, one game source and a file under
// src/tests that must be ignored. The generator runs as a child process, and the tests check its
// outputs, exit status and stderr.
class GenGameTables : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name are both in the folder name, so parallel test processes
        // and different tests never share a tree.
        root = fs::temp_directory_path() /
               ("gen_game_tables_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        make_fixture();
    }
    void TearDown() override { fs::remove_all(root); }

    void make_fixture() {
        // Removing the tree first lets the error-case loop call this again and again. Each case
        // then starts without `out` and without the previous case's extra file.
        fs::remove_all(root);
        write("functions.tsv", function_list);
        write("src/core/a.cpp", game_source);
        // This definition names a function that is not in the list. A successful run therefore
        // shows that the scan skips the tests folder; if it read the file, the run would exit 1
        // with "is not in the function list".
        write("src/tests/fixture.cpp", "GAME_FUNCTION(not_listed) {}\n");
    }

    void write(const std::string& relative, const std::string& content) {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream writes and closes at the end of the statement, so the file is
        // complete before the generator runs.
        std::ofstream(path) << content;
    }

    std::string read(const std::string& relative) const {
        std::ifstream in(root / relative);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the generator in the fixture's folder, as the build runs it in the project's;
    // returns its exit status, stderr in `errors`.
    int run() {
        // The `cd` makes the fixture root the working folder. Definition locations are written
        // relative to it, so the source shows up as "src/core/a.cpp". stderr goes to a file, so
        // the message text can be checked.
        const std::string command = "cd '" + root.string() + "' && '" + GEN_GAME_TABLES_PATH + "' '" +
                                    (root / "functions.tsv").string() + "' '" + (root / "out").string() + "' '" +
                                    (root / "src").string() + "' 2> '" + (root / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        errors = read("stderr.txt");
        // A child that did not exit normally, for example one killed by a signal, gives -1, which
        // matches no expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root;
    std::string errors;
};

TEST_F(GenGameTables, DeclaresEveryFunctionAndStandsInForTheUndefinedOnes) {
    ASSERT_EQ(run(), 0) << errors;
    const std::string header = read("out/include/game/functions.hpp");
    for (const char* name : {"alpha", "beta", "gamma"}) {
        EXPECT_NE(header.find(std::string("VEXO_GAME_FUNCTION_ATTRIBUTES void ") + name +
                              "(std::uint8_t* rdram, MipsContext* ctx);"),
                  std::string::npos)
            << name;
    }

    const std::string stand_ins = read("out/stand_ins.cpp");
    EXPECT_EQ(stand_ins.find("GAME_FUNCTION(alpha)"), std::string::npos);
    EXPECT_NE(stand_ins.find("GAME_FUNCTION(beta) { vexo::missing_game_function(\"beta\", 0x00200408); }"),
              std::string::npos);
    EXPECT_NE(stand_ins.find("GAME_FUNCTION(gamma) { vexo::missing_game_function(\"gamma\", 0x00400000); }"),
              std::string::npos);

    const std::string tables = read("out/game_tables.cpp");
    // Table rows hold the section and address through offset_in, plus the size column. In the
    // coverage rows, true marks a function with its own definition.
    EXPECT_NE(tables.find("{beta, offset_in(0, 0x00200408), 0},"), std::string::npos);
    EXPECT_NE(tables.find("{gamma, offset_in(1, 0x00400000), 4},"), std::string::npos);
    EXPECT_NE(tables.find("{0x00200400, \"alpha\", 0, true},"), std::string::npos);
    EXPECT_NE(tables.find("{0x00200408, \"beta\", 0, false},"), std::string::npos);
}

TEST_F(GenGameTables, RecordsWhereEachFunctionIsDefinedRelativeToTheWorkingFolder) {
    ASSERT_EQ(run(), 0) << errors;
    const std::string locations = read("out/definition_locations.cpp");
    // In game_source, `GAME_FUNCTION( alpha )` is the ninth line, so its location is 9. beta has
    // no definition, so its row has nullptr and 0.
    EXPECT_NE(locations.find("{0x00200400, \"src/core/a.cpp\", 9},"), std::string::npos) << locations;
    EXPECT_NE(locations.find("{0x00200408, nullptr, 0},"), std::string::npos) << locations;

    // A moved definition changes the locations and leaves the tables as they were.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Moving the timestamp back an hour means any rewrite would change it. An equal time
    // afterwards proves the file was left alone.
    fs::last_write_time(root / "out/game_tables.cpp", old_time);
    write("src/core/a.cpp", std::string("\n\n") + game_source);
    ASSERT_EQ(run(), 0) << errors;
    EXPECT_EQ(fs::last_write_time(root / "out/game_tables.cpp"), old_time);
    EXPECT_NE(read("out/definition_locations.cpp").find("{0x00200400, \"src/core/a.cpp\", 11},"), std::string::npos);
}

TEST_F(GenGameTables, LeavesUnchangedOutputsUntouched) {
    ASSERT_EQ(run(), 0) << errors;
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(root / "out/include/game/functions.hpp", old_time);
    fs::last_write_time(root / "out/game_tables.cpp", old_time);

    // Defining beta flips its coverage entry to true, which changes game_tables.cpp. The header
    // declares every listed function either way, so it stays the same.
    write("src/core/b.cpp", "namespace game { GAME_FUNCTION(beta) {} }\n");
    ASSERT_EQ(run(), 0) << errors;
    EXPECT_EQ(fs::last_write_time(root / "out/include/game/functions.hpp"), old_time);
    EXPECT_NE(fs::last_write_time(root / "out/game_tables.cpp"), old_time);
    EXPECT_NE(read("out/game_tables.cpp").find("{0x00200408, \"beta\", 0, true},"), std::string::npos);
}

struct ErrorCase {
    const char* file;
    const char* content;
    const char* message;
    // When `more` is empty, find("") returns 0, so the second check passes.
    const char* more = "";  // a second part of the message
};

// The first two cases add a bad definition. The last two replace functions.tsv with a duplicate
// address or a native function whose size is not 0.
const ErrorCase error_cases[] = {
    {"src/core/b.cpp", "\nGAME_FUNCTION(delta) {}\n", "b.cpp:2: GAME_FUNCTION(delta) is not in the function list"},
    {"src/more/c.cpp", "GAME_FUNCTION(alpha) {}\n", "c.cpp:1: GAME_FUNCTION(alpha) is already defined at ",
     "core/a.cpp:9"},
    {"functions.tsv", "address\tsection\tname\tkind\tsize\n0x00200400\t0\talpha\ttranslated\t8\n0x00200400\t0\tbeta\tnative\t0\n",
     "functions.tsv:3: address already listed at line 2"},
    {"functions.tsv", "address\tsection\tname\tkind\tsize\n0x00200400\t0\talpha\tnative\t8\n",
     "functions.tsv:2: a native function has size 0"},
};

TEST_F(GenGameTables, RefusesBadDefinitionsAndListsWithoutWritingOutputs) {
    for (const ErrorCase& c : error_cases) {
        SCOPED_TRACE(c.message);
        make_fixture();
        write(c.file, c.content);
        EXPECT_EQ(run(), 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.more), std::string::npos) << errors;
        // Each failure is thrown before the first output is written, and make_fixture removed
        // `out`, so the folder must still be missing.
        EXPECT_FALSE(fs::exists(root / "out"));
    }
}

}  // namespace
