/*
 * Checks FramebufferManager without a GPU. The tests cover how `get` tracks a framebuffer's height
 * and pixel size across calls and which address it picks for the VI. They also cover overlap
 * lookups, invalidation, discards, operation ids, and RAM hashes and stored copies of framebuffer
 * bytes read through an RDRAMView over a plain byte vector.
 */
#include <vector>

#include <gtest/gtest.h>

#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/interpreter/rdram_view.hpp"
#include "lumora/interpreter/vi.hpp"

namespace {

using namespace Lumora;

TEST(FramebufferManager, HeightOnlyGrowsWhileWidthAndSizeStay) {
    FramebufferManager manager;
    Framebuffer& f = manager.get(0x100000, 2, 320, 240);
    EXPECT_EQ(f.widthChanged, 1);
    // 320 pixels at siz 2 is 640 bytes a row.
    EXPECT_EQ(f.addressEnd, 0x100000u + 640 * 240);
    f.uploadedRows = 240;

    // The same width and siz with a smaller height keeps the larger height and the rows already
    // uploaded.
    manager.get(0x100000, 2, 320, 120);
    EXPECT_EQ(f.height, 240u);
    EXPECT_EQ(f.widthChanged, 0);
    EXPECT_EQ(f.sizChanged, 0);
    EXPECT_EQ(f.uploadedRows, 240u);

    manager.get(0x100000, 3, 320, 120);
    EXPECT_EQ(f.height, 120u) << "another pixel size takes the new height";
    EXPECT_EQ(f.sizChanged, 1);
    EXPECT_EQ(f.uploadedRows, 0u);
    // At siz 3 a 320-pixel row is 1280 bytes.
    EXPECT_EQ(f.addressEnd, 0x100000u + 1280 * 120);

    manager.resetTracking();
    // The tracking reset clears `maxHeight`, so the next `get` takes 60 even though it is smaller.
    EXPECT_EQ(f.maxHeight, 0u);
    manager.get(0x100000, 3, 320, 60);
    EXPECT_EQ(f.height, 60u) << "after a tracking reset the height starts again";
    EXPECT_EQ(&manager.get(0x100000, 3, 320, 60), &f) << "the same framebuffer";
}

TEST(FramebufferManager, AddressForTheVI) {
    VI vi;
    vi.status = VI::colorType16Bit;
    vi.origin = 0x100280;  // one 320-pixel row into the framebuffer at 0x100000
    vi.width = 320;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;

    FramebufferManager manager;
    // Nothing is tracked, so the address found is one row before the origin.
    EXPECT_EQ(manager.findFramebufferAddressForVI(vi), 0x100000u) << "nothing tracked";
    manager.get(0x100280, 2, 320, 240);
    EXPECT_EQ(manager.findFramebufferAddressForVI(vi), 0x100280u) << "a matching framebuffer at the origin";
    manager.get(0x100000, 2, 320, 240);
    // When both addresses are tracked, the row-adjusted one is found.
    EXPECT_EQ(manager.findFramebufferAddressForVI(vi), 0x100000u) << "one tracked at the row-adjusted address";

    FramebufferManager otherSize;
    otherSize.get(0x100280, 3, 320, 240);
    // A framebuffer at the origin with another siz does not match, so the row-adjusted address is
    // returned.
    EXPECT_EQ(otherSize.findFramebufferAddressForVI(vi), 0x100000u);
}

TEST(FramebufferManager, OverlapsInvalidationAndDiscards) {
    FramebufferManager manager;
    Framebuffer& a = manager.get(0x100000, 2, 320, 240);
    Framebuffer& b = manager.get(0x110000, 2, 320, 240);
    Framebuffer& far = manager.get(0x300000, 2, 320, 240);
    a.lastOperationId = 5;
    b.lastOperationId = 7;
    // `a` ends at 0x100000 + 640 * 240 = 0x125800, so this range overlaps both. `b` wins with the
    // higher `lastOperationId`, 7.
    EXPECT_EQ(manager.findMostRecentOverlapping(0x10FF00, 0x110010), &b);
    EXPECT_EQ(manager.findMostRecentOverlapping(0x100000, 0x100002), &a);
    EXPECT_EQ(manager.findMostRecentOverlapping(0x200000, 0x200010), nullptr);

    manager.invalidateOverlapping(a, a.address, a.addressEnd);
    EXPECT_EQ(a.invalidated, 0) << "the drawn framebuffer itself";
    EXPECT_EQ(b.invalidated, 1);
    EXPECT_EQ(far.invalidated, 0);

    // The counter starts at 1, whatever `lastOperationId` values were set by hand.
    EXPECT_EQ(manager.nextOperationId(), 1u);
    EXPECT_EQ(manager.nextOperationId(), 2u);

    // 0x123456 lies inside `a`'s range but is not a tracked address, so `a` stays.
    manager.discardFramebuffers({0x110000, 0x123456});
    EXPECT_EQ(manager.find(0x110000), nullptr);
    EXPECT_EQ(manager.find(0x100000), &a);
    EXPECT_EQ(manager.framebuffers().size(), 2u) << "an untracked address changes nothing";
}

// RDRAM hashes and stored copies of framebuffers whose addresses come from display lists.
class FramebufferRAMTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t sandboxSize = 1u << 20;
    // A 1 MiB byte vector that stands in for RDRAM.
    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(sandboxSize);
    RDRAMView rdram{sandbox.data(), sandboxSize};
    FramebufferManager manager;

    Framebuffer& drawn(std::uint32_t address, std::uint32_t bytes) {
        Framebuffer& f = manager.get(address, 2, 320, 240);
        // `drawnBytes` bounds how many bytes from `address` are hashed.
        f.drawnBytes = bytes;
        return f;
    }
};

TEST_F(FramebufferRAMTest, HashesNoticeCPUWrites) {
    Framebuffer& f = drawn(0x1000, 0x100);
    manager.updateRAMHashes(rdram);
    std::vector<Framebuffer*> changed;
    manager.checkRAMHashes(rdram, changed, false);
    EXPECT_TRUE(changed.empty());

    // 0x10FF is the last of the 0x100 drawn bytes from 0x1000.
    sandbox[0x10FF] ^= 1;
    manager.checkRAMHashes(rdram, changed, false);
    EXPECT_EQ(changed, std::vector<Framebuffer*>{&f});
    // Passing true makes the check store the new hash, so the next check finds no change.
    manager.checkRAMHashes(rdram, changed, true);
    manager.checkRAMHashes(rdram, changed, false);
    EXPECT_TRUE(changed.empty()) << "the stored hash was updated";

    const std::uint64_t before = f.ramHash;
    sandbox[0x1100] ^= 1;
    manager.updateRAMHashes(rdram);
    EXPECT_EQ(f.ramHash, before) << "bytes after the drawn ones are not hashed";
    // A zero `maxHeight` marks the framebuffer as unused since the tracking reset, so
    // `updateRAMHashes` leaves its hash as it is.
    f.maxHeight = 0;
    sandbox[0x1000] ^= 1;
    manager.updateRAMHashes(rdram);
    EXPECT_EQ(f.ramHash, before) << "not used since the tracking reset";
}

TEST_F(FramebufferRAMTest, FramebuffersReachingPastTheViewAreReadOnlyInside) {
    // Extended addressing lets a display list name framebuffers up to 0x7FFFFFFF.
    drawn(sandboxSize - 0x40, 0x1000);
    drawn(0x7FFFFF00, 0x7FFFFFFF);
    drawn(0x800, 0x40);
    std::vector<Framebuffer*> changed;
    // All three are new, so all are reported as changed.
    manager.checkRAMHashes(rdram, changed, true);
    EXPECT_EQ(changed.size(), 3u);
    manager.updateRAMHashes(rdram);

    FramebufferStorage storage;
    manager.storeRAM(storage, rdram, 3);
    ASSERT_EQ(storage.records().size(), 3u);
    const StoredFramebuffer* edge = storage.find(3, sandboxSize - 0x40);
    ASSERT_NE(edge, nullptr);
    // Only the 0x40 bytes inside the view are stored; the framebuffer at 0x7FFFFF00 lies wholly
    // outside and stores none.
    EXPECT_EQ(edge->length, 0x40u);
    EXPECT_EQ(storage.find(3, 0x7FFFFF00)->length, 0u);
    EXPECT_EQ(storage.find(3, 0x800)->length, 0x40u);
}

}  // namespace
