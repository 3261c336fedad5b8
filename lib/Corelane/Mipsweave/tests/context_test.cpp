/*
 * Checks Context's default flags, its add_ helpers and its move, and the mod-code hash. Each test
 * reads back the vectors and name-to-index maps the helpers fill, including what happens on
 * repeated names and unknown indices.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "mipsweave/context.hpp"

namespace {

using namespace Mipsweave;

// Raw characters of the text with no terminator, used as hash input.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Context, StartsEmptyWithItsDefaultFlags) {
    const Context context;
    EXPECT_FALSE(context.reference_sections_relocatable);
    EXPECT_TRUE(context.skip_reloc_symbol_validation);
    EXPECT_FALSE(context.lookup_all_calls);
    EXPECT_FALSE(context.trace_calls);
}

// A repeated name returns false and adds nothing. Each new dependency also gets an entry in both
// per-dependency maps, so their sizes follow the dependency count.
TEST(Context, ADependencyIsAddedOnce) {
    Context context;
    EXPECT_TRUE(context.add_dependency("a"));
    EXPECT_TRUE(context.add_dependency("b"));
    EXPECT_FALSE(context.add_dependency("a"));
    EXPECT_EQ(context.dependencies, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(context.dependency_index_by_name.at("b"), 1u);
    EXPECT_EQ(context.import_index_by_name.size(), 2u);
    EXPECT_EQ(context.dependency_event_index_by_name.size(), 2u);
}

// Every call appends an import, even a repeat, so there are three entries. Each dependency's name
// map keeps the latest index: "f" for dependency 1 points at 1, and for dependency 0 at 2.
TEST(Context, ImportsAreIndexedPerDependencyAndARepeatedNameTakesTheNewIndex) {
    Context context;
    context.add_dependency("a");
    context.add_dependency("b");
    context.add_import("f", 1);
    context.add_import("f", 1);
    context.add_import("f", 0);
    ASSERT_EQ(context.imports.size(), 3u);
    EXPECT_EQ(context.imports[0].section_index, section_index_import);
    EXPECT_EQ(context.import_index_by_name[1].at("f"), 1u);
    EXPECT_EQ(context.import_index_by_name[0].at("f"), 2u);
}

// A known name returns its existing index. An unknown dependency index (1, where only 0 exists)
// returns false and leaves both the out index and the list untouched.
TEST(Context, DependencyEventsAreFoundAgainByName) {
    Context context;
    context.add_dependency("a");
    std::size_t index = 99;
    EXPECT_TRUE(context.add_dependency_event("e", 0, index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(context.add_dependency_event("f", 0, index));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(context.add_dependency_event("e", 0, index));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(context.dependency_events.size(), 2u);
    index = 99;
    EXPECT_FALSE(context.add_dependency_event("g", 1, index));
    EXPECT_EQ(index, 99u);
    EXPECT_EQ(context.dependency_events.size(), 2u);
}

// add_event does not merge names, and add_callback(1, 4) ties the second event to function 4.
TEST(Context, EventsWithOneNameAreTwoEvents) {
    Context context;
    context.add_event("tick");
    context.add_event("tick");
    ASSERT_EQ(context.events.size(), 2u);
    EXPECT_EQ(context.events[1].section_index, section_index_event);
    EXPECT_TRUE(context.add_callback(1, 4));
    EXPECT_EQ(context.callbacks[0].dependency_event_index, 1u);
    EXPECT_EQ(context.callbacks[0].function_index, 4u);
}

// Both vectors of the moved-from context are checked to be empty after move assignment.
TEST(Context, MovingLeavesTheSourceEmpty) {
    Context source;
    source.add_dependency("a");
    source.functions.resize(2);
    Context target;
    target = std::move(source);
    EXPECT_EQ(target.dependencies.size(), 1u);
    EXPECT_EQ(target.functions.size(), 2u);
    EXPECT_TRUE(source.functions.empty());
    EXPECT_TRUE(source.dependencies.empty());
}

// Empty input gives the starting value. Code and symbols are hashed as one stream, so moving a
// byte across the split ("foo"+"bar" and "fo"+"obar") keeps the hash, while swapping the two
// inputs changes it.
TEST(ModCodeHash, IsFnv1aOverCodeThenSymbols) {
    EXPECT_EQ(hash_mod_code({}, {}), 0xcbf29ce484222325ull);
    EXPECT_EQ(hash_mod_code(bytes("a"), {}), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hash_mod_code({}, bytes("foobar")), 0x85944171f73967e8ull);
    EXPECT_EQ(hash_mod_code(bytes("foo"), bytes("bar")), hash_mod_code(bytes("fo"), bytes("obar")));
    EXPECT_NE(hash_mod_code(bytes("foo"), bytes("bar")), hash_mod_code(bytes("bar"), bytes("foo")));
}

}  // namespace
