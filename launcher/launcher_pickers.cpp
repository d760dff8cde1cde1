/*
 * Shows native open, save and folder dialogs by running zenity or kdialog as a child process and
 * reading the chosen path from its output. The public pickers are thin wrappers over pick(), which
 * finds a dialog program, has run_dialog() sort the outcome into picked, cancelled or failed, and
 * copies the path out, checked against the patterns where asked. The reason for a failure stays in
 * the static s_failure until a later pick changes it, so picks must not overlap.
 * launcher_open_url() stands apart and shares only the process runner.
 */
#include "launcher/launcher_pickers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform/ascii_text.h"
#include "runtime/platform/host_exit_request.h"
#include "runtime/platform/host_process.h"

namespace {

constexpr const char* kNoDialog = "No file picker is available: install zenity or kdialog to choose files.";

// Why the last pick showed no dialog; empty once a dialog was shown (picked or cancelled).
char s_failure[256];

constexpr const char* kRefused =
    "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for PlayStation "
    "discs, select the .cue sheet).";

enum class Tool { None, Zenity, Kdialog };
enum class Dialog { Open, Save, Folder };

// PATH is searched again on each call and nothing is cached here. zenity wins when both programs
// are present, and an unset PATH is passed on as an empty one.
Tool find_tool()
{
    const char* path = std::getenv("PATH");
    if (!host_find_program("zenity", path ? path : "").empty())
        return Tool::Zenity;
    if (!host_find_program("kdialog", path ? path : "").empty())
        return Tool::Kdialog;
    return Tool::None;
}

// Drops null and empty entries; a null array gives an empty list, which later means no filter and
// no check. The list holds the caller's pointers, not copies, so the strings must outlive it.
std::vector<const char*> usable_patterns(const char* const* patterns, int count)
{
    std::vector<const char*> list;
    for (int i = 0; patterns && i < count; ++i)
        if (patterns[i] && *patterns[i])
            list.push_back(patterns[i]);
    return list;
}

std::string joined(const std::vector<const char*>& patterns)
{
    std::string text;
    for (const char* p : patterns) {
        if (!text.empty())
            text += ' ';
        text += p;
    }
    return text;
}

const char* tool_name(Tool tool)
{
    return tool == Tool::Zenity ? "zenity" : "kdialog";
}

// The output's first line, to name what a failed dialog said.
std::string first_line(const std::string& output)
{
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

enum class Shown { Picked, Cancelled, Failed };

// Runs the dialog. It is given up on (as cancelled) when the program is asked to end; a
// dialog that cannot start, or ends other than by a choice (status 0) or a cancel
// (status 1), failed, and s_failure says how.
Shown run_dialog(Tool tool, Dialog kind, const char* title, const std::vector<const char*>& patterns,
                 const char* label, std::string& path)
{
    std::vector<std::string> argv;
    const std::string filter = joined(patterns);
    // Both filter syntaxes below need a description, so a null or empty label becomes "Files".
    const std::string description = label && *label ? label : "Files";
    if (tool == Tool::Zenity) {
        argv = {"zenity", "--file-selection", std::string("--title=") + title};
        if (kind == Dialog::Save)
            argv.insert(argv.end(), {"--save", "--confirm-overwrite"});
        if (kind == Dialog::Folder)
            argv.push_back("--directory");
        // zenity wants the description first: "Files | *.cue *.bin".
        if (kind != Dialog::Folder && !filter.empty())
            argv.push_back("--file-filter=" + description + " | " + filter);
    } else {
        const char* verb = kind == Dialog::Open   ? "--getopenfilename"
                           : kind == Dialog::Save ? "--getsavefilename"
                                                  : "--getexistingdirectory";
        argv = {"kdialog", "--title", title, verb, "."};
        // kdialog wants the reverse order, patterns first: "*.cue *.bin|Files".
        if (kind != Dialog::Folder && !filter.empty())
            argv.push_back(filter + "|" + description);
    }
    HostProcessOptions options;
    // The exit flag lets a request to end the program close a dialog that is still waiting for the
    // user.
    options.cancel = host_exit_flag();
    const HostProcessResult r = host_process_run(argv, options);
    if (!r.started) {
        std::snprintf(s_failure, sizeof s_failure, "The file picker (%s) could not be started: %s", tool_name(tool),
                      r.error.c_str());
        return Shown::Failed;
    }
    // Cancellation is tested before the status is judged, so a dialog ended by the exit flag is
    // not reported as a failure whatever status it left.
    if (r.cancelled || r.exit_code == 1)
        return Shown::Cancelled;
    if (r.exit_code != 0) {
        const std::string said = first_line(r.output);
        // The signal is looked at only inside the nonzero status branch, so this message relies on
        // host_process_run giving a nonzero exit_code for a killed dialog.
        if (r.signal != 0)
            std::snprintf(s_failure, sizeof s_failure, "The file picker (%s) ended with signal %d.", tool_name(tool),
                          r.signal);
        else
            std::snprintf(s_failure, sizeof s_failure, "The file picker (%s) failed (status %d)%s%s", tool_name(tool),
                          r.exit_code, said.empty() ? "." : ": ", said.c_str());
        return Shown::Failed;
    }
    path = launcher_dialog_output_path(r.output);
    // Status 0 without an absolute path in the output counts as a cancel, so Picked always comes
    // with a non-empty path.
    return path.empty() ? Shown::Cancelled : Shown::Picked;
}

// The result of the run is ignored: if the warning cannot be shown, the file is still refused.
void warn(Tool tool, const char* title)
{
    std::vector<std::string> argv;
    if (tool == Tool::Zenity)
        argv = {"zenity", "--warning", std::string("--title=") + title, std::string("--text=") + kRefused};
    else if (tool == Tool::Kdialog)
        argv = {"kdialog", "--title", title, "--sorry", kRefused};
    else
        return;
    HostProcessOptions options;
    options.cancel = host_exit_flag();
    host_process_run(argv, options);
}

void copy_out(char* out, size_t size, const std::string& text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

// -1: no dialog can be shown (no dialog program, or it could not start or failed; its
// reason is kept for launcher_picker_failure); 0: cancelled or refused; 1: accepted.
int pick(Dialog kind, const char* title, const char* fallback_title, const char* const* patterns, int count,
         const char* label, char* out, size_t size, bool check)
{
    // Returns before s_failure is touched, so a reason from an earlier pick stays in place.
    if (!out || size == 0)
        return -1;
    // Emptied before anything can fail, so a cancel, refusal or failure leaves an empty string and
    // not the caller's old text.
    out[0] = '\0';
    const Tool tool = find_tool();
    if (tool == Tool::None) {
        std::snprintf(s_failure, sizeof s_failure, "%s", kNoDialog);
        return -1;
    }
    const char* shown = title && *title ? title : fallback_title;
    const std::vector<const char*> list = usable_patterns(patterns, count < 0 ? 0 : count);
    std::string chosen;
    const Shown how = run_dialog(tool, kind, shown, list, label, chosen);
    if (how == Shown::Failed)
        return -1;
    // From here on a dialog was shown, so an older reason must go, even when the user cancelled.
    s_failure[0] = '\0';
    if (how == Shown::Cancelled)
        return 0;
    copy_out(out, size, chosen);
    // The check reads the full path in chosen, because the copy in out may have been cut and lost
    // its extension. An empty list skips it, since the matcher accepts nothing when given no
    // patterns.
    if (check && !list.empty() && !launcher_file_matches_patterns(chosen.c_str(), list.data(), int(list.size()))) {
        warn(tool, title && *title ? title : "Select file");
        // Takes back the copy made above, so a refused path never reaches the caller.
        out[0] = '\0';
        return 0;
    }
    return 1;
}

} // namespace

int launcher_native_file_picker_available()
{
    return find_tool() != Tool::None ? 1 : 0;
}

bool launcher_file_matches_patterns(const char* path, const char* const* patterns, int count)
{
    if (!path)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // Takes whichever separator comes last, so both slash styles work, also when mixed in one
    // path.
    const char* last = slash && (!back || slash > back) ? slash : back;
    const char* name = last ? last + 1 : path;
    // Searched in the name and not the whole path: "/disc.v1/game" has no extension. Only the last
    // dot counts, so "a.tar.gz" gives ".gz" and the pattern "*.tar.gz" cannot match it.
    const char* ext = std::strrchr(name, '.');
    for (int i = 0; patterns && i < count; ++i) {
        const char* p = patterns[i];
        if (!p || !*p)
            continue;
        if (std::strcmp(p, "*") == 0 || std::strcmp(p, "*.*") == 0)
            return true;
        // Comparing from p + 1 keeps the dot, so "*.cue" is tested as ".cue" against ".CUE" and
        // matches. The p[2] test rejects a bare "*.", and other forms such as "disc*" match
        // nothing.
        if (p[0] == '*' && p[1] == '.' && p[2] && ext && lps_streq_ci(ext, p + 1))
            return true;
    }
    return false;
}

int launcher_pick_rom(char* out, size_t size)
{
    return pick(Dialog::Open, "Select game file", "Select game file", nullptr, 0, nullptr, out, size, false) == 1;
}

bool launcher_pick_folder(const char* title, char* out, size_t size)
{
    return pick(Dialog::Folder, title, "Select folder", nullptr, 0, nullptr, out, size, false) == 1;
}

// Cancelled, refused and failed all become 0 here; launcher_picker_failure() tells a failure from
// the rest.
int launcher_pick_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                       size_t size)
{
    return pick(Dialog::Open, title, "Select file", patterns, count, label, out, size, true) == 1;
}

int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                           size_t size)
{
    // The caller opens its own browser when no dialog can be shown: nothing to report then.
    const int r = pick(Dialog::Open, title, "Select file", patterns, count, label, out, size, true);
    if (r < 0)
        s_failure[0] = '\0';
    return r;
}

// Points at the static buffer, whose text the next pick may change; copy it to keep it.
const char* launcher_picker_failure()
{
    return s_failure;
}

std::string launcher_dialog_output_path(const std::string& output)
{
    std::string path;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        // The last line may lack a newline; it then runs to the end of the output, and at moves
        // past the size and ends the loop.
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Later matches overwrite earlier ones: "note\n/games/a.cue\n" gives "/games/a.cue".
        if (!line.empty() && line[0] == '/')
            path = line;
        at = end + 1;
    }
    return path;
}

// The patterns only set the dialog's filter here; a typed name with another extension is accepted
// as it is.
int launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                            size_t size)
{
    return pick(Dialog::Save, title, "Save file", patterns, count, label, out, size, false) == 1;
}

bool launcher_open_url(const char* url)
{
    if (!url || (std::strncmp(url, "http://", 7) != 0 && std::strncmp(url, "https://", 8) != 0))
        return false;
    for (const char* c = url; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            return false;
    // The opener goes into a session of its own (setsid forks when it leads a group), so
    // the browser it starts is not ended with the child's process group.
    HostProcessResult r = host_process_run({"setsid", "xdg-open", url});
    // When setsid forks, this status is its own and not that of xdg-open, so true does not prove
    // that a page appeared.
    return r.started && r.exit_code == 0;
}
