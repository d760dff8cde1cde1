// Text translation read-out for the debug server's "xlate" command.
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "runtime/config/text_xlate_state.h"

namespace text_xlate_detail {

namespace {

// Texts from the tables and the environment are quoted for JSON: a translator's quote
// mark or backslash must not end the string early.
std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned values they go through unchanged.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += fmt::format("\\u{:04x}", unsigned(c));
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

const char* flag(bool on)
{
    return on ? "true" : "false";
}

// The text of a listing: elements are added only while the element and the closing text
// still fit in the caller's buffer, so what the caller receives is whole JSON.
class Listing {
public:
    // size is the caller's whole buffer and must be positive, since add() converts it to size_t.
    // Head and tail are not checked against it, so a very small buffer can still cut the text.
    Listing(int size, std::string head, std::string tail) : size_(size), text_(std::move(head)), tail_(std::move(tail))
    {
    }
    bool add(const std::string& element)
    {
        const size_t comma = count_ > 0 ? 1 : 0;
        // The >= leaves one byte for the terminator. With size 10, "[" and "]", a first element of
        // 7 characters makes 9 and fits; one of 8 is refused.
        if (text_.size() + comma + element.size() + tail_.size() >= size_t(size_))
            return false;
        if (comma)
            text_ += ',';
        text_ += element;
        ++count_;
        return true;
    }
    std::string finish() { return text_ + tail_; }

private:
    int size_;
    std::string text_;
    std::string tail_;
    size_t count_ = 0;
};

// Patched and applied totals are summed from the records on each request, so the caller must hold
// g_mtx throughout.
std::string stats_json()
{
    size_t glyph_patched = 0;
    for (const GlyphLabel& label : g_glyph_labels)
        glyph_patched += label.patched ? 1 : 0;
    uint64_t vram_applied = 0;
    for (const VramPatch& patch : g_vram_patches)
        vram_applied += patch.applied;
    size_t msg_patched = 0;
    for (const MsgInplace& msg : g_msg_inplace)
        msg_patched += msg.patched ? 1 : 0;
    return fmt::format(
        "{{\"lang\":{},\"apply\":{},\"capture\":{},\"table_entries\":{},\"distinct_captured\":{},\"calls\":{},"
        "\"hits\":{},\"glyph_labels\":{},\"glyph_patched\":{},\"glyph_pending\":{},\"vram_patches\":{},"
        "\"vram_applied\":{},\"msg_inplace\":{},\"msg_inplace_patched\":{},\"msg_inplace_pending\":{}}}",
        json_string(g_lang), flag(g_apply_armed), flag(g_capture_on), g_table.size(), g_inv.size(), g_calls.load(),
        g_hits.load(), g_glyph_labels.size(), glyph_patched, g_glyph_pending.load(), g_vram_patches.size(),
        vram_applied, g_msg_inplace.size(), msg_patched, g_msg_inplace_pending.load());
}

std::string vpatch_json(int size)
{
    // This request is not a pure read: with translation armed it runs a patch pass first, so the
    // listing below shows the applied counts as that pass left them.
    const int now = g_apply_armed ? vram_patches_apply_locked(0, 0, 0, 0, true) : 0;
    Listing list(size, fmt::format("{{\"applied_now\":{},\"patches\":[", now), "]}");
    for (const VramPatch& patch : g_vram_patches)
        if (!list.add(fmt::format("{{\"x\":{},\"y\":{},\"w\":{},\"h\":{},\"applied\":{}}}", patch.x, patch.y, patch.w,
                                  patch.h, patch.applied)))
            break;
    return list.finish();
}

std::string glyph_json(int size)
{
    Listing list(size, "[", "]");
    for (const GlyphLabel& label : g_glyph_labels)
        if (!list.add(fmt::format("{{\"addr\":\"{:08x}\",\"width\":{},\"patched\":{},\"en\":{}}}", label.addr,
                                  label.width, flag(label.patched), json_string(label.text))))
            break;
    return list.finish();
}

std::string capture_json(int size, bool untranslated_only)
{
    Listing list(size, "[", "]");
    for (const auto& [bytes, r] : g_inv) {
        if (untranslated_only && r.xl)
            continue;
        std::string element = fmt::format(
            "{{\"hash\":\"{:016x}\",\"addr\":\"{:08x}\",\"pc\":\"{:08x}\",\"ra\":\"{:08x}\",\"len\":{},\"count\":{},"
            "\"term\":\"{}\",\"xl\":{},\"hex\":\"",
            text_xlate::record_hash(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), r.addr, r.pc, r.ra,
            r.len, r.count, r.term == Term::ffff ? "ffff" : "nul", flag(r.xl));
        // The digits come from the r.stored bytes kept in the record, while the hash above covers
        // the whole key.
        for (size_t i = 0; i < r.stored; ++i)
            element += fmt::format("{:02x}", r.bytes[i]);
        element += "\"}";
        if (!list.add(element))
            break;
    }
    return list.finish();
}

} // namespace

} // namespace text_xlate_detail

using namespace text_xlate_detail;

int text_xlate_debug_json(const char* request, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const std::string_view what = request ? request : "stats";
    std::string text;
    {
        // Held while the text is built, because the builders and load_tables_locked expect it. The
        // text owns its characters, so the copy into the buffer can run after the release.
        std::lock_guard<std::mutex> lock(g_mtx);
        if (what == "reload") {
            load_tables_locked();
            text = fmt::format("{{\"reloaded\":true,\"entries\":{}}}", g_table.size());
        } else if (what == "stats") {
            text = stats_json();
        } else if (what == "vpatch") {
            text = vpatch_json(size);
        } else if (what == "glyph") {
            text = glyph_json(size);
        } else {
            // Any unrecognised request, an empty one included, lists all captured strings.
            text = capture_json(size, what == "todo");
        }
    }
    // size is at least 1 here, so the subtraction cannot wrap. A text of 10 characters with size 8
    // copies 7, puts the terminator at index 7 and returns 10; a result of size or more tells the
    // caller that it was cut.
    const size_t n = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(text.size());
}
