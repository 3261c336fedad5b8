#include "vexoui/controls_page.hpp"

namespace vexoui {

namespace {

// Lives for the whole run; the input asks for it from the main thread.
ConfigPageControls page;
std::atomic<bool> page_created{false};

}  // namespace

ConfigPageControls* get_controls_page() { return page_created.load() ? &page : nullptr; }

void create_controls_page() { page_created.store(true); }

}  // namespace vexoui
