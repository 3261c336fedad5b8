#pragma once
// Game-function tests against a scripted host on the parallel link, with an outer wait
// count of 1 so that a silent host costs one inner round of polls.

#include <cstdint>
#include <vector>

#include "../host_link_records.hpp"
#include "scripted_link_host.hpp"
#include "testkit/game_test.hpp"

namespace core_test {

class LinkTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t scratch = 0x80400000;
    static constexpr std::uint32_t polls_per_outer_count = game::link::inner_polls + 1;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(game::link::timeout_count, 1);
    }

    std::vector<std::uint8_t> bytes_at(std::uint32_t at, std::uint32_t n) const {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < n; ++i) bytes.push_back(u8_at(at + i));
        return bytes;
    }
    std::uint32_t timed_out() const { return u32_at(game::link::timed_out); }

    ScriptedLinkHost host;
};

}  // namespace core_test
