// libFuzzer over the replacement database: the input is a "lumora.json"; what reads is written,
// read again and written again, which must give the same document, and its entries and
// filters are resolved.
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "lumora/textures/replacement_database.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using nlohmann::json;
    const json document = json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    Lumora::ReplacementDatabase database;
    try {
        document.get_to(database);
    } catch (const json::exception&) {
        return 0;
    }
    std::string written;
    try {
        written = json(database).dump(4);
    } catch (const json::type_error&) {
        return 0;  // a string that is not UTF-8
    }
    Lumora::ReplacementDatabase again;
    json::parse(written).get_to(again);
    if (json(again).dump(4) != written) std::abort();

    Lumora::ReplacementResolvedMap resolved;
    for (const Lumora::ReplacementTexture& texture : database.textures) {
        Lumora::ReplacementResolvedPath record;
        record.relativePath = Lumora::ReplacementDatabase::removeKnownExtension(texture.path);
        record.originalOperation = texture.operation;
        record.originalShift = texture.shift;
        record.operation = database.resolveOperation(record.relativePath, texture.operation);
        record.shift = database.resolveShift(record.relativePath, texture.shift);
        resolved[Lumora::ReplacementDatabase::stringToHash(texture.hashes.lumora)] = record;
        if (database.getReplacement(Lumora::ReplacementDatabase::stringToHash(texture.hashes.lumora)).hashes.lumora.empty() &&
            !texture.hashes.lumora.empty()) {
            std::abort();
        }
    }
    database.resolveOperations(resolved);
    database.resolveShifts(resolved);
    return 0;
}
