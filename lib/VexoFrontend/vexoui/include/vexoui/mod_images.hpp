#pragma once
// Textures made by mods: numbers naming the image sources "?/mod_api/<n>".

#include <cstdint>
#include <string>
#include <vector>

namespace vexoui {

class Element;
class ContextId;

// A new texture id: counted up from 0, never reused.
std::uint32_t allocate_mod_texture_id();
std::string mod_texture_source(std::uint32_t texture_id);
// An image view showing the source, made in the context (which must be the thread's open one).
Element* create_mod_imageview(ContextId context, Element* parent, const std::string& source);

// Where the bytes of mod textures go: the running UI's image queue unless another is set (a
// reference renderer in tests). Null puts the UI's queue back.
struct ModImageQueue {
    void (*queue_bytes)(const std::string& source, const std::vector<std::uint8_t>& bytes);
    void (*queue_rgba32)(const std::string& source, const std::vector<std::uint8_t>& pixels, int width, int height);
    bool (*release)(const std::string& source);
};
void set_mod_image_queue(const ModImageQueue* queue);

// Registers the five image exports; called by register_mod_ui_exports.
void register_mod_image_exports();

}  // namespace vexoui
