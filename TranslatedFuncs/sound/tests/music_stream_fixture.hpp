#pragma once
// Fixture of the music and stream tests: the stream and music part of a synthetic sound
// definition block (a sorted key array and a chunk table of two sub-blocks per key: an
// information record and the piece's data) and the player calls logged.

#include <cstdint>
#include <vector>

#include "server_fixture.hpp"

namespace sound_test {

// One piece of the stream and music table.
struct Piece {
    std::int32_t key = 0;
    std::uint32_t base_level = 0;
    std::uint16_t info_half = 0;  // fade time (music) or effect mix (streams)
};

class PieceTableTest : public ServerTest {
protected:
    static constexpr std::uint32_t keys_array = 0x80410000;
    static constexpr std::uint32_t piece_table = 0x80411000;

    // Lays the pieces out (keys ascending) and points the manager at them.
    void put_pieces(const std::vector<Piece>& pieces);
    // Game address of piece i's data.
    std::uint32_t piece_data(std::uint32_t i) const;
    // Game address of piece i's information record.
    std::uint32_t piece_info(std::uint32_t i) const;
};

}  // namespace sound_test
