#pragma once
// A document: the root element of one tree, its style sheet, its source folder and whether it is shown.

#include <memory>
#include <optional>
#include <string>

#include "vexoui/engine/element.hpp"
#include "vexoui/engine/style_sheet.hpp"

namespace vexoui::engine {

class Context;

class Document : public Element {
public:
    Document(Context& context, std::string base_path);

    Context& context() const { return context_; }

    void show();
    void hide();
    void pull_to_front();
    bool is_shown() const { return shown_; }

    const std::shared_ptr<StyleSheetContainer>& style_sheet() const { return style_sheet_; }
    void set_style_sheet(std::shared_ptr<StyleSheetContainer> sheet);

    // A source relative to the document's folder; nothing for absolute paths or paths that climb out with "..".
    std::optional<std::string> resolve_source(std::string_view source) const;

    void mark_layout_dirty() { layout_dirty_ = true; }
    bool layout_dirty() const { return layout_dirty_; }
    void clear_layout_dirty() { layout_dirty_ = false; }

private:
    friend class Context;
    Context& context_;
    std::string base_path_;
    std::shared_ptr<StyleSheetContainer> style_sheet_;
    bool shown_ = false;
    bool layout_dirty_ = true;
};

}  // namespace vexoui::engine
