/*
 * Appends large record n to the chain starting at game::bigrec::list_head by walking next_player
 * links to the first zero link.
 */
#include "object_fixture.hpp"

#include "../large_record_links.hpp"

namespace object_test {

std::uint32_t ObjectTest::large_record(std::uint32_t n) {
    namespace lr = game::large_record;
    const std::uint32_t r = large_records + large_record_size * n;
    std::uint32_t link = game::bigrec::list_head;
    while (u32_at(link) != 0) link = u32_at(link) + game::bigrec::next_player;
    put_u32(link, r);
    return r;
}

}  // namespace object_test
