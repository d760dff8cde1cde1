// Text translation at guest function entry: argument registers that point at Shift-JIS
// text records are noted (capture) and pointed at a translation written below the guest
// stack; every 512th call also runs the fixed-address passes.
#include <algorithm>
#include <cstring>

#include "runtime/config/text_xlate_state.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/platform/host_env.h"

namespace text_xlate_detail {

namespace {

constexpr size_t kRecordMax = 512;        // a record's terminator lies in its first 512 bytes
constexpr size_t kRewriteMax = 512;       // a translation longer than this is never applied
constexpr uint32_t kScratchBelowSp = 0x900;
constexpr uint32_t kLowestStack = 0x80001000;
constexpr uint32_t kRingSpan = 516;       // a recent scratch string and its terminator
// Each rewritten register of one call gets its own slot, one above the other: a0's
// translation must still be there when the function reads it after a1's was written.
// Four slots of 520 bytes end 224 bytes below the stack pointer.
constexpr uint32_t kScratchSlot = 520;
constexpr uint32_t kPassInterval = 512;

bool is_lead(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool is_trail(uint8_t b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
bool is_single_text(uint8_t b)
{
    return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}
bool sj_first_byte_textish(uint8_t b)
{
    return (b >= 0x20 && b <= 0x7E) || (b >= 0x81 && b <= 0x9F) || (b >= 0xA1 && b <= 0xFC);
}

// One guest byte, or -1 when the address is not RAM.
int ram_byte(const uint8_t* ram, uint32_t address)
{
    return in_ram(address) ? ram[address & kRamOffsetMask] : -1;
}

void ram_write(uint8_t* ram, uint32_t address, uint8_t value)
{
    if (in_ram(address))
        ram[address & kRamOffsetMask] = value;
}

// Tells the code-page bookkeeping that bytes we wrote are meant to be there, in pieces
// that do not cross the end of RAM (a mirror wraps there).
void bless(const uint8_t* ram, uint32_t address, uint32_t length)
{
    while (length > 0) {
        if (!in_ram(address)) {
            ++address;
            --length;
            continue;
        }
        const uint32_t offset = address & kRamOffsetMask;
        uint32_t piece = std::min<uint32_t>(length, kRamSize - offset);
        dirty_ram_text_bless(offset, ram + offset, piece);
        address += piece;
        length -= piece;
    }
}

bool ram_matches(const uint8_t* ram, uint32_t address, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        if (ram_byte(ram, address + uint32_t(i)) != bytes[i])
            return false;
    return true;
}

void write_units(uint8_t* ram, uint32_t address, const std::vector<uint16_t>& units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        ram_write(ram, address + uint32_t(2 * i), uint8_t(units[i]));
        ram_write(ram, address + uint32_t(2 * i + 1), uint8_t(units[i] >> 8));
    }
}

bool sj_read_record(const uint8_t* ram, uint32_t address, uint8_t* out, size_t& length, Term& term)
{
    const int first = ram_byte(ram, address);
    if (first < 0 || !sj_first_byte_textish(uint8_t(first)))
        return false;
    size_t doubles = 0, characters = 0;
    size_t i = 0;
    while (i < kRecordMax) {
        const int b = ram_byte(ram, address + uint32_t(i));
        if (b <= 0) {
            term = Term::nul;
            break;
        }
        const int next = ram_byte(ram, address + uint32_t(i) + 1);
        if (b == 0xFF && next == 0xFF) {
            term = Term::ffff;
            break;
        }
        if (is_lead(uint8_t(b)) && next >= 0 && is_trail(uint8_t(next))) {
            if (i + 2 >= kRecordMax)
                return false;
            out[i] = uint8_t(b);
            out[i + 1] = uint8_t(next);
            i += 2;
            ++doubles;
            ++characters;
            continue;
        }
        out[i] = uint8_t(b);
        ++i;
        if (is_single_text(uint8_t(b)))
            ++characters;
    }
    if (i >= kRecordMax)
        return false;
    length = i;
    return doubles >= 2 || characters >= 3;
}

bool sj_capture_worthy(const uint8_t* bytes, size_t length)
{
    if (length <= 3)
        return false;
    size_t d = 0, j = 0, k = 0;
    size_t i = 0;
    while (i + 1 < length) {
        const uint8_t b = bytes[i], t = bytes[i + 1];
        if (is_lead(b) && is_trail(t)) {
            ++d;
            if ((b >= 0x81 && b <= 0x83) || (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA))
                ++j;
            if (b == 0x83 || (b == 0x82 && t > 0x4E))
                ++k;
            i += 2;
        } else {
            i += 1;
        }
    }
    return k >= 2 && d >= 1 && 5 * j >= 4 * d && 4 * j >= length;
}

bool starts_after_terminator(const uint8_t* ram, uint32_t address)
{
    const int before = ram_byte(ram, address - 1);
    return before < 0 || before == 0 || (before == 0xFF && ram_byte(ram, address - 2) == 0xFF);
}

void capture(const uint8_t* bytes, size_t length, Term term, uint32_t address, uint32_t pc, uint32_t ra)
{
    const std::string_view key(reinterpret_cast<const char*>(bytes), length);
    std::lock_guard<std::mutex> lock(g_mtx);
    auto it = g_inv.find(key);
    if (it != g_inv.end()) {
        it->second.addr = address;
        it->second.pc = pc;
        it->second.ra = ra;
        ++it->second.count;
        return;
    }
    if (g_inv.size() >= kCaptureLimit)
        return;
    CaptureRecord record{};
    record.stored = uint8_t(std::min(length, kCaptureBytes));
    std::memcpy(record.bytes, bytes, record.stored);
    record.len = uint16_t(length);
    record.addr = address;
    record.pc = pc;
    record.ra = ra;
    record.count = 1;
    record.term = term;
    record.xl = g_table.find(key) != g_table.end();
    g_inv.emplace(std::string(key), record);
}

// The record may hold control bytes the game's drawing interprets; only line feeds and
// 0x10 are known to be safe to replace.
bool rewrite_allowed(const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (is_lead(b)) {
            if (i + 1 >= length)
                return true;
            if (is_trail(bytes[i + 1])) {
                ++i;
                continue;
            }
        }
        if (b < 0x20 && b != 0x0A && b != 0x10)
            return false;
    }
    return true;
}

// The translation as the guest reads it: double-byte codes (high byte first, or low byte
// first with PSX_XLATE_LE), line feeds as 0xFE 0xFF under an 0xFFFF terminator (dropped
// otherwise), form feed and carriage return as their two-byte codes. False when it
// would exceed the scratch limit; the conversion stops there.
bool build_rewrite(std::string_view text, Term term, uint8_t* out, size_t& length)
{
    static const bool low_byte_first = host_env_flag_starts_with_1("PSX_XLATE_LE");
    length = 0;
    auto put = [&](uint8_t a, uint8_t b) {
        if (length + 2 > kRewriteMax)
            return false;
        out[length++] = a;
        out[length++] = b;
        return true;
    };
    size_t i = 0;
    while (i < text.size()) {
        const uint32_t c = next_character(text, i);
        bool fits = true;
        if (c == 0x0A) {
            if (term == Term::ffff)
                fits = put(0xFE, 0xFF);
        } else if (c == 0x0C) {
            fits = put(0x30, 0xFC);
        } else if (c == 0x0D) {
            fits = put(0x10, 0xFC);
        } else {
            const uint16_t code = text_xlate::fullwidth_code(c);
            fits = low_byte_first ? put(uint8_t(code), uint8_t(code >> 8)) : put(uint8_t(code >> 8), uint8_t(code));
        }
        if (!fits)
            return false;
    }
    return length > 0;
}

bool in_recent_scratch(uint32_t value)
{
    for (uint32_t e : g_scratch_ring)
        if (e != 0 && e <= value && uint64_t(value) < uint64_t(e) + kRingSpan)
            return true;
    return false;
}

void register_step(CPUState* ctx, uint8_t* ram, unsigned reg, uint32_t pc, bool capture_on, bool apply,
                   unsigned& slot)
{
    const uint32_t v = ctx->gpr[reg];
    if (in_recent_scratch(v))
        return;
    uint8_t record[kRecordMax];
    size_t length = 0;
    Term kind = Term::nul;
    if (!sj_read_record(ram, v, record, length, kind))
        return;

    if (capture_on && starts_after_terminator(ram, v) && sj_capture_worthy(record, length))
        capture(record, length, kind, v, pc, ctx->gpr[kRegRa]);

    if (!apply)
        return;
    static const bool allow_controls = host_env_flag_starts_with_1("PSX_XLATE_ALLOW_NUL");
    if (kind != Term::ffff && !allow_controls && !rewrite_allowed(record, length))
        return;
    uint8_t out[kRewriteMax];
    size_t out_length = 0;
    Term effective = kind;
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        auto it = g_table.find(std::string_view(reinterpret_cast<const char*>(record), length));
        if (it == g_table.end())
            return;
        if (it->second.term != Term::nul)
            effective = it->second.term;
        if (!build_rewrite(it->second.text, effective, out, out_length))
            return;
    }
    const uint32_t sp = ctx->gpr[kRegSp];
    const uint32_t base = (sp - kScratchBelowSp) & ~7u;
    const uint32_t s = base + slot * kScratchSlot;
    if (sp < kLowestStack || !in_ram(sp - kScratchBelowSp) || !in_ram(s + uint32_t(out_length) + 2))
        return;
    for (size_t i = 0; i < out_length; ++i)
        ram_write(ram, s + uint32_t(i), out[i]);
    const uint32_t end = s + uint32_t(out_length);
    if (effective == Term::ffff) {
        ram_write(ram, end, 0xFF);
        ram_write(ram, end + 1, 0xFF);
    } else {
        ram_write(ram, end, 0x00);
    }
    const uint32_t pos = g_scratch_pos.load(std::memory_order_relaxed);
    g_scratch_pos.store(pos + 1, std::memory_order_relaxed);
    g_scratch_ring[pos & 31] = s;
    ++slot;
    ctx->gpr[reg] = s;
    g_hits.store(g_hits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace

void on_dispatch_active(CPUState* ctx, uint32_t pc)
{
    const bool capture_on = g_capture_on.load(std::memory_order_relaxed);
    const bool apply = g_apply_armed.load(std::memory_order_relaxed);
    if (!capture_on && !apply)
        return;
    uint8_t* ram = memory_get_ram_ptr();
    if (!ram)
        return;
    // The guest thread is the only writer of the counters, so a plain load and store
    // (no locked read-modify-write) keeps them exact; the debug thread only reads them.
    const uint64_t n = g_calls.load(std::memory_order_relaxed);
    g_calls.store(n + 1, std::memory_order_relaxed);
    if (apply && n % kPassInterval == 0) {
        if (g_glyph_pending.load(std::memory_order_relaxed) > 0)
            glyph_label_pass();
        if (g_msg_inplace_pending.load(std::memory_order_relaxed) > 0)
            msg_inplace_pass();
        if (g_msg_sep_pending.load(std::memory_order_relaxed) > 0)
            msg_sep_pass();
    }
    // Most arguments are numbers and structure pointers: one byte test turns them away
    // before anything else is looked at.
    unsigned slot = 0;
    for (unsigned reg = kRegA0; reg <= kRegA3; ++reg) {
        const uint32_t v = ctx->gpr[reg];
        if (in_ram(v) && sj_first_byte_textish(ram[v & kRamOffsetMask])) [[unlikely]]
            register_step(ctx, ram, reg, pc, capture_on, apply, slot);
    }
}

// ---- The fixed-address passes ----

void glyph_label_pass()
{
    uint8_t* ram = memory_get_ram_ptr();
    std::lock_guard<std::mutex> lock(g_mtx);
    int32_t pending = 0;
    for (GlyphLabel& label : g_glyph_labels) {
        if (label.patched || label.text.empty() || label.width == 0)
            continue;
        if (!in_ram(label.addr) || !in_ram(label.addr + label.width - 1) || label.src.size() > label.width ||
            !ram_matches(ram, label.addr, label.src)) {
            ++pending;
            continue;
        }
        const uint32_t room = label.width & ~1u;
        std::vector<uint16_t> units;
        size_t i = 0;
        while (i < label.text.size() && 2 * (units.size() + 1) <= room) {
            const uint32_t c = next_character(label.text, i);
            units.push_back(c < 0x20 ? uint16_t(0x8140) : text_xlate::fullwidth_code(c));
        }
        while (2 * (units.size() + 1) <= room)
            units.push_back(0x8140);
        if (units.empty()) {
            ++pending;
            continue;
        }
        write_units(ram, label.addr, units);
        bless(ram, label.addr, uint32_t(2 * units.size()));
        label.patched = true;
    }
    g_glyph_pending = pending;
}

void msg_inplace_pass()
{
    uint8_t* ram = memory_get_ram_ptr();
    std::lock_guard<std::mutex> lock(g_mtx);
    int32_t pending = 0;
    for (MsgInplace& msg : g_msg_inplace) {
        if (msg.patched || msg.text.empty() || msg.src.empty())
            continue;
        const uint32_t last = msg.ram_addr + uint32_t(msg.src.size()) - 1;
        if (!in_ram(msg.ram_addr) || !in_ram(last) || !ram_matches(ram, msg.ram_addr, msg.src)) {
            ++pending;
            continue;
        }
        // Whole units that fit in the source; the rest of the text is cut.
        std::vector<uint16_t> units;
        size_t i = 0;
        while (i < msg.text.size() && 2 * (units.size() + 1) <= msg.src.size()) {
            const uint32_t c = next_character(msg.text, i);
            units.push_back(c == 0x0A ? uint16_t(0xFFFE)
                            : c == 0x0C ? uint16_t(0xFC30)
                            : c == 0x0D ? uint16_t(0xFC10)
                                        : text_xlate::fullwidth_code(c));
        }
        if (units.empty()) {
            msg.patched = true;
            continue;
        }
        if (msg.term != Term::none)
            while (2 * (units.size() + 1) <= msg.src.size())
                units.push_back(0x8140);
        write_units(ram, msg.ram_addr, units);
        const uint32_t end = msg.ram_addr + uint32_t(2 * units.size());
        if (msg.term == Term::ffff) {
            ram_write(ram, end, 0xFF);
            ram_write(ram, end + 1, 0xFF);
        } else if (msg.term == Term::nul) {
            ram_write(ram, end, 0x00);
        }
        bless(ram, msg.ram_addr, uint32_t(2 * units.size() + 2));
        msg.patched = true;
    }
    g_msg_inplace_pending = pending;
}

void msg_sep_pass()
{
    uint8_t* ram = memory_get_ram_ptr();
    std::lock_guard<std::mutex> lock(g_mtx);
    int32_t pending = 0;
    for (MsgSep& sep : g_msg_seps) {
        if (sep.done)
            continue;
        if (!in_ram(sep.addr) || !in_ram(sep.addr + 1) || ram_byte(ram, sep.addr) != 0x40 ||
            ram_byte(ram, sep.addr + 1) != 0x81) {
            ++pending;
            continue;
        }
        ram_write(ram, sep.addr, 0xFF);
        ram_write(ram, sep.addr + 1, 0xFF);
        bless(ram, sep.addr, 2);
        sep.done = true;
    }
    g_msg_sep_pending = pending;
}

} // namespace text_xlate_detail
