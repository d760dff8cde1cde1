// CPU traps and unresolved dispatch: the jump stubs followed in place (instruction words
// made by the mipsel assembler), the fail-fast stop and its alternative, the misaligned
// target report, the traps of BIOS code (BREAK, overflow, address error) with their crash
// files, and the bail ledger and return-address tripwire.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "guest/dispatch_stubs.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/traps.h"
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"

using namespace kit;

// ---- BIOS code that traps ----

BIOS_ROUTINE(KitTest, 1FC01000, 2)
{
    // The NOP puts the BREAK at the second word, so the reported PC, 0xBFC01004, must be the
    // instruction's own address and not the routine's start.
    ROUTINE_BEGIN
        OP(nop);
        OP(brk, 0x1C00);
        LEAVE_AS_IS();  // never reached: BREAK does not return
    ROUTINE_END
}

// LI takes two words here (LUI and ORI), so the ADDI is the third instruction, at offset 8, and
// the routine's count is 5 with the JR and its delay slot. 0x7FFFFFFF + 1 leaves the signed range,
// which ADDI traps on and ADDIU would not.
BIOS_ROUTINE(KitTest, 1FC01100, 5)
{
    ROUTINE_BEGIN
        LI(T0, 0x7FFFFFFF);
        OP(addi, T0, T0, 1);
        JR(RA, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(KitTest, 1FC01200, 5)
{
    // T0 is 0x80000000, the smallest signed word, so taking 1 from it overflows downwards. The
    // constant 1 is built with ADDIU, which cannot trap, so that the SUB at offset 8 is the
    // instruction that does.
    ROUTINE_BEGIN
        OP(lui, T0, 0x8000);
        OP(addiu, T1, ZERO, 1);
        OP(sub, T2, T0, T1);
        JR(RA, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(KitTest, 1FC01300, 5)
{
    // 0x80010002 is even but not a multiple of 4, which is enough to make a word load an address
    // error. A halfword load from there would be aligned.
    ROUTINE_BEGIN
        LI(T0, 0x80010002);
        OP(lw, T1, T0, 0);
        JR(RA, OP(nop));
    ROUTINE_END
}

namespace {

using namespace testbios;
using test_support::read_file;

// The crash file is written by the death test's child process, so this is read in the parent after
// EXPECT_EXIT has returned. It finds the file only if the test made the directory current
// beforehand.
std::string crash_text(const test_support::TempDir& dir)
{
    auto bytes = read_file(dir / "psx_crash.txt");
    return std::string(bytes.begin(), bytes.end());
}

class Traps : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // The fast style forks at the statement itself, so the child inherits the registers and
        // guest memory that the test has just prepared. A re-executed child would have to build
        // them again.
        GTEST_FLAG_SET(death_test_style, "fast");
        // The length is passed in words, hence the division of the byte size by 4.
        put_words(guest_words::dispatch_stubs_address, guest_words::dispatch_stubs,
                  sizeof guest_words::dispatch_stubs / 4);
    }
    test_support::TempDir dir;
};

TEST_F(Traps, FollowsTheJumpStubsTheAssemblerMakes)
{
    using namespace guest_words;
    // The expected addresses tell the two immediates apart. ADDIU sign-extends: 0x80010000 - 4
    // gives 0x8000FFFC. ORI zero-extends: 0x80010000 | 0x8004 gives 0x80018004, where a
    // sign-extended add would give 0x80008004. The table cases select an entry with a0, so index 1
    // with the load's offset reaches the same target as index 2 without it.
    struct Case {
        const char* what;
        u32 address;
        u32 a0, t3;
        u32 next_pc;
    } cases[] = {
        {"j", dispatch_stubs_j_stub, 0, 0, 0x80030040},
        {"jr t3", dispatch_stubs_jr_stub, 0, 0x80050000, 0x80050000},
        {"addiu t2 / jr t2 / addiu t1", dispatch_stubs_addiu_jr_stub, 0, 0, 0x40},
        {"lui / addiu -4 / jr", dispatch_stubs_lui_addiu_stub, 0, 0, 0x8000FFFC},
        {"lui / ori / jr", dispatch_stubs_lui_ori_stub, 0, 0, 0x80018004},
        {"jump table, index 2", dispatch_stubs_table_stub, 2, 0, 0x80040200},
        {"jump table, index 0", dispatch_stubs_table_stub, 0, 0, 0x80040000},
        // The load's own offset is part of the address it reads: entry 1 + 1.
        {"jump table with a load offset", dispatch_stubs_table_offset_stub, 1, 0, 0x80040200},
    };
    for (const Case& c : cases) {
        ctx->gpr[A0] = c.a0;
        ctx->gpr[T3] = c.t3;
        // T1 is cleared for each case because the third stub leaves a value in it, which would
        // otherwise still be there in the cases after it.
        ctx->gpr[T1] = 0;
        // No case expects 0xDEAD, so a dispatch that returns without setting pc fails the
        // comparison.
        ctx->pc = 0xDEAD;
        psx_unknown_dispatch(ctx, c.address, c.address & 0x1FFFFFFF);
        EXPECT_EQ(ctx->pc, c.next_pc) << c.what;
    }
    EXPECT_EQ(ctx->gpr[T1], 0u) << "only the ADDIU stub's delay slot sets a register";
    ctx->gpr[T1] = 0;
    // This second run of the stub checks its delay slot: following the JR must also carry out the
    // ADDIU behind it, which leaves 0x59 in T1.
    psx_unknown_dispatch(ctx, dispatch_stubs_addiu_jr_stub, dispatch_stubs_addiu_jr_stub & 0x1FFFFFFF);
    EXPECT_EQ(ctx->gpr[T1], 0x59u);
    EXPECT_TRUE(ddoubles::unknown.empty()) << "a followed stub is not an unresolved transfer";
}

TEST_F(Traps, EndsQuietlyAtZeroAndAtTheSilentEndAddress)
{
    // pc starts nonzero so that the 0 expected below must have been written by the call. A pc of 0
    // is how a dispatch ends.
    ctx->pc = 0xDEAD;
    psx_unknown_dispatch(ctx, 0, 0);
    EXPECT_EQ(ctx->pc, 0u);
    ctx->pc = 0xDEAD;
    psx_unknown_dispatch(ctx, 0x80000E10, 0xE10);
    EXPECT_EQ(ctx->pc, 0u);
    // The exception sentinel outside a handler is decoded like any stub.
    put_word(kExceptionSentinel, 0x08000000 | (0x80030040 >> 2 & 0x03FFFFFF));
    // The word stored there is 0x0800C010: the J opcode with 0x80030040 >> 2, cut to 26 bits, as
    // its field. A J carries only the low 28 bits of its target, so the leading 8 of the expected
    // pc comes from the address of the jump.
    psx_unknown_dispatch(ctx, kExceptionSentinel, kExceptionSentinel & 0x1FFFFFFF);
    EXPECT_EQ(ctx->pc, 0x80030040u);
    EXPECT_TRUE(ddoubles::unknown.empty());
    EXPECT_EQ(psx_is_dispatchable(0), 0);
    EXPECT_EQ(psx_is_dispatchable(kExceptionSentinel), 0);
    // The word right after the sentinel can be dispatched to, so the exclusion covers that one
    // address and not a range.
    EXPECT_EQ(psx_is_dispatchable(kExceptionSentinel + 4), 1);
}

TEST_F(Traps, AnUnresolvableTransferStopsTheMachineByDefault)
{
    // The crash file goes to the current directory under a fixed name, so the test moves into its
    // own temporary directory first. The forked child inherits it.
    test_support::ScopedCwd cwd(dir.path());
    const u32 at = guest_words::dispatch_stubs_unresolvable;
    ctx->gpr[RA] = 0x800C1234;
    ctx->gpr[A0] = 0x11;
    ctx->gpr[A1] = 0x22;
    char first_line[200];
    // This line is used twice: as the pattern looked for in the child's stderr and as the start of
    // the crash file's first line. It holds no regex metacharacters, so it matches literally.
    std::snprintf(first_line, sizeof first_line,
                  "FAIL-FAST unknown dispatch: addr=0x%08X phys=0x%08X ra=0x800C1234 a0=0x00000011 a1=0x00000022", at,
                  at & 0x1FFFFFFF);
    EXPECT_EXIT(psx_dispatch(ctx, at), ::testing::ExitedWithCode(1), first_line);
    std::string text = crash_text(dir);
    EXPECT_EQ(text.substr(0, text.find('\n')), std::string(first_line) + " — see psx_last_run_report.json");
    EXPECT_NE(text.find("PSX_FAIL_FAST_UNKNOWN_DISPATCH=0"), std::string::npos);
}

// The fail-fast switch is read once: these run in a fresh copy of the test program, which
// reports through its exit status.
TEST(TrapsFailFastOff, AnUnresolvableTransferIsRecordedAndEndsTheDispatch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH", "0", 1);
    // Without the fixture the statement must boot its own machine and load the stubs. It folds its
    // checks into the exit status, 0 or 2, because a failed EXPECT inside the child would not fail
    // the parent's test.
    EXPECT_EXIT(
        {
            CPUState* c = boot();
            put_words(guest_words::dispatch_stubs_address, guest_words::dispatch_stubs,
                      sizeof guest_words::dispatch_stubs / 4);
            c->gpr[RA] = 0x800C1234;
            c->pc = 0xDEAD;
            psx_unknown_dispatch(c, guest_words::dispatch_stubs_unresolvable,
                                 guest_words::dispatch_stubs_unresolvable & 0x1FFFFFFF);
            bool ok = c->pc == 0 && ddoubles::unknown.size() == 1 &&
                      ddoubles::unknown[0].address == guest_words::dispatch_stubs_unresolvable &&
                      ddoubles::unknown[0].ra == 0x800C1234 && ddoubles::crash_dumps.empty();
            std::exit(ok ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    // The variable is removed so that it does not reach the tests that expect the default.
    unsetenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH");
}

TEST(TrapsFailFastOff, AMisalignedTargetStopsTheMachineAnyway)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The switch is off here too, yet exit status 1 is expected: it governs aligned targets that
    // cannot be resolved, and not 0x80020002, whose low two bits are 2.
    setenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH", "0", 1);
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    EXPECT_EXIT(
        {
            CPUState* c = boot();
            put_word(0x80060000, 0x80020002);  // a word equal to the bad target
            c->gpr[RA] = 0x800C1234;
            psx_dispatch(c, 0x80020002);
        },
        ::testing::ExitedWithCode(1), "DISPATCH FATAL: misaligned target 0x80020002");
    unsetenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH");
}

// A kernel call whose table entry names no routine is said to be one, whether the word
// there is misaligned (always fatal) or an address where nothing can run.
TEST_F(Traps, AnUnroutedKernelCallIsNamed)
{
    test_support::ScopedCwd cwd(dir.path());
    // The kernel has to be installed before the two entries are replaced. Entries are 4 bytes each
    // and t1 holds the function number, so function 2 is read at offset 8 and function 4 at offset
    // 16.
    install_kernel();
    put_word(kB0Table + 4 * 2, 0xB0B00002);
    put_word(kB0Table + 4 * 4, 0xB0B00004);
    ctx->gpr[T1] = 2;
    EXPECT_EXIT(psx_dispatch(ctx, 0xB0), ::testing::ExitedWithCode(1),
                "DISPATCH FATAL: kernel call B0:02h has no routine: its table entry holds 0xB0B00002, where no code "
                "can be\n  aligned form: 0xB0B00000");
    // 0xB0B00004 is aligned, so this call gets past the alignment check and ends in the fail-fast
    // report. Its physical form drops the top three bits: 0xB0B00004 & 0x1FFFFFFF is 0x10B00004.
    ctx->gpr[T1] = 4;
    ctx->gpr[RA] = 0x800C1234;
    EXPECT_EXIT(psx_dispatch(ctx, 0xB0), ::testing::ExitedWithCode(1),
                "FAIL-FAST unknown dispatch: kernel call B0:04h has no routine: its table entry holds 0xB0B00004; "
                "addr=0xB0B00004 phys=0x10B00004 ra=0x800C1234");
    // A target some code computed is no kernel call, whatever t1 holds.
    ctx->gpr[T1] = 2;
    EXPECT_EXIT(psx_dispatch(ctx, 0x80020002), ::testing::ExitedWithCode(1),
                "DISPATCH FATAL: misaligned target 0x80020002");
}

TEST_F(Traps, TheMisalignedTargetReportShowsTheRegistersTheDispatchTailAndWhereRamHoldsTheTarget)
{
    // The two planted words must both be listed, in address order. No word is planted for the
    // aligned form 0x80020000, whose scan must say so. The dispatch tail has one entry because the
    // child makes a single dispatch.
    test_support::ScopedCwd cwd(dir.path());
    put_word(0x80060000, 0x80020002);
    put_word(0x80060010, 0x80020002);
    ctx->gpr[RA] = 0x800C1234;
    ctx->gpr[V0] = 0x0000BEEF;
    EXPECT_EXIT(psx_dispatch(ctx, 0x80020002), ::testing::ExitedWithCode(1), "misaligned target 0x80020002");
    std::string text = crash_text(dir);
    const char* expected_parts[] = {
        "DISPATCH FATAL: misaligned target 0x80020002\n  aligned form: 0x80020000\n  physical:     0x00020002\n",
        "  $ra:          0x800C1234\n",
        "  $v0:          0x0000BEEF\n",
        "\n  dispatch_tail (last 1 of 1):\n    [  0] 0x80020002\n",
        "\n  RAM scan for 0x80020002:\n    RAM[0x80060000] = 0x80020002\n    RAM[0x80060010] = 0x80020002\n",
        "\n  RAM scan for 0x80020000:\n    (not found in 2MB PSX RAM)\n",
    };
    for (const char* part : expected_parts)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
}

TEST_F(Traps, BiosTrapsWriteTheCrashFileAndStop)
{
    test_support::ScopedCwd cwd(dir.path());
    // The table has eleven words, so offset 40 is entry 10 and the mask at 0x800DFF0C, offset 44,
    // is the word right behind it. The first and last entries are set to show that the report
    // covers both ends.
    put_word(0x800DFEE0, 0x80011111);  // the game's callback table, shown by the address error
    put_word(0x800DFEE0 + 40, 0x8001AAAA);
    put_word(0x800DFF0C, 0x0000000D);
    ctx->gpr[RA] = 0x800C5678;
    ctx->gpr[S2] = 0x52;
    struct Case {
        u32 pc;
        const char* report;
    } cases[] = {
        {0xBFC01000, "BREAK @ PC=0xBFC01004, code=0x01C00\n"},
        {0xBFC01100, "OVERFLOW @ PC=0xBFC01108\n"},
        {0xBFC01200, "OVERFLOW @ PC=0xBFC01208\n"},
        {0xBFC01300,
         "ADEL: addr=0x80010002 PC=0xBFC01308 ra=0x800C5678 v0=0x00000000 a0=0x00000000 t9=0x00000000 (hit #1)\n"
         "  Callback table at 0x800DFEE0: [0]=0x80011111 [1]=0x00000000 [2]=0x00000000 [3]=0x00000000 "
         "[4]=0x00000000 [5]=0x00000000 [6]=0x00000000 [7]=0x00000000 [8]=0x00000000 [9]=0x00000000 "
         "[10]=0x8001AAAA\n"
         "  Mask=0x0000000D s0=0x00000000 s1=0x00000000 s2=0x00000052\n"},
    };
    // Each child starts from the parent's unchanged state, which is why the address error is hit
    // 1. The old file is removed first so that a child that writes none cannot pass on the
    // previous case's report.
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "psx_crash.txt");
        EXPECT_EXIT(psx_dispatch(ctx, c.pc), ::testing::ExitedWithCode(1), "durezavor: fatal: ");
        EXPECT_EQ(crash_text(dir), c.report);
    }
}

// ---- Bail ledger and tripwire ----

TEST_F(Traps, TheBailLedgerProbesSixteenSlotsFromTheHomeSlot)
{
    constexpr u32 kWild = 0x800C0000;
    // This repeats the ledger's hash, so the two must change together. The mask works as a
    // remainder only for a power of two. Both 0x80010000 and 0x800C0000 end in sixteen zero bits,
    // so for a ledger of at most 65,536 slots the home slot is 0.
    auto home = [](u32 ra, u32 wild) { return ((ra * 0x9E3779B1u) ^ (wild * 0x9E37u)) & (kBailLedgerSlots - 1); };
    const u32 target = home(0x80010000, kWild);
    std::vector<u32> ras;
    // One more key than the probe length is gathered, all with the same home slot. The first
    // sixteen fill the slots from there on, and the last finds no free one.
    for (u32 ra = 0x80010000; ras.size() < kBailProbe + 1; ra += 4)
        if (home(ra, kWild) == target)
            ras.push_back(ra);
    for (u32 ra : ras)
        psx_bail_record(ra, 0x1000, kWild, 0x801FFF00);
    psx_bail_record(ras[3], 0x1000, kWild, 0x801FFF00);  // a repeat

    for (u32 i = 0; i < kBailProbe; ++i) {
        const PsxBailSlot& slot = psx_bail_ledger_slot(target + i);
        EXPECT_TRUE(slot.used) << "slot " << i;
        EXPECT_EQ(slot.site_ra, ras[i]) << "slot " << i;
    }
    EXPECT_EQ(psx_bail_ledger_slot(target).hits, 2u) << "the seventeenth key is counted on the home slot";
    EXPECT_EQ(psx_bail_ledger_slot(target + 3).hits, 2u);
    EXPECT_EQ(g_bail_first_site_ra, ras[0]) << "the first bail is latched";

    u32 site_ra = 0, wild = 0, unique = 0;
    u64 hits = 0;
    psx_bail_ledger_top(&site_ra, &wild, nullptr, nullptr, &hits, &unique);
    // The home slot and the fourth slot tie at 2 hits, one through the overflowing key and one
    // through the repeat; the earlier slot wins.
    EXPECT_EQ(site_ra, ras[0]) << "the first slot with the most hits";
    EXPECT_EQ(wild, kWild);
    EXPECT_EQ(hits, 2u);
    // Seventeen different keys were recorded, but the one that found no slot is not in this count.
    EXPECT_EQ(unique, kBailProbe);

    psx_bail_ledger_reset();
    psx_bail_ledger_top(&site_ra, nullptr, nullptr, nullptr, &hits, &unique);
    EXPECT_EQ(site_ra, 0u);
    EXPECT_EQ(hits, 0u);
}

TEST_F(Traps, TheTripwireLatchesTheFirstReturnAddressOfOne)
{
    // The latch is a global that outlives a test, so it is opened before and after.
    g_ra_tw_latched = 0;
    ctx->gpr[RA] = 1;
    psx_ra_tripwire(ctx, 1, 0x800C0000, 7);
    EXPECT_EQ(g_ra_tw_latched, 0u) << "ra was 1 already";
    ctx->gpr[SP] = 0x801FFE00;
    // The tripwire fires on a change: ra is 1 now and the previous value passed in was not. The
    // second call meets the same condition but must leave the first one's site, pc and previous ra
    // in place.
    psx_ra_tripwire(ctx, 0x800C1234, 0x800C2000, 3);
    psx_ra_tripwire(ctx, 0x800C5555, 0x800C3000, 4);
    EXPECT_EQ(g_ra_tw_latched, 1u);
    EXPECT_EQ(g_ra_tw_site, 3u);
    EXPECT_EQ(g_ra_tw_prev_ra, 0x800C1234u);
    EXPECT_EQ(g_ra_tw_pc, 0x800C2000u);
    EXPECT_EQ(g_ra_tw_sp, 0x801FFE00u);
    g_ra_tw_latched = 0;
}

} // namespace
