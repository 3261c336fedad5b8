// The UI's CPU time for one presented frame at 1920 × 1080, recorded on lavapipe as the present
// thread records it: the context's update, then the frame's drawing opened, a 1,500-element
// settings page drawn through the UI render interface and the drawing closed. Beside it the same
// frame with no context shown, and the 16.7 ms frame budget. The frame is recorded on the calling
// thread and never submitted, so the thread's CPU clock measures the UI's whole share; each side's
// figure is its fastest frame, the cleanest one on a shared machine.

#include <time.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "dejavu.hpp"
#include "lavapipe_bench.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/style_sheet.hpp"
#include "vexoui/renderer/ui_render_interface.hpp"

namespace {

using namespace vexoui::engine;

constexpr double kFrameBudgetMs = 16.7;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRows = 150;  // ten elements each, the list and its text runs included

constexpr const char* kSheet = R"(
    div { display: block; }
    body { width: 100%; height: 100%; color: #f2f2f2; font-size: 20dp; font-family: "DejaVu Sans"; }
    #list { display: flex; flex-direction: column; height: 100%; overflow-y: auto; padding: 16dp; }
    .row { display: flex; flex-direction: row; align-items: center; height: 40dp; padding: 0 16dp;
           border-width: 1dp; border-color: #ffffff33; border-radius: 12dp; background: #20283a; }
    .icon { width: 24dp; height: 24dp; margin-right: 8dp; background: #1d5de2; border-radius: 12dp; }
    .label { flex: 1 1 auto; white-space: nowrap; }
    .button { position: relative; display: flex; padding: 4dp 16dp; border-radius: 16dp; background: #34405a; }
    .ring { position: absolute; top: -4dp; right: -4dp; bottom: -4dp; left: -4dp; border-width: 2dp;
            border-color: #ffffff22; border-radius: 20dp; }
)";

std::string markup() {
    std::string text = "<div id='list'>";
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        text += "<div class='row'><div class='icon'></div><div class='label'>Option number " + n +
                "</div><div class='value'><span>" + n +
                "</span></div><div class='button'>Change<div class='ring'></div></div></div>";
    }
    return text + "</div>";
}

int count_elements(const Element& element) {
    int count = 1;
    for (std::size_t i = 0; i < element.child_count_with_non_dom(); ++i) count += count_elements(*element.child(i));
    return count;
}

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct UiFrame {
    Lavapipe& lavapipe;
    std::unique_ptr<tessel::RenderCommandQueue> queue;
    std::unique_ptr<tessel::RenderCommandList> list;
    std::unique_ptr<tessel::RenderTexture> target;
    std::unique_ptr<tessel::RenderFramebuffer> framebuffer;
    std::unique_ptr<vexoui::RmlRenderInterface_Lumora_impl> ui;
    FontEngine fonts{[](const std::string&) {}};
    Context context{kWidth, kHeight, 1.0f, fonts};
    Document* document = context.create_document();
    std::unique_ptr<DocumentRenderer> drawer;

    UiFrame(Lavapipe& device_owner, bool shown) : lavapipe(device_owner) {
        if (!lavapipe.device) return;
        tessel::RenderDevice& device = *lavapipe.device;
        queue = device.createCommandQueue(tessel::RenderCommandListType::DIRECT);
        list = queue->createCommandList();
        target = device.createTexture(tessel::singleLevelTextureDesc(tessel::RenderTextureDimension::TEXTURE_2D, kWidth,
                                                                     kHeight, device.getCapabilities().swapChainFormat,
                                                                     tessel::RenderTextureFlag::RENDER_TARGET));
        tessel::RenderTexture* colors[] = {target.get()};
        tessel::RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        framebuffer = device.createFramebuffer(desc);
        ui = std::make_unique<vexoui::RmlRenderInterface_Lumora_impl>(lavapipe.renderInterface.get(), &device);
        drawer = std::make_unique<DocumentRenderer>(*ui, fonts);
        fonts.load_face_file(vexoui::engine::testing::dejavu("DejaVuSans.ttf"));
        document->set_style_sheet(StyleSheetContainer::parse(kSheet, "bench"));
        document->set_inner_rml(markup());
        if (shown) document->show();
        context.update(0);
    }

    // One frame recorded as the present thread records it. Nothing is submitted: the CPU's share is
    // measured, and what the next start releases is in use by no frame.
    void record() {
        list->begin();
        tessel::RenderTextureBarrier barrier{target.get(), tessel::RenderTextureLayout::COLOR_WRITE};
        list->barriers(tessel::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list->setFramebuffer(framebuffer.get());
        context.update(1.0f / 60.0f);
        ui->start(list.get(), kWidth, kHeight);
        for (Document* shown : context.shown_documents()) drawer->render(*shown);
        ui->end(list.get(), framebuffer.get());
        list->end();
    }

    ~UiFrame() {
        drawer.reset();
        ui.reset();
    }
};

// The fastest of `rounds` frames, in milliseconds of this thread's CPU time.
double fastest_frame_ms(UiFrame& frame, int rounds) {
    double fastest = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round) {
        const double start = thread_cpu_seconds();
        frame.record();
        fastest = std::min(fastest, thread_cpu_seconds() - start);
    }
    return fastest * 1000.0;
}

// The loop times the page's frame (the CPU column, per frame); the counters hold the fastest frame
// of the page and of the empty frame, timed alike, beside the budget.
void BM_UiFrameWithASettingsPageAt1080p(benchmark::State& state) {
    Lavapipe lavapipe;
    if (!lavapipe.device) {
        state.SkipWithError("no lavapipe device");
        return;
    }
    UiFrame page(lavapipe, true);
    UiFrame empty(lavapipe, false);
    page.record();  // the glyph atlas and the first textures are made once
    empty.record();
    for (auto _ : state) page.record();
    constexpr int kRounds = 10;
    state.counters["ui_cpu_ms"] = fastest_frame_ms(page, kRounds);
    state.counters["no_context_cpu_ms"] = fastest_frame_ms(empty, kRounds);
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["elements"] = count_elements(*page.document);
}

BENCHMARK(BM_UiFrameWithASettingsPageAt1080p)->Unit(benchmark::kMillisecond);

}  // namespace
