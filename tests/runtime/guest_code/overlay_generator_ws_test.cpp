// The overlay generator's widescreen sites against the interpreter's: one game.toml names a
// site of every kind in guest/ws_sites.s and switches the automatic detection on; the
// runtime's reader loads it and the start-up's hand-over gives it to the widescreen engine,
// the generator reads the same file. The functions then run natively and interpreted from
// the same state under several widescreen settings, and every register, the data they
// store and the cycles charged must be the same, widened or not.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/widescreen_handoff.h"
#include "guest/ws_sites.h"
#include "runtime/config/config_loader.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/widescreen/ws_engine.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/guest_code/pipeline/pipeline_support.h"
#include "tests/runtime/widescreen/ws_test_support.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using namespace guest_words;

namespace {

constexpr u32 kData = 0x80070000;
constexpr u32 kDataBytes = 0x200;
constexpr u32 kForward = 0x1F800100;
constexpr u32 kCodeBytes = sizeof ws_sites;

u32 site_word(u32 address)
{
    return ws_sites[(address - ws_sites_address) / 4];
}

std::string hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08X\"", v);
    return text;
}

// Every site of ws_sites.s, given in the forms game.toml allows: KSEG0 and KUSEG
// addresses, with and without the 0x.
std::string sites_toml(bool auto_backdrop)
{
    auto kuseg = [](u32 a) {
        char text[16];
        std::snprintf(text, sizeof text, "\"%X\"", a & 0x1FFFFFFF);
        return std::string(text);
    };
    std::string t = "[game]\nid = \"" + std::string(pipeline::kGame) +
                    "\"\nname = \"Sites\"\nexe = \"game.exe\"\nload_address = \"80010000\"\n"
                    "entry_pc = \"80010000\"\ntext_size = \"1000\"\nstack_base = \"801FFFF0\"\n\n"
                    "[dezedurira]\nseeds = \"seeds.txt\"\n\n[widescreen]\nfull_2d = true\n";
    t += "signed_x_bound = [{ address = " + hex(ws_sites_x_bound_site) +
         ", expected = " + hex(site_word(ws_sites_x_bound_site)) + " }]\n\n";
    t += "[widescreen.cull]\n";
    t += "negsub_sites = [" + kuseg(ws_sites_negsub_site) + "]\n";
    t += "slti_sites = [" + hex(ws_sites_slti_site) + ", " + kuseg(ws_sites_slti_site_2) + "]\n";
    t += "slti_lower_sites = [" + hex(ws_sites_slti_lower_site) + "]\n";
    t += "bias_sites = [" + hex(ws_sites_bias_site) + "]\n";
    t += "range_sites = [" + hex(ws_sites_range_site) + "]\n";
    t += "vxrange_sites = [" + hex(ws_sites_vxrange_site) + "]\n";
    t += "depth_sites = [" + hex(ws_sites_depth_site) + "]\n";
    t += "plane_nx_sites = [" + hex(ws_sites_plane_nx_site) + "]\n";
    t += "xclip_load_sites = [" + hex(ws_sites_xclip_site) + "]\n";
    t += "activation_guard_pixels = 7\n";
    t += "auto_screen_x = true\n";
    t += std::string("auto_backdrop = ") + (auto_backdrop ? "true" : "false") + "\n";
    // The second keep site expects the first one's word: the game's code there differs.
    t += "keep = [{ address = " + hex(ws_sites_keep_site) + ", expected = " + hex(site_word(ws_sites_keep_site)) +
         ", result = 0 }, { address = " + hex(ws_sites_keep_site_2) + ", expected = " +
         hex(site_word(ws_sites_keep_site)) + ", result = 0 }]\n";
    t += "angle = [{ address = " + hex(ws_sites_angle_site) + ", expected = " + hex(site_word(ws_sites_angle_site)) +
         " }]\n\n";
    // The cone: the object pointer in a0, its position (x, z, y) in a1-a3, the camera looking
    // along +z.
    t += "[widescreen.cull.aspect_cone]\nforward_addr = " + hex(kForward) +
         "\nobject_type_offset = 0\nobject_reg = 4\nx_reg = 5\nz_reg = 6\ny_reg = 7\n"
         "queue_count_addrs = [\"0\", \"0\", \"0\"]\nqueue_capacities = [1, 1, 1]\n"
         "queue_type_masks = [\"0\", \"0\", \"0\"]\n\n";
    t += "[[widescreen.cull.aspect_cone.sites]]\naddress = " + hex(ws_sites_cone_site) +
         "\nexpected = " + hex(site_word(ws_sites_cone_site)) + "\ncosine_threshold = 724\n\n";
    t += "[widescreen.backdrop]\nx_sites = [" + hex(ws_sites_backdrop_x_site) + "]\n";
    return t;
}

struct Outcome {
    CPUState ctx;
    u64 cycles;
    u8 data[kDataBytes];
    u64 interpreted;
};

class OverlayGeneratorWidescreen : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        overlay_loader_reset();
        overlay_capture_reset();
        ws_test::reset_engine();
        pipeline::g_game_started = 1;
        gpu_init();
        // A 320-wide picture, for the engine's displayed width.
        psx_write_word(0x1F801814, 0x06000000 | 0x260 | 0xC60 << 12);
        psx_write_word(0x1F801814, 0x08000001);
        testbios::put_words(ws_sites_address, ws_sites, kCodeBytes / 4);
        dirty_ram_mark_executable_range(ws_sites_address & 0x1FFFFFFF, kCodeBytes);
    }

    void TearDown() override
    {
        overlay_loader_reset();
        overlay_capture_reset();
        ws_test::reset_engine();
        g_ws_bd_margin = 0;
        pipeline::g_game_started = 0;
    }

    // game.toml written, read by the runtime and handed to the engine; every function
    // interpreted once (the capture's evidence); the library generated from the same file.
    void build(bool auto_backdrop)
    {
        fs::create_directory(tmp.path() / ".git");  // the project's root
        const fs::path toml = tmp.path() / "game.toml";
        const std::string text = sites_toml(auto_backdrop);
        test_support::write_file(toml, text.data(), text.size());
        const DUREzavorV4::GameConfig config = DUREzavorV4::load_game_config(toml);
        ASSERT_EQ(config.cull_slti_sites.size(), 2u) << "the runtime read the sites";
        widescreen_hand_off(config);
        psx_write_word(kForward, 0x10000000);  // fx 0, fz 4096
        psx_write_word(kForward + 4, 0);       // fy 0

        overlay_loader_set_native_exec(0);
        for (u32 entry : {ws_sites_cull_sites, ws_sites_cone_sites, ws_sites_backdrop_sites, ws_sites_auto_sites,
                          ws_sites_backdrop_column}) {
            ctx->gpr[kRegRa] = 0;
            ctx->gpr[16] = kData;
            psx_dispatch(ctx, entry);
        }
        const fs::path root = tmp.path() / "cache";
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        int status = -1;
        const std::string out = pipeline::capture_and_generate(tmp.path(), root, ws_sites_address, kCodeBytes, &status,
                                                               "--game-toml \"" + toml.string() + "\"");
        ASSERT_EQ(status, 0) << out;
        ASSERT_NE(out.find("PSX_SHARD_RESULT ok=1 failed=0 skipped=0"), std::string::npos) << out;
        ASSERT_EQ(overlay_loader_init(root.c_str(), pipeline::kGame, pipeline::kHash), 1) << overlay_loader_last_msg();
    }

    // The inputs of a function, each site's game result differing from its widened one.
    void inputs(u32 entry)
    {
        std::memset(ctx->gpr, 0, sizeof ctx->gpr);
        u32* r = ctx->gpr;
        r[kRegA0] = u32(-40);
        r[kRegA1] = 350;
        r[kRegA2] = 100;
        r[kRegA3] = u32(-40);
        if (entry == ws_sites_cone_sites) {
            // The object at (110, 100, 0) from the camera, its cosine below the threshold.
            r[kRegA0] = 0x80071000;
            r[kRegA1] = 110;
            r[kRegA3] = 0;
        }
        r[16] = entry == ws_sites_cone_sites ? 600 : kData;
        r[17] = 100;
        r[18] = 400;
        r[19] = u32(-40);
        r[20] = 1200;
        r[21] = 1;
        r[22] = 2;
        r[kRegSp] = 0x801FFF00;
        for (u32 i = 0; i < kDataBytes / 4; ++i)
            testbios::put_word(kData + 4 * i, 0);
        testbios::put_word(kData, 4096);
        testbios::put_word(kData + 4, 256);
        testbios::put_word(kData + 0x174, 0x00640000);  // the coordinate 100 at 0x176(s0)
    }

    Outcome run(u32 entry, int native)
    {
        inputs(entry);
        overlay_loader_set_native_exec(native);
        psx_icache_reset();
        psx_cyc_batch_flush();
        const u64 before = psx_get_cycle_count();
        const u64 insns = g_dirty_ram_insns_run;
        psx_dispatch(ctx, entry);
        psx_cyc_batch_flush();
        Outcome o;
        o.ctx = *ctx;
        o.cycles = psx_get_cycle_count() - before;
        std::memcpy(o.data, memory_get_ram_ptr() + (kData & 0x1FFFFF), kDataBytes);
        o.interpreted = g_dirty_ram_insns_run - insns;
        return o;
    }

    // The function natively (after one call that maps the library) and interpreted.
    std::pair<Outcome, Outcome> both(u32 entry)
    {
        run(entry, 1);
        const Outcome native = run(entry, 1);
        return {native, run(entry, 0)};
    }

    test_support::TempDir tmp;
};

void expect_same(const Outcome& n, const Outcome& i, const std::string& where)
{
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(n.ctx.gpr[r], i.ctx.gpr[r]) << where << ": r" << r;
    EXPECT_EQ(n.ctx.pc, i.ctx.pc) << where;
    EXPECT_EQ(n.cycles, i.cycles) << where;
    EXPECT_EQ(std::memcmp(n.data, i.data, kDataBytes), 0) << where << ": the data block";
}

TEST_F(OverlayGeneratorWidescreen, EverySiteKindGivesTheInterpretersResultNatively)
{
    build(false);
    struct Setting {
        const char* name;
        int mode;
        int override_margin;
        bool widened;
    } settings[] = {
        {"16:9 squash", 1, -1, true},
        {"16:9 native-wide", 2, -1, true},
        {"margin overridden to 0", 1, 0, false},
        {"widescreen off", 0, -1, false},
    };
    // Results that the widening changes, with their game values.
    struct Probe {
        u32 entry;
        int reg;
        u32 game;
    } probes[] = {
        {ws_sites_cull_sites, 8, 40},    // negative subtract: -(a0)
        {ws_sites_cull_sites, 12, 110},  // bias: s1 + 10
        {ws_sites_cull_sites, 15, 0},    // depth: 1200 < 1000
        {ws_sites_cone_sites, 8, 256},   // the view angle
        {ws_sites_cone_sites, 9, 1},     // the cone site culls (110, 100, 0) at 4:3
        {ws_sites_auto_sites, 9, 0},     // the screen-edge BLTZ is taken
        {ws_sites_auto_sites, 8, 0},     // 350 < 320
        {ws_sites_auto_sites, 11, 0},    // -40 < 320, unsigned
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        gpu_ws_configure(16, 9, 0, 0, s.mode);
        gpu_ws_set_margin_override(s.override_margin);
        for (u32 entry : {ws_sites_cull_sites, ws_sites_cone_sites, ws_sites_backdrop_sites, ws_sites_auto_sites}) {
            char where[64];
            std::snprintf(where, sizeof where, "the function at 0x%08X", entry);
            const auto [native, interp] = both(entry);
            EXPECT_EQ(native.interpreted, 0u) << where << " ran natively";
            EXPECT_GT(interp.interpreted, 0u) << where;
            expect_same(native, interp, where);
            for (const Probe& p : probes) {
                if (p.entry != entry)
                    continue;
                if (s.widened) {
                    EXPECT_NE(native.ctx.gpr[p.reg], p.game) << where << ": r" << p.reg << " widened";
                } else {
                    EXPECT_EQ(native.ctx.gpr[p.reg], p.game) << where << ": r" << p.reg << " as the game has it";
                }
            }
        }
    }
}

TEST_F(OverlayGeneratorWidescreen, ABackdropColumnIsWidenedNativelyAndAnUndecidedSiteIsInterpreted)
{
    build(true);
    gpu_ws_configure(16, 9, 0, 0, 2);
    g_ws_bd_margin = 20;
    ASSERT_EQ(psx_ws_backdrop_preload(), 1);

    const auto [native, interp] = both(ws_sites_backdrop_column);
    EXPECT_EQ(native.interpreted, 0u) << "the column ran natively";
    expect_same(native, interp, "the backdrop column");
    const u32 column = native.ctx.gpr[12];
    EXPECT_EQ(column, 1u) << "100 / 80";
    EXPECT_EQ(native.ctx.gpr[14], column + 20) << "the move site, on the wide side";
    EXPECT_EQ(native.ctx.gpr[15], native.ctx.gpr[14] - 12 - 20) << "the add site, on the other";

    // The bias site lies in the first words of the capture: the words before it, which its
    // backdrop recognition would read, were not captured, so the library hands the
    // function over to the interpreter there, with the same result.
    const auto [handed, whole] = both(ws_sites_cull_sites);
    EXPECT_GT(handed.interpreted, 0u);
    EXPECT_LT(handed.interpreted, whole.interpreted) << "the words before the bias site ran natively";
    expect_same(handed, whole, "the cull sites");
}

} // namespace
