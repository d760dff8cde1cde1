// The BIOS choice, the first-run setup wizard, the gates of Play and Finish, and the
// one-line files that remember the choice.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "runtime/platform/host_paths.h"

namespace fs = std::filesystem;

namespace {

// Used when the verify callback itself returns false and so gives no verdict or message of its
// own.
constexpr const char* kVerifyFailed = "BIOS verification failed.";
constexpr const char* kUsingVireZAZI = "Using VireZAZI.";
constexpr const char* kNotCompiledIn =
    "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use VireZAZI).";
// Longest disc list kept in disc.cfg; a longer one falls back to the chosen medium.
constexpr size_t kDiscListLimit = 4158;

std::string s_program_dir; // empty: the executable's directory

// A path the user gave, made absolute (the way a full-path lookup does: relative to the
// working directory, "." and ".." folded, links not followed). Kept as given when that
// fails or would not fit.
void normalise_path(const char* path, char (&out)[512])
{
    // An empty result is meaningful: an empty BIOS path stands for VireZAZI. With the working
    // directory /srv/roms, "../bios/a.bin" becomes "/srv/bios/a.bin". The limit of 511 leaves room
    // for the terminator.
    out[0] = '\0';
    if (lm_empty(path))
        return;
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    std::string text = ec ? std::string() : full.lexically_normal().string();
    lm_copy_text(out, !text.empty() && text.size() <= 511 ? text.c_str() : path);
}

// Two spellings of one BIOS choice. Paths differing only in letter case are the same
// choice only when they name the same file: on a case-sensitive file system they are
// two files, and the second must stay choosable.
bool same_choice(const char* a, const char* b)
{
    // Identical text matches without touching the disk, so it also holds for a file that no longer
    // exists.
    if (std::strcmp(a, b) == 0)
        return true;
    if (!lps_streq_ci(a, b))
        return false;
    struct stat sa {}, sb {};
    // Device and inode together identify a file; if either stat fails, the spellings count as
    // different choices.
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool disc_profile(const LauncherModel* m)
{
    return m->profile && m->profile->media_kind == kMediaKindDisc;
}

// Verdicts 0 and 3 refuse the disc, any other value lets it through.
// launcher_model_netplay_disc_ok is stricter and wants exactly 1.
bool verdict_accepts(const LauncherModel* m)
{
    return m->disc_verdict.verdict != 0 && m->disc_verdict.verdict != 3;
}

// A size text of "--" counts as having no usable medium, even when one is chosen.
bool media_sized(const LauncherModel* m)
{
    return m->media_chosen && std::strcmp(m->media_size_text, "--") != 0;
}

// Either callback is enough to be able to generate.
bool any_prepare(const LauncherModel* m)
{
    return m->info.prepare_disc || m->info.prepare_disc_progress;
}

bool netplay_enabled(const LauncherModel* m)
{
    return m->info.netplay_enabled && m->info.netplay;
}

// These three fields describe one unfinished switch and are reset together, so that a later switch
// does not go back to a stale path.
void clear_pending(LauncherModel* m)
{
    m->bios_pending_path[0] = '\0';
    m->bios_switch_applied = false;
    m->bios_previous_path[0] = '\0';
}

// Makes a path the settled choice: ends any unfinished switch, checks the new path and writes the
// remembering files. The status is computed from settings.bios_path, so the copy has to come
// first. An empty path selects VireZAZI.
void adopt(LauncherModel* m, const char* normalised)
{
    lm_copy_text(m->settings.bios_path, normalised);
    clear_pending(m);
    launcher_model_refresh_bios_status(m);
    lm_persist_setup_sidecars(m);
}

// Keeps the trailing separator: "/opt/app/run" gives "/opt/app/", and a bare file name gives an
// empty string.
std::string directory_of(const char* path)
{
    const char* name = lm_file_name_part(path);
    return std::string(path, size_t(name - path));
}

std::string program_dir()
{
    return s_program_dir.empty() ? host_executable_dir() : s_program_dir;
}

// An empty string means the working directory. If the comparison fails, for example because a
// directory does not exist, the two count as different.
bool same_directory(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(a.empty() ? "." : a, b.empty() ? "." : b, ec);
}

// rom, disc and bios are null where nothing is chosen; an empty dir stands for the working
// directory.
void write_sidecars(const std::string& dir, const char* rom, const char* disc, const char* bios)
{
    lm_write_sidecar_in_dir(dir.c_str(), "rom.cfg", rom);
    lm_write_sidecar_in_dir(dir.c_str(), "disc.cfg", disc);
    lm_write_sidecar_in_dir(dir.c_str(), "bios.cfg", bios);
}

} // namespace

void launcher_set_program_dir(const char* dir)
{
    s_program_dir = dir ? dir : "";
}

// ---- BIOS status and choice -----------------------------------------------------------

void launcher_model_refresh_bios_status(LauncherModel* m)
{
    if (!m)
        return;
    // Everything is cleared first because the branches below set just what applies to them and
    // return early. A verify call that fails therefore leaves a selectable BIOS not ok.
    m->bios_ok = m->bios_unvalidated = m->bios_needs_rebuild = false;
    m->bios_status[0] = '\0';
    TavrixLauncherCBiosVerifyFn verify = m->info.bios_verify;
    if (!m->info.bios_selectable) {
        // Nothing to choose, but the host may still check the BIOS it boots, so that a
        // missing or refused image is told before Play rather than after it.
        TavrixLauncherCBiosVerify v{};
        // Here a missing or failing callback counts as ok, unlike in the selectable branches,
        // where a failing one does not.
        if (verify && verify("", &v)) {
            m->bios_ok = v.usable != 0;
            lm_copy_text(m->bios_status, v.message);
        } else {
            m->bios_ok = true;
        }
        return;
    }
    // An empty path is VireZAZI, which needs no file and is accepted outright when the host offers
    // no check.
    if (!m->settings.bios_path[0]) {
        if (!verify) {
            m->bios_ok = true;
            lm_copy_text(m->bios_status, kUsingVireZAZI);
            return;
        }
        TavrixLauncherCBiosVerify v{};
        if (!verify("", &v)) {
            lm_copy_text(m->bios_status, kVerifyFailed);
            return;
        }
        m->bios_ok = v.usable != 0;
        m->bios_unvalidated = v.unvalidated != 0;
        // The stock text fills in when a usable result brings no message. An unusable one keeps
        // its message even when that is empty, so the text cannot claim VireZAZI is in use.
        lm_copy_text(m->bios_status, v.message[0] || !v.usable ? v.message : kUsingVireZAZI);
        return;
    }
    if (verify) {
        TavrixLauncherCBiosVerify v{};
        if (!verify(m->settings.bios_path, &v)) {
            lm_copy_text(m->bios_status, kVerifyFailed);
            return;
        }
        m->bios_ok = v.usable != 0;
        m->bios_unvalidated = v.unvalidated != 0;
        m->bios_needs_rebuild = v.needs_rebuild != 0;
        lm_copy_text(m->bios_status, v.message);
        return;
    }
    // With no verify callback the one test possible is whether the file opens; its contents are
    // not judged.
    if (lm_file_opens(m->settings.bios_path))
        m->bios_ok = true;
    else
        lm_copy_text(m->bios_status, "BIOS file not found.");
}

// Adopts the path without asking for a verdict first, so even a refused file becomes the choice
// and shows in the status. launcher_model_request_bios_path is the variant that can turn a path
// down.
void launcher_model_set_bios_path(LauncherModel* m, const char* path)
{
    if (!m)
        return;
    char normalised[512];
    normalise_path(path, normalised);
    adopt(m, normalised);
}

void launcher_model_request_bios_path(LauncherModel* m, const char* path)
{
    if (!m)
        return;
    char wanted[512];
    normalise_path(path, wanted);
    const bool virezazi = !wanted[0];
    // Choosing what is already chosen does nothing, which spares a second check and leaves an
    // unfinished switch as it is.
    if (virezazi ? !m->settings.bios_path[0] : (m->settings.bios_path[0] && same_choice(wanted, m->settings.bios_path)))
        return;
    if (!m->info.bios_verify) {
        adopt(m, wanted);
        return;
    }
    TavrixLauncherCBiosVerify v{};
    if (!m->info.bios_verify(wanted, &v)) {
        // The struct is reset because a failing callback may have filled part of it. Marking a
        // real file as needing a rebuild sends it down the confirmation path below instead of
        // dropping it.
        v = TavrixLauncherCBiosVerify{};
        lm_copy_text(v.message, kVerifyFailed);
        v.needs_rebuild = !virezazi;
    }
    // VireZAZI is either adopted or refused with a message; it does not become a pending switch.
    if (virezazi) {
        if (v.usable)
            adopt(m, wanted);
        else if (v.message[0])
            lm_copy_text(m->bios_status, v.message);
        return;
    }
    if (v.usable && !v.needs_rebuild) {
        adopt(m, wanted);
        return;
    }
    // Refused with no rebuild to help: the current choice stays and just the status text changes.
    if (!v.needs_rebuild) {
        if (v.message[0])
            lm_copy_text(m->bios_status, v.message);
        return;
    }
    // Valid, but the build has no translated code for it: switching needs a rebuild.
    lm_copy_text(m->bios_pending_path, wanted);
    lm_copy_text(m->bios_status, v.message[0] ? v.message : kNotCompiledIn);
    // Outside the wizard the new path merely waits in bios_pending_path until the dialog is
    // answered. Inside it, the path is applied at once and the old one kept for
    // lm_bios_switch_back.
    if (!m->setup_open) {
        m->bios_confirm_open = true;
        return;
    }
    // Recorded for the first switch alone. Going from A to B and then to C keeps A, the last
    // settled choice, as the one to return to.
    if (!m->bios_switch_applied)
        lm_copy_text(m->bios_previous_path, m->settings.bios_path);
    lm_copy_text(m->settings.bios_path, wanted);
    m->bios_switch_applied = true;
    // The refresh clears the status, so the text explaining the rebuild is saved and put back if
    // the refresh leaves nothing in its place.
    char saved[256];
    lm_copy_text(saved, m->bios_status);
    launcher_model_refresh_bios_status(m);
    if (!m->bios_status[0])
        lm_copy_text(m->bios_status, saved);
}

// Undoes an applied switch. The path is copied out before clear_pending empties it, and the files
// are written again because lm_bios_kick_generate may already have stored the new choice in them.
void lm_bios_switch_back(LauncherModel* m)
{
    char previous[512];
    lm_copy_text(previous, m->bios_previous_path);
    lm_copy_text(m->settings.bios_path, previous);
    clear_pending(m);
    launcher_model_refresh_bios_status(m);
    lm_persist_setup_sidecars(m);
}

// Settles an applied switch: bios_path already holds the new choice, so forgetting the way back is
// enough.
void lm_bios_switch_confirm(LauncherModel* m)
{
    clear_pending(m);
}

void launcher_model_bios_confirm_cancel(LauncherModel* m)
{
    if (!m)
        return;
    m->bios_confirm_open = false;
    m->bios_pending_path[0] = '\0';
    // If the request came out of the wizard, cancelling leads back to it.
    if (m->bios_regen_from_setup) {
        m->bios_regen_from_setup = false;
        m->setup_open = true;
    }
    // The request had put its own message into the status; this brings back the one for the BIOS
    // still chosen.
    launcher_model_refresh_bios_status(m);
}

void launcher_model_bios_confirm_accept(LauncherModel* m)
{
    if (!m || m->job_running)
        return;
    m->bios_confirm_open = false;
    // The old path must be saved before the next line overwrites it, and bios_switch_applied set
    // before generation starts, since lm_bios_kick_generate tests it to decide whether to switch
    // back.
    lm_copy_text(m->bios_previous_path, m->settings.bios_path);
    lm_copy_text(m->settings.bios_path, m->bios_pending_path);
    m->bios_switch_applied = true;
    launcher_model_refresh_bios_status(m);
    if (m->info.setup_offered) {
        lm_bios_kick_generate(m);
        return;
    }
    // Without the setup wizard nothing can be generated here, so the old choice is restored.
    lm_bios_switch_back(m);
    m->bios_regen_from_setup = false;
}

// Starts the job that prepares the chosen disc, the step that regenerates for a new BIOS. If the
// toolchain or the medium is missing, it opens the wizard at the step that supplies it or takes
// the switch back. The dialogs are closed first, so each path that needs the wizard has to reopen
// it.
void lm_bios_kick_generate(LauncherModel* m)
{
    if (!m)
        return;
    m->setup_open = m->bios_confirm_open = m->bios_play_prompt_open = false;
    if (m->info.toolchain_required) {
        // A successful check sets toolchain_ready; a failed one does not take back an earlier
        // success.
        if (m->info.toolchain_check && m->info.toolchain_check())
            m->toolchain_ready = true;
        if (!m->toolchain_ready) {
            if (m->bios_regen_from_setup || m->info.setup_needs_build) {
                m->setup_open = true;
                m->setup_step = 0;
                m->bios_regen_from_setup = false;
            } else if (m->bios_switch_applied) {
                lm_bios_switch_back(m);
            }
            return;
        }
    }
    if (m->media_chosen && m->media_path[0] && any_prepare(m)) {
        // Saved before the job begins, so the files already hold the new BIOS while it runs.
        // bios_regen_from_setup keeps its value on this path.
        lm_persist_setup_sidecars(m);
        char media[512];
        // The call gets a local copy, so its argument does not point into the model it works on.
        lm_copy_text(media, m->media_path);
        launcher_model_start_prepare_disc(m, media);
        return;
    }
    // No medium or no way to prepare one: the switch is undone and the wizard opens at step 1.
    if (m->bios_switch_applied)
        lm_bios_switch_back(m);
    m->setup_open = true;
    m->setup_step = 1;
    m->bios_regen_from_setup = false;
}

// Tells whether the BIOS is what holds Play back. It gives 0 while something else already does,
// such as a running job, a missing medium or a refused disc, so the prompt does not hide the real
// cause. An empty path, VireZAZI, gives 0 as well.
int launcher_model_bios_blocks_play(const LauncherModel* m)
{
    if (!m || !m->info.bios_selectable || m->job_running || !media_sized(m))
        return 0;
    if (disc_profile(m) && !verdict_accepts(m))
        return 0;
    return m->settings.bios_path[0] && (m->bios_needs_rebuild || !m->bios_ok);
}

void launcher_model_bios_play_prompt(LauncherModel* m)
{
    if (m)
        m->bios_play_prompt_open = true;
}

void launcher_model_bios_play_cancel(LauncherModel* m)
{
    if (m)
        m->bios_play_prompt_open = false;
}

// Goes through the request, so VireZAZI is still checked and the old choice stays if it is
// refused.
void launcher_model_bios_play_use_virezazi(LauncherModel* m)
{
    if (!m)
        return;
    m->bios_play_prompt_open = false;
    launcher_model_request_bios_path(m, nullptr);
}

void launcher_model_bios_play_generate(LauncherModel* m)
{
    if (!m || m->job_running)
        return;
    m->bios_play_prompt_open = false;
    if (m->info.setup_offered) {
        lm_bios_kick_generate(m);
        return;
    }
    if (m->bios_switch_applied)
        lm_bios_switch_back(m);
    m->bios_regen_from_setup = false;
}

// ---- Setup wizard and gates -----------------------------------------------------------

int launcher_model_setup_media_confirm_only(const LauncherModel* m)
{
    return m && m->info.setup_offered && !m->info.setup_needs_build && any_prepare(m);
}

int launcher_model_setup_needs_bios_regen(const LauncherModel* m)
{
    return m && m->info.setup_offered && m->info.bios_selectable && m->settings.bios_path[0] && m->bios_needs_rebuild;
}

// Returns the first obstacle in the order tested. Null has two meanings, ready or no regeneration
// needed, so launcher_model_can_start_bios_regen asks for the need as well.
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m)
{
    if (!launcher_model_setup_needs_bios_regen(m))
        return nullptr;
    if (m->job_running)
        return "Wait for the current job to finish";
    if (!any_prepare(m))
        return "Generate is unavailable (project/SDK not found)";
    if (!media_sized(m) || !m->media_path[0])
        return "Select a disc image first";
    // Applies to sets alone: with 2 of 3 discs located this still blocks.
    if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count)
        return "Locate every disc of the set first";
    if (disc_profile(m) && !verdict_accepts(m))
        return "Disc image not accepted";
    return nullptr;
}

int launcher_model_can_start_bios_regen(const LauncherModel* m)
{
    return launcher_model_setup_needs_bios_regen(m) && !launcher_model_setup_bios_regen_blocker(m);
}

void launcher_model_setup_start_bios_regen(LauncherModel* m)
{
    if (!launcher_model_can_start_bios_regen(m))
        return;
    // Must be noted before lm_bios_kick_generate, which clears setup_open as its first step.
    if (m->setup_open)
        m->bios_regen_from_setup = true;
    lm_bios_kick_generate(m);
}

int launcher_model_can_finish_setup(const LauncherModel* m)
{
    if (!m || m->job_running || !m->media_chosen || !m->media_path[0])
        return 0;
    if (m->info.bios_selectable && !m->bios_ok)
        return 0;
    if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count)
        return 0;
    if (m->info.setup_needs_build && !m->build_done)
        return 0;
    // With netplay enabled an accepted disc is not enough to finish; it must also match for
    // netplay.
    if (disc_profile(m) && (!verdict_accepts(m) || (netplay_enabled(m) && !m->disc_verdict.netplay_match)))
        return 0;
    return 1;
}

void launcher_model_finish_setup(LauncherModel* m)
{
    if (!launcher_model_can_finish_setup(m))
        return;
    m->setup_open = false;
    m->job_status[0] = '\0';
    m->job_error[0] = '\0';
}

int launcher_model_can_launch(const LauncherModel* m)
{
    if (!m || !media_sized(m))
        return 0;
    const TavrixLauncherCGameInfo& g = m->info;
    // An offered and enabled patch has to have produced a patched image first; otherwise the
    // unpatched medium would start.
    if (g.rom_patch_offered && m->settings.rom_patch_enabled && !m->patched_media_path[0])
        return 0;
    if (disc_profile(m)) {
        // A disc is judged by its verdict, other media by checksums. A checksum kind counts only
        // if the game lists expected values for it, and each kind listed must match.
        if (!verdict_accepts(m))
            return 0;
    } else if ((g.has_expected_crc32 && !m->crc32_matched) || (g.expected_sha256_count > 0 && !m->sha256_matched) ||
               (g.expected_sha1_count > 0 && !m->sha1_matched)) {
        return 0;
    }
    if (!m->bios_ok)
        return 0;
    return !m->job_running;
}

// Media other than discs pass once netplay is enabled. A disc needs verdict 1, a netplay match and
// a fingerprint, so one with verdict 2 can be launched but not used for netplay.
int launcher_model_netplay_disc_ok(const LauncherModel* m)
{
    if (!m || !netplay_enabled(m))
        return 0;
    if (!disc_profile(m))
        return 1;
    return m->media_chosen && m->disc_verdict.verdict == 1 && m->disc_verdict.netplay_match &&
           m->disc_verdict.fingerprint[0];
}

void lm_setup_init(LauncherModel* m)
{
    const TavrixLauncherCGameInfo& g = m->info;
    // Reads the media and BIOS state, so both have to be settled before this is called. A BIOS
    // that just needs a rebuild does not open the wizard; launcher_model_bios_blocks_play deals
    // with it at Play.
    m->setup_open = !m->media_chosen || !media_sized(m) ||
                    (g.bios_selectable && !m->bios_ok && !m->bios_needs_rebuild) || g.setup_always;
    if (g.toolchain_required) {
        m->toolchain_ready = g.toolchain_check && g.toolchain_check();
        m->toolchain_update_available = false;
        m->toolchain_version[0] = m->toolchain_latest_version[0] = '\0';
        if (m->toolchain_ready && g.toolchain_update_check) {
            // Zeroed, so a callback that writes nothing leaves both version texts empty. The
            // versions are kept even when there is no update.
            char current[64] = {}, latest[64] = {};
            if (g.toolchain_update_check(current, sizeof current, latest, sizeof latest))
                m->toolchain_update_available = true;
            if (current[0])
                lm_copy_text(m->toolchain_version, current);
            if (latest[0])
                lm_copy_text(m->toolchain_latest_version, latest);
        }
        if (!m->toolchain_ready && g.toolchain_hint) {
            char hint[256] = {};
            g.toolchain_hint(hint, sizeof hint);
            if (hint[0])
                lm_copy_text(m->job_status, hint);
        }
    } else {
        // With no toolchain required the callbacks are dropped, so later tests for them find none.
        m->info.toolchain_check = nullptr;
        m->info.toolchain_ensure = nullptr;
        m->info.toolchain_update_check = nullptr;
        m->info.toolchain_hint = nullptr;
    }
    bool pending_update = m->toolchain_update_available && !m->toolchain_update_skipped;
    // Step 0 is for the toolchain, shown when the wizard is open and the toolchain is missing or
    // has an update not yet skipped. In any other case it starts at step 1.
    m->setup_step = m->setup_open && g.toolchain_required && (!m->toolchain_ready || pending_update) ? 0 : 1;
}

int launcher_model_can_advance_toolchain(const LauncherModel* m)
{
    if (!m)
        return 0;
    if (!m->info.toolchain_required)
        return 1;
    if (m->job_running)
        return 0;
    // Ready means installed with no open update. Otherwise going on needs a source to install
    // from: the automatic download or a chosen zip.
    if (m->toolchain_ready && (!m->toolchain_update_available || m->toolchain_update_skipped))
        return 1;
    return m->toolchain_auto_download || m->toolchain_zip_path[0];
}

void launcher_model_skip_toolchain_update(LauncherModel* m)
{
    if (!m || !m->info.toolchain_required || !m->toolchain_ready || !m->toolchain_update_available)
        return;
    m->toolchain_update_skipped = true;
    m->setup_step = 1;
    lm_copy_text(m->job_status, "Keeping current toolchain \xE2\x80\x94 continue with BIOS and disc.");
    m->job_error[0] = '\0';
}

// ---- Remembering the choice -------------------------------------------------------------

int lm_persist_setup_sidecars(LauncherModel* m)
{
    if (!m)
        return 0;
    const char* rom = m->media_path[0] ? m->media_path : nullptr;
    // VireZAZI is passed on as null, as is any path when the BIOS is not selectable.
    const char* bios = m->info.bios_selectable && m->settings.bios_path[0] ? m->settings.bios_path : nullptr;
    // Declared out here because disc may point into it until the last write below; it must not
    // change after that.
    std::string disc_list;
    const char* disc = rom;
    if (m->disc_count > 1) {
        for (int i = 0; i < m->disc_count; ++i) {
            if (i)
                disc_list += '\n';
            disc_list += launcher_model_disc_path(m, i);
        }
        // The list holds one path per line in disc order. When it is too long or no disc is ready,
        // disc stays the single chosen medium.
        if (disc_list.size() <= kDiscListLimit && launcher_model_discs_ready_count(m) > 0)
            disc = disc_list.c_str();
    }

    write_sidecars("", rom, disc, bios);
    const std::string exe_dir = program_dir();
    // The working directory is already done, so the program's directory and the relaunch target's
    // are written only if they differ from those before them.
    if (!same_directory(exe_dir, "."))
        write_sidecars(exe_dir, rom, disc, bios);
    if (m->relaunch_exe[0]) {
        std::string dir = directory_of(m->relaunch_exe);
        if (dir.size() < 1024 && !same_directory(dir, ".") && !same_directory(dir, exe_dir))
            write_sidecars(dir, rom, disc, bios);
    }

    const TavrixLauncherCGameInfo& g = m->info;
    if (m->disc_count > 1 && g.disc_set_selected) {
        // The array has TAVRIX_LAUNCHER_MAX_DISCS entries, so disc_count must not exceed that.
        const char* paths[TAVRIX_LAUNCHER_MAX_DISCS];
        int count = m->disc_count;
        for (int i = 0; i < count; ++i)
            paths[i] = launcher_model_disc_path(m, i);
        return g.disc_set_selected(g.selection_user, paths, count, bios ? bios : "");
    }
    // Also reached by a set of discs when the host has no disc_set_selected. Both callbacks get ""
    // instead of null for a missing path, and their result is returned; with neither present it is
    // 0, although the files have been written.
    if (g.media_selected)
        return g.media_selected(g.selection_user, rom ? rom : "", bios ? bios : "");
    return 0;
}
