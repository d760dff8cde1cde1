// The overlay generator (tools/compile_overlays.py) against the interpreter: assembled guest
// functions, one per kind of instruction (guest/gen_kinds.s), are run interpreted, captured
// by the capture module, compiled by the generator into a library in a private cache, and
// then run again natively from the same state with the same inputs; every register, the
// coprocessor and scoreboard state, the data the functions store and the cycles charged
// must be the same.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "guest/gen_kinds.h"
#include "runtime/core/code_pages.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/psx_icache.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_manifest.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/guest_code/pipeline/pipeline_support.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using namespace guest_words;

namespace {

constexpr u32 kStack = 0x801FFF00;
constexpr u32 kData = 0x801F8000;
constexpr u32 kDataBytes = 64;
constexpr u32 kCodeBytes = gen_kinds_kinds_end - gen_kinds_alu_reg;

struct Kind {
    const char* name;
    u32 entry;
};

const Kind kKinds[] = {
    {"alu_reg", gen_kinds_alu_reg}, {"shifts", gen_kinds_shifts},     {"alu_imm", gen_kinds_alu_imm},
    {"muldiv", gen_kinds_muldiv},   {"loads", gen_kinds_loads},       {"stores", gen_kinds_stores},
    {"branches", gen_kinds_branches}, {"loop", gen_kinds_loop},       {"leaf", gen_kinds_leaf},
    {"calls", gen_kinds_calls},     {"cop0", gen_kinds_cop0},         {"cop2", gen_kinds_cop2},
    {"sys", gen_kinds_sys},
};

struct Inputs {
    u32 a0, a1, a2, a3;
};

// Ordinary values, the division corner cases (0x80000000 / -1, x / 0), equal operands with
// shift counts past 31, and sign boundaries.
const Inputs kInputs[] = {
    {0x12345678, 0x9ABCDEF0, 7, 0xFFFFFFFD},
    {0x80000000, 0xFFFFFFFF, 0, 0},
    {5, 5, 0x7FFFFFFF, 33},
    {0xFFFFFFFF, 1, 0xFFFFFF80, 0x80000001},
};

struct Outcome {
    CPUState ctx;
    u64 cycles;
    u64 muldiv_ready, gte_ready;  // relative to the start of the run
    u8 data[kDataBytes];
    u64 interpreted;
};

class OverlayGenerator : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        overlay_loader_reset();
        overlay_capture_reset();
        pipeline::g_game_started = 1;
        root = tmp.path() / "cache";
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        testbios::put_words(gen_kinds_alu_reg, gen_kinds, kCodeBytes / 4);
        dirty_ram_mark_executable_range(gen_kinds_alu_reg & 0x1FFFFFFF, kCodeBytes);
    }

    void TearDown() override
    {
        overlay_loader_reset();
        overlay_capture_reset();
        pipeline::g_game_started = 0;
    }

    void set_data()
    {
        for (u32 i = 0; i < kDataBytes; ++i)
            g_psx_memory.ram[(kData & 0x1FFFFF) + i] = static_cast<u8>(i * 37 + 11);
    }

    void prepare(const Inputs& in)
    {
        std::memset(ctx->gpr, 0, sizeof ctx->gpr);
        ctx->gpr[kRegA0] = in.a0;
        ctx->gpr[kRegA1] = in.a1;
        ctx->gpr[kRegA2] = in.a2;
        ctx->gpr[kRegA3] = in.a3;
        ctx->gpr[16] = kData;
        ctx->gpr[kRegSp] = kStack;
        ctx->gpr[kRegRa] = 0;
        ctx->hi = 0x11111111;
        ctx->lo = 0x22222222;
        set_data();
    }

    Outcome run(u32 entry, const CPUState& start)
    {
        *ctx = start;
        set_data();
        psx_icache_reset();
        psx_cyc_batch_flush();
        const u64 before = psx_get_cycle_count();
        const u64 insns = g_dirty_ram_insns_run;
        psx_dispatch(ctx, entry);
        psx_cyc_batch_flush();
        Outcome o;
        o.ctx = *ctx;
        o.cycles = psx_get_cycle_count() - before;
        o.muldiv_ready = ctx->muldiv_ready_cycle > before ? ctx->muldiv_ready_cycle - before : 0;
        o.gte_ready = ctx->gte_ready_cycle > before ? ctx->gte_ready_cycle - before : 0;
        std::memcpy(o.data, &g_psx_memory.ram[kData & 0x1FFFFF], kDataBytes);
        o.interpreted = g_dirty_ram_insns_run - insns;
        return o;
    }

    // Interprets every kind once (the capture's evidence), captures RAM, runs the generator.
    std::string build_library()
    {
        overlay_loader_set_native_exec(0);
        for (const Kind& k : kKinds) {
            prepare(kInputs[0]);
            psx_dispatch(ctx, k.entry);
        }
        const fs::path captures = tmp.path() / "overlay_captures.json";
        EXPECT_EQ(overlay_capture_set_path(captures.c_str()), 1);
        overlay_capture_set_enabled(1);
        overlay_capture_on_dma(gen_kinds_alu_reg & 0x1FFFFF, kCodeBytes,
                               &g_psx_memory.ram[gen_kinds_alu_reg & 0x1FFFFF]);
        overlay_capture_write_json();
        int status = -1;
        const std::string out = pipeline::run_generator(captures, root, &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    test_support::TempDir tmp;
    fs::path root;
};

std::string describe(const Kind& k, const Inputs& in)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s at 0x%08X with a0=%08X a1=%08X a2=%08X a3=%08X", k.name, k.entry, in.a0, in.a1,
                  in.a2, in.a3);
    return text;
}

void expect_same(const Outcome& n, const Outcome& i, const std::string& where)
{
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(n.ctx.gpr[r], i.ctx.gpr[r]) << where << ": r" << r;
    EXPECT_EQ(n.ctx.pc, i.ctx.pc) << where;
    EXPECT_EQ(n.ctx.hi, i.ctx.hi) << where;
    EXPECT_EQ(n.ctx.lo, i.ctx.lo) << where;
    for (int r = 0; r < 32; ++r) {
        EXPECT_EQ(n.ctx.cop0[r], i.ctx.cop0[r]) << where << ": cop0 r" << r;
        EXPECT_EQ(n.ctx.cop2_data[r], i.ctx.cop2_data[r]) << where << ": cop2 data " << r;
        EXPECT_EQ(n.ctx.cop2_ctrl[r], i.ctx.cop2_ctrl[r]) << where << ": cop2 control " << r;
    }
    for (int r = 0; r < 33; ++r)
        EXPECT_EQ(n.ctx.credit[r], i.ctx.credit[r]) << where << ": credit " << r;
    EXPECT_EQ(n.ctx.credit_reg, i.ctx.credit_reg) << where;
    EXPECT_EQ(n.ctx.last_load_dest, i.ctx.last_load_dest) << where;
    EXPECT_EQ(n.ctx.pending_load_dest, i.ctx.pending_load_dest) << where;
    EXPECT_EQ(n.ctx.pending_load_latency, i.ctx.pending_load_latency) << where;
    EXPECT_EQ(n.muldiv_ready, i.muldiv_ready) << where;
    EXPECT_EQ(n.gte_ready, i.gte_ready) << where;
    EXPECT_EQ(n.cycles, i.cycles) << where;
    EXPECT_EQ(std::memcmp(n.data, i.data, kDataBytes), 0) << where << ": the data block";
}

TEST_F(OverlayGenerator, EveryKindOfInstructionMatchesTheInterpreter)
{
    const std::string out = build_library();
    ASSERT_NE(out.find("PSX_SHARD_PUBLISHED "), std::string::npos) << out;
    ASSERT_NE(out.find("PSX_SHARD_RESULT ok=1 failed=0 skipped=0"), std::string::npos) << out;
    ASSERT_EQ(overlay_loader_init(root.c_str(), pipeline::kGame, pipeline::kHash), 1) << overlay_loader_last_msg();

    for (const Kind& k : kKinds) {
        for (const Inputs& in : kInputs) {
            const std::string where = describe(k, in);
            prepare(in);
            const CPUState start = *ctx;
            overlay_loader_set_native_exec(1);
            run(k.entry, start);  // maps the library on the first call
            const Outcome native = run(k.entry, start);
            overlay_loader_set_native_exec(0);
            const Outcome interp = run(k.entry, start);
            EXPECT_EQ(native.interpreted, 0u) << where << " ran natively";
            EXPECT_GT(interp.interpreted, 0u) << where;
            expect_same(native, interp, where);
        }
    }
}

TEST_F(OverlayGenerator, TheLibraryRefusesAResumePointItDoesNotHave)
{
    build_library();
    ASSERT_EQ(overlay_loader_init(root.c_str(), pipeline::kGame, pipeline::kHash), 1);
    overlay_loader_set_native_exec(1);
    prepare(kInputs[0]);
    psx_dispatch(ctx, gen_kinds_loop);  // maps the library

    // A pc inside the loop function that starts no block: the library refuses it and the
    // interpreter runs the code from there, with the result of the whole function.
    u32 owner = 0, pc = 0;
    u64 count = 0;
    overlay_loader_bad_entry_stats(&owner, &pc, &count);
    const u64 refusals = count;
    prepare(kInputs[0]);
    ctx->gpr[kRegV0] = 0;
    ctx->gpr[8] = 3;
    const u64 insns = g_dirty_ram_insns_run;
    psx_dispatch(ctx, gen_kinds_loop + 12);  // the xor inside the loop body
    EXPECT_GT(g_dirty_ram_insns_run, insns) << "the interpreter ran it";
    overlay_loader_bad_entry_stats(&owner, &pc, &count);
    EXPECT_EQ(count, refusals + 1);
    EXPECT_EQ(pc, gen_kinds_loop + 12);
    EXPECT_EQ(owner, gen_kinds_alu_reg & 0x1FFFFFFF);
}

TEST_F(OverlayGenerator, TheManifestNamesEachFunctionsBytesWithTheirCrc)
{
    build_library();
    std::vector<fs::path> manifests;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (e.path().extension() == ".ranges")
            manifests.push_back(e.path());
        if (e.is_directory()) {
            struct stat st;
            ASSERT_EQ(stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << e.path() << " is private";
        }
    }
    ASSERT_EQ(manifests.size(), 1u);
    ParsedManifest m;
    ASSERT_TRUE(parse_manifest(manifests[0].c_str(), &m));
    EXPECT_TRUE(m.has_pair);
    ASSERT_EQ(m.entries.size(), std::size(kKinds));
    for (const ManifestEntry& e : m.entries) {
        EXPECT_EQ(man_structurally_valid(&e), 1) << std::hex << e.entry;
        EXPECT_EQ(overlay_code_crc(e.range_start, e.range_len, e.nranges), e.crc) << std::hex << e.entry;
        EXPECT_EQ(ranges_delay_slots_hashed(e.range_start, e.range_len, e.nranges), 1) << std::hex << e.entry;
    }
    // The caller's ranges cover the leaf it calls directly.
    for (const ManifestEntry& e : m.entries) {
        if (e.entry != gen_kinds_calls)
            continue;
        bool covers_leaf = false;
        for (int r = 0; r < e.nranges; ++r)
            covers_leaf |= e.range_start[r] <= gen_kinds_leaf && gen_kinds_leaf < e.range_start[r] + e.range_len[r];
        EXPECT_TRUE(covers_leaf);
    }

    // The same capture again: the library is in the cache already.
    int status = -1;
    const std::string again = pipeline::run_generator(tmp.path() / "overlay_captures.json", root, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(again.find("PSX_SHARD_RESULT ok=0 failed=0 skipped=1"), std::string::npos) << again;
    EXPECT_EQ(again.find("PSX_SHARD_PUBLISHED"), std::string::npos) << again;
}

TEST_F(OverlayGenerator, ABadCaptureOrAMissingSettingFailsTheRun)
{
    struct Case {
        const char* name;
        std::string capture;
        std::string extra;
        const char* expect;
    } cases[] = {
        {"not JSON", "[{", "", "PSX_SHARD_RESULT ok=0 failed=1 skipped=0"},
        {"size differs from the bytes", "[{\"load_addr\": \"0x80190000\", \"size\": 8, \"bytes_b64\": \"AAAA\"}]", "",
         "PSX_SHARD_RESULT ok=0 failed=1 skipped=0"},
        {"no game id", "[]", "--game-id ''", "no usable game id"},
        {"a game id that is a path", "[]", "--game-id ../x", "no usable game id"},
    };
    for (const Case& c : cases) {
        const fs::path file = tmp.path() / "bad.json";
        test_support::write_file(file, c.capture.data(), c.capture.size());
        int status = -1;
        const std::string out = pipeline::run_generator(file, root, &status, c.extra);
        EXPECT_NE(status, 0) << c.name;
        EXPECT_NE(out.find(c.expect), std::string::npos) << c.name << ": " << out;
    }
}

} // namespace
