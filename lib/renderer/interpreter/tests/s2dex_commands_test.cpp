/*
 * Runs S2DEX and S2DEX2 display-list commands through installed command handlers and counts the
 * load operations and rectangles they add to the current workload. Object loads set up tile 7, and
 * tag slots can skip them. Background commands split an image into strips; they draw it whole when
 * a framebuffer holds the image and the enhancement asks for it, and they draw nothing for empty
 * or off-screen sizes. The fixture writes an S2D record at recordAddress and runs one command on
 * it, so each test builds a record, draws, and compares counts taken before and after.
 */
#include "command_set_fixture.hpp"
#include "lumora/interpreter/gbi_s2dex.hpp"

namespace {

namespace s2dex = testkit::s2dex;
namespace s2dex2 = testkit::s2dex2;

constexpr std::uint32_t recordAddress = 0x4000;
constexpr std::uint32_t imageAddress = 0x10000;

// 2D commands on a 320 × 240 screen; rectangles are counted by their draw-data vertices.
class S2DEXCommandTest : public lumora_interpreter_testing::CommandSetFixture {
protected:
    void SetUp() override {
        CommandSetFixture::SetUp();
        // S2DEX2 is the default; tests that need S2DEX install it themselves.
        install(Lumora::GBIHandlers::setupS2DEX2);
        // A 320-wide, 16-bit colour image and a full-screen scissor in quarter pixels.
        state.rdp.setColorImage(0, 2, 320, 0x100000);
        state.rdp.setScissor(0, 0, 0, 1280, 960);
    }
    std::size_t loads() { return workload().drawData.loadOperations.size(); }
    // Each rectangle adds 24 position floats.
    std::size_t rectangles() { return workload().drawData.triPosFloats.size() / 24; }
    // A 16-bit background image of 64 × 32 pixels drawn at (16, 8) at its own size.
    testkit::S2DBackground background() {
        testkit::S2DBackground b;
        // Sizes and frame positions are in quarter units, hence the << 2.
        b.imageWidth = 64 << 2;
        b.imageHeight = 32 << 2;
        b.frameX = 16 << 2;
        b.frameY = 8 << 2;
        b.frameWidth = 64 << 2;
        b.frameHeight = 32 << 2;
        b.imageAddress = imageAddress;
        return b;
    }
    void drawBackground(const testkit::S2DBackground& b, bool copy) {
        testkit::write_s2d_background(sandbox.data(), recordAddress, b);
        // copy selects the copy background command; otherwise the scaled one-cycle command runs.
        run(copy ? s2dex2::background_copy(recordAddress) : s2dex2::background_1cycle(recordAddress));
    }
    void loadObject(const testkit::S2DObjectTexture& texture) {
        testkit::write_s2d_object_texture(sandbox.data(), recordAddress, texture);
        run(s2dex2::object_load(0, recordAddress));
    }
};

TEST_F(S2DEXCommandTest, ObjectLoadSetsUpTileSevenAndLoads) {
    testkit::S2DObjectTexture texture;
    texture.kind = 0x34;
    texture.imageAddress = imageAddress;
    texture.tmem = 0x100;
    texture.size = 0x7F;
    texture.line = 0x0F;
    texture.flag = 1;
    texture.mask = 1;
    loadObject(texture);
    ASSERT_EQ(loads(), 1u);
    const Lumora::LoadOperation& load = workload().drawData.loadOperations.back();
    EXPECT_EQ(load.image.address, imageAddress);
    EXPECT_EQ(load.image.siz, 2);
    // The width is size + 1, so 0x7F + 1 = 0x80, and lrs is size × 4 = 0x1FC.
    EXPECT_EQ(load.image.width, 0x80);
    EXPECT_EQ(load.tileIndex, 7);
    EXPECT_EQ(load.kind, Lumora::LoadOperation::Tile);
    EXPECT_EQ(load.tile.tmem, 0x100);
    EXPECT_EQ(load.lrs, 0x7F * 4);
    EXPECT_EQ(load.lrt, 0x0F) << "the line field's low 12 bits";
    // The marker reads 129 here, against 128 after a reset.
    EXPECT_EQ(state.rsp.objectLoadMarker, 129);
}

TEST_F(S2DEXCommandTest, TaggedObjectLoadsIssueNothingTheSecondTime) {
    testkit::S2DObjectTexture texture;
    texture.imageAddress = imageAddress;
    texture.size = 0x1F;
    // Tag index 8 selects slot 2, since 8 >> 2 = 2.
    texture.tagIndex = 2 << 2;
    texture.flag = 0x1234;
    texture.mask = 0xFFFF;
    loadObject(texture);
    EXPECT_EQ(state.rsp.objectTags[2], 0x1234u);
    // Slot 2 holds 0x1234, which equals the flag under the 0xFFFF mask, so the second load is
    // skipped.
    loadObject(texture);
    EXPECT_EQ(loads(), 1u) << "the tag already holds the flag under the mask";

    texture.flag = 0x5678;
    // The new flag no longer matches, so the load runs and adds one operation.
    loadObject(texture);
    EXPECT_EQ(loads(), 2u);

    // Tag indices above 3 name no slot: each load runs and no tag changes.
    const auto tags = state.rsp.objectTags;
    texture.tagIndex = 9 << 2;
    loadObject(texture);
    loadObject(texture);
    EXPECT_EQ(loads(), 4u);
    EXPECT_EQ(state.rsp.objectTags, tags);

    // The reset clears all four tags and sets the marker back to 128.
    gbi.resetFunction(state);
    EXPECT_EQ(state.rsp.objectTags, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(state.rsp.objectLoadMarker, 128);
}

TEST_F(S2DEXCommandTest, CopyBackgroundDrawsWholeStripsOnly) {
    testkit::S2DBackground b = background();
    b.scaleY = 12 << 2;  // strips of 12 rows: 32 rows make two strips and 8 undrawn rows
    drawBackground(b, true);
    // Each of the two strips needs one load and one rectangle.
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(rectangles(), 2u);
    const Lumora::LoadOperation& second = workload().drawData.loadOperations.back();
    EXPECT_EQ(second.kind, Lumora::LoadOperation::Tile);
    // Rows are in quarter units: the second strip runs from row 12 (48) to row 23 (92), across
    // columns 0 to 63 (252).
    EXPECT_EQ(second.ult, 48u) << "the second strip starts 12 rows down";
    EXPECT_EQ(second.lrt, 92u);
    EXPECT_EQ(second.lrs, 252u);
}

TEST_F(S2DEXCommandTest, ABackgroundInAFramebufferIsDrawnWholeWhenAsked) {
    testkit::S2DBackground b = background();
    b.scaleY = 12 << 2;
    // Both switches are on, but the first draw finds no framebuffer at the image address.
    emulatorConfig.copyWithGPU = true;
    enhancementConfig.wholeBackground = true;
    drawBackground(b, true);
    EXPECT_EQ(rectangles(), 2u) << "no replacement and no framebuffer: strips";

    // From here a framebuffer of the image's size sits at imageAddress, so each command draws one
    // rectangle from a single load.
    state.framebufferManager.get(imageAddress, 2, 64, 32);
    for (const bool copy : {true, false}) {
        const std::size_t rectanglesBefore = rectangles();
        const std::size_t loadsBefore = loads();
        drawBackground(b, copy);
        EXPECT_EQ(rectangles(), rectanglesBefore + 1) << (copy ? "copy" : "scaled");
        ASSERT_EQ(loads(), loadsBefore + 1) << (copy ? "copy" : "scaled");
        // The copy load ends at row 31 (124) and the scaled load at 32 (128).
        EXPECT_EQ(workload().drawData.loadOperations.back().lrt, copy ? 124u : 128u) << "the whole image in one load";
    }
    EXPECT_EQ(state.hashGroup.hash, 0u) << "each hash group is closed";

    enhancementConfig.wholeBackground = false;
    const std::size_t before = rectangles();
    drawBackground(b, true);
    EXPECT_EQ(rectangles(), before + 2) << "the switch off draws strips";
}

TEST_F(S2DEXCommandTest, BackgroundsWithEmptySizesDrawNothing) {
    // Each case changes one field of the default background, and no case may add a load or a
    // rectangle.
    const struct {
        const char* name;
        bool copy;
        void (*change)(testkit::S2DBackground&);
    } cases[] = {
        {"copy, strip height 0", true, [](testkit::S2DBackground& b) { b.scaleY = 0; }},
        {"copy, width 0", true, [](testkit::S2DBackground& b) { b.imageWidth = 0; }},
        {"scaled, width 0", false, [](testkit::S2DBackground& b) { b.imageWidth = 0; }},
        {"scaled, height below a row", false, [](testkit::S2DBackground& b) { b.imageHeight = 3; }},
        {"scaled, no row fits a strip",
         false,
         [](testkit::S2DBackground& b) {
             b.imageWidth = 0xFFFC;
             b.frameWidth = 1280;
             b.scaleX = 0xFFFF;
         }},
        {"scaled, outside the scissor", false, [](testkit::S2DBackground& b) { b.frameX = 2000; }},
        {"scaled, above the scissor", false, [](testkit::S2DBackground& b) { b.frameY = -(40 << 2); }},
    };
    // Counts are compared before and after each case because all cases share one workload.
    for (const auto& c : cases) {
        testkit::S2DBackground b = background();
        c.change(b);
        const std::size_t loadsBefore = loads();
        const std::size_t rectanglesBefore = rectangles();
        drawBackground(b, c.copy);
        EXPECT_EQ(loads(), loadsBefore) << c.name;
        EXPECT_EQ(rectangles(), rectanglesBefore) << c.name;
    }
}

TEST_F(S2DEXCommandTest, ScaledBackgroundCoversItsScreenRowsOnce) {
    // At the default scale, the 64 × 32 image covers screen rows 8 to 39.
    drawBackground(background(), false);
    ASSERT_GT(rectangles(), 0u);
    EXPECT_GT(loads(), 0u);
    // Strips follow one another down the frame; the scaled image ends a row above the frame's
    // bottom, ((32 × 4 × 1024) / 1024 - 1) rounded down to a whole row.
    EXPECT_EQ(state.drawCall.rect.lry >> 2, 8 + 31);
    // A reference into the growing vector, so later draws append to it.
    const std::vector<float>& positions = workload().drawData.triPosFloats;
    const std::size_t strips = rectangles();

    // A scale of 0 is a scale of 1 (1/1024 of the image per pixel), not a division by zero.
    testkit::S2DBackground unit = background();
    unit.scaleX = 1;
    unit.scaleY = 1;
    drawBackground(unit, false);
    // The unit-scale draw's floats: everything after the first draw's 24 × strips floats.
    const std::vector<float> withOne(positions.begin() + static_cast<std::ptrdiff_t>(24 * strips), positions.end());
    testkit::S2DBackground zero = unit;
    zero.scaleX = 0;
    zero.scaleY = 0;
    drawBackground(zero, false);
    // The zero-scale draw's floats, the same number taken from the end, must equal the unit-scale
    // floats.
    const std::vector<float> withZero(positions.end() - static_cast<std::ptrdiff_t>(withOne.size()), positions.end());
    EXPECT_FALSE(withOne.empty());
    EXPECT_EQ(withZero, withOne);
}

// The margin takes a row from each strip and widens the loaded span, so that this background,
// exactly as wide as its image, wraps into extra loads of its first columns.
TEST_F(S2DEXCommandTest, TheBilinearMarginChangesTheLoads) {
    // Returns the loads added by one default scaled background at the given render mode.
    const auto loadsFor = [&](std::uint32_t renderMode) {
        state.rsp.objRenderMode = renderMode;
        const std::size_t before = loads();
        drawBackground(background(), false);
        return loads() - before;
    };
    const std::size_t plain = loadsFor(0);
    const std::size_t margin = loadsFor(8);
    EXPECT_GT(margin, plain) << "render-mode bit 3 keeps a margin";
    // With this switch on, the margin also needs bilinear filtering, not just bit 3.
    enhancementConfig.backgroundMarginOnlyWhenBilinear = true;
    EXPECT_EQ(loadsFor(8), plain) << "point sampling keeps none";
    // Setting 0x2000 in the high other-mode word turns bilinear filtering on, so the margin comes
    // back.
    state.rdp.setOtherMode(0x2000, 0);
    EXPECT_EQ(loadsFor(8), margin) << "bilinear filtering keeps it";
}

TEST_F(S2DEXCommandTest, TextureRectangleNeedsItsHalfWord) {
    const struct {
        void (*setup)(Lumora::GBI&);
        std::uint8_t halfWord1, halfWord2;
    } families[] = {{Lumora::GBIHandlers::setupS2DEX, 0xB4, 0xB3}, {Lumora::GBIHandlers::setupS2DEX2, 0xE1, 0xF1}};
    for (const auto& f : families) {
        install(f.setup);
        testkit::DisplayListWriter list(sandbox.data(), commandAddress);
        // A rectangle from (0, 0) to (40, 40) with steps of 1 << 10, followed by its two half-word
        // commands.
        testkit::rdp::texture_rectangle(list, 0, 0, 40, 40, 0, 0, 0, 1 << 10, 1 << 10, f.halfWord1, f.halfWord2);
        const std::size_t before = rectangles();
        std::uint32_t address = commandAddress;
        // Handler 0xE4 is called directly so the returned address can be checked.
        gbi.handlers[0xE4](state, address);
        EXPECT_EQ(address, commandAddress + 16) << "the rectangle takes its two half words";
        EXPECT_EQ(rectangles(), before + 1);

        // Replaces the first half word with opcode 0x00.
        testkit::write_command(sandbox.data(), commandAddress + 8, testkit::command(0x00, 0, 0));
        address = commandAddress;
        gbi.handlers[0xE4](state, address);
        EXPECT_EQ(address, commandAddress) << "without its half word it is no command";
        EXPECT_EQ(rectangles(), before + 1);
    }
}

TEST_F(S2DEXCommandTest, S2DEXNumberingAndMoveWordWithoutFog) {
    install(Lumora::GBIHandlers::setupS2DEX);
    // Render mode 8 is stored as given.
    run(s2dex::object_render_mode(8));
    EXPECT_EQ(state.rsp.objRenderMode, 8u);
    state.rsp.setFog(3, 4);
    // Move-word index 8 leaves fog mul at the 3 set just before.
    run(testkit::f3d::move_word(8, 0, 0x01000200));
    EXPECT_EQ(state.rsp.fog.mul, 3.0f) << "S2DEX has no fog";
    // Index 6 with offset 16 sets segment 4, since 16 / 4 = 4.
    run(testkit::f3d::move_word(6, 4 * 4, 0x00300000));
    EXPECT_EQ(state.rsp.segments[4], 0x00300000u);

    testkit::S2DObjectTexture texture;
    texture.imageAddress = imageAddress;
    texture.size = 0x1F;
    texture.flag = 1;
    texture.mask = 1;
    testkit::write_s2d_object_texture(sandbox.data(), recordAddress, texture);
    // The S2DEX object-load command takes 3 as its first argument and still adds exactly one load.
    run(s2dex::object_load(3, recordAddress));
    EXPECT_EQ(loads(), 1u);

    install(Lumora::GBIHandlers::setupS2DEX2);
    state.rsp.setFog(3, 4);
    // The same fog check, using S2DEX2's move-word command.
    run(testkit::f3dex2::move_word(8, 0, 0x01000200));
    EXPECT_EQ(state.rsp.fog.mul, 3.0f) << "nor has S2DEX2";
}

}  // namespace
