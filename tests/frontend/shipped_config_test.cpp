// The game.toml the build puts beside the program, through the frontend's game step: its
// text-translation language reaches the translation tables of the project it sits in, its
// widescreen members reach the engine and the projection, and its text bounds reach the
// dispatcher.
#include <gtest/gtest.h>

#include <string>

#include "frontend/present_paths.h"
#include "frontend/runtime_options.h"
#include "frontend/widescreen_handoff.h"
#include "runtime/config/text_xlate.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/machine/code_pages.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::write_text;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ShippedConfig, ItsTranslationWidescreenAndTextMembersReachTheirConsumers)
{
    test_support::TempDir dir;
    write_text(dir / ".git/HEAD", "x");
    const fs::path shipped = DUREZAVOR_HEADLESS_GAME_CONFIG;
    ASSERT_TRUE(fs::is_regular_file(shipped)) << shipped;
    fs::copy_file(shipped, dir / "game.toml");
    // One table at the project root: the menu's "はじめる" in English.
    write_text(dir / "translations/10-menu.toml", "[[entry]]\nsrc_hex = \"82cd82b682df82e9\"\nen = \"Start\"\n");

    // What another configuration left behind, so each hand-off shows.
    DUREzavorV4::GameConfig other;
    other.cull_screen_w_imms = {0x200};
    widescreen_hand_off(other);
    g_ws_native_wide = 0;
    g_overlay_region_floor = 0;
    g_text_image_lo = 0;

    Startup s;
    s.game_path = dir / "game.toml";
    s.game = DUREzavorV4::load_game_config(s.game_path);
    s.has_game = true;
    testing::internal::CaptureStdout();
    apply_game_config(s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(out, "loaded game config " + (dir / "game.toml").string() + " (DUREzavor, SLUS-87106)"))
        << out;

    // Text translation: English, the project's table loaded and applied.
    char stats[1024];
    text_xlate_debug_json("stats", stats, sizeof stats);
    EXPECT_TRUE(contains(stats, "\"lang\":\"en\"")) << stats;
    EXPECT_TRUE(contains(stats, "\"apply\":true")) << stats;
    EXPECT_TRUE(contains(stats, "\"table_entries\":1,")) << stats;
    EXPECT_EQ(s.language, "en");

    // Widescreen: native-wide for a wide aspect, plain at 4:3; the screen-edge immediates
    // of a 320-pixel screen replace what the engine held.
    EXPECT_EQ(g_ws_native_wide, 1);
    EXPECT_EQ(widescreen_projection_mode(16, 9), 2);
    EXPECT_EQ(widescreen_projection_mode(4, 3), 0);
    EXPECT_TRUE(psx_ws_is_cull_w_imm(0x140));
    EXPECT_TRUE(psx_ws_is_cull_w_imm(0x141));
    EXPECT_FALSE(psx_ws_is_cull_w_imm(0x200));

    // The translated text's bounds in physical memory: everything above counts as code
    // loaded at run time.
    EXPECT_EQ(g_text_image_lo, kGameTextStart & 0x1FFFFFFF);
    EXPECT_EQ(g_overlay_region_floor, kGameTextEnd & 0x1FFFFFFF);
}
