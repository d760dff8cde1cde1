// PGXP shadows and the hooks that carry them along.
#include "runtime/gpu/pgxp.h"

#include <cstdlib>
#include <cstring>

#include "runtime/gpu/gte_precision.h"

// Keeps a shadow record beside each RAM word, scratchpad word, CPU register and GTE data register,
// and moves the records as the hooks report finished instructions. Projected positions enter
// through the GTE push functions, travel by the coprocessor, load, store and ALU hooks, and leave
// when the GPU side looks up a vertex word by address. All records share one generation counter,
// so moving it on makes them all stale without touching them. The instruction hooks act only while
// g_pgxp_active is set, which the enable and suppress calls derive from s_enabled and the
// suppression depth. A record is checked against the guest value again when it is carried or
// looked up, because guest writes can bypass the hooks.
i32 g_pgxp_active = 0;

namespace {

constexpr u32 kRamRecords = 0x80000;   // one per word of 2 MiB
constexpr u32 kScratchRecords = 256;   // one per word of 1 KiB
constexpr u32 kGprRecords = 34;        // r0-r31, HI, LO
constexpr u32 kRegHi = 32;
constexpr u32 kRegLo = 33;
constexpr u32 kGteRecords = 32;
constexpr u16 kXY = PGXP_X_VALID | PGXP_Y_VALID;

// Allocated on the first enable and kept when tracking is switched off. Until then RAM addresses
// have no shadow.
PgxpValue* s_ram = nullptr;
PgxpValue s_scratch[kScratchRecords];
PgxpValue s_gpr[kGprRecords];
PgxpValue s_gte[kGteRecords];
// Starts at 1 so that zero-filled records, whose generation is 0, do not count as current.
u32 s_gen = 1;
i32 s_enabled = 0;
// Nesting depth of the suppress calls, not a flag.
u32 s_suppress = 0;
i32 s_deferred_invalidate = 0;
i32 s_cpu_mode = 0;
// Largest accepted fraction in pixels; a negative value switches the test off.
float s_tolerance = 0.5f;
PgxpStats s_stats = {};

inline bool current(const PgxpValue& r)
{
    return r.generation == s_gen;
}

// Such a record is still current: its value is known, only no half is precise. A later halfword
// store can therefore add a precise half to it.
inline PgxpValue imprecise(u32 v)
{
    return PgxpValue{0, 0, 0, 0, v, s_gen};
}

// Drops the validity of every half that no longer holds the recorded bits; then the record
// describes v.
inline void validate(PgxpValue& r, u32 v)
{
    // The halves are judged apart, but depth belongs to the whole vertex and goes with either one.
    // With value 0x00100020 and v 0x00100030 only the low halves differ, so X and Z are dropped
    // and Y stays.
    if ((r.flags & PGXP_X_VALID) && ((r.value ^ v) & 0xFFFF))
        r.flags &= static_cast<u16>(~(PGXP_X_VALID | PGXP_Z_VALID));
    if ((r.flags & PGXP_Y_VALID) && ((r.value ^ v) & 0xFFFF0000u))
        r.flags &= static_cast<u16>(~(PGXP_Y_VALID | PGXP_Z_VALID));
    r.value = v;
}

// Moves the low half to the integer part of a 16.16 number, so bit 15 becomes the sign: 0xFFFE
// gives -2.0.
inline i32 x_int(u32 v)
{
    return static_cast<i32>((v & 0xFFFF) << 16);
}

inline i32 y_int(u32 v)
{
    return static_cast<i32>(v & 0xFFFF0000u);
}

// Compares the low half alone, so a change in the high half does not cost the precision of x.
inline bool x_matches(const PgxpValue& s, u32 v)
{
    return current(s) && (s.flags & PGXP_X_VALID) && ((s.value ^ v) & 0xFFFF) == 0;
}

inline bool y_matches(const PgxpValue& s, u32 v)
{
    return current(s) && (s.flags & PGXP_Y_VALID) && ((s.value ^ v) & 0xFFFF0000u) == 0;
}

// 16.16 halves of an operand: the precise half when its shadow matches, else the integer.
inline i32 x_of(const PgxpValue& s, u32 v)
{
    return x_matches(s, v) ? s.x : x_int(v);
}

inline i32 y_of(const PgxpValue& s, u32 v)
{
    return y_matches(s, v) ? s.y : y_int(v);
}

// Goes through unsigned because signed overflow is undefined in C++, while guest coordinates may
// wrap.
inline i32 wrap_add(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b));
}

inline i32 wrap_sub(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b));
}

// The shadow of a guest address: RAM (all segments and mirrors share records) or the
// scratchpad; null for anything else.
PgxpValue* shadow_of(u32 address)
{
    // The mask ignores the segment bits and the index wraps at 2 MiB. For example 0x80200010
    // becomes word 0x80004, masked to record 4, the same one as for address 0x00000010.
    if ((address & 0x1F800000u) == 0)
        return s_ram ? &s_ram[((address & 0x1FFFFFFFu) >> 2) & (kRamRecords - 1)] : nullptr;
    if ((address & 0x1FFFFC00u) == 0x1F800000u)
        return &s_scratch[(address >> 2) & (kScratchRecords - 1)];
    return nullptr;
}

// Leaves every record at generation 0. The RAM part is skipped when it was never allocated.
void clear_all_shadows()
{
    if (s_ram)
        std::memset(s_ram, 0, sizeof(PgxpValue) * kRamRecords);
    std::memset(s_scratch, 0, sizeof s_scratch);
    std::memset(s_gpr, 0, sizeof s_gpr);
    std::memset(s_gte, 0, sizeof s_gte);
}

inline u32 field_rs(u32 insn) { return (insn >> 21) & 31; }
inline u32 field_rt(u32 insn) { return (insn >> 16) & 31; }
inline u32 field_rd(u32 insn) { return (insn >> 11) & 31; }
inline u32 opcode(u32 insn) { return insn >> 26; }
inline u32 funct(u32 insn) { return insn & 63; }

enum : u32 {
    kOpSpecial = 0x00, kOpCop2 = 0x12,
    kOpAddi = 0x08, kOpAddiu = 0x09, kOpOri = 0x0D, kOpLui = 0x0F,
    kOpLb = 0x20, kOpLh = 0x21, kOpLwl = 0x22, kOpLw = 0x23, kOpLbu = 0x24, kOpLhu = 0x25, kOpLwr = 0x26,
    kOpSb = 0x28, kOpSh = 0x29, kOpSwl = 0x2A, kOpSw = 0x2B, kOpSwr = 0x2E,
    kOpLwc2 = 0x32, kOpSwc2 = 0x3A,
};
enum : u32 {
    kFnSll = 0x00, kFnSrl = 0x02, kFnSra = 0x03, kFnSllv = 0x04, kFnSrlv = 0x06, kFnSrav = 0x07,
    kFnMfhi = 0x10, kFnMthi = 0x11, kFnMflo = 0x12, kFnMtlo = 0x13,
    kFnAdd = 0x20, kFnAddu = 0x21, kFnSub = 0x22, kFnSubu = 0x23, kFnOr = 0x25,
};
enum : u32 { kCopMf = 0, kCopCf = 2, kCopMt = 4, kCopCt = 6 };

// Copies a current source into a destination after validating it against v; v imprecise
// otherwise.
inline void carry(PgxpValue& dst, PgxpValue& src, bool source_ok, u32 v)
{
    // Validation changes the source itself, before the copy, so both records lose a half that no
    // longer fits v.
    if (source_ok && current(src)) {
        validate(src, v);
        dst = src;
    } else {
        dst = imprecise(v);
    }
}

inline void carry_from(PgxpValue& dst, PgxpValue* src, u32 v)
{
    if (src)
        carry(dst, *src, true, v);
    else
        dst = imprecise(v);
}

// ---- ALU rows ----

PgxpValue alu_immediate(u32 op, u32 rs, u32 result, u32 rs_value, u32 imm)
{
    PgxpValue& s = s_gpr[rs];
    switch (op) {
    // LUI defines both halves exactly: 0x00100000 gives y = 16.0 and x = 0.0. It needs no CPU
    // mode.
    case kOpLui: return PgxpValue{0, y_int(result), 0, kXY, result, s_gen};
    case kOpAddi:
    case kOpAddiu: {
        // Adding zero is a register move, so the record passes on whole, depth included, even
        // without CPU mode.
        if (imm == 0) {
            PgxpValue out;
            carry(out, s, rs != 0, result);
            return out;
        }
        const i32 simm = static_cast<i32>(imm);
        // The sum of the low halves must stay within 16 bits, or a carry or borrow would alter y
        // in the high half. A low half of 0xFFFF plus 1 gives 0x10000, and 5 plus -6 gives -1;
        // both end as imprecise.
        const i32 low = static_cast<i32>(rs_value & 0xFFFF) + simm;
        const bool matching = x_matches(s, rs_value) || y_matches(s, rs_value);
        if (s_cpu_mode && result == rs_value + imm && low >= 0 && low <= 0xFFFF && rs != 0 && matching) {
            // The immediate is a whole number of pixels, so it is added above the fraction: x =
            // 10.25 plus 3 gives 13.25. A half without a matching shadow enters as its integer,
            // which is why both halves are marked valid.
            return PgxpValue{wrap_add(x_of(s, rs_value), static_cast<i32>(imm << 16)), y_of(s, rs_value), 0, kXY,
                             result, s_gen};
        }
        return imprecise(result);
    }
    case kOpOri: {
        if (imm == 0) {
            // Also a move, but rebuilt half by half: the source record is left unchanged and no
            // depth is taken over.
            PgxpValue out = imprecise(result);
            if (rs != 0) {
                if (y_matches(s, rs_value)) {
                    out.y = s.y;
                    out.flags |= PGXP_Y_VALID;
                }
                if (x_matches(s, rs_value)) {
                    out.x = s.x;
                    out.flags |= PGXP_X_VALID;
                }
            }
            return out;
        }
        PgxpValue out = imprecise(result);
        // ORI into an empty low half completes a constant begun by LUI. 0x00100000 with immediate
        // 0x0020 gives x = 32.0 from the immediate and keeps y = 16.0 from the shadow LUI made.
        if (s_cpu_mode && (rs_value & 0xFFFF) == 0) {
            out.x = static_cast<i32>(imm << 16);
            out.flags |= PGXP_X_VALID;
            if (rs != 0 && y_matches(s, rs_value)) {
                out.y = s.y;
                out.flags |= PGXP_Y_VALID;
            }
        }
        return out;
    }
    default: return imprecise(result);
    }
}

PgxpValue alu_register(u32 fn, u32 rs, u32 rt, u32 result, u32 a, u32 b)
{
    PgxpValue& s = s_gpr[rs];
    PgxpValue& t = s_gpr[rt];
    switch (fn) {
    case kFnAdd:
    case kFnAddu:
    case kFnOr: {
        PgxpValue out;
        // With r0 as one operand, ADD and OR are plain moves of the other, carried even without
        // CPU mode.
        if (rt == 0) {
            carry(out, s, rs != 0, result);
            return out;
        }
        if (rs == 0) {
            carry(out, t, true, result);
            return out;
        }
        if (fn == kFnOr) {
            if (!s_cpu_mode || (a & b) != 0)
                return imprecise(result);
            out = imprecise(result);
            const PgxpValue& xs = (a & 0xFFFF) ? s : t;
            const u32 xv = (a & 0xFFFF) ? a : b;
            if (x_matches(xs, xv)) {
                out.x = xs.x;
                out.flags |= PGXP_X_VALID;
            } else if ((result & 0xFFFF) == 0) {
                // An untracked half that is zero in the result is exactly 0.0, and out.x is
                // already 0.
                out.flags |= PGXP_X_VALID;
            }
            const PgxpValue& ys = a > 0xFFFF ? s : t;
            const u32 yv = a > 0xFFFF ? a : b;
            if (y_matches(ys, yv)) {
                out.y = ys.y;
                out.flags |= PGXP_Y_VALID;
            } else if ((result & 0xFFFF0000u) == 0) {
                out.flags |= PGXP_Y_VALID;
            }
            return out;
        }
        // At least one half must be precise; otherwise the result would pass plain integers off as
        // precise.
        const bool matching = x_matches(s, a) || y_matches(s, a) || x_matches(t, b) || y_matches(t, b);
        // The low sum may not carry into the high half, since x and y are added separately: 0x8000
        // + 0x8000 is refused.
        if (s_cpu_mode && result == a + b && (a & 0xFFFF) + (b & 0xFFFF) <= 0xFFFF && matching)
            return PgxpValue{wrap_add(x_of(s, a), x_of(t, b)), wrap_add(y_of(s, a), y_of(t, b)), 0, kXY, result, s_gen};
        return imprecise(result);
    }
    case kFnSub:
    case kFnSubu: {
        const bool s_match = rs != 0 && (x_matches(s, a) || y_matches(s, a));
        const bool t_match = rt != 0 && (x_matches(t, b) || y_matches(t, b));
        // The counterpart for subtraction: a low half of 3 minus 5 would borrow from y, so it is
        // refused.
        if (s_cpu_mode && result == a - b && (a & 0xFFFF) >= (b & 0xFFFF) && (s_match || t_match)) {
            const i32 xs = rs != 0 ? x_of(s, a) : 0, ys = rs != 0 ? y_of(s, a) : 0;
            const i32 xt = rt != 0 ? x_of(t, b) : 0, yt = rt != 0 ? y_of(t, b) : 0;
            return PgxpValue{wrap_sub(xs, xt), wrap_sub(ys, yt), 0, kXY, result, s_gen};
        }
        return imprecise(result);
    }
    case kFnSll: case kFnSrl: case kFnSra: case kFnSllv: case kFnSrlv: case kFnSrav: {
        // a is the rt value, b the shift amount (sa, or rs for the variable shifts).
        if (!s_cpu_mode || (b & 31) != 16 || rt == 0 || !current(t))
            return imprecise(result);
        // Only a shift by 16 gets here, because it moves one coordinate exactly into the place of
        // the other. The record must fit the operand before its halves are moved.
        validate(t, a);
        PgxpValue out = imprecise(result);
        if (fn == kFnSll || fn == kFnSllv) {
            if (t.flags & PGXP_X_VALID) {
                out.y = t.x;
                out.flags |= PGXP_Y_VALID;
            }
            // The vacated low half is filled with zeros, so it is exact whatever the source held.
            out.x = 0;
            out.flags |= PGXP_X_VALID;
        } else {
            if (t.flags & PGXP_Y_VALID) {
                out.x = t.y;
                out.flags |= PGXP_X_VALID;
            }
            // The upper half is now zero or sign fill, exact in the result. SRA of 0xFFF00020
            // gives 0xFFFFFFF0: x takes the old precise y, near -16, and y becomes -1.0.
            out.y = y_int(result);
            out.flags |= PGXP_Y_VALID;
        }
        return out;
    }
    case kFnMfhi:
    case kFnMflo: {
        PgxpValue out;
        // HI and LO hold a precise record only after MTHI or MTLO in CPU mode, as multiply and
        // divide leave imprecise ones.
        carry(out, s_gpr[fn == kFnMfhi ? kRegHi : kRegLo], s_cpu_mode != 0, result);
        return out;
    }
    default: return imprecise(result);
    }
}

} // namespace

// ---- Control ----

void pgxp_set_enabled(int on)
{
    const i32 want = on ? 1 : 0;
    if (want && !s_ram) {
        // Done before any state changes, so a failed allocation leaves tracking off. The zero fill
        // makes every record stale. At 20 bytes a record this takes 10 MiB.
        s_ram = static_cast<PgxpValue*>(std::calloc(kRamRecords, sizeof(PgxpValue)));
        if (!s_ram)
            return;
    }
    if (want == s_enabled)
        return;
    s_enabled = want;
    // Under suppression the hooks stay off whatever is asked; the outermost pgxp_suppress_end
    // invalidates and applies the new setting.
    if (s_suppress > 0) {
        s_deferred_invalidate = 1;
        g_pgxp_active = 0;
    } else {
        // While tracking is off, guest writes are not followed, so records from an earlier enabled
        // period must not become usable again.
        pgxp_invalidate_all();
        g_pgxp_active = s_enabled;
    }
}

int pgxp_enabled()
{
    return s_enabled;
}

int pgxp_set_cpu_mode(int on)
{
    s_cpu_mode = on ? 1 : 0;
    return s_cpu_mode;
}

int pgxp_cpu_mode()
{
    return s_cpu_mode;
}

void pgxp_set_tolerance(float tolerance)
{
    s_tolerance = tolerance;
}

float pgxp_tolerance()
{
    return s_tolerance;
}

void pgxp_suppress_begin()
{
    ++s_suppress;
    g_pgxp_active = 0;
}

void pgxp_suppress_end()
{
    // An unmatched end is ignored; otherwise the unsigned depth would wrap and keep the hooks off.
    if (s_suppress == 0)
        return;
    // The depth has to reach zero before the invalidation, which would otherwise only defer itself
    // again.
    if (--s_suppress == 0) {
        if (s_deferred_invalidate) {
            s_deferred_invalidate = 0;
            pgxp_invalidate_all();
        }
        g_pgxp_active = s_enabled;
    }
}

void pgxp_invalidate_all()
{
    if (s_suppress > 0) {
        s_deferred_invalidate = 1;
        return;
    }
    if (++s_gen == 0) {
        // A wrapped generation would make records of the first round current again.
        clear_all_shadows();
        // Skips 0, which marks a record that is never current.
        s_gen = 1;
    }
}

void pgxp_get_stats(PgxpStats* out)
{
    if (out)
        *out = s_stats;
}

// ---- Instruction hooks ----

void psx_pgxp_load(CPUState*, u32 insn, u32 address, u32 value)
{
    if (!g_pgxp_active)
        return;
    const u32 rt = field_rt(insn);
    if (rt == 0)
        return;
    PgxpValue* m = shadow_of(address);
    PgxpValue& d = s_gpr[rt];
    switch (opcode(insn)) {
    case kOpLw:
        carry_from(d, m, value);
        break;
    case kOpLh:
    case kOpLhu: {
        // The loaded half lands in the low half of the register, and the high half is sign or zero
        // fill, known exactly from the result.
        d = PgxpValue{0, y_int(value), 0, PGXP_Y_VALID, value, s_gen};
        if (m && current(*m)) {
            const bool high = (address & 2) != 0;
            const u16 flag = high ? PGXP_Y_VALID : PGXP_X_VALID;
            const u32 half = high ? m->value >> 16 : m->value & 0xFFFF;
            // Only the half that was read has to match, so a stale neighbour does not matter. The
            // memory record is not altered.
            if ((m->flags & flag) && half == (value & 0xFFFF)) {
                d.x = high ? m->y : m->x;
                d.flags = kXY;
            }
        }
        break;
    }
    default:
        // Byte loads and the unaligned LWL and LWR leave no usable coordinate.
        d = imprecise(value);
        break;
    }
}

void psx_pgxp_store(CPUState*, u32 insn, u32 address, u32 value)
{
    if (!g_pgxp_active)
        return;
    PgxpValue* m = shadow_of(address);
    if (!m)
        return;
    const u32 rt = field_rt(insn);
    switch (opcode(insn)) {
    case kOpSw:
        carry(*m, s_gpr[rt], rt != 0, value);
        break;
    case kOpSh: {
        const bool high = (address & 2) != 0;
        const u32 bits = value & 0xFFFF;
        const u16 flag = high ? PGXP_Y_VALID : PGXP_X_VALID;
        // Replaces one half and keeps the other, so two halfword stores can build a vertex. On a
        // stale record, storing 0x0020 at offset 0 and 0x0010 at offset 2 from precise registers
        // ends with value 0x00100020 and both halves valid.
        if (current(*m)) {
            m->value = high ? (m->value & 0xFFFF) | (bits << 16) : (m->value & 0xFFFF0000u) | bits;
            m->flags &= static_cast<u16>(~(flag | PGXP_Z_VALID));
        } else {
            *m = PgxpValue{0, 0, 0, 0, high ? bits << 16 : bits, s_gen};
        }
        m->z = 0;
        const PgxpValue& r = s_gpr[rt];
        // SH writes the register's low half, so the source is x even when it lands in y.
        if (rt != 0 && current(r) && (r.flags & PGXP_X_VALID) && (r.value & 0xFFFF) == bits) {
            (high ? m->y : m->x) = r.x;
            m->flags |= flag;
        }
        break;
    }
    case kOpSb:
        // A stale record needs no change. Otherwise the byte is patched into the value, so the
        // untouched half still matches: offset 3 shifts by 24 and costs only Y and depth.
        if (current(*m)) {
            const u32 shift = (address & 3) * 8;
            m->value = (m->value & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
            m->flags &= static_cast<u16>(~(((address & 2) ? PGXP_Y_VALID : PGXP_X_VALID) | PGXP_Z_VALID));
            m->z = 0;
        }
        break;
    default:  // SWL, SWR: a partial word we do not follow
        m->generation = 0;
        break;
    }
}

void psx_pgxp_cop2(CPUState*, u32 insn, u32 value, u32 address)
{
    if (!g_pgxp_active)
        return;
    const u32 rt = field_rt(insn);
    switch (opcode(insn)) {
    case kOpLwc2: {
        PgxpValue* m = shadow_of(address);
        carry_from(s_gte[rt], m, value);
        return;
    }
    case kOpSwc2: {
        PgxpValue* m = shadow_of(address);
        if (m)
            carry(*m, s_gte[rt], true, value);
        return;
    }
    case kOpCop2:
        break;
    default:
        return;
    }
    if (insn & (1u << 25))
        return;  // a GTE command
    const u32 rd = field_rd(insn);
    switch (field_rs(insn)) {
    case kCopMf:
        if (rt != 0)
            carry(s_gpr[rt], s_gte[rd], true, value);
        break;
    case kCopCf:
        // Control registers have no shadows, so a CFC2 result starts out imprecise.
        if (rt != 0)
            s_gpr[rt] = imprecise(value);
        break;
    case kCopMt:
        carry(s_gte[rd], s_gpr[rt], rt != 0, value);
        break;
    default:  // CTC2
        break;
    }
}

void psx_pgxp_alu(CPUState*, u32 insn, u32 result, u32 op1, u32 op2)
{
    if (!g_pgxp_active)
        return;
    const u32 op = opcode(insn);
    if (op == kOpSpecial) {
        const u32 fn = funct(insn);
        // These have no rd. The moved value is the operand op1, and the record goes to HI or LO.
        if (fn == kFnMthi || fn == kFnMtlo) {
            const u32 rs = field_rs(insn);
            PgxpValue& dst = s_gpr[fn == kFnMthi ? kRegHi : kRegLo];
            carry(dst, s_gpr[rs], s_cpu_mode && rs != 0, op1);
            return;
        }
        const u32 rd = field_rd(insn);
        if (rd == 0)
            return;
        // The row returns a new record instead of writing in place, so it can still read its
        // sources when rd is also rs or rt.
        s_gpr[rd] = alu_register(fn, field_rs(insn), field_rt(insn), result, op1, op2);
        return;
    }
    const u32 rt = field_rt(insn);
    if (rt == 0)
        return;
    s_gpr[rt] = alu_immediate(op, field_rs(insn), result, op1, op2);
}

void psx_pgxp_muldiv(CPUState*, u32, u32 hi, u32 lo)
{
    if (!g_pgxp_active)
        return;
    s_gpr[kRegHi] = imprecise(hi);
    s_gpr[kRegLo] = imprecise(lo);
}

// ---- GTE side ----

void pgxp_gte_push_sxy(i32 x, i32 y, u16 sz, u32 sxy)
{
    if (!g_pgxp_active)
        return;
    ++s_stats.produced;
    // Oldest first: each slot is copied before the next line overwrites it. Slots 12 to 14 are the
    // FIFO, and 15 mirrors the newest entry.
    s_gte[12] = s_gte[13];
    s_gte[13] = s_gte[14];
    // A depth of 0 is stored without the Z flag, so it reads as no depth.
    s_gte[14] = PgxpValue{x, y, sz, static_cast<u16>(sz != 0 ? kXY | PGXP_Z_VALID : kXY), sxy, s_gen};
    s_gte[15] = s_gte[14];
}

void pgxp_gte_push_sxy3(const i32* x, const i32* y, const u32* sz, const u32* sxy)
{
    if (!g_pgxp_active)
        return;
    s_stats.produced += 3;
    // Three pushes move every older shadow out: SXY0-SXY2 are the three new points.
    for (int i = 0; i < 3; ++i) {
        // Narrowed before the zero test, so the flag describes the 16 bits that are kept.
        const u16 z = static_cast<u16>(sz[i]);
        s_gte[12 + i] = PgxpValue{x[i], y[i], z, static_cast<u16>(z != 0 ? kXY | PGXP_Z_VALID : kXY), sxy[i], s_gen};
    }
    s_gte[15] = s_gte[14];
}

void pgxp_gte_reg_written(u32 reg, u32 value)
{
    // Only suppression stops this, not the enabled state. A hook that carries a precise shadow
    // into the same register has to run after it, or the shadow is lost.
    if (s_suppress > 0 || reg > 31)
        return;
    s_gte[reg] = imprecise(value);
}

void pgxp_store_gte_reg(u32 address, u32 reg)
{
    if (!g_pgxp_active)
        return;
    PgxpValue* m = shadow_of(address);
    const PgxpValue& r = s_gte[reg & 31];
    // A stale register record leaves the memory record as it is. No guest value is available to
    // check here, so a mismatch shows up only when the lookup compares values.
    if (!m || !current(r))
        return;
    *m = r;
    ++s_stats.swc2_stores;
}

int pgxp_get_gte_sxy(u32 i, i32* x, i32* y)
{
    if (i > 3)
        return 0;
    const PgxpValue& r = s_gte[12 + i];
    // Both halves must be precise. On failure the outputs are not written.
    if (!current(r) || (r.flags & kXY) != kXY)
        return 0;
    if (x)
        *x = r.x;
    if (y)
        *y = r.y;
    return 1;
}

int pgxp_get_gte_sxy_checked(u32 i, u32 value, int check, i32* x, i32* y)
{
    if (i > 3)
        return 0;
    // With check zero the value is not compared, but the generation and both flags still have to
    // pass.
    if (check && s_gte[12 + i].value != value)
        return 0;
    return pgxp_get_gte_sxy(i, x, y);
}

// ---- GPU side ----

int pgxp_get_precise_vertex(u32 address, u32 value, i32 sx, i32 sy, i32* out_x, i32* out_y, u16* out_z)
{
    ++s_stats.lookups;
    i32 x = 0, y = 0;
    u16 z = 0;
    int source = 0;
    // Tests s_enabled rather than g_pgxp_active, so lookups keep working under suppression.
    const PgxpValue* m = (s_enabled && address != 0xFFFFFFFFu) ? shadow_of(address) : nullptr;
    if (m && current(*m) && (m->flags & kXY)) {
        if (m->value == value && (m->flags & kXY) == kXY) {
            x = m->x;
            y = m->y;
            z = (m->flags & PGXP_Z_VALID) ? m->z : 0;
            source = 2;
        } else {
            // Counts a current record with some precision that does not fit the word in full, such
            // as one with only X valid.
            ++s_stats.value_mismatch;
        }
    }
    // The cache is keyed by the vertex word alone and supplies no depth. It is asked only when the
    // memory shadow gave nothing.
    if (source == 0 && gte_geometry_correction_lookup(value, &x, &y)) {
        z = 0;
        source = 1;
    }
    // The shift rounds down, so x = -0.25 belongs to pixel -1, not 0. A memory shadow refused here
    // goes straight to the integer position; the cache is not tried afterwards.
    if (source != 0 && ((x >> 16) != sx || (y >> 16) != sy)) {
        ++s_stats.trunc_reject;
        source = 0;
    }
    if (source != 0 && s_tolerance >= 0.0f) {
        // After the test above, the differences lie from 0 up to but not including 1, so only the
        // upper side needs checking. With tolerance 0.5, x = 10.75 at pixel 10 is refused.
        const float fx = static_cast<float>(x - static_cast<i32>(static_cast<u32>(sx) << 16)) / 65536.0f;
        const float fy = static_cast<float>(y - static_cast<i32>(static_cast<u32>(sy) << 16)) / 65536.0f;
        if (fx > s_tolerance || fy > s_tolerance) {
            ++s_stats.tolerance_reject;
            source = 0;
        }
    }
    if (source == 0) {
        ++s_stats.native;
        x = static_cast<i32>(static_cast<u32>(sx) << 16);
        y = static_cast<i32>(static_cast<u32>(sy) << 16);
        z = 0;
    } else {
        // Each lookup adds to exactly one of native, dataflow_hit and fallback_hit, so the three
        // sum to lookups.
        ++(source == 2 ? s_stats.dataflow_hit : s_stats.fallback_hit);
        if (z != 0)
            ++s_stats.w_valid;
    }
    if (out_x)
        *out_x = x;
    if (out_y)
        *out_y = y;
    if (out_z)
        *out_z = z;
    return source;
}

int pgxp_load_precise_word(u32 address, u32 value, i32* x, i32* y, u16* z)
{
    if (!s_enabled)
        return 0;
    const PgxpValue* m = shadow_of(address);
    if (!m || !current(*m) || m->value != value || (m->flags & kXY) != kXY)
        return 0;
    const bool depth = (m->flags & PGXP_Z_VALID) != 0;
    if (x)
        *x = m->x;
    if (y)
        *y = m->y;
    if (z)
        *z = depth ? m->z : 0;
    // A result of 0 has two meanings: no usable record, with the outputs untouched, or a precise
    // position already written but without a nonzero depth. Callers that need to tell them apart
    // must set the outputs beforehand.
    return depth && m->z != 0 ? 1 : 0;
}

// ---- Test and diagnostic accessors ----

void pgxp_test_seed_gte_sxy(u32 i, u32 value, i32 x, i32 y, u16 z, int is_current)
{
    if (i > 3)
        return;
    // Writes the slot directly, whether tracking is enabled or not. Generation 0 produces a stale
    // record.
    s_gte[12 + i] = PgxpValue{x, y, z, static_cast<u16>(z != 0 ? kXY | PGXP_Z_VALID : kXY), value,
                              is_current ? s_gen : 0};
}

int pgxp_test_get_gte_sxy(u32 i, u32* value, i32* x, i32* y, u16* z, int* valid)
{
    if (i > 3)
        return 0;
    const PgxpValue& r = s_gte[12 + i];
    if (value)
        *value = r.value;
    if (x)
        *x = r.x;
    if (y)
        *y = r.y;
    if (z)
        *z = r.z;
    if (valid)
        *valid = current(r) && (r.flags & kXY) ? 1 : 0;
    return 1;
}

u32 pgxp_test_generation()
{
    return s_gen;
}

void pgxp_test_set_generation(u32 generation)
{
    // Clears nothing, so records that carry the given number become current. Setting 0xFFFFFFFF
    // makes the next invalidation take the wrap path and end at 1.
    s_gen = generation;
}

u32 pgxp_test_suppress_depth()
{
    return s_suppress;
}

int pgxp_test_active()
{
    return g_pgxp_active;
}

int pgxp_test_get_gpr(u32 reg, PgxpValue* out)
{
    // The record is copied as it stands, so the caller has to judge its generation and flags.
    if (reg >= kGprRecords || !out)
        return 0;
    *out = s_gpr[reg];
    return 1;
}

int pgxp_test_get_word(u32 address, PgxpValue* out)
{
    const PgxpValue* m = shadow_of(address);
    if (!m || !out)
        return 0;
    *out = *m;
    return 1;
}
