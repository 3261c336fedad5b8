/*
 * Builds the shared setup for the steering tests: a player record tied both ways to its
 * computer-player record, and a navigation graph written into test memory the way the game reads
 * it, with node and link arrays behind a header and one entry per node. add_node and add_link grow
 * the arrays and keep the holder's counts in step, listing each link in its nodes' slots so that
 * find_link, which stands in for the game's lookup, can find it. Other fakes route sine, cosine
 * and arc tangent to the host, compute entry addresses, and log trigger updates.
 */
#pragma once
// Fixture for the computer player's steering tests: a player record driven by its computer-player
// record, a small navigation graph laid out as level data (nodes, links and graph entries), and
// fakes for what other parts of the game provide: the link lookup and entry addressing of the
// graph, the arc tangent, sine and cosine as the host computes them, and the trigger control.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_steering_fixture {

struct Point {
    float x;
    float y;
    float z;
};

class SteeringTest : public testkit::GameTest {
protected:
    // Fixed addresses in test memory: the node and link arrays begin with a word giving the
    // element size and hold their elements from +8, while entries have no header.
    static constexpr std::uint32_t player = 0x80500000;
    static constexpr std::uint32_t type = 0x80480000;
    static constexpr std::uint32_t ai = 0x80560000;
    static constexpr std::uint32_t nodes = 0x80600000;
    static constexpr std::uint32_t links = 0x80610000;
    static constexpr std::uint32_t entries = 0x80620000;
    static constexpr std::uint32_t node_size = 0x30;
    static constexpr std::uint32_t link_size = 8;
    static constexpr std::uint32_t entry_size = game::nav_graph::entry::size;
    static constexpr std::uint32_t entry_use_rec = game::nav_graph::entry::use_binding;
    static constexpr std::uint32_t entry_use_point = game::nav_graph::entry::use_point;

    void SetUp() override {
        testkit::GameTest::SetUp();
        namespace big = game::bigrec;
        namespace ng = game::nav_graph;
        put_u32(player + big::type_rec, type);
        put_u32(player + big::ai, ai);
        put_u32(player + big::ai_driven, 1);
        put_u32(player + big::self, player);
        put_u32(ai + game::objb::owner, player);
        put_f32(ai + game::objb::skill, 1.0f);
        // The path slots, the current and previous node and the kind-8 link index start at -1, so
        // the queue is empty and no node or link is held.
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(ai + game::objb::path + 4 * i, 0xFFFFFFFF);
        put_u32(ai + game::objb::cur_node, 0xFFFFFFFF);
        put_u32(ai + game::objb::prev_node, 0xFFFFFFFF);
        put_u32(ai + game::objb::link8_index, 0xFFFFFFFF);

        put_u32(ng::holder + ng::nodes, nodes);
        put_u32(nodes, node_size);
        put_u32(ng::holder + ng::links, links);
        put_u32(links, link_size);
        put_u32(ng::holder + ng::entries, entries);
        // Fills link number 0 with a placeholder; since link_count is still 0 it is listed in no
        // node, and slots store link + 1, so a slot of 0 means free.
        add_link(0, 0, 0);  // link number 0 stands for no link

        // Wraps a one-argument float function as a fake that reads f12 and returns its result in
        // f0.
        auto host = [](float (*f)(float)) {
            return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
        };
        fake(game::sinf, host([](float x) { return std::sin(x); }));
        fake(game::cosf, host([](float x) { return std::cos(x); }));
        // f12 and f14 are passed to std::atan2 as its y and x.
        fake(game::math_fatan2, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::atan2(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)));
        });
        // The entry of node n lies at the entries base read from the holder plus entry_size x n.
        fake(game::objb_entry80_addr, [](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t base = vexo::load_u32(r, vexo::arg_u32(c, 0) + game::nav_graph::entries);
            vexo::return_s32(c, static_cast<std::int32_t>(base + entry_size * vexo::arg_u32(c, 1)));
        });
        fake(game::objb_find_link, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, find_link(static_cast<std::int32_t>(vexo::arg_u32(c, 1)),
                                          static_cast<std::int32_t>(vexo::arg_u32(c, 2))));
        });
        fake(game::objb_trigger_update, [this](std::uint8_t*, MipsContext* c) {
            ++trigger_updates;
            trigger_records.push_back(vexo::arg_u32(c, 0));
        });
    }

    // A node at p with the given flags; returns its number.
    std::int32_t add_node(Point p, std::uint16_t flags = 0) {
        // Node n starts at nodes + 8 + 0x30 x n, and the holder's count is rewritten on each call.
        const std::uint32_t at = node_at(node_count);
        put_point(at, p);
        put_u16(at + game::nav_graph::node::flags, flags);
        put_u32(game::nav_graph::holder + game::nav_graph::node_count, static_cast<std::uint32_t>(node_count + 1));
        return node_count++;
    }

    // A link from a to b of the kind, listed in both nodes' slots; returns its number.
    std::int32_t add_link(std::int32_t a, std::int32_t b, std::uint8_t kind) {
        const std::uint32_t at = links + 8 + link_size * static_cast<std::uint32_t>(link_count);
        put_u16(at + game::nav_graph::link::node_a, static_cast<std::uint16_t>(a));
        put_u16(at + game::nav_graph::link::node_b, static_cast<std::uint16_t>(b));
        put_u8(at + game::nav_graph::link::kind, kind);
        // The placeholder link 0 is never listed, and a link from a node to itself is listed only
        // once.
        if (link_count > 0) {
            list_in_slots(a, link_count);
            if (b != a) list_in_slots(b, link_count);
        }
        put_u32(game::nav_graph::holder + game::nav_graph::link_count, static_cast<std::uint32_t>(link_count + 1));
        return link_count++;
    }

    // The lookup of the graph: a link from a to b, or one from b to a of a two-way kind.
    std::int32_t find_link(std::int32_t a, std::int32_t b) const {
        // Scans node a's 16 slots, and kinds 1, 4, 6 and 7 also match in reverse: after
        // add_link(a, b, 8), find_link(b, a) gives -1, while a kind-4 link would give its number.
        if (a < 0 || a >= node_count) return -1;
        for (std::uint32_t k = 0; k < 16; ++k) {
            const std::uint16_t slot = u16_at(node_at(a) + game::nav_graph::node::link_slots + 2 * k);
            if (slot == 0) continue;
            // Slot values are link number + 1, hence slot - 1.
            const std::uint32_t at = links + 8 + link_size * (slot - 1u);
            const std::int32_t from = u16_at(at), to = u16_at(at + 2);
            const std::uint8_t kind = u8_at(at + 4);
            if (from == a && to == b) return slot - 1;
            if (to == a && from == b && (kind == 1 || kind == 4 || kind == 6 || kind == 7)) return slot - 1;
        }
        return -1;
    }

    std::uint32_t node_at(std::int32_t node) const { return nodes + 8 + node_size * static_cast<std::uint32_t>(node); }
    std::uint32_t entry_at(std::int32_t node) const { return entries + entry_size * static_cast<std::uint32_t>(node); }

    void put_point(std::uint32_t at, Point p) {
        put_f32(at, p.x);
        put_f32(at + 4, p.y);
        put_f32(at + 8, p.z);
    }
    Point point_at(std::uint32_t at) const { return {f32_at(at), f32_at(at + 4), f32_at(at + 8)}; }

    void place_owner(Point p) { put_point(player + game::bigrec::pos, p); }
    void set_path(std::initializer_list<std::int32_t> path) {
        std::uint32_t i = 0;
        // Writes the given nodes in order and fills the rest of the four slots with -1.
        for (const std::int32_t n : path) put_u32(ai + game::objb::path + 4 * i++, static_cast<std::uint32_t>(n));
        for (; i < 4; ++i) put_u32(ai + game::objb::path + 4 * i, 0xFFFFFFFF);
    }
    void put_s32(std::uint32_t at, std::int32_t value) { put_u32(at, static_cast<std::uint32_t>(value)); }
    std::int32_t s32_at(std::uint32_t at) const { return static_cast<std::int32_t>(u32_at(at)); }

    // The counts stay in step with the holder's counts and are also the numbers that add_node and
    // add_link return.
    int trigger_updates = 0;
    std::vector<std::uint32_t> trigger_records;
    std::int32_t node_count = 0;
    std::int32_t link_count = 0;

private:
    // Stores link + 1 in the node's first free slot and fails the test if all 16 are taken.
    void list_in_slots(std::int32_t node, std::int32_t link) {
        const std::uint32_t slots = node_at(node) + game::nav_graph::node::link_slots;
        for (std::uint32_t k = 0; k < 16; ++k) {
            if (u16_at(slots + 2 * k) != 0) continue;
            put_u16(slots + 2 * k, static_cast<std::uint16_t>(link + 1));
            return;
        }
        ADD_FAILURE() << "node " << node << " has no free link slot";
    }
};

}  // namespace computer_player_steering_fixture
