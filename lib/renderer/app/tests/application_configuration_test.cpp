// The renderer folder and lumora.json: where they are, what a damaged file costs, and
// saves that are killed half-way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "application_fixture.hpp"
#include "lumora/app/application.hpp"
#include "platform/paths.hpp"
#include "platform/time.hpp"

namespace Lumora {
namespace {

using lumora_testing::TemporaryFolder;

// Reads the file as raw bytes. A file that does not open gives an empty string.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// False when the file cannot be opened or read() rejects it. The configuration is overwritten
// either way once the file opens.
bool readsAsConfiguration(const std::filesystem::path& path, UserConfiguration& configuration) {
    std::ifstream stream(path);
    return stream.is_open() && configuration.read(stream);
}

class ApplicationConfigurationTest : public ::testing::Test {
protected:
    // Every file the application creates lands inside the temporary folder rather than the user's
    // local data folder.
    std::unique_ptr<Application> makeApplication(bool useConfigurationFile) {
        ApplicationConfiguration config;
        config.useLocalAppData = false;
        config.appDataPath = folder.path() / "lumora";
        config.useConfigurationFile = useConfigurationFile;
        return std::make_unique<Application>(HostBindings{}, config);
    }

    TemporaryFolder folder;
};

// XDG_DATA_HOME is pointed at the temporary folder so that the local data folder resolves inside
// it. The previous value is restored before any check, so later tests see the original
// environment.
TEST_F(ApplicationConfigurationTest, RendererFolderIsTheLocalDataFolderJoinedWithLumora) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    Application app(HostBindings{}, ApplicationConfiguration{"lumora", "/ignored", true, false});
    const std::filesystem::path expected = platform::local_app_data_folder() / "lumora";
    if (previous != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(app.paths.dataPath, expected);
    EXPECT_EQ(app.paths.userConfigPath, expected / "lumora.json");
    EXPECT_TRUE(std::filesystem::is_directory(expected)) << "created with its parents";
    // rfind with position 0 matches only a prefix, so this checks that the folder lies inside the
    // temporary folder.
    EXPECT_EQ(expected.string().rfind(folder.path().string(), 0), 0u);
}

// With the configuration file turned off, both calls report false and no file is created, although
// the data folder still exists.
TEST_F(ApplicationConfigurationTest, WithoutAConfigurationFileNothingIsReadOrWritten) {
    auto app = makeApplication(false);
    EXPECT_TRUE(std::filesystem::is_directory(app->paths.dataPath));
    EXPECT_FALSE(app->saveConfiguration());
    EXPECT_FALSE(app->loadConfiguration());
    EXPECT_FALSE(std::filesystem::exists(app->paths.userConfigPath));
}

// A second application on the same folder must read back exactly the saved settings.
TEST_F(ApplicationConfigurationTest, SavedSettingsLoadBack) {
    auto app = makeApplication(true);
    app->userConfig.developerMode = true;
    app->userConfig.filtering = UserConfiguration::Filtering::Nearest;
    ASSERT_TRUE(app->saveConfiguration());

    auto reloaded = makeApplication(true);
    ASSERT_TRUE(reloaded->loadConfiguration());
    EXPECT_EQ(reloaded->userConfig, app->userConfig);
}

TEST_F(ApplicationConfigurationTest, DamagedFileIsKeptAsideBeforeTheDefaultsAreWritten) {
    auto app = makeApplication(true);
    app->userConfig.developerMode = true;
    ASSERT_TRUE(app->saveConfiguration());
    std::string damaged = contentsOf(app->paths.userConfigPath);
    // "\"developerMode\": true" is 21 characters long: 15 for the quoted key, 2 for the colon and
    // space, and 4 for true. This is the span replaced below.
    const std::size_t value = damaged.find("\"developerMode\": true");
    ASSERT_NE(value, std::string::npos) << damaged;
    damaged.replace(value, 21, "\"developerMode\": \"yes\"");  // one key of the wrong type
    std::ofstream(app->paths.userConfigPath, std::ios::binary | std::ios::trunc) << damaged;

    auto restarted = makeApplication(true);
    ::testing::internal::CaptureStderr();
    // read() prints the JSON error to stderr, which is captured so it stays out of the test
    // output. With no backup yet the load fails, and the damaged file is moved to ".bad".
    EXPECT_FALSE(restarted->loadConfiguration());
    ::testing::internal::GetCapturedStderr();
    std::filesystem::path aside = restarted->paths.userConfigPath;
    aside += ".bad";
    EXPECT_EQ(contentsOf(aside), damaged) << "the user's file survives for repair";
    EXPECT_FALSE(std::filesystem::exists(restarted->paths.userConfigPath));

    // The first save after the failed load must write a file that parses again.
    ASSERT_TRUE(restarted->saveConfiguration());
    UserConfiguration written;
    EXPECT_TRUE(readsAsConfiguration(restarted->paths.userConfigPath, written));
    EXPECT_EQ(contentsOf(aside), damaged) << "saving leaves the kept file alone";
}

// A second save makes the first one the ".bak" backup. A truncated main file then loads the
// backup's settings and counts as a successful load.
TEST_F(ApplicationConfigurationTest, DamagedFileGivesWayToTheSettingsOfItsBackup) {
    auto app = makeApplication(true);
    app->userConfig.developerMode = true;
    app->userConfig.filtering = UserConfiguration::Filtering::Nearest;
    ASSERT_TRUE(app->saveConfiguration());
    const UserConfiguration lastGood = app->userConfig;
    app->userConfig.developerMode = false;
    ASSERT_TRUE(app->saveConfiguration());  // the first save becomes the backup
    // Ends in the middle of a key, which gives a parse error rather than a type error.
    const std::string damaged = "{\"configuration\": {\"developerMo";
    std::ofstream(app->paths.userConfigPath, std::ios::binary | std::ios::trunc) << damaged;

    auto restarted = makeApplication(true);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(restarted->loadConfiguration());
    ::testing::internal::GetCapturedStderr();
    // The backup holds lastGood, not the later save with developerMode false.
    EXPECT_EQ(restarted->userConfig, lastGood);
    std::filesystem::path aside = restarted->paths.userConfigPath;
    aside += ".bad";
    EXPECT_EQ(contentsOf(aside), damaged);

    // Read again on the next start, and saving over it keeps the backup as it was.
    auto again = makeApplication(true);
    EXPECT_TRUE(again->loadConfiguration());
    EXPECT_EQ(again->userConfig, lastGood);
    ASSERT_TRUE(again->saveConfiguration());
    std::filesystem::path backup = again->paths.userConfigPath;
    backup += ".bak";
    UserConfiguration kept;
    EXPECT_TRUE(readsAsConfiguration(backup, kept));
    EXPECT_EQ(kept, lastGood);
}

// Each round forks a child that saves in a loop and kills it after 0 to 20 ms. Whatever it left
// behind must still parse as a configuration.
TEST_F(ApplicationConfigurationTest, SaveKilledAtAnyInstantLeavesAFileThatReads) {
    auto app = makeApplication(true);
    ASSERT_TRUE(app->saveConfiguration());
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 30; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop. It ends only through SIGKILL and never returns into
        // the test framework.
        if (child == 0) {
            for (std::int32_t i = 0;; ++i) {
                // The values change on every pass, so each save rewrites the file with different
                // content.
                app->userConfig.refreshRateTarget = 30 + i % 200;
                app->userConfig.developerMode = (i & 1) != 0;
                app->saveConfiguration();
            }
        }
        platform::sleep_us(std::uniform_int_distribution<std::uint64_t>(0, 20'000)(random));
        ::kill(child, SIGKILL);
        // Reaps the child so the file is read only after the process is gone.
        int status = 0;
        ::waitpid(child, &status, 0);
        UserConfiguration survived;
        ASSERT_TRUE(readsAsConfiguration(app->paths.userConfigPath, survived)) << "round " << round;
    }
}

}  // namespace
}  // namespace Lumora
