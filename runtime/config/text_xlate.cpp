// Text translation: the module state, the table files and their loading, the language.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "runtime/config/config_toml.h"
#include "runtime/config/text_xlate_state.h"
#include "runtime/machine/machine_state.h"
#include "runtime/platform/hex_text.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

namespace text_xlate_detail {

// Builds the translation tables for one language from a folder of TOML files and holds the state
// shared with the debug read-out. text_xlate_init settles the language, folder and capture flag,
// then calls load_tables_locked; text_xlate_set_language calls it again when the language changes.
// A load empties the tables, passes each readable file to the load functions, which read elements
// through ElementReader and log what they refuse through Problems, and then sets the counters, the
// apply flag and the dispatch watch. The tables are plain containers, so g_mtx must be held around
// a load.
std::atomic<bool> g_apply_armed{false};
std::atomic<bool> g_capture_on{false};
std::mutex g_mtx;
std::string g_dir;
std::string g_lang = "en";
Table g_table;
// Keyed by the string's bytes, like g_table. A load keeps these records and only sets their xl
// flags anew, so captured strings outlive a reload or a change of language.
Inventory g_inv;
std::vector<GlyphLabel> g_glyph_labels;
std::vector<VramPatch> g_vram_patches;
std::vector<MsgInplace> g_msg_inplace;
std::vector<MsgSep> g_msg_seps;
// Sizes of the four vectors above, in the same order. They drop to 0 when a load starts and are
// set again after the last file; g_calls and g_hits are not reset by a load.
std::atomic<int32_t> g_glyph_pending{0}, g_vram_patch_n{0}, g_msg_inplace_pending{0}, g_msg_sep_pending{0};
std::atomic<uint64_t> g_calls{0}, g_hits{0};
std::array<uint32_t, 32> g_scratch_ring{};
std::atomic<uint32_t> g_scratch_pos{0};

// Decodes one UTF-8 character at i and moves i past it; i must be below text.size(). Each path
// advances by at least one byte, so a loop over the text ends even on bad input. The bytes E3 81
// 82 give 0x3000 | 0x40 | 0x02 = 0x3042 and move i by 3.
uint32_t next_character(std::string_view text, size_t& i)
{
    const size_t left = text.size() - i;
    const uint8_t b0 = uint8_t(text[i]);
    if (b0 < 0x80) {
        i += 1;
        return b0;
    }
    if (b0 >= 0xC0 && b0 <= 0xDF && left >= 2) {
        const uint8_t b1 = uint8_t(text[i + 1]);
        i += 2;
        return uint32_t(b0 & 0x1F) << 6 | (b1 & 0x3F);
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3) {
        const uint8_t b1 = uint8_t(text[i + 1]);
        const uint8_t b2 = uint8_t(text[i + 2]);
        i += 3;
        return uint32_t(b0 & 0x0F) << 12 | uint32_t(b1 & 0x3F) << 6 | (b2 & 0x3F);
    }
    // Reached by a stray continuation byte, a lead byte of F0 or above, and a sequence cut off by
    // the end of the text. Only one byte is consumed, so decoding resumes at the very next one.
    i += 1;
    return kBadCharacter;
}

namespace {

// Table texts come from users: a source or a label field far longer than any string or
// label the game holds would only make the passes compare or fill megabytes of guest RAM
// (and a width near 4 GiB would wrap the address range), so such elements are refused.
constexpr size_t kMaxSourceBytes = 0x10000;
constexpr uint32_t kMaxLabelWidth = 0x10000;
// A table full of mistakes must not flood the log: the first problems of a load are
// shown, the rest counted.
constexpr int kProblemsShown = 64;

// "jp" and "off" leave the game's own text in place, as does no language at all.
// load_tables_locked still loads string entries then, but never arms the apply flag.
bool language_translates(const std::string& lang)
{
    return !(lang.empty() || lang == "jp" || lang == "off");
}

// Unknown words read as nul; load_entries reports them before it calls this.
Term read_term(const std::string& text)
{
    if (text == "ffff" || text == "FFFF")
        return Term::ffff;
    if (text == "none")
        return Term::none;
    return Term::nul;
}

// The problems of one load, each with the file and the line of the element.
class Problems {
public:
    // The limit is shared with report_file and counts over all files of a load: with 70 problems,
    // 64 are logged and finish() reports the other 6.
    void report(const fs::path& file, const toml::value& where, const std::string& what)
    {
        if (shown_ >= kProblemsShown) {
            ++hidden_;
            return;
        }
        ++shown_;
        psx_log_error("translations: %s line %u: %s", file.string().c_str(), unsigned(where.location().line()),
                      what.c_str());
    }
    void report_file(const fs::path& file, const std::string& what)
    {
        if (shown_ >= kProblemsShown) {
            ++hidden_;
            return;
        }
        ++shown_;
        psx_log_error("translations: %s: %s", file.string().c_str(), what.c_str());
    }
    void finish() const
    {
        if (hidden_ > 0)
            psx_log_error("translations: %d more problems not shown", hidden_);
    }

private:
    int shown_ = 0;
    int hidden_ = 0;
};

// The lenient readers of a table element: a value of the wrong TOML type reads as the
// key's default, and says so.
struct ElementReader {
    // The reader holds references only, so it is valid just for the callback it is passed to and
    // must not be stored.
    const fs::path& file;
    const toml::value& element;
    const char* array;
    Problems& problems;

    bool has(const std::string& key) const { return element.contains(key); }

    // Needs the key to be present, because element.at() is also what supplies the line number; the
    // callers test has() first.
    void wrong_type(const std::string& key, const char* wanted) const
    {
        problems.report(file, element.at(key),
                        fmt::format("{}: '{}' is not {}; it reads as its default", array, key, wanted));
    }

    // A missing key and a wrong type both come back as an empty string, but only the wrong type is
    // logged. Callers that must tell the two apart ask has() first.
    std::string text(const std::string& key) const
    {
        if (!has(key))
            return {};
        const toml::value& v = element.at(key);
        if (!v.is_string()) {
            wrong_type(key, "a string");
            return {};
        }
        return v.as_string().str;
    }

    int64_t integer(const std::string& key, int64_t fallback) const
    {
        if (!has(key))
            return fallback;
        const toml::value& v = element.at(key);
        if (!v.is_integer()) {
            wrong_type(key, "an integer");
            return fallback;
        }
        return v.as_integer();
    }

    void skip(const std::string& why) const { problems.report(file, element, fmt::format("{} skipped: {}", array, why)); }

    // The translation for the language: its own key, else "en". A wrong type for the
    // language key reads as empty, without falling back.
    std::string translation(const std::string& lang) const
    {
        // The choice goes by the key's presence, not its content: an empty text under the
        // language's own key stays empty, so a table can leave one string untranslated although it
        // has an "en" text.
        if (has(lang))
            return text(lang);
        return text("en");
    }

    // src_hex decoded; empty (and reported) when it holds anything but digit pairs.
    std::vector<uint8_t> source(const char* key = "src_hex") const
    {
        const std::string hex = text(key);
        std::vector<uint8_t> bytes = text_xlate::hex_to_bytes(hex);
        // hex_to_bytes returns nothing for bad digits and for empty text alike, so the text itself
        // decides the message. A value that is not a string was already reported by text() and
        // gets no second message.
        if (bytes.empty()) {
            if (!hex.empty())
                skip(fmt::format("'{}' is not pairs of hexadecimal digits", key));
            else if (element.at(key).is_string())
                skip(fmt::format("'{}' is empty", key));
            return bytes;
        }
        if (hex.size() % 2 != 0)
            problems.report(file, element,
                            fmt::format("{}: '{}' has an odd number of digits; the last one is ignored", array, key));
        if (bytes.size() > kMaxSourceBytes) {
            skip(fmt::format("'{}' is longer than {} bytes", key, kMaxSourceBytes));
            // Emptying the result is how the refusal reaches the callers, which drop an element
            // without source bytes.
            bytes.clear();
        }
        return bytes;
    }
};

// Each element of the top-level array `key` that is a table.
template <typename Fn>
void for_each_element(const toml::value& root, const char* key, const fs::path& file, Problems& problems, Fn&& fn)
{
    // An absent array is normal, since a file may hold only some kinds of element.
    if (!root.contains(key))
        return;
    const toml::value& array = root.at(key);
    if (!array.is_array()) {
        problems.report(file, array, fmt::format("'{}' is not an array of tables; it is ignored", key));
        return;
    }
    for (const toml::value& element : array.as_array()) {
        if (!element.is_table()) {
            problems.report(file, element, fmt::format("an element of '{}' is not a table; it is ignored", key));
            continue;
        }
        fn(ElementReader{file, element, key, problems});
    }
}

struct LoadCounts {
    size_t entries = 0;
    size_t glyphs = 0;
    size_t vram = 0;
    size_t files = 0;
};

// Fills g_table, keyed by the source bytes, and adds an in-place message as well when the entry
// names a guest address. Only the text for the current g_lang is kept, which is why a change of
// language needs a full reload.
void load_entries(const toml::value& root, const fs::path& file, Problems& problems, LoadCounts& counts)
{
    for_each_element(root, "entry", file, problems, [&](const ElementReader& e) {
        if (!e.has("src_hex")) {
            e.skip("it has no 'src_hex'");
            return;
        }
        std::vector<uint8_t> src = e.source();
        if (src.empty())
            return;
        std::string text = e.translation(g_lang);
        if (text.empty())
            return;   // no text for this language: a table may cover only some languages
        const std::string term_text = e.has("term") ? e.text("term") : std::string("nul");
        if (term_text != "nul" && term_text != "ffff" && term_text != "FFFF" && term_text != "none")
            e.problems.report(e.file, e.element, fmt::format("entry: 'term' is '{}', not nul, ffff or none; it reads as nul",
                                                             term_text));
        const Term term = read_term(term_text);
        const uint32_t ram_addr = uint32_t(e.integer("ram_addr", 0));
        // Copies src and text, so it has to stay ahead of the next statement, which moves text
        // away.
        if (ram_addr != 0)
            g_msg_inplace.push_back(MsgInplace{ram_addr, src, text, term, false});
        // A later entry with the same source bytes replaces the earlier one, so the last file by
        // name wins. The in-place list has no such rule and keeps both, and counts.entries counts
        // both, so it can exceed g_table.size().
        g_table.insert_or_assign(std::string(src.begin(), src.end()), XlateEntry{std::move(text), term});
        ++counts.entries;
    });
}

void load_glyph_labels(const toml::value& root, const fs::path& file, Problems& problems, LoadCounts& counts)
{
    for_each_element(root, "glyph_label", file, problems, [&](const ElementReader& e) {
        if (!e.has("addr") || !e.has("src_hex")) {
            e.skip("it needs both 'addr' and 'src_hex'");
            return;
        }
        std::vector<uint8_t> src = e.source();
        if (src.empty())
            return;
        std::string text = e.translation(g_lang);
        if (text.empty())
            return;
        const uint32_t addr = uint32_t(e.integer("addr", 0));
        // Without a 'width' the label takes exactly its source length. With 8 source bytes, a
        // width of 8 or 12 is accepted and a width of 6 is refused.
        const int64_t width_value = e.integer("width", int64_t(src.size()));
        const uint32_t width = uint32_t(width_value);
        if (addr == 0) {
            e.skip("'addr' is 0");
            return;
        }
        if (width == 0 || width < src.size()) {
            e.skip(fmt::format("'width' ({}) is smaller than the {} source bytes", width, src.size()));
            return;
        }
        if (width > kMaxLabelWidth) {
            e.skip(fmt::format("'width' ({}) is wider than {} bytes", width, kMaxLabelWidth));
            return;
        }
        g_glyph_labels.push_back(GlyphLabel{addr, width, std::move(src), std::move(text), false});
        ++counts.glyphs;
    });
}

void load_vram_patches(const toml::value& root, const fs::path& file, Problems& problems, LoadCounts& counts)
{
    for_each_element(root, "vram_patch", file, problems, [&](const ElementReader& e) {
        if (!e.has("src_hex")) {
            e.skip("it has no 'src_hex'");
            return;
        }
        // Read whole, so a huge value cannot wrap into range.
        const int64_t x = int32_t(e.integer("x", -1)), y = int32_t(e.integer("y", -1));
        // Missing coordinates read as -1 and missing sizes as 0, so an incomplete rectangle fails
        // the test below. The sums are made in 64 bits. The far edge may touch the border: x 1000
        // with w 24 gives 1024 and passes, w 25 does not.
        const int64_t w = int32_t(e.integer("w", 0)), h = int32_t(e.integer("h", 0));
        if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > 1024 || y + h > 512) {
            e.skip(fmt::format("the rectangle x {} y {} w {} h {} does not lie inside the 1024 x 512 VRAM", x, y, w,
                               h));
            return;
        }
        const size_t pixels = size_t(w * h);
        std::vector<uint16_t> src = text_xlate::hex_to_halfwords(e.text("src_hex"));
        // The replacement pixels come from the language's own key, such as "fr_hex" for "fr", else
        // from "en_hex". With neither, dst stays empty and the pixel count test refuses the patch.
        const std::string own = g_lang + "_hex";
        const char* dst_key = e.has(own) ? own.c_str() : e.has("en_hex") ? "en_hex" : nullptr;
        std::vector<uint16_t> dst;
        if (dst_key)
            dst = text_xlate::hex_to_halfwords(e.text(dst_key));
        // Both lists must cover the rectangle exactly. Each pixel takes four digits, so a 2 x 1
        // patch needs 8 digits on each side. Bad digits decode to an empty list and are caught
        // here too.
        if (src.size() != pixels || dst.size() != pixels) {
            e.skip(fmt::format("it needs {} source and {} replacement pixels, has {} and {}", pixels, pixels,
                               src.size(), dst.size()));
            return;
        }
        g_vram_patches.push_back(
            VramPatch{int32_t(x), int32_t(y), int32_t(w), int32_t(h), std::move(src), std::move(dst), 0});
        ++counts.vram;
    });
}

void load_msg_seps(const toml::value& root, const fs::path& file, Problems& problems)
{
    for_each_element(root, "msg_sep", file, problems, [&](const ElementReader& e) {
        const uint32_t addr = uint32_t(e.integer("addr", 0));
        if (addr == 0) {
            e.skip("it has no non-zero 'addr'");
            return;
        }
        // Separators carry no text and so do not depend on the language; they are loaded only when
        // it translates.
        g_msg_seps.push_back(MsgSep{addr, false});
    });
}

// The regular ".toml" files directly in the folder, by name: the order decides between
// duplicate entries, so it must not depend on how the file system lists them.
std::vector<fs::path> table_files(const fs::path& dir, Problems& problems)
{
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        problems.report_file(dir, fmt::format("cannot list the folder: {}", ec.message()));
        return files;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& entry = *it;
        // A separate error code, so that an entry whose type cannot be read is passed over without
        // ending the listing.
        std::error_code type_ec;
        if (!entry.is_regular_file(type_ec) || entry.path().extension() != ".toml")
            continue;
        files.push_back(entry.path());
    }
    // A failed increment turns the iterator into the end iterator, so the loop can finish without
    // reaching its own test of ec. The files found up to then are still returned and loaded.
    if (ec)
        problems.report_file(dir, fmt::format("listing the folder stopped: {}", ec.message()));
    // Names compare character by character, not as numbers: "10.toml" comes before "9.toml", so
    // entries in "9.toml" override it.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return files;
}

// The dispatch calls on_dispatch_active while one of the text translation's watch bits is
// set.
void watch_dispatches(u32 bit, bool on)
{
    psx_dispatch_watch(bit, on);
}

} // namespace

// The caller holds g_mtx. The mutex is not recursive, so nothing called from here may lock it
// again.
void load_tables_locked()
{
    // Everything is emptied before the folder is looked at, so a folder that has vanished leaves
    // no old translations behind. New records start unpatched and with zero applied counts.
    g_table.clear();
    g_glyph_labels.clear();
    g_vram_patches.clear();
    g_msg_inplace.clear();
    g_msg_seps.clear();
    g_glyph_pending = 0;
    g_vram_patch_n = 0;
    g_msg_inplace_pending = 0;
    g_msg_sep_pending = 0;
    for (auto& [bytes, record] : g_inv)
        record.xl = false;

    std::error_code ec;
    if (g_dir.empty() || !fs::exists(fs::path(g_dir), ec)) {
        // The watch bit follows the flag on this early way out too; otherwise the dispatch would
        // go on calling in for tables that are now empty.
        g_apply_armed = false;
        watch_dispatches(kDispatchWatchTextApply, false);
        return;
    }
    const bool translating = language_translates(g_lang);
    Problems problems;
    LoadCounts counts;
    for (const fs::path& file : table_files(fs::path(g_dir), problems)) {
        toml::value root;
        try {
            root = DUREzavorV4::config_detail::read_toml_file(file);
        } catch (const std::exception& e) {
            // A file that cannot be read or parsed costs only its own entries; the others still
            // load.
            problems.report_file(file, fmt::format("not read: {}", e.what()));
            continue;
        }
        // Loaded even when the language does not translate, so that captured strings can still be
        // marked as having an entry.
        load_entries(root, file, problems, counts);
        if (translating) {
            load_glyph_labels(root, file, problems, counts);
            load_vram_patches(root, file, problems, counts);
            load_msg_seps(root, file, problems);
        }
        ++counts.files;
    }
    problems.finish();

    g_glyph_pending = int32_t(g_glyph_labels.size());
    g_vram_patch_n = int32_t(g_vram_patches.size());
    g_msg_inplace_pending = int32_t(g_msg_inplace.size());
    g_msg_sep_pending = int32_t(g_msg_seps.size());
    // Entries alone do not arm it: under "jp" the table may be full of "en" fallback texts, yet
    // nothing is to be replaced.
    g_apply_armed = translating && (!g_table.empty() || !g_glyph_labels.empty() || !g_vram_patches.empty() ||
                                    !g_msg_inplace.empty() || !g_msg_seps.empty());
    watch_dispatches(kDispatchWatchTextApply, g_apply_armed);
    // Comes after all files are read, because a later file may supply the entry for a captured
    // string.
    for (auto& [bytes, record] : g_inv)
        record.xl = g_table.find(bytes) != g_table.end();
    psx_log_line(true, kLogPrefix,
                 "[xlate] loaded %zu entries + %zu glyph-labels + %zu vram-patches + %zu msg-inplace from %zu file(s) "
                 "in %s (lang=%s apply=%s)",
                 counts.entries, counts.glyphs, counts.vram, g_msg_inplace.size(), counts.files, g_dir.c_str(),
                 g_lang.c_str(), g_apply_armed ? "on" : "off");
}

} // namespace text_xlate_detail

using namespace text_xlate_detail;

namespace text_xlate {

std::vector<uint8_t> hex_to_bytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // The condition i + 1 < size drops an odd last digit unread: "4a4" gives the single byte 0x4A.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hex_digit_value(text[i]), lo = hex_digit_value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        bytes.push_back(uint8_t(hi << 4 | lo));
    }
    return bytes;
}

std::vector<uint16_t> hex_to_halfwords(std::string_view text)
{
    const std::vector<uint8_t> bytes = hex_to_bytes(text);
    if (bytes.empty() || bytes.size() % 2 != 0)
        return {};
    std::vector<uint16_t> values(bytes.size() / 2);
    // "3412" decodes to the bytes 0x34 and 0x12, which make the halfword 0x1234.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return values;
}

// The XOR comes before the multiplication and the product wraps at 64 bits; changing either
// changes every hash. A length of 0 returns the starting value and reads no bytes.
uint64_t record_hash(const uint8_t* bytes, size_t length)
{
    uint64_t h = 0x14650FB0739D0383ull;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

uint16_t fullwidth_code(uint32_t c)
{
    // Folds fullwidth forms onto ASCII first, so both spellings share the ranges below: 0xFF22
    // becomes 'B' (0x42) and yields 0x8261.
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    if (c >= 'A' && c <= 'Z')
        return uint16_t(0x8260 + (c - 'A'));
    if (c >= 'a' && c <= 'z')
        return uint16_t(0x8281 + (c - 'a'));
    if (c >= '0' && c <= '9')
        return uint16_t(0x824F + (c - '0'));
    // 0x21 to 0x5F; letters and digits never reach it, and #, backslash and ^ are drawn
    // as spaces.
    static constexpr uint16_t kPunctuation[0x3F] = {
        0x8149, 0x8168, 0x8140, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169,   // ! " # $ % & ' (
        0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,           // ) * + , - . /
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                     // digits
        0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197,           // : ; < = > ? @
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // letters
        0x816D, 0x8140, 0x816E, 0x8140, 0x8151,                           // [ \ ] ^ _
    };
    // Must stay after the letter and digit tests, since their slots in the table hold 0. '@'
    // (0x40) reads index 0x1F, the last entry before the letters.
    if (c >= 0x21 && c <= 0x5F)
        return kPunctuation[c - 0x21];
    return 0x8140;
}

} // namespace text_xlate

void text_xlate_init(const char* root, const char* default_language)
{
    const char* env_lang = host_env_text("PSX_LANG");
    std::lock_guard<std::mutex> lock(g_mtx);
    // PSX_LANG comes first, then the game's default; an empty value counts as unset, and with
    // neither g_lang keeps its initial "en".
    if (env_lang && *env_lang)
        g_lang = env_lang;
    else if (default_language && *default_language)
        g_lang = default_language;
    if (root && *root)
        g_dir = (fs::path(root) / "translations").string();
    if (const char* capture = host_env_text("PSX_XLATE_CAPTURE")) {
        // Only the first character counts, and any other value leaves the flag as it was. The
        // watch bit is then set to match the flag. A load touches only the apply bit, so capture
        // keeps running across reloads.
        if (capture[0] == '0')
            g_capture_on = false;
        else if (capture[0] == '1')
            g_capture_on = true;
        text_xlate_detail::watch_dispatches(kDispatchWatchTextCapture, g_capture_on);
    }
    load_tables_locked();
}

void text_xlate_set_language(const char* language)
{
    const char* env_lang = host_env_text("PSX_LANG");
    // Unlike at start-up, null or an empty name is taken as a request for no language, which turns
    // replacement off. A non-empty PSX_LANG wins over either.
    const std::string requested = env_lang && *env_lang ? env_lang : language ? language : "";
    std::lock_guard<std::mutex> lock(g_mtx);
    // Compared under the lock because g_lang is shared. Skipping an unchanged language also keeps
    // the patched flags and applied counts, which a reload would reset.
    if (requested == g_lang)
        return;
    g_lang = requested;
    load_tables_locked();
}
