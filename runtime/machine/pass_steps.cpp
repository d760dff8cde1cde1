#include "runtime/machine/pass_steps.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/memory_plain_store.h"

namespace {

// The kernel's 64 KiB, where the interpreter models the load delay: its loops are not read.
constexpr u32 kKernelAreaEnd = 0x10000;
constexpr u32 kSignBias = 0x80000000u;

// The places a pass may move: the registers (0-31) and the RAM words it loads or stores
// (kWordPlace + the word's index).
constexpr u8 kWordPlace = 32;
constexpr u8 kPlaces = kWordPlace + kPassMostWords;
constexpr u8 kNoPlace = 0xFF;

// A value as the passes see it. In pass k (0: the one read) it is v + k * coef * step(place),
// provided every place in `deps` stays still: the value was made from them by operations
// whose result only stays what it is while they do (a mask, a right shift, the sum of two
// places). A place's step is known once the whole pass is read, so what a value needs of
// them is checked then.
struct Val {
    u32 v;
    u8 place;
    u32 coef;
    u64 deps;
};

Val constant(u32 v)
{
    return {v, kNoPlace, 0, 0};
}

u64 place_bit(const Val& a)
{
    return a.place == kNoPlace ? 0 : u64{1} << a.place;
}

// An operation followed only while its operands stay still.
Val still_only(u32 v, const Val& a, const Val& b)
{
    return {v, kNoPlace, 0, a.deps | b.deps | place_bit(a) | place_bit(b)};
}

Val plus(const Val& a, const Val& b)
{
    const u32 v = a.v + b.v;
    const u64 deps = a.deps | b.deps;
    if (a.place == kNoPlace)
        return {v, b.place, b.coef, deps};
    if (b.place == kNoPlace || a.place == b.place) {
        const u32 coef = a.coef + (b.place == kNoPlace ? 0 : b.coef);
        return coef == 0 ? Val{v, kNoPlace, 0, deps} : Val{v, a.place, coef, deps};
    }
    return still_only(v, a, b);
}

Val negated(const Val& a)
{
    return {0 - a.v, a.place, 0 - a.coef, a.deps};
}

Val shifted_left(const Val& a, u32 sa)
{
    const u32 coef = a.coef << sa;
    return coef == 0 ? Val{a.v << sa, kNoPlace, 0, a.deps} : Val{a.v << sa, a.place, coef, a.deps};
}

Val biased(const Val& a)
{
    return plus(a, constant(kSignBias));
}

// A test whose answer must stay what it is now: a == b, or a < b unsigned (a signed test
// compares both with their sign bit turned); kLowBits: a < b for the low bits a of a counter
// and b = 2^n, the modulus they run in (masked). Each test counts its passes to the first
// where its answer changes or one of its sides stops moving by its step (a wrap, low bits
// coming round), so from a state k of those passes on it counts k fewer: a remembered
// reading is given again on that (Remembered). A new kind of test must count so too.
enum class Test : u8 { kEqual, kBelow, kLowBits };
struct Cond {
    Test test;
    Val a, b;
};
constexpr u32 kMostConds = 24;
// Values that must stay still: addresses, jump targets, narrower stores' values, the results
// of the trapping additions.
constexpr u32 kMostStill = 32;

u32 sext16(u32 w)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(w & 0xFFFF)));
}

bool fetch(u32 pc, u32* word)
{
    const u32 phys = pc & kPhysMask;
    if ((pc & 3) != 0 || pc >= kKseg2Start)
        return false;
    if ((phys & kRamDecodeMask) == 0) {
        if ((phys & kRamMask) < kKernelAreaEnd)
            return false;
        std::memcpy(word, g_psx_memory.ram + (phys & kRamMask), 4);
        return true;
    }
    if (phys - kBiosRomBase < kBiosRomSize) {
        std::memcpy(word, g_psx_memory.bios_rom + (phys - kBiosRomBase), 4);
        return true;
    }
    return false;
}

u32 ram_word(u32 off)
{
    u32 v;
    std::memcpy(&v, g_psx_memory.ram + off, 4);
    return v;
}

// One pass read from its head: every value followed as places and constants.
struct Reading {
    Val r[32];
    u32 start[kPlaces];  // each place's value at the pass's start
    u32 words;           // the RAM words it loads or stores (word-wide)
    u32 word_at[kPassMostWords];
    Val word[kPassMostWords];
    u32 stored_words;  // bit i: word i is stored
    u32 narrow_loads;  // byte and half loads: offset, width and what they read
    u32 narrow_load_at[kPassMostInsns];
    u8 narrow_load_width[kPassMostInsns];
    u32 narrow_load_value[kPassMostInsns];
    u32 interrupt_regs;  // bit 0: I_STAT read, bit 1: I_MASK
    const PassDeviceReads* seen;
    PassDeviceReads taken;
    u32 pcs[kPassMostInsns];
    u32 conds;
    Cond cond[kMostConds];
    u32 stills;
    Val still[kMostStill];
    PassSteps* out;
    u32 step[kPlaces];  // each place's step, once the whole pass is read
};

// The place of the RAM word at off (a new one when first met), or -1 when there are too many.
int word_place(Reading& s, u32 off)
{
    for (u32 i = 0; i < s.words; ++i)
        if (s.word_at[i] == off)
            return static_cast<int>(i);
    if (s.words == kPassMostWords)
        return -1;
    const u32 i = s.words++;
    s.word_at[i] = off;
    s.start[kWordPlace + i] = ram_word(off);
    s.word[i] = {s.start[kWordPlace + i], static_cast<u8>(kWordPlace + i), 1, 0};
    return static_cast<int>(i);
}

void set(Reading& s, u32 rd, const Val& v)
{
    if (rd != 0)
        s.r[rd] = v;
}

bool must_stay(Reading& s, const Val& v)
{
    if (v.place == kNoPlace && v.deps == 0)
        return true;
    if (s.stills == kMostStill)
        return false;
    s.still[s.stills++] = v;
    return true;
}

bool add_cond(Reading& s, Test test, const Val& a, const Val& b)
{
    if (a.place == kNoPlace && b.place == kNoPlace && (a.deps | b.deps) == 0)
        return true;
    if (s.conds == kMostConds)
        return false;
    s.cond[s.conds++] = {test, a, b};
    return true;
}

// The low bits of a counter (an AND with 2^b - 1): they move with it, by the same step
// reduced to b bits, for as long as they do not come round through 0 (a wrap, after which
// they are no longer the counter's value plus steps). So the value is followed as the counter
// is, within the pass's reading kept below 2^b: the passes counted stop short of the one
// where the low bits would come round (a count's exit on them, `(n & 0xFFFF) != 0`, is that
// pass). A mask of other bits, or a value no step follows, is followed only while it stays
// still.
bool low_mask(u32 m)
{
    return m != 0 && (m & (m + 1)) == 0;
}

// The fewest passes low bits must take to come round for a pass that reads them to be counted.
constexpr u32 kLowBitsLeastPasses = 16;

[[gnu::noinline]] PassVerdict masked(Reading& s, u32 rd, Val a, u32 mask, Val mask_val)
{
    if (!low_mask(mask) || a.place == kNoPlace || a.deps != 0 || mask == 0xFFFFFFFFu) {
        set(s, rd, still_only(a.v & mask, a, mask_val));
        return PassVerdict::kCounts;
    }
    const Val low{a.v & mask, a.place, a.coef, 0};
    if (!must_stay(s, mask_val) || !add_cond(s, Test::kLowBits, low, constant(mask + 1)))
        return PassVerdict::kNever;
    set(s, rd, low);
    return PassVerdict::kCounts;
}

// A set-on-less-than: its answer now, which must stay so.
PassVerdict compare(Reading& s, u32 rd, Val a, Val b, bool is_signed)
{
    if (is_signed) {
        a = biased(a);
        b = biased(b);
    }
    if (!add_cond(s, Test::kBelow, a, b))
        return PassVerdict::kNever;
    set(s, rd, constant(a.v < b.v ? 1u : 0u));
    return PassVerdict::kCounts;
}

// ADD, ADDI and SUB: translated BIOS code takes the overflow trap, so only a result that
// stays still (the one pass read made it without a trap) is followed.
PassVerdict trapping(Reading& s, u32 rd, const Val& v)
{
    if (!must_stay(s, v))
        return PassVerdict::kNever;
    set(s, rd, v);
    return PassVerdict::kCounts;
}

// The value a load of `width` bytes gives of the bytes `there`, as its opcode extends them.
u32 extended(u32 op, u32 width, u32 there)
{
    if (width == 2)
        return op == 0x21 ? static_cast<u32>(static_cast<i32>(static_cast<i16>(there))) : there;
    if (width == 1)
        return op == 0x20 ? static_cast<u32>(static_cast<i32>(static_cast<i8>(there))) : there;
    return there;
}

// A read of a device register: what the measured pass's read of it gave, when the caller
// measured one.
PassVerdict device_load(Reading& s, u32 op, u32 rt, u32 p, u32 width)
{
    if (s.seen == nullptr || p < kIoBase || p > kIoEnd)
        return PassVerdict::kNever;
    PassSteps& out = *s.out;
    for (u32 i = 0; i < s.seen->count; ++i) {
        const PassDeviceRead& r = s.seen->read[i];
        if (r.p != p || r.width != width)
            continue;
        if (out.device_reads == kPassMostDeviceReads)
            return PassVerdict::kNever;
        s.taken.read[out.device_reads++] = r;
        s.taken.count = out.device_reads;
        set(s, rt, constant(extended(op, width, r.value)));
        return PassVerdict::kCounts;
    }
    out.device_unseen = true;
    return PassVerdict::kNotNow;
}

PassVerdict load(Reading& s, u32 word)
{
    const u32 op = word >> 26, rt = (word >> 16) & 31;
    const Val address = plus(s.r[(word >> 21) & 31], constant(sext16(word)));
    if (!must_stay(s, address))
        return PassVerdict::kNever;
    const u32 a = address.v;
    const u32 width = op == 0x23 ? 4 : (op == 0x21 || op == 0x25) ? 2 : 1;
    if ((a & (width - 1)) != 0)
        return PassVerdict::kNotNow;
    if ((a & kNoRamBit) != 0)
        return PassVerdict::kNever;
    if (psx_plain_ram_miss(a) != 0) {
        const u32 p = a & kPhysMask;
        if (width != 4 || (p != kIStatAddress && p != kIMaskAddress))
            return device_load(s, op, rt, p, width);
        set(s, rt, constant(p == kIStatAddress ? i_stat : i_mask));
        s.interrupt_regs |= (a & kPhysMask) == kIStatAddress ? 1u : 2u;
        ++s.out->interrupt_reads;
        return PassVerdict::kCounts;
    }
    const u32 off = a & kRamMask;
    if (width == 4) {
        const int i = word_place(s, off);
        if (i < 0)
            return PassVerdict::kNever;
        set(s, rt, s.word[i]);
        return PassVerdict::kCounts;
    }
    if (s.narrow_loads == kPassMostInsns)
        return PassVerdict::kNever;
    s.narrow_load_at[s.narrow_loads] = off;
    s.narrow_load_width[s.narrow_loads++] = static_cast<u8>(width);
    u32 there = 0;
    std::memcpy(&there, g_psx_memory.ram + off, width);
    s.narrow_load_value[s.narrow_loads - 1] = there;
    set(s, rt, constant(extended(op, width, there)));
    return PassVerdict::kCounts;
}

PassVerdict store(Reading& s, u32 word)
{
    const u32 op = word >> 26;
    const Val address = plus(s.r[(word >> 21) & 31], constant(sext16(word)));
    const Val value = s.r[(word >> 16) & 31];
    if (!must_stay(s, address))
        return PassVerdict::kNever;
    const u32 a = address.v;
    const u32 width = op == 0x2B ? 4 : op == 0x29 ? 2 : 1;
    if ((a & (width - 1)) != 0)
        return PassVerdict::kNotNow;
    if (a >= kKseg2Start || (a & kRamDecodeMask) != 0)
        return PassVerdict::kNever;
    const u32 off = a & kRamMask;
    PassSteps& out = *s.out;
    if (out.stores == kPassMostStores)
        return PassVerdict::kNever;
    out.store_at[out.stores] = off;
    out.store_width[out.stores++] = static_cast<u8>(width);
    if (width == 4) {
        // The bus hands a word store of the card's busy value to the card's guard: no pass
        // counted may store it.
        if (value.v == kCardEventBusy)
            return PassVerdict::kNotNow;
        const int i = word_place(s, off);
        if (i < 0 || !add_cond(s, Test::kEqual, value, constant(kCardEventBusy)))
            return PassVerdict::kNever;
        s.word[i] = value;
        s.stored_words |= 1u << i;
        return PassVerdict::kCounts;
    }
    // A narrower store must store what is there already, and the same every pass.
    if (!must_stay(s, value))
        return PassVerdict::kNever;
    u32 there = 0;
    std::memcpy(&there, g_psx_memory.ram + off, width);
    return there == (value.v & (width == 2 ? 0xFFFFu : 0xFFu)) ? PassVerdict::kCounts : PassVerdict::kNotNow;
}

// A register instruction, load or store (no transfer).
PassVerdict step(Reading& s, u32 word)
{
    const u32 op = word >> 26;
    const u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31;
    const Val a = s.r[rs], b = s.r[rt];
    const u32 imm = sext16(word), uimm = word & 0xFFFF;
    const Val ui = constant(uimm);
    switch (op) {
    case 0x00: {
        const u32 sa = (word >> 6) & 31;
        switch (word & 0x3F) {
        case 0x00: set(s, rd, shifted_left(b, sa)); break;
        case 0x02: set(s, rd, still_only(b.v >> sa, b, b)); break;
        case 0x03: set(s, rd, still_only(static_cast<u32>(static_cast<i32>(b.v) >> sa), b, b)); break;
        case 0x04: set(s, rd, still_only(b.v << (a.v & 31), a, b)); break;
        case 0x06: set(s, rd, still_only(b.v >> (a.v & 31), a, b)); break;
        case 0x07: set(s, rd, still_only(static_cast<u32>(static_cast<i32>(b.v) >> (a.v & 31)), a, b)); break;
        case 0x0F: break;  // SYNC
        case 0x20: return trapping(s, rd, plus(a, b));
        case 0x21: set(s, rd, plus(a, b)); break;
        case 0x22: return trapping(s, rd, plus(a, negated(b)));
        case 0x23: set(s, rd, plus(a, negated(b))); break;
        case 0x24:
            if (b.place == kNoPlace && b.deps == 0)
                return masked(s, rd, a, b.v, b);
            if (a.place == kNoPlace && a.deps == 0)
                return masked(s, rd, b, a.v, a);
            // A mask held in a register that stays still.
            if (low_mask(b.v) && b.coef == 1 && b.deps == 0)
                return masked(s, rd, a, b.v, b);
            if (low_mask(a.v) && a.coef == 1 && a.deps == 0)
                return masked(s, rd, b, a.v, a);
            set(s, rd, still_only(a.v & b.v, a, b));
            break;
        // An or or xor with r0 is a move.
        case 0x25: set(s, rd, rt == 0 ? a : rs == 0 ? b : still_only(a.v | b.v, a, b)); break;
        case 0x26: set(s, rd, rt == 0 ? a : rs == 0 ? b : still_only(a.v ^ b.v, a, b)); break;
        case 0x27: set(s, rd, still_only(~(a.v | b.v), a, b)); break;
        case 0x2A: return compare(s, rd, a, b, true);
        case 0x2B: return compare(s, rd, a, b, false);
        default: return PassVerdict::kNever;  // HI and LO, traps, transfers
        }
        return PassVerdict::kCounts;
    }
    case 0x08: return trapping(s, rt, plus(a, constant(imm)));
    case 0x09: set(s, rt, plus(a, constant(imm))); return PassVerdict::kCounts;
    case 0x0A: return compare(s, rt, a, constant(imm), true);
    case 0x0B: return compare(s, rt, a, constant(imm), false);
    case 0x0C: return masked(s, rt, a, uimm, constant(uimm));
    case 0x0D: set(s, rt, uimm == 0 ? a : still_only(a.v | uimm, a, ui)); return PassVerdict::kCounts;
    case 0x0E: set(s, rt, uimm == 0 ? a : still_only(a.v ^ uimm, a, ui)); return PassVerdict::kCounts;
    case 0x0F: set(s, rt, constant(word << 16)); return PassVerdict::kCounts;
    case 0x20:
    case 0x21:
    case 0x23:
    case 0x24:
    case 0x25: return load(s, word);
    case 0x28:
    case 0x29:
    case 0x2B: return store(s, word);
    default: return PassVerdict::kNever;
    }
}

bool is_transfer(u32 word)
{
    const u32 op = word >> 26, funct = word & 0x3F;
    return (op >= 0x01 && op <= 0x07) || (op >= 0x14 && op <= 0x17) || (op == 0x00 && (funct == 0x08 || funct == 0x09));
}

// A branch or jump at pc: where it goes (its delay slot not yet run).
PassVerdict transfer(Reading& s, u32 pc, u32 word, u32* dest)
{
    const u32 op = word >> 26, rs = (word >> 21) & 31, rt = (word >> 16) & 31;
    const Val a = s.r[rs], b = s.r[rt];
    const u32 taken_to = pc + 4 + (sext16(word) << 2), on = pc + 8;
    switch (op) {
    case 0x00: {
        const u32 funct = word & 0x3F, rd = (word >> 11) & 31;
        if (!must_stay(s, a))
            return PassVerdict::kNever;
        if ((a.v & 3) != 0)
            return PassVerdict::kNotNow;
        *dest = a.v;
        if (funct == 0x09) {
            // JALR: the link is written before the delay slot runs; a link into the register
            // jumped through is not followed.
            if (rd == rs)
                return PassVerdict::kNever;
            set(s, rd, constant(on));
            ++s.out->calls;
        }
        return PassVerdict::kCounts;
    }
    case 0x01:
        if (rt > 1 || !add_cond(s, Test::kBelow, biased(a), constant(kSignBias)))
            return PassVerdict::kNever;  // the linking forms, or too many tests
        *dest = (static_cast<i32>(a.v) < 0) == (rt == 0) ? taken_to : on;
        return PassVerdict::kCounts;
    case 0x02:
    case 0x03:
        *dest = ((pc + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
        if (op == 0x03) {
            set(s, 31, constant(on));
            ++s.out->calls;
        }
        return PassVerdict::kCounts;
    case 0x04:
    case 0x05:
        if (!add_cond(s, Test::kEqual, a, b))
            return PassVerdict::kNever;
        *dest = (a.v == b.v) == (op == 0x04) ? taken_to : on;
        return PassVerdict::kCounts;
    case 0x06:
    case 0x07:
        if (!add_cond(s, Test::kBelow, constant(kSignBias), biased(a)))
            return PassVerdict::kNever;
        *dest = (static_cast<i32>(a.v) > 0) == (op == 0x07) ? taken_to : on;
        return PassVerdict::kCounts;
    default: return PassVerdict::kNever;
    }
}

PassVerdict read_pass(Reading& s, u32 head)
{
    PassSteps& out = *s.out;
    u32 pc = head;
    for (;;) {
        u32 word;
        if (out.insns + 2 > kPassMostInsns)
            return PassVerdict::kNotNow;
        if (!fetch(pc, &word))
            return PassVerdict::kNever;
        s.pcs[out.insns++] = pc;
        if (!is_transfer(word)) {
            // (A NOP, the commonest word of a long pass, moves nothing: it is not stepped.)
            if (word != 0)
                if (const PassVerdict v = step(s, word); v != PassVerdict::kCounts)
                    return v;
            pc += 4;
        } else {
            u32 dest = 0, slot;
            if (const PassVerdict v = transfer(s, pc, word, &dest); v != PassVerdict::kCounts)
                return v;
            if (!fetch(pc + 4, &slot) || is_transfer(slot))
                return PassVerdict::kNever;
            s.pcs[out.insns++] = pc + 4;
            if (slot != 0)
                if (const PassVerdict v = step(s, slot); v != PassVerdict::kCounts)
                    return v;
            if (out.transfers == kPassMostTransfers)
                return PassVerdict::kNotNow;
            out.dest[out.transfers++] = dest;
            pc = dest;
        }
        if (pc == head)
            return PassVerdict::kCounts;
    }
}

// The first k >= 1 with c + k * step = 0 modulo 2^32 (c not 0), or kPassSameUnbounded.
u64 first_zero(u32 c, u32 step)
{
    if (step == 0)
        return kPassSameUnbounded;
    const int twos = std::countr_zero(step);
    const u64 need = static_cast<u32>(0 - c);
    if ((need & ((u64{1} << twos) - 1)) != 0)
        return kPassSameUnbounded;
    const u64 modulus = (u64{1} << 32) >> twos, odd = step >> twos;
    u64 inverse = odd;  // right in its low 3 bits; each round doubles that
    for (int i = 0; i < 4; ++i)
        inverse *= 2 - odd * inverse;
    return ((need >> twos) * inverse) & (modulus - 1);
}

// How many passes from the first (k = 0) keep a < b (unsigned) as it is at k = 0, for
// a + k * da and b + k * db: while neither wraps, the test is the sign of their difference,
// which moves by da - db a pass. A wrap ends the count (its pass may well keep the answer;
// the next reading then counts on from there).
u64 below_keeps(u32 a, u32 da, u32 b, u32 db)
{
    u64 k = kPassSameUnbounded;
    auto no_wrap = [&](u32 x, i64 dx) {
        if (dx > 0)
            k = std::min<u64>(k, (0xFFFFFFFFu - x) / static_cast<u64>(dx) + 1);
        else if (dx < 0)
            k = std::min<u64>(k, x / static_cast<u64>(-dx) + 1);
    };
    const i64 sa = static_cast<i32>(da), sb = static_cast<i32>(db);
    no_wrap(a, sa);
    no_wrap(b, sb);
    const i64 d0 = static_cast<i64>(a) - static_cast<i64>(b), ds = sa - sb;
    if (d0 < 0 && ds > 0)
        k = std::min<u64>(k, static_cast<u64>((-d0 + ds - 1) / ds));
    else if (d0 >= 0 && ds < 0)
        k = std::min<u64>(k, static_cast<u64>(d0 / -ds + 1));
    return k;
}

bool overlaps(u32 a, u32 a_width, u32 b, u32 b_width)
{
    return a < b + b_width && b < a + a_width;
}

PassVerdict read_steps(u32 head, const u32* gpr, PassSteps* out, const PassDeviceReads* seen, Reading& s)
{
    s.r[0] = constant(0);
    s.start[0] = 0;
    for (u32 q = 1; q < 32; ++q) {
        s.r[q] = {gpr[q], static_cast<u8>(q), 1, 0};
        s.start[q] = gpr[q];
    }
    s.words = s.stored_words = s.narrow_loads = s.conds = s.stills = s.interrupt_regs = 0;
    s.out = out;
    s.seen = seen;
    s.taken.count = 0;
    out->head = head;
    out->insns = out->transfers = out->regs = out->words = out->stores = out->interrupt_reads = out->calls = 0;
    out->device_reads = 0;
    out->device_unseen = false;
    if (const PassVerdict v = read_pass(s, head); v != PassVerdict::kCounts)
        return v;

    // A byte or half loaded from a word the pass stores, or a store into the pass's own words:
    // not followed.
    for (u32 i = 0; i < s.narrow_loads; ++i)
        for (u32 w = 0; w < s.words; ++w)
            if (((s.stored_words >> w) & 1) != 0 && overlaps(s.narrow_load_at[i], s.narrow_load_width[i], s.word_at[w], 4))
                return PassVerdict::kNever;
    for (u32 i = 0; i < out->stores; ++i) {
        if (out->store_width[i] != 4)
            for (u32 w = 0; w < s.words; ++w)
                if (((s.stored_words >> w) & 1) != 0 && overlaps(out->store_at[i], out->store_width[i], s.word_at[w], 4))
                    return PassVerdict::kNever;
        for (u32 j = 0; j < out->insns; ++j)
            if ((s.pcs[j] & kPhysMask & kRamDecodeMask) == 0 &&
                overlaps(s.pcs[j] & kRamMask, 4, out->store_at[i], out->store_width[i]))
                return PassVerdict::kNever;
    }

    // Each place's step; then what every value needs of them.
    u32* const step = s.step;
    std::fill(step, step + kPlaces, 0u);
    u64 moving = 0;
    for (u32 q = 0; q < 32; ++q)
        step[q] = s.r[q].v - s.start[q];
    for (u32 i = 0; i < s.words; ++i)
        step[kWordPlace + i] = s.word[i].v - s.start[kWordPlace + i];
    for (u32 q = 0; q < 32u + s.words; ++q)
        if (step[q] != 0)
            moving |= u64{1} << q;
    auto step_of = [&](const Val& a) { return a.place == kNoPlace ? 0u : a.coef * step[a.place]; };
    for (u32 i = 0; i < s.stills; ++i)
        if ((s.still[i].deps & moving) != 0 || step_of(s.still[i]) != 0)
            return PassVerdict::kNever;
    for (u32 i = 0; i < s.conds; ++i)
        if (((s.cond[i].a.deps | s.cond[i].b.deps) & moving) != 0)
            return PassVerdict::kNever;
    // Low bits that come round within a few passes (a bit toggled every pass, a count moving
    // by a good part of its mask) leave too few passes to a count to be worth reading.
    for (u32 i = 0; i < s.conds; ++i) {
        if (s.cond[i].test != Test::kLowBits)
            continue;
        const u32 step = step_of(s.cond[i].a);
        if ((static_cast<i32>(step) < 0 ? 0 - step : step) > s.cond[i].b.v / kLowBitsLeastPasses)
            return PassVerdict::kNever;
    }
    // Every place moves by its step in every pass: it ends the pass as itself moved on, or
    // as another value moving by the same step.
    auto moves_by_its_step = [&](const Val& end, u32 place) {
        if ((end.deps & moving) != 0)
            return false;
        return (end.place == place && end.coef == 1) || step_of(end) == step[place];
    };
    for (u32 q = 1; q < 32; ++q)
        if (!moves_by_its_step(s.r[q], q))
            return PassVerdict::kNotNow;
    for (u32 i = 0; i < s.words; ++i)
        if (!moves_by_its_step(s.word[i], kWordPlace + i))
            return PassVerdict::kNotNow;

    // For how many passes every test keeps its answer.
    u64 same = kPassSameUnbounded;
    for (u32 i = 0; i < s.conds; ++i) {
        const Cond& c = s.cond[i];
        const u32 da = step_of(c.a), db = step_of(c.b);
        if (c.test == Test::kEqual) {
            const u32 diff = c.a.v - c.b.v;
            same = std::min(same, diff == 0 ? (da == db ? kPassSameUnbounded : 1) : first_zero(diff, da - db));
        } else {
            same = std::min(same, below_keeps(c.a.v, da, c.b.v, db));
        }
    }
    out->same = same;
    for (u32 q = 1; q < 32; ++q) {
        if (step[q] != 0) {
            out->regs |= 1u << q;
            out->reg_step[q] = step[q];
        }
    }
    for (u32 i = 0; i < s.words; ++i) {
        if (step[kWordPlace + i] != 0) {
            out->word_at[out->words] = s.word_at[i];
            out->word_step[out->words++] = step[kWordPlace + i];
        }
    }
    return PassVerdict::kCounts;
}

// The readings that counted, remembered with everything they were read from: the words of
// the pass, the registers and RAM words it starts from, the bytes its narrower loads read and
// its narrower stores find there, the interrupt registers it read and the device reads it
// was given. A loop whose counters stand still between two readings (a poll that finds
// nothing yet) is read again from the same state. One whose counters moved (the passes run
// and counted meanwhile) is read again from a state its steps lead to: every register and RAM
// word of the pass k passes on from where it was read, k short of the passes it said go its
// way, and everything else as it was. From there the pass goes the same way, its every value
// k steps on (Val; the low bits of a count too, as the reading's passes stop short of the one
// where they come round), and every test counts to the same pass where its answer changes:
// the reading from there is the same, for k fewer passes (see Test). Everything is compared
// as it stands, so nothing (a restore, a reset, code loaded) has to forget a reading.
struct CodeRun {
    u32 pc;     // the first word's address
    u32 first;  // where its words begin in Remembered::code
    u32 count;
};
constexpr u32 kMostCodeRuns = kPassMostTransfers + 4;

struct Remembered {
    bool valid = false;
    u32 head;
    u32 gpr[32];
    u32 words;  // every RAM word the pass loads or stores, and its value there
    u32 word_at[kPassMostWords];
    u32 word_start[kPassMostWords];
    u32 step[kPlaces];
    u32 moving_regs;  // bit q: register q's step is not 0
    u8 key;  // a moving place whose step tells how many passes on a state is (kNoPlace: none)
    // The key's step as 2^key_twos times an odd number, and that odd number's inverse modulo
    // 2^32: first_zero for the key without working the inverse out at every question.
    u32 key_twos, key_inverse;
    u32 runs;
    CodeRun run[kMostCodeRuns];
    u32 code[kPassMostInsns];
    u32 narrow;  // the bytes of narrower loads and stores, and what they held
    u32 narrow_at[kPassMostInsns];
    u8 narrow_width[kPassMostInsns];
    u32 narrow_value[kPassMostInsns];
    u32 interrupt_regs, istat, imask;
    PassSteps steps;
    PassDeviceReads taken;
};
constexpr u32 kRememberedReadings = 4;
Remembered s_remembered[kRememberedReadings];
u32 s_next_remembered = 0;
// The readings that found the pass cannot be counted from where they were read (kNotNow), kept
// apart from those that counted: a wait that is no loop's (one whose pass runs too long, say)
// is read from the same state at every look, and each reading of it follows the whole pass.
// Such a reading holds for that state alone (no steps lead from it), compared as the others.
Remembered s_not_now[kRememberedReadings];
u32 s_next_not_now = 0;
// Only readings that went far are kept so (a short one costs less to read again than to keep).
constexpr u32 kNotNowLeastInsns = kPassMostInsns / 2;

// Where the words of the pass at pc are (pc read as fetch reads it).
const u8* code_at(u32 pc)
{
    const u32 phys = pc & kPhysMask;
    return (phys & kRamDecodeMask) == 0 ? g_psx_memory.ram + (phys & kRamMask)
                                        : g_psx_memory.bios_rom + (phys - kBiosRomBase);
}

// Whether the measured pass's reads say what the reading took its device reads to give.
bool seen_gives(const PassDeviceReads& taken, const PassDeviceReads* seen)
{
    for (u32 i = 0; i < taken.count; ++i) {
        const PassDeviceRead& r = taken.read[i];
        const PassDeviceRead* first = nullptr;
        for (u32 j = 0; seen != nullptr && j < seen->count && first == nullptr; ++j)
            if (seen->read[j].p == r.p && seen->read[j].width == r.width)
                first = &seen->read[j];
        if (first == nullptr || first->value != r.value)
            return false;
    }
    return true;
}

u32 place_value(const Remembered& m, u8 place, const u32* gpr)
{
    return place < kWordPlace ? gpr[place] : ram_word(m.word_at[place - kWordPlace]);
}

u32 place_start(const Remembered& m, u8 place)
{
    return place < kWordPlace ? m.gpr[place] : m.word_start[place - kWordPlace];
}

// The reading of the pass from this state, when the remembered one gives it.
[[gnu::always_inline]] inline bool remembered_gives(const Remembered& m, const u32* gpr, const PassDeviceReads* seen,
                                                   PassSteps* out)
{
    // How many passes on from the remembered state this one is, as its key place says.
    // (first_zero(0 - moved, step) with the inverse kept: no whole number of steps, and
    // the state is none the reading leads to.)
    u32 k = 0;
    if (m.key != kNoPlace) {
        const u32 moved = place_value(m, m.key, gpr) - place_start(m, m.key);
        if (moved != 0) {
            if ((moved & ((1u << m.key_twos) - 1)) != 0)
                return false;
            const u64 on = ((moved >> m.key_twos) * m.key_inverse) & (0xFFFFFFFFu >> m.key_twos);
            if (on >= m.steps.same)
                return false;
            k = static_cast<u32>(on);
        }
    }
    // Every register and word where the steps lead it, compared in one sweep: the registers
    // the pass moves (few) set k steps on, the others as they were.
    u32 expected[32];
    std::memcpy(expected, m.gpr, sizeof expected);
    for (u32 regs = m.moving_regs; regs != 0; regs &= regs - 1) {
        const int q = std::countr_zero(regs);
        expected[q] += k * m.step[q];
    }
    u32 off = 0;
    for (u32 q = 1; q < 32; ++q)
        off |= gpr[q] ^ expected[q];
    for (u32 i = 0; i < m.words; ++i)
        off |= ram_word(m.word_at[i]) ^ (m.word_start[i] + k * m.step[kWordPlace + i]);
    if (off != 0)
        return false;
    if (((m.interrupt_regs & 1) != 0 && m.istat != i_stat) || ((m.interrupt_regs & 2) != 0 && m.imask != i_mask))
        return false;
    if (m.taken.count != 0 && !seen_gives(m.taken, seen))
        return false;
    for (u32 i = 0; i < m.narrow; ++i) {
        u32 there = 0;
        std::memcpy(&there, g_psx_memory.ram + m.narrow_at[i], m.narrow_width[i]);
        if (there != m.narrow_value[i])
            return false;
    }
    for (u32 i = 0; i < m.runs; ++i)
        if (std::memcmp(code_at(m.run[i].pc), m.code + m.run[i].first, 4 * m.run[i].count) != 0)
            return false;
    *out = m.steps;
    if (out->same != kPassSameUnbounded)
        out->same -= k;
    return true;
}

Remembered* remembered_for(Remembered* slots, u32 head)
{
    for (u32 i = 0; i < kRememberedReadings; ++i)
        if (slots[i].valid && slots[i].head == head)
            return &slots[i];
    return nullptr;
}

// `not_now`: a reading that did not count, whose state is the only one it holds for.
void remember(u32 head, const u32* gpr, const Reading& s, const PassSteps& out, bool not_now)
{
    Remembered* const slots = not_now ? s_not_now : s_remembered;
    u32& next = not_now ? s_next_not_now : s_next_remembered;
    Remembered* slot = remembered_for(slots, head);
    if (slot == nullptr) {
        slot = &slots[next];
        next = (next + 1) % kRememberedReadings;
    }
    Remembered& m = *slot;
    m.valid = false;
    // The pass's words in runs that lie one after another where they are read from (the
    // address and the place just after the last run's, kept as it grows).
    m.runs = 0;
    u32 run_next_pc = 0;
    const u8* run_next_at = nullptr;
    for (u32 i = 0; i < out.insns; ++i) {
        const u32 pc = s.pcs[i];
        // (A word just after the last one in the same 4 KiB lies just after it where it is
        // read from too.)
        const bool next_in_page = m.runs != 0 && pc == run_next_pc && (pc & 0xFFFu) != 0;
        const u8* at = next_in_page ? run_next_at : code_at(pc);
        std::memcpy(&m.code[i], at, 4);
        if (next_in_page || (m.runs != 0 && pc == run_next_pc && at == run_next_at)) {
            ++m.run[m.runs - 1].count;
        } else {
            if (m.runs == kMostCodeRuns)
                return;
            m.run[m.runs++] = {pc, i, 1};
        }
        run_next_pc = pc + 4;
        run_next_at = at + 4;
    }
    m.head = head;
    std::memcpy(m.gpr, gpr, sizeof m.gpr);
    // (A reading that did not count may have stopped before its steps were taken: it has none,
    // so nothing moves and there is no key.)
    m.moving_regs = 0;
    m.key = kNoPlace;
    if (not_now) {
        std::fill(m.step, m.step + kPlaces, 0u);
    } else {
        std::copy(s.step, s.step + kPlaces, m.step);
        for (u32 q = 1; q < 32; ++q)
            m.moving_regs |= (m.step[q] != 0 ? 1u : 0u) << q;
        // The key: the moving place whose step has the fewest trailing zeros, which tells the
        // passes apart for longest.
        for (u32 q = 1; q < kWordPlace + s.words; ++q)
            if (m.step[q] != 0 &&
                (m.key == kNoPlace || std::countr_zero(m.step[q]) < std::countr_zero(m.step[m.key])))
                m.key = static_cast<u8>(q);
        if (m.key != kNoPlace) {
            const u32 step = m.step[m.key];
            m.key_twos = static_cast<u32>(std::countr_zero(step));
            const u32 odd = step >> m.key_twos;
            u32 inverse = odd;  // right in its low 3 bits; each round doubles that
            for (int i = 0; i < 4; ++i)
                inverse *= 2 - odd * inverse;
            m.key_inverse = inverse;
        }
    }
    m.words = s.words;
    std::copy(s.word_at, s.word_at + s.words, m.word_at);
    std::copy(s.start + kWordPlace, s.start + kWordPlace + s.words, m.word_start);
    m.narrow = s.narrow_loads;
    for (u32 i = 0; i < s.narrow_loads; ++i) {
        m.narrow_at[i] = s.narrow_load_at[i];
        m.narrow_width[i] = s.narrow_load_width[i];
        m.narrow_value[i] = s.narrow_load_value[i];
    }
    // A narrower store's bytes as they stand (the store must find its value there).
    for (u32 i = 0; i < out.stores; ++i) {
        if (out.store_width[i] == 4)
            continue;
        if (m.narrow == kPassMostInsns)
            return;
        const u32 n = m.narrow++;
        m.narrow_at[n] = out.store_at[i];
        m.narrow_width[n] = out.store_width[i];
        m.narrow_value[n] = 0;
        std::memcpy(&m.narrow_value[n], g_psx_memory.ram + out.store_at[i], out.store_width[i]);
    }
    m.interrupt_regs = s.interrupt_regs;
    m.istat = i_stat;
    m.imask = i_mask;
    m.steps = out;
    m.taken.count = s.taken.count;
    std::copy(s.taken.read, s.taken.read + s.taken.count, m.taken.read);
    m.valid = true;
}

// The reading that did not count remembered for this state, if any: given in *out.
[[gnu::noinline]] const Remembered* not_now_gives(u32 head, const u32* gpr, const PassDeviceReads* seen, PassSteps* out)
{
    const Remembered* n = remembered_for(s_not_now, head);
    return n != nullptr && remembered_gives(*n, gpr, seen, out) ? n : nullptr;
}

} // namespace

i32 g_pass_steps_remembered = 1;
u64 g_pass_steps_readings_remembered = 0;
i32 g_pass_steps_not_now_remembered = 1;
u64 g_pass_steps_not_now_answers = 0;

PassVerdict psx_pass_steps_read(u32 head, const u32* gpr, PassSteps* out, bool calls, const PassDeviceReads* seen,
                                PassDeviceReads* taken)
{
    PassVerdict verdict = PassVerdict::kCounts;
    const PassDeviceReads* took;
    Reading s;
    const Remembered* m = g_pass_steps_remembered != 0 ? remembered_for(s_remembered, head) : nullptr;
    const bool not_now_memory = (g_pass_steps_remembered & g_pass_steps_not_now_remembered) != 0;
    const Remembered* n = nullptr;
    if (m != nullptr && remembered_gives(*m, gpr, seen, out)) {
        ++g_pass_steps_readings_remembered;
        took = &m->taken;
    } else if (not_now_memory && (n = not_now_gives(head, gpr, seen, out)) != nullptr) {
        ++g_pass_steps_not_now_answers;
        verdict = PassVerdict::kNotNow;
        took = &n->taken;
    } else {
        verdict = read_steps(head, gpr, out, seen, s);
        took = &s.taken;
        if (verdict == PassVerdict::kCounts && g_pass_steps_remembered != 0)
            remember(head, gpr, s, *out, false);
        // (One that stopped at a device register the measured pass did not read would read on
        // with another pass's reads: it is not kept.)
        else if (verdict == PassVerdict::kNotNow && !out->device_unseen && out->insns >= kNotNowLeastInsns &&
                 not_now_memory)
            remember(head, gpr, s, *out, true);
    }
    if (taken != nullptr) {
        taken->count = took->count;
        std::copy(took->read, took->read + took->count, taken->read);
    }
    return verdict == PassVerdict::kCounts && out->calls != 0 && !calls ? PassVerdict::kNever : verdict;
}

void psx_pass_steps_make_registers(const PassSteps& steps, u64 n, u32* gpr)
{
    const u32 times = static_cast<u32>(n);
    for (u32 m = steps.regs; m != 0; m &= m - 1) {
        const int q = std::countr_zero(m);
        gpr[q] += times * steps.reg_step[q];
    }
}

void psx_pass_steps_make(const PassSteps& steps, u64 n, u32* gpr)
{
    const u32 times = static_cast<u32>(n);
    psx_pass_steps_make_registers(steps, n, gpr);
    for (u32 i = 0; i < steps.words; ++i) {
        u8* at = g_psx_memory.ram + steps.word_at[i];
        u32 v;
        std::memcpy(&v, at, 4);
        v += times * steps.word_step[i];
        std::memcpy(at, &v, 4);
    }
}

bool psx_pass_stores_plain(const PassSteps& steps)
{
    if (steps.stores == 0)
        return true;
    if (!psx_store_plain_mode())
        return false;
    for (u32 i = 0; i < steps.stores; ++i)
        if (code_pages_store_needs_work(steps.store_at[i]))
            return false;
    return true;
}

bool psx_pass_steps_words_readable(u32 pc)
{
    u32 word;
    return fetch(pc, &word);
}
