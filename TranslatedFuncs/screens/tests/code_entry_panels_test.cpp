// The code entry panels: the symbol panel built with its pictures and fading out once after the
// check, symbols drawn white unless focused, the marks, and the result line's text and rise.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code_entry_fixture.hpp"
#include "frontend/frontend_records.hpp"
#include "frontend/tween_records.hpp"
#include "game/functions.hpp"
#include "screens/code_entry_records.hpp"
#include "vexo/native_args.hpp"

namespace code_entry_panels_test {
namespace {

using code_entry_fixture::CodeEntryTest;
namespace ce = game::code_entry;
namespace ob = game::uiobj;
namespace tw = game::tween;

constexpr std::uint32_t symbols_handler = 0x0042B098;
constexpr std::uint32_t symbol_handler = 0x0042B544;
constexpr std::uint32_t marks_handler = 0x0042B4C4;
constexpr std::uint32_t result_handler = 0x0042B5F8;
constexpr std::uint32_t fade_per_second = 0x800F6310;
constexpr std::uint32_t rate_factor = 0x800F631C;
constexpr std::uint32_t result_limit = 0x800F6320;
// Scratch word for elapsed seconds; handlers get its address, not its value, with message 5.
constexpr std::uint32_t dt = 0x80400010;

class CodePanelsTest : public CodeEntryTest {
protected:
    void SetUp() override {
        CodeEntryTest::SetUp();
        build();
        fake(game::obj_draw, [this](std::uint8_t*, MipsContext* c) { redrawn.push_back(vexo::arg_u32(c, 0)); });
    }
    // Writes the seconds first, because the handler reads them through the pointer while the call
    // runs.
    std::uint32_t tick(std::uint32_t handler, std::uint32_t obj, float seconds) {
        put_f32(dt, seconds);
        call_at(handler, {obj, 5, dt, 0});
        return v0();
    }
    // The object's local data pointer; for the symbol panel it points at its fade tween.
    std::uint32_t local(std::uint32_t obj) { return u32_at(obj + ob::local_data); }
    std::vector<std::uint32_t> redrawn;
};

TEST_F(CodePanelsTest, TheSymbolPanelShowsEighteenSymbolsAndFadesOutOnceAfterTheCheck) {
    const std::uint32_t panel = attach(root, make(3));
    // Message 2 builds item n - 1 as symbol n with id n + 4, the low half of image word 1000 + n,
    // and frame n % 4 as a float.
    call_at(symbols_handler, {panel, 2, 0, 0});
    const auto items = children(panel);
    ASSERT_EQ(items.size(), 18u);
    for (std::uint32_t n = 1; n <= 18; ++n) {
        EXPECT_EQ(u32_at(items[n - 1] + ob::id), n + 4);
        EXPECT_EQ(u16_at(items[n - 1] + ob::image), 1000 + n);
        EXPECT_EQ(f32_at(items[n - 1] + ob::image_frame), static_cast<float>(n % 4));
        EXPECT_EQ(u32_at(items[n - 1] + ob::handler), symbol_handler);
    }
    tick(symbols_handler, panel, 0.1f);
    EXPECT_EQ(f32_at(panel + ob::opacity), 1.0f) << "shown at once";
    put_u32(record + ce::done, 1);
    // These values make a one-second fade, so the first 0.25 s tick leaves 0.75 remaining.
    put_f32(ce::ui_code_result_time, 2.0f);
    put_f64(fade_per_second, 0.5);
    tick(symbols_handler, panel, 0.25f);
    const std::uint32_t fade = local(panel);
    EXPECT_EQ(f32_at(fade + tw::start(1)), 1.0f);
    EXPECT_EQ(f32_at(fade + tw::target(1)), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(fade + tw::remaining(1)), 0.75f);
    EXPECT_LT(f32_at(panel + ob::opacity), 1.0f);
    tick(symbols_handler, panel, 0.25f);
    EXPECT_FLOAT_EQ(f32_at(fade + tw::remaining(1)), 0.5f) << "the fade is not started again";
    // Four more 0.25 s ticks pass the end of the one-second fade, leaving opacity 0.
    for (int n = 0; n < 4; ++n) tick(symbols_handler, panel, 0.25f);
    EXPECT_EQ(f32_at(panel + ob::opacity), 0.0f);
}

TEST_F(CodePanelsTest, OnlyTheFocusedSymbolKeepsItsColourAndIsDrawnAgain) {
    const std::uint32_t panel = attach(root, make(3));
    call_at(symbols_handler, {panel, 2, 0, 0});
    const auto items = children(panel);
    // With the panel in the root's focus and item 6 (symbol 7) in the panel's focus, messages 6
    // and 7 keep symbol 7's own colour and redraw it. Item 2 turns white but keeps image 1003.
    put_u32(root + ob::focus, panel);
    put_u32(panel + ob::focus, items[6]);
    for (const std::uint32_t item : {items[6], items[2]}) {
        call_at(symbol_handler, {item, 6, 0, 0});
        call_at(symbol_handler, {item, 7, 0, 0});
    }
    EXPECT_EQ(u8_at(items[6] + ob::colour), 7u);
    EXPECT_EQ(u8_at(items[6] + ob::colour + 1), 14u);
    EXPECT_EQ(u8_at(items[6] + ob::colour + 2), 21u);
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(u8_at(items[2] + ob::colour + c), 255u);
    EXPECT_EQ(u16_at(items[2] + ob::image), 1003u);
    EXPECT_EQ(redrawn, (std::vector<std::uint32_t>{items[6]}));
}

TEST_F(CodePanelsTest, TheMarksShowTheMarkImage) {
    const std::uint32_t marks = attach(root, make(4));
    call_at(marks_handler, {marks, 2, 0, 0});
    const auto items = children(marks);
    ASSERT_EQ(items.size(), 6u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(u32_at(items[k] + ob::id), ce::first_mark_id + k);
        EXPECT_EQ(u16_at(items[k] + ob::image), 3342u);
        EXPECT_EQ(f32_at(items[k] + ob::image_frame), 0.0f);
    }
}

TEST_F(CodePanelsTest, TheResultLineNamesTheVerdictAtEachRefreshAndRisesAfterTheCheck) {
    const std::uint32_t line = attach(root, make(36));
    put_u32(line + ob::text2, 0x1234);
    // Message 6 writes the verdict text; before the check it clears whatever text2 held.
    call_at(result_handler, {line, 6, 0, 0});
    EXPECT_EQ(u32_at(line + ob::text2), 0u) << "no text before the check";
    put_f32(line + ob::opacity, 0.6f);
    // Before the check, message 5 leaves the opacity alone.
    tick(result_handler, line, 0.1f);
    EXPECT_EQ(f32_at(line + ob::opacity), 0.6f);
    put_u32(record + ce::done, 1);
    put_f32(ce::ui_code_result_time, 3.0f);
    put_f32(rate_factor, 2.0f);
    put_f32(result_limit, 1.0f);
    // The rise starts at 0 and reaches the earlier 0.6 after 3.0 / 2.0 = 1.5 s, which is 0.4 a
    // second, so one 0.1 s tick gives 0.04.
    tick(result_handler, line, 0.1f);
    EXPECT_FLOAT_EQ(f32_at(line + ob::opacity), 0.04f) << "from nothing at 0.4 a second";
    for (int n = 1; n < 15; ++n) tick(result_handler, line, 0.1f);
    EXPECT_NEAR(f32_at(line + ob::opacity), 0.6f, 1e-5f) << "back in the countdown over the factor";
    // Twenty more ticks would carry the opacity past 1.0; result_limit holds it there.
    for (int n = 0; n < 20; ++n) tick(result_handler, line, 0.1f);
    EXPECT_EQ(f32_at(line + ob::opacity), 1.0f);
    // Any nonzero unlocked word picks one text and only 0 picks the other; each message 6 writes
    // it again.
    for (const std::uint32_t unlocked : {0x8u, 0u, 0x20u}) {
        put_u32(ce::ui_code_unlocked, unlocked);
        call_at(result_handler, {line, 6, 0, 0});
        EXPECT_EQ(u32_at(line + ob::text2), unlocked != 0 ? 0x004132A0u : 0x004132ACu);
    }
}

}  // namespace
}  // namespace code_entry_panels_test
