/*
 * Defines a native call that does nothing and returns nothing.
 */
#include "small_glue.hpp"

namespace varkon {

void varkon_stub_empty(std::uint8_t*, MipsContext*) {}

}  // namespace varkon
