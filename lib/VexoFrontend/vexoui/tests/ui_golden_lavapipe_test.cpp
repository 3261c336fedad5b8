/*
 * Draws each UI document twice, once through the game's render interface on the test device and
 * once with the CPU software renderer, and requires every pixel to match within 2 per channel.
 * Each document is laid out separately for each back end so that each has fonts of its own. An
 * optional prepare step puts the document into a scrolled or opened state after layout. The image
 * document's files are written to a per-process temporary folder, and its raster is handed to the
 * device interface as queued bytes. A second test checks that an image released from another
 * thread is freed only at the next frame start.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ui_lavapipe_frame.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/engine/select_element.hpp"
#include "vexoui/engine/software_renderer.hpp"
#include "vexoui/engine/style_sheet.hpp"

namespace vexoui::testing {
namespace {

namespace fs = std::filesystem;

// Each document is laid out at width × height from its sheet and markup. name labels the trace and
// any images written on failure.
struct GoldenDocument {
    const char* name;
    int width, height;
    const char* sheet;
    const char* markup;
    // Puts the laid-out document into the state that is drawn (scrolled, a list opened); may be null.
    void (*prepare)(engine::Document& document) = nullptr;
    // Image sources name files in the folder that the test writes its image files into.
    bool reads_files = false;
};

// Six 24 px paragraphs make 144 px of content in an 80 px container, so up to 64 px can scroll,
// and 30 lands part-way.
void scroll_down(engine::Document& document) { document.find_by_id("scroll")->set_scroll_top(30); }

void open_select(engine::Document& document) {
    // The value is set to "mid" before the list opens, so Medium is the select's value when the
    // open list is drawn.
    engine::Element& select = *document.find_by_id("s");
    engine::set_select_value(select, "mid");
    static_cast<engine::SelectElement&>(select).open();
}

// The engine's reviewed documents: text, flex with radii and side colours, a scrolled container with
// its bar, a photo and tinted vector icons, opacity and transforms, overflow clipped by the scissor,
// and an open select list.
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
    {"scroll_container", 160, 100,
     R"(#scroll { display: block; position: absolute; left: 10px; top: 10px; width: 120px; height: 80px;
                  overflow-y: auto; background-color: #303848; font-size: 13px; color: #ffffff; }
        p { display: block; height: 24px; }
        scrollbarvertical { width: 10px; background-color: #202020; }
        sliderbar { background-color: #a0a0a0; border-radius: 4px; })",
     "<div id='scroll'><p>one</p><p>two</p><p>three</p><p>four</p><p>five</p><p>six</p></div>", scroll_down},
    {"image_and_icon", 160, 70,
     R"(img { display: block; position: absolute; top: 10px; }
        #photo { left: 10px; width: 48px; height: 48px; }
        #star { left: 70px; width: 48px; height: 48px; color: #ffffff; image-color: #40c0ff; }
        #small { left: 126px; width: 24px; height: 24px; color: #ff4040; })",
     "<img id='photo' src='checker.png'/><img id='star' src='star.svg'/><img id='small' src='star.svg'/>", nullptr, true},
    {"open_select", 180, 140,
     R"(body { font-size: 14px; color: #ffffff; padding: 10px; }
        select { width: 140px; height: 26px; background-color: #34405a; border-radius: 6px; }
        selectvalue { display: block; padding: 4px; }
        selectbox { background-color: #222838; border-width: 1px; border-top-color: #6070a0;
                    border-right-color: #6070a0; border-bottom-color: #6070a0; border-left-color: #6070a0; }
        option { padding: 4px; }
        option:hover { background-color: #4a5a80; })",
     "<select id='s'><option value='low'>Low</option><option value='mid'>Medium</option>"
     "<option value='high'>High</option></select>",
     open_select},
};

// The image document's files: a 4 × 4 checker photo and a star icon drawn in the current colour.
class GoldenImageFiles {
public:
    // The folder name carries the process id, so test processes running at the same time do not
    // write over each other's files.
    GoldenImageFiles() : folder_(fs::temp_directory_path() / ("vexoui_golden_lavapipe_" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        engine::RgbaImage checker(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = checker.at(x, y);
                // Squares whose x + y is even are light, which gives an alternating 4 × 4 pattern.
                const bool light = (x + y) % 2 == 0;
                p[0] = light ? 240 : 40, p[1] = light ? 200 : 40, p[2] = light ? 80 : 120, p[3] = 255;
            }
        engine::write_png(checker, (folder_ / "checker.png").string());
        std::ofstream(folder_ / "star.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
               "<path d='M12 2 L15 9 L22 9 L16.5 13.5 L18.5 21 L12 16.5 L5.5 21 L7.5 13.5 L2 9 L9 9 Z' fill='currentColor'/>"
               "<circle cx='12' cy='12' r='3' fill='#ffffff'/></svg>";
    }
    ~GoldenImageFiles() {
        std::error_code ignored;
        // The error_code overload reports failure instead of throwing, so a failed removal cannot
        // throw out of the destructor.
        fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }
    // The game's render interface reads no files: its raster images are handed over as bytes under
    // the source name that the document resolves, as the port hands over a thumbnail.
    void queue_rasters(RmlRenderInterface_Lumora_impl& ui) const {
        // The bytes are queued under the full path string, which must equal the name the document
        // resolves from its base path and 'checker.png'. Only the raster is handed over here; the
        // star icon is not queued.
        const fs::path checker = folder_ / "checker.png";
        std::ifstream file(checker, std::ios::binary);
        ui.queue_image_from_bytes(checker.string(), std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
    }

private:
    fs::path folder_;
};

// The same backdrop starts both frames, so pixels that no element covers compare equal.
constexpr std::uint8_t kGoldenBackdrop[4] = {24, 26, 32, 255};

class UiGoldenLavapipe : public UiLavapipeSuite {};

// A document laid out with DejaVu. The glyph atlas keeps one texture per page for the one interface
// that draws it, so each back end gets fonts of its own.
struct LaidOutDocument {
    // fonts is declared before context, so it already exists when context is constructed with it.
    // document comes last because context creates it.
    engine::FontEngine fonts;
    engine::Context context;
    engine::Document* document;

    explicit LaidOutDocument(const GoldenDocument& golden, std::string base_path = {})
        : context(golden.width, golden.height, 1.0f, fonts), document(context.create_document(std::move(base_path))) {
        fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        fonts.load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        document->show();
        document->set_style_sheet(engine::StyleSheetContainer::parse(golden.sheet, golden.name));
        document->set_inner_rml(golden.markup);
        // The first update lays the document out. prepare then changes state that depends on that
        // layout, and a second update lays it out again before drawing.
        context.update(0);
        if (golden.prepare != nullptr) {
            golden.prepare(*document);
            context.update(0);
        }
    }
};

TEST_F(UiGoldenLavapipe, DocumentsDrawnOnTheDeviceMatchTheCpuReferenceWithinTwo) {
    const GoldenImageFiles files;
    for (const GoldenDocument& golden : kDocuments) {
        SCOPED_TRACE(golden.name);
        // Only the image document gets a base path, the image folder, so its sources resolve
        // there.
        const std::string base_path = golden.reads_files ? files.folder().string() : std::string();
        LaidOutDocument cpu(golden, base_path);
        // Two faces confirm that both DejaVu files loaded before anything is drawn.
        ASSERT_EQ(cpu.fonts.faces().size(), 2u);
        engine::SoftwareRenderer reference(golden.width, golden.height);
        {
            engine::DocumentRenderer drawer(reference, cpu.fonts);
            reference.begin_frame(kGoldenBackdrop[0], kGoldenBackdrop[1], kGoldenBackdrop[2], kGoldenBackdrop[3]);
            drawer.render(*cpu.document);
        }

        LaidOutDocument gpu(golden, base_path);
        auto ui = make_interface();
        // Raster bytes are queued before drawing, since this interface reads no files.
        if (golden.reads_files) files.queue_rasters(*ui);
        engine::DocumentRenderer drawer(*ui, gpu.fonts);
        const engine::RgbaImage drawn =
            frame(*ui, golden.width, golden.height, {kGoldenBackdrop[0], kGoldenBackdrop[1], kGoldenBackdrop[2], kGoldenBackdrop[3]},
                  [&](auto&) { drawer.render(*gpu.document); });

        const engine::ImageDifference difference = engine::compare_images(drawn, reference.image(), 2);
        ASSERT_TRUE(difference.same_size);
        // Only a failing document writes its two images, as name_lavapipe.png and name_cpu.png in
        // the temporary folder, so they can be compared by eye.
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
    // A single opaque green pixel is stretched over the 16 × 16 image, so the centre pixel's green
    // channel reads 200.
    ui->queue_image_from_rgba32("?/mod-image", {0, 200, 0, 255}, 1, 1);
    const engine::RgbaImage first = frame(*ui, 16, 16, {0, 0, 0, 255}, [&](auto&) { drawer.render(*gpu.document); });
    EXPECT_EQ(first.at(8, 8)[1], 200);
    // live counts every texture the interface holds after drawing, the mod image included.
    const std::size_t live = ui->texture_count();

    // Joining makes sure the release is queued before the next frame begins.
    std::thread mod_thread([&] { ui->queue_image_release("?/mod-image"); });
    mod_thread.join();
    EXPECT_EQ(ui->texture_count(), live) << "nothing is released off the drawing thread";
    frame(*ui, 16, 16, {0, 0, 0, 255}, [&](auto& r) {
        // The check runs before this frame draws anything, so one fewer texture means the image
        // was freed when the frame began.
        EXPECT_EQ(r.texture_count(), live - 1) << "released at the start";
        drawer.render(*gpu.document);
    });
    EXPECT_EQ(ui->texture_count(), live) << "drawn again, the image was loaded anew";
}

}  // namespace
}  // namespace vexoui::testing
