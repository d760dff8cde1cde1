// settings.toml: the lenient reader, the fixed-form writer, and the one game.toml boolean
// that is written back.
#include "runtime/config/user_settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "runtime/config/config_toml.h"
#include "runtime/platform/host_files.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

using config_detail::lower_ascii;

namespace {

// Indexed by player number minus one, so kDevKeys[0] belongs to player 1. These four arrays must
// grow together with kSettingsPlayers: a larger count without new names leaves null pointers at
// the end, which the reading and writing loops would use as keys.
const char* const kDevKeys[kSettingsPlayers] = {"p1_device", "p2_device", "p3_device", "p4_device", "p5_device"};
// Read but not written: a pN_analog boolean is turned into a pad mode, and a save writes that mode
// under pN_mode.
const char* const kAnalogKeys[kSettingsPlayers] = {"p1_analog", "p2_analog", "p3_analog", "p4_analog", "p5_analog"};
const char* const kModeKeys[kSettingsPlayers] = {"p1_mode", "p2_mode", "p3_mode", "p4_mode", "p5_mode"};
const char* const kDzKeys[kSettingsPlayers] = {"p1_deadzone", "p2_deadzone", "p3_deadzone", "p4_deadzone",
                                               "p5_deadzone"};

// ---- lenient reading: a key of the wrong type or out of range is as good as absent ----

class Table {
public:
    // Keeps a pointer into root rather than a copy, so root has to outlive this object and must
    // not be changed meanwhile. The caller makes sure that root is itself a table.
    Table(const toml::value& root, const char* name)
    {
        // A top-level name holding something other than a table is ignored like a missing one.
        if (root.contains(name) && root.at(name).is_table())
            table_ = &root.at(name);
    }

    // The one place that looks a key up. A missing table and a missing key both give null, so the
    // typed readers below need a single test for either.
    const toml::value* value(const char* key) const
    {
        if (!table_ || !table_->contains(key))
            return nullptr;
        return &table_->at(key);
    }

    // The return value doubles as the has_ flag of a setting. On false, out is untouched, so the
    // default already in the field survives; the other typed readers keep the same rule.
    bool boolean(const char* key, bool& out) const
    {
        const toml::value* v = value(key);
        if (!v || !v->is_boolean())
            return false;
        out = v->as_boolean();
        return true;
    }

    // TOML keeps integers, floats and booleans apart and nothing is converted here: 2.0 or true
    // under an integer key counts as absent.
    bool integer(const char* key, int64_t& out) const
    {
        const toml::value* v = value(key);
        if (!v || !v->is_integer())
            return false;
        out = v->as_integer();
        return true;
    }

    // An integer from lo to hi, stored as 32 bits.
    bool ranged(const char* key, int64_t lo, int64_t hi, int32_t& out) const
    {
        // Read into a 64-bit local first, so that a value too large for 32 bits is rejected by the
        // range test instead of being narrowed. Both bounds are inclusive and must themselves fit
        // in 32 bits.
        int64_t v = 0;
        if (!integer(key, v) || v < lo || v > hi)
            return false;
        out = int32_t(v);
        return true;
    }

    bool text(const char* key, std::string& out) const
    {
        const toml::value* v = value(key);
        if (!v || !v->is_string())
            return false;
        out = v->as_string();
        return true;
    }

    // Any non-empty text, as written.
    bool nonempty(const char* key, std::string& out) const
    {
        std::string t;
        if (!text(key, t) || t.empty())
            return false;
        out = std::move(t);
        return true;
    }

    bool nonempty_path(const char* key, fs::path& out) const
    {
        std::string t;
        if (!nonempty(key, t))
            return false;
        out = fs::path(t);
        return true;
    }

    // Accepts floats alone: a bare 1 is an integer in TOML and is refused, which is why
    // strength_text adds a fraction when it writes.
    bool floating(const char* key, double& out) const
    {
        const toml::value* v = value(key);
        if (!v || !v->is_floating())
            return false;
        out = v->as_floating();
        return true;
    }

    // Stores the position of the matching name, compared exactly and with case. The order of names
    // is therefore part of the setting's meaning and has to agree with the number-to-word mapping
    // in settings_text.
    template <size_t N>
    bool choice(const char* key, const std::array<const char*, N>& names, int32_t& out) const
    {
        std::string t;
        if (!text(key, t))
            return false;
        for (size_t i = 0; i < N; ++i) {
            if (t == names[i]) {
                out = int32_t(i);
                return true;
            }
        }
        return false;
    }

private:
    // Null when the table is absent; each lookup then fails and the settings keep their defaults.
    const toml::value* table_ = nullptr;
};

// The nearest of the steps (ascending); a tie goes to the smaller one.
int32_t snap(int64_t value, std::initializer_list<int32_t> steps)
{
    // Clamping to the first and last step also keeps the subtractions below from overflowing for
    // extreme 64-bit input. The list must not be empty. With steps 50, 100, 150, 200, a value of
    // 1000 becomes 200 and 0 becomes 50.
    value = std::clamp<int64_t>(value, *steps.begin(), *(steps.end() - 1));
    // The strict comparison in the loop is what settles ties: for 75 the distance to 50 and to 100
    // is 25, the later step is not strictly nearer, and 50 stays.
    int32_t best = *steps.begin();
    for (int32_t step : steps)
        if (std::llabs(value - step) < std::llabs(value - best))
            best = step;
    return best;
}

// Most lines store the reader's result straight into the has_ flag, so a key that is absent or
// refused leaves the flag false and the value at its default. The has_ flags later decide which
// keys settings_text writes.
void read_video(const Table& t, UserSettings& s)
{
    // The index is the stored value: software 0, opengl 1, vulkan 2. Inserting a name in the
    // middle of such a list would shift the numbers that the writer turns back into words.
    s.has_renderer = t.choice("renderer", std::array{"software", "opengl", "vulkan"}, s.renderer);
    s.has_supersampling = t.ranged("supersampling", 1, 4, s.supersampling);
    s.has_window_width = t.ranged("window_width", 640, 3840, s.window_width);
    s.has_antialiasing = t.boolean("antialiasing", s.antialiasing);
    s.has_texture_filtering = t.choice("texture_filtering", std::array{"nearest", "bilinear"}, s.texture_filtering);
    s.has_fmv_filter = t.choice("fmv_filter", std::array{"nearest", "bilinear", "sharp", "bicubic"}, s.fmv_filter);
    s.has_geometry_correction = t.boolean("geometry_correction", s.geometry_correction);
    s.has_perspective_texturing = t.boolean("perspective_texturing", s.perspective_texturing);
    s.has_crt_filter = t.choice("crt_filter", std::array{"raw", "crt", "composite", "trinitron"}, s.crt_filter);
    s.has_scanlines = t.boolean("scanlines", s.scanlines);
    double strength = 0;
    // NaN has to be refused before the clamp, because its comparisons are all false and std::clamp
    // would hand it through. Infinities are fine: they end at 0 or 1.
    if (t.floating("scanline_strength", strength) && !std::isnan(strength)) {
        s.scanline_strength = std::clamp(strength, 0.0, 1.0);
        s.has_scanline_strength = true;
    }
    s.has_auto_skip_fmv = t.boolean("auto_skip_fmv", s.auto_skip_fmv);
    s.has_turbo_loads = t.boolean("turbo_loads", s.turbo_loads);
    s.has_fast_boot = t.boolean("fast_boot", s.fast_boot);
    s.has_bios_hle = t.boolean("bios_hle", s.bios_hle);

    int64_t value = 0;
    bool flag = false;
    // Accepts a number or a boolean. An integer outside 0 to 2 becomes 0 and still counts as set,
    // unlike the ranged keys, where such a value is ignored; true becomes 1.
    if (t.integer("fullscreen", value)) {
        s.fullscreen = (value >= 0 && value <= 2) ? int32_t(value) : 0;
        s.has_fullscreen = true;
    } else if (t.boolean("fullscreen", flag)) {
        s.fullscreen = flag ? 1 : 0;
        s.has_fullscreen = true;
    }
    s.has_low_latency_input = t.boolean("low_latency_input", s.low_latency_input);
    std::string text;
    // Two spellings each are taken for on and off. Any other word leaves the flag as it was, so
    // the default stays in force.
    if (t.text("vsync", text)) {
        if (text == "on" || text == "vsync") {
            s.vsync = 1;
            s.has_vsync = true;
        } else if (text == "off" || text == "immediate") {
            s.vsync = 0;
            s.has_vsync = true;
        } else if (text == "adaptive") {
            s.vsync = -1;
            s.has_vsync = true;
        }
    }
    s.has_frame_interpolation = t.boolean("frame_interpolation", s.frame_interpolation);
    // Zero is accepted as a value of its own; 1 to 89 are ignored rather than raised to 90. The
    // upper bound protects the narrowing to 32 bits.
    if (t.integer("frame_interpolation_fps", value) && (value == 0 || (value >= 90 && value <= INT32_MAX))) {
        s.frame_interpolation_fps = int32_t(value);
        s.has_frame_interpolation_fps = true;
    }
    if (t.text("aspect_ratio", text)) {
        int width = 0;
        int height = 0;
        // Width and height are stored as a pair and only after the whole text was accepted, so the
        // two fields never come from different sources.
        if (parse_aspect_ratio(text, width, height)) {
            s.aspect_num = width;
            s.aspect_den = height;
            s.has_aspect_ratio = true;
        }
    }
    s.has_adaptive_view = t.boolean("adaptive_view", s.adaptive_view);
    s.has_rewind = t.boolean("rewind", s.rewind);
    if (t.integer("rewind_depth", value)) {
        // Any integer is accepted here and moved to a permitted step, so 125 is stored as 100 and
        // a later save writes 100.
        s.rewind_depth = snap(value, {50, 100, 150, 200});
        s.has_rewind_depth = true;
    }
    if (t.integer("rewind_interval", value)) {
        // Unevenly spaced steps: 6 lies midway between 4 and 8 and becomes 4, while 13 is nearer
        // to 12 than to 15.
        s.rewind_interval = snap(value, {1, 4, 8, 12, 15});
        s.has_rewind_interval = true;
    }
}

// Per-player keys are read before the shared dead zone, which relies on the has_pad_deadzone flags
// set in the first loop. Reordering the two would let the shared value overwrite a player's own.
void read_controller(const Table& t, UserSettings& s)
{
    for (int p = 0; p < kSettingsPlayers; ++p) {
        if (t.nonempty(kDevKeys[p], s.device[p]))
            s.has_device[p] = true;
        bool analog = false;
        // True gives pad mode 1 (analog) and false gives 2 (digital), the same numbers the mode
        // strings map to.
        if (t.boolean(kAnalogKeys[p], analog)) {
            s.pad_mode[p] = analog ? 1 : 2;
            s.has_pad_mode[p] = true;
        }
        std::string mode;
        // Read after the boolean, so pN_mode wins when a file has both keys. An unknown word
        // becomes analog through the fallback of 1 and still counts as set.
        if (t.text(kModeKeys[p], mode)) {
            s.pad_mode[p] = pad_mode_from_settings_string(mode, 1);
            s.has_pad_mode[p] = true;
        }
        if (t.ranged(kDzKeys[p], 0, 32767, s.pad_deadzone[p]))
            s.has_pad_deadzone[p] = true;
    }
    s.has_multitap = t.boolean("multitap", s.multitap);
    s.has_multitap_analog = t.boolean("multitap_analog", s.multitap_analog);
    if (t.ranged("deadzone", 0, 32767, s.deadzone)) {
        s.has_deadzone = true;
        // A player's own dead zone wins over the shared one, wherever the file puts it.
        for (int p = 0; p < kSettingsPlayers; ++p) {
            // With deadzone = 8000 and p2_deadzone = 4000, player 2 keeps 4000 and the other
            // players get 8000. The flag is set as well, so the copied value counts as given for
            // that player.
            if (!s.has_pad_deadzone[p]) {
                s.pad_deadzone[p] = s.deadzone;
                s.has_pad_deadzone[p] = true;
            }
        }
    }
}

// Expects a root that is a table. The tables are independent of each other: a missing or malformed
// one costs only its own settings, never the rest of the file.
void read_all(const toml::value& root, UserSettings& s)
{
    read_video(Table(root, "video"), s);

    const Table audio(root, "audio");
    int64_t value = 0;
    // An exact list rather than a range: a rate in between, such as 44000, is ignored and not
    // moved to the nearest.
    if (audio.integer("frequency", value) && (value == 32000 || value == 32040 || value == 44100 || value == 48000)) {
        s.frequency = int32_t(value);
        s.has_frequency = true;
    }
    s.has_spu_hq = audio.boolean("spu_hq", s.spu_hq);

    const Table hotkeys(root, "hotkeys");
    s.has_rewind_pad = hotkeys.ranged("rewind_pad", 0, 2098151, s.rewind_pad);
    s.has_save_state_menu_pad = hotkeys.ranged("save_state_menu_pad", 0, 2098151, s.save_state_menu_pad);

    s.has_skip_launcher = Table(root, "launcher").boolean("skip_launcher", s.skip_launcher);

    const Table netplay(root, "netplay");
    s.has_player_name = netplay.nonempty("player_name", s.player_name);
    s.has_lobby_url = netplay.nonempty("lobby_url", s.lobby_url);

    s.has_bios_path = Table(root, "bios").nonempty_path("path", s.bios_path);

    const Table disc(root, "disc");
    s.has_disc_path = disc.nonempty_path("path", s.disc_path);
    // Numbers below 1 are raised to 1 and count as set, so -5 gives 1; a number that does not fit
    // in 32 bits is ignored.
    if (disc.integer("selected", value) && value <= INT32_MAX) {
        s.disc_selected = value < 1 ? 1 : int32_t(value);
        s.has_disc_selected = true;
    }

    const Table memcard(root, "memcard");
    s.has_memcard_dir = memcard.nonempty_path("dir", s.memcard_dir);
    s.has_card1 = memcard.nonempty_path("card1", s.card1);
    s.has_card2 = memcard.nonempty_path("card2", s.card2);
    s.has_enable1 = memcard.boolean("enable1", s.enable1);
    s.has_enable2 = memcard.boolean("enable2", s.enable2);

    s.has_language = Table(root, "localization").nonempty("language", s.language);

    const Table timing(root, "muvelin_timing");
    std::string mode;
    if (timing.text("mode", mode)) {
        // Case is folded before the comparison and the folded form is what gets stored, so "Easy"
        // is kept and later saved as "easy". A word outside the list leaves the setting unset.
        mode = lower_ascii(mode);
        for (const char* known : {"stock", "off", "medium", "permissive", "easy", "custom"}) {
            if (mode == known) {
                s.timing_mode = mode;
                s.has_timing_mode = true;
                break;
            }
        }
    }
    s.has_extra_early = timing.ranged("extra_early", 0, 60, s.extra_early);
    s.has_extra_late = timing.ranged("extra_late", 0, 60, s.extra_late);

    read_controller(Table(root, "controller"), s);
}

// ---- writing ----

// A TOML basic string with every character that would end or corrupt it escaped; nothing
// for text that TOML cannot hold.
std::optional<std::string> toml_quote(const std::string& text)
{
    // TOML holds nothing but UTF-8, and the reader refuses a whole file that is not.
    if (config_detail::first_invalid_utf8(text))
        return std::nullopt;
    // The double quotes at both ends are part of the result, so callers put it behind the equals
    // sign as it is.
    std::string out = "\"";
    for (char ch : text) {
        // The unsigned copy matters where char is signed: a UTF-8 byte of 0x80 or more would be
        // negative there and pass for a control character below. Such bytes are copied unchanged.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F)
                out += fmt::format("\\u{:04X}", unsigned(c));
            else
                out += ch;
        }
    }
    out += '"';
    return out;
}

const char* boolean_text(bool value)
{
    return value ? "true" : "false";
}

// Collects the file line by line in memory, so that nothing reaches the disk until the whole text
// exists. Each lead holds the key, its padding and the equals sign exactly as they appear in the
// file.
class Writer {
public:
    void line(const std::string& text) { out_ += text + "\n"; }
    void value(const char* lead, bool v) { line(std::string(lead) + boolean_text(v)); }
    void value(const char* lead, int32_t v) { line(std::string(lead) + std::to_string(v)); }
    // Puts the word between quotes without escaping it, so it suits only fixed words from the
    // code; text that comes from the user goes through text().
    void keyword(const char* lead, const char* word) { line(std::string(lead) + "\"" + word + "\""); }

    // A text or path: quoted and escaped; left out (with a message) when TOML cannot hold it.
    void text(const char* lead, const std::string& v)
    {
        if (auto quoted = toml_quote(v)) {
            line(std::string(lead) + *quoted);
        } else {
            // Cuts the lead down to the bare key for the message: "player_name = " becomes
            // "player_name". The lead must contain a blank or an equals sign, otherwise erase
            // would be given a position past the end and throw.
            std::string key(lead);
            key.erase(key.find_first_of(" ="));
            psx_log_error("settings.toml: %s is not valid UTF-8 text and is not saved", key.c_str());
        }
    }
    // The generic form uses forward slashes, so on Windows a path is saved without backslashes
    // that would each need escaping.
    void path(const char* lead, const fs::path& v) { text(lead, v.generic_string()); }

    std::string& str() { return out_; }

private:
    std::string out_;
};

// Six significant digits at most, through %g. 0.5 stays "0.5", 1 becomes "1.0", and a tiny value
// such as 1e-07 contains an "e" and is left alone, as TOML takes an exponent for a float too.
std::string strength_text(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    std::string text = buffer;
    // A TOML float needs a fraction or an exponent; 1 alone would read back as an integer.
    if (text.find_first_not_of("-0123456789") == std::string::npos)
        text += ".0";
    return text;
}

// Writes only settings whose has_ flag is set, so that values nobody chose are not pinned in the
// file and go on coming from elsewhere. The words and forms used must be ones that read_all
// accepts, or a saved setting would be dropped at the next load.
std::string settings_text(const UserSettings& s)
{
    Writer w;
    w.line("# psxtavrix user settings - written by the launcher. Safe to hand-edit.");
    w.line("# Overrides the bundled game.toml; the command line overrides this file.");
    w.line("");
    w.line("[video]");
    // The reverse of the choice lists in read_video. The last word is the catch-all, so a number
    // outside the list is written as a valid word.
    if (s.has_renderer)
        w.keyword("renderer          = ", s.renderer == 2 ? "vulkan" : s.renderer == 1 ? "opengl" : "software");
    if (s.has_supersampling)
        w.value("supersampling     = ", s.supersampling);
    if (s.has_window_width)
        w.value("window_width      = ", s.window_width);
    if (s.has_antialiasing)
        w.value("antialiasing      = ", s.antialiasing);
    if (s.has_texture_filtering)
        w.keyword("texture_filtering = ", s.texture_filtering == 0 ? "nearest" : "bilinear");
    if (s.has_fmv_filter)
        w.keyword("fmv_filter        = ", s.fmv_filter == 0   ? "nearest"
                                          : s.fmv_filter == 1 ? "bilinear"
                                          : s.fmv_filter == 2 ? "sharp"
                                                              : "bicubic");
    if (s.has_geometry_correction)
        w.value("geometry_correction   = ", s.geometry_correction);
    if (s.has_perspective_texturing)
        w.value("perspective_texturing = ", s.perspective_texturing);
    if (s.has_crt_filter)
        w.keyword("crt_filter        = ", s.crt_filter == 1   ? "crt"
                                          : s.crt_filter == 2 ? "composite"
                                          : s.crt_filter == 3 ? "trinitron"
                                                              : "raw");
    if (s.has_scanlines)
        w.value("scanlines         = ", s.scanlines);
    if (s.has_scanline_strength)
        w.line("scanline_strength = " + strength_text(s.scanline_strength));
    if (s.has_auto_skip_fmv)
        w.value("auto_skip_fmv     = ", s.auto_skip_fmv);
    if (s.has_fast_boot)
        w.value("fast_boot         = ", s.fast_boot);
    if (s.has_bios_hle)
        w.value("bios_hle          = ", s.bios_hle);
    if (s.has_fullscreen)
        w.value("fullscreen        = ", s.fullscreen);
    if (s.has_low_latency_input)
        w.value("low_latency_input = ", s.low_latency_input);
    // Three states by sign: above zero "on", zero "immediate", below zero "adaptive". The reader
    // knows all three words.
    if (s.has_vsync)
        w.keyword("vsync             = ", s.vsync > 0 ? "on" : s.vsync == 0 ? "immediate" : "adaptive");
    if (s.has_frame_interpolation)
        w.value("frame_interpolation = ", s.frame_interpolation);
    if (s.has_frame_interpolation_fps)
        w.value("frame_interpolation_fps = ", s.frame_interpolation_fps);
    if (s.has_aspect_ratio)
        w.line(fmt::format("aspect_ratio      = \"{}:{}\"", s.aspect_num, s.aspect_den));
    if (s.has_adaptive_view)
        w.value("adaptive_view     = ", s.adaptive_view);
    if (s.has_rewind)
        w.value("rewind            = ", s.rewind);
    if (s.has_rewind_depth)
        w.value("rewind_depth      = ", s.rewind_depth);
    if (s.has_rewind_interval)
        w.value("rewind_interval   = ", s.rewind_interval);

    // This header, like [video], is written even with no keys under it; an empty table is valid
    // TOML. The tables below appear only when one of their settings is present.
    w.line("");
    w.line("[audio]");
    if (s.has_frequency)
        w.value("frequency = ", s.frequency);
    if (s.has_spu_hq)
        w.value("spu_hq = ", s.spu_hq);

    if (s.has_rewind_pad || s.has_save_state_menu_pad) {
        w.line("");
        w.line("[hotkeys]");
        if (s.has_rewind_pad)
            w.value("rewind_pad = ", s.rewind_pad);
        if (s.has_save_state_menu_pad)
            w.value("save_state_menu_pad = ", s.save_state_menu_pad);
    }
    if (s.has_skip_launcher) {
        w.line("");
        w.line("[launcher]");
        w.value("skip_launcher = ", s.skip_launcher);
    }
    // An empty string is treated as not set, matching the reader, which ignores empty text for
    // these two keys.
    const bool name = s.has_player_name && !s.player_name.empty();
    const bool lobby = s.has_lobby_url && !s.lobby_url.empty();
    if (name || lobby) {
        w.line("");
        w.line("[netplay]");
        if (name)
            w.text("player_name = ", s.player_name);
        if (lobby)
            w.text("lobby_url = ", s.lobby_url);
    }
    if (s.has_bios_path) {
        w.line("");
        w.line("[bios]");
        w.path("path = ", s.bios_path);
    }
    if (s.has_disc_path || s.has_disc_selected) {
        w.line("");
        w.line("[disc]");
        if (s.has_disc_path)
            w.path("path = ", s.disc_path);
        if (s.has_disc_selected)
            w.value("selected = ", s.disc_selected);
    }
    if (s.has_memcard_dir || s.has_card1 || s.has_card2 || s.has_enable1 || s.has_enable2) {
        w.line("");
        w.line("[memcard]");
        if (s.has_memcard_dir)
            w.path("dir     = ", s.memcard_dir);
        if (s.has_card1)
            w.path("card1   = ", s.card1);
        if (s.has_card2)
            w.path("card2   = ", s.card2);
        if (s.has_enable1)
            w.value("enable1 = ", s.enable1);
        if (s.has_enable2)
            w.value("enable2 = ", s.enable2);
    }
    // One player with any setting of its own is enough to need the [controller] header; without
    // this test its keys would land in the table written before it.
    bool any_player = false;
    for (int p = 0; p < kSettingsPlayers; ++p)
        any_player = any_player || s.has_device[p] || s.has_pad_mode[p] || s.has_pad_deadzone[p];
    if (any_player || s.has_deadzone || s.has_multitap || s.has_multitap_analog) {
        w.line("");
        w.line("[controller]");
        for (int p = 0; p < kSettingsPlayers; ++p) {
            // The temporary string lives until the end of the full call, so the pointer from
            // c_str() stays valid while text() uses it.
            if (s.has_device[p])
                w.text((std::string(kDevKeys[p]) + " = ").c_str(), s.device[p]);
            if (s.has_pad_mode[p])
                w.line(std::string(kModeKeys[p]) + "   = \"" + pad_mode_to_string(s.pad_mode[p]) + "\"");
            if (s.has_pad_deadzone[p])
                w.line(std::string(kDzKeys[p]) + " = " + std::to_string(s.pad_deadzone[p]));
        }
        if (s.has_multitap)
            w.value("multitap  = ", s.multitap);
        if (s.has_multitap_analog)
            w.value("multitap_analog = ", s.multitap_analog);
        // The shared dead zone only when there is one: player 1's own value written here
        // would reach every player without one of their own at the next load.
        if (s.has_deadzone)
            w.value("deadzone  = ", s.deadzone);
    }
    if (s.has_language) {
        w.line("");
        w.line("[localization]");
        w.text("language = ", s.language);
    }
    if (s.has_timing_mode || s.has_extra_early || s.has_extra_late) {
        w.line("");
        w.line("[muvelin_timing]");
        if (s.has_timing_mode)
            w.text("mode = ", s.timing_mode);
        if (s.has_extra_early)
            w.value("extra_early = ", s.extra_early);
        if (s.has_extra_late)
            w.value("extra_late = ", s.extra_late);
    }
    // str() returns a reference to the member, so the move takes over its buffer instead of
    // copying it. The writer is not used again after this.
    return std::move(w.str());
}

// ---- the game.toml boolean ----

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Gives line.size() for an empty or all-blank line, so callers compare the result with the size
// before they index. A carriage return is not a blank here; the line splitter removes it
// beforehand.
size_t first_non_blank(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && is_blank(line[i]))
        ++i;
    return i;
}

// True for [name] and for [[name]] alike, since either one ends the table before it.
bool starts_table(const std::string& line)
{
    const size_t i = first_non_blank(line);
    return i < line.size() && line[i] == '[';
}

// Text made only of blanks gives an empty string: the start is then already at the end and the
// second loop does not run.
std::string trim_blanks(const std::string& text)
{
    const size_t b = first_non_blank(text);
    size_t e = text.size();
    while (e > b && is_blank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// The [controller] header: one pair of brackets around the name, which may be written
// with blanks around it or quoted, as TOML allows.
bool is_controller_header(const std::string& line)
{
    const size_t open = first_non_blank(line);
    if (open >= line.size() || line[open] != '[')
        return false;
    // The first closing bracket ends the name, and what follows it, such as a comment, is not
    // looked at. The distance test rejects "[]". For "[[controller]]" the name found is
    // "[controller", which does not match.
    const size_t close = line.find(']', open);
    if (close == std::string::npos || close < open + 2)
        return false;
    const std::string name = trim_blanks(line.substr(open + 1, close - open - 1));
    return name == "controller" || name == "\"controller\"" || name == "'controller'";
}

// A header of a table inside [controller]: [controller.x], [[controller.x]] (blanks
// allowed around the names).
bool is_controller_sub_table_header(const std::string& line)
{
    size_t at = first_non_blank(line);
    if (at >= line.size() || line[at] != '[')
        return false;
    // A second opening bracket right after the first is skipped, so a table and an array of tables
    // are handled the same way from here on.
    ++at;
    if (at < line.size() && line[at] == '[')
        ++at;
    const std::string rest = trim_blanks(line.substr(at));
    for (const char* name : {"controller", "\"controller\"", "'controller'"}) {
        const size_t n = std::char_traits<char>::length(name);
        if (rest.compare(0, n, name) != 0)
            continue;
        // The dot must be the next thing after the name, blanks aside. That keeps
        // "[controllers.x]" out, where an "s" follows, and also the plain "[controller]", where
        // the closing bracket does.
        const size_t dot = first_non_blank(rest.substr(n));
        if (n + dot < rest.size() && rest[n + dot] == '.')
            return true;
    }
    return false;
}

// Reports whether the text parses and discards the result, turning the parser's exceptions into
// false. The path is only passed along to the parser.
bool parses_as_toml(const std::string& text, const fs::path& path)
{
    try {
        (void)config_detail::parse_toml_text(text, path.string());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The characters TOML permits in an unquoted key. An empty key would pass as well, so the caller
// turns that away first.
bool is_bare_key(const std::string& key)
{
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Whether the line sets the key: the key bare or quoted, then any blanks, then "=".
bool sets_key(const std::string& line, const std::vector<std::string>& spellings)
{
    // Testing for "=" after the match is what tells a key from a longer one with the same
    // beginning: for the key multitap, the line "multitap_analog = true" matches the first eight
    // characters, but an underscore follows and the line is not taken.
    const size_t start = first_non_blank(line);
    for (const std::string& spelling : spellings) {
        if (line.compare(start, spelling.size(), spelling) != 0)
            continue;
        size_t i = start + spelling.size();
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i < line.size() && line[i] == '=')
            return true;
    }
    return false;
}

} // namespace

// Does not throw for a file that is absent or fails to parse. Without a file the result is plain
// defaults with parse_failed false; a file that is there but unusable gives defaults with
// parse_failed set and the reason beside it, so callers can tell the two apart.
UserSettings load_user_settings(const fs::path& path)
{
    UserSettings settings;
    if (path.empty())
        return settings;
    // A run killed while it saved may have left its temporary file beside the settings.
    host_remove_stale_temporaries(path);
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Comes after the cleanup on purpose: a first save that was cut short can leave a temporary
    // file although no settings file exists yet.
    if (ec || !fs::exists(status))
        return settings;
    toml::value root;
    // The first handler that matches wins, so the general std::exception one has to stay last; the
    // two before it give the more precise failure kinds.
    try {
        root = config_detail::read_toml_file(path);
    } catch (const config_detail::TomlEncodingError& e) {
        settings.parse_failed = true;
        settings.failure = UserSettings::Failure::not_utf8;
        settings.failure_detail = e.what();
        return settings;
    } catch (const config_detail::TomlSyntaxError& e) {
        settings.parse_failed = true;
        settings.failure = UserSettings::Failure::syntax;
        settings.failure_detail = e.what();
        return settings;
    } catch (const std::exception& e) {
        // Not a regular file, too large, or an open or read that failed.
        settings.parse_failed = true;
        settings.failure = UserSettings::Failure::unreadable;
        settings.failure_detail = e.what();
        return settings;
    }
    // The table lookups need a table at the root; anything else leaves the defaults without
    // marking a failure.
    if (root.is_table())
        read_all(root, settings);
    return settings;
}

// Returns false, after logging why, when nothing was saved. The file is rebuilt from the settings
// alone, so comments and unknown keys in an existing file are not carried over.
bool save_user_settings(const fs::path& path, const UserSettings& settings)
{
    // A settings file that is there but cannot be read is left as it is: the start-up told
    // the player its settings come back once it is readable again, and replacing it with
    // this run's choices would lose them.
    std::error_code status_ec;
    // A missing file is not a regular file either, so the first save skips the probe and goes on
    // to create it.
    if (fs::is_regular_file(fs::status(path, status_ec))) {
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            psx_log_error("settings.toml not saved: %s is there but cannot be read, so it is left as it is",
                          path.string().c_str());
            return false;
        }
    }
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);   // a failure shows in the write below
    }
    std::string error;
    if (!host_write_file_atomic(path, settings_text(settings), &error)) {
        psx_log_error("settings.toml not saved: %s", error.c_str());
        return false;
    }
    return true;
}

// Sets one boolean in the [controller] table by editing lines, so that the rest of a hand-written
// file keeps its comments and layout. It works in four steps: read the text, split it into lines,
// place the new line in one of three ways, then check the result and write it. On false the file
// has not been replaced.
bool upsert_game_toml_controller_bool(const fs::path& game_toml, const std::string& key, bool value)
{
    if (key.empty())
        return false;

    // A file that is there but cannot be read must never be replaced by a new one that
    // holds only the [controller] table.
    std::string text;
    std::error_code ec;
    // Looks at the directory entry itself without following a link. A link to a missing target
    // therefore exists here, fails the regular-file test below and is refused, instead of being
    // taken for a missing file. A file that is really missing may also be reported as an error,
    // which is let through.
    const auto status = fs::symlink_status(game_toml, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return false;
    if (fs::exists(status)) {
        if (!fs::is_regular_file(fs::status(game_toml, ec)))
            return false;
        std::ifstream in(game_toml, std::ios::binary);
        if (!in)
            return false;
        // An empty file makes this insertion set the fail bit on buffer, not on in, so testing
        // in.bad() reports real read errors and still accepts an empty file.
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.bad())
            return false;
        text = std::move(buffer).str();
    }

    std::string key_text = key;
    // The forms in which an existing line may spell the key: bare, in single quotes and, added
    // below, in double quotes with escapes. New lines use the bare form where TOML allows it and
    // the double-quoted one otherwise.
    std::vector<std::string> spellings{key, "'" + key + "'"};
    if (auto quoted = toml_quote(key)) {
        spellings.push_back(*quoted);
        if (!is_bare_key(key))
            key_text = *quoted;
    } else {
        return false;
    }
    const std::string new_line = key_text + " = " + boolean_text(value);

    // Remembered so that the last line break can be taken off before splitting and put back after
    // joining. Without this, "a\nb\n" would split into three lines, the last one empty, and an
    // insertion at the end would land below it.
    const bool ended_with_lf = !text.empty() && text.back() == '\n';
    std::vector<std::string> lines;
    {
        const std::string body = ended_with_lf ? text.substr(0, text.size() - 1) : text;
        size_t start = 0;
        // body does not change inside the loop; the test only keeps an empty text from yielding
        // one empty line. The loop ends at the break, after the last line has been stored.
        while (!body.empty()) {
            const size_t lf = body.find('\n', start);
            std::string line = body.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
            // Carriage returns are dropped so that the line tests see clean ends. The two branches
            // that join the lines again therefore write plain line feeds throughout.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
            if (lf == std::string::npos)
                break;
            start = lf + 1;
        }
    }

    // lines.size() stands for "not found" in both variables. The comparisons below depend on that,
    // so they have to be made before any insertion changes the size.
    size_t header = lines.size();
    size_t first_sub_table = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (is_controller_header(lines[i])) {
            header = i;
            break;
        }
        // Only the first table of this kind counts, since the new header must precede all of them.
        // The position is used only if no plain [controller] header turns up later in the file.
        if (first_sub_table == lines.size() && is_controller_sub_table_header(lines[i]))
            first_sub_table = i;
    }

    std::string out;
    if (header == lines.size() && first_sub_table < lines.size()) {
        // [controller.x] tables already define [controller]: a header of its own may only
        // come before them.
        lines.insert(lines.begin() + std::ptrdiff_t(first_sub_table), {"[controller]", new_line, ""});
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i)
                out += '\n';
            out += lines[i];
        }
        if (ended_with_lf)
            out += '\n';
    } else if (header == lines.size()) {
        // Neither form of the table was found, so the original text is kept byte for byte and a
        // new table is added after one blank line. "a = 1" without a final line break first gets
        // one. A missing file takes this path too, with empty text.
        out = text;
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out += "\n[controller]\n" + new_line + "\n";
    } else {
        // The table's own lines run from below its header to the next line that opens a table, or
        // to the end of the file; end is one past the last of them.
        size_t end = header + 1;
        while (end < lines.size() && !starts_table(lines[end]))
            ++end;
        bool replaced = false;
        // Starts at the header so that a key added to an empty table goes directly below it.
        size_t last_content = header;
        for (size_t i = header + 1; i < end; ++i) {
            const size_t b = first_non_blank(lines[i]);
            if (b == lines[i].size())
                continue;
            last_content = i;
            if (lines[i][b] == '#')
                continue;
            if (!replaced && sets_key(lines[i], spellings)) {
                lines[i] = new_line;
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(lines.begin() + std::ptrdiff_t(last_content + 1), new_line);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i)
                out += '\n';
            out += lines[i];
        }
        if (ended_with_lf)
            out += '\n';
    }

    // The table may also be defined in ways a line edit cannot extend (dotted keys, an
    // inline table): a file that read before must still read after, or it stays as it is.
    if (parses_as_toml(text, game_toml) && !parses_as_toml(out, game_toml)) {
        // Reached only if the text parsed before the edit and no longer does, for example because
        // the key now exists twice in different forms. Nothing has been written at this point.
        psx_log_error("%s not updated: its [controller] table cannot take '%s' without changing how the file reads",
                      game_toml.string().c_str(), key.c_str());
        return false;
    }
    std::string error;
    if (!host_write_file_atomic(game_toml, out, &error)) {
        psx_log_error("%s not updated: %s", game_toml.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

// The strict variant: "hybrid" throws std::runtime_error, so callers must be ready for that. Case
// is ignored, and any other unknown text, the empty one included, gives the fallback.
int pad_mode_from_string(const std::string& text, int fallback)
{
    const std::string mode = lower_ascii(text);
    if (mode == "hybrid")
        throw std::runtime_error("[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod "
                                 "policy, not a game.toml value. Use \"analog\" or \"digital\" here.");
    if (mode == "analog")
        return 1;
    if (mode == "digital")
        return 2;
    return fallback;
}

// Same numbers as pad_mode_from_string, but it does not throw over a word: "hybrid" is read as
// analog. Since only the number 1 is kept, a later save writes "analog".
int pad_mode_from_settings_string(const std::string& text, int fallback)
{
    const std::string mode = lower_ascii(text);
    if (mode == "analog" || mode == "hybrid")
        return 1;
    if (mode == "digital")
        return 2;
    return fallback;
}

// 2 is digital and every other number is written as analog, so the result is always a word that
// both parsers accept.
std::string pad_mode_to_string(int mode)
{
    return mode == 2 ? "digital" : "analog";
}

// Writes width and height only on success, so a caller's values survive a refused text. The
// numbers are returned as written, not reduced.
bool parse_aspect_ratio(const std::string& text, int& width, int& height)
{
    // Both sides need at least one character. A second colon, as in "16:9:1", ends up in the
    // second part and is refused there as trailing text.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    // Each side as the standard string-to-int conversion reads it, and wholly.
    auto read_part = [](const std::string& part, int& out) {
        // strtol stops at a NUL, so without this test text hidden behind one would go unnoticed.
        if (part.find('\0') != std::string::npos)
            return false;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        char* end = nullptr;
        // Leading whitespace and a sign are accepted by strtol itself, so "16: 9" is read while
        // "16 :9" fails on the blank left at the end. The int limits matter where long is wider
        // than int.
        const long value = std::strtol(part.c_str(), &end, 10);
        if (end == part.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            return false;
        out = int(value);
        return true;
    };
    int w = 0;
    int h = 0;
    if (!read_part(text.substr(0, colon), w) || !read_part(text.substr(colon + 1), h))
        return false;
    // Rejects zero and negative numbers and keeps the products below small enough that they cannot
    // overflow.
    if (w < 1 || w > 99 || h < 1 || h > 99)
        return false;
    // Cross-multiplied to avoid division: the ratio must lie from 4:3 to 32:9, both included. 16:9
    // passes with 48 against 36 and 144 against 288; 5:4 fails the first test, as 15 is less than
    // 16.
    if (w * 3 < h * 4 || w * 9 > h * 32)
        return false;
    width = w;
    height = h;
    return true;
}

} // namespace DUREzavorV4
