/*
 * Batches mod list saves on a worker loop: after any item it keeps taking items until none arrives
 * within the quiet period, then calls flush once. A ModConfigQueueEnd item stops the loop at once,
 * without flushing changes that are still pending.
 */
#include "vexo/mods/mod_config_writer.hpp"

namespace vexo::mods {

namespace {

struct WriterState {
    bool running = true;
    bool save_pending = false;

    void take(const ModConfigQueueItem& item) {
        if (std::holds_alternative<ModConfigQueueEnd>(item)) {
            running = false;
        } else {
            save_pending = true;
        }
    }
};

}  // namespace

void run_mod_config_writer(ModConfigInbox& inbox, std::chrono::milliseconds quiet_period,
                           const std::function<void()>& flush) {
    WriterState state;
    while (state.running) {
        state.take(inbox.take());
        if (!state.running) return;
        while (const std::optional<ModConfigQueueItem> item = inbox.take_within(quiet_period)) {
            state.take(*item);
            if (!state.running) return;
        }
        if (state.save_pending) {
            state.save_pending = false;
            flush();
        }
    }
}

}  // namespace vexo::mods
