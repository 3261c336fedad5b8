// The panel bars screens use for sliders and gauges: a container with two end caps, a middle
// holding a fill, and a marker along the middle, all plain objects showing frames of one
// image and reached by the caller through the link_a4 chain.

#include <bit>
#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "panel_bar_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace pb = panelbar;

using screen_helpers::bits;
float arg_f32(MipsContext* ctx, unsigned n) { return std::bit_cast<float>(vexo::arg_u32(ctx, n)); }

struct Rect {
    float along_pos, across_pos, along_size, across_size;
};

// Builds the bar; `upright` exchanges x with y and width with height.
std::uint32_t build(std::uint8_t* rdram, MipsContext* ctx, const pb::Constants& k, bool upright) {
    float e = arg_f32(ctx, 0);
    float h = arg_f32(ctx, 1);
    float w = arg_f32(ctx, 2);
    const float p = arg_f32(ctx, 3);
    if (e < 0.0f) e = vexo::load_f32(rdram, k.cap_default);
    if (h <= 0.0f) h = vexo::load_f32(rdram, k.thickness_default);
    if (w < 0.0f) w = vexo::load_f32(rdram, k.marker_default);
    const float u = vexo::load_f32(rdram, k.unit);
    const float centring = vexo::load_f32(rdram, k.centring);
    const float m = vexo::load_f32(rdram, k.length) - 2.0f * e * vexo::load_f32(rdram, k.cap_factor);

    auto place = [&](std::uint32_t obj, MipsFunction setter, float along, float across) {
        if (upright)
            abi::call(rdram, ctx, setter, {obj, bits(across), bits(along)});
        else
            abi::call(rdram, ctx, setter, {obj, bits(along), bits(across)});
    };
    auto frame = [&](std::uint32_t obj, float f) { abi::call(rdram, ctx, ui_obj_set_words_54, {obj, pb::image, bits(f)}); };

    const std::uint32_t container = abi::call(rdram, ctx, ui_obj_new, {});
    const std::uint32_t middle = abi::call(rdram, ctx, ui_obj_new, {});
    const std::uint32_t fill = abi::call(rdram, ctx, ui_obj_new, {});
    std::uint32_t first_cap = 0, second_cap = 0, marker = 0;
    if (e > 0.0f) {
        first_cap = abi::call(rdram, ctx, ui_obj_new, {});
        second_cap = abi::call(rdram, ctx, ui_obj_new, {});
    }
    if (w > 0.0f) marker = abi::call(rdram, ctx, ui_obj_new, {});

    if (first_cap != 0) {
        frame(first_cap, k.first_cap_frame);
        frame(second_cap, upright ? pb::vertical_second_cap_frame : u);
    }
    frame(fill, k.fill_frame);

    place(container, ui_obj_set_words_30, u, u);
    if (first_cap != 0) {
        place(first_cap, ui_obj_set_words_30, e, u);
        place(second_cap, ui_obj_set_words_30, e, u);
    }
    place(middle, ui_obj_set_words_30, m, h);
    place(fill, ui_obj_set_words_30, u, u);

    if (first_cap != 0) {
        place(first_cap, ui_obj_set_words_28, 0.0f, 0.0f);
        place(second_cap, ui_obj_set_words_28, u - e, 0.0f);
    }
    place(middle, ui_obj_set_words_28, centring * (u - m), centring * (u - h));
    if (marker != 0) {
        frame(marker, k.marker_frame);
        place(marker, ui_obj_set_words_30, w, u);
        const std::uint32_t along_pos = upright ? ob::rel_y : ob::rel_x;
        const std::uint32_t along_size = upright ? ob::rel_h : ob::rel_w;
        const float at = vexo::load_f32(rdram, middle + along_pos) + p * vexo::load_f32(rdram, middle + along_size) -
                         centring * w;
        place(marker, ui_obj_set_words_28, at, 0.0f);
        vexo::store_u32(rdram, marker + ob::opacity, vexo::load_u32(rdram, k.marker_opacity));
    }

    if (first_cap != 0) {
        abi::call(rdram, ctx, ui_obj_attach, {container, first_cap});
        abi::call(rdram, ctx, ui_obj_attach, {container, second_cap});
    }
    abi::call(rdram, ctx, ui_obj_attach, {container, middle});
    abi::call(rdram, ctx, ui_obj_attach, {middle, fill});
    if (marker != 0) abi::call(rdram, ctx, ui_obj_attach, {container, marker});

    vexo::store_u32(rdram, container + ob::link_a4, fill);
    vexo::store_u32(rdram, fill + ob::link_a4, first_cap);
    if (first_cap != 0) vexo::store_u32(rdram, first_cap + ob::link_a4, second_cap);
    return container;
}

}  // namespace

// a0 cap size, a1 thickness, a2 marker size, a3 marker position (f32 bits): v0 the container
// of a horizontal bar, not attached.
GAME_FUNCTION(ui_create_panel) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(build(rdram, ctx, pb::horizontal, false)));
}

// The same bar upright.
GAME_FUNCTION(ui_create_panel_vertical) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(build(rdram, ctx, pb::vertical, true)));
}

}  // namespace game
