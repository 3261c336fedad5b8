#pragma once
// Fixture for the tests of the computer player's planning, node tracking and link choices: a
// player record with its computer-player record, and a navigation graph built node by node
// and link by link as the level set-up lays it out, the graph entries an array in node order
// that is also a list.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace computer_player_graph_fixture {

namespace ng = game::nav_graph;
namespace objb = game::objb;

struct Point {
    float x;
    float y;
    float z;
};

class GraphTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t player = 0x80500000;
    static constexpr std::uint32_t ai = 0x80560000;
    static constexpr std::uint32_t nodes = 0x80600000;
    static constexpr std::uint32_t links = 0x80610000;
    static constexpr std::uint32_t entries = 0x80620000;
    static constexpr std::uint32_t sight = 0x80630000;
    static constexpr std::uint32_t node_size = 0x30;
    static constexpr std::uint32_t link_size = 8;

    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(player + game::bigrec::ai, ai);
        put_u32(ai + objb::owner, player);
        set_path({});
        put_s32(ai + objb::cur_node, -1);
        put_s32(ai + objb::prev_node, -1);
        put_s32(ai + objb::goal_node, -1);
        put_s32(ai + objb::planned_goal, -1);
        put_u32(ng::holder + ng::nodes, nodes);
        put_u32(nodes, node_size);
        put_u32(ng::holder + ng::links, links);
        put_u32(links, link_size);
        put_u32(ng::holder + ng::sight_table, sight);
        put_u32(sight, 1);
        put_u32(ng::holder + ng::entries, 0);
    }

    // A node at p with the given flags, its entry appended to the list; returns its number.
    std::int32_t add_node(Point p, std::uint16_t flags = 0) {
        const std::int32_t n = node_count++;
        put_point(node_at(n), p);
        put_u16(node_at(n) + ng::node::flags, flags);
        put_s32(ng::holder + ng::node_count, node_count);
        put_s32(entry_at(n) + ng::entry::node, n);
        if (n == 0)
            put_u32(ng::holder + ng::entries, entries);
        else
            put_u32(entry_at(n - 1) + ng::entry::next, entry_at(n));
        put_u32(ng::holder + ng::entries_last, entry_at(n));
        return n;
    }

    // A link from a to b of the kind, listed in both nodes' slots; returns its number.
    std::int32_t add_link(std::int32_t a, std::int32_t b, std::uint8_t kind) {
        const std::int32_t e = link_count++;
        const std::uint32_t at = link_at(e);
        put_u16(at + ng::link::node_a, static_cast<std::uint16_t>(a));
        put_u16(at + ng::link::node_b, static_cast<std::uint16_t>(b));
        put_u8(at + ng::link::kind, kind);
        list_in_slots(a, e);
        if (b != a) list_in_slots(b, e);
        put_s32(ng::holder + ng::link_count, link_count);
        return e;
    }

    // A row of nodes 10 apart along x, each joined to the next by a two-way link.
    void add_line(std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            add_node({10.0f * static_cast<float>(i), 0.0f, 0.0f});
            if (i > 0) add_link(i - 1, i, 1);
        }
    }

    std::uint32_t node_at(std::int32_t n) const {
        return nodes + ng::elements + node_size * static_cast<std::uint32_t>(n);
    }
    std::uint32_t link_at(std::int32_t e) const {
        return links + ng::elements + link_size * static_cast<std::uint32_t>(e);
    }
    std::uint32_t entry_at(std::int32_t n) const { return entries + ng::entry::size * static_cast<std::uint32_t>(n); }

    void set_path(std::initializer_list<std::int32_t> path) {
        std::uint32_t i = 0;
        for (const std::int32_t n : path) put_s32(ai + objb::path + 4 * i++, n);
        for (; i < 4; ++i) put_s32(ai + objb::path + 4 * i, -1);
    }
    std::vector<std::int32_t> path() const {
        std::vector<std::int32_t> words;
        for (std::uint32_t i = 0; i < 4; ++i) words.push_back(s32_at(ai + objb::path + 4 * i));
        return words;
    }

    void put_point(std::uint32_t at, Point p) {
        put_f32(at, p.x);
        put_f32(at + 4, p.y);
        put_f32(at + 8, p.z);
    }
    void put_s32(std::uint32_t at, std::int32_t value) { put_u32(at, static_cast<std::uint32_t>(value)); }
    std::int32_t s32_at(std::uint32_t at) const { return static_cast<std::int32_t>(u32_at(at)); }

    std::int32_t node_count = 0;
    std::int32_t link_count = 0;

private:
    void list_in_slots(std::int32_t node, std::int32_t link) {
        const std::uint32_t slots = node_at(node) + ng::node::link_slots;
        for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
            if (u16_at(slots + 2 * k) != 0) continue;
            put_u16(slots + 2 * k, static_cast<std::uint16_t>(link + 1));
            return;
        }
        ADD_FAILURE() << "node " << node << " has no free link slot";
    }
};

}  // namespace computer_player_graph_fixture
