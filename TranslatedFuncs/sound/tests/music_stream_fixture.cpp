/*
 * Writes a synthetic stream and music piece table into game memory and points the manager's key
 * array, key count and chunk table at it; the piece_info and piece_data helpers recompute each
 * piece's place from the table's header word, so they agree with put_pieces only after it has run.
 */
#include "music_stream_fixture.hpp"

namespace sound_test {

namespace {

constexpr std::uint32_t info_size = 8;
constexpr std::uint32_t data_size = 16;
constexpr std::uint32_t piece_size = info_size + data_size;

}  // namespace

void PieceTableTest::put_pieces(const std::vector<Piece>& pieces) {
    const auto count = static_cast<std::uint32_t>(pieces.size());
    // The header word, 2 × count chunk offsets and one closing offset come first, so for 3 pieces
    // the first information record sits at 4 + 4 × 7 = 32, followed by piece 0's data at 40, piece
    // 1 at 56 and 64, and the closing offset 104.
    const std::uint32_t first_piece = 4 + 4 * (2 * count + 1);
    put_u32(piece_table, 2 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        put_u32(keys_array + 4 * i, word(pieces[i].key));
        const std::uint32_t info = first_piece + piece_size * i;
        put_u32(piece_table + 4 + 8 * i, info);
        put_u32(piece_table + 8 + 8 * i, info + info_size);
        put_u32(piece_table + info, pieces[i].base_level);
        put_u16(piece_table + info + 4, pieces[i].info_half);
    }
    // The closing offset is the end of the last piece's data, so the last chunk has an end like
    // all the others.
    put_u32(piece_table + 4 + 8 * count, first_piece + piece_size * count);
    put_u32(m + mgr::stream_music_keys, keys_array);
    put_u32(m + mgr::stream_music_key_count, count);
    put_u32(m + mgr::key_data_table, piece_table);
}

// The header word holds 2 × count, so 4 + 4 × (header + 1) is the same first_piece offset that
// put_pieces used.
std::uint32_t PieceTableTest::piece_info(std::uint32_t i) const { return piece_table + 4 + 4 * (u32_at(piece_table) + 1) + piece_size * i; }

std::uint32_t PieceTableTest::piece_data(std::uint32_t i) const { return piece_info(i) + info_size; }

}  // namespace sound_test
