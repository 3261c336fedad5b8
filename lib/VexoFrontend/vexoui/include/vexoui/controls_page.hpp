#pragma once
// The controls page of the settings: its player and binding rows are rebuilt at its next
// update after a refresh is queued.

#include <atomic>
#include <cstdint>

namespace vexoui {

class ConfigPageControls {
public:
    // Any thread.
    void queue_refresh() { refresh_requests.fetch_add(1); }
    std::uint32_t queued_refreshes() const { return refresh_requests.load(); }

private:
    std::atomic<std::uint32_t> refresh_requests{0};
};

// The page once the controls tab exists; null before.
ConfigPageControls* get_controls_page();
void create_controls_page();

}  // namespace vexoui
