// Text translation: the game's Shift-JIS text replaced at run time from translation tables
// (every ".toml" file in <root>/translations).
//
// Four kinds of table entry: strings the game hands to a function (rewritten into a
// scratch area below the guest stack at the function's entry), glyph labels and in-place
// messages at fixed guest addresses, message separators, and VRAM patches applied after
// the game uploads pre-rendered text to VRAM. Everything runs on the guest thread except
// the debug read-out; one mutex guards the tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

struct CPUState;

// ---- Start-up and language -------------------------------------------------------------
// Once, after the configuration files are read: the project root and the game's default
// language (either may be null). PSX_LANG overrides the language, PSX_XLATE_CAPTURE
// switches the capture of seen strings ("1" on, "0" off). Loads the tables.
void text_xlate_init(const char* root, const char* default_language);
// The run's language (PSX_LANG overrides it; null means none). Reloads only on a change.
void text_xlate_set_language(const char* language);

// ---- Function entry -------------------------------------------------------------------
namespace text_xlate_detail {
extern std::atomic<bool> g_apply_armed;  // some table is loaded for a translation language
extern std::atomic<bool> g_capture_on;   // strings seen at run time are recorded
void on_dispatch_active(CPUState* ctx, uint32_t pc);
} // namespace text_xlate_detail

// A guest function entry, before the function runs: argument registers a0-a3 pointing at
// translated text are pointed at the translation. With translation and capture both off it
// costs the two flag loads. The dispatch does not call this: it calls on_dispatch_active
// while a text-translation bit of the dispatch watch is set (psx_text_on_dispatch); this
// is the entry for callers that run the step directly.
inline void text_xlate_on_dispatch(CPUState* ctx, uint32_t pc)
{
    // Both flags read at once: one test for the two (a relaxed load shows nothing).
    if ((int(text_xlate_detail::g_apply_armed.load(std::memory_order_relaxed)) |
         int(text_xlate_detail::g_capture_on.load(std::memory_order_relaxed))) == 0) [[likely]]
        return;
    text_xlate_detail::on_dispatch_active(ctx, pc);
}

// ---- GPU ------------------------------------------------------------------------------
// After a CPU-to-VRAM transfer has been committed: the VRAM patches lying wholly inside
// the rectangle whose source pixels are in VRAM are replaced.
void text_xlate_vram_upload(int x, int y, int w, int h);

// ---- Debug read-out -------------------------------------------------------------------
// The answer to the debug server's "xlate" command: request "stats" (also for null),
// "reload", "vpatch", "glyph", "todo" (captured strings without a translation) or
// anything else (every captured string). Writes JSON text into the buffer, never past its
// size, always terminated; returns the length of the whole text (more than the size when
// it was cut), or 0 for a null buffer or a size of 0 or less. Lists stop before an element
// that would not fit, so a listing is whole JSON.
int text_xlate_debug_json(const char* request, char* buffer, int size);

// ---- Table text forms -----------------------------------------------------------------
namespace text_xlate {
// Pairs of hexadecimal digits, high digit first; a trailing odd digit is ignored; any
// other character makes the whole result empty.
std::vector<uint8_t> hex_to_bytes(std::string_view text);
// hex_to_bytes, then each byte pair low byte first; empty for an odd byte count.
std::vector<uint16_t> hex_to_halfwords(std::string_view text);
// The record hash of a string's bytes (without its terminator), as the capture listing
// prints it.
uint64_t record_hash(const uint8_t* bytes, size_t length);
// The double-byte Shift-JIS code a character is drawn with (fullwidth forms of ASCII
// letters, digits and punctuation; 0x8140, the fullwidth space, for everything else).
uint16_t fullwidth_code(uint32_t code_point);
} // namespace text_xlate
