/*
 * Tests small application utilities: the profiling timer's history ring, accumulation and frame
 * marks, the mapping of thread priority codes to nice values, file paths derived from a data
 * folder, the XDG data folder lookup, and UTF-8 to UTF-16 conversion with its error exception. The
 * timing tests assert only lower bounds on the slept intervals, since a sleep can overrun.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "lumora/app/application_paths.hpp"
#include "lumora/app/profiling_timer.hpp"
#include "lumora/app/text_conversion.hpp"
#include "lumora/app/thread.hpp"
#include "platform/thread_priority.hpp"
#include "platform/time.hpp"

namespace {

TEST(ProfilingTimer, HistoryRingWrapsAfterItsSizeAndAveragesAllEntries) {
    Lumora::ProfilingTimer timer(120);
    // 119 of the 120 slots get 1.0, leaving the index on the last slot; clear then log writes 0.0
    // there and wraps the index to 0, so the average over all 120 slots is 119 / 120.
    for (int i = 0; i < 119; ++i) timer.logValue(1.0);
    EXPECT_EQ(timer.historyIndex(), 119u);
    timer.clear();
    timer.log();
    EXPECT_EQ(timer.historyIndex(), 0u);
    EXPECT_DOUBLE_EQ(timer.values()[119], 0.0);
    EXPECT_DOUBLE_EQ(timer.average(), 119.0 / 120.0);
    timer.logValue(7.5);
    EXPECT_EQ(timer.historyIndex(), 1u);
    EXPECT_DOUBLE_EQ(timer.values()[0], 7.5);
}

TEST(ProfilingTimer, EndAccumulatesUntilCleared) {
    Lumora::ProfilingTimer timer(4);
    timer.start();
    platform::sleep_ms(3);
    // end returns the running total, so the second end is at least the first; only clear resets
    // it.
    const double first = timer.end();
    EXPECT_FALSE(timer.running());
    EXPECT_GE(first, 3.0);
    timer.start();
    EXPECT_GE(timer.end(), first);
    timer.clear();
    EXPECT_DOUBLE_EQ(timer.accumulated(), 0.0);
}

TEST(ProfilingTimer, MarkFrameStartsAStoppedTimerThenRecordsIntervals) {
    Lumora::ProfilingTimer timer(8);
    timer.logValue(0.0);
    timer.start();
    platform::sleep_ms(5);
    timer.end();  // leaves 5 ms accumulated that a stopped timer's first mark discards
    // This first mark on a stopped timer starts it and logs less than 5 into slot 1, not the 5 ms
    // accumulated; the next mark logs at least the 10 ms slept since then into slot 2.
    timer.markFrame();
    EXPECT_TRUE(timer.running());
    EXPECT_LT(timer.values()[1], 5.0);
    platform::sleep_ms(10);
    timer.markFrame();
    EXPECT_GE(timer.values()[2], 10.0);
    EXPECT_EQ(timer.historyIndex(), 3u);
}

TEST(RendererThread, PriorityCodesBecomeNiceValues) {
    // Codes 0 to 5 step from nice 19 down to -10; code 6 and unknown codes such as 99 give 0.
    const std::pair<std::uint32_t, int> cases[] = {{0, 19}, {1, 10}, {2, 5}, {3, 0}, {4, -5}, {5, -10}, {6, 0}, {99, 0}};
    for (const auto& [code, nice] : cases) EXPECT_EQ(Lumora::Thread::niceValueFor(code), nice) << code;

    int niceInThread = 0;
    // The Idle priority is set on a short-lived thread, so the test thread keeps its own.
    std::thread([&] {
        Lumora::Thread::setCurrentThreadPriority(Lumora::Thread::Idle);
        niceInThread = platform::current_thread_nice();
    }).join();
    EXPECT_EQ(niceInThread, 19);
}

TEST(ApplicationPaths, FilesFollowTheFolderAndAnEmptyFolderKeepsThem) {
    Lumora::ApplicationPaths paths;
    EXPECT_TRUE(paths.isEmpty());
    paths.set("/data/lumora");
    EXPECT_FALSE(paths.isEmpty());
    EXPECT_EQ(paths.gamesPath, "/data/lumora/games");
    EXPECT_EQ(paths.userConfigPath, "/data/lumora/lumora.json");
    EXPECT_EQ(paths.imguiIniPath, "/data/lumora/lumora-imgui.ini");
    EXPECT_EQ(paths.logPath, "/data/lumora/lumora.log");

    // An empty folder makes isEmpty true again but keeps the file paths derived from the previous
    // folder.
    paths.set("");
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_EQ(paths.userConfigPath, "/data/lumora/lumora.json");
    EXPECT_EQ(paths.logPath, "/data/lumora/lumora.log");
}

TEST(ApplicationPaths, LocalDataFolderJoinsTheApplicationId) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the string getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(Lumora::localAppDataFolder("lumora"), "/xdg/data/lumora");
    // Restores the variable, or unsets it if it was absent, so later tests see an unchanged
    // environment.
    if (previous != nullptr) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(TextConversion, WellFormedTextBecomesUtf16) {
    EXPECT_EQ(Lumora::utf8_to_wstring(""), u"");
    EXPECT_EQ(Lumora::utf8_to_wstring("games/A b"), u"games/A b");
    // Two- and three-byte sequences each become one UTF-16 unit.
    EXPECT_EQ(Lumora::utf8_to_wstring("\xC3\xA9\xE2\x82\xAC"), u"\u00E9\u20AC");
    EXPECT_EQ(Lumora::utf8_to_wstring("\xF0\x9F\x98\x80"), u"\U0001F600");  // a surrogate pair
}

TEST(TextConversion, MalformedSequencesThrowWithTheirMessage) {
    const char* cases[] = {
        "\xC3\x28",          // a lead byte followed by no continuation
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong '/' in three bytes
        "\xED\xA0\x80",      // a surrogate half
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xE2\x82",          // cut short
        "\x80",              // a stray continuation byte
        "\xFF",
    };
    // Every case must throw with this exact message and a nonzero error code; returning normally
    // is reported as a failure.
    for (const char* text : cases) {
        try {
            Lumora::utf8_to_wstring(text);
            ADD_FAILURE() << "no exception for " << ::testing::PrintToString(std::string(text));
        } catch (const Lumora::Utf8ConversionException& error) {
            EXPECT_STREQ(error.what(), "Invalid UTF-8 sequence found in input string.");
            EXPECT_NE(error.errorCode(), 0);
        }
    }
}

}  // namespace
