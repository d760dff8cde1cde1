// The whole overlay pipeline on the real machine: a code module built by the mipsel cross
// compiler (guest/frame_overlay.c) is put into RAM by a CD-ROM DMA and called every frame
// by a translated game routine. It runs interpreted, the autocapture tick captures it, the
// code provider starts the generator as a child process, the library it publishes is
// prepared off the guest thread and registered at a frame's poll, it is compared with the
// interpreter in the shadow until trusted, and then runs natively. Guest RAM ends equal to
// a run that interprets every frame, and a snapshot taken while it runs natively continues
// identically after it is loaded. A second module (guest/poll_overlay.c) polls a root
// counter and GPUSTAT: run natively and interpreted from one state, it reads the same
// values, cycle for cycle.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "guest/frame_overlay.h"
#include "guest/poll_overlay.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/code_provider.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/overlay_backend.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/platform/host_time.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/guest_code/pipeline/pipeline_support.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using namespace kit;
using pipeline::has;

namespace {

constexpr u32 kState = 0x801F0000;
constexpr u32 kStateWords = 25;
constexpr u32 kStack = 0x801FFF00;
constexpr u32 kOverlay = guest_words::frame_overlay_address;
constexpr u32 kOverlayBytes = sizeof guest_words::frame_overlay;
constexpr u32 kCaller = 0x800C4000;
constexpr u32 kPollState = 0x801E0000;
constexpr u32 kPollStateWords = 8;
constexpr u32 kPoll = guest_words::poll_overlay_address;
constexpr u32 kPollBytes = sizeof guest_words::poll_overlay;
constexpr u32 kPollCaller = 0x800C4100;

} // namespace

// The game's per-frame call of the module: frame_step(), a0 = the module's state record.
GAME_ROUTINE(800C4000, 8, 0x800C4014)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -8);
        OP(sw, RA, SP, 4);
        OP(lui, A0, kState >> 16);
        JAL(guest_words::frame_overlay_ovl_frame, OP(nop));
    RESUME(0x800C4014)
        OP(lw, RA, SP, 4);
        JR(RA, OP(addiu, SP, SP, 8));
    ROUTINE_END
}

// The game's per-frame call of the polling module: poll_frame(), a0 = its state record.
GAME_ROUTINE(800C4100, 8, 0x800C4114)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -8);
        OP(sw, RA, SP, 4);
        OP(lui, A0, kPollState >> 16);
        JAL(guest_words::poll_overlay_poll_frame, OP(nop));
    RESUME(0x800C4114)
        OP(lw, RA, SP, 4);
        JR(RA, OP(addiu, SP, SP, 8));
    ROUTINE_END
}

namespace {

// A CD-ROM DMA block as the DMA controller moves it: the capture sees the destination
// before the block overwrites it, every word goes over the bus and marks its page as
// holding code placed at run time, and the capture keeps the finished block.
void cd_dma(u32 address, const u32* words, u32 count)
{
    const u32 phys = address & 0x1FFFFF;
    overlay_capture_before_dma(phys, count * 4);
    for (u32 i = 0; i < count; ++i) {
        psx_write_word(phys + 4 * i, words[i]);
        dirty_ram_mark_executable_range(phys + 4 * i, 4);
    }
    overlay_capture_on_dma(phys, count * 4, memory_get_ram_ptr() + phys);
}

std::vector<u32> state_words(u32 address = kState, u32 words = kStateWords)
{
    std::vector<u32> out(words);
    std::memcpy(out.data(), memory_get_ram_ptr() + (address & 0x1FFFFF), words * 4);
    return out;
}

void seed_state()
{
    for (u32 i = 0; i < kStateWords; ++i)
        testbios::put_word(kState + 4 * i, i * 0x01010101u + 0x5A);
}

struct Counters {
    u64 native = 0, interpreted = 0;
    int registered = 0;
    u64 comparisons = 0, divergences = 0;
};

Counters counters()
{
    Counters c;
    overlay_loader_get_counters(nullptr, nullptr, nullptr, &c.native, &c.interpreted, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
    c.registered = overlay_loader_registered_count();
    overlay_loader_get_shadow_summary(&c.comparisons, &c.divergences, nullptr);
    return c;
}

class OverlayPipeline : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        overlay_loader_reset();
        overlay_capture_reset();
        autocompile_reset();
        s_frame_count = 0;
        judged.clear();
        pipeline::g_game_started = 1;
        gpu_init();
        root = tmp.path() / "cache";
        captures = tmp.path() / "overlay_captures.json";
    }

    void TearDown() override
    {
        autocompile_shutdown();
        overlay_autocapture_shutdown();
        overlay_capture_wait_pending();
        autocompile_reset();
        overlay_capture_reset();
        overlay_loader_reset();
        pipeline::g_game_started = 0;
    }

    // The frontend's overlay set-up, in its order; with diff on, a library's functions are
    // compared with the interpreter in the shadow until trusted.
    void start_pipeline(bool diff = true)
    {
        ASSERT_EQ(overlay_capture_set_path(captures.c_str()), 1);
        overlay_capture_set_enabled(1);
        overlay_capture_configure_history(0, nullptr, pipeline::kGame);
        ASSERT_EQ(overlay_loader_init(root.c_str(), pipeline::kGame, pipeline::kHash), 1) << overlay_loader_last_msg();
        overlay_autocapture_set_enabled(0);
        const int gcc_ok = autocompile_toolchain_available() ? 1 : 0;
        const int backend = overlay_backend_resolve(nullptr, gcc_ok);
        ASSERT_EQ(autocompile_set_cache_paths(root.c_str(), captures.c_str()), 1);
        ASSERT_EQ(autocompile_configure(pipeline::generator_command(root).c_str(), DZ_REPO_ROOT), 1);
        EXPECT_EQ(autocompile_degraded_reason(), nullptr) << autocompile_degraded_reason();
        overlay_autocapture_set_enabled(1);
        EXPECT_STREQ(overlay_backend_name(backend), gcc_ok ? "gcc" : "tcc");
        code_provider_init(nullptr, gcc_ok);
        overlay_loader_set_diff_mode(diff ? 1 : 0);
    }

    // One guest frame: the game's call of the module, then the host frame's overlay work.
    void frame()
    {
        ctx->gpr[kRegSp] = kStack;
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, caller);
        ++s_frame_count;
        overlay_autocapture_tick();
        const CodeProvider* provider = code_provider_active();
        const bool was_busy = provider->busy != nullptr && provider->busy();
        if (provider->poll != nullptr)
            provider->poll();
        const bool busy = provider->busy != nullptr && provider->busy();
        if (was_busy && !busy)
            judged.push_back(pipeline::status_json());
        if (busy)
            host_sleep_ns(5 * 1000000);  // the child compiles: let wall time pass
    }

    // Frames until the condition holds, or until 90 s of wall time have passed; the number run.
    template <class Condition>
    u32 frames_until(Condition done)
    {
        u32 n = 0;
        const int64_t deadline = host_mono_ns() + 90ll * 1000000000;
        while (!done() && host_mono_ns() < deadline) {
            frame();
            ++n;
        }
        return n;
    }

    test_support::TempDir tmp;
    fs::path root, captures;
    // The translated routine each frame calls.
    u32 caller = kCaller;
    // The status at the poll that judged each run, in order.
    std::vector<std::string> judged;
};

TEST_F(OverlayPipeline, ACodeModuleLoadedByCdDmaEndsUpRunningNatively)
{
    start_pipeline();
    seed_state();
    cd_dma(kOverlay, guest_words::frame_overlay, kOverlayBytes / 4);
    EXPECT_EQ(overlay_capture_count(), 1) << "the DMA block is kept";

    // Interpreted until the tick has seen enough work and the generator has delivered.
    u32 frames = frames_until([] { return counters().registered > 0; });
    std::string status = pipeline::status_json();
    ASSERT_GT(counters().registered, 0) << "after " << frames << " frames: " << status;
    EXPECT_GE(frames, 120u) << "the first sample waits 120 frames";
    u32 triggers = 0;
    overlay_autocapture_get_status(nullptr, &triggers, nullptr);
    EXPECT_EQ(triggers, 1u);
    EXPECT_TRUE(fs::exists(captures));
    EXPECT_TRUE(fs::is_directory(captures.string() + ".d"));

    // Shadow comparisons until trusted, then native.
    for (int i = 0; i < 64; ++i)
        frame();
    frames += 64;
    const Counters mid = counters();
    EXPECT_GE(mid.comparisons, 32u);
    std::vector<char> shadow(16384);
    overlay_loader_dump_shadow(shadow.data(), shadow.size());
    EXPECT_EQ(mid.divergences, 0u) << "the generated code matched the interpreter: " << shadow.data();
    ASSERT_GT(mid.native, 0u) << status;

    const u64 insns = g_dirty_ram_insns_run;
    for (int i = 0; i < 16; ++i)
        frame();
    frames += 16;
    EXPECT_EQ(g_dirty_ram_insns_run, insns) << "every frame ran natively";
    EXPECT_GT(counters().native, mid.native);

    // Let the run finish so the generator's result is judged. The status holds the last run's
    // result, and a later sample can capture the code again (it ran interpreted while it was
    // being compiled and in the shadow), so each run's status is read as it is judged.
    frames += frames_until([&] { return !judged.empty() && !autocompile_busy(); });
    ASSERT_FALSE(judged.empty()) << pipeline::status_json();
    EXPECT_TRUE(has(judged[0], "\"runs\":1,")) << judged[0];
    EXPECT_TRUE(has(judged[0], "\"shard_ok\":1,\"shard_fail\":0,")) << "the run that compiled it: " << judged[0];
    EXPECT_TRUE(has(judged[0], "\"consecutive_fails\":0,")) << judged[0];
    for (size_t i = 1; i < judged.size(); ++i) {
        EXPECT_TRUE(has(judged[i], "\"shard_fail\":0,")) << "run " << i + 1 << ": " << judged[i];
        EXPECT_TRUE(has(judged[i], "\"consecutive_fails\":0,")) << "run " << i + 1 << ": " << judged[i];
    }
    const std::vector<u32> native_result = state_words();
    EXPECT_EQ(native_result[0], 0x5Au + frames) << "the module ran once per frame";

    // The same frames interpreted from the same start give the same guest RAM.
    overlay_loader_set_native_exec(0);
    seed_state();
    const u64 before = g_dirty_ram_insns_run;
    for (u32 i = 0; i < frames; ++i) {
        ctx->gpr[kRegSp] = kStack;
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, kCaller);
    }
    EXPECT_GT(g_dirty_ram_insns_run, before);
    EXPECT_EQ(state_words(), native_result);
}

TEST_F(OverlayPipeline, ASnapshotTakenWhileNativeContinuesIdenticallyAfterLoading)
{
    start_pipeline();
    seed_state();
    cd_dma(kOverlay, guest_words::frame_overlay, kOverlayBytes / 4);
    frames_until([] { return counters().native > 0; });
    ASSERT_GT(counters().native, 0u);
    frames_until([] { return !autocompile_busy(); });
    EXPECT_FALSE(autocompile_busy());

    const pipeline::MachineImage snapshot = pipeline::save_machine(ctx);
    const u64 native_at_snapshot = counters().native;
    for (int i = 0; i < 10; ++i)
        frame();
    const std::vector<u32> first = state_words();
    const CPUState first_ctx = *ctx;
    EXPECT_GE(counters().native, native_at_snapshot + 10);

    pipeline::load_machine(ctx, snapshot);
    EXPECT_NE(state_words(), first) << "the snapshot holds the earlier state";
    const u64 insns = g_dirty_ram_insns_run;
    const u64 native_before = counters().native;
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(state_words(), first);
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(ctx->gpr[r], first_ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(ctx->hi, first_ctx.hi);
    EXPECT_EQ(ctx->lo, first_ctx.lo);
    EXPECT_EQ(g_dirty_ram_insns_run, insns) << "still native after the load";
    EXPECT_GE(counters().native, native_before + 10);
}

TEST_F(OverlayPipeline, ADevicePollingModuleReadsTheSameClockNativelyAsInterpreted)
{
    // Code that reads a device is never compared in the shadow: it runs natively as soon
    // as its library is registered.
    start_pipeline(false);
    caller = kPollCaller;
    for (u32 i = 0; i < kPollStateWords; ++i)
        testbios::put_word(kPollState + 4 * i, 0);
    cd_dma(kPoll, guest_words::poll_overlay, kPollBytes / 4);
    frames_until([] { return counters().native > 0; });
    ASSERT_GT(counters().native, 0u) << pipeline::status_json();
    frames_until([] { return !autocompile_busy(); });

    // Calls a little before a vertical blank each, so that every call sees GPUSTAT's line
    // flag turn: natively, then from the same state interpreted.
    const pipeline::MachineImage before = pipeline::save_machine(ctx);
    auto calls = [&](int native, u64* cycles, u64* interpreted) {
        pipeline::load_machine(ctx, before);
        overlay_loader_set_native_exec(native);
        const u64 start = psx_get_cycle_count(), insns = g_dirty_ram_insns_run;
        std::vector<std::vector<u32>> seen;
        for (int i = 0; i < 12; ++i) {
            const u32 to_blank = interrupts_cycles_to_vblank();
            if (to_blank > 400)
                psx_advance_cycles(to_blank - 400);
            ctx->gpr[kRegSp] = kStack;
            ctx->gpr[kRegRa] = 0;
            psx_dispatch(ctx, kPollCaller);
            seen.push_back(state_words(kPollState, kPollStateWords));
        }
        psx_cyc_batch_flush();
        *cycles = psx_get_cycle_count() - start;
        *interpreted = g_dirty_ram_insns_run - insns;
        return seen;
    };
    u64 native_cycles = 0, native_insns = 0, interp_cycles = 0, interp_insns = 0;
    const auto native = calls(1, &native_cycles, &native_insns);
    const auto interp = calls(0, &interp_cycles, &interp_insns);
    EXPECT_EQ(native_insns, 0u) << "every call ran natively";
    EXPECT_GT(interp_insns, 0u);
    EXPECT_EQ(native_cycles, interp_cycles);
    ASSERT_EQ(native.size(), interp.size());
    for (size_t i = 0; i < native.size(); ++i)
        EXPECT_EQ(native[i], interp[i]) << "call " << i;
    // What each call saw: the counter on after the arithmetic, the flag turning after
    // some polls, about 400 cycles after the restart.
    for (const std::vector<u32>& s : interp) {
        EXPECT_GT(s[1], 10u);
        EXPECT_GT(s[3], 2u);
        EXPECT_LT(s[3], 4096u) << "the line flag turned";
        EXPECT_GT(s[2], 300u);
        EXPECT_LT(s[2], 500u);
    }
}

} // namespace
