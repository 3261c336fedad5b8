#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "debugger_fixture.hpp"
#include "debugger_workload.hpp"
#include "lumora/app/draw_call_details.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/raster_pipeline.hpp"
#include "lumora/textures/presets.hpp"

namespace {

using Lumora::DrawCall;
using Lumora::Projection;
using lumora_test::hasLine;
using lumora_test::hasLineWith;
using lumora_test::ImGuiHarness;

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DrawCallInspectionTest : public lumora_test::DebuggerOnLavapipe {
protected:
    // A pair with one projection of the type; the pair's colour image has the pixel size.
    DrawCall& addCall(std::uint32_t type, std::uint8_t colorSiz = 2) {
        // Only the first call builds the pair and its projection. The type and pixel size given on
        // later calls are ignored, and every call lands in pair 0's only projection.
        if (workload.framebufferPairCount == 0) {
            lumora_test::addPair(workload);
            workload.framebufferPairs[0].colorSiz = colorSiz;
            lumora_test::addProjection(workload, 0, type);
        }
        return lumora_test::addCall(workload, 0);
    }

    // Draws every call of the first projection, each in the id scope of its index as the
    // debugger's tree gives it.
    std::vector<std::string> callsFrame(bool openAll = true) {
        // A new inspection is built each frame over the fixture's members. presetKey and createMod
        // are read after the frame to see what the panel wrote into them.
        const Lumora::DrawCallInspection inspection{inspector, workload,  framebufferManager,
                                                    *cache,    presetKey, createMod};
        return ui->frame(
            [&] {
                // The count is read inside the frame, so calls added between frames are drawn too.
                const std::uint32_t calls = workload.framebufferPairs[0].projections[0].drawCallCount;
                for (std::uint32_t i = 0; i < calls; ++i) {
                    // Without a scope per call, two calls would share node and button ids, and
                    // opening or pressing one would act on both.
                    ImGui::PushID(static_cast<int>(i));
                    inspection.draw({0, 0, i});
                    ImGui::PopID();
                }
            },
            openAll);
    }

    // Appends texture tiles with the given hashes to the call.
    void addTiles(DrawCall& call, const std::vector<std::uint64_t>& hashes) {
        // A call's tiles are one run in the shared callTiles list starting at tileIndex. Tiles
        // appended for a later call start after earlier ones: a call with three tiles added after
        // two others starts at 2.
        call.tileIndex = static_cast<std::uint32_t>(workload.drawData.callTiles.size());
        call.tileCount = static_cast<std::uint32_t>(hashes.size());
        for (std::uint64_t hash : hashes) {
            Lumora::DrawTile tile;
            tile.texture = hash;
            workload.drawData.callTiles.push_back(tile);
        }
    }

    Lumora::DebuggerInspector inspector;
    Lumora::Workload workload;
    Lumora::FramebufferManager framebufferManager;
    Lumora::DrawCallKey presetKey;
    bool createMod = false;
};

// Ten tiles are given, but only the first eight reach the key. The zero hash in third place is
// copied as it is. The 0xDEAD fill shows that every slot was overwritten.
TEST_F(DrawCallInspectionTest, CreateDrawCallModFillsTheKeyFromTheFirstEightTiles) {
    DrawCall& call = addCall(Projection::Rectangle);
    addTiles(call, {1, 2, 0, 4, 5, 6, 7, 8, 9, 10});
    call.ccL = 0x11, call.ccH = 0x22, call.omL = 0x33, call.omH = 0x44, call.geometryMode = 0x55;
    presetKey.tmemHashes.fill(0xDEAD);

    // Presses the button in call 0's scope during the next frame.
    ImGuiHarness::activateNext(ImGuiHarness::id({0, "Create draw call mod"}));
    callsFrame();
    EXPECT_TRUE(createMod);
    EXPECT_EQ(presetKey.tmemHashes, (std::array<std::uint64_t, 8>{1, 2, 0, 4, 5, 6, 7, 8}));
    EXPECT_EQ(presetKey.combineL, 0x11u);
    EXPECT_EQ(presetKey.combineH, 0x22u);
    EXPECT_EQ(presetKey.otherModeL, 0x33u);
    EXPECT_EQ(presetKey.otherModeH, 0x44u);
    EXPECT_EQ(presetKey.geometryMode, 0x55u);
}

TEST_F(DrawCallInspectionTest, RectangleStepsShowTheirWidenedWordAndTexelStep) {
    DrawCall& call = addCall(Projection::Rectangle);
    call.rect = {4, 8, 642, 482};
    call.rectDsdx = -1;
    call.rectDtdy = 1024;
    call.attributesChanged = 1u << 7 | 1u << 3 | 1u << 26;
    const std::vector<std::string> lines = callsFrame();
    EXPECT_TRUE(hasLine(lines, "Rect: 4 8 642 482 (1.00 2.00 160.50 120.50)"));
    EXPECT_TRUE(hasLine(lines, "Dsdx: 4294967295 (-0.000977)"));
    EXPECT_TRUE(hasLine(lines, "Dtdy: 1024 (1.000000)"));
    const auto changed = std::find(lines.begin(), lines.end(), "Draw Attributes Changed");
    ASSERT_NE(changed, lines.end());
    EXPECT_EQ(std::vector<std::string>(changed + 1, changed + 4),
              (std::vector<std::string>{"Unknown", "Combine", "Extended"}));
}

// The second tile's maximum S of 2 lies below its minimum of 3, so none of its texcoord lines
// appear. Its minimum line, although equal to the first tile's, is also missing, which is why "Min
// Texcoord: 3 4" counts once.
TEST_F(DrawCallInspectionTest, TextureCoordinateLinesNeedBoundsInOrder) {
    DrawCall& call = addCall(Projection::Rectangle);
    addTiles(call, {5, 6});
    workload.drawData.callTiles[0].texcoordBounds = {3, 4, 30, 40};
    workload.drawData.callTiles[1].texcoordBounds = {3, 4, 2, 40};
    const std::vector<std::string> lines = callsFrame();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Min Texcoord: 3 4"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Max Texcoord: 30 40"), 1);
    EXPECT_FALSE(hasLineWith(lines, "Max Texcoord: 2 40"));
}

// With pixel size 2, the low half 0x0001 is read as 16-bit colour: black with the alpha bit set.
// With size 3, the whole word is RGBA bytes FF FF 00 01, giving 1, 1, 0 and 1/255, which is
// 0.003922.
TEST_F(DrawCallInspectionTest, FillColourFollowsThePairsPixelSize) {
    addCall(Projection::Rectangle, 2).fillColor = 0xFFFF0001;
    EXPECT_TRUE(hasLine(callsFrame(), "Fill color: 0.000000 0.000000 0.000000 1.000000"));
    workload.framebufferPairs[0].colorSiz = 3;
    EXPECT_TRUE(hasLine(callsFrame(), "Fill color: 1.000000 1.000000 0.000000 0.003922"));
}

// The cull line shows the geometry mode masked by cullMask, 0x3000, which is 12288. The
// smooth-shading bit 0x200000 is not in the geometry mode, so it reads 0. The combine header
// prints the raw words: 0x100000 + 0x78000 is 1540096, and 0x40000000 + 0x38000 is 1073971200.
TEST_F(DrawCallInspectionTest, ModeWordsAreDecodedIntoGbiNames) {
    DrawCall& call = addCall(Projection::Rectangle);
    call.omH = 1u << 20 | 2u << 12 | 3u << 17 | 2u << 14 | 1u << 4 | 3u << 6 | 1u << 8 | 1u << 19;
    call.omL = 3u | 2u << 8 | 1u << 12 | 1u << 2 | 3u << 10 | 1u << 14;
    call.geometryMode = 1u << 17 | 1u << 2 | 0x3000;
    call.cullMask = 0x3000;
    call.smoothShadingMask = 0x200000;
    call.ccL = 1u << 20 | 15u << 15;
    call.ccH = 4u << 28 | 7u << 15;
    const std::vector<std::string> lines = callsFrame();
    for (const char* line : {"Cycle type: G_CYC_2CYCLE",
                             "Texture filtering: G_TF_BILERP",
                             "Texture detail: G_TD_SHARPEN | G_TD_DETAIL",
                             "Texture LUT: G_TT_RGBA16",
                             "Alpha Dither: G_AD_NOTPATTERN",
                             "RGB Dither: G_CD_DISABLE",
                             "Combiner key: G_CK_KEY",
                             "Texture LOD: G_TL_TILE",
                             "Texture perspective: G_TP_PERSP",
                             "Alpha compare: G_AC_DITHER",
                             "Coverage destination: CVG_DST_FULL",
                             "Coverage multiply alpha: 1",
                             "Z source: G_ZS_PRIM",
                             "Z mode: ZMODE_DEC",
                             "Force blender: 1",
                             "Blender cycles computed: 2",
                             "Lighting: 1",
                             "Cull flags: 12288",
                             "Shading: 1",
                             "Shading smooth: 0",
                             "Color: (C_TEXEL0(1) - C_SHADE(4)) * C_K5(15) + C_ZERO(7)"}) {
        EXPECT_TRUE(hasLine(lines, line)) << line;
    }
    EXPECT_TRUE(hasLine(lines, "> Combine: 1540096 1073971200"));
}

// S addressing 3 decodes to two flags joined by a bar. Values missing from a name table, such as T
// addressing 4, format 1 and size 4, print as Unknown with the number. For a block load, 2047 is
// also shown divided by four, 511.75, and lrt is shown as DXT.
TEST_F(DrawCallInspectionTest, LoadOperationsAndTilesUseTheGbiNameTables) {
    DrawCall& call = addCall(Projection::Rectangle);
    Lumora::LoadOperation block;
    block.kind = Lumora::LoadOperation::Block;
    block.image = {0x80100000, 1, 4, 320};
    block.tile.cms = 3;
    block.tile.cmt = 4;
    block.tileIndex = 7;
    block.lrs = 2047;
    block.lrt = 171;
    workload.drawData.loadOperations.push_back(block);
    call.loadIndex = 0;
    call.loadCount = 1;
    const std::vector<std::string> lines = callsFrame();
    for (const char* line :
         {"> Load operation #0:", "Address: 0x80100000", "Color format: Unknown (1)", "Pixel size: Unknown (4)",
          "Width: 320", "Addressing S G_TX_MIRROR | G_TX_CLAMP", "Addressing T Unknown (4)", "Type: Block", "Tile #7",
          "Lower right S 2047 (511.75)", "DXT 171"}) {
        EXPECT_TRUE(hasLine(lines, line)) << line;
    }
}

// The face indices run 2, 1, 0, so row #0 reads vertex 2, whose position x is 2.00, and row #2
// reads vertex 0. The call spans model matrices 0 to 1, and the pushed group is attached to world
// matrix 1, the maximum.
TEST_F(DrawCallInspectionTest, IndexedCallsListTheirVerticesAndModelMatrices) {
    DrawCall& call = addCall(Projection::Perspective);
    Lumora::DrawData& data = workload.drawData;
    for (std::uint32_t v = 0; v < 3; ++v) {
        data.posFloats.insert(data.posFloats.end(), {1.0f * v, 2.0f, 3.0f});
        data.tcFloats.insert(data.tcFloats.end(), {0.5f, 0.25f});
        data.normColBytes.insert(data.normColBytes.end(), {1, 2, 3, 4});
        data.viewProjIndices.push_back(5);
        data.worldIndices.push_back(6);
        data.fogIndices.push_back(7);
        data.lightIndices.push_back(8);
        data.lightCounts.push_back(2);
        data.lookAtIndices.push_back(9);
        data.posTransformed.push_back({1, 2, 3, 4});
        data.posScreen.push_back({10, 20, 0.5f, 1});
        data.faceIndices.push_back(2 - v);
    }
    call.triangleCount = 1;
    call.minWorldMatrix = 0;
    call.maxWorldMatrix = 1;
    data.worldTransforms.push_back({});
    data.worldSegmentedAddresses.assign({0x06000000, 0x06000040});
    data.worldPhysicalAddresses.assign({0x00100000, 0x00100040});
    // The group id 0x1234 is followed by one value per field, in the order the line prints them.
    data.matrixGroups.push_back({0x1234, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
    data.worldGroupIndices.resize(2);
    data.worldGroupIndices[1] = static_cast<std::uint32_t>(data.matrixGroups.size() - 1);

    const std::vector<std::string> lines = callsFrame();
    EXPECT_TRUE(hasLine(lines, "Face Indices Start: 0"));
    EXPECT_TRUE(hasLine(lines,
                        "#0: INDEX 2 POS 2.00 2.00 3.00 TC 0.50 0.25 NORM/COL 1 2 3 4 VIEWPROJ 5 WORLD 6 FOG 7 "
                        "LIGHT 8/2 LOOKAT 9 POS_TF 1.00 2.00 3.00 4.00 POS_SCR 10.00 20.00 0.5000"));
    EXPECT_TRUE(hasLineWith(lines, "#2: INDEX 0 POS 0.00"));
    EXPECT_TRUE(hasLine(lines, "> Min/Max model matrix: 0/1"));
    EXPECT_TRUE(hasLine(lines, "Min matrix segmented address: 0x06000000"));
    EXPECT_TRUE(hasLine(lines, "Max matrix physical address: 0x00100040"));
    EXPECT_TRUE(hasLine(
        lines, "0xFFFFFFFF (POS 2 ROT 2 SCA 2 SKEW 2 PERSP 2 VERT 0 TC 0 TILE 2 LOOKAT 2 ORDER 1 ASPECT 0 EDIT 0)"));
    EXPECT_TRUE(hasLine(
        lines, "0x00001234 (POS 1 ROT 0 SCA 1 SKEW 0 PERSP 1 VERT 0 TC 1 TILE 0 LOOKAT 1 ORDER 0 ASPECT 1 EDIT 0)"));
    EXPECT_TRUE(hasLine(lines, "Max matrix group:"));
    EXPECT_TRUE(hasLine(lines, "0.000000 0.000000 0.000000 0.000000"));

    // A call whose face indices run past the workload's arrays lists what there is.
    call.triangleCount = 1000;
    EXPECT_TRUE(hasLineWith(callsFrame(), "#2: INDEX 0"));
}

// The first frame lays out both calls with every node closed. The Combine node is then opened
// through call 1's id path only, and the frame is drawn again.
TEST_F(DrawCallInspectionTest, EachCallKeepsItsOwnNodeIdentities) {
    addCall(Projection::Rectangle);
    addCall(Projection::Rectangle);
    callsFrame(false);
    ImGuiHarness::openNode(ImGuiHarness::id({1, "Combine"}));
    const std::vector<std::string> lines = callsFrame(false);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Color: (", 0) == 0; }), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "> Combine: 0 0"), 2);
}

// Call 1 owns load operations 1 and 2 and tiles 0x10, 0x20 and 0x30. Call 0 owns no tiles or
// loads.
TEST_F(DrawCallInspectionTest, OpeningASelectionOpensOnlyTheSelectedLoadAndTile) {
    addCall(Projection::Rectangle);
    DrawCall& call = addCall(Projection::Rectangle);
    workload.drawData.loadOperations.resize(3);
    call.loadIndex = 1;
    call.loadCount = 2;
    addTiles(call, {0x10, 0x20, 0x30});
    inspector.selectedLoadOperation = 2;
    inspector.selectedTextureTile = 1;

    // Without a selection being opened, every node stays closed.
    std::vector<std::string> lines = callsFrame(false);
    EXPECT_FALSE(hasLineWith(lines, "Sample Width"));
    EXPECT_FALSE(hasLineWith(lines, "Type: Tile"));

    inspector.openSelection = true;
    lines = callsFrame(false);
    // Exactly one tile and one load open: tile 1, with hash 0x20, and load 2. Load #1 stays
    // closed, so the line after its header is the next section's title.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Sample Width 0"), 1);
    EXPECT_TRUE(hasLine(lines, "Hash: 0x0000000000000020 [ Replace ] [ Copy hash ]"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Type: Tile"), 1);
    const auto load = std::find(lines.begin(), lines.end(), "> Load operation #1:");
    ASSERT_NE(load, lines.end());
    EXPECT_EQ(*(load + 1), "Texture");
}

// A tile that uses a copy shows the copy's rectangle in place of a hash. The id copy+100 was never
// reserved, so no copy panel appears for it, and the third tile is the only one listing a hash.
TEST_F(DrawCallInspectionTest, TileCopiesShowTheirRectangleInPlaceOfTheReplacementPanel) {
    DrawCall& call = addCall(Projection::Rectangle);
    const std::uint64_t copy = framebufferManager.reserveTileCopy(64, 32);
    addTiles(call, {copy, copy + 100, 0x77});
    workload.drawData.callTiles[0].usesTileCopy = 1;
    workload.drawData.callTiles[1].usesTileCopy = 1;
    const std::vector<std::string> lines = callsFrame();
    EXPECT_TRUE(hasLine(lines, "> Tile Copy ID " + std::to_string(copy)));
    EXPECT_TRUE(hasLine(lines, "Width 64"));
    EXPECT_TRUE(hasLine(lines, "Height 32"));
    EXPECT_FALSE(hasLineWith(lines, "Tile Copy ID " + std::to_string(copy + 100)));
    // Only the third tile samples a texture of its own.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Hash: 0x", 0) == 0; }), 1);
    EXPECT_TRUE(hasLineWith(lines, "Hash: 0x0000000000000077"));
}

TEST_F(DrawCallInspectionTest, DumpTmemWritesTheTexturesTmemBytes) {
    std::vector<std::uint8_t> tmem(4096);
    // A repeating byte pattern, so a shifted or cut-short dump fails the comparison.
    for (std::size_t i = 0; i < tmem.size(); ++i) tmem[i] = static_cast<std::uint8_t>(i * 7 + 3);
    cache->queueGPUUploadTMEM(0xABC, 1, tmem.data(), static_cast<std::int32_t>(tmem.size()), 8, 8, 0, {}, false);
    // Waits until the upload is done, so the panel can find the texture under 0xABC.
    cache->waitForGPUUploads();
    DrawCall& call = addCall(Projection::Rectangle);
    addTiles(call, {0x999, 0xABC});

    const std::filesystem::path dump = scratch / "dump.bin";
    lumora_test::DialogStandIn dialog(dump.string());
    // No texture for the hash: no dialog.
    ImGuiHarness::activateNext(ImGuiHarness::id({0, 0, "Texture tile", "Dump TMEM"}));
    callsFrame();
    EXPECT_EQ(dialog.runs(), 0);

    ImGuiHarness::activateNext(ImGuiHarness::id({0, 1, "Texture tile", "Dump TMEM"}));
    callsFrame();
    EXPECT_EQ(dialog.runs(), 1);
    const std::string written = fileText(dump);
    // The written file must equal the uploaded bytes exactly.
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), tmem);
}

TEST_F(DrawCallInspectionTest, ShaderDumpsWriteTheGeneratedSources) {
    DrawCall& call = addCall(Projection::Rectangle);
    // The same five words go to the call and to the generator, so the dumped files must match
    // these sources exactly.
    call.renderParams = {0x00121824, 0xFF33FFFF, 0x00552078, 0x00000C00, 0x5};
    const Lumora::RasterShader::Sources sources =
        Lumora::RasterShader::generateSource({0x00121824, 0xFF33FFFF, 0x00552078, 0x00000C00, 0x5});
    ASSERT_FALSE(sources.pixel.empty());

    const std::filesystem::path pixel = scratch / "pixel.hlsl";
    {
        lumora_test::DialogStandIn dialog(pixel.string());
        ImGuiHarness::activateNext(ImGuiHarness::id({0, "Dump Pixel Shader"}));
        callsFrame();
    }
    EXPECT_EQ(fileText(pixel), sources.pixel);

    const std::filesystem::path vertex = scratch / "vertex.hlsl";
    lumora_test::DialogStandIn dialog(vertex.string());
    ImGuiHarness::activateNext(ImGuiHarness::id({0, "Dump Vertex Shader"}));
    callsFrame();
    EXPECT_EQ(fileText(vertex), sources.vertex);
}

}  // namespace
