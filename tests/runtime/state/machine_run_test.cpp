// Machine state while a guest program runs: a deterministic program built with the mipsel
// cross compiler runs through the scheduler of the real core (the deterministic one), with
// a short frame so a thousand frames take little time; the GPU's vertical blank calls a
// host frame of the test's own that drives the self-check, the rewind and the slots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_selfcheck.h"
#include "runtime/state/savestate.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/runtime/state/container_decoder.h"
#include "tests/runtime/state/state_rig.h"
#include "tests/support/test_support.h"
#include "runtime/diag/trace/diag_entries.h"

namespace {

constexpr uint32_t kFrameCycles = 20000;
constexpr uint32_t kFrameLimit = 4000;

struct GuestRun {
    GuestProgram program;
    uint32_t frames = 0;
    std::function<bool(GuestRun&)> on_frame;  // true: stop the program
};
GuestRun* s_run = nullptr;

uint32_t guest_word(uint32_t address)
{
    uint32_t v = 0;
    std::memcpy(&v, &g_psx_memory.ram[address & kRamMask], 4);
    return v;
}

void host_frame()
{
    GuestRun& r = *s_run;
    ++r.frames;
    psx_rewind_note_frame();
    psx_selfcheck_finish_frame(0);
    psx_selfcheck_flush_load();
    if ((r.on_frame && r.on_frame(r)) || r.frames >= kFrameLimit) {
        const uint32_t one = 1;
        std::memcpy(&g_psx_memory.ram[r.program.symbol("stop") & kRamMask], &one, 4);
    }
}

class MachineRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = state_rig::boot();
        // The game counts as started from the first frame (the function-entry trace is
        // not part of this machine).
        g_machine_hooks.fntrace_is_game_started = [] { return 1; };
        g_diag_entries.fntrace_is_game_started = [] { return 1; };
        vblank_cycles = kFrameCycles;
        run.program = load_guest_program("state_probe");
        psx_set_vblank_present(host_frame);
        s_run = &run;
    }
    void TearDown() override
    {
        psx_set_vblank_present(nullptr);
        g_machine_hooks.fntrace_is_game_started = machine_hooks_none().fntrace_is_game_started;
        g_diag_entries.fntrace_is_game_started = diag_entries_real().fntrace_is_game_started;
        psx_selfcheck_reset_for_tests();
        psx_rewind_reset_for_tests();
        savestate_reset_for_tests();
        for (const char* v : {"PSX_RB_SELFCHECK", "PSX_RB_SELFCHECK_SPAN", "PSX_RB_SELFCHECK_FAULT"})
            unsetenv(v);
        s_run = nullptr;
    }
    // Runs main until the host frame stops it; the program's exit status is its passes.
    void run_program()
    {
        ctx->gpr[28] = run.program.gp;
        testbios::run(run.program.symbol("main"), 0x801FFF00, 0);
    }
    uint32_t passes() { return guest_word(run.program.symbol("passes")); }

    CPUState* ctx = nullptr;
    GuestRun run;
};

std::string run_logged(const std::function<void()>& body)
{
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(MachineRun, TheSelfCheckPassesADeterministicProgram)
{
    setenv("PSX_RB_SELFCHECK", "1", 1);
    setenv("PSX_RB_SELFCHECK_SPAN", "8", 1);
    const std::string log = run_logged([&] {
        psx_selfcheck_init(ctx, state_rig::kBios, state_rig::kEntry);
        run.on_frame = [](GuestRun&) { return psx_selfcheck_windows_passed() + psx_selfcheck_windows_failed() > 0; };
        run_program();
    });
    EXPECT_TRUE(contains(log, "durezavor: selfcheck enabled interval=600 span=8 fault=0 prime=1")) << log;
    EXPECT_TRUE(contains(log, "durezavor: selfcheck win#1 snap boundary=")) << log;
    EXPECT_TRUE(contains(log, "ambient-prime begin")) << log;
    EXPECT_TRUE(contains(log, "durezavor: selfcheck win#1 PASS warm-resim(#2vs#3) 8/8; cold(#1vs#2) mismatched=0/8; "))
        << log;
    EXPECT_FALSE(contains(log, "DIVERGE")) << log;
    EXPECT_EQ(psx_selfcheck_windows_passed(), 1u);
    EXPECT_GE(run.frames, 900u) << "the first window opens at frame 900";
}

TEST_F(MachineRun, AnInjectedFaultIsOneColdMismatchInRam)
{
    setenv("PSX_RB_SELFCHECK", "1", 1);
    setenv("PSX_RB_SELFCHECK_SPAN", "8", 1);
    setenv("PSX_RB_SELFCHECK_FAULT", "1", 1);
    const std::string log = run_logged([&] {
        psx_selfcheck_init(ctx, state_rig::kBios, state_rig::kEntry);
        run.on_frame = [](GuestRun&) { return psx_selfcheck_windows_passed() + psx_selfcheck_windows_failed() > 0; };
        run_program();
    });
    EXPECT_TRUE(contains(log, "durezavor: selfcheck win#1 fault injected idx=4\n")) << log;
    EXPECT_TRUE(contains(log, "durezavor: selfcheck win#1 COLD idx=4 parts=ram raw_pc=")) << log;
    EXPECT_TRUE(contains(log, "durezavor: selfcheck win#1 PASS warm-resim(#2vs#3) 8/8; cold(#1vs#2) mismatched=1/8; "))
        << log;
}

TEST_F(MachineRun, SelfCheckSettingsAreClamped)
{
    struct Case {
        const char* name;
        const char* value;
        const char* expect;
    } cases[] = {
        {"PSX_RB_SELFCHECK_INTERVAL", "50", "interval=120 "},
        {"PSX_RB_SELFCHECK_INTERVAL", "2000000", "interval=1000000 "},
        {"PSX_RB_SELFCHECK_SPAN", "2", "span=4 "},
        {"PSX_RB_SELFCHECK_SPAN", "500", "span=120 "},
        {"PSX_RB_SELFCHECK_PRIME", "9", "prime=4 "},
        {"PSX_RB_SELFCHECK_PRIME", "0", "prime=0 "},
        {"PSX_RB_SELFCHECK_MASH_RATE", "0", "rate=1 "},
        {"PSX_RB_SELFCHECK_MASH_RATE", "150", "rate=100 "},
        {"PSX_RB_SELFCHECK_MASH_SEED", "0", "seed=1\n"},
        {"PSX_RB_SELFCHECK_SPAN", "", "span=32 "},
    };
    setenv("PSX_RB_SELFCHECK", "1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        psx_selfcheck_reset_for_tests();
        setenv(c.name, c.value, 1);
        const std::string log = run_logged([&] { psx_selfcheck_init(ctx, state_rig::kBios, state_rig::kEntry); });
        unsetenv(c.name);
        EXPECT_TRUE(contains(log, c.expect)) << log;
        EXPECT_EQ(psx_selfcheck_enabled(), 1);
    }
    psx_selfcheck_reset_for_tests();
    setenv("PSX_RB_SELFCHECK", "0", 1);
    EXPECT_EQ(run_logged([&] { psx_selfcheck_init(ctx, state_rig::kBios, state_rig::kEntry); }), "");
    EXPECT_EQ(psx_selfcheck_enabled(), 0);
}

TEST_F(MachineRun, MashInputPressesAtMostThreeButtonsAndStart)
{
    setenv("PSX_RB_SELFCHECK", "1", 1);
    setenv("PSX_RB_SELFCHECK_MASH", "1", 1);
    run_logged([&] { psx_selfcheck_init(ctx, state_rig::kBios, state_rig::kEntry); });
    unsetenv("PSX_RB_SELFCHECK_MASH");
    uint16_t previous = 0xFFFF;
    int changes = 0, pressed_frames = 0;
    for (int frame = 0; frame < 600; ++frame) {
        uint16_t word = 0;
        ASSERT_EQ(psx_selfcheck_mash_override(&word), 1);
        uint16_t again = 0;
        psx_selfcheck_mash_override(&again);
        ASSERT_EQ(again, word) << "the same frame keeps its word";
        const uint16_t pressed = uint16_t(~word);
        EXPECT_LE(__builtin_popcount(pressed & ~0x0008u), 3) << frame;
        EXPECT_EQ(pressed & 0x0007u, 0u) << "Select, L3 and R3 are never pressed";
        pressed_frames += pressed != 0;
        changes += word != previous;
        previous = word;
        psx_selfcheck_finish_frame(1);  // hold-off: no window opens
    }
    EXPECT_GT(changes, 100);
    EXPECT_GT(pressed_frames, 300) << "the default rate presses on most frames";
}

TEST_F(MachineRun, RewindCapturesAndStepsBack)
{
    psx_rewind_set_enabled(1);
    psx_rewind_set_interval(4);
    psx_rewind_set_depth(50);
    run_logged([] { psx_rewind_configure(state_rig::kBios, state_rig::kEntry); });
    ASSERT_EQ(psx_rewind_enabled(), 1);
    int stage = 0, picked = 0;
    uint32_t tick = 0, passes_then = 0, count_then = 0;
    bool checked = false;
    const std::string log = run_logged([&] {
        run.on_frame = [&](GuestRun& r) {
            if (stage == 0 && r.frames >= 200 && psx_rewind_count() >= 6) {
                count_then = uint32_t(psx_rewind_count());
                passes_then = passes();
                EXPECT_EQ(psx_rewind_toggle(), 1);
                EXPECT_EQ(psx_rewind_is_open(), 1);
                psx_rewind_move(-3);
                picked = psx_rewind_selected();
                tick = psx_rewind_entry_tick(picked);
                EXPECT_EQ(psx_rewind_accept(), 1);
                stage = 1;
                return false;
            }
            if (stage == 1 && psx_rewind_frame() > tick + 1) {
                EXPECT_FALSE(r.frames > 3000) << "no restore";
                return r.frames > 3000;
            }
            if (stage == 1) {
                // The first frame after the restore counts on from the loaded tick.
                EXPECT_EQ(psx_rewind_frame(), tick + 1);
                EXPECT_EQ(psx_rewind_count(), picked + 1) << "the newer snapshots are gone";
                EXPECT_LT(passes(), passes_then) << "the program went back in time";
                checked = true;
                return true;
            }
            return false;
        };
        run_program();
    });
    EXPECT_TRUE(checked) << log;
    EXPECT_GE(count_then, 6u);
    EXPECT_TRUE(contains(log, "savestate: load_timing")) << log;
}

TEST_F(MachineRun, ASaveThenALoadOfTheSlotResumesWhereTheSaveWasTaken)
{
    test_support::TempDir dir;
    savestate_configure((dir / "states").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0);
    int stage = 0;
    uint32_t saved_passes = 0, passes_then = 0, saved_frame = 0;
    bool checked = false;
    const std::string log = run_logged([&] {
        run.on_frame = [&](GuestRun& r) {
            if (stage == 0 && r.frames == 50) {
                EXPECT_EQ(savestate_request_save(2), 1);
                stage = 1;
            } else if (stage == 1 && !savestate_pending()) {
                saved_frame = r.frames;
                stage = 2;
            } else if (stage == 2 && r.frames == saved_frame + 100) {
                char path[600];
                EXPECT_EQ(savestate_slot_path(2, path, sizeof path), 1);
                const container::Decoded d = container::decode(test_support::read_file(path));
                EXPECT_TRUE(d.ok) << d.error;
                const container::Section* ram = d.ok ? d.find(2) : nullptr;
                if (ram)
                    std::memcpy(&saved_passes, &ram->body[r.program.symbol("passes") & kRamMask], 4);
                uint32_t thumb[128 * 96];
                EXPECT_EQ(savestate_read_thumb(2, thumb, 128, 96), 1);
                passes_then = passes();
                EXPECT_EQ(savestate_request_load(2), 1);
                stage = 3;
            } else if (stage == 3 && !savestate_pending()) {
                EXPECT_EQ(savestate_take_load_completed(), 1);
                EXPECT_GE(passes(), saved_passes);
                EXPECT_LT(passes(), passes_then);
                checked = true;
                return true;
            }
            return false;
        };
        run_program();
    });
    EXPECT_TRUE(checked) << log;
    EXPECT_TRUE(contains(log, "savestate: SAVED slot 2 @ pc=0x")) << log;
    EXPECT_TRUE(contains(log, "savestate: LOADED slot 2 -> resuming pc=0x")) << log;
    char status[256];
    savestate_status_json(status, sizeof status);
    EXPECT_STREQ(status, "\"generation\":2,\"pending\":0,\"last_ok\":1,\"last_op\":\"load\",\"last_slot\":2");
}

} // namespace
