/*
 * Converts the preset types to and from nlohmann JSON. Readers tolerate absent keys by taking
 * defaults, but throw the library's type_error or out_of_range when a present value has the wrong
 * type, is out of range, or an array or required member is too short or missing. Each preset's
 * readJson and writeJson first handles "enabled" through PresetBase and then its own fields. The
 * draw-call reader accepts an older "filter" form besides "key"/"mask", while the writer emits
 * only the latter. The light list is read from an array or an object.
 */
#include "lumora/textures/presets.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace Lumora {

using nlohmann::json;

namespace {

// Builds the library's type_error 302 with the value as context; being noreturn, callers need no
// return after it.
[[noreturn]] void throwTypeError(const char* expected, const json& value) {
    throw json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(),
                                   &value);
}

// Returns its argument so a check can sit inside an expression, as in PresetBase::readJson.
const json& requireObject(const json& value) {
    if (!value.is_object()) throwTypeError("object", value);
    return value;
}

// The member's value when the object has it.
const json* member(const json& object, const char* key) {
    // find on a non-object JSON value returns end(), so a non-object gives null here and every
    // field read from it falls back to its default.
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A JSON integer, or a fractional number truncated toward zero, as a 64-bit two's-complement
// pattern; a fraction beyond the reach of 64-bit integers is refused.
std::uint64_t integerBits(const json& value) {
    // Worked cases: -1 gives 0xFFFFFFFFFFFFFFFF, 3.7 gives 3, -2.5 gives 0xFFFFFFFFFFFFFFFE, and
    // 1.5e19 takes the unsigned branch.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    if (!value.is_number_float()) throwTypeError("number", value);
    const double number = std::trunc(value.get<double>());
    // NaN fails both range tests and is refused, as is 1e20.
    if (number >= -0x1p63 && number < 0x1p63) return static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
    if (number >= 0x1p63 && number < 0x1p64) return static_cast<std::uint64_t>(number);
    throw json::out_of_range::create(406, "number overflow reading an integer field", &value);
}

// A number beyond the float range is refused rather than made infinite.
float readFloat(const json& value) {
    // Unlike the integer readers, booleans are accepted here as 1 or 0.
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    if (!value.is_number()) throwTypeError("number", value);
    const double number = value.get<double>();
    // Written as a negated <= so that NaN is refused along with infinities and 1e39; values in
    // range are rounded to the nearest float.
    if (!(std::fabs(number) <= std::numeric_limits<float>::max())) {
        throw json::out_of_range::create(406, "number overflow reading a float field", &value);
    }
    return static_cast<float>(number);
}

std::uint32_t readU32(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Keeps only the low 32 bits: 0x100000005 gives 5, and -1 gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(integerBits(value));
}

// Numbers only: booleans are refused.
std::uint64_t readU64(const json& value) { return integerBits(value); }

bool readBool(const json& value) {
    if (!value.is_boolean()) throwTypeError("boolean", value);
    return value.get<bool>();
}

std::string readString(const json& value) {
    if (!value.is_string()) throwTypeError("string", value);
    return value.get<std::string>();
}

template <std::size_t n>
std::array<float, n> readVector(const json& value) {
    if (!value.is_array()) throwTypeError("array", value);
    std::array<float, n> components{};
    // at throws out_of_range when the array has fewer than n elements; elements past n are
    // ignored.
    for (std::size_t i = 0; i < n; ++i) components[i] = readFloat(value.at(i));
    return components;
}

// Each field reads the member at its key, or takes its read default when the key is absent.
float floatAt(const json& object, const char* key, float fallback) {
    const json* found = member(object, key);
    return found != nullptr ? readFloat(*found) : fallback;
}
// u32At and u64At default to 0, and stringAt defaults to an empty string.
std::uint32_t u32At(const json& object, const char* key, std::uint32_t fallback = 0) {
    const json* found = member(object, key);
    return found != nullptr ? readU32(*found) : fallback;
}
std::uint64_t u64At(const json& object, const char* key) {
    const json* found = member(object, key);
    return found != nullptr ? readU64(*found) : 0;
}
bool boolAt(const json& object, const char* key, bool fallback) {
    const json* found = member(object, key);
    return found != nullptr ? readBool(*found) : fallback;
}
std::string stringAt(const json& object, const char* key) {
    const json* found = member(object, key);
    return found != nullptr ? readString(*found) : std::string();
}
template <std::size_t n>
std::array<float, n> vectorAt(const json& object, const char* key, const std::array<float, n>& fallback) {
    const json* found = member(object, key);
    return found != nullptr ? readVector<n>(*found) : fallback;
}
// Reads into a PresetVector3 through the array overload, then copies the three components into the
// C array field.
void vectorAt(const json& object, const char* key, float (&vector)[3], const PresetVector3& fallback) {
    const PresetVector3 read = vectorAt(object, key, fallback);
    for (std::size_t i = 0; i < 3; ++i) vector[i] = read[i];
}

// Floats are written widened to double, so the text carries the float's exact value.
json number(float value) { return json(static_cast<double>(value)); }
// Each component goes through number, so the array holds widened floats.
json vector(const float* components, std::size_t count) {
    json array = json::array();
    for (std::size_t i = 0; i < count; ++i) array.push_back(number(components[i]));
    return array;
}
template <std::size_t n>
json vector(const std::array<float, n>& components) {
    return vector(components.data(), n);
}

DrawCallKey readKey(const json& value) {
    requireObject(value);
    DrawCallKey key;
    // Only the presence of the older key counts; its contents are not read, and "tmemHashes" is
    // then ignored.
    if (member(value, "textureHashes") != nullptr) {
        // The older form's hashes name textures in a way that no longer exists.
        key.tmemHashes.fill(~std::uint64_t{0});
    } else if (const json* hashes = member(value, "tmemHashes")) {
        if (!hashes->is_array()) throwTypeError("array", *hashes);
        // Entries past hashSlots are dropped; a shorter array leaves the remaining slots at 0.
        const std::size_t count = std::min<std::size_t>(hashes->size(), DrawCallKey::hashSlots);
        for (std::size_t i = 0; i < count; ++i) key.tmemHashes[i] = readU64((*hashes)[i]);
    }
    if (const json* combine = member(value, "combine")) {
        // One 64-bit word carries both halves: 0x0000000A0000000B gives combineL 0xB and combineH
        // 0xA.
        const std::uint64_t words = readU64(*combine);
        key.combineL = static_cast<std::uint32_t>(words);
        key.combineH = static_cast<std::uint32_t>(words >> 32);
    } else {
        key.combineL = u32At(value, "combineL");
        key.combineH = u32At(value, "combineH");
    }
    key.otherModeL = u32At(value, "otherModeL");
    key.otherModeH = u32At(value, "otherModeH");
    key.geometryMode = u32At(value, "geometryMode");
    return key;
}

// Absent fields read as 0, so a mask without "attribute" enables no test, and matches then accepts
// every call.
DrawCallMask readMask(const json& value) {
    requireObject(value);
    DrawCallMask mask;
    mask.otherModeL = u32At(value, "otherModeL");
    mask.otherModeH = u32At(value, "otherModeH");
    mask.geometryMode = u32At(value, "geometryMode");
    mask.attribute = u64At(value, "attribute");
    return mask;
}

MaterialDescription readMaterialDescription(const json& value) {
    requireObject(value);
    // Absent keys keep the values a default-constructed MaterialDescription holds, except the two
    // integer fields, which default to 0.
    const MaterialDescription defaults;
    MaterialDescription d;
    d.rspLightDiffuseMix = floatAt(value, "rspLightDiffuseMix", defaults.rspLightDiffuseMix);
    d.ignoreNormalFactor = floatAt(value, "ignoreNormalFactor", defaults.ignoreNormalFactor);
    d.uvDetailScale = floatAt(value, "uvDetailScale", defaults.uvDetailScale);
    d.reflectionFactor = floatAt(value, "reflectionFactor", defaults.reflectionFactor);
    d.reflectionFresnelFactor = floatAt(value, "reflectionFresnelFactor", defaults.reflectionFresnelFactor);
    d.roughnessFactor = floatAt(value, "roughnessFactor", defaults.roughnessFactor);
    d.refractionFactor = floatAt(value, "refractionFactor", defaults.refractionFactor);
    d.shadowCatcherFactor = floatAt(value, "shadowCatcherFactor", defaults.shadowCatcherFactor);
    d.specularColor = vectorAt(value, "specularColor", defaults.specularColor);
    d.specularExponent = floatAt(value, "specularExponent", defaults.specularExponent);
    d.solidAlphaMultiplier = floatAt(value, "solidAlphaMultiplier", defaults.solidAlphaMultiplier);
    d.shadowAlphaMultiplier = floatAt(value, "shadowAlphaMultiplier", defaults.shadowAlphaMultiplier);
    d.depthOrderBias = floatAt(value, "depthOrderBias", defaults.depthOrderBias);
    d.depthDecalBias = floatAt(value, "depthDecalBias", defaults.depthDecalBias);
    d.shadowRayBias = floatAt(value, "shadowRayBias", defaults.shadowRayBias);
    d.selfLight = vectorAt(value, "selfLight", defaults.selfLight);
    d.lightGroupMaskBits = u32At(value, "lightGroupMaskBits");
    d.diffuseColorMix = vectorAt(value, "diffuseColorMix", defaults.diffuseColorMix);
    // Stored as the signed 32-bit pattern it is written from.
    d.enabledAttributes = u32At(value, "enabledAttributes");
    return d;
}

// Writes every field under the key its reader uses, so writing and then reading gives back the
// same values, the floats exactly through the widening in number.
json materialDescriptionJson(const MaterialDescription& d) {
    return json{{"rspLightDiffuseMix", number(d.rspLightDiffuseMix)},
                {"ignoreNormalFactor", number(d.ignoreNormalFactor)},
                {"uvDetailScale", number(d.uvDetailScale)},
                {"reflectionFactor", number(d.reflectionFactor)},
                {"reflectionFresnelFactor", number(d.reflectionFresnelFactor)},
                {"roughnessFactor", number(d.roughnessFactor)},
                {"refractionFactor", number(d.refractionFactor)},
                {"shadowCatcherFactor", number(d.shadowCatcherFactor)},
                {"specularColor", vector(d.specularColor)},
                {"specularExponent", number(d.specularExponent)},
                {"solidAlphaMultiplier", number(d.solidAlphaMultiplier)},
                {"shadowAlphaMultiplier", number(d.shadowAlphaMultiplier)},
                {"depthOrderBias", number(d.depthOrderBias)},
                {"depthDecalBias", number(d.depthDecalBias)},
                {"shadowRayBias", number(d.shadowRayBias)},
                {"selfLight", vector(d.selfLight)},
                {"lightGroupMaskBits", d.lightGroupMaskBits},
                {"diffuseColorMix", vector(d.diffuseColorMix)},
                {"enabledAttributes", d.enabledAttributes}};
}

LightDescription readLightDescription(const json& value) {
    requireObject(value);
    LightDescription light;
    // The defaults are written out here rather than taken from a default LightDescription.
    vectorAt(value, "position", light.position, {0.0f, 0.0f, 0.0f});
    vectorAt(value, "direction", light.direction, {0.0f, -10.0f, 0.0f});
    vectorAt(value, "diffuseColor", light.diffuseColor, {1.0f, 1.0f, 1.0f});
    light.attenuationRadius = floatAt(value, "attenuationRadius", 500.0f);
    light.pointRadius = floatAt(value, "pointRadius", 5.0f);
    light.spotFalloffCosine = floatAt(value, "spotFalloffCosine", 1.0f);
    light.spotMaxCosine = floatAt(value, "spotMaxCosine", 1.0f);
    vectorAt(value, "specularColor", light.specularColor, {0.5f, 0.5f, 0.5f});
    // The JSON key "shadowOffset" feeds the rayOffset field; the writer uses the same key.
    light.rayOffset = floatAt(value, "shadowOffset", 5.0f);
    light.attenuationExponent = floatAt(value, "attenuationExponent", 1.0f);
    light.flickerIntensity = floatAt(value, "flickerIntensity", 0.0f);
    // The group bits default to 1 rather than 0.
    light.groupBits = u32At(value, "groupBits", 1);
    return light;
}

json lightDescriptionJson(const LightDescription& light) {
    return json{{"position", vector(light.position, 3)},
                {"direction", vector(light.direction, 3)},
                {"diffuseColor", vector(light.diffuseColor, 3)},
                {"attenuationRadius", number(light.attenuationRadius)},
                {"pointRadius", number(light.pointRadius)},
                {"spotFalloffCosine", number(light.spotFalloffCosine)},
                {"spotMaxCosine", number(light.spotMaxCosine)},
                {"specularColor", vector(light.specularColor, 3)},
                {"shadowOffset", number(light.rayOffset)},
                {"attenuationExponent", number(light.attenuationExponent)},
                {"flickerIntensity", number(light.flickerIntensity)},
                {"groupBits", light.groupBits}};
}

// A named light: "name" first, so that an element without a name is skipped unread; a named
// one must hold "description" and "enabled".
void readLightElement(const json& element, std::map<std::string, PresetLightEntry>& lights) {
    requireObject(element);
    // at throws out_of_range when "name" is missing; "description" and "enabled" are read the same
    // way.
    std::string name = readString(element.at("name"));
    // An empty name returns before "description" and "enabled" are looked at, so those may be
    // absent or malformed.
    if (name.empty()) return;
    PresetLightEntry entry;
    entry.description = readLightDescription(element.at("description"));
    entry.enabled = readBool(element.at("enabled"));
    // A later element with the same name replaces the earlier one.
    lights.insert_or_assign(std::move(name), entry);
}

}  // namespace

bool PresetBase::readJson(const json& value) {
    // A non-object throws here, before any derived reader runs; "enabled" defaults to false.
    enabled = boolAt(requireObject(value), "enabled", false);
    return true;
}

bool PresetBase::writeJson(json& value) const {
    value["enabled"] = enabled;
    return true;
}

bool PresetDrawCall::readJson(const json& value) {
    if (!PresetBase::readJson(value)) return false;
    // The older form compares every bit of the three mode words and takes its attribute set from
    // the filter.
    if (const json* filter = member(value, "filter")) {
        key = readKey(*filter);
        mask.otherModeL = 0xFFFFFFFF;
        mask.otherModeH = 0xFFFFFFFF;
        mask.geometryMode = 0xFFFFFFFF;
        // A signed 32-bit attribute set, widened with its sign.
        const auto attributes = static_cast<std::int32_t>(u32At(*filter, "enabledAttributes"));
        // The sign is kept on widening: -1 sets all 64 attribute bits, while 7 sets bits 0 to 2.
        mask.attribute = static_cast<std::uint64_t>(static_cast<std::int64_t>(attributes));
    } else {
        const json* keyValue = member(value, "key");
        // An absent key or mask is value-initialized, and a zero attribute mask leaves matches
        // with no test to run.
        key = keyValue != nullptr ? readKey(*keyValue) : DrawCallKey{};
        const json* maskValue = member(value, "mask");
        mask = maskValue != nullptr ? readMask(*maskValue) : DrawCallMask{};
    }
    materialPresetName = stringAt(value, "materialPresetName");
    return true;
}

bool PresetDrawCall::writeJson(json& value) const {
    if (!PresetBase::writeJson(value)) return false;
    json hashes = json::array();
    // Every slot is written, empty ones as 0, so the array always has hashSlots entries.
    for (std::uint64_t hash : key.tmemHashes) hashes.push_back(hash);
    // The combiner is written as two words; readKey also accepts them as one "combine" word.
    value["key"] =
        json{{"tmemHashes", std::move(hashes)}, {"combineL", key.combineL},     {"combineH", key.combineH},
             {"otherModeL", key.otherModeL},    {"otherModeH", key.otherModeH}, {"geometryMode", key.geometryMode}};
    value["mask"] = json{{"otherModeL", mask.otherModeL},
                         {"otherModeH", mask.otherModeH},
                         {"geometryMode", mask.geometryMode},
                         {"attribute", mask.attribute}};
    value["materialPresetName"] = materialPresetName;
    return true;
}

bool PresetMaterial::readJson(const json& value) {
    if (!PresetBase::readJson(value)) return false;
    const json* descriptionValue = member(value, "description");
    // With no description, the read fails after "enabled" has already been set.
    if (descriptionValue == nullptr) return false;
    description = readMaterialDescription(*descriptionValue);
    // Absent keys take the values of a default-constructed PresetMaterial.
    const PresetMaterial defaults;
    lightPresetName = stringAt(value, "lightPresetName");
    lightPrimColorTint = floatAt(value, "lightPrimColorTint", defaults.lightPrimColorTint);
    lightPrimAlphaAttenuation = floatAt(value, "lightPrimAlphaAttenuation", defaults.lightPrimAlphaAttenuation);
    lightEnvColorTint = floatAt(value, "lightEnvColorTint", defaults.lightEnvColorTint);
    lightEnvAlphaAttenuation = floatAt(value, "lightEnvAlphaAttenuation", defaults.lightEnvAlphaAttenuation);
    lightScale = floatAt(value, "lightScale", defaults.lightScale);
    interpolationEnabled = boolAt(value, "interpolationEnabled", defaults.interpolationEnabled);
    return true;
}

bool PresetMaterial::writeJson(json& value) const {
    if (!PresetBase::writeJson(value)) return false;
    value["description"] = materialDescriptionJson(description);
    value["lightPresetName"] = lightPresetName;
    value["lightPrimColorTint"] = number(lightPrimColorTint);
    value["lightPrimAlphaAttenuation"] = number(lightPrimAlphaAttenuation);
    value["lightEnvColorTint"] = number(lightEnvColorTint);
    value["lightEnvAlphaAttenuation"] = number(lightEnvAlphaAttenuation);
    value["lightScale"] = number(lightScale);
    value["interpolationEnabled"] = interpolationEnabled;
    return true;
}

bool PresetLights::readJson(const json& value) {
    if (!PresetBase::readJson(value)) return false;
    const json* list = member(value, "lights");
    // A missing "lights" member fails the read; an explicit null is an empty list.
    if (list == nullptr) return false;
    // An array by its elements, an object by its values in key order, null as nothing.
    if (list->is_null()) return true;
    if (!list->is_array() && !list->is_object()) throwTypeError("array or object", *list);
    // The map is not cleared first, so elements read here are merged into any lights already
    // present.
    for (const json& element : *list) readLightElement(element, lights);
    return true;
}

bool PresetLights::writeJson(json& value) const {
    if (!PresetBase::writeJson(value)) return false;
    // With no lights, no "lights" member is written.
    if (lights.empty()) return true;
    json& list = value["lights"];
    for (const auto& [name, entry] : lights) {
        // value["lights"] starts as null, and the first push_back turns it into an array; elements
        // come out in the map's name order.
        list.push_back(
            json{{"name", name}, {"description", lightDescriptionJson(entry.description)}, {"enabled", entry.enabled}});
    }
    return true;
}

bool PresetScene::readJson(const json& value) {
    if (!PresetBase::readJson(value)) return false;
    constexpr PresetVector3 black{};
    // Ambient estimation defaults to on and the intensity to 0.03; every other field defaults to
    // zero or black.
    estimateAmbientLight = boolAt(value, "estimateAmbientLight", true);
    ambientLightIntensity = floatAt(value, "ambientLightIntensity", 0.03f);
    ambientBaseColor = vectorAt(value, "ambientBaseColor", black);
    ambientNoGIColor = vectorAt(value, "ambientNoGIColor", black);
    eyeLightDiffuseColor = vectorAt(value, "eyeLightDiffuseColor", black);
    eyeLightSpecularColor = vectorAt(value, "eyeLightSpecularColor", black);
    giDiffuseStrength = floatAt(value, "giDiffuseStrength", 0.0f);
    giBackgroundStrength = floatAt(value, "giBackgroundStrength", 0.0f);
    tonemapExposure = floatAt(value, "tonemapExposure", 0.0f);
    tonemapWhite = floatAt(value, "tonemapWhite", 0.0f);
    tonemapBlack = floatAt(value, "tonemapBlack", 0.0f);
    minLuminance = floatAt(value, "minLuminance", 0.0f);
    luminanceRange = floatAt(value, "luminanceRange", 0.0f);
    lumaUpdateTime = floatAt(value, "lumaUpdateTime", 0.0f);
    return true;
}

bool PresetScene::writeJson(json& value) const {
    if (!PresetBase::writeJson(value)) return false;
    // Mirrors the keys readJson reads, each float widened through number.
    value["estimateAmbientLight"] = estimateAmbientLight;
    value["ambientLightIntensity"] = number(ambientLightIntensity);
    value["ambientBaseColor"] = vector(ambientBaseColor);
    value["ambientNoGIColor"] = vector(ambientNoGIColor);
    value["eyeLightDiffuseColor"] = vector(eyeLightDiffuseColor);
    value["eyeLightSpecularColor"] = vector(eyeLightSpecularColor);
    value["giDiffuseStrength"] = number(giDiffuseStrength);
    value["giBackgroundStrength"] = number(giBackgroundStrength);
    value["tonemapExposure"] = number(tonemapExposure);
    value["tonemapWhite"] = number(tonemapWhite);
    value["tonemapBlack"] = number(tonemapBlack);
    value["minLuminance"] = number(minLuminance);
    value["luminanceRange"] = number(luminanceRange);
    value["lumaUpdateTime"] = number(lumaUpdateTime);
    return true;
}

}  // namespace Lumora
