// Runs the embedding tool on small modules written here: what the renderer's parser
// refuses fails the tool, and so the build, before any output is written.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::uint32_t>;

// The header words with no instruction after them, used as the module the tool accepts; the ragged
// case appends three bytes to it.
const Words headerOnly = {0x07230203, 0x00010000, 0, 1, 0};
// OpCapability Shader after the header.
const Words withCapability = {0x07230203, 0x00010300, 0, 1, 0, 0x00020011, 1};
// OpSourceExtension "x": the debug instruction glslc leaves unless it is stripped.
const Words withSourceExtension = {0x07230203, 0x00010000, 0, 1, 0, 0x00020004, 0x00000078};

// Each test gets its own folder under the temporary directory; the tool writes its two outputs
// into its `out` subfolder and its stderr into the folder itself.
class EmbedShaders : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep two runs of this program, and two tests of one run,
        // from sharing a folder.
        root = fs::temp_directory_path() / ("embed_shaders_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes outputs left by an earlier run under the same name, which would
        // otherwise satisfy or break the checks that nothing was written.
        fs::remove_all(root);
        // `out` must exist beforehand because the tool only opens files there and creates no
        // folder; header and source then exist only if the tool wrote them.
        fs::create_directories(root / "out");
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes the words in host byte order, then `extraBytes` zero bytes taken from the literal,
    // which holds four with its terminator, so `extraBytes` ranges from 0 to 4; 5 words plus 3
    // bytes gives 23 bytes, which the tool refuses as partial words.
    std::string writeModule(const std::string& file, const Words& words, std::size_t extraBytes = 0) {
        std::ofstream out(root / file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
        out.write("\0\0\0", static_cast<std::streamsize>(extraBytes));
        return (root / file).string();
    }

    std::string read(const fs::path& path) const {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the tool with the `name=path` arguments; returns its exit status, stderr in `errors`.
    int run(const std::vector<std::string>& modules) {
        // The command goes through the shell, so each path is wrapped in single quotes to stay one
        // argument even with spaces in it.
        std::string command =
            std::string("'") + EMBED_SHADERS_PATH + "' '" + header().string() + "' '" + source().string() + "'";
        for (const std::string& module : modules) command += " '" + module + "'";
        // `std::system` captures no output, so stderr goes to a file that is read back; stdout is
        // not kept.
        command += " 2> '" + (root / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        errors = read(root / "stderr.txt");
        // `std::system` returns a wait status; a tool ended by a signal gives -1, which matches no
        // expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The source includes the header by its file name alone, which the first test checks as
    // `#include "embedded_shaders.hpp"`.
    fs::path header() const { return root / "out" / "embedded_shaders.hpp"; }
    fs::path source() const { return root / "out" / "embedded_shaders.cpp"; }

    fs::path root;
    std::string errors;
};

TEST_F(EmbedShaders, WritesEveryModuleAsItsWordsUnderItsName) {
    const std::string first = writeModule("first.spv", headerOnly);
    const std::string second = writeModule("second.spv", withCapability);
    // Modules are listed in argument order, which the list check at the end of this test relies
    // on.
    ASSERT_EQ(run({"FirstVS=" + first, "SecondPS=" + second}), 0) << errors;

    const std::string declarations = read(header());
    EXPECT_NE(declarations.find("extern const std::span<const std::uint32_t> FirstVS;"), std::string::npos);
    EXPECT_NE(declarations.find("extern const std::span<const std::uint32_t> SecondPS;"), std::string::npos);
    const std::string definitions = read(source());
    EXPECT_NE(definitions.find("#include \"embedded_shaders.hpp\""), std::string::npos);
    EXPECT_NE(
        definitions.find("FirstVSWords[] = {\n    0x07230203, 0x00010000, 0x00000000, 0x00000001, 0x00000000,\n};"),
        std::string::npos)
        << definitions;
    // Only the end of the second module's array is matched, its last three words and the closing
    // brace.
    EXPECT_NE(definitions.find("0x00000000, 0x00020011, 0x00000001,\n};"), std::string::npos) << definitions;
    EXPECT_NE(definitions.find("{\"FirstVS\", FirstVSWords, true},\n    {\"SecondPS\", SecondPSWords, true},"),
              std::string::npos);
}

TEST_F(EmbedShaders, FixedModulesAreEmbeddedWithoutTheParser) {
    // The parser refuses this module; marked fixed it only goes to the graphics API.
    const std::string debug = writeModule("debug.spv", withSourceExtension);
    // The `fixed:` prefix is stripped before the name is checked, so the name stays `DebugCS`.
    ASSERT_EQ(run({"fixed:DebugCS=" + debug}), 0) << errors;
    const std::string definitions = read(source());
    // A fixed module is listed with `false` in its entry, and the header declares the `parsed`
    // field that holds it.
    EXPECT_NE(definitions.find("{\"DebugCS\", DebugCSWords, false},"), std::string::npos) << definitions;
    EXPECT_NE(read(header()).find("bool parsed;"), std::string::npos);
}

TEST_F(EmbedShaders, RefusesWhatCannotBeEmbeddedAndWritesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> modules;
        int status;
        std::string message;
    };
    // The accepted module comes first in the refused case, showing that a later module that fails
    // stops the run even after one was read and parsed.
    const std::string good = writeModule("good.spv", headerOnly);
    const std::string debug = writeModule("debug.spv", withSourceExtension);
    const std::string ragged = writeModule("ragged.spv", headerOnly, 3);
    const std::string missing = (root / "missing.spv").string();
    const Case cases[] = {
        {"a module the parser refuses",
         {"Good=" + good, "Debug=" + debug},
         1,
         "OpSourceExtension is not supported yet.\nembed_shaders: " + debug + " does not parse"},
        {"a file of partial words", {"Ragged=" + ragged}, 1, "cannot read whole words from " + ragged},
        {"a missing file", {"Missing=" + missing}, 1, "cannot read whole words from " + missing},
        {"a name that is no identifier", {"2nd=" + good}, 2, "expected <name>=<module.spv>, got 2nd="},
        {"no name", {good}, 2, "expected <name>=<module.spv>"},
        {"no module", {}, 2, "usage: embed_shaders"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(run(testCase.modules), testCase.status);
        EXPECT_NE(errors.find(testCase.message), std::string::npos) << errors;
        // Nothing removes outputs between cases, so a case that wrote them would also fail every
        // case after it.
        EXPECT_FALSE(fs::exists(header()));
        EXPECT_FALSE(fs::exists(source()));
    }
}

}  // namespace
