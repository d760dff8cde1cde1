// The instruction-cache flush and the four-word copy.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/machine/interrupts.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kSr = 12;
constexpr u32 kV0 = 2, kV1 = 3, kA2 = 6, kA3 = 7, kT0 = 8, kT5 = 13;

class CacheFlush : public ::testing::Test {
protected:
    BiosMachine m;
};

TEST_F(CacheFlush, InvalidatesEveryLineWithTheCacheIsolatedAndRestoresSr)
{
    // Each word under the cache's address range holds its own address, so a store that slips
    // through to RAM shows which one it hit. The pattern is written once, before the loop, so the
    // later passes check it too.
    for (u32 a = 0; a < kICacheBytes; a += 4)
        m.put_word(a, 0xC0DE0000 | a);
    std::set<u32> isolated_stores;
    u32 other_stores = 0;
    // Sorts the stores made during the flush: zero words below the cache size with the isolate bit
    // set count as invalidations, and anything else that is not the cache-control register counts
    // as stray.
    m.on_store = [&](u32 address, u32 value, u32 width) {
        if (address < kICacheBytes && value == 0 && width == 4 && (m.ctx->cop0[kSr] & virezazi::kSrIsolateCache))
            isolated_stores.insert(address);
        else if (address != kCacheControl)
            ++other_stores;
    };
    const u32 srs[] = {0x40000401, 0x00000000, 0x10000404};
    for (u32 sr : srs) {
        SCOPED_TRACE(sr);
        isolated_stores.clear();
        other_stores = 0;
        m.ctx->cop0[kSr] = sr;
        for (u32 i = 1; i < 32; ++i)
            m.r[i] = 0x22220000 + i;
        // Set after the fill loop, which also overwrites sp and ra.
        m.r[29] = kStack;
        m.r[31] = kSentinel;
        u32 before[32];
        for (u32 i = 0; i < 32; ++i)
            before[i] = m.r[i];
        ASSERT_EQ(m.run(kCacheFlush), End::Returned);
        EXPECT_EQ(m.ctx->cop0[kSr], sr) << "SR as before the call";
        EXPECT_EQ(isolated_stores.size(), kICacheBytes / kICacheLine) << "a zero word at every line";
        EXPECT_EQ(*isolated_stores.rbegin(), kICacheBytes - kICacheLine);
        EXPECT_EQ(other_stores, 0u);
        for (u32 a = 0; a < kICacheBytes; a += 4)
            ASSERT_EQ(m.word(a), 0xC0DE0000 | a) << std::hex << "RAM at 0x" << a << " reached by an isolated store";
        u32 after[32];
        for (u32 i = 0; i < 32; ++i)
            after[i] = m.r[i];
        u32 t0_t5 = 0;
        for (u32 i = kT0; i <= kT5; ++i)
            t0_t5 |= 1u << i;
        EXPECT_EQ(changed_registers(before, after) & ~t0_t5, 0u) << "only t0-t5 change";
        EXPECT_EQ(m.r[kV0], before[kV0]) << "v0 unchanged";
    }
    // The write list is not cleared between passes, so it holds two entries for each of the three
    // SR values.
    const DeviceWrite invalidate{kCacheControl, kCacheControlInvalidate, 4};
    const DeviceWrite normal{kCacheControl, kCacheControlNormal, 4};
    EXPECT_EQ(m.device_writes(), (std::vector<DeviceWrite>{invalidate, normal, invalidate, normal, invalidate, normal}))
        << "the cache-control register, set for the invalidation and back, once per flush";
}

TEST_F(CacheFlush, TakesNoInterruptWhileTheCacheIsIsolated)
{
    // The interrupt is raised before the call and so is pending during the whole flush; an EPC
    // equal to the return address shows it was taken only after the routine had finished.
    m.arm_vblank_probe();
    psx_irq_raise(kIrqLineVblank, 0);
    ASSERT_EQ(m.call(kCacheFlush), End::Returned);
    ASSERT_TRUE(m.probe_taken());
    EXPECT_EQ(m.probe_epc(), kSentinel) << "the pending interrupt waits for the return";
    EXPECT_EQ(m.probe_deliveries(), 1u);
}

class FourWordCopy : public ::testing::Test {
protected:
    BiosMachine m;
    static constexpr u32 kSource = 0x80100000;
};

TEST_F(FourWordCopy, CopiesForwardWordByWord)
{
    struct Case {
        const char* what;
        u32 destination_offset;
        std::vector<u32> after;  // the six words from the source on
    };
    // The overlapping cases pin down the order of loads and stores. One word above, word 0 lands
    // in word 1 before word 1 is read, so A0 spreads through words 1-4; loading all four words
    // first would leave A0 A0 A1 A2 A3 A5 instead.
    const Case cases[] = {
        {"apart", 0x40, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}},
        {"onto itself", 0, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}},
        {"one word above repeats the first word", 4, {0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA5}},
        {"two words above", 8, {0xA0, 0xA1, 0xA0, 0xA1, 0xA0, 0xA1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled for each case because the overlapping copies change the source. Words from 6 on
        // start at 0xB6, so the separate destination (words 16-19) holds 0xC0-0xC3 and cannot pass
        // without a copy.
        for (u32 i = 0; i < 0x20; ++i)
            m.put_word(kSource + 4 * i, 0xA0 + (i < 6 ? i : 0x10 + i));
        ASSERT_EQ(m.call(kFourWordCopy, {kSource, kSource + c.destination_offset}), End::Returned);
        EXPECT_EQ(m.r[kV0], 16u) << "the final offset";
        for (u32 i = 0; i < 6; ++i)
            EXPECT_EQ(m.word(kSource + 4 * i), c.after[i]) << "word " << i;
        if (c.destination_offset == 0x40) {
            for (u32 i = 0; i < 4; ++i)
                EXPECT_EQ(m.word(kSource + 0x40 + 4 * i), 0xA0 + i) << "destination word " << i;
        }
    }
}

TEST_F(FourWordCopy, ChangesOnlyV0V1A2A3)
{
    for (u32 i = 1; i < 32; ++i)
        m.r[i] = 0x33330000 + i;
    u32 before[32];
    for (u32 i = 0; i < 32; ++i)
        before[i] = m.r[i];
    m.r[4] = kSource;
    m.r[5] = kSource + 0x40;
    m.r[29] = kStack;
    m.r[31] = kSentinel;
    before[4] = m.r[4];
    before[5] = m.r[5];
    before[29] = m.r[29];
    before[31] = m.r[31];
    ASSERT_EQ(m.run(kFourWordCopy), End::Returned);
    u32 after[32];
    for (u32 i = 0; i < 32; ++i)
        after[i] = m.r[i];
    // An exact match: all four registers must end up different from their fill values, and the
    // argument registers a0 and a1 must survive.
    EXPECT_EQ(changed_registers(before, after), (1u << kV0) | (1u << kV1) | (1u << kA2) | (1u << kA3));
}

} // namespace
