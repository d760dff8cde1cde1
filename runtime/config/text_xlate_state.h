// The text-translation module's shared state and helpers. Private to runtime/config: the
// loader, the function-entry hook, the VRAM patches and the debug read-out are separate
// units (so a program that brings its own VRAM upload hook links without ours), and this
// header is what they share.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/config/text_xlate.h"

namespace text_xlate_detail {

enum class Term : uint32_t { none = 0, nul = 1, ffff = 2 };

struct XlateEntry {
    std::string text;   // UTF-8, as written in the file
    Term term = Term::nul;
};

struct GlyphLabel {
    uint32_t addr = 0;
    uint32_t width = 0;
    std::vector<uint8_t> src;
    std::string text;
    bool patched = false;
};

struct VramPatch {
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::vector<uint16_t> src;   // w * h pixels, row by row
    std::vector<uint16_t> dst;
    uint64_t applied = 0;
};

struct MsgInplace {
    uint32_t ram_addr = 0;
    std::vector<uint8_t> src;
    std::string text;
    Term term = Term::nul;
    bool patched = false;
};

struct MsgSep {
    uint32_t addr = 0;
    bool done = false;
};

inline constexpr size_t kCaptureBytes = 96;
inline constexpr size_t kCaptureLimit = 60000;

struct CaptureRecord {
    uint8_t bytes[kCaptureBytes];
    uint8_t stored = 0;
    uint16_t len = 0;
    uint32_t addr = 0, pc = 0, ra = 0;
    uint64_t count = 0;
    Term term = Term::nul;
    bool xl = false;
};

// Both tables are keyed by a string's whole bytes and hashed with the record hash: two
// strings whose hashes collide stay two records, and a lookup never hands one string the
// other's translation. Lookups take a byte view without copying it.
struct RecordHasher {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const
    {
        return size_t(text_xlate::record_hash(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
};
using Table = std::unordered_map<std::string, XlateEntry, RecordHasher, std::equal_to<>>;
using Inventory = std::unordered_map<std::string, CaptureRecord, RecordHasher, std::equal_to<>>;

// ---- Module state: everything not atomic is guarded by g_mtx ----
extern std::mutex g_mtx;
extern std::string g_dir;
extern std::string g_lang;
extern Table g_table;
extern Inventory g_inv;   // never cleared by a reload
extern std::vector<GlyphLabel> g_glyph_labels;
extern std::vector<VramPatch> g_vram_patches;
extern std::vector<MsgInplace> g_msg_inplace;
extern std::vector<MsgSep> g_msg_seps;
// Work left per kind, read without the mutex as a quick test. The VRAM count stays.
extern std::atomic<int32_t> g_glyph_pending, g_vram_patch_n, g_msg_inplace_pending, g_msg_sep_pending;
extern std::atomic<uint64_t> g_calls, g_hits;
// The last 32 scratch addresses written (0: empty); guest thread only.
extern std::array<uint32_t, 32> g_scratch_ring;
extern std::atomic<uint32_t> g_scratch_pos;

// Rebuilds every table from g_dir for g_lang. The caller holds g_mtx.
void load_tables_locked();
// The RAM passes of the function-entry hook; each takes g_mtx itself.
void glyph_label_pass();
void msg_inplace_pass();
void msg_sep_pass();
// Applies the VRAM patches lying inside the rectangle (every patch when forced) whose
// source pixels VRAM holds; returns how many. The caller holds g_mtx.
int vram_patches_apply_locked(int x, int y, int w, int h, bool force);

// ---- Guest RAM ----
// A guest address is RAM when bits 23-28 are clear; its byte is then RAM byte
// (address AND 0x1FFFFF): every segment and every mirror reaches the same 2 MiB.
inline bool in_ram(uint32_t address)
{
    return (address & 0x1F800000u) == 0;
}
inline constexpr uint32_t kRamOffsetMask = 0x1FFFFF;

// ---- Characters ----
// Translations are UTF-8 of at most three bytes per character; anything else is one
// unconvertible byte (it becomes the fullwidth space).
inline constexpr uint32_t kBadCharacter = 0xFFFFFFFFu;
// Decodes the character at text[i] and advances i past it.
uint32_t next_character(std::string_view text, size_t& i);

} // namespace text_xlate_detail
