// The thread, context and restore traces over a real loopback socket: the scheduler's
// context save and restore through a thread control block reach the thread-event trace and
// the context ring, with the saved register set read back from the block.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_thread_traces.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/served_machine.h"
#include "tests/support/test_support.h"

namespace {

using namespace testbios;

class DebugThreads : public ServedMachine {};

// A0 is register 4, s0 is 16 and ra is 31, so the fill below makes a swapped register visible:
// each value names its own register number.
TEST_F(DebugThreads, AContextSwitchIsTracedWithTheSavedRegisters)
{
    install_threads({0x800C2000, 0x801FF000, 1}, {0x800C2100, 0x801FE000, 2});
    EXPECT_EQ(ask("thread_trace_clear"), "{\"id\":1,\"ok\":true}\n");
    // The context ring is not cleared here, so its total is later checked relative to this count.
    // Take it before the save and restore below.
    const u64 ring_before = g_sched_context_ring.sequence();
    for (u32 r = 1; r < 32; ++r)
        ctx->gpr[r] = 0x1000 + r;
    // Has to follow the loop, which would otherwise leave 0x101D in the stack pointer.
    ctx->gpr[29] = 0x801FF0F0;
    // The resume address given here comes back twice in the trace, as saved_pc and, for a save, in
    // the target_tcb field.
    psx_save_context_to_tcb(ctx, kTcbA, 0x800C2030);  // thread A leaves
    psx_restore_context_from_tcb(ctx, kTcbB);          // thread B resumes
    const std::string all = ask("thread_trace");
    EXPECT_TRUE(contains(all, "\"total\":2,\"available\":2,\"entries\":[{\"seq\":0,\"kind\":1,\"name\":\"save\","
                              "\"current_tcb\":\"0x00000E00\",\"target_tcb\":\"0x800C2030\",\"current_state\":\"0x00004000\","))
        << all.substr(0, 300);
    EXPECT_TRUE(contains(all, "{\"seq\":1,\"kind\":2,\"name\":\"restore\",\"current_tcb\":\"0x00000EC0\",")) << all;
    // The filter takes the block address as a hex string and leaves one of the two entries, the
    // one with seq 1.
    EXPECT_TRUE(contains(ask("thread_trace", ",\"tcb\":\"0xEC0\""), "\"emitted\":1,")) << "the restore of block B";
    // The save names block A; its saved registers are the ones just stored.
    const std::string saved = ask("thread_trace", ",\"kind\":1");
    EXPECT_TRUE(contains(saved, "\"saved_a0\":\"0x00001004\",\"saved_a1\":\"0x00001005\",\"saved_a2\":\"0x00001006\","
                                "\"saved_a3\":\"0x00001007\",\"saved_s0\":\"0x00001010\",\"saved_s1\":\"0x00001011\","
                                "\"saved_s2\":\"0x00001012\",\"saved_s3\":\"0x00001013\",\"saved_sp\":\"0x801FF0F0\","
                                "\"saved_ra\":\"0x0000101F\",\"saved_pc\":\"0x800C2030\","))
        << saved;
    EXPECT_TRUE(contains(saved, "\"emitted\":1,\"oldest_seq\":0}")) << saved;
    // The kind is sent as a string here and as a number above; both forms are accepted.
    const std::string restored = ask("thread_trace", ",\"kind\":\"2\",\"newest\":1");
    EXPECT_TRUE(contains(restored, "\"name\":\"restore\",")) << restored;
    // This sp is the second value given to install_threads for thread B, so the entry shows the
    // register after the block was loaded.
    EXPECT_TRUE(contains(restored, "\"sp\":\"0x801FE000\"")) << "thread B's stack after the restore: " << restored;
    // A count of zero is honoured as an empty list, not taken as a missing argument.
    EXPECT_TRUE(contains(ask("thread_trace", ",\"count\":0"), "\"entries\":[],\"emitted\":0,"));

    const std::string ctxring = ask("thread_ctx_ring", ",\"count\":2");
    EXPECT_TRUE(contains(ctxring, "\"total\":" + std::to_string(ring_before + 2) + ",")) << ctxring;
    // Sequence and frame numbers are left open, since they depend on what ran before; the order,
    // save and then restore, is fixed. The dot does not match a newline, so both entries must sit
    // on one line.
    EXPECT_TRUE(std::regex_search(ctxring, std::regex(R"re(\{"seq":\d+,"frame":\d+,"op":"save","tcb":"0x[0-9A-F]{8}","resume_pc":"0x800C2030","sp":"0x801FF0F0",.*\},\{"seq":\d+,"frame":\d+,"op":"restore",.*"sp":"0x801FE000",.*\}\]\}\n\n)re")))
        << ctxring;

    EXPECT_EQ(ask("restore_trace_window"), "{\"id\":1,\"ok\":false,\"error\":\"missing byte_seq\"}\n");
    // The arguments are kind, target and jmp in that order, while the reply prints jmp before
    // target.
    debug_server_log_restore_event(1, 0x80012000, 2);
    const std::string restore = ask("restore_trace");
    EXPECT_TRUE(contains(restore, "{\"seq\":0,\"kind\":1,\"name\":\"restore_escape\",\"jmp\":\"0x00000002\",\"target\":\"0x80012000\","))
        << restore;
    // The window reaches back 8 from position 5, past zero, and the request is still answered.
    EXPECT_TRUE(contains(ask("restore_trace_window", ",\"byte_seq\":5,\"before\":8"), "\"byte_seq\":5,\"entries\":["));
    EXPECT_EQ(ask("restore_trace_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("restore_trace"), "\"total\":0,"));
    EXPECT_EQ(ask("probe_trace"), "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[\n]}\n\n");
    EXPECT_EQ(ask("probe_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(std::regex_match(ask("sp_ring", ",\"count\":1"), std::regex(R"(\{"id":1,"ok":true,"total":\d+,"entries":\[.*\]\}\n)")));
}

TEST_F(DebugThreads, SavedRegistersBesideTheThreadsPreviousOnes)
{
    install_threads({0x800C2000, 0x801FF000, 1}, {0x800C2100, 0x801FE000, 2});
    EXPECT_EQ(ask("sreg_trace_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("sreg_trace_find"), "{\"id\":1,\"ok\":true,\"found\":false,\"total\":0,\"entries\":[]}\n");
    ctx->gpr[29] = 0x801FF0F0;
    // RAM is indexed from zero, so stack address 0x801FF0F0 becomes offset 0x1FF0F0. The byte at
    // sp + 0x10 is the lowest of its little-endian word, which gives stk10 the value 0x000000AB.
    g_psx_memory.ram[0x1FF0F0 + 0x10] = 0xAB;  // a stack word the entry copies
    // Thread A saves three times; its s0/s1 go 1,2 -> 0,0 (the corruption to find) -> 5,6.
    const u32 s01[3][2] = {{1, 2}, {0, 0}, {5, 6}};
    for (const auto& v : s01) {
        ctx->gpr[16] = v[0];
        ctx->gpr[17] = v[1];
        psx_save_context_to_tcb(ctx, kTcbA, 0x800C2030);
    }
    // Register 17 still holds 6, so block B's entry, seq 3, has s0 = 9 and s1 = 6.
    ctx->gpr[16] = 9;
    psx_save_context_to_tcb(ctx, kTcbB, 0x800C2134);
    EXPECT_EQ(ask("sreg_trace_stats"), "{\"id\":1,\"ok\":true,\"total\":4,\"available\":4,\"capacity\":262144}\n");
    // The filter narrows the entries but not the totals: total stays 4 while emitted is 3.
    const std::string dump = ask("sreg_trace_dump", ",\"tcb\":\"0xE00\"");
    EXPECT_TRUE(contains(dump, "\"total\":4,\"available\":4,\"oldest_seq\":0,\"entries\":[{\"seq\":0,\"tcb\":\"0x00000E00\",")) << dump.substr(0, 200);
    // The quote before s0 matters: seq 2 has prev_s0 and prev_s1 at zero, and without it those
    // fields would match too.
    EXPECT_TRUE(contains(dump, "{\"seq\":1,\"tcb\":\"0x00000E00\",\"func\":\"0x00000000\",\"ra\":") &&
                contains(dump, "\"s0\":\"0x00000000\",\"s1\":\"0x00000000\","))
        << dump;
    EXPECT_TRUE(contains(dump, "\"prev_s0\":\"0x00000001\",\"prev_s1\":\"0x00000002\",")) << "the thread's previous save: " << dump;
    EXPECT_TRUE(contains(dump, "\"stk10\":\"0x000000AB\",")) << dump;
    EXPECT_TRUE(contains(dump, "\"reason\":1}],\"emitted\":3}")) << "block B's save is filtered out: " << dump;
    // The first save with s0 = s1 = 0 (outside a yield entry point, so yield_only 0).
    const std::string found = ask("sreg_trace_find", ",\"yield_only\":0,\"window\":200");
    EXPECT_TRUE(contains(found, "\"found\":true,\"match_seq\":1,\"match_frame\":0,\"entries\":[{\"seq\":0,")) << found;
    // Seq 3 belongs to block B, so the window is not limited to the matching thread.
    EXPECT_TRUE(contains(found, "{\"seq\":3,")) << "the window reaches the newest entry";
    // Leaving yield_only out restricts the search to yield entry points, so the same zero pair is
    // not found.
    EXPECT_TRUE(contains(ask("sreg_trace_find"), "\"found\":false,\"entries\":[]}")) << "none at a yield entry";
    // With zero set to 0 the pair need not be zero, and newest picks seq 3 over the earlier
    // entries.
    EXPECT_TRUE(contains(ask("sreg_trace_find", ",\"yield_only\":0,\"zero\":0,\"newest\":1"), "\"match_seq\":3,"));
}

TEST(DebugThreadKinds, NamesOfTheKinds)
{
    EXPECT_STREQ(thread_kind_name(1), "save");
    EXPECT_STREQ(thread_kind_name(33), "deferred_switch_stale");
    // Numbers 14 and 25 are gaps inside the range of kinds; they give a printable name, not a null
    // pointer.
    EXPECT_STREQ(thread_kind_name(14), "unknown");
    EXPECT_STREQ(thread_kind_name(25), "unknown");
}

} // namespace
