#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "ui_lavapipe_frame.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/engine/software_renderer.hpp"
#include "vexoui/engine/style_sheet.hpp"

namespace vexoui::testing {
namespace {

namespace fs = std::filesystem;

struct GoldenDocument {
    const char* name;
    int width, height;
    const char* sheet;
    const char* markup;
};

// The engine's reviewed documents: text, flex with radii and side colours, scrolling, opacity and
// transforms, and overflow clipped by the scissor.
const GoldenDocument kDocuments[] = {
    {"text_block", 220, 110,
     R"(body { font-size: 15px; color: #e8e8e8; padding: 8px; }
        p { display: block; margin-bottom: 6px; }
        #j { text-align: justify; width: 200px; }
        #c { text-align: center; text-transform: uppercase; letter-spacing: 1px; }
        .warn { color: #ffb040; })",
     "<p id='j'>Justified lines spread their words out, <b>bold</b> and "
     "<span class='warn'>coloured</span> runs included.</p><p id='c'>centred caps</p>"},
    {"flex_card", 200, 100,
     R"(body { padding: 10px; }
        #card { display: flex; flex-direction: row; align-items: center; width: 160px; height: 60px;
                padding: 8px; background-color: #2d3b55; border-radius: 14px;
                border-width: 3px 6px 3px 6px; border-top-color: #ff5050; border-right-color: #50ff50;
                border-bottom-color: #5080ff; border-left-color: #ffff50; column-gap: 8px; }
        .chip { width: 30px; height: 30px; border-radius: 15px; background-color: #f0f0f0; }
        #label { flex-grow: 1; font-size: 14px; color: #ffffff; })",
     "<div id='card'><div class='chip'/><div id='label'>Card</div><div class='chip' style='opacity: 0.5'/></div>"},
    {"opacity_transforms", 200, 100,
     R"(div { display: block; position: absolute; width: 40px; height: 40px; }
        #base { left: 10px; top: 30px; background-color: #e04040; }
        #over { left: 30px; top: 40px; background-color: #4040e0; opacity: 0.5; }
        #turned { left: 100px; top: 30px; background-color: #40e040; transform: rotate(30deg); }
        #scaled { left: 150px; top: 30px; background-color: #e0e040; transform: scale(0.5, 1.2); border-radius: 8px; })",
     "<div id='base'/><div id='over'/><div id='turned'/><div id='scaled'/>"},
    {"clipped_overflow", 160, 90,
     R"(#clip { display: block; position: absolute; left: 20px; top: 15px; width: 90px; height: 50px;
                overflow: hidden; background-color: #404858; border-width: 2px; border-top-color: #ffffff;
                border-right-color: #ffffff; border-bottom-color: #ffffff; border-left-color: #ffffff; }
        #wide { display: block; width: 200px; height: 30px; margin-left: -20px; margin-top: 30px;
                background-color: #ff8030; }
        p { display: block; position: absolute; left: 4px; top: 2px; font-size: 14px; color: #ffffff;
            white-space: nowrap; })",
     "<div id='clip'><p>text that runs past the edge</p><div id='wide'/></div>"},
};

constexpr std::uint8_t kGoldenBackdrop[4] = {24, 26, 32, 255};

class UiGoldenLavapipe : public UiLavapipeSuite {};

// A document laid out with DejaVu. The glyph atlas keeps one texture per page for the one interface
// that draws it, so each back end gets fonts of its own.
struct LaidOutDocument {
    engine::FontEngine fonts;
    engine::Context context;
    engine::Document* document;

    explicit LaidOutDocument(const GoldenDocument& golden)
        : context(golden.width, golden.height, 1.0f, fonts), document(context.create_document()) {
        fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        document->show();
        document->set_style_sheet(engine::StyleSheetContainer::parse(golden.sheet, golden.name));
        document->set_inner_rml(golden.markup);
        context.update(0);
    }
};

TEST_F(UiGoldenLavapipe, DocumentsDrawnOnTheDeviceMatchTheCpuReferenceWithinTwo) {
    for (const GoldenDocument& golden : kDocuments) {
        SCOPED_TRACE(golden.name);
        LaidOutDocument cpu(golden);
        ASSERT_EQ(cpu.fonts.faces().size(), 2u);
        engine::SoftwareRenderer reference(golden.width, golden.height);
        {
            engine::DocumentRenderer drawer(reference, cpu.fonts);
            reference.begin_frame(kGoldenBackdrop[0], kGoldenBackdrop[1], kGoldenBackdrop[2], kGoldenBackdrop[3]);
            drawer.render(*cpu.document);
        }

        LaidOutDocument gpu(golden);
        auto ui = make_interface();
        engine::DocumentRenderer drawer(*ui, gpu.fonts);
        const engine::RgbaImage drawn =
            frame(*ui, golden.width, golden.height, {kGoldenBackdrop[0], kGoldenBackdrop[1], kGoldenBackdrop[2], kGoldenBackdrop[3]},
                  [&](auto&) { drawer.render(*gpu.document); });

        const engine::ImageDifference difference = engine::compare_images(drawn, reference.image(), 2);
        ASSERT_TRUE(difference.same_size);
        if (difference.pixels_over_tolerance != 0) {
            const fs::path folder = fs::temp_directory_path();
            engine::write_png(drawn, (folder / (std::string(golden.name) + "_lavapipe.png")).string());
            engine::write_png(reference.image(), (folder / (std::string(golden.name) + "_cpu.png")).string());
        }
        EXPECT_EQ(difference.pixels_over_tolerance, 0u)
            << "largest channel difference " << difference.max_channel_difference;
    }
}

// A mod releases its image on its own thread while the present thread may be drawing with it: the
// release waits for the drawing thread's next frame start, when the frame that drew it has finished.
TEST_F(UiGoldenLavapipe, AnImageReleasedFromAnotherThreadGoesAtTheNextFrameStart) {
    const GoldenDocument page{"released_image", 16, 16, "img { display: block; width: 16px; height: 16px; }",
                              "<img src='?/mod-image'/>"};
    LaidOutDocument gpu(page);
    auto ui = make_interface();
    engine::DocumentRenderer drawer(*ui, gpu.fonts);
    ui->queue_image_from_rgba32("?/mod-image", {0, 200, 0, 255}, 1, 1);
    const engine::RgbaImage first = frame(*ui, 16, 16, {0, 0, 0, 255}, [&](auto&) { drawer.render(*gpu.document); });
    EXPECT_EQ(first.at(8, 8)[1], 200);
    const std::size_t live = ui->texture_count();

    std::thread mod_thread([&] { ui->queue_image_release("?/mod-image"); });
    mod_thread.join();
    EXPECT_EQ(ui->texture_count(), live) << "nothing is released off the drawing thread";
    frame(*ui, 16, 16, {0, 0, 0, 255}, [&](auto& r) {
        EXPECT_EQ(r.texture_count(), live - 1) << "released at the start";
        drawer.render(*gpu.document);
    });
    EXPECT_EQ(ui->texture_count(), live) << "drawn again, the image was loaded anew";
}

}  // namespace
}  // namespace vexoui::testing
