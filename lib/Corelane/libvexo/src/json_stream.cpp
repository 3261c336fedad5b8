/*
 * Reads one JSON value from an already opened file stream. A closed stream or a parse error gives
 * a discarded value instead of throwing.
 */
#include "vexo/json_stream.hpp"

namespace vexo {

nlohmann::json read_first_json_value(std::ifstream stream) {
    if (!stream.is_open()) return nlohmann::json::value_t::discarded;
    nlohmann::json document;
    try {
        stream >> document;
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json::value_t::discarded;
    }
    return document;
}

}  // namespace vexo
