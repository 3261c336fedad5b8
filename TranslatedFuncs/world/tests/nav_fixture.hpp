#pragma once
// Fixture for the navigation, target and aim tests: actors with brains, a small hand-built
// navigation graph, and fakes for the route search, the nearest-node query and the
// neighbour listing of the later player code.

#include <cstdint>
#include <vector>

#include "../brain_records.hpp"
#include "../nav_graph_records.hpp"
#include "object_fixture.hpp"
#include "vexo/native_args.hpp"

namespace nav_test {

namespace ng = game::nav_graph;

class NavTest : public object_test::ObjectTest {
protected:
    static constexpr std::uint32_t graph_nodes = 0x80600000;
    static constexpr std::uint32_t graph_links = 0x80601000;
    static constexpr std::uint32_t graph_pairs = 0x80602000;
    static constexpr std::uint32_t node_size = 0x30;
    static constexpr std::uint32_t node_count = 4;

    void SetUp() override;

    static std::uint32_t brain_of(std::uint32_t obj) { return obj + game::object::brain; }
    std::uint32_t node(std::uint32_t i) const { return graph_nodes + ng::elements + node_size * i; }
    void put_vec3(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    void allow_pair(std::uint32_t row, std::uint32_t column, std::uint8_t value) {
        put_u8(graph_pairs + ng::elements + row * node_count + column, value);
    }
    // Link e (0-based) from a to b of the kind, entered in the slots of both ends.
    void put_link(std::uint32_t e, std::uint16_t a, std::uint16_t b, std::uint8_t kind);

    // An actor of kind 1 at a position, whose brain makes a target code 1 (flee) by default.
    std::uint32_t fleeing_actor(std::uint32_t n, float x, float z);

    // Scripted answers of the faked routines.
    std::int32_t nearest_node_answer = 1;
    std::uint32_t route_found = 1;
    std::uint32_t route_next = 1;
    std::vector<std::uint32_t> route_calls;  // start, goal per search
};

}  // namespace nav_test
