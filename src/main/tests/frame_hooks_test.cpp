// The frame hooks the game's frame body calls: nothing before the port installs them, the
// installed functions with the frame's RDRAM after.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame_hooks.hpp"

namespace {

std::vector<std::pair<char, std::uint8_t*>> calls;

void record_start(std::uint8_t* rdram) { calls.emplace_back('s', rdram); }
void record_end(std::uint8_t* rdram) { calls.emplace_back('e', rdram); }

TEST(FrameHooks, RunNothingUntilInstalledThenTheInstalledFunctions) {
    std::uint8_t memory[4] = {};
    varkon::set_frame_hooks(nullptr, nullptr);
    varkon::run_frame_start_hook(memory);
    varkon::run_frame_end_hook(memory);
    EXPECT_TRUE(calls.empty());

    varkon::set_frame_hooks(record_start, record_end);
    varkon::run_frame_start_hook(memory);
    varkon::run_frame_end_hook(memory + 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair('s', memory));
    EXPECT_EQ(calls[1], std::make_pair('e', memory + 1));
}

}  // namespace
