/*
 * Provides the process-wide SystemInterface. It is the pointer last passed to set_system_interface
 * or, when none is set, a built-in LocalSystem. LocalSystem measures time from its own creation,
 * ignores cursor changes and keeps clipboard text in memory under a mutex.
 */
#include "vexoui/engine/system_interface.hpp"

#include <atomic>
#include <chrono>
#include <mutex>

namespace vexoui::engine {

namespace {

class LocalSystem : public SystemInterface {
public:
    double elapsed_time() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    void set_mouse_cursor(const std::string&) override {}
    void set_clipboard_text(const std::string& text) override {
        std::lock_guard lock(mutex_);
        clipboard_ = text;
    }
    std::string clipboard_text() override {
        std::lock_guard lock(mutex_);
        return clipboard_;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::string clipboard_;
};

LocalSystem& local_system() {
    // The local system is created on first use, so elapsed time counts from that call.
    static LocalSystem system;
    return system;
}

// The pointer is atomic so that setting and reading it from different threads do not race. Storing
// nullptr falls back to the local system.
std::atomic<SystemInterface*> current{nullptr};

}  // namespace

SystemInterface& system_interface() {
    SystemInterface* system = current.load();
    return system ? *system : local_system();
}

void set_system_interface(SystemInterface* system) { current.store(system); }

}  // namespace vexoui::engine
