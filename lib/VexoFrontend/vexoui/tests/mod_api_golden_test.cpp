// A mod's UI built only through the exports (a label, a button, a text field, a radio group of
// three, a slider and an image made from RGBA bytes), drawn by the engine's CPU reference renderer
// and compared with its reviewed image.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// The engine context every UI document lives in; the UI's start would load its faces into it.
#include "../src/core/ui_documents.hpp"
#include "golden_image.hpp"
#include "mod_api_fixture.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/engine/software_renderer.hpp"
#include "vexoui/mod_images.hpp"

namespace vexoui {
namespace {

// Page size in pixels, used for the reference renderer's image and, while drawing, for the engine
// context's layout.
constexpr int kPageWidth = 360;
constexpr int kPageHeight = 300;

// Points at the running test's renderer from SetUp to TearDown; the queue's callbacks forward to
// whatever it points at.
engine::SoftwareRenderer* reference_renderer = nullptr;

// Mod textures go straight to the reference renderer.
const ModImageQueue kReferenceQueue{
    [](const std::string& source, const std::vector<std::uint8_t>& bytes) {
        // Encoded image bytes and raw RGBA32 pixels are forwarded to the renderer under their
        // source name; the third callback answers false for every source.
        reference_renderer->queue_image_from_bytes(source, bytes);
    },
    [](const std::string& source, const std::vector<std::uint8_t>& pixels, int width, int height) {
        reference_renderer->queue_image_from_rgba32(source, pixels, width, height);
    },
    [](const std::string&) { return false; }};

// The float's bit pattern, as the exports take float arguments in argument words: 14.0f becomes
// 0x41600000.
std::uint32_t word_of(float value) { return std::bit_cast<std::uint32_t>(value); }

class ModUiGoldenTest : public ModApiTest {
protected:
    // The queue and fonts are set after the base SetUp has registered the exports. The regular and
    // bold DejaVu faces are loaded by hand because the UI's start is not run.
    void SetUp() override {
        ModApiTest::SetUp();
        reference_renderer = &renderer;
        set_mod_image_queue(&kReferenceQueue);
        ui_font_engine().load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ui_font_engine().load_face_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    }
    // The queue is detached before the base TearDown closes any context still open.
    void TearDown() override {
        set_mod_image_queue(nullptr);
        reference_renderer = nullptr;
        ModApiTest::TearDown();
    }

    // Writes the colour as four bytes r, g, b, a in address order and returns the address, ready
    // to pass to a colour export.
    std::uint32_t put_colour(std::uint32_t address, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        const std::uint8_t bytes[] = {r, g, b, a};
        put_bytes(address, bytes);
        return address;
    }

    engine::SoftwareRenderer renderer{kPageWidth, kPageHeight};
};

TEST_F(ModUiGoldenTest, AUiBuiltThroughTheExportsMatchesItsImage) {
    // 0xFFFFFFFE is the handle the style exports take for the open context's root; kPx is the unit
    // word passed with each length.
    constexpr std::uint32_t kRoot = 0xFFFFFFFEu;
    constexpr std::uint32_t kPx = 0;
    const ContextId context = open_new_context();

    // The page: a dark column with some room between its rows.
    const std::uint32_t page_colour = put_colour(0x80100000, 24, 30, 48, 255);
    const std::uint32_t text_colour = put_colour(0x80100010, 235, 235, 235, 255);
    call("vexoui_set_background_color", {kRoot, page_colour});
    call("vexoui_set_color", {kRoot, text_colour});
    call("vexoui_set_font_size", {kRoot, word_of(14.0f), kPx});
    call("vexoui_set_padding", {kRoot, word_of(10.0f), kPx});
    // Display 5 and flex direction 1 are the words the style export test maps to Display{5} and
    // FlexDirection::Column.
    call("vexoui_set_display", {kRoot, 5});
    call("vexoui_set_flex_direction", {kRoot, 1});
    call("vexoui_set_row_gap", {kRoot, word_of(8.0f), kPx});

    put_string(kTextArea, "Mod settings");
    call("vexoui_create_label", {context.id, kRoot, kTextArea, 1});

    put_string(kTextArea, "Apply");
    const std::uint32_t button = call32("vexoui_create_button", {context.id, kRoot, kTextArea, 0});
    call("vexoui_set_width", {button, word_of(120.0f), kPx});

    const std::uint32_t field = call32("vexoui_create_textinput", {context.id, kRoot});
    call("vexoui_set_width", {field, word_of(200.0f), kPx});
    call("vexoui_set_height", {field, word_of(30.0f), kPx});
    call("vexoui_set_background_color", {field, put_colour(0x80100020, 60, 70, 96, 255)});
    put_string(kTextArea, "typed");
    call("vexoui_set_input_text", {field, kTextArea});

    const char* options[] = {"Low", "Mid", "High"};
    // Three string pointers at 0x80110000, 0x80110004 and 0x80110008. The strings sit at kTextArea
    // + 0x40, + 0x80 and + 0xC0, clear of the text written at kTextArea.
    for (std::uint32_t i = 0; i < 3; ++i)
        put_u32(0x80110000 + 4 * i, put_string(kTextArea + 0x40 * (i + 1), options[i]));
    const std::uint32_t radio = call32("vexoui_create_labelradio", {context.id, kRoot, 0x80110000, 3});
    call("vexoui_set_input_value_u32", {radio, 1});

    // Seven argument words: the first four go in a0 to a3, and the last three go in the stack
    // words at sp + 0x10, 0x14 and 0x18.
    const std::uint32_t slider = call32(
        "vexoui_create_slider", {context.id, kRoot, 1, word_of(0.0f), word_of(100.0f), word_of(5.0f), word_of(42.0f)});
    call("vexoui_set_width", {slider, word_of(240.0f), kPx});

    // A 4 x 4 texture: red, green, blue and white quarters.
    std::vector<std::uint8_t> pixels;
    const std::uint8_t quarters[4][4] = {{230, 40, 40, 255}, {40, 200, 60, 255}, {50, 90, 230, 255}, {250, 250, 250, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pixels.insert(pixels.end(), quarters[(y / 2) * 2 + x / 2], quarters[(y / 2) * 2 + x / 2] + 4);
    put_bytes(0x80120000, pixels);
    const std::uint32_t texture = call32("vexoui_create_texture_rgba32", {0x80120000, 4, 4});
    const std::uint32_t image = call32("vexoui_create_imageview", {context.id, kRoot, texture});
    call("vexoui_set_width", {image, word_of(32.0f), kPx});
    call("vexoui_set_height", {image, word_of(32.0f), kPx});

    // Pending changes are applied before the context is closed; the drawing below works on the
    // document directly.
    context.process_updates();
    call("vexoui_close_context", {context.id});

    engine::Document& document = *context.get_document();
    engine::Context& engine_context = ui_engine_context();
    // The engine context is shared by every UI document, so its size is saved, set to the page
    // size for layout and restored after drawing.
    const int width_before = engine_context.width();
    const int height_before = engine_context.height();
    engine_context.set_dimensions(kPageWidth, kPageHeight);
    document.show();
    // Layout is brought up to date at time 0 while the document is shown. It is then drawn onto a
    // frame cleared to opaque black.
    engine_context.update_document(document, 0);
    engine::DocumentRenderer drawer(renderer, ui_font_engine());
    renderer.begin_frame(0, 0, 0, 255);
    drawer.render(document);
    document.hide();
    engine_context.set_dimensions(width_before, height_before);
    const engine::RgbaImage& drawn = renderer.image();

    golden_image::expect_matches_golden(drawn, "mod_api_ui");
}

}  // namespace
}  // namespace vexoui
