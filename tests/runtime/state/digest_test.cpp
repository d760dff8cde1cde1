// The machine-state digests: which bytes each one covers.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/sio/sio.h"
#include "runtime/state/part_digests.h"
#include "tests/runtime/state/state_rig.h"

namespace {

class Digests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = state_rig::boot();
        state_rig::fill(ctx, 3);
    }
    CPUState* ctx = nullptr;
};

TEST_F(Digests, CpuCoversRegistersNotTimingOrOtherCop0)
{
    StateCoreParts a{}, b{};
    state_core_digest_parts(ctx, &a);
    CPUState other = *ctx;
    other.cop0[8] ^= 1;
    other.muldiv_ready_cycle += 5;
    other.gte_ready_cycle += 5;
    state_core_digest_parts(&other, &b);
    EXPECT_EQ(a.cpu, b.cpu);
    other.hi ^= 1;
    state_core_digest_parts(&other, &b);
    EXPECT_NE(a.cpu, b.cpu);
    EXPECT_EQ(a.ram, b.ram);
    // Total is the CRC of the five parts as little-endian words.
    const uint32_t parts[5] = {a.cpu, a.clk, a.tim, a.ram, a.dirty};
    EXPECT_EQ(a.total, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(parts), sizeof parts)));
    EXPECT_EQ(state_core_digest(ctx), a.total);
}

TEST_F(Digests, RamAndScratchpadAreTheirBytes)
{
    StateCoreParts a{};
    state_core_digest_parts(ctx, &a);
    EXPECT_EQ(a.ram, uint32_t(crc32(0, g_psx_memory.ram, kRamSize)));
    EXPECT_EQ(state_spad_digest(), uint32_t(crc32(0, g_psx_memory.scratchpad, 1024)));
    g_psx_memory.ram[12345] ^= 0x40;
    StateCoreParts b{};
    state_core_digest_parts(ctx, &b);
    EXPECT_NE(a.ram, b.ram);
    EXPECT_EQ(a.clk, b.clk);
}

TEST_F(Digests, ANullContextAndTheSerialPortParts)
{
    StateCoreParts p{1, 2, 3, 4, 5, 6};
    state_core_digest_parts(nullptr, &p);
    EXPECT_EQ(p.cpu | p.clk | p.tim | p.ram | p.dirty | p.total, 0u);
    EXPECT_EQ(state_core_digest(nullptr), 0u);
    EXPECT_EQ(state_master_digest(nullptr), 0u);
    StateSioParts s{};
    const size_t size = state_sio_digest_parts(&s);
    ASSERT_GT(size, 0u);
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    ASSERT_EQ(ends[4], size);
    std::vector<uint8_t> body(size);
    ASSERT_TRUE(snapshot_section_write(sio_snapshot_section, body.data(), size));
    uint32_t start = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.part[i], uint32_t(crc32(0, body.data() + start, ends[i] - start))) << i;
        start = ends[i];
    }
    EXPECT_EQ(state_sio_digest(), uint32_t(crc32(0, body.data(), ends[3])));
}

} // namespace
