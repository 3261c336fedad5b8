// Sound lists on the game's list record, with a fake sound server behind the real request
// functions: plays hand out handles, stops end them, and the handle count reports them.

#include <bit>
#include <set>

#include "../../core/game_records.hpp"
#include "../../core/list_records.hpp"
#include "../sound_list_records.hpp"
#include "server_fixture.hpp"

namespace sound_test {
namespace {

namespace sl = game::snd_list;

// Drives the sound-list routines (init, add, update, pause, resume, remove, stop-all and the
// conditional play) on the game's list record. The three server entry points are replaced by fakes
// that share one set of live handles. A play appends its arguments to plays and hands out the next
// handle, a stop records the handle and erases it, and the handle count reports 1 only for a
// handle still in the set. A test ends a sound by erasing its handle from that set. SetUp runs
// snd_list_init first, so each test starts with the nodes freshly listed.
constexpr std::uint32_t list = sl::game_list;
// Setting this word makes the request gate refuse plays, but the list routines still take a node,
// as the refused-play test shows.
constexpr std::uint32_t reset_pending = game::game_record::address + game::game_record::reset_pending;
// Scratch positions, three floats (12 bytes) per index; add writes index i's position at positions
// + 12 * i.
constexpr std::uint32_t positions = 0x80300000;
// Given as the source of every added node; resume passes the same value on to the server again.
constexpr std::uint32_t sound_lists_source = 0x80300800;

// One captured server play: argument 1 is the id, arguments 2 and 3 are x and y, and the first
// three stack words are z, source and owner.
struct Play {
    std::int32_t id;
    float x, y, z;
    std::uint32_t source;
    std::int32_t owner;
};

class SoundListTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Argument 0 is skipped, so the fake reads from argument 1 on; z, source and owner arrive
        // on the stack.
        fake(game::snd_server_main, [this](std::uint8_t* r, MipsContext* c) {
            plays.push_back({static_cast<std::int32_t>(vexo::arg_u32(c, 1)), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                             std::bit_cast<float>(vexo::arg_u32(c, 3)), std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0)),
                             vexo::stack_arg_u32(r, c, 1), static_cast<std::int32_t>(vexo::stack_arg_u32(r, c, 2))});
            // Handles count up from last_handle, so the first play of a test gets 101 and no
            // handle is reused within a test; after three plays, a resume hands out 104 to 106.
            active.insert(++last_handle);
            vexo::return_s32(c, last_handle);
        });
        fake(game::snd_server_stop_handle, [this](std::uint8_t*, MipsContext* c) {
            const auto handle = static_cast<std::int32_t>(vexo::arg_u32(c, 1));
            stops.push_back(handle);
            // Returns 1 when the handle was live and 0 otherwise, which includes the -1 of a node
            // without a sound.
            vexo::return_s32(c, static_cast<std::int32_t>(active.erase(handle)));
        });
        fake(game::snd_server_handle_count, [this](std::uint8_t*, MipsContext* c) {
            // 1 for a live handle, 0 once a test or a stop has erased it; update relies on this
            // answer to find ended sounds.
            vexo::return_s32(c, static_cast<std::int32_t>(active.count(static_cast<std::int32_t>(vexo::arg_u32(c, 1)))));
        });
        // Places the game's node array on the free list; the counts checked below start from this
        // state.
        call(game::snd_list_init, {list, sl::game_nodes, sl::game_node_count});
    }

    // Adds sound `id` at position (i, 2i, 3i) following `source`.
    std::uint32_t add(std::int32_t id, std::uint32_t i, std::int32_t owner = -1) {
        const std::uint32_t pos = positions + 12 * i;
        put_f32(pos, static_cast<float>(i));
        put_f32(pos + 4, static_cast<float>(2 * i));
        put_f32(pos + 8, static_cast<float>(3 * i));
        // Owner defaults to -1; v0 is the node taken from the free list, or 0 once none is left.
        call(game::snd_list_add, {list, id, pos, sound_lists_source, owner});
        return v0();
    }

    std::int32_t handle(std::uint32_t node) const { return s32_at(node + sl::node::handle); }
    std::int32_t id(std::uint32_t node) const { return s32_at(node + sl::node::sound_id); }
    // The counts kept in the list headers, read directly rather than by walking the lists.
    std::uint32_t active_count() const { return u32_at(list + sl::active_list + game::intrusive_list::count); }
    std::uint32_t free_count() const { return u32_at(list + sl::free_list + game::intrusive_list::count); }

    std::vector<Play> plays;
    std::vector<std::int32_t> stops;
    // Handles the fake server treats as playing; erasing one simulates a sound that ended by
    // itself.
    std::set<std::int32_t> active;
    std::int32_t last_handle = 100;
};

TEST_F(SoundListTest, AddPlaysAndKeepsTheSoundUntilTheNodesRunOut) {
    const std::uint32_t first = add(0x1234, 1, 9);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(handle(first), 101);
    EXPECT_EQ(id(first), 0x1234);
    // The node keeps its own copy of the position: the z of index 1 is 3.
    EXPECT_EQ(f32_at(first + sl::node::position + 8), 3.0f);
    EXPECT_EQ(u32_at(first + sl::node::source), sound_lists_source);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].id, 0x1234);
    EXPECT_EQ(plays[0].y, 2.0f);
    EXPECT_EQ(plays[0].source, sound_lists_source);
    EXPECT_EQ(plays[0].owner, 9);

    // Fills the remaining nodes, so the next add finds the free list empty: it returns 0 and makes
    // no play, which leaves plays at one per node.
    for (std::uint32_t i = 2; i <= sl::game_node_count; ++i) EXPECT_NE(add(5, i), 0u) << i;
    EXPECT_EQ(add(5, 16), 0u);
    EXPECT_EQ(plays.size(), sl::game_node_count);
    EXPECT_EQ(active_count(), sl::game_node_count);
    EXPECT_EQ(free_count(), 0u);
}

TEST_F(SoundListTest, RefusedPlayLeavesAnActiveNodeWithoutHandle) {
    // With a reset pending the play is refused, yet the node is still taken and keeps the id, with
    // a handle of -1.
    put_u32(reset_pending, 1);
    const std::uint32_t node = add(77, 1);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(handle(node), -1);
    EXPECT_EQ(id(node), 77);
    EXPECT_TRUE(plays.empty());
    EXPECT_EQ(active_count(), 1u);
}

TEST_F(SoundListTest, UpdateMarksEndedSoundsAndLeavesThemActive) {
    const std::uint32_t a = add(3, 1);
    const std::uint32_t b = add(4, 2);
    // The sound ends on the server side only; update then reads a count of 0 for handle 101 and
    // writes -1 to both handle and id, without moving the node to the free list.
    active.erase(handle(a));
    call(game::snd_list_update, {list});
    EXPECT_EQ(handle(a), -1);
    EXPECT_EQ(id(a), -1);
    EXPECT_EQ(handle(b), 102);
    EXPECT_EQ(id(b), 4);
    EXPECT_EQ(active_count(), 2u);
}

TEST_F(SoundListTest, PauseAndResumeRestartEveryActiveNodeWithoutOwner) {
    const std::uint32_t a = add(3, 1, 7);
    const std::uint32_t b = add(0x10004, 2, 8);
    const std::uint32_t ended = add(5, 3);
    active.erase(handle(ended));
    call(game::snd_list_update, {list});
    plays.clear();

    call(game::snd_list_pause_all, {list});
    EXPECT_EQ(v0(), 1u);
    // Pause stops each active node in list order, including the ended one with its handle of -1,
    // and leaves the handles in the nodes.
    EXPECT_EQ(stops, (std::vector<std::int32_t>{101, 102, -1}));
    EXPECT_TRUE(active.empty());
    EXPECT_EQ(u32_at(list + sl::paused), 1u);
    call(game::snd_list_update, {list});  // paused: nothing is marked ended
    EXPECT_EQ(handle(a), 101);
    EXPECT_EQ(id(b), 0x10004);

    // Resume plays each active node again in list order, with owner -1 and the list's source, and
    // stores the new handles 104 to 106, because 101 to 103 were already used.
    call(game::snd_list_resume_all, {list});
    EXPECT_EQ(u32_at(list + sl::paused), 0u);
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].id, 3);
    EXPECT_EQ(plays[1].id, 4);   // the s16 of the id word
    EXPECT_EQ(plays[2].id, -1);  // an ended node asks for sound id -1
    for (const Play& p : plays) {
        EXPECT_EQ(p.owner, -1);
        EXPECT_EQ(p.source, sound_lists_source);
    }
    // Positions come from the node's copy: the z of index 2 is 6.
    EXPECT_EQ(plays[1].z, 6.0f);
    EXPECT_EQ(handle(a), 104);
    EXPECT_EQ(handle(b), 105);
    EXPECT_EQ(handle(ended), 106);
}

TEST_F(SoundListTest, RemoveStopsAndFreesOnlyActiveNodes) {
    const std::uint32_t a = add(3, 1);
    const std::uint32_t b = add(4, 2);
    // Remove stops the handle and returns 1; the node leaves the active list with its words
    // untouched.
    call(game::snd_list_remove, {list, a});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(stops, (std::vector<std::int32_t>{101}));
    EXPECT_EQ(handle(a), 101);  // the node's words stay as they were
    EXPECT_EQ(active_count(), 1u);

    // A node already freed, a null pointer and a node that was never added (index 14 of the array)
    // are each refused with 0 and no stop.
    for (std::uint32_t node : {a, 0u, sl::game_nodes + sl::node::size * 14}) {
        call(game::snd_list_remove, {list, node});
        EXPECT_EQ(v0(), 0u) << std::hex << node;
    }
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_EQ(handle(b), 102);
}

TEST_F(SoundListTest, StopAllStopsAndFreesEveryNodeButKeepsThePausedWord) {
    const std::uint32_t a = add(3, 1);
    const std::uint32_t b = add(4, 2);
    call(game::snd_list_pause_all, {list});
    // Pause already stopped both handles; stop-all stops them again, from the handle words that
    // pause left in the nodes.
    stops.clear();
    call(game::snd_list_stop_all, {list});
    EXPECT_EQ(stops, (std::vector<std::int32_t>{101, 102}));
    for (std::uint32_t node : {a, b}) {
        EXPECT_EQ(handle(node), -1);
        EXPECT_EQ(id(node), -1);
    }
    EXPECT_EQ(active_count(), 0u);
    EXPECT_EQ(free_count(), sl::game_node_count);
    EXPECT_EQ(u32_at(list + sl::paused), 1u);
}

TEST_F(SoundListTest, ConditionalPlayFollowsTheViewRecord) {
    constexpr std::uint32_t view_record = 0x8015ADB4;
    constexpr std::uint32_t view_mode = 0x8015ADD0;
    constexpr std::uint32_t record = 0x80310000;
    constexpr std::uint32_t range = 0x80310100;
    // The record's position is (10, 0, 0) at +0x08, and its word at +0x18 points to a record whose
    // +0x1C holds 5.
    put_f32(record + 0x08, 10.0f);
    put_f32(record + 0x0C, 0.0f);
    put_f32(record + 0x10, 0.0f);
    put_u32(record + 0x18, range);
    put_f32(range + 0x1C, 5.0f);
    put_f32(positions + 4, 0.0f);
    put_f32(positions + 8, 0.0f);

    struct Case {
        std::uint32_t record, mode;
        float x;
        std::uint32_t reset;
        bool plays;
    };
    // No record refuses. Mode 1 plays at distance 90. Mode 2 plays at distance 4 but not at 5, the
    // range value. Mode 3 refuses even at distance 0. A pending reset refuses even mode 1.
    const Case cases[] = {
        {0, 1, 10.0f, 0, false},       {record, 1, 100.0f, 0, true}, {record, 2, 6.0f, 0, true},
        {record, 2, 5.0f, 0, false},   {record, 3, 10.0f, 0, false}, {record, 1, 10.0f, 1, false},
    };
    for (const Case& c : cases) {
        plays.clear();
        put_u32(view_record, c.record);
        put_u32(view_mode, c.mode);
        put_u32(reset_pending, c.reset);
        put_f32(positions, c.x);
        call(game::snd_play_conditional, {positions});
        ASSERT_EQ(plays.size(), c.plays ? 1u : 0u) << "mode " << c.mode << " x " << c.x;
        if (c.plays) {
            // The conditional play passes the given position with source 0 and owner -1.
            EXPECT_EQ(plays[0].id, 0x3A84);
            EXPECT_EQ(plays[0].x, c.x);
            EXPECT_EQ(plays[0].owner, -1);
            EXPECT_EQ(plays[0].source, 0u);
        }
    }
}

}  // namespace
}  // namespace sound_test
