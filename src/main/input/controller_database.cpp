#include "controller_database.hpp"

#include <cstdio>

#include <SDL.h>

namespace varkon {

bool load_controller_database(const std::filesystem::path& path) {
    SDL_RWops* stream = SDL_RWFromFile(path.string().c_str(), "rb");
    // The loader closes the stream. A stream that did not open is reported with the
    // reason it did not open.
    if (stream == nullptr || SDL_GameControllerAddMappingsFromRW(stream, 1) < 0) {
        std::fprintf(stderr, "Failed to load controller mappings: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace varkon
