// One computer-driven player record crossing a synthetic level: a grid of graph nodes with a wall
// through its middle. Each frame the frame driver runs the player update, which runs the computer
// player's frame; its state's per-frame function (a stand-in for the goal states still to come)
// plans with the path search when its queue runs dry, follows the path with the steer point and
// writes the movement inputs, and the player's own walk state moves the record from them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../../support/abi.hpp"
#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "../computer_player_record.hpp"
#include "player_fixture.hpp"
#include "runtime_callbacks.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_road_test {
namespace {

namespace big = game::bigrec;
namespace ng = game::nav_graph;
namespace objb = game::objb;

constexpr float frame_time = 1.0f / 30.0f;
constexpr float pi = 3.14159265f;
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t state_flags = 0x80730000;
constexpr std::uint32_t rest_routine = 0x002D126C;
constexpr std::uint32_t walk_routine = 0x002D1490;

// The grid: columns x = 0, 3, 6, 9 and rows z = 0, 3, 6; no link crosses between the second and
// third columns in the first two rows.
constexpr int columns = 4;
constexpr int rows = 3;
constexpr float spacing = 3.0f;
constexpr float wall_x_low = 4.0f;
constexpr float wall_x_high = 5.0f;
constexpr float wall_z_end = 4.5f;

constexpr std::uint32_t nodes = 0x80600000;
constexpr std::uint32_t links = 0x80610000;
constexpr std::uint32_t entries = 0x80620000;
constexpr std::uint32_t node_size = 0x30;
constexpr std::uint32_t link_size = 8;
constexpr std::uint32_t state_entry = 0x80630000;
constexpr std::uint32_t per_frame = 0x00FF0300;

int node_of(int column, int row) { return row * columns + column; }

class ComputerPlayerRoadTest : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        varkon::on_game_init(rdram, &ctx);
        place_record();
        put_f32(0x80104E78, frame_time);
        put_u8(0x80124ECE, 1);  // the match runs
        put_u8(sel + 0x20, 0xFF);
        put_u16(record + big::lives, 1);
        put_u8(record + big::char_type, 3);
        put_f32(record + big::speed_factor, 1.0f);
        put_f32(record + 0x44 + 4, 1.0f);
        put_u32(record + big::move_flags, 1);
        put_u32(record + big::ground_contact, 1);
        put_u32(record + big::self, record);
        put_u32(record + big::ai_driven, 1);
        state(2, rest_routine);
        state(3, walk_routine);

        put_f32(0x800FA40C, 99.0f);
        const float look_block[] = {1.0f, 6.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        for (std::uint32_t i = 0; i < 6; ++i) put_f32(0x8010A530 + 4 * i, look_block[i]);
        const float walk_block[] = {6.0f, 3.0f, 6.0f, 6.0f, 3.0f, 6.0f, 0.0f, 6.0f};
        for (std::uint32_t i = 0; i < 8; ++i) put_f32(0x8010A47C + 4 * i, walk_block[i]);
        put_f64(0x800FDC98, 1.0);
        put_f64(0x800FDCA8, 1.0);
        // The character walks along (-sin h, -cos h), the way the angle to a point counts from.
        put_f32(0x800FDCA0, pi);
        put_f32(0x800FDCB0, pi / 2.0f);
        put_f32(0x800FCF78, 1.0f);  // the angle routine's cosine limits
        put_f32(0x800FCF7C, -1.0f);

        computer_player();
        grid();

        fake(game::s0_float_1237, [this](std::uint8_t*, MipsContext* c) {
            put_u32(record + big::pos, vexo::arg_u32(c, 1));
            put_u32(record + big::pos + 8, vexo::arg_u32(c, 3));
            vexo::return_s32(c, 0);
        });
        const auto host = [](float (*f)(float)) {
            return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
        };
        fake(game::sinf, host([](float x) { return std::sin(x); }));
        fake(game::cosf, host([](float x) { return std::cos(x); }));
        fake(game::math_trig_table, host([](float x) { return std::acos(std::fmax(-1.0f, std::fmin(1.0f, x))); }));
        fake(game::math_fatan2, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::atan2(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)));
        });
        stub("ctl_map_input", game::ctl_map_input, 2);
        stub("view_frame_draw", game::view_frame_draw, 2);
        stub_road_callees();
        // The computer player's bookkeeping that this road does not exercise.
        stub("objb_stuck_check_reset", game::objb_stuck_check_reset, 1);
        stub("objb_stuck_check", game::objb_stuck_check, 1);
        stub("objb_skill_by_standing", game::objb_skill_by_standing, 1);
        stub("objb_target_measure", game::objb_target_measure, 1);

        // Node tracking (still to come): the node within reach of the record, kept until another
        // one is reached.
        fake(game::objb_track_node, [this](std::uint8_t*, MipsContext*) {
            const float x = f32_at(record + big::pos), z = f32_at(record + big::pos + 8);
            for (int n = 0; n < columns * rows; ++n) {
                const float dx = f32_at(node_at(n)) - x, dz = f32_at(node_at(n) + 8) - z;
                if (std::hypot(dx, dz) > 1.2f || s32_at(ai + objb::cur_node) == n) continue;
                put_u32(ai + objb::prev_node, u32_at(ai + objb::cur_node));
                put_u32(ai + objb::cur_node, static_cast<std::uint32_t>(n));
            }
        });
        // The state's per-frame function: plan when the queue is empty, then follow and move.
        fake_at(per_frame, [this](std::uint8_t* r, MipsContext* c) {
            const std::int32_t at = s32_at(ai + objb::cur_node);
            if (s32_at(ai + objb::path) == -1 && at >= 0 && at != goal) {
                const std::uint32_t found = game::abi::call(
                    r, c, game::objb_path_between,
                    {ng::holder, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(goal), record});
                if (found != 0) game::abi::call(r, c, game::objb_path_read, {ng::holder, ai + objb::path, 4});
                ++plans;
            }
            game::abi::call(r, c, game::objb_path_steer_point, {ai});
            game::abi::call(r, c, game::objb_move_toward, {ai});
        });
    }

    void state(std::uint32_t s, std::uint32_t routine) {
        put_u32(state_table + 24 * s + 4, routine);
        put_u32(state_table + 24 * s + 8, state_flags + 4 * s);
    }

    void computer_player() {
        put_u32(ai + objb::owner, record);
        put_f32(ai + objb::skill, 1.0f);
        for (const std::uint32_t field : {objb::cur_node, objb::prev_node, objb::link8_index, objb::planned_goal})
            put_u32(ai + field, 0xFFFFFFFF);
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(ai + objb::path + 4 * i, 0xFFFFFFFF);
        put_u32(ai + objb::goal_node, static_cast<std::uint32_t>(goal));
        put_u32(ai + objb::cur_entry, state_entry);
        put_u32(state_entry + 8, per_frame);
        put_f32(type + 0x30, 1.0f);  // turn rate

        // Turning: angles wrap into a half turn either way, a turn of up to 0.2 is made at once
        // and larger ones half at a time; the turn input stays 0, the heading turns directly.
        put_f32(0x800FC848, pi);
        put_f32(0x800FC84C, 2.0f * pi);
        put_f32(0x800FC850, -pi);
        put_f32(0x800FC854, 2.0f * pi);
        put_f32(0x800FC860, 0.1f);
        put_f64(0x800FC868, 0.5);
        put_f32(0x800FC814, pi);  // forward along the walk's direction
        // Steering: reach radii of the nodes.
        put_f32(0x800FC7F8, 1.0f);
        put_f32(0x800FC7FC, 1.0f);
        // Search: sentinels and the first bests.
        for (const std::uint32_t at : {0x800FCA18u, 0x800FCA1Cu, 0x800FCA20u, 0x800FCA24u}) put_f32(at, 1.0e30f);
    }

    void grid() {
        put_u32(ng::holder + ng::nodes, nodes);
        put_u32(nodes, node_size);
        put_u32(ng::holder + ng::links, links);
        put_u32(links, link_size);
        put_u32(ng::holder + ng::entries, entries);
        put_u32(ng::holder + ng::node_count, columns * rows);
        for (int n = 0; n < columns * rows; ++n) {
            put_f32(node_at(n), spacing * static_cast<float>(n % columns));
            put_f32(node_at(n) + 8, spacing * static_cast<float>(n / columns));
            const std::uint32_t entry = entries + ng::entry::size * static_cast<std::uint32_t>(n);
            put_u32(entry + ng::entry::node, static_cast<std::uint32_t>(n));
            put_u32(entry + ng::entry::next, n + 1 < columns * rows ? entry + ng::entry::size : 0);
            put_u32(entry + ng::entry::prev, n > 0 ? entry - ng::entry::size : 0);
        }
        std::uint32_t count = 1;  // link 0 stands for none
        const auto link = [&](int a, int b) {
            const std::uint32_t at = links + 8 + link_size * count;
            put_u16(at + ng::link::node_a, static_cast<std::uint16_t>(a));
            put_u16(at + ng::link::node_b, static_cast<std::uint16_t>(b));
            put_u8(at + ng::link::kind, 1);  // two-way
            slot(a, count);
            slot(b, count);
            ++count;
        };
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const bool wall = column == 1 && row < 2;
                if (column + 1 < columns && !wall) link(node_of(column, row), node_of(column + 1, row));
                if (row + 1 < rows) link(node_of(column, row), node_of(column, row + 1));
            }
        }
        put_u32(ng::holder + ng::link_count, count);
    }

    void slot(int node, std::uint32_t link) {
        for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
            const std::uint32_t at = node_at(node) + ng::node::link_slots + 2 * k;
            if (u16_at(at) != 0) continue;
            put_u16(at, static_cast<std::uint16_t>(link + 1));
            return;
        }
    }

    static std::uint32_t node_at(int n) { return nodes + 8 + node_size * static_cast<std::uint32_t>(n); }
    std::int32_t s32_at(std::uint32_t at) const { return static_cast<std::int32_t>(u32_at(at)); }

    const std::int32_t goal = node_of(3, 0);
    int plans = 0;
};

TEST_F(ComputerPlayerRoadTest, TheComputerPlayerWalksAroundTheWallToItsGoal) {
    std::vector<std::int32_t> visited;
    bool crossed_the_wall = false;
    int frame = 0;
    for (; frame < 900 && s32_at(ai + objb::cur_node) != goal; ++frame) {
        call(game::player_frame_driver, {big::holder});
        const float x = f32_at(record + big::pos), z = f32_at(record + big::pos + 8);
        crossed_the_wall = crossed_the_wall || (x > wall_x_low && x < wall_x_high && z < wall_z_end);
        const std::int32_t node = s32_at(ai + objb::cur_node);
        if (visited.empty() || visited.back() != node) visited.push_back(node);
    }
    EXPECT_EQ(s32_at(ai + objb::cur_node), goal) << "after " << frame << " frames";
    EXPECT_FALSE(crossed_the_wall);
    EXPECT_GE(plans, 1);
    // Around the wall: down to the last row and back up on the far side.
    EXPECT_NE(std::find(visited.begin(), visited.end(), node_of(1, 2)), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), node_of(2, 2)), visited.end());
    EXPECT_EQ(u32_at(record + big::player_state), 3u) << "walking";
}

}  // namespace
}  // namespace computer_player_road_test
