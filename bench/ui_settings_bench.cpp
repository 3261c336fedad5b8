// Building the Graphics settings page as the settings modal does when its tab becomes current:
// the page frame, one option element per option with its widget, the description pane and the
// Apply footer, then the context's update pass that delivers their first updates and texts.
// Printed in milliseconds beside the 16.7 ms frame budget, since the page is built inside one
// UI frame.

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/config/options_page.hpp"
#include "vexoui/document.hpp"
#include "vexoui/ui_context.hpp"

namespace {

constexpr double kFrameBudgetMs = 16.7;

void build_and_destroy(vexoui::ContextId context, vexo::config::Config& config) {
    auto* page = context.create_element<vexoui::ConfigPageOptionsMenu>(context.get_root_element(), config, true);
    context.process_updates();
    context.destroy_element(*page);
}

void BM_BuildGraphicsPage(benchmark::State& state) {
    static vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    const vexoui::ContextId context = vexoui::create_context();
    context.open();
    for (auto _ : state) build_and_destroy(context, config);
    const double fastest = fastest_round_seconds(20, [&] { build_and_destroy(context, config); });
    context.close();
    state.counters["page_ms"] = fastest * 1e3;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}

}  // namespace

BENCHMARK(BM_BuildGraphicsPage)->Unit(benchmark::kMillisecond);
