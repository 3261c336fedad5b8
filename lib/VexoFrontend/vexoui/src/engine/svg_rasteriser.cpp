/*
 * Renders an SVG document at a given pixel size into an RGBA image, using librsvg over a Cairo
 * image surface. Empty, oversized or badly sized input is rejected up front. A stylesheet is then
 * set that gives the svg element the given colour as its color, so currentColor picks it up. The
 * document is drawn into a viewport covering the whole image, and Cairo's premultiplied pixels are
 * converted to straight alpha. On failure, the error string is set and nullopt is returned.
 */
#include "vexoui/engine/svg_rasteriser.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace vexoui::engine {

namespace {

// Returns the GError's message, or the fallback when there is none, then frees the error and nulls
// the pointer so it can be passed to the next call.
std::string take_message(GError*& error, const char* fallback) {
    std::string message = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
    error = nullptr;
    return message;
}

}  // namespace

std::optional<RgbaImage> rasterise_svg(const std::vector<std::uint8_t>& document, int width, int height,
                                       Colour current, std::string& error) {
    if (document.empty() || document.size() > kMaxSvgBytes) {
        error = "empty or oversized SVG";
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > kMaxSvgSide || height > kMaxSvgSide) {
        error = "SVG drawn at an unusable size";
        return std::nullopt;
    }
    GError* gerror = nullptr;
    // Flags 0: no external files, no huge-document mode.
    RsvgHandle* handle = rsvg_handle_new_from_data(document.data(), document.size(), &gerror);
    if (!handle) {
        error = take_message(gerror, "damaged SVG");
        return std::nullopt;
    }
    char css[64];
    std::snprintf(css, sizeof css, "svg { color: #%02x%02x%02x; }", current.red, current.green, current.blue);
    // A failed stylesheet only frees its error; drawing goes ahead without the colour.
    if (!rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(css), std::strlen(css), &gerror))
        take_message(gerror, "");

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // The document is fitted into a viewport that covers the whole image.
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
    std::optional<RgbaImage> image;
    if (!drawn) {
        error = take_message(gerror, "SVG could not be drawn");
    } else {
        cairo_surface_flush(surface);
        image.emplace(width, height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Cairo keeps premultiplied ARGB in native 32-bit words.
                std::uint32_t word;
                // Rows are addressed by stride, which may be larger than width * 4.
                std::memcpy(&word, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
                std::uint32_t a = word >> 24;
                std::uint8_t* out = image->at(x, y);
                for (int c = 0; c < 3; ++c) {
                    // For c = 0, 1, 2 the shifts are 16, 8 and 0, which give red, green and blue
                    // from the ARGB word.
                    std::uint32_t premultiplied = (word >> (16 - 8 * c)) & 0xFF;
                    // This undoes premultiplication with rounding. For example, a = 128 and a
                    // premultiplied value of 64 give (16320 + 64) / 128 = 128. The result is
                    // clamped to 255, and fully transparent pixels get 0.
                    out[c] = static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, (premultiplied * 255 + a / 2) / a) : 0);
                }
                out[3] = static_cast<std::uint8_t>(a);
            }
    }
    // These resources are released on both the success and the failure path.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return image;
}

}  // namespace vexoui::engine
