/*
 * Gives chosen MIPS instructions a widened result while the interpreter runs them. Each ws_interp
 * function receives the instruction's address and operands, asks whether that address is a known
 * site, and returns either the substituted value or the ordinary one. Some sites are found by
 * pattern: the words around the address are copied from guest RAM into a window and scanned, and
 * the answer is cached per address. The windows and caches are file-wide state, so one scan must
 * finish before the next begins.
 */
#include "runtime/widescreen/ws_interp.h"

#include <cstdlib>
#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/widescreen/ws_engine.h"

// Input of psx_ws_backdrop_kind_at, which reads this array directly; fill it before calling.
u32 ws_backdrop_window[kBackdropWindowWords];

namespace {

constexpr u32 kWindowBefore = 512;
constexpr u32 kCullWindowAfter = 512;
// In bytes: 512 + 516 spans 257 words, which is 128 before the queried word, the word itself and
// 128 after it.
constexpr u32 kBackdropWindowAfter = 516;
constexpr u32 kCullWindowWords = (kWindowBefore + kCullWindowAfter) / 4;
// Must stay a power of two, because slot_of masks with this value minus 1.
constexpr u32 kFlagCacheSlots = 8192;

struct FlagSlot {
    u32 pc;
    u32 gen;
    u32 word;
    u8 result;
};
struct BackdropSlot {
    u32 pc;
    u32 gen;
    u32 word;
    i8 kind;
    i16 amount;
};

FlagSlot s_cull_cache[kFlagCacheSlots];
FlagSlot s_bltz_cache[kFlagCacheSlots];
BackdropSlot s_backdrop_cache[kFlagCacheSlots];
u32 s_cull_window[kCullWindowWords];

// The mask wraps the address into RAM and drops the low two bits, so the four bytes read always
// lie inside RAM.
inline u32 ram_word(u32 physical)
{
    u32 w;
    std::memcpy(&w, memory_get_ram_ptr() + (physical & (kRamMask & ~3u)), 4);
    return w;
}

// Direct-mapped: addresses 0x8000 bytes apart share a slot and evict each other.
inline u32 slot_of(u32 pc)
{
    return (pc >> 2) & (kFlagCacheSlots - 1);
}

// Copies the words of [p - before, p + after) clipped to RAM into out; returns the count and
// the window's start.
int copy_window(u32 p, u32 after, u32* out, u32 capacity, u32* start)
{
    // Near the start of RAM the window is shorter in front. For p = 0x100 it starts at 0, so the
    // queried word has index 64 instead of 128; callers must work from *start.
    u32 lo = p >= kWindowBefore ? p - kWindowBefore : 0;
    u32 hi = p + after < kRamSize ? p + after : kRamSize;
    lo &= ~3u;
    u32 count = 0;
    for (u32 a = lo; a < hi && count < capacity; a += 4)
        out[count++] = ram_word(a);
    *start = lo;
    return static_cast<int>(count);
}

// The address check tells apart instructions that share a slot, and the word check catches a
// change to the instruction itself. A change to its neighbours, which the scan also read, is
// noticed only through the generation.
template <class Slot>
bool slot_valid(const Slot& slot, u32 pc, u32 word)
{
    return slot.pc == pc && slot.gen == g_dirty_ram_code_gen && slot.word == word;
}

// ---- The backdrop recogniser's pieces ----

inline u32 op_of(u32 w) { return w >> 26; }
inline u32 rs_of(u32 w) { return (w >> 21) & 31; }
inline u32 rt_of(u32 w) { return (w >> 16) & 31; }
inline u32 rd_of(u32 w) { return (w >> 11) & 31; }
inline u32 funct_of(u32 w) { return w & 0x3F; }
inline u32 imm_of(u32 w) { return w & 0xFFFF; }
inline bool special(u32 w, u32 f) { return op_of(w) == 0 && funct_of(w) == f; }
// 0xFFF0 becomes 0xFFFFFFF0.
inline u32 sext16(u32 word) { return static_cast<u32>(static_cast<i32>(static_cast<i16>(word & 0xFFFF))); }

struct Record {
    u32 address;
    i32 kind;
    i32 amount;
};

// Step 1: LUI h, 0x6666; ORI h, h, 0x6667; LH/LHU o, 0x176(base) among the 32 words before.
bool anchor_constants(const u32* words, int mult, u32 h, u32 o)
{
    // The three instructions may stand in any order with others between them; each flag, once set,
    // stays set.
    bool lui = false, ori = false, load = false;
    for (int j = mult - 1; j >= 0 && j >= mult - 32; --j) {
        u32 w = words[j];
        u32 op = op_of(w);
        if (op == 0x0F && rt_of(w) == h)
            lui |= imm_of(w) == 0x6666;
        else if (op == 0x0D && rt_of(w) == h)
            ori |= rs_of(w) == h && imm_of(w) == 0x6667;
        else if ((op == 0x21 || op == 0x25) && rt_of(w) == o)
            load |= imm_of(w) == 0x176;
    }
    return lui && ori && load;
}

// Step 3: from the word after the SRA, the move site E and the add site D.
bool use_sites(const u32* words, int count, int sra, u32 v, int* e_index, int* d_index, i32* w_out)
{
    // v follows the register holding the quotient through additions and subtractions. e is the
    // first plain copy of it and f the copy's register; d is the first add-immediate on either v
    // or f.
    int e = -1, d = -1;
    u32 f = 0;
    i32 w = 0;
    for (int j = sra + 1; j < count && j <= sra + 8; ++j) {
        u32 word = words[j];
        u32 op = op_of(word);
        // A copy is an ADDU or OR with register 0 as one operand. This test must precede the
        // general ADDU case, which needs two nonzero registers.
        if (e < 0 && (special(word, 0x21) || special(word, 0x25)) &&
            ((rt_of(word) == 0 && rs_of(word) == v) || (rs_of(word) == 0 && rt_of(word) == v))) {
            e = j;
            f = rd_of(word);
        } else if (special(word, 0x21) && rs_of(word) != 0 && rt_of(word) != 0 &&
                   (rs_of(word) == v || rt_of(word) == v)) {
            v = rd_of(word);
        } else if (special(word, 0x23) && (rs_of(word) == v || rt_of(word) == v)) {
            v = rd_of(word);
        } else if (d < 0 && (op == 0x08 || op == 0x09) && (rs_of(word) == v || (e >= 0 && rs_of(word) == f))) {
            d = j;
            w = static_cast<i16>(imm_of(word));
        }
        if (e >= 0 && d >= 0)
            break;
    }
    // Both sites are required, and a zero immediate is rejected because its sign picks the kinds
    // of the two sites.
    if (e < 0 || d < 0 || w == 0)
        return false;
    *e_index = e;
    *d_index = d;
    *w_out = w;
    return true;
}

// Steps 1-3 for one operand order; on success the two sites and the immediate.
bool recognise(const u32* words, int count, int mult, u32 h, u32 o, int* e, int* d, i32* w)
{
    if (!anchor_constants(words, mult, h, o))
        return false;
    // Real register numbers are 0 to 31, so 32 can match none.
    u32 t = 32;  // the MFHI's register, none yet
    for (int j = mult + 1; j < count && j <= mult + 16; ++j) {
        u32 word = words[j];
        u32 op = op_of(word);
        // Opcodes 1 to 7 are the branches and jumps, and the two functions below are JR and JALR.
        // The pattern must lie in straight-line code, so any of them ends the search.
        if (op >= 1 && op <= 7)
            return false;
        if (special(word, 0x08) || special(word, 0x09))
            return false;
        if (special(word, 0x10)) {
            t = rd_of(word);
            continue;
        }
        if (t != 32 && special(word, 0x03) && rt_of(word) == t) {
            // Multiplying by 0x66666667, keeping the high word and shifting right by 5 divides by
            // 80: 800 gives 320, then 10. Other shift amounts are a different divisor and are
            // passed over.
            if (((word >> 6) & 31) != 5)
                continue;
            return use_sites(words, count, j, rd_of(word), e, d, w);
        }
    }
    return false;
}

// The first record for an address wins, and records beyond the capacity are dropped.
void add_record(Record* records, int* n, u32 address, i32 kind, i32 amount)
{
    for (int i = 0; i < *n; ++i)
        if (records[i].address == address)
            return;
    if (*n >= kBackdropRecords)
        return;
    records[(*n)++] = Record{address, kind, amount};
}

} // namespace

// ---- Recognisers ----

int psx_ws_backdrop_kind_at(int count, u32 window_start, u32 query, int* amount)
{
    const u32* words = ws_backdrop_window;
    if (count > kBackdropWindowWords)
        count = kBackdropWindowWords;
    Record records[kBackdropRecords];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        u32 word = words[i];
        // Function 0x18 is MULT. With equal operands one register would have to hold both the
        // constant and the loaded value.
        if (!special(word, 0x18) || rs_of(word) == rt_of(word))
            continue;
        int e = 0, d = 0;
        i32 w = 0;
        // The constant can be either operand, so both orders are tried.
        bool found = recognise(words, count, i, rs_of(word), rt_of(word), &e, &d, &w) ||
                     recognise(words, count, i, rt_of(word), rs_of(word), &e, &d, &w);
        if (!found)
            continue;
        i32 magnitude = w < 0 ? -w : w;
        // The two sites get opposite kinds. An immediate of -160 gives the copy kind 2 and the add
        // kind 1, both with amount 160; +160 swaps the kinds.
        add_record(records, &n, window_start + 4 * static_cast<u32>(e), w < 0 ? 2 : 1, magnitude);
        add_record(records, &n, window_start + 4 * static_cast<u32>(d), w < 0 ? 1 : 2, magnitude);
    }
    for (int i = 0; i < n; ++i) {
        if (records[i].address == query) {
            *amount = records[i].amount;
            return records[i].kind;
        }
    }
    // *amount is left untouched here, so the caller must initialise it.
    return 0;
}

int ws_backdrop_kind(u32 pc, int* amount)
{
    u32 p = pc & kRamMask & ~3u;
    u32 word = ram_word(p);
    BackdropSlot& slot = s_backdrop_cache[slot_of(pc)];
    if (!slot_valid(slot, pc, word)) {
        u32 start = 0;
        int count = copy_window(p, kBackdropWindowAfter, ws_backdrop_window, kBackdropWindowWords, &start);
        int found_amount = 0;
        int kind = psx_ws_backdrop_kind_at(count, start, p, &found_amount);
        // Kind 0 is cached too, so an ordinary instruction is not scanned again at each execution.
        slot = BackdropSlot{pc, g_dirty_ram_code_gen, word, static_cast<i8>(kind),
                            static_cast<i16>(kind != 0 ? found_amount : 0)};
    }
    *amount = slot.amount;
    return slot.kind;
}

int ws_cull_site(u32 pc)
{
    u32 p = pc & kRamMask & ~3u;
    u32 word = ram_word(p);
    FlagSlot& slot = s_cull_cache[slot_of(pc)];
    if (!slot_valid(slot, pc, word)) {
        u32 start = 0;
        int count = copy_window(p, kCullWindowAfter, s_cull_window, kCullWindowWords, &start);
        slot = FlagSlot{pc, g_dirty_ram_code_gen, word, static_cast<u8>(psx_ws_func_has_screen_cull(s_cull_window, count) ? 1 : 0)};
    }
    return slot.result;
}

int ws_cull_bltz_site(u32 pc)
{
    u32 p = pc & kRamMask & ~3u;
    u32 word = ram_word(p);
    FlagSlot& slot = s_bltz_cache[slot_of(pc)];
    if (!slot_valid(slot, pc, word)) {
        u32 start = 0;
        int count = copy_window(p, kCullWindowAfter, s_cull_window, kCullWindowWords, &start);
        // The index counts from the window's real start, which clipping may have moved.
        int index = static_cast<int>((p - start) / 4);
        bool flag = psx_ws_func_has_screen_cull(s_cull_window, count) && psx_ws_cull_bltz_at(s_cull_window, count, index);
        slot = FlagSlot{pc, g_dirty_ram_code_gen, word, static_cast<u8>(flag ? 1 : 0)};
    }
    return slot.result;
}

// ---- The interpreter's substitutions ----

namespace ws_interp {

namespace {

u32 guest_byte(CPUState* ctx, u32 address)
{
    // Reads the aligned word and shifts the byte down, little-endian: an address ending in 3 takes
    // bits 24 to 31.
    return (ctx->read_word(address & ~3u) >> (8 * (address & 3))) & 0xFF;
}

} // namespace

// Returns 1 when it has written the destination register itself, and 0 with the registers
// untouched when the instruction should run normally.
int ws_backdrop_step(CPUState* ctx, u32 pc, u32 word)
{
    if (!psx_ws_backdrop_preload())
        return 0;
    int amount = 0;
    int kind = ws_backdrop_kind(pc, &amount);
    if (kind == 0)
        return 0;
    u32* r = ctx->gpr;
    u32 base, dest;
    // base is the value the instruction would have produced: the copied register for a move,
    // register plus immediate for an add.
    if (op_of(word) == 0) {
        u32 rt = rt_of(word);
        base = rt != 0 ? r[rt] : r[rs_of(word)];
        dest = rd_of(word);
    } else {
        base = r[rs_of(word)] + sext16(word);
        dest = rt_of(word);
    }
    g_ws_bd_from_interp = 1;
    u32 value = psx_ws_backdrop_value(base, kind == 2 ? 1 : 0, amount);
    r[dest] = value;
    // The destination may be register 0, which must read as zero.
    r[0] = 0;
    i32 s7 = static_cast<i16>(r[23] & 0xFFFF);
    // The upper half of this word is the signed halfword at 0x1F800176, matching the 0x176 offset
    // the recogniser looks for.
    i32 scroll = static_cast<i32>(ctx->read_word(0x1F800174)) >> 16;
    u32 byte = guest_byte(ctx, r[16] + 3);
    psx_ws_backdrop_ring_note(pc, kind, amount, base, value, s7, scroll, byte, r[20], r[16]);
    // s7 indexes a table of words at r20, so it is range-checked before the read. With s7 = 2 the
    // word at r20 + 8 is used; if it holds 0x800, the range ends at r20 + 0xC00. Outside 1 to 256
    // the earlier range stays.
    if (s7 >= 1 && s7 <= 256) {
        u32 n = ctx->read_word(r[20] + 4 * static_cast<u32>(s7));
        g_ws_backdrop_lo = r[20];
        g_ws_backdrop_hi = r[20] + n + 1024;
    }
    return 1;
}

u32 ws_sub(CPUState*, u32 pc, u32, u32 rs_v, u32 rt_v)
{
    // rs is ignored at such a site: with rt 100 and a margin of 40 the result is -140.
    if (psx_ws_is_cull_negsub_site(pc))
        return 0u - (static_cast<u32>(psx_ws_x_margin()) + rt_v);
    return rs_v - rt_v;
}

u32 ws_slt(CPUState* ctx, u32 pc, u32 word, u32 r)
{
    // The aspect-cone test has priority over the keep test; if neither claims the site, r goes
    // back unchanged.
    int out = 0;
    if (psx_ws_aspect_cone_site(ctx, pc, word, r, &out))
        return static_cast<u32>(out);
    if (psx_ws_cull_keep_site(pc, word, r, &out))
        return static_cast<u32>(out);
    return r;
}

u32 ws_sltu(u32 pc, u32 word, u32 r)
{
    int out = 0;
    if (psx_ws_cull_keep_site(pc, word, r, &out))
        return static_cast<u32>(out);
    return r;
}

bool ws_bltz(u32 pc, u32 rs_v)
{
    // The switch is tested first, which avoids the window scan while automatic culling is off.
    if (psx_ws_auto_cull_on() && ws_cull_bltz_site(pc))
        return psx_ws_cull_bltz(rs_v) != 0;
    return static_cast<i32>(rs_v) < 0;
}

u32 ws_addi(u32 pc, u32 word, u32 rs_v)
{
    u32 v = 0;
    // An angle site replaces the whole sum, so the margin below is not added to it.
    if (psx_ws_angle_site(pc, word, &v))
        return v;
    u32 r = rs_v + sext16(word);
    if (psx_ws_is_cull_bias_site(pc))
        r += psx_ws_activation_margin();
    return r;
}

u32 ws_slti(CPUState* ctx, u32 pc, u32 word, u32 rs_v)
{
    u32 imm = word & 0xFFFF;
    i32 simm = static_cast<i16>(imm);
    u32 r = static_cast<i32>(rs_v) < simm ? 1u : 0u;
    int out = 0;
    // The order of these tests is the priority: the first that claims the address decides.
    if (psx_ws_aspect_cone_site(ctx, pc, word, r, &out) || psx_ws_cull_keep_site(pc, word, r, &out))
        return static_cast<u32>(out);
    if (psx_ws_is_cull_depth_site(pc))
        return static_cast<i32>(rs_v) < psx_ws_depth_bound(simm) ? 1u : 0u;
    // This call gets the raw 16-bit immediate, the ones below the sign-extended one: 0xFFF0
    // arrives here as 65520, there as -16.
    if (psx_ws_is_cull_slti_lower_site(pc))
        return static_cast<u32>(psx_ws_cull_slti_lower(rs_v, imm));
    // SLTI compares against its sign-extended immediate; so does the widened compare.
    if (psx_ws_is_cull_slti_site(pc))
        return static_cast<u32>(psx_ws_cull_slti(rs_v, static_cast<u32>(simm)));
    // The pattern match comes after the explicit sites, with the cheap immediate test ahead of the
    // window scan.
    if (psx_ws_auto_cull_on() && psx_ws_is_cull_w_imm(imm) && ws_cull_site(pc))
        return static_cast<u32>(psx_ws_cull_slti(rs_v, static_cast<u32>(simm)));
    return r;
}

u32 ws_sltiu(u32 pc, u32 word, u32 rs_v)
{
    u32 imm = word & 0xFFFF;
    i32 simm = static_cast<i16>(imm);
    // SLTIU sign-extends its immediate and then compares unsigned, so 0xFFFF means 0xFFFFFFFF.
    u32 r = rs_v < static_cast<u32>(simm) ? 1u : 0u;
    int out = 0;
    if (psx_ws_cull_keep_site(pc, word, r, &out))
        return static_cast<u32>(out);
    if (psx_ws_is_cull_depth_site(pc))
        return rs_v < static_cast<u32>(psx_ws_depth_bound(simm)) ? 1u : 0u;
    if (psx_ws_is_cull_vxrange_site(pc))
        return static_cast<u32>(psx_ws_cull_vxrange(rs_v, imm));
    // Twice the margin, because a bias site in ws_addi has already shifted the value by one. With
    // bound 320 and margin 40, x = -30 becomes 10, which is below 400 and passes; x = -50 becomes
    // -10, which is huge when unsigned, and fails.
    if (psx_ws_is_cull_range_site(pc))
        return rs_v < static_cast<u32>(simm) + 2 * psx_ws_activation_margin() ? 1u : 0u;
    if (psx_ws_auto_cull_on() && psx_ws_is_cull_w_imm(imm) && ws_cull_site(pc))
        return static_cast<u32>(psx_ws_cull_sltiu(rs_v, imm));
    return r;
}

u32 ws_lui(u32 pc, u32 word)
{
    // The shift pushes the opcode and register fields out, leaving the immediate in the upper
    // half.
    u32 v = word << 16;
    if (psx_ws_is_signed_x_bound_site(pc, word))
        return static_cast<u32>(psx_ws_player_x_bound(static_cast<int>(v)));
    return v;
}

u32 ws_lw(u32 pc, u32 value)
{
    // value is the word already loaded; the substitution changes what reaches the register, not
    // guest memory.
    if (psx_ws_is_cull_plane_nx_site(pc))
        return static_cast<u32>(psx_ws_plane_nx(static_cast<int>(value)));
    if (psx_ws_is_cull_xclip_load_site(pc))
        return static_cast<u32>(psx_ws_xclip_bound(static_cast<int>(value)));
    return value;
}

u32 ws_sh(u32 pc, u32 value)
{
    // The stored half is widened as a signed coordinate, then cut back to 16 bits.
    if (psx_ws_is_backdrop_site(pc))
        return static_cast<u32>(psx_ws_backdrop_x(static_cast<i16>(value & 0xFFFF))) & 0xFFFF;
    return value;
}

} // namespace ws_interp
