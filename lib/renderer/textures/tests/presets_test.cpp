/*
 * Checks how presets are read from and written to JSON with nlohmann::json: draw-call presets with
 * their key and mask in current and older forms, then materials, scenes and lights. Each reader
 * gets hand-built objects, and the tests expect which fields take defaults, which conversions are
 * allowed and which library exception a malformed value throws. The writers are checked for their
 * member sets, order and values, then read back to show a round trip keeps the data.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lumora/textures/presets.hpp"

namespace {

using nlohmann::json;

constexpr std::uint64_t allOnes64 = ~std::uint64_t{0};

// Keys come back in iteration order; nlohmann::json objects keep keys sorted, which is the sorted
// order the write tests expect.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

std::vector<std::uint64_t> hashesOf(const Lumora::DrawCallKey& key) {
    return {key.tmemHashes.begin(), key.tmemHashes.end()};
}

TEST(PresetDrawCallJson, AnEmptyObjectReadsAsADisabledPresetComparingNothing) {
    // Fields start away from their defaults so the test shows readJson resets every field absent
    // from the object instead of keeping it; enabled reads false when missing.
    Lumora::PresetDrawCall preset;
    preset.key.combineL = 9;
    preset.mask.attribute = 9;
    preset.materialPresetName = "old";
    ASSERT_TRUE(preset.readJson(json::object()));
    EXPECT_FALSE(preset.enabled);
    EXPECT_EQ(hashesOf(preset.key), std::vector<std::uint64_t>(8, 0));
    EXPECT_EQ(preset.key.combineL, 0u);
    EXPECT_EQ(preset.mask.attribute, 0u);
    EXPECT_EQ(preset.mask.otherModeL, 0u);
    EXPECT_EQ(preset.materialPresetName, "");
}

TEST(PresetDrawCallJson, KeysAndMasksReadInTheCurrentAndOlderForms) {
    const std::uint64_t x = 0x1111, y = 0x2222;
    // The mask column is {otherModeL, otherModeH, geometryMode, attribute}. A filter replaces both
    // key and mask. Its tmemHashes and combineL go to the key and enabledAttributes to attribute,
    // and the three word masks become all ones. An enabledAttributes of -2 widens with its sign to
    // 0xFFFFFFFFFFFFFFFE, which is allOnes64 - 1.
    const struct {
        const char* name;
        json value;
        std::vector<std::uint64_t> hashes;
        std::uint32_t combineL, combineH, otherModeL;
        Lumora::DrawCallMask mask;
    } cases[] = {
        {"current form",
         {{"key", {{"tmemHashes", {x, y}}, {"combineL", 1}, {"combineH", 2}, {"otherModeL", 3}}},
          {"mask", {{"otherModeL", 4}, {"otherModeH", 5}, {"geometryMode", 6}, {"attribute", allOnes64}}}},
         {x, y, 0, 0, 0, 0, 0, 0},
         1,
         2,
         3,
         {4, 5, 6, allOnes64}},
        {"filter wins over key and mask",
         {{"filter", {{"tmemHashes", {y}}, {"combineL", 7}, {"enabledAttributes", 0x180}}},
          {"key", {{"combineL", 1}}},
          {"mask", {{"attribute", 1}}}},
         {y, 0, 0, 0, 0, 0, 0, 0},
         7,
         0,
         0,
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x180}},
        {"filter attributes widen with their sign",
         {{"filter", {{"enabledAttributes", -2}}}},
         {0, 0, 0, 0, 0, 0, 0, 0},
         0,
         0,
         0,
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, allOnes64 - 1}},
        {"ten hashes keep the first eight",
         {{"key", {{"tmemHashes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}}},
         {1, 2, 3, 4, 5, 6, 7, 8},
         0,
         0,
         0,
         {}},
        {"three hashes leave the rest 0",
         {{"key", {{"tmemHashes", {1, 2, 3}}}}},
         {1, 2, 3, 0, 0, 0, 0, 0},
         0,
         0,
         0,
         {}},
        {"textureHashes stand for every hash",
         {{"key", {{"textureHashes", {5}}, {"tmemHashes", {1, 2}}}}},
         std::vector<std::uint64_t>(8, allOnes64),
         0,
         0,
         0,
         {}},
        {"combine splits into its words",
         {{"key", {{"combine", (std::uint64_t{3} << 32) + 5}, {"combineL", 8}, {"combineH", 9}}}},
         std::vector<std::uint64_t>(8, 0),
         5,
         3,
         0,
         {}},
        {"32-bit words truncate fractions, wrap negatives and take booleans",
         {{"key", {{"combineL", 7.9}, {"combineH", -1}, {"otherModeL", true}}}},
         std::vector<std::uint64_t>(8, 0),
         7,
         0xFFFFFFFF,
         1,
         {}},
    };
    // Traced from the cases: any textureHashes member sets all eight slots to all ones and
    // overrides tmemHashes. Combine (3 << 32) + 5 splits into combineL 5 and combineH 3 and
    // overrides the separate words 8 and 9. For 32-bit words, 7.9 truncates to 7, -1 wraps to
    // 0xFFFFFFFF, and true reads as 1.
    for (const auto& c : cases) {
        Lumora::PresetDrawCall preset;
        ASSERT_TRUE(preset.readJson(c.value)) << c.name;
        EXPECT_EQ(hashesOf(preset.key), c.hashes) << c.name;
        EXPECT_EQ(preset.key.combineL, c.combineL) << c.name;
        EXPECT_EQ(preset.key.combineH, c.combineH) << c.name;
        EXPECT_EQ(preset.key.otherModeL, c.otherModeL) << c.name;
        EXPECT_EQ(preset.mask.otherModeL, c.mask.otherModeL) << c.name;
        EXPECT_EQ(preset.mask.otherModeH, c.mask.otherModeH) << c.name;
        EXPECT_EQ(preset.mask.geometryMode, c.mask.geometryMode) << c.name;
        EXPECT_EQ(preset.mask.attribute, c.mask.attribute) << c.name;
    }
}

TEST(PresetDrawCallJson, WritesTheCurrentFormWithSortedKeysAndEightHashes) {
    Lumora::PresetDrawCall preset;
    // Combine 0x0000000400000005 gives combineH 4 and combineL 5, which the written object must
    // show as separate unsigned words.
    ASSERT_TRUE(preset.readJson({{"enabled", true},
                                 {"key", {{"tmemHashes", {1, 2, 3}}, {"combine", 0x0000000400000005}}},
                                 {"materialPresetName", "glass"}}));
    json written = {{"extra", 1}, {"key", "replaced"}};
    // writeJson merges into the given object: extra stays and key is replaced. Only the current
    // form is written, with no combine or filter member, and all eight hash slots appear even
    // though only three were read.
    ASSERT_TRUE(preset.writeJson(written));
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"enabled", "extra", "key", "mask", "materialPresetName"}));
    EXPECT_EQ(keysOf(written["key"]), (std::vector<std::string>{"combineH", "combineL", "geometryMode", "otherModeH",
                                                                "otherModeL", "tmemHashes"}));
    EXPECT_EQ(written["key"]["tmemHashes"], json({1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(written["key"]["combineH"], 4);
    EXPECT_TRUE(written["key"]["combineL"].is_number_unsigned());
    EXPECT_EQ(keysOf(written["mask"]),
              (std::vector<std::string>{"attribute", "geometryMode", "otherModeH", "otherModeL"}));

    Lumora::PresetDrawCall again;
    // Reading the written object back restores the hashes, words, name and enabled flag.
    ASSERT_TRUE(again.readJson(written));
    EXPECT_EQ(hashesOf(again.key), hashesOf(preset.key));
    EXPECT_EQ(again.key.combineL, 5u);
    EXPECT_EQ(again.materialPresetName, "glass");
    EXPECT_TRUE(again.enabled);

    json null;
    // A null json becomes an object holding just the four preset members.
    ASSERT_TRUE(again.writeJson(null));
    EXPECT_EQ(keysOf(null), (std::vector<std::string>{"enabled", "key", "mask", "materialPresetName"}));
}

// Malformed values of every kind of field are refused with the library's errors.
TEST(PresetJson, ValuesOfTheWrongKindAreRefused) {
    // A value of the wrong JSON kind must throw json::type_error, and a number beyond the target's
    // range must throw json::out_of_range. Booleans are refused for 64-bit hashes and attributes,
    // although 32-bit words accept them, as the key-form test shows.
    const struct {
        const char* name;
        json value;
        bool outOfRange;
    } drawCallCases[] = {
        {"a preset that is not an object", json::array(), false},
        {"enabled as a number", {{"enabled", 1}}, false},
        {"a null name", {{"materialPresetName", nullptr}}, false},
        {"a key that is not an object", {{"key", json::array()}}, false},
        {"a mask that is not an object", {{"mask", 3}}, false},
        {"a filter that is not an object", {{"filter", "x"}}, false},
        {"a 64-bit hash given as a boolean", {{"key", {{"tmemHashes", {true}}}}}, false},
        {"hashes that are not an array", {{"key", {{"tmemHashes", {{"a", 1}}}}}}, false},
        {"a string word", {{"key", {{"otherModeH", "1"}}}}, false},
        {"a 64-bit attribute given as a boolean", {{"mask", {{"attribute", false}}}}, false},
        {"a fraction beyond 64-bit integers", {{"key", {{"combineL", 1e30}}}}, true},
    };
    for (const auto& c : drawCallCases) {
        Lumora::PresetDrawCall preset;
        if (c.outOfRange) {
            EXPECT_THROW(preset.readJson(c.value), json::out_of_range) << c.name;
        } else {
            EXPECT_THROW(preset.readJson(c.value), json::type_error) << c.name;
        }
    }

    // An empty description goes beside the tested member, so that member alone is what fails.
    const json description = json::object();
    // 1e39 is beyond float's largest value of about 3.4e38. A vector with fewer elements than
    // components throws out_of_range, while a longer one is cut short, as the next test shows.
    const struct {
        const char* name;
        json value;
        bool outOfRange;
    } materialCases[] = {
        {"a description that is not an object", {{"description", 1}}, false},
        {"a float given as a string", {{"description", description}, {"lightScale", "2"}}, false},
        {"a float beyond the float range", {{"description", description}, {"lightScale", 1e39}}, true},
        {"a boolean given as a number", {{"description", description}, {"interpolationEnabled", 0}}, false},
        {"a vector that is not an array", {{"description", {{"selfLight", 1}}}}, false},
        {"a three-component vector of two", {{"description", {{"specularColor", {1, 2}}}}}, true},
        {"a four-component vector of three", {{"description", {{"diffuseColorMix", {1, 2, 3}}}}}, true},
    };
    for (const auto& c : materialCases) {
        Lumora::PresetMaterial preset;
        if (c.outOfRange) {
            EXPECT_THROW(preset.readJson(c.value), json::out_of_range) << c.name;
        } else {
            EXPECT_THROW(preset.readJson(c.value), json::type_error) << c.name;
        }
    }

    // Writers throw type_error too when the target can't take their members: a number can't gain
    // object members, and a string lights member can't be appended to.
    json number = 5;
    EXPECT_THROW(Lumora::PresetScene().writeJson(number), json::type_error) << "written into a number";
    json lights = {{"lights", "not an array"}};
    Lumora::PresetLights preset;
    preset.lights["a"] = {};
    EXPECT_THROW(preset.writeJson(lights), json::type_error) << "appended to a string";
}

TEST(PresetMaterialJson, ReadsWithDefaultsAndWritesEveryField) {
    Lumora::PresetMaterial preset;
    // Traced: true reads as 1.0 for a float, 6.5 truncates to 6 for an unsigned word, and -1 wraps
    // to 0xFFFFFFFF. Description members left out take the defaults checked below.
    ASSERT_TRUE(preset.readJson({{"enabled", true},
                                 {"description",
                                  {{"specularColor", {1, 2, 3, 4}},
                                   {"roughnessFactor", true},
                                   {"lightGroupMaskBits", 6.5},
                                   {"enabledAttributes", -1}}},
                                 {"lightPresetName", "lamp"}}));
    const Lumora::MaterialDescription& d = preset.description;
    EXPECT_EQ(d.specularColor, (Lumora::PresetVector3{1, 2, 3})) << "further elements are ignored";
    EXPECT_EQ(d.roughnessFactor, 1.0f);
    EXPECT_EQ(d.lightGroupMaskBits, 6u);
    EXPECT_EQ(d.enabledAttributes, 0xFFFFFFFFu);
    EXPECT_EQ(d.specularExponent, 1.0f);
    EXPECT_EQ(d.solidAlphaMultiplier, 1.0f);
    EXPECT_EQ(d.shadowAlphaMultiplier, 1.0f);
    EXPECT_EQ(d.diffuseColorMix, (Lumora::PresetVector4{0, 0, 0, 0}));
    EXPECT_EQ(preset.lightScale, 1.0f);
    EXPECT_TRUE(preset.interpolationEnabled);
    EXPECT_EQ(preset.lightPresetName, "lamp");

    json written;
    // The written description holds 19 members, enabledAttributes goes back as its unsigned value,
    // and specularColor as three doubles.
    ASSERT_TRUE(preset.writeJson(written));
    EXPECT_EQ(keysOf(written),
              (std::vector<std::string>{"description", "enabled", "interpolationEnabled", "lightEnvAlphaAttenuation",
                                        "lightEnvColorTint", "lightPresetName", "lightPrimAlphaAttenuation",
                                        "lightPrimColorTint", "lightScale"}));
    EXPECT_EQ(written["description"].size(), 19u) << "the unnamed word is not written";
    EXPECT_EQ(written["description"]["enabledAttributes"], 0xFFFFFFFFu);
    EXPECT_EQ(written["description"]["specularColor"], json({1.0, 2.0, 3.0}));
    Lumora::PresetMaterial again;
    ASSERT_TRUE(again.readJson(written));
    EXPECT_EQ(again.description.specularColor, d.specularColor);
    EXPECT_EQ(again.description.lightGroupMaskBits, 6u);
    EXPECT_EQ(again.lightPresetName, "lamp");
}

TEST(PresetMaterialJson, WithoutADescriptionOnlyEnabledIsRead) {
    Lumora::PresetMaterial preset;
    preset.enabled = false;
    preset.lightScale = 7;
    preset.lightPresetName = "kept";
    preset.description.roughnessFactor = 3;
    // readJson returns false when description is missing, having read only enabled; lightScale,
    // lightPresetName and the description keep their earlier values.
    EXPECT_FALSE(preset.readJson({{"enabled", true}, {"lightScale", 2}, {"lightPresetName", "x"}}));
    EXPECT_TRUE(preset.enabled);
    EXPECT_EQ(preset.lightScale, 7.0f);
    EXPECT_EQ(preset.lightPresetName, "kept");
    EXPECT_EQ(preset.description.roughnessFactor, 3.0f);
}

TEST(PresetSceneJson, AnEmptyObjectReadsZerosUnlikeANewScene) {
    // A default scene and one read from an empty object differ. The read leaves enabled false and
    // every color and float listed at 0, while estimateAmbientLight still reads true and
    // ambientLightIntensity 0.03.
    const Lumora::PresetScene fresh;
    EXPECT_TRUE(fresh.enabled);
    EXPECT_EQ(fresh.tonemapExposure, 0.35f);
    EXPECT_EQ(fresh.ambientBaseColor, (Lumora::PresetVector3{0.03f, 0.03f, 0.03f}));

    Lumora::PresetScene read;
    ASSERT_TRUE(read.readJson(json::object()));
    EXPECT_FALSE(read.enabled);
    EXPECT_TRUE(read.estimateAmbientLight);
    EXPECT_EQ(read.ambientLightIntensity, 0.03f);
    for (const Lumora::PresetVector3& color :
         {read.ambientBaseColor, read.ambientNoGIColor, read.eyeLightDiffuseColor, read.eyeLightSpecularColor}) {
        EXPECT_EQ(color, (Lumora::PresetVector3{0, 0, 0}));
    }
    for (float value : {read.giDiffuseStrength, read.giBackgroundStrength, read.tonemapExposure, read.tonemapWhite,
                        read.minLuminance, read.lumaUpdateTime}) {
        EXPECT_EQ(value, 0.0f);
    }
}

TEST(PresetSceneJson, FloatsAreWrittenWithTheirExactValue) {
    json written;
    // The default scene writes 15 members. Each float is widened to double, so 0.35f is written as
    // 0.3499999940395355..., and its text starts with 0.349999994 rather than 0.35 yet parses back
    // to the same float.
    ASSERT_TRUE(Lumora::PresetScene().writeJson(written));
    EXPECT_EQ(written.size(), 15u);
    const json& exposure = written["tonemapExposure"];
    ASSERT_TRUE(exposure.is_number_float());
    EXPECT_EQ(exposure.get<double>(), static_cast<double>(0.35f));
    EXPECT_LT(exposure.get<double>(), 0.35);
    const std::string text = exposure.dump();
    EXPECT_NE(text, "0.35");
    EXPECT_EQ(text.rfind("0.349999994", 0), 0u) << text;
    EXPECT_EQ(json::parse(text).get<double>(), static_cast<double>(0.35f)) << "the text reads back to the float";

    Lumora::PresetScene again;
    // Reading the written scene back restores the new-scene values, such as lumaUpdateTime 1.1 and
    // eye-light specular 0.004.
    ASSERT_TRUE(again.readJson(written));
    EXPECT_EQ(again.tonemapExposure, 0.35f);
    EXPECT_EQ(again.lumaUpdateTime, 1.1f);
    EXPECT_EQ(again.eyeLightSpecularColor, (Lumora::PresetVector3{0.004f, 0.004f, 0.004f}));
}

// Builds a light element with the three members a named element must carry.
json lightElement(const std::string& name, bool enabled, const json& description = json::object()) {
    return {{"name", name}, {"description", description}, {"enabled", enabled}};
}

TEST(PresetLightsJson, ReadsElementsWithDefaultsMergingByName) {
    // The light "kept" is there before reading, to show elements merge by name into existing
    // lights instead of replacing the map.
    Lumora::PresetLights preset;
    preset.lights["kept"].description.pointRadius = 9;
    const json value = {{"enabled", true},
                        {"lights",
                         {lightElement("lamp", false, {{"position", {1, 2, 3}}}),
                          {{"name", ""}, {"description", 5}, {"enabled", "malformed"}},
                          {{"name", ""}},
                          lightElement("lamp", true, {{"shadowOffset", 2}, {"groupBits", 4}})}}};
    // Elements are read in array order. The two with empty names are skipped even though one is
    // malformed, so only kept and lamp remain. The later lamp replaces the earlier one whole, so
    // position is the default 0, not 1. Its shadowOffset member fills rayOffset.
    ASSERT_TRUE(preset.readJson(value));
    EXPECT_TRUE(preset.enabled);
    ASSERT_EQ(preset.lights.size(), 2u);
    EXPECT_EQ(preset.lights["kept"].description.pointRadius, 9.0f);
    const Lumora::PresetLightEntry& lamp = preset.lights["lamp"];
    EXPECT_TRUE(lamp.enabled) << "the later element of a name wins";
    const Lumora::LightDescription& light = lamp.description;
    EXPECT_EQ(light.position[0], 0.0f);
    EXPECT_EQ(light.direction[1], -10.0f);
    EXPECT_EQ(light.diffuseColor[2], 1.0f);
    EXPECT_EQ(light.attenuationRadius, 500.0f);
    EXPECT_EQ(light.pointRadius, 5.0f);
    EXPECT_EQ(light.spotFalloffCosine, 1.0f);
    EXPECT_EQ(light.spotMaxCosine, 1.0f);
    EXPECT_EQ(light.specularColor[0], 0.5f);
    EXPECT_EQ(light.rayOffset, 2.0f);
    EXPECT_EQ(light.attenuationExponent, 1.0f);
    EXPECT_EQ(light.flickerIntensity, 0.0f);
    EXPECT_EQ(light.groupBits, 4u);

    Lumora::PresetLights byObject;
    // An object of elements is read in key order, a before z, so the enabled element under z wins;
    // a null lights member reads as no lights and succeeds.
    ASSERT_TRUE(byObject.readJson({{"lights", {{"z", lightElement("b", true)}, {"a", lightElement("b", false)}}}}));
    EXPECT_TRUE(byObject.lights["b"].enabled) << "an object's values are read in key order";
    Lumora::PresetLights byNull;
    EXPECT_TRUE(byNull.readJson({{"lights", nullptr}}));
    EXPECT_TRUE(byNull.lights.empty());
}

// A named element must carry every member; it is refused by looking only inside its object.
TEST(PresetLightsJson, MalformedElementsAreRefused) {
    // Each bad element follows a good one named first, and first is kept while a is never stored,
    // so elements are stored one by one as read. A missing member throws out_of_range; a member of
    // the wrong kind throws type_error.
    const struct {
        const char* name;
        json element;
        bool outOfRange;
    } cases[] = {
        {"enabled as the number 1", {{"name", "a"}, {"description", json::object()}, {"enabled", 1}}, false},
        {"no name", {{"description", json::object()}, {"enabled", true}}, true},
        {"a name that is not a string", {{"name", 3}, {"description", json::object()}, {"enabled", true}}, false},
        {"no description", {{"name", "a"}, {"enabled", true}}, true},
        {"no enabled", {{"name", "a"}, {"description", json::object()}}, true},
        {"a description that is not an object",
         {{"name", "a"}, {"description", json::array()}, {"enabled", true}},
         false},
        {"an element that is not an object", json::array({"a"}), false},
    };
    for (const auto& c : cases) {
        Lumora::PresetLights preset;
        const json value = {{"lights", {lightElement("first", true), c.element}}};
        if (c.outOfRange) {
            EXPECT_THROW(preset.readJson(value), json::out_of_range) << c.name;
        } else {
            EXPECT_THROW(preset.readJson(value), json::type_error) << c.name;
        }
        EXPECT_EQ(preset.lights.count("first"), 1u) << "read before the error: " << c.name;
        EXPECT_EQ(preset.lights.count("a"), 0u) << c.name;
    }
    Lumora::PresetLights preset;
    // A number as the lights member throws type_error.
    EXPECT_THROW(preset.readJson({{"lights", 4}}), json::type_error);
}

TEST(PresetLightsJson, WritingAppendsToTheLightsArrayAndNoLightsWritesNone) {
    Lumora::PresetLights empty;
    json written;
    // With no lights, writeJson writes only enabled, and reading that back returns false for the
    // missing lights after setting enabled.
    ASSERT_TRUE(empty.writeJson(written));
    EXPECT_EQ(keysOf(written), std::vector<std::string>{"enabled"});
    Lumora::PresetLights readBack;
    readBack.enabled = false;
    EXPECT_FALSE(readBack.readJson(written));
    EXPECT_TRUE(readBack.enabled) << "enabled is read before the missing lights";

    Lumora::PresetLights preset;
    preset.lights["b"].description.rayOffset = 3;
    preset.lights["a"].enabled = false;
    json existing = {{"lights", json::array({"earlier"})}};
    // Lights are appended after existing elements in name order, a before b. Each carries
    // description, enabled and name, and the description holds 12 members, with rayOffset written
    // as shadowOffset.
    ASSERT_TRUE(preset.writeJson(existing));
    const json& lights = existing["lights"];
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0], "earlier");
    EXPECT_EQ(lights[1]["name"], "a");
    EXPECT_EQ(lights[1]["enabled"], false);
    EXPECT_EQ(lights[2]["name"], "b");
    EXPECT_EQ(keysOf(lights[2]), (std::vector<std::string>{"description", "enabled", "name"}));
    EXPECT_EQ(lights[2]["description"].size(), 12u);
    EXPECT_EQ(lights[2]["description"]["shadowOffset"], 3.0);

    Lumora::PresetLights again;
    // Reading the two written elements back restores b's rayOffset and a's disabled flag.
    ASSERT_TRUE(again.readJson({{"lights", {lights[1], lights[2]}}}));
    EXPECT_EQ(again.lights["b"].description.rayOffset, 3.0f);
    EXPECT_FALSE(again.lights["a"].enabled);
}

}  // namespace
