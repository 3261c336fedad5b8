/*
 * Sets up the object-tree tests on the real record pool. Heap and text-buffer routines are faked
 * over a bump allocator between heap_base and heap_end. Its live_blocks set catches blocks given
 * back twice or never taken. Unless real_delivery is set, obj_send_message is faked to record each
 * message in order and to set tree_activated on every receiver of message 2. SetUp runs the base
 * setup, writes unit_float and installs every fake before ui_obj_pool_init, so whatever the pool
 * takes from the heap goes through take. The helpers read records straight from emulated memory,
 * and taken and returned read the pool's own counters.
 */
#pragma once
// Fixture for the object-tree tests: the real record pool on a small bump heap, fakes for the
// heap and text-buffer routines that count what is taken and given back, and a message fake
// that writes down every message (object, number, param, extra) in order, unless a test
// delivers them for real.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace object_tree_fixture {

// Fields follow the argument order of obj_send_message; the defaulted == lets tests compare whole
// message vectors at once.
struct Message {
    std::uint32_t obj, msg, param, extra;
    bool operator==(const Message&) const = default;
};

class ObjectTreeTest : public testkit::GameTest {
protected:
    // The heap spans 0x200000 bytes; take fails with 0 once a request would pass heap_end.
    static constexpr std::uint32_t heap_base = 0x80500000;
    static constexpr std::uint32_t heap_end = 0x80700000;
    static constexpr float unit = 1.0f;

    void SetUp() override {
        GameTest::SetUp();
        put_f32(game::uiobj::unit_float, unit);
        // Returns take(size), which is 0 when the heap is exhausted or heap_full is set.
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t size = vexo::arg_u32(c, 0);
            vexo::return_s32(c, static_cast<std::int32_t>(take(size)));
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* c) { give(vexo::arg_u32(c, 0)); });
        // A null argument is ignored here, so only non-null blocks must have been taken.
        fake(game::mem_free_if_set, [this](std::uint8_t*, MipsContext* c) {
            if (vexo::arg_u32(c, 0) != 0) give(vexo::arg_u32(c, 0));
        });
        fake(game::text_block_alloc, [this](std::uint8_t*, MipsContext* c) {
            const auto n = static_cast<std::int32_t>(vexo::arg_u32(c, 0));
            // A length below 1 takes 110 bytes, otherwise n + 10; n = 20 takes 30, rounded by take
            // to 32. The block's first word is set to block + 4, the text pointer the clone test
            // compares against, and n is logged even when take fails.
            const std::uint32_t block = take(n < 1 ? 110 : static_cast<std::uint32_t>(n) + 10);
            if (block != 0) put_u32(block, block + 4);
            text_lengths.push_back(static_cast<std::uint32_t>(n));
            vexo::return_s32(c, static_cast<std::int32_t>(block));
        });
        if (!real_delivery)
            fake(game::obj_send_message, [this](std::uint8_t*, MipsContext* c) {
                const Message m{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
                // Messages to object 0 return 0 without being recorded or reaching on_message.
                if (m.obj == 0) return vexo::return_s32(c, 0);
                messages.push_back(m);
                // Marks the receiver activated, so a later attach under it sees an activated
                // parent.
                if (m.msg == 2)
                    put_u32(m.obj + game::uiobj::tree_flags,
                            u32_at(m.obj + game::uiobj::tree_flags) | game::uiobj::tree_activated);
                // The hook runs after the message is recorded and the activation flag is set.
                if (on_message) on_message(m);
                vexo::return_s32(c, 0);
            });
        call(game::ui_obj_pool_init);
    }

    // Bump allocation with sizes rounded up to 16: size 20 advances next_block by 32, size 0 by
    // nothing. Given-back blocks are never reused because give never moves next_block.
    std::uint32_t take(std::uint32_t size) {
        if (heap_full || next_block + size > heap_end) return 0;
        const std::uint32_t block = next_block;
        next_block += (size + 15) & ~15u;
        live_blocks.insert(block);
        return block;
    }
    // A failed erase fails the test through EXPECT, without stopping it.
    void give(std::uint32_t block) {
        EXPECT_EQ(live_blocks.erase(block), 1u)
            << std::hex << "block 0x" << block << " given back twice or never taken";
    }

    // The result is read from v0 as unsigned, so a negative return reads as a large value.
    std::uint32_t ret(MipsFunction f, std::initializer_list<std::int64_t> args) {
        call(f, args);
        return v0();
    }
    std::uint32_t make(std::uint32_t id) { return ret(game::ui_obj_create_id, {id}); }
    std::uint32_t attach(std::uint32_t parent, std::uint32_t child) {
        return ret(game::ui_obj_attach, {parent, child});
    }
    std::uint32_t field(std::uint32_t obj, std::uint32_t offset) { return u32_at(obj + offset); }
    std::vector<std::uint32_t> children(std::uint32_t obj) {
        std::vector<std::uint32_t> list;
        for (std::uint32_t c = field(obj, game::uiobj::first_child); c != 0; c = field(c, game::uiobj::next))
            list.push_back(c);
        return list;
    }
    std::vector<Message> of_number(std::uint32_t msg) const {
        std::vector<Message> list;
        for (const Message& m : messages)
            if (m.msg == msg) list.push_back(m);
        return list;
    }
    std::uint32_t taken() { return u32_at(game::uiobj::taken_count); }
    std::uint32_t returned() { return u32_at(game::uiobj::returned_count); }

    // Set in a derived fixture's constructor to deliver messages through the real dispatch.
    bool real_delivery = false;
    // next_block only grows; every block handed out lies between heap_base and it.
    std::uint32_t next_block = heap_base;
    // When true, every take returns 0, as if the heap were full.
    bool heap_full = false;
    std::set<std::uint32_t> live_blocks;
    // The length argument of each text_block_alloc call, in call order, including failed ones.
    std::vector<std::uint32_t> text_lengths;
    std::vector<Message> messages;
    std::function<void(const Message&)> on_message;
};

}  // namespace object_tree_fixture
