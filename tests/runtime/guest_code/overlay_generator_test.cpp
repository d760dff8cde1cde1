// The overlay generator (tools/compile_overlays.py) against the interpreter: assembled guest
// functions, one per kind of instruction (guest/gen_kinds.s), are run interpreted, captured
// by the capture module, compiled by the generator into a library in a private cache, and
// then run again natively from the same state with the same inputs; every register, the
// coprocessor and scoreboard state, the data the functions store, the last store pc and the
// cycles charged must be the same. So must what a poll of the root counter and GPUSTAT
// reads, and the PGXP shadows the functions leave.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "guest/gen_kinds.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/pgxp.h"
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
// The size runs from alu_reg to the closing label, so alu_reg has to stay the first function in
// the assembled source. It must also be a multiple of four, as SetUp copies it word by word.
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

// Functions that are compiled with the kinds but checked apart: the PGXP moves and the
// device poll.
const u32 kApart[] = {gen_kinds_precise, gen_kinds_poll};

// What one run leaves behind, taken so that a native and an interpreted run can be compared field
// by field. The count of interpreted instructions is not compared between them; it proves which of
// the two ways the code really ran.
struct Outcome {
    CPUState ctx;
    u64 cycles;
    u64 muldiv_ready, gte_ready;  // relative to the start of the run
    u8 data[kDataBytes];
    u64 interpreted;
    u32 last_store_pc;
};

// Each test starts with the assembled functions in guest RAM and an empty cache directory. The
// library comes from build_library, is found by overlay_loader_init and is mapped when a function
// is first dispatched with native execution on. After that run() can execute the same entry either
// way, depending on the native switch.
class OverlayGenerator : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        overlay_loader_reset();
        overlay_capture_reset();
        pipeline::g_game_started = 1;
        gpu_init();
        root = tmp.path() / "cache";
        // Mode 0700 keeps group and others out, which the manifest test also demands of the
        // directories made below this one.
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        testbios::put_words(gen_kinds_alu_reg, gen_kinds, kCodeBytes / 4);
        // The dirty-RAM side works with physical addresses, hence the mask, while put_words takes
        // the address as the guest sees it.
        dirty_ram_mark_executable_range(gen_kinds_alu_reg & 0x1FFFFFFF, kCodeBytes);
    }

    // The PGXP switches are global, and one test turns them on, so they are put back here for the
    // tests that follow.
    void TearDown() override
    {
        overlay_loader_reset();
        overlay_capture_reset();
        pgxp_set_enabled(0);
        pgxp_set_cpu_mode(0);
        pipeline::g_game_started = 0;
    }

    void set_data()
    {
        // The factor 37 is odd, so the 64 bytes are all different: 11, 48, 85 and so on, wrapping
        // at 256. A load or store at the wrong offset therefore shows. Some bytes have the top bit
        // set, such as number 4 with 159, which tells signed from unsigned loads.
        for (u32 i = 0; i < kDataBytes; ++i)
            g_psx_memory.ram[(kData & 0x1FFFFF) + i] = static_cast<u8>(i * 37 + 11);
    }

    // Sets the general registers, HI, LO and the data block, and nothing else in the context. The
    // load scoreboard and the coprocessors keep what the last run left, so callers copy the whole
    // context afterwards and start both runs from that copy.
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
        // HI and LO get values of their own, so a function that wrongly writes them, or fails to,
        // is noticed.
        ctx->hi = 0x11111111;
        ctx->lo = 0x22222222;
        set_data();
    }

    // Runs one function from a given context and measures it. Everything that could make two runs
    // differ is put back first: the context, the data block and the instruction cache. The clock
    // itself keeps running, so times are recorded as differences.
    Outcome run(u32 entry, const CPUState& start)
    {
        *ctx = start;
        set_data();
        // With a warm cache the second of two runs would pay less for its fetches, and the cycle
        // counts could not be compared.
        psx_icache_reset();
        // Cycles still held in the batch belong to earlier work. They are charged before the clock
        // is read, and the batch is flushed again after the run so that the function's own last
        // cycles are counted.
        psx_cyc_batch_flush();
        const u64 before = psx_get_cycle_count();
        const u64 insns = g_dirty_ram_insns_run;
        // Cleared so that a function without stores reports 0 and not the address left by the run
        // before.
        g_debug_last_store_pc = 0;
        psx_dispatch(ctx, entry);
        psx_cyc_batch_flush();
        Outcome o;
        o.ctx = *ctx;
        o.last_store_pc = g_debug_last_store_pc;
        o.cycles = psx_get_cycle_count() - before;
        // The context holds the clock value at which the unit becomes ready, which depends on when
        // the run began. With a start at 1000 and a ready time of 1036 this gives 36. A time
        // already past at the start gives 0, as the subtraction would wrap.
        o.muldiv_ready = ctx->muldiv_ready_cycle > before ? ctx->muldiv_ready_cycle - before : 0;
        o.gte_ready = ctx->gte_ready_cycle > before ? ctx->gte_ready_cycle - before : 0;
        std::memcpy(o.data, &g_psx_memory.ram[kData & 0x1FFFFF], kDataBytes);
        o.interpreted = g_dirty_ram_insns_run - insns;
        return o;
    }

    // Interprets every function once (the capture's evidence), captures RAM, runs the
    // generator.
    std::string build_library()
    {
        // The capture is built from what the interpreter records, so these runs must not go
        // through a library.
        overlay_loader_set_native_exec(0);
        for (const Kind& k : kKinds) {
            prepare(kInputs[0]);
            psx_dispatch(ctx, k.entry);
        }
        // These two are run here as well, or the generator would have no evidence for them and the
        // tests that use them no native code.
        for (u32 entry : kApart) {
            prepare(kInputs[0]);
            psx_dispatch(ctx, entry);
        }
        int status = -1;
        const std::string out = pipeline::capture_and_generate(tmp.path(), root, gen_kinds_alu_reg, kCodeBytes, &status);
        // An ASSERT cannot be used in a function that returns a value. A failure is recorded here
        // and the output is still handed back to the caller.
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    // The library built and its loader set up.
    void load_library()
    {
        const std::string out = build_library();
        // The result counts libraries, not functions: all the functions go into a single one,
        // hence ok=1.
        ASSERT_NE(out.find("PSX_SHARD_RESULT ok=1 failed=0 skipped=0"), std::string::npos) << out;
        ASSERT_EQ(overlay_loader_init(root.c_str(), pipeline::kGame, pipeline::kHash), 1) << overlay_loader_last_msg();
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

// The native outcome comes first and the interpreted one second, so a failure message shows the
// actual value before the expected one. The ready times are taken from the outcome and not from
// the context, where they are absolute and differ from run to run.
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
    // The credit table has 33 entries, one more than there are registers, which is why it has a
    // loop of its own.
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
    EXPECT_EQ(n.last_store_pc, i.last_store_pc) << where << ": the last store pc";
}

TEST_F(OverlayGenerator, EveryKindOfInstructionMatchesTheInterpreter)
{
    const std::string out = build_library();
    ASSERT_NE(out.find("PSX_SHARD_PUBLISHED "), std::string::npos) << out;
    ASSERT_NE(out.find("PSX_SHARD_RESULT ok=1 failed=0 skipped=0"), std::string::npos) << out;
    ASSERT_EQ(overlay_loader_init(root.c_str(), pipeline::kGame, pipeline::kHash), 1) << overlay_loader_last_msg();

    // The 13 kinds with 4 sets of inputs make 52 cases, each run three times from the same saved
    // context. The first run may include the work of mapping the library, so only the second is
    // taken as the native result.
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
            // If the library had been refused, the interpreter would have run both times and the
            // comparison would pass without testing anything. The two counts rule that out.
            EXPECT_EQ(native.interpreted, 0u) << where << " ran natively";
            EXPECT_GT(interp.interpreted, 0u) << where;
            expect_same(native, interp, where);
            // Agreement alone would also hold if both sides recorded the same wrong address, so
            // two kinds are checked against fixed ones. Offset 32 is the ninth instruction of the
            // stores function, and 28 below is the eighth of cop2.
            if (k.entry == gen_kinds_stores) {
                EXPECT_EQ(native.last_store_pc, gen_kinds_stores + 32) << where << ": the store in the jr's slot";
            }
            if (k.entry == gen_kinds_cop2) {
                EXPECT_EQ(native.last_store_pc, gen_kinds_cop2 + 28) << where << ": the SWC2";
            }
        }
    }
}

TEST_F(OverlayGenerator, APollOfTheRootCounterAndGpuStatusSeesTheClockTheInterpreterSees)
{
    load_library();
    // A little before a vertical blank, so that the poll sees GPUSTAT's line flag turn.
    psx_advance_cycles(interrupts_cycles_to_vblank() - 3000);
    prepare(kInputs[0]);
    const CPUState start = *ctx;
    // The poll reads devices, and run() puts back only the context, the data and the cache. The
    // whole machine is saved here and loaded before each run; otherwise the second poll would
    // start after the vertical blank the first one waited for.
    const pipeline::MachineImage before = pipeline::save_machine(ctx);
    auto poll = [&](int native) {
        pipeline::load_machine(ctx, before);
        overlay_loader_set_native_exec(native);
        return run(gen_kinds_poll, start);
    };
    poll(1);  // maps the library
    const Outcome native = poll(1);
    const Outcome interp = poll(0);
    EXPECT_EQ(native.interpreted, 0u) << "the poll ran natively";
    EXPECT_GT(interp.interpreted, 0u);
    expect_same(native, interp, "the poll");

    // What the poll read: the counter from its restart to after the plain instructions,
    // the polls of GPUSTAT until the flag turned, the counter then.
    const u32* r = interp.ctx.gpr;
    // The checks from here on look at the interpreted run only, since expect_same has already
    // shown the native registers to be equal. They make sure the poll really waited, and that the
    // two runs do not merely agree on having read nothing.
    EXPECT_GE(r[3] - r[kRegV0], 20u) << "the counter ran on through the plain instructions";
    EXPECT_GT(r[10], 10u) << "GPUSTAT was polled until the vertical blank";
    EXPECT_NE(r[11], r[9]) << "the line flag turned";
    // The counter restarts a little after the run begins, so it reads somewhat under or around
    // 3000 when the flag turns. The bounds leave room on both sides.
    EXPECT_GT(r[12], 2500u) << "the counter at the vertical blank, about 3000 cycles on";
    EXPECT_LT(r[12], 3200u);
}

TEST_F(OverlayGenerator, NativeCodeFeedsThePgxpHooksAsTheInterpreterDoes)
{
    load_library();
    pgxp_set_cpu_mode(1);
    constexpr u32 kSxy = 0x00640028;  // (40, 100)
    // A copy of the shadows after one run. The flag beside each value says whether it was present
    // and up to date, so a stale shadow counts as none.
    struct Shadows {
        PgxpValue regs[34];
        bool have_reg[34];
        PgxpValue words[4];
        bool have_word[4];
    };
    auto current = [](const PgxpValue& v) { return v.generation == pgxp_test_generation(); };
    auto run_precise = [&](int native) {
        pgxp_set_enabled(0);
        pgxp_set_enabled(1);  // every shadow out of date
        prepare(kInputs[0]);
        // Coprocessor register 14 holds the packed screen position, y in the upper half and x in
        // the lower. It must be set before the context is copied below, because run() starts by
        // loading that copy.
        ctx->cop2_data[14] = kSxy;
        // The precise position is 16.16 fixed point: (40 << 16) | 0x4000 is 40.25 and (100 << 16)
        // | 0xC000 is 100.75. Its whole parts agree with the packed value, and the fractions are
        // what the shadows must carry along.
        pgxp_test_seed_gte_sxy(2, kSxy, (40 << 16) | 0x4000, (100 << 16) | 0xC000, 300, 1);
        overlay_loader_set_native_exec(native);
        const CPUState start = *ctx;
        const Outcome o = run(gen_kinds_precise, start);
        Shadows s{};
        for (u32 reg = 0; reg < 34; ++reg)
            s.have_reg[reg] = pgxp_test_get_gpr(reg, &s.regs[reg]) != 0 && current(s.regs[reg]);
        // The four words are the last 16 bytes of the 64-byte data block, from offset 48.
        for (u32 i = 0; i < 4; ++i)
            s.have_word[i] = pgxp_test_get_word(kData + 48 + 4 * i, &s.words[i]) != 0 && current(s.words[i]);
        return std::make_pair(o, s);
    };
    // The generation is left out of the comparison, as current() has already checked it during the
    // run the shadow belongs to.
    auto same = [](const PgxpValue& a, const PgxpValue& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.flags == b.flags && a.value == b.value;
    };
    run_precise(1);  // maps the library
    const auto [native, native_shadows] = run_precise(1);
    const auto [interp, interp_shadows] = run_precise(0);
    EXPECT_EQ(native.interpreted, 0u);
    expect_same(native, interp, "the precise moves");
    for (u32 reg = 0; reg < 34; ++reg) {
        // Presence is compared before the values: a shadow that only one side has is a failure,
        // and one that neither has needs no further check.
        ASSERT_EQ(native_shadows.have_reg[reg], interp_shadows.have_reg[reg]) << "register " << reg;
        if (interp_shadows.have_reg[reg]) {
            EXPECT_TRUE(same(native_shadows.regs[reg], interp_shadows.regs[reg])) << "register " << reg;
        }
    }
    for (u32 i = 0; i < 4; ++i) {
        ASSERT_EQ(native_shadows.have_word[i], interp_shadows.have_word[i]) << "word " << i;
        if (interp_shadows.have_word[i]) {
            EXPECT_TRUE(same(native_shadows.words[i], interp_shadows.words[i])) << "word " << i;
        }
    }
    // The moves carried the precise position: the copy in t1, the word stored and loaded.
    ASSERT_TRUE(interp_shadows.have_reg[9] && interp_shadows.have_word[0] && interp_shadows.have_reg[10]);
    EXPECT_EQ(interp_shadows.regs[9].x, (40 << 16) | 0x4000);
    EXPECT_EQ(interp_shadows.words[0].y, (100 << 16) | 0xC000);
    // Adding 16 moves the whole part from 40 to 56 and must leave the quarter alone: 40.25 becomes
    // 56.25.
    EXPECT_EQ(interp_shadows.regs[13].x, ((40 + 16) << 16) | 0x4000) << "ADDIU of 16 in CPU mode";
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
    // The statistics keep counting and may not start at zero, so the test remembers the count and
    // looks for an increase of one.
    const u64 refusals = count;
    prepare(kInputs[0]);
    // Entering at offset 12 skips the first three instructions of the function, so the registers
    // the loop body works on are given their values here.
    ctx->gpr[kRegV0] = 0;
    ctx->gpr[8] = 3;
    const u64 insns = g_dirty_ram_insns_run;
    psx_dispatch(ctx, gen_kinds_loop + 12);  // the xor inside the loop body
    EXPECT_GT(g_dirty_ram_insns_run, insns) << "the interpreter ran it";
    overlay_loader_bad_entry_stats(&owner, &pc, &count);
    EXPECT_EQ(count, refusals + 1);
    EXPECT_EQ(pc, gen_kinds_loop + 12);
    // The owner is the physical address at which the library's code begins, that of alu_reg, and
    // not the address of the function that was entered.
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
            // The mask 077 picks out the rights of group and others. A directory with mode 0700
            // passes and one with 0750 fails.
            EXPECT_EQ(st.st_mode & 077, 0u) << e.path() << " is private";
        }
    }
    ASSERT_EQ(manifests.size(), 1u);
    ParsedManifest m;
    ASSERT_TRUE(parse_manifest(manifests[0].c_str(), &m));
    EXPECT_TRUE(m.has_pair);
    // The 13 kinds and the 2 functions checked apart give 15 entries, all in the one manifest.
    ASSERT_EQ(m.entries.size(), std::size(kKinds) + std::size(kApart));
    for (const ManifestEntry& e : m.entries) {
        EXPECT_EQ(man_structurally_valid(&e), 1) << std::hex << e.entry;
        // The CRC is computed afresh over the code now in guest RAM, so this holds only while the
        // functions there are the ones that were captured.
        EXPECT_EQ(overlay_code_crc(e.range_start, e.range_len, e.nranges), e.crc) << std::hex << e.entry;
        EXPECT_EQ(ranges_delay_slots_hashed(e.range_start, e.range_len, e.nranges), 1) << std::hex << e.entry;
    }
    // The caller's ranges cover the leaf it calls directly.
    for (const ManifestEntry& e : m.entries) {
        if (e.entry != gen_kinds_calls)
            continue;
        // The ranges are half open: the start belongs to a range and start + length does not. One
        // range containing the leaf's first address is enough.
        bool covers_leaf = false;
        for (int r = 0; r < e.nranges; ++r)
            covers_leaf |= e.range_start[r] <= gen_kinds_leaf && gen_kinds_leaf < e.range_start[r] + e.range_len[r];
        EXPECT_TRUE(covers_leaf);
    }

    // The same capture again: the library is in the cache already.
    int status = -1;
    // A skipped library counts as success, so the exit status is 0 although ok is 0 too, and
    // nothing is published a second time.
    const std::string again = pipeline::run_generator(tmp.path() / "overlay_captures.json", root, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(again.find("PSX_SHARD_RESULT ok=0 failed=0 skipped=1"), std::string::npos) << again;
    EXPECT_EQ(again.find("PSX_SHARD_PUBLISHED"), std::string::npos) << again;
}

TEST_F(OverlayGenerator, ABadCaptureOrAMissingSettingFailsTheRun)
{
    // Each case breaks one thing. AAAA decodes to three bytes where the size says 8. The cases
    // with a bad setting use an empty list as capture, so that the setting is what fails and not
    // the input.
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
        {"a game.toml that is no TOML", "[]", "--game-toml \"" + (tmp.path() / "broken.toml").string() + "\"",
         "PSX_SHARD_RESULT ok=0 failed=1 skipped=0"},
        {"a widescreen site that is no number", "[]", "--game-toml \"" + (tmp.path() / "sites.toml").string() + "\"",
         "the [widescreen] sites: config field 'widescreen.cull.slti_sites': expected hex string, got 'near 320'"},
    };
    // The first text lacks its closing bracket and cannot be parsed at all. The second is valid
    // TOML, so the failure has to come from the check on the value itself.
    const std::string broken = "[widescreen\n", sites = "[widescreen.cull]\nslti_sites = [\"near 320\"]\n";
    test_support::write_file(tmp.path() / "broken.toml", broken.data(), broken.size());
    test_support::write_file(tmp.path() / "sites.toml", sites.data(), sites.size());
    for (const Case& c : cases) {
        const fs::path file = tmp.path() / "bad.json";
        test_support::write_file(file, c.capture.data(), c.capture.size());
        int status = -1;
        const std::string out = pipeline::run_generator(file, root, &status, c.extra);
        // The status starts at -1 and would pass this check even if the generator had never run.
        // The search for the expected message in its output closes that gap.
        EXPECT_NE(status, 0) << c.name;
        EXPECT_NE(out.find(c.expect), std::string::npos) << c.name << ": " << out;
    }
}

} // namespace
