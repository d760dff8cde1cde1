// The CPU context: set-up, snapshot section 1, and the LWL/LWR/SWL/SWR merges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/write_handlers.h"
#include "tests/runtime/machine/doubles.h"
#include "tests/support/test_support.h"

namespace {

using test_support::le32;

class CpuStateTest : public CoreTest {};

void fill_registers(CPUState* ctx, u32 seed)
{
    for (int i = 0; i < 32; ++i) {
        ctx->gpr[i] = i == 0 ? 0 : seed + 0x100 + i;   // r0 is zero in every real context
        ctx->cop0[i] = seed + 0x200 + i;
        ctx->cop2_data[i] = seed + 0x300 + i;
        ctx->cop2_ctrl[i] = seed + 0x400 + i;
    }
    ctx->pc = seed + 1;
    ctx->hi = seed + 2;
    ctx->lo = seed + 3;
}

TEST_F(CpuStateTest, SetupZeroesTheContextAndInstallsTheBusHandlers)
{
    CPUState ctx;
    std::memset(&ctx, 0xA5, sizeof ctx);
    g_psx_icache_tv[7] = 0x1C;
    cpu_state_setup(&ctx);
    EXPECT_EQ(ctx.read_word, &psx_read_word);
    EXPECT_EQ(ctx.write_word, &psx_write_word);
    EXPECT_EQ(ctx.read_half, &psx_read_half);
    EXPECT_EQ(ctx.write_half, &psx_write_half);
    EXPECT_EQ(ctx.read_byte, &psx_read_byte);
    EXPECT_EQ(ctx.write_byte, &psx_write_byte);
    EXPECT_EQ(ctx.pending_load_dest, kNoLoadReg);
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(ctx.gpr[31], 0u);
    EXPECT_EQ(ctx.cop0[kCop0Sr], 0u);
    EXPECT_EQ(ctx.muldiv_ready_cycle, 0u);
    EXPECT_EQ(ctx.credit[32], 0u);
    EXPECT_EQ(ctx.pending_load_latency, 0);
    EXPECT_EQ(g_psx_icache_tv[7], kIcacheInvalidTag) << "set-up resets the instruction cache";
}

void watching_word(u32, u32) {}
void watching_byte(u32, u32) {}

// The plain-access word's bit for write handlers other than the machine's: set while any
// context has one (any of its three), whichever set it last, and gone once every such
// context is set back or set up again.
TEST_F(CpuStateTest, OtherWriteHandlersAreKeptInThePlainAccessWord)
{
    const auto other = [] { return (g_psx_plain_access_watch & kPlainWatchWriteHandlers) != 0; };
    CPUState a, b;
    cpu_state_setup(&a);
    cpu_state_setup(&b);
    ASSERT_FALSE(other()) << "no context with other handlers before";
    for (int which = 0; which < 3; ++which) {
        psx_set_write_handlers(&a, which == 0 ? watching_word : psx_write_word,
                               which == 1 ? watching_byte : psx_write_half,
                               which == 2 ? watching_byte : psx_write_byte);
        EXPECT_TRUE(other()) << "handler " << which;
        EXPECT_EQ(psx_contexts_with_other_write_handlers(), 1u);
        EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags());
        psx_set_write_handlers(&a, psx_write_word, psx_write_half, psx_write_byte);
        EXPECT_FALSE(other()) << "handler " << which << " set back";
    }
    EXPECT_EQ(a.write_word, &psx_write_word);

    // Two contexts: the bit stays while either has its own; setting one twice counts once.
    psx_set_write_handlers(&a, watching_word, psx_write_half, psx_write_byte);
    psx_set_write_handlers(&a, watching_word, watching_byte, psx_write_byte);
    psx_set_write_handlers(&b, watching_word, watching_byte, watching_byte);
    EXPECT_EQ(psx_contexts_with_other_write_handlers(), 2u);
    EXPECT_EQ(a.write_half, &watching_byte);
    psx_set_write_handlers(&b, psx_write_word, psx_write_half, psx_write_byte);
    EXPECT_TRUE(other()) << "the first still has its own";
    // Set up again, a context has the machine's handlers.
    cpu_state_setup(&a);
    EXPECT_FALSE(other());
    EXPECT_EQ(psx_contexts_with_other_write_handlers(), 0u);
    EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags());
}

TEST_F(CpuStateTest, SnapshotHoldsTheRegisterPartInItsFixedOrder)
{
    CPUState ctx{};
    fill_registers(&ctx, 0x10000000);
    ASSERT_EQ(snapshot_section_bytes(cpu_snapshot_section, &ctx), 524u);
    std::vector<u8> body(kCpuSnapshotBytes);
    ASSERT_TRUE(snapshot_section_write(cpu_snapshot_section, body.data(), body.size(), &ctx));

    // gpr[0..31], pc, hi, lo, cop0[0..31], cop2_data[0..31], cop2_ctrl[0..31]
    EXPECT_EQ(le32(body, 0), 0u);
    EXPECT_EQ(le32(body, 4), 0x10000101u);
    EXPECT_EQ(le32(body, 31 * 4), 0x1000011Fu);
    EXPECT_EQ(le32(body, 32 * 4), 0x10000001u) << "pc";
    EXPECT_EQ(le32(body, 33 * 4), 0x10000002u) << "hi";
    EXPECT_EQ(le32(body, 34 * 4), 0x10000003u) << "lo";
    EXPECT_EQ(le32(body, (35 + 12) * 4), 0x1000020Cu) << "SR";
    EXPECT_EQ(le32(body, 67 * 4), 0x10000300u) << "cop2_data[0]";
    EXPECT_EQ(le32(body, 99 * 4), 0x10000400u) << "cop2_ctrl[0]";
    EXPECT_EQ(le32(body, 130 * 4), 0x1000041Fu) << "cop2_ctrl[31]";

    CPUState restored{};
    restored.read_word = psx_read_word;
    restored.muldiv_ready_cycle = 77;
    restored.credit[5] = 3;
    ASSERT_TRUE(snapshot_section_read(cpu_snapshot_section, body.data(), body.size(), &restored));
    EXPECT_EQ(std::memcmp(&restored, &ctx, offsetof(CPUState, read_word)), 0);
    // Handlers and timing fields are not part of the section.
    EXPECT_EQ(restored.read_word, &psx_read_word);
    EXPECT_EQ(restored.muldiv_ready_cycle, 77u);
    EXPECT_EQ(restored.credit[5], 3u);
}

TEST_F(CpuStateTest, SectionsNoCpuCouldHaveWrittenAreRefusedAndChangeNothing)
{
    CPUState ctx{};
    fill_registers(&ctx, 0x20000000);
    std::vector<u8> body(600, 0);
    CPUState before = ctx;
    for (size_t size : {size_t(0), size_t(520), size_t(523), size_t(525), size_t(600)}) {
        EXPECT_FALSE(snapshot_section_read(cpu_snapshot_section, body.data(), size, &ctx)) << "size " << size;
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "size " << size;
    }
    // A section of the right size whose r0 is not zero: the one word is enough.
    for (u32 r0 : {1u, 0x80000000u, 0xFFFFFFFFu}) {
        std::memcpy(body.data(), &r0, 4);
        EXPECT_FALSE(snapshot_section_read(cpu_snapshot_section, body.data(), kCpuSnapshotBytes, &ctx)) << "r0 " << r0;
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "r0 " << r0;
    }
    std::memset(body.data(), 0, 4);
    EXPECT_FALSE(snapshot_section_read(cpu_snapshot_section, body.data(), kCpuSnapshotBytes, nullptr))
        << "a section with no context to go into";
    EXPECT_EQ(snapshot_section_bytes(cpu_snapshot_section, nullptr), 0u);
    EXPECT_TRUE(snapshot_section_read(cpu_snapshot_section, body.data(), kCpuSnapshotBytes, &ctx)) << "the same section with r0 zero";
}

// The unaligned-access merges, against their byte-lane meaning on a little-endian R3000:
// LWL/SWL move the bytes from the aligned word's start up to the address into (or out of)
// the register's top bytes; LWR/SWR move the bytes from the address to the word's end
// into (or out of) its low bytes.
u8 byte_of(u32 w, u32 i)
{
    return static_cast<u8>(w >> (8 * i));
}

u32 with_byte(u32 w, u32 i, u8 b)
{
    return (w & ~(0xFFu << (8 * i))) | (u32(b) << (8 * i));
}

u32 lwl_oracle(u32 k, u32 reg, u32 mem)
{
    for (u32 i = 0; i <= k; ++i)
        reg = with_byte(reg, 3 - k + i, byte_of(mem, i));
    return reg;
}

u32 lwr_oracle(u32 k, u32 reg, u32 mem)
{
    for (u32 i = k; i < 4; ++i)
        reg = with_byte(reg, i - k, byte_of(mem, i));
    return reg;
}

u32 swl_oracle(u32 k, u32 reg, u32 mem)
{
    for (u32 i = 0; i <= k; ++i)
        mem = with_byte(mem, i, byte_of(reg, 3 - k + i));
    return mem;
}

u32 swr_oracle(u32 k, u32 reg, u32 mem)
{
    for (u32 i = k; i < 4; ++i)
        mem = with_byte(mem, i, byte_of(reg, i - k));
    return mem;
}

TEST_F(CpuStateTest, UnalignedMergesForEveryByteOffset)
{
    const u32 reg = 0xA1B2C3D4;
    const u32 mem = 0x11223344;
    const u32 base = 0x80004000;
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE("k = " + std::to_string(k));
        EXPECT_EQ(psx_lwl_merge(base + k, reg, mem), lwl_oracle(k, reg, mem));
        EXPECT_EQ(psx_lwr_merge(base + k, reg, mem), lwr_oracle(k, reg, mem));
        EXPECT_EQ(psx_swl_merge(base + k, reg, mem), swl_oracle(k, reg, mem));
        EXPECT_EQ(psx_swr_merge(base + k, reg, mem), swr_oracle(k, reg, mem));
    }
    EXPECT_EQ(psx_lwl_merge(base + 3, reg, mem), mem) << "LWL with k = 3 loads the whole word";
    EXPECT_EQ(psx_swr_merge(base, reg, mem), reg) << "SWR with k = 0 stores the whole register";
}

TEST_F(CpuStateTest, LwrLwlPairLoadsAndSwrSwlPairStoresAnUnalignedWord)
{
    CPUState ctx;
    cpu_state_setup(&ctx);
    for (u32 i = 0; i < 8; ++i)
        g_psx_memory.ram[0x1000 + i] = static_cast<u8>(0x10 + i);
    for (u32 offset = 0; offset < 4; ++offset) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        u32 a = 0x80001000 + offset;
        u32 r = 0xDEADBEEF;
        r = psx_lwr(&ctx, a, r, 8, 0);
        r = psx_lwl(&ctx, a + 3, r, 8, 0);
        u32 expect;
        std::memcpy(&expect, &g_psx_memory.ram[0x1000 + offset], 4);
        EXPECT_EQ(r, expect);
    }
    for (u32 offset = 0; offset < 4; ++offset) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        std::memset(&g_psx_memory.ram[0x2000], 0xCC, 8);
        u32 a = 0x80002000 + offset;
        psx_swr(&ctx, a, 0x44332211);
        psx_swl(&ctx, a + 3, 0x44332211);
        u8 expect[8];
        std::memset(expect, 0xCC, 8);
        const u8 value[4] = {0x11, 0x22, 0x33, 0x44};
        std::memcpy(expect + offset, value, 4);
        EXPECT_EQ(std::memcmp(&g_psx_memory.ram[0x2000], expect, 8), 0)
            << test_support::hex(&g_psx_memory.ram[0x2000], 8);
    }
}

} // namespace
