// Background jobs with real child processes: a prepare that succeeds (its output lines
// shown as the status), one that fails, a prepare followed by a build that ends the
// launcher with the relaunch result, the starters' refusals, and a job cancelled mid-way
// when the launcher closes, leaving no member of the child's process group alive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/window_double.h"

using launcher_test::make_model;
using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::WindowDouble;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What the host's callbacks do; set by each test.
struct Host {
    // The launcher takes these callbacks as plain function pointers, so they cannot carry a test's
    // own state. It lives in statics, which a test has to set before it starts a job and leave
    // alone until the job has read them.
    static inline std::string script;   // run by sh -c with the input path as $1
    static inline std::string output;   // what a successful prepare names as its result
    static inline std::string build_output; // and a successful build
    static inline int child_status = 0; // what tavrix_launcher_job_run_process answered
    static inline std::vector<std::string> seen_inputs; // read once the job is collected
    static inline std::atomic<int> inputs_seen{0};      // may be watched while it runs

    static int run(const char* input, char* out, size_t out_size, char* message, size_t message_size, void* job,
                   const std::string& result)
    {
        // The input is stored before the counter rises, so a test that sees the count knows the
        // entry has been made. The vector itself has no lock, unlike the counter.
        seen_inputs.push_back(input);
        ++inputs_seen;
        // With sh -c the argument after the script becomes $0, so the input is $1. Passing it as
        // an argument and not pasting it into the script keeps spaces and quotes in a path intact.
        const char* argv[] = {"sh", "-c", script.c_str(), "sh", input, nullptr};
        char captured[256];
        child_status = tavrix_launcher_job_run_process(job, argv, captured, sizeof captured);
        // On failure the child's captured output becomes the message, and 0 tells the launcher
        // that the step failed.
        if (child_status != 0) {
            std::snprintf(message, message_size, "%s", captured);
            return 0;
        }
        // The result path is handed over without a look at the disk, so a test may name a file
        // that does not exist.
        std::snprintf(out, out_size, "%s", result.c_str());
        return 1;
    }
    static int prepare(const char* input, char* out, size_t out_size, char* message, size_t message_size,
                       TavrixLauncherCProgressFn progress, void* job)
    {
        progress(job, 0.25f, "checking");
        return run(input, out, out_size, message, message_size, job, output);
    }
    static int build(const char* media, char* out, size_t out_size, char* message, size_t message_size,
                     TavrixLauncherCProgressFn, void* job)
    {
        return run(media, out, out_size, message, message_size, job, build_output);
    }
};

// Only the log of inputs is cleared here. The script, the result paths and the child status keep
// their values from the test before, so a test sets those it depends on.
TavrixLauncherCGameInfo job_info()
{
    TavrixLauncherCGameInfo g = psx_info();
    g.setup_offered = 1;
    g.prepare_disc_progress = Host::prepare;
    Host::seen_inputs.clear();
    Host::inputs_seen = 0;
    return g;
}

// Polls like the screens do, every few milliseconds, until the job is collected.
std::vector<std::string> poll_until_idle(LauncherModel* m)
{
    std::vector<std::string> statuses;
    // The limit turns a job that never ends into a failed expectation instead of a hung test run.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (m->job_running && std::chrono::steady_clock::now() < deadline) {
        launcher_model_poll_prepare_disc(m);
        // A status is kept only when it differs from the last one, so the list shows the sequence
        // of texts and not one entry per poll.
        if (statuses.empty() || statuses.back() != m->job_status)
            statuses.push_back(m->job_status);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(m->job_running) << "the job did not end";
    return statuses;
}

TEST(LauncherJobs, APrepareThatSucceedsBecomesTheMedium)
{
    Scratch scratch;
    const std::string disc = scratch.file("game.cue", 10);
    // The pause keeps the first line as the status for about 0.2 s, many times the 2 ms between
    // polls, so the test can catch it before the second line replaces it. The copy goes to a
    // relative path; the check that the result exists relies on it landing in the scratch
    // directory.
    Host::script = "echo reading \"$(basename \"$1\")\"; sleep 0.2; echo writing; cp \"$1\" prepared.bin";
    Host::output = (scratch / "prepared.bin").string();
    TavrixLauncherCGameInfo g = job_info();
    auto m = make_model(nullptr, &g);
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    ASSERT_TRUE(m->job_running);
    EXPECT_STREQ(m->media_path, disc.c_str());
    // No poll has run yet, so this is the text the starter itself sets.
    EXPECT_STREQ(m->job_status, "Preparing disc image\xE2\x80\xA6");
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0) << "no Play while a job runs";
    launcher_model_start_prepare_disc(m.get(), disc.c_str()); // refused while one runs
    const auto statuses = poll_until_idle(m.get());
    EXPECT_EQ(Host::child_status, 0);
    // Exactly one entry: the second start above ran no callback.
    EXPECT_EQ(Host::seen_inputs, std::vector<std::string>{disc});
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "reading game.cue"), statuses.end())
        << "the child's output lines become the status";
    EXPECT_STREQ(m->job_status, "Disc ready.");
    EXPECT_STREQ(m->job_error, "");
    // The prepared image takes the place of the file the user picked.
    EXPECT_STREQ(m->media_path, Host::output.c_str());
    EXPECT_TRUE(fs::exists(Host::output));
    EXPECT_TRUE(m->build_done);
    EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
}

TEST(LauncherJobs, AFailedPrepareReportsTheChildsOutputAndRestoresTheBios)
{
    Scratch scratch;
    const std::string disc = scratch.file("game.cue", 10);
    Host::script = "echo \"cannot read $1\" >&2; exit 3";
    TavrixLauncherCGameInfo g = job_info();
    auto m = make_model(nullptr, &g, disc.c_str());
    // A tentative switch waiting for the job.
    m->bios_switch_applied = true;
    // Sets the model up as if the user had just changed the BIOS: the old path is remembered and
    // the new one already stands in the settings, to be undone if the job fails.
    std::strcpy(m->bios_previous_path, "/bios/before.bin");
    std::strcpy(m->settings.bios_path, "/bios/after.bin");
    m->bios_regen_from_setup = true;
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    poll_until_idle(m.get());
    EXPECT_EQ(Host::child_status, 3);
    // The script writes to stderr, so this shows that stderr is captured too and that the text is
    // passed on whole, with its newline.
    EXPECT_EQ(std::string(m->job_error), "cannot read " + disc + "\n");
    EXPECT_STREQ(m->job_status, "");
    // The failure undoes the switch: the remembered path is back and the mark is cleared.
    EXPECT_STREQ(m->settings.bios_path, "/bios/before.bin");
    EXPECT_FALSE(m->bios_switch_applied);
    EXPECT_TRUE(m->setup_open) << "a job started from the wizard brings it back";
    EXPECT_EQ(m->setup_step, 1);
    EXPECT_STREQ(m->media_path, disc.c_str());

    // Success without a result path counts as a failure with the default text.
    Host::script = "true";
    // The callback reports success but hands over an empty path, and the child printed nothing
    // that could serve as a message.
    Host::output = "";
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    poll_until_idle(m.get());
    EXPECT_STREQ(m->job_error, "Disc prepare failed.");
}

TEST(LauncherJobs, APrepareThenABuildEndTheLauncherWithTheRelaunchResult)
{
    Scratch scratch;
    const std::string disc = scratch.file("game.cue", 10);
    Host::script = "echo $1 > last-input.txt";
    TavrixLauncherCGameInfo g = job_info();
    g.rebuild = Host::build;
    // This flag makes a finished prepare start the build by itself; the next one makes a finished
    // build end the launcher for a restart.
    g.build_after_prepare = 1;
    g.relaunch_after_build = 1;
    auto m = make_model(nullptr, &g, disc.c_str());
    m->bios_switch_applied = true;
    std::strcpy(m->bios_previous_path, "/bios/before.bin");
    std::strcpy(m->settings.bios_path, "/bios/after.bin");
    Host::output = (scratch / "prepared.bin").string();
    Host::build_output = (scratch / "durezavor-new").string();
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    // Poll until the prepare ends: the build then runs at once, the switch still tentative.
    for (int i = 0; i < 5000 && Host::inputs_seen < 2; ++i) {
        launcher_model_poll_prepare_disc(m.get());
        std::this_thread::sleep_for(1ms);
    }
    // One input comes from the prepare and one from the build. The counter is atomic, so it can be
    // read while the build runs, but the list of inputs is not read until the job has ended.
    ASSERT_EQ(Host::inputs_seen, 2);
    // The loop ends as soon as the build's callback has begun. The model takes in the end of a job
    // when it is polled, so the flag still stands here.
    EXPECT_TRUE(m->job_running);
    EXPECT_TRUE(m->bios_switch_applied);
    poll_until_idle(m.get());
    ASSERT_EQ(Host::seen_inputs.size(), 2u);
    EXPECT_EQ(Host::seen_inputs[1], Host::output) << "the build takes the prepared image";
    // The path of the new program is left in the model for the restart, next to the launch result
    // checked below.
    EXPECT_STREQ(m->relaunch_exe, Host::build_output.c_str());
    EXPECT_FALSE(m->bios_switch_applied) << "final once the build succeeded";
    EXPECT_STREQ(m->settings.bios_path, "/bios/after.bin");
    EXPECT_STREQ(m->job_status, "Build complete \xE2\x80\x94 restarting\xE2\x80\xA6");
    EXPECT_EQ(m->launch_result, LAUNCH_RELAUNCH);
}

TEST(LauncherJobs, StartersRefuseWithoutWhatTheyNeed)
{
    Scratch scratch;
    // This host offers no job at all.
    TavrixLauncherCGameInfo plain = psx_info();
    auto p = make_model(nullptr, &plain);
    launcher_model_start_prepare_disc(p.get(), "x.cue");
    launcher_model_start_rebuild(p.get());
    launcher_model_request_pgo_optimize(p.get());
    launcher_model_start_ensure_toolchain(p.get());
    EXPECT_FALSE(p->job_running);
    EXPECT_FALSE(p->pgo_confirm_open);
    EXPECT_STREQ(p->job_error, "") << "no toolchain is required by this host";

    // Now every job is offered, but no disc has been chosen, so each starter gets as far as its
    // check for the medium.
    TavrixLauncherCGameInfo g = job_info();
    g.rebuild = Host::build;
    g.pgo_optimize = Host::build;
    g.fmv_timing_optimize = Host::build;
    auto m = make_model(nullptr, &g);
    launcher_model_start_rebuild(m.get());
    EXPECT_STREQ(m->job_error, "Select a ROM before rebuilding.");
    // The request only opens the question; accepting it is what tries to start the job. The dialog
    // closes even when the start is refused.
    launcher_model_request_pgo_optimize(m.get());
    EXPECT_TRUE(m->pgo_confirm_open);
    launcher_model_pgo_confirm_accept(m.get());
    EXPECT_FALSE(m->pgo_confirm_open);
    EXPECT_STREQ(m->job_error, "Select a disc image before optimizing FMV.");
    launcher_model_request_fmv_timing_optimize(m.get());
    launcher_model_fmv_timing_confirm_cancel(m.get());
    EXPECT_FALSE(m->fmv_timing_confirm_open);
    // Accepting without an open dialog still goes through the check for a disc.
    launcher_model_fmv_timing_confirm_accept(m.get());
    EXPECT_STREQ(m->job_error, "Select a disc image before applying FMV timing.");
    // An empty path starts nothing.
    launcher_model_start_prepare_disc(m.get(), "");
    EXPECT_FALSE(m->job_running);

    // An FMV build names its own title and, done, its result.
    const std::string disc = scratch.file("game.cue", 10);
    launcher_model_set_rom(m.get(), disc.c_str());
    Host::script = "true";
    // Nothing runs this path; it is only the text the build reports as its result.
    Host::build_output = "/opt/new-exe";
    launcher_model_pgo_confirm_accept(m.get());
    EXPECT_STREQ(m->job_title, "Optimize FMV Playback");
    poll_until_idle(m.get());
    EXPECT_STREQ(m->job_status, "FMV optimize complete.");
    EXPECT_EQ(m->launch_result, LAUNCH_RUNNING) << "no relaunch without a setup that asks for it";
}

TEST(LauncherJobs, ClosingTheLauncherCancelsTheJobAndKillsItsChildren)
{
    Scratch scratch;
    const std::string disc = scratch.file("game.cue", 10);
    // The group is printed once a sleep runs in the background, so the test sees the
    // child and a sleep alive when it reads it.
    Host::script = "sleep 30 & echo group $$; sleep 30; echo finished";
    // A value the job does not produce here, so the -2 expected below must come from this run and
    // not from an earlier test.
    Host::child_status = 99;
    TavrixLauncherCGameInfo g = job_info();
    WindowDouble window;
    int group = 0;
    // Runs in place of the window, inside the launcher call below, so the job is started and left
    // running while the launcher is open.
    window.script = [&](LauncherModel* m, const LauncherTheme*) {
        launcher_model_start_prepare_disc(m, disc.c_str());
        for (int i = 0; i < 5000 && !group; ++i) {
            launcher_model_poll_prepare_disc(m);
            // The first status texts do not match the pattern and leave the group at 0, so polling
            // goes on until the child's line arrives. The number is the shell's process id, which
            // is also its group id, as the child leads a group of its own.
            std::sscanf(m->job_status, "group %d", &group);
            std::this_thread::sleep_for(1ms);
        }
        // More than one member means the shell and at least one sleep. Without this check, an
        // empty group at the end could also mean that nothing had ever run.
        EXPECT_GT(test_support::live_group_members(group), 1) << "the child and its sleeps run";
        return LAUNCH_CLOSED; // the user closes the window mid-way
    };
    TavrixLauncherCSettings s{};
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(tavrix_launcher_run_window("T", &s, &g, nullptr, disc.c_str(), nullptr, 0), TAVRIX_LAUNCHER_QUIT);
    // The script needs at least 30 seconds on its own, so returning within 10 shows that the
    // launcher stopped the job and did not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    ASSERT_GT(group, 0);
    EXPECT_EQ(Host::child_status, -2) << "the child was killed";
    // A killed process takes a moment to leave once the signal is sent.
    int alive = test_support::live_group_members(group);
    // Waits up to 500 × 10 ms = 5 s and stops as soon as the group is empty.
    for (int i = 0; i < 500 && alive; ++i) {
        std::this_thread::sleep_for(10ms);
        alive = test_support::live_group_members(group);
    }
    EXPECT_EQ(alive, 0) << "a process of the job's group outlived the launcher";
}

TEST(LauncherJobs, TheToolchainJobReportsOnlyOk)
{
    Scratch scratch;
    TavrixLauncherCGameInfo g = job_info();
    g.toolchain_required = 1;
    // A lambda converts to a plain function pointer only if it captures nothing, so what it sees
    // is recorded in statics.
    static int mode_seen;
    static std::string zip_seen;
    g.toolchain_ensure = [](int mode, const char* zip, char*, size_t, TavrixLauncherCProgressFn progress, void* job) {
        mode_seen = mode;
        // A null path is stored as a word of its own, so it can be told apart from an empty one.
        zip_seen = zip ? zip : "(none)";
        progress(job, 0.5f, "unpacking");
        // Reports success without writing a message, so the final status has to come from the
        // launcher.
        return 1;
    };
    auto m = make_model(nullptr, &g);
    // A host that requires the build tools starts the wizard at step 0, ahead of the BIOS and
    // disc.
    EXPECT_EQ(m->setup_step, 0);
    // With the download off and no zip chosen there is no source for the tools, so the first start
    // is refused before the callback runs.
    m->toolchain_auto_download = false;
    launcher_model_start_ensure_toolchain(m.get());
    EXPECT_EQ(std::string(m->job_error), "Choose the build tools zip file, or enable automatic download.");
    std::strcpy(m->toolchain_zip_path, "/tmp/tools.zip");
    launcher_model_start_ensure_toolchain(m.get());
    EXPECT_STREQ(m->job_title, "Installing build tools\xE2\x80\xA6");
    poll_until_idle(m.get());
    // Mode 0 is what the callback gets when the download is off and a zip is given.
    EXPECT_EQ(mode_seen, 0);
    EXPECT_EQ(zip_seen, "/tmp/tools.zip");
    EXPECT_TRUE(m->toolchain_ready);
    // Success alone moves the wizard on to the next step.
    EXPECT_EQ(m->setup_step, 1);
    EXPECT_STREQ(m->job_status, "Build tools ready \xE2\x80\x94 continue with BIOS and disc.");
    EXPECT_STREQ(m->job_title, "");
}

} // namespace
