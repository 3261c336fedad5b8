#pragma once
// Reading a JSON file that may be missing or damaged.

#include <fstream>

#include <nlohmann/json.hpp>

namespace vexo {

// The first JSON value of the stream (what follows it is ignored); a discarded value when
// the stream is not open or does not start with JSON.
nlohmann::json read_first_json_value(std::ifstream stream);

}  // namespace vexo
