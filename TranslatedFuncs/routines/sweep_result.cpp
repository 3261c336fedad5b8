// Hand-over of a sweep's hit into the shared result record: each kind of hit has its own
// slot, so an object hit, a medium crossing and a trigger found in one sweep stay apart.

#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

namespace q = sweep::query;
namespace r = sweep::result;

constexpr std::uint32_t hit_at(std::uint32_t field) { return q::hit + field; }

// The floor triangle of the hit object; 0 when the hit has none.
std::uint32_t object_floor(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj == 0 ? 0 : load_u32(rdram, obj + object::floor_ref);
}

void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    for (std::uint32_t word = 0; word < bytes; word += 4) store_u32(rdram, to + word, load_u32(rdram, from + word));
}

}  // namespace

// a0 query: copies its hit into the result record by hit kind.
GAME_FUNCTION(sweep_result_store) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t result = load_u32(rdram, sweep::result_pointer);
    const std::uint32_t kind = load_u32(rdram, query + hit_at(sweep::hit::kind));
    const std::uint32_t obj = load_u32(rdram, query + hit_at(sweep::hit::object));
    const std::uint32_t contact = query + hit_at(sweep::hit::contact);

    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
        store_u32(rdram, result + r::object, obj);
        store_u32(rdram, result + r::object_floor, object_floor(rdram, obj));
        copy_words(rdram, result + r::contact, contact, 12);
        if (kind == sweep::hit::kind_element) {
            store_u32(rdram, result + r::element, load_u32(rdram, query + hit_at(sweep::hit::element)));
            copy_words(rdram, result + r::element_data, query + hit_at(sweep::hit::element_data),
                       sweep::hit::element_data_size);
        } else {
            store_u32(rdram, result + r::element, 0xFFFFFFFFu);
        }
        break;
    case 5:
    case 6:
        store_u32(rdram, result + r::medium_floor, object_floor(rdram, obj));
        copy_words(rdram, result + r::medium_contact, contact, 12);
        store_u32(rdram, result + r::medium_material, load_u32(rdram, query + hit_at(sweep::hit::material)));
        break;
    case sweep::hit::kind_trigger:
        store_u32(rdram, result + r::trigger_object, obj);
        store_u32(rdram, result + r::trigger_floor, object_floor(rdram, obj));
        copy_words(rdram, result + r::trigger_contact, contact, 12);
        break;
    default:
        break;
    }
    copy_words(rdram, result + r::last_normal, query + hit_at(sweep::hit::normal), 12);
    copy_words(rdram, result + r::last_contact, contact, 12);
    store_u32(rdram, result + r::last_kind, kind);
    store_u32(rdram, result + r::last_surface_flags, load_u32(rdram, query + hit_at(sweep::hit::surface_flags)));
}

}  // namespace game
