// libFuzzer over the dds reader (see texture_fuzz_entries.hpp for what traps).

#include <cstddef>
#include <cstdint>

#include "texture_fuzz_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumora_textures_testing::fuzzDDSLoader(data, size);
    return 0;
}
