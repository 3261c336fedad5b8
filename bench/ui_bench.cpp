// Style and layout of a 2,000-element document, as a settings page draws it: from scratch, after one
// property change, and with nothing changed. Each figure is printed beside the 16.7 ms frame budget.

#include <string>

#include <benchmark/benchmark.h>

#include "fixed_measurer.hpp"

namespace {

using namespace vexoui::engine;

constexpr double kFrameBudgetMs = 16.7;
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

struct Page {
    testing::FixedMeasurer measurer;
    Context context{1920, 1080, 1.5f, measurer};
    Document* document = context.create_document();
    Page() {
        document->set_style_sheet(StyleSheetContainer::parse(kSheet, "bench"));
        document->set_inner_rml(markup());
        document->show();
        context.update(0);
    }
};

int count_elements(const Element& element) {
    int count = 1;
    for (std::size_t i = 0; i < element.child_count_with_non_dom(); ++i) count += count_elements(*element.child(i));
    return count;
}

void report(benchmark::State& state, const Page& page) {
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["elements"] = count_elements(*page.document);
}

void BM_StyleAndLayoutFromScratch(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        page.document->set_style_sheet(page.document->style_sheet());  // every value and box out of date
        page.context.update(0);
    }
    report(state, page);
}

void BM_StyleAndLayoutAfterOnePropertyChange(benchmark::State& state) {
    Page page;
    Element* row = page.document->find_by_id("row100");
    float height = 56;
    for (auto _ : state) {
        height = height == 56 ? 60 : 56;
        row->set_property(PropertyId::Height, Property::make_length(height, Unit::Dp));
        page.context.update(0);
    }
    report(state, page);
}

void BM_UpdateWithNothingChanged(benchmark::State& state) {
    Page page;
    for (auto _ : state) page.context.update(0);
    report(state, page);
}

BENCHMARK(BM_StyleAndLayoutFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleAndLayoutAfterOnePropertyChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateWithNothingChanged)->Unit(benchmark::kMillisecond);

}  // namespace
