/*
 * Applies the preset library to a workload's draw calls. Every matching material preset overwrites
 * the material words its enabled bits select and sets interpolation, and it may add the lights of
 * a named light preset, scaled, moved and tinted to the draw call. appendLightPresets separately
 * adds the enabled lights of every enabled light preset as scene lights, unmoved. A description is
 * read as a Material through std::bit_cast, so the two types must share a size and a word layout.
 */
#include <bit>
#include <cstddef>

#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/textures/preset_library.hpp"

namespace Lumora {
namespace {

// std::bit_cast also refuses types of different sizes; this states the reason at the point of use.
static_assert(sizeof(MaterialDescription) == sizeof(Material), "a description is applied word by word");

// A field of the material, as the words it spans, and the bit of `enabledAttributes` that
// applies it.
struct MaterialField {
    // Index of the bit in the description's enabledAttributes word that selects this field.
    std::uint32_t bit;
    // Byte offset of the field within MaterialDescription. It is divided by 4 to index
    // material.attributes.
    std::size_t offset;
    // Byte size of the field. A field of 12 bytes, such as a colour of three floats, spans three
    // words.
    std::size_t size;
};

#define LUMORA_MATERIAL_FIELD(bit, name) \
    MaterialField { bit, offsetof(MaterialDescription, name), sizeof(MaterialDescription::name) }

// The entries are not in bit order. Each field is copied independently, so the order does not
// affect the result.
constexpr MaterialField materialFields[] = {
    LUMORA_MATERIAL_FIELD(17, rspLightDiffuseMix),     LUMORA_MATERIAL_FIELD(0, ignoreNormalFactor),
    LUMORA_MATERIAL_FIELD(1, uvDetailScale),           LUMORA_MATERIAL_FIELD(2, reflectionFactor),
    LUMORA_MATERIAL_FIELD(3, reflectionFresnelFactor), LUMORA_MATERIAL_FIELD(4, roughnessFactor),
    LUMORA_MATERIAL_FIELD(5, refractionFactor),        LUMORA_MATERIAL_FIELD(6, shadowCatcherFactor),
    LUMORA_MATERIAL_FIELD(7, specularColor),           LUMORA_MATERIAL_FIELD(8, specularExponent),
    LUMORA_MATERIAL_FIELD(9, solidAlphaMultiplier),    LUMORA_MATERIAL_FIELD(10, shadowAlphaMultiplier),
    LUMORA_MATERIAL_FIELD(11, depthOrderBias),         LUMORA_MATERIAL_FIELD(18, depthDecalBias),
    LUMORA_MATERIAL_FIELD(13, shadowRayBias),          LUMORA_MATERIAL_FIELD(14, selfLight),
    LUMORA_MATERIAL_FIELD(15, lightGroupMaskBits),     LUMORA_MATERIAL_FIELD(16, diffuseColorMix),
};

#undef LUMORA_MATERIAL_FIELD

// The description's fields whose bits are set replace the material's; the rest, and the
// material's own attribute mask, stay.
void applyDescription(const MaterialDescription& description, Material& material) {
    // The same bytes seen as a Material, so that fields can be copied by word index.
    const Material words = std::bit_cast<Material>(description);
    for (const MaterialField& field : materialFields) {
        // A clear bit leaves the material's existing value, which may come from an earlier preset.
        if ((description.enabledAttributes & (1u << field.bit)) == 0) continue;
        // For example, offset 28 and size 12 give first 7 and count 3, so words 7 to 9 are copied.
        const std::size_t first = field.offset / sizeof(std::uint32_t);
        const std::size_t count = field.size / sizeof(std::uint32_t);
        // Only listed fields' words are written. The material's enabledAttributes word is never
        // taken from the description.
        for (std::size_t w = first; w < first + count; ++w) material.attributes[w] = words.attributes[w];
    }
}

// 1 + (channel − 1) × weight, the factor of a tint or attenuation that is in use.
float tint(float channel, float weight) { return 1.0f + (channel - 1.0f) * weight; }

// A material's light placed at the draw call: scaled about the draw's translation, its colours
// tinted and its reach attenuated by the draw's primitive and environment colours.
SceneLight placeLight(const SceneLight& light, const PresetMaterial& preset, const DrawCall& call,
                      const float translation[3]) {
    SceneLight placed = light;
    const float s = preset.lightScale;
    // Each tint or attenuation applies only when its weight is positive. Enabled effects multiply
    // together.
    if (preset.lightPrimColorTint > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            placed.diffuseColor[i] *= tint(call.primColor[i], preset.lightPrimColorTint);
            placed.specularColor[i] *= tint(call.primColor[i], preset.lightPrimColorTint);
        }
    }
    // Computed from the preset light's own position. For position (1,0,0), scale 2 and translation
    // (10,0,0), the result is (12,0,0).
    for (int i = 0; i < 3; ++i) placed.position[i] = light.position[i] * s + translation[i];
    // Scaled with the position first; each enabled alpha attenuation then multiplies the radius
    // further.
    placed.attenuationRadius *= s;
    if (preset.lightPrimAlphaAttenuation > 0.0f) {
        placed.attenuationRadius *= tint(call.primColor[3], preset.lightPrimAlphaAttenuation);
    }
    if (preset.lightEnvColorTint > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            placed.diffuseColor[i] *= tint(call.envColor[i], preset.lightEnvColorTint);
            placed.specularColor[i] *= tint(call.envColor[i], preset.lightEnvColorTint);
        }
    }
    if (preset.lightEnvAlphaAttenuation > 0.0f) {
        placed.attenuationRadius *= tint(call.envColor[3], preset.lightEnvAlphaAttenuation);
    }
    return placed;
}

}  // namespace

// Adds, unplaced, every enabled light of every enabled light preset. This is independent of any
// draw call.
void State::appendLightPresets(Workload& workload) const {
    if (ext_.presets == nullptr) return;
    for (const auto& [name, preset] : ext_.presets->lights) {
        if (!preset.enabled) continue;
        for (const auto& [lightName, light] : preset.lights) {
            if (light.enabled) workload.sceneLights.push_back(light.description);
        }
    }
}

// Applies every material preset that matches the call's key, together with that preset's lights.
void State::applyDrawCallPresets(Workload& workload, DrawCall& call) const {
    PresetLibraries* presets = ext_.presets;
    if (presets == nullptr) return;
    const DrawCallKey key = DrawCallKey::fromDrawCall(call, workload.drawData);
    PresetLibrary& library = presets->drawCalls;
    // Matches are applied in the order returned. A later preset overwrites fields an earlier one
    // enabled, and the last match sets interpolation.
    for (std::uint32_t index : library.findDrawCallPreset(key, presets->materials)) {
        const PresetMaterial& preset = library.materials[index];
        applyDescription(preset.description, call.material);
        call.interpolationEnabled = preset.interpolationEnabled ? 1 : 0;
        // An empty or unknown light preset name still keeps the material changes already applied.
        if (preset.lightPresetName.empty()) continue;
        const auto lights = presets->lights.find(preset.lightPresetName);
        if (lights == presets->lights.end()) continue;
        const std::vector<Matrix4>& world = workload.drawData.worldTransforms;
        const float origin[3] = {};
        // The fourth row of the call's last world matrix is taken as its translation. An
        // out-of-range index places the lights about the origin.
        const float* translation = call.maxWorldMatrix < world.size() ? world[call.maxWorldMatrix][3].data() : origin;
        // The lights preset's own switch is for the scene lights only.
        for (const auto& [lightName, light] : lights->second.lights) {
            if (light.enabled) workload.sceneLights.push_back(placeLight(light.description, preset, call, translation));
        }
    }
}

}  // namespace Lumora
