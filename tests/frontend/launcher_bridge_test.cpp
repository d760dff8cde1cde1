// The game-info record the launcher receives, the memory-card callback, the device words,
// the launcher settings conversions and the window icon's file.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/bios_choice.h"
#include "frontend/disc_choice.h"
#include "frontend/launch_handoff.h"
#include "frontend/launcher_bridge.h"
#include "frontend/startup.h"
#include "frontend/window_icon.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/platform/ascii_text.h"
#include "runtime/sio/memcard.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::write_text;

// Keyboard and none are matched after trimming blanks and folding case, and an empty or blank word
// counts as none. Whatever else is given, a GUID, a controller's name or the plain word gamepad,
// becomes code 2, so an unfamiliar word is taken for a pad rather than refused.
TEST(LauncherBridge, DeviceWordsBecomeSourceCodes)
{
    struct Case {
        const char* word;
        int code;
    } cases[] = {{"  KeyBoard \t", 1}, {"NONE", 0}, {"", 0}, {"   ", 0}, {"gamepad", 2},
                 {"030000005e0400008e02000014010000", 2}, {"Xbox Controller", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(DUREzavorV4::launcher_source_from_device(c.word), c.code) << "'" << c.word << "'";
    EXPECT_TRUE(lps_streq_ci("PsX", "psx"));
    // A prefix is not a match, whichever side is the longer one.
    EXPECT_FALSE(lps_streq_ci("psx1", "psx"));
    EXPECT_FALSE(lps_streq_ci("ps", "psx"));
    // Null equals null but not the empty string, so a caller can tell an absent value from a blank
    // one.
    EXPECT_TRUE(lps_streq_ci(nullptr, nullptr));
    EXPECT_FALSE(lps_streq_ci(nullptr, ""));
    // Only A-Z fold: Latin-1 capital and small E acute stay different.
    EXPECT_FALSE(lps_streq_ci("\xC9", "\xE9"));
}

TEST(LauncherBridge, GameInfoDescribesThePlayStation)
{
    const char* const languages[] = {"English", "Japanese"};
    for (bool vulkan : {false, true}) {
        TavrixLauncherCGameInfo info;
        // Cleared first, so the checks for 0 below hold whether the fill writes those fields or
        // leaves them alone.
        std::memset(&info, 0, sizeof info);
        ae_fill_psx_launcher_game_info(&info, "", "(USA)", 2, vulkan, true, true, 2, languages, 2);
        // An empty title is handed over as null, not as "". The second fill below swaps the two,
        // with a title given and the region empty, to show the same for the region.
        EXPECT_EQ(info.title, nullptr);
        EXPECT_STREQ(info.region, "(USA)");
        EXPECT_STREQ(info.console_name, "PLAYSTATION");
        EXPECT_STREQ(info.console_id, "psx");
        EXPECT_STREQ(info.media_noun, "Disc");
        EXPECT_EQ(info.max_players, 2);
        EXPECT_EQ(info.pad_type_selectable, 0);
        EXPECT_EQ(info.fixed_pad_type, 2);
        EXPECT_EQ(info.hide_controller_panel, 1);
        EXPECT_EQ(info.bios_selectable, 0);
        EXPECT_EQ(info.frame_interp_offered, 0);
        EXPECT_EQ(info.skip_fmv_offered, 0);
        // Vulkan adds a third label at most; index 1 has to stay OpenGL in both rounds, because a
        // renderer is stored as its index.
        EXPECT_EQ(info.renderer_count, vulkan ? 3 : 2);
        ASSERT_NE(info.renderer_labels, nullptr);
        EXPECT_STREQ(info.renderer_labels[1], "OpenGL (Recommended)");
        EXPECT_EQ(info.language_count, 2);
        EXPECT_EQ(info.disc_verify, &ae_disc_verify);
        EXPECT_EQ(info.memcard_inspect, &ae_memcard_inspect);
        EXPECT_EQ(info.bios_verify, &ae_bios_verify);
        EXPECT_EQ(info.host_shortcut_count, 2);
        EXPECT_STREQ(info.host_shortcut_labels[1], "Save states");
        EXPECT_EQ(info.netplay_enabled, 0);
        // With no icon file the path is an empty string, never null: readers build a std::string
        // straight from this pointer.
        ASSERT_NE(info.icon_path, nullptr);
    }
    TavrixLauncherCGameInfo info;
    std::memset(&info, 0, sizeof info);
    ae_fill_psx_launcher_game_info(&info, "Game", "", 1, false, false, false, 1, nullptr, 0);
    EXPECT_STREQ(info.title, "Game");
    EXPECT_EQ(info.region, nullptr);
    EXPECT_EQ(info.pad_type_selectable, 1);
    EXPECT_EQ(info.language_labels, nullptr);
}

// The return value tells whether the question could be put at all: 0 for a null or empty path or a
// null record. A missing file still returns 1, with a record that describes an unformatted card
// with nothing on it.
TEST(LauncherBridge, MemoryCardInspection)
{
    test_support::TempDir dir;
    TavrixLauncherCMemcard r;
    EXPECT_EQ(ae_memcard_inspect(nullptr, &r), 0);
    EXPECT_EQ(ae_memcard_inspect("", &r), 0);
    EXPECT_EQ(ae_memcard_inspect("x", nullptr), 0);
    // Filled with a nonzero pattern, so the zeros expected below prove that the callback wrote
    // them.
    std::memset(&r, 0x77, sizeof r);
    EXPECT_EQ(ae_memcard_inspect((dir / "missing.mcd").c_str(), &r), 1);
    EXPECT_EQ(r.formatted, 0);
    EXPECT_EQ(r.used_blocks, 0);
    fs::path card = dir / "card1.mcd";
    ASSERT_EQ(memcard_format_file(card.c_str()), 0);
    // Mark directory frame 3 in use (high nibble 5).
    std::vector<uint8_t> bytes = test_support::read_file(card);
    // Directory frames are 128 bytes long and frame 0 is the card's header, so byte 384 is the
    // state byte of block 3. block_used counts from 0, which puts that block at index 2.
    bytes[3 * 128] = 0x51;
    test_support::write_file(card, bytes.data(), bytes.size());
    EXPECT_EQ(ae_memcard_inspect(card.c_str(), &r), 1);
    EXPECT_EQ(r.formatted, 1);
    EXPECT_EQ(r.used_blocks, 1);
    EXPECT_EQ(r.block_used[2], 1);
    EXPECT_EQ(r.block_used[0], 0);
}

TEST(LauncherSettings, ConversionsBothWays)
{
    // The rows fit one step per 320 pixels, held between 1 and 4: 1000 / 320 = 3.1 gives 3, 2000 /
    // 320 = 6.25 is cut to 4, and an unset width of 0 is raised to 1.
    struct Scale {
        int width, scale;
    } scales[] = {{1000, 3}, {2000, 4}, {0, 1}, {1280, 4}, {640, 2}};
    for (const Scale& s : scales)
        EXPECT_EQ(launcher_window_scale(s.width), s.scale) << s.width;
    // The trip is not exact: 3277 reads as 10 percent, and 10 percent of 32767 is 3276.7, written
    // as 3276. That value is 9.998 percent, so reading must round; truncating would lose a percent
    // at each save.
    EXPECT_EQ(launcher_deadzone_percent(3277), 10);
    EXPECT_EQ(deadzone_from_launcher_percent(10), 3276);
    // A region that is given wins over the serial. Otherwise the serial's prefix decides, in
    // either case of letters; its third letter alone is not enough, since LSP is American and SLPM
    // Japanese. A prefix that is too short or unknown gives no tag.
    struct Tag {
        const char *region, *serial, *tag;
    } tags[] = {{"", "SLES-01234", "(Europe)"}, {"", "lsp-1", "(USA)"},  {"", "SL", ""},
                {"", "SLPM-8", "(Japan)"},      {"Mine", "SLES-1", "Mine"}, {"", "ABCD-1", ""}};
    for (const Tag& t : tags)
        EXPECT_EQ(region_tag_for(t.region, t.serial), t.tag) << t.serial;
}

TEST(LauncherSettings, BlockCarriesTheChoicesAndComesBack)
{
    test_support::TempDir dir;
    Startup s;
    s.memcard_dir = dir.path();
    s.players[0] = {"keyboard", 1, 3277};
    s.players[1] = {"My Pad", 1, 6554};
    // These globals are shared by the whole test process and feed the block, so they are set
    // before the record and the block are built and put back at the end.
    g_video_win_w = 1000;
    g_video_aspect_num = 21;
    g_video_aspect_den = 9;
    g_video_renderer = 0;
    TavrixLauncherCSettings b;
    std::memset(&b, 0, sizeof b);
    DUREzavorV4::UserSettings record = launcher_settings_record(s);
    fill_launcher_settings(s, record, b);
    EXPECT_EQ(b.window_scale, 3);
    EXPECT_EQ(b.aspect, 2);
    EXPECT_EQ(b.widescreen_fixed, 0);
    // Software stays only when the settings named it.
    EXPECT_EQ(b.renderer, 1);
    EXPECT_EQ(b.player_source[0], 1);
    // The keyboard player gets pad type 2, the digital pad.
    EXPECT_EQ(b.pad_type[0], 2);
    EXPECT_EQ(b.player_source[1], 2);
    // A device word that is neither keyboard nor none travels as it stands in the GUID field, so
    // the player's pad is not forgotten.
    EXPECT_STREQ(b.player_pad_guid[1], "My Pad");
    EXPECT_EQ(b.deadzone[0], 10);
    EXPECT_EQ(b.deadzone[1], 20);
    EXPECT_EQ(fs::path(b.memcard_path[0]), dir / "card1.mcd");
    EXPECT_EQ(b.fmv_filter, 1);
    // The checks above are EXPECTs, so a failure still reaches these resets. An ASSERT among them
    // would return early and leave a 21:9 picture for later tests.
    g_video_aspect_num = 4;
    g_video_aspect_den = 3;
    g_video_win_w = 0;
    g_video_renderer = 1;
}

// Files are added from the lowest priority to the highest, so each new one must displace the
// answer before it: assets beside the folder, then the folder itself, then its own assets.
TEST(WindowIcon, CandidatesInOrder)
{
    test_support::TempDir dir;
    const fs::path base = dir / "app";
    fs::create_directories(base);
    EXPECT_EQ(window_icon_candidate(base), "");
    // A directory of that name does not count.
    fs::create_directories(base / "durezavor.png");
    EXPECT_EQ(window_icon_candidate(base), "");
    write_text(dir / "assets/durezavor.png", "png");
    EXPECT_EQ(window_icon_candidate(base), (base / ".." / "assets" / "durezavor.png").string());
    // The empty directory has to go before a file can take its name.
    fs::remove(base / "durezavor.png");
    write_text(base / "durezavor.png", "png");
    EXPECT_EQ(window_icon_candidate(base), (base / "durezavor.png").string());
    write_text(base / "assets/durezavor.png", "png");
    EXPECT_EQ(window_icon_candidate(base), (base / "assets" / "durezavor.png").string());
}

TEST(WindowIcon, PathIsFoundOnceAndKept)
{
    const std::string& first = psx_window_icon_path(nullptr);
    const std::string& second = psx_window_icon_path("/somewhere/else/program");
    // Addresses are compared, not text: the first call in the process settles the path, and a
    // later program path has no effect.
    EXPECT_EQ(&first, &second);
    psx_apply_window_icon(nullptr, nullptr);  // no window: nothing to do
}

// The width comes first, from the setting or the usable area, and the height follows from it by
// the aspect. A configured width is raised to 640 at least and cut to what fits; a usable area
// with a zero side counts as none, which gives 1280 when nothing is configured.
TEST(GameWindow, SizeFitsTheUsableAreaAtTheAspect)
{
    struct Case {
        bool have;
        // First row: 1040 * 4 / 3 = 1386.7 becomes 1386, and 1386 * 3 / 4 = 1039.5 becomes 1039,
        // one less than the usable height because both steps truncate.
        int usable_w, usable_h, configured, num, den, width, height;
    } cases[] = {
        {true, 1920, 1040, 0, 4, 3, 1386, 1039},
        {true, 1920, 1040, 800, 4, 3, 800, 600},
        {true, 1920, 1040, 500, 4, 3, 640, 480},
        {true, 1280, 1024, 3000, 16, 9, 1280, 720},
        {false, 0, 0, 0, 4, 3, 1280, 960},
        {false, 0, 0, 900, 4, 3, 900, 675},
        {true, 1920, 0, 0, 4, 3, 1280, 960},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        game_window_size(c.have, c.usable_w, c.usable_h, c.configured, c.num, c.den, w, h);
        EXPECT_EQ(w, c.width) << c.usable_w << "x" << c.usable_h << " configured " << c.configured;
        EXPECT_EQ(h, c.height) << c.usable_w << "x" << c.usable_h << " configured " << c.configured;
    }
}
