#include "ui_documents.hpp"

#include <memory>

#include "vexoui/engine/font_set.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/program_config.hpp"

namespace vexoui {

namespace {

constexpr int kInitialWidth = 1920;
constexpr int kInitialHeight = 1080;

engine::FontSet registered_font_set() {
    engine::FontSet set;
    set.folder = asset_path("").string();
    if (!get_primary_font_file().empty()) set.files.push_back(get_primary_font_file());
    for (const std::string& file : get_font_files()) set.files.push_back(file);
    return set;
}

struct EngineContext {
    engine::FontEngine fonts;
    engine::Context context;

    EngineContext() : context(kInitialWidth, kInitialHeight, 1.0f, fonts) {
        engine::load_font_set(fonts, registered_font_set());
    }
};

EngineContext& engine_context() {
    static EngineContext engine_context;
    return engine_context;
}

}  // namespace

engine::Context& ui_engine_context() { return engine_context().context; }

engine::FontEngine& ui_font_engine() { return engine_context().fonts; }

engine::Document* create_document() { return ui_engine_context().create_document(asset_path("").string()); }

}  // namespace vexoui
