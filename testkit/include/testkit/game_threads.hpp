#pragma once
// Game threads for tests: threads whose entries are test bodies, message queues in RDRAM
// and a log the threads write, on the RDRAM image of the test.
//
// Game threads outlive a test body (they stay parked until the process ends), so the bodies
// and the log are made once per process and never released. Attaching starts a test afresh
// in a process that ran others before: the OS runtime's run queue, external messages and
// timer thread are reset and the log is emptied, while the earlier tests' threads stay parked
// where nothing names them. The threads, queues and stacks lie above the console's 8 MiB, out
// of the game's way.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testkit/rdram_test.hpp"
#include "vexo/mips_context.hpp"

namespace testkit {

class GameThreads {
public:
    // Enters the test threads' entries in the function map and resets what an earlier test
    // of the process left (see above); call it after the map is built and before spawning.
    void attach_game_threads(std::uint8_t* rdram);

    // A record for a game thread whose entry runs `body`; created, not started.
    std::uint32_t spawn(std::int32_t id, std::int32_t priority, std::function<void()> body);
    // The same for a body that runs game code on the thread's own context.
    std::uint32_t spawn_with_context(std::int32_t id, std::int32_t priority, std::function<void(MipsContext*)> body);
    // A thread that runs the idle loop.
    std::uint32_t spawn_idle(std::int32_t id, std::int32_t priority = 0);
    // A started thread record without a host thread, for the queue operations alone.
    std::uint32_t thread_record(int index, std::int32_t id, std::int32_t priority);

    // An OSMesgQueue with a ring of `capacity` words, as the console library creates it.
    std::uint32_t make_queue(std::int32_t capacity);
    // The word at `index` of a queue's ring.
    std::uint32_t ring_word(std::uint32_t mq, std::int32_t index) const;

    // A blocking receive by the calling game thread; returns the message.
    std::uint32_t receive(std::uint32_t mq);

    void note(const std::string& event);
    std::vector<std::string> notes();

    // Released by a game thread when the scenario has played out; the test waits on it.
    void finish();
    [[nodiscard]] bool wait_finished(int times = 1);

private:
    std::uint8_t* thread_rdram_ = nullptr;
    std::uint32_t next_thread_ = 0;
    std::uint32_t next_queue_ = 0;
    std::uint32_t next_ring_ = 0;
};

// A fixture of game threads on a fresh RDRAM image, with no game functions entered.
class GameThreadTest : public RdramTest, public GameThreads {
protected:
    void SetUp() override;
};

}  // namespace testkit
