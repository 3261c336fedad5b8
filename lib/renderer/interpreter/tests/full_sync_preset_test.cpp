/*
 * Tests what a full sync does with the preset libraries. It gathers enabled scene lights and
 * replaces material words of draw calls that match draw-call presets. It places a material's
 * lights at its draws, scaled, tinted and attenuated, and runs the game editor only in developer
 * mode. The fixture gives the state a user configuration, the presets and a present queue, sets a
 * scissor and color image, and puts a known geometry mode at the bottom of the stack. drawAndSync
 * draws fill rectangles that differ only in their combiner words and then syncs, so each preset
 * can target one draw through its combine key.
 */
#include <bit>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "lumora/app/developer_panel.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/textures/preset_library.hpp"
#include "state_fixture.hpp"

namespace {

// The fill cycle in the other-mode high word, set for every rectangle and copied into each
// matching key.
constexpr std::uint32_t fillOtherModeHigh = 3u << 20;
// Stored at the bottom of the geometry-mode stack in SetUp, and matched by every preset key.
constexpr std::uint32_t presetGeometryMode = 0x204;
// Base of each draw's high combiner word, to which the draw number is added.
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

// Attribute words hold float bit patterns, so a word is reinterpreted rather than converted.
float materialFloat(const Lumora::Material& material, std::uint32_t word) {
    return std::bit_cast<float>(material.attributes[word]);
}

class FullSyncPresetTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        Lumora::StateSetup setup = state.ext();
        setup.userConfig = &userConfig;
        setup.presets = &presets;
        setup.presentQueue = &presentQueue;
        state.setup(setup);
        state.rdp.setScissor(0, 0, 0, 1280, 960);
        state.rdp.setColorImage(0, 2, 320, 0x100000);
        state.rsp.geometryModeStack[0] = presetGeometryMode;
    }

    // Both combiner words of a draw given its number.
    static std::uint32_t combinerHigh(std::uint32_t draw) { return presetCombinerHigh + draw; }

    // Fill rectangles drawn, one per draw number (which sets both combiner words), then synced;
    // returns the workload they were drawn into. The queue has no consumer, so a test syncs at
    // most twice.
    Lumora::Workload& drawAndSync(const std::vector<std::uint32_t>& draws = {0xFFFFFF}) {
        state.rdp.setOtherMode(fillOtherModeHigh, presetOtherModeLow);
        for (std::uint32_t draw : draws) {
            // Draw 5 gives a high word of 0x00ABCDEF + 5 = 0x00ABCDF4 and a low word of 5.
            state.rdp.setCombine((std::uint64_t{combinerHigh(draw)} << 32) | draw);
            state.rdp.fillRect(0, 0, 400, 400);
        }
        // Taken before the sync, which replaces workload() with the next workload.
        Lumora::Workload& synced = workload();
        state.fullSync();
        return synced;
    }
    // The first call of the first projection of the first pair, which is the first rectangle
    // drawn.
    static Lumora::DrawCall& onlyCall(Lumora::Workload& synced) {
        return synced.framebufferPairs[0].projections[0].drawCalls[0];
    }
    // An enabled draw-call preset matching the rectangle of drawAndSync with this draw number,
    // comparing its combiner, other modes and geometry mode, with a material of its own name.
    Lumora::PresetMaterial& addMatchingPreset(const std::string& name, std::uint32_t draw = 0xFFFFFF) {
        Lumora::PresetDrawCall& call = presets.drawCalls.presets[name];
        call.key.combineL = draw;
        call.key.combineH = combinerHigh(draw);
        call.key.otherModeL = presetOtherModeLow;
        call.key.otherModeH = fillOtherModeHigh;
        call.key.geometryMode = presetGeometryMode;
        // The first three mask words are all ones. The fourth selects which attributes the key
        // compares: combiner, other modes and geometry mode.
        call.mask = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                     (1u << Lumora::DrawAttribute::Combine) | (1u << Lumora::DrawAttribute::OtherMode) |
                         (1u << Lumora::DrawAttribute::GeometryMode)};
        // Links the draw-call preset to the material preset of the same name, which is returned
        // for the test to fill.
        call.materialPresetName = name;
        return presets.materials[name];
    }

    Lumora::UserConfiguration userConfig;
    Lumora::PresetLibraries presets;
    Lumora::PresentQueue presentQueue;
};

// Expected order 1, 2, 4: the presets sort as first, off, second, and within second as a, m, z.
// The disabled off preset and the disabled light m are dropped.
TEST_F(FullSyncPresetTest, EnabledLightsOfEnabledPresetsJoinEveryFrameInNameOrder) {
    Lumora::PresetLights& second = presets.lights["second"];
    second.lights["z"].description = lightAt(4);
    second.lights["a"].description = lightAt(2);
    second.lights["m"].description = lightAt(3);
    second.lights["m"].enabled = false;
    presets.lights["first"].lights["only"].description = lightAt(1);
    Lumora::PresetLights& off = presets.lights["off"];
    off.enabled = false;
    off.lights["x"].description = lightAt(9);

    Lumora::Workload& synced = drawAndSync();
    EXPECT_EQ(xPositions(synced.sceneLights), (std::vector<float>{1, 2, 4}));
    EXPECT_TRUE(workload().sceneLights.empty()) << "the next workload starts without them";
    // The fixture's second and last sync.
    EXPECT_EQ(xPositions(drawAndSync().sceneLights), (std::vector<float>{1, 2, 4})) << "and gets them at its sync";
}

// Draw i matches the preset of case i; draw 0 matches none and keeps the defaults.
TEST_F(FullSyncPresetTest, EachEnabledAttributeBitReplacesItsMaterialWords) {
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
        {31, {}},
    };
    // Draw 0 is first and matches no preset, because the case presets use draws 1 to 17, so
    // materials[0] keeps the defaults.
    std::vector<std::uint32_t> draws{0};
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        draws.push_back(i + 1);
        Lumora::Material words;
        // Each word is 1000 + w, so a replaced word can be told from a default one. The mask
        // enables exactly one bit.
        for (std::uint32_t w = 0; w < 26; ++w) words.attributes[w] = 1000 + w;
        words.mask = 1u << cases[i].bit;
        addMatchingPreset("case " + std::to_string(i), i + 1).description =
            std::bit_cast<Lumora::MaterialDescription>(words);
    }
    Lumora::Workload& synced = drawAndSync(draws);
    const std::vector<Lumora::Material>& materials = synced.drawData.materials;
    ASSERT_EQ(materials.size(), draws.size());
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        // The expectation starts from the defaults and overwrites only the case's listed words.
        // Bits 12, 19 and 31 list none, so those materials equal the defaults.
        Lumora::Material expected = materials[0];
        for (std::uint32_t w : cases[i].words) expected.attributes[w] = 1000 + w;
        for (std::uint32_t w = 0; w < 26; ++w) {
            EXPECT_EQ(materials[i + 1].attributes[w], expected.attributes[w])
                << "bit " << cases[i].bit << " word " << w;
        }
        EXPECT_EQ(materials[i + 1].mask, materials[0].mask) << "the call's own mask is left alone";
    }
}

// alpha and beta both match the default draw and apply in name order, so beta's ignoreNormalFactor
// of 22 overwrites alpha's 11. beta does not enable uvDetailScale, so alpha's 33 stays.
TEST_F(FullSyncPresetTest, MatchesApplyInNameOrderFieldByFieldAndOnlyToTheirDraws) {
    Lumora::PresetMaterial& beta = addMatchingPreset("beta");
    beta.description.enabledAttributes = 0x1;  // ignoreNormalFactor
    beta.description.ignoreNormalFactor = 22;
    beta.description.uvDetailScale = 99;  // not enabled
    beta.interpolationEnabled = false;
    Lumora::PresetMaterial& alpha = addMatchingPreset("alpha");
    alpha.description.enabledAttributes = 0x1 | 0x2;  // and uvDetailScale
    alpha.description.ignoreNormalFactor = 11;
    alpha.description.uvDetailScale = 33;
    Lumora::PresetMaterial& other = addMatchingPreset("other");
    // Flipping one bit of the other-mode key keeps other from matching.
    presets.drawCalls.presets["other"].key.otherModeL ^= 1;
    other.description.enabledAttributes = 0x1;
    other.description.ignoreNormalFactor = 77;
    // Same key as alpha, but it names no existing material, and the results show it changes
    // nothing.
    presets.drawCalls.presets["unknown"] = presets.drawCalls.presets["alpha"];
    presets.drawCalls.presets["unknown"].materialPresetName = "missing";

    // Draw 5 matches no preset; its material is compared with that of its own call.
    Lumora::Workload& synced = drawAndSync({0xFFFFFF, 5});
    const Lumora::DrawCall& call = onlyCall(synced);
    EXPECT_EQ(materialFloat(call.material, 2), 22.0f) << "beta after alpha";
    EXPECT_EQ(materialFloat(call.material, 3), 33.0f) << "alpha's, beta leaves it";
    EXPECT_EQ(call.interpolationEnabled, 0) << "beta's flag";
    ASSERT_EQ(synced.drawData.materials.size(), 2u);
    EXPECT_EQ(materialFloat(synced.drawData.materials[0], 2), 22.0f);
    EXPECT_EQ(synced.drawData.materials[1].attributes[2],
              synced.framebufferPairs[0].projections[0].drawCalls[1].material.attributes[2]);
    EXPECT_NE(materialFloat(synced.drawData.materials[1], 2), 22.0f) << "another draw keeps its defaults";
    EXPECT_EQ(presets.drawCalls.materials.size(), 2u) << "alpha and beta, copied at their first use";
}

// The disabled draw-call preset on draw 1 never matches, so its 5 is absent. The disabled material
// on draw 2 still applies its 6.
TEST_F(FullSyncPresetTest, DisabledDrawCallPresetsDoNotMatchButDisabledMaterialsApply) {
    Lumora::PresetMaterial& material = addMatchingPreset("off", 1);
    material.description.enabledAttributes = 0x1;
    material.description.ignoreNormalFactor = 5;
    presets.drawCalls.presets["off"].enabled = false;
    Lumora::PresetMaterial& disabledMaterial = addMatchingPreset("on", 2);
    disabledMaterial.enabled = false;
    disabledMaterial.description.enabledAttributes = 0x1;
    disabledMaterial.description.ignoreNormalFactor = 6;

    Lumora::Workload& synced = drawAndSync({1, 2});
    EXPECT_NE(materialFloat(synced.drawData.materials[0], 2), 5.0f);
    EXPECT_EQ(materialFloat(synced.drawData.materials[1], 2), 6.0f);
}

// Draw i is drawn with the material of case i, whose lights preset "lamp" holds one enabled
// light and a disabled one; prim (0, p, 1, p) and env (1, 1, 0, p) with p = 0x80 / 255.
TEST_F(FullSyncPresetTest, AMaterialsLightsArePlacedScaledTintedAndAttenuatedAtTheDraw) {
    // The 0x80 byte of the prim and env colors, as a fraction.
    const float p = 0x80 / 255.0f;
    const struct {
        const char* name;
        float scale, primTint, primAlpha, envTint, envAlpha;
        float position[3];
        float diffuse[3];
        float specular[3];
        float radius;
    } cases[] = {
        {"none", 1, 0, 0, 0, 0, {11, 22, 33}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 4},
        {"scaled", 2, 0, 0, 0, 0, {12, 24, 36}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 8},
        {"full prim tint", 1, 1, 0, 0, 0, {11, 22, 33}, {0, p, 1}, {0, 0.5f * p, 0.5f}, 4},
        {"half prim tint",
         1,
         0.5f,
         0,
         0,
         0,
         {11, 22, 33},
         {0.5f, 0.5f + 0.5f * p, 1},
         {0.25f, 0.25f + 0.25f * p, 0.5f},
         4},
        {"prim alpha", 2, 0, 1, 0, 0, {12, 24, 36}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 8 * p},
        {"env tint", 1, 0, 0, 1, 0, {11, 22, 33}, {1, 1, 0}, {0.5f, 0.5f, 0}, 4},
        {"env alpha", 1, 0, 0, 0, 1, {11, 22, 33}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 4 * p},
        {"all", 2, 1, 0.5f, 0.5f, 1, {12, 24, 36}, {0, p, 0.5f}, {0, 0.5f * p, 0.25f}, 8 * (0.5f + 0.5f * p) * p},
        {"weights below 0", 1, -1, -1, -1, -1, {11, 22, 33}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 4},
    };
    Lumora::PresetLights& lamp = presets.lights["lamp"];
    lamp.enabled = false;  // not a scene light: only placed where the material is drawn
    Lumora::SceneLight light;
    light.position[0] = 1;
    light.position[1] = 2;
    light.position[2] = 3;
    light.diffuseColor[0] = light.diffuseColor[1] = light.diffuseColor[2] = 1;
    light.specularColor[0] = light.specularColor[1] = light.specularColor[2] = 0.5f;
    light.attenuationRadius = 4;
    light.pointRadius = 7;
    light.groupBits = 3;
    lamp.lights["on"].description = light;
    // Disabled, so it is never placed: each draw adds exactly one light.
    lamp.lights["off"].description = lightAt(100);
    lamp.lights["off"].enabled = false;
    std::vector<std::uint32_t> draws;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        draws.push_back(i + 1);
        Lumora::PresetMaterial& material = addMatchingPreset(cases[i].name, i + 1);
        material.lightPresetName = "lamp";
        material.lightScale = cases[i].scale;
        material.lightPrimColorTint = cases[i].primTint;
        material.lightPrimAlphaAttenuation = cases[i].primAlpha;
        material.lightEnvColorTint = cases[i].envTint;
        material.lightEnvAlphaAttenuation = cases[i].envAlpha;
    }
    // The translation of world transform 0. The placed position is the light position times the
    // scale plus (10, 20, 30), so 1 * 2 + 10 = 12.
    workload().drawData.worldTransforms[0][3] = {10, 20, 30, 1};
    state.rdp.setPrimColor(0, 0, 0x0080FF80);
    state.rdp.setEnvColor(0xFFFF0080);

    Lumora::Workload& synced = drawAndSync(draws);
    // One light per draw, in draw order.
    ASSERT_EQ(synced.sceneLights.size(), std::size(cases));
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        const Lumora::SceneLight& placed = synced.sceneLights[i];
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(placed.position[c], cases[i].position[c]) << cases[i].name << " " << c;
            EXPECT_FLOAT_EQ(placed.diffuseColor[c], cases[i].diffuse[c]) << cases[i].name << " " << c;
            EXPECT_FLOAT_EQ(placed.specularColor[c], cases[i].specular[c]) << cases[i].name << " " << c;
        }
        EXPECT_FLOAT_EQ(placed.attenuationRadius, cases[i].radius) << cases[i].name;
        EXPECT_EQ(placed.pointRadius, 7) << "other fields unchanged";
        EXPECT_EQ(placed.groupBits, 3u);
    }
}

TEST_F(FullSyncPresetTest, AnUnknownLightPresetNameAddsNoLight) {
    // The material names a lights preset that does not exist.
    addMatchingPreset("lit").lightPresetName = "missing";
    EXPECT_TRUE(drawAndSync().sceneLights.empty());
}

TEST_F(FullSyncPresetTest, TheGameEditorSeesEachSyncOnlyInDeveloperMode) {
    // The inspector gets its own ImGui context, made current here so the frame count and window
    // lookups read it.
    presentQueue.inspector = std::make_unique<Lumora::Inspector>(nullptr, nullptr, 0, nullptr);
    presentQueue.inspector->setIniFilename({});  // no layout file left in the working folder
    ImGui::SetCurrentContext(presentQueue.inspector->context());
    // Outside developer mode the sync runs no editor frame, so the count stays 0.
    drawAndSync();
    EXPECT_EQ(ImGui::GetFrameCount(), 0);

    userConfig.developerMode = true;
    // After developer mode is enabled, one sync runs exactly one frame, which creates the "Game
    // editor" window.
    drawAndSync({1, 2, 3});
    EXPECT_EQ(ImGui::GetFrameCount(), 1);
    EXPECT_NE(ImGui::FindWindowByName("Game editor"), nullptr);
}

}  // namespace
