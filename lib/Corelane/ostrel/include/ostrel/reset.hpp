#pragma once
// Back to the state at program start, for tests that run one after another in one process on
// a reset RDRAM image. The program never calls these.

namespace ostrel {

// An empty run queue, and the report of a re-insertion not yet made. Game threads an earlier
// test left parked stay parked: nothing names them any more.
void reset_run_queue();

// An empty external message queue and no re-queued messages. An idle loop of an earlier test
// that still waits on the old queue waits there for good; every post from now on goes to the
// new one.
void reset_external_messages();

}  // namespace ostrel
