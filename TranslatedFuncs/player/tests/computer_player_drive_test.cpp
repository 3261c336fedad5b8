// One player record driven by its computer-player record across a synthetic level: a 5 x 5
// grid of path nodes 20 units apart with a wall between the second and third columns that
// leaves only the top row open. Each frame the player update runs the computer player, whose
// state plans a path over the graph with the path search, picks its steer point and writes the
// turn, forward and strafe inputs; the update's movement step then walks the player with those
// inputs through a stand-in mover that stops it at the wall. The player reaches the goal node
// on the far side of the wall by way of the gap: once with stand-ins for the state's per-frame
// function and the node tracking, once with the game's own route walk, its step list and the
// game's node tracking, on a scene whose route leads there.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "../../support/abi.hpp"
#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "../computer_player_record.hpp"
#include "player_fixture.hpp"
#include "testkit/level_data.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_drive_test {
namespace {

namespace big = game::bigrec;
namespace ob = game::objb;
namespace ng = game::nav_graph;

constexpr float drive_frame_time = 1.0f / 30.0f;
constexpr float pi = std::numbers::pi_v<float>;

// The grid: node i + 5 j at (spacing i, 0, spacing j).
constexpr std::int32_t columns = 5;
constexpr std::int32_t rows = 5;
constexpr float spacing = 20.0f;
constexpr std::int32_t start_node = 0;
constexpr std::int32_t goal_node = 4;
// The wall stands at x = 30, from below the first row to z = 70; the top row (z = 80) passes.
constexpr float wall_x = 30.0f;
constexpr float wall_end_z = 70.0f;

constexpr std::uint32_t graph_nodes = 0x80600000;
constexpr std::uint32_t graph_links = 0x80610000;
constexpr std::uint32_t graph_entries = 0x80620000;
constexpr std::uint32_t node_size = 0x30;
constexpr std::uint32_t link_size = 8;
constexpr std::uint8_t two_way_link = 1;

constexpr std::uint32_t computer_states = 0x80109EC0;
constexpr std::uint32_t state_per_frame = 0x00FF0400;
constexpr std::uint32_t player_states = 0x8010A65C;
constexpr std::uint32_t player_state_flags = 0x80730000;
constexpr std::uint32_t rest_routine = 0x002D126C;
constexpr std::uint32_t walk_routine = 0x002D1490;
constexpr std::uint32_t route_walk = 0x002BCF90;   // objb_route_frame
constexpr std::uint32_t path_replan = 0x002B7AA0;  // objb_path_replan, a step
constexpr std::uint32_t step_lists = 0x80109E60;
constexpr std::uint32_t state3_steps = 0x80740000;

// Twelve steps between neighbouring nodes from the start to the goal, crossing the wall's line
// only in the open top row.
void expect_shortest_way_around_the_wall(const std::vector<std::int32_t>& nodes_passed) {
    EXPECT_EQ(nodes_passed.size(), 13u);
    for (std::size_t k = 1; k < nodes_passed.size(); ++k) {
        const std::int32_t a = nodes_passed[k - 1], b = nodes_passed[k];
        const std::int32_t di = std::abs(a % columns - b % columns), dj = std::abs(a / columns - b / columns);
        EXPECT_EQ(di + dj, 1) << a << " to " << b;
        if (std::min(a % columns, b % columns) == 1 && di == 1) {
            EXPECT_EQ(a / columns, rows - 1) << a << " to " << b;
        }
    }
}

std::uint32_t node_at(std::int32_t n) { return graph_nodes + ng::elements + node_size * static_cast<std::uint32_t>(n); }

class ComputerPlayerDriveTest : public player_test::PlayerTest {
protected:
    // The state's per-frame function and the node tracking: the stand-ins below, or (false)
    // the game's own.
    bool stand_ins = true;
    std::uint32_t per_frame = state_per_frame;

    void SetUp() override {
        PlayerTest::SetUp();
        lay_out_graph();
        set_up_player();
        set_up_computer_player();
        fake_world();
        call(game::objb_record_attach, {ai, record});
        put_u32(ai + ob::goal_node, goal_node);
    }

    void lay_out_graph() {
        put_u32(ng::holder + ng::nodes, graph_nodes);
        put_u32(graph_nodes + ng::element_size, node_size);
        put_u32(ng::holder + ng::links, graph_links);
        put_u32(graph_links + ng::element_size, link_size);
        put_u32(ng::holder + ng::node_count, columns * rows);
        link(0, 0);  // link 0 stands for no link
        for (std::int32_t j = 0; j < rows; ++j) {
            for (std::int32_t i = 0; i < columns; ++i) {
                const std::int32_t n = i + columns * j;
                put_f32(node_at(n), spacing * static_cast<float>(i));
                put_f32(node_at(n) + 8, spacing * static_cast<float>(j));
                const float across = spacing * (static_cast<float>(i) + 0.5f);
                const bool walled = std::abs(across - wall_x) < 1.0f && spacing * static_cast<float>(j) < wall_end_z;
                if (i + 1 < columns && !walled) link(n, n + 1);
                if (j + 1 < rows) link(n, n + columns);
            }
        }
        // The search's entries, one per node, chained in node order.
        const auto entry = [](std::int32_t n) {
            return graph_entries + ng::entry::size * static_cast<std::uint32_t>(n);
        };
        for (std::int32_t n = 0; n < columns * rows; ++n) {
            put_u32(entry(n) + ng::entry::node, static_cast<std::uint32_t>(n));
            put_u32(entry(n) + ng::entry::prev, n > 0 ? entry(n - 1) : 0);
            put_u32(entry(n) + ng::entry::next, n + 1 < columns * rows ? entry(n + 1) : 0);
        }
        put_u32(ng::holder + ng::entries, entry(0));
        put_u32(ng::holder + ng::entries_last, entry(columns * rows - 1));
        put_u32(ng::holder + ng::entries_prev_offset, ng::entry::prev);
        put_u32(ng::holder + ng::entries_next_offset, ng::entry::next);
        put_u32(ng::holder + ng::entries_count, columns * rows);
        // The search's scan and estimate start from values no squared distance here reaches.
        for (const std::uint32_t start : {ng::constants::open_sentinel, ng::constants::open_best,
                                          ng::constants::estimate_start, ng::constants::estimate_link_start})
            put_f32(start, 1.0e30f);
    }

    // A two-way link from a to b, listed in the slots of both ends (except link 0).
    void link(std::int32_t a, std::int32_t b) {
        const std::uint32_t at = graph_links + ng::elements + link_size * static_cast<std::uint32_t>(link_count);
        put_u16(at + ng::link::node_a, static_cast<std::uint16_t>(a));
        put_u16(at + ng::link::node_b, static_cast<std::uint16_t>(b));
        put_u8(at + ng::link::kind, two_way_link);
        if (link_count > 0) {
            for (const std::int32_t end : {a, b}) {
                const std::uint32_t slots = node_at(end) + ng::node::link_slots;
                std::uint32_t k = 0;
                while (u16_at(slots + 2 * k) != 0) ++k;
                put_u16(slots + 2 * k, static_cast<std::uint16_t>(link_count + 1));
            }
        }
        ++link_count;
        put_u32(ng::holder + ng::link_count, static_cast<std::uint32_t>(link_count));
    }

    // The player record at the start node, standing, with the walk and rest states.
    void set_up_player() {
        put_u32(record + big::ai_driven, 1);
        put_u32(record + big::self, record);
        put_u8(0x80124ECE, 1);  // the match runs
        put_u8(sel + 0x20, 0xFF);
        put_f32(sel + 0x1C, 1.0f);  // base skill
        put_u16(record + big::lives, 1);
        put_u8(record + big::char_type, 3);
        put_f32(record + big::speed_factor, 1.0f);
        put_f32(record + 0x44 + 4, 1.0f);  // level ground under the record
        put_u32(record + big::move_flags, 1);
        put_u32(record + big::ground_contact, 1);
        put_f32(0x80104E78, drive_frame_time);
        for (const auto& [state, routine] : {std::pair{2u, rest_routine}, std::pair{3u, walk_routine}}) {
            put_u32(player_states + 24 * state + 4, routine);
            put_u32(player_states + 24 * state + 8, player_state_flags + 4 * state);
        }
        put_f32(type + 0x190, 100.0f);
        put_f32(0x800FDB88, 1.0f);
        put_f32(0x800FDBA0, -1.0f);
        put_f32(0x800FDBF8, 1.0f);
        put_f32(0x800FA40C, 99.0f);
        const float look_block[] = {1.0f, 6.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        for (std::uint32_t i = 0; i < 6; ++i) put_f32(0x8010A530 + 4 * i, look_block[i]);
        for (const std::uint32_t c :
             {0x800FDC58u, 0x800FDC64u, 0x800FDC80u, 0x800FDC84u, 0x800FDC88u, 0x800FDC8Cu, 0x800FDC90u, 0x800FDC94u})
            put_f32(c, 1.0f);
        put_f32(0x800FDC78, 0.5f);
        // Walking: up to 30 units a second, reached and left within a few frames.
        const float walk_block[] = {300.0f, 30.0f, 300.0f, 300.0f, 30.0f, 300.0f, 0.0f, 300.0f};
        for (std::uint32_t i = 0; i < 8; ++i) put_f32(0x8010A47C + 4 * i, walk_block[i]);
        put_f64(0x800FDC98, 1.0);
        put_f64(0x800FDCA8, 1.0);
        put_f32(0x800FDCA0, pi);  // forward is away from the heading's sine and cosine
        put_f32(0x800FDCB0, pi / 2.0f);
        put_f32(0x800FCF78, 1.0f);  // cosine bounds of the angle to a point
        put_f32(0x800FCF7C, -1.0f);
    }

    void set_up_computer_player() {
        // State 3, the one a preset record enters: plan, steer and move each frame.
        put_u32(computer_states + 0x20, 3);
        put_u32(computer_states + 0x28, per_frame);
        put_u32(computer_states + 0x40, 0xFFFFFFFF);
        put_f32(0x800FC8C0, 1.0f);
        put_f32(0x800FC8C4, 1000.0f);  // no stuck reaction on this walk
        put_f32(0x800FC8C8, 1000.0f);
        put_f32(type + 0x30, 1.0f);  // turn rate: the whole angle at once
        put_f32(0x800FC7F8, 5.0f);   // a node on the way counts as reached within 5 units
        put_f32(0x800FC7FC, 2.0f);   // the last one within 2
        put_f32(0x800FC814, pi);
        put_f32(0x800FC848, pi);
        put_f32(0x800FC84C, 2.0f * pi);
        put_f32(0x800FC850, -pi);
        put_f32(0x800FC854, 2.0f * pi);
        put_f32(0x800FC860, 10.0f);  // every turn is a fine one
    }

    void fake_world() {
        if (stand_ins) fake_state_and_tracking();
        // The level's mover: flat ground, and the wall that no step crosses. A sweep of the
        // node tracking (its query record marked in use) only asks whether the way is clear.
        fake(game::s0_float_1237, [this](std::uint8_t*, MipsContext* c) {
            const float from_x = f32_at(record + big::pos);
            float x = std::bit_cast<float>(vexo::arg_u32(c, 1));
            const float z = std::bit_cast<float>(vexo::arg_u32(c, 3));
            const bool crosses = z < wall_end_z && (from_x < wall_x) != (x < wall_x);
            if (sweeping()) {
                vexo::return_s32(c, crosses ? 1 : 0);
                return;
            }
            if (crosses) {
                x = from_x < wall_x ? wall_x - 0.5f : wall_x + 0.5f;
                ++blocked;
            }
            put_f32(record + big::pos, x);
            put_f32(record + big::pos + 4, 0.0f);
            put_f32(record + big::pos + 8, z);
            put_u32(record + big::move_flags, (u32_at(record + big::move_flags) & ~7u) | 1u);
            vexo::return_s32(c, 0);
        });
        auto host = [](float (*f)(float)) {
            return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
        };
        // The library's trigonometry reads its tables from cartridge data.
        fake(game::sinf, host([](float x) { return std::sin(x); }));
        fake(game::cosf, host([](float x) { return std::cos(x); }));
        fake(game::math_trig_table, host([](float x) { return std::acos(x); }));
        fake(game::math_fatan2, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::atan2(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)));
        });
        fake(game::objb_sector_reset, [](std::uint8_t*, MipsContext*) {});
        stub_road_callees();
    }

    bool sweeping() const {
        for (const std::uint32_t query : {0x80126F60u, 0x80126F80u, 0x80126FA0u, 0x80126FC0u})
            if (u32_at(query) == 0x4000) return true;
        return false;
    }

    void fake_state_and_tracking() {
        // The state's per-frame function: a new path whenever the queue has run out.
        fake_at(state_per_frame, [this](std::uint8_t* rdram, MipsContext* c) {
            const std::uint32_t owner = vexo::arg_u32(c, 0);
            const std::uint32_t r = vexo::load_u32(rdram, owner + big::ai);
            const std::int32_t cur = vexo::load_s32(rdram, r + ob::cur_node);
            const std::int32_t goal = vexo::load_s32(rdram, r + ob::goal_node);
            if (vexo::load_s32(rdram, r + ob::path) == -1 && cur >= 0 && cur != goal) {
                ++plans;
                if (game::abi::call(
                        rdram, c, game::objb_path_between,
                        {ng::holder, static_cast<std::uint32_t>(cur), static_cast<std::uint32_t>(goal), owner}))
                    game::abi::call(rdram, c, game::objb_path_read, {ng::holder, r + ob::path, 4});
            }
            game::abi::call(rdram, c, game::objb_path_steer_point, {r});
            game::abi::call(rdram, c, game::objb_move_toward, {r});
        });
        // Node tracking: the nearest node becomes the current one.
        fake(game::objb_track_node, [this](std::uint8_t*, MipsContext*) {
            const float x = f32_at(record + big::pos), z = f32_at(record + big::pos + 8);
            std::int32_t nearest = 0;
            float best = 1.0e30f;
            for (std::int32_t n = 0; n < columns * rows; ++n) {
                const float d = std::hypot(f32_at(node_at(n)) - x, f32_at(node_at(n) + 8) - z);
                if (d < best) {
                    best = d;
                    nearest = n;
                }
            }
            const std::int32_t cur = static_cast<std::int32_t>(u32_at(ai + ob::cur_node));
            if (nearest != cur) {
                put_u32(ai + ob::prev_node, static_cast<std::uint32_t>(cur));
                put_u32(ai + ob::cur_node, static_cast<std::uint32_t>(nearest));
            }
        });
    }

    float distance_to(std::int32_t n) const {
        return std::hypot(f32_at(record + big::pos) - f32_at(node_at(n)),
                          f32_at(record + big::pos + 8) - f32_at(node_at(n) + 8));
    }

    std::int32_t link_count = 0;
    int plans = 0;
    int blocked = 0;
};

TEST_F(ComputerPlayerDriveTest, WalksAroundTheWallToItsGoalNode) {
    float highest_z = 0.0f;
    std::vector<std::int32_t> nodes_passed{start_node};
    int frame = 0;
    for (; frame < 900; ++frame) {
        call(game::player_update, {record});
        highest_z = std::max(highest_z, f32_at(record + big::pos + 8));
        const auto cur = static_cast<std::int32_t>(u32_at(ai + ob::cur_node));
        if (cur != nodes_passed.back()) nodes_passed.push_back(cur);
        if (cur == goal_node && distance_to(goal_node) < 2.0f) break;
    }
    ASSERT_LT(frame, 900) << "still " << distance_to(goal_node) << " from the goal, at node "
                          << static_cast<std::int32_t>(u32_at(ai + ob::cur_node));
    expect_shortest_way_around_the_wall(nodes_passed);
    EXPECT_GT(highest_z, wall_end_z);
    EXPECT_EQ(blocked, 0) << "the steering kept off the wall";
    EXPECT_GE(plans, 3);  // a path queue holds four nodes: twelve steps need three plans
    EXPECT_EQ(u32_at(record + big::player_state), 3u) << "walking";
    EXPECT_GT(f32_at(record + big::forward_input), 0.5f) << "the computer player's input";
}

// The game's own machinery on the same level: state 3's entry names the route walk, whose step
// list plans the path queue with the path search, and the node tracking is the game's (a
// driven walker on the ground steps onto its next path node as it comes nearer). The scene's
// one route leads to the goal node past the wall, then back to the start.
class ComputerPlayerRouteTest : public ComputerPlayerDriveTest {
protected:
    ComputerPlayerRouteTest() {
        stand_ins = false;
        per_frame = route_walk;
    }

    void SetUp() override {
        ComputerPlayerDriveTest::SetUp();
        put_u32(step_lists + 4 * 3, state3_steps);
        put_u32(state3_steps, path_replan);
        put_u32(state3_steps + 4, 0);
        put_f32(0x800FC9F4, 2.0f);   // the tracking's height window for a step onto the path
        put_f32(0x800FC9F8, 2.0f);
        put_f32(0x800FC9FC, -1.0f);  // its best distance never equals its sentinel
        put_f32(0x800FCA00, 1.0f);   // it sweeps toward a point just above the node
        put_f32(0x800FCD90, 3.0f);   // a route point's node counts as reached within 3 units

        testkit::LevelData data;
        data.levels.resize(1);
        testkit::LevelPath route;
        route.steps = testkit::LevelBytes::words({2});  // two points
        route.nodes = {{spacing * (columns - 1), 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
        data.levels[0].paths.push_back(route);
        testkit::LevelPlacement at;
        at.arena = 0x80900000;
        testkit::install_level_data(rdram, data, at);
        ASSERT_EQ(u32_at(ng::holder + ng::node_count), static_cast<std::uint32_t>(columns * rows));

        // The scene set-up puts a driven record on its nearest node.
        put_u32(ai + ob::cur_node, start_node);
    }
};

TEST_F(ComputerPlayerRouteTest, WalksTheScenesRouteAroundTheWallWithTheGamesStateAndTracking) {
    std::vector<std::int32_t> nodes_passed{start_node};
    float highest_z = 0.0f;
    int frame = 0;
    for (; frame < 900 && u32_at(ai + ob::route_pos) != 1; ++frame) {
        call(game::player_update, {record});
        highest_z = std::max(highest_z, f32_at(record + big::pos + 8));
        const auto cur = static_cast<std::int32_t>(u32_at(ai + ob::cur_node));
        if (cur != nodes_passed.back()) nodes_passed.push_back(cur);
    }
    ASSERT_LT(frame, 900) << "still " << distance_to(goal_node) << " from the route's first node, at node "
                          << static_cast<std::int32_t>(u32_at(ai + ob::cur_node)) << " heading for "
                          << static_cast<std::int32_t>(u32_at(ai + ob::goal_node));
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(ai + ob::cur_node)), goal_node);
    EXPECT_LT(distance_to(goal_node), 3.0f);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(ai + ob::goal_node)), start_node) << "on to the route's second point";
    expect_shortest_way_around_the_wall(nodes_passed);
    EXPECT_GT(highest_z, wall_end_z);
    EXPECT_EQ(blocked, 0) << "the steering kept off the wall";
    EXPECT_EQ(u32_at(record + big::player_state), 3u) << "walking";
}

}  // namespace
}  // namespace computer_player_drive_test
