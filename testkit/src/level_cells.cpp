/*
 * Packs a level's cell sources into one chunked block of five entries in fixed order: four
 * byte-planar tables, then sub_block unchanged. byte_planar writes the stride and element count,
 * then byte x of every element for each x in turn, with zero where an element is shorter. An
 * element longer than the stride throws.
 */
#include "testkit/level_cells.hpp"

#include <stdexcept>

namespace testkit {

LevelBytes byte_planar(std::uint32_t stride, std::span<const LevelBytes> elements) {
    LevelBytes out = LevelBytes::words({stride, static_cast<std::uint32_t>(elements.size())});
    std::size_t at = out.size();
    for (std::uint32_t x = 0; x < stride; ++x) {
        for (const LevelBytes& e : elements) {
            if (e.size() > stride) throw std::length_error("cell source larger than its stride");
            out.u8(at++, x < e.size() ? e.data()[x] : 0);
        }
    }
    return out;
}

LevelBytes cell_block(const CellSources& sources) {
    ChunkedBlock block;
    block.add(byte_planar(compact_model_source_size, sources.compact_models));
    block.add(byte_planar(full_model_source_size, sources.full_models));
    block.add(byte_planar(object_source_size, sources.objects));
    block.add(byte_planar(volume_source_size, sources.volumes));
    block.add(sources.sub_block);
    return block.bytes();
}

}  // namespace testkit
