#pragma once
// A resource cache stand-in for the model tests: res_get answers from a table of keys,
// res_load_counted_b hands out prepared tables, and every call and release is recorded.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace gfx_test {

struct ResGetCall {
    std::uint32_t key, cart, size, flags, argument, callback, tag, wait;
};

class FakeResources {
public:
    std::map<std::uint32_t, std::uint32_t> handles;        // key -> handle (missing: 0)
    std::map<std::uint32_t, std::uint32_t> counted_tables;  // cartridge address -> table address
    std::vector<ResGetCall> gets;
    std::vector<std::uint32_t> freed;

    // `fake` installs a fake for the test (the fixture's own fake()).
    void install(const std::function<void(MipsFunction, testkit::Fake)>& fake) {
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            ResGetCall call{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                            vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2),
                            vexo::stack_arg_u32(r, c, 3)};
            gets.push_back(call);
            const auto found = handles.find(call.key);
            vexo::return_s32(c, static_cast<std::int32_t>(found == handles.end() ? 0 : found->second));
        });
        fake(game::res_load_counted_b, [this](std::uint8_t* r, MipsContext* c) {
            const auto found = counted_tables.find(vexo::arg_u32(c, 1));
            if (found == counted_tables.end()) {
                vexo::return_s32(c, 0);
                return;
            }
            vexo::store_u32(r, vexo::arg_u32(c, 0), found->second);
            vexo::return_s32(c, static_cast<std::int32_t>(table_handle));
        });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    }

    static constexpr std::uint32_t table_handle = 0x80EF0000;
};

}  // namespace gfx_test
