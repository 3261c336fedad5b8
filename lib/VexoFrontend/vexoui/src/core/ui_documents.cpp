#include "ui_documents.hpp"

#include <memory>
#include <mutex>

#include "ui_mutex.hpp"
#include "vexoui/engine/font_set.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/program_config.hpp"

namespace vexoui {

namespace {

constexpr int kInitialWidth = 1920;
constexpr int kInitialHeight = 1080;

// Only the system's faces: the registered ones are loaded by the UI's start, in its order.
engine::FontSet system_font_set() {
    engine::FontSet set;
    set.folder = asset_path("").string();
    return set;
}

struct EngineContext {
    engine::FontEngine fonts;
    engine::Context context;

    EngineContext() : context(kInitialWidth, kInitialHeight, 1.0f, fonts) {
        engine::load_font_set(fonts, system_font_set());
    }
};

EngineContext& engine_context() {
    static EngineContext context;
    return context;
}

}  // namespace

engine::Context& ui_engine_context() { return engine_context().context; }
engine::FontEngine& ui_font_engine() { return engine_context().fonts; }

engine::Document* create_document() {
    // Contexts are made on any thread while the present thread updates and draws the same engine context.
    UiLock lock;
    return ui_engine_context().create_document(asset_path("").string());
}

}  // namespace vexoui
