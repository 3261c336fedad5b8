// The level's path entries and the start of a path: selection by key (first match), by
// trigger row (last match, the second key and id first) and by name; an entry list the
// cache cannot bring in, or shorter than its count, reads as what it holds; a start fills
// the current path record (times from the items and colour keys, requested and
// unrequested starts, relative references) or fails without reading an unconverted path;
// and the small accessors over the level data and the loaded path.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camera_path_fixture.hpp"
#include "game/functions.hpp"
#include "world/large_records.hpp"
#include "world/object_records.hpp"

namespace path_entries_test {
namespace {

using namespace camera_path_fixture;
namespace seq = game::sequence;

// Exercises the sequence record's path entry routines over a level installed by the camera path
// fixture, whose request log and cache_refuses switch stand in for the cache. The selection
// routines only mark an entry pending in the record. Starting an index brings in the list and the
// converted path, then fills in times, routines, anchor and flags. Entries are installed as {scene
// id, second key, key, flags, name, aspect}, with one stored path per entry, and the record's
// fields are read back through field, field_s and field_f.
constexpr std::uint32_t name_at = 0x80280000;
constexpr std::uint32_t row_at = 0x80280100;
constexpr std::uint32_t object_at = 0x80281000;
constexpr std::uint32_t lead_at = 0x80282000;
// This address holds a double that a start relative to an object adds to the object's heading.
constexpr std::uint32_t follow_yaw_offset = 0x801146E8;

// The eye runs from (0,0,0) to (10,0,0) and the target from (0,0,5) to (0,0,6), with the last keys
// given. A start sums the last eye keys into the window end.
StoredItem item_ending_at(float last_eye_key, float last_target_key) {
    return {{0, 0, 0, 10, 0, 0}, {0, last_eye_key}, {0, 0, 5, 0, 0, 6}, {0, last_target_key}, 0, 0};
}

Words two_item_path() {
    StoredTracks tracks;
    // Colour elements are five floats each. Their fifth values, -2 and 9, become the earliest and
    // end times of a start.
    tracks.colour = array_block(20, 2, floats({1, 1, 1, 0, -2, 0, 0, 0, 1, 9}));
    tracks.track3 = array_block(8, 1, floats({0.5f, 0}));
    return stored_path({item_ending_at(3, 2), item_ending_at(4, 5)}, tracks);
}

Words plain_path() { return stored_path({item_ending_at(2, 2)}, {}); }

class PathEntriesTest : public CameraPathTest {
protected:
    // Writes the text followed by a zero byte.
    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    // A trigger row keeps the second key at +4, the key at +8 and the id at +10, each as 16 bits.
    void put_row(std::uint16_t second_key, std::uint16_t key, std::uint16_t id) {
        put_u16(row_at + 4, second_key);
        put_u16(row_at + 8, key);
        put_u16(row_at + 10, id);
    }
    std::int32_t select(std::uint32_t key) {
        call(game::current_rec_select_entry, {key});
        return static_cast<std::int32_t>(v0());
    }
    std::uint32_t start(std::int32_t index) {
        call(game::current_rec_start_entry, {index});
        return v0();
    }
};

TEST_F(PathEntriesTest, SelectingByKeyTakesTheFirstMatchAndOnlyMarksItPending) {
    install_level(
        {{11, 0, 5, 0}, {12, 0, 7, 0}, {13, 0, 7, 0}, {14, 0, 8, game::camera_path::path_entry::relative_to_lead}},
        {plain_path(), plain_path(), plain_path(), plain_path()});
    // A nonzero caption count shows that selecting clears it, even when no entry matches.
    put_u32(record + seq::caption_count, 3);
    // Key 7 matches entries 1 and 2. The first wins, and the returned 12 is its scene id.
    EXPECT_EQ(select(7), 12);
    EXPECT_EQ(field_s(seq::pending_id), 1);
    EXPECT_EQ(field(seq::request_pending), 1u);
    EXPECT_EQ(field(seq::selected_entry), 7u);
    EXPECT_EQ(field(seq::caption_count), 0u);
    EXPECT_EQ(field(seq::active), 0u) << "nothing starts here";
    ASSERT_FALSE(requests.empty());
    // The entry list is requested under path_base plus the list offset, with kind 51, no
    // conversion, and waiting.
    EXPECT_EQ(requests.back().key, path_base + u32_at(path_table + 4));
    EXPECT_EQ(requests.back().kind, 51u);
    EXPECT_EQ(requests.back().convert, 0u);
    EXPECT_EQ(requests.back().wait, 1u);

    EXPECT_EQ(select(8), 12) << "a relative entry leaves the selected id as it was";
    EXPECT_EQ(field_s(seq::pending_id), 3);

    put_u32(record + seq::caption_count, 2);
    EXPECT_EQ(select(99), 12);
    EXPECT_EQ(field_s(seq::pending_id), 3) << "no match leaves the record";
    EXPECT_EQ(field(seq::caption_count), 0u);
}

TEST_F(PathEntriesTest, NothingIsSelectedWhileTriggersAreOff) {
    install_level({{11, 4, 5, 0, "gate"}}, {plain_path()});
    // With selection disabled, the key select returns 0 rather than the record's switch scene 77,
    // and none of the four routines marks anything.
    put_u32(seq::selection_enabled, 0);
    put_u32(record + seq::switch_scene, 77);
    EXPECT_EQ(select(5), 0);
    put_row(4, 5, 11);
    call(game::current_rec_find_entry2, {0, row_at});
    put_text(name_at, "gate");
    call(game::current_rec_select_by_name, {name_at});
    call(game::current_rec_select_if_enabled, {5});
    EXPECT_EQ(field_s(seq::pending_id), -1);
    EXPECT_EQ(field(seq::request_pending), 0u);
    EXPECT_TRUE(requests.empty());
}

TEST_F(PathEntriesTest, ATriggerRowMatchesOnSecondKeyAndIdBeforeKeyAndTheLastMatchWins) {
    install_level({{20, 4, 9, 0}, {21, 0, 9, 0}, {22, 4, 1, 0}, {21, 0, 9, 0}, {23, 6, 9, 0}},
                  {plain_path(), plain_path(), plain_path(), plain_path(), plain_path()});
    put_row(4, 9, 20);  // entry 0 matches on second key and id; 1, 3 and 4 only on the key
    call(game::current_rec_find_entry2, {object_at, row_at});
    EXPECT_EQ(field_s(seq::pending_id), 0);
    EXPECT_EQ(field(seq::follow_object), object_at);
    EXPECT_EQ(field(seq::switch_scene), 20u);
    EXPECT_EQ(field(seq::request_pending), 1u);

    put_u32(record + seq::selected_entry, 0x55);
    put_row(4, 9, 99);  // no second-key match: the last key match
    call(game::current_rec_find_entry2, {0, row_at});
    EXPECT_EQ(field_s(seq::pending_id), 4);
    EXPECT_EQ(field(seq::follow_object), 0u);
    // A trigger row match writes pending_id, follow_object and switch_scene, but leaves
    // selected_entry alone.
    EXPECT_EQ(field(seq::selected_entry), 0x55u) << "the key word is not written";

    put_row(4, 3, 99);
    call(game::current_rec_find_entry2, {object_at, row_at});
    EXPECT_EQ(field_s(seq::pending_id), 4) << "no match leaves the record";
    // follow_object keeps its 0 even though object_at was passed, because no entry matched.
    EXPECT_EQ(field(seq::follow_object), 0u);
}

TEST_F(PathEntriesTest, SelectingByNameTakesTheFirstEqualName) {
    install_level({{30, 0, 2, 0, "intro"}, {31, 0, 3, 0, "outro"}, {32, 0, 4, 0, "outro"}},
                  {plain_path(), plain_path(), plain_path()});
    put_text(name_at, "outro");
    call(game::current_rec_select_by_name, {name_at});
    EXPECT_EQ(field_s(seq::pending_id), 1);
    EXPECT_EQ(field(seq::selected_entry), 3u);
    EXPECT_EQ(field(seq::switch_scene), 31u);
    // A prefix of a name does not match; names are compared whole.
    put_text(name_at, "outr");
    put_s32_at(record + seq::pending_id, -1);
    call(game::current_rec_select_by_name, {name_at});
    EXPECT_EQ(field_s(seq::pending_id), -1);
}

TEST_F(PathEntriesTest, AListTheCacheRefusesOrALevelWithoutPathsHoldsNoEntry) {
    install_level({{11, 0, 5, 0}}, {plain_path()});
    // While the list cannot be brought in, neither the key select nor the trigger row finds an
    // entry.
    cache_refuses = true;
    EXPECT_EQ(select(5), 0);
    EXPECT_EQ(field_s(seq::pending_id), -1);
    put_row(0, 5, 0);
    call(game::current_rec_find_entry2, {0, row_at});
    EXPECT_EQ(field_s(seq::pending_id), -1);

    cache_refuses = false;
    // A zero entry table means the level has no paths, and then a start fails too.
    put_u32(game::world::record + game::world::level_load::entry18_table, 0);
    EXPECT_EQ(select(5), 0);
    EXPECT_EQ(field_s(seq::pending_id), -1);
    EXPECT_EQ(start(0), 0u);
}

TEST_F(PathEntriesTest, EntriesBeyondTheLoadedListAreNotRead) {
    install_level({{11, 0, 5, 0}, {12, 0, 6, 0}}, {plain_path(), plain_path()});
    const std::uint32_t list_end = u32_at(path_table + 8);
    put_u32(path_table + 8, list_end - 1);  // the list one byte short of its second entry
    select(6);
    EXPECT_EQ(field_s(seq::pending_id), -1);
    put_u32(path_table + 8, list_end);
    select(6);
    EXPECT_EQ(field_s(seq::pending_id), 1);
}

TEST_F(PathEntriesTest, ARequestedStartRunsFromTheEarliestColourKeyWithItsRoutines) {
    // Entry 1 carries flags 0x8, aspect 1.75 and the two-item path with its colour track.
    install_level({{40, 0, 1, 0}, {41, 0, 17, 0x8, "second", 1.75f}}, {plain_path(), two_item_path()});
    select(17);
    // Two pending completion routines move into the clear routine and the window-close routine on
    // start.
    put_u32(record + seq::completion_routines, 0x00401000);
    put_u32(record + seq::completion_routines + 4, 0x00402000);
    put_u32(record + seq::player_return_done, 1);
    EXPECT_EQ(start(field_s(seq::pending_id)), 1u);

    ASSERT_EQ(requests.size(), 3u) << "list, path, list again";
    EXPECT_EQ(requests[1].convert, game::camera_path::convert_routine);
    EXPECT_EQ(requests[1].key, path_base + u32_at(path_table + 12));
    EXPECT_EQ(requests[2].convert, 0u);
    EXPECT_NE(field(seq::data_handle), 0u);
    EXPECT_EQ(field(seq::data), u32_at(field(seq::data_handle)));
    EXPECT_EQ(field_f(seq::window_start), 0.0f);
    EXPECT_EQ(field_f(seq::window_end), 7.0f) << "the last eye keys 3 and 4";
    EXPECT_EQ(field_f(seq::earliest_time), -2.0f);
    EXPECT_EQ(field_f(seq::end_time), 9.0f);
    // A requested start runs from the earliest colour key -2, and time, previous time and first
    // time all begin there.
    EXPECT_EQ(field_f(seq::time), -2.0f);
    EXPECT_EQ(field_f(seq::previous_time), -2.0f);
    EXPECT_EQ(field_f(seq::first_time), -2.0f);
    EXPECT_EQ(field(seq::entry_key), 17u);
    EXPECT_EQ(field_f(seq::entry_aspect), 1.75f);
    EXPECT_EQ(field(seq::selected_entry), 17u);
    EXPECT_EQ(field(seq::active), 1u);
    EXPECT_EQ(field(seq::triggered), 0u);
    EXPECT_EQ(field(seq::save_player_place), 1u);
    EXPECT_EQ(field(seq::player_return_done), 0u);
    EXPECT_EQ(field(seq::clear_routine), 0x00401000u);
    EXPECT_EQ(field(seq::window_close_routine), 0x00402000u);
    EXPECT_EQ(field(seq::completion_routines), 0u);
    // return_player takes the entry's flags value 0x8.
    EXPECT_EQ(field(seq::return_player), 8u);

    call(game::current_rec_total_time, {});
    EXPECT_EQ(f0(), 7.0f);
}

TEST_F(PathEntriesTest, AnUnrequestedStartJumpsToZeroAndKeepsTheKeyOfALowEntryAsItWas) {
    install_level({{40, 0, 9, 0}, {41, 0, 2, 0}}, {plain_path(), two_item_path()});
    put_u32(record + seq::entry_key, 9);
    put_u32(record + seq::player_return_done, 1);
    EXPECT_EQ(start(1), 1u);
    EXPECT_EQ(field_f(seq::time), 0.0f);
    EXPECT_EQ(field_f(seq::earliest_time), -2.0f);
    EXPECT_EQ(field(seq::selected_entry), 9u) << "keys below 3 keep the previous entry's";
    EXPECT_EQ(field(seq::save_player_place), 0u);
    EXPECT_EQ(field(seq::player_return_done), 1u);

    EXPECT_EQ(start(0), 1u);
    EXPECT_EQ(field(seq::selected_entry), 9u);
}

TEST_F(PathEntriesTest, RelativePathsTakeTheirReference) {
    install_level({{1, 0, 5, game::camera_path::path_entry::relative_to_object},
                   {2, 0, 6, game::camera_path::path_entry::relative_to_lead}},
                  {plain_path(), plain_path()});
    // The object's heading 0.25 plus the 0.5 offset gives 0.75 in the anchor's fourth word. The
    // anchor's first three words take the object's position.
    put_f64(follow_yaw_offset, 0.5);
    put_f32(object_at + game::object::position, 1.0f);
    put_f32(object_at + game::object::position + 4, 2.0f);
    put_f32(object_at + game::object::position + 8, 3.0f);
    put_f32(object_at + game::object::heading, 0.25f);
    put_u32(record + seq::follow_object, object_at);
    ASSERT_EQ(start(0), 1u);
    EXPECT_EQ(field_f(seq::anchor), 1.0f);
    EXPECT_EQ(field_f(seq::anchor + 8), 3.0f);
    EXPECT_EQ(field_f(seq::anchor + 12), 0.75f);

    ASSERT_EQ(start(1), 1u);
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(field_f(seq::anchor + 4 * k), 0.0f) << "no large record";

    // Once a lead record heads the large record list, its position and its heading, without the
    // yaw offset, become the anchor.
    put_u32(game::bigrec::list_head, lead_at);
    put_f32(lead_at + game::bigrec::pos + 4, -4.0f);
    put_f32(lead_at + game::bigrec::heading, 1.5f);
    ASSERT_EQ(start(1), 1u);
    EXPECT_EQ(field_f(seq::anchor + 4), -4.0f);
    EXPECT_EQ(field_f(seq::anchor + 12), 1.5f);
}

TEST_F(PathEntriesTest, APathThatDoesNotConvertOrLoadStartsNothing) {
    StoredItem short_keys = item_ending_at(3, 3);
    // Dropping the last eye key leaves fewer keys than points, so the conversion refuses this
    // path.
    short_keys.eye_keys.pop_back();
    install_level({{1, 0, 5, 0}, {2, 0, 6, 0}}, {plain_path(), stored_path({short_keys}, {})});
    ASSERT_EQ(start(0), 1u);
    EXPECT_EQ(start(1), 0u);
    EXPECT_EQ(field(seq::active), 0u) << "the running path was released first";
    EXPECT_EQ(field(seq::data), 0u);

    cache_refuses = true;
    EXPECT_EQ(start(0), 0u);
    cache_refuses = false;
    // Indices below zero, or at or past the entry count, start nothing.
    for (std::int32_t index : {-1, 2, 100}) EXPECT_EQ(start(index), 0u) << index;
}

TEST_F(PathEntriesTest, AccessorsOfTheLevelDataAndTheLoadedPath) {
    install_level({{1, 0, 5, 0}, {2, 0, 6, 0}}, {plain_path(), two_item_path()});
    call(game::current_rec_list_count, {});
    EXPECT_EQ(v0(), 2u);
    call(game::current_rec_list_load, {});
    EXPECT_NE(v0(), 0u);
    // The list handle's word is the list's key taken from the level data.
    EXPECT_EQ(u32_at(v0()), path_base + u32_at(path_table + 4));

    ASSERT_EQ(start(1), 1u);
    call(game::current_rec_item_count, {});
    EXPECT_EQ(v0(), 2u);
    // Table a is the eye table and table b the target table. Each has an 8-byte head and 36-byte
    // entries, so entry 1's key sits at 8 + 36 + key.
    call(game::current_rec_item_table_a, {1});
    const std::uint32_t eye = v0();
    EXPECT_EQ(f32_at(eye + 8 + 36 + game::spline_table::key), 4.0f);
    call(game::current_rec_item_table_b, {1});
    EXPECT_EQ(f32_at(v0() + 8 + 36 + game::spline_table::key), 5.0f);
    call(game::current_rec_item, {1});
    // The item's first word is its chunk count of 3: eye, target and holds.
    EXPECT_EQ(u32_at(v0()), 3u);
    call(game::current_rec_item_hold_eye, {0});
    EXPECT_EQ(v0(), 0u);
    call(game::current_rec_colour_track, {});
    // Array blocks keep their element count at +4 and their elements from +8.
    EXPECT_EQ(u32_at(v0() + 4), 2u);
    call(game::current_rec_track3, {});
    EXPECT_EQ(f32_at(v0() + 8), 0.5f);
    call(game::current_rec_track4, {});
    EXPECT_EQ(u32_at(v0() + 4), 0u);

    // No list chunk: no request at all.
    requests.clear();
    put_u32(path_base, 0);
    put_u32(game::world::record + game::world::level_load::entry18_address, 0);
    put_u32(path_table + 4, 0);
    call(game::current_rec_list_load, {});
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(requests.empty());
}

TEST_F(PathEntriesTest, SplineTermsAndChainRows) {
    // The term routines read two globals, and both are set to 1.0 here.
    put_f32(0x80114870, 1.0f);
    put_f32(0x80114874, 1.0f);
    struct Case {
        float a, b, t, curvature, linear;
    };
    // The linear term is a + (b − a)·t: 2 at t=0, 3 at t=1, and 2 + 2·0.5 = 3 for a=2, b=4. The
    // curvature term is 0 at both ends. At t=0.5 it weighs b and a each by 0.125 − 0.5 = −0.375,
    // giving −2.25.
    const Case cases[] = {
        {2.0f, 3.0f, 0.0f, 0.0f, 2.0f},
        {2.0f, 3.0f, 1.0f, 0.0f, 3.0f},
        {2.0f, 4.0f, 0.5f, (0.125f - 0.5f) * 4.0f + (0.125f - 0.5f) * 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        set_f12(c.a);
        set_f14(c.b);
        // t is passed as its raw float bits in the third integer argument, with a and b in f12 and
        // f14.
        call(game::spline_curv_term, {0, 0, std::bit_cast<std::uint32_t>(c.t)});
        EXPECT_FLOAT_EQ(f0(), c.curvature) << c.t;
        set_f12(c.a);
        set_f14(c.b);
        call(game::spline_linear_term, {0, 0, std::bit_cast<std::uint32_t>(c.t)});
        EXPECT_FLOAT_EQ(f0(), c.linear) << c.t;
    }
    struct Row {
        std::uint8_t kind, sub_kind;
        std::uint32_t chain;
    };
    // Rows whose kind and sub kind are (9,4), (1,5) or (10,3) are chains. Rows with (9,5), (1,4)
    // or (2,5) are not.
    for (const Row& r : {Row{9, 4, 1}, Row{1, 5, 1}, Row{10, 3, 1}, Row{9, 5, 0}, Row{1, 4, 0}, Row{2, 5, 0}}) {
        put_u8(row_at + 0x15, r.kind);
        put_u8(row_at + 0x16, r.sub_kind);
        call(game::level_row_is_chain, {row_at});
        EXPECT_EQ(v0(), r.chain) << int(r.kind) << "," << int(r.sub_kind);
    }
}

}  // namespace
}  // namespace path_entries_test
