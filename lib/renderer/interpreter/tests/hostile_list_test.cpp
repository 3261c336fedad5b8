#include <random>

#include "hostile_lists.hpp"

namespace {

// Several million random command words, every family and raw RDP ranges, random segment bases
// (half inside RDRAM, half anywhere) and extended addressing: every task ends, within its
// budget, with at most one message and no return address left.
TEST(HostileLists, RandomWordsEndEveryTaskWithinTheBudget) {
    lumora_interpreter_testing::HostileListRunner runner(std::uint64_t{1} << 14);
    std::mt19937_64 random(0x4C4D52);
    constexpr std::uint32_t rounds = 6;
    constexpr std::size_t wordsPerTask = 64 * 1024;
    constexpr std::uint32_t walksPerTask = 128;
    std::vector<std::uint32_t> words(wordsPerTask);
    testing::internal::CaptureStderr();
    for (std::uint32_t task = 0; task < rounds * runner.kindCount; ++task) {
        for (std::uint32_t& word : words) word = static_cast<std::uint32_t>(random());
        // Command bytes of the family's high range, where most commands of every set live.
        for (std::size_t i = 0; i < words.size(); i += 2) words[i] |= random() % 2 == 0 ? 0xC0000000u : 0;
        std::array<std::uint32_t, 16> segments{};
        for (std::uint32_t& base : segments) {
            base = static_cast<std::uint32_t>(random());
            if (random() % 2 == 0) base %= Lumora::State::rdramSize;
        }
        runner.load(reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * sizeof(std::uint32_t));
        // Random end commands stop most walks early: start many walks across the words.
        for (std::uint32_t walk = 0; walk < walksPerTask; ++walk) {
            const auto first = static_cast<std::uint32_t>(random() % (wordsPerTask / 2));
            EXPECT_LE(runner.run(task, first, segments), 1u) << "task " << task << " from unit " << first;
            EXPECT_EQ(runner.state().returnDepth(), 0u);
        }
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
