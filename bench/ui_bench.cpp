// Style and layout of a 2,000-element document, as a settings page draws it: from scratch, after one
// property change, and with nothing changed. Each figure is printed beside the 16.7 ms frame budget.
// Text: layout and draw data of a 200-line page with DejaVu Sans, in glyphs per second with a warm
// glyph atlas beside a cold start that rasterises every glyph, and the rate the frame budget needs.

#include <string>

#include <benchmark/benchmark.h>

#include "dejavu.hpp"
#include "fastest_round.hpp"
#include "fixed_measurer.hpp"
#include "vexoui/engine/document_renderer.hpp"

namespace {

using namespace vexoui::engine;

constexpr double kFrameBudgetMs = 16.7;
// 200 rows of ten elements each give the 2,000-element document.
constexpr int kRows = 200;  // ten elements each, text runs included

constexpr const char* kSheet = R"(
    * { box-sizing: border-box; }
    div, p { display: block; }
    body { width: 100%; height: 100%; color: #f2f2f2; font-size: 20dp; }
    #list { display: flex; flex-direction: column; height: 100%; overflow-y: auto; padding: 16dp; gap: 4dp; }
    scrollbarvertical { width: 12dp; }
    scrollbarvertical slidertrack { width: 12dp; background: #a7bff1; opacity: 0.05; }
    scrollbarvertical sliderbar { width: 12dp; border-radius: 5dp; opacity: 0.1; }
    .row { display: flex; flex-direction: row; align-items: center; justify-content: space-between; height: 56dp;
           padding: 0 16dp; border-width: 1.1dp; border-color: #ffffff33; border-radius: 12dp; }
    .row:hover { background: #b6c2dd1a; }
    .icon { width: 24dp; height: 24dp; margin-right: 8dp; }
    .label { flex: 1 1 auto; white-space: nowrap; }
    .value span { color: #1d5de2; }
    .button { position: relative; display: flex; padding: 8dp 16dp; border-radius: 16dp; }
    .button:hover:not(:active) { opacity: 0.8; }
    .ring { position: absolute; top: -4.4dp; right: -4.4dp; bottom: -4.4dp; left: -4.4dp; border-width: 2.2dp;
            pointer-events: none; }
)";

// Each row gets the id rowN, which lets the property-change benchmark find row100 by id.
std::string markup() {
    std::string text = "<div id='list'>";
    for (int i = 0; i < kRows; ++i) {
        auto n = std::to_string(i);
        text += "<div class='row' id='row" + n + "'><div class='icon'></div><div class='label'>Option number " + n +
                "</div><div class='value'><span>" + n + "</span></div><div class='button'>Change<div class='ring'>"
                "</div></div></div>";
    }
    return text + "</div>";
}

// Members initialise in declaration order: the measurer must exist before the context that takes
// it, and the context before the document it creates.
struct Page {
    testing::FixedMeasurer measurer;
    Context context{1920, 1080, 1.5f, measurer};
    Document* document = context.create_document();
    Page() {
        document->set_style_sheet(StyleSheetContainer::parse(kSheet, "bench"));
        document->set_inner_rml(markup());
        document->show();
        // This first update means each benchmark starts from a styled and laid-out document rather
        // than timing the initial build.
        context.update(0);
    }
};

// The count includes non-DOM children as well as markup elements, so the reported element count
// can exceed the 2,000 the markup makes.
int count_elements(const Element& element) {
    int count = 1;
    for (std::size_t i = 0; i < element.child_count_with_non_dom(); ++i) count += count_elements(*element.child(i));
    return count;
}

// The elements are counted after the timed loop, so this recursive walk is not in the figures.
void report(benchmark::State& state, const Page& page) {
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["elements"] = count_elements(*page.document);
}

void BM_StyleAndLayoutFromScratch(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        page.document->set_style_sheet(page.document->style_sheet());  // every value and box out of date
        // With every value and box out of date, each update restyles and relays out the whole
        // document.
        page.context.update(0);
    }
    report(state, page);
}

void BM_StyleAndLayoutAfterOnePropertyChange(benchmark::State& state) {
    Page page;
    Element* row = page.document->find_by_id("row100");
    float height = 56;
    for (auto _ : state) {
        // Switching between 56 and 60 makes every iteration set a height different from the
        // current one. The value 56 matches the .row rule.
        height = height == 56 ? 60 : 56;
        row->set_property(PropertyId::Height, Property::make_length(height, Unit::Dp));
        page.context.update(0);
    }
    report(state, page);
}

void BM_UpdateWithNothingChanged(benchmark::State& state) {
    Page page;
    // This is the baseline: the cost of an update when nothing has changed.
    for (auto _ : state) page.context.update(0);
    report(state, page);
}

// Takes the draw data and keeps only a count of glyph quads (textured by an atlas page).
class CountingInterface : public RenderInterface {
public:
    std::size_t glyphs = 0;
    void render_geometry(const Vertex*, int, const std::uint32_t*, int index_count, TextureHandle texture, float,
                         float) override {
        // Untextured geometry uses kWhiteTexture. Each glyph quad is two triangles with six
        // indices, so an index_count of 60 adds 10 glyphs.
        if (texture != kWhiteTexture) glyphs += static_cast<std::size_t>(index_count) / 6;
    }
    void enable_scissor_region(bool) override {}
    void set_scissor_region(int, int, int, int) override {}
    bool load_texture(TextureHandle& handle, int& width, int& height, const std::string&) override {
        // Every image resolves to a 1 × 1 transparent texture without reading any file.
        handle = kTransparentTexture, width = height = 1;
        return true;
    }
    bool generate_texture(TextureHandle& handle, const std::uint8_t*, int, int) override {
        // Each atlas page gets a new handle, counting up from 2.
        handle = next_++;
        return true;
    }
    void release_texture(TextureHandle) override {}
    void set_transform(const Matrix4*) override {}

private:
    TextureHandle next_ = 2;
};

std::string text_page() {
    std::string text;
    for (int i = 0; i < kRows; ++i)
        text += "<p>Line " + std::to_string(i) +
                ": the quick brown fox jumps over the lazy dog, 0123456789 (\u00e9\u00e8\u00ea) &amp; more.</p>";
    return text;
}

// Lays the page out from scratch and produces its draw data; returns the glyphs drawn.
std::size_t lay_out_and_draw(CountingInterface& render, DocumentRenderer& drawer, Context& context,
                             Document& document) {
    document.set_style_sheet(document.style_sheet());
    context.update(0);
    // render_geometry adds to the count, so it must be reset before each draw.
    render.glyphs = 0;
    drawer.render(document);
    return render.glyphs;
}

void BM_TextPageGlyphsPerSecond(benchmark::State& state) {
    constexpr int kRounds = 5;
    // Warm and cold runs use this same setup, so both lay out an identical page.
    auto setup = [](FontEngine& fonts, Context& context) {
        fonts.load_face_file(testing::dejavu("DejaVuSans.ttf"));
        Document* document = context.create_document();
        document->set_style_sheet(StyleSheetContainer::parse(
            "p { display: block; } body { font-size: 15px; color: #ffffff; width: 1800px; }", "bench"));
        document->set_inner_rml(text_page());
        document->show();
        return document;
    };
    FontEngine fonts([](const std::string&) {});
    Context context(1920, 8000, 1.f, fonts);
    Document* document = setup(fonts, context);
    CountingInterface render;
    DocumentRenderer drawer(render, fonts);
    // This first pass fills the glyph atlas and gives the glyph count behind every rate counter.
    std::size_t glyphs = lay_out_and_draw(render, drawer, context, *document);
    for (auto _ : state) benchmark::DoNotOptimize(lay_out_and_draw(render, drawer, context, *document));

    // The warm figure is the fastest of five rounds taken after the benchmark loop, with the atlas
    // already filled.
    double warm = fastest_round_seconds(kRounds, [&] { lay_out_and_draw(render, drawer, context, *document); });
    std::size_t cold_rasterised = 0;
    // Each cold round builds a new font engine, context, document and renderer, so face loading,
    // parsing and rasterising every glyph are all timed. cold_rasterised keeps the last round's
    // count.
    double cold = fastest_round_seconds(kRounds, [&] {
        FontEngine cold_fonts([](const std::string&) {});
        Context cold_context(1920, 8000, 1.f, cold_fonts);
        Document* cold_document = setup(cold_fonts, cold_context);
        CountingInterface cold_render;
        DocumentRenderer cold_drawer(cold_render, cold_fonts);
        lay_out_and_draw(cold_render, cold_drawer, cold_context, *cold_document);
        cold_rasterised = cold_fonts.rasterised_glyphs();
    });
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["glyphs_per_s_warm"] = static_cast<double>(glyphs) / warm;
    state.counters["glyphs_per_s_cold"] = static_cast<double>(glyphs) / cold;
    // This is the rate needed to lay out and draw the page within one frame: for example, 10,000
    // glyphs divided by 0.0167 s is about 598,800 glyphs per second.
    state.counters["glyphs_per_s_budget"] = static_cast<double>(glyphs) / (kFrameBudgetMs / 1000.0);
    state.counters["cold_rasterised"] = static_cast<double>(cold_rasterised);
}

BENCHMARK(BM_TextPageGlyphsPerSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleAndLayoutFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleAndLayoutAfterOnePropertyChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateWithNothingChanged)->Unit(benchmark::kMillisecond);

}  // namespace
