#include "lumora/interpreter/interpreter.hpp"

namespace Lumora {

void Interpreter::processDisplayLists(std::uint8_t*, std::uint32_t) {}

void Interpreter::processRDPLists(std::uint8_t*, std::uint32_t, const std::uint32_t*) {}

}  // namespace Lumora
