#pragma once
// What the engine asks of the system it runs on: the time, the mouse cursor and the clipboard.

#include <string>

namespace vexoui::engine {

class SystemInterface {
public:
    virtual ~SystemInterface() = default;
    // Seconds since an arbitrary start.
    virtual double elapsed_time() = 0;
    // A cursor name from the cursor property ("arrow", "pointer", "text", ...); empty for the default.
    virtual void set_mouse_cursor(const std::string& cursor) = 0;
    virtual void set_clipboard_text(const std::string& text) = 0;
    virtual std::string clipboard_text() = 0;
};

// The interface in use; without one set, a process-local stand-in (steady clock, no cursor, a
// clipboard inside the process).
SystemInterface& system_interface();
// Null restores the stand-in. The interface must outlive its use.
void set_system_interface(SystemInterface* system);

}  // namespace vexoui::engine
