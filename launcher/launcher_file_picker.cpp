// The built-in file picker: the request that tries the native dialog first, the picker's
// state and actions, its folder listing, and its contents drawn with Dear ImGui either in
// a modal popup over the views or inside the setup wizard.
#include "launcher/launcher_file_picker.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "launcher/launcher_files.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"

// Slot index that a DiscSlot choice goes to; negative means no slot is waiting. Delivery sets it
// back to -1, so one target serves one choice.
int g_disc_slot_target = -1;
// Receives the path from the native dialog in request_file_picker, which delivers it at once.
char g_pick_buf[512];

namespace {

namespace fs = std::filesystem;

// The one picker state, shared by the popup and the wizard: opening either replaces whatever the
// other held.
BuiltinPickerState g_rom_picker;

// Text longer than size - 1 bytes is cut and the result is always terminated, so the state's fixed
// arrays can take a path of any length.
void copy(char* out, size_t size, const std::string& text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

// stat follows links, so a link to a regular file counts; an empty or missing path gives false.
bool is_regular_file(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses the error_code overload, so a working directory that cannot be read gives an empty string
// instead of an exception.
std::string current_dir()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

// "/roms/a.bin" gives "/roms", "/" gives "/" again, and a bare "a.bin" gives an empty string,
// which callers have to handle.
std::string parent_of(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

const char* env(const char* name)
{
    const char* v = std::getenv(name);
    return v;
}

std::string last_component(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Folds A-Z only, without the locale, so the bytes of multi-byte UTF-8 characters stay as they
// are.
void fold(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

// The length of the valid UTF-8 sequence at p (1-4), or 0 when it is not one.
size_t utf8_sequence(const unsigned char* p, size_t left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    size_t n;
    uint32_t cp;
    // 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 only code points past
    // U+10FFFF, so neither is accepted as a first byte.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    // Must come before the loop: a name that ends in the middle of a character would otherwise be
    // read past its end.
    if (left < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: 0xC3 0xA9 starts with cp = 3 and ends as (3 << 6)
        // | 0x29 = 0xE9.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not text.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

const char* kind_error(BuiltinPickerKind kind)
{
    switch (kind) {
    case BuiltinPickerKind::Bios:
        return "Select an existing BIOS image (.bin / .rom).";
    case BuiltinPickerKind::ToolchainZip:
        return "Select an existing toolchain .zip archive.";
    default:
        return "Select an existing file matching this game's file types.";
    }
}

} // namespace

BuiltinPickerState& builtin_picker_state()
{
    return g_rom_picker;
}

const char* builtin_picker_default_title(BuiltinPickerKind kind)
{
    switch (kind) {
    case BuiltinPickerKind::Bios:
        return "Select BIOS file";
    case BuiltinPickerKind::ToolchainZip:
        return "Select toolchain zip";
    default:
        return "Select game file";
    }
}

// Dear ImGui shows only the text before "##" but builds the popup's identity from the whole
// string, so opening and drawing must use the same one.
const char* builtin_picker_popup_id(BuiltinPickerKind kind)
{
    switch (kind) {
    case BuiltinPickerKind::Bios:
        return "Select BIOS file##builtin";
    case BuiltinPickerKind::ToolchainZip:
        return "Select toolchain zip##builtin";
    default:
        return "Select game file##builtin";
    }
}

// The popup and the wizard each ask for their own mode, so an open picker answers true to just one
// of them.
bool builtin_picker_open(bool in_wizard)
{
    return g_rom_picker.open && g_rom_picker.in_wizard == in_wizard;
}

std::string picker_display_name(const std::string& name)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    size_t i = 0;
    while (i < name.size()) {
        const size_t n = utf8_sequence(p + i, name.size() - i);
        // Only the one bad byte is escaped before decoding resumes, so valid characters after it
        // still show. The escape takes four characters, such as \xFF, plus the NUL in esc.
        if (n == 0) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", p[i]);
            out += esc;
            ++i;
        } else {
            out.append(name, i, n);
            i += n;
        }
    }
    return out;
}

void open_builtin_file_picker(LauncherModel* m, BuiltinPickerKind kind, const char* title,
                              const char* const* patterns, int count, const char* filter_label, bool in_wizard)
{
    BuiltinPickerState& p = g_rom_picker;
    // Starting from a fresh state drops the patterns, selection and message of the previous
    // request.
    p = BuiltinPickerState{};
    p.open = true;
    p.kind = kind;
    p.in_wizard = in_wizard;
    copy(p.title, sizeof p.title, title && *title ? title : builtin_picker_default_title(kind));
    // A null array or null entries are skipped; if no pattern remains, builtin_picker_matches
    // accepts every name.
    for (int i = 0; patterns && i < count; ++i)
        if (patterns[i])
            p.patterns.push_back(patterns[i]);
    if (filter_label)
        p.filter_label = filter_label;

    // The starting point is the first that applies: the model's current file for this kind, the
    // disc hint (games only), the AppImage's folder, HOME, then the working directory. DiscSlot
    // has no current file here, so it starts at the AppImage step.
    std::string candidate;
    if (m) {
        if (kind == BuiltinPickerKind::Bios && is_regular_file(m->settings.bios_path))
            candidate = m->settings.bios_path;
        else if (kind == BuiltinPickerKind::ToolchainZip && is_regular_file(m->toolchain_zip_path))
            candidate = m->toolchain_zip_path;
        else if (kind == BuiltinPickerKind::Game) {
            const char* media = launcher_model_rom_path(m);
            if (media && is_regular_file(media))
                candidate = media;
        }
    }
    if (candidate.empty() && kind == BuiltinPickerKind::Game)
        if (const char* hint = env("TAVRIX_DISC_HINT"); hint && is_regular_file(hint))
            candidate = hint;
    if (candidate.empty())
        if (const char* app = env("TAVRIX_APPIMAGE_PATH"); app && is_folder(parent_of(app)))
            candidate = parent_of(app);
    if (candidate.empty())
        if (const char* home = env("HOME"))
            candidate = home;
    if (candidate.empty())
        candidate = current_dir();

    // A file is split into selection and folder: "/roms/a.bin" is preselected and "/roms" is
    // listed.
    if (is_regular_file(candidate)) {
        copy(p.selected, sizeof p.selected, candidate);
        candidate = parent_of(candidate);
    }
    // Catches a HOME that is not a folder, and a bare "a.bin" whose parent is empty; both list the
    // working directory instead.
    copy(p.directory, sizeof p.directory, is_folder(candidate) ? candidate : current_dir());
    // Acts once: the first drawing moves the keyboard focus to the File field and clears this.
    p.focus_file = true;
}

// Compares only the last path component, ignoring ASCII case; one matching pattern is enough.
bool builtin_picker_matches(const char* path)
{
    const BuiltinPickerState& p = g_rom_picker;
    if (p.patterns.empty())
        return true;
    std::string name = last_component(path ? path : "");
    fold(name);
    // Taken by value because fold changes it; the stored patterns keep their spelling.
    for (std::string pat : p.patterns) {
        fold(pat);
        if (pat.empty() || pat == "*" || pat == "*.*")
            return true;
        // A leading "*" means "ends with", and no other wildcard is understood. "*.bin" leaves
        // ".bin", and "GAME.BIN", folded to eight characters, is compared from offset 8 - 4 = 4.
        // The length test comes first because a shorter name would make that offset wrap around.
        if (pat[0] == '*' && pat.size() >= 2) {
            const std::string rest = pat.substr(1);
            if (name.size() >= rest.size() && name.compare(name.size() - rest.size(), rest.size(), rest) == 0)
                return true;
        }
        // A pattern without a leading "*" has to equal the whole name.
        if (name == pat)
            return true;
    }
    return false;
}

// The drawing code calls this each time it draws, so the list follows changes on disk and nothing
// is cached between frames.
std::vector<PickerEntry> builtin_picker_list(bool* truncated)
{
    BuiltinPickerState& p = g_rom_picker;
    std::vector<PickerEntry> list;
    if (truncated)
        *truncated = false;
    const std::string dir = p.directory;
    DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
    if (!d) {
        // A folder the user may not read lists as empty without a message.
        if (errno != EACCES && errno != EPERM && !p.error[0])
            copy(p.error, sizeof p.error, "Unable to open this folder.");
        return list;
    }
    // Keeps the root folder from giving paths that start with "//".
    const std::string base = !dir.empty() && dir.back() == '/' ? dir : dir + "/";
    size_t read = 0;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // Counts entries before the name filter, so the limit bounds the work even when few match.
        // The 4097th entry sets the flag and ends the loop; sorting comes later, so which entries
        // remain depends on the order readdir returns them.
        if (read++ >= kPickerMaxEntries) {
            if (truncated)
                *truncated = true;
            break;
        }
        PickerEntry entry;
        entry.path = base + e->d_name;
        bool is_dir;
        if (e->d_type == DT_DIR) {
            // Some file systems do not report a type, so those entries need a stat as links do;
            // the other types are settled without one.
            is_dir = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // What a link points to decides; a dangling link or a loop of links fails here
            // and is left out.
            struct stat st;
            if (::stat(entry.path.c_str(), &st) != 0)
                continue;
            is_dir = S_ISDIR(st.st_mode);
        } else {
            // Pipes, sockets and devices also land here and can be listed if their name matches;
            // builtin_picker_confirm refuses them because they are not regular files.
            is_dir = false;
        }
        // Folders skip the name filter, otherwise the user could not descend into them.
        if (!is_dir && !builtin_picker_matches(entry.path.c_str()))
            continue;
        entry.is_dir = is_dir;
        const std::string shown = picker_display_name(e->d_name);
        entry.label = is_dir ? "[Folder] " + shown : shown;
        list.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(list.begin(), list.end(), [](const PickerEntry& a, const PickerEntry& b) {
        if (a.is_dir != b.is_dir)
            return a.is_dir;
        std::string na = last_component(a.path), nb = last_component(b.path);
        fold(na);
        fold(nb);
        // Compares as unsigned bytes, so names starting with non-ASCII characters sort after ASCII
        // ones even where char is signed.
        return std::lexicographical_compare(na.begin(), na.end(), nb.begin(), nb.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    return list;
}

// The text field has already written the typed folder into the state, so this only sets or clears
// the message.
void builtin_picker_folder_entered()
{
    BuiltinPickerState& p = g_rom_picker;
    if (is_folder(p.directory))
        p.error[0] = '\0';
    else
        copy(p.error, sizeof p.error, "That folder does not exist or cannot be opened.");
}

void builtin_picker_up()
{
    BuiltinPickerState& p = g_rom_picker;
    const std::string parent = parent_of(p.directory);
    // A relative folder such as "roms" has no parent text, so the picker stays put.
    if (parent.empty())
        return;
    copy(p.directory, sizeof p.directory, parent);
    // The selection named a file in the folder being left, so it goes with it.
    p.selected[0] = '\0';
    p.error[0] = '\0';
}

void builtin_picker_home()
{
    BuiltinPickerState& p = g_rom_picker;
    const char* home = env("HOME");
    if (!home)
        return;
    copy(p.directory, sizeof p.directory, home);
    p.selected[0] = '\0';
    p.error[0] = '\0';
}

// A folder row is entered at once; a file row only fills the File field, and nothing reaches the
// model until builtin_picker_confirm.
void builtin_picker_press(const PickerEntry& entry)
{
    BuiltinPickerState& p = g_rom_picker;
    if (entry.is_dir) {
        copy(p.directory, sizeof p.directory, entry.path);
        p.selected[0] = '\0';
    } else {
        copy(p.selected, sizeof p.selected, entry.path);
    }
    p.error[0] = '\0';
}

// Does not check the path itself: the built-in route does that in builtin_picker_confirm before
// calling.
void builtin_picker_deliver(LauncherModel* m, BuiltinPickerKind kind, const char* path)
{
    if (!m)
        return;
    switch (kind) {
    case BuiltinPickerKind::Game:
        launcher_model_set_rom(m, path);
        break;
    case BuiltinPickerKind::Bios:
        launcher_model_request_bios_path(m, path);
        break;
    case BuiltinPickerKind::ToolchainZip:
        lm_copy_text(m->toolchain_zip_path, path);
        m->job_error[0] = '\0';
        break;
    case BuiltinPickerKind::DiscSlot:
        // The target is used up by this delivery; a later one without a new target changes no
        // slot.
        if (g_disc_slot_target >= 0)
            launcher_model_set_disc_path(m, g_disc_slot_target, path);
        g_disc_slot_target = -1;
        break;
    }
}

bool builtin_picker_confirm(LauncherModel* m)
{
    BuiltinPickerState& p = g_rom_picker;
    const std::string path = p.selected;
    // The File field can be edited by hand and the file may have gone since it was listed, so both
    // checks run again here. On failure the picker stays open with a message that fits its kind.
    if (!is_regular_file(path) || !builtin_picker_matches(path.c_str())) {
        copy(p.error, sizeof p.error, kind_error(p.kind));
        return false;
    }
    builtin_picker_deliver(m, p.kind, path.c_str());
    p.open = false;
    return true;
}

// Leaves the other fields alone, since the next opening resets them all.
void builtin_picker_cancel()
{
    g_rom_picker.open = false;
}

void request_file_picker(LauncherModel* m, BuiltinPickerKind kind, const char* title, const char* const* patterns,
                         int count, const char* label, bool in_wizard)
{
    if (launcher_native_file_picker_available()) {
        // A result of 1 means a path is in g_pick_buf, and 0 ends the request with nothing
        // delivered. Any other value falls through to the built-in picker, as does a missing
        // native dialog.
        const int r = launcher_try_pick_file(title, patterns, count, label, g_pick_buf, sizeof g_pick_buf);
        if (r == 1) {
            builtin_picker_deliver(m, kind, g_pick_buf);
            return;
        }
        if (r == 0)
            return;
    }
    open_builtin_file_picker(m, kind, title, patterns, count, label, in_wizard);
}

void request_bios_picker(LauncherModel* m, const char* title, bool in_wizard)
{
    static const char* const kBiosPatterns[] = {"*.bin", "*.rom"};
    // The count passed must match the length of kBiosPatterns.
    request_file_picker(m, BuiltinPickerKind::Bios, title, kBiosPatterns, 2, "BIOS image (.bin .rom)", in_wizard);
}

// ---- Drawing ---------------------------------------------------------------------------

void draw_builtin_rom_picker_contents(LauncherModel* m, const LauncherTheme* th, bool popup)
{
    BuiltinPickerState& p = g_rom_picker;
    text_colored(th->accent, p.title);
    text_colored(th->text_dim, "Built-in browser (no desktop file-picker service required)");
    if (!p.filter_label.empty()) {
        char line[320];
        std::snprintf(line, sizeof line, "Showing: %s", p.filter_label.c_str());
        text_colored(th->text_dim, line);
    }
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("Folder"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(500);
    // With this flag the call returns true on Enter, so the folder check waits for a finished path
    // instead of running on each keystroke.
    if (ImGui::InputText("##builtin_picker_directory", p.directory, sizeof p.directory,
                         ImGuiInputTextFlags_EnterReturnsTrue))
        builtin_picker_folder_entered();
    if (ImGui::Button("Up", ImVec2(82, 30)))
        builtin_picker_up();
    ImGui::SameLine();
    if (ImGui::Button("Home", ImVec2(82, 30)))
        builtin_picker_home();

    bool truncated = false;
    // Read after the folder field and buttons, so a change made there shows in this same frame.
    const std::vector<PickerEntry> entries = builtin_picker_list(&truncated);
    if (ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, 300), true)) {
        // The press is only remembered in the loop and applied after it, so all rows of a frame
        // are drawn against the same selection. The pointer stays valid because entries is not
        // changed meanwhile.
        const PickerEntry* pressed = nullptr;
        for (const PickerEntry& e : entries) {
            // The path after "##" is not shown but keeps rows apart in Dear ImGui when their
            // labels are equal.
            const std::string id = e.label + "##" + e.path;
            const bool chosen = !e.is_dir && e.path == p.selected;
            if (ImGui::Selectable(id.c_str(), chosen, ImGuiSelectableFlags_AllowDoubleClick) && !pressed)
                pressed = &e;
        }
        if (truncated) {
            char note[96];
            std::snprintf(note, sizeof note, "Only the first %zu entries of this folder are listed.",
                          kPickerMaxEntries);
            text_colored(th->text_dim, note);
        }
        if (pressed)
            builtin_picker_press(*pressed);
    }
    // Dear ImGui wants EndChild even when BeginChild returned false, so it stays outside the if.
    ImGui::EndChild();

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("File");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (p.focus_file) {
        ImGui::SetKeyboardFocusHere();
        p.focus_file = false;
    }
    ImGui::InputText("##builtin_picker_selected", p.selected, sizeof p.selected);
    if (p.error[0])
        text_colored(th->warn, p.error);
    ImGui::Dummy(ImVec2(0, 6));
    // The order matters: confirm runs only on a press, and the popup closes only after a
    // successful delivery. In the wizard there is no popup of its own to close.
    if (ImGui::Button("Use selected file", ImVec2(fitted_width("Use selected file", 180), 34)) &&
        builtin_picker_confirm(m) && popup)
        ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110, 34))) {
        // Clearing the open flag is essential: while it is set, draw_builtin_picker_popup opens
        // the popup again on the next frame.
        builtin_picker_cancel();
        if (popup)
            ImGui::CloseCurrentPopup();
    }
}

void draw_builtin_picker_popup(LauncherModel* m, const LauncherTheme* th)
{
    BuiltinPickerState& p = g_rom_picker;
    if (!p.open || p.in_wizard)
        return;
    const char* id = builtin_picker_popup_id(p.kind);
    // Called on every frame while the state says open, so that flag, not Dear ImGui, decides
    // whether the popup is up.
    ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 puts the popup's middle on the viewport's middle: in a 1280-wide viewport
    // at x = 0 the centre is 640 and the popup spans 280 to 1000.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(720, 0), ImGuiCond_Always);
    // Auto-resizing fits the height to the contents; the width stays 720.
    ImGui::SetNextWindowSizeConstraints(ImVec2(720, 0), ImVec2(720, vp->Size.y));
    if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) {
        draw_builtin_rom_picker_contents(m, th, true);
        ImGui::EndPopup();
    }
}
