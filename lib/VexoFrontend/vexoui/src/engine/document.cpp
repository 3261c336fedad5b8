/*
 * Document is the root element, tagged "body", and its document_ points to itself. show, hide and
 * pull_to_front are forwarded to the owning Context. resolve_source maps relative resource paths
 * onto the base path.
 */
#include "vexoui/engine/document.hpp"

#include "vexoui/engine/context.hpp"

namespace vexoui::engine {

Document::Document(Context& context, std::string base_path) : Element("body"), context_(context), base_path_(std::move(base_path)) {
    document_ = this;
}

void Document::show() { context_.show(*this); }
void Document::hide() { context_.hide(*this); }
void Document::pull_to_front() { context_.pull_to_front(*this); }

void Document::set_style_sheet(std::shared_ptr<StyleSheetContainer> sheet) {
    style_sheet_ = std::move(sheet);
    mark_style_dirty();
}

// Rejects empty paths, absolute paths, any path containing a colon, and any ".." segment split on
// either slash kind. With base "ui", "img/a.png" becomes "ui/img/a.png".
std::optional<std::string> Document::resolve_source(std::string_view source) const {
    if (source.empty() || source.front() == '/' || source.front() == '\\' || source.find(':') != std::string_view::npos)
        return std::nullopt;
    std::size_t start = 0;
    // Using <= lets a trailing separator produce one last empty segment, which is harmless.
    while (start <= source.size()) {
        auto end = source.find_first_of("/\\", start);
        auto part = source.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // With no base path the source is returned unchanged.
    if (base_path_.empty()) return std::string(source);
    return base_path_ + (base_path_.back() == '/' ? "" : "/") + std::string(source);
}

}  // namespace vexoui::engine
