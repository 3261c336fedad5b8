/*
 * Tests parse_config_schema, which reads a mod's JSON "options" list into a Config's schema and
 * reports the first problem found as a ModOpenError plus the name of the offending key. Each test
 * builds schema JSON with the small helpers below and hands it to parse together with a fresh mod
 * Config or nullptr. It then checks the error code, the reported key, and the options, defaults
 * and dependency tables the Config holds afterwards. The cases cover the fields of each option
 * kind, how Enum strings match without case, the range of precision, and the disabled_from and
 * hidden_from rules that tie an option to a Bool or Enum source.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "vexo/config/config.hpp"
#include "vexo/mods/config_schema.hpp"

namespace {

using nlohmann::json;
using vexo::config::Config;
using vexo::config::OptionType;
using vexo::config::Value;
using vexo::mods::ModOpenError;

// The outcome of one parse: the code returned and the key name written back through the out
// parameter.
struct Result {
    ModOpenError error;
    std::string param;
};

Result parse(const json& schema, Config* config) {
    // param starts as "<unset>" so a test can tell when the parser left it untouched; the Good
    // default is replaced by the return value on the next line.
    Result result{ModOpenError::Good, "<unset>"};
    result.error = vexo::mods::parse_config_schema(schema, config, result.param);
    return result;
}

// Wraps an array as the top-level object the parser reads, {"options": list}.
json options(const json& list) { return {{"options", list}}; }

// Builds a minimal valid option with an id, a name derived from it and a type; merge_patch then
// adds keys from extra or overrides existing ones, so extra can also replace id, name or type.
json option(const char* id, const char* type, const json& extra = json::object()) {
    json result = {{"id", id}, {"name", std::string("Name of ") + id}, {"type", type}};
    result.merge_patch(extra);
    return result;
}

TEST(ModConfigSchema, TheOptionsListMustBeThere) {
    Config config = Config::make_mod_config();
    // An object without "options" gets the missing-field code, and an object in its place gets the
    // manifest type code, not the schema one; both name "options".
    const Result missing = parse(json::object(), &config);
    EXPECT_EQ(missing.error, ModOpenError::ConfigSchemaFieldMissing);
    EXPECT_EQ(missing.param, "options");
    const Result not_array = parse({{"options", json::object()}}, &config);
    EXPECT_EQ(not_array.error, ModOpenError::ManifestFieldTypeIncorrect);
    EXPECT_EQ(not_array.param, "options");
    // An empty array is accepted and leaves the schema with no options.
    EXPECT_EQ(parse(options(json::array()), &config).error, ModOpenError::Good);
    EXPECT_TRUE(config.get_schema().options.empty());
}

TEST(ModConfigSchema, ReadsEachKindOfOption) {
    Config config = Config::make_mod_config();
    // One option of each kind plus variants: a full Enum, a bare Enum with neither values nor
    // default, a Number with every field set, a Number with a negative fractional precision, a
    // String and a Bool.
    const json list = {
        option("mode", "Enum", {{"options", {"Easy", "Normal", "Hard"}}, {"default", "hARD"}, {"description", "d"}}),
        option("bare", "Enum"),
        option("volume", "Number",
               {{"min", -1}, {"max", 10.5}, {"step", 0.5}, {"precision", 2.7}, {"percent", true}, {"default", 4}}),
        option("negative", "Number", {{"precision", -2.7}}),
        option("title", "String", {{"default", "hello"}}),
        option("flag", "Bool"),
    };
    ASSERT_EQ(parse(options(list), &config).error, ModOpenError::Good);
    const auto& schema = config.get_schema();
    ASSERT_EQ(schema.options.size(), 6u);

    const auto& mode = schema.options[0];
    EXPECT_EQ(mode.type, OptionType::Enum);
    EXPECT_EQ(mode.description, "d");
    EXPECT_FALSE(mode.hidden);
    const auto& enum_data = std::get<vexo::config::EnumOptionData>(mode.data);
    ASSERT_EQ(enum_data.enum_values.size(), 3u);
    // Enum values are numbered by position, so "Normal" at index 1 gets value 1 and its string
    // serves as both key and name.
    EXPECT_EQ(enum_data.enum_values[1].value, 1u);
    EXPECT_EQ(enum_data.enum_values[1].key, "Normal");
    EXPECT_EQ(enum_data.enum_values[1].name, "Normal");
    // "hARD" matches "Hard" at index 2, and that parsed default is also the option's current value
    // in the Config.
    EXPECT_EQ(enum_data.default_value, 2u) << "the default matches without case";
    EXPECT_EQ(config.get_option_value("mode"), Value(2u));

    const auto& bare = std::get<vexo::config::EnumOptionData>(schema.options[1].data);
    // With no values list the Enum has no values and its default is index 0.
    EXPECT_TRUE(bare.enum_values.empty());
    EXPECT_EQ(bare.default_value, 0u);

    const auto& number = std::get<vexo::config::NumberOptionData>(schema.options[2].data);
    EXPECT_EQ(number.min, -1.0);
    EXPECT_EQ(number.max, 10.5);
    EXPECT_EQ(number.step, 0.5);
    // The fraction is cut toward zero: 2.7 is kept as 2 here and -2.7 as -2 below.
    EXPECT_EQ(number.precision, 2);
    EXPECT_TRUE(number.percent);
    EXPECT_EQ(number.default_value, 4.0);
    EXPECT_EQ(std::get<vexo::config::NumberOptionData>(schema.options[3].data).precision, -2);

    EXPECT_EQ(config.get_option_value("title"), Value("hello"));
    // A Bool with no default reads back false.
    EXPECT_EQ(config.get_option_value("flag"), Value(false));
}

TEST(ModConfigSchema, EachBadOptionGivesItsCodeAndNamesTheKey) {
    // Each case is one bad option element, the code it must produce and the key the error must
    // name: a non-object reports a missing id, the lowercase "enum" and the unknown "Float" are
    // refused as types, "On" and "on" count as duplicates, and 3e9 and -2147483649.0 lie outside
    // the int32 range of precision.
    const struct {
        json element;
        ModOpenError error;
        const char* param;
    } cases[] = {
        {"just text", ModOpenError::ConfigSchemaFieldMissing, "id"},
        {{{"name", "n"}, {"type", "Bool"}}, ModOpenError::ConfigSchemaFieldMissing, "id"},
        {{{"id", 1}, {"name", "n"}, {"type", "Bool"}}, ModOpenError::ConfigSchemaFieldTypeIncorrect, "id"},
        {{{"id", "a"}, {"type", "Bool"}}, ModOpenError::ConfigSchemaFieldMissing, "name"},
        {option("a", "Bool", {{"description", 3}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "description"},
        {{{"id", "a"}, {"name", "n"}}, ModOpenError::ConfigSchemaFieldMissing, "type"},
        {option("a", "enum"), ModOpenError::ConfigSchemaFieldTypeIncorrect, "type"},
        {option("a", "Float"), ModOpenError::ConfigSchemaFieldTypeIncorrect, "type"},
        {option("a", "Enum", {{"options", {"On", 1}}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "options"},
        {option("a", "Enum", {{"options", {"On", "Off", "on"}}}), ModOpenError::DuplicateEnumStrings, "options"},
        {option("a", "Enum", {{"options", {"On"}}, {"default", 0}}), ModOpenError::ConfigSchemaFieldTypeIncorrect,
         "default"},
        {option("a", "Enum", {{"options", {"On"}}, {"default", "Maybe"}}), ModOpenError::ConfigSchemaDefaultInvalid,
         "default"},
        {option("a", "Number", {{"min", "0"}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "min"},
        {option("a", "Number", {{"step", true}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "step"},
        {option("a", "Number", {{"precision", 3e9}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "precision"},
        {option("a", "Number", {{"precision", -2147483649.0}}), ModOpenError::ConfigSchemaFieldTypeIncorrect,
         "precision"},
        {option("a", "Number", {{"percent", 1}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "percent"},
        {option("a", "Number", {{"default", "5"}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "default"},
        {option("a", "String", {{"default", 5}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "default"},
        {option("a", "Bool", {{"default", 0}}), ModOpenError::ConfigSchemaFieldTypeIncorrect, "default"},
    };
    // Each bad element is placed second, after a valid Bool, so the failure must come from an
    // element other than the first; a fresh Config per case keeps options of earlier cases out.
    for (const auto& c : cases) {
        Config config = Config::make_mod_config();
        const Result result = parse(options({option("first", "Bool"), c.element}), &config);
        EXPECT_EQ(result.error, c.error) << c.element.dump();
        EXPECT_EQ(result.param, c.param) << c.element.dump();
    }
}

TEST(ModConfigSchema, APrecisionAtTheEdgesOfTheRangeIsKept) {
    Config config = Config::make_mod_config();
    // 2147483647.9 is kept as 2147483647 once the fraction is cut, and -2147483648.0 as the int32
    // minimum, written -2147483647 - 1 since the literal 2147483648 does not fit an int.
    ASSERT_EQ(parse(options({option("high", "Number", {{"precision", 2147483647.9}}),
                             option("low", "Number", {{"precision", -2147483648.0}})}),
                    &config)
                  .error,
              ModOpenError::Good);
    EXPECT_EQ(std::get<vexo::config::NumberOptionData>(config.get_schema().options[0].data).precision, 2147483647);
    EXPECT_EQ(std::get<vexo::config::NumberOptionData>(config.get_schema().options[1].data).precision, -2147483647 - 1);
}

// A dependency rule: the id of the source option and the value, or list of values, of it that
// trigger the rule.
json rule(const char* source, const json& matches) { return {{"id", source}, {"matches", matches}}; }

TEST(ModConfigSchema, OptionsDependOnBoolAndEnumSources) {
    Config config = Config::make_mod_config();
    // "advanced" names "mode", which comes after it, and "level" names both, so a rule may refer
    // to a later option.
    const json list = {
        option("advanced", "Bool", {{"hidden_from", rule("mode", {"simple"})}}),
        option("mode", "Enum", {{"options", {"Simple", "Expert", "Custom"}}}),
        option("level", "Number",
               {{"disabled_from", rule("advanced", false)},
                {"hidden_from", rule("mode", {"SIMPLE", "nothing", "Custom"})}}),
    };
    ASSERT_EQ(parse(options(list), &config).error, ModOpenError::Good);
    const auto& schema = config.get_schema();
    // The tables are keyed by option index: matches maps a dependent's index to the source values
    // that trigger it, and dependents maps a source's index (advanced is 0) to the indexes that
    // depend on it.
    EXPECT_EQ(schema.disabled_dependencies.matches.at(2), std::vector<Value>{Value(false)});
    EXPECT_EQ(schema.disabled_dependencies.dependents.at(0), std::set<std::size_t>{2});
    // "SIMPLE" is turned into Simple's index 0 regardless of case.
    EXPECT_EQ(schema.hidden_dependencies.matches.at(2), std::vector<Value>{Value(0u)})
        << "values after a string that names none are dropped";
    EXPECT_EQ(schema.hidden_dependencies.matches.at(0), std::vector<Value>{Value(0u)}) << "a later source is fine";

    // level (index 2) is disabled exactly while advanced holds false, the value named in its rule.
    config.set_option_value("advanced", Value(true));
    EXPECT_FALSE(config.is_option_disabled(2));
    config.set_option_value("advanced", Value(false));
    EXPECT_TRUE(config.is_option_disabled(2));
}

// Only ASCII letters compare without case, in the duplicates check, the default and the
// rules' matches alike; the first of many options and matches is found as well as the last.
TEST(ModConfigSchema, EnumStringsCompareWithoutTheCaseOfAsciiLettersOnly) {
    // "Level 0" to "Level 299" take indexes 0 to 299, so the two accented strings pushed next sit
    // at 300 and 301.
    json many = json::array();
    for (int i = 0; i < 300; ++i) many.push_back("Level " + std::to_string(i));
    many.push_back("\xC3\x84rger");  // "Ärger"
    many.push_back("\xC3\xA4rger");  // "ärger": another string, not a duplicate
    Config config = Config::make_mod_config();
    const json list = {
        option("choice", "Enum", {{"options", many}, {"default", "LEVEL 299"}}),
        option("shown", "Bool", {{"hidden_from", rule("choice", {"level 0", "\xC3\xA4RGER", "LEVEL 299"})}}),
        option("other", "Bool", {{"disabled_from", rule("choice", {"\xC3\x84RGER"})}}),
    };
    ASSERT_EQ(parse(options(list), &config).error, ModOpenError::Good);
    const auto& schema = config.get_schema();
    EXPECT_EQ(std::get<vexo::config::EnumOptionData>(schema.options[0].data).default_value, 299u);
    // "level 0" gives 0, "\xC3\xA4RGER" gives 301 because only its ASCII letters differ in case
    // from "ärger", and "LEVEL 299" gives 299, in the order the rule lists them.
    EXPECT_EQ(schema.hidden_dependencies.matches.at(1), (std::vector<Value>{Value(0u), Value(301u), Value(299u)}));
    // "\xC3\x84RGER" matches "Ärger" at 300, not "ärger" at 301.
    EXPECT_EQ(schema.disabled_dependencies.matches.at(2), std::vector<Value>{Value(300u)});

    many.push_back("level 150");
    // "level 150" repeats "Level 150" from the middle of the list; passing nullptr shows the
    // duplicates check runs without a Config.
    const Result duplicate = parse(options(json::array({option("choice", "Enum", {{"options", many}})})), nullptr);
    EXPECT_EQ(duplicate.error, ModOpenError::DuplicateEnumStrings);
    EXPECT_EQ(duplicate.param, "options");
}

TEST(ModConfigSchema, UnusableDependenciesAreRefused) {
    const struct {
        // Each case holds the extra keys of "dependent", the last of the five options built in the
        // loop: Number and String sources, an unknown source, a rule with no matches, a Bool
        // matched by a string, an Enum list whose first string names no value, an empty list and a
        // rule that is not an object are all refused; the last case has a valid disabled rule, so
        // the hidden rule's code is reported.
        json extra;
        ModOpenError error;
        const char* param;
    } cases[] = {
        {{{"disabled_from", rule("count", 1)}}, ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {{{"disabled_from", rule("text", "x")}}, ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {{{"disabled_from", rule("nobody", true)}}, ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {{{"disabled_from", {{"id", "flag"}}}}, ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {{{"disabled_from", rule("flag", "true")}}, ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {{{"disabled_from", rule("choice", {"nothing", "A"})}}, ModOpenError::DisableOptionDependencyInvalid,
         "disabled_from"},
        {{{"disabled_from", rule("choice", json::array())}}, ModOpenError::DisableOptionDependencyInvalid,
         "disabled_from"},
        {{{"disabled_from", "flag"}}, ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {{{"disabled_from", rule("flag", true)}, {"hidden_from", rule("count", 2)}},
         ModOpenError::HiddenOptionDependencyInvalid, "hidden_from"},
    };
    for (const auto& c : cases) {
        Config config = Config::make_mod_config();
        const json list = {option("flag", "Bool"), option("count", "Number"), option("text", "String"),
                           option("choice", "Enum", {{"options", {"A", "B"}}}), option("dependent", "Bool", c.extra)};
        const Result result = parse(options(list), &config);
        EXPECT_EQ(result.error, c.error) << c.extra.dump();
        EXPECT_EQ(result.param, c.param) << c.extra.dump();
    }
}

TEST(ModConfigSchema, WithoutAConfigOptionsAreCheckedButTheirDependenciesAreNot) {
    const json list = json::array({option("flag", "Bool", {{"hidden_from", rule("nobody", true)}})});
    // Without a Config a rule naming an absent option passes, yet a bad field of the option itself
    // still fails; with a Config the same list fails on the rule.
    EXPECT_EQ(parse(options(list), nullptr).error, ModOpenError::Good);
    EXPECT_EQ(parse(options(json::array({option("bad", "Number", {{"min", "0"}})})), nullptr).error,
              ModOpenError::ConfigSchemaFieldTypeIncorrect);
    Config config = Config::make_mod_config();
    EXPECT_EQ(parse(options(list), &config).error, ModOpenError::HiddenOptionDependencyInvalid);
}

}  // namespace
