// libFuzzer over the preset readers: the input is one JSON document read as each kind of
// preset; what reads is written, read again and written again, which must give the same
// document.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "lumora/textures/presets.hpp"

namespace {

using nlohmann::json;

template <typename Preset>
void roundTrip(const json& document) {
    Preset preset;
    try {
        if (!preset.readJson(document)) return;
    } catch (const json::exception&) {
        return;
    }
    json written;
    preset.writeJson(written);
    std::string text;
    try {
        text = written.dump(4);
    } catch (const json::type_error&) {
        return;  // a name that is not UTF-8
    }
    // A lights preset without lights writes no "lights" and reads back as such, with false.
    Preset again;
    again.readJson(json::parse(text));
    json rewritten;
    again.writeJson(rewritten);
    if (rewritten.dump(4) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const json document = json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    roundTrip<Lumora::PresetDrawCall>(document);
    roundTrip<Lumora::PresetMaterial>(document);
    roundTrip<Lumora::PresetLights>(document);
    roundTrip<Lumora::PresetScene>(document);
    return 0;
}
