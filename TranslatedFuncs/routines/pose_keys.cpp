// The animation block is outside data: its tables and streams are checked against the
// chunks they lie in before the node pass reads them.

#include "pose_keys.hpp"

#include <optional>

#include "../math/anim_records.hpp"
#include "item_chunks.hpp"
#include "pose_math.hpp"
#include "vexo/memory.hpp"

namespace game::pose {
namespace {

using item_chunks::Chunk;
using vexo::load_u32;

constexpr std::uint32_t table_header = 8;  // the key and rest tables' entries start at +8
constexpr std::uint32_t key_entry_bytes = 4;
constexpr std::uint32_t position_key_bytes = 12;
constexpr std::uint32_t rotation_key_bytes = 16;

// Entry k of a chunked block that lies in `outer`, when the block holds it.
std::optional<Chunk> nested_chunk(const std::uint8_t* rdram, Chunk outer, std::uint32_t k) {
    if (4 + 4 * (static_cast<std::uint64_t>(k) + 2) > outer.bytes) return std::nullopt;
    if (load_u32(rdram, outer.address) <= k) return std::nullopt;
    const std::uint32_t begin = load_u32(rdram, outer.address + 4 + 4 * k);
    const std::uint32_t end = load_u32(rdram, outer.address + 8 + 4 * k);
    if (begin > end || end > outer.bytes) return std::nullopt;
    return Chunk{outer.address + begin, end - begin};
}

bool fits(std::uint64_t offset, std::uint64_t bytes, const Chunk& chunk) { return offset + bytes <= chunk.bytes; }

// Stream `stream` of the stream block and the keys at the two word indices.
bool stream_holds(const std::uint8_t* rdram, const Chunk& streams, std::int16_t stream, std::uint32_t earlier,
                  std::uint32_t later, std::uint32_t key_bytes) {
    if (stream == -1) return true;
    if (stream < 0) return false;
    const auto keys = nested_chunk(rdram, streams, static_cast<std::uint32_t>(stream));
    return keys && fits(4 * static_cast<std::uint64_t>(earlier), key_bytes, *keys) &&
           fits(4 * static_cast<std::uint64_t>(later), key_bytes, *keys);
}

}  // namespace

bool animation_covers_nodes(const std::uint8_t* rdram, std::uint32_t track, std::uint32_t locator,
                            std::uint32_t node_count) {
    if (node_count == 0) return true;
    const std::uint32_t handle = load_u32(rdram, track + anim::track::handle);
    const auto key_table = item_chunks::chunk(rdram, handle, anim::block::joint_map);
    const auto rest_table = item_chunks::chunk(rdram, handle, anim::block::default_pose);
    const auto tracks = item_chunks::chunk(rdram, handle, anim::block::tracks);
    if (!key_table || !rest_table || !tracks) return false;
    const auto positions = nested_chunk(rdram, *tracks, anim::block::translations);
    const auto rotations = nested_chunk(rdram, *tracks, anim::block::rotations);
    if (!positions || !rotations) return false;
    if (!fits(table_header + static_cast<std::uint64_t>(node_count) * key_entry_bytes, 0, *key_table) ||
        !fits(table_header + static_cast<std::uint64_t>(node_count) * rest_entry_bytes, 0, *rest_table))
        return false;
    for (std::uint32_t n = 0; n < node_count; ++n) {
        const NodeKeys keys = node_keys(rdram, locator, n);
        if (!stream_holds(rdram, *positions, keys.position_stream, load_u32(rdram, locator + anim::locator::pos_from),
                          load_u32(rdram, locator + anim::locator::pos_to), position_key_bytes) ||
            !stream_holds(rdram, *rotations, keys.rotation_stream, load_u32(rdram, locator + anim::locator::rot_from),
                          load_u32(rdram, locator + anim::locator::rot_to), rotation_key_bytes))
            return false;
    }
    return true;
}

}  // namespace game::pose
