#pragma once
// Presets: named bundles of renderer overrides. A draw-call preset selects draw calls by a key
// and a mask and names a material preset; a material preset overrides material parameters and
// may name a lights preset whose lights are placed at each selected draw call; a lights preset
// holds named lights; a scene preset holds the scene's lighting and tone-mapping values. Each
// is read from and written to a JSON value that its owner hands in.
//
// Reading a key that is present with the wrong JSON type (null included) throws
// nlohmann::json's type_error; a vector array that is too short, or a fractional number out of
// reach of an integer field, throws its out_of_range error. Fields read before the error keep
// their new values. Nothing is ever read outside the object being read.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "lumora/frame/framebuffer_pair.hpp"

namespace Lumora {

using PresetVector3 = std::array<float, 3>;
using PresetVector4 = std::array<float, 4>;

class PresetBase {
public:
    PresetBase() = default;
    PresetBase(const PresetBase&) = default;
    PresetBase& operator=(const PresetBase&) = default;
    virtual ~PresetBase() = default;

    // Overwrites the fields from a JSON object. False when a key the kind requires is missing,
    // in which case only "enabled" was read.
    virtual bool readJson(const nlohmann::json& value);
    // Sets the preset's keys in `value`, which must be null (it becomes an object) or an
    // object; keys already there are replaced and other keys kept.
    virtual bool writeJson(nlohmann::json& value) const;

    // A preset read without "enabled" is disabled; one its owner builds takes part.
    bool enabled = true;
};

struct DrawCall;
struct DrawData;

// What identifies a draw call to a draw-call preset.
struct DrawCallKey {
    static constexpr std::uint32_t hashSlots = 8;

    // The key of a draw call of the workload being built: its combiner, other-mode and
    // geometry words, and one slot per texture use (the first eight) holding the use's texture
    // hash, or 0 for a use that samples a tile copy or lies outside the workload's list.
    static DrawCallKey fromDrawCall(const DrawCall& call, const DrawData& data);
    // XXH3-64 of the 88-byte little-endian image: the hashes, the five words, four zero bytes.
    std::uint64_t hash() const;
    // True when each non-zero hash of this key is among the slots of `other` before its first 0.
    bool tmemHashesIncludedIn(const DrawCallKey& other) const;

    std::array<std::uint64_t, hashSlots> tmemHashes{};  // 0: no hash in that slot
    std::uint32_t combineL = 0;
    std::uint32_t combineH = 0;
    std::uint32_t otherModeL = 0;
    std::uint32_t otherModeH = 0;
    std::uint32_t geometryMode = 0;
};

// Which parts of a key a preset compares: bits of the mode words, and draw attribute numbers.
struct DrawCallMask {
    std::uint32_t otherModeL = 0;
    std::uint32_t otherModeH = 0;
    std::uint32_t geometryMode = 0;
    std::uint64_t attribute = 0;
};

class PresetDrawCall : public PresetBase {
public:
    bool readJson(const nlohmann::json& value) override;
    bool writeJson(nlohmann::json& value) const override;
    // True when every part of the key that the mask's attribute bits select agrees with the
    // draw call's key.
    bool matches(const DrawCallKey& callKey) const;

    DrawCallKey key;
    DrawCallMask mask;
    std::string materialPresetName;
};

// A draw call's material parameters, in the layout of the material the draw call carries.
// Each field is applied to a draw call only when its bit is set in `enabledAttributes`.
struct MaterialDescription {
    float rspLightDiffuseMix = 0.0f;                // bit 17
    std::uint32_t reserved = 0;                     // part of the layout only
    float ignoreNormalFactor = 0.0f;                // bit 0
    float uvDetailScale = 0.0f;                     // bit 1
    float reflectionFactor = 0.0f;                  // bit 2
    float reflectionFresnelFactor = 0.0f;           // bit 3
    float roughnessFactor = 0.0f;                   // bit 4
    float refractionFactor = 0.0f;                  // bit 5
    float shadowCatcherFactor = 0.0f;               // bit 6
    PresetVector3 specularColor{1.0f, 1.0f, 1.0f};  // bit 7
    float specularExponent = 1.0f;                  // bit 8
    float solidAlphaMultiplier = 1.0f;              // bit 9
    float shadowAlphaMultiplier = 1.0f;             // bit 10
    float depthOrderBias = 0.0f;                    // bit 11
    float depthDecalBias = 0.0f;                    // bit 18 (bit 12 is unused)
    float shadowRayBias = 0.0f;                     // bit 13
    PresetVector3 selfLight{};                      // bit 14
    std::uint32_t lightGroupMaskBits = 0;           // bit 15
    PresetVector4 diffuseColorMix{};                // bit 16
    std::uint32_t enabledAttributes = 0;
};

class PresetMaterial : public PresetBase {
public:
    // Requires "description".
    bool readJson(const nlohmann::json& value) override;
    bool writeJson(nlohmann::json& value) const override;

    MaterialDescription description;
    std::string lightPresetName;  // lights placed at each matched draw call; empty: none
    float lightPrimColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;
    bool interpolationEnabled = true;
};

// One light, in the layout of the workload's light list so that it is copied there as it is;
// its JSON key "shadowOffset" is the ray offset.
using LightDescription = SceneLight;

struct PresetLightEntry {
    LightDescription description;
    bool enabled = true;
};

class PresetLights : public PresetBase {
public:
    // Requires "lights"; merges the lights read into `lights`, a later one of a name winning.
    bool readJson(const nlohmann::json& value) override;
    // Appends one element per light to the "lights" array; no lights, no "lights" key.
    bool writeJson(nlohmann::json& value) const override;

    std::map<std::string, PresetLightEntry> lights;  // names are unique and never empty
};

// A new scene preset has the renderer's default scene values; keys missing from a JSON object
// read as 0 (or true), not as those values.
class PresetScene : public PresetBase {
public:
    bool readJson(const nlohmann::json& value) override;
    bool writeJson(nlohmann::json& value) const override;

    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    PresetVector3 ambientBaseColor{0.03f, 0.03f, 0.03f};
    PresetVector3 ambientNoGIColor{0.03f, 0.03f, 0.03f};
    PresetVector3 eyeLightDiffuseColor{0.008f, 0.008f, 0.008f};
    PresetVector3 eyeLightSpecularColor{0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;
};

}  // namespace Lumora
