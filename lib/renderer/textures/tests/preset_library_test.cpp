/*
 * Checks how draw calls are keyed and matched to presets. It covers a key's hash over its 88-byte
 * image, how a key is built from a draw call's texture uses, and how preset masks choose what to
 * compare. It also covers how the preset library caches each key hash's result and copies
 * materials, and how the inspector prompts for a new preset and raises its window. Keys come from
 * keyWithHashes and change one field at a time, so each expectation isolates one rule. The window
 * tests run one real Dear ImGui frame before the inspector is prompted.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <xxhash.h>

#include "lumora/frame/draw_data.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "lumora/textures/preset_library.hpp"

namespace {

// Bits of DrawCallMask::attribute that the match cases expect to select, in turn, the combiner
// words, the texture hashes, the other-mode words and the geometry mode; a case expects every
// other bit to compare nothing.
constexpr std::uint64_t combineBit = 1u << 7;
constexpr std::uint64_t textureBit = 1u << 8;
constexpr std::uint64_t otherModeBit = 1u << 9;
constexpr std::uint64_t geometryModeBit = 1u << 11;

// Fills tmemHashes from the front and leaves later slots as the key has them; callers here give at
// most eight hashes, the slot count the tests compare.
Lumora::DrawCallKey keyWithHashes(std::vector<std::uint64_t> hashes) {
    Lumora::DrawCallKey key;
    for (std::size_t i = 0; i < hashes.size(); ++i) key.tmemHashes[i] = hashes[i];
    return key;
}

// Copies a found range into a vector so whole results compare with EXPECT_EQ.
std::vector<std::uint32_t> indicesOf(std::span<const std::uint32_t> range) { return {range.begin(), range.end()}; }

TEST(DrawCallKey, HashesItsEightyEightByteImage) {
    // The image below is built with memcpy in native byte order, so it matches the expected layout
    // only on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    Lumora::DrawCallKey key =
        keyWithHashes({0x0102030405060708, 0, 0xFFFFFFFFFFFFFFFF, 0, 0, 0, 0, 0x1122334455667788});
    key.combineL = 0xA1A2A3A4;
    key.combineH = 0xB1B2B3B4;
    key.otherModeL = 0xC1C2C3C4;
    key.otherModeH = 0xD1D2D3D4;
    key.geometryMode = 0xE1E2E3E4;
    // The 64 hash bytes and 20 word bytes fill 84 bytes; the last 4 stay zero and are still part
    // of the hashed image.
    std::uint8_t image[88] = {};
    std::memcpy(image, key.tmemHashes.data(), 64);
    // The words go in the order combineL, combineH, otherModeL, otherModeH, geometryMode, which is
    // the order the key's hash must use to give the same value.
    const std::uint32_t words[5] = {key.combineL, key.combineH, key.otherModeL, key.otherModeH, key.geometryMode};
    std::memcpy(image + 64, words, 20);
    EXPECT_EQ(key.hash(), XXH3_64bits(image, sizeof(image)));

    // Flipping one bit of the last word must change the hash, which shows geometryMode lies inside
    // the hashed bytes.
    Lumora::DrawCallKey other = key;
    other.geometryMode ^= 1;
    EXPECT_NE(other.hash(), key.hash());
}

TEST(DrawCallKey, TakesTheHashesOfTheFirstEightTextureUses) {
    Lumora::DrawData data;
    // Use i gets texture 0x100 + i, so each value in a slot names the use it came from.
    for (std::uint64_t i = 0; i < 12; ++i) {
        Lumora::DrawTile use;
        use.texture = 0x100 + i;
        data.callTiles.push_back(use);
    }
    // Use 3 copies a tile and use 4 has hash 0; the cases expect both to give 0 yet still take
    // their slot, so later uses keep their positions.
    data.callTiles[3].usesTileCopy = 1;
    data.callTiles[4].texture = 0;
    Lumora::DrawCall call;
    call.ccL = 1;
    call.ccH = 2;
    call.omL = 3;
    call.omH = 4;
    call.geometryMode = 5;
    const struct {
        const char* name;
        std::uint32_t index, count;
        std::vector<std::uint64_t> hashes;
    } cases[] = {
        {"ten uses: the first eight", 1, 10, {0x101, 0x102, 0, 0, 0x105, 0x106, 0x107, 0x108}},
        {"a tile copy and a zero hash keep their slots", 2, 4, {0x102, 0, 0, 0x105, 0, 0, 0, 0}},
        {"uses past the list", 10, 4, {0x10A, 0x10B, 0, 0, 0, 0, 0, 0}},
        {"a first use far past the list", 0xFFFFFFFF, 2, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"no uses", 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Traced: index 1, count 10 takes uses 1 to 8 only, giving 0x101, 0x102, 0 for the tile copy,
    // 0 for the zero hash, then 0x105 to 0x108. Index 10, count 4 finds only uses 10 and 11 and
    // leaves the rest 0. Index 0xFFFFFFFF plus 2 would wrap to 1 in 32-bit arithmetic, yet that
    // case expects no hashes at all.
    for (const auto& c : cases) {
        call.tileIndex = c.index;
        call.tileCount = c.count;
        const Lumora::DrawCallKey key = Lumora::DrawCallKey::fromDrawCall(call, data);
        EXPECT_EQ(std::vector<std::uint64_t>(key.tmemHashes.begin(), key.tmemHashes.end()), c.hashes) << c.name;
        // A ninth slot written would land on the words after the hashes.
        EXPECT_EQ(key.combineL, 1u) << c.name;
        EXPECT_EQ(key.combineH, 2u) << c.name;
        EXPECT_EQ(key.otherModeL, 3u) << c.name;
        EXPECT_EQ(key.otherModeH, 4u) << c.name;
        EXPECT_EQ(key.geometryMode, 5u) << c.name;
    }
}

// The cases show a one-way check. Each hash of a, up to its first zero slot, must appear in b
// before b's first zero. So {x,y} in {x,0,y} fails, because y sits after b's zero. {x,0,y} in
// {x,y} holds, because a's y after its zero is never looked at. Order and extra hashes in b don't
// matter. An empty a is in anything, but {x} is not in an empty b.
TEST(DrawCallKey, TmemHashInclusionStopsAtTheFirstZeroSlot) {
    const std::uint64_t x = 0xAAAA, y = 0xBBBB, z = 0xCCCC;
    const struct {
        std::vector<std::uint64_t> a, b;
        bool included;
    } cases[] = {
        {{x, y}, {x, 0, y}, false},
        {{x, 0, y}, {x, y}, true},
        {{x, y}, {y, x}, true},
        {{}, {x}, true},
        {{x}, {}, false},
        {{x, y}, {z, y, x}, true},
        {{x, y, z, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, z, y, x}, true},
        {{x, y, z, 1, 2, 3, 4, 6}, {5, 4, 3, 2, 1, z, y, x}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyWithHashes(c.a).tmemHashesIncludedIn(keyWithHashes(c.b)), c.included)
            << c.a.size() << " in " << c.b.size();
    }
}

TEST(PresetDrawCall, MatchesOnTheAttributesItsMaskSelects) {
    // The preset has combiner words 1 and 2, other modes 0xF0 and 0x0F, geometry 0x300 and hashes
    // 0xAAAA, 0xBBBB; each case below differs from it only where it says.
    Lumora::DrawCallKey presetKey = keyWithHashes({0xAAAA, 0xBBBB});
    presetKey.combineL = 1;
    presetKey.combineH = 2;
    presetKey.otherModeL = 0xF0;
    presetKey.otherModeH = 0x0F;
    presetKey.geometryMode = 0x300;
    // Copies the preset key and applies one change, so a call key differs from the preset only in
    // the fields the lambda touches.
    const auto callKey = [&](auto change) {
        Lumora::DrawCallKey key = presetKey;
        change(key);
        return key;
    };
    // Masks are written {otherModeL, otherModeH, geometryMode, attribute}. A call matches on the
    // combiner if either word equals the preset's. Other modes and geometry compare only bits set
    // in their mask: with mask 0xF0, 0xF5 against 0xF0 differs only in bit 0 and matches, while
    // 0x70 differs in bit 7 and fails. For textures, the hashes before the first zero slot must be
    // the same set in both keys, in any order.
    const struct {
        const char* name;
        Lumora::DrawCallMask mask;
        Lumora::DrawCallKey call;
        bool matches;
    } cases[] = {
        {"no attribute bits: anything", {}, keyWithHashes({9}), true},
        {"bits other than the four compare nothing",
         {~0u, ~0u, ~0u, ~(combineBit | textureBit | otherModeBit | geometryModeBit)},
         keyWithHashes({9}),
         true},
        {"one equal combiner word", {0, 0, 0, combineBit}, callKey([](auto& k) { k.combineH = 7; }), true},
        {"the other equal combiner word", {0, 0, 0, combineBit}, callKey([](auto& k) { k.combineL = 7; }), true},
        {"no equal combiner word", {0, 0, 0, combineBit}, callKey([](auto& k) { k.combineL = k.combineH = 7; }), false},
        {"other modes under zero masks",
         {0, 0, 0, otherModeBit},
         callKey([](auto& k) { k.otherModeL = k.otherModeH = 0; }),
         true},
        {"other modes outside the masks",
         {0xF0, 0x0F, 0, otherModeBit},
         callKey([](auto& k) { k.otherModeL = 0xF5, k.otherModeH = 0xAF; }),
         true},
        {"a low other-mode bit inside its mask",
         {0xF0, 0x0F, 0, otherModeBit},
         callKey([](auto& k) { k.otherModeL = 0x70; }),
         false},
        {"a high other-mode bit inside its mask",
         {0xF0, 0x0F, 0, otherModeBit},
         callKey([](auto& k) { k.otherModeH = 0x07; }),
         false},
        {"geometry outside its mask",
         {0, 0, 0x300, geometryModeBit},
         callKey([](auto& k) { k.geometryMode = 0x3FF; }),
         true},
        {"geometry inside its mask",
         {0, 0, 0x300, geometryModeBit},
         callKey([](auto& k) { k.geometryMode = 0x100; }),
         false},
        {"hashes in another order",
         {0, 0, 0, textureBit},
         callKey([](auto& k) {
             k = keyWithHashes({0xBBBB, 0xAAAA});
         }),
         true},
        {"hashes after a zero slot",
         {0, 0, 0, textureBit},
         callKey([](auto& k) {
             k = keyWithHashes({0xAAAA, 0, 0xBBBB});
         }),
         false},
        {"a hash more in the call",
         {0, 0, 0, textureBit},
         callKey([](auto& k) {
             k = keyWithHashes({0xAAAA, 0xBBBB, 0xCCCC});
         }),
         false},
        {"a hash fewer in the call",
         {0, 0, 0, textureBit},
         callKey([](auto& k) { k = keyWithHashes({0xAAAA}); }),
         false},
    };
    for (const auto& c : cases) {
        Lumora::PresetDrawCall preset;
        preset.key = presetKey;
        preset.mask = c.mask;
        EXPECT_EQ(preset.matches(c.call), c.matches) << c.name;
    }
}

class PresetLibraryTest : public ::testing::Test {
protected:
    // An enabled preset comparing nothing, so matching every key, naming `material`.
    Lumora::PresetDrawCall& addPreset(const std::string& name, const std::string& material) {
        Lumora::PresetDrawCall& preset = library.presets[name];
        preset.materialPresetName = material;
        return preset;
    }
    Lumora::PresetMaterial& addMaterial(const std::string& name, float roughness) {
        Lumora::PresetMaterial& material = materials[name];
        material.description.roughnessFactor = roughness;
        return material;
    }
    // Maps each found index to the library's own material copy, so its roughness shows which
    // source material was copied.
    std::vector<float> roughnessOf(std::span<const std::uint32_t> range) const {
        std::vector<float> values;
        for (std::uint32_t index : range) values.push_back(library.materials.at(index).description.roughnessFactor);
        return values;
    }

    Lumora::PresetLibrary library;
    Lumora::MaterialLibrary materials;
};

TEST_F(PresetLibraryTest, EmptyLibrariesGiveNothingButRecordEachKeyHash) {
    // The same key twice adds one entry and a new key another, so evaluatedKeys holds 2, keyed by
    // hash; keys with no match still add no material copies.
    EXPECT_TRUE(library.findDrawCallPreset(keyWithHashes({1}), materials).empty());
    EXPECT_TRUE(library.findDrawCallPreset(keyWithHashes({1}), materials).empty());
    EXPECT_TRUE(library.findDrawCallPreset(keyWithHashes({2}), materials).empty());
    EXPECT_EQ(library.evaluatedKeys.size(), 2u);
    EXPECT_TRUE(library.evaluatedKeys.at(keyWithHashes({1}).hash()));
    EXPECT_TRUE(library.keyMaterials.empty());
    EXPECT_TRUE(library.materials.empty());
}

// Presets are visited by name: alpha, beta, delta, epsilon, gamma, zeta. Alpha copies own (index
// 0, roughness 2) and beta copies shared (index 1). Delta's missing material and disabled epsilon
// give nothing, and gamma reuses shared's index 1. Zeta's disabled material is still copied at
// index 2, with the default roughness 0.
TEST_F(PresetLibraryTest, MaterialsApplyInPresetNameOrderEachCopiedOnce) {
    addMaterial("shared", 1);
    addMaterial("own", 2);
    addPreset("beta", "shared");
    addPreset("alpha", "own");
    addPreset("gamma", "shared");
    addPreset("delta", "missing");
    addPreset("epsilon", "own").enabled = false;
    materials["disabled"].enabled = false;
    addPreset("zeta", "disabled");

    const Lumora::DrawCallKey key = keyWithHashes({7});
    EXPECT_EQ(roughnessOf(library.findDrawCallPreset(key, materials)), (std::vector<float>{2, 1, 1, 0}))
        << "alpha, beta, gamma, zeta; the missing material and the disabled preset give nothing";
    // Asking again for the same key returns the same indices, and no further copies are made.
    EXPECT_EQ(indicesOf(library.findDrawCallPreset(key, materials)), (std::vector<std::uint32_t>{0, 1, 1, 2}));
    EXPECT_EQ(library.materials.size(), 3u);
    EXPECT_EQ(library.materialIndices.at("shared"), 1u);
}

// Preset a compares only combiner words, so matching (combineL 5) matches it and other (both words
// 0) does not.
TEST_F(PresetLibraryTest, AnEvaluatedKeyKeepsItsResultAndItsCopies) {
    addMaterial("m", 1);
    addPreset("a", "m").mask.attribute = combineBit;
    library.presets["a"].key.combineL = 5;
    library.presets["a"].key.combineH = 6;
    Lumora::DrawCallKey matching;
    matching.combineL = 5;
    EXPECT_EQ(roughnessOf(library.findDrawCallPreset(matching, materials)), std::vector<float>{1});
    Lumora::DrawCallKey other;
    EXPECT_TRUE(library.findDrawCallPreset(other, materials).empty());

    // Fresh matches only the catch-all preset b, not a; b names m, which was already copied with
    // roughness 1, so that copy is reused instead of the changed material.
    materials["m"].description.roughnessFactor = 9;
    addPreset("b", "m");
    EXPECT_EQ(roughnessOf(library.findDrawCallPreset(matching, materials)), std::vector<float>{1})
        << "neither the new preset nor the changed material reaches an evaluated key";
    EXPECT_TRUE(library.findDrawCallPreset(other, materials).empty());
    Lumora::DrawCallKey fresh;
    fresh.geometryMode = 1;
    EXPECT_EQ(roughnessOf(library.findDrawCallPreset(fresh, materials)), std::vector<float>{1})
        << "a new key meets the new preset with the copy already taken";
}

TEST_F(PresetLibraryTest, APromptedPresetMatchesCallsSharingItsWordsAndHashes) {
    Lumora::DrawCallKey key = keyWithHashes({0xAAAA, 0xBBBB});
    key.combineL = 1;
    key.combineH = 2;
    key.otherModeL = 3;
    key.otherModeH = 4;
    key.geometryMode = 5;
    Lumora::PresetLibraryInspector editor;
    EXPECT_TRUE(editor.newPreset.enabled);
    EXPECT_FALSE(editor.promptCreate);
    // Prompting copies the key into newPreset, sets every mask to all ones so every attribute,
    // other-mode bit and geometry bit is compared, and raises promptCreate.
    editor.promptCreateDrawCallPreset(key);
    EXPECT_TRUE(editor.promptCreate);
    EXPECT_EQ(editor.newPreset.key.hash(), key.hash());
    EXPECT_EQ(editor.newPreset.mask.otherModeL, 0xFFFFFFFFu);
    EXPECT_EQ(editor.newPreset.mask.otherModeH, 0xFFFFFFFFu);
    EXPECT_EQ(editor.newPreset.mask.geometryMode, 0xFFFFFFFFu);
    EXPECT_EQ(editor.newPreset.mask.attribute, ~std::uint64_t{0});

    const Lumora::PresetDrawCall& preset = editor.newPreset;
    // Even under full masks a call matches with one combiner word changed and the hashes
    // reordered, but not with both words changed or with a single other-mode or geometry bit
    // flipped.
    Lumora::DrawCallKey call = key;
    call.combineL = 9;
    call.tmemHashes = keyWithHashes({0xBBBB, 0xAAAA}).tmemHashes;
    EXPECT_TRUE(preset.matches(call)) << "one combiner word and the set of hashes";
    call.combineH = 9;
    EXPECT_FALSE(preset.matches(call));
    call = key;
    call.otherModeH ^= 0x80000000;
    EXPECT_FALSE(preset.matches(call));
    call = key;
    call.geometryMode ^= 1;
    EXPECT_FALSE(preset.matches(call));
    // The words match, since combineL is equal and combineH 0 differs; only the missing 0xBBBB
    // hash makes this call fail.
    call = keyWithHashes({0xAAAA});
    call.combineL = key.combineL;
    call.otherModeL = 3, call.otherModeH = 4, call.geometryMode = 5;
    EXPECT_FALSE(preset.matches(call));
}

// One frame of a UI context that shows the library's window collapsed and then another window,
// which takes the focus.
class PresetLibraryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One frame needs a display size, a time step and a built font atlas; a null IniFilename
        // keeps window settings out of any file.
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(640, 480);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    void showWindows(bool withLibrary) {
        ImGui::NewFrame();
        if (withLibrary) {
            ImGui::SetNextWindowCollapsed(true);
            ImGui::Begin(Lumora::PresetLibraryInspector::windowTitle);
            ImGui::End();
        }
        ImGui::Begin("Other");
        ImGui::End();
        // EndFrame without Render is enough for the windows to exist and for focus to settle
        // before the tests look them up.
        ImGui::EndFrame();
    }

    ImGuiContext* context = nullptr;
};

TEST_F(PresetLibraryWindowTest, PromptingRaisesTheLibraryWindow) {
    // Prompting must expand the collapsed window and make it the nav window at once, with no
    // further frame.
    showWindows(true);
    ImGuiWindow* window = ImGui::FindWindowByName(Lumora::PresetLibraryInspector::windowTitle);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Collapsed);
    ASSERT_NE(GImGui->NavWindow, window);

    Lumora::PresetLibraryInspector editor;
    editor.promptCreateDrawCallPreset(keyWithHashes({1}));
    EXPECT_FALSE(window->Collapsed);
    EXPECT_EQ(GImGui->NavWindow, window);
}

TEST_F(PresetLibraryWindowTest, WithoutTheWindowOrAContextPromptingOnlySetsThePreset) {
    // Without the library window, prompting leaves focus alone and creates no window; with no
    // current context at all it must still only set promptCreate.
    showWindows(false);
    ImGuiWindow* focused = GImGui->NavWindow;
    ASSERT_NE(focused, nullptr);
    Lumora::PresetLibraryInspector editor;
    editor.promptCreateDrawCallPreset(keyWithHashes({1}));
    EXPECT_EQ(GImGui->NavWindow, focused);
    EXPECT_EQ(ImGui::FindWindowByName(Lumora::PresetLibraryInspector::windowTitle), nullptr);
    EXPECT_TRUE(editor.promptCreate);

    ImGui::SetCurrentContext(nullptr);
    Lumora::PresetLibraryInspector another;
    another.promptCreateDrawCallPreset(keyWithHashes({2}));
    EXPECT_TRUE(another.promptCreate);
    // The context is made current again so TearDown destroys it as usual.
    ImGui::SetCurrentContext(context);
}

}  // namespace
