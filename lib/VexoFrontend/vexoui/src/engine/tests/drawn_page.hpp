/*
 * Bundles fonts, a context with one shown document, a recording renderer and a document renderer,
 * so tests can load a sheet and markup, draw a frame and read pixels. The font engine and the
 * drawer both log their messages into reports. Members are built in declaration order: reports
 * comes before the callbacks that fill it, and fonts before the context and the drawer, which are
 * given it.
 */
#pragma once
// A document laid out with the DejaVu fonts and drawn by the software renderer.

#include <array>
#include <string>

#include "dejavu.hpp"
#include "recording_renderer.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document_renderer.hpp"

namespace vexoui::engine::testing {

struct DrawnPage {
    std::vector<std::string> reports;
    FontEngine fonts{[this](const std::string& m) { reports.push_back(m); }};
    Context context;
    Document* document;
    RecordingRenderer renderer;
    DocumentRenderer drawer{renderer, fonts, [this](const std::string& m) { reports.push_back(m); }};

    DrawnPage(int width, int height, std::string base_path = {})
        : context(width, height, 1.f, fonts), document(context.create_document(std::move(base_path))), renderer(width, height) {
        // The faces are loaded after construction and before any draw.
        fonts.load_face_file(dejavu("DejaVuSans.ttf"));
        fonts.load_face_file(dejavu("DejaVuSans-Bold.ttf"));
        document->show();
    }
    void load(std::string_view sheet, std::string_view markup) {
        document->set_style_sheet(StyleSheetContainer::parse(sheet, "test"));
        document->set_inner_rml(markup);
    }
    Element& get(std::string_view id) { return *document->find_by_id(id); }
    // The context is updated at time 0 before the frame is begun and rendered. The returned
    // reference is to the renderer's image, which the next draw overwrites.
    const RgbaImage& draw() {
        context.update(0);
        renderer.begin_frame();
        drawer.render(*document);
        return renderer.image();
    }
    std::array<int, 4> pixel(int x, int y) const {
        const std::uint8_t* p = renderer.image().at(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
};

}  // namespace vexoui::engine::testing
