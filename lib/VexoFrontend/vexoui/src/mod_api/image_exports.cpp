// Textures that mods make from pixels or encoded image files in game memory, shown by image
// views. A texture is only a number naming an image source: its bytes are queued for the
// renderer under that source name, and any element whose source is the name shows them.

#include "mod_api/exports.hpp"

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mod_api/mod_api.hpp"
#include "ostrel/errors.hpp"
#include "vexoui/element.hpp"
#include "vexoui/error_box.hpp"
#include "vexoui/mod_images.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui {

namespace {

constexpr const char* kImagesSource = "vexoui/src/api/ui_api_images";

struct ModImages {
    std::mutex lock;
    std::uint32_t next_id = 0;
    std::set<std::uint32_t> live;
};

ModImages& mod_images() {
    static ModImages images;
    return images;
}

const ModImageQueue kUiQueue{&queue_image_from_bytes, &queue_image_from_rgba32, &release_image};
const ModImageQueue* image_queue = &kUiQueue;

// Reused by each thread's texture creations; it only grows.
thread_local std::vector<std::uint8_t> mod_image_bytes;

[[noreturn]] void image_error(const char* message, int line, const char* function) {
    show_error_box(message);
    ostrel::fatal_exit(kImagesSource, line, function, 1);
}

}  // namespace

void set_mod_image_queue(const ModImageQueue* queue) { image_queue = queue != nullptr ? queue : &kUiQueue; }

std::uint32_t allocate_mod_texture_id() {
    ModImages& images = mod_images();
    std::lock_guard guard(images.lock);
    const std::uint32_t id = images.next_id++;
    images.live.insert(id);
    return id;
}

std::string mod_texture_source(std::uint32_t texture_id) { return "?/mod_api/" + std::to_string(texture_id); }

namespace mod_api {

void vexoui_create_texture_rgba32(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_texture_rgba32";
    const std::uint32_t id = allocate_mod_texture_id();
    const std::uint32_t address = arg_u32(rdram, ctx, 0, kName);
    const std::uint32_t width = arg_u32(rdram, ctx, 1, kName);
    const std::uint32_t height = arg_u32(rdram, ctx, 2, kName);
    // In 64 bits: the pixels handed on are exactly width x height of them. The largest product of two
    // words times four would not fit, but any count beyond 2^62 pixels is far outside RDRAM anyway.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const std::uint64_t size = pixels > (std::uint64_t{1} << 62) ? UINT64_MAX : pixels * 4;
    mod_api::read_bytes(rdram, address, size, mod_image_bytes, kName);
    image_queue->queue_rgba32(mod_texture_source(id), mod_image_bytes, static_cast<int>(width),
                              static_cast<int>(height));
    return_u32(ctx, id);
}

void vexoui_create_texture_image_bytes(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_create_texture_image_bytes";
    const std::uint32_t id = allocate_mod_texture_id();
    read_bytes(rdram, arg_u32(rdram, ctx, 0, kName), arg_u32(rdram, ctx, 1, kName), mod_image_bytes, kName);
    image_queue->queue_bytes(mod_texture_source(id), mod_image_bytes);
    return_u32(ctx, id);
}

void vexoui_destroy_texture(std::uint8_t*, MipsContext* ctx) {
    const auto id = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]);
    const std::string source = mod_texture_source(id);
    bool existed = false;
    {
        // Only the set of ids is guarded: the hand-off below may wait, and other threads' creations must not.
        ModImages& images = mod_images();
        std::lock_guard guard(images.lock);
        existed = images.live.erase(id) != 0;
    }
    if (!existed)
        image_error("Fatal error in mod - attempted to destroy texture that doesn't exist!", 42, "release_texture");
    image_queue->release(source);
}

void vexoui_set_imageview_texture(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr const char* kName = "vexoui_set_imageview_texture";
    Element* element = resolve_element(arg_handle(rdram, ctx, 0, kName));
    if (element == nullptr) image_error("Fatal error in mod - attempted to set texture of non-element", 116, kName);
    element->set_src(mod_texture_source(arg_u32(rdram, ctx, 1, kName)));
}

}  // namespace mod_api

}  // namespace vexoui
