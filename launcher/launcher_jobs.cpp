// Background jobs: one host operation at a time (prepare a disc, build, install the build
// tools, the two FMV builds) on a worker thread, polled by the screens every frame. A job's
// child processes run through tavrix_launcher_job_run_process, in a process group of their
// own, and are killed with the group when the launcher closes.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "runtime/platform/host_process.h"

namespace {

// A zeroed job record reads as JOB_PREPARE, so the kind can't tell whether a job exists; the
// record's model pointer does that.
enum JobKind : int32_t {
    JOB_PREPARE = 0,
    JOB_BUILD = 1,
    JOB_TOOLCHAIN = 2,
    JOB_PGO = 3,
    JOB_FMV_TIMING = 4,
};

// The job record shared with the worker. Besides the fields the poll reads, it carries the
// host callbacks the worker calls, copied at start: the worker never touches the model.
struct LauncherPrepJob {
    // Marks the record as in use: set at start, cleared once the result is collected, the thread
    // fails to start or the launcher shuts down. The poll compares it with its own model and
    // ignores a record that is not its own.
    LauncherModel* model;
    char input_path[512];
    char output_path[512];
    char message[256];
    char progress_text[256];
    char zip_path[512];
    // A negative value means that the amount of progress is unknown.
    float progress;
    int32_t kind;
    int32_t toolchain_mode;
    int32_t ok;
    // Set together with ok as the worker's last act. Until then output_path and message belong to
    // the worker, which writes them without the lock.
    int32_t done;
    int32_t progress_updated;
    TavrixLauncherCPrepareDiscFn prepare_disc;
    TavrixLauncherCPrepareDiscProgressFn prepare_disc_progress;
    TavrixLauncherCBuildFn build;
    TavrixLauncherCToolchainEnsureFn toolchain_ensure;
};

// There is one record, and its address doubles as the job handle: it is passed to the host
// callbacks and recognised again in tavrix_launcher_job_run_process().
LauncherPrepJob g_prep_job;
// Guards the progress fields and the hand-over through done. It is not recursive, so code holding
// it must not call a host callback or start_job().
std::mutex g_prep_lock;
std::thread s_worker;
// Raised by launcher_jobs_shutdown() alone; a running child process sees it through the pointer in
// its HostProcessOptions.
std::atomic<bool> s_cancel{false};

constexpr const char* kPreparing = "Preparing disc image\xE2\x80\xA6";
constexpr const char* kBuilding = "Building game\xE2\x80\xA6";
constexpr const char* kInstallingTitle = "Installing build tools\xE2\x80\xA6";
constexpr const char* kUpdatingTitle = "Updating build tools\xE2\x80\xA6";

const char* text_or(const char* text, const char* fallback)
{
    return lm_empty(text) ? fallback : text;
}

// Called from the worker while the interface keeps drawing. Reports are not queued: a poll sees
// the latest one. Empty text keeps the previous text, so a callback can move the bar without
// repeating its message.
void prep_progress_cb(void* job, float fraction, const char* text)
{
    if (!job)
        return;
    auto* j = static_cast<LauncherPrepJob*>(job);
    std::lock_guard<std::mutex> lock(g_prep_lock);
    j->progress = fraction;
    if (!lm_empty(text))
        lm_copy_text(j->progress_text, text);
    j->progress_updated = 1;
}

// Body of the worker thread. The host callback runs without the lock, because it reports through
// prep_progress_cb(), which takes the lock itself; holding it here would deadlock and would also
// stall the screens' poll for the length of the job.
void prep_thread_main(LauncherPrepJob* job)
{
    job->output_path[0] = '\0';
    job->message[0] = '\0';
    int result = 0;
    switch (job->kind) {
    case JOB_PREPARE:
        // The variant with progress wins when the host supplies both. A missing callback leaves
        // result at 0 and its message becomes the job's error.
        if (job->prepare_disc_progress)
            result = job->prepare_disc_progress(job->input_path, job->output_path, sizeof job->output_path,
                                                job->message, sizeof job->message, prep_progress_cb, job);
        else if (job->prepare_disc)
            result = job->prepare_disc(job->input_path, job->output_path, sizeof job->output_path, job->message,
                                       sizeof job->message);
        else
            lm_copy_text(job->message, "No prepare callback.");
        break;
    case JOB_TOOLCHAIN:
        if (job->toolchain_ensure) {
            result = job->toolchain_ensure(job->toolchain_mode, job->zip_path[0] ? job->zip_path : nullptr,
                                           job->message, sizeof job->message, prep_progress_cb, job);
            if (result)
                lm_copy_text(job->output_path, "ok");
        } else {
            lm_copy_text(job->message, "No toolchain ensure callback.");
        }
        break;
    // The three build kinds share this branch: start_job() has already put the matching host
    // function in job->build, so the kind matters here just for the error text.
    default:
        if (job->build)
            result = job->build(job->input_path, job->output_path, sizeof job->output_path, job->message,
                                sizeof job->message, prep_progress_cb, job);
        else
            lm_copy_text(job->message, job->kind == JOB_BUILD ? "No rebuild callback."
                                       : job->kind == JOB_PGO ? "No PGO optimize callback."
                                                              : "No FMV timing optimize callback.");
        break;
    }
    // Releasing this lock is what makes the unlocked writes to output_path and message visible to
    // the poll, which reads them after seeing done under the same lock.
    std::lock_guard<std::mutex> lock(g_prep_lock);
    job->ok = result != 0;
    job->done = 1;
}

// A std::thread stays joinable after its function has returned, and assigning to or destroying a
// joinable one ends the program. So it is joined both after a job and before the next one; with no
// thread this does nothing.
void join_worker()
{
    if (s_worker.joinable())
        s_worker.join();
}

// Every starter's shared part, after its own checks.
void start_job(LauncherModel* m, int32_t kind, const char* input, const char* status, const char* title,
               int32_t toolchain_mode = 0)
{
    // Must come before the record is wiped, since a worker still running would be using it.
    join_worker();
    const TavrixLauncherCGameInfo& g = m->info;
    {
        std::lock_guard<std::mutex> lock(g_prep_lock);
        // Clears the previous job's texts and its done flag; a stale done would make the next poll
        // report the new job as finished at once.
        std::memset(static_cast<void*>(&g_prep_job), 0, sizeof g_prep_job);
        g_prep_job.model = m;
        g_prep_job.kind = kind;
        g_prep_job.progress = -1.0f;
        g_prep_job.toolchain_mode = toolchain_mode;
        if (kind == JOB_TOOLCHAIN)
            lm_copy_text(g_prep_job.zip_path, input);
        else
            lm_copy_text(g_prep_job.input_path, input);
        g_prep_job.prepare_disc = g.prepare_disc;
        g_prep_job.prepare_disc_progress = g.prepare_disc_progress;
        g_prep_job.toolchain_ensure = g.toolchain_ensure;
        // Prepare and toolchain jobs have callbacks of their own and leave this null.
        g_prep_job.build = kind == JOB_BUILD ? g.rebuild : kind == JOB_PGO ? g.pgo_optimize
                           : kind == JOB_FMV_TIMING                       ? g.fmv_timing_optimize
                                                                          : nullptr;
    }
    s_cancel.store(false);
    m->job_running = true;
    m->job_pulse = 0.0f;
    m->job_progress = -1.0f;
    m->job_error[0] = '\0';
    // Null and empty differ: null keeps the title on screen, as in the build that follows a
    // prepare, while "" clears it.
    if (title)
        lm_copy_text(m->job_title, title);
    lm_copy_text(m->job_status, status);
    try {
        // The thread constructor throws when the system can't create a thread. The handler takes
        // back the running state and releases the record, so the screens show an error instead of
        // waiting for a job that does not exist.
        s_worker = std::thread(prep_thread_main, &g_prep_job);
    } catch (...) {
        m->job_running = false;
        m->job_status[0] = '\0';
        lm_copy_text(m->job_error, "Failed to start prepare thread.");
        std::lock_guard<std::mutex> lock(g_prep_lock);
        g_prep_job.model = nullptr;
    }
}

void start_build_kind(LauncherModel* m, int32_t kind, const char* status, const char* title)
{
    start_job(m, kind, m->media_path, status, title);
}

// A BIOS switch made for this job stays provisional until its outcome is known: it is confirmed
// here on success and taken back in after_failure().
void settle_bios_after_success(LauncherModel* m)
{
    if (m->bios_switch_applied)
        lm_bios_switch_confirm(m);
    m->bios_regen_from_setup = false;
    lm_persist_setup_sidecars(m);
    m->build_done = true;
}

// Puts the model back to where the user can try again. When the job came from setup, or the game
// needs a build before it can run, setup reopens at step 1. The regenerate flag is read for that
// decision, so it must be cleared after it.
void after_failure(LauncherModel* m, const char* message, const char* fallback)
{
    if (m->bios_switch_applied)
        lm_bios_switch_back(m);
    m->job_status[0] = '\0';
    lm_copy_text(m->job_error, text_or(message, fallback));
    if (m->bios_regen_from_setup || m->info.setup_needs_build) {
        m->setup_open = true;
        m->setup_step = 1;
    }
    m->bios_regen_from_setup = false;
}

} // namespace

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path)
{
    if (!m || m->job_running || !(m->info.prepare_disc || m->info.prepare_disc_progress) || lm_empty(path))
        return;
    // Copied first because path may point into the model itself, for instance at media_path, which
    // launcher_model_set_rom() may rewrite while the text is still needed for start_job().
    std::string input = path;
    if (!m->media_path[0] || input != m->media_path)
        launcher_model_set_rom(m, input.c_str());
    lm_persist_setup_sidecars(m);
    start_job(m, JOB_PREPARE, input.c_str(), text_or(m->info.preparing_text, kPreparing), "");
}

void launcher_model_start_rebuild(LauncherModel* m)
{
    if (!m || m->job_running || !m->info.rebuild)
        return;
    if (!m->media_path[0]) {
        lm_copy_text(m->job_error, "Select a ROM before rebuilding.");
        return;
    }
    start_build_kind(m, JOB_BUILD, text_or(m->info.building_text, kBuilding), "");
}

namespace {

// The two FMV builds: each asks first, then runs on the chosen disc.
struct FmvJob {
    // Pointers to members let one set of functions serve both builds: m->info.*job.callback reads
    // the field that the job names from the current game information, so a changed callback is
    // picked up on the next use.
    TavrixLauncherCBuildFn TavrixLauncherCGameInfo::*callback;
    bool LauncherModel::*confirm_open;
    int32_t kind;
    const char* no_disc;
    const char* const TavrixLauncherCGameInfo::*running_text;
    const char* default_running_text;
    const char* title;
};

const FmvJob kPgoJob = {&TavrixLauncherCGameInfo::pgo_optimize, &LauncherModel::pgo_confirm_open, JOB_PGO,
                        "Select a disc image before optimizing FMV.", &TavrixLauncherCGameInfo::pgo_running_text,
                        "Optimizing FMV (instrument \xE2\x86\x92 train \xE2\x86\x92 rebuild)\xE2\x80\xA6",
                        "Optimize FMV Playback"};
const FmvJob kFmvTimingJob = {&TavrixLauncherCGameInfo::fmv_timing_optimize, &LauncherModel::fmv_timing_confirm_open,
                              JOB_FMV_TIMING, "Select a disc image before applying FMV timing.",
                              &TavrixLauncherCGameInfo::fmv_timing_running_text,
                              "Regenerating sources and rebuilding\xE2\x80\xA6", "Apply FMV Timing Opt"};

// Just opens the question, and only if the host offers the build and nothing else is running;
// accept_fmv() starts the work.
void request_fmv(LauncherModel* m, const FmvJob& job)
{
    if (m && !m->job_running && m->info.*job.callback)
        m->*job.confirm_open = true;
}

void cancel_fmv(LauncherModel* m, const FmvJob& job)
{
    if (m)
        m->*job.confirm_open = false;
}

// Repeats the checks of request_fmv(), because the state can change while the question is open.
// The question closes before the disc is checked, so a missing disc leaves the error text and not
// an open dialog.
void accept_fmv(LauncherModel* m, const FmvJob& job)
{
    if (!m || m->job_running || !(m->info.*job.callback))
        return;
    m->*job.confirm_open = false;
    if (!m->media_path[0]) {
        lm_copy_text(m->job_error, job.no_disc);
        return;
    }
    start_build_kind(m, job.kind, text_or(m->info.*job.running_text, job.default_running_text), job.title);
}

} // namespace

void launcher_model_request_pgo_optimize(LauncherModel* m)
{
    request_fmv(m, kPgoJob);
}

void launcher_model_pgo_confirm_cancel(LauncherModel* m)
{
    cancel_fmv(m, kPgoJob);
}

void launcher_model_pgo_confirm_accept(LauncherModel* m)
{
    accept_fmv(m, kPgoJob);
}

void launcher_model_request_fmv_timing_optimize(LauncherModel* m)
{
    request_fmv(m, kFmvTimingJob);
}

void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m)
{
    cancel_fmv(m, kFmvTimingJob);
}

void launcher_model_fmv_timing_confirm_accept(LauncherModel* m)
{
    accept_fmv(m, kFmvTimingJob);
}

// Ends in one of three ways: setup moves on to step 1 because nothing needs installing, an error
// text says what is missing, or a toolchain job starts and the poll advances setup when it
// succeeds.
void launcher_model_start_ensure_toolchain(LauncherModel* m)
{
    if (!m || m->job_running)
        return;
    const TavrixLauncherCGameInfo& g = m->info;
    if (!g.toolchain_required) {
        m->toolchain_ready = true;
        m->setup_step = 1;
        return;
    }
    bool updating = m->toolchain_update_available && !m->toolchain_update_skipped;
    // A pending update skips this shortcut, as the installed tools would otherwise count as good
    // enough and the update would never start. The host's check runs only if the model does not
    // already know that the tools are there.
    if (!updating && (m->toolchain_ready || (g.toolchain_check && g.toolchain_check()))) {
        m->toolchain_ready = true;
        m->setup_step = 1;
        m->job_error[0] = '\0';
        lm_copy_text(m->job_status, "Using existing portable toolchain.");
        return;
    }
    if (!g.toolchain_ensure) {
        lm_copy_text(m->job_error, "Toolchain install is not available in this build.");
        return;
    }
    const char* title = updating ? kUpdatingTitle : kInstallingTitle;
    // The last argument tells the host what to do: 2 downloads an update, 1 downloads a first
    // install, and 0 further down installs from the chosen zip. An update from a zip also passes 0
    // and differs just in its title.
    if (m->toolchain_auto_download) {
        if (updating)
            start_job(m, JOB_TOOLCHAIN, "", "Downloading toolchain update\xE2\x80\xA6", title, 2);
        else
            start_job(m, JOB_TOOLCHAIN, "", "Downloading portable cmake/clang\xE2\x80\xA6", title, 1);
        return;
    }
    if (!m->toolchain_zip_path[0]) {
        lm_copy_text(m->job_error, "Choose the build tools zip file, or enable automatic download.");
        return;
    }
    start_job(m, JOB_TOOLCHAIN, m->toolchain_zip_path, "Installing toolchain from zip\xE2\x80\xA6", title, 0);
}

// Called by the screens every frame; while the job runs it copies progress and returns. Once done
// is set, it takes the result out of the record, joins the worker and applies the outcome to the
// model, which the worker itself never touches.
void launcher_model_poll_prepare_disc(LauncherModel* m)
{
    if (!m || !m->job_running)
        return;
    // A sawtooth for a bar without a known amount: steps of 0.02 take it from 0 to 1 in about 50
    // polls, then it starts over.
    m->job_pulse += 0.02f;
    if (m->job_pulse > 1.0f)
        m->job_pulse = 0.0f;

    // The result is copied out so that the lock can be dropped before it is used. A prepare may
    // start a build further down, and start_job() takes the same lock and wipes the record.
    int32_t kind, ok;
    char output[512], message[256];
    {
        std::lock_guard<std::mutex> lock(g_prep_lock);
        if (g_prep_job.model != m)
            return;
        if (g_prep_job.progress_updated) {
            // A negative fraction leaves the bar where it was. If one poll shows 0.4 and the next
            // finds -1 with a new line of text, the bar stays at 0.4 while the status changes.
            if (g_prep_job.progress >= 0.0f)
                m->job_progress = g_prep_job.progress;
            if (g_prep_job.progress_text[0])
                lm_copy_text(m->job_status, g_prep_job.progress_text);
            g_prep_job.progress_updated = 0;
        }
        if (!g_prep_job.done)
            return;
        kind = g_prep_job.kind;
        ok = g_prep_job.ok;
        lm_copy_text(output, g_prep_job.output_path);
        lm_copy_text(message, g_prep_job.message);
        g_prep_job.model = nullptr;
    }
    // Returns almost at once, because setting done is the last thing the worker does.
    join_worker();
    m->job_running = false;
    m->job_progress = -1.0f;
    const TavrixLauncherCGameInfo& g = m->info;
    // A callback that reports success but leaves the output path empty counts as failed, since the
    // steps below need that path. A toolchain job has no file to name and is exempt.
    const bool succeeded = ok && (kind == JOB_TOOLCHAIN || output[0]);

    // Handled apart from the disc jobs: it neither confirms nor takes back a BIOS switch, and a
    // failure leaves the setup step as it is.
    if (kind == JOB_TOOLCHAIN) {
        m->job_title[0] = '\0';
        if (succeeded) {
            m->toolchain_update_skipped = m->toolchain_update_available = false;
            m->toolchain_ready = true;
            m->setup_step = 1;
            m->job_error[0] = '\0';
            lm_copy_text(m->job_status, "Build tools ready \xE2\x80\x94 continue with BIOS and disc.");
        } else {
            m->job_status[0] = '\0';
            lm_copy_text(m->job_error, text_or(message, "Toolchain install failed."));
        }
        return;
    }
    if (kind == JOB_PREPARE) {
        if (!succeeded) {
            after_failure(m, message, "Disc prepare failed.");
            return;
        }
        launcher_model_set_rom(m, output);
        m->job_error[0] = '\0';
        // The prepare is half of the work here. The BIOS switch is left unsettled until the
        // build's own result arrives, and the job is running again before this poll returns.
        if (g.build_after_prepare && g.rebuild) {
            lm_copy_text(m->job_status, text_or(g.prepared_text, "Sources ready \xE2\x80\x94 starting build\xE2\x80\xA6"));
            start_build_kind(m, JOB_BUILD, text_or(g.building_text, kBuilding), nullptr);
            return;
        }
        settle_bios_after_success(m);
        lm_copy_text(m->job_status, text_or(g.prepared_text, "Disc ready."));
        return;
    }

    struct Texts {
        const char* done;
        const char* done_default;
        const char* restarting;
        const char* failed;
    };
    // Whatever is neither a build nor PGO must be FMV timing, because the toolchain and prepare
    // kinds have returned above.
    const Texts t = kind == JOB_BUILD ? Texts{g.built_text, "Build complete.",
                                              "Build complete \xE2\x80\x94 restarting\xE2\x80\xA6", "Rebuild failed."}
                    : kind == JOB_PGO ? Texts{g.pgo_done_text, "FMV optimize complete.",
                                              "FMV optimize complete \xE2\x80\x94 restarting\xE2\x80\xA6",
                                              "FMV optimize failed."}
                                      : Texts{g.fmv_timing_done_text, "FMV timing applied.",
                                              "FMV timing applied \xE2\x80\x94 restarting\xE2\x80\xA6",
                                              "FMV timing apply failed."};
    if (!succeeded) {
        after_failure(m, message, t.failed);
        return;
    }
    // Stored whether or not a restart follows, and before launch_result changes.
    lm_copy_text(m->relaunch_exe, output);
    settle_bios_after_success(m);
    m->job_error[0] = '\0';
    lm_copy_text(m->job_status, text_or(t.done, t.done_default));
    // Leaving LAUNCH_RUNNING is what ends the frame loop in launcher_backend_run(), so the
    // restarting text replaces the completion text for the last frame.
    if (g.relaunch_after_build) {
        lm_copy_text(m->job_status, t.restarting);
        m->launch_result = LAUNCH_RELAUNCH;
    }
}

// Raises the flag before joining, so that a running child is ended and its callback can return;
// the other way round, closing would wait for the whole build. A callback busy with something
// other than a child is still waited for. The lock is not held while joining, since the worker
// needs it to finish.
void launcher_jobs_shutdown()
{
    s_cancel.store(true);
    join_worker();
    {
        std::lock_guard<std::mutex> lock(g_prep_lock);
        g_prep_job.model = nullptr;
    }
    s_cancel.store(false);
}

// Runs a child for a host callback and waits for it. Returns its exit code, -1 if it could not be
// started, or -2 if it was cancelled or ended by a signal. argv ends with a null pointer, and
// output may be null when the text is not wanted.
int tavrix_launcher_job_run_process(void* job, const char* const* argv, char* output, size_t output_size)
{
    if (output && output_size)
        output[0] = '\0';
    std::vector<std::string> args;
    for (size_t i = 0; argv && argv[i]; ++i)
        args.emplace_back(argv[i]);
    // Only the launcher's own job can be cancelled and shown; any other pointer runs the
    // child plainly.
    const bool ours = job == &g_prep_job;
    HostProcessOptions options;
    if (ours)
        options.cancel = &s_cancel;
    std::string line;
    // Sends one finished line to the status text, with -1 so the bar keeps its value. Blank lines
    // are dropped, which also swallows the empty line between '\r' and '\n'.
    auto report = [&] {
        if (ours && !line.empty())
            prep_progress_cb(job, -1.0f, line.c_str());
        line.clear();
    };
    // A piece can end in the middle of a line, so line lives outside the callback and carries the
    // rest over. A carriage return ends a line too, which lets tools that redraw one line show
    // progress. The cap of 255 plus the terminator fits progress_text; the remainder of a longer
    // line is dropped.
    options.on_output = [&](std::string_view piece) {
        for (char c : piece) {
            if (c == '\n' || c == '\r')
                report();
            else if (line.size() < 255)
                line += c;
        }
    };
    HostProcessResult r = host_process_run(args, options);
    // Shows a last line that had no line break.
    report();
    if (output && output_size) {
        const std::string& text = r.started ? r.output : r.error;
        // Keeps the end of the text, where a failing tool usually names its error. With
        // "abcdefghij" and an output_size of 5, keep is 4, the copy starts at offset 6, and the
        // caller gets "ghij" and the terminator.
        size_t keep = text.size() < output_size - 1 ? text.size() : output_size - 1;
        std::memcpy(output, text.data() + text.size() - keep, keep);
        output[keep] = '\0';
    }
    if (!r.started)
        return -1;
    if (r.cancelled || r.signal)
        return -2;
    return r.exit_code;
}
