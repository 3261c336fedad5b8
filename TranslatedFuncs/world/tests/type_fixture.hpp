#pragma once
// Fixture for the type-inventory tests: a large record, descriptors and info records of the
// 27 type ids, the 28-byte records, and fakes for the lookups of other modules that these
// routines call (info record by mode, the 28-byte record by id, the mode-scaled cap and the
// pickup table).

#include <cstdint>

#include "testkit/game_test.hpp"

namespace type_test {

class TypeTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t record = 0x80300000;
    static constexpr std::uint32_t descriptors = 0x80310000;
    static constexpr std::uint32_t infos = 0x80320000;
    static constexpr std::uint32_t pickups = 0x80330000;

    void SetUp() override;

    void set_mode(std::uint32_t mode);
    // Type id with its kind and cap in its one-player info record; kind -2 leaves the
    // type without info record.
    void type(std::int32_t id, std::int32_t kind, std::int16_t cap = 0, std::uint8_t amount = 0);
    void chain(std::int32_t id, std::int32_t next);
    void own(std::int32_t id, bool owned = true);
    void count(std::uint32_t kind, std::int16_t value);
    std::int16_t count_of(std::uint32_t kind) const;
    // The masks of 28-byte record `id`, stored out of place so that the lookup must find it.
    void masks(std::uint32_t id, std::uint32_t single, std::uint32_t multi);

    std::uint32_t descriptor(std::int32_t id) const { return descriptors + 0x40 * static_cast<std::uint32_t>(id); }
    std::uint32_t info(std::int32_t id) const { return infos + 0x10 * static_cast<std::uint32_t>(id); }
    std::int32_t s32_v0() { return static_cast<std::int32_t>(v0()); }

    std::uint32_t mode_scale_calls = 0;
};

}  // namespace type_test
