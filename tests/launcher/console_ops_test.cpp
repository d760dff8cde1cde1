// The model operations of other consoles' features: Transfer Pak ports, the battery save,
// the MSU-1 patched copy, the solar sensor, the Zapper and the ROM patch preparation.
#include "launcher/launcher_console_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_digest.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

using launcher_test::Scratch;
using launcher_test::slurp;

// Checks model operations by their effects: a test fills a host record and perhaps settings,
// builds a model from them, calls the operations and then reads the model's fields and the files
// on disk. Small helpers supply patches, digests and a host callback for cartridge inspection.
// That callback reports through two globals, which must be reset before a model is built, because
// building one already inspects. The ROM patch tests share a fixture whose record has to be
// adjusted before its model() is called.
void put(const std::filesystem::path& path, const std::string& text)
{
    test_support::write_file(path, text.data(), text.size());
}

std::string sha1_of(const std::string& bytes)
{
    uint8_t digest[20];
    tavrixui_sha1_compute(bytes.data(), bytes.size(), digest);
    // 20 digest bytes make 40 hex digits, plus the terminator.
    char hex[41];
    tavrixui_sha1_hex(digest, hex);
    return hex;
}

// Builds an IPS patch with a single record: a three-byte offset and a two-byte length, both high
// byte first, then the data and the end marker. ips(0x100, "HELLO") has the offset bytes 00 01 00
// and the length bytes 00 05. Converting to char keeps the low eight bits. The data must not be
// empty, since IPS reads a zero length as a run record, and must stay below 65536 bytes.
std::string ips(uint32_t offset, const std::string& data)
{
    std::string p = "PATCH";
    p += char(offset >> 16);
    p += char(offset >> 8);
    p += char(offset);
    p += char(data.size() >> 8);
    p += char(data.size());
    return p + data + "EOF";
}

// Inspections the host answered, for the Transfer Pak tests: a cartridge named "good" is
// filled in (its title from the file name, all 96 bytes of it for "long"), any other one
// refused; every record must arrive zeroed.
std::vector<std::string> g_inspected;
// Counts records that arrive with old contents. It is only counted inside the callback; the test
// checks at its end that the number is still 0.
int g_unzeroed_records = 0;
int inspect(const char* rom, const char* save, TavrixLauncherCTpakInfo* out)
{
    // Logged before the decision, so refused cartridges appear too. A missing save shows up as
    // "(null)".
    g_inspected.push_back(std::string(rom) + ":" + (save ? save : "(null)"));
    const TavrixLauncherCTpakInfo zero{};
    if (std::memcmp(out, &zero, sizeof zero) != 0)
        ++g_unzeroed_records;
    if (!std::strstr(rom, "good"))
        return 0;
    out->host_word = 0xFFFFFFFF;
    // Fills the title without a terminator, so the launcher has to end the text itself before
    // anyone reads it as a string.
    if (std::strstr(rom, "long"))
        std::memset(out->title, 'T', sizeof out->title);
    else
        std::snprintf(out->title, sizeof out->title, "POCKET %s", rom);
    // The trainer fields are filled only when a save came along, which shows whether the save path
    // reached the host.
    std::snprintf(out->trainer, sizeof out->trainer, "%s", save ? "ASH" : "");
    std::snprintf(out->trainer_id, sizeof out->trainer_id, "%s", save ? "12345" : "");
    out->art = 2;
    return 1;
}

TavrixLauncherCGameInfo cartridge_info()
{
    TavrixLauncherCGameInfo info{};
    info.console_name = "SUPER NINTENDO";
    return info;
}

TEST(TransferPak, PortsSwitchesAndInspection)
{
    Scratch scratch;
    TavrixLauncherCGameInfo info = cartridge_info();
    info.console_name = "NINTENDO 64";
    info.tpak_count = 2;
    info.tpak_inspect = inspect;
    TavrixLauncherCSettings settings{};
    // Port 1 has a cartridge before the model exists, port 0 has none.
    std::strcpy(settings.tpak_rom_path[1], "good.gb");
    // The globals outlive a test, and the next line already triggers an inspection.
    g_inspected.clear();
    g_unzeroed_records = 0;
    auto m = launcher_test::make_model(&settings, &info);
    EXPECT_EQ(g_inspected, std::vector<std::string>{"good.gb:(null)"});  // inspected when built
    EXPECT_TRUE(m->tpak_valid[1]);
    EXPECT_STREQ(m->tpak_info[1].title, "POCKET good.gb");
    EXPECT_EQ(m->tpak_info[1].art, 2);
    // The switch has three values: 0 is automatic and follows whether a cartridge is set, -1 is
    // off and 1 is on. Toggling acts on the visible state, so automatic with a cartridge, seen as
    // on, goes to -1 and then to 1.
    EXPECT_TRUE(launcher_model_tpak_enabled(m.get(), 1));  // automatic with a cartridge: on
    launcher_model_toggle_tpak(m.get(), 1);
    EXPECT_EQ(m->settings.tpak_enabled[1], -1);
    launcher_model_toggle_tpak(m.get(), 1);
    EXPECT_EQ(m->settings.tpak_enabled[1], 1);

    launcher_model_set_tpak_rom(m.get(), 0, "");  // empty: the switch stays automatic, so off
    EXPECT_EQ(m->settings.tpak_enabled[0], 0);
    EXPECT_FALSE(launcher_model_tpak_enabled(m.get(), 0));
    g_inspected.clear();
    launcher_model_set_tpak_rom(m.get(), 0, "bad.gb");
    // Choosing a cartridge turns the port on even though the host then refuses it; tpak_valid
    // holds the host's answer separately.
    EXPECT_EQ(m->settings.tpak_enabled[0], 1);
    EXPECT_FALSE(m->tpak_valid[0]);
    EXPECT_EQ(m->tpak_info[0].art, 0) << "a refused cartridge leaves its record zeroed";
    launcher_model_set_tpak_save(m.get(), 1, "good.sav");
    // A new save path inspects the same cartridge again, now with both paths. The log is searched
    // because it also holds the earlier inspection of port 0.
    EXPECT_NE(std::find(g_inspected.begin(), g_inspected.end(), "good.gb:good.sav"), g_inspected.end());
    EXPECT_STREQ(m->tpak_info[1].trainer, "ASH");
    EXPECT_STREQ(m->tpak_info[1].trainer_id, "12345");
    // A host text that fills its whole field is cut one short, so it ends inside the record.
    launcher_model_set_tpak_rom(m.get(), 0, "good-long.gb");
    EXPECT_EQ(std::strlen(m->tpak_info[0].title), sizeof m->tpak_info[0].title - 1);
    EXPECT_EQ(g_unzeroed_records, 0) << "every inspection starts from a zeroed record";

    // With two ports, index 2 is the first invalid one. The path array does have that entry, so it
    // must be the operation that refuses it.
    launcher_model_set_tpak_rom(m.get(), 2, "good.gb");  // beyond the port count
    EXPECT_STREQ(m->settings.tpak_rom_path[2], "");
    EXPECT_FALSE(launcher_model_tpak_enabled(m.get(), 2));
    const size_t calls = g_inspected.size();
    launcher_model_clear_tpak(m.get(), 1);
    EXPECT_EQ(g_inspected.size(), calls) << "clearing a port asks the host nothing";
    EXPECT_STREQ(m->settings.tpak_rom_path[1], "");
    // Clearing goes back to automatic, not to the explicit off of -1, so a cartridge chosen later
    // is not blocked by an old switch.
    EXPECT_EQ(m->settings.tpak_enabled[1], 0);
    EXPECT_FALSE(m->tpak_valid[1]);
    EXPECT_STREQ(m->tpak_info[1].title, "");
}

TEST(BatterySave, ImportKeepsABackupAndClearRemoves)
{
    Scratch scratch;
    const std::string save = (scratch / "game.srm").string();
    TavrixLauncherCGameInfo info = cartridge_info();
    info.sram_path = save.c_str();
    auto m = launcher_test::make_model(nullptr, &info);
    put(scratch / "first.srm", "FIRST");
    put(scratch / "second.srm", "SECOND");
    launcher_model_clear_sram(m.get());  // nothing there: nothing happens
    EXPECT_FALSE(std::filesystem::exists(save + ".bak"));
    launcher_model_import_sram(m.get(), (scratch / "first.srm").c_str());
    EXPECT_EQ(slurp(save), "FIRST");
    // There was no earlier save to keep, so the first import creates no backup.
    EXPECT_FALSE(std::filesystem::exists(save + ".bak"));
    launcher_model_import_sram(m.get(), (scratch / "second.srm").c_str());
    EXPECT_EQ(slurp(save), "SECOND");
    EXPECT_EQ(slurp(save + ".bak"), "FIRST");
    // Clearing keeps a backup as well. Only one generation exists: SECOND replaces FIRST in the
    // .bak file, and FIRST is gone from there.
    launcher_model_clear_sram(m.get());
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_EQ(slurp(save + ".bak"), "SECOND");
}

TEST(Msu1, PatchedCopyBesideTheMediumIsSelected)
{
    Scratch scratch;
    const std::string rom(4096, 'r');
    put(scratch / "Game.sfc", rom);
    put(scratch / "msu1.ips", ips(0x10, "MSU"));
    put(scratch / "broken.ips", "PATCH\x00\x00");
    const std::string patch = (scratch / "msu1.ips").string();
    TavrixLauncherCGameInfo info = cartridge_info();
    info.msu1_offered = 1;
    info.msu1_patch_path = patch.c_str();
    info.has_expected_crc32 = 1;
    // The expected checksum is that of the unpatched medium created above.
    info.expected_crc32 = tavrixui_crc32_compute(rom.data(), rom.size());
    const std::string media = (scratch / "Game.sfc").string();
    auto m = launcher_test::make_model(nullptr, &info, media.c_str());
    ASSERT_TRUE(m->msu1_offer);
    launcher_model_apply_msu1_patch(m.get());
    // The copy's name gets ".msu1" in front of the extension, so Game.sfc becomes Game.msu1.sfc; a
    // name without an extension gets it at the end.
    const std::string copy = (scratch / "Game.msu1.sfc").string();
    std::string expected = rom;
    // The patch data MSU overwrites three bytes at offset 0x10, so the copy is as long as the
    // medium.
    expected.replace(0x10, 3, "MSU");
    EXPECT_EQ(slurp(copy), expected);
    EXPECT_STREQ(m->media_path, copy.c_str());
    EXPECT_TRUE(m->msu1_done);
    EXPECT_FALSE(m->msu1_offer);

    // A medium without an extension; a patch that fails leaves the medium selected.
    put(scratch / "Plain", rom);
    const std::string plain = (scratch / "Plain").string();
    auto n = launcher_test::make_model(nullptr, &info, plain.c_str());
    launcher_model_apply_msu1_patch(n.get());
    EXPECT_TRUE(std::filesystem::exists(scratch / "Plain.msu1"));
    const std::string broken = (scratch / "broken.ips").string();
    // This patch has the header but no end marker, so applying it fails.
    info.msu1_patch_path = broken.c_str();
    auto k = launcher_test::make_model(nullptr, &info, media.c_str());
    launcher_model_apply_msu1_patch(k.get());
    EXPECT_STREQ(k->media_path, media.c_str());
    // Skipping closes the offer and marks it done just as a successful patch does, but the medium
    // stays the same.
    launcher_model_skip_msu1_patch(k.get());
    EXPECT_FALSE(k->msu1_offer);
    EXPECT_TRUE(k->msu1_done);

    // A medium whose copy's name would not fit the name limit: refused whole, no file
    // written under that name or a shorter one, the medium stays selected.
    info.msu1_patch_path = patch.c_str();
    // The length is spread over two folders because file systems commonly limit a single name to
    // 255 bytes.
    const std::filesystem::path deep = scratch / std::string(200, 'd') / std::string(200, 'e');
    std::filesystem::create_directories(deep);
    // Joining with an empty name adds the trailing separator, so the file name can be appended
    // directly.
    const std::string base = (deep / "").string();
    // Guards the unsigned subtraction below: if the scratch folder's own path were too long, 510 -
    // base.size() - 4 would wrap around.
    ASSERT_LT(base.size(), 500u);
    // Makes the path exactly 510 characters: a base of 450 gets 56 letters and the four of ".sfc".
    // The medium itself still fits, while the copy's name would need five more, 515.
    const std::string long_media = base + std::string(510 - base.size() - 4, 'g') + ".sfc";
    put(long_media, rom);
    auto l = launcher_test::make_model(nullptr, &info, long_media.c_str());
    ASSERT_STREQ(l->media_path, long_media.c_str());
    ASSERT_TRUE(l->msu1_offer);
    launcher_model_apply_msu1_patch(l.get());
    EXPECT_STREQ(l->media_path, long_media.c_str());
    EXPECT_FALSE(l->msu1_done);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(deep)) {
        // The medium must be the only entry. A copy under a shortened name would fail here, and
        // the count below would fail too.
        EXPECT_EQ(entry.path().string(), long_media);
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(SolarSensor, TextsAreTrimmedAndNumbersClamped)
{
    TavrixLauncherCGameInfo info = cartridge_info();
    auto off = launcher_test::make_model(nullptr, &info);
    // Uses a valid value, so the empty result can only come from the sensor not being offered.
    launcher_model_set_solar_zip(off.get(), "12345");
    EXPECT_STREQ(off->settings.solar_zip, "");  // not offered
    info.solar_offered = 1;
    auto m = launcher_test::make_model(nullptr, &info);
    // Spaces and tabs are removed at both ends, and a text of nothing but spaces becomes empty.
    launcher_model_set_solar_zip(m.get(), "   10115\t");
    EXPECT_STREQ(m->settings.solar_zip, "10115");
    launcher_model_set_solar_zip(m.get(), "     ");
    EXPECT_STREQ(m->settings.solar_zip, "");
    // Of 20 letters the first 15 are kept.
    launcher_model_set_solar_zip(m.get(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(m->settings.solar_zip, "ABCDEFGHIJKLMNO");
    // Trimming comes before cutting: the leading space does not use up one of the seven characters
    // kept.
    launcher_model_set_solar_country(m.get(), " DEUTSCHLAND ");
    EXPECT_STREQ(m->settings.solar_country, "DEUTSCH");
    // Null clears the text stored before, just as blanks do.
    launcher_model_set_solar_zip(m.get(), nullptr);
    EXPECT_STREQ(m->settings.solar_zip, "");
    // Full sun is held between 300 and 1200: 50 rises to 300, 5000 drops to 1200 and 800 passes
    // unchanged.
    const std::pair<int, int> full_sun[] = {{50, 300}, {5000, 1200}, {800, 800}};
    for (auto [in, out] : full_sun) {
        launcher_model_set_solar_full_sun(m.get(), in);
        EXPECT_EQ(m->settings.solar_full_sun, out);
    }
    // Manual steps run from 0 to 8, so 12 becomes 8 and -3 becomes 0.
    const std::pair<int, int> steps[] = {{12, 8}, {-3, 0}, {5, 5}};
    for (auto [in, out] : steps) {
        launcher_model_set_solar_manual_step(m.get(), in);
        EXPECT_EQ(m->settings.solar_level, out);
    }
    // Unlike the numbers above, the source is a choice of two: 7 is stored as 1.
    launcher_model_set_solar_source(m.get(), 7);
    EXPECT_EQ(m->settings.solar_mode, 1);
    launcher_model_set_solar_source(m.get(), 0);
    EXPECT_EQ(m->settings.solar_mode, 0);
}

// The bindings are loaded first, as the launcher window does before any screen runs: the
// store then reads and writes this test's own keybinds.ini, whatever ran before it.
TEST(Zapper, TogglesReachTheNesFile)
{
    Scratch scratch;
    TavrixLauncherCGameInfo info = cartridge_info();
    info.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
    auto off = launcher_test::make_model(nullptr, &info);
    launcher_binds_load(off.get(), nullptr, nullptr);
    // Remembers the loaded value instead of assuming one, because the test here is only that the
    // toggle changes nothing.
    const bool mouse = off->nes_binds.zapper_mouse;
    launcher_model_toggle_zapper_mouse(off.get());
    EXPECT_EQ(off->nes_binds.zapper_mouse, mouse) << "not offered: nothing changes";
    info.zapper_offered = 1;
    auto m = launcher_test::make_model(nullptr, &info);
    launcher_binds_load(m.get(), nullptr, nullptr);
    EXPECT_TRUE(m->nes_binds.zapper_mouse && m->nes_binds.zapper_crosshair) << "a new keybinds.ini has both on";
    // Cuts the [zapper] section out of the file. The search for the next header starts one
    // character further on; if there is none, substr runs to the end of the text.
    const auto zapper = [] {
        const std::string text = slurp("keybinds.ini");
        const size_t at = text.find("[zapper]");
        return at == std::string::npos ? std::string() : text.substr(at, text.find("\n[", at + 1) - at);
    };
    // Only the crosshair changes, but both lines are checked, so writing one switch must not lose
    // or flip the other.
    launcher_model_toggle_zapper_crosshair(m.get());
    EXPECT_FALSE(m->nes_binds.zapper_crosshair);
    EXPECT_NE(zapper().find("\nmouse = true\n"), std::string::npos) << zapper();
    EXPECT_NE(zapper().find("\ncrosshair = false\n"), std::string::npos) << zapper();
    launcher_model_toggle_zapper_mouse(m.get());
    EXPECT_FALSE(m->nes_binds.zapper_mouse);
    EXPECT_NE(zapper().find("\nmouse = false\n"), std::string::npos) << zapper();
}

// ---- ROM patch -------------------------------------------------------------------------

class RomPatch : public ::testing::Test {
public:
    // Also called by hand between the refusal cases, so it must restore everything a case may
    // change: the ROM, both files, the digest list and the whole record. It and the members are
    // public because the lambdas of those cases reach them from outside the class.
    void SetUp() override
    {
        rom_.assign(8192, '\0');
        // Fills the ROM with a pattern instead of zeros, so a byte copied from the wrong place is
        // likely to show. Only the low eight bits remain: i = 20 gives 260, stored as 4.
        for (size_t i = 0; i < rom_.size(); ++i)
            rom_[i] = char(i * 13);
        patched_ = rom_;
        patched_.replace(0x100, 5, "HELLO");
        put(scratch_ / "Game.sfc", rom_);
        put(scratch_ / "fix.ips", ips(0x100, "HELLO"));
        cache_ = (scratch_ / "cache").string();
        std::filesystem::create_directories(cache_);
        rom_sha1_ = sha1_of(rom_);
        // Points into rom_sha1_, so it has to be set again whenever that string is assigned.
        sha1_list_[0] = rom_sha1_.c_str();
        info_ = cartridge_info();
        info_.rom_patch_offered = 1;
        info_.rom_patch_cache_dir = cache_.c_str();
        info_.expected_sha1 = sha1_list_;
        info_.expected_sha1_count = 1;
    }
    // Builds the model from info_ as it is at that moment and then selects the patch, which also
    // enables it. Changes to the record or the patch file have to come first.
    std::unique_ptr<LauncherModel> model(const char* media_name = "Game.sfc")
    {
        media_ = (scratch_ / media_name).string();
        auto m = launcher_test::make_model(nullptr, &info_, media_.c_str());
        launcher_model_set_rom_patch(m.get(), (scratch_ / "fix.ips").c_str());
        return m;
    }
    Scratch scratch_;
    std::string rom_, patched_, cache_, rom_sha1_, media_;
    // The record refers to this array, so replacing entry 0 after SetUp changes the digest the
    // host expects without touching info_.
    const char* sha1_list_[1] = {};
    TavrixLauncherCGameInfo info_{};
};

TEST_F(RomPatch, PreparedPatchIsCachedUnderItsDigestsAndStartsInstead)
{
    auto m = model();
    ASSERT_EQ(m->settings.rom_patch_enabled, 1);
    ASSERT_EQ(launcher_model_prepare_rom_patch(m.get()), 1);
    const std::string patch_sha1 = sha1_of(slurp(scratch_ / "fix.ips"));
    // The name joins the digest of the source and that of the patch, so a different ROM or a
    // different patch gets a file of its own. The extension is the medium's.
    const std::string cache_name = cache_ + "/" + rom_sha1_ + "-" + patch_sha1 + ".sfc";
    EXPECT_EQ(slurp(cache_name), patched_);
    EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), cache_name.c_str());
    EXPECT_STREQ(m->settings.rom_patch_sha1, sha1_of(patched_).c_str());
    char crc[9];
    // The field is eight hex digits with leading zeros, so a small checksum keeps its width.
    std::snprintf(crc, sizeof crc, "%08x", tavrixui_crc32_compute(patched_.data(), patched_.size()));
    EXPECT_STREQ(m->settings.rom_patch_crc32, crc);
    EXPECT_STREQ(m->settings.rom_patch_source, media_.c_str());
    EXPECT_STREQ(m->rom_patch_result, "Patch prepared and checksum-verified.");
    EXPECT_EQ(test_support::names_in(cache_).size(), 1u);  // no temporary left

    // Toggling off forgets the prepared file; preparing then records the plain medium.
    launcher_model_toggle_rom_patch(m.get());
    EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), media_.c_str());
    // Preparing with the patch off is a success, not an error. The source is recorded and the
    // digest of the earlier result is emptied, so the settings no longer describe a patched file.
    EXPECT_EQ(launcher_model_prepare_rom_patch(m.get()), 1);
    EXPECT_STREQ(m->settings.rom_patch_source, media_.c_str());
    EXPECT_STREQ(m->settings.rom_patch_sha1, "");
}

TEST_F(RomPatch, CacheExtensions)
{
    // A missing or overlong extension is replaced by ".rom". With the dot, ".twelvechars" has 12
    // characters and is kept, while ".averyverylongext" has 17 and is not.
    const std::pair<const char*, const char*> cases[] = {
        {"NoDot", ".rom"}, {"Game.averyverylongext", ".rom"}, {"Game.twelvechars", ".twelvechars"}};
    for (auto [name, ext] : cases) {
        // The contents are the same under every name, so the source check passes each time and
        // only the extension of the cached file varies.
        put(scratch_ / name, rom_);
        auto m = model(name);
        ASSERT_EQ(launcher_model_prepare_rom_patch(m.get()), 1) << name << " " << m->rom_patch_result;
        const std::string path = launcher_model_effective_rom_path(m.get());
        EXPECT_EQ(path.substr(path.size() - std::strlen(ext)), ext) << name;
    }
}

TEST_F(RomPatch, RefusalsKeepTheUnpatchedMedium)
{
    struct Case {
        const char* name;
        std::function<void(RomPatch&)> arrange;
        const char* status;
    };
    // Lives as long as the loop, because the record keeps only a pointer to its characters.
    const std::string other_sha1(40, 'a');
    const Case cases[] = {
        {"unverified source", [](RomPatch& t) { t.sha1_list_[0] = "0000000000000000000000000000000000000000"; },
         "The source ROM must verify before applying a patch."},
        {"no cache folder", [](RomPatch& t) { t.info_.rom_patch_cache_dir = nullptr; },
         "Patch file or cache directory is unavailable."},
        {"patch rejected", [](RomPatch& t) { put(t.scratch_ / "fix.ips", "PATCH\x00\x01"); },
         "Patch rejected: wrong source, invalid data, or checksum failure."},
        {"another release", [&](RomPatch& t) { t.info_.rom_patch_expected_sha1 = other_sha1.c_str(); },
         "This executable was built for a different patch release."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case arranged; without it the first refusal would hide the
        // later ones.
        SetUp();
        // Has to run before model(), which reads the record and the patch file's path.
        c.arrange(*this);
        auto m = model();
        EXPECT_EQ(launcher_model_prepare_rom_patch(m.get()), 0);
        EXPECT_STREQ(m->rom_patch_result, c.status);
        // A refusal leaves the patch switched on in the settings, but the path to start is still
        // the plain medium.
        EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), media_.c_str());
    }
    SetUp();
    info_.rom_patch_expected_sha1 = nullptr;
    auto m = model();
    // An empty path switches the patch off. Toggling it then has nothing to enable and reports
    // that a file is needed first.
    launcher_model_set_rom_patch(m.get(), "");
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    launcher_model_toggle_rom_patch(m.get());
    EXPECT_STREQ(m->rom_patch_result, "Select a patch file first.");
    launcher_model_set_rom_patch(m.get(), (scratch_ / "fix.ips").c_str());
    // Prepares successfully first, so that clearing has a finished result to forget: the switch,
    // the path, the digest and the file to start.
    ASSERT_EQ(launcher_model_prepare_rom_patch(m.get()), 1);
    launcher_model_clear_rom_patch(m.get());
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    EXPECT_STREQ(m->settings.rom_patch_path, "");
    EXPECT_STREQ(m->settings.rom_patch_sha1, "");
    EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), media_.c_str());
}

}  // namespace
