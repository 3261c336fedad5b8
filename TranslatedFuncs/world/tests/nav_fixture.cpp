/*
 * Sets up the navigation fixture in three steps: it points the graph holder at node, link and
 * sight-pair tables with their element sizes, places four nodes, and installs fakes for the
 * nearest-node query, the neighbour listing and the route search. put_link is the only writer of
 * the node link slots, and the neighbour fake reads those same slots back, so the links a test
 * enters with put_link are exactly what the listing reports. The route fakes answer from the
 * scripted fields nearest_node_answer, route_found and route_next, and log each search in
 * route_calls. fleeing_actor places a kind-1 actor whose flags2 bit and first brain state byte are
 * preset.
 */
#include "nav_fixture.hpp"

#include "game/functions.hpp"

namespace nav_test {

void NavTest::SetUp() {
    ObjectTest::SetUp();
    // Element sizes: nodes take node_size bytes, links 8 bytes, and sight pairs one byte per node
    // pair.
    put_u32(ng::holder + ng::nodes, graph_nodes);
    put_u32(ng::holder + ng::node_count, node_count);
    put_u32(ng::holder + ng::links, graph_links);
    put_u32(ng::holder + ng::sight_table, graph_pairs);
    put_u32(graph_nodes + ng::element_size, node_size);
    put_u32(graph_links + ng::element_size, 8);
    put_u32(graph_pairs + ng::element_size, 1);
    // Each node's y equals its index, so a goal height shows which node was picked.
    put_vec3(node(0), 0.0f, 0.0f, 0.0f);
    put_vec3(node(1), 10.0f, 1.0f, 0.0f);
    put_vec3(node(2), -20.0f, 2.0f, 0.0f);
    put_vec3(node(3), 0.0f, 3.0f, 30.0f);

    fake(game::path_nearest_node, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, nearest_node_answer); });
    // The neighbours of a node from its link slots, as the player code lists them.
    fake(game::path_node_neighbours, [this](std::uint8_t*, MipsContext* c) {
        // Slots hold the link index plus 1, with 0 marking an empty slot. For each link that
        // touches node n, the other end goes into the array at argument 2 and the link index into
        // the array at argument 3.
        const std::uint32_t n = vexo::arg_u32(c, 1);
        std::uint32_t count = 0;
        for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
            const std::uint16_t slot = u16_at(node(n) + ng::node::link_slots + 2 * k);
            if (slot == 0) continue;
            const std::uint32_t link = graph_links + ng::elements + 8 * (slot - 1u);
            const std::uint32_t ends[2] = {u16_at(link + ng::link::node_a), u16_at(link + ng::link::node_b)};
            for (int side = 0; side < 2; ++side) {
                if (ends[side] != n) continue;
                put_u32(vexo::arg_u32(c, 2) + 4 * count, ends[1 - side]);
                put_u32(vexo::arg_u32(c, 3) + 4 * count, slot - 1u);
                ++count;
            }
        }
        vexo::return_s32(c, static_cast<std::int32_t>(count));
    });
    fake(game::objb_path_between, [this](std::uint8_t*, MipsContext* c) {
        // Logs the start and the goal of each search as a pair.
        route_calls.push_back(vexo::arg_u32(c, 1));
        route_calls.push_back(vexo::arg_u32(c, 2));
        vexo::return_s32(c, static_cast<std::int32_t>(route_found));
    });
    fake(game::objb_path_read, [this](std::uint8_t*, MipsContext* c) { put_u32(vexo::arg_u32(c, 1), route_next); });
}

void NavTest::put_link(std::uint32_t e, std::uint16_t a, std::uint16_t b, std::uint8_t kind) {
    const std::uint32_t link = graph_links + ng::elements + 8 * e;
    // The link count grows to cover index e and never shrinks.
    if (u32_at(ng::holder + ng::link_count) <= e) put_u32(ng::holder + ng::link_count, e + 1);
    put_u16(link + ng::link::node_a, a);
    put_u16(link + ng::link::node_b, b);
    put_u8(link + ng::link::kind, kind);
    // Each end takes its first empty slot. If all slots of an end are full, the link is left out
    // of that end's slots.
    for (std::uint16_t end : {a, b}) {
        for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
            const std::uint32_t slot = node(end) + ng::node::link_slots + 2 * k;
            if (u16_at(slot) == 0) {
                put_u16(slot, static_cast<std::uint16_t>(e + 1));
                break;
            }
        }
    }
}

std::uint32_t NavTest::fleeing_actor(std::uint32_t n, float x, float z) {
    const std::uint32_t a = actor(n, game::type_record::kind_actor);
    put_vec3(a + game::object::position, x, 0.0f, z);
    // The flags2 bit and the first brain state byte are what the target-code cases then clear or
    // change.
    put_u32(a + game::object::flags2, 0x2);
    put_u8(brain_of(a) + game::brain::state_bytes, 1);
    return a;
}

}  // namespace nav_test
