// The game.toml the build puts beside the program: it loads with the real loader into the
// game's layout, its vertical-sync routine and words, the translator's stem and the
// runtime's defaults, agreeing with the translated game's own address tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/machine/code_pages.h"
#include "tests/runtime/config/config_test_support.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/timing_addresses.h"

namespace fs = std::filesystem;
using config_test::Project;
using DUREzavorV4::GameConfig;

namespace {

std::string shipped_text()
{
    std::ifstream in(DUREZAVOR_SHIPPED_GAME_CONFIG, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped file at the top of a project, as it sits beside the program in the build.
GameConfig load_shipped(const Project& project)
{
    const std::string text = shipped_text();
    EXPECT_FALSE(text.empty()) << DUREZAVOR_SHIPPED_GAME_CONFIG;
    return config_test::load_ok(project, text);
}

} // namespace

TEST(ShippedGameConfig, GivesTheGamesLayoutAndTables)
{
    Project project;
    const GameConfig c = load_shipped(project);
    const fs::path root = project.root();

    // The game's identity and the executable's image: the text the translated units carry,
    // entered at its start routine.
    EXPECT_EQ(c.name, "DUREzavor");
    EXPECT_EQ(c.id, "SLUS-87106");
    EXPECT_EQ(c.region, "");
    EXPECT_EQ(c.players, 1);
    EXPECT_EQ(c.exe_path, root / "SLUS_871.06");
    EXPECT_TRUE(c.discs.empty());
    EXPECT_TRUE(c.disc_serials.empty());
    EXPECT_FALSE(c.has_disc_crc);
    const struct {
        const char* member;
        uint32_t value, expected;
    } words[] = {
        {"load_address", c.load_address, kGameTextStart},
        {"text end", c.load_address + c.text_size, kGameTextEnd},
        {"entry_pc", c.entry_pc, game::kProgramStart},
        {"stack_base (no header at hand)", c.stack_base, 0x801FFFF0},
        {"vsync_query_func", c.vsync_query_func, game::kVsync},
        {"vsync_query_counter_addr", c.vsync_query_counter_addr, game::kVblankCount},
        {"vsync_query_gpustat_ptr_addr", c.vsync_query_gpustat_ptr_addr, game::kGpuStatPtr},
        {"vsync_query_timer1_ptr_addr", c.vsync_query_timer1_ptr_addr, game::kTimer1Ptr},
        {"vsync_query_timer1_cache_addr", c.vsync_query_timer1_cache_addr, game::kTimer1Cache},
    };
    for (const auto& w : words)
        EXPECT_EQ(w.value, w.expected) << w.member;
    EXPECT_TRUE(c.event_horizon_sites.empty());
    EXPECT_TRUE(c.event_horizon_extra_sites.empty());
    EXPECT_FALSE(c.event_horizon_any);

    // The translator's inputs: the stem derived from the executable's name is the prefix
    // the translated units carry.
    EXPECT_EQ(c.out_stem, "SLUS_871.06");
    EXPECT_EQ(c.seeds, root / "seeds.txt");
    EXPECT_EQ(c.out_dir, root / "generated");
    EXPECT_TRUE(c.strict);
    EXPECT_EQ(c.discovery, "whole-image");
    EXPECT_TRUE(c.patches.empty());
    EXPECT_TRUE(c.hot_funcs.empty());
    EXPECT_TRUE(c.data_shard_funcs.empty());

    // Widescreen offered and native-wide, with no per-site tables and the screen-edge
    // immediates of a 320 x 224 (and 241) screen.
    EXPECT_TRUE(c.widescreen_offer);
    EXPECT_TRUE(c.native_wide);
    EXPECT_TRUE(c.sprite_tag_funcs.empty());
    EXPECT_EQ(c.sprite_anchor_addr, 0u);
    EXPECT_TRUE(c.cull_bias_sites.empty());
    EXPECT_TRUE(c.cull_keep_sites.empty());
    EXPECT_TRUE(c.aspect_cone_sites.empty());
    EXPECT_TRUE(c.dome_call_sites.empty());
    EXPECT_TRUE(c.backdrop_x_sites.empty());
    EXPECT_EQ(c.cull_screen_w_imms, (std::vector<uint32_t>{0x140, 0x141}));
    EXPECT_EQ(c.cull_screen_h_imms, (std::vector<uint32_t>{0xE0, 0xF1}));

    // The runtime's defaults: English text, OpenGL at 4:3, the BIOS calls intercepted and
    // the intro skipped, no overlay pipeline, the memory cards beside the program.
    const DUREzavorV4::RuntimeConfig& r = c.runtime;
    EXPECT_EQ(r.language, "en");
    EXPECT_TRUE(r.languages.empty());
    EXPECT_EQ(r.renderer, 1u);
    EXPECT_EQ(r.aspect_num, 4);
    EXPECT_EQ(r.aspect_den, 3);
    EXPECT_TRUE(r.virezazi);
    EXPECT_TRUE(r.bios_hle);
    EXPECT_FALSE(r.bios_hle_keep_intro);
    EXPECT_FALSE(r.fast_boot);
    EXPECT_FALSE(r.overlay_cache);
    EXPECT_FALSE(r.has_memcard_dir);
    EXPECT_FALSE(r.has_window_title);
    EXPECT_TRUE(r.warm_cd_routes.empty());
}

// A copy of the executable at the project root (here a real one from the guest toolchain,
// loaded elsewhere with its own stack) gives the stack base only: the file's layout keys win.
TEST(ShippedGameConfig, AnExecutableBesideItGivesOnlyItsStack)
{
    Project project;
    const std::vector<uint8_t> exe = test_support::read_file(test_support::guest_dir() / "config_probe_high.exe");
    ASSERT_FALSE(exe.empty());
    test_support::write_file(project.root() / "SLUS_871.06", exe.data(), exe.size());
    const GameConfig c = load_shipped(project);
    EXPECT_EQ(c.stack_base, 0x801F8000u);
    EXPECT_EQ(c.load_address, kGameTextStart);
    EXPECT_EQ(c.entry_pc, game::kProgramStart);
    EXPECT_EQ(c.text_size, kGameTextEnd - kGameTextStart);
}
