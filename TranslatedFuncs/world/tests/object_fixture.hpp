#pragma once
// Fixture for the object-world tests: object records in a scratch area of RDRAM, each with
// its own type record, and helpers to build actors, player-like actors and large records.

#include <cstdint>

#include "../object_records.hpp"
#include "../type_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace object_test {

class ObjectTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t objects = 0x80400000;
    static constexpr std::uint32_t types = 0x80480000;
    static constexpr std::uint32_t large_records = 0x80500000;
    static constexpr std::uint32_t large_record_size = 5624;

    // Object n of the scratch array, its type record n of the given kind.
    std::uint32_t object(std::uint32_t n, std::uint8_t cls, std::int32_t kind) {
        const std::uint32_t obj = objects + game::object::size * n;
        const std::uint32_t type = types + 0x200 * n;
        put_u8(obj + game::object::record_class, cls);
        put_u32(obj + game::object::type_record, type);
        put_u32(type + game::type_record::kind, static_cast<std::uint32_t>(kind));
        return obj;
    }
    // A living actor (hit points 100 in 24.8).
    std::uint32_t actor(std::uint32_t n, std::int32_t kind) {
        const std::uint32_t obj = object(n, game::object::class_actor, kind);
        put_u32(obj + game::object::hit_points, 100 << 8);
        return obj;
    }
    std::uint32_t type_of(std::uint32_t obj) const { return u32_at(obj + game::object::type_record); }

    // Large record n, linked after the ones made before it.
    std::uint32_t large_record(std::uint32_t n);

    std::int32_t s32_v0() { return static_cast<std::int32_t>(v0()); }
};

}  // namespace object_test
