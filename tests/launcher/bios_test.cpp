// The BIOS choice and its gates (missing, wrong size, wrong CRC, good, not translated),
// the confirmation and the tentative switch, the setup wizard's gates, and the one-line
// files that remember the choice.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "launcher/launcher_digest.h"
#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::slurp;

namespace fs = std::filesystem;

namespace {

// The host's BIOS check, as the frontend makes it: a 512 KiB image whose CRC-32 is the
// validated dump's is fine, another CRC is usable but unvalidated, an image the build
// has no translated code for needs a rebuild.
struct HostBios {
    // These switches are static because the check is passed as a plain function and carries no
    // object. They therefore outlive a test, and the Images constructor puts them back.
    static inline bool virezazi_available = true;
    // Taken at run time from the generated good image, so the tests need no real dump.
    static inline uint32_t validated_crc = 0;
    static inline uint32_t untranslated_crc[2] = {};
    // Counted before the failure switch is looked at, so a check that fails still counts. Tests
    // compare it before and after a request to prove that no check ran.
    static inline int calls = 0;
    static inline bool fail = false;

    // Returns 1 whenever there is an answer, including "not found" and "wrong size"; 0 means the
    // check itself could not answer. The result is cleared first, so a branch that returns early
    // leaves usable, unvalidated and needs_rebuild at zero.
    static int verify(const char* path, TavrixLauncherCBiosVerify* out)
    {
        ++calls;
        if (fail || !out)
            return 0;
        *out = TavrixLauncherCBiosVerify{};
        // snprintf cuts the text to the size of the message field and always ends it with a null.
        auto say = [&](const std::string& text) { std::snprintf(out->message, sizeof out->message, "%s", text.c_str()); };
        // The empty path stands for the bundled choice, which is usable exactly when
        // virezazi_available is set; no file is read for it.
        if (!path || !*path) {
            out->usable = virezazi_available;
            say(virezazi_available ? "Using bundled VireZAZI." : "PlayStation BIOS required (SCPH1001.BIN).");
            return 1;
        }
        // With an error code the query does not throw. A missing file, a directory or a failed
        // query all end as "not found".
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            say("BIOS file not found.");
            return 1;
        }
        const std::string image = slurp(path);
        // 524288 is 512 * 1024. The size is tested before the CRC, so a 1000-byte file reports
        // "got 1000" and never reaches the CRC rules.
        if (image.size() != 524288) {
            say("BIOS must be exactly 512 KiB (got " + std::to_string(image.size()) + "). Use SCPH1001.BIN.");
            return 1;
        }
        const uint32_t crc = tavrixui_crc32_compute(image.data(), image.size());
        if (crc == validated_crc) {
            say("SCPH1001.BIN (CRC OK).");
        } else {
            // Set independently of usable: an untranslated image whose CRC is not the validated
            // one ends with both unvalidated and needs_rebuild.
            out->unvalidated = 1;
            char text[160];
            std::snprintf(text, sizeof text, "CRC32 %08X (validated dump is SCPH1001 CRC32 37157331).", crc);
            say(text);
        }
        // This message replaces the CRC text written just above, and usable stays 0. That is why
        // the untranslated case expects a status starting with "This BIOS is not compiled" and not
        // "CRC32".
        if (crc == untranslated_crc[0] || crc == untranslated_crc[1]) {
            out->needs_rebuild = 1;
            say("This BIOS is not compiled into the current build. Generate & rebuild to switch (or use VireZAZI).");
        } else {
            out->usable = 1;
        }
        return 1;
    }
};

// Writes one file for each outcome of the check and keeps the paths. The strings must outlive the
// models and cases that use their c_str() or address, so tests declare this before them.
struct Images {
    std::string good, other_crc, untranslated, untranslated2, short_one, missing, disc;
    // Build this before any model: it sets the CRCs that the check compares with, and it undoes
    // switches left by an earlier test, such as one that ends with fail still true.
    explicit Images(const Scratch& s)
    {
        good = s.file("bios/good.bin", 524288, 1);
        other_crc = s.file("bios/other.bin", 524288, 2);
        untranslated = s.file("bios/retail.bin", 524288, 3);
        untranslated2 = s.file("bios/retail2.bin", 524288, 4);
        short_one = s.file("bios/short.bin", 1000, 5);
        // Only the path is formed; no file is created.
        missing = (s / "bios/none.bin").string();
        disc = s.file("game.cue", 100);
        // Uses the same read and the same CRC function as the check, so the values match for the
        // same file.
        auto crc = [](const std::string& path) {
            std::string data = slurp(path);
            return tavrixui_crc32_compute(data.data(), data.size());
        };
        HostBios::validated_crc = crc(good);
        HostBios::untranslated_crc[0] = crc(untranslated);
        HostBios::untranslated_crc[1] = crc(untranslated2);
        HostBios::virezazi_available = true;
        HostBios::fail = false;
        HostBios::calls = 0;
    }
};

// A game whose BIOS can be chosen and is checked by HostBios. Tests add setup or callback fields
// to the returned copy before making a model.
TavrixLauncherCGameInfo selectable_info()
{
    TavrixLauncherCGameInfo g = psx_info();
    g.bios_selectable = 1;
    g.bios_verify = HostBios::verify;
    return g;
}

TEST(LauncherBios, EachChoiceGatesPlayByTheHostsCheck)
{
    Scratch scratch;
    Images img(scratch);
    struct Case {
        const std::string* path;
        bool ok, unvalidated, rebuild;
        // Only the start of the status is compared, because the rest can vary, as with the digits
        // after "CRC32 ". Below, rfind with position 0 returns 0 only when the text begins with
        // it.
        const char* status_start;
        bool can_launch, blocks_play;
    } cases[] = {
        {&img.missing, false, false, false, "BIOS file not found.", false, true},
        {&img.short_one, false, false, false, "BIOS must be exactly 512 KiB (got 1000).", false, true},
        {&img.other_crc, true, true, false, "CRC32 ", true, false},
        {&img.good, true, false, false, "SCPH1001.BIN (CRC OK).", true, false},
        {&img.untranslated, false, true, true, "This BIOS is not compiled", false, true},
    };
    TavrixLauncherCGameInfo g = selectable_info();
    for (const Case& c : cases) {
        // A new model for each case, so no status or flag carries over from the one before.
        auto m = make_model(nullptr, &g, img.disc.c_str());
        // Setting a path stores it even when the check refuses it, which is how the blocked states
        // are reached here. The request call used in the next test keeps the old choice instead.
        launcher_model_set_bios_path(m.get(), c.path->c_str());
        EXPECT_STREQ(m->settings.bios_path, c.path->c_str());
        EXPECT_EQ(m->bios_ok, c.ok) << *c.path;
        EXPECT_EQ(m->bios_unvalidated, c.unvalidated) << *c.path;
        EXPECT_EQ(m->bios_needs_rebuild, c.rebuild) << *c.path;
        EXPECT_EQ(std::string(m->bios_status).rfind(c.status_start, 0), 0u) << m->bios_status;
        EXPECT_EQ(launcher_model_can_launch(m.get()), c.can_launch) << *c.path;
        EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), c.blocks_play) << *c.path;
    }
}

TEST(LauncherBios, AnUnusableRequestOnlyReportsAndKeepsTheChoice)
{
    Scratch scratch;
    Images img(scratch);
    TavrixLauncherCGameInfo g = selectable_info();
    auto m = make_model(nullptr, &g, img.disc.c_str());
    EXPECT_STREQ(m->bios_status, "Using bundled VireZAZI.");
    for (const std::string* path : {&img.missing, &img.short_one}) {
        launcher_model_request_bios_path(m.get(), path->c_str());
        EXPECT_STREQ(m->settings.bios_path, "") << *path;
        EXPECT_FALSE(m->bios_confirm_open);
    }
    // The short image was the last one tried, so its message is the one still shown although the
    // choice did not change.
    EXPECT_EQ(std::string(m->bios_status).rfind("BIOS must be exactly", 0), 0u);
    launcher_model_request_bios_path(m.get(), img.good.c_str());
    EXPECT_STREQ(m->settings.bios_path, img.good.c_str());
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
    EXPECT_EQ(slurp(scratch / "bios.cfg"), img.good + "\n");

    // The same choice again asks nothing and writes nothing.
    fs::remove(scratch / "bios.cfg");
    // Taken after the accepted request, so any further check shows up as a difference.
    const int calls = HostBios::calls;
    launcher_model_request_bios_path(m.get(), img.good.c_str());
    EXPECT_EQ(HostBios::calls, calls);
    EXPECT_FALSE(fs::exists(scratch / "bios.cfg"));
    // A relative spelling of it is made absolute first.
    launcher_model_request_bios_path(m.get(), "bios/./good.bin");
    EXPECT_EQ(HostBios::calls, calls);
    // Another case names another file here: it is a choice of its own.
    launcher_model_request_bios_path(m.get(), (scratch / "bios/GOOD.bin").c_str());
    // One more check runs because the spelling differs. The "not found" result expected below
    // relies on a file system that tells upper from lower case.
    EXPECT_EQ(HostBios::calls, calls + 1);
    EXPECT_STREQ(m->settings.bios_path, img.good.c_str());
    EXPECT_STREQ(m->bios_status, "BIOS file not found.");
}

TEST(LauncherBios, AnUntranslatedImageAsksAndWithoutSetupFallsBack)
{
    Scratch scratch;
    Images img(scratch);
    TavrixLauncherCGameInfo g = selectable_info();
    auto m = make_model(nullptr, &g, img.disc.c_str());
    // Gives the model a usable choice to go back to; without it the fallback would be the empty
    // path.
    launcher_model_set_bios_path(m.get(), img.good.c_str());

    launcher_model_request_bios_path(m.get(), img.untranslated.c_str());
    EXPECT_TRUE(m->bios_confirm_open);
    EXPECT_STREQ(m->bios_pending_path, img.untranslated.c_str());
    EXPECT_EQ(std::string(m->bios_status).rfind("This BIOS is not compiled", 0), 0u);
    EXPECT_STREQ(m->settings.bios_path, img.good.c_str()) << "nothing changes before the answer";
    // Cancelling restores the status as well as closing the question, so the message describes the
    // kept choice again.
    launcher_model_bios_confirm_cancel(m.get());
    EXPECT_FALSE(m->bios_confirm_open);
    EXPECT_STREQ(m->settings.bios_path, img.good.c_str());
    EXPECT_STREQ(m->bios_status, "SCPH1001.BIN (CRC OK).");

    launcher_model_request_bios_path(m.get(), img.untranslated.c_str());
    // setup_offered is not set in this game, so accepting has no setup to carry the rebuild and
    // the good image stays chosen.
    launcher_model_bios_confirm_accept(m.get());
    EXPECT_FALSE(m->bios_switch_applied);
    EXPECT_STREQ(m->settings.bios_path, img.good.c_str()) << "no setup: the switch cannot complete";
    EXPECT_TRUE(m->bios_ok);

    // A check that fails for a file also asks.
    HostBios::fail = true;
    // other_crc would pass the check if it could answer. With a return of 0 the launcher supplies
    // its own message and leaves the decision to the user.
    launcher_model_request_bios_path(m.get(), img.other_crc.c_str());
    EXPECT_TRUE(m->bios_confirm_open);
    EXPECT_STREQ(m->bios_status, "BIOS verification failed.");
}

TEST(LauncherBios, WithTheWizardOpenTheSwitchIsTentative)
{
    Scratch scratch;
    Images img(scratch);
    TavrixLauncherCGameInfo g = selectable_info();
    g.setup_offered = 1;
    auto m = make_model(nullptr, &g, img.disc.c_str());
    launcher_model_set_bios_path(m.get(), img.good.c_str());
    // Opened by hand, since the model already has a disc. With the wizard open, the request
    // applies the switch at once without asking.
    m->setup_open = true;
    launcher_model_request_bios_path(m.get(), img.untranslated.c_str());
    EXPECT_FALSE(m->bios_confirm_open);
    EXPECT_TRUE(m->bios_switch_applied);
    EXPECT_STREQ(m->settings.bios_path, img.untranslated.c_str());
    EXPECT_STREQ(m->bios_previous_path, img.good.c_str());
    // A second switch before the first is completed. The path to return to must remain the good
    // image, not the first untranslated one, which cannot run either.
    launcher_model_request_bios_path(m.get(), img.untranslated2.c_str());
    EXPECT_STREQ(m->bios_previous_path, img.good.c_str()) << "the first previous path is kept";
    EXPECT_EQ(launcher_model_setup_needs_bios_regen(m.get()), 1);
    // The game info set up here gives nothing to generate with, so the regeneration is needed but
    // blocked, and the blocker is the text explaining why.
    EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m.get()), "Generate is unavailable (project/SDK not found)");
    EXPECT_EQ(launcher_model_can_finish_setup(m.get()), 0) << "the BIOS is not usable yet";
}

TEST(LauncherBios, ThePlayPromptOffersVireZAZI)
{
    Scratch scratch;
    Images img(scratch);
    TavrixLauncherCGameInfo g = selectable_info();
    auto m = make_model(nullptr, &g, img.disc.c_str());
    // Set directly, because a request for a missing file would be turned down and Play would not
    // be blocked.
    launcher_model_set_bios_path(m.get(), img.missing.c_str());
    ASSERT_EQ(launcher_model_bios_blocks_play(m.get()), 1);
    launcher_model_bios_play_prompt(m.get());
    EXPECT_TRUE(m->bios_play_prompt_open);
    launcher_model_bios_play_use_virezazi(m.get());
    EXPECT_FALSE(m->bios_play_prompt_open);
    EXPECT_STREQ(m->settings.bios_path, "");
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
    // The bundled choice is the empty path, and it is remembered by having no bios.cfg at all.
    EXPECT_FALSE(fs::exists(scratch / "bios.cfg"));

    // VireZAZI never blocks through the prompt; when it is not there Play is refused.
    HostBios::virezazi_available = false;
    // The model keeps the result of its last check, so a change on the host's side is seen only
    // after a refresh.
    launcher_model_refresh_bios_status(m.get());
    EXPECT_STREQ(m->bios_status, "PlayStation BIOS required (SCPH1001.BIN).");
    // The two answers differ on purpose: the prompt's way out is the bundled BIOS, which is the
    // very one lacking, so there is nothing to prompt for while launching is still refused.
    EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 0);
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
    launcher_model_bios_play_cancel(m.get());
    EXPECT_FALSE(m->bios_play_prompt_open);
}

// A host with nothing to choose still has its one BIOS checked, the empty choice: a missing
// or refused image is told before Play, and Play waits for one that is there.
TEST(LauncherBios, ThisHostsBiosIsCheckedBeforePlayAndNeverRemembered)
{
    Scratch scratch;
    Images img(scratch);
    // A leftover choice from before. It must neither be used nor survive, since this host has
    // nothing to select.
    test_support::write_file(scratch / "bios.cfg", "old\n", 4);
    TavrixLauncherCGameInfo g = psx_info();
    g.bios_verify = HostBios::verify;
    HostBios::calls = 0;
    // Must be set before the model is made, because the first expectations read the status without
    // a refresh.
    HostBios::virezazi_available = false;
    {
        auto refused = make_model(nullptr, &g, img.disc.c_str());
        EXPECT_FALSE(refused->bios_ok);
        EXPECT_STREQ(refused->bios_status, "PlayStation BIOS required (SCPH1001.BIN).");
        EXPECT_EQ(launcher_model_can_launch(refused.get()), 0);
        EXPECT_EQ(launcher_model_bios_blocks_play(refused.get()), 0) << "nothing to switch to";
        // A host whose check cannot answer leaves Play to it.
        HostBios::fail = true;
        launcher_model_refresh_bios_status(refused.get());
        EXPECT_TRUE(refused->bios_ok);
        HostBios::fail = false;
    }
    HostBios::virezazi_available = true;
    HostBios::calls = 0;
    auto m = make_model(nullptr, &g, img.disc.c_str());
    EXPECT_TRUE(m->bios_ok);
    EXPECT_STREQ(m->bios_status, "Using bundled VireZAZI.");
    // A lower bound only: the test needs the check to have run, not a fixed number of runs.
    EXPECT_GE(HostBios::calls, 1);
    // Writes the disc to both disc.cfg and rom.cfg, while the stale bios.cfg is gone afterwards.
    lm_persist_setup_sidecars(m.get());
    EXPECT_FALSE(fs::exists(scratch / "bios.cfg"));
    EXPECT_EQ(slurp(scratch / "disc.cfg"), img.disc + "\n");
    EXPECT_EQ(slurp(scratch / "rom.cfg"), img.disc + "\n");
    EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 0);
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
    // Play stays off while a job runs, whatever else holds.
    m->job_running = true;
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
}

// Records what the launcher reports to the host. The fields are static and are not cleared between
// tests, so a test should read only what its own calls have written.
struct Selection {
    static inline std::string media, bios;
    static inline std::vector<std::string> discs;
    static int media_selected(void* user, const char* media_path, const char* bios_path)
    {
        // The address of discs serves merely as a recognisable user pointer, proving that
        // selection_user is handed through unchanged.
        EXPECT_EQ(user, &discs);
        media = media_path;
        bios = bios_path;
        return 1;
    }
    static int disc_set_selected(void*, const char* const* paths, int count, const char* bios_path)
    {
        // Copies the strings, so the list can be compared after the callback has returned.
        discs.assign(paths, paths + count);
        bios = bios_path;
        return 1;
    }
};

TEST(LauncherBios, TheChoiceIsWrittenBesideTheExecutableAndToldToTheHost)
{
    Scratch scratch;
    Images img(scratch);
    test_support::TempDir exe_dir;
    // This setting takes no model and so stays in force beyond one; the end of the test points it
    // back to the scratch directory.
    launcher_set_program_dir(exe_dir.path().c_str());
    TavrixLauncherCGameInfo g = selectable_info();
    g.media_selected = Selection::media_selected;
    g.selection_user = &Selection::discs;
    auto m = make_model(nullptr, &g, img.disc.c_str());
    launcher_model_set_bios_path(m.get(), img.good.c_str());
    for (const fs::path& dir : {scratch.path(), exe_dir.path()}) {
        EXPECT_EQ(slurp(dir / "bios.cfg"), img.good + "\n") << dir;
        EXPECT_EQ(slurp(dir / "disc.cfg"), img.disc + "\n") << dir;
    }
    EXPECT_EQ(Selection::media, img.disc);
    EXPECT_EQ(Selection::bios, img.good);

    // No medium: rom.cfg and disc.cfg go.
    launcher_model_set_rom(m.get(), nullptr);
    // A null path counts as the empty choice. The callback then receives empty strings, not null,
    // which its std::string assignments depend on.
    launcher_model_set_bios_path(m.get(), nullptr);
    for (const char* name : {"rom.cfg", "disc.cfg", "bios.cfg"}) {
        EXPECT_FALSE(fs::exists(scratch / name)) << name;
        EXPECT_FALSE(fs::exists(exe_dir / name)) << name;
    }
    EXPECT_EQ(Selection::media, "");
    EXPECT_EQ(Selection::bios, "");
    launcher_set_program_dir(scratch.path().c_str());
}

TEST(LauncherBios, ADiscSetIsRememberedAsItsListWhenItsDiscsAreThere)
{
    Scratch scratch;
    Images img(scratch);
    const std::string d1 = scratch.file("d1.cue", 10), d2 = scratch.file("d2.cue", 10);
    const std::string gone1 = (scratch / "x1.cue").string(), gone2 = (scratch / "x2.cue").string();
    // The game info holds a pointer to this array, so the paths can be swapped in place before the
    // second model is made.
    TavrixLauncherCDisc discs[2] = {};
    TavrixLauncherCGameInfo g = psx_info();
    g.discs = discs;
    g.disc_count = 2;
    g.disc_set_selected = Selection::disc_set_selected;

    discs[0].path = gone1.c_str();
    discs[1].path = gone2.c_str();
    auto lost = make_model(nullptr, &g, gone1.c_str());
    lm_persist_setup_sidecars(lost.get());
    // With neither disc present the file holds just the model's own medium, one line instead of
    // two.
    EXPECT_EQ(slurp(scratch / "disc.cfg"), gone1 + "\n") << "no disc of the set is there";

    discs[0].path = d1.c_str();
    discs[1].path = d2.c_str();
    auto found = make_model(nullptr, &g, d1.c_str());
    lm_persist_setup_sidecars(found.get());
    EXPECT_EQ(slurp(scratch / "disc.cfg"), d1 + "\n" + d2 + "\n");
    EXPECT_EQ(Selection::discs, (std::vector<std::string>{d1, d2}));
    // No build is demanded by this game, so having the discs is enough to finish.
    EXPECT_EQ(launcher_model_can_finish_setup(found.get()), 1);
}

TEST(LauncherBios, TheSetupGatesAndTheToolchainStep)
{
    Scratch scratch;
    Images img(scratch);
    // Static, so the lambda can read it without a capture and still convert to a plain function
    // pointer. It is assigned separately because a static initialiser would not run again if the
    // test were repeated.
    static int toolchain_present;
    toolchain_present = 0;
    TavrixLauncherCGameInfo g = selectable_info();
    g.setup_offered = 1;
    g.toolchain_required = 1;
    g.setup_needs_build = 1;
    g.toolchain_check = [] { return toolchain_present; };
    auto m = make_model(nullptr, &g);
    EXPECT_TRUE(m->setup_open) << "no medium chosen";
    EXPECT_EQ(m->setup_step, 0) << "the toolchain comes first";
    EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), 1) << "automatic download is on";
    m->toolchain_auto_download = false;
    // With no toolchain and no automatic download, nothing could satisfy the step, so it holds the
    // user there.
    EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), 0);
    launcher_model_start_ensure_toolchain(m.get());
    EXPECT_STREQ(m->job_error, "Toolchain install is not available in this build.");
    toolchain_present = 1;
    // The same call that just failed now finds a toolchain through toolchain_check, so it installs
    // nothing and moves the wizard to step 1.
    launcher_model_start_ensure_toolchain(m.get());
    EXPECT_TRUE(m->toolchain_ready);
    EXPECT_EQ(m->setup_step, 1);
    EXPECT_STREQ(m->job_status, "Using existing portable toolchain.");

    launcher_model_set_rom(m.get(), img.disc.c_str());
    EXPECT_EQ(launcher_model_can_finish_setup(m.get()), 0) << "a build is required first";
    // Set by hand in place of a real build; it is the last gate, as the disc and the bundled BIOS
    // are already in order.
    m->build_done = true;
    EXPECT_EQ(launcher_model_can_finish_setup(m.get()), 1);
    launcher_model_finish_setup(m.get());
    EXPECT_FALSE(m->setup_open);
    EXPECT_STREQ(m->job_status, "");
    EXPECT_EQ(launcher_model_netplay_disc_ok(m.get()), 0) << "no netplay here";
    EXPECT_EQ(launcher_model_setup_media_confirm_only(m.get()), 0);
}

} // namespace
