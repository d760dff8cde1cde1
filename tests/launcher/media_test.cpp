// The chosen medium: its label and size, a cartridge image's digests against the host's
// lists (checked with sha256sum, sha1sum and zlib), a disc's verdict, and the disc set:
// selection, user paths, matching by file stem and the renumbering of sibling discs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::tool_digest;

namespace fs = std::filesystem;

namespace {

// Takes two digits at a time, so "0aff" gives {0x0a, 0xff}. A lone last digit is dropped, empty
// text gives an empty vector, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// An independent CRC-32 to hold against the launcher's own. Python prints eight hex digits and
// std::stoul stops at the newline; if the command prints nothing, std::stoul throws and the test
// fails there, after the status check has been recorded.
uint32_t zlib_crc(const fs::path& path)
{
    int status = -1;
    std::string out = test_support::run_command(
        "python3 -c \"import sys,zlib;print('%08x' % zlib.crc32(open(sys.argv[1],'rb').read()))\" '" + path.string() +
            "'",
        &status);
    EXPECT_EQ(status, 0);
    return uint32_t(std::stoul(out, nullptr, 16));
}

std::string upper(std::string s)
{
    // The cast matters where char is signed: std::toupper is undefined for negative values other
    // than EOF.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The digests the tools give for the image body (the file less `skip` header bytes).
struct Expected {
    uint32_t crc;
    std::vector<uint8_t> sha256;
    std::string sha1;
};

// Writes the part after the header to body.bin and lets the tools digest that, so the expected
// values do not depend on how the launcher finds the header. Each call overwrites body.bin, which
// is fine because all three digests are read before it returns. `skip` must not exceed the file
// size, or substr throws.
Expected tool_digests(const Scratch& scratch, const std::string& file, size_t skip)
{
    std::string body = launcher_test::slurp(file).substr(skip);
    fs::path body_path = scratch / "body.bin";
    test_support::write_file(body_path, body.data(), body.size());
    return {zlib_crc(body_path), from_hex(tool_digest("sha256sum", body_path)), tool_digest("sha1sum", body_path)};
}

// A cartridge record together with the storage its lists point to. `info` refers to arrays and
// text inside this same object, so a copy would still point into the source; keep one in place for
// as long as its record is used. The three flags choose which kinds of digest are listed.
struct Cartridge {
    TavrixLauncherCGameInfo info{};
    uint8_t sha256[2][32] = {};
    std::string sha1_text;
    const char* sha1[1] = {nullptr};

    Cartridge(const Expected& e, bool crc, bool sha256_list, bool sha1_list)
    {
        info.console_name = "SUPER NINTENDO";
        // A flag of its own is needed because every 32-bit value, zero included, is a possible
        // CRC.
        info.has_expected_crc32 = crc;
        info.expected_crc32 = e.crc;
        if (sha256_list) {
            // With the real digest in the second row, a lookup that compared just the first entry
            // would fail the test.
            std::memset(sha256[0], 0xAB, 32); // a digest of some other image first
            std::memcpy(sha256[1], e.sha256.data(), 32);
            info.expected_sha256 = sha256;
            info.expected_sha256_count = 2;
        }
        if (sha1_list) {
            sha1_text = upper(e.sha1); // the list may give upper-case hex
            sha1[0] = sha1_text.c_str();
            info.expected_sha1 = sha1;
            info.expected_sha1_count = 1;
        }
    }
};

TEST(LauncherMedia, CartridgeDigestsMatchTheToolsWithTheHeaderSkipped)
{
    Scratch scratch;
    // 40960 bytes of body plus 16 of header. The scratch bytes are pseudo-random, so the four-byte
    // iNES mark has to be written over the start for the file to count as a headered NES image.
    std::string nes = scratch.file("game.nes", 40960 + 16, 3);
    {
        std::string bytes = launcher_test::slurp(nes);
        std::memcpy(bytes.data(), "NES\x1A", 4);
        test_support::write_file(nes, bytes.data(), bytes.size());
    }
    // `skip` is the header length the launcher must work out by itself: 4096 bytes have none,
    // 524800 is 512 KiB plus a 512-byte header, and the NES file has its 16 bytes. If the launcher
    // hashed the header as well, all its digests would differ from those of the tools.
    struct Case {
        std::string file;
        size_t skip;
    } cases[] = {
        {scratch.file("plain.sfc", 4096, 1), 0},
        {scratch.file("headered.sfc", 524800, 2), 512},
        {nes, 16},
    };
    for (const Case& c : cases) {
        const Expected e = tool_digests(scratch, c.file, c.skip);
        Cartridge cart(e, true, true, true);
        auto m = make_model(nullptr, &cart.info, c.file.c_str());
        EXPECT_TRUE(m->crc32_matched) << c.file;
        EXPECT_TRUE(m->sha256_matched) << c.file;
        EXPECT_TRUE(m->sha1_matched) << c.file;
        EXPECT_EQ(std::string(m->media_sha1_hex), e.sha1) << c.file;
        EXPECT_EQ(launcher_model_rom_verified(m.get()), 1) << c.file;
        EXPECT_EQ(launcher_model_can_launch(m.get()), 1) << c.file;

        // One listed kind that does not match withholds the verification.
        Cartridge wrong(e, true, true, true);
        // Flipping the lowest bit is certain to give another value, for example 0x10 becomes 0x11.
        // Both SHA lists still match, so the refusals below come from the CRC alone.
        wrong.info.expected_crc32 = e.crc ^ 1;
        auto w = make_model(nullptr, &wrong.info, c.file.c_str());
        EXPECT_FALSE(w->crc32_matched);
        EXPECT_TRUE(w->sha256_matched);
        EXPECT_EQ(launcher_model_rom_verified(w.get()), 0);
        EXPECT_EQ(launcher_model_can_launch(w.get()), 0);
    }
}

// Being verified and being launchable are separate answers. With no list there is nothing to fail,
// so the file may be launched, yet it is not reported as verified and no SHA-1 text is left in the
// model.
TEST(LauncherMedia, WithoutListedDigestsNothingIsVerified)
{
    Scratch scratch;
    std::string file = scratch.file("game.sfc", 2048);
    TavrixLauncherCGameInfo g{};
    g.console_name = "SUPER NINTENDO";
    auto m = make_model(nullptr, &g, file.c_str());
    EXPECT_EQ(launcher_model_rom_verified(m.get()), 0);
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1) << "no digest condition without lists";
    EXPECT_STREQ(m->media_sha1_hex, "");
}

TEST(LauncherMedia, LabelAndSizeTextOfTheChosenFile)
{
    Scratch scratch;
    // 3146728 bytes divided by 1048576 is 3.00095, shown as 3.00 MB; eight bits to the byte make
    // that 24 Mbit. The extra 1000 bytes show that the figure is rounded and need not be a whole
    // number of megabytes.
    const std::string big = scratch.file("sub/Big Game.bin", 3 * 1048576 + 1000);
    const std::string empty = scratch.file("empty.bin", 0);
    // `chosen` follows from the path having text, not from the file being there: missing.cue
    // counts as chosen but has no size. The Windows path expects a backslash to end a folder name
    // on every platform. The empty path has to stay last, since the check after the loop relies on
    // the model having no medium.
    struct Case {
        std::string path;
        const char* label;
        const char* size;
        bool chosen;
    } cases[] = {
        {big, "Big Game.bin", "3.00 MB (24 Mbit)", true},
        {empty, "empty.bin", "--", true},
        {(scratch / "missing.cue").string(), "missing.cue", "--", true},
        {"C:\\games\\win.cue", "win.cue", "--", true},
        {"", "(none)", "--", false},
    };
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    for (const Case& c : cases) {
        launcher_model_set_rom(m.get(), c.path.c_str());
        EXPECT_STREQ(m->media_label, c.label) << c.path;
        EXPECT_STREQ(m->media_size_text, c.size) << c.path;
        EXPECT_EQ(m->media_chosen, c.chosen) << c.path;
        EXPECT_STREQ(launcher_model_rom_path(m.get()), c.path.c_str());
        EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), c.path.c_str());
    }
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0) << "no medium";
    launcher_model_set_rom(m.get(), empty.c_str());
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0) << "an empty file has no size";
    launcher_model_set_rom(m.get(), big.c_str());
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
}

TEST(LauncherMedia, ADiscTakesTheHostsVerdictOrAPlaceholder)
{
    Scratch scratch;
    const std::string disc = scratch.file("game.cue", 100);
    // The callback is a lambda without captures, so it can reach these two just through static
    // storage. `answer` is assigned separately because a static initialiser would run once, not on
    // each run of the test.
    static std::string seen;
    static int answer;
    answer = 1;
    auto verify = [](const char* path, TavrixLauncherCDiscVerify* out) {
        seen = path;
        std::memset(out->serial, 'S', sizeof out->serial); // no terminator: the copy cuts
        std::strcpy(out->region, "NTSC-U");
        // Any non-zero value stands for yes; the model is expected to hold 1. Likewise the
        // unterminated serial and message must come out as terminated text of 15 and 159
        // characters.
        out->identified = 7;
        out->verdict = 2;
        out->track_count = 3;
        std::memset(out->message, 'm', sizeof out->message);
        return answer;
    };
    TavrixLauncherCGameInfo g = psx_info();
    g.disc_verify = verify;
    auto m = make_model(nullptr, &g, disc.c_str());
    EXPECT_EQ(seen, disc);
    EXPECT_EQ(std::string(m->disc_verdict.serial), std::string(15, 'S'));
    EXPECT_EQ(m->disc_verdict.identified, 1);
    EXPECT_EQ(m->disc_verdict.verdict, 2);
    EXPECT_EQ(m->disc_verdict.track_count, 3);
    EXPECT_EQ(std::strlen(m->disc_verdict.message), 159u);
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1) << "usable with a warning";

    // The callback still fills every field before it returns 0, so this also shows that data from
    // a failed check is thrown away: the serial is the placeholder, not a row of S.
    answer = 0; // the check failed: the placeholder stands in
    g.region = "Europe (PAL)";
    auto failed = make_model(nullptr, &g, disc.c_str());
    EXPECT_STREQ(failed->disc_verdict.serial, "UNKN-00000");
    // Seven of the twelve characters of "Europe (PAL)" remain, the trailing space among them.
    EXPECT_STREQ(failed->disc_verdict.region, "Europe ");
    EXPECT_EQ(failed->disc_verdict.verdict, 1);

    // With neither a check nor a region from the host, the placeholder's region is NTSC-U. With no
    // medium at all the verdict stays 0 and launching is refused.
    g.disc_verify = nullptr;
    g.region = nullptr;
    auto unchecked = make_model(nullptr, &g, disc.c_str());
    EXPECT_STREQ(unchecked->disc_verdict.region, "NTSC-U");
    auto none = make_model(nullptr, &g);
    EXPECT_EQ(none->disc_verdict.verdict, 0);
    EXPECT_EQ(launcher_model_can_launch(none.get()), 0);

    answer = 1;
    // The check itself succeeds here, so it is verdict 3 that blocks the launch, whereas verdict 2
    // above let it through.
    g.disc_verify = [](const char*, TavrixLauncherCDiscVerify* out) {
        out->verdict = 3;
        return 1;
    };
    EXPECT_EQ(launcher_model_can_launch(make_model(nullptr, &g, disc.c_str()).get()), 0) << "a bad disc";
}

// A record with up to three discs and the strings behind them. The discs point into `paths` and
// `info` points to `discs`, so the object must stay where it was built. All three entries get a
// path; `count` decides how many the launcher is told of. Labels and numbers start out null and
// zero.
struct DiscSet {
    TavrixLauncherCDisc discs[3] = {};
    std::string paths[3];
    TavrixLauncherCGameInfo info = psx_info();

    DiscSet(const std::string& a, const std::string& b, const std::string& c, int count = 3)
    {
        paths[0] = a;
        paths[1] = b;
        paths[2] = c;
        for (int i = 0; i < 3; ++i)
            discs[i].path = paths[i].c_str();
        info.discs = discs;
        info.disc_count = count;
    }
};

TEST(LauncherMedia, TheDiscSetFollowsTheChosenMedium)
{
    Scratch scratch;
    const std::string d1 = scratch.file("set/Game (Disc 1).cue", 10);
    const std::string d2 = scratch.file("set/Game (Disc 2).cue", 10);
    // The third file is not created, so two of the three discs are ready.
    DiscSet set(d1, d2, (scratch / "set/Game (Disc 3).cue").string());
    set.discs[1].label = "Second";
    set.discs[2].number = 0;
    TavrixLauncherCSettings s{};
    // The settings count discs from 1 and the model's index from 0: 2 here is index 1 below, and
    // selecting index 0 later stores 1.
    s.selected_disc = 2;
    auto m = make_model(&s, &set.info, d2.c_str());
    EXPECT_EQ(launcher_model_disc_selected(m.get()), 1);
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 0), "Disc 1");
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 1), "Second");
    // With no label and number 0 the name comes from the position: index 2 gives "Disc 3". Indices
    // outside the set, 3 and -1 below, give empty text and 0.
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 2), "Disc 3");
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 3), "");
    EXPECT_EQ(launcher_model_disc_number(m.get(), -1), 0);
    EXPECT_STREQ(launcher_model_disc_suggested_name(m.get(), 0), "Game (Disc 1).cue");
    EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 2);
    EXPECT_EQ(launcher_model_disc_ready(m.get(), 2), 0);

    // Selecting a disc chooses its image.
    launcher_model_select_disc(m.get(), 0);
    EXPECT_STREQ(m->media_path, d1.c_str());
    EXPECT_EQ(m->settings.selected_disc, 1);

    // A file elsewhere with the same stem selects that disc, keeping its own path.
    const std::string moved = scratch.file("elsewhere/GAME (DISC 2).bin", 10);
    launcher_model_set_rom(m.get(), moved.c_str());
    EXPECT_EQ(m->disc_selected, 1);
    EXPECT_STREQ(m->media_path, moved.c_str());
    EXPECT_STREQ(launcher_model_disc_path(m.get(), 1), d2.c_str());

    // A path matching no disc becomes the selected disc's own path.
    const std::string other = scratch.file("unrelated.cue", 10);
    launcher_model_set_rom(m.get(), other.c_str());
    EXPECT_EQ(m->disc_selected, 1);
    EXPECT_STREQ(launcher_model_disc_path(m.get(), 1), other.c_str());
    EXPECT_EQ(m->settings.selected_disc, 2);

    // A user path for the selected disc chooses it; clearing it falls back to the default.
    launcher_model_set_disc_path(m.get(), 1, nullptr);
    EXPECT_STREQ(m->media_path, d2.c_str());
}

TEST(LauncherMedia, SiblingDiscsAreFoundByRenumberingTheFileName)
{
    Scratch scratch;
    // The digit to change is the one after "disc" or "cd", with or without a space and in either
    // case; "cd 1 v1" must become "cd 2 v1" with the version left alone. In "Disc 12" the 1 is
    // part of a longer number, so nothing may be found: swapping just that digit would lead to the
    // decoy "Disc 22".
    struct Case {
        const char* first;
        const char* second_default; // does not exist
        const char* expected;       // the file made for disc 2, or null: none may be found
    } cases[] = {
        {"Game (Disc 1).cue", "missing-2.cue", "Game (Disc 2).cue"},
        {"game_disc1.cue", "missing-2.cue", "game_disc2.cue"},
        {"GAME_CD1.bin", "missing-2.cue", "GAME_CD2.bin"},
        {"Game cd 1 v1.cue", "missing-2.cue", "Game cd 2 v1.cue"},
        {"Game Disc 12.cue", "missing-2.cue", nullptr},
    };
    for (const Case& c : cases) {
        // A folder per case, case0 to case4, keeps the files of one case from being found by the
        // next.
        const std::string dir = std::string("case") + std::to_string(&c - cases) + "/";
        const std::string first = scratch.file(dir + c.first, 10);
        if (c.expected)
            scratch.file(dir + c.expected, 10);
        else
            scratch.file(dir + "Game Disc 22.cue", 10); // what a careless renumbering would find
        DiscSet set(first, (scratch / (dir + c.second_default)).string(), "", 2);
        auto m = make_model(nullptr, &set.info, first.c_str());
        // The result is the number of discs filled in. The second disc's default path has no file
        // behind it, which leaves it open to be filled; when no sibling is found it must keep that
        // default.
        EXPECT_EQ(launcher_model_autofill_sibling_discs(m.get()), c.expected ? 1 : 0) << c.first;
        EXPECT_EQ(std::string(launcher_model_disc_path(m.get(), 1)),
                  c.expected ? (scratch / (dir + c.expected)).string() : (scratch / (dir + c.second_default)).string())
            << c.first;
    }
}

} // namespace
