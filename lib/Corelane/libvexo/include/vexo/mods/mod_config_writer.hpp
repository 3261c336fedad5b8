#pragma once
// The requests that reach the mod list writer, and the writer's loop: it writes once a
// burst of requests has been followed by a quiet period without any.

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace vexo::mods {

struct ModConfigQueueSave {};          // the enabled set or the order changed
struct ModConfigQueueEnd {};           // stop the writer
struct ModConfigSetLatestGamemode {};  // the latest game mode changed
using ModConfigQueueItem = std::variant<ModConfigQueueSave, ModConfigQueueEnd, ModConfigSetLatestGamemode>;

// Where the writer takes its requests from.
class ModConfigInbox {
public:
    virtual ~ModConfigInbox() = default;
    // Waits without limit.
    virtual ModConfigQueueItem take() = 0;
    // None when nothing arrived within the time.
    virtual std::optional<ModConfigQueueItem> take_within(std::chrono::milliseconds limit) = 0;
};

// Runs until ModConfigQueueEnd. After a save or game-mode request, every further request
// restarts the quiet period; when it passes, `flush` runs once. An end request drops a
// save that is still waiting.
void run_mod_config_writer(ModConfigInbox& inbox, std::chrono::milliseconds quiet_period,
                           const std::function<void()>& flush);

}  // namespace vexo::mods
