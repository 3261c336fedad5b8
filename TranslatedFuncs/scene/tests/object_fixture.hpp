#pragma once
// A world record with an object array whose objects each have a type record of their
// own, and the per-frame and set-up lists read back as vectors.

#include <cstdint>
#include <vector>

#include "testkit/game_test.hpp"

namespace scene_test {

class ObjectFixture : public testkit::GameTest {
protected:
    static constexpr std::uint32_t world = 0x8013DC70;
    static constexpr std::uint32_t array = 0x80600000;
    static constexpr std::uint32_t types = 0x80680000;
    static constexpr std::uint32_t object_size = 872;
    static constexpr std::uint32_t type_size = 0x40;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(world + 0x138, array);
    }

    static std::uint32_t object(std::uint32_t i) { return array + object_size * i; }

    // Object i (the array grows to hold it) with its kind, id and type id, at a position.
    std::uint32_t put_object(std::uint32_t i, std::int32_t kind, std::uint16_t id = 0, std::int16_t type_id = 0,
                             float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        const std::uint32_t obj = object(i);
        const std::uint32_t type = types + type_size * i;
        put_u32(obj + 0x18, type);
        put_u16(obj + 0xF8, id);
        put_f32(obj + 0x08, x);
        put_f32(obj + 0x0C, y);
        put_f32(obj + 0x10, z);
        put_u32(type, static_cast<std::uint32_t>(kind));
        put_u16(type + 0x10, static_cast<std::uint16_t>(type_id));
        if (u32_at(world + 0x140) <= i) put_u32(world + 0x140, i + 1);
        return obj;
    }

    // The objects of a list: its slots, then the count word.
    std::vector<std::uint32_t> list(std::uint32_t slots, std::uint32_t count) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < u32_at(world + count); ++i) out.push_back(u32_at(world + slots + 4 * i));
        return out;
    }

    void put_list(std::uint32_t slots, std::uint32_t count, const std::vector<std::uint32_t>& objects) {
        for (std::uint32_t i = 0; i < objects.size(); ++i) put_u32(world + slots + 4 * i, objects[i]);
        put_u32(world + count, static_cast<std::uint32_t>(objects.size()));
    }
};

}  // namespace scene_test
