#include "frontend/boot_watch.h"

#include <cstdio>
#include <string>

#include "frontend/runtime_paths.h"
#include "frontend/startup.h"
#include "runtime/guest_code/bios_code_dispatch.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/diag/trace/diag_entries.h"

namespace fs = std::filesystem;

namespace {

// The kernel call the BIOS reports a failed boot with, as the BIOS-code tier records it
// (vector times 256 plus the function number).
constexpr u32 kBootFailureReport = 0xA0A1;
// How long the game window shows the notice: the BIOS halts there, so it stays.
constexpr int kNoticeMs = 24 * 60 * 60 * 1000;

struct BootWatch {
    bool armed = false;
    bool failed = false;
    size_t seen = 0; // entries of the BIOS-code tier already looked at
    std::string disc;
};
BootWatch s_watch;

} // namespace

void boot_watch_arm(const fs::path& disc)
{
    s_watch = BootWatch{};
    s_watch.armed = !disc.empty();
    s_watch.disc = disc.string();
    s_watch.seen = bios_code_entries().size();
}

bool boot_watch_failed()
{
    return s_watch.failed;
}

void boot_watch_tick()
{
    if (!s_watch.armed || s_watch.failed)
        return;
    const std::vector<BiosCodeEntry>& entries = bios_code_entries();
    if (entries.size() < s_watch.seen) // a new machine forgot them
        s_watch.seen = 0;
    bool failure = false;
    for (; s_watch.seen < entries.size(); ++s_watch.seen)
        failure = failure || entries[s_watch.seen].kernel_call == kBootFailureReport;
    // The game's own code is past the boot: whatever it calls is not the BIOS's verdict on
    // the disc.
    if (!failure || g_diag_entries.fntrace_is_game_started())
        return;
    s_watch.failed = true;
    const std::string title = "Disc Did Not Start";
    const std::string text =
        "The BIOS could not start the disc: it found no SYSTEM.CNF or boot executable on it, or could not load the "
        "executable, and stopped in its boot-failure report. The image is no PlayStation game disc, or it is "
        "damaged or incomplete; check that it is a dump of the game disc (a .cue with its .bin files, or the "
        "whole .bin, .iso or .chd).\n\nDisc:\n" +
        s_watch.disc;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    if (g_headless) {
        runtime_quit_status("disc_did_not_start", 1);
        return;
    }
    host_osd_show_notice((title + "\n\n" + text).c_str(), kNoticeMs);
}
