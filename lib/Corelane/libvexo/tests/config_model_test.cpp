/*
 * Tests the in-memory side of vexo::config: Value equality, enum key lookup, and how a Config
 * holds options, values, pending values, rules and queued updates. A Config made without
 * requires_apply changes values at once and reports Applied. With requires_apply, changes go to
 * pending values, tracked by index in changed_options, until apply_option or discard_changes.
 * Rules from add_disabled_dependency and add_hidden_dependency are evaluated again after each
 * change, and changes of state queue entries in queued_updates keyed by option index. make_config
 * fixes the option indices 0 to 3 that the index-based checks rely on.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexo/config/config.hpp"

namespace {

using namespace vexo::config;

// One change callback's arguments, in the order the callback received them.
struct Call {
    Value new_value;
    Value old_value;
    OptionChangeContext context;
};

// The values equal their indices, so lookups by key and by value give the same index.
std::vector<EnumValue> config_model_speeds() { return {{0, "slow", "Slow"}, {1, "fast", "Fast"}, {2, "off", "Off"}}; }

// One option of every type, in this order: mode (Enum), volume (Number), name (String),
// vsync (Bool).
Config make_config(bool requires_apply) {
    Config config("Graphics", "graphics", requires_apply);
    config.add_enum_option("mode", "Mode", "", config_model_speeds(), 1, false);
    config.add_number_option("volume", "Volume", "", 0.0, 10.0, 0.5, 1, false, 2.5, false);
    config.add_option(Option{"name", "Name", "", false, OptionType::String, StringOptionData{"player"}});
    config.add_bool_option("vsync", "V-Sync", "", true, false);
    return config;
}

class ConfigModel : public ::testing::Test {
protected:
    // Records the change callbacks of one option into `calls`.
    void watch(Config& config, const std::string& id) {
        // The lambda captures the fixture, so the Config must not outlive it; each callback
        // appends to calls in call order.
        config.add_option_change_callback(id, [this](const Value& new_value, const Value& old_value,
                                                     OptionChangeContext context) {
            calls.push_back({new_value, old_value, context});
        });
    }

    std::vector<Call> calls;
};

TEST(ConfigValue, EqualityFollowsKindAndPayload) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Value(), Value());
    // Numbers compare by value, so 0.0 equals -0.0 and NaN differs from itself.
    EXPECT_EQ(Value(0.0), Value(-0.0));
    EXPECT_FALSE(Value(nan) == Value(nan));
    EXPECT_EQ(Value("abc"), Value(std::string("abc")));
    EXPECT_FALSE(Value("abc") == Value("abd"));
    // Values of different kinds are never equal, even with the same payload: 1u, true and 1.0 are
    // three different values, and an empty Value isn't 0.
    EXPECT_FALSE(Value(1u) == Value(true));
    EXPECT_FALSE(Value(1u) == Value(1.0));
    EXPECT_FALSE(Value() == Value(0u));
    EXPECT_EQ(Value("x").tag(), ValueTag::String);
}

TEST(ConfigEnumValues, KeysMatchIgnoringAsciiCaseOnly) {
    std::vector<EnumValue> values = config_model_speeds();
    // Lookups return the index, or values.size() when nothing matches.
    EXPECT_EQ(find_enum_value(values, "FaSt"), 1u);
    EXPECT_EQ(find_enum_value(values, "fast!"), values.size());
    // An empty key matches only an entry whose key is empty, so it finds nothing until one is
    // added.
    EXPECT_EQ(find_enum_value(values, ""), values.size());
    values.push_back({7, "", "Empty"});
    values.push_back({8, "\xC3\xA9t\xC3\xA9", "Summer"});  // "été"
    EXPECT_EQ(find_enum_value(values, ""), 3u);
    // Only ASCII letters fold. The uppercased non-ASCII bytes don't match, while the same bytes
    // with only the ASCII T uppercased do.
    EXPECT_EQ(find_enum_value(values, "\xC3\x89T\xC3\x89"), values.size());  // "ÉTÉ"
    EXPECT_EQ(find_enum_value(values, "\xC3\xA9T\xC3\xA9"), 4u);

    EXPECT_EQ(find_enum_value_by_value(values, 2), 2u);
    EXPECT_EQ(find_enum_value_by_value(values, 9), values.size());
    // A key is unique unless it matches an existing key ignoring case, or its value is already
    // taken.
    EXPECT_TRUE(enum_value_is_unique({}, "fast", 1));
    EXPECT_FALSE(enum_value_is_unique(values, "SLOW", 9));
    EXPECT_FALSE(enum_value_is_unique(values, "new", 2));
    EXPECT_TRUE(enum_value_is_unique(values, "new", 9));
}

TEST_F(ConfigModel, OptionsOfEveryTypeStartAtTheirDefaults) {
    Config config = make_config(false);
    // The percent helper fixes the range 0 to 100, step 1, precision 0 and the percent flag; only
    // the default comes from the call.
    config.add_percent_option("gain", "Gain", "", 50.0, false);

    const Option& gain = config.get_option_by_id("gain");
    const auto& number = std::get<NumberOptionData>(gain.data);
    EXPECT_EQ(gain.type, OptionType::Number);
    EXPECT_EQ(number.min, 0.0);
    EXPECT_EQ(number.max, 100.0);
    EXPECT_EQ(number.step, 1.0);
    EXPECT_EQ(number.precision, 0);
    EXPECT_TRUE(number.percent);
    EXPECT_EQ(config.get_option_value("gain"), Value(50.0));

    EXPECT_EQ(config.get_option_value("mode"), Value(1u));
    EXPECT_EQ(config.get_option_value("volume"), Value(2.5));
    EXPECT_EQ(config.get_option_value("name"), Value("player"));
    EXPECT_EQ(config.get_option_value("vsync"), Value(true));
    // Unknown ids give an empty Value, not an error.
    EXPECT_TRUE(config.get_option_value("nothing").is_none());
    EXPECT_TRUE(config.get_default_value("nothing").is_none());
    EXPECT_EQ(config.get_option_by_index(2).id, "name");
    EXPECT_TRUE(config.has_option("vsync"));
    // Ids are case-sensitive.
    EXPECT_FALSE(config.has_option("VSYNC"));
    // file_name is the id plus .json, and it follows set_id.
    EXPECT_EQ(config.file_name, "graphics.json");
    // Without requires_apply, no pending values are kept.
    EXPECT_TRUE(config.pending_values.empty());

    config.set_id("video");
    EXPECT_EQ(config.file_name, "video.json");
}

TEST(ConfigErrors, LookupsFailWithTheirTexts) {
    const Config config = make_config(false);
    // Index and id lookups throw out_of_range, with the bad index or id in the message.
    try {
        config.get_option_by_index(4);
        FAIL() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Option index out of range: 4");
    }
    try {
        config.get_option_by_id("missing");
        FAIL() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Option ID not found: missing");
    }
}

TEST(ConfigModConfig, IsNamedAndFlagged) {
    Config config = Config::make_mod_config();
    EXPECT_EQ(config.name, "Mod Config");
    EXPECT_TRUE(config.is_mod_config);
    EXPECT_FALSE(config.requires_apply);
    EXPECT_EQ(config.id, "");
    // The version is stored whole, suffix included.
    config.set_mod_version("1.2.3-beta");
    EXPECT_EQ(config.mod_version, "1.2.3-beta");
}

TEST_F(ConfigModel, WithoutApplyAChangeIsAppliedAndOnlyRealChangesNotify) {
    Config config = make_config(false);
    watch(config, "volume");

    // Setting the current value is no change, so nothing is called.
    config.set_option_value("volume", Value(2.5));
    EXPECT_TRUE(calls.empty());
    config.set_option_value("volume", Value(7.0));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].new_value, Value(7.0));
    EXPECT_EQ(calls[0].old_value, Value(2.5));
    // Without requires_apply, the change lands at once with context Applied.
    EXPECT_EQ(calls[0].context, OptionChangeContext::Applied);
    EXPECT_EQ(config.get_option_value("volume"), Value(7.0));
    EXPECT_FALSE(config.has_pending_changes());

    // An id with no option adds nothing to values.
    config.set_option_value("nothing", Value(1.0));
    EXPECT_FALSE(config.values.contains("nothing"));

    // Nothing is pending: applying one option must not bring the default back.
    config.apply_option("volume");
    EXPECT_EQ(config.get_option_value("volume"), Value(7.0));
}

TEST_F(ConfigModel, WithApplyChangesWaitAndSettingBackClearsThem) {
    Config config = make_config(true);
    watch(config, "mode");

    config.set_option_value("mode", Value(2u));
    // The committed value stays 1 until applied, and the callback fires for the pending change
    // with context Pending.
    EXPECT_EQ(config.get_option_value("mode"), Value(1u));
    EXPECT_EQ(config.get_pending_value("mode"), Value(2u));
    EXPECT_TRUE(config.has_pending_changes());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].context, OptionChangeContext::Pending);

    config.set_option_value("vsync", Value(false));
    // Setting mode back to its committed value drops it from changed_options, leaving only vsync
    // (index 3).
    config.set_option_value("mode", Value(1u));
    EXPECT_EQ(config.changed_options, (std::set<std::size_t>{3}));
    config.set_option_value("vsync", Value(true));
    EXPECT_FALSE(config.has_pending_changes());
}

TEST_F(ConfigModel, ApplyingOneOptionCommitsOnlyIt) {
    Config config = make_config(true);
    watch(config, "volume");
    config.set_option_value("volume", Value(4.0));
    config.set_option_value("vsync", Value(false));
    calls.clear();

    // Only volume is committed, and its callback sees the committed 2.5 as the old value; vsync
    // stays pending.
    config.apply_option("volume");
    EXPECT_EQ(config.get_option_value("volume"), Value(4.0));
    EXPECT_EQ(config.get_option_value("vsync"), Value(true));
    EXPECT_EQ(config.changed_options, (std::set<std::size_t>{3}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].old_value, Value(2.5));
    EXPECT_EQ(calls[0].context, OptionChangeContext::Applied);
}

TEST_F(ConfigModel, DiscardRevertsPendingValuesNotifiesAndQueuesEveryOption) {
    Config config = make_config(true);
    watch(config, "name");
    config.set_option_value("name", Value("other"));
    calls.clear();

    // Discard reverts each pending value to the committed one, notifying only the options whose
    // value changes, and queues a ValueChanged update for every option in index order.
    config.discard_changes();
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_pending_value("name"), Value("player"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].new_value, Value("player"));
    EXPECT_EQ(calls[0].old_value, Value("other"));
    EXPECT_EQ(calls[0].context, OptionChangeContext::Pending);
    ASSERT_EQ(config.queued_updates.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(config.queued_updates[i].index, i);
        EXPECT_EQ(config.queued_updates[i].kinds, std::vector<OptionUpdateKind>{OptionUpdateKind::ValueChanged});
    }
}

TEST_F(ConfigModel, DiscardWithoutApplyDoesNothing) {
    Config config = make_config(false);
    watch(config, "mode");
    config.set_option_value("mode", Value(2u));
    calls.clear();
    // Without requires_apply nothing is pending, so discard doesn't notify, queue or revert.
    config.discard_changes();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(config.queued_updates.empty());
    EXPECT_EQ(config.get_option_value("mode"), Value(2u));
}

TEST(ConfigRules, ADisabledRuleFollowsItsSourceAndQueuesOnlyChanges) {
    Config config = make_config(false);
    // volume (index 1) is disabled while mode is 2.
    config.add_disabled_dependency("volume", "mode", {Value(2u)});
    const std::vector<OptionUpdateKind> once{OptionUpdateKind::Disabled};
    const std::vector<OptionUpdateKind> twice{OptionUpdateKind::Disabled, OptionUpdateKind::Disabled};

    config.set_option_value("mode", Value(2u));
    EXPECT_TRUE(config.is_option_disabled(1));
    ASSERT_EQ(config.queued_updates.size(), 1u);
    EXPECT_EQ(config.queued_updates[0].index, 1u);
    EXPECT_EQ(config.queued_updates[0].kinds, once);

    // Setting the same value again changes no state, so nothing more is queued.
    config.set_option_value("mode", Value(2u));
    EXPECT_EQ(config.queued_updates[0].kinds, once);

    // Re-enabling appends to the existing entry for index 1 instead of adding a second entry.
    config.set_option_value("mode", Value(0u));
    EXPECT_FALSE(config.is_option_disabled(1));
    ASSERT_EQ(config.queued_updates.size(), 1u);
    EXPECT_EQ(config.queued_updates[0].kinds, twice);
}

TEST(ConfigRules, WithApplyRulesFollowThePendingValue) {
    Config config = make_config(true);
    config.add_hidden_dependency("name", "vsync", {Value(false)});
    // With requires_apply, the rule reads the pending vsync, so name hides before anything is
    // applied, and discard shows it again.
    config.set_option_value("vsync", Value(false));
    EXPECT_TRUE(config.is_option_hidden(2));
    config.discard_changes();
    EXPECT_FALSE(config.is_option_hidden(2));
}

TEST(ConfigRules, AHiddenRuleNeverTouchesAPermanentlyHiddenOption) {
    Config config = make_config(false);
    // secret (index 4) is created hidden. The rule then never adds it to hidden_options or queues
    // an update for it, whatever vsync holds.
    config.add_option(Option{"secret", "Secret", "", true, OptionType::Bool, BoolOptionData{false}});
    config.add_hidden_dependency("secret", "vsync", {Value(true)});
    config.set_option_value("vsync", Value(false));
    config.set_option_value("vsync", Value(true));
    EXPECT_TRUE(config.is_option_hidden(4));
    EXPECT_TRUE(config.hidden_options.empty());
    EXPECT_TRUE(config.queued_updates.empty());
}

TEST(ConfigRules, NumberMatchesCompareNumerically) {
    Config config = make_config(false);
    config.add_disabled_dependency("vsync", "volume", {Value(0.0)});
    // -0.0 matches the rule value 0.0 because numbers compare numerically.
    config.set_option_value("volume", Value(-0.0));
    EXPECT_TRUE(config.is_option_disabled(3));
    config.add_disabled_dependency("name", "volume", {Value(std::nan(""))});
    // NaN matches nothing, not even a NaN rule value, and it no longer matches the earlier 0.0
    // rule, so both options end up enabled.
    config.set_option_value("volume", Value(std::nan("")));
    EXPECT_FALSE(config.is_option_disabled(2));
    EXPECT_FALSE(config.is_option_disabled(3));
}

TEST(ConfigRules, ASecondRuleOnADependentReplacesItsValuesForBothSources) {
    Config config = make_config(false);
    config.add_disabled_dependency("name", "mode", {Value(2u)});
    // The second rule on name replaces the matched values for the mode source too, so mode 2 no
    // longer disables name; only vsync false does.
    config.add_disabled_dependency("name", "vsync", {Value(false)});
    config.set_option_value("mode", Value(2u));
    EXPECT_FALSE(config.is_option_disabled(2));
    config.set_option_value("vsync", Value(false));
    EXPECT_TRUE(config.is_option_disabled(2));
}

TEST(ConfigPresentation, NotesDescriptionsAndEnumValuesQueueTheirUpdates) {
    Config config = make_config(false);
    config.set_option_note("mode", "needs restart");
    // Notes queue an update on every call, even with the same text, while set_option_disabled
    // queues only when the state changes.
    config.set_option_note("mode", "needs restart");
    config.set_enum_value_hidden("mode", 2, true);
    config.set_option_description("vsync", "Wait for the display");
    config.set_option_disabled("vsync", true);
    config.set_option_disabled("vsync", true);

    EXPECT_EQ(config.get_option_note(0), "needs restart");
    EXPECT_EQ(config.get_option_note(1), "");
    EXPECT_TRUE(config.is_enum_value_hidden(0, 2));
    EXPECT_FALSE(config.is_enum_value_hidden(0, 1));
    EXPECT_EQ(config.get_option_by_id("vsync").description, "Wait for the display");
    EXPECT_TRUE(config.is_option_disabled(3));

    // Updates are grouped by option index, in the order each option was first touched, with the
    // kinds in call order.
    ASSERT_EQ(config.queued_updates.size(), 2u);
    EXPECT_EQ(config.queued_updates[0].index, 0u);
    EXPECT_EQ(config.queued_updates[0].kinds,
              (std::vector<OptionUpdateKind>{OptionUpdateKind::Note, OptionUpdateKind::Note,
                                             OptionUpdateKind::EnumValues}));
    EXPECT_EQ(config.queued_updates[1].index, 3u);
    EXPECT_EQ(config.queued_updates[1].kinds,
              (std::vector<OptionUpdateKind>{OptionUpdateKind::Description, OptionUpdateKind::Disabled}));

    config.set_enum_value_hidden("mode", 2, false);
    EXPECT_FALSE(config.is_enum_value_hidden(0, 2));
}

}  // namespace
