#pragma once
// A camera set with a free pool of sixteen message nodes and cameras whose message lists
// are empty, as the camera set's set-up leaves them; texts written into RDRAM.

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace scene_test {

class MessageFixture : public testkit::GameTest {
protected:
    static constexpr std::uint32_t set = 0x801647C0;
    static constexpr std::uint32_t main_camera = set + 0x40;
    static constexpr std::uint32_t camera = 0x80400000;
    static constexpr std::uint32_t second_camera = 0x80402000;
    static constexpr std::uint32_t nodes = 0x80410000;
    static constexpr std::uint32_t text = 0x80420000;
    static constexpr std::uint32_t node_count = 16;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(0x801149E0, 321);
        put_u32(0x801149E4, 240);
        fresh_pool();
    }

    // Every node free (in address order) and every camera's list empty.
    void fresh_pool() {
        call(game::list_init, {set + 0xF0C, 0, 4});
        for (std::uint32_t c : {main_camera, camera, second_camera}) call(game::list_init, {c + 0xE28, 0, 4});
        for (std::uint32_t i = 0; i < node_count; ++i) {
            put_u32(nodes + 64 * i + 0x14, 9);
            call(game::list_push_back, {set + 0xF0C, nodes + 64 * i});
        }
    }

    void put_text(const std::string& s, std::uint32_t at = text) {
        for (std::uint32_t i = 0; i <= s.size(); ++i) put_u8(at + i, i < s.size() ? s[i] : 0);
    }

    // The nodes of a list from its head.
    std::vector<std::uint32_t> list_nodes(std::uint32_t list) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = u32_at(list); n != 0; n = u32_at(n + 4)) out.push_back(n);
        return out;
    }

    std::vector<std::uint32_t> lines_of(std::uint32_t cam) const { return list_nodes(cam + 0xE28); }
    std::vector<std::uint32_t> free_nodes() const { return list_nodes(set + 0xF0C); }

    // The line texts of a camera: up to the next line feed or the end, where a line feed
    // as the first character belongs to the line.
    std::vector<std::string> line_texts(std::uint32_t cam) const {
        std::vector<std::string> out;
        for (std::uint32_t n : lines_of(cam)) {
            const std::uint32_t start = u32_at(n + 0x24);
            std::string s;
            for (std::uint32_t p = start; u8_at(p) != 0 && !(p != start && u8_at(p) == '\n'); ++p)
                s += static_cast<char>(u8_at(p));
            out.push_back(s);
        }
        return out;
    }
};

}  // namespace scene_test
