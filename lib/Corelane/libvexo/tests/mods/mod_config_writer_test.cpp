/*
 * Tests run_mod_config_writer, which takes requests from a ModConfigInbox and calls a write
 * callback. ScriptedInbox hands out requests at scripted times on its own clock, and a wait moves
 * that clock instead of sleeping, so write times come out exact. In these cases each save or
 * set-game-mode request restarts a 1000 ms quiet period, a write happens once that period passes
 * with no new request, and an end request drops any waiting write and stops the writer. The last
 * two tests run real ModContext writer threads with a short and a long delay and inspect the mod
 * list file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "mod_context_fixture.hpp"
#include "vexo/mods/mod_config_writer.hpp"
#include "vexo/mods/mod_list_file.hpp"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using vexo::mods::ModConfigQueueEnd;
using vexo::mods::ModConfigQueueItem;
using vexo::mods::ModConfigQueueSave;
using vexo::mods::ModConfigSetLatestGamemode;

// Requests arriving at given times on a clock of its own: waiting moves the clock instead
// of sleeping.
class ScriptedInbox final : public vexo::mods::ModConfigInbox {
public:
    explicit ScriptedInbox(std::deque<std::pair<milliseconds, ModConfigQueueItem>> script)
        : script_(std::move(script)) {}

    // A blocking take with no script left means the writer would wait forever. The test fails and
    // returns End so the writer stops instead of hanging.
    ModConfigQueueItem take() override {
        if (script_.empty()) {
            ADD_FAILURE() << "the writer waited past the end of the script";
            return ModConfigQueueEnd{};
        }
        return next();
    }

    // If the next request comes within `limit` of now, it is returned and the clock jumps to its
    // time. Otherwise the clock moves on by `limit` and nothing is returned. For example, at 0
    // with the next request at 1500 and a limit of 1000, the clock becomes 1000 and the result is
    // nullopt.
    std::optional<ModConfigQueueItem> take_within(milliseconds limit) override {
        if (!script_.empty() && script_.front().first - now_ <= limit) return next();
        now_ += limit;
        return std::nullopt;
    }

    milliseconds now() const { return now_; }

private:
    ModConfigQueueItem next() {
        // std::max keeps the clock from going back when the scripted time is already past.
        now_ = std::max(now_, script_.front().first);
        ModConfigQueueItem item = script_.front().second;
        script_.pop_front();
        return item;
    }

    std::deque<std::pair<milliseconds, ModConfigQueueItem>> script_;
    milliseconds now_{0};
};

// Records the clock reading at each write, with a 1000 ms quiet period.
std::vector<milliseconds> write_times(std::deque<std::pair<milliseconds, ModConfigQueueItem>> script) {
    ScriptedInbox inbox(std::move(script));
    std::vector<milliseconds> writes;
    vexo::mods::run_mod_config_writer(inbox, 1000ms, [&] { writes.push_back(inbox.now()); });
    return writes;
}

TEST(ModConfigWriter, ABurstOfRequestsCostsOneWriteASecondAfterTheLast) {
    std::deque<std::pair<milliseconds, ModConfigQueueItem>> script;
    for (int i = 0; i < 10; ++i) script.emplace_back(milliseconds(100 * i), ModConfigQueueSave{});
    script.emplace_back(10000ms, ModConfigQueueEnd{});
    // The saves arrive every 100 ms, each before the period ends, so only one write is made: the
    // last one at 900 plus 1000 gives 1900.
    EXPECT_EQ(write_times(script), std::vector<milliseconds>{1900ms});
}

TEST(ModConfigWriter, RequestsFurtherApartThanTheQuietPeriodWriteEach) {
    // The write for the save at 0 comes at 1000. The set-game-mode request at 1500 writes at 2500,
    // well before the end at 9000.
    EXPECT_EQ(write_times({{0ms, ModConfigQueueSave{}}, {1500ms, ModConfigSetLatestGamemode{}}, {9000ms, ModConfigQueueEnd{}}}),
              (std::vector<milliseconds>{1000ms, 2500ms}));
}

TEST(ModConfigWriter, AnEndRequestDropsTheWaitingWriteAndEndsAnIdleWriter) {
    // The end at 200 comes before the save's period is over, so no write is made.
    EXPECT_TRUE(write_times({{0ms, ModConfigQueueSave{}}, {200ms, ModConfigQueueEnd{}}}).empty());
    EXPECT_TRUE(write_times({{0ms, ModConfigQueueEnd{}}}).empty());
}

using ModListWriterThread = ModContextTest;

TEST_F(ModListWriterThread, TheGameModeIsWrittenWithTheEnabledSetAndOrder) {
    add_folder_mod("a", "alpha");
    add_folder_mod("b", "beta", {{"enabled_by_default", false}});
    add_folder_mod("c", "gamma");
    write_file(data / "mods.json", R"({"mod_order": ["gamma", "beta"]})");
    {
        // With a 1 ms delay the write follows quickly. The loop polls for up to 1000 × 10 ms for
        // "horde" to appear.
        vexo::mods::ModContext quick(1ms);
        scan_into(quick, data / "mods.json");
        quick.apply_mod_list_config();
        quick.set_latest_game_mode("horde");
        for (int i = 0; i < 1000 && read_file(data / "mods.json").find("horde") == std::string::npos; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    std::string mode;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    ASSERT_TRUE(vexo::mods::read_mod_list_config(data / "mods.json", mode, enabled, order));
    EXPECT_EQ(mode, "horde");
    // The file already listed gamma and beta, so only alpha is new. alpha is enabled by default;
    // beta's manifest turns that default off.
    EXPECT_EQ(enabled, std::unordered_set<std::string>{"alpha"}) << "new and enabled by default";
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "gamma", "beta"}));
}

TEST_F(ModListWriterThread, EndingTheContextDropsAWriteThatIsStillWaiting) {
    add_folder_mod("a", "alpha");
    {
        vexo::mods::ModContext patient(std::chrono::hours(1));
        scan_into(patient, data / "mods.json");
        // With a one-hour delay this change is still waiting when the context ends, so no
        // mods.json is ever written.
        patient.enable_mod("alpha", true, true);
    }
    EXPECT_FALSE(std::filesystem::exists(data / "mods.json"));
}

}  // namespace
