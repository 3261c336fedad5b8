// The request list's set-up, its drops and its queries, on nodes queued as delayed layers.

#include "sound_fixture.hpp"

namespace sound_test {
namespace {

namespace rl = game::snd_request_list;

// Game address of the position handed to snd_reqlist_add; QueuedLayerCarriesTheRequestWords writes
// (1, 2, 3) there and finds the y value in the node.
constexpr std::uint32_t position = 0x80540000;

// Words a test puts into a queued node; the priority also decides the node's place in the active
// list.
struct Waiting {
    std::int16_t priority;
    std::int32_t sound_id;
    std::int32_t owner;
    std::int32_t handle;
};

class RequestListTest : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        fake(game::float_helper_1257, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    }

    // Queues a delayed layer and gives its node the sound id, owner and handle.
    std::uint32_t queue(const Waiting& w) {
        // A nonzero delay makes this a delayed layer, which snd_reqlist_add queues as a waiting
        // node.
        const std::uint32_t rec = layer(0, 1, static_cast<std::int8_t>(w.priority));
        put_u16(rec + game::snd_layer::delay, 2);
        call(game::snd_reqlist_add, {request_list, rec, position, 0, 0});
        const std::uint32_t serial = v0();
        // The node is found by the serial that the add returned, because the list is ordered by
        // priority rather than by when a node was added.
        for (std::uint32_t node : active_records()) {
            if (u32_at(node + ch::serial) != serial) continue;
            put_u32(node + ch::sound_id, word(w.sound_id));
            put_u32(node + ch::owner, word(w.owner));
            put_u32(node + ch::play_handle, word(w.handle));
            return node;
        }
        ADD_FAILURE() << "node of serial " << serial << " not active";
        // 0 after a reported failure, so the test goes on with no node.
        return 0;
    }

    void queue_all(const std::vector<Waiting>& nodes) {
        for (const Waiting& w : nodes) queue(w);
    }

    std::vector<std::uint32_t> active_records() const { return records_from(request_list + rl::active); }
    std::vector<std::uint32_t> free_records() const { return records_from(request_list + rl::free_nodes); }

    std::vector<std::int32_t> active_ids() const {
        std::vector<std::int32_t> ids;
        for (std::uint32_t rec : active_records()) ids.push_back(s32_at(rec + ch::sound_id));
        return ids;
    }

private:
    // Walks the circular list from its sentinel back to itself and returns channel record
    // addresses, to which the ch offsets apply; stopping after more than pool_size entries ends
    // the walk on a list that never leads back.
    std::vector<std::uint32_t> records_from(std::uint32_t sentinel) const {
        std::vector<std::uint32_t> records;
        for (std::uint32_t n = u32_at(sentinel + rl::node::next); n != sentinel; n = u32_at(n + rl::node::next)) {
            records.push_back(n + rl::node::channel);
            if (records.size() > rl::pool_size) break;
        }
        return records;
    }
};

TEST_F(RequestListTest, SetUpFreesEveryNodeFromTheLastOneDown) {
    EXPECT_TRUE(active_records().empty());
    const std::vector<std::uint32_t> free = free_records();
    ASSERT_EQ(free.size(), rl::pool_size);
    for (std::uint32_t k = 0; k < rl::pool_size; ++k) {
        // The free list begins with the pool's last node and goes down to its first.
        const std::uint32_t node = request_list + rl::pool + rl::node::size * (rl::pool_size - 1 - k);
        EXPECT_EQ(free[k], node + rl::node::channel) << k;
        EXPECT_EQ(s32_at(free[k] + ch::index), -1);
        EXPECT_EQ(s32_at(free[k] + ch::serial), -1);
    }
    EXPECT_EQ(u32_at(request_list + rl::manager), m);
}

TEST_F(RequestListTest, QueuedLayerCarriesTheRequestWords) {
    put_u32(m + mgr::handle_counter, 6);
    put_u16(m + mgr::current_id, 300);
    put_u32(m + mgr::serial_counter, 40);
    put_u32(m + mgr::frame_counter, 9);
    put_u32(m + mgr::non_positional, 1);
    put_vec3(position, 1.0f, 2.0f, 3.0f);
    // The top bits 0xC000 come out as curve 3, and the low 14 bits 0x0204 stay in the flags.
    const std::uint32_t rec = layer(0, 5, -3, 0xC000 | 0x0204);
    put_u16(rec + game::snd_layer::delay, 4);
    put_u8(rec + game::snd_layer::fx_mix, 0xF6);
    // Only the low 16 bits of 0x12345 reach the entry index, as 0x2345.
    call(game::snd_reqlist_add, {request_list, rec, position, 0x12345, 0});
    // The add returns the serial counter's value, 40, and moves the counter on to 41.
    EXPECT_EQ(v0(), 40u);
    ASSERT_EQ(active_records().size(), 1u);
    const std::uint32_t node = active_records()[0];
    EXPECT_EQ(u32_at(m + mgr::serial_counter), 41u);
    EXPECT_EQ(s32_at(node + rl::waiting::start_serial), -1);
    EXPECT_EQ(s32_at(node + rl::waiting::delay), 4);
    // The ready frame is the frame counter at the time of the add.
    EXPECT_EQ(u32_at(node + rl::waiting::ready_frame), 9u);
    EXPECT_EQ(s16_at(node + ch::entry_index), 0x2345);
    EXPECT_EQ(s32_at(node + ch::play_handle), 6);
    EXPECT_EQ(s16_at(node + ch::sound_number), 5);
    EXPECT_EQ(s16_at(node + ch::priority), -3);
    EXPECT_EQ(u8_at(node + ch::curve), 3);
    EXPECT_EQ(u32_at(node + ch::flags) & 0x3FFFu, 0x0204u);
    // The byte 0xF6 read as signed is −10.
    EXPECT_EQ(s16_at(node + ch::fx_mix), -10);
    EXPECT_EQ(s32_at(node + ch::sound_id), 300);
    EXPECT_EQ(s32_at(node + ch::non_positional), 1);
    EXPECT_EQ(f32_at(node + ch::position + 4), 2.0f);
    EXPECT_EQ(u32_at(node + ch::position_source), 0u);
    // The queue lock count is back at 0 once the add returns.
    EXPECT_EQ(s32_at(m + mgr::lock + game::queue_lock::count), 0);
}

TEST_F(RequestListTest, DropsTakeTheMatchingNodesToTheEndOfTheFreeList) {
    // In list order the ids are 10 (owner 2, handle 102), 11, 10, 12; the last two share handle
    // 100.
    const std::vector<Waiting> nodes = {{5, 10, 1, 100}, {6, 11, 1, 101}, {7, 10, 2, 102}, {4, 12, 1, 100}};
    struct Case {
        const char* name;
        MipsFunction drop;
        std::uint32_t a1, a2;
        std::vector<std::int32_t> kept;  // sound ids left, in list order
    };
    // "below 6" drops owner 1's nodes whose priority is under 6, keeping priorities 7 and 6; with
    // selector 0x0001FFFF only its low half counts, and 0xFFFF drops all of owner 1's nodes, as −1
    // does.
    const Case cases[] = {
        {"except -1", game::snd_reqlist_drop_except_id, word(-1), 0, {}},
        {"except 10", game::snd_reqlist_drop_except_id, 10, 0, {10, 10}},
        {"id 10", game::snd_reqlist_drop_id, 10, 0, {11, 12}},
        {"handle 100", game::snd_reqlist_drop_handle, 100, 0, {10, 11}},
        {"owner 1 all", game::snd_reqlist_drop_owner, 1, word(-1), {10}},
        {"owner 1 below 6", game::snd_reqlist_drop_owner, 1, 6, {10, 11}},
        {"owner 1 selector low half", game::snd_reqlist_drop_owner, 1, 0x0001FFFF, {10}},
    };
    for (const Case& c : cases) {
        // A fresh init before each case keeps the drops of one case out of the next.
        call(game::snd_reqlist_init, {request_list, m});
        queue_all(nodes);  // list order: priorities 7, 6, 5, 4
        const std::uint32_t first_free = free_records().front();
        call(c.drop, {request_list, c.a1, c.a2});
        EXPECT_EQ(active_ids(), c.kept) << c.name;
        // Dropped nodes go to the end of the free list, so its front stays the same.
        EXPECT_EQ(free_records().front(), first_free) << c.name;
        // Active and free nodes together still make the whole pool: a drop loses no node.
        EXPECT_EQ(active_records().size() + free_records().size(), rl::pool_size) << c.name;
    }
}

TEST_F(RequestListTest, HandleAndIdQueriesSeeOnlyActiveNodes) {
    queue_all({{5, 10, 1, 100}, {6, 11, 1, 101}});
    for (auto [handle, expected] : {std::pair{100u, 1u}, {101u, 1u}, {102u, 0u}}) {
        call(game::snd_reqlist_has_handle, {request_list, handle});
        EXPECT_EQ(v0(), expected) << handle;
    }
    call(game::snd_reqlist_drop_handle, {request_list, 100});
    call(game::snd_reqlist_has_handle, {request_list, 100});
    EXPECT_EQ(v0(), 0u);
    call(game::snd_server_id_active, {m, 11});
    EXPECT_EQ(v0(), 1u);
    // The dropped node with id 10 no longer counts as active.
    call(game::snd_server_id_active, {m, 10});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(RequestListTest, UnlinkAndNodeSetUpWorkOnSingleNodes) {
    queue_all({{5, 10, 1, 100}, {6, 11, 1, 101}, {7, 12, 1, 102}});
    // The list runs by priority 7, 6, 5, so its middle node is id 11; subtracting the channel
    // offset gives the node's address.
    const std::uint32_t middle = active_records()[1] - rl::node::channel;
    call(game::snd_reqlist_unlink, {middle});
    EXPECT_EQ(v0(), middle);
    EXPECT_EQ(active_ids(), (std::vector<std::int32_t>{12, 10}));
    call(game::snd_reqlist_node_init, {middle, m});
    // After the init the node is linked to itself both ways.
    EXPECT_EQ(u32_at(middle + rl::node::prev), middle);
    EXPECT_EQ(u32_at(middle + rl::node::next), middle);
    EXPECT_EQ(s32_at(middle + rl::node::channel + ch::serial), -1);
    EXPECT_EQ(u32_at(middle + rl::node::channel + ch::manager), m);
}

}  // namespace
}  // namespace sound_test
