/*
 * Checks how the interpreter state keeps tracked framebuffers in step with CPU writes to RDRAM.
 * trackFramebuffer fills 1280 sandbox bytes, registers a framebuffer over them and hashes it.
 * Tests then call beginDisplayList and check the stored copy, the hash and the
 * checkRAMBeforeNextList flag. The snapshot tests check how many words snapshotFramebufferRAM
 * copies, where it stops at the end of RDRAM, and that flushPendingRAMWrites(true) drops the
 * snapshots.
 */
#include <cstring>

#include "state_fixture.hpp"

namespace {

constexpr std::uint32_t shownAddress = 0x100000;

class RAMSyncTest : public lumora_interpreter_testing::StateFixture {
protected:
    // A tracked 320 × 2 framebuffer of 16-bit pixels whose hash matches RDRAM.
    Lumora::Framebuffer& trackFramebuffer() {
        // The byte cast wraps i * 7 (i = 40 gives 280, stored as 24), so the region holds varied
        // bytes for the hash and for the byte comparison.
        for (std::uint32_t i = 0; i < 1280; ++i) sandbox[shownAddress + i] = static_cast<std::uint8_t>(i * 7);
        // 320 pixels × 2 rows × 2 bytes is the 1280 bytes filled above; drawnBytes is set to match
        // before the hash is taken.
        Lumora::Framebuffer& framebuffer = state.framebufferManager.get(shownAddress, 2, 320, 2);
        framebuffer.drawnBytes = 1280;
        state.framebufferManager.updateRAMHashes(state.rdram());
        return framebuffer;
    }
};

TEST_F(RAMSyncTest, TheFirstListAfterResetSavesTheFramebuffersOnce) {
    const Lumora::Framebuffer& framebuffer = trackFramebuffer();
    const std::uint64_t hash = framebuffer.ramHash;
    ASSERT_NE(hash, 0u);
    // The first list after reset stores a copy of the framebuffer bytes and clears
    // checkRAMBeforeNextList, leaving the hash as it was.
    state.beginDisplayList();
    const Lumora::StoredFramebuffer* stored = workload().framebufferStorage.find(0, shownAddress);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->length, 1280u);
    EXPECT_EQ(std::memcmp(workload().framebufferStorage.bytes(*stored), sandbox.data() + shownAddress, 1280), 0);
    EXPECT_EQ(framebuffer.ramHash, hash);
    EXPECT_EQ(state.checkRAMBeforeNextList, 0);

    // With the flag cleared, a CPU change before the second list adds no second record.
    sandbox[shownAddress + 4] ^= 0xFF;
    state.beginDisplayList();
    EXPECT_EQ(workload().framebufferStorage.records().size(), 1u) << "later lists compare nothing";
}

// Without a device there is no GPU image to reload: the list goes on with the new hash.
TEST_F(RAMSyncTest, AFramebufferTheCPUChangedWithoutADeviceTakesItsNewHash) {
    const Lumora::Framebuffer& framebuffer = trackFramebuffer();
    sandbox[shownAddress + 4] ^= 0xFF;
    state.beginDisplayList();
    EXPECT_EQ(state.checkRAMBeforeNextList, 0);
    // The new hash is taken over the same 1280 bytes the framebuffer covers.
    EXPECT_EQ(framebuffer.ramHash, state.rdram().hashStoredBytes(shownAddress, 1280));
    EXPECT_TRUE(state.pendingOperations.empty());
}

// Rows and drawn bytes come from display lists: a snapshot holds only words inside RDRAM.
TEST_F(RAMSyncTest, SnapshotsStopAtTheEndOfRDRAM) {
    // The framebuffer starts 642 bytes before the end. The snapshot start rounds down to a word,
    // 644 bytes before the end, and its 161 words reach exactly the end, although drawnBytes and
    // 4000 rows ask for more.
    Lumora::Framebuffer& framebuffer = state.framebufferManager.get(Lumora::State::rdramSize - 642, 2, 320, 1);
    framebuffer.drawnBytes = 0xFFFFFFFF;
    sandbox[Lumora::State::rdramSize - 1] = 0x5A;
    state.snapshotFramebufferRAM(framebuffer, 320, 4000);
    const Lumora::RAMSnapshot& snapshot = state.ramSnapshots.at(framebuffer.address);
    EXPECT_EQ(snapshot.startAddress, Lumora::State::rdramSize - 644);
    ASSERT_EQ(snapshot.words.size(), 161u);
    // The last RDRAM byte lands in the top byte of the final word.
    EXPECT_EQ(snapshot.words.back() >> 24, 0x5Au);

    state.snapshotFramebufferRAM(framebuffer, 320, 1);
    EXPECT_EQ(snapshot.words.size(), 161u) << "a snapshot only grows";
    state.flushPendingRAMWrites(true);
    EXPECT_TRUE(state.ramSnapshots.empty());
}

TEST_F(RAMSyncTest, SnapshotsCoverTheRowsOrTheDrawnBytes) {
    Lumora::Framebuffer& framebuffer = trackFramebuffer();
    // One 640-byte row is 160 words, but the 1280 drawn bytes need 320, and the larger count wins.
    state.snapshotFramebufferRAM(framebuffer, 320, 1);
    EXPECT_EQ(state.ramSnapshots.at(shownAddress).words.size(), 320u) << "the drawn bytes reach further";
    // Three rows are 1920 bytes, or 480 words, past the drawn bytes, so the snapshot grows to
    // them.
    state.snapshotFramebufferRAM(framebuffer, 320, 3);
    const Lumora::RAMSnapshot& snapshot = state.ramSnapshots.at(shownAddress);
    ASSERT_EQ(snapshot.words.size(), 480u);
    std::uint32_t word;
    // Word 400 lies at byte 1600, beyond the drawn bytes, and still matches RDRAM.
    std::memcpy(&word, sandbox.data() + shownAddress + 4 * 400, 4);
    EXPECT_EQ(snapshot.words[400], word);
}

}  // namespace
