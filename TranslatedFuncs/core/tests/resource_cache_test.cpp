// The resource cache: its hash table, blocking and queued loads from a synthetic
// cartridge, loads through the unpacking job, replacement by a larger copy and counted
// tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core_services.hpp"
#include "ostrel/threads.hpp"
#include "rnc_packer.hpp"
#include "testkit/cartridge.hpp"
#include "vexo/rom.hpp"

namespace {

using core_test::CoreTest;
using Bytes = std::vector<std::uint8_t>;

// Address of the job function that unpacks a block; tests pass it as the job argument of res_get
// to get the unpacked data back.
constexpr std::uint32_t res_callback = 0x00276250;
constexpr std::uint32_t resource_cache_image_size = 0x40000;
// The packed block is copied to this image offset, so its cartridge address is 0x10000000 +
// 0x30000.
constexpr std::uint32_t packed_offset = 0x30000;
// Counted tables start here, one per case, each 0x100 bytes apart.
constexpr std::uint32_t counted_offset = 0x38000;
constexpr std::uint32_t request_size = 44;
// Holds a pointer to the slot array rather than the slots themselves; slot() reads it each time.
constexpr std::uint32_t hash_table = 0x80128070;

// The tests take a key's primary slot to be hash(k) & 2046, which is always an even index in the
// 2048-slot table built for 1024 keys.
std::uint32_t hash(std::uint32_t k) { return (k << 5) ^ (k >> 1) ^ (k >> 9) ^ (k >> 17); }

class ResourceHashTest : public CoreTest {
protected:
    void init_table(std::uint32_t n) {
        // The heap is set up over the test region first, and res_hash_init runs only after it.
        call(game::mem_init,
             {core_test::heap_region, core_test::heap_start, core_test::heap_end - core_test::heap_start});
        call(game::res_hash_init, {n});
    }
    // Slots are 16 bytes: +0 key, +4 value, +8 the slot's own index, +12 the address of the next
    // slot in its chain, or 0.
    std::uint32_t slot(std::uint32_t index) { return u32_at(hash_table) + 16 * index; }
};

TEST_F(ResourceHashTest, TheTableHasTwoSlotsPerPowerOfTwoAtOrAboveTheCount) {
    init_table(1000);
    // 1000 rounds up to 1024 entries, and twice that gives 2048 slots.
    EXPECT_EQ(u32_at(0x80102E60), 1024u);
    EXPECT_EQ(u32_at(0x80102E64), 2048u);
    EXPECT_EQ(u32_at(0x80128080), 2046u);
    EXPECT_EQ(u32_at(0x80128090), 2047u);
    // Every slot stores its own index, including the last one.
    EXPECT_EQ(u32_at(slot(2047) + 8), 2047u);
    // The ceiling has edge cases: 0 gives 2, 1 stays 1, exact powers such as 1024 are kept, and
    // 1025 goes up to 2048.
    for (auto [n, ceiling] : {std::pair{0u, 2u}, {1u, 1u}, {3u, 4u}, {1024u, 1024u}, {1025u, 2048u}}) {
        call(game::mem_pow2_ceil, {n});
        EXPECT_EQ(v0(), ceiling) << n;
    }
}

TEST_F(ResourceHashTest, CollidingKeysChainThroughOddSlotsAndCloseUpOnRemoval) {
    init_table(1024);
    const std::uint32_t first = 0x10001000;
    std::uint32_t second = first + 1;
    while ((hash(second) & 2046) != (hash(first) & 2046)) ++second;
    const std::uint32_t primary = hash(first) & 2046;

    call(game::res_hash_insert, {first, 0x80300000});
    call(game::res_hash_insert, {second, 0x80300100});
    call(game::res_hash_insert, {second, 0x80300200});  // same key: the value is replaced
    EXPECT_EQ(u32_at(slot(primary)), first);
    EXPECT_EQ(u32_at(slot(primary + 1)), second);
    EXPECT_EQ(u32_at(slot(primary + 1) + 4), 0x80300200u);
    // The primary slot links to the odd slot by address, not by index.
    EXPECT_EQ(u32_at(slot(primary) + 12), slot(primary + 1));

    // On removal the chained entry moves up into the primary slot, and the odd slot's value and
    // the link are cleared.
    call(game::res_hash_remove, {first});
    EXPECT_EQ(u32_at(slot(primary)), second);
    EXPECT_EQ(u32_at(slot(primary) + 4), 0x80300200u);
    EXPECT_EQ(u32_at(slot(primary) + 12), 0u);
    EXPECT_EQ(u32_at(slot(primary + 1) + 4), 0u);
    EXPECT_EQ(u32_at(slot(primary) + 8), primary);  // slot indices never change
}

class ResourceCacheTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Stops before building the cartridge if the base setup already failed fatally.
        if (HasFatalFailure()) return;
        image_ = testkit::make_cartridge_image(resource_cache_image_size, "CORE SERVICES");
        for (std::size_t i = 0; i < packed_data_.size(); ++i) {
            // Cycles the 15 characters of the string and adds i / 1500, so each 1500-byte quarter
            // is shifted by one. For example, i = 1500 gives 'r' + 1. The data repeats enough to
            // pack but is not uniform.
            packed_data_[i] = static_cast<std::uint8_t>("resource cache "[i % 15] + i / 1500);
        }
        const Bytes packed = core_test::pack_lz(packed_data_);
        packed_size_ = static_cast<std::uint32_t>(packed.size());
        std::copy(packed.begin(), packed.end(), image_.begin() + packed_offset);
        // The ROM gets its own copy, so a test that edits image_ later must install it again, as
        // the counted-table test does.
        vexo::set_rom_contents(Bytes(image_));
        // The transfer-thread start-up is replaced by a no-op.
        fake(game::xfer_start_threads, [](std::uint8_t*, MipsContext*) {});
    }

    // Everything the start-up starts, then the scenario.
    void with_services(std::function<void(MipsContext*)> scenario) {
        run_main([this, scenario](MipsContext* c) {
            call_on(c, game::start_service_threads, {});
            scenario(c);
        });
    }

    std::uint32_t get(MipsContext* c, std::uint32_t cart, std::uint32_t size, std::uint32_t sync, std::uint32_t job = 0,
                      std::uint32_t flags = 0) {
        // The cartridge address is passed both as the key and as the source. The sync flag goes
        // last, and 0 leaves the load queued. Image offsets map as 0x10000000 + offset.
        return call_on(c, game::res_get, {cart, cart, size, flags, 0, job, 0, sync});
    }

    // Lets every service thread run until all of them wait again.
    void let_services_run(MipsContext* c) {
        // Thread 0 is the caller. Dropping to priority 1 and restoring it lets every ready service
        // thread run to its next wait first.
        call_on(c, game::osSetThreadPri, {0, 1});
        call_on(c, game::osSetThreadPri, {0, core_test::main_priority});
    }

    Bytes image_bytes(std::uint32_t offset, std::size_t size) const {
        return {image_.begin() + offset, image_.begin() + offset + static_cast<std::ptrdiff_t>(size)};
    }

    // The request of a key on the resident list, found without marking its block held.
    std::uint32_t resident_request(std::uint32_t key) const {
        // Walks the resident list from its head, following the next link at +0x24 and comparing
        // the key at +8. Reading memory directly avoids res_find.
        for (std::uint32_t r = u32_at(0x80127FE4); r != 0; r = u32_at(r + 0x24)) {
            if (u32_at(r + 8) == key) return r;
        }
        return 0;
    }

    // A header's +0 is the data pointer and +4 the size.
    Bytes data_of(std::uint32_t header) const { return bytes_at(u32_at(header), u32_at(header + 4)); }

    Bytes image_;
    Bytes packed_data_ = Bytes(6000);
    std::uint32_t packed_size_ = 0;
};

TEST_F(ResourceCacheTest, ABlockingLoadReturnsTheBytesAndIsThenAHit) {
    std::uint32_t loaded = 0, smaller = 0, found = 0, forced = 0;
    with_services([&](MipsContext* c) {
        loaded = get(c, 0x10001000, 0x101, 1);
        // Clears the held bit, so the check below shows that the next get sets it again.
        put_u32(loaded + 8, u32_at(loaded + 8) & ~0x100u);
        // A smaller request for a resident key returns the same header without loading.
        smaller = get(c, 0x10001000, 0x80, 0);
        found = call_on(c, game::res_find, {0x10001000});
        // With sync frames set, a load asked for without sync still completes before get returns.
        call_on(c, game::res_set_sync_frames, {3});
        forced = get(c, 0x10004000, 0x40, 0);  // a queued load, made blocking
    });
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(bytes_at(u32_at(loaded), 0x101), image_bytes(0x1000, 0x101));
    // The header's request at +0x10 records the size rounded up to even: 0x101 becomes 0x102.
    EXPECT_EQ(u32_at(u32_at(loaded + 0x10) + 0x0C), 0x102u);  // the request keeps an even size
    EXPECT_EQ(smaller, loaded);
    EXPECT_NE(u32_at(loaded + 8) & 0x100u, 0u);
    EXPECT_EQ(found, loaded);
    ASSERT_NE(forced, 0u);
    EXPECT_EQ(data_of(forced), image_bytes(0x4000, 0x40));
}

TEST_F(ResourceCacheTest, APackedItemComesBackUnpackedFromTheJob) {
    std::uint32_t h = 0;
    with_services([&](MipsContext* c) { h = get(c, 0x10000000 + packed_offset, packed_size_, 1, res_callback); });
    ASSERT_NE(h, 0u);
    EXPECT_EQ(data_of(h), packed_data_);
    EXPECT_EQ(u32_at(h + 8) & 0x23u, 0u);  // the final block has the caller's flags, not the transfer's
}

TEST_F(ResourceCacheTest, AQueuedLoadCompletesOnTheManagerThreadAndIsThenFoundByKey) {
    // The load cannot run until the main thread yields, so every get below returns 0.
    put_u32(0x80104F44, 5);  // the DMA service below the main thread: the load waits
    std::uint32_t queued = 0, early = 0, again = 0, plain = 0, packed = 0, packed_state = 0;
    with_services([&](MipsContext* c) {
        queued = get(c, 0x10002000, 0x3000, 0);
        early = call_on(c, game::res_find, {0x10002000});
        // A second get for a key still loading also gives 0, even with a smaller size.
        again = get(c, 0x10002000, 0x100, 0);  // already loading
        get(c, 0x10000000 + packed_offset, packed_size_, 0, res_callback);
        let_services_run(c);
        plain = call_on(c, game::res_find, {0x10002000});
        // resident_request is used here so the check of the held bit is not disturbed by res_find.
        const std::uint32_t r = resident_request(0x10000000 + packed_offset);
        packed = r != 0 ? u32_at(r) : 0;
        packed_state = r != 0 ? u32_at(r + 0x10) : 0;
    });
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(early, 0u);
    EXPECT_EQ(again, 0u);
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(data_of(plain), image_bytes(0x2000, 0x3000));
    ASSERT_NE(packed, 0u);
    EXPECT_EQ(data_of(packed), packed_data_);
    // State 1 is what a completed, resident request shows.
    EXPECT_EQ(packed_state, 1u);
    EXPECT_EQ(u32_at(packed + 8) & 0x100u, 0u);  // nobody holds it yet
}

TEST_F(ResourceCacheTest, ALargerLoadReplacesTheResidentCopy) {
    std::uint32_t small = 0, large = 0, found = 0, small_request_state = 0;
    with_services([&](MipsContext* c) {
        small = get(c, 0x10003000, 0x200, 1);
        const std::uint32_t r = u32_at(small + 0x10);
        // A smaller size is served by the resident copy, while the larger one below forces a new
        // load.
        EXPECT_EQ(get(c, 0x10003000, 0x100, 1), small);
        large = get(c, 0x10003000, 0x300, 1);
        found = call_on(c, game::res_find, {0x10003000});
        // Read through the saved request pointer, because the old header's link is cleared by the
        // replacement.
        small_request_state = u32_at(r + 0x10);
    });
    ASSERT_NE(large, small);
    EXPECT_EQ(found, large);
    EXPECT_EQ(data_of(large), image_bytes(0x3000, 0x300));
    EXPECT_EQ(small_request_state, 0u);   // the old request is free again
    EXPECT_EQ(u32_at(small + 0x10), 0u);  // held (0x100), so its block stays for its holder
    EXPECT_NE(u32_at(small + 8) & 0x800u, 0u);
}

TEST_F(ResourceCacheTest, ACountedTableIsLoadedWithRoomForItsCount) {
    struct Case {
        std::uint32_t count;
        std::uint32_t size;  // 0: refused
    };
    // 4 x 0x40000000 does not fit in 32 bits; 4 x 0x3FFFFFFC does, but its block with the
    // heap's header and rounding does not.
    const Case cases[] = {{5, 32}, {0x40000000, 0}, {0x3FFFFFFC, 0}};
    std::vector<std::uint32_t> headers, outs;
    std::uint32_t offset = counted_offset;
    for (const Case& k : cases) {
        // Writes the count big-endian into the first four bytes, so 5 becomes 00 00 00 05.
        for (int i = 0; i < 4; ++i) image_[offset + i] = static_cast<std::uint8_t>(k.count >> (24 - 8 * i));
        offset += 0x100;
    }
    // Installs the patched image, since SetUp installed a copy made before these edits.
    vexo::set_rom_contents(Bytes(image_));
    with_services([&](MipsContext* c) {
        for (std::uint32_t i = 0; i < std::size(cases); ++i) {
            // Each case gets its own 4-byte out slot. It receives the data pointer and reads 0
            // when the load is refused.
            const std::uint32_t out = 0x80300000 + 4 * i;
            headers.push_back(call_on(c, game::res_load_counted, {out, 0x10000000 + counted_offset + 0x100 * i, 0}));
            outs.push_back(u32_at(out));
        }
    });
    ASSERT_NE(headers[0], 0u);
    // A count of 5 gives a 32-byte block, and the count itself is kept at the start of the data.
    EXPECT_EQ(u32_at(headers[0] + 4), 32u);
    EXPECT_EQ(outs[0], u32_at(headers[0]));
    EXPECT_EQ(u32_at(outs[0]), 5u);
    for (std::size_t i = 1; i < std::size(cases); ++i) {
        EXPECT_EQ(headers[i], 0u) << std::hex << cases[i].count;
        EXPECT_EQ(outs[i], 0u) << std::hex << cases[i].count;
    }
}

TEST_F(ResourceCacheTest, ADerivedItemIsWhatItsJobLeavesInTheRequest) {
    constexpr std::uint32_t derive = 0x0FF00000;
    std::uint32_t seen_argument = 0, input = 0, derived = 0, found = 0;
    // The fake derive job only records its first argument, so the request keeps the input header
    // as its result.
    fake_at(derive, [&](std::uint8_t*, MipsContext* c) { seen_argument = core_test::arg(c, 0); });
    with_services([&](MipsContext* c) {
        input = get(c, 0x10005000, 0x40, 1);
        // Derives under a new key from the input header, passing 0x77 through to the job, with
        // sync 1.
        derived = call_on(c, game::res_get_derived, {0xABCD0000, input, 0, 0, 0x77, derive, 0, 1});
        found = call_on(c, game::res_find, {0xABCD0000});
    });
    EXPECT_EQ(seen_argument, 0x77u);
    EXPECT_EQ(derived, input);
    // The derived result is then found under the new key, not only the input's key.
    EXPECT_EQ(found, input);
}

}  // namespace
