#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lumora/app/developer_panel.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/textures/preset_library.hpp"
#include "state_fixture.hpp"

namespace {

constexpr std::uint32_t fillOtherModeHigh = 3u << 20;
constexpr std::uint32_t presetGeometryMode = 0x204;
constexpr std::uint32_t presetCombinerHigh = 0x00ABCDEF;
constexpr std::uint32_t presetOtherModeLow = 0x30;  // depth compare and update: the plain defaults

Lumora::SceneLight lightAt(float x) {
    Lumora::SceneLight light;
    light.position[0] = x;
    return light;
}

std::vector<float> xPositions(const std::vector<Lumora::SceneLight>& lights) {
    std::vector<float> xs;
    for (const Lumora::SceneLight& light : lights) xs.push_back(light.position[0]);
    return xs;
}

class FullSyncPresetTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        Lumora::StateSetup setup = state.ext();
        setup.userConfig = &userConfig;
        setup.presetLibrary = &library;
        setup.presentQueue = &presentQueue;
        state.setup(setup);
        state.rdp.setScissor(0, 0, 0, 1280, 960);
        state.rdp.setColorImage(0, 2, 320, 0x100000);
        state.rsp.geometryModeStack[0] = presetGeometryMode;
    }

    // Fill rectangles drawn, one per combiner low word (24 bits), then synced; returns the
    // workload they were drawn into. The queue has no consumer, so a test syncs at most twice.
    Lumora::Workload& drawAndSync(const std::vector<std::uint32_t>& combinerLowWords = {0xFFFFFF}) {
        state.rdp.setOtherMode(fillOtherModeHigh, presetOtherModeLow);
        for (std::uint32_t low : combinerLowWords) {
            state.rdp.setCombine((std::uint64_t{presetCombinerHigh} << 32) | low);
            state.rdp.fillRect(0, 0, 400, 400);
        }
        Lumora::Workload& synced = workload();
        state.fullSync();
        return synced;
    }
    static Lumora::DrawCall& onlyCall(Lumora::Workload& synced) {
        return synced.framebufferPairs[0].projections[0].drawCalls[0];
    }
    // A draw-call preset matching the rectangle of drawAndSync, with its own material.
    Lumora::PresetMaterial& addMatchingPreset(const std::string& name, std::uint32_t combinerLowWord = 0xFFFFFF) {
        Lumora::PresetDrawCall& call = library.drawCallPresets[name];
        call.key = {combinerLowWord, presetCombinerHigh, presetOtherModeLow, fillOtherModeHigh, presetGeometryMode, {}};
        call.materialName = name;
        return library.materialPresets[name];
    }

    Lumora::UserConfiguration userConfig;
    Lumora::PresetLibrary library;
    Lumora::PresentQueue presentQueue;
};

TEST_F(FullSyncPresetTest, EnabledLightsOfEnabledPresetsJoinTheSceneInNameOrder) {
    Lumora::PresetLights& second = library.lightPresets["second"];
    second.lights["z"].light = lightAt(4);
    second.lights["a"].light = lightAt(2);
    second.lights["m"].light = lightAt(3);
    second.lights["m"].enabled = false;
    library.lightPresets["first"].lights["only"].light = lightAt(1);
    Lumora::PresetLights& off = library.lightPresets["off"];
    off.enabled = false;
    off.lights["x"].light = lightAt(9);

    Lumora::Workload& synced = drawAndSync();
    EXPECT_EQ(xPositions(synced.sceneLights), (std::vector<float>{1, 2, 4}));
    EXPECT_TRUE(workload().sceneLights.empty()) << "the next workload starts without them";
}

// Draw i's combiner matches the preset of case i; draw 0 matches none and keeps the defaults.
TEST_F(FullSyncPresetTest, EachMaskBitCopiesItsAttributeWords) {
    const struct {
        std::uint32_t bit;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {0, {2}},
        {1, {3}},
        {6, {8}},
        {7, {9, 10, 11}},
        {8, {12}},
        {9, {13}},
        {10, {14}},
        {11, {15}},
        {12, {}},
        {13, {17}},
        {14, {18, 19, 20}},
        {15, {21}},
        {16, {22, 23, 24, 25}},
        {17, {0}},
        {18, {16}},
        {19, {}},
    };
    std::vector<std::uint32_t> combiners{0};
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        combiners.push_back(i + 1);
        Lumora::PresetMaterial& preset = addMatchingPreset("case " + std::to_string(i), i + 1);
        for (std::uint32_t w = 0; w < 26; ++w) preset.material.attributes[w] = 1000 + w;
        preset.material.mask = 1u << cases[i].bit;
    }
    Lumora::Workload& synced = drawAndSync(combiners);
    const std::vector<Lumora::Material>& materials = synced.drawData.materials;
    ASSERT_EQ(materials.size(), combiners.size());
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        Lumora::Material expected = materials[0];
        for (std::uint32_t w : cases[i].words) expected.attributes[w] = 1000 + w;
        for (std::uint32_t w = 0; w < 26; ++w) {
            EXPECT_EQ(materials[i + 1].attributes[w], expected.attributes[w])
                << "bit " << cases[i].bit << " word " << w;
        }
        EXPECT_EQ(materials[i + 1].mask, materials[0].mask) << "the call's own mask is left alone";
    }
}

TEST_F(FullSyncPresetTest, MatchesApplyInNameOrderAndOnlyForTheirKey) {
    Lumora::PresetMaterial& later = addMatchingPreset("b");
    later.material.mask = 1;  // word 2
    later.material.attributes[2] = 22;
    Lumora::PresetMaterial& earlier = addMatchingPreset("a");
    earlier.material.mask = 1 | 2;  // words 2 and 3
    earlier.material.attributes[2] = 11;
    earlier.material.attributes[3] = 33;
    earlier.interpolationEnabled = 0;
    Lumora::PresetMaterial& other = addMatchingPreset("c");
    library.drawCallPresets["c"].key.omL ^= 1;
    other.material.mask = 1;
    other.material.attributes[2] = 99;
    library.drawCallPresets["d"] = library.drawCallPresets["a"];
    library.drawCallPresets["d"].materialName = "unknown";

    Lumora::Workload& synced = drawAndSync();
    const Lumora::DrawCall& call = onlyCall(synced);
    EXPECT_EQ(call.material.attributes[2], 22u);
    EXPECT_EQ(call.material.attributes[3], 33u);
    EXPECT_EQ(call.interpolationEnabled, 1) << "the later match sets it again";
    ASSERT_EQ(synced.drawData.materials.size(), 1u);
    EXPECT_EQ(synced.drawData.materials[0].attributes[2], 22u);
}

TEST_F(FullSyncPresetTest, AMaterialsLightsArePlacedAtTheDrawAndTinted) {
    Lumora::PresetMaterial& preset = addMatchingPreset("lit");
    preset.lightPresetName = "lamp";
    preset.lightScale = 2.0f;
    preset.lightPrimColorTint = 0.5f;
    preset.lightEnvColorTint = 1.0f;
    preset.lightPrimAlphaAttenuation = 1.0f;
    Lumora::PresetLights& lamp = library.lightPresets["lamp"];
    lamp.enabled = false;  // not a scene light: only placed where the material is drawn
    Lumora::SceneLight light;
    light.position[0] = 1;
    light.position[1] = 2;
    light.position[2] = 3;
    light.diffuseColor[0] = light.diffuseColor[1] = light.diffuseColor[2] = 1;
    light.specularColor[0] = 0.5f;
    light.attenuationRadius = 4;
    light.pointRadius = 7;
    lamp.lights["on"].light = light;
    lamp.lights["off"].light = lightAt(100);
    lamp.lights["off"].enabled = false;
    workload().drawData.worldTransforms[0][3] = {10, 20, 30, 1};
    state.rdp.setPrimColor(0, 0, 0x0080FF80);  // red 0, alpha about 0.5
    state.rdp.setEnvColor(0xFFFF00FF);         // blue 0

    Lumora::Workload& synced = drawAndSync();
    ASSERT_EQ(synced.sceneLights.size(), 1u);
    const Lumora::SceneLight& placed = synced.sceneLights[0];
    EXPECT_FLOAT_EQ(placed.position[0], 12);
    EXPECT_FLOAT_EQ(placed.position[1], 24);
    EXPECT_FLOAT_EQ(placed.position[2], 36);
    EXPECT_FLOAT_EQ(placed.diffuseColor[0], 0.5f) << "half the prim tint of red 0";
    EXPECT_FLOAT_EQ(placed.diffuseColor[1], 0.5f + 0.5f * (0x80 / 255.0f));
    EXPECT_FLOAT_EQ(placed.diffuseColor[2], 0.0f) << "the full env tint of blue 0";
    EXPECT_FLOAT_EQ(placed.specularColor[0], 0.25f);
    EXPECT_FLOAT_EQ(placed.attenuationRadius, 4 * 2 * (0x80 / 255.0f));
    EXPECT_FLOAT_EQ(placed.pointRadius, 7) << "other words unchanged";
}

TEST_F(FullSyncPresetTest, AnUnknownLightPresetNameAddsNoLight) {
    addMatchingPreset("lit").lightPresetName = "missing";
    EXPECT_TRUE(drawAndSync().sceneLights.empty());
}

TEST_F(FullSyncPresetTest, TheGameEditorSeesEachSyncOnlyInDeveloperMode) {
    presentQueue.inspector = std::make_unique<Lumora::Inspector>(nullptr, nullptr, 0, nullptr);
    drawAndSync();
    EXPECT_EQ(presentQueue.inspector->gameEditorFrames(), 0u);

    userConfig.developerMode = true;
    drawAndSync({1, 2, 3});
    EXPECT_EQ(presentQueue.inspector->gameEditorFrames(), 1u);
    const Lumora::GameEditorView& view = presentQueue.inspector->gameEditor();
    EXPECT_EQ(view.framebufferPairCount, 1u);
    EXPECT_EQ(view.drawCallCount, 3u) << "the workload being handed on, not the next one";
}

TEST(DrawCallPresetKey, TakesTheTextureHashesOfTheCallsTiles) {
    std::vector<Lumora::DrawTile> tiles(3);
    tiles[0].texture = 0xAA;
    tiles[1].texture = 0xBB;
    tiles[2].texture = 7;
    tiles[2].usesTileCopy = 1;
    Lumora::DrawCall call;
    call.omL = 5;
    call.geometryMode = 9;
    const struct {
        std::uint32_t index, count;
        std::vector<std::uint64_t> hashes;
    } cases[] = {
        {0, 2, {0xAA, 0xBB}},
        {1, 2, {0xBB, 0}},  // a framebuffer copy has no texture hash
        {2, 2, {}},         // past the tiles: none taken
        {0xFFFFFFFF, 2, {}},
    };
    for (const auto& c : cases) {
        call.tileIndex = c.index;
        call.tileCount = c.count;
        const Lumora::DrawCallPresetKey key = Lumora::DrawCallPresetKey::of(call, tiles);
        EXPECT_EQ(key.textureHashes, c.hashes) << c.index;
        EXPECT_EQ(key.omL, 5u);
        EXPECT_EQ(key.geometryMode, 9u);
    }
}

}  // namespace
